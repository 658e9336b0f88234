// The main window speaks of itself and keeps the user's work: at the first
// start of a new version the news window follows the splash, until the user
// says he has read them; the about box names the version; the news page is
// unpacked into his data folder. He opens the recovery window, sees
// yesterday's working copy, saves a copy of it as an estimate and opens it;
// emptying the cache keeps the copy an open estimate works on. A contractor
// opens an estimate written by an older version: the program asks to
// convert it, converts it, and opens it with its tasks, texts and prices;
// saved, closed and reopened, it shows the same.

#include "story.h"

#include "common/error_text.h"
#include "common/folders.h"
#include "common/message_table.h"
#include "common/settings_file.h"
#include "common/estimatefile/estimate_paths.h"
#include "estimating/estimate/interface_state.h"
#include "estimating/estimate/window_registry.h"
#include "estimating/startup/cache_dialogs.h"
#include "estimating/startup/news_windows.h"
#include "estimating/startup/release_check.h"
#include "common/ui/presentation.h"
#include "estimating/startup/rorev.h"
#include "platform/db/database.h"
#include "platform/zip/archive.h"
#include "tests/support/local_ftp_server.h"
#include "tests/support/test_folders.h"
#include "tests/support/older_estimate_files.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

using namespace kz;

namespace {

// What the desktop was asked to open.
class OpenedAddresses : public QObject
{
    Q_OBJECT
public:
    // Routes desktop openings of these four schemes to this object, so a test records what would
    // be opened instead of starting a browser. Qt finds the handler by its name, "open", so the
    // slot below must keep that name and a single QUrl argument.
    OpenedAddresses()
    {
        for (const char *scheme : {"file", "http", "https", "mailto"})
            QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), this, "open");
    }
    // Url handlers are registered for the whole process, not per object. They are taken away
    // before the receiver is gone, and the scheme list must stay the same as the constructor's, or
    // one of them would remain registered.
    ~OpenedAddresses() override
    {
        for (const char *scheme : {"file", "http", "https", "mailto"})
            QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
    }
    QStringList opened;

public slots:
    // A local file is noted as a plain path and everything else as the text of its address, so
    // tests can compare directly with DataPath plus a file name.
    void open(const QUrl &url) { opened << (url.isLocalFile() ? url.toLocalFile() : url.toString()); }
};

// Looks a window up by object name and skips hidden ones. A nullptr therefore means "not on
// screen", whether the window was destroyed or merely hidden.
QWidget *topLevel(const char *name)
{
    for (QWidget *widget : QApplication::topLevelWidgets())
        if (widget->objectName() == QLatin1String(name) && widget->isVisible())
            return widget;
    return nullptr;
}

// Answers, file names and window handlers work ahead of time in these stories: they are queued or
// armed first, and the click that raises the question or opens the window comes after. Queued the
// other way round, the command would find nothing waiting for it.
class MainWindowDialogsStory : public Story
{
protected:
    // Joins the texts of all messages since the last clear. A contains() on the result proves that
    // a text was shown, not which message held it or in what order, so tests clear the prompts
    // first where that matters.
    QString messages() { return m_prompts->messageTexts().join(QStringLiteral(" | ")); }

    void openEstimate(const QString &path)
    {
        m_prompts->queueFile(path);
        click("ID_Open...");
    }

    // The recovery window: `act` runs in it once its lists are filled.
    void inRecoveryWindow(std::function<void(CacheContents &)> act)
    {
        // The handler is armed before the click at the end, since the window is modal and the
        // handler has to run while it is open. The class name given with it is what makes the
        // static_cast below valid.
        inNextModalWindow(
            [act](QWidget &window) {
                // The lists fill a moment after the window shows (or it closes, all empty).
                auto &contents = static_cast<CacheContents &>(window);
                EXPECT_TRUE(QTest::qWaitFor(
                    [&contents] { return contents.tabs()->isEnabled() || !contents.isVisible(); }, 15000));
                act(contents);
                // The window may be gone already, closed by `act` or by itself when its lists are
                // empty. It is closed with its button only if it still shows.
                if (window.isVisible())
                    QTest::mouseClick(window.findChild<QPushButton *>(QStringLiteral("Command3")), Qt::LeftButton);
            },
            "kz::CacheContents");
        click("ID_Recover");
    }

