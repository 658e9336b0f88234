/*
 * Brings a shorter environment workbook up to its fixed numbered sheets, and writes tab names and
 * labels from tables that pair a position with a message number. The two routines that add sheets
 * look at the sheet count first and return when it is not theirs to handle. The name tables are
 * applied through giveName, which passes over sheets beyond the end, so naming also works on a
 * book still short of sheets. The last two functions supply sheet names for building formulas.
 */
#include "environment_layout.h"

#include "common/message_table.h"
#include "platform/sheet/formula.h"
#include "platform/sheet/workbook.h"

namespace kz {

namespace {

using sheet::Area;

struct Label
{
    int sheet, row, column, message;
};

// The labels written from the message table each time the workbook is shown.
constexpr Label kLabels[] = {
    {2, 7, 1, 5458}, {2, 8, 1, 478}, {2, 10, 1, 1602}, {2, 11, 1, 511},
    {2, 7, 5, 5456}, {2, 8, 5, 519}, {2, 10, 5, 2198}, {2, 11, 5, 510},
    {3, 1, 1, 6483}, {3, 3, 1, 4881}, {3, 3, 2, 4450}, {3, 3, 3, 1843}, {3, 3, 4, 6269}, {3, 3, 5, 6266},
    {3, 3, 6, 6609}, {3, 3, 7, 107}, {3, 3, 8, 111}, {3, 3, 10, 3664}, {3, 3, 11, 5460}, {3, 104, 2, 6328},
    {3, 106, 2, 6271}, {3, 108, 2, 1841}, {3, 110, 2, 5462}, {3, 112, 2, 5755}, {3, 113, 2, 5990},
    {3, 114, 2, 1953}, {3, 115, 2, 6053},
    {4, 1, 1, 6474}, {4, 3, 1, 4881}, {4, 3, 2, 4449}, {4, 3, 3, 1839}, {4, 3, 4, 110}, {4, 3, 5, 1840},
    {4, 3, 6, 4953}, {4, 3, 8, 3664}, {4, 3, 9, 5460}, {4, 104, 2, 6328}, {4, 106, 2, 1838}, {4, 108, 2, 5459},
    {4, 110, 2, 5748}, {4, 111, 2, 5989}, {4, 112, 2, 1949}, {4, 113, 2, 5231},
    {5, 1, 1, 4516}, {5, 3, 1, 4993}, {5, 3, 2, 4787}, {5, 3, 3, 1844}, {5, 3, 4, 1845}, {5, 3, 5, 5758},
    {5, 3, 6, 4954}, {5, 255, 1, 6328}, {5, 257, 1, 1842}, {5, 259, 1, 5748}, {5, 260, 1, 5606},
    {5, 261, 1, 1180},
    {6, 1, 1, 4517}, {6, 3, 1, 4981}, {6, 3, 2, 1845}, {6, 3, 3, 4906}, {6, 255, 1, 6328}, {6, 256, 1, 538},
    {6, 257, 1, 5748}, {6, 258, 1, 5607}, {6, 259, 1, 1180},
    {7, 1, 1, 4505}, {7, 3, 1, 4989}, {7, 3, 2, 1845}, {7, 3, 3, 4906}, {7, 255, 1, 6328}, {7, 256, 1, 538},
    {7, 257, 1, 5748}, {7, 258, 1, 5605}, {7, 259, 1, 1180},
    {8, 1, 1, 4524}, {8, 3, 1, 4881}, {8, 3, 2, 4761}, {8, 3, 3, 4799}, {8, 3, 5, 5798}, {8, 104, 2, 6328},
    {9, 1, 1, 1643}, {9, 2, 1, 517}, {9, 3, 1, 4879}, {9, 3, 2, 4969}, {9, 3, 3, 6640},
};

struct SheetName
{
    int sheet, message;
};
// Sheets 1, 2, 7 and 9 have no entry, so AssignLockedNames leaves their tab names alone.
constexpr SheetName kLockedNames[] = {{3, 5304}, {4, 2954}, {5, 2761}, {6, 2774}, {8, 4769}};
// Used only when CompleteEnvironmentSheets has added sheets; AssignLockedNames does not give these
// names again.
constexpr SheetName kListNames[] = {
    {20, 2815}, {21, 2825}, {22, 2826}, {23, 2827}, {24, 2828}, {25, 2829}, {26, 2830}, {27, 2831}, {28, 2832},
    {29, 2816}, {30, 2817}, {31, 2818}, {32, 2819}, {33, 2820}, {34, 2821}, {35, 2822}, {36, 2823}, {37, 2824},
};

// A tab name that differs only in case is kept, and a blank message never replaces an existing
// name.
void giveName(sheet::Workbook &book, int sheetNumber, const QString &name)
{
    if (sheetNumber > book.sheetCount() || name.trimmed().isEmpty())
        return;
    if (book.sheetName(sheetNumber).compare(name, Qt::CaseInsensitive) != 0)
        book.setSheetName(sheetNumber, name);
}

} // namespace

void AssignLockedNames(sheet::Workbook &book)
{
    for (const SheetName &name : kLockedNames)
        giveName(book, name.sheet, msg(name.message));
    // The number is the sheet's place among the free sheets: sheet 10 gets 01 and sheet 19 gets
    // 10.
    for (int s = EnvSheet::FirstFree; s <= EnvSheet::LastFree; ++s)
        giveName(book, s, msg(2968) + QStringLiteral(" %1").arg(s - 9, 2, 10, QLatin1Char('0')));
}

void AssignSheetNamesIn(sheet::Workbook &book)
{
    // The selected sheet is noted before the writes and selected again at the end, so the user
    // stays on the same sheet.
    const int current = book.currentSheet();
    AssignLockedNames(book);
    for (const Label &label : kLabels)
        if (label.sheet <= book.sheetCount())
            book.setText(label.sheet, label.row, label.column, msg(label.message));
    // Columns 4 to 102 are headed 01 to 99; a sheet the book does not have yet is skipped.
    for (int s : {int(EnvSheet::Families), int(EnvSheet::UserFields)}) {
        if (s > book.sheetCount())
            continue;
        for (int column = 4; column <= 102; ++column)
            book.setText(s, 3, column, msg(4905) + QStringLiteral(" %1").arg(column - 3, 2, 10, QLatin1Char('0')));
    }
    if (current >= 1 && current <= book.sheetCount())
        book.setCurrentSheet(current);
}

void AddNinthEnvironmentSheet(sheet::Workbook &book)
{
    if (book.sheetCount() != 8)
        return;
    const int s = EnvSheet::UserColumns;
    if (book.insertSheets(s, 1) != sheet::SheetError::None)
        return;
    book.setText(s, 1, 1, msg(1643));
    book.setText(s, 2, 1, msg(518));
    book.setText(s, 3, 1, msg(4879));
    book.setText(s, 3, 2, msg(4969));
    book.setText(s, 3, 3, msg(6640));
    book.setColumnWidth(s, 1, 1, 12);
    book.setColumnWidth(s, 2, 2, 15000.0 / 256);
    book.setColumnWidth(s, 3, 3, 15);
    // Sixty lines follow the headings: row 4 is numbered 01 and row 63 is numbered 60, each with
    // an empty text and a zero.
    for (int row = 4; row <= 63; ++row) {
        book.setText(s, row, 1, QStringLiteral("%1").arg(row - 3, 2, 10, QLatin1Char('0')));
        book.setText(s, row, 2, QString());
        book.setNumber(s, row, 3, 0);
    }
    book.changeFormat(s, Area{1, 1, 63, 3}, [](sheet::CellFormat &cell) { cell.locked = true; });
    book.setSheetName(s, msg(1465));
    // Cell locks take effect only under sheet protection, which is set once the content is in
    // place.
    book.setSheetProtected(s, true);
}

void CompleteEnvironmentSheets(sheet::Workbook &book)
{
    const int count = book.sheetCount();
    if (count > EnvSheet::Count - 1)
        return;
    // Sheets missing before position 10 are appended first, so that the second insertion can start
    // at 10. With 7 sheets, 2 are appended and 28 inserted. With 20 sheets, 17 are inserted and
    // the former sheets 10 to 20 become 27 to 37.
    if (count < EnvSheet::FirstFree - 1)
        book.insertSheets(count + 1, EnvSheet::FirstFree - 1 - count);
    if (book.sheetCount() < EnvSheet::Count)
        book.insertSheets(EnvSheet::FirstFree, EnvSheet::Count - book.sheetCount());
    for (int s = EnvSheet::FirstFree; s <= 29; ++s) {
        book.setSheetProtected(s, false);
        book.changeFormat(s, Area{1, 1, 65536, 256}, [](sheet::CellFormat &cell) { cell.locked = false; });
    }
    for (const SheetName &name : kListNames)
        giveName(book, name.sheet, msg(name.message));
}

void RemoveCharsInTabs(sheet::Workbook &book)
{
    for (int s = 1; s <= book.sheetCount(); ++s) {
        const QString old = book.sheetName(s);
        QString name = old;
        if (!msg(1468).isEmpty() && name.compare(msg(1468), Qt::CaseInsensitive) == 0)
            name = msg(1460);
        // Each pass removes one character, apostrophes before double quotes, and trims the rest.
        // The name 'A' "B" takes four passes to become A B.
        for (int k = 0; k < 10; ++k) {
            int at = name.indexOf(QLatin1Char('\''));
            if (at < 0)
                at = name.indexOf(QLatin1Char('"'));
            if (at < 0)
                break;
            name = (name.left(at) + name.mid(at + 1, 255)).trimmed();
        }
        // A name made only of quotes would end up empty, so that tab keeps its old name.
        if (name != old && !name.isEmpty())
            book.setSheetName(s, name);
    }
}

// May rename the sheet, so it needs a writable book. The name comes back unquoted and must go
// through quotedSheetName before it enters a formula.
QString GetEnvironSheet2Name(sheet::Workbook &book)
{
    if (book.sheetCount() < EnvSheet::Totals)
        return msg(1316);
    if (book.sheetName(EnvSheet::Totals).trimmed().isEmpty())
        book.setSheetName(EnvSheet::Totals, msg(1316));
    return book.sheetName(EnvSheet::Totals);
}

QString sheetReference(const sheet::Workbook &book, int sheet)
{
    return sheet::quotedSheetName(book.sheetName(sheet));
}

} // namespace kz
