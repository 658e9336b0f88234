// A contractor turns his estimate into a work-tracking statement: from the
// task manager he chooses the conversion, confirms, keeps the lines without
// quantity and names the new file. The quantities move into the tracking
// column and the estimate under its former name stays as it was; saved,
// closed and reopened, the statement holds the moved quantities and turns
// back into an estimate under a third name.

#include "story.h"

#include "common/message_table.h"
#include "estimating/estimate/estimate_context.h"
#include "estimating/estimate/quotation_layout.h"
#include "estimating/estimatewindow/poste.h"
#include "estimating/minute/line_edit.h"
#include "estimating/minute/minute_grid.h"
#include "estimating/minutecolumns/minute_column_descriptor.h"
#include "platform/sheet/workbook.h"

#include <QCheckBox>
#include <QFile>
#include <QLineEdit>
#include <QTest>

using namespace kz;

namespace {

constexpr int kTracking = MinuteField::FirstAddedField + 2;

class WorkTrackingStory : public Story
{
protected:
    // The tracking column of the user's layout: an added column titled for it, shown.
    void showTrackingColumn()
    {
        MinuteColumnDescriptor &column = columnLayouts(window().estimate()).MinuteColumns[size_t(kTracking)];
        column.ShownFieldName = msg(7461);
        column.PositionOfField = 40;
        column.Width = 900;
    }
    QList<QStringList> linesOf(const QString &archive)
    {
        return archiveRows(archive, QStringLiteral("SELECT Description, Quantity, %1 FROM Minute WHERE LineNumber > 0 "
                                                   "ORDER BY TaskIndex, LineNumber")
                                        .arg(minuteFieldName(kTracking)));
    }
};

} // namespace

TEST_F(WorkTrackingStory, AnEstimateBecomesAWorkTrackingStatementUnderANewNameAndBack)
{
    startProgram();
    const QString path = estimateFile(QStringLiteral("Chantier.DEV"),
                                      {{"0100000000000000", 0, ""}, {"0101000000000000", 1, "Dallage"}}, "m2", true);
    addMinuteLines(path, {{"0101000000000000", 0, "", "", 0, 0},
                          {"0101000000000000", 1, "Dalle béton", "", 12, 80},
                          {"0101000000000000", 2, "Joint", "", 0, 5}});
    m_prompts->queueFile(path);
    click("ID_Open...");
    ASSERT_EQ(openWindows(), 1) << m_prompts->messageTexts().join('|').toStdString();
    // A computed cell of the build-up sheet, frozen and locked for the statement.
    click("ID_Feuilled'environnement");
    ASSERT_EQ(window().TheWhereAmI(), View::E);
    sheet::Workbook &environment = window().estimate().workbook(1);
    clickSheetTab(environment.sheetName(1));
    typeInto(40, 2, QStringLiteral("=6*7"));
    ASSERT_EQ(environment.formula(1, 40, 2), QStringLiteral("6*7")) << m_prompts->messageTexts().join('|').toStdString();
    inNextModalWindow(
        [](QWidget &dialog) {
            dialog.findChild<QLineEdit *>(QStringLiteral("area1"))->setText(QStringLiteral("b40"));
            dialog.findChild<QCheckBox *>(QStringLiteral("lock1"))->setChecked(true);
            QTest::keyClick(&dialog, Qt::Key_Return);
        },
        "kz::FreezeAreaDialog");
    click("ID_FrozenArea");
    click("ID_Gestionnairedeposte");
    click("ID_Save");
    const QString original = dataFile(QStringLiteral("Chantier.DVZ"));
    ASSERT_TRUE(QFile::exists(original));

    // Without a tracking column the conversion says so and changes nothing.
    const qsizetype told = m_prompts->messageTexts().size();
    click("ID_TransformTracking");
    ASSERT_EQ(m_prompts->messageTexts().size(), told + 1);
    EXPECT_TRUE(m_prompts->messageTexts().last().startsWith(msg(7464))) << m_prompts->messageTexts().last().toStdString();

    showTrackingColumn();
    m_prompts->queueAnswer(MessageAnswer::Yes); // confirmed
    m_prompts->queueAnswer(MessageAnswer::Yes); // the lines without quantity stay
    const QString statement = dataFile(QStringLiteral("Situation 1.dvz"));
    m_prompts->queueFile(statement);
    click("ID_TransformTracking");
    ASSERT_TRUE(QFile::exists(statement)) << m_prompts->messageTexts().join('|').toStdString();
    EXPECT_EQ(window().estimate().document().NeedToSave, 0) << "the statement is saved";
    EXPECT_FALSE(toolEnabled("ID_TransformTracking"));
    EXPECT_TRUE(toolEnabled("ID_TransformEstimate"));
    snapshot("tracking-1-statement");

    click("ID_Fermerdevis");
    ASSERT_EQ(openWindows(), 0);
    EXPECT_EQ(linesOf(original), (QList<QStringList>{{"Dalle béton", "12", "0"}, {"Joint", "0", "0"}}))
        << "the estimate under its former name is as it was";
    EXPECT_EQ(linesOf(statement), (QList<QStringList>{{"Dalle béton", "0", "12"}, {"Joint", "0", "0"}}));

    // Reopened, it is still a statement, its frozen cell a locked value, and
    // turns back into an estimate.
    m_prompts->queueFile(statement);
    click("ID_Open...");
    ASSERT_EQ(openWindows(), 1);
    EXPECT_TRUE(toolEnabled("ID_TransformEstimate"));
    click("ID_Feuilled'environnement");
    {
        const sheet::Workbook &frozen = window().estimate().workbook(1);
        EXPECT_TRUE(frozen.formula(1, 40, 2).isEmpty()) << "the formula became its value";
        EXPECT_DOUBLE_EQ(frozen.number(1, 40, 2), 42);
        EXPECT_TRUE(frozen.format(1, 40, 2).locked);
    }
    click("ID_Gestionnairedeposte");
    showTrackingColumn();
    m_prompts->queueAnswer(MessageAnswer::Yes);
    const QString back = dataFile(QStringLiteral("Chantier bis.dvz"));
    m_prompts->queueFile(back);
    click("ID_TransformEstimate");
    ASSERT_TRUE(QFile::exists(back)) << m_prompts->messageTexts().join('|').toStdString();
    EXPECT_TRUE(toolEnabled("ID_TransformTracking"));
    click("ID_Fermerdevis");
    EXPECT_EQ(linesOf(back), (QList<QStringList>{{"Dalle béton", "12", "0"}, {"Joint", "0", "0"}}));
}

