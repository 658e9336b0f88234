// The transfer from a virtual database: each row taken afresh from the
// price list it copies (the newest edition of a downloaded one), the row
// refreshed as the refresh mode says, a missing source asked about.

#include "article_browser_core.h"

#include "common/folders.h"
#include "common/message_table.h"
#include "common/number_text.h"
#include "common/scripted_prompts.h"
#include "platform/db/database.h"
#include "tests/support/article_databases.h"
#include "tests/support/test_folders.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace kz {
namespace {

class VirtualTransferTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ArticleBrowserCore::waitBeforeRetry = [] {};
        CurrentUser = QStringLiteral("dupont");
        for (int n : {1, 9}) {
            PathTable[n] = folders.data() + QStringLiteral("F%1/").arg(n);
            QDir().mkpath(PathTable[n]);
        }
    }
    void TearDown() override { PathTable = saved; }
    // A virtual database of one row copying `description` of `source` in `folder`.
    QString favourites(int folder, const QString &source, double price, double time)
    {
        QFile::remove(PathTable[1] + QStringLiteral("Favoris.vdb"));
        const QString path = makeArticleDatabase(PathTable[1], QStringLiteral("Favoris.vdb"),
                                                 {{"Robinet mitigeur", "RM-200", "PL", "", "Sanitec", price}},
                                                 {false, false, false, true});
        setArticleField(path, QStringLiteral("Robinet mitigeur"), QStringLiteral("WorkTime"), time);
        setArticleField(path, QStringLiteral("Robinet mitigeur"), QStringLiteral("DatabaseSourcePath"), folder);
        setArticleField(path, QStringLiteral("Robinet mitigeur"), QStringLiteral("DatabaseSourceName"), source);
        return path;
    }
    QList<TransferRecord> transfer(const QString &path, VirtualTransfer &run)
    {
        ArticleBrowserCore core;
        EXPECT_TRUE(core.open(path, 1));
        core.sizeColumns({}, true);
        return core.virtualTransferRecords(1, run);
    }
    // The price and the time of the virtual row.
    static QStringList databaseRowsOf(const QString &path)
    {
        db::Workspace workspace;
        db::Database database = workspace.openDatabase(path);
        db::Recordset row = database.openRecordset(QStringLiteral("SELECT HardPrice, WorkTime FROM Articles"));
        return {row.value(0).toString(), row.value(1).toString()};
    }
    TestFolders folders;
    ScopedScriptedPrompts prompts;
    QStringList saved = PathTable;
};

// The list raised the price and the time; the mode decides what the row keeps.
TEST_F(VirtualTransferTest, TheRefreshModeDecidesWhatTheRowKeepsOfItsOwn)
{
    const QString list = makeArticleDatabase(PathTable[1], QStringLiteral("Tarif.kzb"),
                                             {{"Robinet mitigeur", "RM-200", "PL", "", "Sanitec", 89}});
    setArticleField(list, QStringLiteral("Robinet mitigeur"), QStringLiteral("WorkTime"), 0.5);
    for (int mode = 0; mode < 8; ++mode) {
        SCOPED_TRACE(mode);
        const QString path = favourites(1, QStringLiteral("Tarif.kzb"), 79.9, 0.25);
        prompts->clear();
        prompts->queueAnswer(MessageAnswer::Yes); // the row's own time replaced, when asked
        VirtualTransfer run;
        run.refreshMode = mode;
        run.writeRight = true;
        const QList<TransferRecord> records = transfer(path, run);
        ASSERT_EQ(records.size(), 1) << prompts->messageTexts().join('|').toStdString();
        const bool ownTimes = mode & 1;
        EXPECT_EQ(TextToDouble(records[0][kTransferPrice]), 89);
        EXPECT_EQ(TextToDouble(records[0][kTransferTime]), ownTimes ? 0.25 : 0.5);
        EXPECT_EQ(records[0][kTransferSource], "01 - Tarif.kzb");
        // Asked only when the row's own time would change.
        EXPECT_EQ(prompts->messageTexts().size(), ownTimes ? 0 : 1) << prompts->messageTexts().join('|').toStdString();
        EXPECT_EQ(run.rowsRefreshed, true);
        EXPECT_EQ(databaseRowsOf(path), (QStringList{QStringLiteral("89"), ownTimes ? QStringLiteral("0.25")
                                                                                   : QStringLiteral("0.5")}));
    }
}

