#include "settings_file.h"

#include "download_servers.h"

#include "secrets.h"
#include "platform/sys/durable_files.h"

#include "error_text.h"
#include "folders.h"
#include "system_services.h"
#include "message_table.h"
#include "program_end.h"
#include "separators.h"
#include "text_helpers.h"
#include "user_prompts.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileDevice>
#include <QTextStream>
#include <QTime>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>

namespace kz {

SharedSettings Settings;
std::array<int, 31> BomColumnWidths{};

namespace {

constexpr int kLineCount = 95;
constexpr int kRequiredLines = 15; // a file shorter than this cannot be read

const QString kSettingsName = QStringLiteral("KZWINV6.INI");
const QString kTemporaryName = QStringLiteral("KZWINV6.TMP");
const QString kOlderSettingsName = QStringLiteral("KZWINV5.INI");
const QString kInstallName = QStringLiteral("KZ-INSTALL.INI");
const QString kMainProgramName = QStringLiteral("KZ6");

constexpr std::array<int, 31> kBomColumnWidths = {
    0, 500, 5000, 1000, 1000, 2000, 500, 500, 700, 750, 2000, 1400, 700, 500, 750, 1700,
    2000, 2000, 2000, 2000, 2000, 2000, 1700, 1700, 4000, 0, 1000, 1000, 2000, 2000, 2000};

// A failure while reading that the program cannot go on without.
struct ReadFailure
{
    int number;
    QString text;
};

// --- Conversions of one line ------------------------------------------------

// A whole number as the file writes it (blanks around it are ignored).
std::optional<qint64> wholeNumber(const QString &line)
{
    bool ok = false;
    const qint64 value = line.trimmed().toLongLong(&ok);
    return ok ? std::optional<qint64>(value) : std::nullopt;
}

// A flag: any non-zero number or "True" is true, 0 or "False" is false.
std::optional<bool> flag(const QString &line)
{
    const QString text = line.trimmed();
    if (text.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0)
        return true;
    if (text.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0)
        return false;
    if (const auto number = wholeNumber(text))
        return *number != 0;
    return std::nullopt;
}

QString wholeText(qint64 value)
{
    return value < 0 ? QString::number(value) + QLatin1Char(' ') : QLatin1Char(' ') + QString::number(value) + QLatin1Char(' ');
}

QString flagText(bool value)
{
    return wholeText(value ? -1 : 0);
}

QString upperTrimmed(const QString &text)
{
    return text.trimmed().toUpper();
}

// Reads the lines of the file one by one; lines past the end of the file are
// missing, and a missing or unreadable line of the optional part takes its default.
class LineReader
{
public:
    explicit LineReader(QStringList lines) : m_lines(std::move(lines)) {}

    // Line `number` (from 1), nothing when the file ends before it.
    std::optional<QString> line(int number) const
    {
        if (number < 1 || number > m_lines.size())
            return std::nullopt;
        return m_lines[number - 1];
    }
    // A line the program cannot do without.
    QString required(int number) const
    {
        if (const auto text = line(number))
            return *text;
        throw ReadFailure{kErrorInputPastEnd, QStringLiteral("Input past end of file")};
    }
    QString text(int number, const QString &fallback = {}) const { return line(number).value_or(fallback); }
    QString trimmed(int number, const QString &fallback = {}) const
    {
        const auto text = line(number);
        return text ? text->trimmed() : fallback;
    }
    template <typename T>
    T whole(int number, T fallback) const
    {
        const auto text = line(number);
        const auto value = text ? wholeNumber(*text) : std::nullopt;
        return value ? T(*value) : fallback;
    }
    bool truth(int number, bool fallback = false) const
    {
        const auto text = line(number);
        const auto value = text ? flag(*text) : std::nullopt;
        return value.value_or(fallback);
    }

private:
    QStringList m_lines;
};

std::optional<QStringList> readLines(const QString &path, QString *error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        *error = file.errorString();
        return std::nullopt;
    }
    QTextStream in(&file);
    in.setEncoding(QStringConverter::Utf8);
    QStringList lines;
    while (!in.atEnd()) {
        QString line = in.readLine();
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        lines << line;
    }
    return lines;
}

// Writes `lines` to `path` through `temporaryPath` and a rename, private to the
// user. The rename replaces the old file in one step.
bool writeLinesAtomically(const QString &path, const QString &temporaryPath, const QStringList &lines,
                          QString *error)
{
    QFile file(temporaryPath);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        *error = file.errorString();
        return false;
    }
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    QByteArray bytes;
    for (const QString &line : lines)
        bytes += line.toUtf8() + '\n';
    if (file.write(bytes) != bytes.size() || !file.flush()) {
        *error = file.errorString();
        file.close();
        QFile::remove(temporaryPath); // the former file stays, alone
        return false;
    }
    file.close();
    if (!sys::renameDurably(temporaryPath, path)) {
        *error = QString::fromLocal8Bit(std::strerror(errno));
        QFile::remove(temporaryPath);
        return false;
    }
    return true;
}

