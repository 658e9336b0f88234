// The exchange files: a workbook using every feature the Excel files hold
// reads back from .xlsx as written, LibreOffice computes the same values from
// it, the .ods and .xls fixtures read, delimited text survives its quotes and
// separators, and a bad file leaves the workbook as it was.

#include "cell_address.h"
#include "libreoffice_test_support.h"
#include "platform/office/spreadsheet_files.h"
#include "sheet_test_support.h"
#include "workbook.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace kz::sheet;

namespace kz::sheet {
// Formats print attribute by attribute, so that a failure says which differs.
void PrintTo(const CellFormat &f, std::ostream *os)
{
    *os << f.numberFormat.toStdString() << " h" << int(f.horizontal) << " v" << int(f.vertical) << " wrap"
        << f.wrapText << " o" << int(f.orientation) << " font '" << f.fontName.toStdString() << "' "
        << f.fontSize << (f.bold ? " b" : "") << (f.italic ? " i" : "") << (f.underline ? " u" : "")
        << (f.strikeOut ? " s" : "") << std::hex << " color " << f.fontColor << " pattern " << int(f.pattern)
        << " " << f.patternForeground << "/" << f.patternBackground << " borders";
    for (const Border &b : {f.left, f.right, f.top, f.bottom})
        *os << " " << int(b.style) << ":" << b.color;
    *os << std::dec << " locked" << f.locked << " hidden" << f.hidden;
}
} // namespace kz::sheet

