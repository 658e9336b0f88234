#include "main_startup.h"

#include "news_windows.h"
#include "common/ui/presentation.h"
#include "program_state.h"
#include "rorev.h"
#include "shutdown.h"

#include "common/pricedb/windows/browser_windows.h"
#include "platform/bar/command_bar.h"

#include "common/start_up_folders.h"
#include "common/estimatefile/estimate_database.h"
#include "common/databases/rights_and_discounts.h"
#include "estimating/estimate/run_choices.h"
#include "estimating/startup/main_command_bar.h"
#include "common/folders.h"
#include "common/hand_off.h"
#include "common/message_table.h"
#include "common/program_end.h"
#include "common/scripted_prompts.h"
#include "common/settings_file.h"
#include "common/system_services.h"
#include "common/ui/qt_prompts.h"
#include "estimating/commandbar/command_bar_setup.h"
#include "estimating/estimate/window_registry.h"
#include "common/estimatefile/estimate_archive.h"
#include "estimating/estimate/estimate_context.h"
#include "estimating/estimatewindow/poste.h"
#include "estimating/quotation/quotation_templates.h"
#include "platform/tree/tree_model.h"
#include "tests/support/language_file.h"
#include "tests/support/test_folders.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMdiArea>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QPointer>
#include <QScopeGuard>
#include <gtest/gtest.h>
#include <memory>

using namespace kz;

namespace {

class StartUpTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_folders.writeLanguageFile(QStringLiteral("KZResFR.dll"), QStringLiteral("6.07"));
        // The installation's default settings file, as the packages install it.
        QStringList installed(15, QString());
        installed[12] = QStringLiteral(" 1");
        TestFolders::writeLines(m_folders.system() + QStringLiteral("KZWINV6.INI"), installed);
        QDir().rmdir(m_folders.data());
    }

    TestFolders m_folders;
    ScopedScriptedPrompts m_prompts;
};

} // namespace

TEST_F(StartUpTest, AFreshMachineGetsItsDataFolderAndSettings)
{
    std::unique_ptr<ROREV> window(Main(QStringLiteral("/tmp/devis.dvz")));
    ASSERT_TRUE(window);
    // The estimate named on the command line does not exist: its opening says so.
    EXPECT_TRUE(m_prompts->messageTexts().join('|').contains(QStringLiteral("/tmp/devis.dvz")));
    EXPECT_EQ(DataPath, m_folders.data());
    EXPECT_TRUE(QFileInfo(m_folders.data()).isDir());
    EXPECT_TRUE(QFile::exists(m_folders.data() + QStringLiteral("KZTryWrt.TMP")));
    EXPECT_EQ(TestFolders::readLines(m_folders.data() + QStringLiteral("VersionInstalled.ini")).value(0),
              QStringLiteral("6.7.491"));
    // The installed settings file was copied, read, then rewritten in the
    // current layout because its version line was not "6.07".
    const QStringList settings = TestFolders::readLines(m_folders.data() + QStringLiteral("KZWINV6.INI"));
    ASSERT_EQ(settings.size(), 95);
    EXPECT_EQ(settings[0], m_folders.program());
    EXPECT_EQ(settings[43], QStringLiteral("6.07"));
    EXPECT_EQ(EstimatesRoot + QLatin1Char('/'), m_folders.data());
    EXPECT_FALSE(window->splash()) << "a command line shows no splash";
    EXPECT_FALSE(NoCommunication);
}

