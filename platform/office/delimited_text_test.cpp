// Delimited text: fields holding the separator, quotes and line breaks come
// back as written, in both separator sets; reading takes a byte-order mark,
// CRLF lines and quoted numbers as texts.

#include "spreadsheet_files.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace kz::office;

namespace {

// Checks delimited text in both directions through real files in a temporary folder. The first
// test writes a sheet with writeDelimitedText(), reads it back with readDelimitedText() and
// compares cell by cell, once for each decimal mark. The second feeds hand-written bytes to the
// reader alone, and the third checks which error a bad file or path gives. textCell() and
// numberCell() build the sheet's cells, and writeFile() supplies the raw input.
Cell textCell(int row, int column, const QString &text)
{
    Cell cell;
    cell.row = row;
    cell.column = column;
    cell.kind = CellKind::Text;
    cell.text = text;
    return cell;
}

// The text stays empty, as it does in a number cell the reader makes, so the comparison of texts
// holds for numbers too.
Cell numberCell(int row, int column, double number)
{
    Cell cell;
    cell.row = row;
    cell.column = column;
    cell.kind = CellKind::Number;
    cell.number = number;
    return cell;
}


// WriteOnly empties an existing file first, so one path can serve case after case. The ASSERT
// leaves this function but not the test that called it.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

} // namespace

TEST(DelimitedText, FieldsComeBackInBothSeparatorSets)
{
    // These are texts that could be split, trimmed or taken for another kind if written bare. Some
    // matter in one set only: "12,5" would read as a number with the decimal comma, and "12.5"
    // with the point.
    const QString texts[] = {QStringLiteral("a;b"), QStringLiteral("c,d"), QStringLiteral("dit \"oui\""),
                             QStringLiteral("deux\nlignes"), QStringLiteral(" blanc "), QStringLiteral("TRUE"),
                             QStringLiteral("#N/A"), QStringLiteral("12,5"), QStringLiteral("12.5"),
                             QStringLiteral("Été")};
    for (const QChar decimal : {QLatin1Char(','), QLatin1Char('.')}) {
        SCOPED_TRACE(decimal.toLatin1());
        const DelimitedTextOptions options = delimitedTextOptionsFor(decimal);
        // The separator must differ from the decimal mark, or an unquoted 12,5 would split into
        // two fields.
        EXPECT_EQ(options.separator, decimal == QLatin1Char(',') ? QLatin1Char(';') : QLatin1Char(','));
        Sheet sheet;
        int column = 1;
        for (const QString &text : texts)
            sheet.cells.push_back(textCell(1, column++, text));
        // Row 2 and columns 1 and 3 are left out, so the writer has to fill the gaps. With the
        // decimal comma, row 3 is written as ";-1234,5678;;1e-300" after an empty line.
        sheet.cells.push_back(numberCell(3, 2, -1234.5678));
        sheet.cells.push_back(numberCell(3, 4, 1e-300));
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("out.csv"));
        ASSERT_TRUE(writeDelimitedText(sheet, path, options).ok());
        Sheet read;
        ASSERT_TRUE(readDelimitedText(path, options, QStringLiteral("Feuil1"), &read).ok());
        EXPECT_EQ(read.name, QStringLiteral("Feuil1"));
        // Gaps must not come back as empty cells. The sizes have to agree before the loop uses one
        // index for both lists, which works because the cells were added in row and column order.
        ASSERT_EQ(read.cells.size(), sheet.cells.size());
        for (size_t i = 0; i < sheet.cells.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(read.cells[i].row, sheet.cells[i].row);
            EXPECT_EQ(read.cells[i].column, sheet.cells[i].column);
            EXPECT_EQ(read.cells[i].kind, sheet.cells[i].kind);
            EXPECT_EQ(read.cells[i].text, sheet.cells[i].text);
            // Exact equality is right here: the writer uses the shortest digits that read back to
            // the same double.
            EXPECT_EQ(read.cells[i].number, sheet.cells[i].number);
        }
    }
}