// --- Program-folder check -----------------------------------------------------

// The installed folder named by "KZ-INSTALL.INI" of the Windows folder, or "".
QString installedFolder()
{
    QString unused;
    const auto lines = readLines(WindowsPath + kInstallName, &unused);
    if (!lines || lines->size() < 3)
        return {};
    const QString third = lines->at(2);
    if (!third.startsWith(QLatin1String("INSTALLDIR="), Qt::CaseInsensitive))
        return {};
    return third.mid(11).left(255);
}

void writeInstallFile()
{
    const QString path = WindowsPath + kInstallName;
    if (QFile::exists(path))
        return;
    QString folder = runningProgramFolder();
    folder.chop(1);
    QString unused;
    writeLinesAtomically(path, path + QStringLiteral(".TMP"),
                         {QStringLiteral("[PARMS]"), QStringLiteral("LANGUAGE=") + msg(7679),
                          QStringLiteral("INSTALLDIR=") + folder},
                         &unused);
}


// Makes ProgramPath name the folder of the running program; returns true when
// the settings file must be rewritten because of it.
bool checkProgramFolder()
{
    const QString running = runningProgramFolder();
    if (!QFile::exists(ProgramPath + kMainProgramName))
        ProgramPath = running;
    if (upperTrimmed(ProgramPath) == upperTrimmed(running))
        return false;

    if (upperTrimmed(withSlash(installedFolder().trimmed())) == upperTrimmed(running)) {
        ProgramPath = running;
        writeInstallFile();
        return true;
    }

    // Paths are shown as they are: file names are case-sensitive here.
    const QString question = msg(4041) + QLatin1Char(' ') + DataPath + kSettingsName + QLatin1Char(' ')
        + msg(5384) + QLatin1Char(' ') + ProgramPath + QLatin1Char('\n') + msg(976) + QLatin1Char(' ')
        + running + QStringLiteral("\n\n") + msg(6794);
    const MessageAnswer answer =
        showMessage(question, MessageIcon::Critical, msg(1713), MessageButtons::YesNo, 2);
    if (answer != MessageAnswer::Yes)
        return false;
    ProgramPath = running;
    writeInstallFile();
    return true;
}

// --- The line table -------------------------------------------------------------

void readServer(const LineReader &in, int firstLine, DownloadServer *server)
{
    const QString stars16(16, QLatin1Char('*'));
    server->host = in.text(firstLine);
    if (server->host.trimmed().isEmpty())
        server->host = defaultServerHost();
    server->user = in.text(firstLine + 1);
    if (server->user.trimmed().isEmpty())
        server->user = stars16;
    server->password = in.text(firstLine + 2);
    if (server->password.trimmed().isEmpty())
        server->password = stars16;
    server->port = in.text(firstLine + 3);
    if (server->port.trimmed().isEmpty())
        server->port = QStringLiteral("**");
    server->folder = in.text(firstLine + 4);
}

// The default folder of a server depends on the transfer mode of line 80, which
// the file gives later; it is applied once the whole file is read.
void applyServerFolderDefaults(SharedSettings *s)
{
    for (DownloadServer &server : s->downloadServers)
        if (server.folder.trimmed().isEmpty())
            server.folder = s->httpTransferMode ? QStringLiteral("/httpdata") : QStringLiteral("/data");
}

// Lines 2 to 15: any failure ends the program.
void readRequiredLines(const LineReader &in)
{
    SecondPath = in.required(2);
    PathTable = QStringList(11);
    for (int i = 1; i <= 10; ++i) {
        // An empty folder (a new user's settings) is a folder of the data folder.
        const QString folder = in.required(2 + i);
        PathTable[i] = folder.trimmed().isEmpty() && !DataPath.isEmpty() ? defaultDatabaseFolder(i) : withSlash(folder);
    }
    const auto index = wholeNumber(in.required(13));
    if (!index)
        throw ReadFailure{kErrorTypeMismatch, QStringLiteral("Type mismatch")};
    PathIndex = int(std::max<qint64>(1, *index));
    in.required(14);
    in.required(15);
}

