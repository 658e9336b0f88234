// A contractor starts an estimate and looks at its bill: the estimate's own
// row above the first task carries no number, neither at once nor once the
// estimate is saved and reopened. He copies the first task and pastes it
// after itself: the pasted task's row on the bill is written in the bill's
// task-row style like the task it copies, and stays so in the file. The
// bill's columns 1 to 9 are ruled by a thin line between each two of them on
// every row down to the options area, the heading rows and the total row
// boxed: as the new estimate shows them, once tasks are added, after a repair
// of the estimate and once it is reopened.

#include "story.h"

#include "common/user_prompts.h"
#include "estimating/estimate/estimate_context.h"
#include "estimating/estimate/quotation_layout.h"
#include "estimating/estimatewindow/poste.h"
#include "estimating/quotation/quotation_settings.h"
#include "platform/sheet/workbook.h"

using namespace kz;

namespace {

constexpr int kEstimateRow = 3;  // the bill row of the estimate itself
constexpr int kFirstTaskBillRow = 5;

class BillRowsStory : public Story
{
protected:
    std::string messages() { return m_prompts->messageTexts().join('|').toStdString(); }

    sheet::CellFormat billFormat(int row, int column)
    {
        return estimate().quotation().format(2, row, column);
    }

    // The lines of columns 1 to 9 on rows 1 to the bill's last row, each cell
    // as "left right top bottom" (1 thin, 0 none) where it differs from the
    // lines the bill's layout gives it; empty when all are as they should be.
    std::string linesOtherThanTheLayouts()
    {
        const sheet::Workbook &book = estimate().quotation();
        const int last = int(book.number(kBillSheet, 1, kBillLastRowCell));
        const int total = int(book.number(kBillSheet, 1, kBillTotalRowCell));
        const int options = total + quotationSettings(estimate()).FreeBottomLines + 1;
        std::string out;
        for (int row = 1; row <= last; ++row) {
            const bool free = row > total && row < options;
            for (int column = 1; column <= 9; ++column) {
                const bool boxed = row <= 2 || row == total || row == options;
                const int left = free ? 0 : 1, right = free ? 0 : 1;
                const int top = boxed ? 1 : free ? 0 : -1; // -1: either
                const int bottom = boxed || row == last ? 1 : free ? 0 : -1;
                const sheet::CellFormat f = book.format(2, row, column);
                const bool as = f.left.style == left && f.right.style == right && (top < 0 || f.top.style == top)
                                && (bottom < 0 || f.bottom.style == bottom);
                if (!as)
                    out += std::to_string(row) + ',' + std::to_string(column) + ' ' + std::to_string(f.left.style)
                           + std::to_string(f.right.style) + std::to_string(f.top.style)
                           + std::to_string(f.bottom.style) + "; ";
            }
        }
        return out;
    }
};

} // namespace

TEST_F(BillRowsStory, TheEstimatesOwnRowOnTheBillShowsNoNumber)
{
    startProgram();
    const QString path = newEstimate(QStringLiteral("Bureaux.DVZ"));
    ASSERT_EQ(openWindows(), 1) << messages();
    click("ID_Bordereau");
    EXPECT_EQ(shown(kEstimateRow, 1), QString()) << "the estimate has no label: nothing, not 0";
    EXPECT_EQ(shown(kFirstTaskBillRow, 1), QStringLiteral("A")) << "the first task's label";

    // A second task made by the user gets its label on the bill too.
    click("ID_Gestionnairedeposte");
    clickTask(QStringLiteral("A"));
    click("ID_Nouveauposte");
    click("ID_Bordereau");
    EXPECT_EQ(shown(kEstimateRow, 1), QString());
    EXPECT_EQ(shown(kFirstTaskBillRow + 2, 1), QStringLiteral("B")) << messages();

    ASSERT_NO_FATAL_FAILURE(saveCloseAndReopen(path));
    click("ID_Bordereau");
    EXPECT_EQ(shown(kEstimateRow, 1), QString()) << "reopened";
    EXPECT_EQ(estimate().quotation().formula(2, kEstimateRow, 1), QStringLiteral("Arborescence!A3"))
        << "the cell still reads the estimate's label";
}

