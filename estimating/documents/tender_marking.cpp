/*
 * Draws the level structure of a tender sheet and decides which runs of rows may become detail
 * lines. layOutTenderSheet prepares the sheet once, turns option markers into numbers and calls
 * markTenderBlocks, which proposes blocks from the bottom up and then withdraws, in three further
 * passes, those whose marking would break the structure. markTenderBlockAt later marks or unmarks
 * one of the blocks left. All state lives in the sheet itself: level k is a number in column k +
 * 2, and columns 20 and 21 hold the marks, so these cells must stay consistent with each other.
 */
#include "tender_marking.h"

#include "platform/sheet/workbook.h"

#include <QStringList>

namespace kz {

namespace {

constexpr int kSheet = 1;
constexpr QRgb kRed = 0xffff0000;
constexpr QRgb kGrey = 0xffa0a0a0;
constexpr QRgb kSilver = 0xffc0c0c0;
constexpr QRgb kHeaderGreen = 0xffc0ffc0;

// Gives 0 for a blank cell, a text such as "O1", a negative number or one from 100 up, so 0 means
// "no level" to the callers. Decimals are dropped: "2.7" gives 2.
int positive(const sheet::Workbook &book, int row, int column)
{
    bool ok = false;
    const double value = book.text(kSheet, row, column).trimmed().toDouble(&ok);
    return ok && value > 0 && value < 100 ? int(value) : 0;
}

bool blank(const sheet::Workbook &book, int row, int column)
{
    return book.text(kSheet, row, column).trimmed().isEmpty();
}

// The first positive number of columns 1 to 10; 0 when none.
int levelValue(const sheet::Workbook &book, int row)
{
    // Column 1 comes first, so a row's own marker wins. A row without a marker takes the level of
    // the block drawn over it.
    for (int column = 1; column <= 10; ++column)
        if (const int value = positive(book, row, column))
            return value;
    return 0;
}

void fill(sheet::Workbook &book, int firstRow, int lastRow, int column, QRgb colour)
{
    book.changeFormat(kSheet, sheet::Area{firstRow, column, lastRow, column}, [colour](sheet::CellFormat &format) {
        format.pattern = 1;
        format.patternForeground = colour;
    });
}

// Clears both "M" and "X", so the rows are no longer markable either. The colour is left, which is
// why callers repaint the rows silver.
void clearMarks(sheet::Workbook &book, int firstRow, int lastRow)
{
    book.clearRange(kSheet, sheet::Area{firstRow, kTenderMarkColumn, lastRow, kTenderMarkableColumn},
                    sheet::ClearKind::Contents);
}

bool markable(const sheet::Workbook &book, int row)
{
    return book.text(kSheet, row, kTenderMarkableColumn) == QLatin1String("X");
}

} // namespace

QString tenderWorkingCopyPath(const QString &tenderPath)
{
    // "Lycee.KZS" gives "Lycee.KSB". The lower bound matters for paths under four characters:
    // left() returns the whole text when given a negative count.
    return tenderPath.left(std::max<qsizetype>(0, tenderPath.size() - 4)) + QStringLiteral(".KSB");
}

void layOutTenderSheet(sheet::Workbook &book, const QString &headerLevels, const QStringList &headers)
{
    book.setSheetProtected(kSheet, false);
    book.insertRows(kSheet, 1, 1);
    for (int column = 1; column <= std::min<int>(5, int(headers.size())); ++column)
        book.setText(kSheet, 1, column, headers[column - 1]);
    const int last = std::max(book.lastRow(kSheet), 1);
    // Formats and widths are set while the tender's columns are still 1 to 5; the insertion of
    // nine columns below then carries them to 11 to 14.
    book.changeFormat(kSheet, sheet::Area{1, 1, 1, 5}, [](sheet::CellFormat &format) {
        format.horizontal = sheet::HorizontalAlignment::Center;
        format.vertical = sheet::VerticalAlignment::Center;
        format.wrapText = true;
        format.pattern = 1;
        format.patternForeground = kHeaderGreen;
    });
    // With nothing under the header, the areas below would end before they start.
    if (last >= 2) {
        book.changeFormat(kSheet, sheet::Area{2, 3, last, 3}, [](sheet::CellFormat &format) {
            format.horizontal = sheet::HorizontalAlignment::General;
            format.wrapText = true;
        });
        book.changeFormat(kSheet, sheet::Area{2, 5, last, 5}, [](sheet::CellFormat &format) {
            format.horizontal = sheet::HorizontalAlignment::Right;
        });
    }
    book.setColumnWidth(kSheet, 1, 2, 9);
    book.setColumnWidth(kSheet, 3, 3, 60);
    book.setColumnWidth(kSheet, 4, 4, 9);
    book.insertColumns(kSheet, 2, 9);
    book.setColumnWidth(kSheet, 2, 9, 2);
    book.setColumnWidth(kSheet, 10, 10, 1.5);
    book.setText(kSheet, 1, 2, headerLevels);
    book.setMaxColumn(kSheet, kTenderLastShownColumn);
    book.setMaxRow(kSheet, last);
    book.changeFormat(kSheet, sheet::Area{1, 1, last, kTenderMarkableColumn},
                      [](sheet::CellFormat &format) { format.locked = true; });
    book.setColumnsHidden(kSheet, 1, 1, true);
    book.setSheetProtected(kSheet, true);
    // Must come before the drawing: "O2" would otherwise count as level 0 and its row would fall
    // out of the structure.
    convertOptionMarkers(book);
    markTenderBlocks(book, false);
}

void convertOptionMarkers(sheet::Workbook &book)
{
    const int last = book.lastRow(kSheet);
    for (int row = 2; row <= last; ++row) {
        const QString marker = book.text(kSheet, row, 1).trimmed().toUpper();
        // "O3" becomes 3, while "O12" stays as it is. Afterwards column 1 no longer tells an
        // option row from an ordinary one of that level.
        if (marker.size() == 2 && marker[0] == u'O' && marker[1].isDigit())
            book.setNumber(kSheet, row, 1, marker[1].digitValue());
    }
}

void markTenderBlocks(sheet::Workbook &book, bool markAll)
{
    const int last = book.lastRow(kSheet);
    if (last < 2)
        return;
    clearMarks(book, 1, last);
    const QRgb blockColour = markAll ? kRed : kGrey;
    auto drawBlock = [&](int from, int to, int level) {
        // Level 8 is drawn in column 10; anything deeper would overwrite the tender's columns,
        // which start at 11.
        if (from > to || level < 0 || level > 8)
            return;
        for (int row = from; row <= to; ++row) {
            book.setNumber(kSheet, row, level + 2, level);
            if (markAll)
                book.setText(kSheet, row, kTenderMarkColumn, QStringLiteral("M"));
            book.setText(kSheet, row, kTenderMarkableColumn, QStringLiteral("X"));
        }
        fill(book, from, to, level + 2, blockColour);
    };

    // Bottom up: the run of rows below a level row that is deeper than it.
    bool open = false;
    int lv = 0, low = 0;
    for (int row = last; row >= 2; --row) {
        // A row without a marker starts or ends nothing, but drawBlock still covers it when it
        // lies inside the run.
        if (blank(book, row, 1))
            continue;
        const int level = positive(book, row, 1);
        if (!open) {
            lv = level;
            low = row;
            if (lv <= 8)
                fill(book, row, row, lv + 2, kSilver);
            open = true;
        } else if (level > lv) {
            drawBlock(row + 1, low, lv);
            lv = level;
            low = row;
        } else if (level < lv) {
            drawBlock(row + 1, low, lv);
            if (level <= 8) {
                book.setNumber(kSheet, row, level + 2, level);
                fill(book, row, row, level + 2, kSilver);
            }
            // The shallower row stays a task and the next marker above starts a new run. With
            // markers 1, 2, 3 only the row of level 3 becomes markable.
            open = false;
        }
    }

    // A shallower row after deeper ones ends a block that may not be marked.
    int top = 0;
    // With markers 1, 2, 3, 2 the first pass also drew the last row as a block; here 2 follows 3,
    // so it loses its "X" and turns silver.
    for (int row = 2; row <= last; ++row) {
        const int d = levelValue(book, row);
        if (d == 0)
            continue;
        if (d > top) {
            top = d;
        } else if (d < top) {
            int end = row;
            while (end + 1 <= last && positive(book, end + 1, std::min(d + 2, 10)) == d)
                ++end;
            clearMarks(book, row, end);
            if (d <= 8)
                fill(book, row, end, d + 2, kSilver);
            top = d;
        }
    }

    // A level row more than one level below the previous one: what lies between cannot be marked.
    top = 0;
    int start = 1;
    for (int row = 2; row <= last; ++row) {
        if (markable(book, row) || blank(book, row, 1))
            continue;
        const int level = positive(book, row, 1);
        // With markers 1, 2, 3, 4 the rows of level 2 and 4 were both drawn as blocks. Turning the
        // 2 into a line would leave a task of level 3 directly under level 1, a jump the import
        // refuses, so the 2 is withdrawn.
        if (level > top + 1) {
            for (int r = std::max(start, 2); r <= row; ++r) {
                if (!markable(book, r))
                    continue;
                clearMarks(book, r, r);
                for (int column = 2; column <= 10; ++column)
                    if (positive(book, r, column))
                        fill(book, r, r, column, kSilver);
            }
        }
        start = row;
        top = level;
    }

    // A markable row followed, at its own level, by a row outside any block.
    for (int row = 2; row <= last; ++row) {
        const int a = levelValue(book, row);
        if (a == 0 || !markable(book, row))
            continue;
        for (int scan = row + 1; scan <= last; ++scan) {
            const int value = levelValue(book, scan);
            // With markers 1, 2, 2, 3 the second 2 keeps a block below it and stays a task, so the
            // first 2 may not become a line either. Both are cleared, along with anything between
            // them.
            if (value == a && blank(book, scan, kTenderMarkableColumn)) {
                clearMarks(book, row, scan);
                if (a <= 8)
                    fill(book, row, scan, a + 2, kSilver);
                row = scan;
                break;
            }
            // A shallower row begins another branch, whose rows have no bearing on this one.
            if (value >= 1 && value < a)
                break;
        }
    }
    book.setMaxColumn(kSheet, kTenderLastShownColumn);
    book.setColumnsHidden(kSheet, 1, 1, true);
}

bool markTenderBlockAt(sheet::Workbook &book, int row, bool mark)
{
    const int last = book.lastRow(kSheet);
    if (row < 2 || row > last)
        return false;
    if (mark && !markable(book, row))
        return false;
    int column = 0, value = 0;
    // Starts at column 2 because the block is identified by its drawn column, not by the marker in
    // column 1.
    for (int c = 2; c <= 10 && !column; ++c)
        if (const int v = positive(book, row, c)) {
            column = c;
            value = v;
        }
    if (!column)
        return false;
    // The block is the unbroken run of rows with the same number in that column, so any of its
    // rows may be given.
    int first = row, end = row;
    while (first - 1 >= 2 && positive(book, first - 1, column) == value)
        --first;
    while (end + 1 <= last && positive(book, end + 1, column) == value)
        ++end;
    if (mark) {
        fill(book, first, end, column, kRed);
        for (int r = first; r <= end; ++r)
            book.setText(kSheet, r, kTenderMarkColumn, QStringLiteral("M"));
    } else {
        // Only "M" is removed. "X" stays, so a grey block can be marked again.
        fill(book, first, end, column, markable(book, row) ? kGrey : kSilver);
        book.clearRange(kSheet, sheet::Area{first, kTenderMarkColumn, end, kTenderMarkColumn}, sheet::ClearKind::Contents);
    }
    return true;
}

} // namespace kz
