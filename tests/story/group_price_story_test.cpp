// A contractor sells the partitions of his group library at the library's
// prices: he inserts the group "Cloison 72/48" (38,50 the m²) into the minute
// of "Cloisons", then, from the bar, gives the groups of that library their
// price with a coefficient of 1,2: the head of the group sells at 46,20 and
// its lines follow it; the global calculation then tells him that forced
// prices were kept. Saved, closed and reopened, the prices are there; he
// takes them off again from the task manager, and they are gone once saved.

#include "story.h"

#include "common/folders.h"
#include "common/message_table.h"
#include "common/separators.h"
#include "common/settings_file.h"
#include "common/pricedb/windows/database_chooser.h"
#include "estimating/estimatewindow/group_price_window.h"
#include "estimating/estimatewindow/poste.h"
#include "common/pricedb/windows/list_group_matrix.h"
#include "estimating/recalc/calculation_panels.h"
#include "estimating/minute/article_insertion.h"
#include "common/estimatefile/option_rows.h"
#include "platform/db/database.h"
#include "tests/support/article_databases.h"
#include "tests/support/group_databases.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTextStream>

using namespace kz;

namespace {

constexpr const char *kPartitions = "0101000000000000";

// The notices the program shows while it runs, as the user reads them.
class NoticeWatcher : public QObject
{
public:
    QStringList seen;
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show)
            if (auto *notice = qobject_cast<MessageForced *>(watched))
                seen << notice->headline();
        return false;
    }
};

class GroupPriceStory : public Story
{
protected:
    QString partitionsEstimate()
    {
        const QString path = estimateFile(QStringLiteral("Cloisons.DEV"),
                                          {{"0100000000000000", 0, ""}, {kPartitions, 1, "Cloisons"}}, "u", true);
        addMinuteLines(path, {{kPartitions, 0, "", "", 0, 0}, {kPartitions, 1, "Dépose cloison existante", "DEP", 1, 150}});
        // The estimate marks the lines a group library gives: its head, then its lines.
        db::Workspace workspace;
        db::Database database = workspace.openDatabase(path);
        writeNumberOption(database, QStringLiteral("NewData_Options"), 1 + kMarkGroupLines);
        database.close();
        return path;
    }
    void libraries()
    {
        PathTable[1] = dataFile(QStringLiteral("Bases/"));
        QDir().mkpath(PathTable.value(1));
        makeArticleDatabase(PathTable.value(1), QStringLiteral("Tarif.KZB"),
                            {{"Rail 48", "R48", "PL", "", "Placo", 3.1, "ml"},
                             {"Plaque BA13", "BA13", "PL", "", "Placo", 6.9, "m²"}});
        makeGroupDatabase(PathTable.value(1), QStringLiteral("Cloisons.GRP"),
                          {{QStringLiteral("Cloison 72/48"), QStringLiteral("CL72"), QStringLiteral("m²"), 38.5,
                            {{QStringLiteral("Rail 48"), QStringLiteral("R48"), 1.05, QStringLiteral("Tarif.KZB")},
                             {QStringLiteral("Plaque BA13"), QStringLiteral("BA13"), 2, QStringLiteral("Tarif.KZB")}}}});
    }
    // The window of the bar tool, driven by `act`, then closed with its button.
    void withPriceWindow(const std::function<void(BPUControl &)> &act)
    {
        inNextModalWindow(
            [act](QWidget &window) {
                auto &control = static_cast<BPUControl &>(window);
                act(control);
                clickButton(control, "Command1_2");
            },
            "kz::BPUControl");
        click("ID_Marchésaubordereau");
    }
    QString settingsLine(int number)
    {
        QFile file(DataPath + QStringLiteral("KZWINV6.INI"));
        if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
            return QStringLiteral("<unread>");
        QTextStream in(&file);
        QString line;
        for (int n = 1; n <= number && !in.atEnd(); ++n)
            line = in.readLine();
        return line.trimmed();
    }
    QList<QStringList> forcedPrices()
    {
        return archiveRows(dataFile(QStringLiteral("Cloisons.DVZ")),
                           QStringLiteral("SELECT Description, FreeDouble2 FROM Minute WHERE LineNumber > 0 "
                                          "ORDER BY LineNumber"));
    }
    QString messages() { return m_prompts->messageTexts().join(QLatin1Char('|')); }
};

} // namespace

