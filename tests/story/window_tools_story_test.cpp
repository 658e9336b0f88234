// The estimate window's tools among themselves: a contractor who started to
// link a task and then uses another tool has left the link pick, so his next
// click on the sheet is a plain click; in a minute he hides the lines he
// has not given a quantity yet and shows them again; and a tool of a part
// of the suite that this version does not hold names that part.

#include "story.h"

#include "common/command_not_available.h"
#include "common/message_table.h"
#include "estimating/commandbar/command_dispatcher.h"
#include "estimating/commandbar/later_parts.h"
#include "estimating/estimate/estimate_context.h"
#include "estimating/estimate/interface_state.h"
#include "estimating/estimatewindow/poste.h"
#include "estimating/estimate/quotation_layout.h"
#include "estimating/startup/main_command_bar.h"
#include "estimating/startup/rorev.h"
#include "platform/bar/command_bar.h"
#include "platform/sheet/workbook.h"
#include "estimating/minute/minute_grid.h"
#include "platform/sheetview/sheet_view.h"

using namespace kz;

namespace {

constexpr int kDescription = 4441;

class WindowToolsStory : public Story
{
protected:
    QString finishingsEstimate()
    {
        return estimateFile(QStringLiteral("Finitions.DEV"), {{"0100000000000000", 0, ""},
                                                              {"0101000000000000", 1, "B"},
                                                              {"0101010000000000", 2, "B.1 Plâtrerie"},
                                                              {"0101020000000000", 3, "B.2 Peinture"},
                                                              {"0101030000000000", 4, "B.3 Sols"}});
    }
    QString lastMessage() { return m_prompts->messageTexts().value(m_prompts->messageTexts().size() - 1); }
};

} // namespace

TEST_F(WindowToolsStory, AnotherToolEndsThePickOfATaskToLink)
{
    startProgram();
    const QString path = finishingsEstimate();
    m_prompts->queueFile(path);
    click("ID_Open...");
    ASSERT_EQ(openWindows(), 1) << m_prompts->messageTexts().join('|').toStdString();
    ASSERT_TRUE(waitForWindow());

    // He starts to link the painting, then changes his mind and calculates.
    clickCell(rowOfTask(QStringLiteral("B.2 Peinture")), TreeColumn::Label);
    ASSERT_TRUE(toolEnabled("ID_LinkThisTask"));
    click("ID_LinkThisTask");
    ASSERT_EQ(estimate().window().CurrentlyLinking, -1);
    click("ID_SommePV");
    ASSERT_TRUE(waitForWindow());
    EXPECT_EQ(estimate().window().CurrentlyLinking, 0);

    // His next click on the floors only selects them: no question, no link.
    const int asked = int(m_prompts->messageTexts().size());
    clickCell(rowOfTask(QStringLiteral("B.3 Sols")), TreeColumn::Label);
    ASSERT_TRUE(waitForWindow());
    EXPECT_EQ(int(m_prompts->messageTexts().size()), asked) << lastMessage().toStdString();
    EXPECT_EQ(selectedTask().trimmed(), QStringLiteral("B.3 Sols"));

    // Saved, the estimate becomes an archive of the same name.
    ASSERT_NO_FATAL_FAILURE(saveCloseAndReopen(dataFile(QStringLiteral("Finitions.DVZ"))));
    ASSERT_TRUE(waitForWindow());
    const sheet::Workbook &book = *grid().workbook();
    EXPECT_EQ(book.number(kTreeSheet, rowOfTask(QStringLiteral("B.2 Peinture")), TreeColumn::LinkGroup), 0);
    EXPECT_EQ(book.number(kTreeSheet, rowOfTask(QStringLiteral("B.3 Sols")), TreeColumn::LinkGroup), 0);
}

TEST_F(WindowToolsStory, AToolOfALaterPartNamesThatPart)
{
    startProgram();
    const QString path = finishingsEstimate();
    m_prompts->queueFile(path);
    click("ID_Open...");
    ASSERT_EQ(openWindows(), 1);
    ASSERT_TRUE(waitForWindow());
    const struct
    {
        const char *tool;
        LaterPart part;
    } cases[] = {
        // (the report generator, the follow-up and the price-library programs have their own stories now)
        {"ID_MiseAjourWEB...", LaterPart::InternetDownloads},
        {"ID_SpecMsWord", LaterPart::WordDocuments},
    };
    for (const auto &c : cases) {
        const bar::Tool *tool = program().commandBar().bar().tool(QString::fromUtf8(c.tool));
        ASSERT_NE(tool, nullptr) << c.tool;
        if (!tool->isEnabled() || !tool->isVisible())
            continue;
        const int before = int(m_prompts->messageTexts().size());
        click(c.tool);
        ASSERT_EQ(int(m_prompts->messageTexts().size()), before + 1) << c.tool;
        EXPECT_TRUE(lastMessage().contains(laterPartName(c.part))) << lastMessage().toStdString();
        EXPECT_TRUE(lastMessage().contains(plainCaption(tool->caption().isEmpty() ? tool->toolTip() : tool->caption())))
            << lastMessage().toStdString();
    }
}