// A downloaded list: its newest edition answers, the row then names it; a
// row equal to its source is written as stored.
TEST_F(VirtualTransferTest, ADownloadedListAnswersFromItsNewestEdition)
{
    makeArticleDatabase(PathTable[9], QStringLiteral("Sanitec [0305].KZB"), {{"Robinet mitigeur", "RM-200", "PL", "", "Sanitec", 70}});
    makeArticleDatabase(PathTable[9], QStringLiteral("Sanitec [0806].KZB"), {{"Robinet mitigeur", "RM-200", "PL", "", "Sanitec", 95}});
    const QString path = favourites(9, QStringLiteral("Sanitec [0305].KZB"), 79.9, 0);
    VirtualTransfer run;
    run.writeRight = true;
    QList<TransferRecord> records = transfer(path, run);
    ASSERT_EQ(records.size(), 1) << prompts->messageTexts().join('|').toStdString();
    EXPECT_EQ(TextToDouble(records[0][kTransferPrice]), 95);
    EXPECT_EQ(records[0][kTransferSource], "09 - Sanitec [0806].kzb");
    // In sync now: the row as stored, the source still named.
    records = transfer(path, run);
    ASSERT_EQ(records.size(), 1);
    EXPECT_EQ(TextToDouble(records[0][kTransferPrice]), 95);
    EXPECT_FALSE(run.rowsRefreshed);
    EXPECT_EQ(records[0][kTransferSource], "09 - Sanitec [0806].kzb");
    EXPECT_TRUE(prompts->messageTexts().isEmpty()) << prompts->messageTexts().join('|').toStdString();
}

// Each discount-code list a transfer meets is checked against the discount
// database, not only the first: a supplier it does not list is asked about
// (No: the row is left out), after the first list's row went in.
TEST_F(VirtualTransferTest, EachDiscountCodeListIsCheckedForItsSupplier)
{
    const QString sanitec = makeArticleDatabase(PathTable[9], QStringLiteral("Sanitec [0126].KZB"),
                                                {{"Robinet mitigeur", "RM-200", "PL", "", "Sanitec", 100}},
                                                {false, false, true});
    setArticleHeader(sanitec, "CODE REMISE", "sa@", "Sanitec [0126]");
    const QString robinex = makeArticleDatabase(PathTable[9], QStringLiteral("Robinex [0126].KZB"),
                                                {{"Vanne", "V1", "PL", "", "Robinex", 50}}, {false, false, true});
    setArticleHeader(robinex, "CODE REMISE", "rx@", "Robinex [0126]");
    makeDiscountDatabase(PathTable[9], "SA@", "SANITEC [0126]", {{"PL", "plomberie", 12}});
    const QString path = makeArticleDatabase(PathTable[1], QStringLiteral("Favoris.vdb"),
                                             {{"Robinet mitigeur", "RM-200", "PL", "", "Sanitec", 90},
                                              {"Vanne", "V1", "PL", "", "Robinex", 45}},
                                             {false, false, false, true});
    const std::pair<QString, QString> rows[] = {{QStringLiteral("Robinet mitigeur"), QStringLiteral("Sanitec [0126].KZB")},
                                                {QStringLiteral("Vanne"), QStringLiteral("Robinex [0126].KZB")}};
    for (const auto &[description, source] : rows) {
        setArticleField(path, description, QStringLiteral("DatabaseSourcePath"), 9);
        setArticleField(path, description, QStringLiteral("DatabaseSourceName"), source);
    }
    ArticleBrowserCore core;
    ASSERT_TRUE(core.open(path, 1));
    core.sizeColumns({}, true);
    // The rows chosen in this order: the listed supplier's first.
    for (const auto &[description, source] : rows)
        for (const ArticlePageRow &row : core.page())
            if (row.keys()[0] == description)
                core.selection().add(row.bookmark, {});
    prompts->queueAnswer(MessageAnswer::No);
    VirtualTransfer run;
    run.writeRight = true;
    const QList<TransferRecord> records = core.virtualTransferRecords(1, run);
    ASSERT_EQ(prompts->messageTexts().size(), 1) << prompts->messageTexts().join('|').toStdString();
    EXPECT_TRUE(prompts->messageTexts().first().startsWith(msg(4055) + QStringLiteral(" RX@ ") + msg(2596)))
        << prompts->messageTexts().first().toStdString();
    EXPECT_FALSE(run.stopped);
    ASSERT_EQ(records.size(), 1);
    EXPECT_EQ(records[0][kTransferSource], "09 - Sanitec [0126].kzb");
}

// A list that is gone: Yes takes the row as stored, No leaves it out, Cancel stops.
TEST_F(VirtualTransferTest, AMissingSourceIsAskedAbout)
{
    const QString path = favourites(1, QStringLiteral("Ancien.kzb"), 12.5, 0);
    const struct
    {
        MessageAnswer answer;
        int records;
        bool stopped;
    } cases[] = {{MessageAnswer::Yes, 1, false}, {MessageAnswer::No, 0, false}, {MessageAnswer::Cancel, 0, true}};
    for (const auto &c : cases) {
        prompts->clear();
        prompts->queueAnswer(c.answer);
        VirtualTransfer run;
        const QList<TransferRecord> records = transfer(path, run);
        ASSERT_EQ(records.size(), c.records);
        EXPECT_EQ(run.stopped, c.stopped);
        ASSERT_EQ(prompts->messageTexts().size(), 1);
        EXPECT_TRUE(prompts->messageTexts().first().startsWith(msg(4121)));
        if (c.records) {
            EXPECT_EQ(TextToDouble(records[0][kTransferPrice]), 12.5);
            EXPECT_EQ(records[0][kTransferSource], "01 - Ancien.kzb");
            EXPECT_TRUE(records[0][kTransferTextFile].isEmpty());
        }
    }
}

} // namespace
} // namespace kz