TEST_F(StartUpTest, SettingsFilesAreCopiedOnlyWhenMissing)
{
    QDir().mkpath(m_folders.data());
    TestFolders::writeLines(m_folders.data() + QStringLiteral("KZV.INI"), {QStringLiteral("[Vazuziv]"), QStringLiteral("mine")});
    TestFolders::writeLines(m_folders.windows() + QStringLiteral("KZV.INI"), {QStringLiteral("[Vazuziv]")});
    TestFolders::writeLines(m_folders.program() + QStringLiteral("DatePrefix.ini"), {QStringLiteral("installed")});
    TestFolders::writeLines(m_folders.temp() + QStringLiteral("GLBUFFER.TMP"), {QStringLiteral("buffer")});

    InstallMissingSettingsFiles();
    EXPECT_EQ(TestFolders::readLines(m_folders.data() + QStringLiteral("KZV.INI")).value(1), QStringLiteral("mine"));
    EXPECT_EQ(TestFolders::readLines(m_folders.data() + QStringLiteral("DatePrefix.ini")).value(0), QStringLiteral("installed"));
    EXPECT_TRUE(QFile::exists(m_folders.data() + QStringLiteral("GLBUFFER.TMP")));
    EXPECT_TRUE(QFile::exists(m_folders.data() + QStringLiteral("KZWINV6.INI")));
}

TEST_F(StartUpTest, AnOversizedScribeWorkbookIsReplacedByTheInstalledOne)
{
    const struct {
        qint64 size;
        bool installed;
        qint64 expectedSize; // -1: deleted
    } cases[] = {{100000, true, 100000}, {100001, true, 10}, {100001, false, -1}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.size);
        TestFolders folders;
        QFile copy(folders.data() + QStringLiteral("SCRIBEOR.XLS"));
        copy.open(QIODevice::WriteOnly);
        copy.write(QByteArray(c.size, 'x'));
        copy.close();
        if (c.installed)
            TestFolders::writeLines(folders.program() + QStringLiteral("SCRIBEOR.XLS"), {QStringLiteral("012345678")});
        InstallMissingSettingsFiles();
        const QFileInfo after(folders.data() + QStringLiteral("SCRIBEOR.XLS"));
        EXPECT_EQ(after.exists() ? after.size() : -1, c.expectedSize);
    }
}

TEST_F(StartUpTest, AnUnwritableDataFolderEndsTheProgram)
{
    // A folder in the way of the test file refuses the write even to root.
    QDir().mkpath(m_folders.data() + QStringLiteral("KZTryWrt.TMP/occupied"));
    EXPECT_THROW(Main(QStringLiteral("x")), ProgramEnd);
    ASSERT_FALSE(m_prompts->calls().isEmpty());
    EXPECT_TRUE(m_prompts->calls().last().message.text.contains(m_folders.data()));
}

// Prompts that note, at each message, whether a main window of the program
// shows behind it.
class PromptsSeeingWindows : public ScriptedPrompts
{
public:
    MessageAnswer message(const MessageRequest &request) override
    {
        for (QWidget *widget : QApplication::topLevelWidgets())
            if (qobject_cast<ROREV *>(widget) && widget->isVisible())
                windowBehind = true;
        return ScriptedPrompts::message(request);
    }
    bool windowBehind = false;
};

TEST_F(StartUpTest, ASecondStartSaysTheProgramRunsWithNoWindowOfItsOwn)
{
    QDir().mkpath(m_folders.data());
    DataPath = m_folders.data();
    InstanceLock running;
    ASSERT_TRUE(running.acquire());
    PromptsSeeingWindows prompts;
    UserPrompts *const previous = setPrompts(&prompts);
    const auto restore = qScopeGuard([previous] { setPrompts(previous); });
    EXPECT_THROW(Main(QString()), ProgramEnd);
    EXPECT_EQ(prompts.messageTexts(), QStringList{msg(3159) + QLatin1Char('\n') + msg(5325)});
    EXPECT_FALSE(prompts.windowBehind);
    for (QWidget *widget : QApplication::topLevelWidgets())
        EXPECT_FALSE(qobject_cast<ROREV *>(widget)) << "the second start's window is gone";
}

TEST_F(StartUpTest, AnEmptyCommandLineShowsTheSplashOverTheMainWindow)
{
    std::unique_ptr<ROREV> window(Main(QString()));
    ASSERT_TRUE(window->splash());
    EXPECT_TRUE(SplashShowing);
    EXPECT_TRUE(window->splash()->timer()->isActive());
    window->splash()->Timer1_Timer();
    EXPECT_TRUE(SplashClosed);
}

