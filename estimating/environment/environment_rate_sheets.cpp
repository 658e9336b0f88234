#include "environment_rate_sheets.h"

#include "common/message_table.h"
#include "common/user_prompts.h"
#include "environment_layout.h"
#include "environment_display_modes.h"
#include "environment_list_sheets.h"
#include "environment_modes.h"
#include "environment_sheet_formats.h"
#include "environment_storage.h"

#include "estimating/estimate/estimate_context.h"
#include "estimating/minute/kind_record_writers.h"
#include "estimating/minute/minute_grid.h"
#include "estimating/minute/minute_state.h"
#include "estimating/quotation/task_prices_markers.h"
#include "estimating/recalc/estimate_rates.h"
#include "estimating/recalc/recalc_entry_points.h"
#include "platform/db/database.h"
#include "platform/db/error.h"
#include "platform/sheet/formula.h"
#include "platform/sheet/number_format.h"
#include "platform/sheet/typed_entry.h"
#include "platform/sheet/workbook.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

namespace kz {

namespace {

using sheet::Area;

constexpr int kEnvironmentWorkbook = 1;
constexpr int kSheetCount = 37;
constexpr int kFirstInsertedSheet = 10;     // a short workbook is completed from here
constexpr int kFirstRow = 5, kLastRow = 103; // rows of numbers 1 to 99
constexpr int kFirstCoefficientRow = 4;       // the basis row has its coefficient too
constexpr int kBasisRow = 4;                 // currency sheet: the basis currency
constexpr int kTitleRow = 3;

// Columns of the three sheets.
constexpr int kNumberColumn = 1, kNameColumn = 2;
constexpr int kUnitColumn = 6, kRateColumn = 20, kRateCurrencyColumn = 21, kUnitPerHourColumn = 22,
              kRateInBasisColumn = 23;
constexpr int kCurrencyRateColumn = 6, kInverseRateColumn = 7;

constexpr int kHoursDescriptionLength = 40;
constexpr int kSupplyKindNameLength = 50;

// Names of blank sheets: the fixed sheets are named after their content,
// the list sheets 20 to 37 by their messages.
struct SheetNameRule
{
    int sheet, message;
};
constexpr SheetNameRule kSheetNames[] = {
    {1, 9970}, {2, 1316}, {3, 6483}, {4, 6474}, {5, 4516}, {6, 4517}, {7, 4505}, {8, 4524}, {9, 1465},
    {20, 2815}, {21, 2825}, {22, 2826}, {23, 2827}, {24, 2828}, {25, 2829}, {26, 2830}, {27, 2831},
    {28, 2832}, {29, 2816}, {30, 2817}, {31, 2818}, {32, 2819}, {33, 2820}, {34, 2821}, {35, 2822},
    {36, 2823}, {37, 2824},
};

// The units of an hourly rate, in the order the chooser lists them: the
// hours in one unit a rate gets when its unit is chosen, and the hours a
// typed value may give it: fixed for the second, minute and hour; within
// (low, high] for the day, week and month.
struct UnitRule
{
    int message;
    double hours, low, high;
};
constexpr UnitRule kUnits[] = {
    {5918, 1.0 / 3600, 1.0 / 3600, 1.0 / 3600}, {4671, 1.0 / 60, 1.0 / 60, 1.0 / 60}, {3079, 1, 1, 1},
    {3654, 7, 1, 24}, {5947, 35, 1, 168}, {4759, 154, 1, 744},
};
constexpr const UnitRule &kHour = kUnits[2];

// The unit named `unit` (case-blind); nullptr for a text that is no unit.
const UnitRule *unitNamed(const QString &unit)
{
    for (const UnitRule &rule : kUnits)
        if (msg(rule.message).compare(unit.trimmed(), Qt::CaseInsensitive) == 0)
            return &rule;
    return nullptr;
}

sheet::Workbook &environmentOf(EstimateContext &estimate)
{
    return estimate.workbook(kEnvironmentWorkbook);
}

// An older or imported workbook is brought to its 37 sheets, its names
// cleaned and its labels written in the user's language.
void completeSheets(sheet::Workbook &book)
{
    if (book.sheetCount() == 0)
        LoadEnvironmentTemplate(book);
    RemoveCharsInTabs(book);
    AddNinthEnvironmentSheet(book);
    if (book.sheetCount() < kFirstInsertedSheet - 1)
        book.insertSheets(book.sheetCount() + 1, kFirstInsertedSheet - 1 - book.sheetCount());
    CompleteEnvironmentSheets(book);
    AssignSheetNamesIn(book);
    // The workbook names the sheets it makes "Sheet" and a number.
    static const QRegularExpression madeByTheWorkbook(QStringLiteral("^Sheet\\d+$"));
    for (const SheetNameRule &rule : kSheetNames) {
        const QString name = book.sheetName(rule.sheet).trimmed();
        if (name.isEmpty() || madeByTheWorkbook.match(name).hasMatch())
            book.setSheetName(rule.sheet, msg(rule.message));
    }
}

void setNumberFormat(sheet::Workbook &book, int sheetNumber, int column, const QString &format)
{
    book.changeFormat(sheetNumber, Area{kFirstRow, column, kLastRow, column},
                      [&format](sheet::CellFormat &cell) { cell.numberFormat = format; });
}

// Only the given columns of rows 5 to 103 take typed entries.
void lockAllBut(sheet::Workbook &book, int sheetNumber, const std::vector<int> &editable)
{
    book.changeFormat(sheetNumber, Area{1, 1, kLastRow + 1, kRateInBasisColumn},
                      [](sheet::CellFormat &cell) { cell.locked = true; });
    for (int column : editable)
        book.changeFormat(sheetNumber, Area{kFirstRow, column, kLastRow, column},
                          [](sheet::CellFormat &cell) { cell.locked = false; });
    book.setSheetProtected(sheetNumber, true);
}

// The coefficient columns a mode leaves to the user: the typed coefficient
// (modes 1 and 2), the effective one and the share (mode 1), from row 4.
void openCoefficientColumns(sheet::Workbook &book, int sheetNumber, int typedColumn, int mode)
{
    std::vector<int> open;
    if (mode != 0)
        open.push_back(typedColumn);
    if (mode == 1)
        open.insert(open.end(), {typedColumn + 1, typedColumn + 3});
    for (int column : open)
        book.changeFormat(sheetNumber, Area{kFirstRow - 1, column, kLastRow, column},
                          [](sheet::CellFormat &cell) { cell.locked = false; });
}

// The hours in one unit of a rate as the unit allows them: fixed for the
// second, minute and hour, within its bounds for the day, week and month
// (else the unit's default); an unknown unit becomes an hour.
double normalisedHoursInUnit(QString &unit, double hours)
{
    const UnitRule *rule = unitNamed(unit);
    if (!rule) {
        unit = msg(kHour.message);
        return kHour.hours;
    }
    if (rule->low == rule->high)
        return rule->hours;
    return hours > rule->low && hours <= rule->high ? hours : rule->hours;
}

// The currency of a rate: its own, or the basis currency's row for 0.
int basisCurrencyNumber(const EstimateRates &rates, const QString &basis)
{
    for (int n = 1; n <= 99; ++n)
        if (rates.CurrencyCode[size_t(n)].trimmed().compare(basis, Qt::CaseInsensitive) == 0)
            return n;
    return 1;
}

QString basisCurrency(EstimateContext &estimate)
{
    const QString basis = estimate.window().MasterMoney.trimmed().toUpper();
    return basis.isEmpty() ? QStringLiteral("EUR") : basis;
}

void writeHoursSheet(sheet::Workbook &book, const EstimateRates &rates, const QString &basis, int mode)
{
    const int s = EnvironmentSheet::Hours;
    const std::pair<int, int> titles[] = {{kNumberColumn, 4881}, {kNameColumn, 4450}, {kUnitColumn, 6609},
                                          {kRateColumn, 6238},   {kRateCurrencyColumn, 4761},
                                          {kUnitPerHourColumn, 5556}};
    for (const auto &[column, message] : titles)
        book.setText(s, kTitleRow, column, msg(message));
    const int basisNumber = basisCurrencyNumber(rates, basis);
    for (int k = 1; k <= 99; ++k) {
        const size_t n = size_t(k);
        const int row = k + 4;
        const int currency = rates.HoursRateCurrency[n] > 0 ? rates.HoursRateCurrency[n] : basisNumber;
        book.setNumber(s, row, kNumberColumn, k);
        book.setText(s, row, kNameColumn, rates.HoursRateName[n]);
        book.setText(s, row, kUnitColumn, rates.HoursRateUnitName[n]);
        // A rate the user gave as a formula keeps it: its value reaches the
        // rate through takeRateFormulas.
        if (!book.hasFormula(s, row, kRateColumn))
            book.setNumber(s, row, kRateColumn, rates.HoursRateValue[n]);
        book.setText(s, row, kRateCurrencyColumn, rates.CurrencyCode[size_t(currency)].trimmed());
        book.setNumber(s, row, kUnitPerHourColumn, rates.HoursRateUnitPerHour[n]);
        book.setNumber(s, row, kRateInBasisColumn, rates.HoursRateInBasis[n]);
    }
    setNumberFormat(book, s, kRateColumn, QStringLiteral("0.00"));
    setNumberFormat(book, s, kUnitPerHourColumn, QStringLiteral("0.0000"));
    setNumberFormat(book, s, kRateInBasisColumn, QStringLiteral("0.00"));
    lockAllBut(book, s, {kNameColumn, 7, 8, kRateColumn, kUnitPerHourColumn});
    openCoefficientColumns(book, s, 9, mode);
    // The selling columns of the mode: R and S in mode 0, S in the others; J is hidden in mode 2.
    book.setColumnsHidden(s, mode == 0 ? 9 : 12, 17, true);
    book.setColumnsHidden(s, 18, 18, mode != 0);
    book.setColumnsHidden(s, 19, 19, false);
    book.setColumnsHidden(s, 9, 11, mode == 0);
    if (mode == 2)
        book.setColumnsHidden(s, 10, 10, true);
    SetFormulasInWorkForce(book, mode);
}

void writeSupplyKindSheet(sheet::Workbook &book, const EstimateRates &rates, int mode)
{
    const int s = EnvironmentSheet::SupplyKinds;
    book.setText(s, kTitleRow, kNumberColumn, msg(4881));
    book.setText(s, kTitleRow, kNameColumn, msg(4449));
    for (int k = 1; k <= 99; ++k) {
        book.setNumber(s, k + 4, kNumberColumn, k);
        book.setText(s, k + 4, kNameColumn, rates.SupplyKindName[size_t(k)]);
    }
    lockAllBut(book, s, {kNameColumn, 4, 6});
    openCoefficientColumns(book, s, 7, mode);
    book.setColumnsHidden(s, 7, 9, mode == 0);
    if (mode == 2)
        book.setColumnsHidden(s, 8, 8, true);
}

double inverseOf(double rate)
{
    return rate == 0 ? 0 : 1 / rate;
}

void writeCurrencySheet(sheet::Workbook &book, const EstimateRates &rates, const QString &basis)
{
    const int s = EnvironmentSheet::Currencies;
    book.setText(s, kTitleRow, kNumberColumn, msg(4881));
    book.setText(s, kTitleRow, kNameColumn, msg(4761));
    book.setText(s, kBasisRow, kNumberColumn, msg(5720));
    book.setText(s, kBasisRow, kNameColumn, basis);
    for (int k = 1; k <= 99; ++k) {
        const size_t n = size_t(k);
        book.setNumber(s, k + 4, kNumberColumn, k);
        book.setText(s, k + 4, kNameColumn, rates.CurrencyCode[n].trimmed());
        book.setNumber(s, k + 4, kCurrencyRateColumn, rates.CurrencyRate[n]);
        book.setNumber(s, k + 4, kInverseRateColumn, inverseOf(rates.CurrencyRate[n]));
    }
    setNumberFormat(book, s, kCurrencyRateColumn, QStringLiteral("0.000000"));
    setNumberFormat(book, s, kInverseRateColumn, QStringLiteral("0.000000"));
    lockAllBut(book, s, {kNameColumn, kCurrencyRateColumn, kInverseRateColumn});
}

// The captions that name the basis currency read it from the currency
// sheet's B4, so they follow it: the currency sheet's titles, the amounts of
// the hours, supply-kind and table sheets, the hours sheet's rate in basis.
void writeCurrencyCaptions(sheet::Workbook &book)
{
    const int s = EnvironmentSheet::Currencies;
    const QString basis = sheet::quotedSheetName(book.sheetName(s)) + QStringLiteral("!$B$4");
    auto before = [](int message) { return sheet::textConstant(msg(message) + QLatin1Char(' ')); };
    book.setFormula(s, kTitleRow, kCurrencyRateColumn, before(4762) + QStringLiteral("&B4"));
    book.setFormula(s, kTitleRow, kInverseRateColumn,
                    QStringLiteral("B4&") + sheet::textConstant(QLatin1Char(' ') + msg(2360)));
    book.setFormula(s, kTitleRow, 4, before(4798) + QStringLiteral("&B4"));
    // The message after the currency is written as a formula's text: its quotes are not shown.
    QString after = msg(5900).trimmed();
    if (after.size() >= 2 && after.startsWith(QLatin1Char('"')) && after.endsWith(QLatin1Char('"')))
        after = after.mid(1, after.size() - 2);
    book.setFormula(EnvironmentSheet::Hours, 2, 1,
                    before(6349) + QLatin1Char('&') + basis + QLatin1Char('&') + sheet::textConstant(QLatin1Char(' ') + after));
    book.setFormula(EnvironmentSheet::Hours, kTitleRow, kRateInBasisColumn, before(3724) + QLatin1Char('&') + basis);
    for (int table = EnvironmentSheet::SupplyKinds; table <= 7; ++table)
        book.setFormula(table, 2, 1, before(6349) + QLatin1Char('&') + basis);
}

// An older workbook's tables lack the selling amounts (supplier table G to
// I, family and user-field tables CY to DA): they are made from column B,
// titled and emptied, and the environment and the selling prices are out
// of date until the next calculation.
void upgradeOlderTables(EstimateContext &estimate)
{
    sheet::Workbook &book = environmentOf(estimate);
    constexpr QRgb kMarkColour = qRgb(255, 255, 192);
    struct Table
    {
        int sheet, first;
        bool marked; // the newest column carries the mark colour too
    };
    const Table tables[] = {{5, 7, true}, {6, 103, false}, {7, 103, false}};
    bool upgraded = false;
    for (const Table &table : tables) {
        const int s = table.sheet, last = table.first + 2;
        if (s > book.sheetCount())
            continue;
        const bool current = book.text(s, kTitleRow, last) == msg(7183)
                             && (!table.marked || book.format(s, kTitleRow, last).patternForeground == kMarkColour);
        if (current)
            continue;
        const bool wasProtected = book.isSheetProtected(s);
        book.setSheetProtected(s, false);
        for (int column = table.first; column <= last; ++column)
            book.copyRange(book, s, Area{1, 2, 255, 2}, s, 1, column);
        book.setText(s, kTitleRow, table.first, msg(7184));
        book.setText(s, kTitleRow, table.first + 1, msg(7182));
        book.setText(s, kTitleRow, last, msg(7183));
        if (table.marked)
            book.changeFormat(s, Area{kTitleRow, last, kTitleRow, last}, [](sheet::CellFormat &cell) {
                cell.pattern = 1;
                cell.patternForeground = cell.patternBackground = kMarkColour;
            });
        book.clearRange(s, Area{4, table.first, 254, last}, sheet::ClearKind::Contents);
        book.setSheetProtected(s, wasProtected);
        upgraded = true;
    }
    if (!upgraded)
        return;
    estimate.window().NeedEnvirRefresh = -1;
    SetGlobalPVIsWrong(estimate, true);
}

// The environment's lock (on, with the sheet's switch set in the lock text)
// locks the whole of the rate, kind and currency sheets; in selling-price
// modes 1 and 2 their coefficients stay open unless their own switch is set.
void applyEnvironmentLock(EstimateContext &estimate, int mode);

/* Checks of the callers */

void refuse(const QString &text)
{
    showMessage(text, MessageIcon::Exclamation, msg(1093));
}

// A typed number, read as the sheets read a number typed into a cell
// ("1 234,5", "(12)", "1 3/4"; no date, percent or amount in euros), else
// with "." or "," as decimal mark; an empty text is 0.
std::optional<double> typedNumber(const QString &text)
{
    QString dotted = text.trimmed();
    if (dotted.isEmpty())
        return 0.0;
    if (const std::optional<double> typed = sheet::plainTypedNumber(dotted))
        return typed;
    dotted.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double value = dotted.toDouble(&ok);
    if (!ok || !std::isfinite(value)) {
        refuse(text.trimmed() + QLatin1Char(' ') + msg(4866));
        return std::nullopt;
    }
    return value;
}

// A description the sheet accepts: not longer than `length`, not a formula.
bool acceptedDescription(const QString &description, int length)
{
    if (description.size() <= length && !description.startsWith(QLatin1Char('=')))
        return true;
    refuse(msg(9962).arg(length));
    return false;
}

// Hours in one unit of `unit` within the unit's bounds; an unknown unit is an hour.
bool acceptedHoursInUnit(const QString &unit, double hours)
{
    const UnitRule *named = unitNamed(unit);
    const UnitRule *rule = named ? named : &kHour;
    const bool fixed = rule->low == rule->high;
    if (fixed ? std::abs(hours - rule->low) < 1e-12 : hours > rule->low && hours <= rule->high)
        return true;
    refuse(fixed ? msg(9963).arg(msg(rule->message)).arg(rule->low)
                 : msg(9964).arg(msg(rule->message)).arg(rule->low).arg(rule->high));
    return false;
}

int numberOfRow(const sheet::Workbook &book, int sheetNumber, int row)
{
    const int n = int(std::lround(book.number(sheetNumber, row, kNumberColumn)));
    return n >= 1 && n <= 99 ? n : row - 4;
}

/* The three sheets' commits */

// Shown once per run of the program, after the first rate typed as a formula.
bool RateFormulaNoticeShown = false;

// A rate typed as a formula ("=..."): the cell keeps the formula (in the
// user's notation, else the engine's own; a formula neither reads gives 0
// and says so), and the rate takes its value. Always false: the typed text
// is not to be stored over the formula.
bool commitRateFormula(EstimateContext &estimate, int row, const QString &typed)
{
    sheet::Workbook &book = environmentOf(estimate);
    const int s = EnvironmentSheet::Hours;
    const QString description = DescriptionWithoutRemarks(book.text(s, row, kNameColumn).trimmed());
    const QString formula = typed.trimmed().mid(1).trimmed();
    if (book.setFormulaLocal(s, row, kRateColumn, formula) != sheet::SheetError::None) {
        showMessage(msg(2948), MessageIcon::Critical);
        book.setNumber(s, row, kRateColumn, 0);
    }
    book.recalc();
    estimate.SetNeedToSave();
    double rateInBasis = 0;
    if (UpdateHoursRateRecord(estimate, numberOfRow(book, s, row), description,
                              book.text(s, row, kRateCurrencyColumn).trimmed().toUpper(),
                              book.number(s, row, kRateColumn), book.number(s, row, kUnitPerHourColumn),
                              book.text(s, row, kUnitColumn).trimmed(), rateInBasis)) {
        book.setNumber(s, row, kRateInBasisColumn, rateInBasis);
        // Every task's totals may use the rate: they are stale until recalculated.
        WriteRecalcInAllWPRRecords(estimate);
    }
    if (!RateFormulaNoticeShown) {
        RateFormulaNoticeShown = true;
        estimate.processEvents();
        showMessage(msg(4546) + QStringLiteral("\r\n\r\n") + msg(4850) + QStringLiteral("\r\n\r\n") + msg(1352),
                    MessageIcon::Exclamation, msg(1130));
    }
    return false;
}

bool commitHoursCell(EstimateContext &estimate, int row, int column, QString &text)
{
    if (column == kRateColumn && text.trimmed().startsWith(QLatin1Char('=')))
        return commitRateFormula(estimate, row, text);
    sheet::Workbook &book = environmentOf(estimate);
    const int s = EnvironmentSheet::Hours;
    QString description = book.text(s, row, kNameColumn);
    double rate = book.number(s, row, kRateColumn);
    double unitPerHour = book.number(s, row, kUnitPerHourColumn);
    const QString unit = book.text(s, row, kUnitColumn);
    if (column == kNameColumn) {
        description = text.trimmed();
        if (!acceptedDescription(description, kHoursDescriptionLength))
            return false;
    } else {
        const std::optional<double> typed = typedNumber(text);
        if (!typed)
            return false;
        if (column == kRateColumn)
            rate = *typed;
        else if (!acceptedHoursInUnit(unit, *typed))
            return false;
        else
            unitPerHour = *typed;
    }
    description = DescriptionWithoutRemarks(description);
    double rateInBasis = 0;
    if (!UpdateHoursRateRecord(estimate, numberOfRow(book, s, row), description,
                               book.text(s, row, kRateCurrencyColumn).trimmed().toUpper(), rate, unitPerHour, unit,
                               rateInBasis))
        return false;
    book.setNumber(s, row, kRateInBasisColumn, rateInBasis);
    // Every task's totals may use the rate: they are stale until recalculated.
    WriteRecalcInAllWPRRecords(estimate);
    if (column == kNameColumn)
        text = sheet::textKeptAsTyped(description);
    return true;
}

bool commitSupplyKindCell(EstimateContext &estimate, int row, QString &text)
{
    const QString name = text.trimmed();
    if (!acceptedDescription(name, kSupplyKindNameLength))
        return false;
    if (!UpdateSupplyKindRecord(estimate, numberOfRow(environmentOf(estimate), EnvironmentSheet::SupplyKinds, row),
                                name))
        return false;
    text = sheet::textKeptAsTyped(name);
    return true;
}

// A currency code: three letters, or nothing to clear the currency; no other
// currency may have it.
bool acceptedCurrencyCode(EstimateContext &estimate, int number, const QString &code)
{
    bool letters = code.size() == 3;
    for (QChar c : code)
        letters = letters && c.isLetter();
    if (!code.isEmpty() && !letters) {
        refuse(msg(3327));
        return false;
    }
    const EstimateRates &rates = estimateRates(estimate);
    for (int n = 1; n <= 99 && !code.isEmpty(); ++n) {
        if (n != number && rates.CurrencyCode[size_t(n)].trimmed().compare(code, Qt::CaseInsensitive) == 0) {
            refuse(msg(9965).arg(code));
            return false;
        }
    }
    return true;
}

bool commitCurrencyCell(EstimateContext &estimate, int row, int column, QString &text)
{
    sheet::Workbook &book = environmentOf(estimate);
    const int s = EnvironmentSheet::Currencies;
    const int number = numberOfRow(book, s, row);
    const QString basis = basisCurrency(estimate);
    QString code = book.text(s, row, kNameColumn).trimmed();
    double rate = book.number(s, row, kCurrencyRateColumn);
    if (column == kNameColumn) {
        const QString typed = text.trimmed().toUpper();
        if (typed.compare(code, Qt::CaseInsensitive) == 0) {
            text = code;
            return true;
        }
        if (code.compare(basis, Qt::CaseInsensitive) == 0) {
            refuse(msg(9966).arg(basis));
            return false;
        }
        if (!acceptedCurrencyCode(estimate, number, typed))
            return false;
        code = typed;
        rate = 0; // a currency whose code changes starts without a rate
    } else {
        const std::optional<double> typed = typedNumber(text);
        if (!typed)
            return false;
        if (*typed < 0) {
            refuse(text.trimmed() + QLatin1Char(' ') + msg(4866));
            return false;
        }
        rate = column == kCurrencyRateColumn ? *typed : inverseOf(*typed);
        if (code.compare(basis, Qt::CaseInsensitive) == 0)
            rate = 1; // the basis currency is worth itself
    }
    if (!UpdateCurrencyRecord(estimate, number, code, rate))
        return false;
    const QString stored = code.toUpper();
    book.setNumber(s, row, kCurrencyRateColumn, rate);
    book.setNumber(s, row, kInverseRateColumn, inverseOf(rate));
    if (column == kNameColumn)
        text = stored;
    else
        text = QString::number(column == kCurrencyRateColumn ? rate : inverseOf(rate), 'g', 15);
    // The rates in basis of the hourly rates in that currency follow.
    WriteRecalcInAllWPRRecords(estimate);
    return true;
}

/* Discounts of a supply kind or a supplier */

constexpr int kSupplierSheet = 5, kLastSupplierRow = 253, kDiscountColumn = 6;

// A discount typed on the supply-kind or supplier table (a percentage from
// -400 to 90) becomes the price coefficient of every minute line of that
// kind or supplier, once the user agrees: all lines in one transaction,
// every task's totals then stale. False when refused or declined (the cell
// keeps its content).
bool commitDiscountCell(EstimateContext &estimate, int sheetNumber, int row, QString &text)
{
    sheet::Workbook &book = environmentOf(estimate);
    // Read as the cell reads what is typed: in a percent cell "15", "15 %"
    // and "(5)" are 15 % and -5 %.
    const sheet::NumberFormat cellFormat(book.format(sheetNumber, row, kDiscountColumn).numberFormat);
    const sheet::TypedEntry entry = sheet::readTypedEntry(text.trimmed(), cellFormat);
    const bool inPercent = cellFormat.isPercent() || entry.numberFormat.contains(QLatin1Char('%'));
    bool ok = entry.kind == sheet::TypedEntry::Kind::Number && (entry.plainNumber || inPercent);
    double percent = ok ? (inPercent ? entry.number * 100 : entry.number) : 0;
    if (!ok) {
        QString typed = text.trimmed();
        typed.replace(QLatin1Char(','), QLatin1Char('.'));
        percent = typed.toDouble(&ok);
    }
    if (!ok || !std::isfinite(percent) || percent > 90 || percent < -400) {
        showMessage(msg(4395), MessageIcon::Critical);
        return false;
    }
    percent = std::round(percent * 10000) / 10000;
    const double coefficient = percent > 0 ? (100 - percent) / 100 : (100 + std::abs(percent)) / 100;
    const bool kinds = sheetNumber == EnvironmentSheet::SupplyKinds;
    const QString key = kinds ? QString() : book.text(sheetNumber, row, kNumberColumn).trimmed();
    const int kind = kinds ? numberOfRow(book, sheetNumber, row) : 0;
    if (!kinds && key.isEmpty())
        return false;
    const QString name = kinds ? msg(6453) + QLatin1Char(' ') + book.text(sheetNumber, row, kNameColumn).toUpper()
                               : msg(2758) + QLatin1Char(' ') + key.toUpper();
    const QString question = msg(1127) + QLatin1Char(' ') + name + QLatin1Char(' ') + msg(6721) + QLatin1Char(' ')
                             + QString::number(coefficient, 'f', 4) + QStringLiteral("\r\n\r\n") + msg(1706);
    if (showMessage(question, MessageIcon::Question, msg(5831), MessageButtons::YesNo, 2) != MessageAnswer::Yes)
        return false;
    db::Database &database = estimate.WPRObject();
    {
        db::TransactionGuard transaction(estimate.MyWorkspace());
        if (kinds)
            database.execute(QStringLiteral("UPDATE Minute SET CoeffOnPrice = ? WHERE SupplyKind = ?"),
                             {coefficient, kind});
        else
            database.execute(QStringLiteral("UPDATE Minute SET CoeffOnPrice = ? WHERE Supplier = ?"),
                             {coefficient, key});
        transaction.commit();
    }
    estimate.window().NeedEnvirRefresh = -1;
    WriteRecalcInAllWPRRecords(estimate);
    estimate.SetNeedToSave();
    // Handed back with its sign: the percent cell reads a bare number as a
    // count of percent.
    text = QString::number(percent, 'g', 15) + QLatin1Char('%');
    return true;
}

/* The chooser and Delete */

// The environment's lock: while it is on, a sheet whose switch is set in the
// estimate's lock text takes no entry, but in selling-price modes 1 and 2 its
// coefficient columns stay open unless their own switch is set too.
struct SheetLock
{
    int sheet, firstCoefficientColumn, lastCoefficientColumn, coefficientSwitch, message;
};
constexpr SheetLock kSheetLocks[] = {
    {EnvironmentSheet::Hours, 9, 10, 48, 3680},
    {EnvironmentSheet::SupplyKinds, 7, 8, 49, 3679},
    {EnvironmentSheet::Currencies, 6, 7, 50, 3677},
};
constexpr int kLockSwitches = 50;

void applyEnvironmentLock(EstimateContext &estimate, int mode)
{
    const EstimateOptions &options = estimate.document().options;
    if (options.number(QStringLiteral("EnvironIsLocked")) == 0)
        return;
    const QString switches =
        options.text(QStringLiteral("LockEnvironString")).leftJustified(kLockSwitches, QLatin1Char(' '), true);
    auto isSet = [&switches](int number) { return switches.at(number - 1) != QLatin1Char(' '); };
    sheet::Workbook &book = environmentOf(estimate);
    for (const SheetLock &lock : kSheetLocks) {
        if (!isSet(lock.sheet))
            continue;
        const int s = lock.sheet;
        book.changeFormat(s, Area{kTitleRow, 1, std::max(kTitleRow, book.maxRow(s)), std::max(1, book.maxColumn(s))},
                          [](sheet::CellFormat &cell) { cell.locked = true; });
        if ((mode == 1 || mode == 2) && !isSet(lock.coefficientSwitch)) {
            const int firstRow = s == EnvironmentSheet::Currencies ? kFirstRow : kFirstRow - 1;
            book.changeFormat(s, Area{firstRow, lock.firstCoefficientColumn, kLastRow, lock.lastCoefficientColumn},
                              [](sheet::CellFormat &cell) { cell.locked = false; });
        }
        book.setSheetProtected(s, true);
    }
}

// EnvironCellIsLocked: whether a cell of `column` on `sheetNumber` is locked,
// said to the user unless `quiet`.
bool cellIsLocked(EstimateContext &estimate, int sheetNumber, int column, bool quiet)
{
    const EstimateOptions &options = estimate.document().options;
    if (options.number(QStringLiteral("EnvironIsLocked")) == 0)
        return false;
    const QString switches =
        options.text(QStringLiteral("LockEnvironString")).leftJustified(kLockSwitches, QLatin1Char(' '), true);
    auto isSet = [&switches](int number) { return switches.at(number - 1) != QLatin1Char(' '); };
    const int mode = estimate.window().PVMode;
    for (const SheetLock &lock : kSheetLocks) {
        if (lock.sheet != sheetNumber || !isSet(lock.sheet))
            continue;
        const bool coefficientOpen = column >= lock.firstCoefficientColumn && column <= lock.lastCoefficientColumn
                                     && (mode == 1 || mode == 2) && !isSet(lock.coefficientSwitch);
        if (coefficientOpen)
            return false;
        if (!quiet)
            showMessage(msg(lock.message), MessageIcon::Critical, msg(844));
        return true;
    }
    return false;
}

// The codes of the estimate's currencies, in their order, as the chooser offers them.
QStringList currencyEntries(const EstimateRates &rates)
{
    QStringList codes;
    for (int n = 1; n <= 99; ++n) {
        const QString code = rates.CurrencyCode[size_t(n)].trimmed();
        if (code.size() == 3)
            codes << code.toUpper();
    }
    return codes;
}

bool hasChooser(int sheet, int row, int column)
{
    if (sheet == EnvironmentSheet::Currencies)
        return row == kBasisRow && column == kNameColumn;
    return sheet == EnvironmentSheet::Hours && row >= kFirstRow && row <= kLastRow
           && (column == kUnitColumn || column == kRateCurrencyColumn);
}

// The captions of the bill's totals that name the basis currency: the
// message's text, the code and ")".
constexpr int kCurrencyCaptions[] = {4796, 4801, 6218, 4805};
constexpr int kBillSheet = 2;
constexpr int kFirstBillRow = 3;
constexpr int kCaptionScanMargin = 5; // rows without a caption after the totals' last one end the scan

void rewriteCurrencyCaptions(sheet::Workbook &quotation, const QString &code)
{
    int lastTotal = 0; // the last row captioned 4796 or 4801
    for (int row = kFirstBillRow; row <= quotation.lastRow(kBillSheet); ++row) {
        const QString text = quotation.text(kBillSheet, row, kNameColumn);
        const int *caption = std::find_if(std::begin(kCurrencyCaptions), std::end(kCurrencyCaptions),
                                          [&text](int message) { return text.startsWith(msg(message)); });
        if (caption == std::end(kCurrencyCaptions)) {
            if (lastTotal > 0 && row > lastTotal + kCaptionScanMargin)
                return;
            continue;
        }
        quotation.setText(kBillSheet, row, kNameColumn, msg(*caption) + code + QLatin1Char(')'));
        if (*caption == 4796 || *caption == 4801)
            lastTotal = row;
    }
}

// Every currency's rate divided by the new basis currency's (records,
// copies, the currency sheet), and every hourly rate's rate in basis after them.
void convertRatesToBasis(EstimateContext &estimate, double factor)
{
    EstimateRates &rates = estimateRates(estimate);
    db::Database &database = estimate.WPRObject();
    sheet::Workbook &book = environmentOf(estimate);
    for (int n = 1; n <= 99; ++n) {
        const double rate = rates.CurrencyRate[size_t(n)] * factor;
        rates.CurrencyRate[size_t(n)] = rate;
        database.execute(QStringLiteral("UPDATE CurrencyTable SET KMoneyVersusBasis = ?, KBasisVersusMoney = ? "
                                        "WHERE LineNumberDouble = ?"),
                         {rate, inverseOf(rate), n});
        book.setNumber(EnvironmentSheet::Currencies, n + 4, kCurrencyRateColumn, rate);
        book.setNumber(EnvironmentSheet::Currencies, n + 4, kInverseRateColumn, inverseOf(rate));
    }
    for (int k = 1; k <= 99; ++k) {
        const size_t n = size_t(k);
        const int currency = rates.HoursRateCurrency[n];
        const double perHour = rates.HoursRateUnitPerHour[n] == 0 ? 0
                               : rates.HoursRateValue[n] / rates.HoursRateUnitPerHour[n]
                                     * (currency >= 1 && currency <= 99 ? rates.CurrencyRate[size_t(currency)] : 1.0);
        rates.HoursRateInBasis[n] = perHour;
        database.execute(QStringLiteral("UPDATE HoursRates SET HoursRatesInBasisDouble = ? WHERE LineNumberHoursRates = ?"),
                         {perHour, k});
        book.setNumber(EnvironmentSheet::Hours, k + 4, kRateInBasisColumn, perHour);
    }
}

// The basis currency chosen in B4 of the currency sheet: every rate is
// converted, once the user has agreed.
bool commitBasisCurrency(EstimateContext &estimate, const QString &chosen)
{
    sheet::Workbook &book = environmentOf(estimate);
    const int s = EnvironmentSheet::Currencies;
    const QString code = chosen.trimmed().toUpper();
    const EstimateRates &rates = estimateRates(estimate);
    int number = 0;
    for (int n = 1; n <= 99 && number == 0; ++n)
        if (rates.CurrencyCode[size_t(n)].trimmed().toUpper() == code)
            number = n;
    if (number == 0) {
        showMessage(msg(3504), MessageIcon::Critical, msg(4766));
        return false;
    }
    if (rates.CurrencyRate[size_t(number)] == 0) {
        showMessage(msg(3914), MessageIcon::Exclamation, QString());
        return false;
    }
    const double factor = 1 / rates.CurrencyRate[size_t(number)];
    const QString old = book.text(s, kBasisRow, kNameColumn).trimmed();
    if (chosen.compare(old, Qt::CaseInsensitive) == 0)
        return false;
    const QString question = msg(2660) + QLatin1Char(' ') + old + QLatin1Char(' ') + msg(2347) + QLatin1Char(' ')
                             + code + QStringLiteral(" ?");
    if (prompts().message({question, msg(4739), MessageIcon::Question, MessageButtons::YesNoCancel, 2, {}})
        != MessageAnswer::Yes)
        return false;
    // The window's options are the truth until they are saved with the estimate.
    estimate.document().options.texts.insert(QStringLiteral("MasterMoneyIn"), code);
    convertRatesToBasis(estimate, factor);
    estimate.window().MasterMoney = code;
    book.setText(s, kBasisRow, kNameColumn, code);
    rewriteCurrencyCaptions(estimate.quotation(), code);
    estimate.document().CalcReallyEverything = -1;
    estimate.window().NeedEnvirRefresh = -1;
    minuteState(estimate).MinuteInErrorCalc = -1;
    // The minute's currency cells and lists show the codes: bound afresh.
    minuteGridState(estimate).ODBCIsBinded = 0;
    WriteRecalcInAllWPRRecords(estimate);
    SetGlobalPVIsWrong(estimate, true);
    return true;
}

// Delete on the hours and supply-kind sheets: the cell's neutral entry goes
// through the cell's commit as if typed, and the cell shows it.
void deleteRateOrKindCell(EstimateContext &estimate, int sheetNumber, int row, int column)
{
    sheet::Workbook &book = environmentOf(estimate);
    std::optional<double> number;
    QString text;
    if (column == kNameColumn) {
        text = QString();
    } else if (sheetNumber == EnvironmentSheet::SupplyKinds) {
        // A kind's discount goes back to none, asked as a typed one.
        if (column != kDiscountColumn)
            return;
        number = 0;
    } else if (column == kRateCurrencyColumn) {
        // A rate's currency goes back to the basis currency.
        const QString basis = estimate.window().MasterMoney.trimmed().toUpper();
        if (!basis.isEmpty())
            EnvironmentChooserCommit(estimate, sheetNumber, row, column, basis);
        return;
    } else if (column == kRateColumn) {
        number = 0;
    } else if (column == kUnitPerHourColumn) {
        const UnitRule *unit = unitNamed(book.text(sheetNumber, row, kUnitColumn));
        if (!unit)
            return;
        number = unit->hours;
    } else {
        return;
    }
    if (number)
        text = QString::number(*number, 'g', 17);
    if (!EnvironmentCellEndEdit(estimate, sheetNumber, row, column, text))
        return;
    if (number)
        book.setNumber(sheetNumber, row, column, *number);
    else
        book.setText(sheetNumber, row, column, QString());
}

// Delete on the currency sheet: the currency loses its code (column B) or
// its rate (F, G); the basis currency's row keeps both and says why.
void deleteCurrencyCell(EstimateContext &estimate, int row, int column)
{
    if (column != kNameColumn && column != kCurrencyRateColumn && column != kInverseRateColumn)
        return;
    sheet::Workbook &book = environmentOf(estimate);
    const int s = EnvironmentSheet::Currencies;
    const QString code = book.text(s, row, kNameColumn).trimmed();
    const QString basis = estimate.window().MasterMoney.trimmed().toUpper();
    if (!basis.isEmpty() && code.compare(basis, Qt::CaseInsensitive) == 0) {
        book.setNumber(s, row, kCurrencyRateColumn, 1);
        book.setNumber(s, row, kInverseRateColumn, 1);
        book.setText(s, row, kNameColumn, basis);
        showMessage(msg(column == kNameColumn ? 3495 : 3466), MessageIcon::Exclamation, msg(4735));
        return;
    }
    QString kept = column == kNameColumn ? QString() : code;
    if (!UpdateCurrencyRecord(estimate, numberOfRow(book, s, row), kept, 0))
        return;
    if (column == kNameColumn)
        book.setText(s, row, kNameColumn, QString());
    book.setNumber(s, row, kCurrencyRateColumn, 0);
    book.setNumber(s, row, kInverseRateColumn, 0);
    // The rates in basis of the hourly rates in that currency follow.
    WriteRecalcInAllWPRRecords(estimate);
}

} // namespace

// The hours in one unit of every rate as its unit allows them, and the rate
// per hour in the basis currency that follows; a rate in basis that changed
// (beyond the fourth decimal) is written into its record and every task is
// to be recalculated.
void normaliseHourRates(EstimateContext &estimate)
{
    EstimateRates &rates = estimateRates(estimate);
    const int basisNumber = basisCurrencyNumber(rates, basisCurrency(estimate));
    bool changed = false;
    auto round4 = [](double value) { return std::round(value * 10000) / 10000; };
    struct RateWrite
    {
        QString unit;
        double perHour, inBasis;
        int line;
    };
    std::vector<RateWrite> writes;
    for (int k = 1; k <= 99; ++k) {
        const size_t n = size_t(k);
        QString unit = rates.HoursRateUnitName[n].trimmed();
        const double perHour = normalisedHoursInUnit(unit, rates.HoursRateUnitPerHour[n]);
        const bool unitChanged = perHour != rates.HoursRateUnitPerHour[n] || unit != rates.HoursRateUnitName[n].trimmed();
        rates.HoursRateUnitName[n] = unit;
        rates.HoursRateUnitPerHour[n] = perHour;
        const int currency = rates.HoursRateCurrency[n] > 0 ? rates.HoursRateCurrency[n] : basisNumber;
        const double inBasis = perHour == 0 ? 0 : rates.HoursRateValue[n] / perHour * rates.CurrencyRate[size_t(currency)];
        const bool rateChanged = round4(inBasis) != round4(rates.HoursRateInBasis[n]);
        if (!unitChanged && !rateChanged)
            continue;
        rates.HoursRateInBasis[n] = inBasis;
        writes.push_back({unit, perHour, inBasis, k});
        changed = changed || rateChanged;
    }
    // The rates of a new estimate all change at its first calculation: one
    // transaction for them, not one lock of the file per rate. A rate not
    // written stays in the window's copy; its record follows at the next change.
    // The task records a calculation's roll-up left to write later are of
    // another table: they keep waiting.
    if (!writes.empty()) {
        try {
            estimate.WPRObject().writeBesideDeferredWrites([&writes](db::Database &database) {
                for (const RateWrite &write : writes) {
                    try {
                        database.execute(QStringLiteral("UPDATE HoursRates SET HoursRatesUnit = ?, UnitPerHour = ?, "
                                                        "HoursRatesInBasisDouble = ? WHERE LineNumberHoursRates = ?"),
                                         {write.unit, write.perHour, write.inBasis, write.line});
                    } catch (const db::Error &) {
                    }
                }
            });
        } catch (const db::Error &) {
        }
    }
    if (changed)
        WriteRecalcInAllWPRRecords(estimate);
}

// The totals sheet's coefficient of mode 0: C10 takes the user's entry, H10
// the margin rate whose price factor 1 / (1 - m / 100) is that coefficient,
// unless the workbook computes it otherwise already.
void prepareCoefficientCells(sheet::Workbook &book)
{
    constexpr int kTotalsSheet = 2, kCoefficientRow = 10, kCoefficientColumn = 3, kMarginColumn = 8;
    book.changeFormat(kTotalsSheet, Area{kCoefficientRow, kCoefficientColumn, kCoefficientRow, kCoefficientColumn},
                      [](sheet::CellFormat &cell) { cell.locked = false; });
    if (book.cellType(kTotalsSheet, kCoefficientRow, kMarginColumn) == sheet::CellType::Empty)
        book.setFormula(kTotalsSheet, kCoefficientRow, kMarginColumn,
                        QStringLiteral("IF(C10<>0,(1-1/C10)*100,0)"));
}

// The rates given as formulas take what their formulas now give (to the
// fourth decimal): their records and the rates in basis follow, and every
// task is to be recalculated.
void takeRateFormulas(EstimateContext &estimate)
{
    sheet::Workbook &book = environmentOf(estimate);
    const int s = EnvironmentSheet::Hours;
    const EstimateRates &rates = estimateRates(estimate);
    auto round4 = [](double value) { return std::round(value * 10000) / 10000; };
    bool changed = false;
    for (int row = kFirstRow; row <= kLastRow; ++row) {
        if (!book.hasFormula(s, row, kRateColumn))
            continue;
        const int number = numberOfRow(book, s, row);
        const double value = book.number(s, row, kRateColumn);
        if (round4(value) == round4(rates.HoursRateValue[size_t(number)]))
            continue;
        double rateInBasis = 0;
        if (!UpdateHoursRateRecord(estimate, number, rates.HoursRateName[size_t(number)],
                                   book.text(s, row, kRateCurrencyColumn).trimmed().toUpper(), value,
                                   rates.HoursRateUnitPerHour[size_t(number)], rates.HoursRateUnitName[size_t(number)],
                                   rateInBasis))
            continue;
        book.setNumber(s, row, kRateInBasisColumn, rateInBasis);
        changed = true;
    }
    if (changed)
        WriteRecalcInAllWPRRecords(estimate);
}

void ShowEnvironmentRateSheets(EstimateContext &estimate)
{
    sheet::Workbook &book = environmentOf(estimate);
    const int current = book.currentSheet();
    const bool wasAuto = book.autoRecalc();
    book.setAutoRecalc(false);
    completeSheets(book);
    prepareCoefficientCells(book);
    for (int s : {5, 6, 7})
        book.setText(s, 254, 1, msg(7132 + s - 5));
    normaliseHourRates(estimate);
    const EstimateRates &rates = estimateRates(estimate);
    const QString basis = basisCurrency(estimate);
    const int mode = std::clamp(int(estimate.window().PVMode), 0, 2);
    writeHoursSheet(book, rates, basis, mode);
    writeSupplyKindSheet(book, rates, mode);
    writeCurrencySheet(book, rates, basis);
    writeCurrencyCaptions(book);
    upgradeOlderTables(estimate);
    applyEnvironmentLock(estimate, mode);
    const EstimateWindowState &w = estimate.window();
    const bool optionColumns = (w.ThirdEnvirWord & 0x800) && !(w.EnvirWord & 0x800);
    FormatEnvironmentColumns(book, EnvironmentSwitches{mode, optionColumns, bool(w.ThirdEnvirWord & 0x200)});
    // The columns the user chose to fill in stay so.
    for (int s : {int(EnvironmentSheet::Hours), int(EnvironmentSheet::SupplyKinds), int(EnvironmentSheet::Currencies)})
        ReapplyEnvironmentColumnDisplay(book, s, mode, optionColumns);
    formatBoundListSheets(estimate);
    book.setAutoRecalc(wasAuto);
    book.recalc();
    takeRateFormulas(estimate);
    book.setCurrentSheet(std::clamp(current, 1, book.sheetCount()));
}

void EnvironmentLockedCellRefused(EstimateContext &estimate, int sheet, int column)
{
    if (cellIsLocked(estimate, sheet, column, false))
        return;
    showMessage(msg(4335), MessageIcon::Exclamation, msg(1093));
}

bool EnvironmentEditRefused(EstimateContext &estimate, int sheet, int row, int column)
{
    if (cellIsLocked(estimate, sheet, column, false))
        return true;
    const sheet::Workbook &book = environmentOf(estimate);
    if (sheet < 1 || sheet > book.sheetCount() || !book.isSheetProtected(sheet) || !book.format(sheet, row, column).locked)
        return false;
    showMessage(msg(4335), MessageIcon::Exclamation, msg(1093));
    return true;
}

bool EnvironmentCellEndEdit(EstimateContext &estimate, int sheet, int row, int column, QString &text)
{
    if (sheet == kSupplierSheet && column == kDiscountColumn && row >= 4 && row <= kLastSupplierRow)
        return commitDiscountCell(estimate, sheet, row, text);
    if (row < kFirstRow || row > kLastRow)
        return true;
    switch (sheet) {
    case EnvironmentSheet::Hours:
        if (column == kNameColumn || column == kRateColumn || column == kUnitPerHourColumn)
            return commitHoursCell(estimate, row, column, text);
        return true;
    case EnvironmentSheet::SupplyKinds:
        if (column == kDiscountColumn)
            return commitDiscountCell(estimate, sheet, row, text);
        return column == kNameColumn ? commitSupplyKindCell(estimate, row, text) : true;
    case EnvironmentSheet::Currencies:
        if (column == kNameColumn || column == kCurrencyRateColumn || column == kInverseRateColumn)
            return commitCurrencyCell(estimate, row, column, text);
        return true;
    default:
        return true;
    }
}

std::optional<QStringList> EnvironmentChooserEntries(EstimateContext &estimate, int sheet, int row, int column)
{
    if (!hasChooser(sheet, row, column) || cellIsLocked(estimate, sheet, column, true))
        return std::nullopt;
    if (column == kRateCurrencyColumn || sheet == EnvironmentSheet::Currencies)
        return currencyEntries(estimateRates(estimate));
    QStringList units;
    for (const UnitRule &unit : kUnits)
        units << msg(unit.message);
    return units;
}

bool EnvironmentChooserCommit(EstimateContext &estimate, int sheet, int row, int column, const QString &chosen)
{
    sheet::Workbook &book = environmentOf(estimate);
    const int s = EnvironmentSheet::Hours;
    if (!hasChooser(sheet, row, column) || chosen.trimmed().isEmpty())
        return false;
    if (sheet == EnvironmentSheet::Currencies)
        return commitBasisCurrency(estimate, chosen);
    const QString old = book.text(s, row, column);
    if (chosen.trimmed().isEmpty() || chosen.compare(old, Qt::CaseInsensitive) == 0)
        return false;
    const QString description = DescriptionWithoutRemarks(book.text(s, row, kNameColumn).trimmed());
    book.setText(s, row, column, chosen);
    double unitPerHour = 0;
    QString unit;
    if (column == kUnitColumn) {
        const UnitRule *rule = unitNamed(chosen);
        unitPerHour = rule ? rule->hours : 0;
        if (book.text(s, row, kRateCurrencyColumn).trimmed().isEmpty())
            book.setText(s, row, kRateCurrencyColumn, basisCurrency(estimate));
        unit = chosen;
    } else {
        unitPerHour = book.number(s, row, kUnitPerHourColumn);
        unit = book.text(s, row, kUnitColumn);
    }
    const QString currency = book.text(s, row, kRateCurrencyColumn).trimmed().toUpper();
    double rateInBasis = 0;
    if (!UpdateHoursRateRecord(estimate, numberOfRow(book, s, row), description, currency,
                               book.number(s, row, kRateColumn), unitPerHour, unit, rateInBasis)) {
        book.setText(s, row, column, old);
        book.setText(s, row, kNameColumn, description);
        return false;
    }
    book.setNumber(s, row, kRateInBasisColumn, rateInBasis);
    if (column == kUnitColumn)
        book.setNumber(s, row, kUnitPerHourColumn, unitPerHour);
    // Every task's totals may use the rate: they are stale until recalculated.
    WriteRecalcInAllWPRRecords(estimate);
    return true;
}

bool EnvironmentKeyTyped(EstimateContext &estimate, int sheet, int row, int column)
{
    const int mode = estimate.window().PVMode;
    const bool coefficientCell = (sheet == EnvironmentSheet::Hours && column == 10)
                                 || (sheet == EnvironmentSheet::SupplyKinds && column == 8);
    if ((mode != 1 && mode != 2) || !coefficientCell || row < kFirstCoefficientRow || row > kLastRow)
        return false;
    sheet::Workbook &book = environmentOf(estimate);
    if (book.isSheetProtected(sheet) && book.format(sheet, row, column).locked)
        return false;
    const bool armed = mode == 1 && WriteTypedCoefficientRow(book, sheet, row);
    SetGlobalPVIsWrong(estimate, true);
    return armed;
}

void EnvironmentTypedCoefficientCancelled(EstimateContext &estimate, int sheet, int row, int column)
{
    if (estimate.window().PVMode != 1 || row < kFirstCoefficientRow || row > kLastRow)
        return;
    const bool coefficientCell = (sheet == EnvironmentSheet::Hours && (column == 9 || column == 10))
                                 || (sheet == EnvironmentSheet::SupplyKinds && (column == 7 || column == 8));
    if (!coefficientCell)
        return;
    sheet::Workbook &book = environmentOf(estimate);
    if (ResetModeOneRow(book, sheet, row)) {
        book.recalc();
        WriteRecalcInAllWPRRecords(estimate);
    }
}

bool EnvironmentCellDeleted(EstimateContext &estimate, int sheet, int row, int column)
{
    if (sheet == kSupplierSheet && column == kDiscountColumn && row >= 4 && row <= kLastSupplierRow) {
        // A supplier's discount goes back to none, asked as a typed one.
        if (cellIsLocked(estimate, sheet, column, false))
            return true;
        QString text = QStringLiteral("0");
        if (commitDiscountCell(estimate, sheet, row, text))
            environmentOf(estimate).setNumber(sheet, row, column, 0);
        return true;
    }
    if (sheet != EnvironmentSheet::Hours && sheet != EnvironmentSheet::SupplyKinds
        && sheet != EnvironmentSheet::Currencies)
        return false;
    if (cellIsLocked(estimate, sheet, column, false))
        return true;
    estimate.SetNeedToSave();
    // The coefficient columns: in mode 1 the row's coefficient takes back its
    // share of the amount to distribute; otherwise a coefficient open to the
    // user is emptied.
    const int firstCoefficient = sheet == EnvironmentSheet::Hours ? 9 : 7;
    if (sheet != EnvironmentSheet::Currencies && (column == firstCoefficient || column == firstCoefficient + 1)) {
        sheet::Workbook &book = environmentOf(estimate);
        if (estimate.window().PVMode == 1 && column == firstCoefficient + 1 && ResetModeOneRow(book, sheet, row)) {
            book.recalc();
            WriteRecalcInAllWPRRecords(estimate);
        } else if (estimate.window().PVMode == 1 && column == firstCoefficient && row >= kFirstRow - 1
                   && row <= kLastRow) {
            // In mode 1 the first coefficient column holds a percentage: none is 100.
            book.setNumber(sheet, row, column, 100);
            book.recalc();
        } else if (row >= kFirstRow - 1 && row <= kLastRow && !book.format(sheet, row, column).locked) {
            book.clearRange(sheet, Area{row, column, row, column}, sheet::ClearKind::Contents);
            book.recalc();
        }
        return true;
    }
    if (row < kFirstRow || row > kLastRow)
        return true;
    if (sheet == EnvironmentSheet::Currencies)
        deleteCurrencyCell(estimate, row, column);
    else
        deleteRateOrKindCell(estimate, sheet, row, column);
    return true;
}

} // namespace kz
