// The workbook file: a workbook using every feature reads back exactly; bad
// files are refused without touching the workbook.

#include "binary_stream.h"
#include "cell_address.h"
#include "picture_objects.h"
#include "sheet_test_support.h"
#include "workbook.h"

#include <QDataStream>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <limits>
#include <utility>
#include <vector>
#include <gtest/gtest.h>

using namespace kz::sheet;

namespace {

void buildEverything(Workbook &book)
{
    book.insertSheets(2, 2);
    book.setSheetName(1, QStringLiteral("Arborescence"));
    book.setSheetName(2, QStringLiteral("Édition 2"));
    book.setNumber(1, 1, 1, 12.5);
    book.setText(1, 2, 1, QStringLiteral("Libellé \"x\""));
    book.setValue(1, 3, 1, Value::boolean(true));
    book.setValue(1, 4, 3, Value(ErrorCode::NA));
    book.setNumber(1, kMaxRows, kMaxColumns, -1e-300);
    book.setFormula(1, 1, 2, QStringLiteral("A1*2+Taux"));
    book.setFormula(2, 1, 1, QStringLiteral("SUM(Arborescence!A:A)+'Édition 2'!B1"));
    book.setFormula(2, 2, 1, QStringLiteral("'[Book9]Feuil 1'!A1:B2"));
    book.setFormula(2, 3, 1, QStringLiteral("Sheet3!A1"));
    book.setFormula(2, 4, 1, QStringLiteral("NOTAFUNCTION(1)&\"a\"\"b\""));
    book.defineName(QStringLiteral("Taux"), QStringLiteral("0.196"));
    book.defineName(QStringLiteral("WRITE_Été"), QStringLiteral("Arborescence!$A$1"));
    book.deleteSheets(3, 1);   // Sheet3!A1 becomes #REF!

    CellFormat format;
    format.numberFormat = QStringLiteral("# ##0.00;-# ##0.00;\"x\"");
    format.horizontal = HorizontalAlignment::CenterAcrossSelection;
    format.vertical = VerticalAlignment::Top;
    format.wrapText = true;
    format.orientation = 2;
    format.fontName = QStringLiteral("Times New Roman");
    format.fontSize = 240;
    format.bold = format.italic = format.underline = format.strikeOut = true;
    format.fontColor = 0xff112233;
    format.pattern = 1;
    format.patternForeground = 0xffff0000;
    format.patternBackground = 0xff00ff00;
    format.left = {1, 0xff000001};
    format.right = {2, 0xff000002};
    format.top = {5, 0xff000003};
    format.bottom = {6, 0xff000004};
    format.locked = false;
    format.hidden = true;
    book.setFormat(1, {1, 1, 3, 2}, format);
    book.changeFormat(1, {1, 5, kMaxRows, 5}, [](CellFormat &f) { f.numberFormat = QStringLiteral("0.000"); });
    book.changeFormat(2, {3, 1, 3, kMaxColumns}, [](CellFormat &f) { f.pattern = 1; });
    book.setPaletteColor(54, 0xff123456);
    book.setDefaultFont({QStringLiteral("Verdana"), 180});
    book.setColumnWidth(1, 3, 4, 20.5);
    book.setRowHeight(1, 7, 7, 600);
    book.setRowsHidden(1, 9, 10, true);
    book.setColumnsHidden(2, 5, 5, true);
    book.setSheetProtected(2, true);
    book.setMaxRow(1, 300);
    book.setMaxColumn(2, 9);
    book.setRowHeading(1, 12, QStringLiteral("."));
    book.setColumnHeading(2, 4, QStringLiteral("Quantité"));
    book.mergeCells(1, {20, 1, 21, 3});
    DrawnObject line;
    line.kind = DrawnObjectKind::Line;
    line.column1 = 1.5, line.row1 = 2.25, line.column2 = 4.75, line.row2 = 2.25;
    line.color = 0xff0000ff;
    line.lineStyle = 1;
    book.addObject(1, line);
    DrawnObject list;
    list.kind = DrawnObjectKind::ListBox;
    list.items = QStringList{QStringLiteral("un"), QStringLiteral("deux")};
    list.sourceRange = QStringLiteral("A1:A2");
    list.state = 1;
    book.addObject(2, list);
    PageSetup page;
    page.header = QStringLiteral("&L&D&C&F&RPage &P");
    page.footer = QStringLiteral("&CPied");
    page.leftMargin = 0.5;
    page.printAreas = {{1, 1, 10, 5}, {20, 1, 30, 5}};
    page.titleFirstRow = 1, page.titleLastRow = 2;
    page.scale = 80;
    page.fitToPages = true, page.fitWidth = 1, page.fitHeight = 0;
    page.landscape = true;
    page.paper = 8;
    page.rowBreaks = {40, 80};
    page.columnBreaks = {6};
    page.firstPageNumber = 5;
    page.blackAndWhite = true;
    page.zeroValues = false;
    book.setPageSetup(1, page);
    book.setIteration(true, 50, 0.01);
    book.setCurrentSheet(2);
}

void expectSameCells(const Workbook &a, const Workbook &b)
{
    ASSERT_EQ(a.sheetCount(), b.sheetCount());
    for (int s = 1; s <= a.sheetCount(); ++s) {
        SCOPED_TRACE(s);
        EXPECT_EQ(a.sheetName(s), b.sheetName(s));
        EXPECT_EQ(a.lastRow(s), b.lastRow(s));
        EXPECT_EQ(a.lastColumn(s), b.lastColumn(s));
        for (int r = 1; r <= 30; ++r)
            for (int c = 1; c <= 6; ++c) {
                SCOPED_TRACE(cellAddressText(r, c).toStdString());
                EXPECT_EQ(a.value(s, r, c), b.value(s, r, c));
                EXPECT_EQ(a.formula(s, r, c), b.formula(s, r, c));
                EXPECT_EQ(a.text(s, r, c), b.text(s, r, c));
                EXPECT_EQ(a.format(s, r, c), b.format(s, r, c));
                EXPECT_EQ(a.rowHeight(s, r), b.rowHeight(s, r));
                EXPECT_EQ(a.isRowHidden(s, r), b.isRowHidden(s, r));
                EXPECT_EQ(a.columnWidth(s, c), b.columnWidth(s, c));
                EXPECT_EQ(a.isColumnHidden(s, c), b.isColumnHidden(s, c));
            }
        EXPECT_EQ(a.isSheetProtected(s), b.isSheetProtected(s));
        EXPECT_EQ(a.maxRow(s), b.maxRow(s));
        EXPECT_EQ(a.maxColumn(s), b.maxColumn(s));
        for (int i = 1; i <= 30; ++i) {
            EXPECT_EQ(a.rowHeading(s, i), b.rowHeading(s, i));
            EXPECT_EQ(a.columnHeading(s, i), b.columnHeading(s, i));
        }
        EXPECT_EQ(a.mergedAreas(s), b.mergedAreas(s));
        EXPECT_EQ(a.objects(s), b.objects(s));
        EXPECT_EQ(a.pageSetup(s), b.pageSetup(s));
    }
}

} // namespace