void readOptionalLines(const LineReader &in, SharedSettings *s)
{
    for (int i = 0; i < 4; ++i)
        s->reservedCodes[i] = in.whole(16 + i, s->reservedCodes[i]);

    QString defaultEstimate = in.trimmed(22);
    if (const qsizetype cut = defaultEstimate.indexOf(QLatin1String("/;/")); cut >= 0)
        defaultEstimate = defaultEstimate.left(cut);
    s->DefaultEstimatePath = defaultEstimate;
    s->NewDataOptionsDefault = in.whole(25, 0);
    for (int i = 0; i < 10; ++i)
        s->unusedLongs[i] = in.whole<qint32>(26 + i, 0);
    s->unusedFolder = in.trimmed(36);
    s->unusedValue37 = in.trimmed(37);
    for (int i = 0; i < 3; ++i)
        s->unusedIntegers[i] = in.whole(38 + i, 0);
    s->BPUControlBase = in.trimmed(41);
    s->BPUControlCoefficient = in.trimmed(42);
    s->RecordedVersion = in.trimmed(43, QStringLiteral("0"));
    s->SettingsFileVersion = in.text(44);
    readServer(in, 46, &s->downloadServers[0]);
    readServer(in, 51, &s->downloadServers[1]);

    const QString drive = in.trimmed(57);
    s->EstimatesDrive = drive.size() == 1 ? drive.toUpper() : QStringLiteral("#");
    s->unusedValue58 = upperTrimmed(in.text(58));
    s->serverSecondChoice = in.truth(59);
    s->reserved60 = in.whole(60, s->reserved60);
    const int keep = in.whole(61, 0);
    s->CacheKeepCount = keep == 0 ? 50 : std::clamp(keep, 20, 99);
    s->ProxyHost = in.trimmed(62);
    s->ProxyPort = in.trimmed(63);
    s->ProxyUser = in.trimmed(64);
    s->ProxyPassword = in.trimmed(65);
    s->ProxyMode = in.trimmed(66);
    s->DefaultEstimateSet = in.truth(67);
    s->ManagementDatabasePath = in.trimmed(68);
    s->defaultUsesManagementDatabase = in.truth(69) && !s->ManagementDatabasePath.isEmpty();
    for (int i = 0; i < 4; ++i)
        s->orderFileEntries[i] = in.text(70 + i);
    s->BrowserIdleDelay = in.whole<qint32>(74, 0);
    s->reserved75 = in.whole(75, s->reserved75);
    s->estimateDialogFolder = in.text(76);
    s->optionsDialogFolder = in.text(77);
    s->managementDialogFolder = in.text(78);
    s->wordMasterDocument = in.text(79);
    if (s->wordMasterDocument.trimmed().isEmpty())
        s->wordMasterDocument = ProgramPath + QStringLiteral("KZMasterDocument.DOT");
    s->httpTransferMode = in.truth(80);
    s->downloadProgramFolder = in.text(81, s->downloadProgramFolder);
    s->defaultEstimateFirstCheckInverted = in.truth(82);
    s->serverUserDefinedChoice = in.truth(83);
    s->SimpleManagementMode = in.truth(84);
    s->currentGlossary = in.text(85);
    s->unusedValue86 = in.text(86, s->unusedValue86);
    s->unusedValue87 = in.text(87, s->unusedValue87);
    s->PerUserEstimates = in.truth(88);
    SetEstimatesRoot();
    s->AllowBlankEstimate = in.truth(89);
    s->DefaultsLocked = in.truth(90);
    // A password left in clear by an older version is kept hashed from now on.
    s->customisationPassword = storedSettingsSecret(in.trimmed(91));
    s->csvImportEntry = in.text(92, s->csvImportEntry);
    s->csvImportChoice = in.whole(93, 0);
    s->AutoRecordInManagement = in.truth(94);
    const int moment = in.whole(95, 0);
    s->AutoRecordMoment = moment >= 0 && moment <= 2 ? moment : 0;
    applyServerFolderDefaults(s);
}

