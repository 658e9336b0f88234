// The helper's subcommands as the extension runs them: arguments in, an answer
// on standard output, an exit status, a French message on standard error.

#include "toolbox/helper/helper_start.h"
#include "toolbox/helper/program_starters.h"
#include "toolbox/helper/subcommands.h"

#include "common/databases/rights_file.h"
#include "common/folders.h"
#include "common/message_table.h"
#include "common/scripted_prompts.h"
#include "common/user_prompts.h"
#include "tests/support/language_file.h"
#include "tests/support/test_folders.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

namespace kz::toolbox {
namespace {

// The status starts at -1, which is no exit status of the helper, so a run that never finished
// cannot be taken for kDone.
struct HelperRun
{
    int status = -1;
    QString out;
    QString err;
};

// Runs subcommands inside the test process, with temporary folders, scripted prompts and a starter
// that records instead of starting. These are set through globals of the suite, so SetUp puts them
// in place again for each test.
class HelperSubcommands : public ::testing::Test
{
protected:
    void SetUp() override
    {
        loadLanguageFileForTests();
        ProgramPath = m_folders.program();
        DataPath = m_folders.data();
        TempPath = m_folders.temp();
        setPrompts(&m_prompts);
        // Notes the command and its working folder as "<command> in <folder>". An argument handed
        // on by mistake would show between the two.
        helperProgramStarter() = [this](const QStringList &command, const QString &folder) {
            m_started << command.join(QLatin1Char(' ')) + QStringLiteral(" in ") + folder;
            return m_startWorks;
        };
    }
    // The starter holds a pointer to this fixture and the prompts are one of its members; both
    // must be taken out before the fixture is destroyed.
    void TearDown() override
    {
        helperProgramStarter() = {};
        setPrompts(nullptr);
    }

    // One call of runSubcommand on memory buffers. The input is empty, and the two outputs are
    // decoded from UTF-8 once the call has returned.
    HelperRun run(const QStringList &arguments)
    {
        QBuffer in;
        QBuffer out;
        QBuffer err;
        in.open(QIODevice::ReadOnly);
        out.open(QIODevice::WriteOnly);
        err.open(QIODevice::WriteOnly);
        HelperStreams streams{in, out, err};
        HelperRun result;
        result.status = runSubcommand(arguments, streams);
        result.out = QString::fromUtf8(out.data());
        result.err = QString::fromUtf8(err.data());
        return result;
    }

