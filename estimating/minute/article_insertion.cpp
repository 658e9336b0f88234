#include "article_insertion.h"

#include "line_edit.h"
#include "line_insertion.h"
#include "minute_cursor.h"
#include "minute_edit_menu.h"
#include "minute_grid.h"
#include "minute_marks.h"
#include "minute_selection.h"
#include "minute_state.h"

#include "common/folders.h"
#include "common/message_table.h"
#include "common/number_text.h"
#include "common/user_prompts.h"
#include "common/pricedb/transfer_buffer.h"
#include "estimating/estimate/estimate_context.h"
#include "estimating/minutecolumns/line_attachments.h"
#include "estimating/minutecolumns/minute_column_descriptor.h"
#include "estimating/recalc/estimate_rates.h"
#include "estimating/recalc/new_line_totals.h"
#include "estimating/recalc/recalc_state.h"
#include "platform/db/database.h"
#include "platform/db/error.h"
#include "platform/sheet/workbook.h"

#include <QApplication>
#include <QDateTime>
#include <QFile>

#include <array>
#include <cmath>
#include <optional>

namespace kz {

namespace {

// The source designation a record of a virtual database names ("NN - file
// name"), kept only when it is one: two digits, " - ", a plain file name.
QString recordSource(const QString &line)
{
    const QString designation = line.trimmed();
    bool ok = false;
    const int folder = designation.left(2).toInt(&ok);
    const QString file = designation.mid(5).trimmed();
    if (!ok || folder < 0 || folder > 10 || designation.mid(2, 3) != QLatin1String(" - ") || file.isEmpty()
        || file.contains(QLatin1Char('/')) || file.contains(QLatin1Char('\\')) || file.contains(QLatin1String("..")))
        return {};
    return designation.left(40);
}

constexpr int kKeptQuantities = 5001; // quantities of replaced lines handed on, at most

// The currency of record line 6: a number is the index; otherwise its first
// three characters are sought among the estimate's currencies 1 to 99;
// blank gives 0. A code not found is no currency of the estimate: -1, and
// `unknown` receives it.
int currencyIndex(EstimateContext &estimate, const QString &text, QString &unknown)
{
    bool numeric = false;
    const double value = DecimalSeparatorToDot(text.trimmed()).toDouble(&numeric);
    if (numeric)
        return transferWholeNumber(value);
    const QString code = text.left(3).trimmed().toUpper();
    if (code.isEmpty())
        return 0;
    const EstimateRates &rates = estimateRates(estimate);
    for (int i = 1; i < 100; ++i)
        if (rates.CurrencyCode[size_t(i)].trimmed().toUpper() == code)
            return i;
    unknown = code;
    return -1;
}

// The FreeField of a new article line: the print group it goes into and,
// for a locked database, the block mark "W".
QString newFreeField(bool insideGroup, int lockTheConfig)
{
    QString field;
    if (lockTheConfig == 1 || lockTheConfig == 2 || lockTheConfig == 3) {
        const QChar letter = lockTheConfig == 1 ? u'T' : lockTheConfig == 2 ? u'V' : u'W';
        field = QStringLiteral("      ");
        field[kBlockMark - 1] = letter;
        if (insideGroup)
            field[kPrintGroupMark - 1] = u'G';
    } else if (insideGroup) {
        field = QStringLiteral("  G");
    }
    return field;
}

// A line of a group record: its quantity, database and description stand in
// line 0; a head line or a line without labour takes no hours; its FreeField
// carries the marks the family and the estimate's options give it.
struct GroupLineValues
{
    double quantity = 0;
    QString description, source, freeField;
    bool noLabour = false;
};
GroupLineValues groupLineValues(const TransferRecord &record, int newDataOptions, int enteredLock)
{
    const GroupLineZero zero = readGroupLineZero(record[kTransferDescription]);
    GroupLineValues values;
    values.quantity = zero.quantity;
    values.description = zero.text;
    values.noLabour = zero.noLabour;
    values.source = zero.folder > 0 ? QStringLiteral("%1 - ").arg(zero.folder, 2, 10, QLatin1Char('0')) + zero.file : zero.file;
    values.freeField =
        GroupLineFreeField(record[kTransferFamily], record[kTransferExtended], newDataOptions, enteredLock);
    return values;
}

// The number an item of record line 20 gives for `key` (upper case, with
// its colon): the text after the key, cut before the next ";", read with
// either decimal separator. Nothing when the key is not there; `ok` false
// when the text is no number.
std::optional<double> extendedItem(const QString &line, const QString &key, bool &ok)
{
    ok = true;
    const qsizetype at = line.toUpper().indexOf(key);
    if (at < 0)
        return std::nullopt;
    QString text = line.mid(at + key.size(), 255);
    const qsizetype end = text.indexOf(QLatin1Char(';'));
    text = end >= 1 ? text.left(end) : text.trimmed();
    text = text.trimmed();
    text.replace(QLatin1Char(','), QLatin1Char('.'));
    const double value = text.toDouble(&ok);
    ok = ok && std::isfinite(value);
    return value;
}

// The grouped-rows column: the first added column shown whose caption is
// message 7460; its field ordinal, 0 when there is none.
int groupedRowsField(EstimateContext &estimate)
{
    const MinuteColumnLayout &columns = columnLayouts(estimate).MinuteColumns;
    const QString caption = msg(7460).trimmed().toUpper();
    for (int field = MinuteField::FirstAddedField; field <= MinuteField::LastAddedField; ++field)
        if (columns[size_t(field)].PositionOfField > 0
            && columns[size_t(field)].ShownFieldName.trimmed().toUpper() == caption)
            return field;
    return 0;
}

// What record lines 19 and 20 give the new line `line`: its user text, the
// user columns named in the list, and the two coefficients (bounded to
// 1..5); for a group's line its quantity per unit of the group into the
// grouped-rows column (`groupedField`, 0 none). A value that is no number
// is told once per insertion (`told`).
void completeInsertedLine(EstimateContext &estimate, const QString &task, int line, const TransferRecord &r, bool &told,
                          int groupedField = 0)
{
    const QString &extended = r[kTransferExtended];
    const QString &comment = r[kTransferComment];
    if (extended.isEmpty() && comment.isEmpty() && groupedField == 0)
        return;
    QStringList fields{QStringLiteral("FreeUSERTextField")};
    db::Params params{comment.left(250)};
    bool failed = false, groupFailed = false;
    if (groupedField > 0) {
        bool ok = true;
        const std::optional<double> value = extendedItem(extended, QStringLiteral("THEQTYPERUNIT:"), ok);
        if (value && ok) {
            fields << minuteFieldName(groupedField);
            params << *value;
        }
        groupFailed = value && !ok;
    }
    if (!extended.isEmpty()) {
        const MinuteColumnLayout &columns = columnLayouts(estimate).MinuteColumns;
        for (int field = MinuteField::FirstAddedField; field <= MinuteField::LastAddedField; ++field) {
            const QString name = columns[size_t(field)].ShownFieldName.trimmed();
            if (name.isEmpty() || name.startsWith(msg(1452)))
                continue;
            bool ok = true;
            const std::optional<double> value = extendedItem(extended, name.toUpper() + QLatin1Char(':'), ok);
            if (!value)
                continue;
            if (!ok) {
                failed = true;
                continue;
            }
            fields << minuteFieldName(field);
            params << *value;
        }
        for (const auto &[key, field] : {std::pair{"THECOEFFMT:", "CoeffOnPrice"}, std::pair{"THECOEFFWF:", "CoeffOnTime"}}) {
            bool ok = true;
            const std::optional<double> value = extendedItem(extended, QString::fromLatin1(key), ok);
            if (!value)
                continue;
            if (!ok) {
                failed = true;
                continue;
            }
            fields << QString::fromLatin1(field);
            params << (*value <= 0 ? 1.0 : std::min(*value, 5.0));
        }
    }
    QString sql = QStringLiteral("UPDATE Minute SET ");
    for (qsizetype k = 0; k < fields.size(); ++k)
        sql += (k ? QStringLiteral(", ") : QString()) + fields[k] + QStringLiteral(" = ?");
    params << task << line;
    estimate.WPRObject().execute(sql + QStringLiteral(" WHERE TaskIndex = ? AND LineNumber = ?"), params);
    if ((failed || groupFailed) && !told) {
        told = true;
        showMessage(msg(failed ? 7262 : 7503) + QStringLiteral("\n\n"), MessageIcon::Critical, msg(7232));
    }
}

// Stores the file `name` of the TEMP folder as the attachment of kind `kind`
// of line `line`; a sheet that `feeds` its line is marked to be recomputed.
// Empty when stored, else why not.
QString storeFileOnLine(EstimateContext &estimate, const QString &task, int line, const QString &name,
                        AttachmentKind kind, bool feeds)
{
    // The buffer names a file of the TEMP folder, never one elsewhere.
    const QString plain = transferAttachmentName(name);
    if (plain.isEmpty())
        return QStringLiteral("« %1 » n'est pas un nom de fichier du dossier temporaire").arg(name);
    QFile file(TempPath + plain);
    if (!file.open(QIODevice::ReadOnly))
        return file.errorString();
    return StoreAttachmentOnLine(estimate, task, line, kind, file.readAll(), feeds);
}

// The text and the calculation sheet of record lines 17 and 18 (files of
// the TEMP folder) stored as the attachments of the new line `line`; a sheet
// named without "{NOCALC}" feeds the line and is marked to be recomputed. A
// failure is told once per kind and insertion; the line stays.
void storeInsertedAttachments(EstimateContext &estimate, const QString &task, int line, const TransferRecord &r,
                              bool &textTold, bool &sheetTold)
{
    const QString textName = r[kTransferTextFile].trimmed();
    QString sheetName = r[kTransferSheetFile].trimmed();
    if (textName.isEmpty() && sheetName.isEmpty())
        return;
    auto store = [&](const QString &name, AttachmentKind kind, bool feeds) {
        return storeFileOnLine(estimate, task, line, name, kind, feeds);
    };
    if (!textName.isEmpty()) {
        const QString error = store(textName, AttachmentKind::Document, false);
        if (!error.isEmpty() && !textTold) {
            textTold = true;
            showMessage(msg(2524) + QStringLiteral("\n\n") + error, MessageIcon::Critical, msg(2506));
        }
    }
    if (!sheetName.isEmpty()) {
        const bool noCalc = sheetName.startsWith(QLatin1String("{NOCALC}"));
        if (noCalc)
            sheetName = sheetName.mid(8, 255).trimmed();
        const QString error = store(sheetName, AttachmentKind::Sheet, !noCalc);
        if (!error.isEmpty() && !sheetTold) {
            sheetTold = true;
            showMessage(msg(7234) + QStringLiteral("\n\n") + error, MessageIcon::Critical, msg(7232));
        }
    }
}

// BOQ insertion: the line at the end of the task's minute where the
// articles go. A filled last line gets a blank line after it, which takes
// them; an empty last line takes them itself; a task without lines gets its
// line 0 and a blank line 1. `examined` receives the FreeField of the line
// looked at (its print group). 0: no room left in the task.
int endOfMinuteLine(EstimateContext &estimate, const QString &task, QString &examined)
{
    db::Database &database = estimate.WPRObject();
    const int last = SeekLastLine(estimate);
    if (last >= kLastOrdinaryLine)
        return 0;
    if (last == 0) {
        db::Recordset zero = database.openRecordset(
            QStringLiteral("SELECT FreeField FROM Minute WHERE TaskIndex = ? AND LineNumber = 0"), {task},
            db::RecordsetType::Snapshot);
        if (zero.eof())
            AddBlankLine(estimate, task, 0);
        else
            examined = zero.value(0).toString();
        AddBlankLine(estimate, task, 1);
        return 1;
    }
    db::Recordset line = database.openRecordset(
        QStringLiteral("SELECT Description, Unit, Reference, Familly, UserDefinedField, Supplier, Quantity, "
                       "PricePerUnit, TimePerUnit, FreeDouble2, FreeField FROM Minute "
                       "WHERE TaskIndex = ? AND LineNumber = ?"),
        {task, last}, db::RecordsetType::Snapshot);
    if (line.eof())
        return 0;
    examined = line.value(10).toString();
    bool filled = false;
    for (int k = 0; k < 6; ++k)
        filled = filled || !line.value(k).toString().trimmed().isEmpty();
    for (int k = 6; k < 10; ++k)
        filled = filled || (!line.value(k).isNull() && line.value(k).toDouble() != 0);
    if (!filled)
        return last;
    AddBlankLine(estimate, task, last + 1);
    return last + 1;
}

// The quantities of lines `first` to `last` of `task`, in line order, and
// the values of field `other` (the grouped-rows column, when not 0).
QList<double> quantitiesOf(EstimateContext &estimate, const QString &task, int first, int last, int other = 0,
                           QList<double> *others = nullptr)
{
    QList<double> quantities;
    db::Recordset rows = estimate.WPRObject().openRecordset(
        QStringLiteral("SELECT Quantity, %1 FROM Minute WHERE TaskIndex = ? AND LineNumber >= ? AND LineNumber <= ? "
                       "ORDER BY LineNumber")
            .arg(other > 0 ? minuteFieldName(other) : QStringLiteral("Quantity")),
        {task, first, last}, db::RecordsetType::Snapshot);
    for (; !rows.eof() && quantities.size() < kKeptQuantities; rows.moveNext()) {
        quantities << (rows.value(0).isNull() ? 0.0 : rows.value(0).toDouble());
        if (others)
            *others << (rows.value(1).isNull() ? 0.0 : rows.value(1).toDouble());
    }
    return quantities;
}

// The calculation of the open task follows the insertion at once when it
// is asked for: none is held off, and the task is the one it recalculates.
bool calculationFollows(EstimateContext &estimate, const QString &task)
{
    return minuteState(estimate).SuppressMinuteRecalc != -1
           && estimate.document().options.number(QStringLiteral("Min_DoNotCalcAuto")) == 0
           && recalcState(estimate).OpenTaskCode == task;
}

// The statement that writes an inserted line's record; with its totals,
// the fields the calculation would write go in with it.
QString insertedLineSql(bool withTotals)
{
    QString sql = QStringLiteral("INSERT INTO Minute (TaskIndex, LineNumber, Description, Unit, Quantity, PricePerUnit, "
                                 "LocalDouble, SupplyKind, PriceOff, TimePerUnit, TimeUnit, TimeKind, Supplier, "
                                 "Reference, Familly, UserDefinedField, FreeDouble2, ArticleDate, AlterDate, "
                                 "DatabaseSource, FreeField, IndexForWholeMinute");
    if (withTotals)
        sql += QStringLiteral(", TotalSupply, TotalTime, TotalAmountForTime, TotalCost, KSPForSupply, KSPForTime, "
                              "LineSellingPrice, FreeDouble1");
    sql += QStringLiteral(") VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 0");
    if (withTotals)
        sql += QStringLiteral(", ?, ?, ?, ?, ?, ?, ?, ?");
    return sql + QLatin1Char(')');
}

// A whole number 0..99 held in a double (a kind or currency as stored).
bool isKind(double value)
{
    return value >= 0 && value <= 99 && value == std::floor(value);
}

} // namespace

QString GroupLineFreeField(const QString &family, const QString &extended, int newDataOptions, int lockTheConfig)
{
    // The configuration letters: A marks a further line of a block, B its
    // first line (or a locked article). Outside a locked configuration each
    // line starts unlocked; an article of a locked database is locked alone.
    QChar letterA = u' ', letterB = u' ';
    switch (lockTheConfig) {
    case 1:
        letterA = u'S';
        letterB = u'T';
        break;
    case 2:
        letterA = u'U';
        letterB = u'V';
        break;
    case 3:
        letterB = u'W';
        break;
    default:
        lockTheConfig = 0;
        if (extended.contains(QLatin1String("[LOCKEDART]"), Qt::CaseInsensitive)) {
            lockTheConfig = 3;
            letterA = u'W';
        }
        break;
    }
    // A message never written is never found in a family.
    const auto familyHolds = [&family](int message) {
        const QString word = msg(message).trimmed();
        return !word.isEmpty() && family.contains(word, Qt::CaseInsensitive);
    };
    const bool group = familyHolds(1950);
    struct Marks
    {
        QChar printGroup, block;
        bool bold;
    } marks{u' ', letterA, false};
    if (newDataOptions & kMarkGroupLines) {
        if (group && familyHolds(4781))
            marks = {u'F', letterB, true}; // the group's own line opens its print group
        else if (group)
            marks = {u' ', letterA, true}; // a further part of a long group text
        else if (!familyHolds(3054))
            marks = {u'G', letterA, false}; // a line of the group
    } else if (group) {
        marks = {u' ', letterB, true};
    }
    QString field;
    if (lockTheConfig == 0) {
        if (marks.bold || marks.printGroup != u' ')
            field = QString(6, QLatin1Char(' '));
    } else {
        field = QString(marks.bold ? 6 : 4, QLatin1Char(' '));
        field[kBlockMark - 1] = marks.block;
    }
    if (!field.isEmpty()) {
        field[kPrintGroupMark - 1] = marks.printGroup;
        if (marks.bold)
            field[kBoldMark - 1] = u'X';
    }
    return field;
}

bool MinuteInsertArticles(EstimateContext &estimate, MinuteEditGrid &grid, const ArticleInsertion &insertion)
{
    const bool fromBOQ = insertion.InsertingFromBOQ;
    const bool replacing = insertion.ReplaceTheCurrentSelection && !fromBOQ;
    int row = 0, column = 0;
    MinuteLineKey current;
    if (!fromBOQ) {
        grid.endCellEdit();
        const sheet::Workbook &book = estimate.workbook(kMinuteWorkbook);
        row = grid.activeRow();
        column = grid.activeColumn();
        current = lineKeyOfRow(book, row);
        if (OnLineZero(current))
            return false;
        grid.openTaskOfCursor();
    }
    if (!QFile::exists(insertion.FileHandlingData))
        return false;
    QList<TransferRecord> records;
    if (!readTransferBuffer(insertion.FileHandlingData, records, insertion.GroupInserting)) {
        showMessage(insertion.FileHandlingData, MessageIcon::Exclamation);
        return false;
    }
    // An article priced in a currency the estimate does not have would be
    // priced in none (0): the articles are refused before anything changes.
    for (const TransferRecord &record : records) {
        QString unknown;
        if (currencyIndex(estimate, record[kTransferCurrency], unknown) < 0) {
            showMessage(msg(3915) + QLatin1Char(' ') + unknown + QLatin1Char(' ') + msg(527), MessageIcon::Critical,
                        msg(1093));
            return false;
        }
    }
    const QString task = estimate.document().TaskCurrentlyOpen;
    db::Database &database = estimate.WPRObject();

    // The lines replaced: the whole rows selected, else the cursor's line.
    int first = 0, last = 0;
    QString hereField;
    if (replacing) {
        const SelectedMinuteRows selected = GetSelectedMinuteRows(estimate.workbook(kMinuteWorkbook),
                                                                  minuteGridState(estimate), grid.selection(), row);
        first = selected.FirstSelectedLine;
        last = selected.LastSelectedLine;
        if (first <= 0 || last <= 0)
            first = last = current.line;
        if (last < first)
            std::swap(first, last);
        const int config = OnAconfig(estimate, grid, first, last);
        if (config != 0 && config != 1) {
            showMessage(msg(3473) + QStringLiteral("\r\r") + msg(5642), MessageIcon::Exclamation, msg(1694));
            return false;
        }
    } else if (!fromBOQ) {
        db::Recordset here = database.openRecordset(
            QStringLiteral("SELECT FreeField FROM Minute WHERE TaskIndex = ? AND LineNumber = ?"), {task, current.line},
            db::RecordsetType::Snapshot);
        hereField = here.eof() ? QString() : here.value(0).toString();
        // Never inside a configuration block: on a further line of one, the
        // articles would cut it.
        const QChar block = freeFieldMark(hereField, kBlockMark);
        if (block == u'S' || block == u'R'
            || (block == u'U' && minuteGridState(estimate).GroupChangeIsLocked == -1)) {
            showMessage(msg(3343) + QStringLiteral("\r\r") + msg(5642), MessageIcon::Exclamation, msg(1694));
            return false;
        }
    }

    // Replacing by articles: the quantities of the replaced lines go to the
    // articles, in order, when the user agrees; one article of quantity 0 or
    // 1 in place of one line keeps that line's quantity without asking. A
    // group keeps its own quantities: its lines are not the replaced ones.
    QList<double> kept, keptGrouped;
    bool keepQuantities = false;
    const int groupedField = groupedRowsField(estimate);
    if (replacing && !records.isEmpty() && !insertion.GroupInserting) {
        kept = quantitiesOf(estimate, task, first, last, groupedField, &keptGrouped);
        const QString quantity = records.first()[kTransferQuantity].trimmed();
        keepQuantities = (records.size() == 1 && (quantity == QLatin1String("0") || quantity == QLatin1String("1")))
                         || showMessage(msg(6059), MessageIcon::Question, msg(1720), MessageButtons::YesNo)
                                == MessageAnswer::Yes;
    }

    const EstimateRates &rates = estimateRates(estimate);
    const int newDataOptions = int(estimate.document().options.number(QStringLiteral("NewData_Options")));
    MinuteState &state = minuteState(estimate);
    // What a removal takes off the running totals comes back with a rollback.
    const std::array<double, 4> totalsBefore{state.PxTotalFo, state.NbHrsTotal, state.PxTotalMo, state.PRtotal};
    bool valueTold = false, textTold = false;
    bool recalc = replacing;
    int made = 0, at = 0;
    db::Workspace &workspace = estimate.MyWorkspace();
    MinuteLinesToBeInserted(estimate);
    workspace.beginTrans(); // the lines go in whole or not at all
    try {
        if (fromBOQ) {
            at = endOfMinuteLine(estimate, task, hereField);
            if (at <= 0) {
                workspace.rollback();
                QApplication::beep();
                return false;
            }
        } else if (replacing) {
            // A selection that reaches the last line keeps a blank line after the articles.
            const int lastLine = SeekLastLine(estimate);
            if (last >= lastLine && lastLine < kLastOrdinaryLine)
                AddBlankLine(estimate, task, lastLine + 1);
            RemoveLines(estimate, first, last - first + 1);
            at = first;
            db::Recordset here = database.openRecordset(
                QStringLiteral("SELECT FreeField FROM Minute WHERE TaskIndex = ? AND LineNumber = ?"), {task, at},
                db::RecordsetType::Snapshot);
            hereField = here.eof() ? QString() : here.value(0).toString();
        } else {
            at = current.line;
        }
        const bool insideGroup = freeFieldMark(hereField, kPrintGroupMark) == u'G';
        const QString freeField = newFreeField(insideGroup, insertion.LockTheConfig);
        // With the calculation following, a line it would write goes in with
        // what it would write (looked at before the lines below move).
        std::optional<NewLineTotals> totals;
        if (insertion.RecalculatedAfter && !insertion.GroupInserting && !records.isEmpty()
            && calculationFollows(estimate, task))
            totals = NewLineTotals::forTask(estimate, task, at);
        made = records.isEmpty() ? 0 : InsertLinesJustRecall(estimate, at, int(records.size()));
        const double now = db::dateSerial(QDateTime::currentDateTime());
        for (int j = 0; j < made; ++j) {
            const TransferRecord &r = records[j];
            auto number = [&r](int line) { return TextToDouble(r[size_t(line)]); };
            QString unknownCurrency; // none: the buffer's currencies were checked first
            const int currency = currencyIndex(estimate, r[kTransferCurrency], unknownCurrency);
            const int timeKind = transferWholeNumber(number(kTransferTimeKind));
            double price = number(kTransferPrice);
            double discount = number(kTransferDiscount);
            if (insertion.ImportWithNoPriceOff) {
                price -= price * discount / 100;
                discount = 0;
            }
            double quantity = ValueOfLocalNumber(r[kTransferQuantity]);
            GroupLineValues group;
            if (insertion.GroupInserting) {
                group = groupLineValues(r, newDataOptions, insertion.LockTheConfig);
                quantity = group.quantity;
            }
            if (keepQuantities && j < kKeptQuantities - 1)
                quantity = j < kept.size() ? kept[j] : 0.0;
            recalc = recalc || quantity != 0 || insertion.GroupInserting;
            QString timeUnit =
                timeKind >= 0 && timeKind < 100 ? rates.HoursRateUnitName[size_t(timeKind)].trimmed() : QString();
            if (group.noLabour)
                timeUnit.clear();
            const double supplyKind = number(kTransferSupplyKind);
            const double time = group.noLabour ? 0.0 : number(kTransferTime);
            const double forced = number(insertion.GroupInserting ? kTransferQuantity : kTransferForcedPrice);
            const QString &lineFreeField = insertion.GroupInserting ? group.freeField : freeField;
            // The line as the calculation would read it back, its totals and
            // coefficients the table's defaults. Only a line whose record
            // nothing else writes (no text, sheet or further values) and
            // whose values the record holds as they are.
            MinuteLine line;
            line.LineNumber = at + j;
            line.Quantity = quantity;
            line.PricePerUnit = price;
            line.LocalDouble = currency;
            line.SupplyKind = isKind(supplyKind) ? int(supplyKind) : 0;
            line.PriceOff = discount;
            line.TimePerUnit = time;
            line.TimeUnit = timeUnit;
            line.TimeKind = group.noLabour ? 0 : timeKind;
            line.KSPForSupply = line.KSPForTime = 1;
            line.FreeDouble2 = forced;
            line.FreeField = lineFreeField;
            const bool withTotals =
                totals && quantity != 0 && std::isfinite(quantity) && std::isfinite(price) && std::isfinite(discount)
                && std::isfinite(time) && std::isfinite(forced) && isKind(supplyKind) && isKind(line.TimeKind)
                && isKind(currency) && r[kTransferExtended].isEmpty() && r[kTransferComment].isEmpty()
                && r[kTransferTextFile].trimmed().isEmpty() && r[kTransferSheetFile].trimmed().isEmpty()
                && !(replacing && groupedField > 0) && totals->compute(line);
            const QString description = insertion.GroupInserting ? group.description : r[kTransferDescription];
            const QString source = insertion.GroupInserting ? group.source
                                   : insertion.ThatWasAVDB  ? recordSource(r[kTransferSource])
                                                            : insertion.FileOfBase;
            static const QString plainInsert = insertedLineSql(false), totalsInsert = insertedLineSql(true);
            db::Params values{task, at + j, description, r[kTransferUnit], quantity, price, currency, supplyKind,
                              discount, time, timeUnit, group.noLabour ? 0 : timeKind, r[kTransferSupplier],
                              r[kTransferReference], r[kTransferFamily], r[kTransferUserField], forced,
                              ValueOfLocalNumber(r[kTransferAlterDate]), now, source, lineFreeField};
            if (withTotals)
                values << line.TotalSupply << line.TotalTime << line.TotalAmountForTime << line.TotalCost
                       << line.KSPForSupply << line.KSPForTime << line.LineSellingPrice << line.FreeDouble1;
            database.execute(withTotals ? totalsInsert : plainInsert, values);
            storeInsertedAttachments(estimate, task, at + j, r, textTold, valueTold);
            completeInsertedLine(estimate, task, at + j, r, valueTold, insertion.GroupInserting ? groupedField : 0);
            if (replacing && groupedField > 0 && !insertion.GroupInserting)
                // The grouped-rows value of the replaced line goes to the line in its place.
                database.execute(QStringLiteral("UPDATE Minute SET %1 = ? WHERE TaskIndex = ? AND LineNumber = ?")
                                     .arg(minuteFieldName(groupedField)),
                                 {j < keptGrouped.size() ? keptGrouped[j] : 0.0, task, at + j});
        }
        // The group's own text and sheet, left by the group browser, go with its first line.
        if (insertion.GroupInserting && made > 0) {
            const struct
            {
                const char *file;
                AttachmentKind kind;
                int message;
            } own[] = {{"KZMsWord000001.dot", AttachmentKind::Document, 2526}, {"KZMsXL000001.vts", AttachmentKind::Sheet, 7656}};
            for (const auto &attachment : own) {
                const QString name = QString::fromLatin1(attachment.file);
                if (!QFile::exists(TempPath + name))
                    continue;
                const QString error = storeFileOnLine(estimate, task, at, name, attachment.kind, false);
                if (!error.isEmpty())
                    showMessage(msg(attachment.message) + QStringLiteral("\n\n") + error, MessageIcon::Critical, msg(2439));
            }
        }
        workspace.commitTrans();
    } catch (const db::Error &error) {
        workspace.rollback();
        state.PxTotalFo = totalsBefore[0];
        state.NbHrsTotal = totalsBefore[1];
        state.PxTotalMo = totalsBefore[2];
        state.PRtotal = totalsBefore[3];
        GetLastLineNumber(estimate);
        showMessage(msg(3236) + QStringLiteral("\n\n") + error.what(), MessageIcon::Exclamation);
        if (!fromBOQ)
            grid.reloadAt(row, column, nullptr);
        return false;
    }
    // At the cursor, the grid may show the new lines alone.
    if (!fromBOQ && !replacing)
        MinuteLinesInserted(estimate, at, made);
    if (made < records.size())
        showMessage(msg(6838) + QLatin1Char('\r') + msg(5971) + QLatin1Char(' ') + QString::number(made)
                        + QLatin1Char(' ') + msg(4499),
                    MessageIcon::Exclamation);
    estimate.SetNeedToSave();
    if (recalc)
        state.MinuteInErrorCalc = -1;
    GetLastLineNumber(estimate);
    return true;
}

QString StoreAttachmentOnLine(EstimateContext &estimate, const QString &task, int line, AttachmentKind kind,
                              const QByteArray &bytes, bool feeds)
{
    db::Database &database = estimate.WPRObject();
    db::Recordset now = database.openRecordset(
        QStringLiteral("SELECT DataTextString, FreeField FROM Minute WHERE TaskIndex = ? AND LineNumber = ?"),
        {task, line}, db::RecordsetType::Snapshot);
    if (now.eof())
        return msg(2550);
    QString error;
    std::optional<StoredAttachments> stored =
        StoreLineAttachment(now.value(0), now.value(1).toString(), kind, bytes, feeds, &error);
    if (!stored)
        return error.isEmpty() ? msg(2550) : error;
    if (feeds) {
        stored->freeField = stored->freeField.leftJustified(10, QLatin1Char(' '), true);
        stored->freeField[kSheetReturnMark] = u'R';
    }
    database.execute(
        QStringLiteral("UPDATE Minute SET DataTextString = ?, FreeField = ? WHERE TaskIndex = ? AND LineNumber = ?"),
        {stored->field, stored->freeField, task, line});
    return {};
}

} // namespace kz
