#include "system_services.h"

#include "folders.h"
#include "scripted_prompts.h"
#include "platform/sys/user_account.h"
#include "tests/support/test_folders.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QThread>
#include <gtest/gtest.h>

#include <functional>

#include <unistd.h>

using namespace kz;

namespace {

// Fresh data and system folders for each test, with the folder globals set.
class SystemServicesTest : public ::testing::Test
{
protected:
    SystemServicesTest()
    {
        DataPath = m_folders.data();
        SystemPath = m_folders.system();
    }
    ~SystemServicesTest() override
    {
        SystemPath.clear();
        sys::setLoginNameForTests(std::nullopt);
    }

    static QString makeFile(const QString &path)
    {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        return path;
    }

    TestFolders m_folders;
};

// Sets (or, with nullptr, removes) an environment variable for the life of the guard.
class EnvironmentGuard
{
public:
    EnvironmentGuard(const char *name, const char *value) : m_name(name), m_saved(qgetenv(name))
    {
        if (value)
            qputenv(name, value);
        else
            qunsetenv(name);
    }
    ~EnvironmentGuard()
    {
        if (m_saved.isNull())
            qunsetenv(m_name);
        else
            qputenv(m_name, m_saved);
    }

private:
    const char *m_name;
    QByteArray m_saved;
};

const QString kKey = QStringLiteral("Software\\Vazuziv\\Test");
const QString kName = QStringLiteral("Value");

} // namespace