TEST(WorkbookFile, EveryFeatureReadsBack)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("ZivuZazu.VTS"));
    Workbook written;
    buildEverything(written);
    ASSERT_EQ(written.write(path), SheetError::None);

    Workbook read;
    FileType type = FileType::Csv;
    ASSERT_EQ(read.read(path, &type), SheetError::None);
    EXPECT_EQ(type, FileType::Workbook);
    expectSameCells(written, read);
    EXPECT_EQ(read.value(1, kMaxRows, kMaxColumns), Value(-1e-300));
    EXPECT_EQ(read.formula(2, 2, 1), QStringLiteral("'[Book9]Feuil 1'!A1:B2"));
    EXPECT_EQ(read.formula(2, 3, 1), QStringLiteral("#REF!"));
    EXPECT_EQ(read.nameCount(), 2);
    EXPECT_EQ(read.nameDefinition(QStringLiteral("WRITE_Été")), QStringLiteral("Arborescence!$A$1"));
    EXPECT_EQ(read.paletteColor(54), 0xff123456u);
    EXPECT_EQ(read.defaultFont(), (FontSpec{QStringLiteral("Verdana"), 180}));
    EXPECT_TRUE(read.iteration());
    EXPECT_EQ(read.maxIterations(), 50);
    EXPECT_EQ(read.maxChange(), 0.01);
    EXPECT_EQ(read.currentSheet(), 2);
    EXPECT_EQ(read.rowHeading(1, 12), QStringLiteral("."));
    EXPECT_EQ(read.maxColumn(2), 9);

    // The formulas read back are live.
    read.setNumber(1, 1, 1, 100);
    EXPECT_DOUBLE_EQ(read.number(1, 1, 2), 200.196);
    EXPECT_DOUBLE_EQ(read.number(2, 1, 1), 100);
}

// A file read and written again is the same file: nothing grows from one
// save to the next (an unknown function's name was once stored again at
// every read).
TEST(WorkbookFile, AReadFileWritesBackByteForByte)
{
    QTemporaryDir folder;
    const QString first = folder.filePath(QStringLiteral("first.vts"));
    const QString second = folder.filePath(QStringLiteral("second.vts"));
    Workbook written;
    buildEverything(written);
    ASSERT_EQ(written.write(first), SheetError::None);
    Workbook read;
    ASSERT_EQ(read.read(first), SheetError::None);
    ASSERT_EQ(read.write(second), SheetError::None);
    QFile a(first), b(second);
    ASSERT_TRUE(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly));
    EXPECT_EQ(a.readAll(), b.readAll());
}

// The file holds the cells, not the order their formulas were written in:
// its table of formulas follows the cells column after column, however the
// workbook keeps them (written row after row, from the end, or in places
// freed by formulas written before). A small workbook, and one of more
// formulas than the caches hold (over 131,072), which the writer reads apart.
class WorkbookFileOrder : public ::testing::TestWithParam<int>
{
};