    // GoogleTest builds a new fixture for each test, so the handlers are in place for the whole
    // test and the list of opened addresses starts empty.
    OpenedAddresses m_desktop;
};

TEST_F(MainWindowDialogsStory, TheNewsFollowTheSplashOncePerVersionAndTheAboutBoxNamesTheVersion)
{
    startProgram();
    // The first command closes the splash; the news of this version show.
    QStringList about;
    // The box is read and closed from inside its own modal run. Its labels are gathered without
    // relying on their names, and closing it lets the click that opened it return.
    inNextModalWindow([&about](QWidget &box) {
        for (const QLabel *label : box.findChildren<QLabel *>())
            about << label->text();
        box.close();
    });
    click("ID_Aproposde");
    // QStringList::contains compares whole entries, so one label must hold exactly this text; a
    // label that merely includes it does not count.
    EXPECT_TRUE(about.contains(QStringLiteral("6.07 ") + msg(5959) + QStringLiteral(" 1"))) << about.join('|').toStdString();
    auto *news = qobject_cast<WhatsNew *>(topLevel("WhatsNew"));
    ASSERT_NE(news, nullptr) << "the news window follows the splash";
    EXPECT_EQ(news->caption(), msg(5629));
    EXPECT_EQ(news->shownTexts().value(0), msg(5623) + QStringLiteral(" 6.07"));
    snapshotOf(*news, "news-window");

    // Once per version: left to its timer, the news do not come back at the next start.
    EXPECT_TRUE(m_folders.readLines(DataPath + QStringLiteral("KZWINV6.INI")).value(42).contains(QStringLiteral("6.07")));
    // Calls the timer's handler directly rather than waiting for the time to run out. After this
    // the old `news` pointer is not used again; it is looked up afresh when the window is next
    // expected.
    news->Timer1_Timer();
    settle();
    EXPECT_EQ(topLevel("WhatsNew"), nullptr);
    quitProgram();
    startProgram();
    inNextModalWindow([](QWidget &box) { box.close(); });
    click("ID_Aproposde");
    EXPECT_EQ(topLevel("WhatsNew"), nullptr) << "the news of this version were shown already";
    quitProgram();

    // The news of an earlier version were shown: this version's show, until "Ne plus afficher".
    QStringList settings = m_folders.readLines(DataPath + QStringLiteral("KZWINV6.INI"));
    // Index 42 is the 43rd line of the settings, the same one checked above for 6.07. It is
    // changed between quitting and starting, so the next start reads 6.06 there and takes 6.07 for
    // a version whose news were not shown.
    settings[42] = QStringLiteral("6.06");
    TestFolders::writeLines(DataPath + QStringLiteral("KZWINV6.INI"), settings);
    startProgram();
    inNextModalWindow([](QWidget &box) { box.close(); });
    click("ID_Aproposde");
    news = qobject_cast<WhatsNew *>(topLevel("WhatsNew"));
    ASSERT_NE(news, nullptr) << "the news of a new version show";
    QTest::mouseClick(news->findChild<QLabel *>(QStringLiteral("Label3")), Qt::LeftButton);
    settle();
    EXPECT_EQ(topLevel("WhatsNew"), nullptr);
    EXPECT_TRUE(m_folders.readLines(DataPath + QStringLiteral("KZWINV6.INI")).value(42).contains(QStringLiteral("6.07")));
    quitProgram();
    startProgram();
    inNextModalWindow([](QWidget &box) { box.close(); });
    click("ID_Aproposde");
    EXPECT_EQ(topLevel("WhatsNew"), nullptr);
}

// The archive is put in the program folder while the page is expected in the data folder, so the
// test tells unpacking for the user apart from unpacking in place.
TEST_F(MainWindowDialogsStory, TheNewsPageIsUnpackedIntoTheUsersDataFolder)
{
    startProgram();
    QTemporaryDir aside;
    const QString page = aside.filePath(QStringLiteral("wn.htm"));
    {
        // The block closes the file before it is archived, so its buffered text is on disk when
        // zip::addFile reads it.
        QFile file(page);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("<html><body>Nouveautés</body></html>");
    }
    ASSERT_EQ(zip::addFile(ProgramPath + QStringLiteral("wn.zip"), page), zip::WriteResult::Ok);
    click("ID_What'sNew");
    // Comparing the whole list also proves that the page was opened once and that nothing else was
    // opened with it.
    EXPECT_EQ(m_desktop.opened, QStringList{DataPath + QStringLiteral("wn.htm")}) << messages().toStdString();
    EXPECT_TRUE(QFile::exists(ProgramPath + QStringLiteral("wn.zip"))) << "the installed archive stays for the other users";
}

