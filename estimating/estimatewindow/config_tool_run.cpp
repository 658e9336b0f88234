/*
 * Runs an external configuration tool, described by an INI file, on an estimate window and brings
 * its result into the minute. A run reads the description, starts the program behind the
 * CompanionWait panel, and polls until the process has ended. The exchange file is then turned
 * into transfer records, inserted at the cursor or over a reopened block, the tool's own files are
 * stored with the head line, and prices are updated. What must survive between start and last poll
 * is kept in the ConfigToolRun child of the window, so callers fill it before calling start. For a
 * run from the minute the exchange folder must be emptied first, because an exchange file found at
 * the end is taken as the result.
 */
#include "config_tool_run.h"

#include "companion_wait.h"
#include "line_update_command.h"
#include "minute_menu_commands.h"
#include "poste.h"

#include "common/folders.h"
#include "common/ini_file.h"
#include "common/message_table.h"
#include "common/number_text.h"
#include "common/path_helpers.h"
#include "common/separators.h"
#include "common/user_prompts.h"
#include "estimating/articles/line_update.h"
#include "common/pricedb/windows/config_upgrade.h"
#include "common/pricedb/windows/new_price_list_check.h"
#include "estimating/estimate/estimate_context.h"
#include "estimating/estimate/window_registry.h"
#include "estimating/minute/article_insertion.h"
#include "estimating/minute/minute_cursor.h"
#include "estimating/minute/minute_edit_menu.h"
#include "estimating/minute/minute_grid.h"
#include "estimating/minute/minute_opening.h"
#include "estimating/minute/minute_transactions.h"
#include "platform/db/database.h"
#include "platform/sheet/workbook.h"
#include "platform/sys/processes.h"
#include "platform/zip/memory_archive.h"
#include "platform/sys/durable_files.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>

#include <cmath>