TEST_F(GroupPriceStory, TheGroupsOfALibrarySellAtItsPricesAndGiveThemBack)
{
    startProgram();
    libraries();
    ASSERT_NO_FATAL_FAILURE(openMinuteOf(partitionsEstimate(), QStringLiteral("Cloisons")));
    clickCell(minuteRowShowing(QStringLiteral("Dépose cloison existante")), 2);
    ListGroupMatrix &browser = openGroupLibrary(1, QStringLiteral("Cloisons.GRP"));
    selectGroup(browser, QStringLiteral("Cloison 72/48"));
    clickTool(browser, "ID_InsertGroup");
    settle();
    browser.close();
    settle();
    ASSERT_GT(minuteRowShowing(QStringLiteral("Cloison 72/48")), 0) << messages().toStdString();

    // A coefficient out of bounds is refused before anything is read.
    m_prompts->clear();
    QString countShown;
    withPriceWindow([&](BPUControl &control) {
        inNextModalWindow(
            [](QWidget &window) {
                auto &chooser = static_cast<GetDataF &>(window);
                chooser.choose(1, QStringLiteral("Cloisons.GRP"));
                chooser.accept();
            },
            "kz::GetDataF");
        clickButton(control, "Command2");
        QLineEdit &box = control.coefficientBox();
        box.selectAll();
        QTest::keyClicks(&box, QStringLiteral("5,5x"));
        clickButton(control, "Command1_0");
        box.selectAll();
        QTest::keyClicks(&box, QStringLiteral("1.2"));
        snapshotOf(control, "group-prices-window");
        clickButton(control, "Command1_0");
        countShown = control.countLabel().text();
    });
    ASSERT_GE(m_prompts->messageTexts().size(), 1) << messages().toStdString();
    EXPECT_EQ(m_prompts->messageTexts().first(), msg(1606)) << "5,5 is refused, the x never typed";
    EXPECT_EQ(countShown, QStringLiteral("00001")) << messages().toStdString();
    EXPECT_EQ(settingsLine(41), QStringLiteral("01 - Cloisons.GRP"));
    EXPECT_EQ(settingsLine(42), QStringLiteral("1") + DecimalSeparator + QStringLiteral("2000"));

    // The global calculation keeps the forced prices, and says so for a moment.
    NoticeWatcher notices;
    qApp->installEventFilter(&notices);
    click("ID_SommePV");
    EXPECT_TRUE(waitUntil([] {
        for (QWidget *window : QApplication::topLevelWidgets())
            if (qobject_cast<MessageForced *>(window))
                return false;
        return true;
    })) << "the notice closes itself";
    qApp->removeEventFilter(&notices);
    EXPECT_EQ(notices.seen, QStringList{msg(5479)});

    ASSERT_NO_FATAL_FAILURE(saveCloseAndReopen(dataFile(QStringLiteral("Cloisons.DVZ"))));
    click("ID_Fermerdevis");
    ASSERT_EQ(openWindows(), 0) << messages().toStdString();
    EXPECT_EQ(forcedPrices(), (QList<QStringList>{{"Cloison 72/48", "46.2"},
                                                  {"Rail 48", "-1"},
                                                  {"Plaque BA13", "-1"},
                                                  {"Dépose cloison existante", "0"}}));

    // Reopened, he takes the prices off from the task manager.
    m_prompts->queueFile(dataFile(QStringLiteral("Cloisons.DVZ")));
    click("ID_Open...");
    ASSERT_EQ(openWindows(), 1) << messages().toStdString();
    withPriceWindow([&](BPUControl &control) {
        EXPECT_EQ(control.designation(), QStringLiteral("01 - Cloisons.GRP")) << "the database is remembered";
        clickButton(control, "Command1_1");
        countShown = control.countLabel().text();
    });
    EXPECT_EQ(countShown, QStringLiteral("00001"));
    click("ID_Save");
    click("ID_Fermerdevis");
    ASSERT_EQ(openWindows(), 0) << messages().toStdString();
    EXPECT_EQ(forcedPrices(), (QList<QStringList>{{"Cloison 72/48", "0"},
                                                  {"Rail 48", "0"},
                                                  {"Plaque BA13", "0"},
                                                  {"Dépose cloison existante", "0"}}));
}

// A designation that leads out of its database folder is refused and
// nothing is read or written.
TEST_F(GroupPriceStory, ADatabaseNamedOutsideItsFolderIsRefused)
{
    startProgram();
    libraries();
    Settings.BPUControlBase = QStringLiteral("01 - ../Cloisons.GRP");
    Settings.BPUControlCoefficient = QStringLiteral("1");
    m_prompts->queueFile(partitionsEstimate());
    click("ID_Open...");
    ASSERT_EQ(openWindows(), 1) << messages().toStdString();
    m_prompts->clear();
    QString countShown;
    withPriceWindow([&](BPUControl &control) {
        clickButton(control, "Command1_0");
        countShown = control.countLabel().text();
    });
    ASSERT_EQ(m_prompts->messageTexts().size(), 1) << messages().toStdString();
    EXPECT_TRUE(m_prompts->messageTexts().first().contains(QStringLiteral("../Cloisons.GRP"))) << messages().toStdString();
    EXPECT_EQ(countShown, QStringLiteral("00000"));
}