namespace {

QString fixture(const char *name)
{
    return QStringLiteral(KZ_OFFICE_TESTDATA "/") + QLatin1String(name);
}

CellFormat everyAttribute()
{
    CellFormat f;
    f.numberFormat = QStringLiteral("#,##0.00");
    f.horizontal = HorizontalAlignment::Center;
    f.vertical = VerticalAlignment::Top;
    f.wrapText = true;
    f.orientation = 2;
    f.fontName = QStringLiteral("Times New Roman");
    f.fontSize = 240;
    f.bold = f.italic = f.underline = f.strikeOut = true;
    f.fontColor = 0xff112233;
    f.pattern = 1;
    f.patternForeground = 0xffff0000;
    f.patternBackground = 0xff00ff00;
    f.left = {1, 0xff000001};
    f.right = {2, 0xff000002};
    f.top = {5, 0xff000003};
    f.bottom = {6, 0xff000004};
    f.locked = false;
    f.hidden = true;
    return f;
}

// Two sheets with every kind of value, formulas within and across sheets,
// names, formats, widths, heights, hidden lines, a merged area, protection.
void buildExchangeWorkbook(Workbook &book)
{
    book.insertSheets(2, 1);
    book.setSheetName(1, QStringLiteral("Devis"));
    book.setSheetName(2, QStringLiteral("Bordereau 2"));
    book.setNumber(1, 1, 1, 12.5);
    book.setNumber(1, 2, 1, -0.1);
    book.setNumber(1, 3, 1, 1e-12);
    book.setText(1, 1, 2, QStringLiteral("Libellé \"cité\"; avec, séparateurs\net retour"));
    book.setValue(1, 2, 2, Value::boolean(true));
    book.setFormula(1, 4, 1, QStringLiteral("SUM(A1:A3)*Taux"));
    book.setFormula(1, 5, 1, QStringLiteral("IF(A1>10,\"grand\",\"petit\")"));
    book.setFormula(1, 6, 1, QStringLiteral("'Bordereau 2'!B3+ROUND(A1/3,2)"));
    book.setFormula(1, 7, 1, QStringLiteral("A1/0"));
    book.setNumber(2, 3, 2, 1000);
    book.setFormula(2, 4, 2, QStringLiteral("Devis!A4*2"));
    book.defineName(QStringLiteral("Taux"), QStringLiteral("1.2"));
    book.defineName(QStringLiteral("Zone"), QStringLiteral("Devis!$A$1:$A$3"));
    book.setFormula(2, 5, 2, QStringLiteral("SUM(Zone)"));
    book.setFormat(1, {1, 1, 2, 1}, everyAttribute());
    book.changeFormat(1, {4, 1, 4, 1}, [](CellFormat &f) { f.numberFormat = QStringLiteral("0.000"); });
    book.changeFormat(2, {3, 2, 3, 2}, [](CellFormat &f) {
        f.fontName = QStringLiteral("Courier New");
        f.pattern = 1;
        f.patternForeground = 0xffffff00;
    });
    // Empty cells formatted as a range leave as formatted blanks.
    book.changeFormat(1, {9, 2, 11, 3}, [](CellFormat &f) {
        f.italic = true;
        f.locked = false;
    });
    book.setColumnWidth(1, 2, 2, 30);
    book.setRowHeight(1, 3, 3, 600);
    book.setRowsHidden(1, 8, 8, true);
    book.setColumnsHidden(2, 5, 5, true);
    book.mergeCells(1, {10, 1, 11, 3});
    book.setSheetProtected(2, true);
    book.setCurrentSheet(1);
}

void writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

QByteArray readBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

TEST(WorkbookExchange, XlsxReadsBackAsWritten)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("export.xlsx"));
    Workbook written;
    buildExchangeWorkbook(written);
    ASSERT_EQ(written.write(path, FileType::ExcelWorkbook), SheetError::None);

    Workbook read;
    FileType type = FileType::Workbook;
    ASSERT_EQ(read.read(path, &type), SheetError::None);
    EXPECT_EQ(type, FileType::ExcelWorkbook);
    ASSERT_EQ(read.sheetCount(), 2);
    for (int s = 1; s <= 2; ++s) {
        SCOPED_TRACE(s);
        EXPECT_EQ(read.sheetName(s), written.sheetName(s));
        for (int r = 1; r <= 12; ++r)
            for (int c = 1; c <= 3; ++c) {
                SCOPED_TRACE(cellAddressText(r, c).toStdString());
                EXPECT_EQ(read.value(s, r, c), written.value(s, r, c));
                EXPECT_EQ(read.formula(s, r, c), written.formula(s, r, c));
                EXPECT_EQ(read.format(s, r, c), written.format(s, r, c));
                EXPECT_EQ(read.rowHeight(s, r), written.rowHeight(s, r));
                EXPECT_EQ(read.isRowHidden(s, r), written.isRowHidden(s, r));
            }
        for (int c = 1; c <= 6; ++c) {
            EXPECT_NEAR(read.columnWidth(s, c), written.columnWidth(s, c), 0.15);
            EXPECT_EQ(read.isColumnHidden(s, c), written.isColumnHidden(s, c));
        }
        EXPECT_EQ(read.mergedAreas(s), written.mergedAreas(s));
        EXPECT_EQ(read.isSheetProtected(s), written.isSheetProtected(s));
    }
    EXPECT_EQ(read.nameDefinition(QStringLiteral("Taux")), QStringLiteral("1.2"));
    EXPECT_EQ(read.nameDefinition(QStringLiteral("Zone")), QStringLiteral("Devis!$A$1:$A$3"));
    EXPECT_EQ(read.defaultFont(), written.defaultFont());
    // The formulas read are live.
    read.setNumber(1, 1, 1, 100);
    EXPECT_DOUBLE_EQ(read.number(2, 4, 2), (100 - 0.1 + 1e-12) * 1.2 * 2);
}