namespace kz {

namespace {

// Counts article records only: the head record comes on top, so the list built by
// configResultRecords can reach 502 entries.
constexpr int kMaxResultLines = 501;
// Written as " 09" in line zero and as "09 - " before the database name; reopenConfigBlock reads
// such a two-character number back from the start of its source text.
constexpr int kToolFolderNumber = 9;
constexpr int kNothing = -1;
// "Le dossier d'échange « %1 » de l'outil ne peut pas être vidé : ..."
constexpr int kExchangeFolderRefused = 9564;
// "Le fichier « %1 » que l'outil demande d'écrire est dans un dossier de Vazuziv : il n'est pas écrit."
constexpr int kCreateFirstRefused = 9565;
// "Le fichier « %1 » n'a pas pu être écrit :"
constexpr int kCreateFirstFailed = 9566;
// "Appel d'un outil de configuration" (the undo step of the take-back).
constexpr int kTakeBackStep = 9567;
// "Le programme n'a pas pu être lancé :"
constexpr int kCannotStart = 9563;
// "Ce fichier ne peut pas être supprimé :"
constexpr int kCannotDelete = 9568;

// A missing key, an empty value or any other word counts as no, so a right has to be granted
// explicitly in the description file.
bool isYes(const QString &text)
{
    return text.trimmed().compare(QLatin1String("YES"), Qt::CaseInsensitive) == 0;
}

// Cuts every value to 255 characters. The lines of APPENDTOINI and CREATEFIRST do not pass here
// and keep their full length.
QString value(const IniFile &config, const char *section, const QString &key)
{
    return config.value(QLatin1String(section), key).left(255);
}

QString value(const IniFile &config, const char *section, const char *key)
{
    return value(config, section, QLatin1String(key));
}

// The closing slash is what makes prefix comparisons work on whole folder names: "/srv/data/" is
// not a prefix of "/srv/database/", while "/srv/data" would be.
QString withSlash(const QString &folder)
{
    return folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}

// The canonical form of a folder, for comparisons (the folder itself when it
// does not exist yet).
QString canonicalFolder(const QString &folder)
{
    // canonicalFilePath is empty for a path that does not exist, hence the fallback to the
    // absolute path. The root stays "/" because cleanPath keeps its slash and withSlash adds none.
    const QString canonical = QFileInfo(folder).canonicalFilePath();
    return withSlash(QDir::cleanPath(canonical.isEmpty() ? QFileInfo(folder).absoluteFilePath() : canonical));
}

// The folders of the suite, which a tool's description file never empties
// nor writes into.
QStringList suiteFolders()
{
    // Unset folders are left out: canonicalFolder always returns something ending in a slash, so
    // an empty entry would turn into a folder that is not the suite's and refuse unrelated paths.
    QStringList folders;
    for (const QString &folder : {ProgramPath, DataPath, SystemPath, WindowsPath, TempPath})
        if (!folder.isEmpty())
            folders << canonicalFolder(folder);
    for (int n = 1; n < PathTable.size(); ++n)
        if (!PathTable.at(n).isEmpty())
            folders << canonicalFolder(PathTable.at(n));
    return folders;
}

// Both sides must come from canonicalFolder, with their closing slash. A folder counts as inside
// itself, and so does any sub-folder at any depth.
bool insideAny(const QString &path, const QStringList &folders)
{
    for (const QString &folder : folders)
        if (path == folder || path.startsWith(folder))
            return true;
    return false;
}

// The setup of a tool from its description; nothing after a message.
std::optional<ConfigToolSetup> readSetup(const IniFile &config, const QString &iniName)
{
    // Only the program and the exchange folder are compulsory; other keys may be missing and come
    // out empty or as no. Whether the program exists is not tested here but in
    // ConfigToolRun::start.
    ConfigToolSetup setup;
    setup.ini = iniName;
    setup.program = value(config, "INSTALL", "program").trimmed();
    if (setup.program.isEmpty()) {
        showMessage(msg(7195) + QLatin1Char(' ') + WindowsPath + iniName, MessageIcon::Critical);
        return std::nullopt;
    }
    setup.shortName = value(config, "EXCHANGE", "shortname").trimmed();
    setup.databaseName = value(config, "UPGRADE", "databasename").trimmed();
    const QString folder = value(config, "EXCHANGE", "exchangedir").trimmed();
    if (folder.isEmpty()) {
        showMessage(msg(3511) + QLatin1Char(' ') + iniName, MessageIcon::Critical);
        return std::nullopt;
    }
    setup.exchangeFolder = withSlash(QDir::cleanPath(folder));
    // When configToolFileName gives nothing, exchangeFile is the folder itself. The isFile tests
    // made at the end of a run then fail and nothing is taken back.
    setup.exchangeFile = setup.exchangeFolder + configToolFileName(value(config, "EXCHANGE", "exchangefile"));
    // binaryfile1 to binaryfile5 go to slots 0 to 4, and a missing name leaves its slot empty.
    // Storing and restoring both stop at the first empty slot, so a name after a gap takes no part
    // in either.
    if (isYes(value(config, "EXCHANGE", "usebinaryfile")))
        for (int n = 0; n < 5; ++n) {
            const QString name = configToolFileName(value(config, "EXCHANGE", QStringLiteral("binaryfile%1").arg(n + 1)));
            if (!name.isEmpty())
                setup.binaryFiles[size_t(n)] = setup.exchangeFolder + name;
        }
    setup.headerName = value(config, "EXCHANGE", "headername");
    setup.allowChangeAll = isYes(value(config, "RIGHTS", "allowchangeall"));
    setup.allowChangeEmptyPrices = isYes(value(config, "RIGHTS", "allowchangeemptyprices"));
    return setup;
}

// The lines of an APPENDTOINI or CREATEFIRST list: line1 ... up to the
// first missing key, at most 100.
QStringList listedLines(const IniFile &config, const QString &section)
{
    // The list ends at the first missing key or at a line whose value is NOTHING: with line1,
    // line2 and line4 present, two lines are returned. A key that is present but empty gives an
    // empty line and does not end the list.
    QStringList lines;
    for (int n = 1; n <= 100; ++n) {
        const QString key = QStringLiteral("line%1").arg(n);
        if (!config.contains(section, key))
            break;
        const QString line = config.value(section, key);
        if (line == QLatin1String("NOTHING"))
            break;
        lines << line;
    }
    return lines;
}

QString quantityField(double quantity)
{
    // Fills a field of exactly ten columns by cutting, not rounding: 1234.5678901 becomes
    // "1234,56789" with a comma as separator. When the cut falls just after the point, as for
    // 123456789.5, the point is replaced by a space so that no bare separator is left.
    QString text = QString::number(quantity, 'g', 15);
    if (text.size() > 10) {
        text = text.left(10);
        if (text.endsWith(QLatin1Char('.')))
            text = text.chopped(1) + QLatin1Char(' ');
    }
    // Done after the cut, because the test for a trailing point above looks for the dot that
    // QString::number writes.
    text.replace(QLatin1Char('.'), DecimalSeparator.isEmpty() ? QStringLiteral(",") : DecimalSeparator.left(1));
    return text.rightJustified(10, QLatin1Char(' '));
}

// The head of a record's line 0: quantity, the tool's folder, the file.
QString lineZero(const QString &quantity, const QString &file, const QString &text)
{
    // Fixed columns: ten for the quantity, which the caller must already have padded, ten for the
    // folder number, eighty for the file, then the free text. A file name over eighty characters
    // loses its beginning, so its extension is kept.
    const QString folder = QStringLiteral(" %1").arg(kToolFolderNumber, 2, 10, QLatin1Char('0')).leftJustified(10, QLatin1Char(' '));
    return quantity + folder + file.right(80).rightJustified(80, QLatin1Char(' ')) + text;
}

QString properCase(const QString &text)
{
    QString proper = text.toLower();
    if (!proper.isEmpty())
        proper[0] = proper[0].toUpper();
    return proper;
}

QString dateNumber()
{
    const double serial = db::dateSerial(QDateTime::currentDateTime());
    return DotToDecimalSeparator(QString::number(serial, 'g', 15));
}

// The environment of a tool's program: the PATH it asks for is its own,
// the estimating program's stays as it is.
QStringList toolEnvironment(const IniFile &config)
{
    QStringList environment = QProcess::systemEnvironment();
    const QString extra = value(config, "INSTALL", "extendenvironpath").trimmed();
    if (!extra.isEmpty()) {
        const qsizetype at = environment.indexOf(QRegularExpression(QStringLiteral("^PATH=")));
        const QString path = at >= 0 ? environment.at(at).mid(5) : QString();
        const QString entry = QStringLiteral("PATH=") + (path.isEmpty() ? extra : path + QLatin1Char(':') + extra);
        if (at >= 0)
            environment[at] = entry;
        else
            environment << entry;
    }
    return environment;
}

} // namespace

/* Description files */

QString exchangeFolderRefusal(const QString &folder)
{
    // Returns the message to show, or an empty text when the folder may be emptied. It changes
    // nothing itself, so it can be asked before any folder is made or any file deleted.
    if (folder.trimmed().isEmpty())
        return msg(7196);
    // cleanPath drops a closing slash; with it the system would look at the target of a link and
    // not at the link. Links higher up in the path are resolved by canonicalFolder below.
    const QFileInfo info(QDir::cleanPath(folder));
    if (info.isSymLink())
        return msg(kExchangeFolderRefused).arg(folder);
    const QString canonical = canonicalFolder(folder);
    if (canonical == QLatin1String("/") || canonical == canonicalFolder(QDir::homePath()))
        return msg(kExchangeFolderRefused).arg(folder);
    const QStringList suite = suiteFolders();
    // Refuses a suite folder and any folder above one, but not a folder below. With
    // "/srv/kz/data/" in the suite, "/srv/kz/" is refused and "/srv/kz/data/exchange/" is
    // accepted, since only files directly in the folder are deleted.
    for (const QString &own : suite)
        if (canonical == own || own.startsWith(canonical))
            return msg(kExchangeFolderRefused).arg(folder);
    return {};
}

// Has to run before the tool starts whenever its result will be read: an exchange file left by an
// earlier run would otherwise be taken for the new result by pollStep.
bool PrepareExchangeFolder(const IniFile &config, const QString &iniName)
{
    const QString named = value(config, "EXCHANGE", "exchangedir").trimmed();
    if (named.isEmpty()) {
        showMessage(msg(7196) + QLatin1Char(' ') + WindowsPath + iniName, MessageIcon::Critical);
        return false;
    }
    const QString folder = QDir::cleanPath(named);
    // The refusal is asked before mkpath, so a refused name does not even create a folder.
    const QString refused = exchangeFolderRefusal(folder);
    if (!refused.isEmpty()) {
        showMessage(refused, MessageIcon::Critical);
        return false;
    }
    if (!QFileInfo(folder).isDir() && !QDir().mkpath(folder)) {
        showMessage(msg(3414) + QLatin1Char(' ') + folder + QLatin1Char('/'), MessageIcon::Critical);
        return false;
    }
    // Its own regular files only: no sub-folder, nothing through a link.
    const QFileInfoList files = QDir(folder).entryInfoList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo &file : files) {
        // Removing a link deletes the link and leaves its target alone. Listed entries that are
        // neither links nor regular files, such as pipes, are passed over. The first file that
        // resists stops the whole run, because it could later be read as the tool's output.
        if (file.isSymLink() ? !QFile::remove(file.absoluteFilePath())
                             : (file.isFile() && !QFile::remove(file.absoluteFilePath()))) {
            showMessage(msg(kCannotDelete) + QLatin1Char(' ') + file.absoluteFilePath(), MessageIcon::Critical);
            return false;
        }
    }
    return true;
}