TEST_F(MainWindowDialogsStory, YesterdaysWorkingCopyIsSavedAsAnEstimateAndOpened)
{
    // Yesterday's run ended with the estimate open: its working copy stayed.
    startProgram();
    const QString source = masonsEstimate(QStringLiteral("Chantier.DEV"), 30);
    // QFile::copy neither creates folders nor overwrites a file, so the cache folder must exist
    // before the working copy is placed in it.
    QDir().mkpath(cacheFolder());
    const QString leftover = cacheFolder() + QStringLiteral("Chantier~41234.dev");
    ASSERT_TRUE(QFile::copy(source, leftover));
    // With the source removed, the leftover is the one remaining copy of this estimate. Whatever
    // opens at the end must have come from the cache.
    QFile::remove(source);
    // Taken once and used twice, for the file's time and for the text expected in the list, so the
    // two cannot disagree if midnight passes during the test.
    const QDateTime yesterday = QDateTime::currentDateTime().addDays(-1);
    {
        QFile file(leftover);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        file.flush();
        // The time is set through the open file, after the flush, so that no pending write moves
        // it back to the present.
        file.setFileTime(yesterday, QFileDevice::FileModificationTime);
    }
    const QString saved = dataFile(QStringLiteral("Chantier repris.DEV"));
    QStringList listed;
    m_prompts->queueFile(saved);
    inRecoveryWindow([&](CacheContents &window) {
        snapshotOf(window, "recovery-window");
        listed = window.entries(CacheContents::CacheTab);
        window.select(CacheContents::CacheTab, 0);
        QTest::mouseClick(window.findChild<QPushButton *>(QStringLiteral("Command4")), Qt::LeftButton);
    });
    // The list shows names and words in lower case, then the date as day-month-year in two digits
    // each: 5 March 2026 would read "05-03-26". The row may go on after this text, hence
    // startsWith below.
    const QString expected = QStringLiteral("chantier~41234.dev ") + msg(489).toLower() + QLatin1Char(' ') +
                             yesterday.toString(QStringLiteral("dd-MM-yy")) + QLatin1Char(' ') + msg(765).toLower();
    // Stops here when nothing was listed, because at(0) on an empty list is out of bounds.
    ASSERT_FALSE(listed.isEmpty()) << messages().toStdString();
    EXPECT_TRUE(listed.at(0).startsWith(expected)) << listed.at(0).toStdString();
    ASSERT_TRUE(QFile::exists(saved)) << messages().toStdString();
    EXPECT_TRUE(messages().contains(saved + QLatin1Char(' ') + msg(780))) << messages().toStdString();

    openEstimate(saved);
    ASSERT_EQ(openWindows(), 1) << messages().toStdString();
    EXPECT_TRUE(treeOutline().join('|').contains(QStringLiteral("Fondations"))) << treeOutline().join('|').toStdString();
    EXPECT_TRUE(QFile::exists(leftover)) << "the copy stays in the cache until the user deletes it";
}

// The counterpart of the story above: the same leftover and the same button, but the destination
// cannot be prepared. It checks that no half-made estimate appears, that the message gives a
// reason and that the working copy survives.
TEST_F(MainWindowDialogsStory, ACopyOfAWorkingCopyThatCannotBeWrittenSaysWhy)
{
    startProgram();
    const QString source = masonsEstimate(QStringLiteral("Chantier.DEV"), 30);
    QDir().mkpath(cacheFolder());
    const QString leftover = cacheFolder() + QStringLiteral("Chantier~41234.dev");
    ASSERT_TRUE(QFile::copy(source, leftover));
    QFile::remove(source);
    const QString saved = dataFile(QStringLiteral("Chantier repris.DEV"));
    // A folder in the way of the log an earlier database of that name would
    // have left beside it: the copy cannot clear it, even for the superuser.
    ASSERT_TRUE(QDir().mkpath(saved + QStringLiteral("-wal/occupied")));
    m_prompts->queueFile(saved);
    inRecoveryWindow([&](CacheContents &window) {
        window.select(CacheContents::CacheTab, 0);
        QTest::mouseClick(window.findChild<QPushButton *>(QStringLiteral("Command4")), Qt::LeftButton);
    });
    EXPECT_FALSE(QFile::exists(saved));
    QString failure;
    // The loop does not stop at the first match, so the last message beginning with this text is
    // the one examined. An empty `failure` means there was none.
    for (const QString &text : m_prompts->messageTexts())
        if (text.startsWith(msg(3400)))
            failure = text;
    ASSERT_FALSE(failure.isEmpty()) << messages().toStdString();
    // The error's number and the system's text, never a blank number.
    EXPECT_TRUE(failure.contains(msg(2536) + errorNumberText(kErrorPathAccess))) << failure.toStdString();
    EXPECT_FALSE(failure.contains(QStringLiteral("000000"))) << failure.toStdString();
    // section with -1 takes what follows the last line break: "A\nB" gives "B". A message ending
    // in a line break, or with only blanks on its last line, fails here.
    EXPECT_FALSE(failure.section(QLatin1Char('\n'), -1).trimmed().isEmpty()) << failure.toStdString();
    EXPECT_TRUE(QFile::exists(leftover)) << "the working copy stays";
}

