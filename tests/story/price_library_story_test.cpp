// A contractor turns the construction price library delivered in a folder
// into his databases: "Bases Batiprix" of the main program starts KZ6BATX
// (and says so when it is not installed); in its window the order and the
// master installation say why they are not available here, "Convertir des
// bases BatiPrix" asks for the elements' folder and the database folder and
// opens the conversion window, which lists the elements it took.

#include "story.h"

#include "pricelibrary/core/fixture_library_test_support.h"
#include "pricelibrary/core/library_choice.h"
#include "pricelibrary/core/seq_file.h"
#include "pricelibrary/core/library_source.h"
#include "pricelibrary/core/materials.h"
#include "pricelibrary/core/model_estimate.h"
#include "pricelibrary/window/conversion_window.h"
#include "pricelibrary/window/install_dialog.h"
#include "pricelibrary/window/price_library_window.h"

#include "common/databases/rights_file.h"
#include "common/folders.h"
#include "common/message_table.h"
#include "common/pricedb/windows/list_art_matrix.h"
#include "common/pricedb/windows/list_group_matrix.h"
#include "estimating/startup/price_library_command.h"
#include "platform/db/database.h"
#include "platform/db/recordset.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTableWidget>
#include <QTreeWidget>

#include <functional>

namespace kz {
namespace {

// Runs the price library's windows on fixture deliveries and checks the outcome in messages, in
// the conversion log and in the files on disk. The long scenario is one chain: a first conversion
// fills folder 3, and the refused, failing and stopped runs after it must leave those files in
// place, so its steps cannot be reordered. The file prompts and answers are queued before the
// click that needs them, and the callback for a modal window is registered before the window
// opens. Two shorter tests cover the start of the program and a folder whose rights forbid the
// conversion.
class PriceLibraryStory : public Story
{
protected:
    void TearDown() override
    {
        // The starter outlives a test, while the one set below holds a reference to that test's
        // local list. It is emptied here so that no later call reaches a list that is gone.
        priceLibraryProgramStarter() = {};
        Story::TearDown();
    }
    // Counts straight from the file, apart from what the windows show, and closes the database
    // before returning so that the next conversion does not find it held open by the test.
    static int articleCount(const QString &path)
    {
        db::Workspace workspace;
        db::Database database = workspace.openDatabase(path);
        db::Recordset table = database.openRecordset(QStringLiteral("SELECT COUNT(*) FROM Articles"));
        const int count = table.value(0).toInt();
        database.close();
        return count;
    }
    static QString hourlyRate(const QString &path, int line)
    {
        db::Workspace workspace;
        db::Database database = workspace.openDatabase(path);
        QString rate;
        database.readRows(QStringLiteral("SELECT HoursRatesDescription, HoursRatesValue FROM HoursRates WHERE LineNumberHoursRates = ?"),
                          {line}, [&rate](const db::RowValues &row) {
                              rate = row.value(0).toString() + QLatin1Char('|') + row.value(1).toString();
                          });
        database.close();
        return rate;
    }
    // The delivery: the library's files as its client leaves them, in upper case.
    QString delivery(const char *name)
    {
        // The path keeps its trailing slash, because callers append file names such as MATE.SEQ
        // directly and compare the whole path with the source shown in the dialog.
        const QString folder = dataFile(QString::fromLatin1(name) + QLatin1Char('/'));
        pricelib::fixture::writeLibrary(folder, {}, true);
        return folder;
    }
    // The conversion of the library named in the installation dialog: `act`
    // runs in the conversion window.
    void convertFrom(pricelib::PriceLibraryWindow &window, const QString &folder,
                     const std::function<void(pricelib::ConversionWindow &)> &act)
    {
        bool shown = false;
        inNextModalWindow([&](QWidget &dialogShown) {
            auto &dialog = static_cast<pricelib::InstallEnd &>(dialogShown);
            m_prompts->queueFile(folder + QStringLiteral("MATE.SEQ"));
            clickButton(dialog, "Command4");
            // The conversion window opens from the dialog's own button, so its callback is
            // registered inside the dialog's callback, just before that click.
            inNextModalWindow([&](QWidget &conversionShown) {
                auto &conversion = static_cast<pricelib::ConversionWindow &>(conversionShown);
                act(conversion);
                // An ASSERT that fails in `act` returns from `act` alone, so the window is still
                // closed here and the clicks that opened it can return.
                clickButton(conversion, "Command2");
                shown = true;
            }, "kz::pricelib::ConversionWindow");
            clickButton(dialog, "Command2");
        }, "kz::pricelib::InstallEnd");
        QTest::mouseClick(&window.button(2), Qt::LeftButton);
        EXPECT_TRUE(shown);
    }
};

TEST_F(PriceLibraryStory, BasesBatiprixStartsTheProgramOrSaysItIsMissing)
{
    startProgram();
    const QString program = ProgramPath + QStringLiteral("KZ6BATX");
    QFile::remove(program);
    QStringList started;
    // Stands in for the real start: it records the command line and the working folder, and
    // reports success without running anything.
    priceLibraryProgramStarter() = [&started](const QStringList &command, const QString &folder) {
        started << command.join(QLatin1Char(' ')) + QStringLiteral(" in ") + folder;
        return true;
    };
    m_prompts->clear();
    click("ID_BasesBatiprix");
    settle();
    // With the program absent the starter must not be reached at all, and the one message names
    // the full path that was looked for.
    EXPECT_TRUE(started.isEmpty());
    ASSERT_EQ(m_prompts->messageTexts().size(), 1);
    EXPECT_TRUE(m_prompts->messageTexts().last().contains(program)) << m_prompts->messageTexts().last().toStdString();

    ASSERT_TRUE(QFile::copy(QCoreApplication::applicationDirPath() + QStringLiteral("/../bin/KZ6BATX"), program));
    m_prompts->clear();
    click("ID_BasesBatiprix");
    settle();
    EXPECT_TRUE(m_prompts->messageTexts().isEmpty()) << m_prompts->messageTexts().join('|').toStdString();
    // The list was never emptied, so one entry proves that the first click started nothing and the
    // second started the program once, without arguments.
    EXPECT_EQ(started, QStringList{program + QStringLiteral(" in ") + ProgramPath});
}

TEST_F(PriceLibraryStory, TheDeliveredElementsReachTheConversionWindow)
{
    startProgram();
    for (int i = 1; i <= 10; ++i)
        QDir().mkpath(PathTable.value(i));
    // The model estimate's template, installed with the program.
    ASSERT_TRUE(QFile::copy(QStringLiteral(KZ_INSTALLED_PROGRAM_FOLDER "/") + pricelib::kModelTemplateName,
                            ProgramPath + pricelib::kModelTemplateName));
    // Declared before the window that is built on it, so it is destroyed after the window.
    pricelib::FolderLibrarySource source;
    pricelib::PriceLibraryWindow window(source);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    snapshotOf(window, "price-library-main");

    // The order says why it cannot be made here.
    m_prompts->clear();
    QTest::mouseClick(&window.button(0), Qt::LeftButton);
    ASSERT_EQ(m_prompts->messageTexts().size(), 1);
    EXPECT_EQ(m_prompts->messageTexts().last(), msg(9128));
    // The messages are not cleared after the first button, so this one raises the count from one
    // to two.
    QTest::mouseClick(&window.button(1), Qt::LeftButton);
    EXPECT_EQ(m_prompts->messageTexts().size(), 2);

    // First he points at a delivery that lacks the trades.
    const QString broken = delivery("Livraison incomplète");
    QFile::remove(broken + QStringLiteral("CE.SEQ"));
    m_prompts->clear();
    bool asked = false;
    inNextModalWindow([&](QWidget &shown) {
        auto &dialog = static_cast<pricelib::InstallEnd &>(shown);
        EXPECT_TRUE(dialog.folderLabel().text().startsWith(QStringLiteral("01 - ")));
        // He picks MATE.SEQ, which is there, but the dialog takes its whole folder as the source.
        // That is how the missing CE.SEQ comes to be noticed.
        m_prompts->queueFile(broken + QStringLiteral("MATE.SEQ"));
        clickButton(dialog, "Command4");
        EXPECT_EQ(dialog.sourceList().currentText(), broken);
        asked = true;
        // No callback waits for a conversion window here, because the missing file ends the
        // attempt with a message before one opens.
        clickButton(dialog, "Command2");
    }, "kz::pricelib::InstallEnd");
    QTest::mouseClick(&window.button(2), Qt::LeftButton);
    ASSERT_TRUE(asked);
    ASSERT_EQ(m_prompts->messageTexts().size(), 1);
    EXPECT_TRUE(m_prompts->messageTexts().last().contains(QStringLiteral("ce.Seq")))
        << m_prompts->messageTexts().last().toStdString();
    EXPECT_FALSE(QDir(pricelib::libraryWorkFolder()).exists()) << "the working folder goes with the dialog";

    // Then the whole delivery, into database folder 3.
    const QString folder = delivery("Livraison Batiprix");
    // The stored choice fills the dialog when it opens, so this run clicks neither a folder nor a
    // source file, unlike the runs made through convertFrom.
    pricelib::writeLibraryChoice({3, folder});
    m_prompts->clear();
    QString log;
    QString closeCaption;
    inNextModalWindow([&](QWidget &shown) {
        auto &dialog = static_cast<pricelib::InstallEnd &>(shown);
        EXPECT_EQ(dialog.folderLabel().text(), pricelib::folderLabel(3, PathTable.value(3)));
        EXPECT_EQ(dialog.sourceList().currentText(), folder);
        snapshotOf(dialog, "price-library-install");
        inNextModalWindow([&](QWidget &conversionShown) {
            auto &conversion = static_cast<pricelib::ConversionWindow &>(conversionShown);
            EXPECT_EQ(conversion.findChild<QLabel *>(QStringLiteral("Label1"))->text(), msg(9143));
            EXPECT_EQ(window.targetFolder(), 3);
            clickButton(conversion, "Command1");
            // The log and the button's caption are copied out while the window is still open, for
            // the checks made after it has closed.
            log = conversion.logText();
            snapshotOf(conversion, "price-library-conversion");
            closeCaption = conversion.closeButton().text();
            clickButton(conversion, "Command2");
        }, "kz::pricelib::ConversionWindow");
        clickButton(dialog, "Command2");
    }, "kz::pricelib::InstallEnd");
    QTest::mouseClick(&window.button(2), Qt::LeftButton);
    // The count in the message is the number of elements taken from the file: 12 for the
    // materials, and the same 12 come back below in the message about the materials database.
    EXPECT_TRUE(log.contains(msg(9154).arg(QStringLiteral("Mate.Seq")).arg(12))) << log.toStdString();
    EXPECT_TRUE(log.contains(msg(9154).arg(QStringLiteral("MACR_OUVR.Seq")).arg(4))) << log.toStdString();
    EXPECT_TRUE(log.contains(msg(9161).arg(12).arg(pricelib::kMaterialsDatabaseName))) << log.toStdString();
    EXPECT_TRUE(log.contains(msg(9180) + QStringLiteral("3"))) << log.toStdString();
    EXPECT_EQ(closeCaption, msg(9146));
    EXPECT_TRUE(m_prompts->messageTexts().isEmpty()) << m_prompts->messageTexts().join('|').toStdString();
    // The count in this file is the yardstick for the rest of the test: 12 materials plus 4 trades
    // with 2 rate articles give 20, and after each failed or stopped run it must still be 20.
    const QString base = PathTable.value(3) + pricelib::kMaterialsDatabaseName;
    EXPECT_EQ(articleCount(base), 20) << "twelve materials and two rate articles for each of four trades";
    QStringList made = QDir(PathTable.value(3)).entryList(QDir::Files, QDir::Name);
    // The model estimate beside them, made from the template installed with
    // the program, its hourly rates from line 10 on.
    const QStringList models = made.filter(QStringLiteral("Modèle Batiprix suite conversion du "));
    ASSERT_EQ(models.size(), 1) << made.join('|').toStdString();
    EXPECT_TRUE(log.contains(msg(9191).arg(models[0]))) << log.toStdString();
    EXPECT_EQ(hourlyRate(PathTable.value(3) + models[0], 10), QStringLiteral("Chantier Corps D'état N°1|41.25"));
    made.removeAll(models[0]);
    EXPECT_EQ(made, (QStringList{QStringLiteral("Corps D'état N°1 (T01).grp"), QStringLiteral("Corps D'état N°2 (T02).grp"),
                                 QStringLiteral("Corps D'état N°3 (T03).grp"), QStringLiteral("Macro-ouvrages (R1).grp"),
                                 pricelib::kMaterialsDatabaseName}))
        << made.join('|').toStdString() << ": no working copy left";

    // A second conversion into that folder asks first; "Non" leaves everything.
    m_prompts->clear();
    convertFrom(window, folder, [&](pricelib::ConversionWindow &conversion) {
        // The question comes up during the click on the convert button, so the answer must be
        // queued first. After "Non" the log is still empty, which shows that no step of the
        // conversion had begun.
        m_prompts->queueAnswer(MessageAnswer::No);
        clickButton(conversion, "Command1");
        EXPECT_TRUE(conversion.logText().isEmpty());
        EXPECT_TRUE(conversion.convertButton().isEnabled());
    });
    ASSERT_EQ(m_prompts->messageTexts().size(), 1);
    EXPECT_EQ(m_prompts->messageTexts().last(), msg(9179).arg(pricelib::kMaterialsDatabaseName));

    // A broken price line fails with one message; the first base stays as it was.
    const QString brokenPrice = delivery("Livraison au prix illisible");
    QStringList materials = TestFolders::readLines(brokenPrice + QStringLiteral("MATE.SEQ"));
    // Index 1 is the file's second line, hence the 2 in the message expected below, which also
    // quotes the price text 11,01.
    materials[1] = QStringLiteral("M00001|0201|REF-00001|u|matériau|2|11,01|15/03/2026|");
    pricelib::fixture::writeSeq(brokenPrice + QStringLiteral("MATE.SEQ"), materials);
    m_prompts->clear();
    convertFrom(window, brokenPrice, [&](pricelib::ConversionWindow &conversion) {
        m_prompts->queueAnswer(MessageAnswer::Yes);
        clickButton(conversion, "Command1");
        EXPECT_TRUE(conversion.convertButton().isEnabled()) << "he can try again";
        // A failed run leaves the caption at message 9145, where the successful run ended with
        // 9146.
        EXPECT_EQ(conversion.closeButton().text(), msg(9145));
        snapshotOf(conversion, "price-library-broken-price");
    });
    ASSERT_EQ(m_prompts->messageTexts().size(), 2) << m_prompts->messageTexts().join('|').toStdString();
    EXPECT_EQ(m_prompts->messageTexts().last(), msg(9164).arg(2).arg(QStringLiteral("Mate.Seq"), QStringLiteral("11,01")));
    EXPECT_EQ(articleCount(base), 20);
    // The model was taken out of `made`, which leaves 5 names, so 6 files are expected. A working
    // copy left behind by the failed run would make 7.
    EXPECT_EQ(QDir(PathTable.value(3)).entryList(QDir::Files, QDir::Name).size(), made.size() + 1);
    // The target folder was 3 while the conversion window was open and goes back to 0 once the
    // dialog is done. The stored choice keeps folder 3, which convertFrom never sets.
    EXPECT_EQ(window.targetFolder(), 0);
    EXPECT_FALSE(QDir(pricelib::libraryWorkFolder()).exists());
    EXPECT_EQ(pricelib::readLibraryChoice().folderNumber, 3);
    EXPECT_EQ(pricelib::readLibraryChoice().source, brokenPrice) << "the last source is remembered";

    // A delivery with a damaged line stops at it with one message, and
    // "Convertir" can be clicked again.
    const QString damaged = delivery("Livraison abîmée");
    QFile works(damaged + QStringLiteral("OUVR_OUVR.SEQ"));
    ASSERT_TRUE(works.open(QIODevice::Append));
    // The appended line is 10 characters over the limit. It is the tenth line of the file, and the
    // message expected below names that number and the limit.
    works.write(QByteArray(pricelib::kLongestLibraryLine + 10, 'x') + "\r\n");
    // Closing writes out the buffered bytes, so the conversion reads the file with its long line.
    works.close();
    m_prompts->clear();
    convertFrom(window, damaged, [&](pricelib::ConversionWindow &conversion) {
        m_prompts->queueAnswer(MessageAnswer::Yes);
        clickButton(conversion, "Command1");
        EXPECT_TRUE(conversion.convertButton().isEnabled());
        EXPECT_TRUE(conversion.logText().contains(QStringLiteral("ouvr_ouvr.Seq"))) << conversion.logText().toStdString();
        snapshotOf(conversion, "price-library-damaged-line");
    });
    ASSERT_EQ(m_prompts->messageTexts().size(), 2);
    EXPECT_EQ(articleCount(base), 20);
    EXPECT_EQ(m_prompts->messageTexts().last(), msg(9158).arg(10).arg(QStringLiteral("ouvr_ouvr.Seq")).arg(pricelib::kLongestLibraryLine));

    // He converts the whole delivery again and stops it once the first
    // trade's works are written: one message, the databases built so far
    // gone, the folder's bases as they were.
    const QStringList before = QDir(PathTable.value(3)).entryList(QDir::Files, QDir::Name);
    m_prompts->clear();
    bool stopClicked = false;
    convertFrom(window, folder, [&](pricelib::ConversionWindow &conversion) {
        m_prompts->queueAnswer(MessageAnswer::Yes);
        auto *log = conversion.findChild<QPlainTextEdit *>(QStringLiteral("txtLog"));
        ASSERT_NE(log, nullptr);
        // Keeps the part of the message before its first placeholder, so that "abc %1" would give
        // "abc ". The log line can then be recognised whatever value was filled in, and the first
        // such line triggers the stop.
        const QString firstTradeDone = msg(9183).section(QLatin1Char('%'), 0, 0);
        // The log changes many times during a run, so the flag lets just one click be scheduled,
        // at the first change that shows the text.
        const QMetaObject::Connection watch = QObject::connect(log, &QPlainTextEdit::textChanged, [&] {
            if (!stopClicked && log->toPlainText().contains(firstTradeDone)) {
                stopClicked = true;
                // "Arrêter", clicked while the conversion goes on.
                QTimer::singleShot(0, &conversion, [&conversion] {
                    EXPECT_TRUE(conversion.converting());
                    clickButton(conversion, "Command2");
                });
            }
        });
        // This click returns when the conversion has ended, so the lines after it see the state
        // the stop left behind.
        clickButton(conversion, "Command1");
        // The connected lambda refers to locals of this callback, so it is cut off before they go
        // and before the log can change again.
        QObject::disconnect(watch);
        EXPECT_TRUE(conversion.isVisible()) << "the window stays to say it stopped";
        EXPECT_FALSE(conversion.converting());
        EXPECT_TRUE(conversion.convertButton().isEnabled());
        EXPECT_TRUE(conversion.closeButton().isEnabled());
        EXPECT_TRUE(conversion.logText().contains(msg(9155))) << conversion.logText().toStdString();
        snapshotOf(conversion, "price-library-stopped");
    });
    EXPECT_TRUE(stopClicked);
    // The first message is the question about replacing the existing bases, the second says that
    // the run was stopped.
    ASSERT_EQ(m_prompts->messageTexts().size(), 2) << m_prompts->messageTexts().join('|').toStdString();
    EXPECT_EQ(m_prompts->messageTexts().last(), msg(9155));
    EXPECT_EQ(QDir(PathTable.value(3)).entryList(QDir::Files, QDir::Name), before)
        << "no working copy left, the first bases kept";
    EXPECT_EQ(articleCount(base), 20);

    // In the main program the article browser shows the materials and the
    // rate articles; the family tree keeps a family's materials.
    ListArtMatrix &browser = openArticleDatabase(3, pricelib::kMaterialsDatabaseName);
    EXPECT_GT(browserRowShowing(browser, QStringLiteral("Matériau N°00000")), 0);
    EXPECT_GT(browserRowShowing(browser, QStringLiteral("Chantier Corps D'état N°1")), 0);
    clickTool(browser, "ID_Tree");
    QTreeWidget &tree = browser.familyTree();
    ASSERT_TRUE(tree.isVisible());
    // Without the recursive flag the search would cover the top level of the tree alone. Exactly
    // one match is required before its position is used.
    const auto nodes = tree.findItems(QStringLiteral("[0101] Ciment Et Béton"), Qt::MatchExactly | Qt::MatchRecursive);
    ASSERT_EQ(nodes.size(), 1);
    // A click needs a point inside the visible area, so the node is scrolled into view first. The
    // event goes to the viewport because the item's rectangle is given in its coordinates.
    tree.scrollToItem(nodes[0]);
    QTest::mouseClick(tree.viewport(), Qt::RightButton, {}, tree.visualItemRect(nodes[0]).center());
    EXPECT_EQ(browser.grid().rowCount(), 6) << "the even materials are of family 0101";
    snapshotOf(browser, "price-library-article-browser");
    clickTool(browser, "ID_Quitter");

    // The group browser shows the first trade's works.
    ListGroupMatrix &groups = openGroupLibrary(3, QStringLiteral("Corps D'état N°1 (T01).grp"));
    // The wait accepts three rows or more, and the exact comparison after it catches a surplus.
    ASSERT_TRUE(waitUntil([&] { return groups.groupList().rowCount() >= 3; }));
    EXPECT_EQ(groups.groupList().rowCount(), 3);
    snapshotOf(groups, "price-library-group-browser");

    // "Quitter" ends the program.
    bool quit = false;
    // The window just emits a signal, which the test catches in a flag, so the click does not end
    // the test program.
    QObject::connect(&window, &pricelib::PriceLibraryWindow::quitRequested, [&quit] { quit = true; });
    QTest::mouseClick(&window.button(3), Qt::LeftButton);
    EXPECT_TRUE(quit);
}

TEST_F(PriceLibraryStory, WithoutTheRightToWriteGroupsNothingIsTaken)
{
    startProgram();
    QDir().mkpath(PathTable.value(1));
    // Folder 1 is the one the dialog proposes while no choice is stored. Four of the five rights
    // are RW, so the refusal can come from the single RO alone.
    writeRightsRecords(PathTable.value(1), {RightsRecord{CurrentUser.toUpper(), {"RW", "RW", "RO", "RW", "RW"}}});
    pricelib::FolderLibrarySource source;
    pricelib::PriceLibraryWindow window(source);
    window.show();
    const QString folder = delivery("Livraison Batiprix");
    m_prompts->clear();
    bool refused = false;
    inNextModalWindow([&](QWidget &shown) {
        auto &dialog = static_cast<pricelib::InstallEnd &>(shown);
        m_prompts->queueFile(folder + QStringLiteral("MATE.SEQ"));
        clickButton(dialog, "Command4");
        clickButton(dialog, "Command2");
        // Read straight after the click: a dialog still visible has refused the folder. Command3
        // must then close it, or the click that opened it would not return.
        refused = dialog.isVisible();
        clickButton(dialog, "Command3");
    }, "kz::pricelib::InstallEnd");
    QTest::mouseClick(&window.button(2), Qt::LeftButton);
    EXPECT_TRUE(refused) << "the dialog stays for another folder";
    ASSERT_EQ(m_prompts->messageTexts().size(), 1);
    EXPECT_TRUE(m_prompts->messageTexts().last().startsWith(msg(9152))) << m_prompts->messageTexts().last().toStdString();
    EXPECT_FALSE(QDir(pricelib::libraryWorkFolder()).exists());
    // The filter names database and group files alone, since the rights file written above lies in
    // the same folder.
    EXPECT_TRUE(QDir(PathTable.value(1)).entryList({QStringLiteral("*.kzb"), QStringLiteral("*.grp")}, QDir::Files).isEmpty());
}

} // namespace
} // namespace kz
