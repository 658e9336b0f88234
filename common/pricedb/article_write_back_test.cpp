// Two users editing one article database in their browsers, on the file
// engine and on the server: a write stores the fields its user changed and
// leaves the others as the record holds them; a field the other user changed
// since it was read is refused with its message and the row shows the
// record afresh. Every change of both is kept or refused with its message,
// never undone without a word. And a server that stops answering: the write
// says so, and once the server is back the same browser writes again.

#include "article_browser_core.h"
#include "article_edit_rounds_test_support.h"

#include "common/folders.h"
#include "common/message_table.h"
#include "common/number_text.h"
#include "common/scripted_prompts.h"
#include "common/separators.h"
#include "platform/db/database.h"
#include "platform/db/test_support.h"
#include "tests/support/article_databases.h"
#include "tests/support/language_file.h"

#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>

inline void PrintTo(const QString &text, std::ostream *out) { *out << '"' << text.toStdString() << '"'; }
inline void PrintTo(const QStringList &texts, std::ostream *out) { *out << texts.join(" | ").toStdString(); }

namespace kz {
namespace {

// The stored fields of an article, read through a connection of their own.
struct StoredArticle
{
    QString description, unit;
    double price = -1, time = -1;
};

StoredArticle storedArticle(const QString &path, const QString &reference)
{
    db::Workspace workspace;
    db::Database database = workspace.openDatabase(path);
    db::Recordset rows = database.openRecordset(
        QStringLiteral("SELECT Description, Unit, HardPrice, WorkTime FROM Articles WHERE Reference = ?"), {reference},
        db::RecordsetType::Snapshot);
    if (rows.eof())
        return {};
    return {rows.value(0).toString(), rows.value(1).toString(), rows.value(2).toDouble(), rows.value(3).toDouble()};
}

class ArticleWriteBack : public db::EngineTest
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
                            {{"Plaque BA13", "BA13", "PLAQUES", "", "DUPONT", 12},
                             {"Rail 48", "R48", "RAILS", "", "DUPONT", 3},
                             {"Vis TTPC", "VIS", "VIS", "", "MARTIN", 5}});
    }
    void TearDown() override
    {
        CurrentUser.clear();
        clearMessageTableForTests();
        db::EngineTest::TearDown();
    }
    // The page row showing that reference.
    static int rowOf(const ArticleBrowserCore &core, const QString &reference)
    {
        for (int row = 1; row <= core.rowCount(); ++row)
            if (core.page()[row - 1].cells[3] == reference)
                return row;
        return 0;
    }
    static bool type(ArticleBrowserCore &core, const QString &reference, int column, const QString &text)
    {
        const int row = rowOf(core, reference);
        QStringList cells = core.page()[row - 1].cells;
        cells[column] = text;
        return core.writeRow(row, cells);
    }

    // The other user, started with his browser open on the database.
    std::unique_ptr<QProcess> startPeer(const QString &mode, int rounds)
    {
        auto peer = std::make_unique<QProcess>();
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        peer->setProcessEnvironment(environment);
        peer->start(QStringLiteral(KZ_ARTICLE_EDIT_PEER), {m_list, mode, QString::number(rounds)});
        EXPECT_TRUE(peer->waitForStarted());
        while (!peer->canReadLine() && peer->waitForReadyRead(30000)) {
        }
        EXPECT_EQ(peer->readLine().trimmed(), QByteArray("ready")) << peer->readAllStandardError().toStdString();
        return peer;
    }
    // What the other user did: written, and the refusals by message.
    static EditRounds finish(QProcess &peer)
    {
        EXPECT_TRUE(peer.waitForFinished(120000));
        EXPECT_EQ(peer.exitCode(), 0) << peer.readAllStandardError().toStdString();
        const QString said = QString::fromUtf8(peer.readAllStandardOutput()).trimmed();
        EXPECT_TRUE(said.startsWith(QLatin1String("done "))) << said.toStdString();
        QStringList parts = said.mid(5).split(QLatin1Char('|'));
        EditRounds rounds;
        rounds.written = parts.takeFirst().section(QLatin1Char(' '), 0, 0).toInt();
        for (const QString &part : parts)
            rounds.refusals[part.section(QLatin1Char('='), 0, -2)] = part.section(QLatin1Char('='), -1).toInt();
        return rounds;
    }

    QString m_list;
};

INSTANTIATE_TEST_SUITE_P(Engines, ArticleWriteBack, db::engines(), db::engineName);

