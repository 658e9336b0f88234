// The workbook's sheets, cells and drawn objects as stories.

#include "sheet_test_support.h"
#include "workbook.h"
#include "workbook_impl.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <random>

using namespace kz::sheet;

TEST(Workbook, SheetsInsertedRenamedAndDeleted)
{
    Workbook book;
    ASSERT_EQ(book.sheetCount(), 1);
    ASSERT_EQ(book.insertSheets(2, 2), SheetError::None);
    ASSERT_EQ(book.insertSheets(1, 1), SheetError::None);
    EXPECT_EQ(book.sheetCount(), 4);
    EXPECT_EQ(book.sheetName(2), QStringLiteral("Sheet1"));
    book.setNumber(2, 1, 1, 5);
    book.setFormula(1, 1, 1, QStringLiteral("Sheet1!A1*2"));
    const struct
    {
        const char *name;
        SheetError expected;
    } names[] = {
        {"Arborescence", SheetError::None}, {"", SheetError::BadArgument}, {"a/b", SheetError::BadArgument},
        {"sheet2", SheetError::BadArgument}, {"Édition", SheetError::None},
    };
    for (const auto &n : names) {
        SCOPED_TRACE(n.name);
        EXPECT_EQ(book.setSheetName(2, QString::fromUtf8(n.name)), n.expected);
    }
    EXPECT_EQ(book.formula(1, 1, 1), QStringLiteral("Édition!A1*2"));
    EXPECT_EQ(book.sheetIndex(QStringLiteral("ÉDITION")), 2);
    EXPECT_EQ(book.number(1, 1, 1), 10);
    // Deleting a sheet before it leaves the formula pointing at the same sheet.
    book.setCurrentSheet(4);
    ASSERT_EQ(book.deleteSheets(1, 1), SheetError::None);
    EXPECT_EQ(book.sheetIndex(QStringLiteral("Édition")), 1);
    EXPECT_EQ(book.currentSheet(), 3);
    EXPECT_EQ(book.deleteSheets(1, 3), SheetError::BadArgument);   // a workbook keeps one sheet
}

TEST(Workbook, CellsAndTheirTypes)
{
    Workbook book;
    const struct
    {
        const char *story;
        Value value;
        CellType type;
        const char *shown;
    } cases[] = {
        {"number", Value(2.5), CellType::Number, "2.5"},
        {"text", Value(QStringLiteral("abc")), CellType::Text, "abc"},
        {"error", Value(ErrorCode::NA), CellType::Error, "#N/A"},
        {"empty", Value(), CellType::Empty, ""},
    };
    book.setSeparators({u'.', u',', u'/', u':'});
    for (const auto &c : cases) {
        SCOPED_TRACE(c.story);
        book.setValue(1, 3, 3, c.value);
        EXPECT_EQ(book.cellType(1, 3, 3), c.type);
        EXPECT_EQ(book.text(1, 3, 3), QString::fromUtf8(c.shown));
    }
    EXPECT_EQ(book.lastRow(1), 0);
    book.setNumber(1, 7, 2, 1);
    book.setText(1, 3, 9, QStringLiteral("x"));
    EXPECT_EQ(book.lastRow(1), 7);
    EXPECT_EQ(book.lastColumn(1), 9);
    // A number replaces a formula.
    book.setFormula(1, 1, 1, QStringLiteral("1+1"));
    book.setNumber(1, 1, 1, 4);
    EXPECT_FALSE(book.hasFormula(1, 1, 1));
    EXPECT_EQ(book.formula(1, 1, 1), QString());
    EXPECT_EQ(book.setNumber(2, 1, 1, 1), SheetError::BadArgument);
    EXPECT_EQ(book.setNumber(1, 65537, 1, 1), SheetError::BadArgument);
    EXPECT_EQ(book.setNumber(1, 1, 257, 1), SheetError::BadArgument);
}

// A blank cell holds nothing or an empty text, as its value says (a
// formula's once computed): what value() would answer, without a copy.
TEST(Workbook, ABlankCellHoldsNothingOrAnEmptyTextAsItsValueSays)
{
    Workbook book;
    const struct
    {
        const char *story;
        Value value;          // a constant written at C3, or
        const char *formula;  // a formula written there instead
        bool blank;
    } cases[] = {
        {"nothing", Value(), nullptr, true},
        {"an empty text", Value(QString()), nullptr, true},
        {"a space", Value(QStringLiteral(" ")), nullptr, false},
        {"zero", Value(0.0), nullptr, false},
        {"false", Value::boolean(false), nullptr, false},
        {"an error", Value(ErrorCode::NA), nullptr, false},
        {"a formula giving an empty text", Value(), "\"\"", true},
        {"a formula giving a text", Value(), "\"a\"&\"\"", false},
        {"a formula reading an empty cell", Value(), "Z99", false},
        {"a formula giving an error", Value(), "1/0", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.story);
        if (c.formula)
            ASSERT_EQ(book.setFormula(1, 3, 3, QString::fromUtf8(c.formula)), SheetError::None);
        else
            book.setValue(1, 3, 3, c.value);
        EXPECT_EQ(book.isBlank(1, 3, 3), c.blank);
        const Value v = book.value(1, 3, 3);
        EXPECT_EQ(v.isText() ? v.text().isEmpty() : v.isEmpty(), c.blank);
    }
    // A formula is brought up to date before it is asked, as for value().
    book.setNumber(1, 1, 1, 0);
    ASSERT_EQ(book.setFormula(1, 1, 2, QStringLiteral("IF(A1>0,\"x\",\"\")")), SheetError::None);
    EXPECT_TRUE(book.isBlank(1, 1, 2));
    book.setNumber(1, 1, 1, 1);
    EXPECT_FALSE(book.isBlank(1, 1, 2));
    book.setAutoRecalc(false);
    book.setNumber(1, 1, 1, 0);
    EXPECT_EQ(book.isBlank(1, 1, 2), book.value(1, 1, 2).isText() && book.value(1, 1, 2).text().isEmpty());
    book.setAutoRecalc(true);
    EXPECT_TRUE(book.isBlank(1, 1, 2));
    // Cells never written and places outside the workbook are blank.
    EXPECT_TRUE(book.isBlank(1, 500, 20));
    EXPECT_TRUE(book.isBlank(2, 1, 1));
    EXPECT_TRUE(book.isBlank(1, 0, 1));
}

