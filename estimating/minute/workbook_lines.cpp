/*
 * Turns selected rows of a workbook into lines of the open task and supplies the headings that tie
 * workbook columns to line fields. The import first checks the selection and the room left in the
 * task, then matches the headings of row 1 with the fields, inserts the new lines and fills each
 * one with an UPDATE. The heading list and the import build their texts in the same way, so a
 * heading picked from the list is found again in the sheet. Numbers pass through one bounds check,
 * whose replacements are reported together at the end.
 */
#include "workbook_lines.h"

#include "line_insertion.h"
#include "minute_state.h"

#include "common/field_catalogue.h"
#include "common/message_table.h"
#include "common/text_helpers.h"
#include "common/user_prompts.h"
#include "estimating/estimate/estimate_context.h"
#include "estimating/minutecolumns/minute_column_descriptor.h"
#include "estimating/recalc/recalc_state.h"
#include "platform/db/database.h"
#include "platform/sheet/workbook.h"

#include <QHash>
#include <cmath>
#include <set>

namespace kz {

namespace {

// Text is cut to a length, the others are checked against bounds. Integer is also rounded,
// Coefficient falls back to 1 instead of 0, and ForcedPrice lets -1 through.
enum class Take { Text, Number, Integer, Coefficient, ForcedPrice };

// A line field the import fills: its catalogue ordinal, the message of its
// heading, what is taken, the bounds of a number or the length of a text.
struct ImportField
{
    int field;
    int heading;
    Take take;
    double low = 0, high = 0; // Text: high is the length
};
// The order here is the order of the assignments in the UPDATE, not that of the pick list. With
// {3, 716, Take::Text, 0, 10}, a cell under the heading of message 716 fills field 3 with at most
// 10 characters.
constexpr ImportField kImportFields[] = {
    {2, 654, Take::Text, 0, 250},
    {3, 716, Take::Text, 0, 10},
    {4, 700, Take::Number, -999999999, 999999999},
    {5, 647, Take::Number, 0, 9999999999.0},
    {8, 708, Take::Number, 0, 99},
    {9, 665, Take::Coefficient, 0.1, 5},
    {14, 664, Take::Coefficient, 0.1, 5},
    {11, 709, Take::Number, 0, 9999999999.0},
    {31, 698, Take::ForcedPrice, 0, 9999999999.0},
    {6, 684, Take::Integer, 0, 99},
    {7, 713, Take::Integer, 0, 99},
    {13, 714, Take::Integer, 0, 99},
    {18, 657, Take::Text, 0, 20},
    {19, 705, Take::Text, 0, 50},
    {20, 659, Take::Text, 0, 20},
    {21, 641, Take::Text, 0, 20},
    {34, 7307, Take::Text, 0, 250},
};
// The pick list's order of the same headings.
constexpr int kHeadingOrder[] = {654, 716, 700, 647, 684, 713, 708, 665, 709, 714, 664, 705, 659, 657, 641, 698, 7307};
constexpr int kFirstFreeNumber = 36, kLastFreeNumber = 95;
constexpr int kLastColumn = 256;
// FreeField characters of the source cell's looks.
constexpr int kItalicMark = 4, kBoldMark = 5, kUnderlineMark = 6;

// Used both for the pick list and for finding the column in the sheet; if the two texts differed,
// the column would not be found.
QString freeColumnHeading(const MinuteColumnDescriptor &column)
{
    return QLatin1Char('[') + column.ShownFieldName + QStringLiteral("] - ") + msg(7308);
}

// A column with a formula gets its value from the formula, so it is not offered for import.
bool freeColumnOffered(const MinuteColumnDescriptor &column)
{
    return column.PositionOfField > 0 && column.ColumnFormula.trimmed().isEmpty();
}

// Both the sheet's headings and the expected ones go through here, so outer blanks and case make
// no difference.
QString headingKey(const QString &heading)
{
    return heading.trimmed().toCaseFolded();
}

// The number a cell gives a field, replaced when out of bounds (`outOfRange` set).
double boundedNumber(const ImportField &f, double value, bool &outOfRange)
{
    const auto replaced = [&outOfRange](double by) {
        outOfRange = true;
        return by;
    };
    switch (f.take) {
    case Take::Coefficient:
        // A coefficient of 0 becomes 1 without setting outOfRange, although 0 lies below the lower
        // bound of 0.1. A coefficient of 7 also becomes 1, but is reported.
        if (value == 0)
            return 1;
        return value < f.low || value > f.high ? replaced(1) : value;
    case Take::ForcedPrice:
        // -1 is kept as it is although the lower bound is 0; any other negative price, such as -5,
        // becomes 0 and is reported.
        if (value == -1)
            return -1;
        return value < f.low || value > f.high ? replaced(0) : value;
    // The bounds are tested before rounding, so 99.4 against a maximum of 99 becomes 0, not 99.
    case Take::Integer:
        // Halves go to the even neighbour.
        return value < f.low || value > f.high ? replaced(0) : std::nearbyint(value);
    case Take::Number:
    case Take::Text:
        break;
    }
    return value < f.low || value > f.high ? replaced(0) : value;
}

} // namespace

QStringList defaultWorkbookLineHeadings()
{
    QStringList headings;
    // Message 7307 stays in the pick list but is not among the headings of a new workbook.
    for (int message : kHeadingOrder)
        if (message != 7307)
            headings << msg(message);
    return headings;
}

QStringList workbookLineHeadings(EstimateContext &estimate)
{
    QStringList headings;
    for (int message : kHeadingOrder)
        headings << msg(message);
    const MinuteColumnLayout &columns = columnLayouts(estimate).MinuteColumns;
    for (int field = kFirstFreeNumber; field <= kLastFreeNumber; ++field)
        if (freeColumnOffered(columns[size_t(field)]))
            headings << freeColumnHeading(columns[size_t(field)]);
    return headings;
}

// Every refusal comes before InsertLinesFromHere, so false means that no line was added. From that
// call on the function returns true, even when it stops part-way.
bool InsertXLLinesInMinute(EstimateContext &estimate, const sheet::Workbook &book, int sheet,
                           const QString &selection, int firstLine)
{
    if (selection.trimmed().isEmpty())
        return false;
    // Reading stops at the first area that is not made of whole rows. The areas before it are
    // still imported, and message 5271 appears when there are none.
    const std::vector<WholeRowArea> areas = parseWholeRowSelection(selection);
    if (areas.empty()) {
        showMessage(msg(5271), MessageIcon::Exclamation);
        return false;
    }
    // Rows 3 to 5 and row 9 give 3 + 1 = 4 lines.
    qint64 count = 0;
    for (const WholeRowArea &area : areas)
        count += area.lastRow - area.firstRow + 1;
    if (count + SeekLastLine(estimate) + 1 > kLastOrdinaryLine || firstLine < 1) {
        showMessage(msg(6851), MessageIcon::Critical);
        return false;
    }

    // The columns of the headings, looked for from column 1 on.
    QHash<QString, int> columnOfHeading;
    // Going from right to left, each insert replaces an earlier one for the same heading, so the
    // leftmost column wins when a heading occurs twice.
    for (int column = kLastColumn; column >= 1; --column) {
        const QString heading = headingKey(book.text(sheet, 1, column));
        if (!heading.isEmpty())
            columnOfHeading.insert(heading, column);
    }
    struct Target
    {
        ImportField field;
        QString heading;
        int column;
    };
    std::vector<Target> targets;
    const MinuteColumnLayout &layout = columnLayouts(estimate).MinuteColumns;
    // A heading absent from row 1 gives no target, and its field is then left out of the UPDATE.
    const auto add = [&](const ImportField &f, const QString &heading) {
        const auto found = columnOfHeading.constFind(headingKey(heading));
        if (found != columnOfHeading.constEnd())
            targets.push_back({f, heading, *found});
    };
    for (const ImportField &f : kImportFields)
        add(f, msg(f.heading));
    // Heading 0 marks a free column, whose title is not a message; the locked column message below
    // tests for it.
    for (int field = kFirstFreeNumber; field <= kLastFreeNumber; ++field)
        if (freeColumnOffered(layout[size_t(field)]))
            add({field, 0, Take::Number, -9999999999.0, 99999999999.0}, freeColumnHeading(layout[size_t(field)]));

    minuteState(estimate).MinuteInErrorCalc = -1;
    const QString task = recalcState(estimate).OpenTaskCode.left(16);
    // All lines are inserted at once and filled afterwards, so the lines below the cursor are
    // moved a single time.
    InsertLinesFromHere(estimate, firstLine, int(count));
    db::Database &database = estimate.WPRObject();
    bool outOfRange = false;
    std::set<int> lockedTold;
    int line = firstLine;
    for (const WholeRowArea &area : areas) {
        for (int row = area.firstRow; row <= area.lastRow; ++row, ++line) {
            std::optional<QString> freeField;
            database.readRows(QStringLiteral("SELECT FreeField FROM Minute WHERE TaskIndex = ? AND LineNumber = ?"),
                              {task, line}, [&freeField](const db::RowValues &record) {
                                  freeField = record.value(0).toString();
                              });
            // The expected line is not in the table: the user is told the workbook row and the
            // import ends there. The result is true because lines have already been inserted.
            if (!freeField) {
                showMessage(msg(2467) + QLatin1Char(' ') + QString::number(row) + QStringLiteral("\r\n\r\n")
                                + msg(3501),
                            MessageIcon::Exclamation, msg(3231));
                return true;
            }
            // Padded to ten characters so that positions 4 to 6 can be written even when FreeField
            // is empty or short.
            QString marks = freeField->left(10).leftJustified(10, QLatin1Char(' '));
            QStringList assignments;
            db::Params params;
            for (const Target &target : targets) {
                if (layout[size_t(target.field.field)].AllowEntry == 2) {
                    // insert reports true the first time a field is met, so a locked column is
                    // told once however many rows follow.
                    if (lockedTold.insert(target.field.field).second) {
                        const QString heading = target.field.heading ? target.heading : QLatin1Char(' ') + target.heading;
                        showMessage(msg(7309) + QLatin1Char(' ') + heading + QLatin1Char(' ') + msg(7310),
                                    MessageIcon::Information);
                    }
                    continue;
                }
                // Placeholders are positional: each assignment must be matched by one value added
                // to params, in the same order.
                assignments << MinuteFieldCatalogue[size_t(target.field.field)].FieldName + QStringLiteral(" = ?");
                if (target.field.take == Take::Text) {
                    // Cut first and trimmed afterwards, so leading blanks count towards the
                    // length.
                    const QString text = QuotesToApostrophes(book.text(sheet, row, target.column))
                                             .left(int(target.field.high))
                                             .trimmed();
                    params << text;
                    const sheet::CellFormat look = book.format(sheet, row, target.column);
                    // Marks are set and not cleared, so the looks of all text cells in the row add
                    // up in the same three positions.
                    if (look.italic)
                        marks[kItalicMark] = QLatin1Char('X');
                    if (look.bold)
                        marks[kBoldMark] = QLatin1Char('X');
                    if (look.underline)
                        marks[kUnderlineMark] = QLatin1Char('X');
                } else {
                    const double value = boundedNumber(target.field, book.number(sheet, row, target.column), outOfRange);
                    // The bounds 0 to 99 of the Integer fields guarantee that the value fits 16
                    // bits.
                    if (target.field.take == Take::Integer)
                        params << qint16(value);
                    else
                        params << value;
                }
            }
            // FreeField goes along with any other assignment; the characters after the tenth are
            // put back unchanged.
            if (marks != freeField->left(10).leftJustified(10, QLatin1Char(' ')) || !assignments.isEmpty()) {
                assignments << QStringLiteral("FreeField = ?");
                params << marks + freeField->mid(10);
            }
            // Nothing to write when no heading matched or every matched column is locked; the line
            // stays as inserted.
            if (assignments.isEmpty())
                continue;
            // Task and line come last because their placeholders stand in the WHERE clause, after
            // all assignments.
            params << task << line;
            database.execute(QStringLiteral("UPDATE Minute SET ") + assignments.join(QStringLiteral(", "))
                                 + QStringLiteral(" WHERE TaskIndex = ? AND LineNumber = ?"),
                             params);
        }
    }
    if (outOfRange)
        showMessage(msg(1383), MessageIcon::Information, msg(3232));
    return true;
}

} // namespace kz