TEST_F(MainWindowDialogsStory, EmptyingTheCacheKeepsTheCopyAnOpenEstimateWorksOn)
{
    startProgram();
    newEstimate(QStringLiteral("Atelier.dvz"));
    ASSERT_EQ(openWindows(), 1) << messages().toStdString();
    // The path of the file the open window works on, which is not the path the user gave. It is
    // taken right after the estimate is made, while that window is the current one.
    const QString working = EstimateWindows[CurrentWindowIndex].WindowFilePath;
    ASSERT_TRUE(QFile::exists(working));
    const QString old = cacheFolder() + QStringLiteral("Ancien~12.dev");
    // A second file in the cache, with the same contents but belonging to no open window. The two
    // differ in name and in being in use, so the test shows what emptying goes by.
    QFile::copy(working, old);
    QStringList listed, after;
    m_prompts->queueAnswer(MessageAnswer::Yes);
    inRecoveryWindow([&](CacheContents &window) {
        listed = window.entries(CacheContents::CacheTab);
        window.tabs()->setCurrentIndex(CacheContents::CacheTab);
        QTest::mouseClick(window.findChild<QPushButton *>(QStringLiteral("Command2")), Qt::LeftButton);
    });
    // The folder holds at least the leftover and the working copy, yet one entry is expected,
    // since the copy in use is left out. The next check lowers the file name because the list
    // shows names in lower case; without that it would pass for the wrong reason.
    EXPECT_EQ(listed.size(), 1) << listed.join('|').toStdString();
    EXPECT_FALSE(listed.join('|').contains(QFileInfo(working).fileName().toLower())) << "the open estimate's copy is not listed";
    EXPECT_FALSE(QFile::exists(old));
    EXPECT_TRUE(QFile::exists(working)) << "the working copy of the open estimate stays";
    // Saving and closing after the cache was emptied proves that the open estimate still had its
    // working copy to save from.
    click("ID_Save");
    click("ID_Fermerdevis");
    EXPECT_EQ(openWindows(), 0);
    EXPECT_TRUE(QFile::exists(dataFile(QStringLiteral("Atelier.DVZ")))) << messages().toStdString();
}