// True also when there is nothing to add, so callers stop only on a failure the user has been told
// about.
bool AppendLinesToIni(const IniFile &config)
{
    const QString name = value(config, "APPENDTOINI", "filename").trimmed();
    if (name.isEmpty())
        return true;
    const QString bare = configToolFileName(name);
    // The name must be a plain file name that configToolFileName leaves unchanged, and the file
    // must already exist in the Windows folder: this function extends a file and does not create
    // one.
    const QString target = bare.isEmpty() || bare != name ? QString() : WindowsPath + bare;
    if (target.isEmpty() || !QFileInfo(target).isFile()) {
        showMessage(msg(7197) + QLatin1Char(' ') + WindowsPath + name, MessageIcon::Critical);
        return false;
    }
    const QStringList lines = listedLines(config, QStringLiteral("APPENDTOINI"));
    if (lines.isEmpty())
        return true;
    QFile file(target);
    if (!file.open(QIODevice::ReadOnly)) {
        showMessage(msg(3282) + QLatin1Char(' ') + target + QStringLiteral(" !"), MessageIcon::Critical);
        return false;
    }
    const QByteArray bytes = file.readAll();
    file.close();
    // The lines as one block already there: nothing to add.
    const QStringList present = QString::fromUtf8(bytes).split(QLatin1Char('\n'));
    // Trimming also removes the carriage return left by the split on line feeds, so files with
    // either line ending compare alike. Case is ignored.
    const auto same = [](const QString &a, const QString &b) {
        return a.trimmed().compare(b.trimmed(), Qt::CaseInsensitive) == 0;
    };
    // Looks for the lines as one unbroken run: two lines against a file of five are tried at
    // starts 0 to 3. The same lines present but apart, or in another order, do not count and the
    // block is appended. A file shorter than the block is not searched at all.
    for (qsizetype start = 0; start + lines.size() <= present.size(); ++start) {
        qsizetype k = 0;
        while (k < lines.size() && same(present.at(start + k), lines.at(k)))
            ++k;
        if (k == lines.size())
            return true;
    }
    // The original bytes are kept as they were read and only added to; the UTF-8 decoding above
    // serves the comparison alone, so existing text in another encoding is not altered.
    QByteArray written = bytes;
    // Without this the first added line would be glued to a last line that has no line ending.
    if (!written.isEmpty() && !written.endsWith('\n'))
        written += "\r\n";
    for (const QString &line : lines)
        written += line.toUtf8() + "\r\n";
    QString error;
    if (!sys::writeFileWhole(target, written, sys::FolderFlush::Yes, &error)) {
        showMessage(msg(3282) + QLatin1Char(' ') + target + QStringLiteral(" !\n\n") + error, MessageIcon::Critical);
        return false;
    }
    return true;
}

// Called just before the program is started, so that the tool finds the file when it begins. No
// filename means nothing to do and counts as success; a filename with no lines gives an empty
// file.
bool CreateFirstFile(const IniFile &config)
{
    const QString path = value(config, "CREATEFIRST", "filename").trimmed();
    if (path.isEmpty())
        return true;
    const QString clean = QDir::cleanPath(path);
    // A relative path is refused since it would depend on the current folder. The test is made on
    // the parent folder because the file itself may not exist yet, and it is stricter than the one
    // for the exchange folder: sub-folders of the suite are refused too.
    if (!QDir::isAbsolutePath(clean) || insideAny(canonicalFolder(QFileInfo(clean).absolutePath()), suiteFolders())) {
        showMessage(msg(kCreateFirstRefused).arg(path), MessageIcon::Critical);
        return false;
    }
    QByteArray bytes;
    for (const QString &line : listedLines(config, QStringLiteral("CREATEFIRST")))
        bytes += line.toUtf8() + "\r\n";
    QString error;
    if (!sys::writeFileWhole(clean, bytes, sys::FolderFlush::Yes, &error)) {
        showMessage(msg(kCreateFirstFailed).arg(clean) + QStringLiteral("\n\n") + error, MessageIcon::Critical);
        return false;
    }
    return true;
}