// Both users have the page on screen; the other one writes first, then this
// one types into the row as he still sees it.
TEST_P(ArticleWriteBack, AFieldIsWrittenUnlessTheOtherUserChangedItSinceItWasRead)
{
    const struct
    {
        const char *story;
        int theirColumn;
        const char *theirs;
        int myColumn;
        const char *mine;
        bool written;
        StoredArticle stored; // of BA13 afterwards
    } cases[] = {
        {"their time, my description", 12, "2,5", 2, "Plaque BA13 hydro", true, {"Plaque BA13 hydro", "u", 12, 2.5}},
        {"their description, my time", 2, "Plaque BA18", 12, "1,25", true, {"Plaque BA18", "u", 12, 1.25}},
        {"their unit, my price", 7, "m2", 8, "14", true, {"Plaque BA13", "m2", 14, 0}},
        {"both the price", 8, "13", 8, "14", false, {"Plaque BA13", "u", 13, 0}},
        {"both the price, the same", 8, "13", 8, "13", true, {"Plaque BA13", "u", 13, 0}},
        {"their price, mine typed again unchanged", 8, "13", 8, "12,000", true, {"Plaque BA13", "u", 13, 0}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.story);
        setArticleField(m_list, storedArticle(m_list, "BA13").description, "Description", "Plaque BA13");
        setArticleField(m_list, "Plaque BA13", "Unit", "u");
        setArticleField(m_list, "Plaque BA13", "HardPrice", 12.0);
        setArticleField(m_list, "Plaque BA13", "WorkTime", 0.0);
        ArticleBrowserCore mine, theirs;
        ASSERT_TRUE(openForEditing(mine, m_list));
        ASSERT_TRUE(openForEditing(theirs, m_list));
        ScopedScriptedPrompts prompts;
        ASSERT_TRUE(type(theirs, "BA13", c.theirColumn, QString::fromUtf8(c.theirs)));

        EXPECT_EQ(type(mine, "BA13", c.myColumn, QString::fromUtf8(c.mine)), c.written);
        EXPECT_EQ(prompts->messageTexts(), c.written ? QStringList() : QStringList{msg(3197)});
        const StoredArticle stored = storedArticle(m_list, "BA13");
        EXPECT_EQ(stored.description, c.stored.description);
        EXPECT_EQ(stored.unit, c.stored.unit);
        EXPECT_EQ(stored.price, c.stored.price);
        EXPECT_EQ(stored.time, c.stored.time);
        // The row shows the record as it is now, once a write was tried.
        if (QString::fromUtf8(c.mine) == DotToDecimalSeparator("12.000"))
            continue;
        const QStringList shown = mine.page()[rowOf(mine, "BA13") - 1].cells;
        EXPECT_EQ(shown[2], c.stored.description);
        EXPECT_EQ(shown[7], c.stored.unit);
        EXPECT_EQ(shown[8], DotToDecimalSeparator(QString::number(c.stored.price, 'f', 3)));
        EXPECT_EQ(shown[12], DotToDecimalSeparator(QString::number(c.stored.time, 'f', 4)));
    }
}

// Refused, the user types his price again on the row shown afresh: it goes.
TEST_P(ArticleWriteBack, ARefusedPriceTypedAgainOnTheFreshRowIsWritten)
{
    ArticleBrowserCore mine, theirs;
    ASSERT_TRUE(openForEditing(mine, m_list));
    ASSERT_TRUE(openForEditing(theirs, m_list));
    ScopedScriptedPrompts prompts;
    ASSERT_TRUE(type(theirs, "VIS", 8, "6"));
    EXPECT_FALSE(type(mine, "VIS", 8, "7"));
    EXPECT_EQ(mine.page()[rowOf(mine, "VIS") - 1].cells[8], DotToDecimalSeparator("6.000"));
    EXPECT_TRUE(type(mine, "VIS", 8, "7"));
    EXPECT_EQ(storedArticle(m_list, "VIS").price, 7);
    EXPECT_EQ(prompts->messageTexts(), QStringList{msg(3197)});
}

