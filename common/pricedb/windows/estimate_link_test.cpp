// The estimate link the estimating program installs, as a table: what the
// price-database windows learn of the active estimate. And the transfer
// buffer a program without estimates writes, against the program's own.

#include "estimate_link.h"

#include "browser_windows.h"
#include "database_chooser.h"
#include "list_art_matrix.h"

#include "common/folders.h"
#include "common/scripted_prompts.h"
#include "common/user_prompts.h"
#include "common/pricedb/browser_requests.h"
#include "common/pricedb/chooser_list.h"
#include "common/pricedb/transfer_buffer.h"
#include "estimating/estimate/estimate_context.h"
#include "estimating/estimate/window_registry.h"
#include "estimating/estimatewindow/program_estimate_link.h"
#include "estimating/estimatewindow/window_hooks.h"
#include "tests/support/article_databases.h"
#include "tests/support/language_file.h"
#include "tests/support/test_folders.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace kz {
namespace {

// A registered window reduced to its context and one fixed view. The other overrides are empty, so
// what the link answers about it can come only from these two members and from the registry slot
// that points to it.
class EstimateShown : public RegisteredEstimateWindow
{
public:
    explicit EstimateShown(View view) : m_context(0), m_view(view) {}
    EstimateContext *estimateContext() override { return &m_context; }
    View TheWhereAmI() const override { return m_view; }
    void unloadWindow() override {}
    void setWindowEnabled(bool) override {}
    void setTreeEnabled(bool) override {}
    void setGridEnabled(int, bool) override {}
    void focusTree() override {}
    void focusGrid(int) override {}
    void closeEstimate() override {}
    void commitAndBeginTransaction() override {}
    void activateWindow() override {}
    EstimateContext &context() { return m_context; }

private:
    EstimateContext m_context;
    View m_view;
};

// Runs the real program link against one registry state per row and reads it back through the free
// functions of estimate_link.h. In the row for closing after a transfer, for instance, EnvirWord
// is 0x8 | 0x100 = 0x108, and both closing options are expected true while the blank line stays
// false.
TEST(ProgramEstimateLink, AnswersFromTheActiveEstimate)
{
    const struct
    {
        const char *name;
        bool open;
        View view;
        qint32 envirWord, secondEnvirWord, fourthEnvirWord;
        const char *discountContext;
        double discountDate, ownFolder;
        const char *ownName;
        // what the link answers
        EstimateView shown;
        bool minute, closeArticle, closeGroup, blankLine, subGroupHeadings, headRecords, own;
    } cases[] = {
        {"no estimate open", false, View::A, 0, 0, 0, "", 0, 0, "", EstimateView::None, false, false, false, false,
         true, true, false},
        {"the minute shown, plain options", true, View::M, 0, 0, 0, "", 0, 0, "", EstimateView::Minute, true, false,
         false, false, false, true, false},
        {"the quotation shown, a discount context", true, View::A, 0, 0, 0, "CHANTIER NORD", 46000, 0, "",
         EstimateView::Other, false, false, false, false, false, true, false},
        {"the nomenclature shown", true, View::N, 0, 0, 0, "", 0, 0, "", EstimateView::Nomenclature, false, false,
         false, false, false, true, false},
        {"close after transfer (articles and groups)", true, View::M, 0x8 | 0x100, 0, 0, "", 0, 0, "",
         EstimateView::Minute, true, true, true, false, false, true, false},
        {"its own database", true, View::M, 0x20, 0, 0, "", 0, 3, "Tarif Maison.kzb", EstimateView::Minute, true,
         false, false, false, false, true, true},
        {"groups: blank line, sub-group headings, no heading records", true, View::M, 0x40, 0x4000, 0x1, "", 0, 0,
         "", EstimateView::Minute, true, false, false, true, true, false, false},
    };
    installEstimateLink(&programEstimateLink());
    for (const auto &c : cases) {
        // The registry and the current index are globals. Each row starts them empty, so the row
        // without an estimate sees no window left by another row.
        EstimateWindows.reset();
        CurrentWindowIndex = 0;
        // The registry keeps only this local's address. The reset at the end of the loop body must
        // therefore come before the window goes out of scope.
        EstimateShown window(c.view);
        if (c.open) {
            const int slot = AllocEstimateWindowSlot();
            // The link finds the active estimate through CurrentWindowIndex, so the allocated slot
            // has to become the current one as well as being filled.
            CurrentWindowIndex = qint16(slot);
            EstimateWindows[slot].SlotWindow = &window;
            EstimateWindows[slot].WindowInUse = -1;
            EstimateWindowState &state = window.context().window();
            state.EnvirWord = c.envirWord;
            state.SecondEnvirWord = c.secondEnvirWord;
            state.FourthEnvirWord = c.fourthEnvirWord;
            EstimateOptions &options = window.context().document().options;
            // The document options are looked up by these exact key strings. A key spelled
            // differently here would leave the link reading an unset option, and the comparisons
            // below would fail.
            options.texts[QStringLiteral("String_Discount_Context")] = QString::fromUtf8(c.discountContext);
            options.numbers[QStringLiteral("Date_Discount_Context")] = c.discountDate;
            options.numbers[QStringLiteral("Path_One_Database")] = c.ownFolder;
            options.texts[QStringLiteral("Name_One_Database")] = QString::fromUtf8(c.ownName);
            // The same number in each open row, compared with newDataOptions below, shows that the
            // value passes through unchanged.
            options.numbers[QStringLiteral("NewData_Options")] = 5;
        }
        EXPECT_EQ(activeEstimateView(), c.shown) << c.name;
        EXPECT_EQ(activeEstimateShowsMinute(), c.minute) << c.name;
        const DiscountContext discounts = activeDiscountContext();
        EXPECT_EQ(discounts.estimateWindowOpen, c.open) << c.name;
        EXPECT_EQ(discounts.StringDiscountContext, QString::fromUtf8(c.discountContext)) << c.name;
        EXPECT_EQ(discounts.ContextDate, c.discountDate) << c.name;
        // The transfer pricing must carry the same discount context as the direct question, so a
        // transfer and a look-up agree on the discounts.
        EXPECT_EQ(activeTransferPricing().discountContext.StringDiscountContext,
                  QString::fromUtf8(c.discountContext)) << c.name;
        const std::optional<EstimateTransferOptions> options = activeTransferOptions();
        // Options exist exactly when an estimate is open. In the first row the optional is empty,
        // so the option columns of that row are not compared.
        ASSERT_EQ(options.has_value(), c.open) << c.name;
        if (options) {
            EXPECT_EQ(options->closeArticleBrowser, c.closeArticle) << c.name;
            EXPECT_EQ(options->closeGroupBrowser, c.closeGroup) << c.name;
            EXPECT_EQ(options->blankLineBetweenGroups, c.blankLine) << c.name;
            EXPECT_EQ(options->subGroupHeadings, c.subGroupHeadings) << c.name;
            EXPECT_EQ(options->headRecords, c.headRecords) << c.name;
            EXPECT_EQ(options->newDataOptions, 5) << c.name;
            EXPECT_EQ(options->ownDatabase, c.own) << c.name;
            // Folder and name count only when the estimate works with its own database: that row
            // expects folder 3 and its file name, the others 0 and an empty name.
            EXPECT_EQ(options->ownDatabaseFolder, c.own ? int(c.ownFolder) : 0) << c.name;
            EXPECT_EQ(options->ownDatabaseName, c.own ? QString::fromUtf8(c.ownName) : QString()) << c.name;
        }
        EstimateWindows.reset();
    }
    CurrentWindowIndex = 0;
    // The link is global to the process, so it is taken out again for the tests that run after
    // this one.
    installEstimateLink(nullptr);
}

// Makes the same transfer twice, once here with the estimating program's hooks and once in a
// separate process that links the windows alone, then compares the two buffer files byte for byte.
// Both work on the one database created here.
TEST(ProgramEstimateLink, TheBufferEqualsTheOneOfAProgramWithoutEstimates)
{
    TestFolders folders;
    ScriptedPrompts prompts;
    loadLanguageFileForTests();
    DataPath = folders.data();
    TempPath = folders.temp();
    // Eleven entries, because the folders are numbered 1 to 10 and entry 0 is not used by the
    // loop.
    PathTable = QStringList(11);
    for (int n = 1; n <= 10; ++n) {
        PathTable[n] = folders.data() + QStringLiteral("bases%1/").arg(n);
        QDir().mkpath(PathTable[n]);
    }
    // The windows read these globals rather than arguments, so they are all set before the first
    // window opens.
    PathIndex = 1;
    ChooserKind = QStringLiteral("ANY");
    HandOverText.clear();
    CurrentUser = QStringLiteral("BERNARD");
    ConfigToolTable = QList<ConfigTool>(kConfigToolRows);
    setPrompts(&prompts);
    const QString priceList = QStringLiteral("Tarif Plomberie.kzb");
    // Three articles, of which two are searched for and marked below. The third stays unmarked, so
    // the buffer is written from a selection and not from the whole list.
    makeArticleDatabase(PathTable[1], priceList,
                        {{.description = QStringLiteral("Lavabo 60 cm"), .reference = QStringLiteral("LV-060"),
                          .price = 189.5},
                         {.description = QStringLiteral("Robinet mitigeur"), .reference = QStringLiteral("RB-100"),
                          .price = 64.9},
                         {.description = QStringLiteral("Siphon"), .reference = QStringLiteral("SI-032"),
                          .price = 12.4}});

    // The estimating program's link and transfer, no estimate open.
    installWindowHooks();
    EstimateWindows.reset();
    CurrentWindowIndex = 0;
    // Queued before the call that opens the chooser, because that call blocks in the chooser's
    // modal loop. The loop runs this function, which picks folder 1 and the price list and
    // accepts, and the opening then goes on.
    QTimer::singleShot(0, [&priceList] {
        auto *chooser = qobject_cast<GetDataF *>(QApplication::activeModalWidget());
        ASSERT_TRUE(chooser);
        chooser->choose(1, priceList);
        chooser->accept();
    });
    bool openDirectly = false;
    ListArtMatrix *browser = OpenPriceDatabaseWindow({}, openDirectly, nullptr, QStringLiteral("ANY"));
    ASSERT_TRUE(browser) << prompts.messageTexts().join('|').toStdString();
    // Each round types the start of a description into the search box and then presses Ctrl with a
    // digit: 2 after "Lav" and 1 after "Rob". The box is cleared first, otherwise the second word
    // would be added to the first.
    for (const auto &[start, digit] : {std::pair{"Lav", Qt::Key_2}, std::pair{"Rob", Qt::Key_1}}) {
        browser->searchBox().setFocus();
        browser->searchBox().clear();
        QTest::keyClicks(&browser->searchBox(), QString::fromLatin1(start));
        QTest::keyClick(&browser->searchBox(), digit, Qt::ControlModifier);
    }
    browser->WriteTransferBuffer(0, false, true);
    QFile ours(transferBufferPath());
    ASSERT_TRUE(ours.open(QIODevice::ReadOnly));
    // The bytes are kept in memory, so the comparison no longer depends on what happens to the
    // buffer file afterwards.
    const QByteArray programBuffer = ours.readAll();
    ours.close();
    // The browser goes before the other process starts on the same database, and before the link
    // and the prompts it may use are taken away.
    delete browser;
    installEstimateLink(nullptr);
    // `prompts` is a local object, so the global pointer to it must be cleared before the test
    // returns.
    setPrompts(nullptr);

    // The program that links the windows alone, on the same database.
    const QString theirs = folders.temp() + QStringLiteral("standalone.TMP");
    QProcess standalone;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The offscreen platform lets the second process create its windows without a display.
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("KZ_STANDALONE_DATABASES"), PathTable[1]);
    environment.insert(QStringLiteral("KZ_STANDALONE_BUFFER"), theirs);
    standalone.setProcessEnvironment(environment);
    // The filter runs the single test that does the matching transfer. The two variables set above
    // tell it where the database lies and where to put its buffer.
    standalone.start(QStringLiteral(KZ_PRICEDB_STANDALONE),
                     {QStringLiteral("--gtest_filter=StandaloneWindows.ATransferWritesTheBufferOnly")});
    // Waits up to 120000 ms, two minutes. A program that could not be started fails here as well.
    ASSERT_TRUE(standalone.waitForFinished(120000));
    // A googletest program exits with a nonzero code when a test fails, and its output is then
    // shown with this failure.
    ASSERT_EQ(standalone.exitCode(), 0) << standalone.readAll().toStdString();
    QFile written(theirs);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    // Two empty buffers would also be equal, so the comparison only means something once this one
    // is known to hold data.
    EXPECT_FALSE(programBuffer.isEmpty());
    EXPECT_EQ(written.readAll(), programBuffer);
}

} // namespace
} // namespace kz