// Spaces separate arguments and double quotes keep them together: "my file" -x in the description
// gives two arguments, my file and -x. No shell is involved, so wildcards and variables reach the
// tool as written.
QStringList splitArguments(const QString &text)
{
    return QProcess::splitCommand(text);
}

/* The result */

QList<TransferRecord> configResultRecords(const QByteArray &exchange, const ConfigToolSetup &setup, QList<int> *warnings)
{
    // Each message number is kept once however many lines cause it, so a file with a hundred bad
    // quantities gives the user one message. The list may be null when the caller does not want
    // the warnings.
    const auto warn = [&](int message) {
        if (warnings && !warnings->contains(message))
            warnings->push_back(message);
    };
    QList<TransferRecord> records;
    TransferRecord head;
    // The tool's name is built from its INI name: KZV-DOORS.INI loses its last three letters,
    // becomes "Kzv-doors." and then "Kzv-doors.Cfg". reopenConfigBlock goes the other way to find
    // the description file, so both must change together.
    head[kTransferDescription] =
        lineZero(QStringLiteral("0").rightJustified(10, QLatin1Char(' ')),
                 properCase(setup.ini.left(setup.ini.size() - 3)) + QStringLiteral("Cfg"), setup.headerName);
    head[kTransferFamily] = msg(4780);
    head[kTransferBaseDate] = head[kTransferAlterDate] = dateNumber();
    head[kTransferQuantity] = QStringLiteral("0");
    records << head;
    QStringList lines = QString::fromUtf8(exchange).split(QLatin1Char('\n'));
    const QString database = setup.databaseName + QStringLiteral(".kzb");
    // Starts at 1: the first line of the exchange file is not read as an article. Lines beyond the
    // limit are dropped without a warning.
    for (qsizetype n = 1; n < lines.size() && records.size() <= kMaxResultLines; ++n) {
        QString line = lines.at(n);
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        // Blank lines and lines beginning with a semicolon leave no record and do not count
        // towards the limit.
        if (line.trimmed().isEmpty() || line.startsWith(QLatin1Char(';')))
            continue;
        const QStringList fields = line.split(QLatin1Char('\t'));
        bool ok = false;
        // Tried first with a point, then with each comma turned into a point, so "2.5" and "2,5"
        // both give 2.5. A text such as "1.234,5" fails both ways.
        double quantity = fields.at(0).trimmed().toDouble(&ok);
        if (!ok) {
            QString text = fields.at(0).trimmed();
            text.replace(QLatin1Char(','), QLatin1Char('.'));
            quantity = text.toDouble(&ok);
        }
        if (!ok || !std::isfinite(quantity)) {
            warn(5571);
            quantity = 999999999;
        }
        QString reference, description;
        if (fields.size() < 2) {
            warn(5731);
            reference = description = msg(5044);
        } else {
            reference = fields.at(1).trimmed();
            if (fields.size() < 3) {
                warn(4452);
                description = msg(5044);
            } else {
                // Tabs after the second belong to the description: the columns from the third on
                // are joined again with the tabs they were split at.
                description = fields.mid(2).join(QLatin1Char('\t')).trimmed();
            }
        }
        TransferRecord record;
        // The quantity travels in the first ten columns of line zero; kTransferQuantity is set to
        // "0" here just as in the head.
        record[kTransferDescription] = lineZero(quantityField(quantity), database, description);
        record[kTransferReference] = reference;
        record[kTransferBaseDate] = record[kTransferAlterDate] = head[kTransferBaseDate];
        record[kTransferQuantity] = QStringLiteral("0");
        records << record;
    }
    return records;
}

/* The run */

namespace {

// A tool's run on one estimate window: what it was called on and what its
// result goes to.
class ConfigToolRun : public QObject
{
public:
    // One run per window, found again by the object name set in the constructor and destroyed with
    // the window as its child. The poll steps and the take-back therefore see what the caller
    // filled in before start.
    static ConfigToolRun &of(Poste &window)
    {
        if (auto *run = window.findChild<ConfigToolRun *>(QStringLiteral("ConfigToolRun"), Qt::FindDirectChildrenOnly))
            return *run;
        return *new ConfigToolRun(window);
    }

    ConfigToolSetup setup;
    // The block the tool was opened on again (its rows), replaced by the result.
    std::optional<sheet::Area> reopened;
    // Has a meaning only while reopened holds a block; it is the head's line number in the task,
    // not its row on the sheet.
    int reopenedHeadLine = 0;
    // Called outside the minute: awaited, its result not taken into a minute.
    bool outsideMinute = false;

    // Starts the tool (`arguments` already chosen) and waits for it.
    void start(const IniFile &config, const QStringList &arguments);
    void pollStep();
    // The tool's exchange file taken into the minute at the cursor (or in
    // place of the block it was opened on), its files stored, prices updated.
    void takeBack();

private:
    explicit ConfigToolRun(Poste &window) : QObject(&window), m_window(window)
    {
        setObjectName(QStringLiteral("ConfigToolRun"));
    }
    void storeToolFiles(const QString &task, int headLine, QString &failure);
    void keepFilesAside(const QString &failure);