// Two processes at once: one changes the descriptions while the other
// changes the work times of the same articles. Nothing is refused, and
// every article ends with the last description of the one and the last time
// of the other.
TEST_P(ArticleWriteBack, DescriptionsBesideWorkTimesOfAnotherProcessAreAllKept)
{
    constexpr int kRounds = 40;
    ArticleBrowserCore mine;
    ASSERT_TRUE(openForEditing(mine, m_list));
    std::unique_ptr<QProcess> peer = startPeer(QStringLiteral("time"), kRounds);
    peer->write("go\n");
    const EditRounds described = describeRounds(mine, kRounds);
    const EditRounds timed = finish(*peer);

    EXPECT_EQ(described.written, 3 * kRounds) << described.line().toStdString();
    EXPECT_EQ(timed.written, 3 * kRounds) << timed.line().toStdString();
    for (const char *reference : {"BA13", "R48", "VIS"}) {
        SCOPED_TRACE(reference);
        const StoredArticle stored = storedArticle(m_list, QString::fromLatin1(reference));
        EXPECT_TRUE(stored.description.endsWith(QStringLiteral(" v%1").arg(kRounds))) << stored.description.toStdString();
        EXPECT_EQ(stored.time, kRounds);
    }
}

// Two processes raising the same prices by 1 from what their rows show:
// every raise is either in the stored price or refused with the message
// that another user changed it; none is lost.
TEST_P(ArticleWriteBack, RaisesOfOnePriceByTwoProcessesAreKeptOrRefusedWithTheirMessage)
{
    constexpr int kRounds = 60;
    ArticleBrowserCore mine;
    ASSERT_TRUE(openForEditing(mine, m_list));
    std::unique_ptr<QProcess> peer = startPeer(QStringLiteral("raise"), kRounds);
    peer->write("go\n");
    const EditRounds ours = raiseRounds(mine, kRounds);
    const EditRounds theirs = finish(*peer);

    EXPECT_EQ(ours.written + ours.refused(), 3 * kRounds);
    EXPECT_EQ(theirs.written + theirs.refused(), 3 * kRounds);
    for (const EditRounds *rounds : {&ours, &theirs})
        for (auto it = rounds->refusals.cbegin(); it != rounds->refusals.cend(); ++it)
            EXPECT_TRUE(it.key() == msg(3197) || it.key() == msg(3287)) << it.key().toStdString();
    const double raised = storedArticle(m_list, "BA13").price - 12 + storedArticle(m_list, "R48").price - 3
                          + storedArticle(m_list, "VIS").price - 5;
    EXPECT_EQ(raised, ours.written + theirs.written) << "ours " << ours.line().toStdString() << ", theirs "
                                                     << theirs.line().toStdString();
}

// Whatever the user types into a text column is stored and shown again
// with every character: accents, the Windows code page's own letters (œ, €,
// ’), letters beyond it and beyond the first plane of Unicode.
TEST_P(ArticleWriteBack, EveryTypedTextKeepsEveryCharacter)
{
    const struct
    {
        int column;
        const char *field;
        const char *typed;
    } cases[] = {
        {4, "Familly", "Plâtrerie"},
        {2, "Description", "Cœur de cloison – 72/48 ’BA13’ à 5 € ½"},
        {6, "Supplier", "Łódź Ştefan Ærø"},
        {5, "UserDefinedField", "石膏ボード"},
        {3, "Reference", "Brique 🧱 n° 3"},
        {7, "Unit", "m²"},
        {4, "Familly", "ÀÂÄÇÉÈÊËÎÏÔÖÙÛÜŸ"},
    };
    ArticleBrowserCore browser;
    ASSERT_TRUE(openForEditing(browser, m_list));
    ScopedScriptedPrompts prompts;
    const int row = rowOf(browser, "VIS"); // the row stays with its article while its keys change
    ASSERT_GT(row, 0);
    for (const auto &c : cases) {
        const QString typed = QString::fromUtf8(c.typed);
        SCOPED_TRACE(typed.toStdString());
        QStringList cells = browser.page()[row - 1].cells;
        cells[c.column] = typed;
        ASSERT_TRUE(browser.writeRow(row, cells)) << prompts->messageTexts().join('|').toStdString();
        EXPECT_EQ(browser.page()[row - 1].cells[c.column], typed);
        db::Workspace workspace;
        db::Database database = workspace.openDatabase(m_list);
        db::Recordset stored = database.openRecordset(
            QStringLiteral("SELECT %1 FROM Articles WHERE HardPrice = 5").arg(QLatin1String(c.field)), {},
            db::RecordsetType::Snapshot);
        ASSERT_FALSE(stored.eof());
        EXPECT_EQ(stored.value(0).toString(), typed);
    }
    browser.close();
    // Opened again, the browser shows them as typed.
    ASSERT_TRUE(openForEditing(browser, m_list));
    bool found = false;
    for (const ArticlePageRow &row : browser.page())
        if (row.cells[2] == QString::fromUtf8("Cœur de cloison – 72/48 ’BA13’ à 5 € ½")) {
            found = true;
            EXPECT_EQ(row.cells[3], QString::fromUtf8("Brique 🧱 n° 3"));
            EXPECT_EQ(row.cells[4], QString::fromUtf8("ÀÂÄÇÉÈÊËÎÏÔÖÙÛÜŸ"));
            EXPECT_EQ(row.cells[5], QString::fromUtf8("石膏ボード"));
            EXPECT_EQ(row.cells[6], QString::fromUtf8("Łódź Ştefan Ærø"));
            EXPECT_EQ(row.cells[7], QString::fromUtf8("m²"));
        }
    EXPECT_TRUE(found);
}