    // Puts a small executable file in the program folder, because the starters look for the file
    // before they call the starter. A failed ASSERT leaves this function only, not the test that
    // called it.
    void placeProgram(const QString &name)
    {
        QFile file(ProgramPath + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("#!/bin/sh\nexit 0\n");
        file.close();
        // With the execute right, a start that fails is reported as ENOEXEC; without it, the
        // number would be that of EACCES.
        file.setPermissions(file.permissions() | QFileDevice::ExeOwner);
    }

    TestFolders m_folders;
    ScriptedPrompts m_prompts;
    QStringList m_started;
    // What the recording starter answers; false plays a system that could not start the program.
    bool m_startWorks = true;
};

TEST_F(HelperSubcommands, AnswersStatusesAndMessages)
{
    // The box's carriage returns arrive as blanks on the error stream. With number 0 and no reason
    // the text ends after the six zeros, as the blank that would follow is trimmed. The %1 is
    // filled by each row with the name shown to the user, "KZ6.EXE" for the file KZ6.
    const QString notFound = QStringLiteral("Le fichier %1 ne peut être trouvé dans ") + m_folders.program()
                             + QStringLiteral(" ! Erreur N°000000\n");
    struct Case
    {
        QStringList arguments;
        QStringList programs; // placed in the program folder first
        int status;
        QString out;
        QString err;       // the whole error stream; "*..." : it starts with the rest
        QStringList started;
    };
    const QString program = m_folders.program();
    const Case cases[] = {
        {{QStringLiteral("globallang")}, {}, kDone, QStringLiteral("FR\n"), {}, {}},
        {{}, {}, kUsage, {}, QStringLiteral("*Commandes de la boîte à outils : getart, setfields"), {}},
        {{QStringLiteral("bogus")}, {}, kUsage, {},
         QStringLiteral("*Commande inconnue de la boîte à outils : bogus\nCommandes de la boîte à outils : "), {}},
        {{QStringLiteral("GETART")}, {}, kUsage, {}, QStringLiteral("*Commande inconnue de la boîte à outils : GETART"), {}},
        {{QStringLiteral("runkz")}, {}, kFailed, {}, notFound.arg(QStringLiteral("KZ6.EXE")), {}},
        {{QStringLiteral("runcvbs")}, {}, kFailed, {}, notFound.arg(QStringLiteral("KZ6BASES.EXE")), {}},
        {{QStringLiteral("runkz")}, {QStringLiteral("KZ6")}, kDone, {}, {}, {program + QStringLiteral("KZ6 in ") + program}},
        {{QStringLiteral("runcvbs")}, {QStringLiteral("kz6bases")}, kDone, {}, {},
         {program + QStringLiteral("kz6bases in ") + program}},
        // Arguments are none of a starter's business: still no argument is handed on.
        {{QStringLiteral("runkz"), QStringLiteral("--evil")}, {QStringLiteral("KZ6")}, kDone, {}, {},
         {program + QStringLiteral("KZ6 in ") + program}},
    };
    for (const Case &c : cases) {
        const QString label = c.arguments.join(QLatin1Char(' ')) + QLatin1Char('/') + c.programs.join(QLatin1Char(','));
        SCOPED_TRACE(label.toStdString());
        // Takes away what an earlier row placed, so each row finds just the programs it names and
        // the rows can change places.
        QFile::remove(ProgramPath + QStringLiteral("KZ6"));
        QFile::remove(ProgramPath + QStringLiteral("kz6bases"));
        for (const QString &name : c.programs)
            placeProgram(name);
        m_started.clear();
        const HelperRun result = run(c.arguments);
        EXPECT_EQ(result.status, c.status);
        EXPECT_EQ(result.out, c.out);
        // The marker is cut off before comparing. Rows that use it check the beginning only, so
        // the list of names may grow without touching them.
        if (c.err.startsWith(QLatin1Char('*')))
            EXPECT_TRUE(result.err.startsWith(c.err.mid(1))) << result.err.toStdString();
        else
            EXPECT_EQ(result.err, c.err);
        EXPECT_EQ(m_started, c.started);
    }
}

// The file is there, so the failure comes from the starter and not from the search for the
// program. The message must then carry a system error number other than zero.
TEST_F(HelperSubcommands, AProgramThatDoesNotStartIsReported)
{
    placeProgram(QStringLiteral("KZ6"));
    m_startWorks = false;
    const HelperRun result = run({QStringLiteral("runkz")});
    EXPECT_EQ(result.status, kFailed);
    EXPECT_TRUE(result.err.startsWith(QStringLiteral("Le fichier KZ6.EXE ne peut être trouvé dans ")))
        << result.err.toStdString();
    EXPECT_FALSE(result.err.contains(QStringLiteral("N°000000"))) << "the system's error number is given";
    // The error stream does not replace the box: the same message must also reach the prompts,
    // once and with the critical icon.
    ASSERT_EQ(m_prompts.calls().size(), 1);
    EXPECT_EQ(m_prompts.calls().first().message.icon, MessageIcon::Critical);
}

// A settings file that cannot be read ends the helper with its message, once,
// and a failure status: the helper never asks for it again.
TEST(HelperStart, AnUnreadableSettingsFileEndsItWithOneMessage)
{
    TestFolders folders;
    ASSERT_TRUE(QFile::copy(languageFilePath(), folders.program() + QStringLiteral("KZResFR.dll")));
    ASSERT_TRUE(QDir().mkpath(folders.data() + QStringLiteral("KZWINV6.INI"))); // a folder: no file can be read
    ScriptedPrompts prompts;
    setPrompts(&prompts);
    QBuffer in, out, err;
    in.open(QIODevice::ReadOnly);
    out.open(QIODevice::WriteOnly);
    err.open(QIODevice::WriteOnly);
    HelperStreams streams{in, out, err};
    // A global that earlier tests may have set; it is emptied so that the start does not begin
    // with their data folder.
    DataPath.clear();
    const int status = startHelper(streams);
    // The prompts are a local object, so they are taken out of the global before the first check
    // that could leave the test.
    setPrompts(nullptr);
    EXPECT_EQ(status, kFailed);
    ASSERT_EQ(prompts.calls().size(), 1) << prompts.messageTexts().join('|').toStdString();
    EXPECT_TRUE(prompts.messageTexts().first().startsWith(msg(3366))) << prompts.messageTexts().first().toStdString();
    const QString told = QString::fromUtf8(err.data());
    // One line feed means one line: the message was written a single time, without the line breaks
    // of its box.
    EXPECT_EQ(told.count(QLatin1Char('\n')), 1) << told.toStdString();
    EXPECT_TRUE(told.startsWith(msg(3366))) << told.toStdString();
    EXPECT_TRUE(out.data().isEmpty());
}

// Line 1 of the settings file names the folder the helper starts programs
// from when the main program is there, else the helper takes its own folder;
// either way it asks nothing and leaves the file as it was.
TEST(HelperStart, TheProgramFolderIsTakenInMemoryOnly)
{
    TestFolders folders;
    ASSERT_TRUE(QFile::copy(languageFilePath(), folders.program() + QStringLiteral("KZResFR.dll")));
    // Fifteen lines, empty but for the thirteenth. The first, which names the program folder, is
    // left empty until the loop below fills it.
    QStringList installed(15, QString());
    installed[12] = QStringLiteral(" 1");
    TestFolders::writeLines(folders.system() + QStringLiteral("KZWINV6.INI"), installed);
    const QString elsewhere = folders.data() + QStringLiteral("autre installation/");
    QDir().mkpath(elsewhere);
    // An empty file without execute right is enough here: the start only has to find the main
    // program in that folder, not run it.
    QFile main(elsewhere + QStringLiteral("KZ6"));
    ASSERT_TRUE(main.open(QIODevice::WriteOnly));
    main.close();
    ScriptedPrompts prompts;
    setPrompts(&prompts);
    QBuffer in, out, err;
    in.open(QIODevice::ReadOnly);
    out.open(QIODevice::WriteOnly);
    err.open(QIODevice::WriteOnly);
    HelperStreams streams{in, out, err};
    DataPath.clear();
    // A first start on the installed settings. It must come before the loop, because it fills
    // DataPath again, and the settings file changed below lies in that folder.
    ASSERT_EQ(startHelper(streams), kDone) << err.data().toStdString();
    const QString settings = DataPath + QStringLiteral("KZWINV6.INI");
    // The first folder holds KZ6 and must be taken as it stands. The second is an old installation
    // without it, so the expected folder is the test's own program folder.
    for (const QString &line1 : {elsewhere, QStringLiteral("/opt/ancienne installation/")}) {
        SCOPED_TRACE(line1.toStdString());
        QStringList lines = TestFolders::readLines(settings);
        ASSERT_FALSE(lines.isEmpty());
        lines[0] = line1;
        TestFolders::writeLines(settings, lines);
        // The file is compared as raw bytes before and after, so a rewrite that changed just the
        // line ends would be noticed too.
        QFile before(settings);
        ASSERT_TRUE(before.open(QIODevice::ReadOnly));
        const QByteArray written = before.readAll();
        before.close();
        // Forgets the calls of earlier starts; the check below is about this one alone.
        prompts.clear();
        ASSERT_EQ(startHelper(streams), kDone) << err.data().toStdString();
        EXPECT_EQ(ProgramPath, line1 == elsewhere ? elsewhere : folders.program());
        EXPECT_TRUE(prompts.calls().isEmpty()) << prompts.messageTexts().join('|').toStdString();
        QFile after(settings);
        ASSERT_TRUE(after.open(QIODevice::ReadOnly));
        EXPECT_EQ(after.readAll(), written);
    }
    setPrompts(nullptr);
}

// The program itself: started by argument vector, its answer on standard
// output and its status, with the settings of a fresh machine.
class HelperProgram : public ::testing::Test
{
protected:
    // Lays out the installed settings and the language file in the test folders; the started
    // process finds them through environment variables.
    void SetUp() override
    {
        QStringList installed(15, QString());
        installed[12] = QStringLiteral(" 1");
        TestFolders::writeLines(m_folders.system() + QStringLiteral("KZWINV6.INI"), installed);
        ASSERT_TRUE(QFile::copy(languageFilePath(), m_folders.program() + QStringLiteral("KZResFR.dll")));
    }

