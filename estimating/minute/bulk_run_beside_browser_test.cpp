// Two users of one price database, each in his own process, on the file
// engine and on the server: one runs a modification request over it (the
// article browser's request tool), the other edits an article in his
// browser. The run holds the database alone while it goes: a browser cannot
// open it meanwhile (its user is told, nothing of his is written), and a
// browser that holds it open keeps the run off it (the run says so, nothing
// changes). Either way, once both have had their turn, every change of
// both is there. And the run over one database by itself: every article met
// once, the restricted fields judged by the target, a failure rolled back.

#include "modification_run.h"

#include "common/folders.h"
#include "common/message_table.h"
#include "common/scripted_prompts.h"
#include "common/separators.h"
#include "common/pricedb/article_browser_core.h"
#include "platform/db/database.h"
#include "platform/db/error.h"
#include "platform/db/test_support.h"
#include "tests/support/article_databases.h"
#include "tests/support/language_file.h"

#include <QProcess>
#include <gtest/gtest.h>

#include <map>
#include <memory>

namespace kz {
namespace {

class QuietDisplay : public ModificationRunDisplay
{
public:
    void showTask(const QString &) override {}
    void showExamined(int) override {}
    void showClauseCount(int, int count) override { changed = count; }
    bool stopRequested() override { return false; }
    int changed = 0;
};

class BulkRunBesideABrowserEdit : public db::EngineTest
{
protected:
    void SetUp() override
    {
        db::EngineTest::SetUp();
        if (IsSkipped())
            return;
        loadLanguageFileForTests();
        DecimalSeparator = QStringLiteral(",");
        CurrentUser = QStringLiteral("PAUL");
        ArticleBrowserCore::waitBeforeRetry = [] {};
        const QString name = QStringLiteral("Prive.kzb");
        m_list = path(name);
        makeArticleDatabase(m_list.chopped(name.size()), name,
                            {{"Plaque BA13", "BA13", "PLAQUES", "", "DUPONT", 12.4},
                             {"Rail 48", "R48", "RAILS", "", "DUPONT", 3.1},
                             {"Vis TTPC", "VIS", "VIS", "", "MARTIN", 5}});
    }
    void TearDown() override
    {
        CurrentUser.clear();
        clearMessageTableForTests();
        db::EngineTest::TearDown();
    }

    // DUPONT's prices raised by 5 %.
    static QString raiseDupont()
    {
        return QStringLiteral(" %1 %2 = \"DUPONT\" %3 %4 = %4 * 1,05 ;").arg(msg(5979), msg(656), msg(974), msg(695));
    }
    std::map<QString, double> prices()
    {
        std::map<QString, double> prices;
        db::Workspace workspace;
        db::Database database = workspace.openDatabase(m_list);
        database.readRows(QStringLiteral("SELECT Description, HardPrice FROM Articles"), {},
                          [&prices](const db::RowValues &row) { prices[row.value(0).toString()] = row.number(1); });
        database.close();
        return prices;
    }
    // The other user, started; his first line read ("ready" once he holds the database).
    std::unique_ptr<QProcess> startPeer(const QStringList &arguments, QByteArray &firstLine)
    {
        auto peer = std::make_unique<QProcess>();
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        peer->setProcessEnvironment(environment);
        peer->start(QStringLiteral(KZ_BULK_RUN_PEER), arguments);
        EXPECT_TRUE(peer->waitForStarted());
        while (!peer->canReadLine() && peer->waitForReadyRead(30000)) {
        }
        firstLine = peer->readLine().trimmed();
        return peer;
    }
    // Lets the other user go on; what he says at the end.
    static QByteArray finish(QProcess &peer)
    {
        peer.write("\n");
        peer.closeWriteChannel();
        EXPECT_TRUE(peer.waitForFinished(60000));
        EXPECT_EQ(peer.exitCode(), 0) << peer.readAllStandardError().toStdString();
        return peer.readAllStandardOutput().trimmed();
    }
    // The browser's edit of one price, in this process; false when refused.
    bool editPrice(const QString &description, const QString &price, QStringList &told)
    {
        ScopedScriptedPrompts prompts;
        ArticleBrowserCore core;
        bool written = false;
        if (core.open(m_list, 1)) {
            core.setDisplayMode(1);
            core.sizeColumns({}, true);
            for (int row = 0; row < core.page().size() && !written; ++row) {
                QStringList cells = core.page()[row].cells;
                if (cells.value(2) != description)
                    continue;
                cells[8] = price;
                written = core.writeRow(row + 1, cells);
            }
            core.close();
        }
        told = prompts->messageTexts();
        return written;
    }

    DatabaseRunOutcome run(const QString &request, bool restricted = false)
    {
        QuietDisplay display;
        return RunRequestOverDatabase(m_list, request, QStringLiteral("Prive.kzb ; "), restricted, QStringLiteral("PAUL"),
                                      display);
    }
    QStringList descriptions()
    {
        QStringList texts;
        for (const auto &[description, price] : prices())
            texts << description;
        return texts;
    }