TEST_P(WorkbookFileOrder, TheFileIsTheSameWhateverOrderTheFormulasWereWrittenIn)
{
    const int kRows = GetParam();
    constexpr int kColumns = 6;
    // The formula of (row, column) of the first sheet, and of the second
    // sheet's (row, 1): filled columns share their forms, some cells have
    // their own, the last column repeats the second's form further right.
    const auto formulaAt = [](int row, int column) -> QString {
        switch (column) {
        case 2: return QStringLiteral("A%1*2").arg(row);
        case 3: return QStringLiteral("B%1+A%1").arg(row);
        case 4: return row % 7 == 0 ? QStringLiteral("\"t\"&A%1").arg(row) : QStringLiteral("MAX(A$1,A%1)+B%1").arg(row);
        case 5: return row % 5 == 0 ? QStringLiteral("%1+C%2").arg(row).arg(row) : QStringLiteral("C%1-B%1").arg(row);
        default: return QStringLiteral("E%1*2").arg(row);
        }
    };
    enum class Order { ColumnByColumn, RowByRow, FromTheEnd, InFreedPlaces };
    const auto build = [&](Workbook &book, Order order) {
        ASSERT_EQ(book.insertSheets(2, 1), SheetError::None);
        for (int row = 1; row <= kRows; ++row)
            book.setNumber(1, row, 1, row);
        std::vector<std::pair<int, int>> cells;
        if (order == Order::ColumnByColumn)
            for (int column = 2; column <= kColumns; ++column)
                for (int row = 1; row <= kRows; ++row)
                    cells.emplace_back(row, column);
        else
            for (int row = 1; row <= kRows; ++row)
                for (int column = 2; column <= kColumns; ++column)
                    cells.emplace_back(row, column);
        if (order == Order::FromTheEnd)
            std::reverse(cells.begin(), cells.end());
        if (order == Order::InFreedPlaces)
            for (auto it = cells.rbegin(); it != cells.rend(); ++it)
                ASSERT_EQ(book.setFormula(1, it->first, it->second, QStringLiteral("1+%1").arg(it->first)),
                          SheetError::None);
        for (std::size_t i = 0; i < cells.size(); ++i) {
            const auto [row, column] = cells[i];
            ASSERT_EQ(book.setFormula(1, row, column, formulaAt(row, column)), SheetError::None);
            // The second sheet's formulas come half way through.
            if (i == cells.size() / 2)
                for (int r = 1; r <= 20; ++r)
                    ASSERT_EQ(book.setFormula(2, r, 1, r % 2 ? QStringLiteral("Sheet1!A%1*2").arg(r)
                                                             : QStringLiteral("B%1*2").arg(r)),
                              SheetError::None);
        }
    };
    Workbook first;
    build(first, Order::ColumnByColumn);
    const QByteArray expected = first.toBytes();
    ASSERT_FALSE(expected.isEmpty());
    for (const Order order : {Order::RowByRow, Order::FromTheEnd, Order::InFreedPlaces}) {
        SCOPED_TRACE(int(order));
        Workbook book;
        build(book, order);
        EXPECT_EQ(book.toBytes(), expected);
        Workbook read;
        ASSERT_EQ(read.fromBytes(expected), SheetError::None);
        for (int row = 1; row <= kRows; row += 1 + row / 50)
            for (int column = 2; column <= kColumns; ++column)
                ASSERT_EQ(read.formula(1, row, column), book.formula(1, row, column)) << row << "," << column;
    }
}

INSTANTIATE_TEST_SUITE_P(WorkbookFile, WorkbookFileOrder, ::testing::Values(60, 26300));

TEST(WorkbookFile, BadFilesLeaveTheWorkbook)
{
    QTemporaryDir folder;
    const QString good = folder.filePath(QStringLiteral("good.vts"));
    Workbook source;
    buildEverything(source);
    ASSERT_EQ(source.write(good), SheetError::None);
    QFile file(good);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();

    const struct
    {
        const char *story;
        QByteArray content;
        SheetError error;
        FileType type;
    } cases[] = {
        {"truncated", bytes.left(bytes.size() / 2), SheetError::ReadFailed, FileType::Workbook},
        {"header only", bytes.left(12), SheetError::ReadFailed, FileType::Workbook},
        {"a newer version", bytes.left(8) + QByteArray("\0\0\0\x0a", 4) + bytes.mid(12),
         SheetError::ReadFailed, FileType::Workbook},
        {"an Excel workbook's header alone", QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8),
         SheetError::ReadFailed, FileType::ExcelWorkbook},
        {"neither a workbook nor text", QByteArray("a;b\0\n1;2\n", 9), SheetError::ReadFailed, FileType::Csv},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.story);
        const QString path = folder.filePath(QStringLiteral("bad.vts"));
        QFile bad(path);
        ASSERT_TRUE(bad.open(QIODevice::WriteOnly | QIODevice::Truncate));
        bad.write(c.content);
        bad.close();
        Workbook book;
        book.setNumber(1, 1, 1, 42);
        FileType type = FileType::Workbook;
        EXPECT_EQ(book.read(path, &type), c.error);
        EXPECT_EQ(type, c.type);
        EXPECT_EQ(book.number(1, 1, 1), 42);
    }
    // Text under a zipped workbook's name is no workbook; under a text
    // file's name (or the older binary's, which exporters also give to text)
    // it is read as text.
    for (const auto &[name, error] : {std::pair{"list.xlsx", SheetError::ReadFailed},
                                      std::pair{"list.ODS", SheetError::ReadFailed},
                                      std::pair{"list.csv", SheetError::None},
                                      std::pair{"list.xls", SheetError::None}}) {
        SCOPED_TRACE(name);
        const QString path = folder.filePath(QString::fromLatin1(name));
        QFile text(path);
        ASSERT_TRUE(text.open(QIODevice::WriteOnly | QIODevice::Truncate));
        text.write("Code;Prix\nA1;12\n");
        text.close();
        Workbook book;
        book.setNumber(1, 1, 1, 42);
        EXPECT_EQ(book.read(path), error);
        if (error == SheetError::None)
            EXPECT_EQ(book.text(1, 1, 1), QStringLiteral("Code"));
        else
            EXPECT_EQ(book.number(1, 1, 1), 42);
    }
    Workbook book;
    EXPECT_EQ(book.read(folder.filePath(QStringLiteral("missing.vts"))), SheetError::ReadFailed);
    EXPECT_EQ(book.write(folder.filePath(QStringLiteral("no/such/folder.vts"))), SheetError::WriteFailed);
}