// LibreOffice, given the file written, computes the same values. The test set-up
// installs LibreOffice; where it is missing the comparison is skipped.
TEST(WorkbookExchange, LibreOfficeComputesTheSameValues)
{
    if (kz::sheet::testing::libreOfficeProgram().isEmpty())
        GTEST_SKIP() << "LibreOffice (soffice) is not installed";
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("compare.xlsx"));
    Workbook written;
    buildExchangeWorkbook(written);
    // Plain numbers, so that LibreOffice's text is the value itself.
    written.setFormat(1, {1, 1, 12, 3}, CellFormat());
    ASSERT_EQ(written.write(path, FileType::ExcelWorkbook), SheetError::None);

    ASSERT_EQ(kz::sheet::testing::convertWithLibreOffice(
                  folder.path(), path, QStringLiteral("csv:Text - txt - csv (StarCalc):44,34,76,1,,1033"),
                  QStringLiteral("en-US")),
              "");

    // LibreOffice's text reads back through the engine's own delimited-text reading.
    Workbook computed;
    computed.setSeparators({QLatin1Char('.'), QLatin1Char(','), QLatin1Char('/'), QLatin1Char(':')});
    FileType type = FileType::Workbook;
    ASSERT_EQ(computed.read(folder.filePath(QStringLiteral("out/compare.csv")), &type), SheetError::None);
    EXPECT_EQ(type, FileType::Csv);
    for (int r = 1; r <= 12; ++r)
        for (int c = 1; c <= 3; ++c) {
            SCOPED_TRACE(cellAddressText(r, c).toStdString());
            const Value ours = written.value(1, r, c);
            const Value theirs = computed.value(1, r, c);
            if (ours.isNumber() && theirs.isNumber())
                EXPECT_NEAR(theirs.number(), ours.number(), 1e-9 * std::max(1.0, std::abs(ours.number())));
            else if (ours.isBoolean())
                EXPECT_TRUE(theirs == ours || theirs == Value(ours.boolean() ? 1 : 0));
            else
                EXPECT_EQ(theirs, ours);
        }
}

TEST(WorkbookExchange, OpenDocumentAndOldExcelFixturesRead)
{
    const struct
    {
        const char *file;
        bool hasFormulas;
    } cases[] = {{"exchange.ods", true}, {"exchange.xls", false}};
    Workbook expected;
    buildExchangeWorkbook(expected);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.file);
        Workbook read;
        ASSERT_EQ(read.read(fixture(c.file)), SheetError::None);
        ASSERT_EQ(read.sheetCount(), 2);
        EXPECT_EQ(read.sheetName(2), QStringLiteral("Bordereau 2"));
        // FreeXL gives no formula results: the .xls fixture's constants only.
        std::vector<CellPosition> cells = {{1, 1}, {1, 2}, {2, 1}, {3, 1}};
        if (c.hasFormulas)
            cells.insert(cells.end(), {{2, 2}, {4, 1}, {5, 1}, {6, 1}, {7, 1}});
        for (const CellPosition at : cells) {
            SCOPED_TRACE(cellAddressText(at.row, at.column).toStdString());
            const Value want = expected.value(1, at.row, at.column);
            if (want.isNumber())
                EXPECT_NEAR(read.number(1, at.row, at.column), want.number(), 1e-9);
            else
                EXPECT_EQ(read.value(1, at.row, at.column), want);
        }
        EXPECT_EQ(read.hasFormula(1, 4, 1), c.hasFormulas);
        if (c.hasFormulas) {
            EXPECT_EQ(read.formula(1, 6, 1), QStringLiteral("'Bordereau 2'!B3+ROUND(A1/3,2)"));
            EXPECT_EQ(read.formula(2, 5, 2), QStringLiteral("SUM(Zone)"));
            EXPECT_EQ(read.nameDefinition(QStringLiteral("Zone")), QStringLiteral("Devis!$A$1:$A$3"));
        }
    }
}

TEST(WorkbookExchange, DelimitedTextInBothSeparatorSets)
{
    const struct
    {
        QChar decimal;
        const char *expectedFirstLine;
    } cases[] = {{QLatin1Char(','), "12,5;\"a;b,c\"\"d\"\"\";\"12,5\""},
                 {QLatin1Char('.'), "12.5,\"a;b,c\"\"d\"\"\",\"12.5\""}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.expectedFirstLine);
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("TmpcsvKZ.csv"));
        Workbook book;
        book.setSeparators({c.decimal, QLatin1Char(' '), QLatin1Char('/'), QLatin1Char(':')});
        book.insertSheets(1, 1);       // the current sheet is the one written
        book.setCurrentSheet(2);
        book.setNumber(2, 1, 1, 12.5);
        book.setText(2, 1, 2, QStringLiteral("a;b,c\"d\""));
        book.setText(2, 1, 3, c.decimal == QLatin1Char(',') ? QStringLiteral("12,5") : QStringLiteral("12.5"));
        book.setText(2, 2, 2, QStringLiteral("deux\nlignes"));
        book.setFormula(2, 3, 1, QStringLiteral("A1*2"));
        book.setValue(2, 3, 3, Value::boolean(false));
        ASSERT_EQ(book.write(path, FileType::Csv), SheetError::None);
        EXPECT_EQ(readBytes(path).split('\n').first(), QByteArray(c.expectedFirstLine));

        Workbook read;
        read.setSeparators(book.separators());
        FileType type = FileType::Workbook;
        ASSERT_EQ(read.read(path, &type), SheetError::None);
        EXPECT_EQ(type, FileType::Csv);
        EXPECT_EQ(read.sheetCount(), 1);
        for (int r = 1; r <= 3; ++r)
            for (int col = 1; col <= 3; ++col) {
                SCOPED_TRACE(cellAddressText(r, col).toStdString());
                EXPECT_EQ(read.value(1, r, col), book.value(2, r, col));
            }
        EXPECT_FALSE(read.hasFormula(1, 3, 1));
    }
}