    Poste &m_window;
};

// After the first test, every exit that starts nothing clears reopened, or a later run could
// overwrite the old block. From beginWait on, such an exit must also call endWait, because the
// windows are disabled by then and nothing else would give them back.
void ConfigToolRun::start(const IniFile &config, const QStringList &arguments)
{
    CompanionWait &wait = CompanionWait::of(m_window);
    // A window awaits one companion at a time: process, timer and panel all belong to the single
    // CompanionWait of the window.
    if (wait.waiting())
        return;
    if (!QFileInfo(setup.program).isFile() || !QFileInfo(setup.program).isExecutable()) {
        showMessage(msg(3506) + QLatin1Char(' ') + setup.program, MessageIcon::Critical, msg(1687));
        reopened.reset();
        return;
    }
    wait.MyXTRNCaller = QStringLiteral("CONFIGTOOL");
    // The timer is shared with the other companions, so a pending tick is stopped and the interval
    // put back to four seconds before this run's step is registered.
    wait.ConfigTimer.stop();
    wait.ConfigTimer.setInterval(4000);
    wait.setToolPollStep([this] { pollStep(); });
    wait.beginWait(msg(1494) + QLatin1Char(' ') + setup.shortName + QStringLiteral("\n\n") + msg(1560));
    if (sys::isProgramFileInUse(setup.program)) {
        showMessage(msg(4067) + QLatin1Char(' ') + setup.shortName + QLatin1Char(' ') + msg(2577),
                    MessageIcon::Exclamation, msg(1686));
        reopened.reset();
        wait.endWait();
        return;
    }
    if (!CreateFirstFile(config)) {
        reopened.reset();
        wait.endWait();
        return;
    }
    if (!wait.startAwaited(QStringList{setup.program} + arguments, QFileInfo(setup.program).absolutePath(),
                           toolEnvironment(config))) {
        showMessage(msg(kCannotStart) + QLatin1Char(' ') + setup.program, MessageIcon::Critical);
        reopened.reset();
        wait.endWait();
        return;
    }
    // The first poll is made at once: it arms the timer when the program runs, and ends the wait
    // straight away when the program has already finished.
    pollStep();
}

// The timer fires once, so it has to be started again for as long as the process runs. How the
// process ended is not looked at; the presence of the exchange file alone decides whether there is
// a result.
void ConfigToolRun::pollStep()
{
    CompanionWait &wait = CompanionWait::of(m_window);
    if (wait.companionRunning()) {
        wait.ConfigTimer.start();
        return;
    }
    if (!outsideMinute && QFileInfo(setup.exchangeFile).isFile())
        takeBack();
    // Only after takeBack, which still needs the block to know what to replace. The windows are
    // given back last, so the user cannot edit the estimate while the result is being inserted.
    reopened.reset();
    wait.endWait(true);
}

void ConfigToolRun::takeBack()
{
    EstimateContext &estimate = m_window.estimate();
    QFile exchange(setup.exchangeFile);
    // Nothing has been changed at this point, so an unreadable result leaves the estimate as it
    // was.
    if (!exchange.open(QIODevice::ReadOnly))
        return;
    QList<int> warnings;
    const QList<TransferRecord> records = configResultRecords(exchange.readAll(), setup, &warnings);
    exchange.close();
    for (int message : warnings)
        showMessage(msg(message), MessageIcon::Exclamation);
    QString error;
    // The records do not go to the insertion directly: they are written to the transfer buffer
    // file, whose path is handed over below in FileHandlingData.
    if (!writeTransferBuffer(transferBufferPath(), records, &error)) {
        showMessage(msg(kCreateFirstFailed).arg(transferBufferPath()) + QStringLiteral("\n\n") + error,
                    MessageIcon::Critical);
        return;
    }
    MinuteViewEditGrid grid(estimate, m_window.minuteView());
    const sheet::Workbook &book = estimate.workbook(kMinuteWorkbook);
    int row = reopened ? reopened->firstRow : grid.activeRow();
    // Noted before the insertion, as the rows may hold other lines afterwards. It later serves as
    // the line number of the new head.
    const MinuteLineKey noted = lineKeyOfRow(book, row);
    // Comes before the first change to the minute, so that insertion, stored files and prices all
    // follow the start of this step.
    CommitAndBeginTrans(estimate, false, msg(kTakeBackStep));
    estimate.SetNeedToSave();
    // The old block is given to the grid before the insertion, which is then asked to replace the
    // current selection.
    if (reopened)
        grid.reloadAt(reopened->firstRow, 1, &*reopened);
    ArticleInsertion insertion;
    insertion.GroupInserting = true;
    // With a database named Doors this gives "09 - Doors.kzb". The five characters before the name
    // are the same prefix length that reopenConfigBlock skips.
    insertion.FileOfBase = QStringLiteral("%1 - ").arg(kToolFolderNumber, 2, 10, QLatin1Char('0')) + setup.databaseName
                           + QStringLiteral(".kzb");
    insertion.FileHandlingData = transferBufferPath();
    insertion.ReplaceTheCurrentSelection = reopened.has_value();
    insertion.LockTheConfig = setup.allowChangeAll ? 0 : 1;
    // Returning here leaves the exchange file and the tool's files where they are, since the
    // clean-up comes further down.
    if (!MinuteInsertArticles(estimate, grid, insertion))
        return;
    const QString task = estimate.document().TaskCurrentlyOpen;
    const int headLine = reopened ? reopenedHeadLine : noted.line;
    QString failure;
    const bool anyFile = std::any_of(setup.binaryFiles.cbegin(), setup.binaryFiles.cend(),
                                     [](const QString &file) { return !file.isEmpty(); });
    // The files are kept only for a configuration whose lines may not all be changed by hand, and
    // only when head line and task code can identify a line of the Minute table.
    if (anyFile && !setup.allowChangeAll && headLine >= 1 && headLine <= 9999 && task.size() == 16)
        storeToolFiles(task, headLine, failure);
    // Must stay before the removals below, which delete the files that are copied here.
    if (!failure.isEmpty())
        keepFilesAside(failure);
    QFile::remove(setup.exchangeFile);
    for (const QString &file : setup.binaryFiles)
        if (!file.isEmpty())
            QFile::remove(file);
    QFile::remove(setup.exchangeFolder + QStringLiteral("6.zip"));
    estimate.window().NeedEnvirRefresh = -1;

    // The new lines' prices from the tool's database.
    const int articles = int(records.size()) - 1;
    if (articles > 0 && headLine >= 1) {
        LineUpdateRun run;
        run.FirstLine = headLine + 1;
        run.LastLine = headLine + articles;
        run.TaskCode = task;
        run.ToolMode = true;
        // Prices the tool's database cannot give are marked as missing only
        // where the tool allows filling empty prices and not changing them all.
        run.MarkMissingPrices = setup.allowChangeEmptyPrices && !setup.allowChangeAll;
        run.DatabaseList = {insertion.FileOfBase};
        run.options = LineUpdateOptions::fromTexts(
            {"N", "Y", "N", "N", "N", "Y", "N", "Y", "Y", "Y", "Y", "Y", "Y", "Y", "Y", "Y", "Y", "N", "N", "N", "N"});
        // A database error is reported but does not undo the insertion: the new lines stay in the
        // minute and the recalculation below still runs.
        try {
            UpdateLinesFromDatabases(estimate, lineUpdateContext(estimate), run);
        } catch (const db::Error &error) {
            showMessage(msg(313) + QStringLiteral("\n\n") + QString::fromUtf8(error.what()), MessageIcon::Critical);
        }
    }
    MinuteRecalcTask(estimate, false, false);
    newPriceListCheck().arm(setup.ini);
    // The row is kept at 1 or more in case no row was active when the take-back began.
    grid.reloadAt(std::max(row, 1), 5, nullptr);
}

// Packs the tool's files into one archive in DataTextString of the head line, where
// reopenConfigBlock finds them. On success failure stays empty; otherwise it holds the text to
// show and takeBack goes on.
void ConfigToolRun::storeToolFiles(const QString &task, int headLine, QString &failure)
{
    QList<zip::MemoryEntry> entries;
    for (size_t n = 0; n < setup.binaryFiles.size(); ++n) {
        if (setup.binaryFiles[n].isEmpty())
            break;
        QFile file(setup.binaryFiles[n]);
        // One unreadable file means none is stored: the archive is written only when it is
        // complete.
        if (!file.open(QIODevice::ReadOnly)) {
            failure = msg(3508) + QLatin1Char(' ') + setup.binaryFiles[n];
            return;
        }
        // Entries are named "1", "2" and so on after their slots, not after the files. Restoring
        // goes by their order, so that order must not change.
        entries.push_back({QString::number(n + 1), file.readAll()});
    }
    const std::optional<QByteArray> zipped = zip::zipInMemory(entries);
    if (!zipped) {
        failure = msg(2485);
        return;
    }
    try {
        db::Database &database = m_window.estimate().WPRObject();
        const int changed = database.execute(
            QStringLiteral("UPDATE Minute SET DataTextString = ? WHERE TaskIndex = ? AND LineNumber = ?"),
            {db::Value(*zipped), task, headLine});
        // Exactly one line must be hit; zero would mean that the head is not at the line number
        // worked out by takeBack.
        if (changed != 1)
            failure = msg(2485);
    } catch (const db::Error &error) {
        failure = QString::fromUtf8(error.what());
    }
}

// The copies go to a time-stamped sub-folder of the exchange folder. PrepareExchangeFolder deletes
// only files directly in that folder, so they outlive the next run.
void ConfigToolRun::keepFilesAside(const QString &failure)
{
    const QString folder = setup.exchangeFolder + msg(2439) + QLatin1Char(' ')
                           + QDateTime::currentDateTime().toString(QStringLiteral("dd-MM-yy hh.mm.ss"));
    QDir().mkpath(folder);
    for (const QString &file : setup.binaryFiles)
        if (!file.isEmpty())
            QFile::copy(file, folder + QLatin1Char('/') + FileNameOfPath(file));
    showMessage(msg(3493) + QStringLiteral("\n\n") + msg(4271) + QLatin1Char(' ') + folder + QStringLiteral("\n\n")
                    + failure,
                MessageIcon::Critical, msg(2499));
}

// The description file `iniName` of the Windows folder, one of the tools'
// "KZV-*.INI" (never a path); empty, the user told, when there is none.
QString describedTool(const QString &iniName)
{
    const QString name = iniName.trimmed();
    // Checked on the name before any folder is searched: KZV-DOORS.INI passes in upper or lower
    // case, KZV-DOORS.TXT does not. The caller gets the same empty path for a wrong name as for a
    // missing file.
    const bool described = name.startsWith(QLatin1String("KZV-"), Qt::CaseInsensitive)
                           && name.endsWith(QLatin1String(".INI"), Qt::CaseInsensitive);
    const QString path = described ? configToolFilePath(name) : QString();
    if (path.isEmpty())
        showMessage(msg(7194) + QLatin1Char(' ') + WindowsPath + iniName.trimmed(), MessageIcon::Critical);
    return path;
}

// The tool `iniName` run on `window`; outside the minute only when the tool
// allows it, and then awaited without its result taken into a minute.
void runOnWindow(Poste &window, const QString &iniName)
{
    const QString path = describedTool(iniName);
    if (path.isEmpty())
        return;
    const IniFile config(path);
    // Done before the view and the selection are checked, so the lines stay even when the run goes
    // no further; the search for an existing block keeps them from being added again next time.
    if (!AppendLinesToIni(config))
        return;
    const std::optional<ConfigToolSetup> setup = readSetup(config, FileNameOfPath(path));
    if (!setup)
        return;
    EstimateContext &estimate = window.estimate();
    if (window.TheWhereAmI() != View::M) {
        if (!isYes(value(config, "RIGHTS", "cancalloutsidedetail"))) {
            showMessage(msg(537), MessageIcon::Information);
            estimate.GiveFocusTOActiveControl();
            return;
        }
        if (showMessage(msg(6876) + QStringLiteral("\n\n") + msg(2667), MessageIcon::Question, msg(1002),
                        MessageButtons::YesNo)
            != MessageAnswer::Yes)
            return;
        // Awaited behind the waiting panel like any run; with no minute
        // cursor to receive them, its lines are not taken back.
        ConfigToolRun &run = ConfigToolRun::of(window);
        run.setup = *setup;
        run.reopened.reset();
        // With this set pollStep ignores the exchange file, which is why the exchange folder is
        // not emptied on this branch.
        run.outsideMinute = true;
        run.start(config, splitArguments(value(config, "EXCHANGE", "commandlineoutsidedetail")));
        return;
    }
    MinuteViewEditGrid grid(estimate, window.minuteView());
    // Closes a cell still being edited before the cursor's line and the selection are read.
    grid.endCellEdit();
    const sheet::Workbook &book = estimate.workbook(kMinuteWorkbook);
    if (OnLineZero(lineKeyOfRow(book, grid.activeRow())))
        return;
    grid.openTaskOfCursor();
    const sheet::Area selection = grid.selection();
    // A selection may have been made upwards, so its rows are put in order before the two line
    // keys are compared.
    const MinuteLineKey first = lineKeyOfRow(book, std::min(selection.firstRow, selection.lastRow));
    const MinuteLineKey last = lineKeyOfRow(book, std::max(selection.firstRow, selection.lastRow));
    if (first.line > 0 && last.line >= first.line && OnAconfig(estimate, grid, first.line, last.line) == -1) {
        showMessage(msg(3326) + QStringLiteral("\n\n") + msg(6629), MessageIcon::Exclamation, msg(1694));
        return;
    }
    // Placed after the checks above, so that a refused call leaves the content of the exchange
    // folder alone.
    if (!PrepareExchangeFolder(config, setup->ini))
        return;
    ConfigToolRun &run = ConfigToolRun::of(window);
    run.setup = *setup;
    run.reopened.reset();
    run.outsideMinute = false;
    run.start(config, splitArguments(value(config, "EXCHANGE", "commandlinefromdetail")));
}

} // namespace

