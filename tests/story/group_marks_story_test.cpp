// A contractor has his estimate mark the groups he takes from his library
// ("Conserver les quantités des groupes" in the estimate's options) and
// rounds in the minutes. A partition group goes into the minute: its own
// line, in bold, opens a group whose lines follow it; shown grouped, the
// group's line carries the group's totals and its lines are folded away;
// the calculation prices the group as a whole; the printed minute shows the
// group's line alone. Saved, closed and reopened, the marks are in the file
// and the totals are the same.

#include "story.h"

#include "common/folders.h"
#include "common/message_table.h"
#include "common/number_text.h"
#include "common/scripted_prompts.h"
#include "estimating/estimate/estimate_context.h"
#include "estimating/estimatewindow/minute_view.h"
#include "estimating/estimatewindow/poste.h"
#include "common/workbook_files.h"
#include "common/pricedb/windows/list_group_matrix.h"
#include "estimating/minute/minute_grid.h"
#include "estimating/minute/minute_print.h"
#include "estimating/minute/minute_state.h"
#include "platform/db/database.h"
#include "platform/sheet/workbook.h"
#include "tests/support/article_databases.h"
#include "tests/support/group_databases.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTest>

namespace kz {
namespace {

class GroupMarksStory : public Story
{
protected:
    QString partitionsEstimate()
    {
        const QString path = estimateFile(QStringLiteral("Maison Martin.DEV"),
                                          {{"0100000000000000", 0, ""}, {"0101000000000000", 1, "Cloisons"}}, "u", true);
        addMinuteLines(path, {{"0101000000000000", 0, "", "", 0, 0},
                              {"0101000000000000", 1, "Dépose cloison existante", "DEP", 1, 150}});
        return path;
    }
    void libraries(bool locked = false)
    {
        PathTable[1] = dataFile(QStringLiteral("Bases/"));
        QDir().mkpath(PathTable.value(1));
        makeArticleDatabase(PathTable.value(1), QStringLiteral("Tarif.KZB"),
                            {{"Rail 48", "R48", "PL", "", "Placo", 3.1, "ml"},
                             {"Montant 48", "M48", "PL", "", "Placo", 4.2, "ml"},
                             {"Plaque BA13", "BA13", "PL", "", "Placo", 6.9, "m²"}});
        makeGroupDatabase(PathTable.value(1), QStringLiteral("Cloisons.GRP"),
                          {{QStringLiteral("Cloison 72/48"), QStringLiteral("CL72"), QStringLiteral("m²"), 38.5,
                            {{QStringLiteral("Rail 48"), QStringLiteral("R48"), 1.05, QStringLiteral("Tarif.KZB")},
                             {QStringLiteral("Montant 48"), QStringLiteral("M48"), 2.1, QStringLiteral("Tarif.KZB")},
                             {QStringLiteral("Plaque BA13"), QStringLiteral("BA13"), 2, QStringLiteral("Tarif.KZB")}},
                            locked}});
    }
    // Twelve square metres of "Cloison 72/48" inserted by the library's tool,
    // in front of the demolition line of the minute.
    void insertTwelveMetresOfPartition()
    {
        if (window().TheWhereAmI() != View::M)
            click("ID_Minutes");
        clickCell(minuteRowShowing(QStringLiteral("Dépose cloison existante")), 2);
        ListGroupMatrix &browser = openGroupLibrary(1, QStringLiteral("Cloisons.GRP"));
        selectGroup(browser, QStringLiteral("Cloison 72/48"));
        QTest::keyClick(&browser.groupList(), Qt::Key_1, Qt::ControlModifier);
        QTest::keyClick(&browser.groupList(), Qt::Key_2, Qt::ControlModifier);
        clickTool(browser, "ID_InsertGroup");
        settle();
        ASSERT_TRUE(waitForWindow());
        browser.close();
        settle();
    }
    // Description and FreeField of the lines of the task, in order.
    static QList<QStringList> marksIn(db::Database &database)
    {
        QList<QStringList> rows;
        db::Recordset lines = database.openRecordset(
            QStringLiteral("SELECT Description, FreeField FROM Minute WHERE TaskIndex = '0101000000000000' "
                           "AND LineNumber > 0 ORDER BY LineNumber"),
            {}, db::RecordsetType::Snapshot);
        for (; !lines.eof(); lines.moveNext())
            rows << QStringList{lines.value(0).toString(), lines.value(1).toString().trimmed().isEmpty()
                                                               ? QString()
                                                               : lines.value(1).toString().leftJustified(6).left(6)};
        return rows;
    }
    // The minute rows the user sees (not folded away), by description.
    QStringList visibleLines()
    {
        QStringList rows;
        const sheet::Workbook &book = estimate().workbook(kMinuteWorkbook);
        const int text = columnHeaded(msg(4441));
        for (int row = 1; row < 60; ++row) {
            const QString description = shown(row, text);
            if (description.startsWith(QStringLiteral("Total de la minute")))
                break;
            if (!description.isEmpty() && !book.isRowHidden(kMinuteSheet, row))
                rows << description;
        }
        return rows;
    }
    double number(int row, const QString &caption) { return TextToDouble(shown(row, columnHeaded(caption))); }
};

TEST_F(GroupMarksStory, AMarkedGroupShowsGroupedIsPricedWholePrintsAsOneLineAndComesBackFromTheFile)
{
    startProgram();
    libraries();
    const QString path = partitionsEstimate();
    ASSERT_NO_FATAL_FAILURE(openMinuteOf(path, QStringLiteral("Cloisons")));
    ASSERT_NO_FATAL_FAILURE(inEstimateOptions("ID_OPTData", [](QWidget &dialog) {
        auto *marks = dialog.findChild<QCheckBox *>(QStringLiteral("SSCheck11"));
        ASSERT_NE(marks, nullptr);
        ASSERT_TRUE(marks->isEnabled());
        EXPECT_EQ(marks->text(), msg(6209));
        QTest::mouseClick(marks, Qt::LeftButton, {}, QPoint(6, marks->height() / 2));
    }));
    ASSERT_NO_FATAL_FAILURE(inEstimateOptions("ID_OPTMethod", [](QWidget &dialog) {
        auto *inMinutes = dialog.findChild<QRadioButton *>(QStringLiteral("Option4_1"));
        ASSERT_NE(inMinutes, nullptr);
        QTest::mouseClick(inMinutes, Qt::LeftButton, {}, QPoint(6, inMinutes->height() / 2));
    }));
    ASSERT_TRUE(qint64(estimate().document().options.number(QStringLiteral("NewData_Options"))) & 0x10);

    // Twelve square metres of partition, in front of the demolition.
    ASSERT_NO_FATAL_FAILURE(insertTwelveMetresOfPartition());

    // The group's own line opens the group, in bold; its lines follow it;
    // the demolition stays outside.
    const QList<QStringList> marked = {{"Cloison 72/48", "  F  X"},
                                       {"Rail 48", "  G   "},
                                       {"Montant 48", "  G   "},
                                       {"Plaque BA13", "  G   "},
                                       {"Dépose cloison existante", ""}};
    EXPECT_EQ(marksIn(estimate().WPRObject()), marked) << m_prompts->messageTexts().join('|').toStdString();
    const int head = minuteRowShowing(QStringLiteral("Cloison 72/48"));
    ASSERT_GT(head, 0);
    EXPECT_TRUE(estimate().workbook(kMinuteWorkbook).format(kMinuteSheet, head, columnHeaded(msg(4441))).bold);
    EXPECT_EQ(visibleLines().size(), 5);
    snapshot("group_marks_inserted");

    // Shown grouped: the group's line alone, with the group's totals
    // (12,6 × 3,1 + 25,2 × 4,2 + 24 × 6,9 = 310,5 of supplies).
    click("ID_Masquerledétaildesgroupes");
    ASSERT_TRUE(waitForWindow());
    EXPECT_EQ(visibleLines(), (QStringList{"Cloison 72/48", "Dépose cloison existante"}));
    const int grouped = minuteRowShowing(QStringLiteral("Cloison 72/48"));
    EXPECT_EQ(shown(grouped, columnHeaded(msg(5487))), QStringLiteral("25,88")) << "310,5 / 12 as the group's unit price";
    snapshot("group_marks_grouped");

    // Grouping or separating lines for print while they are shown grouped:
    // he is asked whether to show every line. "Non" leaves everything as it
    // is; "Oui" shows every line. Neither groups nor separates a line.
    for (const char *tool : {"ID_Grouperàl'impression", "ID_Sépareràl'impression"}) {
        ASSERT_TRUE(toolEnabled(tool)) << tool;
        const int asked = int(m_prompts->messageTexts().size());
        m_prompts->queueAnswer(MessageAnswer::No);
        click(tool);
        ASSERT_EQ(int(m_prompts->messageTexts().size()), asked + 1) << tool;
        EXPECT_EQ(m_prompts->messageTexts().last(), msg(2044) + QStringLiteral("\r\r") + msg(2043));
        EXPECT_EQ(visibleLines(), (QStringList{"Cloison 72/48", "Dépose cloison existante"})) << tool;
        EXPECT_EQ(marksIn(estimate().WPRObject()), marked) << tool;
    }
    m_prompts->queueAnswer(MessageAnswer::Yes);
    click("ID_Sépareràl'impression");
    ASSERT_TRUE(waitForWindow());
    EXPECT_EQ(visibleLines().size(), 5);
    EXPECT_FALSE(toolPressed("ID_Masquerledétaildesgroupes"));
    EXPECT_EQ(marksIn(estimate().WPRObject()), marked);
    click("ID_Masquerledétaildesgroupes");
    ASSERT_TRUE(waitForWindow());
    ASSERT_EQ(visibleLines(), (QStringList{"Cloison 72/48", "Dépose cloison existante"}));

    // Priced as a whole: 310,5 / 12 rounded to 25,88 a square metre, 150 for the demolition.
    click("ID_SommePV");
    ASSERT_TRUE(waitForWindow());
    click("ID_Gestionnairedeposte");
    ASSERT_TRUE(waitForWindow());
    const QStringList prices = pricesShown(QStringLiteral("Cloisons"));
    EXPECT_EQ(prices.value(2), QStringLiteral("460.56")) << prices.join('|').toStdString();

    // Back in the minute, the group is still shown folded.
    clickTask(QStringLiteral("Cloisons"));
    click("ID_Minutes");
    ASSERT_TRUE(waitForWindow());
    ASSERT_EQ(window().TheWhereAmI(), View::M);
    clickCell(minuteRowShowing(QStringLiteral("Dépose cloison existante")), columnHeaded(msg(4441)));

    // Printed, still grouped: the group's line stands for its lines.
    EXPECT_EQ(visibleLines(), (QStringList{"Cloison 72/48", "Dépose cloison existante"}));
    QStringList printed;
    inNextModalWindow([&](QWidget &orientation) {
        inNextModalWindow(
            [&](QWidget &dialog) {
                const sheet::Workbook &sheet = bufferWorkbook(1);
                for (int row = 2; row <= sheet.lastRow(1); ++row)
                    for (int column = 1; column <= sheet.lastColumn(1); ++column)
                        if (sheet.text(1, row, column).contains(QLatin1Char(' ')) && !sheet.isRowHidden(1, row)) {
                            printed << sheet.text(1, row, column);
                            break;
                        }
                QTest::keyClick(&dialog, Qt::Key_Escape);
            },
            "QPrintDialog");
        for (QPushButton *button : orientation.findChildren<QPushButton *>())
            if (button->isDefault())
                QTest::mouseClick(button, Qt::LeftButton);
    }, "kz::PortraitLanscape");
    click("ID_Imprimer");
    EXPECT_TRUE(printed.contains(QStringLiteral("Cloison 72/48"))) << printed.join('/').toStdString();
    EXPECT_FALSE(printed.contains(QStringLiteral("Plaque BA13"))) << printed.join('/').toStdString();

    // Saved, closed, reopened: the marks are in the file, the totals the same.
    click("ID_Save");
    click("ID_Fermerdevis");
    ASSERT_EQ(openWindows(), 0) << m_prompts->messageTexts().join('|').toStdString();
    const QString archive = dataFile(QStringLiteral("Maison Martin.DVZ"));
    QList<QStringList> stored = archiveRows(archive, QStringLiteral("SELECT Description, FreeField FROM Minute WHERE "
                                                                     "LineNumber > 0 ORDER BY LineNumber"));
    for (QStringList &row : stored)
        row[1] = row[1] == QLatin1String("Null") || row[1].trimmed().isEmpty() ? QString() : row[1].leftJustified(6).left(6);
    EXPECT_EQ(stored, marked);
    ASSERT_NO_FATAL_FAILURE(openMinuteOf(archive, QStringLiteral("Cloisons")));
    EXPECT_EQ(marksIn(estimate().WPRObject()), marked);
    click("ID_SommePV");
    ASSERT_TRUE(waitForWindow());
    click("ID_Gestionnairedeposte");
    ASSERT_TRUE(waitForWindow());
    EXPECT_EQ(pricesShown(QStringLiteral("Cloisons")).value(2), QStringLiteral("460.56"));
}

// A locked group, with group changes locked in the estimate: the group's
// lines cannot be changed one by one, its own quantity can, and takes them
// along.
TEST_F(GroupMarksStory, ALockedGroupKeepsItsLinesAndFollowsItsOwnQuantity)
{
    startProgram();
    libraries(true);
    ASSERT_NO_FATAL_FAILURE(openMinuteOf(partitionsEstimate(), QStringLiteral("Cloisons")));
    ASSERT_NO_FATAL_FAILURE(inEstimateOptions("ID_OPTData", [](QWidget &dialog) {
        auto *marks = dialog.findChild<QCheckBox *>(QStringLiteral("SSCheck11"));
        ASSERT_NE(marks, nullptr);
        QTest::mouseClick(marks, Qt::LeftButton, {}, QPoint(6, marks->height() / 2));
    }));
    // Group changes locked (no password set yet).
    ASSERT_NO_FATAL_FAILURE(inEstimateOptions("ID_OPTSafety", [](QWidget &dialog) { clickButton(dialog, "Command4_8"); }));
    ASSERT_EQ(minuteGridState(estimate()).GroupChangeIsLocked, -1) << m_prompts->messageTexts().join('|').toStdString();

    ASSERT_NO_FATAL_FAILURE(insertTwelveMetresOfPartition());
    // The group's line opens the block ("V"), its lines continue it ("U").
    EXPECT_EQ(marksIn(estimate().WPRObject()), (QList<QStringList>{{"Cloison 72/48", "  FV X"},
                                                                   {"Rail 48", "  GU  "},
                                                                   {"Montant 48", "  GU  "},
                                                                   {"Plaque BA13", "  GU  "},
                                                                   {"Dépose cloison existante", ""}}))
        << m_prompts->messageTexts().join('|').toStdString();

    // A line of the group refuses a quantity; the group's own quantity takes it and its lines follow.
    const int quantity = columnHeaded(QStringLiteral("Quantité"));
    const int plate = minuteRowShowing(QStringLiteral("Plaque BA13"));
    typeInto(plate, quantity, QStringLiteral("99"));
    ASSERT_TRUE(waitForWindow());
    EXPECT_EQ(TextToDouble(shown(minuteRowShowing(QStringLiteral("Plaque BA13")), quantity)), 24.0);
    typeInto(minuteRowShowing(QStringLiteral("Cloison 72/48")), quantity, QStringLiteral("24"));
    ASSERT_TRUE(waitForWindow());
    EXPECT_EQ(TextToDouble(shown(minuteRowShowing(QStringLiteral("Cloison 72/48")), quantity)), 24.0);
    EXPECT_EQ(TextToDouble(shown(minuteRowShowing(QStringLiteral("Plaque BA13")), quantity)), 48.0)
        << m_prompts->messageTexts().join('|').toStdString();
    EXPECT_EQ(TextToDouble(shown(minuteRowShowing(QStringLiteral("Rail 48")), quantity)), 25.2);
}

} // namespace
} // namespace kz
