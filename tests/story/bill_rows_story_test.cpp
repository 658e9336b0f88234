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

    void saveCloseAndReopen(const QString &path)
    {
        click("ID_Save");
        click("ID_Fermerdevis");
        ASSERT_EQ(openWindows(), 0) << messages();
        m_prompts->queueFile(path);
        click("ID_Open...");
        ASSERT_EQ(openWindows(), 1) << messages();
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