// Takes a result already lying in the exchange folder, without starting or awaiting a program. As
// reopened is cleared, the lines go in at the cursor.
void TakeBackToolResult(Poste &window, const ConfigToolSetup &setup)
{
    ConfigToolRun &run = ConfigToolRun::of(window);
    run.setup = setup;
    run.reopened.reset();
    run.outsideMinute = false;
    run.takeBack();
}

void TakeBackRequestedToolResult(const QString &iniName)
{
    auto *window = dynamic_cast<Poste *>(activeEstimateWindow());
    // The value -1 marks a pending request; with any other value nothing is taken back. The flag
    // is cleared before the first step that can fail, so a failure is not tried again on the next
    // call.
    if (!window || window->estimate().document().DoNotReLaunchSIS != -1)
        return;
    EstimateContext &estimate = window->estimate();
    // Whatever happens, the request is answered once.
    estimate.document().DoNotReLaunchSIS = 0;
    // The request names one of the tools' description files, never a path.
    const QString path = describedTool(iniName);
    if (path.isEmpty())
        return;
    const IniFile config(path);
    // The tool's database has to be in place before the take-back, which fetches the prices of the
    // new lines from it.
    if (!InstallConfigToolDatabase(config))
        return;
    const std::optional<ConfigToolSetup> setup = readSetup(config, FileNameOfPath(path));
    if (!setup)
        return;
    // The tool's result and each file it names must be there.
    QStringList needed{setup->exchangeFile};
    for (const QString &file : setup->binaryFiles)
        if (!file.isEmpty())
            needed << file;
    // Everything is tested before the view is changed, so a missing file leaves the window where
    // it was.
    for (const QString &file : std::as_const(needed))
        if (!QFileInfo(file).isFile()) {
            showMessage(msg(3508) + QLatin1Char(' ') + file, MessageIcon::Critical, msg(3230));
            return;
        }
    // Into the minute of the new estimate's task, on its first line.
    window->MenuStrip(View::M);
    // The change of view may not have happened, so it is checked before the minute's grid is used.
    if (window->TheWhereAmI() != View::M)
        return;
    MinuteViewEditGrid grid(estimate, window->minuteView());
    const sheet::Workbook &book = estimate.workbook(kMinuteWorkbook);
    const QString task = estimate.document().TaskCurrentlyOpen;
    for (int row = 1; row <= book.lastRow(kMinuteSheet); ++row) {
        const MinuteLineKey key = lineKeyOfRow(book, row);
        // Line zero is passed over so that the cursor lands on a real line of the open task. When
        // no row matches, the cursor stays where it is.
        if (key.task == task && key.line >= 1) {
            grid.reloadAt(row, 5, nullptr);
            break;
        }
    }
    TakeBackToolResult(*window, *setup);
}

