#include "view_in_spreadsheet.h"

#include "platform/sheet/workbook.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace kz {
namespace {

TEST(CopySheetAsValues, ValuesAndFormatsWithoutTheProgramsColumns)
{
    sheet::Workbook source;
    source.insertSheets(2, 1);
    for (int column = 1; column <= 12; ++column)
        source.setNumber(2, 1, column, column);
    source.setFormula(2, 2, 1, QStringLiteral("A1*100"));
    source.setText(2, 2, 11, QStringLiteral("après"));
    source.setColumnWidth(2, 3, 3, 31);
    source.setColumnsHidden(2, 4, 4, true);
    sheet::CellFormat bold = source.format(2, 1, 2);
    bold.bold = true;
    source.setFormat(2, sheet::Area{1, 2, 1, 2}, bold);

    sheet::Workbook target;
    target.setText(1, 40, 40, QStringLiteral("ancien"));
    copySheetAsValues(source, 2, 5, 10, target);

    // A value, not the formula that gave it.
    EXPECT_EQ(target.number(1, 2, 1), 100);
    EXPECT_TRUE(target.formula(1, 2, 1).isEmpty());
    // Columns 5 to 10 gone: 11 and 12 moved left.
    EXPECT_EQ(target.lastColumn(1), 6);
    EXPECT_EQ(target.number(1, 1, 5), 11);
    EXPECT_EQ(target.text(1, 2, 5), QStringLiteral("après"));
    EXPECT_EQ(target.number(1, 1, 6), 12);
    // The shape and formats of the source, nothing of the old contents.
    EXPECT_DOUBLE_EQ(target.columnWidth(1, 3), 31);
    EXPECT_TRUE(target.isColumnHidden(1, 4));
    EXPECT_TRUE(target.format(1, 1, 2).bold);
    EXPECT_TRUE(target.text(1, 40, 40).isEmpty());
}

TEST(RemoveHiddenRowRuns, RunsInsideGoRunsAtTheEdgesStay)
{
    struct Case
    {
        const char *name;
        std::vector<int> hidden, low;
        std::vector<int> kept; // the original row numbers left, in order
    };
    const Case cases[] = {
        {"nothing hidden", {}, {}, {1, 2, 3, 4, 5, 6}},
        {"a run inside", {3, 4}, {}, {1, 2, 5, 6}},
        {"a low row counts as hidden", {}, {3}, {1, 2, 4, 5, 6}},
        {"two runs", {2}, {4, 5}, {1, 3, 6}},
        {"a run at the top stays", {1, 2}, {}, {1, 2, 3, 4, 5, 6}},
        {"a run to the last row stays", {5, 6}, {}, {1, 2, 3, 4, 5, 6}},
    };
    for (const Case &c : cases) {
        sheet::Workbook book;
        for (int row = 1; row <= 6; ++row)
            book.setNumber(1, row, 1, row);
        for (int row : c.hidden)
            book.setRowsHidden(1, row, row, true);
        for (int row : c.low)
            book.setRowHeight(1, row, row, 20);
        removeHiddenRowRuns(book);
        std::vector<int> kept;
        for (int row = 1; row <= book.lastRow(1); ++row)
            kept.push_back(int(book.number(1, row, 1)));
        EXPECT_EQ(kept, c.kept) << c.name;
    }
}

TEST(CopySheetAsValues, TheWorkbookWrittenReadsBackAsValues)
{
    sheet::Workbook source;
    source.setNumber(1, 1, 1, 2.5);
    source.setFormula(1, 1, 2, QStringLiteral("A1*2"));
    source.setText(1, 1, 3, QStringLiteral("interne"));
    sheet::Workbook target;
    copySheetAsValues(source, 1, 3, 3, target);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("vue.xlsx"));
    ASSERT_EQ(target.write(path, sheet::FileType::ExcelWorkbook), sheet::SheetError::None);
    sheet::Workbook read;
    ASSERT_EQ(read.read(path), sheet::SheetError::None);
    EXPECT_EQ(read.number(1, 1, 2), 5);
    EXPECT_TRUE(read.formula(1, 1, 2).isEmpty());
    EXPECT_EQ(read.lastColumn(1), 2);
}

} // namespace
} // namespace kz