// Damaged formulas and numbers are refused when the file is read, never left
// to crash a recalculation or the painting: each case patches one stored
// number of a good file.
TEST(WorkbookFile, DamagedNumbersAreRefused)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("damaged.vts"));
    Workbook source;
    source.insertSheets(2, 1);
    source.setNumber(1, 1, 1, 4242.5 / 3); // kept as its eight bytes
    ASSERT_EQ(source.setFormula(1, 1, 2, QStringLiteral("Sheet2!B3*1234.5")), SheetError::None);
    ASSERT_EQ(source.setFormula(1, 2, 2, QStringLiteral("SUM(7,8)")), SheetError::None);
    ASSERT_EQ(source.write(path), SheetError::None);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray good = file.readAll();
    file.close();

    const auto bytesOf = [](auto write) {
        BinaryWriter out;
        write(out);
        return out.bytes();
    };
    // Formula entries write their integers as zigzag LEB128.
    const auto integer = [](BinaryWriter &o, qint32 v) { o.writeVarint(quint32(v) << 1 ^ quint32(v >> 31)); };
    const auto token = [integer](BinaryWriter &o, quint8 kind, qint32 arguments) {
        o << kind << quint8(0);
        integer(o, arguments);
    };
    // A reference token to the second sheet (kind 5), the SUM call with two
    // arguments (kind 9), the number cell's eight bytes, the streams of the
    // first sheet's row gaps (three cells a row apart) and head bytes (the
    // number's first: kind 1 with the previous cell's format) and the
    // formula's constant.
    const QByteArray reference = bytesOf([&](BinaryWriter &o) { token(o, 5, 0), integer(o, 1); });
    const QByteArray sum = bytesOf([&](BinaryWriter &o) { token(o, 9, 2), o << QStringLiteral("SUM"); });
    const QByteArray number = bytesOf([](BinaryWriter &o) { o << 4242.5 / 3; });
    const QByteArray heads = QByteArray::fromHex("0301010105" "09");
    const QByteArray constant = bytesOf([&](BinaryWriter &o) { token(o, 0, 0), o << 1234.5; });
    const struct
    {
        const char *story;
        QByteArray from, to;
    } cases[] = {
        {"a sheet number below the deleted mark", reference,
         bytesOf([&](BinaryWriter &o) { token(o, 5, 0), integer(o, -3); })},
        {"a sheet number far below", reference,
         bytesOf([&](BinaryWriter &o) { token(o, 5, 0), integer(o, -100000); })},
        {"a sheet number longer than 32 bits", reference,
         bytesOf([&](BinaryWriter &o) { token(o, 5, 0), o.writeVarint(quint64(1) << 40); })},
        {"more arguments than the stack holds", sum,
         bytesOf([&](BinaryWriter &o) { token(o, 9, 5), o << QStringLiteral("SUM"); })},
        {"fewer arguments than pushed", sum,
         bytesOf([&](BinaryWriter &o) { token(o, 9, 1), o << QStringLiteral("SUM"); })},
        {"a NaN in a number cell", number, bytesOf([](BinaryWriter &o) { o << std::nan(""); })},
        {"an infinity in a number cell", number, bytesOf([](BinaryWriter &o) { o << INFINITY; })},
        {"a number form that does not exist", heads, QByteArray::fromHex("0301010105" "F9")},
        {"a number taken from a twin the column has not", heads, QByteArray::fromHex("0301010105" "C9")},
        {"a cell kind that does not exist", heads, QByteArray::fromHex("0301010105" "0F")},
        {"a NaN constant in a formula", constant, bytesOf([&](BinaryWriter &o) { token(o, 0, 0), o << std::nan(""); })},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.story);
        ASSERT_EQ(good.count(c.from), 1);
        QByteArray damaged = good;
        damaged.replace(c.from, c.to);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(damaged);
        file.close();
        Workbook book;
        book.setNumber(1, 1, 1, 42);
        EXPECT_EQ(book.read(path), SheetError::ReadFailed);
        book.recalcAll();
        EXPECT_EQ(book.number(1, 1, 1), 42);
    }
    Workbook book;
    EXPECT_EQ(book.setNumber(1, 1, 1, std::nan("")), SheetError::BadArgument);
    EXPECT_EQ(book.setValue(1, 1, 1, Value(-INFINITY)), SheetError::BadArgument);
}