void RunConfigToolFromMenu(const QString &iniName)
{
    const QString path = describedTool(iniName);
    if (path.isEmpty())
        return;
    // Comes first for both ways of starting, with or without an open estimate.
    if (!InstallConfigToolDatabase(IniFile(path)))
        return;
    if (auto *window = dynamic_cast<Poste *>(activeEstimateWindow())) {
        runOnWindow(*window, iniName);
        return;
    }
    // No estimate open: the tool is started alone, not awaited.
    const IniFile config(path);
    // No setup is read here: nothing will be taken back, so a description without an exchange
    // folder can still start its program.
    const QString program = value(config, "INSTALL", "program").trimmed();
    if (program.isEmpty() || !QFileInfo(program).isFile()) {
        showMessage(msg(3506) + QLatin1Char(' ') + program, MessageIcon::Critical, msg(1687));
        return;
    }
    if (!CreateFirstFile(config))
        return;
    qint64 processId = 0;
    if (!sys::startDetached(QStringList{program} + splitArguments(value(config, "EXCHANGE", "commandlineoutsidedetail")),
                            QFileInfo(program).absolutePath(), &processId, toolEnvironment(config)))
        showMessage(msg(kCannotStart) + QLatin1Char(' ') + program, MessageIcon::Critical);
}