TEST_F(WindowToolsStory, LinesWithoutQuantityHideAndComeBackWithTheirTool)
{
    startProgram();
    const QString path = estimateFile(QStringLiteral("Salle de bains.DEV"),
                                      {{"0100000000000000", 0, ""}, {"0101000000000000", 1, "Salle de bains"}});
    addMinuteLines(path, {{"0101000000000000", 0, "", "", 0, 0},
                          {"0101000000000000", 1, "Faïence murale", "FAI", 12, 35},
                          {"0101000000000000", 2, "Plinthes à chiffrer", "PLI", 0, 9},
                          {"0101000000000000", 3, "Joints", "JNT", 2, 6}});
    ASSERT_NO_FATAL_FAILURE(openMinuteOf(path, QStringLiteral("Salle de bains")));
    ASSERT_EQ(window().TheWhereAmI(), View::M);
    const sheet::Workbook &book = *grid().workbook();
    auto hidden = [&](const char *description) {
        const int row = minuteRowShowing(QString::fromUtf8(description));
        return row > 0 && book.isRowHidden(book.currentSheet(), row);
    };
    ASSERT_GT(minuteRowShowing(QStringLiteral("Plinthes à chiffrer")), 0);
    ASSERT_TRUE(toolEnabled("ID_HideNonQtyRows"));
    EXPECT_FALSE(toolPressed("ID_HideNonQtyRows"));

    click("ID_HideNonQtyRows");
    ASSERT_TRUE(waitUntil([&] { return hidden("Plinthes à chiffrer"); }))
        << m_prompts->messageTexts().join('|').toStdString();
    EXPECT_TRUE(toolPressed("ID_HideNonQtyRows"));
    EXPECT_FALSE(hidden("Faïence murale"));
    EXPECT_FALSE(hidden("Joints"));
    EXPECT_EQ(minuteGridState(estimate()).HideNonQtyRows, -1);
    snapshot("lines-without-quantity-hidden");

    click("ID_HideNonQtyRows");
    ASSERT_TRUE(waitUntil([&] { return !hidden("Plinthes à chiffrer"); }));
    EXPECT_FALSE(toolPressed("ID_HideNonQtyRows"));
    EXPECT_EQ(minuteGridState(estimate()).HideNonQtyRows, 0);

    // Hidden again, then another view and back to the minute: every line
    // shows again and the tool is released.
    click("ID_HideNonQtyRows");
    ASSERT_TRUE(waitUntil([&] { return hidden("Plinthes à chiffrer"); }));
    showView("ID_Gestionnairedeposte");
    showView("ID_Minutes");
    ASSERT_TRUE(waitForWindow());
    ASSERT_EQ(window().TheWhereAmI(), View::M);
    ASSERT_GT(minuteRowShowing(QStringLiteral("Plinthes à chiffrer")), 0);
    EXPECT_FALSE(hidden("Plinthes à chiffrer"));
    EXPECT_FALSE(toolPressed("ID_HideNonQtyRows"));
    EXPECT_EQ(minuteGridState(estimate()).HideNonQtyRows, 0);

    // "Effacer" on one cell of a line empties it, as the Delete key does.
    const int joints = minuteRowShowing(QStringLiteral("Joints"));
    ASSERT_GT(joints, 0);
    const int description = columnHeaded(msg(kDescription));
    ASSERT_GT(description, 0);
    clickCell(joints, description);
    ASSERT_TRUE(toolEnabled("ID_Effacer"));
    click("ID_Effacer");
    EXPECT_TRUE(waitUntil([&] { return shown(joints, description).isEmpty(); }))
        << shown(joints, description).toStdString();
    EXPECT_EQ(minuteRowShowing(QStringLiteral("Faïence murale")) + 2, joints);

    // Saved and opened again, the line is there without its text.
    ASSERT_NO_FATAL_FAILURE(saveCloseAndReopen(dataFile(QStringLiteral("Salle de bains.DVZ"))));
    EXPECT_EQ(archiveRows(dataFile(QStringLiteral("Salle de bains.DVZ")),
                          QStringLiteral("SELECT Description, Quantity FROM Minute WHERE LineNumber = 3")),
              (QList<QStringList>{{"", "2"}}));
}