// Iteration limits past what a user can set, stored in a file or given to
// setIteration, are bounded: a circular SUM settles in at most 32,767 passes
// however the file asks for more and for a change no pass can reach.
TEST(WorkbookFile, IterationLimitsAreBoundedToWhatAUserCanSet)
{
    constexpr int kMost = 32767;          // iterations a user can set at most
    constexpr double kLeast = 1e-12;      // the smallest maximum change
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("circle.vts"));
    Workbook source;
    source.setIteration(true, 77, 0.25);
    ASSERT_EQ(source.setFormula(1, 1, 1, QStringLiteral("SUM(A1,1)")), SheetError::None);
    ASSERT_EQ(source.write(path), SheetError::None);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray good = file.readAll();
    file.close();
    const auto settings = [](qint32 iterations, double change) {
        BinaryWriter out;
        out << true << true << iterations << change;
        return out.bytes();
    };
    ASSERT_EQ(good.count(settings(77, 0.25)), 1);
    const struct
    {
        const char *story;
        qint32 iterations;
        double change;
        int expectedIterations;
        double expectedChange;
    } cases[] = {
        {"83,886,080 iterations and a denormal change", 83886080, 1e-312, kMost,
         kLeast},
        {"the largest count and no change", std::numeric_limits<qint32>::max(), 0, kMost,
         kLeast},
        {"a negative count and change", -5, -1, 1, kLeast},
        {"a NaN change", 100, std::nan(""), 100, kLeast},
        {"what a user sets", 32767, 0.001, 32767, 0.001},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.story);
        QByteArray patched = good;
        patched.replace(settings(77, 0.25), settings(c.iterations, c.change));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(patched);
        file.close();
        Workbook book;
        ASSERT_EQ(book.read(path), SheetError::None);
        EXPECT_EQ(book.maxIterations(), c.expectedIterations);
        EXPECT_EQ(book.maxChange(), c.expectedChange);
        // The circle goes on from the value the file keeps, one pass an iteration.
        const double kept = book.number(1, 1, 1);
        book.recalcAll();
        EXPECT_LE(book.number(1, 1, 1) - kept, double(c.expectedIterations) + 1);

        Workbook set;
        set.setIteration(true, c.iterations, c.change);
        EXPECT_EQ(set.maxIterations(), c.expectedIterations);
        EXPECT_EQ(set.maxChange(), c.expectedChange);
    }
}

// Files written by earlier versions still read: "everything-v6.vts" is
// buildEverything() as version 6 wrote it (each cell's fields in turn),
// "everything-v4.vts" the same as version 4 wrote it (cells as fixed records), and
// "everything-v1.vts" the same as version 1 wrote it, without range formats
// (the formatted blanks lost theirs), first page numbers or black and white,
// which read with their defaults; none of them hid zero values.
TEST(WorkbookFile, PreviousVersionStillReads)
{
    const struct
    {
        const char *file;
        bool version1;
    } cases[] = {{"everything-v6.vts", false}, {"everything-v4.vts", false}, {"everything-v1.vts", true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.file);
        Workbook expected;
        buildEverything(expected);
        if (c.version1)
            expected.clearRange(1, {1, 1, 3, 2}, ClearKind::Formats);
        for (int s = 1; s <= expected.sheetCount(); ++s) {
            PageSetup page = expected.pageSetup(s);
            if (c.version1) {
                page.firstPageNumber = PageSetup().firstPageNumber;
                page.blackAndWhite = PageSetup().blackAndWhite;
            }
            page.zeroValues = PageSetup().zeroValues;
            expected.setPageSetup(s, page);
        }
        Workbook read;
        ASSERT_EQ(read.read(QStringLiteral(KZ_SHEET_TESTDATA "/") + QString::fromLatin1(c.file)), SheetError::None);
        expectSameCells(expected, read);
        EXPECT_EQ(read.value(1, kMaxRows, kMaxColumns), Value(-1e-300));
        EXPECT_EQ(read.nameDefinition(QStringLiteral("WRITE_Été")), QStringLiteral("Arborescence!$A$1"));
        read.setNumber(1, 1, 1, 100);
        EXPECT_DOUBLE_EQ(read.number(1, 1, 2), 200.196);
    }
}