TEST_F(MainWindowDialogsStory, AnEstimateOfAnOlderVersionIsConvertedAndOpensWithItsTasksTextsAndPrices)
{
    startProgram();
    const QString path = dataFile(QStringLiteral("Ancien devis.DEV"));
    // The rows of the second list belong to the tasks of the first through the same sixteen-digit
    // code. "Mur" and "Dalle" each get one row with figures, which the prices checked below are
    // worked out from.
    test::writeOlderEstimate(
        path, 425,
        {{QStringLiteral("0100000000000000"), 0, QString(), 1, 0, {}},
         {QStringLiteral("0101000000000000"), 1, QStringLiteral("Gros oeuvre"), 1, 0, {}},
         {QStringLiteral("0101010000000000"), 2, QStringLiteral("Mur"), 2, 150,
          QStringLiteral("{\\rtf1\\ansi\\pard\\b Mur de cl\\'f4ture\\b0\\par}")},
         {QStringLiteral("0101020000000000"), 3, QStringLiteral("Dalle"), 1, 300, {}}},
        {{QStringLiteral("0101010000000000"), 0, QString(), 0, 0},
         {QStringLiteral("0101010000000000"), 1, QStringLiteral("Parpaings"), 20, 15},
         {QStringLiteral("0101020000000000"), 0, QString(), 0, 0},
         {QStringLiteral("0101020000000000"), 1, QStringLiteral("Béton"), 10, 30}});
    m_prompts->queueAnswer(MessageAnswer::Yes);
    openEstimate(path);
    ASSERT_EQ(openWindows(), 1) << messages().toStdString();
    EXPECT_TRUE(m_prompts->messageTexts().value(0).startsWith(msg(4095))) << messages().toStdString();
    EXPECT_TRUE(QFile::exists(dataFile(msg(984) + QStringLiteral(" Ancien devis.DEV")))) << "the original is kept";
    // The outline, and later the two price lists, are kept as the reference for the second
    // opening, so that saving is compared with what the conversion showed and not with fixed
    // texts.
    const QStringList outline = treeOutline();
    EXPECT_TRUE(outline.join('|').contains(QStringLiteral("Mur"))) << outline.join('|').toStdString();
    EXPECT_TRUE(outline.join('|').contains(QStringLiteral("Dalle")));
    // Its prices come from its minutes, as the calculation makes them.
    click("ID_SommePR");
    const QStringList wall = pricesShown(QStringLiteral("Mur"));
    const QStringList slab = pricesShown(QStringLiteral("Dalle"));
    // For "Mur" the row gives 20 x 15 = 300, taken twice: 600. The 150 written with the task would
    // give 2 x 150 = 300, so this check tells a calculated price from a carried-over one. For
    // "Dalle" both ways give 300: 10 x 30, once.
    EXPECT_EQ(wall.value(0), QStringLiteral("600")) << wall.join(',').toStdString();
    EXPECT_EQ(slab.value(0), QStringLiteral("300")) << slab.join(',').toStdString();
    snapshot("converted-estimate");
    click("ID_Save");
    click("ID_Fermerdevis");
    EXPECT_EQ(openWindows(), 0) << messages().toStdString();

    // Saved, the estimate is an archive of the current format.
    m_prompts->clear();
    // The estimate went in as .DEV and comes back as .DVZ. No answer is queued for this opening,
    // and the messages were cleared before it, so a second conversion question would show in the
    // check below.
    openEstimate(dataFile(QStringLiteral("Ancien devis.DVZ")));
    ASSERT_EQ(openWindows(), 1) << messages().toStdString();
    EXPECT_TRUE(messages().isEmpty()) << "converted once, it opens without a question: " << messages().toStdString();
    EXPECT_EQ(treeOutline(), outline);
    EXPECT_EQ(pricesShown(QStringLiteral("Mur")), wall);
    EXPECT_EQ(pricesShown(QStringLiteral("Dalle")), slab);
}

