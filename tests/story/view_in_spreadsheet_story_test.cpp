// A contractor opens what he is looking at in his spreadsheet program: the
// bill and the tree sheet go as figures with their look, without the
// columns the program keeps for itself; the environment goes with its
// formulas; the minute of a task goes as the rows of that task under the
// grid's column captions.

#include "story.h"

#include "common/folders.h"
#include "common/message_table.h"
#include "estimating/estimate/estimate_context.h"
#include "estimating/estimate/quotation_layout.h"
#include "estimating/estimatewindow/poste.h"
#include "platform/sheet/workbook.h"

#include <QFile>

#include <algorithm>

namespace kz {
namespace {

// Exports four views of one priced estimate in turn, reads each written workbook back from disk
// and compares it with what the program holds. The bill, the tree sheet and the minute all go to
// the same file, so each is read before the next export replaces it. The environment goes to a
// file of its own. The list of opened files grows by one per export, and its size tells the test
// when the next file is ready, so the order of the four parts matters.
class ViewInSpreadsheetStory : public Story
{
protected:
    // Gathers the non-empty cell texts row by row, with rows and columns counted from 1. Callers
    // search the list with contains(), which matches a whole cell text and not a part of one.
    static QStringList texts(const sheet::Workbook &book, int sheet)
    {
        QStringList all;
        for (int row = 1; row <= book.lastRow(sheet); ++row)
            for (int column = 1; column <= book.lastColumn(sheet); ++column)
                if (const QString text = book.text(sheet, row, column); !text.isEmpty())
                    all << text;
        return all;
    }
    // Looks through every sheet and stops at the first formula. An empty book also gives false, so
    // the tests for false are paired with checks on the texts.
    static bool hasFormula(const sheet::Workbook &book)
    {
        for (int sheet = 1; sheet <= book.sheetCount(); ++sheet)
            for (int row = 1; row <= book.lastRow(sheet); ++row)
                for (int column = 1; column <= book.lastColumn(sheet); ++column)
                    if (!book.formula(sheet, row, column).isEmpty())
                        return true;
        return false;
    }
};

TEST_F(ViewInSpreadsheetStory, EachViewOpensInTheSpreadsheetProgramAsTheClientOrTheEstimatorNeedsIt)
{
    startProgram();
    const QString path = estimateFile(QStringLiteral("Ecole.DEV"), {{"0100000000000000", 0, "Ecole"},
                                                                    {"0101000000000000", 1, "Gros œuvre"},
                                                                    {"0101010000000000", 2, "Béton"},
                                                                    {"0102000000000000", 3, "Peinture"}});
    m_prompts->queueFile(path);
    click("ID_Open...");
    ASSERT_EQ(openWindows(), 1) << m_prompts->messageTexts().join('|').toStdString();
    // 4 at 100 makes 400, the figure looked for in the exported bill.
    priceByMinute(QStringLiteral("Béton"), "Béton C25", "4", "100");
    priceByMinute(QStringLiteral("Peinture"), "Peinture murale", "2", "15");
    click("ID_SommePV");
    ASSERT_TRUE(waitForWindow());
    // Drops the messages of the set-up, so that the check for no messages at the end covers the
    // four exports alone.
    m_prompts->clear();
    // Has to exist before the first export, because the waits below count its entries from 1 to 4.
    OpenedFiles desktop;
    const QString view = TempPath + QStringLiteral("KZXLBORD.xlsx");

    // The bill: its figures, not formulas, and none of the program's own columns.
    click("ID_Bordereau");
    ASSERT_EQ(window().TheWhereAmI(), View::B);
    click("ID_WorkSheetMsExcel");
    ASSERT_TRUE(waitUntil([&] { return desktop.opened.size() == 1; }));
    EXPECT_EQ(desktop.opened.last(), view);
    {
        sheet::Workbook bill;
        ASSERT_EQ(bill.read(view), sheet::SheetError::None);
        const sheet::Workbook &shownBill = estimate().quotation();
        // Columns 10 to 26 of the bill, 17 in all, are left out. A sheet ending at column 30 gives
        // 13; one ending at 20 would give 3, but the nine leading columns remain, hence the
        // minimum of 9.
        EXPECT_EQ(bill.lastColumn(1), std::max(9, shownBill.lastColumn(kBillSheet) - 17));
        for (int row = 1; row <= shownBill.lastRow(kBillSheet); ++row) {
            EXPECT_EQ(bill.text(1, row, 1), shownBill.text(kBillSheet, row, 1)) << row;
            // The first column after the gap closes up: 27 - 17 = 10.
            EXPECT_EQ(bill.text(1, row, 10), shownBill.text(kBillSheet, row, 27)) << row;
        }
        EXPECT_FALSE(hasFormula(bill));
        const QStringList shown = texts(bill, 1);
        EXPECT_TRUE(shown.contains(QStringLiteral("Béton"))) << shown.join('|').toStdString();
        EXPECT_TRUE(shown.contains(QStringLiteral("Peinture"))) << shown.join('|').toStdString();
        // Any cell holding 400 will do, so the check does not depend on the column of the total.
        bool priced = false;
        for (int row = 1; row <= bill.lastRow(1); ++row)
            for (int column = 1; column <= bill.lastColumn(1); ++column)
                priced = priced || bill.number(1, row, column) == 400;
        EXPECT_TRUE(priced) << shown.join('|').toStdString();
    }

    // The tree sheet, the same way.
    click("ID_Gestionnairedeposte");
    ASSERT_EQ(window().TheWhereAmI(), View::A);
    click("ID_WorkSheetMsExcel");
    // The path is the same as for the bill, so only the count shows that a second file was opened.
    ASSERT_TRUE(waitUntil([&] { return desktop.opened.size() == 2; }));
    {
        sheet::Workbook tree;
        ASSERT_EQ(tree.read(view), sheet::SheetError::None);
        const sheet::Workbook &shownTree = estimate().quotation();
        // Here 31 columns go, 10 to 40, so column 41 lands in column 10.
        EXPECT_EQ(tree.lastColumn(1), std::max(9, shownTree.lastColumn(kTreeSheet) - 31));
        for (int row = 1; row <= shownTree.lastRow(kTreeSheet); ++row) {
            EXPECT_EQ(tree.text(1, row, 2), shownTree.text(kTreeSheet, row, 2)) << row;
            EXPECT_EQ(tree.text(1, row, 10), shownTree.text(kTreeSheet, row, 41)) << row;
        }
        EXPECT_FALSE(hasFormula(tree));
        EXPECT_TRUE(texts(tree, 1).contains(QStringLiteral("Gros œuvre")));
    }

    // The minute of a task: its rows under the grid's captions.
    clickTask(QStringLiteral("Béton"));
    click("ID_Minutes");
    ASSERT_EQ(window().TheWhereAmI(), View::M);
    click("ID_WorkSheetMsExcel");
    ASSERT_TRUE(waitUntil([&] { return desktop.opened.size() == 3; })) << m_prompts->messageTexts().join('|').toStdString();
    {
        sheet::Workbook minute;
        ASSERT_EQ(minute.read(view), sheet::SheetError::None);
        const QStringList shown = texts(minute, 1);
        EXPECT_TRUE(shown.contains(QStringLiteral("Béton C25"))) << shown.join('|').toStdString();
        // This line belongs to the other task's minute; its absence shows that the rows of one
        // task alone were exported.
        EXPECT_FALSE(shown.contains(QStringLiteral("Peinture murale"))) << shown.join('|').toStdString();
        EXPECT_TRUE(shown.contains(msg(4441))) << shown.join('|').toStdString();
    }

    // The environment, every sheet with its formulas.
    click("ID_Feuilled'environnement");
    ASSERT_EQ(window().TheWhereAmI(), View::E);
    click("ID_WorkSheetMsExcel");
    ASSERT_TRUE(waitUntil([&] { return desktop.opened.size() == 4; }));
    EXPECT_EQ(desktop.opened.last(), TempPath + QStringLiteral("XLHeadSh.xlsx"));
    {
        sheet::Workbook environment;
        ASSERT_EQ(environment.read(desktop.opened.last()), sheet::SheetError::None);
        EXPECT_EQ(environment.sheetCount(), estimate().workbook(1).sheetCount());
        // The opposite of the bill and the tree sheet: here the formulas must survive the export.
        EXPECT_TRUE(hasFormula(environment));
    }
    EXPECT_TRUE(m_prompts->messageTexts().isEmpty()) << m_prompts->messageTexts().join('|').toStdString();
}

} // namespace
} // namespace kz