void reopenConfigBlock(Poste &window, MinuteEditGrid &grid, const QString &task, int headLine, const QString &source)
{
    EstimateContext &estimate = window.estimate();
    QString iniName = source.mid(5).trimmed();
    // From "09 - Kzv-doors.Cfg" the five leading characters are skipped and the last three
    // replaced, which gives "Kzv-doors.INI".
    iniName = iniName.left(iniName.size() - 3) + QStringLiteral("INI");
    const QString path = configToolFilePath(iniName);
    if (path.isEmpty()) {
        showMessage(msg(4066) + QLatin1Char(' ') + iniName + QLatin1Char(' ') + msg(5586), MessageIcon::Exclamation,
                    msg(1687));
        return;
    }
    const IniFile config(path);
    const std::optional<ConfigToolSetup> setup = readSetup(config, FileNameOfPath(path));
    // The folder must be emptied before the stored files are written into it below; the other way
    // round they would be deleted before the tool could read them.
    if (!setup || !PrepareExchangeFolder(config, setup->ini))
        return;
    // The block: its head line and the further lines below it.
    db::Database &database = estimate.WPRObject();
    // Begins at the head, so a head with no further lines is a block of one line.
    int lastLine = headLine;
    db::Value stored;
    try {
        database.readRows(QStringLiteral("SELECT LineNumber, FreeField, DataTextString FROM Minute WHERE TaskIndex = ? "
                                         "AND LineNumber >= ? ORDER BY LineNumber"),
                          {task, headLine}, [&](const db::RowValues &row) {
                              const int line = row.value(0).toInt();
                              if (line == headLine) {
                                  stored = row.value(2);
                                  return;
                              }
                              // The fourth character of FreeField tells whether a line continues
                              // the block; a shorter text is read as a blank there and does not.
                              const QString freeField = row.value(1).toString();
                              const QChar mark = freeField.size() >= 4 ? freeField.at(3) : QChar(u' ');
                              // Only an unbroken series counts, which relies on the ORDER BY: with
                              // the head on 5, S on 6, R on 7, a blank on 8 and S on 9, the block
                              // ends at 7 because 9 no longer follows it.
                              if (line == lastLine + 1 && (mark == u'S' || mark == u'R'))
                                  lastLine = line;
                          });
    } catch (const db::Error &error) {
        showMessage(QString::fromUtf8(error.what()), MessageIcon::Critical);
        return;
    }
    const sheet::Workbook &book = estimate.workbook(kMinuteWorkbook);
    int firstRow = 0, lastRow = 0;
    for (int row = 1; row <= book.lastRow(kMinuteSheet); ++row) {
        const MinuteLineKey key = lineKeyOfRow(book, row);
        if (key.task != task)
            continue;
        if (key.line == headLine)
            firstRow = row;
        if (key.line == lastLine)
            lastRow = row;
    }
    // Both ends of the block must have a row on the sheet, in this order, since the area to
    // replace is made from them.
    if (firstRow < 1 || lastRow < firstRow) {
        grid.beep();
        estimate.GiveFocusTOActiveControl();
        return;
    }
    // The tool's own files back into its folder, under the names it gives them.
    if (std::any_of(setup->binaryFiles.cbegin(), setup->binaryFiles.cend(), [](const QString &f) { return !f.isEmpty(); })) {
        // A head without stored files gives an empty list and the tool starts without them; an
        // archive that cannot be unpacked stops the run before the program is started.
        const std::optional<QList<zip::MemoryEntry>> entries =
            stored.isNull() ? std::optional<QList<zip::MemoryEntry>>(QList<zip::MemoryEntry>())
                            : zip::unzipInMemory(stored.toByteArray());
        if (!entries) {
            showMessage(msg(2485), MessageIcon::Critical, msg(2520));
            return;
        }
        // Entry 0 goes to binaryfile1, entry 1 to binaryfile2, and so on by position, not by entry
        // name. Entries beyond the names in the description are left out.
        for (qsizetype n = 0; n < entries->size() && n < 5; ++n) {
            const QString &target = setup->binaryFiles[size_t(n)];
            if (target.isEmpty())
                break;
            QString error;
            if (!sys::writeFileWhole(target, entries->at(n).data, sys::FolderFlush::Yes, &error)) {
                showMessage(error, MessageIcon::Critical, msg(2520));
                return;
            }
        }
    }
    // The tool's database folder becomes the current one.
    bool numbered = false;
    const int folder = source.left(2).trimmed().toInt(&numbered);
    // A source beginning with "09" gives 9. A text that is no number, or one outside 1 to 10,
    // leaves PathIndex as it was.
    if (numbered && folder >= 1 && folder <= 10)
        PathIndex = folder;
    ConfigToolRun &run = ConfigToolRun::of(window);
    run.setup = *setup;
    // Covers whole rows from column 1 and at least five columns, even on a narrower sheet. It is
    // set just before start, which clears it again if the program cannot be started.
    run.reopened = sheet::Area{firstRow, 1, lastRow, std::max(book.lastColumn(kMinuteSheet), 5)};
    run.reopenedHeadLine = headLine;
    run.outsideMinute = false;
    run.start(config, splitArguments(value(config, "EXCHANGE", "commandlinefromdetail")));
}

} // namespace kz