// A formula made of one reference stores no value when its cell holds the
// same, and a number equal to a twin column's on its row stores no payload;
// both read back exactly, while a formula's stale value or a value of a
// formula naming such a formula is kept as written. A bill of references to
// the tree sheet and its copies of the tree's prices shrink to almost
// nothing.
TEST(WorkbookFile, ValuesOfReferencesAndTwinColumnsReadBackExactly)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("refs.vts"));
    Workbook written;
    written.insertSheets(2, 1);
    const int rows = 40;
    for (int r = 1; r <= rows; ++r) {
        const double price = r % 7 == 0 ? -0.0 : r * 1.37 / 3;
        written.setNumber(1, r, 1, price);
        written.setNumber(1, r, 2, r % 5 == 0 ? price + 1 : price); // a twin of column A, but for every fifth row
        ASSERT_EQ(written.setFormula(1, r, 3, QStringLiteral("A%1").arg(r)), SheetError::None);
        ASSERT_EQ(written.setFormula(1, r, 4, QStringLiteral("C%1").arg(r)), SheetError::None);
        ASSERT_EQ(written.setFormula(2, r + 3, 1, QStringLiteral("Sheet1!$B$%1").arg(r)), SheetError::None);
        written.setText(1, r, 5, r % 2 ? QStringLiteral("L%1").arg(r) : QString());
        ASSERT_EQ(written.setFormula(2, r + 3, 2, QStringLiteral("Sheet1!E%1").arg(r)), SheetError::None);
    }
    written.recalcAll();
    // A stale value: the formula no longer shows its cell's number.
    written.setAutoRecalc(false);
    written.setNumber(1, 3, 1, 999.25);
    ASSERT_EQ(written.write(path), SheetError::None);
    // The first row's price is written once, in A: B and D (a formula naming
    // a formula of one reference) take it from their twin column A, C and the
    // second sheet's column A from their references.
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    BinaryWriter price;
    price << 1.37 / 3;
    EXPECT_EQ(file.readAll().count(price.bytes()), 1);

    Workbook read;
    ASSERT_EQ(read.read(path), SheetError::None);
    for (int s = 1; s <= 2; ++s)
        for (int r = 1; r <= rows + 3; ++r)
            for (int c = 1; c <= 5; ++c) {
                SCOPED_TRACE(QStringLiteral("%1!%2").arg(s).arg(cellAddressText(r, c)).toStdString());
                const Value a = written.value(s, r, c), b = read.value(s, r, c);
                EXPECT_EQ(a, b);
                if (a.isNumber() && b.isNumber()) {
                    EXPECT_EQ(std::bit_cast<quint64>(a.number()), std::bit_cast<quint64>(b.number()));
                }
                if (a.isText() && b.isText()) {
                    EXPECT_EQ(a.text().isNull(), b.text().isNull());
                }
                EXPECT_EQ(written.formula(s, r, c), read.formula(s, r, c));
            }
    EXPECT_EQ(read.number(1, 3, 3), 3 * 1.37 / 3);
    read.setAutoRecalc(true);
    read.recalcAll();
    EXPECT_EQ(read.number(1, 3, 4), 999.25);
    EXPECT_EQ(read.number(2, 8, 1), 5 * 1.37 / 3 + 1);
}

// Cells are stored in a few bytes each (a row gap, a head byte, numbers as
// scaled whole numbers) and read back exactly: every double bit for bit,
// texts of any character, formulas with their last values.
TEST(WorkbookFile, CellsAreStoredCompactlyAndReadBackExactly)
{
    const double numbers[] = {0.0, -0.0, 1, -1, 0.1, 0.3, 123.45, -983.85, 110483661.7286, 1.0 / 3, 1e-9,
                              123456789.123456789, 9007199254740992.0, 9007199254740994.0, -9007199254740993.0,
                              1e300, -1e-300, 5e-324, 2.5e-7, 4294967296.5};
    const QString texts[] = {QString(), QStringLiteral(""), QStringLiteral("u"), QStringLiteral("Libellé \"x\""),
                             QStringLiteral("Été ∑ 𝄞"), QString(QChar(0xD800)) + QStringLiteral("seul")};
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("cells.vts"));
    Workbook written;
    int row = 1;
    for (double n : numbers)
        written.setNumber(1, row++, 1, n);
    row = 1;
    for (const QString &text : texts)
        written.setText(1, row++ * 3, 2, text);
    written.setValue(1, 1, 3, Value::boolean(true));
    written.setValue(1, 2, 3, Value::boolean(false));
    written.setValue(1, 4, 3, Value(ErrorCode::Div0));
    written.setFormula(1, 1, 4, QStringLiteral("A1*3"));
    written.setFormula(1, 2, 4, QStringLiteral("A2&\"€\""));
    written.setFormula(1, 3, 4, QStringLiteral("1/0"));
    written.changeFormat(1, {2, 1, 4, 1}, [](CellFormat &f) { f.bold = true; });
    ASSERT_EQ(written.write(path), SheetError::None);

    Workbook read;
    ASSERT_EQ(read.read(path), SheetError::None);
    expectSameCells(written, read);
    row = 1;
    for (double n : numbers) {
        SCOPED_TRACE(n);
        ASSERT_TRUE(read.value(1, row, 1).isNumber());
        EXPECT_EQ(std::bit_cast<quint64>(read.value(1, row++, 1).number()), std::bit_cast<quint64>(n));
    }
    row = 1;
    for (const QString &text : texts)
        EXPECT_EQ(read.text(1, row++ * 3, 2), text);
    EXPECT_EQ(read.value(1, 3, 4), Value(ErrorCode::Div0));

    // Columns of a quotation: prices with two decimals, zeros and a filled
    // formula take about five bytes a cell, not the 19 to 25 of fixed records.
    Workbook large;
    for (int r = 1; r <= 5000; ++r) {
        large.setNumber(1, r, 1, r * 137 / 100.0);
        large.setNumber(1, r, 2, 0);
        large.setFormula(1, r, 3, QStringLiteral("B%1+1").arg(r));
    }
    ASSERT_EQ(large.write(path), SheetError::None);
    EXPECT_LT(QFileInfo(path).size(), 5000 * 3 * 5);
    Workbook largeRead;
    ASSERT_EQ(largeRead.read(path), SheetError::None);
    EXPECT_EQ(largeRead.number(1, 4321, 1), 4321 * 137 / 100.0);
    EXPECT_EQ(largeRead.number(1, 4321, 3), 1);
}