// Builds a database large enough that one ruined page is a small part of it, ruins that page, and
// then goes through the repair tool: file name, safety copy question, options, repair, reopening.
TEST_F(MainWindowDialogsStory, ADamagedEstimateIsRepairedAndOpens)
{
    startProgram();
    const QString path = masonsEstimate(QStringLiteral("Abime.DEV"), 30);
    {
        // The block ends the database's use of the file before its bytes are overwritten below;
        // the damage must not be made under an open connection.
        db::Workspace workspace;
        db::Database database = workspace.openDatabase(path);
        // One transaction round all the inserts, so that the 3000 rows are committed together
        // instead of one by one.
        workspace.beginTrans();
        for (int line = 2; line < 3002; ++line)
            database.execute(QStringLiteral("INSERT INTO Minute (TaskIndex, LineNumber, Description, Unit, TimeUnit, "
                                            "Supplier, Reference, Familly, UserDefinedField, DatabaseSource, FreeField, "
                                            "IndexForWholeMinute, Quantity, PricePerUnit) "
                                            "VALUES (?, ?, ?, 'u', '', '', '', '', '', '', '', 0, 1, 1)"),
                             {QString::fromLatin1(kMasonsFondations), line,
                              QStringLiteral("Ligne %1 ").arg(line).leftJustified(200, QLatin1Char('x'))});
        workspace.commitTrans();
    }
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        const qint64 pages = file.size() / 4096;
        // Overwrites one whole 4096-byte block three quarters of the way in. A file of 819,200
        // bytes has 200 blocks, so block 150 is hit, at offset 614,400. The file is opened for
        // reading and writing, so its length and its beginning are left as they were.
        file.seek((pages * 3 / 4) * 4096);
        file.write(QByteArray(4096, '\xff'));
    }
    m_prompts->queueFile(path);
    m_prompts->queueAnswer(MessageAnswer::Yes); // keep the safety copy
    bool optionThreeWaitsForTwo = false;
    inNextModalWindow(
        [&](QWidget &dialog) {
            snapshotOf(dialog, "repair-options");
            auto *environment = dialog.findChild<QCheckBox *>(QStringLiteral("Check2"));
            auto *exportFirst = dialog.findChild<QCheckBox *>(QStringLiteral("Check3"));
            optionThreeWaitsForTwo = !exportFirst->isEnabled();
            QTest::mouseClick(environment, Qt::LeftButton);
            // Both halves must hold: the third option was disabled before the second was ticked
            // and enabled after. The click that follows unticks the second again, so the repair
            // does not run with it.
            optionThreeWaitsForTwo = optionThreeWaitsForTwo && exportFirst->isEnabled();
            QTest::mouseClick(environment, Qt::LeftButton);
            QTest::mouseClick(dialog.findChild<QPushButton *>(QStringLiteral("Command1")), Qt::LeftButton);
        },
        "kz::RepairMe");
    click("ID_Réparerundevisouunebase...");
    EXPECT_TRUE(optionThreeWaitsForTwo);
    EXPECT_TRUE(messages().contains(msg(4259))) << messages().toStdString();
    // The pattern leaves the end of the name open, and exactly one match is required: the copy
    // kept because the question was answered Yes.
    EXPECT_EQ(QDir(m_folders.data()).entryList({QStringLiteral("Abime.DEV ") + msg(2253) + QStringLiteral("*")}).size(), 1);

    m_prompts->clear();
    openEstimate(path);
    ASSERT_EQ(openWindows(), 1) << messages().toStdString();
    EXPECT_TRUE(treeOutline().join('|').contains(QStringLiteral("Fondations"))) << treeOutline().join('|').toStdString();
}

TEST_F(MainWindowDialogsStory, PerformancesKeepBetweenTwentyAndNinetyNineCopiesAndTheChosenDelay)
{
    startProgram();
    bool letterRefused = false;
    inNextModalWindow(
        [&](QWidget &dialog) {
            snapshotOf(dialog, "performances");
            auto *copies = dialog.findChild<QLineEdit *>(QStringLiteral("Text1"));
            EXPECT_EQ(copies->text(), QStringLiteral("50"));
            copies->selectAll();
            // The letter is typed after the digit, so a box that accepted it would read "5x". The
            // 5 that remains also serves below, as a value under the least allowed.
            QTest::keyClicks(copies, QStringLiteral("5x"));
            letterRefused = copies->text() == QStringLiteral("5");
            dialog.findChild<QComboBox *>(QStringLiteral("Combo2"))->setCurrentIndex(4);
            QTest::mouseClick(dialog.findChild<QPushButton *>(QStringLiteral("Command1")), Qt::LeftButton);
        },
        "kz::AdvancedCache");
    click("ID_Performances");
    EXPECT_TRUE(letterRefused);
    const QStringList settings = m_folders.readLines(DataPath + QStringLiteral("KZWINV6.INI"));
    EXPECT_EQ(settings.value(60).trimmed(), QStringLiteral("20")) << "5 copies are taken as the least, 20";
    // The delay chosen as index 4 is kept as 300, and the message further down shows the same
    // choice as 5, which is 300 / 60.
    EXPECT_EQ(settings.value(73).trimmed(), QStringLiteral("300"));
    EXPECT_EQ(settings.value(56).trimmed(), QStringLiteral("#"));

    // With an estimate open, the tool tells where it is worked on.
    newEstimate(QStringLiteral("Atelier.dvz"));
    ASSERT_EQ(openWindows(), 1) << messages().toStdString();
    m_prompts->clear();
    // No window handler is armed this time: with an estimate open the command is expected to
    // answer with a message.
    click("ID_Performances");
    EXPECT_TRUE(messages().contains(msg(4133))) << messages().toStdString();
    EXPECT_TRUE(messages().contains(QStringLiteral("5 ") + msg(4675))) << messages().toStdString();
}