TEST(WorkbookExchange, BadFilesLeaveTheWorkbook)
{
    QTemporaryDir folder;
    const QString good = folder.filePath(QStringLiteral("good.xlsx"));
    Workbook source;
    buildExchangeWorkbook(source);
    ASSERT_EQ(source.write(good, FileType::ExcelWorkbook), SheetError::None);
    const QByteArray bytes = readBytes(good);
    // A package whose first sheet says it inflates to 3.75 GB: the sizes of the
    // entry in its local header and central directory are changed, nothing else.
    QByteArray bomb = bytes;
    const QByteArray entry("xl/worksheets/sheet1.xml");
    for (qsizetype at = bomb.indexOf(entry); at >= 0; at = bomb.indexOf(entry, at + 1)) {
        const bool central = bomb.mid(at - 46, 4) == QByteArray("PK\x01\x02", 4);
        const qsizetype size = central ? at - 46 + 24 : at - 30 + 22;
        bomb.replace(size, 4, QByteArray("\x00\x00\x00\xF0", 4));
    }
    const struct
    {
        const char *story;
        QByteArray content;
        FileType type;
    } cases[] = {
        {"truncated", bytes.left(bytes.size() / 2), FileType::ExcelWorkbook},
        {"a zip bomb-sized entry", bomb, FileType::ExcelWorkbook},
        {"an Excel 97 header and nothing else", QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + QByteArray(600, 'x'),
         FileType::ExcelWorkbook},
        {"binary junk", QByteArray("\x01\x02\x00\x03", 4).repeated(100), FileType::Csv},
        {"a zip of no spreadsheet", readBytes(fixture("not-a-spreadsheet.zip")), FileType::ExcelWorkbook},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.story);
        const QString path = folder.filePath(QStringLiteral("bad.xlsx"));
        writeBytes(path, c.content);
        Workbook book;
        book.setNumber(1, 1, 1, 42);
        FileType type = FileType::Workbook;
        EXPECT_EQ(book.read(path, &type), SheetError::ReadFailed);
        EXPECT_EQ(type, c.type);
        EXPECT_EQ(book.sheetCount(), 1);
        EXPECT_EQ(book.number(1, 1, 1), 42);
        EXPECT_EQ(book.lastRow(1), 1);
    }
}

// A LibreOffice file with the functions Excel added (its "COM.MICROSOFT."
// names) and array constants (rows parted by "|"): the formulas read as
// written in the engine's syntax and compute LibreOffice's values.
TEST(WorkbookExchange, OpenDocumentArraysAndAddedFunctionsRead)
{
    Workbook book;
    ASSERT_EQ(book.read(fixture("arrays.ods")), SheetError::None);
    const struct
    {
        int row, column;
        const char *formula;
        double value;
    } cases[] = {
        {1, 2, "SUBTOTAL(9,A1:A1)", 1},
        {2, 2, "AGGREGATE(9,0,A1:B2)", 3},
        {3, 1, "SUM({1,2;3,4}*2)", 20},
        {3, 2, "HLOOKUP(2,{1,2,3;4,5,6},2,0)", 5},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.formula);
        EXPECT_EQ(book.formula(1, c.row, c.column), QString::fromUtf8(c.formula));
        EXPECT_EQ(book.value(1, c.row, c.column), Value(c.value));
    }
}

