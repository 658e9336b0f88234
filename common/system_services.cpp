#include "system_services.h"

#include "folders.h"
#include "path_helpers.h"
#include "user_prompts.h"

#include "platform/sys/drives.h"
#include "platform/sys/processes.h"
#include "platform/sys/registry_store.h"
#include "platform/sys/shell_open.h"
#include "platform/sys/system_colours.h"
#include "platform/sys/user_account.h"

#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTextStream>

#include <optional>

namespace kz {

namespace {

// --- Registry ----------------------------------------------------------------

constexpr QLatin1StringView kRegistryFileName("KZREGISTRY.INI");

struct RootDefinition
{
    RegistryRoot root;
    const char *name;
    bool machineWide;
};
constexpr RootDefinition kRoots[] = {
    {RegistryRoot::HKEY_CLASSES_ROOT, "HKEY_CLASSES_ROOT", true},
    {RegistryRoot::HKEY_CURRENT_USER, "HKEY_CURRENT_USER", false},
    {RegistryRoot::HKEY_LOCAL_MACHINE, "HKEY_LOCAL_MACHINE", true},
};

const RootDefinition &definitionOf(RegistryRoot root)
{
    return kRoots[static_cast<int>(root)];
}

// The store of `root`, or nothing while its folder is unknown (early in the
// start-up), so that nothing is ever read from or written to the current folder.
std::optional<sys::RegistryStore> storeOf(RegistryRoot root)
{
    const QString path = registryFilePath(root);
    if (path.isEmpty())
        return std::nullopt;
    return sys::RegistryStore(path);
}

// The key path inside the store: the root's name, then the key.
QString storeKey(RegistryRoot root, const QString &key)
{
    return QLatin1String(definitionOf(root).name) + u'\\' + key;
}

void writeValue(RegistryRoot root, const QString &key, const QString &name, const sys::RegistryData &data)
{
    if (auto store = storeOf(root))
        store->setValue(storeKey(root, key), name, data);
}

std::optional<sys::RegistryData> readValue(RegistryRoot root, const QString &key, const QString &name)
{
    const auto store = storeOf(root);
    return store ? store->value(storeKey(root, key), name) : std::nullopt;
}

// --- Drives ------------------------------------------------------------------

constexpr const char *kDriveKindTexts[] = {
    "Unknown Drive Type", "Drive does not exist", "Removable Media", "Fixed Drive",
    "Network Drive",      "CD Rom",               "Ram Disk",
};

// The failures of the network lookup that Linux can meet, with the texts the
// user is shown.
enum class NetworkLookupFailure { BadDevice = 1200, NotConnected = 2250 };
struct NetworkLookupText
{
    NetworkLookupFailure failure;
    const char *text;
};
constexpr NetworkLookupText kNetworkLookupTexts[] = {
    {NetworkLookupFailure::BadDevice, "Error: Bad Device"},
    {NetworkLookupFailure::NotConnected, "Error: Not Connected"},
};

QString networkLookupFailed(NetworkLookupFailure failure)
{
    for (const NetworkLookupText &entry : kNetworkLookupTexts)
        if (entry.failure == failure)
            showMessage(QString::fromLatin1(entry.text), MessageIcon::Information);
    return {};
}

// The letter of a drive name "C:", "C:/" or "C:\"; nothing for any other text.
std::optional<QChar> driveLetterOf(const QString &text)
{
    const QString name = text.trimmed();
    const bool shapeOk = (name.size() == 2 || (name.size() == 3 && (name[2] == u'/' || name[2] == u'\\')))
                         && name[1] == u':' && name[0].isLetter() && name[0].unicode() < 128;
    return shapeOk ? std::optional<QChar>(name[0].toUpper()) : std::nullopt;
}

// --- Folders and programs ---------------------------------------------------------

struct SpecialFolder
{
    qint32 number;
    QStandardPaths::StandardLocation location;
};
constexpr SpecialFolder kSpecialFolders[] = {
    {0, QStandardPaths::DesktopLocation},       // desktop
    {5, QStandardPaths::DocumentsLocation},     // personal documents
    {26, QStandardPaths::GenericDataLocation},  // application data
    {28, QStandardPaths::GenericDataLocation},  // local application data
};

// Programs recognised by their file being run rather than by their name in the
// process list: the work follow-up program and the report generator.
constexpr const char *kProgramsKnownByTheirFile[] = {"KZXPORT", "KZ6RGN"};

// --- Office programs --------------------------------------------------------------

struct OfficeProgram
{
    const char *registryName; // level of the install-folder keys
    const char *fileName;     // appended to the install folder
    const char *marker;       // line 1 of "KZAPPPaths.INI" when line 2 holds this program
    const char *usualPath;    // where the program is when nothing else says
};
constexpr OfficeProgram kWordProgram{"Word", "lowriter", "MS WORD", "/usr/bin/lowriter"};
constexpr OfficeProgram kExcelProgram{"Excel", "localc", "MS EXCEL", "/usr/bin/localc"};

struct OfficeVersion
{
    const char *number;
    const char *label;
};
// Newest first: the first version with an install folder wins.
constexpr OfficeVersion kOfficeVersions[] = {
    {"16.0", "XP"}, {"15.0", "XP"}, {"14.0", "XP"}, {"13.0", "XP"},   {"12.0", "XP"},
    {"11.0", "XP"}, {"10.0", "XP"}, {"9.0", "2000"}, {"8.0", "97"}, {"7.0", "95"},
};

bool fileExists(const QString &path)
{
    return !path.isEmpty() && QFileInfo(path).isFile();
}

QStringList firstTwoLines(const QString &path)
{
    QStringList lines;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return lines;
    QTextStream in(&file);
    while (lines.size() < 2 && !in.atEnd())
        lines << in.readLine();
    return lines;
}

// The path remembered in "KZAPPPaths.INI" for `program`: line 2 after the
// program's marker, else line 1 (another program's marker, which is no file).
QString rememberedPath(const OfficeProgram &program, const QString &iniPath)
{
    const QStringList lines = firstTwoLines(iniPath);
    const QString first = lines.value(0);
    return (first == QLatin1String(program.marker) ? lines.value(1) : first).trimmed();
}

QString officeProgramPath(const OfficeProgram &program, QString &path)
{
    path.clear();
    QString label;
    for (const OfficeVersion &version : kOfficeVersions) {
        const QString key = QStringLiteral("Software\\Microsoft\\Office\\%1\\%2\\InstallRoot")
                                .arg(QLatin1String(version.number), QLatin1String(program.registryName));
        const QString folder = ReadRegistryString(HKEY_LOCAL_MACHINE, key, QStringLiteral("Path"),
                                                  QStringLiteral("CANCELED"));
        // An empty folder passes too: its last "/" is "at" its end.
        if (folder != QLatin1String("CANCELED") && folder.lastIndexOf(u'/') == folder.size() - 1) {
            path = folder;
            label = QLatin1String(version.label);
            break;
        }
    }
    if (!path.isEmpty()) {
        path += QLatin1String(program.fileName);
    } else {
        const QString iniPath = DataPath + QStringLiteral("KZAPPPaths.INI");
        path = QFileInfo::exists(iniPath) ? rememberedPath(program, iniPath)
                                          : QString::fromLatin1(program.usualPath);
        if (!fileExists(path))
            path.clear();
    }
    if (!path.isEmpty() && !fileExists(path)) {
        path.clear();
        label.clear();
    }
    return label;
}

} // namespace

// --- Registry ----------------------------------------------------------------

QString registryFilePath(RegistryRoot root)
{
    const QString &folder = definitionOf(root).machineWide ? SystemPath : DataPath;
    return folder.isEmpty() ? QString() : withSlash(folder) + kRegistryFileName;
}

void CreateRegistryKey(RegistryRoot root, const QString &key)
{
    if (auto store = storeOf(root))
        store->createKey(storeKey(root, key));
}

void DeleteRegistryKey(RegistryRoot root, const QString &key)
{
    if (auto store = storeOf(root))
        store->deleteKey(storeKey(root, key));
}

void DeleteRegistryValue(RegistryRoot root, const QString &key, const QString &name)
{
    if (auto store = storeOf(root))
        store->deleteValue(storeKey(root, key), name);
}

void WriteRegistryDword(RegistryRoot root, const QString &key, const QString &name, qint32 value)
{
    writeValue(root, key, name, quint32(value));
}

void WriteRegistryString(RegistryRoot root, const QString &key, const QString &name, const QString &text)
{
    writeValue(root, key, name, text);
}

void WriteRegistryBinary(RegistryRoot root, const QString &key, const QString &name, const QByteArray &bytes)
{
    writeValue(root, key, name, bytes);
}

qint32 ReadRegistryDword(RegistryRoot root, const QString &key, const QString &name, qint32 defaultValue)
{
    const auto data = readValue(root, key, name);
    const quint32 *number = data ? std::get_if<quint32>(&*data) : nullptr;
    return number ? qint32(*number) : defaultValue;
}

QString ReadRegistryString(RegistryRoot root, const QString &key, const QString &name,
                           const QString &defaultText)
{
    const auto data = readValue(root, key, name);
    const QString *text = data ? std::get_if<QString>(&*data) : nullptr;
    return text ? TextBeforeNul(*text) : defaultText;
}

QVariant ReadRegistryBinary(RegistryRoot root, const QString &key, const QString &name,
                            const QVariant &defaultValue)
{
    const auto data = readValue(root, key, name);
    if (const QByteArray *bytes = data ? std::get_if<QByteArray>(&*data) : nullptr)
        return QVariant(*bytes);
    return defaultValue.typeId() == QMetaType::QByteArray ? defaultValue : QVariant(0);
}

// --- User --------------------------------------------------------------------

QString GetCurrentUserName()
{
    using Source = QString (*)();
    static constexpr Source kSources[] = {
        &NetworkUserName,
        &sys::environmentUserName,
        [] { return QueryRegistryString(HKEY_LOCAL_MACHINE, QStringLiteral("NETWORK\\LOGON"),
                                        QStringLiteral("username")); },
    };
    for (Source source : kSources)
        if (const QString name = source(); !name.isEmpty())
            return name;
    return {};
}

QString NetworkUserName()
{
    return TextBeforeNul(sys::loginName());
}

QString QueryRegistryString(RegistryRoot root, const QString &key, const QString &name)
{
    return ReadRegistryString(root, key, name, QString());
}

QString TextBeforeNul(const QString &text)
{
    const qsizetype nul = text.indexOf(QChar(0));
    return nul < 0 ? text : text.left(nul);
}

// --- Shell and rights ----------------------------------------------------------

void ShellOpen(const QString &target)
{
    sys::openWithDesktop(target);
}

QString MakerSiteAddress()
{
    const QString configured = qEnvironmentVariable("KZ_MAKER_SITE");
    return withSlash(configured.isEmpty() ? QStringLiteral("https://www.morvane.example") : configured);
}

void OpenOnlineDocumentation()
{
    ShellOpen(MakerSiteAddress() + QStringLiteral("documentation/documentation.htm"));
}

void OpenMakerSite()
{
    ShellOpen(MakerSiteAddress());
}

bool UserIsAdministrator()
{
    const auto store = storeOf(HKEY_LOCAL_MACHINE);
    return store && store->isWritable();
}

// --- Folders and programs ------------------------------------------------------

QString FindSystemFolder(qint32 folderNumber)
{
    for (const SpecialFolder &folder : kSpecialFolders) {
        if (folder.number != folderNumber)
            continue;
        QString path = QStandardPaths::writableLocation(folder.location).trimmed();
        while (path.size() > 1 && path.endsWith(u'/'))
            path.chop(1);
        return path;
    }
    return {};
}

QString ShortPathName(const QString &path)
{
    return path;
}

QString FolderOfCommand(const QString &text)
{
    const qsizetype slash = text.lastIndexOf(u'/');
    return slash < 0 ? text : text.left(slash + 1);
}

bool IsProgramRunning(const QString &programPath)
{
    const QString name = FileNameOfPath(programPath).toUpper();
    for (const char *special : kProgramsKnownByTheirFile)
        if (name == QLatin1String(special))
            return sys::isProgramFileInUse(programPath);
    return sys::isProgramNameRunning(name).value_or(true);
}

bool StartProcess(const QStringList &command, qint32 priority, qint16 showWindowMode, qint16 fullScreen,
                  qint64 &processHandle, qint64 &threadHandle, qint64 &processId)
{
    // A program named without a folder runs in the current folder.
    const QString folder = FolderOfCommand(command.value(0));
    qint64 started = 0;
    if (!sys::startDetached(command, folder.endsWith(u'/') ? folder : QString(), &started))
        return false;
    processHandle = threadHandle = processId = started;
    return true;
}

bool EndProcess(qint64 processHandle, qint64 threadHandle, qint16 threadOnly)
{
    if (threadOnly == -1)
        return false;
    return sys::endProcess(processHandle);
}

// --- Drives ----------------------------------------------------------------------

QString LogicalDriveList()
{
    QString list;
    for (char16_t letter = u'A'; letter <= u'Z'; ++letter)
        if (QFileInfo(driveRoot(QChar(letter))).isDir())
            list += QChar(letter) + QStringLiteral(":/") + QChar(0);
    return list;
}

QString DriveTypeText(const QString &root)
{
    const auto letter = driveLetterOf(root);
    const QString folder = letter ? driveRoot(*letter) : root.trimmed();
    return QString::fromLatin1(kDriveKindTexts[static_cast<int>(sys::driveKind(folder))]);
}

QString DriveNetworkPath(const QString &driveName)
{
    const auto letter = driveLetterOf(driveName);
    if (!letter || driveName.trimmed().size() != 2)
        return networkLookupFailed(NetworkLookupFailure::BadDevice);
    const auto source = sys::networkSource(driveRoot(*letter));
    return source ? TextBeforeNul(*source) : networkLookupFailed(NetworkLookupFailure::NotConnected);
}

// --- Screen --------------------------------------------------------------------------

quint32 SystemColor(qint32 index)
{
    return sys::systemColour(index);
}

// --- Office programs ---------------------------------------------------------------

QString GetWordPath(QString &path)
{
    return officeProgramPath(kWordProgram, path);
}

QString GetExcelPath(QString &path)
{
    return officeProgramPath(kExcelProgram, path);
}

} // namespace kz
