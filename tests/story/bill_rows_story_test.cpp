// A contractor starts an estimate and looks at its bill: the estimate's own
// row above the first task carries no number, neither at once nor once the
// estimate is saved and reopened. He copies the first task and pastes it
// after itself: the pasted task's row on the bill is written in the bill's
// task-row style like the task it copies, and stays so in the file.

#include "story.h"

#include "common/user_prompts.h"
#include "estimating/estimate/estimate_context.h"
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
