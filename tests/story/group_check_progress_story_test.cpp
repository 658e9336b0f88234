// A contractor checks every group of a library of 500 walls against the
// price list their lines name. A panel shows the group being checked and a
// stop button; he stops after a few groups: the group under way is finished,
// the report says where the check stopped and, nothing being wrong, he is
// told the check was stopped. When the report cannot be written he is told
// so, and no report is opened.

#include "story.h"

#include "common/folders.h"
#include "common/message_table.h"
#include "common/scripted_prompts.h"
#include "common/pricedb/windows/list_group_matrix.h"
#include "tests/support/article_databases.h"
#include "tests/support/group_databases.h"

#include <QDir>
#include <QFile>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QTest>
#include <QTimer>

namespace kz {
namespace {

constexpr int kGroups = 500;

class GroupCheckProgressStory : public Story
{
protected:
    ListGroupMatrix &wallsLibrary()
    {
        PathTable[1] = dataFile(QStringLiteral("Bases/"));
        QDir().mkpath(PathTable.value(1));
        makeArticleDatabase(PathTable.value(1), QStringLiteral("Tarif.KZB"),
                            {{"Parpaing 20", "P20", "GO", "", "Béton SA", 1.6, "u"}});
        QList<GroupFixture> groups;
        for (int n = 0; n < kGroups; ++n)
            groups << GroupFixture{QStringLiteral("Mur %1").arg(n, 3, 10, QLatin1Char('0')),
                                   QStringLiteral("M%1").arg(n, 3, 10, QLatin1Char('0')),
                                   QStringLiteral("m²"),
                                   0,
                                   {{QStringLiteral("Parpaing 20"), QStringLiteral("P20"), 10, QStringLiteral("Tarif.KZB")}}};
        makeGroupDatabase(PathTable.value(1), QStringLiteral("Murs.GRP"), groups);
        return openGroupLibrary(1, QStringLiteral("Murs.GRP"));
    }
};

TEST_F(GroupCheckProgressStory, TheCheckOfEveryGroupShowsItsProgressAndStopsWhenAsked)
{
    startProgram();
    newEstimate(QStringLiteral("Contrôle.DVZ"));
    ListGroupMatrix &browser = wallsLibrary();
    OpenedFiles opened;

    // Watching the panel as the check runs; stop pressed once five groups were shown.
    QStringList shown;
    QString title;
    bool stopPressed = false;
    QTimer watch;
    watch.setInterval(1);
    QObject::connect(&watch, &QTimer::timeout, &browser, [&] {
        auto *panel = browser.findChild<QFrame *>(QStringLiteral("SSPanel1"));
        if (!panel || !panel->isVisible())
            return;
        title = panel->findChild<QLabel *>(QStringLiteral("Label31"))->text();
        const QString group = panel->findChild<QLabel *>(QStringLiteral("Label30"))->text();
        if (!group.isEmpty() && !shown.contains(group)) {
            shown << group;
            // The list stands on the group being checked.
            EXPECT_EQ(browser.listText(browser.groupList().currentRow() + 1, 2),
                      group.section(QStringLiteral("\r\n"), 0, 0).section(QLatin1Char(' '), 2));
        }
        auto *stop = panel->findChild<QPushButton *>(QStringLiteral("Command1"));
        if (shown.size() >= 5 && !stopPressed && stop->isVisible() && stop->isEnabled()) {
            EXPECT_EQ(stop->text(), msg(151));
            stopPressed = true;
            QTest::mouseClick(stop, Qt::LeftButton);
            EXPECT_FALSE(stop->isEnabled());
            EXPECT_EQ(stop->text(), msg(148));
            snapshotOf(browser, "group_check_stopping");
        }
    });
    watch.start();
    m_prompts->queueAnswer(MessageAnswer::Yes); // every group
    clickTool(browser, "ID_CheckGroup");
    watch.stop();

    EXPECT_TRUE(stopPressed);
    EXPECT_EQ(title, msg(977));
    ASSERT_GE(shown.size(), 5);
    // Each group by its name and reference, in the list's order.
    for (const QString &group : shown) {
        const QString number = group.section(QStringLiteral(" Mur "), 1).left(3);
        EXPECT_EQ(group, msg(4443) + QStringLiteral(" Mur ") + number + QStringLiteral("\r\n") + msg(5722)
                             + QStringLiteral(" M") + number);
    }
    EXPECT_LT(shown.first(), shown.last());
    EXPECT_FALSE(browser.findChild<QFrame *>(QStringLiteral("SSPanel1"))->isVisible());
    // Back on the group shown before the check.
    EXPECT_EQ(browser.groupList().currentRow(), 0);
    EXPECT_EQ(browser.lineText(1, 2), "Parpaing 20");
    EXPECT_EQ(m_prompts->messageTexts().last(), msg(5496)) << m_prompts->messageTexts().join('|').toStdString();
    EXPECT_TRUE(opened.opened.isEmpty());

    // The report: the groups checked, each without problem, then where it stopped.
    QFile report(TempPath + QStringLiteral("UDTERROR.TMP"));
    ASSERT_TRUE(report.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(report.readAll()).split(QStringLiteral("\r\n"));
    const int checked = int(lines.filter(QStringLiteral(" / MUR ")).size());
    EXPECT_GE(checked, 5);
    EXPECT_LT(checked, kGroups);
    EXPECT_EQ(lines.count(msg(3058)), checked);
    EXPECT_EQ(lines.mid(0, 4), QStringList({"", "M000 / MUR 000", "", msg(3058)}));
    EXPECT_EQ(lines.at(lines.size() - 2), msg(5497));

    // The group shown alone: no stop button, nothing wrong.
    selectGroup(browser, QStringLiteral("Mur 007"));
    m_prompts->queueAnswer(MessageAnswer::No);
    clickTool(browser, "ID_CheckGroup");
    EXPECT_EQ(m_prompts->messageTexts().last(), msg(5241));
    EXPECT_FALSE(browser.findChild<QPushButton *>(QStringLiteral("Command1"))->isVisible());
    browser.close();
    settle();
}

TEST_F(GroupCheckProgressStory, AReportThatCannotBeWrittenIsToldAndNotOpened)
{
    startProgram();
    newEstimate(QStringLiteral("Contrôle.DVZ"));
    ListGroupMatrix &browser = wallsLibrary();
    OpenedFiles opened;
    // The temporary folder is gone from under the program: a file took its name.
    const QString blocked = dataFile(QStringLiteral("Temp bloqué"));
    {
        QFile file(blocked);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    const QScopedValueRollback<QString> temp(TempPath, blocked + QLatin1Char('/'));
    selectGroup(browser, QStringLiteral("Mur 001"));
    m_prompts->queueAnswer(MessageAnswer::No);
    clickTool(browser, "ID_CheckGroup");
    ASSERT_FALSE(m_prompts->messageTexts().isEmpty());
    EXPECT_TRUE(m_prompts->messageTexts().last().startsWith(msg(2423) + QLatin1Char(' ') + blocked
                                                            + QStringLiteral("/UDTERROR.TMP")))
        << m_prompts->messageTexts().join('|').toStdString();
    EXPECT_TRUE(opened.opened.isEmpty());
    browser.close();
    settle();
}

} // namespace
} // namespace kz