TEST_F(BillRowsStory, APastedTasksBillRowTakesTheBillsTaskRowStyle)
{
    startProgram();
    const QString path = newEstimate(QStringLiteral("Atelier.DVZ"));
    ASSERT_EQ(openWindows(), 1) << messages();
    clickTask(QStringLiteral("A"));
    click("ID_Copierunposteouunebranche");
    m_prompts->queueAnswer(MessageAnswer::Yes); // the first button: after this task
    click("ID_Collerunposteouunebranche");
    ASSERT_EQ(treeOutline().size(), 3) << messages();

    const int pasted = kFirstTaskBillRow + 2;
    const auto expectLikeTheFirstTask = [&](const char *when) {
        ASSERT_EQ(estimate().quotation().formula(2, pasted, 1), QStringLiteral("Arborescence!A5")) << when;
        for (int column : {1, 3, 4, 5, 6, 7, 8, 9}) {
            const sheet::CellFormat copied = billFormat(kFirstTaskBillRow, column);
            const sheet::CellFormat row = billFormat(pasted, column);
            EXPECT_EQ(row.fontName, copied.fontName) << when << ", column " << column;
            EXPECT_EQ(row.fontSize, copied.fontSize) << when << ", column " << column;
            EXPECT_EQ(row.bold, copied.bold) << when << ", column " << column;
        }
        EXPECT_EQ(billFormat(pasted, 1).fontSize, 160) << when << ": the bill's task rows are in 8 points";
    };
    click("ID_Bordereau");
    ASSERT_NO_FATAL_FAILURE(expectLikeTheFirstTask("pasted"));
    // The size box shows the task row's size on the pasted row.
    clickCell(pasted, 3);
    EXPECT_EQ(toolText("ID_Size").trimmed(), QStringLiteral("8"));

    ASSERT_NO_FATAL_FAILURE(saveCloseAndReopen(path));
    click("ID_Bordereau");
    ASSERT_NO_FATAL_FAILURE(expectLikeTheFirstTask("reopened"));
}

TEST_F(BillRowsStory, TheBillsColumnsAreRuledAsTheLayoutWantsThroughARepairAndAReopening)
{
    startProgram();
    const QString path = newEstimate(QStringLiteral("Lignes.DVZ"));
    ASSERT_EQ(openWindows(), 1) << messages();
    click("ID_Bordereau");
    EXPECT_EQ(linesOtherThanTheLayouts(), std::string()) << "a new estimate";

    // Tasks added and typed: a second task, and a sub-task of it.
    click("ID_Gestionnairedeposte");
    clickTask(QStringLiteral("A"));
    typeInto(rowOfTask(QStringLiteral("A")), 3, QStringLiteral("m2"));
    typeInto(rowOfTask(QStringLiteral("A")), 4, QStringLiteral("45"));
    click("ID_Nouveauposte");
    ASSERT_EQ(treeOutline().size(), 3) << messages();
    click("ID_Nouveausous-poste");
    ASSERT_EQ(treeOutline().size(), 4) << messages();
    typeInto(rowOfTask(QStringLiteral("B.1")), 4, QStringLiteral("80"));
    click("ID_Bordereau");
    ASSERT_TRUE(waitForWindow());
    EXPECT_EQ(linesOtherThanTheLayouts(), std::string()) << "tasks added";
    snapshot("bill-lines-1-tasks-added");

    // A row inserted by the user under the first task's description.
    const int lastRow = int(estimate().quotation().number(2, 1, kBillLastRowCell));
    clickRowHeading(kFirstTaskBillRow + 1);
    click("ID_Insérer");
    ASSERT_EQ(int(estimate().quotation().number(2, 1, kBillLastRowCell)), lastRow + 1) << messages();
    EXPECT_EQ(linesOtherThanTheLayouts(), std::string()) << "a row inserted";
    snapshot("bill-lines-2-row-inserted");

    // The repair rebuilds the bill from the records.
    click("ID_Gestionnairedeposte");
    clickTask(QStringLiteral("B.1"));
    click("ID_Minutes");
    click("ID_RepairCurrentEstimate");
    ASSERT_EQ(window().TheWhereAmI(), View::A) << messages();
    click("ID_Bordereau");
    ASSERT_TRUE(waitForWindow());
    ASSERT_EQ(treeOutline().size(), 4) << messages();
    EXPECT_EQ(linesOtherThanTheLayouts(), std::string()) << "repaired";
    snapshot("bill-lines-3-repaired");

    ASSERT_NO_FATAL_FAILURE(saveCloseAndReopen(path));
    click("ID_Bordereau");
    ASSERT_TRUE(waitForWindow());
    EXPECT_EQ(linesOtherThanTheLayouts(), std::string()) << "reopened";
    snapshot("bill-lines-4-reopened");

    // A row inserted on the bill of the reopened estimate.
    clickRowHeading(kFirstTaskBillRow + 1);
    click("ID_Insérer");
    ASSERT_EQ(int(estimate().quotation().number(2, 1, kBillLastRowCell)), lastRow + 2) << messages();
    EXPECT_EQ(linesOtherThanTheLayouts(), std::string()) << "a row inserted once reopened";
    snapshot("bill-lines-5-row-inserted-reopened");
}
