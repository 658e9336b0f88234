// The environment's delimited-text import: which sheets and ranges it
// refuses, and what a file leaves in the range.

#include "environment_csv_import.h"

#include "tests/support/test_folders.h"

#include <QFile>
#include <gtest/gtest.h>

namespace kz {
namespace {

// Writes small files to a temporary folder, imports them into an in-memory workbook and checks the
// refusal number, the error text and the cells left behind. The cases run in tables against one
// workbook, so each pass first clears the cells or the protection that an earlier one left. The
// file helper supplies the path to import, rangeText condenses the cells of sheet 1 for
// comparison, and lock prepares a protected sheet with a single locked cell.
class CsvImport : public ::testing::Test
{
protected:
    void SetUp() override { book.insertSheets(1, 36); }

    QString file(const QByteArray &content)
    {
        const QString path = folders.data() + QStringLiteral("import.csv");
        // The file object closes when the function returns, which flushes the bytes before the
        // import opens the path. The name is fixed, so each call replaces the previous file.
        QFile out(path);
        out.open(QIODevice::WriteOnly);
        out.write(content);
        return path;
    }

    // The texts of `range` of sheet 1, rows joined by "|", cells by ",".
    QString rangeText(const sheet::Area &range)
    {
        QStringList rows;
        for (int row = range.firstRow; row <= range.lastRow; ++row) {
            QStringList cells;
            for (int column = range.firstColumn; column <= range.lastColumn; ++column)
                cells << book.text(1, row, column);
            rows << cells.join(QLatin1Char(','));
        }
        return rows.join(QLatin1Char('|'));
    }

    // A cell refuses the import only when its sheet is protected and its own format is locked. The
    // block of 200 by 50 cells is unlocked first, so that inside it the given cell is the sole
    // locked one.
    void lock(int sheetNumber, int row, int column)
    {
        book.setSheetProtected(sheetNumber, true);
        book.changeFormat(sheetNumber, {1, 1, 200, 50}, [](sheet::CellFormat &format) { format.locked = false; });
        book.changeFormat(sheetNumber, {row, column, row, column}, [](sheet::CellFormat &format) { format.locked = true; });
    }