QStringList settingsLines(const SharedSettings &s)
{
    QStringList lines;
    lines.reserve(kLineCount);
    lines << ProgramPath << SecondPath;
    for (int i = 1; i <= 10; ++i)
        lines << PathTable.value(i);
    lines << QLatin1Char(' ') + QString::number(PathIndex); // line 13 carries no trailing blank
    lines << QStringLiteral("0") << QStringLiteral("0");
    for (int code : s.reservedCodes)
        lines << wholeText(code);
    lines << QString() << wholeText(0);
    lines << s.DefaultEstimatePath.trimmed();
    lines << QStringLiteral("0") << QStringLiteral("0");
    lines << wholeText(s.NewDataOptionsDefault);
    for (qint32 value : s.unusedLongs)
        lines << wholeText(value);
    lines << s.unusedFolder << s.unusedValue37;
    for (int value : s.unusedIntegers)
        lines << wholeText(value);
    lines << s.BPUControlBase << s.BPUControlCoefficient;
    lines << s.RecordedVersion << versionText() << QStringLiteral("6.00");
    for (const DownloadServer &server : s.downloadServers)
        lines << server.host << server.user << server.password << server.port << server.folder;
    lines << wholeText(0);
    lines << s.EstimatesDrive << s.unusedValue58 << flagText(s.serverSecondChoice) << wholeText(s.reserved60);
    lines << wholeText(s.CacheKeepCount);
    lines << s.ProxyHost << s.ProxyPort << s.ProxyUser << s.ProxyPassword << s.ProxyMode;
    lines << flagText(s.DefaultEstimateSet) << s.ManagementDatabasePath << flagText(s.defaultUsesManagementDatabase);
    for (const QString &entry : s.orderFileEntries)
        lines << entry;
    lines << wholeText(s.BrowserIdleDelay) << wholeText(s.reserved75);
    lines << s.estimateDialogFolder << s.optionsDialogFolder << s.managementDialogFolder << s.wordMasterDocument;
    lines << (s.httpTransferMode ? QStringLiteral("True") : QStringLiteral("False"));
    lines << s.downloadProgramFolder << flagText(s.defaultEstimateFirstCheckInverted)
          << flagText(s.serverUserDefinedChoice) << flagText(s.SimpleManagementMode);
    lines << s.currentGlossary << s.unusedValue86 << s.unusedValue87;
    lines << flagText(s.PerUserEstimates) << flagText(s.AllowBlankEstimate) << flagText(s.DefaultsLocked);
    lines << s.customisationPassword << s.csvImportEntry << wholeText(s.csvImportChoice);
    lines << flagText(s.AutoRecordInManagement) << wholeText(s.AutoRecordMoment);
    Q_ASSERT(lines.size() == kLineCount);
    return lines;
}

// Converts the older settings file once: the running program's folder as line 1,
// then every line of "KZWINV5.INI" after its first.
void convertOlderSettingsFile()
{
    const QString older = DataPath + kOlderSettingsName;
    const QString current = DataPath + kSettingsName;
    if (QFile::exists(current) || !QFile::exists(older))
        return;
    QString error;
    auto lines = readLines(older, &error);
    if (!lines)
        throw ReadFailure{kErrorPathAccess, error};
    if (!lines->isEmpty())
        lines->removeFirst();
    lines->prepend(runningProgramFolder());
    if (!writeLinesAtomically(current, DataPath + kTemporaryName, *lines, &error))
        throw ReadFailure{kErrorPathAccess, error};
}

[[noreturn]] void endWithReadFailure(const ReadFailure &failure)
{
    endProgramWithMessage(msg(3366) + QLatin1Char(' ') + DataPath + kSettingsName + QLatin1Char('\n') + msg(4138)
                          + QStringLiteral("\n\n") + errorDetails(failure.number, failure.text));
}

// The first character of `text` that is not a digit.
QString firstNonDigit(const QString &text)
{
    for (QChar c : text)
        if (!c.isDigit())
            return QString(c);
    return {};
}

} // namespace

QString defaultServerHost()
{
    return makerServers().server2Name;
}