TEST_F(StartUpTest, ASplashClosedByTheFirstCommandNeverTicksAfterwards)
{
    std::unique_ptr<ROREV> window(Main(QString()));
    const QPointer<Presentation> splash = window->splash();
    ASSERT_TRUE(splash);
    Settings.RecordedVersion.clear(); // the news of a new version is due
    // Its two seconds are up while the first command runs: the news window
    // runs pending events, where the tick used to land on a splash already
    // going away.
    splash->timer()->start(0);
    window->ManageUnloadPres();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
    EXPECT_FALSE(splash);
    EXPECT_EQ(window->findChildren<WhatsNew *>().size(), 1) << "one news window";
}

TEST_F(StartUpTest, EachRunStartsFromTheFirstChoicesOfTheSearchesAndReadsTheDiscountContextAgain)
{
    FindOptions = LineCheckOptions = TaskCheckOptions = ReplaceFieldsMask = 0;
    DiscountInfoLoaded = true;
    std::unique_ptr<ROREV> window(Main(QStringLiteral("/tmp/none.dvz")));
    EXPECT_EQ(FindOptions, 1) << "the description is searched";
    EXPECT_EQ(LineCheckOptions, 35);
    EXPECT_EQ(TaskCheckOptions, 91);
    EXPECT_EQ(ReplaceFieldsMask, 3903);
    EXPECT_FALSE(DiscountInfoLoaded);
    // The key combos of the nomenclature hold their fixed keys.
    EXPECT_EQ(window->commandBar().bar().tool(QStringLiteral("ID_KeyOne"))->listCount(), 7);
    EXPECT_EQ(window->commandBar().bar().tool(QStringLiteral("ID_KeyTwo"))->listCount(), 8);
}

TEST_F(StartUpTest, TheAdministratorLockComesFromTheMachineRegistry)
{
    SystemPath = m_folders.system();
    DataPath = m_folders.data();
    WriteRegistryDword(HKEY_CLASSES_ROOT, QStringLiteral("adminkz\\locking"), QStringLiteral("DISPLAY"), 2);
    WriteRegistryString(HKEY_CLASSES_ROOT, QStringLiteral("adminkz\\locking"), QStringLiteral("ALLOW"), QStringLiteral("1"));
    std::unique_ptr<ROREV> window(Main(QStringLiteral("x")));
    EXPECT_EQ(AdminDisplay, 2);
    EXPECT_EQ(AdminAllow, 0) << "a value that is not a DWORD counts as missing";
}

TEST(AdministratorLock, RegistryValuesDecode)
{
    const struct {
        long long stored;
        int display, allow;
    } cases[] = {{1, 1, 1}, {2, 2, 0}, {5, 0, 0}, {0, 0, 0}, {-888, 0, 0}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.stored);
        EXPECT_EQ(decodeAdminDisplay(c.stored), c.display);
        EXPECT_EQ(decodeAdminAllow(c.stored), c.allow);
    }
}

TEST_F(StartUpTest, CrashCopiesGoToTheRecoveryFolderFourAtATime)
{
    for (int i = 1; i <= 5; ++i)
        TestFolders::writeLines(m_folders.temp() + QStringLiteral("Devis%1~.dvz").arg(i), {QStringLiteral("zip")});
    std::unique_ptr<ROREV> window(Main(QStringLiteral("x")));
    const QStringList left = QDir(m_folders.temp()).entryList({QStringLiteral("*~.dvz")}, QDir::Files);
    EXPECT_EQ(left.size(), 1) << "the fifth waits for the next start";
    EXPECT_EQ(QDir(recoveryFolder()).entryList({QStringLiteral("*~.dvz")}, QDir::Files).size(), 4);
    EXPECT_EQ(m_prompts->calls().size(), 1) << "one message for all";
    const QStringList kzv = TestFolders::readLines(m_folders.data() + QStringLiteral("KZV.INI"));
    EXPECT_TRUE(kzv.contains(QStringLiteral("RecentFile4=") + recoveryFolder() + QStringLiteral("Devis1~.dvz")))
        << kzv.join('|').toStdString();
    EXPECT_TRUE(kzv.contains(QStringLiteral("RecentFile1=") + recoveryFolder() + QStringLiteral("Devis4~.dvz")));
}