    // Runs the built helper as a separate process. Three results are no exit status of the helper:
    // -1 when it did not start or did not end within 30 seconds, -2 when it crashed.
    HelperRun start(const QStringList &arguments)
    {
        QProcess helper;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // Lets Qt run without a display, so the test also works on a machine with no screen.
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        helper.setProcessEnvironment(environment); // the test's KZ_*_DIR folders
        // The helper is looked for in the bin folder beside the test's own folder, so it must be
        // built before this test runs.
        helper.start(QCoreApplication::applicationDirPath() + QStringLiteral("/../bin/KZTlbx48"), arguments);
        HelperRun result;
        if (!helper.waitForFinished(30000)) {
            helper.kill();
            // Waits again after the kill, so that the process has ended before its object is
            // destroyed.
            helper.waitForFinished();
            return result;
        }
        result.status = helper.exitStatus() == QProcess::NormalExit ? helper.exitCode() : -2;
        result.out = QString::fromUtf8(helper.readAllStandardOutput());
        result.err = QString::fromUtf8(helper.readAllStandardError());
        return result;
    }

    TestFolders m_folders;
};

TEST_F(HelperProgram, AnswersOnStandardOutputAndFailsWithAStatus)
{
    const HelperRun lang = start({QStringLiteral("globallang")});
    EXPECT_EQ(lang.status, kDone) << lang.err.toStdString();
    EXPECT_EQ(lang.out, QStringLiteral("FR\n"));
    const HelperRun none = start({});
    EXPECT_EQ(none.status, kUsage);
    EXPECT_TRUE(none.out.isEmpty());
    // Looks for the list anywhere in the text, since a real process may have other lines on its
    // error stream.
    EXPECT_TRUE(none.err.contains(QStringLiteral("Commandes de la boîte à outils : getart"))) << none.err.toStdString();
}

TEST_F(HelperSubcommands, TheDownloadProgramStartsOnlyForAUserWhoMayWriteTheDownloadedBases)
{
    // The table must be long enough for entry 9, the folder of the downloaded bases, where the
    // rights records are written too.
    PathTable = QStringList(11);
    PathTable[9] = m_folders.data() + QStringLiteral("Internet/");
    QDir().mkpath(PathTable[9]);
    CurrentUser = QStringLiteral("bernard");
    const QString marker = TempPath + QStringLiteral("KZCLNET.TMP");
    struct Case
    {
        const char *name;
        // The second of the five rights in the record. The others stay "RW", so this one alone
        // decides between refusal and start.
        const char *articlesRight;
        bool programThere;
        int status;
        QString err; // its start
        bool started;
    };
    // In the first row the program is there and the start is still refused, so the right counts by
    // itself. In the second the right is given and the missing program is a failure, kFailed and
    // not kRefused.
    const Case cases[] = {
        {"no right", "RO", true, kRefused, msg(6892) + QLatin1Char(' ') + PathTable[9].toUpper(), false},
        {"no program", "RW", false, kFailed, msg(4153) + QLatin1Char(' ') + ProgramPath + QStringLiteral(" !"), false},
        {"started", "RW", true, kDone, QString(), true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The marker file and the program are removed first, or those of an earlier row would hide
        // a start that did not happen.
        QFile::remove(marker);
        QFile::remove(ProgramPath + QStringLiteral("KZWeb"));
        if (c.programThere)
            placeProgram(QStringLiteral("KZWeb"));
        // The record has the name in capitals while CurrentUser has small letters; the third row
        // starts only if the two are matched regardless of case.
        writeRightsRecords(PathTable[9], {RightsRecord{QStringLiteral("BERNARD"),
                                                       {"RW", QString::fromLatin1(c.articlesRight), "RW", "RW", "RW"}}});
        m_started.clear();
        const HelperRun result = run({QStringLiteral("webupdate")});
        EXPECT_EQ(result.status, c.status);
        EXPECT_TRUE(result.out.isEmpty());
        EXPECT_TRUE(result.err.startsWith(c.err)) << result.err.toStdString();
        EXPECT_EQ(m_started.size(), c.started ? 1 : 0);
        // The marker may appear only with a real start: neither a refusal nor a missing program
        // leaves it behind.
        EXPECT_EQ(QFile::exists(marker), c.started);
    }
    // Reads what the last row recorded, so the row that starts the program has to stay at the end
    // of the table.
    EXPECT_EQ(m_started, QStringList{ProgramPath + QStringLiteral("KZWeb in ") + ProgramPath});
}

} // namespace
} // namespace kz::toolbox