// The functions Excel added after 2007 carry its "_xlfn." mark in the file,
// without which Excel and LibreOffice take them for unknown names; the mark
// is not taken for one inside a text or a longer name.
TEST(WorkbookExchange, AddedFunctionsAreMarkedInExcelFiles)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("marked.xlsx"));
    Workbook written;
    written.setNumber(1, 1, 1, 4);
    written.setFormula(1, 1, 2, QStringLiteral("AGGREGATE(9,6,A1)+aggregate(4,6,A1)"));
    written.setFormula(1, 2, 2, QStringLiteral("\"AGGREGATE(\"&SUM(A1)"));
    written.defineName(QStringLiteral("Total"), QStringLiteral("AGGREGATE(9,6,Sheet1!$A$1)"));
    ASSERT_EQ(written.write(path, FileType::ExcelWorkbook), SheetError::None);

    kz::office::SpreadsheetDocument document;
    ASSERT_TRUE(kz::office::readSpreadsheet(path, &document).ok());
    std::map<int, QString> formulas;
    for (const kz::office::Cell &cell : document.sheets.at(0).cells)
        if (cell.column == 2)
            formulas[cell.row] = cell.formula;
    EXPECT_EQ(formulas[1], QStringLiteral("_xlfn.AGGREGATE(9,6,A1)+_xlfn.AGGREGATE(4,6,A1)"));
    EXPECT_EQ(formulas[2], QStringLiteral("\"AGGREGATE(\"&SUM(A1)"));
    ASSERT_EQ(document.names.size(), 1u);
    EXPECT_EQ(document.names[0].definition, QStringLiteral("_xlfn.AGGREGATE(9,6,Sheet1!$A$1)"));

    Workbook read;
    ASSERT_EQ(read.read(path), SheetError::None);
    EXPECT_EQ(read.formula(1, 1, 2), QStringLiteral("AGGREGATE(9,6,A1)+AGGREGATE(4,6,A1)"));
    EXPECT_EQ(read.value(1, 1, 2), Value(8));
    EXPECT_EQ(read.value(1, 2, 2), Value(QStringLiteral("AGGREGATE(4")));
}

// Control characters (a line break pasted from a word processor is one) cannot
// stand in XML: written raw, they made the whole .xlsx unreadable, here and in
// other programs. Texts and formula results holding them read back whole, with
// the cells after them, and a text that looks like the escape stays as typed.
TEST(WorkbookExchange, ControlCharactersInTextsKeepTheXlsxReadable)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("controls.xlsx"));
    const QString pasted = QStringLiteral("line one") + QChar(0x0b) + QStringLiteral("line two\tend");
    Workbook written;
    written.setText(1, 1, 1, pasted);
    written.setFormula(1, 2, 1, QStringLiteral("\"a\"&CHAR(1)&\"b\"&CHAR(31)"));
    written.setFormula(1, 3, 1, QStringLiteral("CLEAN(A1)"));
    written.setNumber(1, 4, 1, 7);
    written.setText(1, 5, 1, QStringLiteral("_x0041_ as typed"));
    ASSERT_EQ(written.write(path, FileType::ExcelWorkbook), SheetError::None);

    Workbook read;
    ASSERT_EQ(read.read(path), SheetError::None);
    EXPECT_EQ(read.value(1, 1, 1), Value(pasted));
    EXPECT_EQ(read.value(1, 2, 1), Value(QStringLiteral("a") + QChar(1) + QStringLiteral("b") + QChar(31)));
    EXPECT_EQ(read.value(1, 3, 1), Value(QStringLiteral("line oneline twoend")));
    EXPECT_EQ(read.value(1, 4, 1), Value(7));
    EXPECT_EQ(read.value(1, 5, 1), Value(QStringLiteral("_x0041_ as typed")));
}