TEST_F(StartUpTest, AnOlderBufferDatabaseIsRebuiltSilently)
{
    QDir().mkpath(m_folders.data());
    const QString buffer = m_folders.data() + QStringLiteral("GLBUFFER.TMP");
    {
        db::Workspace workspace;
        db::Database old = workspace.createDatabase(buffer);
        old.createTable({QStringLiteral("WordProc"), {db::textField(QStringLiteral("WPRIndex"), 16)}, {}});
    }
    std::unique_ptr<ROREV> window(Main(QStringLiteral("x")));
    EXPECT_TRUE(m_prompts->calls().isEmpty());
    ASSERT_TRUE(window->bufferDatabase().isOpen());
    EXPECT_GE(window->bufferRecordset().fieldCount(), 246);
    EXPECT_TRUE(BufferDatabaseIsUsable(buffer));
}

TEST_F(StartUpTest, TheMainWindowCarriesItsComposedCommandBar)
{
    std::unique_ptr<ROREV> window(Main(QStringLiteral("x")));
    bar::CommandBar &bar = window->commandBar().bar();
    const bar::Tool *zoom = bar.tool(QStringLiteral("id_zoom..."));
    ASSERT_TRUE(zoom);
    ASSERT_EQ(zoom->listCount(), 21);
    EXPECT_EQ(zoom->listEntry(0), QStringLiteral(" 50 %"));
    EXPECT_EQ(zoom->listEntry(20), QStringLiteral(" 150 %"));
    EXPECT_GT(bar.tool(QStringLiteral("ID_Font"))->listCount(), 0);
    EXPECT_EQ(bar.tool(QStringLiteral("ID_Mode"))->listCount(), 3);
    EXPECT_EQ(bar.dialogText(59), QStringLiteral("Vazuziv"));

    // The hand-off waits while the open command cannot be clicked.
    EXPECT_TRUE(window->fileCommands().fileCommandsAvailable());
    bar.tool(QStringLiteral("ID_Open..."))->setEnabled(false);
    EXPECT_FALSE(window->fileCommands().fileCommandsAvailable());
}

TEST_F(StartUpTest, AnEstimateNamedOnTheCommandLineOpensInItsWindow)
{
    QDir().mkpath(m_folders.data());
    const QString estimate = m_folders.data() + QStringLiteral("Villa.DEV");
    CreateEstimateDatabase(estimate, true, false, false);

    std::unique_ptr<ROREV> window(Main(estimate));
    EXPECT_EQ(EstimateWindows.slotsInUse().size(), 1u) << m_prompts->messageTexts().join('|').toStdString();
    EXPECT_EQ(window->mdiArea()->subWindowList().size(), 1);
    EXPECT_EQ(WhereAmI(), View::A);
    CloseAllAndQuit(*window);
    EXPECT_FALSE(EstimateWindows.anyInUse());
    EXPECT_TRUE(window->programEnded());
}

