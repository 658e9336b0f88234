// The minute cell commit: the entry, the dispatch by the field the column
// shows, the rules of the ordinary fields and the closing steps. The rules
// are rows of two tables (text fields, number fields); the quantity and the
// kind groups branch off to their own files.
//
// Every rule ends in one of two ways: refused (its message, the cell's former
// entry given back, nothing stored) or stored (the record written, the line
// computed; a computation that fails puts the line back and the cell shows
// its former entry). Either way the edited row shows its record afterwards.

#include "cell_commit_p.h"
#include "line_redisplay.h"

#include "line_edit.h"
#include "line_recompute.h"
#include "minute_line_cells.h"

#include "common/message_table.h"
#include "common/number_text.h"
#include "common/separators.h"
#include "common/user_prompts.h"
#include "estimating/estimate/estimate_context.h"
#include "estimating/estimate/typed_formula.h"
#include "estimating/estimate/view.h"
#include "estimating/minutecolumns/minute_column_descriptor.h"
#include "estimating/recalc/estimate_rates.h"
#include "estimating/recalc/minute_line.h"
#include "estimating/recalc/recalc_entry_points.h"
#include "platform/sheet/workbook.h"

#include <cmath>
#include <optional>

namespace kz {

namespace {

constexpr double kHighest = 9999999999999.0;
constexpr double kLowest = -999999999999.0;
constexpr int kFirstListSheet = 20, kLastListSheet = 37;
constexpr int kListEntries = 500;           // entries 1 to 499 of a list sheet
constexpr int kListFirstRow = 4;            // entry n is on row n + 4
constexpr int kDiscountMessage = 9960;      // "Remise erronée (0 < R < 99) !"
constexpr QRgb kLinkedSourceColour = 0xff0000ffu; // the stored colour &HFF0000

/* Text fields */

struct TextRule
{
    int field;
    int length;
    int message;       // shown when the entry is longer than the field
    bool trimmed;
    bool toSubLines;   // a head line's value goes to its sub-lines
};
constexpr TextRule kTextRules[] = {
    {MinuteField::Description, 250, 3853, false, true},
    {MinuteField::Unit, 10, 3746, false, true},
    {MinuteField::Supplier, 20, 4108, true, true},
    {MinuteField::Reference, 50, 3938, true, true},
    {MinuteField::Familly, 20, 3869, true, true},
    {MinuteField::UserDefinedField, 20, 4024, true, true},
    {MinuteField::FreeUSERTextField, 250, 4019, false, false},
};

void commitText(CellCommit &c, const TextRule &rule)
{
    c.text.replace(QLatin1Char('"'), QLatin1Char('\''));
    if (rule.trimmed)
        c.text = c.text.trimmed();
    if (c.text.size() > rule.length) {
        showMessage(msg(rule.message), MessageIcon::Exclamation);
        c.text = c.text.left(rule.length);
    }
    writeLineField(c, rule.field, c.text);
    if (!c.kindsAsColumns() && !computeLine(c, rule.field))
        c.refuse();
    if (rule.toSubLines && c.onHeadLine())
        copyTextToSubLines(c, rule.field);
}

/* Number fields */

enum class Shown { Number, Currency, SupplyKind, HoursKind, Coefficient };
enum class Default { None, Price, Time };

struct NumberRule
{
    int field;
    double low, high;
    int message;
    int decimals;
    Shown shown;
    bool sheetProtected;  // refused while the line's calculation sheet gives it
    Default defaults;
};
constexpr NumberRule kNumberRules[] = {
    {MinuteField::PricePerUnit, 0, kHighest, 5485, 4, Shown::Number, true, Default::Price},
    {MinuteField::LocalDouble, 0, 99, 4763, 0, Shown::Currency, false, Default::None},
    {MinuteField::SupplyKind, 0, 99, 6451, 0, Shown::SupplyKind, false, Default::None},
    {MinuteField::PriceOff, 0, 99, kDiscountMessage, 3, Shown::Number, true, Default::None},
    {MinuteField::CoeffOnPrice, 0.1, 5, 1605, 4, Shown::Coefficient, false, Default::None},
    {MinuteField::TimePerUnit, 0, kHighest, 6278, 4, Shown::Number, true, Default::Time},
    {MinuteField::TimeKind, 0, 99, 6457, 0, Shown::HoursKind, false, Default::None},
    {MinuteField::CoeffOnTime, 0.1, 5, 1605, 4, Shown::Coefficient, false, Default::None},
};

// The entry parsed and within [low, high]; nothing after a refusal.
std::optional<double> boundedEntry(CellCommit &c, double low, double high, int message)
{
    if (ParseTypedNumber(c.estimate, c.text) == 0) {
        c.refuse();
        return std::nullopt;
    }
    const double value = valueOfLocalText(c.text);
    if (value > high || value < low) {
        showMessage(msg(message), MessageIcon::Exclamation);
        c.refuse();
        return std::nullopt;
    }
    return value;
}

double recordNumber(CellCommit &c, int field)
{
    db::Recordset line = c.estimate.WPRObject().openRecordset(
        QStringLiteral("SELECT %1 FROM Minute WHERE TaskIndex = ? AND LineNumber = ?").arg(minuteFieldName(field)),
        {c.state.EditTaskCode, c.line()}, db::RecordsetType::Snapshot);
    return line.eof() ? 0 : line.value(0).toDouble();
}

// The price, discount and time of a line whose calculation sheet gives its
// values cannot be typed; the task's sheets are then computed again.
bool givenBySheet(CellCommit &c)
{
    const QString freeField = lineFreeField(c);
    const QChar sheet = freeField.at(8), gives = freeField.at(9);
    if ((sheet != QLatin1Char('V') && sheet != QLatin1Char('Y')) || gives == QLatin1Char('2'))
        return false;
    showMessage(msg(7397), MessageIcon::Exclamation, msg(7396));
    c.refuse();
    MarkWorkbooksToBeCalculated(c.estimate.WPRObject(), c.book.text(kMinuteSheet, c.row(), 2));
    return true;
}

// A price or a time typed on a line without kind takes the estimate's default kinds.
void applyDefaults(CellCommit &c, Default defaults)
{
    const LineRules rules = lineRulesOf(c.estimate);
    auto takeDefault = [&c](int field, int value) {
        if (value <= 0 || recordNumber(c, field) != 0)
            return false;
        writeLineField(c, field, QString::number(value));
        return true;
    };
    if (defaults == Default::Price) {
        if (takeDefault(MinuteField::LocalDouble, rules.TheDefaultCurrency))
            computeLine(c, MinuteField::LocalDouble);
        takeDefault(MinuteField::SupplyKind, rules.TheDefaultMaterialKind);
    } else if (defaults == Default::Time) {
        if (takeDefault(MinuteField::TimeKind, rules.TheDefaultWorkForceKind))
            computeLine(c, MinuteField::TimeKind);
    }
}

QString kindDisplay(CellCommit &c, Shown shown, int number)
{
    const EstimateRates &rates = estimateRates(c.estimate);
    const std::array<QString, 100> &names = shown == Shown::Currency     ? rates.CurrencyCode
                                            : shown == Shown::SupplyKind ? rates.SupplyKindName
                                                                         : rates.HoursRateName;
    return kindText(number, names[size_t(std::clamp(number, 0, 99))].trimmed(), kindTextsNameFirst(c.estimate));
}

void commitNumber(CellCommit &c, const NumberRule &rule)
{
    const bool coefficient = rule.shown == Shown::Coefficient;
    std::optional<double> value = boundedEntry(c, coefficient ? kLowest : rule.low, rule.high, rule.message);
    if (!value)
        return;
    if (coefficient && *value == 0)
        value = 1;
    if (coefficient && *value < rule.low) {
        showMessage(msg(rule.message), MessageIcon::Exclamation);
        c.refuse();
        return;
    }
    if (rule.sheetProtected && givenBySheet(c))
        return;
    if (rule.defaults != Default::None && !c.kindsAsColumns() && *value != 0)
        applyDefaults(c, rule.defaults);
    const double rounded = RoundValue(*value, rule.decimals);
    const QString stored = coefficient && rounded == 1 ? QStringLiteral("1") : localNumberText(rounded);
    writeLineField(c, rule.field, stored);
    switch (rule.shown) {
    case Shown::Number:
    case Shown::Coefficient:
        c.text = stored;
        break;
    default:
        c.text = rounded == 0 ? QString() : kindDisplay(c, rule.shown, int(rounded));
        break;
    }
    if (!computeLine(c, rule.field))
        c.refuse();
}

/* Fields with rules of their own */

// The source database of a line is only ever cleared by typing.
void commitDatabaseSource(CellCommit &c)
{
    const int column = GetTheColFromField(c.grid, MinuteField::DatabaseSource);
    if (column > 0 && c.book.format(kMinuteSheet, c.row(), column).fontColor == kLinkedSourceColour) {
        showMessage(msg(2304), MessageIcon::Exclamation);
        c.refuse();
        c.estimate.GiveFocusTOActiveControl();
        return;
    }
    if (!c.text.trimmed().isEmpty()) {
        showMessage(msg(1336), MessageIcon::Exclamation);
        c.refuse();
        return;
    }
    c.text.clear();
    writeLineField(c, MinuteField::DatabaseSource, c.text);
    if (c.onHeadLine())
        copyTextToSubLines(c, MinuteField::DatabaseSource);
}

// The mark of a price forced to zero, with the decimals of the minute rounding.
QString forcedToZeroText(int roundedMinute)
{
    const QString mark = QStringLiteral(". 0");
    if (roundedMinute == 0)
        return mark + DecimalSeparator + QStringLiteral("00");
    if (roundedMinute == 1)
        return mark + DecimalSeparator + QLatin1Char('0');
    return mark;
}

// The forced unit selling price: "0" forces the line to zero (stored -1),
// an empty entry removes the forcing.
void commitForcedPrice(CellCommit &c)
{
    const bool forcedToZero = c.text.trimmed() == QLatin1String("0");
    const std::optional<double> value = boundedEntry(c, 0, kHighest, 5474);
    if (!value)
        return;
    const int roundedMinute = sharedRoundedMinute(c.estimate);
    const double rounded = RoundValue(*value, sellingDecimals(roundedMinute));
    const QString stored = forcedToZero ? QStringLiteral("-1") : localNumberText(rounded);
    writeLineField(c, MinuteField::FreeDouble2, stored);
    c.text = stored;
    if (!computeLine(c, MinuteField::FreeDouble2)) {
        c.refuse();
        return;
    }
    if (c.onHeadLine())
        forcedPriceOfHeadLine(c, stored);
    if (forcedToZero)
        c.text = forcedToZeroText(roundedMinute);
}

// The user's numeric fields; a column with a pick list takes an entry number.
void commitAddedField(CellCommit &c)
{
    if (c.grid.ThereAreAddedColsInODBC == 0)
        return;
    const std::optional<double> value = boundedEntry(c, kLowest, kHighest, 6638);
    if (!value)
        return;
    const double rounded = RoundValue(*value, 4);
    const MinuteColumnDescriptor &column = columnLayouts(c.estimate).MinuteColumns[size_t(c.field)];
    const bool pickList = column.PositionOfField > 0 && column.ListBox == -1
                          && column.SummarySheet >= kFirstListSheet && column.SummarySheet <= kLastListSheet;
    QString stored = localNumberText(rounded);
    c.text = stored;
    if (pickList) {
        const int entry = int(rounded);
        if (rounded > 0 && rounded < kListEntries) {
            stored = QStringLiteral("%1").arg(entry, 3, 10, QLatin1Char('0'));
            const sheet::Workbook &environment = c.estimate.workbook(1);
            const QString label = environment.sheetCount() >= column.SummarySheet
                                      ? environment.text(column.SummarySheet, entry + kListFirstRow, 2)
                                      : QString();
            c.text = kindText(entry, label, kindTextsNameFirst(c.estimate), 3);
        } else if (rounded == 0) {
            stored = QStringLiteral("0");
            c.text.clear();
        } else {
            showMessage(msg(7241), MessageIcon::Exclamation);
            c.refuse();
            return;
        }
    }
    writeLineField(c, c.field, stored);
    if (!computeLine(c, c.field))
        c.refuse();
}

// The rule of the committed field; false when the commit ends without its closing steps.
bool dispatch(CellCommit &c)
{
    for (const TextRule &rule : kTextRules) {
        if (rule.field == c.field) {
            commitText(c, rule);
            return true;
        }
    }
    for (const NumberRule &rule : kNumberRules) {
        if (rule.field == c.field) {
            commitNumber(c, rule);
            return true;
        }
    }
    if (c.field == MinuteField::Quantity)
        return commitQuantity(c);
    if (c.field == MinuteField::DatabaseSource)
        commitDatabaseSource(c);
    else if (c.field == MinuteField::FreeDouble2)
        commitForcedPrice(c);
    else if (c.field >= MinuteField::FirstAddedField && c.field <= MinuteField::LastAddedField)
        commitAddedField(c);
    else if (c.field > kSupplyKindColumnCode && c.field < 2 * kSupplyKindColumnCode)
        commitKindColumn(c);
    return true;
}

} // namespace

/* The commit in progress */

CellCommit::CellCommit(EstimateContext &estimate, QString &text)
    : estimate(estimate), text(text), state(minuteState(estimate)), cursor(minuteCursor(estimate)),
      grid(minuteGridState(estimate)), book(estimate.workbook(kMinuteWorkbook))
{
}

bool CellCommit::inViewN() const
{
    return estimate.view() == View::N;
}

QString CellCommit::rowKind(int row) const
{
    return grid.RowKindColumn > 0 ? book.text(kMinuteSheet, row, grid.RowKindColumn).trimmed() : QString();
}

QString CellCommit::cellText(int row, int field) const
{
    const int column = GetTheColFromField(grid, field);
    return column > 0 ? book.text(kMinuteSheet, row, column) : QString();
}

double CellCommit::cellNumber(int row, int field) const
{
    const int column = GetTheColFromField(grid, field);
    return column > 0 ? book.number(kMinuteSheet, row, column) : 0;
}

LineFocus::LineFocus(CellCommit &commit, int line, int row)
    : m_commit(commit), m_line(commit.state.EditLineNumber), m_row(commit.cursor.EditRow)
{
    commit.state.EditLineNumber = line;
    commit.cursor.EditRow = row;
}

LineFocus::~LineFocus()
{
    m_commit.state.EditLineNumber = m_line;
    m_commit.cursor.EditRow = m_row;
    // The snapshot is the edited line's again, so that a later failure puts back that line.
    if (m_commit.state.snapshotLineNumber != m_line || m_commit.state.snapshotTaskCode != m_commit.state.EditTaskCode)
        ReadMinuteLineValues(m_commit.estimate);
}

/* Small steps */

db::Recordset lineRecord(CellCommit &commit, int line)
{
    return commit.estimate.WPRObject().openRecordset(
        QStringLiteral("SELECT * FROM Minute WHERE TaskIndex = ? AND LineNumber = ?"), {commit.state.EditTaskCode, line},
        db::RecordsetType::Snapshot);
}

void writeLineField(CellCommit &commit, int field, QString text)
{
    WriteMinuteFieldFromText(commit.estimate, field, text);
}

bool computeLine(CellCommit &commit, int field)
{
    commit.state.EditFieldNumber = field;
    const std::optional<MinuteRowCells> row = minuteRowFromRecord(commit.estimate);
    if (!row) {
        commit.state.EditFieldNumber = 0;
        return false;
    }
    RecomputeMinuteLine(commit.estimate, true, *row);
    return commit.state.LineWasRestored != -1;
}

void snapshotLine(CellCommit &commit)
{
    ReadMinuteLineValues(commit.estimate);
}

void redrawLineRow(EstimateContext &estimate, int row)
{
    sheet::Workbook &book = estimate.workbook(kMinuteWorkbook);
    const QString task = book.text(kMinuteSheet, row, 2);
    if (task.size() != 16)
        return;
    db::Recordset line = estimate.WPRObject().openRecordset(
        QStringLiteral("SELECT * FROM Minute WHERE TaskIndex = ? AND LineNumber = ?"),
        {task, int(std::lround(book.number(kMinuteSheet, row, 3)))}, db::RecordsetType::Snapshot);
    if (line.eof())
        return;
    ShowMinuteLineInRow(estimate, row);
    // The line's FreeField may have changed its locks and marks.
    LineWriting writing = lineWriting(estimate);
    const bool autoRecalc = book.autoRecalc();
    book.setAutoRecalc(false);
    applyLineLocks(writing, row, line.value(u"FreeField").toString().leftJustified(10, QLatin1Char(' '), true));
    DisplayAttribs(writing, row, row, true);
    book.setAutoRecalc(autoRecalc);
    book.recalc();
}

QString localNumberText(double value)
{
    return DotToDecimalSeparator(NumberTextNoTrailingZeros(value));
}

double valueOfLocalText(const QString &text)
{
    return TextToDouble(DecimalSeparatorToDot(text));
}

int quantityDecimals(EstimateContext &estimate)
{
    return lineRulesOf(estimate).quantityDecimals;
}

int sharedRoundedMinute(EstimateContext &estimate)
{
    return int(estimate.document().options.number(QStringLiteral("Shared_Rounded_Minute")));
}

QString lineFreeField(CellCommit &commit)
{
    db::Recordset line = commit.estimate.WPRObject().openRecordset(
        QStringLiteral("SELECT FreeField FROM Minute WHERE TaskIndex = ? AND LineNumber = ?"),
        {commit.state.EditTaskCode, commit.line()}, db::RecordsetType::Snapshot);
    const QString freeField = line.eof() ? QString() : line.value(0).toString();
    return freeField.leftJustified(10, QChar(0), true);
}

/* The door */

int ParseTypedNumber(EstimateContext &estimate, QString &text)
{
    text.replace(QLatin1Char(','), QLatin1Char('.'));
    if (text.startsWith(QLatin1Char('='))) {
        const MinuteCursor &cursor = minuteCursor(estimate);
        const std::optional<double> value = valueOfFormulaInCell(estimate.workbook(kMinuteWorkbook), kMinuteSheet,
                                                                 cursor.EditRow, cursor.EditColumn, text.mid(1));
        if (!value) {
            showMessage(msg(2473), MessageIcon::Exclamation);
            return 0;
        }
        text = localNumberText(*value);
        return 2;
    }
    const QString typed = text;
    if (!CheckNumericEntry(text))
        return 0;
    // Words the number reader knows ("inf", "nan") are no amounts.
    if (!std::isfinite(valueOfLocalText(text)) || text.contains(QLatin1Char('n'), Qt::CaseInsensitive)) {
        showMessage(typed + QLatin1Char(' ') + msg(4866), MessageIcon::Exclamation);
        return 0;
    }
    return -1;
}

MinuteCommitOutcome CommitMinuteCell(EstimateContext &estimate, QString &text)
{
    CellCommit c(estimate, text);
    if (c.state.EditTaskCode.size() != 16 || c.line() < 1 || c.line() > 9999)
        return {};
    estimate.SetNeedToSave();
    c.field = GetTheStoredColInt(c.grid, c.cursor.EditColumn);
    const bool closing = dispatch(c);
    if (!c.outcome.reloadGrid && c.kindsAsColumns())
        c.outcome.reloadGrid = true; // the head rows fold their sub-lines again
    // The nomenclature lays its rows out otherwise: only the minute's rows are drawn again here.
    if (!c.outcome.reloadGrid && !c.inViewN()) {
        redrawLineRow(estimate, c.row());
        for (int row = c.row() + 1; row <= c.lastRedrawnRow; ++row)
            redrawLineRow(estimate, row);
    }
    if (closing && minuteGridState(estimate).SurlinedPVLines > 0)
        estimate.GiveFocusTOActiveControl();
    return c.outcome;
}

} // namespace kz