    TestFolders folders;
    sheet::Workbook book;
};

// The large range spans 100 rows and 20 columns, giving steps of 10 and 2. Rows 1, 11, up to 51
// and columns 1, 3, up to 11 are visited, so the lock at 51, 11 is found and the one at 52, 11 is
// missed. A span of 1 rounds to 0 and is raised to 1, so a 2 by 2 range is read whole.
TEST_F(CsvImport, RefusesOtherSheetsSingleCellsAndLockedCells)
{
    const struct
    {
        const char *story;
        int sheet;
        sheet::Area selection;
        int lockedRow, lockedColumn; // 0: nothing locked
        int refusal;
    } cases[] = {
        {"sheet 3 before the selection", 3, {1, 1, 1, 1}, 0, 0, 7523},
        {"sheet 19", 19, {1, 1, 5, 5}, 0, 0, 7523},
        {"a single cell", 1, {4, 2, 4, 2}, 0, 0, 7524},
        {"a 2 by 2 range visits all four", 2, {1, 1, 2, 2}, 2, 2, 7525},
        {"sampled cells of a large range", 20, {1, 1, 101, 21}, 51, 11, 7525},
        {"a locked cell between the samples", 37, {1, 1, 101, 21}, 52, 11, 0},
        {"a range drawn upwards", 1, {3, 3, 1, 1}, 0, 0, 0},
        {"an unprotected sheet", 2, {1, 1, 3, 3}, 0, 0, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.story);
        // Sheet 2 is used twice, and its lock from the earlier case lies inside the later range;
        // lifting the protection is what makes that later case pass.
        book.setSheetProtected(c.sheet, false);
        if (c.lockedRow)
            lock(c.sheet, c.lockedRow, c.lockedColumn);
        EXPECT_EQ(csvImportRefusal(book, c.sheet, c.selection), c.refusal);
    }
}

TEST_F(CsvImport, FillsTheRangeLineByLineAndFieldByField)
{
    const struct
    {
        const char *story;
        QByteArray content;
        int separatorChoice;
        sheet::Area range;
        const char *expected;
    } cases[] = {
        {"more lines than rows", "a;b\nc;d\ne;f\n", 2, {1, 1, 2, 2}, "a,b|c,d"},
        {"fewer lines: the rest emptied", "a;b\n", 2, {1, 1, 2, 2}, "a,b|,"},
        {"more fields than columns", "a;b;c;d\n", 2, {1, 1, 1, 2}, "a,b"},
        {"a comma stays in a semicolon field", "Dupont, fils;x\n", 2, {1, 1, 1, 2}, "Dupont, fils,x"},
        {"comma", "a,b\n", 1, {1, 1, 1, 2}, "a,b"},
        {"tab, CRLF lines", "a\tb\r\nc\td\r\n", 0, {1, 1, 2, 2}, "a,b|c,d"},
        {"an empty field empties its cell", ";b\n", 2, {1, 1, 1, 2}, ",b"},
        {"quotes stay", "\"a\";b\n", 2, {1, 1, 1, 2}, "\"a\",b"},
        {"a range drawn upwards fills from its top-left", "a;b\nc;d\n", 2, {2, 2, 1, 1}, "a,b|c,d"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.story);
        book.clearRange(1, {1, 1, 10, 10}, sheet::ClearKind::All);
        // The old text in B2 shows whether cells that receive no field are emptied when they lie
        // in the range.
        book.setText(1, 2, 2, QStringLiteral("old"));
        // Starts at -1 so that the 0 checked below proves the import sets it.
        int refusal = -1;
        QString error;
        EXPECT_TRUE(importCsvIntoRange(book, 1, c.range, file(c.content), csvSeparatorOf(c.separatorChoice), refusal,
                                       error));
        EXPECT_EQ(refusal, 0);
        // Four cells are read, but only as much text as expected is compared: a one-row range
        // leaves "old" in B2, which would otherwise follow as "|,old". The expected texts are
        // ASCII, so their byte count equals their length.
        EXPECT_EQ(rangeText({1, 1, 2, 2}).left(int(qstrlen(c.expected))), QString::fromUtf8(c.expected));
    }
}

// Each field is read as a typed entry: numbers and dates as a French user
// types them, formulas computed; a field that is no formula the sheet can
// read stays the file's text rather than leaving its cell empty.
TEST_F(CsvImport, EachFieldIsReadAsTypedAndNoneIsLost)
{
    // 45306 is the day number of 15 January 2024, and 8:30 is 8.5 / 24 of a day. The 31st of
    // February is no date, so it stays text.
    const struct
    {
        const char *field;
        const char *text;      // what the cell holds as a text, or nothing
        double number;         // otherwise the number it holds
        const char *numberFormat;
    } cases[] = {
        {"1 234,5", nullptr, 1234.5, "#,##0.00"},
        {"12,5", nullptr, 12.5, "General"},
        {"15/01/2024", nullptr, 45306, "dd/mm/yyyy"},
        {"2024-01-15", nullptr, 45306, "dd/mm/yyyy"},
        {"8:30", nullptr, 8.5 / 24, "hh:mm"},
        {"=2*3", nullptr, 6, "General"},
        {"'0123", "'0123", 0, "General"},
        {"=== Lot 1 ===", "=== Lot 1 ===", 0, "General"},
        {"=SOMME(", "=SOMME(", 0, "General"},
        {"=", "=", 0, "General"},
        {"31/02/2024", "31/02/2024", 0, "General"},
    };
    QByteArray line;
    // Every field is followed by a separator, and the import appends one more. That makes a
    // twelfth, empty field, which falls outside the eleven columns and is dropped.
    for (const auto &c : cases)
        line += QByteArray(c.field) + ';';
    const int columns = int(std::size(cases));
    book.clearRange(1, {1, 1, 10, 20}, sheet::ClearKind::All);
    int refusal = -1;
    QString error;
    ASSERT_TRUE(importCsvIntoRange(book, 1, {1, 1, 1, columns}, file(line + '\n'), QLatin1Char(';'), refusal, error));
    for (int column = 1; column <= columns; ++column) {
        const auto &c = cases[column - 1];
        SCOPED_TRACE(c.field);
        const sheet::Value value = book.value(1, 1, column);
        if (c.text) {
            ASSERT_TRUE(value.isText());
            EXPECT_EQ(value.text(), QString::fromUtf8(c.text));
        } else {
            ASSERT_TRUE(value.isNumber());
            EXPECT_NEAR(value.number(), c.number, 1e-9);
        }
        // The number format is checked for the texts too: they must leave the cell at General.
        EXPECT_EQ(book.format(1, 1, column).numberFormat, QString::fromUtf8(c.numberFormat));
    }
}

// The file's letters whatever program wrote it: UTF-8 with or without its
// mark, the Windows code page of the French spreadsheets' delimited files
// (œ, € and ’ included), UTF-16 as their "Unicode text" writes it.
TEST_F(CsvImport, TheLettersOfTheFileAreReadInItsEncoding)
{
    const QString first = QStringLiteral("Main d’œuvre");
    const QString second = QStringLiteral("Été");
    const QByteArray utf8 = (first + u';' + second + QStringLiteral("\r\nŒil;12 €\r\n")).toUtf8();
    // The two bytes mark little-endian UTF-16.
    QByteArray utf16 = "\xFF\xFE";
    const QString wide = first + u'\t' + second + QStringLiteral("\r\nŒil\t12 €\r\n");
    // Copies the string's units as they lie in memory, two bytes each, which agrees with the mark
    // on a little-endian machine.
    utf16.append(reinterpret_cast<const char *>(wide.utf16()), wide.size() * 2);
    const struct
    {
        const char *story;
        QByteArray content;
        QChar separator;
    } cases[] = {
        {"UTF-8", utf8, u';'},
        {"UTF-8 with its mark", "\xEF\xBB\xBF" + utf8, u';'},
        {"Windows code page", "Main d\x92\x9Cuvre;\xC9t\xE9\r\n\x8Cil;12 \x80\r\n", u';'},
        {"UTF-16 with its mark", utf16, u'\t'},
    };
    // In the code-page case both lines hold bytes that are no valid UTF-8, so each falls back by
    // itself; the encoding is decided line by line.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.story);
        book.clearRange(1, {1, 1, 10, 10}, sheet::ClearKind::All);
        int refusal = -1;
        QString error;
        // The range has three rows for two lines, so the last check shows that the final line
        // break adds no further line.
        ASSERT_TRUE(importCsvIntoRange(book, 1, {1, 1, 3, 2}, file(c.content), c.separator, refusal, error));
        EXPECT_EQ(book.value(1, 1, 1).text(), first);
        EXPECT_EQ(book.value(1, 1, 2).text(), second);
        EXPECT_EQ(book.value(1, 2, 1).text(), QStringLiteral("Œil"));
        EXPECT_EQ(book.value(1, 2, 2).number(), 12);
        EXPECT_TRUE(book.value(1, 3, 1).isEmpty());
    }
}

TEST_F(CsvImport, ALineKeepsAThousandCharactersAfterEachField)
{
    // After "a" the rest is 998 letters and ";b;c;", 1 003 characters. It is cut to 1 000 and ends
    // in ";b". Once the letters are taken, "b" has no separator behind it and is never written.
    QByteArray line = "a;" + QByteArray(998, 'x') + ";b;c\n";
    int refusal = 0;
    QString error;
    ASSERT_TRUE(importCsvIntoRange(book, 1, {1, 1, 1, 3}, file(line), QLatin1Char(';'), refusal, error));
    EXPECT_EQ(book.text(1, 1, 1), QStringLiteral("a"));
    EXPECT_EQ(book.text(1, 1, 2).size(), 998);
    EXPECT_EQ(book.text(1, 1, 3), QStringLiteral("")) << "the rest past 1000 characters is lost";
}

TEST_F(CsvImport, ALockedCellOrAMissingFileChangesNothing)
{
    book.setText(1, 1, 1, QStringLiteral("kept"));
    // The locked cell is not the one holding the text: a single lock anywhere in the range must
    // stop the import before the range is emptied.
    lock(1, 2, 2);
    int refusal = 0;
    QString error;
    EXPECT_FALSE(importCsvIntoRange(book, 1, {1, 1, 2, 2}, file("x;y\n"), QLatin1Char(';'), refusal, error));
    EXPECT_EQ(refusal, 7525);
    EXPECT_EQ(book.text(1, 1, 1), QStringLiteral("kept"));

    // Without protection the second import gets past the lock check and fails at opening the file
    // instead.
    book.setSheetProtected(1, false);
    EXPECT_FALSE(importCsvIntoRange(book, 1, {1, 1, 2, 2}, folders.data() + QStringLiteral("none.csv"),
                                    QLatin1Char(';'), refusal, error));
    // The 7525 of the first call must not linger, since the caller tells a refusal from a read
    // error by this value.
    EXPECT_EQ(refusal, 0);
    EXPECT_FALSE(error.isEmpty());
    // The file is opened before the range is cleared, so a missing file costs no cells.
    EXPECT_EQ(book.text(1, 1, 1), QStringLiteral("kept"));
}

} // namespace
} // namespace kz
