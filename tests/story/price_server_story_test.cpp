// The firm keeps its price list on its database server. The contractor is
// changing a price in his browser when the server stops: his price is not
// stored, and he is told that the server cannot be reached, not that his
// value was refused. The server answers again: the same open browser stores
// the price he types again, and reopened it shows it. Runs a server of its
// own, which it stops and starts again; skipped without the test server
// (KZ_TEST_SERVER).

#include "story.h"

#include "common/folders.h"
#include "common/message_table.h"
#include "common/number_text.h"
#include "common/pricedb/windows/list_art_matrix.h"
#include "platform/db/database.h"
#include "tests/support/article_databases.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

namespace kz {
namespace {

class PriceServerStory : public Story
{
protected:
    void SetUp() override
    {
        Story::SetUp();
        if (qEnvironmentVariable("KZ_TEST_SERVER").isEmpty())
            GTEST_SKIP() << "no PostgreSQL test server (scripts/test.sh starts one and sets KZ_TEST_SERVER)";
        QFile::setPermissions(m_serverDir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
                                                      | QFile::ReadOther | QFile::ExeOther | QFile::ReadGroup
                                                      | QFile::ExeGroup);
        m_server = control(QStringLiteral("start"));
        ASSERT_FALSE(m_server.isEmpty());
    }
    void TearDown() override
    {
        if (!m_server.isEmpty())
            control(QStringLiteral("stop"));
        Story::TearDown();
    }
    // Starts, stops or resumes the story's own server.
    QString control(const QString &action)
    {
        QProcess script;
        script.start(QStringLiteral(KZ_TEST_SERVER_SCRIPT), {action, m_serverDir.filePath(QStringLiteral("server"))});
        EXPECT_TRUE(script.waitForFinished(120000));
        EXPECT_EQ(script.exitCode(), 0) << script.readAllStandardError().toStdString();
        return QString::fromUtf8(script.readAllStandardOutput()).trimmed();
    }
    static double storedPrice(const QString &path, const QString &description)
    {
        db::Workspace workspace;
        db::Database database = workspace.openDatabase(path);
        db::Recordset rows = database.openRecordset(QStringLiteral("SELECT HardPrice FROM Articles WHERE Description = ?"),
                                                    {description}, db::RecordsetType::Snapshot);
        return rows.eof() ? -1 : rows.value(0).toDouble();
    }

    QTemporaryDir m_serverDir;
    QString m_server;
};

TEST_F(PriceServerStory, AStoppedServerIsSaidAndThePriceTypedAgainIsStoredOnceItAnswers)
{
    startProgram();
    newEstimate(QStringLiteral("Maison Dupont.DVZ"));
    PathTable[1] = m_server + QStringLiteral("/prices/");
    const QString path = makeArticleDatabase(PathTable.value(1), QStringLiteral("Tarif Plaquiste.kzb"),
                                             {{"Plaque BA13", "BA13", "PLAQUES", "", "DUPONT", 12},
                                              {"Rail 48", "R48", "RAILS", "", "DUPONT", 3}});
    ListArtMatrix &browser = openArticleDatabase(1, QStringLiteral("Tarif Plaquiste.kzb"));
    clickTool(browser, "ID_EditMode");
    const int board = browserRowShowing(browser, "Plaque BA13");
    ASSERT_GT(board, 0);

    control(QStringLiteral("stop"));
    m_prompts->clear();
    typeInCell(browser.grid(), board, 8, QStringLiteral("14"));
    ASSERT_TRUE(waitUntil([&] { return !m_prompts->messageTexts().isEmpty(); }));
    EXPECT_EQ(m_prompts->messageTexts(), QStringList{msg(3286)});
    EXPECT_EQ(browser.shown(board, 8), DotToDecimalSeparator("12.000"));

    control(QStringLiteral("resume"));
    m_prompts->clear();
    typeInCell(browser.grid(), board, 8, QStringLiteral("14"));
    ASSERT_TRUE(waitUntil([&] { return storedPrice(path, "Plaque BA13") == 14; }));
    EXPECT_TRUE(m_prompts->messageTexts().isEmpty()) << m_prompts->messageTexts().join('|').toStdString();
    EXPECT_TRUE(waitUntil([&] { return browser.shown(board, 8) == DotToDecimalSeparator("14.000"); }));
    clickTool(browser, "ID_Quitter");
    settle();

    ListArtMatrix &again = openArticleDatabase(1, QStringLiteral("Tarif Plaquiste.kzb"));
    const int shown = browserRowShowing(again, "Plaque BA13");
    ASSERT_GT(shown, 0);
    clickTool(again, "ID_EditMode");
    EXPECT_EQ(again.shown(shown, 8), DotToDecimalSeparator("14.000"));
    clickTool(again, "ID_Quitter");
    settle();
    quitProgram();
}

} // namespace
} // namespace kz