TEST_F(StartUpTest, TheCommandBarCreatesATaskSavesAndClosesTheEstimate)
{
    QDir().mkpath(m_folders.data());
    // The real language file: the estimate's language is compared with the program's.
    QFile::remove(m_folders.program() + QStringLiteral("KZResFR.dll"));
    ASSERT_TRUE(QFile::copy(languageFilePath(), m_folders.program() + QStringLiteral("KZResFR.dll")));
    loadLanguageFileForTests();
    writeQuotationTemplates(m_folders.program());
    const QString estimate = m_folders.data() + QStringLiteral("Atelier.DEV");
    CreateEstimateDatabase(estimate, true, false, false);
    auto taskCount = [&] {
        db::Workspace workspace;
        db::Database database = workspace.openDatabase(estimate, {false, true, {}});
        db::Recordset count = database.openRecordset(QStringLiteral("SELECT COUNT(*) FROM WordProc"));
        return count.value(0).toDouble();
    };
    const double before = taskCount();

    std::unique_ptr<ROREV> window(Main(estimate));
    ASSERT_TRUE(EstimateWindows.anyInUse()) << m_prompts->messageTexts().join('|').toStdString();
    bar::CommandBar &bar = window->commandBar().bar();
    const int nodes = activeEstimateContext()->Catalog().count();

    bar.notifyToolClick(QStringLiteral("ID_Nouveausous-poste")); // under the estimate's root, selected at opening
    EXPECT_EQ(activeEstimateContext()->Catalog().count(), nodes + 1)
        << "ready " << CommandBarReady << " view " << viewLetter(WhereAmI()).toStdString() << " "
        << m_prompts->messageTexts().join('|').toStdString();
    bar.notifyToolClick(QStringLiteral("ID_Save"));
    // Saving a plain estimate turns it into an archive beside it.
    const QString archive = m_folders.data() + QStringLiteral("Atelier.DVZ");
    EXPECT_TRUE(QFile::exists(archive)) << m_prompts->messageTexts().join('|').toStdString();
    EXPECT_FALSE(QFile::exists(estimate));
    bar.notifyToolClick(QStringLiteral("ID_Fermerdevis"));
    QCoreApplication::processEvents();
    ASSERT_TRUE(ZipOrUnzipEstimate({}, archive, ArchiveMode::KillArchive));
    EXPECT_EQ(taskCount(), before + 1) << "the new task was saved";
    EXPECT_FALSE(EstimateWindows.anyInUse());
}

namespace {

// What a damaged file at start-up brings on screen: the texts of the boxes
// shown, and whether the start ended.
struct StartWithBoxes
{
    QStringList boxTexts;
    QStringList boxTitles;
    bool splashGoneWhileWaiting = false;
    bool ended = false;
    std::unique_ptr<ROREV> window;
};

// Runs the start-up without a command line as the program does, with real
// message boxes. While a box waits, the splash's two seconds run out (its
// tick closes and deletes it), then the user answers the box.
StartWithBoxes startWithRealBoxes()
{
    QtPrompts boxes;
    UserPrompts *previous = setPrompts(&boxes);
    StartWithBoxes start;
    QPointer<QMessageBox> answered;
    QTimer user;
    user.setInterval(20);
    QObject::connect(&user, &QTimer::timeout, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box || box == answered)
            return;
        for (QWidget *window : QApplication::topLevelWidgets())
            if (auto *splash = qobject_cast<Presentation *>(window); splash && splash->timer()->isActive()) {
                splash->Timer1_Timer();
                start.splashGoneWhileWaiting = true;
                return; // the answer comes at the next look, the splash gone
            }
        start.boxTexts << box->text();
        start.boxTitles << box->windowTitle();
        answered = box;
        box->defaultButton()->click();
    });
    user.start();
    try {
        start.window.reset(Main(QString()));
    } catch (const ProgramEnd &) {
        start.ended = true;
    }
    user.stop();
    setPrompts(previous);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return start;
}

QByteArray garbage(int size)
{
    QByteArray bytes(size, '\0');
    for (int i = 0; i < size; ++i)
        bytes[i] = char((i * 131 + 7) % 256);
    return bytes;
}

void writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

} // namespace