TEST_F(MainWindowDialogsStory, TheNewVersionNoticeClosesTheEstimatesOnlyWhenTheUserAgrees)
{
    startProgram();
    newEstimate(QStringLiteral("Atelier.dvz"));
    ASSERT_EQ(openWindows(), 1) << messages().toStdString();
    // The notice is made directly for 6.08, without a network or a page to read, and its act() is
    // then called by hand in place of its timers.
    NewOne *notice = ShowNewVersionNotice(program(), QStringLiteral("6.08"));
    EXPECT_EQ(notice->shownTexts().value(0), msg(6589) + QStringLiteral(" 6.08 ") + msg(1954));
    snapshot("new-version-notice");

    // While the windows are disabled it waits, ten times at most.
    WindowsDisabled = -1;
    notice->act();
    EXPECT_EQ(notice->attempts(), 1);
    EXPECT_TRUE(notice->timer2()->isActive());
    // WindowsDisabled is a global, so it is put back both for the next act(), which would
    // otherwise wait again, and for whatever runs later in this process.
    WindowsDisabled = 0;

    m_prompts->clear();
    m_prompts->queueAnswer(MessageAnswer::No);
    notice->act();
    settle();
    EXPECT_TRUE(messages().contains(msg(3907))) << messages().toStdString();
    EXPECT_EQ(openWindows(), 1) << "answered No, the estimate stays open";
    EXPECT_EQ(topLevel("NewOne"), nullptr);
    EXPECT_FALSE(program().programEnded());
}

TEST_F(MainWindowDialogsStory, TheMakersPageAnnouncesANewerRevisionAndItsClickOpensTheUpdatePage)
{
    if (!InetControl())
        GTEST_SKIP() << "this machine has no network address: the program reads no page";
    // The maker's site, here on this machine ("python3 -m http.server"),
    // announces revision 492.
    QTemporaryDir root;
    const QString served = root.path() + QStringLiteral("/site/");
    QDir().mkpath(served + QStringLiteral("upgrade"));
    // The revision is read from the link's file name: its last digits, 607492, appear in the
    // notice as 6.07.492. The second link carries 1001, against the 1000 written below as the
    // installed documentation, and so leads to the remembered update.
    TestFolders::writeLines(served + QStringLiteral("upgrade/upgradefr.htm"),
                            {QStringLiteral("<html><body><p>Mise a jour</p>"),
                             QStringLiteral("<a href=\"/files/kzsp60607492.exe\">Telecharger</a>"),
                             QStringLiteral("<a href=\"/aide/DOC1001/index.htm\">Aide</a></body></html>")});
    LocalPageServer site(served);
    ASSERT_TRUE(site.running());
    const QString address = QStringLiteral("http://127.0.0.1:%1").arg(site.port());
    // Set before startProgram so that the program finds the local address when it comes to read
    // the site. The port is known only once the server runs, so the server has to come first.
    qputenv("KZ_MAKER_SITE", (address + QLatin1Char('/')).toUtf8());
    // His installed documentation is older than the one the page links to.
    TestFolders::writeLines(m_folders.program() + QStringLiteral("docversionEE.inf"), {QStringLiteral("1000")});
    startProgram();
    auto *check = program().findChild<ReleaseCheck *>(QStringLiteral("ReleaseCheck"));
    ASSERT_NE(check, nullptr);
    // The ticks come every ten seconds; the story does not wait that long.
    check->releaseTimer().setInterval(300);
    ASSERT_TRUE(QTest::qWaitFor([] { return topLevel("NewOne") != nullptr; }, 20000));
    auto *notice = qobject_cast<NewOne *>(topLevel("NewOne"));
    ASSERT_NE(notice, nullptr);
    EXPECT_TRUE(notice->shownTexts().value(0).contains(QStringLiteral("(6.07.492)"))) << notice->shownTexts().join('|').toStdString();
    EXPECT_TRUE(QFile::exists(DataPath + QStringLiteral("updatedocEE.inf"))) << "remembered for the help command";
    snapshot("release-notice");
    snapshotOf(*notice, "release-notice-panel");

    // His click opens the update page in his browser, and the program closes.
    QPointer<QLabel> text = notice->findChild<QLabel *>(QStringLiteral("Label1"));
    ASSERT_FALSE(text.isNull());
    // The notice acts on the press (and is gone before the release).
    QTest::mousePress(text.data(), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([this] { return !m_desktop.opened.isEmpty(); }, 5000));
    EXPECT_EQ(m_desktop.opened, QStringList{address + QStringLiteral("/upgrade/upgradefr.htm")});
    EXPECT_TRUE(QTest::qWaitFor([this] { return program().programEnded(); }, 5000));
}