TEST(DelimitedText, ReadingTakesWhatOtherProgramsWrite)
{
    // For numbers and booleans the last member holds the expected number as text with a point,
    // whatever decimal mark the file uses. In the second case the empty middle field makes no cell
    // but still counts, which puts x in column 3. The last two cases are not valid UTF-8, so the
    // whole file is read as Windows-1252.
    const struct
    {
        const char *story;
        QByteArray bytes;
        std::vector<std::tuple<int, int, CellKind, QString>> cells;
    } cases[] = {
        {"a byte-order mark and CRLF", QByteArray("\xEF\xBB\xBFPrix;12,5\r\nQté;3\r\n"),
         {{1, 1, CellKind::Text, QStringLiteral("Prix")}, {1, 2, CellKind::Number, QStringLiteral("12.5")},
          {2, 1, CellKind::Text, QStringLiteral("Qté")}, {2, 2, CellKind::Number, QStringLiteral("3")}}},
        {"a quoted number stays a text", QByteArray("\"007\";;x\n"),
         {{1, 1, CellKind::Text, QStringLiteral("007")}, {1, 3, CellKind::Text, QStringLiteral("x")}}},
        {"a number with the other mark is a text", QByteArray("1.5;1e3;inf\n"),
         {{1, 1, CellKind::Text, QStringLiteral("1.5")}, {1, 2, CellKind::Number, QStringLiteral("1000")},
          {1, 3, CellKind::Text, QStringLiteral("inf")}}},
        {"Latin-1 from an older program", QByteArray("Qt\xE9;FALSE\n"),
         {{1, 1, CellKind::Text, QStringLiteral("Qté")}, {1, 2, CellKind::Boolean, QStringLiteral("0")}}},
        {"the Windows code page of a French spreadsheet", QByteArray("Main d\x92\x9Cuvre;\x8C\x80\x85\x96\n"),
         {{1, 1, CellKind::Text, QStringLiteral("Main d’œuvre")}, {1, 2, CellKind::Text, QStringLiteral("Œ€…–")}}},
    };
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("in.csv"));
    for (const auto &c : cases) {
        SCOPED_TRACE(c.story);
        writeFile(path, c.bytes);
        Sheet read;
        // A decimal comma brings the semicolon as separator, which the inputs above use.
        ASSERT_TRUE(readDelimitedText(path, delimitedTextOptionsFor(QLatin1Char(',')), QStringLiteral("S"), &read).ok());
        ASSERT_EQ(read.cells.size(), c.cells.size());
        for (size_t i = 0; i < c.cells.size(); ++i) {
            const auto &[row, column, kind, text] = c.cells[i];
            SCOPED_TRACE(i);
            EXPECT_EQ(read.cells[i].row, row);
            EXPECT_EQ(read.cells[i].column, column);
            EXPECT_EQ(read.cells[i].kind, kind);
            // A boolean is compared by number as well, since the reader stores FALSE as 0.
            if (kind == CellKind::Text)
                EXPECT_EQ(read.cells[i].text, text);
            else
                EXPECT_EQ(read.cells[i].number, text.toDouble());
        }
    }
}

TEST(DelimitedText, BadFilesAreRefused)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("bad.csv"));
    // The length 5 is given because the zero byte would otherwise end the array after "a;b". In
    // the second case 300 semicolons put x in column 301; the empty fields before it are never
    // handed on, so x is the one that is refused.
    const struct
    {
        const char *story;
        QByteArray bytes;
        FileError error;
    } cases[] = {
        {"binary content", QByteArray("a;b\0c", 5), FileError::WrongFormat},
        {"past the last column", QByteArray(300, ';') + "x\n", FileError::TooLarge},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.story);
        writeFile(path, c.bytes);
        Sheet read;
        read.name = QStringLiteral("kept?");
        EXPECT_EQ(readDelimitedText(path, DelimitedTextOptions(), QStringLiteral("S"), &read).error, c.error);
        // The reader empties the sheet before it opens the file and fills it once the whole text
        // has been accepted, so cells read before the bad spot do not show.
        EXPECT_TRUE(read.cells.empty());
    }
    Sheet read;
    EXPECT_EQ(readDelimitedText(folder.filePath(QStringLiteral("missing.csv")), DelimitedTextOptions(),
                                QStringLiteral("S"), &read).error,
              FileError::CannotOpen);
    // The folder "no" does not exist and writing does not create it. The sheet is empty, so the
    // path alone can make this fail.
    EXPECT_EQ(writeDelimitedText(Sheet(), folder.filePath(QStringLiteral("no/folder.csv")), DelimitedTextOptions())
                  .error,
              FileError::WriteFailed);
}
