// A program that links the price-database windows alone, as the toolbox
// helper does: no estimating program, no estimate link, no transfer into a
// minute. It opens the chooser on a folder of databases, a browser on one of
// them, and transfers articles: the transfer buffer is all it writes.
//
// With KZ_STANDALONE_DATABASES set (a folder holding "Tarif Plomberie.kzb")
// the transfer test uses that database and copies the buffer it wrote to
// KZ_STANDALONE_BUFFER: the estimating program's tests compare it with the
// buffer the program writes for the same articles.

#include "common/pricedb/windows/browser_windows.h"
#include "common/pricedb/windows/database_chooser.h"
#include "common/pricedb/windows/estimate_link.h"
#include "common/pricedb/windows/list_art_matrix.h"

#include "common/folders.h"
#include "common/message_table.h"
#include "common/scripted_prompts.h"
#include "common/user_prompts.h"
#include "common/pricedb/browser_requests.h"
#include "common/pricedb/chooser_list.h"
#include "common/pricedb/transfer_buffer.h"
#include "tests/support/article_databases.h"
#include "tests/support/language_file.h"
#include "tests/support/test_folders.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace kz {
namespace {

const QString kPriceList = QStringLiteral("Tarif Plomberie.kzb");

class StandaloneWindows : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(estimateLink(), nullptr) << "this program installs no estimate link";
        loadLanguageFileForTests();
        DataPath = m_folders.data();
        TempPath = m_folders.temp();
        PathTable = QStringList(11);
        for (int n = 1; n <= 10; ++n) {
            PathTable[n] = m_folders.data() + QStringLiteral("bases%1/").arg(n);
            QDir().mkpath(PathTable[n]);
        }
        const QString given = qEnvironmentVariable("KZ_STANDALONE_DATABASES");
        if (!given.isEmpty())
            PathTable[1] = withSlash(given);
        PathIndex = 1;
        ChooserKind = QStringLiteral("ANY");
        HandOverText.clear();
        CurrentUser = QStringLiteral("BERNARD");
        ConfigToolTable = QList<ConfigTool>(kConfigToolRows);
        setPrompts(&m_prompts);
        if (given.isEmpty()) {
            makeArticleDatabase(PathTable[1], kPriceList,
                                {{.description = QStringLiteral("Lavabo 60 cm"), .reference = QStringLiteral("LV-060"),
                                  .price = 189.5},
                                 {.description = QStringLiteral("Robinet mitigeur"),
                                  .reference = QStringLiteral("RB-100"), .price = 64.9},
                                 {.description = QStringLiteral("Siphon"), .reference = QStringLiteral("SI-032"),
                                  .price = 12.4}});
            makeArticleDatabase(PathTable[1], QStringLiteral("Tarif Carrelage.kzb"),
                                {{.description = QStringLiteral("Faïence murale"), .price = 31}});
        }
    }
    void TearDown() override
    {
        QList<QPointer<QWidget>> browsers;
        for (QWidget *window : QApplication::topLevelWidgets())
            if (qobject_cast<ListArtMatrix *>(window))
                browsers << window;
        for (const QPointer<QWidget> &browser : browsers)
            delete browser.data();
        setPrompts(nullptr);
    }

    // The bar's "Accès aux bases" as a program without estimates runs it:
    // the chooser, the price list chosen in folder 1.
    ListArtMatrix *openPriceList()
    {
        QTimer::singleShot(0, [] {
            auto *chooser = qobject_cast<GetDataF *>(QApplication::activeModalWidget());
            ASSERT_TRUE(chooser);
            chooser->choose(1, kPriceList);
            chooser->accept();
        });
        bool openDirectly = false;
        ListArtMatrix *browser = OpenPriceDatabaseWindow({}, openDirectly, nullptr, QStringLiteral("ANY"));
        QCoreApplication::processEvents();
        return browser;
    }

    // Finds the article by typing its start, then types its quantity.
    static void pick(ListArtMatrix &browser, const QString &start, Qt::Key digit)
    {
        browser.searchBox().setFocus();
        browser.searchBox().clear();
        QTest::keyClicks(&browser.searchBox(), start);
        QTest::keyClick(&browser.searchBox(), digit, Qt::ControlModifier);
    }

    TestFolders m_folders;
    ScriptedPrompts m_prompts;
};

TEST_F(StandaloneWindows, TheChooserListsTheDatabasesOfAFolder)
{
    if (!qEnvironmentVariableIsEmpty("KZ_STANDALONE_DATABASES"))
        GTEST_SKIP() << "run for the transfer only";
    GetDataF chooser;
    chooser.choose(1, QString());
    QStringList files;
    for (int row = 0; row < chooser.rowCount(); ++row)
        files << chooser.fileOfRow(row);
    files.sort();
    EXPECT_EQ(files, (QStringList{QStringLiteral("Tarif Carrelage.kzb"), kPriceList}));
    EXPECT_TRUE(chooser.selectFile(kPriceList));
}

TEST_F(StandaloneWindows, ABrowserOpensOnTheChosenDatabaseWithNoEstimateToInsertInto)
{
    if (!qEnvironmentVariableIsEmpty("KZ_STANDALONE_DATABASES"))
        GTEST_SKIP() << "run for the transfer only";
    ListArtMatrix *browser = openPriceList();
    ASSERT_TRUE(browser) << m_prompts.messageTexts().join('|').toStdString();
    EXPECT_FALSE(browser->loadFailed());
    EXPECT_EQ(ArticleWindowRegistry.window(browser->MyID), browser);
    EXPECT_EQ(browser->core().recordCount(), 3);
    QStringList shown;
    for (int row = 1; row <= 3; ++row)
        shown << browser->shown(row, 2);
    EXPECT_TRUE(shown.contains(QStringLiteral("Lavabo 60 cm"))) << shown.join('|').toStdString();
    // No estimate is open: the insertion tools are withdrawn.
    EXPECT_EQ(activeEstimateView(), EstimateView::None);
    EXPECT_FALSE(browser->commandBar().tool(QStringLiteral("ID_InsertSelection"))->isEnabled());
}

TEST_F(StandaloneWindows, ATransferWritesTheBufferOnly)
{
    ListArtMatrix *browser = openPriceList();
    ASSERT_TRUE(browser) << m_prompts.messageTexts().join('|').toStdString();
    pick(*browser, QStringLiteral("Lav"), Qt::Key_2);
    pick(*browser, QStringLiteral("Rob"), Qt::Key_1);
    QFile::remove(transferBufferPath());
    browser->WriteTransferBuffer(0, false, true);
    QCoreApplication::processEvents();
    EXPECT_TRUE(m_prompts.messageTexts().isEmpty()) << m_prompts.messageTexts().join('|').toStdString();
    QList<TransferRecord> records;
    ASSERT_TRUE(readTransferBuffer(transferBufferPath(), records));
    ASSERT_EQ(records.size(), 2);
    QStringList descriptions;
    for (const TransferRecord &record : records)
        descriptions << record[kTransferDescription].trimmed();
    descriptions.sort();
    EXPECT_EQ(descriptions, (QStringList{QStringLiteral("Lavabo 60 cm"), QStringLiteral("Robinet mitigeur")}));
    EXPECT_TRUE(browser->isVisible()) << "the browser stays: no estimate took the articles";
    if (const QString copy = qEnvironmentVariable("KZ_STANDALONE_BUFFER"); !copy.isEmpty()) {
        QFile::remove(copy);
        ASSERT_TRUE(QFile::copy(transferBufferPath(), copy));
    }
}

} // namespace
} // namespace kz