// In the statement the contractor brings every line to its full quantity
// from the task manager, then puts the lines of one minute back to nothing
// from that minute. Saved, closed and reopened, the statement holds them.
TEST_F(WorkTrackingStory, TheLinesOfAStatementReachTheirFullOrZeroProgress)
{
    startProgram();
    const QString path = estimateFile(QStringLiteral("Chantier.DEV"),
                                      {{"0100000000000000", 0, ""},
                                       {"0101000000000000", 1, "Dallage"},
                                       {"0102000000000000", 2, "Murs"}},
                                      "m2", true);
    addMinuteLines(path, {{"0101000000000000", 0, "", "", 0, 0},
                          {"0101000000000000", 1, "Dalle béton", "", 12, 80},
                          {"0102000000000000", 0, "", "", 0, 0},
                          {"0102000000000000", 1, "Parpaings", "", 30, 20}});
    m_prompts->queueFile(path);
    click("ID_Open...");
    ASSERT_EQ(openWindows(), 1) << m_prompts->messageTexts().join('|').toStdString();
    click("ID_Save");

    showTrackingColumn();
    m_prompts->queueAnswer(MessageAnswer::Yes);
    m_prompts->queueAnswer(MessageAnswer::Yes);
    const QString statement = dataFile(QStringLiteral("Situation 1.dvz"));
    m_prompts->queueFile(statement);
    click("ID_TransformTracking");
    ASSERT_TRUE(QFile::exists(statement)) << m_prompts->messageTexts().join('|').toStdString();
    EXPECT_TRUE(toolEnabled("ID_Reach100"));

    // Refused, then accepted: every line of the estimate at its full quantity.
    m_prompts->queueAnswer(MessageAnswer::No);
    click("ID_Reach100");
    m_prompts->queueAnswer(MessageAnswer::Yes);
    click("ID_Reach100");
    click("ID_SommePR");
    EXPECT_DOUBLE_EQ(estimate().quotation().number(kTreeSheet, rowOfTask(QStringLiteral("Murs")), TreeColumn::TotalPrice),
                     600);

    // In the minute of "Murs": its lines only, back to nothing.
    clickTask(QStringLiteral("Murs"));
    click("ID_Minutes");
    m_prompts->queueAnswer(MessageAnswer::Yes);
    click("ID_Reach0");
    snapshot("tracking-2-zero-progress");
    click("ID_Save");
    click("ID_Fermerdevis");
    ASSERT_EQ(openWindows(), 0);
    EXPECT_EQ(linesOf(statement), (QList<QStringList>{{"Dalle béton", "12", "12"}, {"Parpaings", "0", "30"}}))
        << m_prompts->messageTexts().join('|').toStdString();

    m_prompts->queueFile(statement);
    click("ID_Open...");
    ASSERT_EQ(openWindows(), 1);
    // Without the tracking column in sight nothing changes, and the user is told.
    m_prompts->clear();
    click("ID_Reach0");
    EXPECT_TRUE(m_prompts->messageTexts().value(0).startsWith(msg(7464))) << m_prompts->messageTexts().join('|').toStdString();
    click("ID_SommePR");
    EXPECT_DOUBLE_EQ(estimate().quotation().number(kTreeSheet, rowOfTask(QStringLiteral("Dallage")),
                                                   TreeColumn::TotalPrice),
                     960);
    EXPECT_DOUBLE_EQ(estimate().quotation().number(kTreeSheet, rowOfTask(QStringLiteral("Murs")), TreeColumn::TotalPrice),
                     0);
}