    QString m_list;
};

INSTANTIATE_TEST_SUITE_P(Engines, BulkRunBesideABrowserEdit, db::engines(), db::engineName);

TEST_P(BulkRunBesideABrowserEdit, ABrowserWaitsForTheRunAndNothingIsLost)
{
    QByteArray said;
    std::unique_ptr<QProcess> run = startPeer({QStringLiteral("run"), m_list, raiseDupont()}, said);
    ASSERT_EQ(said, QByteArray("ready")) << run->readAllStandardError().toStdString();

    // Mid-run, the browser is told the database is in use; it writes nothing.
    QStringList told;
    EXPECT_FALSE(editPrice(QStringLiteral("Vis TTPC"), QStringLiteral("6"), told));
    EXPECT_EQ(told, QStringList{msg(3781) + QLatin1Char('\r') + msg(2569)});

    EXPECT_EQ(finish(*run), QByteArray("done 2"));
    // After the run, the edit goes through.
    EXPECT_TRUE(editPrice(QStringLiteral("Vis TTPC"), QStringLiteral("6"), told)) << told.join('|').toStdString();
    const std::map<QString, double> expected{{"Plaque BA13", 12.4 * 1.05}, {"Rail 48", 3.1 * 1.05}, {"Vis TTPC", 6}};
    for (const auto &[description, price] : prices())
        EXPECT_NEAR(price, expected.at(description), 1e-9) << description.toStdString();
}

TEST_P(BulkRunBesideABrowserEdit, ABrowserHoldingTheDatabaseKeepsTheRunOffAndNothingIsLost)
{
    QByteArray said;
    std::unique_ptr<QProcess> browser =
        startPeer({QStringLiteral("edit"), m_list, QStringLiteral("Plaque BA13"), QStringLiteral("20")}, said);
    ASSERT_EQ(said, QByteArray("ready")) << browser->readAllStandardError().toStdString();

    // While the other browser holds it, the run changes nothing and says why.
    QuietDisplay display;
    DatabaseRunOutcome outcome =
        RunRequestOverDatabase(m_list, raiseDupont(), QStringLiteral("Prive.kzb ; "), false, QStringLiteral("PAUL"), display);
    EXPECT_EQ(outcome.kind, DatabaseRunOutcome::Kind::Failed);
    EXPECT_EQ(outcome.errorNumber, db::engine::kFileInUse);
    EXPECT_EQ(prices(), (std::map<QString, double>{{"Plaque BA13", 20}, {"Rail 48", 3.1}, {"Vis TTPC", 5}}));

    EXPECT_EQ(finish(*browser), QByteArray("done"));
    // Once he closed it, the run takes his price along.
    outcome =
        RunRequestOverDatabase(m_list, raiseDupont(), QStringLiteral("Prive.kzb ; "), false, QStringLiteral("PAUL"), display);
    ASSERT_EQ(outcome.kind, DatabaseRunOutcome::Kind::Done) << outcome.message.toStdString();
    EXPECT_EQ(outcome.result.changedByClause[0], 2);
    const std::map<QString, double> expected{{"Plaque BA13", 21}, {"Rail 48", 3.1 * 1.05}, {"Vis TTPC", 5}};
    for (const auto &[description, price] : prices())
        EXPECT_NEAR(price, expected.at(description), 1e-9) << description.toStdString();
}

// A clause that changes the key the articles are walked in meets each
// article once.
TEST_P(BulkRunBesideABrowserEdit, AClauseOnTheDescriptionChangesEachArticleOnce)
{
    const DatabaseRunOutcome outcome = run(QStringLiteral(" %1 %2 %3 \"Pla\" %4 %2 = \"Z\" + %2 ;")
                                               .arg(msg(5979), msg(653), msg(1655), msg(974)));
    ASSERT_EQ(outcome.kind, DatabaseRunOutcome::Kind::Done) << outcome.message.toStdString();
    EXPECT_EQ(outcome.result.changedByClause[0], 1);
    EXPECT_EQ(descriptions(), (QStringList{"Rail 48", "Vis TTPC", "Z Plaque BA13"}));
}

// Without price rights the price, currency and discount are out of reach
// as targets, whatever the texts of the request say.
TEST_P(BulkRunBesideABrowserEdit, PricesAreOutOfReachByTheirFieldNotByAWordInAText)
{
    const QString price = msg(695);
    DatabaseRunOutcome outcome = run(QStringLiteral(" %1 %2 = \"%3\" %4 %2 = \"%3 %5\" ;")
                                         .arg(msg(5979), msg(653), price, msg(974), msg(706)),
                                     true);
    EXPECT_EQ(outcome.kind, DatabaseRunOutcome::Kind::Done) << outcome.message.toStdString();
    outcome = run(raiseDupont(), true);
    EXPECT_EQ(outcome.kind, DatabaseRunOutcome::Kind::Refused);
    EXPECT_TRUE(outcome.message.startsWith(msg(6926))) << outcome.message.toStdString();
    EXPECT_EQ(prices(), (std::map<QString, double>{{"Plaque BA13", 12.4}, {"Rail 48", 3.1}, {"Vis TTPC", 5}}));
}

// An article the database refuses to change midway: the run fails and the
// database is as it was.
TEST_P(BulkRunBesideABrowserEdit, AFailureRollsTheDatabaseBack)
{
    KZ_FILE_ONLY("a trigger of the file's own");
    {
        db::Workspace workspace;
        db::Database database = workspace.openDatabase(m_list);
        database.execute(QStringLiteral("CREATE TRIGGER NoRails BEFORE UPDATE ON Articles WHEN OLD.Reference = 'R48' "
                                        "BEGIN SELECT RAISE(ABORT, 'no rails'); END"));
    }
    const DatabaseRunOutcome outcome = run(raiseDupont());
    EXPECT_EQ(outcome.kind, DatabaseRunOutcome::Kind::Failed);
    EXPECT_EQ(prices(), (std::map<QString, double>{{"Plaque BA13", 12.4}, {"Rail 48", 3.1}, {"Vis TTPC", 5}}));
}

} // namespace
} // namespace kz
