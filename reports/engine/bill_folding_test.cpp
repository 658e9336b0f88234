// Branches folded into one row: the marks checked, the rows of a marked
// branch found from the hand-off tree, and the branch's title row given its
// total row's figures.

#include "reports/engine/bill_folding.h"

#include "common/message_table.h"
#include "common/scripted_prompts.h"
#include "platform/sheet/workbook.h"
#include "tests/support/language_file.h"

#include <gtest/gtest.h>

namespace kz::report {
namespace {

class BillFolding : public ::testing::Test
{
protected:
    void SetUp() override
    {
        loadLanguageFileForTests();
        handOff.insertSheets(1, 1);
        profile.insertSheets(1, 1);
        // The bill: the branch "Gros œuvre" (title row 3, a blank row, two
        // tasks with blank rows, its total row 8), then "Toiture" (row 10) and
        // the estimate's total row 12.
        const struct
        {
            int row;
            const char *text, *kind;
            double total;
        } bill[] = {{3, "Gros œuvre", "NODE", 0},  {5, "Fondations", "0101010000000000", 300},
                    {7, "Murs", "0101020000000000", 600}, {8, "SOUS-TOTAL 1", "", 900},
                    {10, "Toiture", "0102000000000000", 500}, {12, "MONTANT TOTAL", "", 1400}};
        for (const auto &line : bill) {
            handOff.setText(2, line.row, 2, QString::fromUtf8(line.text));
            handOff.setText(2, line.row, 10, QString::fromLatin1(line.kind));
            report.setText(1, line.row, 2, QString::fromUtf8(line.text));
            report.setNumber(1, line.row, 9, line.total);
            report.setNumber(1, line.row, 4, 1);
        }
        // The tree: the branch (row 4 of the tree) spans bill rows 3 to 8;
        // the tasks are leaves.
        const struct
        {
            int row;
            const char *code;
            int first, last, leaf;
        } tree[] = {{3, "0100000000000000", 1, 12, 0}, {4, "0101000000000000", 3, 8, 0},
                    {5, "0101010000000000", 5, 5, -1}, {6, "0101020000000000", 7, 7, -1},
                    {7, "0102000000000000", 10, 10, -1}};
        for (const auto &task : tree) {
            handOff.setText(1, task.row, 10, QString::fromLatin1(task.code));
            handOff.setNumber(1, task.row, 13, task.first);
            handOff.setNumber(1, task.row, 12, task.last);
            handOff.setNumber(1, task.row, 253, task.leaf);
        }
    }

    ScopedScriptedPrompts prompts;
    sheet::Workbook handOff, profile, report;
};

TEST_F(BillFolding, AMarkedBranchShowsAsItsTitleRowWithItsTotal)
{
    profile.setText(2, 4, 256, QStringLiteral("COLLAPSED"));
    profile.setText(2, 8, 256, QStringLiteral("ENDCOLLAPSE"));
    ASSERT_TRUE(PrepareFoldMarks(handOff, profile, true));
    // The profile's marks are the tree's now.
    EXPECT_EQ(handOff.text(1, 4, 256), QStringLiteral("COLLAPSED"));
    MarkFoldedRows(report, handOff, profile, true, 12);
    for (int row = 4; row <= 7; ++row)
        EXPECT_EQ(report.text(1, row, 251), QStringLiteral("-COLLAPSE-")) << row;
    EXPECT_TRUE(report.text(1, 8, 251).isEmpty());
    EXPECT_EQ(FoldMarkedBranches(report, true), 5);
    EXPECT_EQ(report.text(1, 3, 2), QStringLiteral("Gros œuvre"));
    EXPECT_EQ(report.number(1, 3, 9), 900);
    EXPECT_EQ(report.text(1, 3, 239), QStringLiteral("ABC"));
    EXPECT_EQ(report.text(1, 5, 2), QStringLiteral("Toiture"));
    EXPECT_EQ(report.text(1, 7, 2), QStringLiteral("MONTANT TOTAL"));
    EXPECT_TRUE(prompts->messageTexts().isEmpty()) << prompts->messageTexts().join('|').toStdString();
}

TEST_F(BillFolding, AMarkOnATaskWithoutSubTasksRefusesTheFoldingAndClearsTheMarks)
{
    profile.setText(2, 4, 256, QStringLiteral("COLLAPSED"));
    profile.setText(2, 5, 256, QStringLiteral("COLLAPSED"));
    handOff.setText(1, 4, 256, QStringLiteral("COLLAPSED"));
    EXPECT_FALSE(PrepareFoldMarks(handOff, profile, true));
    EXPECT_EQ(prompts->messageTexts(), QStringList{msg(3696) + QStringLiteral("\r\r") + msg(4334)});
    EXPECT_TRUE(profile.text(2, 5, 256).isEmpty());
    EXPECT_EQ(profile.text(2, 4, 256), QStringLiteral("ENDCOLLAPSE"));
    EXPECT_TRUE(handOff.text(1, 4, 256).isEmpty());
    // The tree's own marks refused: no message.
    prompts->clear();
    handOff.setText(1, 6, 256, QStringLiteral("COLLAPSED"));
    EXPECT_FALSE(PrepareFoldMarks(handOff, profile, false));
    EXPECT_TRUE(prompts->messageTexts().isEmpty());
}

TEST_F(BillFolding, ABranchWhoseRowsCannotBeToldIsSaidAndLeftUnfolded)
{
    handOff.setNumber(1, 4, 13, 8); // first row after its last
    handOff.setText(1, 4, 256, QStringLiteral("COLLAPSED"));
    MarkFoldedRows(report, handOff, profile, false, 12);
    EXPECT_EQ(prompts->messageTexts(), QStringList{msg(4618)});
    EXPECT_EQ(FoldMarkedBranches(report, false), 0);
    EXPECT_EQ(report.text(1, 5, 2), QStringLiteral("Fondations"));
}

} // namespace
} // namespace kz::report