// Formats of ranges of empty cells are stored as runs: the bill's 230
// unlocked columns of 11,227 rows take bytes, not megabytes, and read back.
TEST(WorkbookFile, RangeFormatsAreStoredCompactlyAndReadBack)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("bill.vts"));
    Workbook written;
    written.setText(1, 3, 1, QStringLiteral("Fondations"));
    written.changeFormat(1, {1, 27, 11227, kMaxColumns}, [](CellFormat &f) { f.locked = false; });
    written.changeFormat(1, {3, 1, 5000, 4}, [](CellFormat &f) { f.bold = true; });
    written.changeFormat(1, {9, 1, 9, kMaxColumns}, [](CellFormat &f) { f.italic = true; });
    ASSERT_EQ(written.write(path), SheetError::None);
    EXPECT_LT(QFileInfo(path).size(), 16 * 1024);

    Workbook read;
    ASSERT_EQ(read.read(path), SheetError::None);
    expectSameCells(written, read);
    const struct
    {
        int row, column;
    } cells[] = {{1, 27}, {11227, kMaxColumns}, {11228, 27}, {5000, 4}, {5001, 4}, {9, 2}, {9, 100}, {4000, 26}};
    for (const auto &c : cells) {
        SCOPED_TRACE(cellAddressText(c.row, c.column).toStdString());
        EXPECT_EQ(read.format(1, c.row, c.column), written.format(1, c.row, c.column));
    }
    EXPECT_FALSE(read.format(1, 11227, 100).locked);
    EXPECT_TRUE(read.format(1, 9, 3).bold && read.format(1, 9, 3).italic);
    EXPECT_EQ(read.lastRow(1), 3);
}

// A bill's rows alternate their formats column by column: each run takes a
// few bytes (a row gap, a length, a format record), and reads back.
TEST(WorkbookFile, ManyShortFormatRunsTakeAFewBytesEach)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("runs.vts"));
    Workbook written;
    constexpr int kRows = 3000, kColumns = 10;
    for (int row = 1; row <= kRows; row += 2)
        written.changeFormat(1, {row, 1, row, kColumns}, [row](CellFormat &f) { f.bold = row % 3 == 0; f.locked = false; });
    ASSERT_EQ(written.write(path), SheetError::None);
    EXPECT_LT(QFileInfo(path).size(), 4 * (kRows / 2) * kColumns + 8 * 1024);
    Workbook read;
    ASSERT_EQ(read.read(path), SheetError::None);
    for (int row : {1, 2, 3, 1499, 1500, 2999, 3000})
        for (int column : {1, 5, kColumns, kColumns + 1}) {
            SCOPED_TRACE(cellAddressText(row, column).toStdString());
            EXPECT_EQ(read.format(1, row, column), written.format(1, row, column));
        }
}

// The file's layout is QDataStream's, as the format's documentation says.
TEST(WorkbookFile, BinaryStreamMatchesQDataStream)
{
    const QStringList list{QStringLiteral("un"), QString(), QStringLiteral("Été ∑")};
    QByteArray expected;
    {
        QDataStream out(&expected, QIODevice::WriteOnly);
        out.setVersion(QDataStream::Qt_6_4);
        out << quint8(7) << true << quint16(0xBEEF) << quint32(0xDEADBEEF) << qint32(-5) << -1.25e-300
            << QStringLiteral("Libellé") << QString() << QStringLiteral("") << list;
    }
    BinaryWriter writer;
    writer << quint8(7) << true << quint16(0xBEEF) << quint32(0xDEADBEEF) << qint32(-5) << -1.25e-300
           << QStringLiteral("Libellé") << QString() << QStringLiteral("") << list;
    EXPECT_EQ(writer.bytes(), expected);

    BinaryReader reader(expected);
    quint8 a = 0;
    bool b = false;
    quint16 c = 0;
    quint32 d = 0;
    qint32 e = 0;
    double f = 0;
    QString g, h, i;
    QStringList j;
    reader >> a >> b >> c >> d >> e >> f >> g >> h >> i >> j;
    EXPECT_EQ(reader.status(), BinaryReader::Ok);
    EXPECT_EQ(a, 7);
    EXPECT_TRUE(b);
    EXPECT_EQ(c, 0xBEEF);
    EXPECT_EQ(d, 0xDEADBEEFu);
    EXPECT_EQ(e, -5);
    EXPECT_EQ(f, -1.25e-300);
    EXPECT_EQ(g, QStringLiteral("Libellé"));
    EXPECT_TRUE(h.isNull());
    EXPECT_TRUE(i.isEmpty() && !i.isNull());
    EXPECT_EQ(j, list);
    // Past the end, the reader fails and stays failed.
    reader >> a;
    EXPECT_EQ(reader.status(), BinaryReader::ReadPastEnd);
}

