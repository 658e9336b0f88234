// A mason keeps, on the build-up sheet of his environment, a cell that reads
// the quotation's total through its name. He doubles the quantity of his
// foundations on the tree sheet: back in the environment, the cell already
// shows the new total, without a calculation. Saved and opened again, it
// still does.

#include "story.h"

#include "common/message_table.h"
#include "estimating/estimate/estimate_context.h"
#include "estimating/estimate/interface_state.h"
#include "estimating/estimate/quotation_layout.h"
#include "estimating/estimatewindow/poste.h"
#include "platform/sheet/workbook.h"

using namespace kz;

namespace {

constexpr int kBuildUpSheet = 1;
constexpr int kTotalName = 1272; // the name of the quotation's total in the environment

class EnvironmentTotalsNamesStory : public Story
{
protected:
    sheet::Workbook &environment() { return estimate().workbook(1); }
    void toBuildUpSheet()
    {
        click("ID_Feuilled'environnement");
        clickSheetTab(environment().sheetName(kBuildUpSheet));
        ASSERT_EQ(environment().currentSheet(), kBuildUpSheet);
    }
};

} // namespace

TEST_F(EnvironmentTotalsNamesStory, TheEnvironmentReadsTheNewTotalWithoutACalculation)
{
    startProgram();
    const QString path = masonsEstimate(QStringLiteral("Fondations.DEV"), 40);
    m_prompts->queueFile(path);
    click("ID_Open...");
    ASSERT_EQ(openWindows(), 1) << m_prompts->messageTexts().join('|').toStdString();
    click("ID_SommePR");
    ASSERT_TRUE(waitForWindow());
    // 3 x (10 + 2 x 40)
    ASSERT_EQ(pricesShown(QString()).value(0), QStringLiteral("270"));

    ASSERT_NO_FATAL_FAILURE(toBuildUpSheet());
    typeInto(30, 2, QLatin1Char('=') + msg(kTotalName));
    ASSERT_TRUE(waitForWindow());
    EXPECT_DOUBLE_EQ(environment().number(kBuildUpSheet, 30, 2), 270) << m_prompts->messageTexts().join('|').toStdString();

    // Twice the foundations on the tree sheet.
    click("ID_Gestionnairedeposte");
    const int foundations = rowOfTask(QStringLiteral("Fondations"));
    ASSERT_GT(foundations, 0);
    typeInto(foundations, TreeColumn::Quantity, QStringLiteral("2"));
    ASSERT_TRUE(waitForWindow());
    ASSERT_EQ(pricesShown(QString()).value(0), QStringLiteral("540"));

    ASSERT_NO_FATAL_FAILURE(toBuildUpSheet());
    EXPECT_DOUBLE_EQ(environment().number(kBuildUpSheet, 30, 2), 540);
    EXPECT_EQ(shown(30, 2).remove(QChar(0x202f)).remove(QChar(0xa0)).remove(QLatin1Char(' ')).section(QLatin1Char(','), 0, 0),
              QStringLiteral("540"));
    snapshot("environment-reads-the-new-total");

    const QString saved = dataFile(QStringLiteral("Fondations.DVZ"));
    ASSERT_NO_FATAL_FAILURE(saveCloseAndReopen(saved));
    ASSERT_NO_FATAL_FAILURE(toBuildUpSheet());
    ASSERT_TRUE(waitForWindow());
    EXPECT_DOUBLE_EQ(environment().number(kBuildUpSheet, 30, 2), 540);
}
