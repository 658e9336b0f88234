// An estimator lays out his own environment sheets. On the build-up sheet he
// inserts five cells in column B, which pushes its formulas down; a single
// cell, the totals sheet's fixed block and the hours sheet refuse an
// insertion, each with its word. He adds a page break before row 20 and a
// chart of his figures, cuts nothing from the hours sheet's descriptions,
// and, in the distribution mode, Delete on a kind's coefficient gives it back
// its share. Saved, closed and reopened, his layout is there.

#include "story.h"

#include "common/message_table.h"
#include "estimating/estimate/estimate_context.h"
#include "estimating/estimatewindow/poste.h"
#include "platform/sheet/workbook.h"
#include "platform/sheetview/sheet_view.h"

#include <QFile>
#include <QLabel>

using namespace kz;

namespace {

constexpr int kBuildUpSheet = 1, kTotalsSheet = 2, kHoursSheet = 3;

class EnvironmentSheetsStory : public Story
{
protected:
    sheet::Workbook &environment() { return estimate().workbook(1); }
    QString lastMessage() { return m_prompts->messageTexts().isEmpty() ? QString() : m_prompts->messageTexts().last(); }
    void toSheet(int sheetNumber)
    {
        clickSheetTab(environment().sheetName(sheetNumber));
        ASSERT_EQ(environment().currentSheet(), sheetNumber);
    }
    // What he sees of his layout, before and after reopening.
    void expectLayout()
    {
        EXPECT_TRUE(environment().formula(kBuildUpSheet, 5, 2).isEmpty()) << "B5 left empty by the insertion";
        EXPECT_TRUE(environment().formula(kBuildUpSheet, 10, 2).contains(QStringLiteral("C106")))
            << environment().formula(kBuildUpSheet, 10, 2).toStdString();
        const sheet::PageSetup setup = environment().pageSetup(kBuildUpSheet);
        EXPECT_EQ(setup.rowBreaks, std::vector<int>{20});
        ASSERT_EQ(environment().objects(kBuildUpSheet).size(), 1u);
        EXPECT_EQ(environment().objects(kBuildUpSheet).front().kind, sheet::DrawnObjectKind::Chart);
    }
};

} // namespace

TEST_F(EnvironmentSheetsStory, TheUsersSheetsTakeInsertionsPageBreaksAndChartsTheProgramsSheetsRefuseThem)
{
    startProgram();
    const QString path = newEstimate(QStringLiteral("Mise en page.DVZ"));
    ASSERT_EQ(openWindows(), 1) << m_prompts->messageTexts().join('|').toStdString();
    click("ID_Feuilled'environnement");
    ASSERT_EQ(window().TheWhereAmI(), View::E);
    toSheet(kBuildUpSheet);
    const QString supplies = environment().formula(kBuildUpSheet, 5, 2);
    ASSERT_FALSE(supplies.isEmpty());

    // Five cells of column B: the formulas below them move down.
    clickCell(5, 2);
    clickCell(9, 2, true);
    click("ID_Insérer");
    EXPECT_TRUE(environment().formula(kBuildUpSheet, 5, 2).isEmpty());
    EXPECT_EQ(environment().formula(kBuildUpSheet, 10, 2), supplies);
    EXPECT_FALSE(environment().format(kBuildUpSheet, 5, 2).locked) << "the inserted cells are his";
    // One cell says nothing of the way to shift: refused with a word.
    clickCell(30, 3);
    click("ID_Insérer");
    EXPECT_EQ(lastMessage(), msg(6150));

    // A page break before row 20, then a chart of B3:C12.
    clickRowHeading(20);
    click("ID_InsertPageBreak");
    clickCell(3, 1);
    clickCell(12, 2, true);
    const int before = int(m_prompts->messageTexts().size());
    click("ID_Chart");
    ASSERT_EQ(m_prompts->messageTexts().size(), before + 1);
    EXPECT_TRUE(lastMessage().startsWith(msg(5405)));
    // A chart of one column is refused.
    clickCell(3, 10);
    clickCell(12, 10, true);
    click("ID_Chart");
    EXPECT_EQ(lastMessage(), msg(5936));
    ASSERT_NO_FATAL_FAILURE(expectLayout());
    snapshot("sheets-1-build-up");

    // The totals sheet's fixed block and the program's sheets keep their layout.
    toSheet(kTotalsSheet);
    clickCell(11, 8);
    click("ID_Insérer");
    EXPECT_EQ(lastMessage(), msg(3137));
    toSheet(kHoursSheet);
    // The hint under the grid: a computed cell cannot be typed into, a rate shows what it holds.
    auto *hint = window().findChild<QLabel *>(QStringLiteral("Label5"));
    ASSERT_NE(hint, nullptr);
    clickCell(20, 23);
    EXPECT_FALSE(hint->isHidden());
    EXPECT_EQ(hint->text(), msg(2305));
    clickCell(20, 20);
    EXPECT_EQ(hint->text(), environment().text(kHoursSheet, 20, 20));
    clickCell(20, 2);
    EXPECT_TRUE(hint->isHidden()) << "a description is typed in place";
    click("ID_Insérer");
    EXPECT_EQ(lastMessage(), msg(3136));
    click("ID_Détruire");
    EXPECT_EQ(lastMessage(), msg(3155));
    click("ID_Cut");
    EXPECT_EQ(lastMessage(), msg(3408));

    // In the distribution mode, Delete on a kind's coefficient gives back its share.
    choose("ID_Mode", 1);
    ASSERT_EQ(estimate().window().PVMode, 1) << m_prompts->messageTexts().join('|').toStdString();
    toSheet(kHoursSheet);
    typeInto(57, 9, QStringLiteral("7"));
    EXPECT_DOUBLE_EQ(environment().number(kHoursSheet, 57, 9), 7);
    clickCell(57, 10);
    click("ID_Effacer");
    EXPECT_DOUBLE_EQ(environment().number(kHoursSheet, 57, 9), 100);
    EXPECT_TRUE(environment().formula(kHoursSheet, 57, 10).startsWith(QStringLiteral("IF(C57<>0,K57/C57,")))
        << environment().formula(kHoursSheet, 57, 10).toStdString();
    snapshot("sheets-2-hours-mode-1");

    click("ID_Save");
    click("ID_Fermerdevis");
    ASSERT_EQ(openWindows(), 0) << m_prompts->messageTexts().join('|').toStdString();
    m_prompts->queueFile(path);
    click("ID_Open...");
    ASSERT_EQ(openWindows(), 1) << m_prompts->messageTexts().join('|').toStdString();
    click("ID_Feuilled'environnement");
    ASSERT_NO_FATAL_FAILURE(expectLayout());
    EXPECT_DOUBLE_EQ(environment().number(kHoursSheet, 57, 9), 100);
    toSheet(kBuildUpSheet);
    snapshot("sheets-3-reopened");
}