void readLocalSeparators(const QLocale &locale)
{
    QString thousands = locale.groupSeparator();
    QString decimal = locale.decimalPoint();
    const bool noGrouping = locale.language() == QLocale::C || (locale.numberOptions() & QLocale::OmitGroupSeparator);
    if (noGrouping) {
        // The C and POSIX locales of many Linux sessions group no digits; the
        // program still starts, with the separators of the French locale.
        thousands = QStringLiteral(" ");
        decimal = QStringLiteral(",");
    }
    if (thousands.size() != 1 || thousands == QLatin1String("0") || thousands == QLatin1String("1"))
        endProgramWithMessage(msg(7677) + QLatin1Char('\n') + msg(6146));
    if ((decimal != QLatin1String(".") && decimal != QLatin1String(",")) || decimal == thousands)
        endProgramWithMessage(msg(2935) + thousands + msg(535) + QLatin1Char('\n') + msg(7676));

    const QLocale dateLocale = noGrouping ? QLocale(QLocale::French, QLocale::France) : locale;
    const QString date = firstNonDigit(dateLocale.toString(QDate::currentDate(), QLocale::ShortFormat));
    const QString time = firstNonDigit(dateLocale.toString(QTime::currentTime(), QLocale::ShortFormat));
    if (date.isEmpty() || time.isEmpty())
        endProgramWithMessage(msg(4614) + QLatin1Char('\n') + msg(1908), msg(4613));

    ThousandsSeparator = thousands;
    DecimalSeparator = decimal;
    DateSeparator = date;
    TimeSeparator = time;
}

ProgramFolderRule SettingsProgramFolderRule = ProgramFolderRule::AskAndRecord;

void ReadSettingsFile()
{
    const QLocale system = QLocale::system();
    readLocalSeparators(system);
    // The widgets that read and show numbers themselves (spin boxes, samples)
    // follow the same separators: on a desktop whose locale groups no digits
    // they take the French locale, as the separators did, so that "1,5" typed
    // in a margin is one and a half and not fifteen.
    if (DecimalSeparator != system.decimalPoint())
        QLocale::setDefault(QLocale(QLocale::French, QLocale::France));

    std::optional<LineReader> in;
    try {
        convertOlderSettingsFile();
        QString error;
        auto lines = readLines(DataPath + kSettingsName, &error);
        if (!lines)
            throw ReadFailure{kErrorFileNotFound, error};
        in.emplace(*lines);
        ProgramPath = in->required(1);
    } catch (const ReadFailure &failure) {
        endWithReadFailure(failure);
    }

    bool rewrite = false;
    if (SettingsProgramFolderRule == ProgramFolderRule::AskAndRecord)
        rewrite = checkProgramFolder();
    else if (!QFile::exists(ProgramPath + kMainProgramName))
        ProgramPath = runningProgramFolder();

    try {
        readRequiredLines(*in);
    } catch (const ReadFailure &failure) {
        endWithReadFailure(failure);
    }
    // Nothing below line 15 may stop the program: a missing or unreadable line
    // takes its default.
    readOptionalLines(*in, &Settings);

    if (Settings.unusedFolder.isEmpty())
        Settings.unusedFolder = QStringLiteral("/");
    BomColumnWidths = kBomColumnWidths;
    if (rewrite)
        WriteSettingsFile();
}

bool WriteSettingsFile()
{
    WriteVarsFile();
    if (DataPath.isEmpty())
        return false; // before start-up found the data folder there is no file to write
    QString error;
    if (writeLinesAtomically(DataPath + kSettingsName, DataPath + kTemporaryName, settingsLines(Settings), &error))
        return true;
    showMessage(msg(3292) + QLatin1Char('\n') + msg(4101) + QStringLiteral("\n\n") + errorDetails(kErrorPathAccess, error),
                MessageIcon::Exclamation);
    return false;
}

void SetEstimatesRoot()
{
    QString &drive = Settings.EstimatesDrive;
    QString dataFolder = DataPath;
    dataFolder.chop(1);
    if (drive.size() != 1) {
        drive = QStringLiteral("#");
        EstimatesRoot = dataFolder;
    } else if (drive.compare(QLatin1String("#")) == 0) {
        EstimatesRoot = dataFolder;
        Settings.PerUserEstimates = false;
    } else if (Settings.PerUserEstimates) {
        EstimatesRoot = driveRoot(drive[0]) + kDataFolderName + QLatin1Char('/') + GetCurrentUserName();
    } else {
        EstimatesRoot = driveRoot(drive[0]);
        EstimatesRoot.chop(1);
    }
}

void WriteVarsFile()
{
    // Before the folders are known there is no system folder to write into.
    if (CitrixMode || SystemPath.isEmpty())
        return;
    // Beside and renamed: a full disk leaves the former file, never an empty one.
    QString text;
    QTextStream out(&text);
    out << ProperCase(runningProgramFolder().trimmed()) << '\n'
        << kVersionMajor << '\n' << kVersionMinor << '\n' << kVersionRevision << '\n';
    out.flush();
    sys::writeFileWhole(SystemPath + QStringLiteral("KZVARV6.INI"), text.toUtf8(), sys::FolderFlush::No);
}

} // namespace kz