TEST_F(SystemServicesTest, EachReadGivesTheStoredValueOnlyForItsOwnType)
{
    const QVariant bytesDefault(QByteArray("default"));
    const QVariant numberDefault(5);
    const struct
    {
        const char *label;
        std::function<void()> write;
        qint32 dword;
        QString text;
        QVariant binary;          // with a byte-array default
        QVariant binaryNoBytes;   // with a default that is no byte array
    } cases[] = {
        {"number", [] { WriteRegistryDword(HKEY_CURRENT_USER, kKey, kName, 42); },
         42, QStringLiteral("DEF"), bytesDefault, QVariant(0)},
        {"negative number", [] { WriteRegistryDword(HKEY_CURRENT_USER, kKey, kName, -888); },
         -888, QStringLiteral("DEF"), bytesDefault, QVariant(0)},
        {"text", [] { WriteRegistryString(HKEY_CURRENT_USER, kKey, kName, QStringLiteral("C:/Office/")); },
         -1, QStringLiteral("C:/Office/"), bytesDefault, QVariant(0)},
        {"text with NUL", [] {
             WriteRegistryString(HKEY_CURRENT_USER, kKey, kName, QStringLiteral("ab") + QChar(0) + QStringLiteral("cd"));
         },
         -1, QStringLiteral("ab"), bytesDefault, QVariant(0)},
        {"empty text", [] { WriteRegistryString(HKEY_CURRENT_USER, kKey, kName, QString()); },
         -1, QString(), bytesDefault, QVariant(0)},
        {"bytes", [] { WriteRegistryBinary(HKEY_CURRENT_USER, kKey, kName, QByteArray("\x01\x00\x02", 3)); },
         -1, QStringLiteral("DEF"), QVariant(QByteArray("\x01\x00\x02", 3)), QVariant(QByteArray("\x01\x00\x02", 3))},
        {"no value", [] { CreateRegistryKey(HKEY_CURRENT_USER, kKey); },
         -1, QStringLiteral("DEF"), bytesDefault, QVariant(0)},
        {"no key", [] {}, -1, QStringLiteral("DEF"), bytesDefault, QVariant(0)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        DeleteRegistryValue(HKEY_CURRENT_USER, kKey, kName);
        DeleteRegistryKey(HKEY_CURRENT_USER, kKey);
        c.write();
        EXPECT_EQ(ReadRegistryDword(HKEY_CURRENT_USER, kKey, kName, -1), c.dword);
        EXPECT_EQ(ReadRegistryString(HKEY_CURRENT_USER, kKey, kName, QStringLiteral("DEF")), c.text);
        EXPECT_EQ(ReadRegistryBinary(HKEY_CURRENT_USER, kKey, kName, bytesDefault), c.binary);
        const QVariant noBytes = ReadRegistryBinary(HKEY_CURRENT_USER, kKey, kName, numberDefault);
        EXPECT_EQ(noBytes, c.binaryNoBytes);
        EXPECT_EQ(noBytes.typeId(), c.binaryNoBytes.typeId());
    }
}

TEST_F(SystemServicesTest, UserKeysLiveInTheDataFolderAndMachineKeysInTheSystemFolder)
{
    WriteRegistryDword(HKEY_CURRENT_USER, kKey, kName, 1);
    EXPECT_TRUE(QFile::exists(m_folders.data() + QStringLiteral("KZREGISTRY.INI")));
    EXPECT_FALSE(QFile::exists(m_folders.system() + QStringLiteral("KZREGISTRY.INI")));
    WriteRegistryDword(HKEY_CLASSES_ROOT, QStringLiteral("adminkz\\locking"), QStringLiteral("DISPLAY"), 2);
    WriteRegistryDword(HKEY_LOCAL_MACHINE, QStringLiteral("adminkz\\locking"), QStringLiteral("DISPLAY"), 3);
    EXPECT_TRUE(QFile::exists(m_folders.system() + QStringLiteral("KZREGISTRY.INI")));
    // The same key under two roots holds two values.
    EXPECT_EQ(ReadRegistryDword(HKEY_CLASSES_ROOT, QStringLiteral("adminkz\\locking"), QStringLiteral("DISPLAY"), -888), 2);
    EXPECT_EQ(ReadRegistryDword(HKEY_LOCAL_MACHINE, QStringLiteral("ADMINKZ\\Locking"), QStringLiteral("display"), -888), 3);
    EXPECT_EQ(ReadRegistryDword(HKEY_CURRENT_USER, QStringLiteral("adminkz\\locking"), QStringLiteral("DISPLAY"), -888), -888);
}

TEST_F(SystemServicesTest, KeysWithSubkeysAreNotDeleted)
{
    WriteRegistryDword(HKEY_CURRENT_USER, kKey + QStringLiteral("\\Child"), kName, 7);
    DeleteRegistryKey(HKEY_CURRENT_USER, kKey);
    EXPECT_EQ(ReadRegistryDword(HKEY_CURRENT_USER, kKey + QStringLiteral("\\Child"), kName, 0), 7);
    DeleteRegistryValue(HKEY_CURRENT_USER, kKey + QStringLiteral("\\Child"), kName);
    EXPECT_EQ(ReadRegistryDword(HKEY_CURRENT_USER, kKey + QStringLiteral("\\Child"), kName, 0), 0);
}

TEST_F(SystemServicesTest, AMachineStoreInAFolderThatCannotExistRefusesChanges)
{
    // A system folder below a plain file can hold no file at all, whoever the user is.
    SystemPath = makeFile(m_folders.temp() + QStringLiteral("plain-file")) + QStringLiteral("/etc/");
    EXPECT_FALSE(UserIsAdministrator());
    WriteRegistryDword(HKEY_CLASSES_ROOT, QStringLiteral("adminkz\\locking"), QStringLiteral("ALLOW"), 0);
    EXPECT_EQ(ReadRegistryDword(HKEY_CLASSES_ROOT, QStringLiteral("adminkz\\locking"), QStringLiteral("ALLOW"), -888), -888);
    EXPECT_TRUE(QFileInfo(m_folders.temp() + QStringLiteral("plain-file")).isFile());
}

TEST_F(SystemServicesTest, AReadOnlyMachineStoreKeepsItsValuesAndRefusesChanges)
{
    WriteRegistryDword(HKEY_CLASSES_ROOT, QStringLiteral("adminkz\\locking"), QStringLiteral("ALLOW"), 1);
    EXPECT_TRUE(UserIsAdministrator());
    if (geteuid() == 0)
        GTEST_SKIP() << "the superuser may write any file";
    const auto readOnly = QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther;
    ASSERT_TRUE(QFile::setPermissions(registryFilePath(HKEY_CLASSES_ROOT), readOnly));
    ASSERT_TRUE(QFile::setPermissions(m_folders.system(), readOnly | QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther));
    EXPECT_FALSE(UserIsAdministrator());
    WriteRegistryDword(HKEY_CLASSES_ROOT, QStringLiteral("adminkz\\locking"), QStringLiteral("ALLOW"), 0);
    DeleteRegistryValue(HKEY_CLASSES_ROOT, QStringLiteral("adminkz\\locking"), QStringLiteral("ALLOW"));
    CreateRegistryKey(HKEY_LOCAL_MACHINE, kKey);
    EXPECT_EQ(ReadRegistryDword(HKEY_CLASSES_ROOT, QStringLiteral("adminkz\\locking"), QStringLiteral("ALLOW"), -888), 1);
    QFile::setPermissions(m_folders.system(), readOnly | QFile::WriteOwner | QFile::ExeOwner);
}

TEST_F(SystemServicesTest, UnknownFoldersGiveDefaultsAndWriteNothing)
{
    DataPath.clear();
    SystemPath.clear();
    WriteRegistryDword(HKEY_CURRENT_USER, kKey, kName, 1);
    EXPECT_EQ(ReadRegistryDword(HKEY_CURRENT_USER, kKey, kName, -888), -888);
    EXPECT_FALSE(QFile::exists(QDir::current().filePath(QStringLiteral("KZREGISTRY.INI"))));
    EXPECT_FALSE(UserIsAdministrator());
}

TEST_F(SystemServicesTest, TheUserNameIsTheFirstNameFoundInItsFixedOrder)
{
    const struct
    {
        const char *login;
        const char *user;    // nullptr: not set
        const char *logname; // nullptr: not set
        QString registry;    // the logon name of the registry; empty: none
        const char *expected;
    } cases[] = {
        {"anne", "bob", "carl", QStringLiteral("dave"), "anne"},
        {"", "bob", "carl", QStringLiteral("dave"), "bob"},
        {"", "", "carl", QStringLiteral("dave"), "carl"},
        {"", nullptr, nullptr, QStringLiteral("dave") + QChar(0) + QStringLiteral("junk"), "dave"},
        {"", nullptr, nullptr, QString(), ""},
        // A long name is found whole, not only when it has up to 7 characters.
        {"", "estimator-twelve", nullptr, QString(), "estimator-twelve"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.expected);
        sys::setLoginNameForTests(QString::fromUtf8(c.login));
        EnvironmentGuard user("USER", c.user);
        EnvironmentGuard logname("LOGNAME", c.logname);
        DeleteRegistryValue(HKEY_LOCAL_MACHINE, QStringLiteral("NETWORK\\LOGON"), QStringLiteral("username"));
        if (!c.registry.isEmpty())
            WriteRegistryString(HKEY_LOCAL_MACHINE, QStringLiteral("NETWORK\\LOGON"), QStringLiteral("username"), c.registry);
        EXPECT_EQ(GetCurrentUserName(), QString::fromUtf8(c.expected));
    }
}

TEST_F(SystemServicesTest, ByDefaultTheUserNameIsTheLoginName)
{
    EXPECT_FALSE(GetCurrentUserName().isEmpty());
    EXPECT_EQ(GetCurrentUserName(), NetworkUserName());
}

TEST(SystemServicesText, PathAndNulHelpers)
{
    const struct
    {
        QString text;
        QString folderOfCommand;
        QString beforeNul;
    } cases[] = {
        {QStringLiteral("/opt/vazuziv/bin/KZ6"), QStringLiteral("/opt/vazuziv/bin/"), QStringLiteral("/opt/vazuziv/bin/KZ6")},
        {QStringLiteral("KZ6"), QStringLiteral("KZ6"), QStringLiteral("KZ6")},
        {QStringLiteral("/"), QStringLiteral("/"), QStringLiteral("/")},
        {QString(), QString(), QString()},
        {QStringLiteral("a/b") + QChar(0) + QStringLiteral("c/d"), QStringLiteral("a/b") + QChar(0) + QStringLiteral("c/"),
         QStringLiteral("a/b")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(FolderOfCommand(c.text), c.folderOfCommand);
        EXPECT_EQ(TextBeforeNul(c.text), c.beforeNul);
        EXPECT_EQ(ShortPathName(c.text), c.text);
    }
}

TEST(SystemServicesFolders, SpecialFoldersComeFromTheDesktopSettings)
{
    EnvironmentGuard dataHome("XDG_DATA_HOME", "/tmp/kz-data-home/");
    EXPECT_EQ(FindSystemFolder(26), QStringLiteral("/tmp/kz-data-home"));
    EXPECT_EQ(FindSystemFolder(28), QStringLiteral("/tmp/kz-data-home"));
    EXPECT_EQ(FindSystemFolder(-1), QString());
    EXPECT_EQ(FindSystemFolder(36), QString()); // the Windows folder has no desktop equivalent
}

TEST_F(SystemServicesTest, ProgramsAreFoundRunningByNameOrByTheirFile)
{
    const QString sleep = QStandardPaths::findExecutable(QStringLiteral("sleep"));
    ASSERT_FALSE(sleep.isEmpty());
    const QString name = QStringLiteral("KZs%1").arg(QCoreApplication::applicationPid() % 100000);
    const QString running = m_folders.temp() + QStringLiteral("one/");
    const QString idle = m_folders.temp() + QStringLiteral("two/");
    for (const QString &folder : {running, idle}) {
        QDir().mkpath(folder);
        for (const QString &program : {name, QStringLiteral("KZ6RGN")})
            ASSERT_TRUE(QFile::copy(sleep, folder + program));
    }
    EXPECT_FALSE(IsProgramRunning(running + name));
    qint64 handles[2][3] = {};
    ASSERT_TRUE(StartProcess({running + name, QStringLiteral("60")}, 0, 1, 0, handles[0][0], handles[0][1], handles[0][2]));
    ASSERT_TRUE(StartProcess({running + QStringLiteral("KZ6RGN"), QStringLiteral("60")}, 0, 1, 0,
                             handles[1][0], handles[1][1], handles[1][2]));
    const struct
    {
        QString path;
        bool expected;
    } cases[] = {
        {idle + name, true},                           // any program of that name
        {QStringLiteral("/elsewhere/") + name.toLower(), true},
        {name, false},                                 // no folder: an empty name
        {running + QStringLiteral("KZ6RGN"), true},    // the report generator's own file
        {idle + QStringLiteral("KZ6RGN"), false},      // another copy, not running
        {idle + QStringLiteral("KZXport"), false},     // a missing file
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        EXPECT_EQ(IsProgramRunning(c.path), c.expected);
    }
    EXPECT_FALSE(QFile::exists(idle + QStringLiteral("KZXport")));
    for (const auto &process : handles) {
        EXPECT_EQ(process[0], process[2]);
        EXPECT_FALSE(EndProcess(process[0], process[1], -1));
        EXPECT_TRUE(EndProcess(process[0], process[1], 0));
    }
}

TEST_F(SystemServicesTest, StartProcessRunsInTheProgramsFolderAndKeepsItsOutputsOnFailure)
{
    const QString output = m_folders.temp() + QStringLiteral("folder.txt");
    qint64 process = 0, thread = 0, id = 0;
    ASSERT_TRUE(StartProcess({QStringLiteral("/bin/sh"), QStringLiteral("-c"),
                              QStringLiteral("pwd -P > \"$1.part\" && mv \"$1.part\" \"$1\""), QStringLiteral("sh"), output},
                             0, 1, 0, process, thread, id));
    EXPECT_GT(id, 0);
    EXPECT_EQ(process, id);
    EXPECT_EQ(thread, id);
    QDeadlineTimer deadline(20000);
    while (!QFile::exists(output) && !deadline.hasExpired())
        QThread::msleep(20);
    QFile file(output);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromLocal8Bit(file.readAll()).trimmed(), QDir(QStringLiteral("/bin")).canonicalPath());

    process = thread = id = -7;
    EXPECT_FALSE(StartProcess({m_folders.temp() + QStringLiteral("missing-program")}, 0, 1, 0, process, thread, id));
    EXPECT_EQ(process, -7);
    EXPECT_EQ(thread, -7);
    EXPECT_EQ(id, -7);
}

TEST_F(SystemServicesTest, DrivesAreTheLettersWhoseFolderExists)
{
    EnvironmentGuard driveQ("KZ_DRIVE_Q", m_folders.data().toUtf8().constData());
    EnvironmentGuard driveR("KZ_DRIVE_R", (m_folders.temp() + QStringLiteral("absent/")).toUtf8().constData());
    const QString list = LogicalDriveList();
    EXPECT_TRUE(list.contains(QStringLiteral("Q:/") + QChar(0)));
    EXPECT_FALSE(list.contains(QStringLiteral("R:")));
    EXPECT_TRUE(list.isEmpty() || list.endsWith(QChar(0)));
    const struct
    {
        const char *root;
        bool exists;
    } cases[] = {{"Q:/", true}, {"q:\\", true}, {"Q:", true}, {"R:/", false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.root);
        const QString text = DriveTypeText(QString::fromLatin1(c.root));
        EXPECT_EQ(text == QLatin1String("Drive does not exist"), !c.exists);
        EXPECT_FALSE(text.isEmpty());
    }
}

TEST_F(SystemServicesTest, ALocalOrInvalidDriveHasNoNetworkPathAndSaysWhy)
{
    EnvironmentGuard driveQ("KZ_DRIVE_Q", m_folders.data().toUtf8().constData());
    const struct
    {
        const char *drive;
        const char *message;
    } cases[] = {{"Q:", "Error: Not Connected"}, {"QQ", "Error: Bad Device"}, {"Q:/x", "Error: Bad Device"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.drive);
        ScopedScriptedPrompts prompts;
        EXPECT_EQ(DriveNetworkPath(QString::fromLatin1(c.drive)), QString());
        ASSERT_EQ(prompts->calls().size(), 1);
        EXPECT_EQ(prompts->calls()[0].message.text, QString::fromLatin1(c.message));
        EXPECT_EQ(prompts->calls()[0].message.icon, MessageIcon::Information);
    }
}

TEST_F(SystemServicesTest, OfficeProgramsComeFromTheRegistryThenTheRememberedPath)
{
    const QString office16 = m_folders.temp() + QStringLiteral("office16/");
    const QString office9 = m_folders.temp() + QStringLiteral("office9/");
    makeFile(office16 + QStringLiteral("localc"));
    makeFile(office9 + QStringLiteral("lowriter"));
    const QString remembered = makeFile(m_folders.temp() + QStringLiteral("chosen/soffice"));
    const QString ini = m_folders.data() + QStringLiteral("KZAPPPaths.INI");
    auto installRoot = [](const char *version, const char *program) {
        return QStringLiteral("Software\\Microsoft\\Office\\%1\\%2\\InstallRoot")
            .arg(QLatin1String(version), QLatin1String(program));
    };
    const struct
    {
        const char *label;
        QList<QPair<QString, QString>> registry; // key, folder
        QStringList iniLines;                    // empty: no file
        bool excel;
        QString expectedPath;
        const char *expectedLabel;
    } cases[] = {
        {"newest office", {{installRoot("16.0", "Excel"), office16}}, {}, true, office16 + QStringLiteral("localc"), "XP"},
        {"office 2000", {{installRoot("9.0", "Word"), office9}, {installRoot("8.0", "Word"), office16}}, {}, false,
         office9 + QStringLiteral("lowriter"), "2000"},
        {"folder without final slash", {{installRoot("16.0", "Excel"), office16.chopped(1)}},
         {QStringLiteral("MS EXCEL"), remembered}, true, remembered, ""},
        {"remembered after its marker", {}, {QStringLiteral("MS EXCEL"), remembered}, true, remembered, ""},
        {"remembered on line 1", {}, {remembered}, false, remembered, ""},
        {"remembered for the other program", {}, {QStringLiteral("MS WORD"), remembered}, true, QString(), ""},
        {"install folder without the program", {{installRoot("16.0", "Word"), office16}}, {}, false, QString(), ""},
        {"empty install folder keeps its label", {{installRoot("12.0", "Excel"), QString()}},
         {QStringLiteral("MS EXCEL"), m_folders.temp() + QStringLiteral("gone")}, true, QString(), "XP"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        QFile::remove(registryFilePath(HKEY_LOCAL_MACHINE));
        QFile::remove(ini);
        for (const auto &[key, folder] : c.registry)
            WriteRegistryString(HKEY_LOCAL_MACHINE, key, QStringLiteral("Path"), folder);
        if (!c.iniLines.isEmpty())
            TestFolders::writeLines(ini, c.iniLines);
        QString path = QStringLiteral("stale");
        const QString label = c.excel ? GetExcelPath(path) : GetWordPath(path);
        EXPECT_EQ(path, c.expectedPath);
        EXPECT_EQ(label, QString::fromLatin1(c.expectedLabel));
    }
}