// Two deletions with the same command: the first names the file of an open estimate and gets no
// queued answer, the second names a file nobody has open and is confirmed.
TEST_F(MainWindowDialogsStory, TheDeleteToolRefusesAnOpenEstimateAndDeletesAnotherFile)
{
    startProgram();
    const QString open = newEstimate(QStringLiteral("Ouvert.dvz"));
    ASSERT_EQ(openWindows(), 1) << messages().toStdString();
    // The archive exists on disk only after a save, and the refusal can be tested only on a file
    // that is there.
    click("ID_Save");
    const QString archive = dataFile(QStringLiteral("Ouvert.DVZ"));
    ASSERT_TRUE(QFile::exists(archive));
    m_prompts->clear();
    m_prompts->queueFile(archive);
    click("ID_KillDvOrBs");
    EXPECT_TRUE(QFile::exists(archive)) << "the file of an open estimate stays";
    EXPECT_TRUE(messages().contains(msg(2606))) << messages().toStdString();

    const QString other = masonsEstimate(QStringLiteral("Ancien.DEV"), 30);
    m_prompts->clear();
    m_prompts->queueFile(other);
    m_prompts->queueAnswer(MessageAnswer::Yes);
    click("ID_KillDvOrBs");
    EXPECT_FALSE(QFile::exists(other)) << messages().toStdString();
    EXPECT_TRUE(messages().contains(other + QLatin1Char(' ') + msg(777))) << messages().toStdString();
    Q_UNUSED(open);
}

} // namespace

#include "main_window_dialogs_story_test.moc"

// The settings name the folder of an older installation: at the start the
// program asks whether to use the folder it runs from. The user takes his
// time, and the splash has closed itself when he answers "Oui": the program
// starts all the same, keeps the folder he chose and shows the news of
// this version.
TEST_F(MainWindowDialogsStory, AStartQuestionAnsweredAfterTheSplashIsGoneStillStartsTheProgram)
{
    const QString older = m_folders.temp() + QStringLiteral("older/");
    QDir().mkpath(older);
    TestFolders::writeLines(older + QStringLiteral("KZ6"), {});
    QStringList installed(15, QString());
    installed[0] = older;
    installed[12] = QStringLiteral(" 1");
    TestFolders::writeLines(m_folders.system() + QStringLiteral("KZWINV6.INI"), installed);

    PromptsSeeing prompts;
    bool splashGone = false;
    // Runs while the question is waiting for its answer, in the middle of startProgram, which is
    // the moment the splash has to disappear for this story.
    prompts.seen = [&splashGone] {
        // The splash's time runs out while the question waits.
        for (QWidget *widget : QApplication::topLevelWidgets())
            if (auto *splash = qobject_cast<Presentation *>(widget))
                splash->Timer1_Timer();
        // Objects given to deleteLater stay until their deferred delete event is handled. It is
        // sent here by hand so that the splash is really gone, not just hidden, before the
        // question is answered. The flag then starts true and falls if one splash is still among
        // the windows.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        splashGone = true;
        for (QWidget *widget : QApplication::topLevelWidgets())
            splashGone = splashGone && !qobject_cast<Presentation *>(widget);
    };
    prompts.queueAnswer(MessageAnswer::Yes);
    // Has to be in place before the start, since the question comes during it. The previous
    // prompts are kept to be put back.
    UserPrompts *storys = setPrompts(&prompts);
    startProgram();
    // Put back before the first ASSERT, which would leave the function at once: `prompts` is
    // local, and the program would be left pointing at an object that no longer exists.
    setPrompts(storys);
    ASSERT_EQ(prompts.messageTexts().size(), 1);
    EXPECT_TRUE(prompts.messageTexts().first().endsWith(msg(6794)));
    EXPECT_TRUE(splashGone);
    EXPECT_TRUE(program().isVisible());
    EXPECT_EQ(ProgramPath, m_folders.program());
    EXPECT_EQ(TestFolders::readLines(DataPath + QStringLiteral("KZWINV6.INI")).value(0), m_folders.program());
    settle();
    EXPECT_NE(topLevel("WhatsNew"), nullptr) << "the news of this version show all the same";
    quitProgram();
}