TEST_F(StartUpTest, ADamagedSettingsOrLanguageFileEndsTheStartWithItsMessageOrTakesTheDefaults)
{
    QStringList defaultsThenDamage(15, QString());
    defaultsThenDamage[12] = QStringLiteral(" 1");
    for (int i = 0; i < 40; ++i)
        defaultsThenDamage << QString::fromLatin1(garbage(30).toHex());
    const struct {
        const char *name;
        const char *file; // "settings" (in the data folder) or "language"
        QByteArray content;
        const char *expected; // what the box says; empty: the program starts
        const char *title;
    } cases[] = {
        // The settings file's failures name no title: the box bears the product's name.
        {"empty settings file", "settings", {}, "KZWINV6.INI", "Vazuziv"},
        {"settings file cut after its third line", "settings", "/opt/kz/\n/tmp/\n/tmp/\n", "KZWINV6.INI", "Vazuziv"},
        {"settings file of garbage", "settings", garbage(4000), "KZWINV6.INI", "Vazuziv"},
        {"settings file damaged past its required lines", "settings", defaultsThenDamage.join('\n').toUtf8(), "", ""},
        {"empty language file", "language", {}, "Cannot load ressource file KZResFR.dll", "CANNOT LOAD RESSOURCE"},
        {"language file of garbage", "language", garbage(4000), "Cannot load ressource file", "CANNOT LOAD RESSOURCE"},
        {"language file of another version", "language", "Vazuziv\n6.08\n",
         "does not match the installed version 6.7 vs 6.08", "VERSION MISMATCH"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TestFolders folders;
        folders.writeLanguageFile(QStringLiteral("KZResFR.dll"), QStringLiteral("6.07"));
        QDir().mkpath(folders.data());
        if (QByteArray(c.file) == "settings")
            writeBytes(folders.data() + QStringLiteral("KZWINV6.INI"), c.content);
        else
            writeBytes(folders.program() + QStringLiteral("KZResFR.dll"), c.content);

        const StartWithBoxes start = startWithRealBoxes();
        if (*c.expected == '\0') {
            EXPECT_FALSE(start.ended) << start.boxTexts.join('|').toStdString();
            EXPECT_TRUE(start.boxTexts.isEmpty()) << start.boxTexts.join('|').toStdString();
            EXPECT_TRUE(start.window);
            EXPECT_EQ(PathIndex, 1);
            continue;
        }
        EXPECT_TRUE(start.ended);
        EXPECT_TRUE(start.splashGoneWhileWaiting);
        ASSERT_EQ(start.boxTexts.size(), 1) << start.boxTexts.join('|').toStdString();
        EXPECT_TRUE(start.boxTexts[0].contains(QString::fromUtf8(c.expected))) << start.boxTexts[0].toStdString();
        EXPECT_EQ(start.boxTitles[0], QString::fromUtf8(c.title));
        for (QWidget *window : QApplication::topLevelWidgets())
            EXPECT_FALSE(qobject_cast<Presentation *>(window)) << "the splash went with the start";
    }
}

TEST_F(StartUpTest, AQuestionAskedOverTheNewsWindowOutlivesItsClosing)
{
    QWidget main;
    main.show();
    Settings.RecordedVersion.clear();
    const QPointer<WhatsNew> news = ShowNewsWindowWhenDue(&main);
    ASSERT_TRUE(news);
    ASSERT_TRUE(QTest::qWaitFor([&news] { return news && QApplication::activeWindow() == news; }));

    QtPrompts boxes;
    UserPrompts *previous = setPrompts(&boxes);
    QStringList seen;
    QPointer<QMessageBox> first;
    bool overTheNews = false;
    QTimer user;
    user.setInterval(20);
    QObject::connect(&user, &QTimer::timeout, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box || box == first)
            return;
        seen << box->text();
        if (seen.size() == 1) {
            // The news window's ten seconds run out while the question waits over it.
            overTheNews = news && box->parentWidget() == news;
            first = box;
            if (news)
                news->timer()->start(0);
            return;
        }
        box->button(QMessageBox::Yes)->click();
    });
    user.start();
    const MessageAnswer answer = showMessage(QStringLiteral("Continuer ?"), MessageIcon::Question, {}, MessageButtons::YesNo);
    user.stop();
    setPrompts(previous);
    EXPECT_TRUE(overTheNews) << "the question stood over the news window";
    EXPECT_EQ(answer, MessageAnswer::Yes);
    EXPECT_FALSE(news) << "the news window closed";
    EXPECT_EQ(seen, QStringList(2, QStringLiteral("Continuer ?"))) << "the question came again, on its own";
}