// The price format "# ##0.00" groups the thousands with blanks in the engine,
// as French users write it; other programs show the blank of a code as a blank
// ("1234 567,89", " 12,50"). The .xlsx says "#,##0.00" wherever the engine
// groups, so that they show what the suite shows; a code whose blanks are only
// text keeps them.
TEST(WorkbookExchange, BlanksGroupingThousandsAreWrittenAsCommas)
{
    struct Case
    {
        const char *code, *written;
    };
    const Case cases[] = {
        {"# ##0.00;# ##0.00;0", "#,##0.00;#,##0.00;0"},
        {"0.00000;0.00000;0", "0.00000;0.00000;0"},
        {"# ##0 \"m²\"", "#,##0 \"m²\""},
        {"#,##0.00 \"€\";-#,##0.00 \"€\"", "#,##0.00 \"€\";-#,##0.00 \"€\""},
        {"0# ## ## ##", "0# ## ## ##"},
        {"\"# #\" 0", "\"# #\" 0"},
    };
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("grouping.xlsx"));
    Workbook written;
    const NumberSeparators french{u',', u' ', u'/', u':'};
    written.setSeparators(french);
    int row = 0;
    for (const Case &c : cases) {
        written.setNumber(1, ++row, 1, 1234567.891);
        written.changeFormat(1, {row, 1, row, 1}, [&c](CellFormat &f) { f.numberFormat = QString::fromUtf8(c.code); });
    }
    ASSERT_EQ(written.write(path, FileType::ExcelWorkbook), SheetError::None);

    kz::office::SpreadsheetDocument document;
    ASSERT_TRUE(kz::office::readSpreadsheet(path, &document).ok());
    Workbook read;
    ASSERT_EQ(read.read(path), SheetError::None);
    read.setSeparators(french);
    row = 0;
    for (const Case &c : cases) {
        ++row;
        SCOPED_TRACE(c.code);
        QString code;
        for (const kz::office::Cell &cell : document.sheets.at(0).cells)
            if (cell.row == row && cell.column == 1)
                code = document.styles.at(std::size_t(cell.style)).numberFormat;
        EXPECT_EQ(code, QString::fromUtf8(c.written));
        EXPECT_EQ(read.text(1, row, 1), written.text(1, row, 1));
    }
}

// LibreOffice keeps most number formats of an .ods in number styles that the
// reading library leaves out (a cell of "0.00", "00", a percent, a date, the
// sections of the price format or the red negatives of a currency read as
// General), blank formatted cells, alone or repeated along a row, lost their
// formats, and percents and durations their values (blank cells). The
// fixture is the table below saved by LibreOffice from .xlsx: column A holds
// the values, B, D, E and F are blank with the format.
TEST(WorkbookExchange, OdsNumberFormatsAreRead)
{
    struct Case
    {
        const char *code;
        double value;
    };
    const Case cases[] = {
        {"0.00", 1234.5678}, {"00", 7}, {"0.0000", 0.12345}, {"# ##0.00;# ##0.00;0", 1234567.891},
        {"0.00%", 0.125}, {"dd/mm/yyyy", 45306}, {"hh:mm", 0.75}, {"#,##0.00 \"€\";[Red]-#,##0.00 \"€\"", -1234.5},
        {"0.00E+00", 12345.678}, {"# ?/?", 3.25}, {"General;-General;;@", -8}, {"d mmmm yyyy", 45306},
        {"[h]:mm:ss", 1.5}, {"0.000000", 0.1234567},
    };
    Workbook read;
    ASSERT_EQ(read.read(fixture("number_formats.ods")), SheetError::None);
    const NumberSeparators french{u',', u' ', u'/', u':'};
    read.setSeparators(french);
    int row = 0;
    for (const Case &c : cases) {
        ++row;
        SCOPED_TRACE(c.code);
        const QString code = QString::fromUtf8(c.code);
        EXPECT_EQ(read.value(1, row, 1), Value(c.value));
        EXPECT_EQ(read.text(1, row, 1), formatValue(Value(c.value), code, french));
        for (const int column : {2, 4, 5, 6})
            EXPECT_EQ(formatValue(Value(c.value), read.format(1, row, column).numberFormat, french),
                      formatValue(Value(c.value), code, french))
                << "column " << column << ": " << read.format(1, row, column).numberFormat.toStdString();
    }
}

