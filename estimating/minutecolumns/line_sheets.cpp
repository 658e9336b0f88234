/*
 * Exchanges values between a line and its calculation sheet through defined names and the first
 * two rows of sheet 1. Values go in as names, which must be defined before the workbook is
 * recalculated; results come out of row 2, where a value is read only under its exact label.
 * recomputeLineSheet runs this path from stored bytes, while writeReturnCells prepares the labels
 * that the reading later looks for.
 */
#include "line_sheets.h"

#include "common/field_catalogue.h"
#include "common/message_table.h"
#include "platform/sheet/workbook.h"

#include <algorithm>
#include <cmath>

namespace kz {

namespace {

constexpr int kLabelMessages[] = {3512, 5756, 6277, 5558};
constexpr double kLargest = 9999999999.0;
const QString kQuote = QStringLiteral("\"");

// The value of a return cell, or nothing when it is no number.
std::optional<double> returnedValue(const sheet::Workbook &book, int column)
{
    const sheet::CellType type = book.cellType(1, 2, column);
    // A blank return cell under its label is a valid 0, not a missing value.
    if (type == sheet::CellType::Empty)
        return 0.0;
    if (type == sheet::CellType::Number)
        return book.number(1, 2, column);
    if (type == sheet::CellType::Text) {
        // A number typed as text still reads, with either separator.
        QString text = book.text(1, 2, column).trimmed();
        if (text.isEmpty())
            return 0.0;
        // "12,5" becomes "12.5" and reads; "1.234,5" becomes "1.234.5" and does not, so the column
        // counts as wrong.
        text.replace(QLatin1Char(','), QLatin1Char('.'));
        bool ok = false;
        const double value = text.toDouble(&ok);
        if (ok)
            return value;
    }
    return std::nullopt;
}

// Makes a text constant for a name's definition; a quote inside is doubled, so 5" turns into
// "5""".
QString quoted(QString text)
{
    text.replace(kQuote, kQuote + kQuote);
    return kQuote + text + kQuote;
}

} // namespace

QString sheetReturnLabel(int column)
{
    return column >= 1 && column <= 4 ? msg(kLabelMessages[column - 1]) : QString();
}

// Labels are checked first for all four columns, then values from left to right. The first wrong
// value ends the reading: columns before it keep their values and later ones stay unset, so
// wrongColumn must be looked at before the values are used.
SheetReturns readSheetReturns(const sheet::Workbook &book, bool checkBounds)
{
    SheetReturns returns;
    bool present[5] = {};
    for (int column = 1; column <= 4; ++column) {
        present[column] = book.cellType(1, 1, column) == sheet::CellType::Text
                          && book.text(1, 1, column) == sheetReturnLabel(column);
        returns.labels += present[column] ? 1 : 0;
    }
    // One missing price label clears pricesPresent, but the values under the other labels are
    // still read.
    returns.pricesPresent = present[1] && present[2] && present[3];
    returns.quantityPresent = present[4];
    // Bounds hold for the scaled value: a cell of 0.15 gives 15 percent and passes, 1 gives 100
    // and exceeds 99. Entry 0 is unused, so the column number is the index.
    struct Bound { double low, high, scale; } bounds[5] = {
        {}, {0, kLargest, 1}, {0, 99, 100}, {0, kLargest, 1}, {-kLargest, kLargest, 1}};
    std::optional<double> *targets[5] = {nullptr, &returns.price, &returns.discount, &returns.time, &returns.quantity};
    for (int column = 1; column <= 4; ++column) {
        if (!present[column])
            continue;
        const std::optional<double> value = returnedValue(book, column);
        const double scaled = value ? *value * bounds[column].scale : 0;
        const bool outside = scaled < bounds[column].low || scaled > bounds[column].high;
        // The finite test applies without checkBounds too, and catches NaN, which compares false
        // with both bounds.
        if (!value || !std::isfinite(scaled) || (checkBounds && outside)) {
            returns.wrongColumn = column;
            return returns;
        }
        *targets[column] = scaled;
    }
    return returns;
}

// Works on values already in percent, so a discount of 120 becomes 99. A value that was not
// returned stays unset and does not count as changed.
bool clampSheetReturns(SheetReturns &returns)
{
    bool clamped = false;
    auto clamp = [&clamped](std::optional<double> &value, double low, double high) {
        if (!value)
            return;
        const double bounded = std::clamp(*value, low, high);
        clamped = clamped || bounded != *value;
        value = bounded;
    };
    clamp(returns.price, 0, kLargest);
    clamp(returns.discount, 0, 99);
    clamp(returns.time, 0, kLargest);
    clamp(returns.quantity, -kLargest, kLargest);
    return clamped;
}

void defineEstimateVariables(sheet::Workbook &book, const EstimateVariableList &variables, QChar decimalSeparator)
{
    const QString prefix = msg(2425).toUpper();
    // Runs from the last name down, so a deletion does not shift the numbers still to be visited.
    for (int n = book.nameCount(); n >= 1; --n) {
        const QString name = book.nameAt(n);
        if (name.left(4).toUpper() != prefix.left(4))
            continue;
        book.defineName(name, quoted(msg(105)));
        book.deleteName(name);
    }
    for (const auto &[name, value] : variables) {
        if (name.trimmed().isEmpty())
            continue;
        // The separator is swapped only to test and define a number: with a comma, "12,5" is
        // defined as 12.5, while "a,b" is no number and is quoted from the untouched value.
        QString definition = value;
        if (decimalSeparator != QLatin1Char('.'))
            definition.replace(decimalSeparator, QLatin1Char('.'));
        bool number = false;
        definition.trimmed().toDouble(&number);
        book.defineName(name.trimmed(), number ? definition.trimmed() : quoted(value));
    }
}

void defineLineFieldNames(sheet::Workbook &book, const LineFieldValues *line)
{
    // Indexes into MinuteFieldCatalogue, in the same order as values below; both lists must change
    // together.
    static constexpr int kFields[] = {2, 3, 4, 19, 18, 20, 21, 34};
    const QString values[] = {line ? line->description : QString(), line ? line->unit : QString(),
                              line ? line->quantity : QString(),    line ? line->reference : QString(),
                              line ? line->supplier : QString(),    line ? line->family : QString(),
                              line ? line->userField : QString(),   line ? line->comment : QString()};
    for (size_t k = 0; k < std::size(kFields); ++k) {
        const QString caption = MinuteFieldCatalogue[size_t(kFields[k])].Caption;
        QString name = caption;
        for (const QChar c : QStringLiteral("/\\{}[]=+-#& "))
            name.replace(c, QLatin1Char('_'));
        // The quantity goes in unquoted so that formulas can compute with it, with 0 for an empty
        // one; it therefore has to arrive with a decimal point.
        QString definition;
        if (!line)
            definition = quoted(QLatin1Char('#') + caption + QLatin1Char('#'));
        else if (kFields[k] == 4)
            definition = values[k].isEmpty() ? QStringLiteral("0") : values[k];
        else
            definition = quoted(values[k]);
        book.defineName(name, definition); // a name the sheet refuses is left out
    }
}

void writeReturnCells(sheet::Workbook &book, bool prices, bool quantity)
{
    auto header = [&book](int first, int last) {
        book.changeFormat(1, {1, first, 1, last}, [](sheet::CellFormat &f) {
            f.horizontal = sheet::HorizontalAlignment::Center;
            f.vertical = sheet::VerticalAlignment::Center;
            f.wrapText = true;
            f.pattern = 1;
            f.patternForeground = f.patternBackground = qRgb(255, 255, 128);
            f.left.style = f.right.style = f.top.style = f.bottom.style = 1;
        });
    };
    auto value = [&book](int first, int last, const QString &format) {
        book.changeFormat(1, {2, first, 2, last}, [&format](sheet::CellFormat &f) {
            f.horizontal = sheet::HorizontalAlignment::Right;
            f.vertical = sheet::VerticalAlignment::Center;
            f.wrapText = false;
            f.pattern = 1;
            f.patternForeground = f.patternBackground = qRgb(255, 255, 255);
            f.left.style = f.right.style = f.top.style = f.bottom.style = 1;
            f.numberFormat = format;
        });
    };
    if (quantity) {
        book.setText(1, 1, 4, sheetReturnLabel(4));
        header(4, 4);
        value(4, 4, QStringLiteral("0.0000"));
    }
    if (prices) {
        for (int column = 1; column <= 3; ++column)
            book.setText(1, 1, column, sheetReturnLabel(column));
        header(1, 3);
        value(1, 3, QStringLiteral("0.00"));
        // Comes after the format of columns 1 to 3, which it overrides for B2: the discount is a
        // fraction, so 0.15 shows as 15.00%.
        value(2, 2, QStringLiteral("0.00%"));
    }
}

std::optional<SheetReturns> recomputeLineSheet(const QByteArray &bytes, const EstimateVariableList &variables)
{
    sheet::Workbook book;
    if (book.fromBytes(bytes) != sheet::SheetError::None)
        return std::nullopt;
    // The names can change the results, so they are defined first and one full recalculation
    // follows before the cells are read.
    book.setAutoRecalc(false);
    defineEstimateVariables(book, variables, QLatin1Char(','));
    book.recalcAll();
    return readSheetReturns(book);
}

} // namespace kz