// Frozen rows and columns are kept with each sheet, in the file and in
// memory alike; a sheet never frozen reads 0 and 0, and a workbook read
// replaces the freeze it had with the file's.
TEST(WorkbookFile, FrozenPanesReadBackWithTheirSheet)
{
    const struct
    {
        const char *story;
        std::array<std::pair<int, int>, 3> panes;   // rows, columns of sheets 1 to 3
    } cases[] = {
        {"none frozen", {{{0, 0}, {0, 0}, {0, 0}}}},
        {"the bill's two heading rows", {{{0, 0}, {2, 0}, {0, 0}}}},
        {"columns only, and rows and columns", {{{0, 3}, {0, 0}, {4, 1}}}},
        {"up to the last line but one", {{{kMaxRows - 1, kMaxColumns - 1}, {1, 1}, {0, 0}}}},
    };
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("panes.vts"));
    for (const auto &c : cases) {
        SCOPED_TRACE(c.story);
        Workbook written;
        written.insertSheets(2, 2);
        for (int s = 1; s <= 3; ++s)
            written.setFrozenPanes(s, c.panes[s - 1].first, c.panes[s - 1].second);
        ASSERT_EQ(written.write(path), SheetError::None);
        Workbook fromFile, fromBytes;
        for (Workbook *book : {&fromFile, &fromBytes})
            book->setFrozenPanes(1, 7, 7);
        ASSERT_EQ(fromFile.read(path), SheetError::None);
        ASSERT_EQ(fromBytes.fromBytes(written.toBytes()), SheetError::None);
        for (const Workbook *book : {&fromFile, &fromBytes}) {
            ASSERT_EQ(book->sheetCount(), 3);
            for (int s = 1; s <= 3; ++s) {
                EXPECT_EQ(book->frozenRows(s), c.panes[s - 1].first) << "sheet " << s;
                EXPECT_EQ(book->frozenColumns(s), c.panes[s - 1].second) << "sheet " << s;
            }
        }
    }
    // The setter keeps a line to scroll and refuses negative counts.
    Workbook book;
    book.setFrozenPanes(1, kMaxRows + 5, -3);
    EXPECT_EQ(book.frozenRows(1), kMaxRows - 1);
    EXPECT_EQ(book.frozenColumns(1), 0);
    EXPECT_EQ(book.frozenRows(9), 0) << "no such sheet";
}

// A file of an older version has no panes: its sheets read unfrozen. A file
// whose frozen counts are negative or take the whole grid is refused, the
// workbook staying as it was.
TEST(WorkbookFile, FrozenPanesOfOlderOrDamagedFiles)
{
    for (const char *file : {"/everything-v1.vts", "/everything-v4.vts", "/everything-v6.vts"}) {
        SCOPED_TRACE(file);
        Workbook older;
        older.setFrozenPanes(1, 2, 2);
        ASSERT_EQ(older.read(QStringLiteral(KZ_SHEET_TESTDATA) + QLatin1String(file)), SheetError::None);
        for (int s = 1; s <= older.sheetCount(); ++s) {
            EXPECT_EQ(older.frozenRows(s), 0) << "sheet " << s;
            EXPECT_EQ(older.frozenColumns(s), 0) << "sheet " << s;
        }
    }

    Workbook source;
    source.setNumber(1, 1, 1, 5);
    source.setFrozenPanes(1, 0x1234, 0x56);
    const QByteArray bytes = source.toBytes();
    const QByteArray stored("\0\0\x12\x34\0\0\0\x56", 8);
    ASSERT_EQ(bytes.count(stored), 1);
    const struct
    {
        const char *story;
        QByteArray panes;
    } cases[] = {
        {"negative rows", QByteArray("\xff\xff\xff\xff\0\0\0\x56", 8)},
        {"every row", QByteArray("\0\x01\0\0\0\0\0\x56", 8)},
        {"negative columns", QByteArray("\0\0\x12\x34\xff\xff\xff\xfe", 8)},
        {"every column", QByteArray("\0\0\x12\x34\0\0\x01\0", 8)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.story);
        QByteArray damaged = bytes;
        damaged.replace(stored, c.panes);
        Workbook book;
        book.setNumber(1, 1, 1, 42);
        book.setFrozenPanes(1, 3, 0);
        EXPECT_EQ(book.fromBytes(damaged), SheetError::ReadFailed);
        EXPECT_EQ(book.number(1, 1, 1), 42);
        EXPECT_EQ(book.frozenRows(1), 3);
    }
    Workbook intact;
    ASSERT_EQ(intact.fromBytes(bytes), SheetError::None);
    EXPECT_EQ(intact.frozenRows(1), 0x1234);
    EXPECT_EQ(intact.frozenColumns(1), 0x56);
}

// A picture keeps its image, every byte of it, through the file and through
// the bytes of a database field, beside the other objects.
TEST(WorkbookFile, PicturesKeepTheirImages)
{
    QByteArray image = QByteArray("\x89PNG\r\n\x1a\n", 8);
    for (int byte = 0; byte < 256; ++byte)
        image.append(char(byte));
    Workbook written;
    written.insertSheets(2, 1);
    DrawnObject line;
    line.column2 = 3;
    written.addObject(1, line);
    DrawnObject picture;
    picture.column1 = 2.5, picture.row1 = 7, picture.column2 = 5.25, picture.row2 = 12;
    setPictureImage(picture, image);
    written.addObject(2, picture);
    written.addObject(2, line);

    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("pictures.vts"));
    ASSERT_EQ(written.write(path), SheetError::None);
    Workbook fromFile, fromBytes;
    ASSERT_EQ(fromFile.read(path), SheetError::None);
    ASSERT_EQ(fromBytes.fromBytes(written.toBytes()), SheetError::None);
    for (const Workbook *book : {&fromFile, &fromBytes}) {
        EXPECT_EQ(book->objects(1), written.objects(1));
        ASSERT_EQ(book->objects(2), written.objects(2));
        EXPECT_TRUE(isPicture(book->objects(2)[0]));
        EXPECT_EQ(pictureImage(book->objects(2)[0]), image);
        EXPECT_TRUE(pictureImage(book->objects(2)[1]).isEmpty()) << "a line holds no picture";
    }
}