// Values under a merged area (the environment workbook keeps its currency
// "EUR" under one) and the merged areas themselves were lost from an .ods:
// the reading library passes over both. The fixture, saved by LibreOffice,
// merges A1:B1 over "EUR" and A2:D2 over 2.5 and a date.
TEST(WorkbookExchange, OdsValuesUnderMergedAreasAreRead)
{
    Workbook read;
    ASSERT_EQ(read.read(fixture("covered.ods")), SheetError::None);
    EXPECT_EQ(read.value(1, 1, 1), Value(QStringLiteral("Référence")));
    EXPECT_EQ(read.value(1, 1, 2), Value(QStringLiteral("EUR")));
    EXPECT_EQ(read.value(1, 2, 1), Value(1));
    EXPECT_EQ(read.value(1, 2, 2), Value(2.5));
    EXPECT_EQ(read.value(1, 2, 3), Value(45306));
    EXPECT_EQ(read.value(1, 3, 1), Value(7));
    EXPECT_EQ(read.mergedAreas(1).size(), 2u);
}

// The iteration of circular references is the workbook's: written into the
// .xlsx, read back from it and from the .xlsx and .ods another program saves.
// LibreOffice computes a circle of the file written with iteration on, and
// refuses the same circle written with iteration off.
TEST(WorkbookExchange, IterationTravelsWithTheFile)
{
    QTemporaryDir folder;
    const auto circle = [&folder](const char *name, bool iterate) {
        Workbook book;
        book.setIteration(iterate, 50, 0.0001);
        book.setFormula(1, 1, 1, QStringLiteral("(A2+10)/2"));
        book.setFormula(1, 2, 1, QStringLiteral("A1/2"));
        const QString path = folder.filePath(QLatin1String(name));
        EXPECT_EQ(book.write(path, FileType::ExcelWorkbook), SheetError::None);
        return path;
    };
    const QString on = circle("on.xlsx", true);
    const QString off = circle("off.xlsx", false);
    const auto expectIteration = [](const QString &path, bool iterate) {
        SCOPED_TRACE(path.toStdString());
        Workbook read;
        // Another workbook's setting is not kept by reading.
        read.setIteration(!iterate, 7, 0.5);
        ASSERT_EQ(read.read(path), SheetError::None);
        EXPECT_EQ(read.iteration(), iterate);
        if (!iterate)
            return;
        EXPECT_EQ(read.maxIterations(), 50);
        EXPECT_DOUBLE_EQ(read.maxChange(), 0.0001);
        EXPECT_NEAR(read.number(1, 1, 1), 20.0 / 3, 1e-3);
        EXPECT_NEAR(read.number(1, 2, 1), 10.0 / 3, 1e-3);
    };
    expectIteration(on, true);
    expectIteration(off, false);

    if (kz::sheet::testing::libreOfficeProgram().isEmpty())
        GTEST_SKIP() << "LibreOffice (soffice) is not installed";
    const QString csv = QStringLiteral("csv:Text - txt - csv (StarCalc):44,34,76,1,,1033");
    for (const QString &path : {on, off})
        ASSERT_EQ(kz::sheet::testing::convertWithLibreOffice(folder.path(), path, csv, QStringLiteral("en-US")), "");
    for (const char *target : {"xlsx", "ods"})
        ASSERT_EQ(kz::sheet::testing::convertWithLibreOffice(folder.path(), on, QLatin1String(target),
                                                             QStringLiteral("en-US")),
                  "");
    Workbook computed;
    computed.setSeparators({QLatin1Char('.'), QLatin1Char(','), QLatin1Char('/'), QLatin1Char(':')});
    ASSERT_EQ(computed.read(folder.filePath(QStringLiteral("out/on.csv"))), SheetError::None);
    EXPECT_NEAR(computed.number(1, 1, 1), 20.0 / 3, 1e-3) << computed.text(1, 1, 1).toStdString();
    ASSERT_EQ(computed.read(folder.filePath(QStringLiteral("out/off.csv"))), SheetError::None);
    EXPECT_FALSE(computed.value(1, 1, 1).isNumber()) << computed.text(1, 1, 1).toStdString();
    expectIteration(folder.filePath(QStringLiteral("out/on.xlsx")), true);
    expectIteration(folder.filePath(QStringLiteral("out/on.ods")), true);
}