// The server stops under an open browser: a write says that the server
// cannot be reached (not that a value was refused) and nothing is written;
// once it answers again, the same browser writes without being reopened.
// Runs its own server, so that the other tests keep theirs.
TEST(ArticleWriteBackOnAServer, AStoppedServerIsSaidAndTheBrowserWritesAgainOnceItIsBack)
{
    if (db::testServer().isEmpty())
        GTEST_SKIP() << "no PostgreSQL test server (scripts/test.sh starts one and sets KZ_TEST_SERVER)";
    loadLanguageFileForTests();
    DecimalSeparator = QStringLiteral(",");
    CurrentUser = QStringLiteral("PAUL");
    ArticleBrowserCore::waitBeforeRetry = [] {};
    QTemporaryDir dir;
    QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadOther
                                          | QFile::ExeOther | QFile::ReadGroup | QFile::ExeGroup);
    const QString serverFolder = dir.filePath(QStringLiteral("server"));
    const auto control = [&](const QString &action) {
        QProcess script;
        script.start(QStringLiteral(KZ_TEST_SERVER_SCRIPT), {action, serverFolder});
        EXPECT_TRUE(script.waitForFinished(120000));
        EXPECT_EQ(script.exitCode(), 0) << script.readAllStandardError().toStdString();
        return QString::fromUtf8(script.readAllStandardOutput()).trimmed();
    };
    const QString server = control(QStringLiteral("start"));
    ASSERT_FALSE(server.isEmpty());
    const auto stopServer = qScopeGuard([&] { control(QStringLiteral("stop")); });
    const QString folder = server + QStringLiteral("/prices");
    const QString list = makeArticleDatabase(folder, QStringLiteral("Prive.kzb"),
                                             {{"Plaque BA13", "BA13", "PLAQUES", "", "DUPONT", 12},
                                              {"Rail 48", "R48", "RAILS", "", "DUPONT", 3}});
    ArticleBrowserCore browser;
    ASSERT_TRUE(openForEditing(browser, list));
    const auto typePrice = [&browser](const QString &price) {
        QStringList cells = browser.page()[0].cells;
        cells[8] = price;
        return browser.writeRow(1, cells);
    };
    ScopedScriptedPrompts prompts;
    ASSERT_TRUE(typePrice("13"));

    control(QStringLiteral("stop"));
    for (const char *price : {"14", "15"}) {
        SCOPED_TRACE(price);
        EXPECT_FALSE(typePrice(QString::fromLatin1(price)));
        EXPECT_EQ(prompts->messageTexts(), QStringList{msg(3286)});
        EXPECT_TRUE(browser.connectionLost());
        prompts->clear();
    }
    EXPECT_FALSE(browser.checkFullRights());
    EXPECT_EQ(prompts->messageTexts(), QStringList{msg(3286)});
    prompts->clear();

    control(QStringLiteral("resume"));
    EXPECT_TRUE(typePrice("16")) << prompts->messageTexts().join('|').toStdString();
    EXPECT_FALSE(browser.connectionLost());
    EXPECT_EQ(browser.page()[0].cells[8], DotToDecimalSeparator("16.000"));
    EXPECT_TRUE(typePrice("17"));
    EXPECT_TRUE(browser.checkFullRights());
    EXPECT_TRUE(prompts->messageTexts().isEmpty()) << prompts->messageTexts().join('|').toStdString();
    browser.close();
    EXPECT_EQ(storedArticle(list, "BA13").price, 17);

    // A server restarted while the browser was idle: the next write reconnects at once.
    ASSERT_TRUE(openForEditing(browser, list));
    control(QStringLiteral("stop"));
    control(QStringLiteral("resume"));
    EXPECT_TRUE(typePrice("18")) << prompts->messageTexts().join('|').toStdString();
    browser.close();
    EXPECT_EQ(storedArticle(list, "BA13").price, 18);
}

} // namespace
} // namespace kz