TEST(Workbook, DrawnObjectsListedMovedAndDeleted)
{
    Workbook book;
    DrawnObject line;
    line.column1 = 2.5, line.row1 = 3, line.column2 = 6.25, line.row2 = 3;
    const int first = book.addObject(1, line);
    DrawnObject box;
    box.kind = DrawnObjectKind::CheckBox;
    box.text = QStringLiteral("Option");
    const int second = book.addObject(1, box);
    EXPECT_NE(first, second);
    ASSERT_EQ(book.objects(1).size(), 2u);
    ASSERT_EQ(book.moveObject(1, first, 1, 1, 2, 2), SheetError::None);
    EXPECT_EQ(book.objects(1)[0].column2, 2);
    ASSERT_EQ(book.deleteObject(1, first), SheetError::None);
    EXPECT_EQ(book.deleteObject(1, first), SheetError::BadArgument);
    ASSERT_EQ(book.objects(1).size(), 1u);
    EXPECT_EQ(book.objects(1)[0].text, QStringLiteral("Option"));
    // Ids are not reused.
    EXPECT_GT(book.addObject(1, line), second);
}

// Changing an object's state or format keeps the object: its id and its place
// in the drawing order stay, whatever id the new content carries.
TEST(Workbook, SetObjectKeepsTheIdAndTheOrder)
{
    Workbook book;
    std::vector<int> ids;
    for (const DrawnObjectKind kind : {DrawnObjectKind::Line, DrawnObjectKind::CheckBox, DrawnObjectKind::ListBox}) {
        DrawnObject object;
        object.kind = kind;
        ids.push_back(book.addObject(1, object));
    }
    DrawnObject changed = book.objects(1)[1];
    changed.id = 999;
    changed.state = 1;
    changed.color = 0xffff0000;
    changed.text = QStringLiteral("Option");
    ASSERT_EQ(book.setObject(1, ids[1], changed), SheetError::None);
    const std::vector<DrawnObject> objects = book.objects(1);
    ASSERT_EQ(objects.size(), 3u);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(objects[i].id, ids[i]);
    changed.id = ids[1];
    EXPECT_EQ(objects[1], changed);
    EXPECT_EQ(objects[0].state, 0);

    const struct
    {
        const char *story;
        int sheet, id;
    } refused[] = {{"an unknown id", 1, 999}, {"an unknown sheet", 2, ids[0]}};
    for (const auto &c : refused) {
        SCOPED_TRACE(c.story);
        EXPECT_EQ(book.setObject(c.sheet, c.id, changed), SheetError::BadArgument);
    }
    EXPECT_EQ(book.objects(1), objects);
}

// A column finds the place of a row from wherever its last search ended:
// after a search anywhere, any row asked gives std::lower_bound's answer.
TEST(Workbook, AColumnFindsEveryRowFromWhereverItsLastSearchEnded)
{
    std::mt19937 random(11);
    for (int size : {0, 1, 2, 3, 7, 100, 1000}) {
        Column column;
        int row = 0;
        for (int i = 0; i < size; ++i) {
            row += 1 + int(random() % 5);
            column.cells.emplace_back().row = row;
        }
        std::vector<int> rows;
        for (const CellSlot &slot : column.cells)
            rows.push_back(slot.row);
        for (int ask = 0; ask < 3000; ++ask) {
            // Mostly a little past the last answer, as reads go down a column.
            const int target = ask % 3 == 0 ? int(random() % std::uint32_t(row + 10))
                                            : (column.hint < rows.size() ? rows[column.hint] : row)
                                                  + int(random() % 40) - 3;
            const std::size_t expected = std::size_t(std::lower_bound(rows.begin(), rows.end(), target) - rows.begin());
            ASSERT_EQ(column.lowerBound(target), expected) << "size " << size << ", row " << target;
            if (ask % 7 == 0)
                column.hint = std::size_t(random() % std::uint32_t(size + 3));
        }
    }
}
