/*
 * Upgrades the price database of a configured tool from a new price list, taken from a folder or
 * from a web page. RunConfigUpgradeCommand drives it: UpgradeConfig asks for the source, then
 * ConfigUpgrade does the work, and both read the DialogAnswer globals in their constructors, so
 * these must be filled first. A local run copies the chosen files into a private folder; an
 * internet run loads a page and its linked pieces, joins them into a zip archive and unpacks it
 * there. Both meet in finish(), which prepares a working database, imports the prices and renames
 * the result into folder 9. A .LUD file there keeps the day of the list last applied.
 */
#include "config_upgrade.h"

#include "database_chooser.h"
#include "new_price_list_check.h"
#include "common/pricedb/page_text.h"
#include "common/pricedb/price_list_import.h"
#include "small_dialogs.h"

#include "common/databases/price_databases.h"
#include "common/folders.h"
#include "common/message_table.h"
#include "common/path_helpers.h"
#include "common/text_helpers.h"
#include "common/user_prompts.h"
#include "platform/db/database.h"
#include "platform/db/database_files.h"
#include "platform/db/error.h"
#include "platform/db/recordset.h"
#include "platform/db/value.h"
#include "platform/zip/archive.h"
#include "platform/sys/durable_files.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHash>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSaveFile>
#include <QTemporaryDir>
#include <QTextStream>
#include <QThread>
#include <QVBoxLayout>

#include <cmath>

namespace kz {

int ConfigurationGlobalCountCheck = 10;
// True from the construction of a ConfigUpgrade window until its end() or, at the latest, its
// destructor.
bool ConfigurationToolIsShown = false;

namespace {

// Links beyond this count are ignored by pageLoaded, so one page cannot start an endless series of
// downloads.
constexpr int kMaxPieces = 100;
// The joined archive may not grow past this: a page that names more or
// larger pieces is refused rather than filling the disk.
constexpr qint64 kMaxArchiveBytes = 512LL << 20;
// Size meant for one decoded piece; loadPiece derives from it the limit for the longer page text.
constexpr qint64 kMaxPieceBytes = 64LL << 20;
// Time limit for loading the upgrade page, in both windows. The pieces are not given it: the
// watchdog looks after them.
constexpr int kPageSeconds = 10;
// Day 0 of the day numbers kept in the .LUD files: 1 January 2000 is day 36526 counted from here.
const QDate kDayZero(1899, 12, 30);
// The normal look of Label3. loadPiece sets it again, because setStepFailed turns the label red
// before a retry.
const QString kStepColour = QStringLiteral("color: palette(highlight)");
// The folder of the run's private folder that holds the pieces' page texts.
const QString kPageTexts = QStringLiteral("pages");

ConfigDatabaseRename &databaseRename()
{
    // A function-local static, so the hook exists from its first use, whichever caller comes
    // first. Empty means the real rename.
    static ConfigDatabaseRename rename;
    return rename;
}

// The complete new database takes the tool's database's name in one step,
// replacing it; when it cannot, the old database is still there.
void putDatabaseInPlace(const QString &source, const QString &target)
{
    // A replacement has to report failure by throwing db::Error, since that is what writeBack
    // catches around this call.
    if (databaseRename())
        databaseRename()(source, target);
    else
        db::renameDatabaseFile(source, target);
}

// The text of the page's body, when the file is an HTML page, in place of the
// page; a plain text stays as it is. False when the file cannot be rewritten.
bool keepBodyText(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // peek leaves the read position at the start, so the readAll below still gets the whole page,
    // these first bytes included.
    const QByteArray head = file.peek(4096).trimmed();
    if (!head.startsWith('<'))
        return true;
    const QByteArray text = net::pageBodyText(file.readAll());
    // Closed before the same path is written again; an open handle can block the replacement on
    // Windows.
    file.close();
    return sys::writeFileWhole(path, text);
}

// Folder 9; a user's default folder is made on its first use.
QString folder9()
{
    // Callers append a file name directly to this path, so the table's entry has to end with a
    // separator. An empty entry comes back empty, and the callers that write there test for that.
    const QString folder = PathTable.value(9);
    if (!folder.isEmpty() && !QDir(folder).exists())
        createDefaultDatabaseFolder(folder);
    return folder;
}

// The user's own values of an article, carried over by an upgrade.
struct KeptValues
{
    // Held as database values rather than converted, so that they go back into the new article
    // just as they were read.
    db::Value supplyKind, workTime, kindOfWork, priceOff;
};

// The own values of each article of `older`, first of its reference in index
// order, by reference without regard to case.
QHash<QString, KeptValues> keptValuesOf(db::Database &older)
{
    QHash<QString, KeptValues> kept;
    db::Recordset articles = older.openTable(QStringLiteral("Articles"));
    articles.setIndex(QStringLiteral("IndexOnReference"));
    for (articles.moveFirst(); !articles.eof(); articles.moveNext()) {
        const db::Value reference = articles.value(u"Reference");
        // Articles without a reference cannot be matched with a new article and are left out.
        if (reference.isNull() || reference.toString().isEmpty())
            continue;
        // The key is in upper case, so a lookup must use toUpper() too: "ab-12" in the old
        // database then finds "AB-12" in the new one.
        const QString key = reference.toString().toUpper();
        if (!kept.contains(key))
            kept.insert(key, {articles.value(u"SupplyKind"), articles.value(u"WorkTime"), articles.value(u"KindOfWork"),
                              articles.value(u"PriceOff")});
    }
    return kept;
}

// Only sets the fields: the caller must have the record open for editing or adding. merge() does
// this with edit() and update(), while the completion in buildOrCopyDatabase is called for an
// article just being added.
void applyKept(db::Recordset &articles, const KeptValues &values)
{
    articles.setValue(u"SupplyKind", values.supplyKind);
    articles.setValue(u"WorkTime", values.workTime);
    articles.setValue(u"KindOfWork", values.kindOfWork);
    articles.setValue(u"PriceOff", values.priceOff);
}

// A missing or empty entry counts as no, so an upgrade way has to be allowed expressly in the
// tool's file.
bool isYes(const QString &text)
{
    return text.trimmed().compare(QLatin1String("YES"), Qt::CaseInsensitive) == 0;
}

// The first file of `folder` whose name matches `pattern` (case aside).
QString firstMatching(const QString &folder, const QString &pattern)
{
    // Sorted by name without regard to case, so the same file is picked whatever order the disk
    // lists them in.
    const QStringList names = QDir(folder).entryList({pattern}, QDir::Files, QDir::Name | QDir::IgnoreCase);
    return names.isEmpty() ? QString() : names.first();
}

QString backupNameOf(const QString &databaseFileName)
{
    return databaseFileName.left(databaseFileName.size() - 3) + QStringLiteral(".bak");
}

// Blocks the calling thread, and here that is the window's own: nothing is repainted meanwhile.
// Keep the times short, as the 0.2 and 0.5 seconds used here.
void waitSeconds(double seconds)
{
    QThread::msleep(ulong(seconds * 1000));
}

} // namespace

// --- Shared pieces -----------------------------------------------------------------------------

QString configToolFilePath(const QString &configFileName)
{
    // Only a bare file name is accepted; one with a separator gives an empty path, so the
    // description is always looked for directly in WindowsPath.
    const QString name = configFileName.trimmed();
    if (name.isEmpty() || name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')))
        return {};
    // The folder is listed and compared instead of joining the path, because a file system may
    // tell cases apart: "TOOL.INI" finds "Tool.ini", and the path returned has the spelling on the
    // disk.
    const QStringList found = QDir(WindowsPath).entryList(QDir::Files);
    for (const QString &file : found)
        if (file.compare(name, Qt::CaseInsensitive) == 0)
            return QDir(WindowsPath).filePath(file);
    return {};
}

QString configToolFileName(const QString &name)
{
    // A tool's description file is another program's: a name it gives for a
    // file of folder 9 or of the run's own folder never leads out of it.
    const QString plain = name.trimmed().section(QLatin1Char('/'), -1).section(QLatin1Char('\\'), -1).trimmed();
    // Only the last part is left: "..\data\list.txt" gives "list.txt". A bare "." or ".." would
    // still name a folder and becomes empty.
    return plain == QLatin1String(".") || plain == QLatin1String("..") ? QString() : plain;
}

QString configToolDatabaseName(const IniFile &config)
{
    // The extension is added here in lower case, so the entry must hold the name without it:
    // "TOOL" gives "TOOL.kzb". Use this function wherever the file itself is meant, as the
    // capitals matter on some file systems.
    return configToolFileName(config.value(QStringLiteral("UPGRADE"), QStringLiteral("databasename")))
           + QStringLiteral(".kzb");
}

QString lastUpgradeDateFilePath(const QString &configFileName)
{
    // Drops the last four characters, taken as the extension: "TOOL.ini" gives "TOOL.LUD". A name
    // shorter than that is cut to nothing instead of giving a negative length.
    return folder9() + configFileName.left(std::max<qsizetype>(0, configFileName.size() - 4)) + QStringLiteral(".LUD");
}

double dayNumber(const QDate &date)
{
    // An invalid date counts as day 0, which the comparisons with the last upgrade treat as
    // earlier than a real list. 15 March 2024 gives 45366.
    return date.isValid() ? double(kDayZero.daysTo(date)) : 0.0;
}

double readLastUpgradeDay(const QString &path)
{
    // Two fallbacks with different effects: no file gives 0, so a dated page is later than it; a
    // file that cannot be opened or read as a number gives 1 January 2000, so the tool still
    // counts as upgraded once.
    QFile file(path);
    if (!file.exists())
        return 0;
    if (!file.open(QIODevice::ReadOnly))
        return dayNumber(QDate(2000, 1, 1));
    bool ok = false;
    // The line was written as a blank, the number and a line break, hence the trim. floor drops a
    // time of day, so that only whole days are compared.
    const double day = QString::fromLatin1(file.readLine()).trimmed().toDouble(&ok);
    return ok ? std::floor(day) : dayNumber(QDate(2000, 1, 1));
}

std::optional<PageListDate> pageListDate(const QStringList &links)
{
    // Only the first link containing "pricelist" decides: if it has no "kzpricelist" followed by
    // eight characters, the result is empty and later links are not looked at.
    for (const QString &link : links) {
        if (!link.contains(QLatin1String("pricelist"), Qt::CaseInsensitive))
            continue;
        // The zeros guarantee eight characters after the name even at the end of the address. A
        // link ending in "kzpricelist" gives "00000000", which is a list with an invalid date, not
        // a page without a list.
        const QString address = link + QStringLiteral("0000000000");
        const qsizetype at = address.indexOf(QLatin1String("kzpricelist"), 0, Qt::CaseInsensitive);
        if (at < 0)
            return std::nullopt;
        // 11 is the length of "kzpricelist". What follows is month, day, year:
        // "kzpricelist03152024" gives "03152024", so 15 March 2024.
        const QString token = address.mid(at + 11, 8).trimmed();
        if (token.size() != 8)
            return std::nullopt;
        bool okMonth = false, okDay = false, okYear = false;
        const QDate date(token.mid(4, 4).toInt(&okYear), token.left(2).toInt(&okMonth), token.mid(2, 2).toInt(&okDay));
        // Digits that do not parse still return a PageListDate, with an invalid date inside.
        // Callers must tell this from an empty optional, which means there is no usable list link.
        return PageListDate{okMonth && okDay && okYear ? date : QDate()};
    }
    return std::nullopt;
}

// Makes sure that folder 9 holds the tool's database, copying it from the path in the tool's file
// when it is missing. It shows its own message when it fails, so the caller ends the run with an
// empty text.
bool InstallConfigToolDatabase(const IniFile &config)
{
    const QString database = configToolDatabaseName(config);
    // A database already there is kept as it is; it is not compared with the source.
    if (!folder9().isEmpty() && QFile::exists(folder9() + database))
        return true;
    // A small file is really written, because looking at permissions alone does not prove that the
    // folder can be written to.
    QFile test(folder9() + QStringLiteral("checkdata.tmp"));
    if (folder9().isEmpty() || !test.open(QIODevice::WriteOnly) || test.write("test") != 4) {
        showMessage(msg(3461) + QStringLiteral("\n\n") + msg(6628), MessageIcon::Critical, msg(1528));
        return false;
    }
    test.close();
    test.remove();
    const QString source = config.value(QStringLiteral("INIDATABASE"), QStringLiteral("pathandfile")).trimmed();
    if (source.isEmpty()) {
        showMessage(msg(1912) + QStringLiteral(" \n\n") + QStringLiteral("[INIDATABASE] pathandfile"), MessageIcon::Critical);
        return false;
    }
    // Copied beside and renamed: a database is never half there.
    const QString target = folder9() + database;
    const QString beside = target + QStringLiteral(".part");
    // QFile::copy refuses an existing destination, so a leftover of an interrupted copy has to go
    // first.
    QFile::remove(beside);
    QFile from(source);
    // The rename happens only after a full copy, and QFile::rename does not overwrite: the target
    // was found missing above.
    if (!from.copy(beside) || !QFile::rename(beside, target)) {
        const QString reason = from.error() != QFileDevice::NoError ? from.errorString() : QFile(beside).errorString();
        QFile::remove(beside);
        showMessage(msg(3404) + QLatin1Char(' ') + source + QStringLiteral("\n\n") + reason, MessageIcon::Critical,
                    msg(1803));
        return false;
    }
    return true;
}

// --- The run -------------------------------------------------------------------------------------

int &ConfigUpgrade::watchdogSeconds()
{
    // Returned by reference so that the limit can be changed from outside; watchdog() reads it
    // afresh at each tick.
    static int seconds = 360;
    return seconds;
}

// Takes its orders from the globals: DialogAnswer the kind of run, DialogAnswer2 the tool's file,
// DialogAnswer3 the folder and DialogAnswer4 the chosen file. They must be set before
// construction, as m_config is already read in the initializer list.
ConfigUpgrade::ConfigUpgrade(QWidget *owner) : QDialog(owner), m_config(configToolFilePath(DialogAnswer2))
{
    setObjectName(QStringLiteral("ConfigUpgrade"));
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    setModal(true);
    setFixedSize(7575 / 15, 1680 / 15 + 20);
    setStyleSheet(QStringLiteral("#ConfigUpgrade { border: 1px solid palette(dark); }"));
    Label2 = new QLabel(msg(4689), this);
    Label1 = new QLabel(msg(4689), this);
    Label3 = new QLabel(this);
    for (QLabel *label : {Label2, Label1, Label3}) {
        label->setAlignment(Qt::AlignCenter);
        label->setWordWrap(true);
    }
    Label1->setObjectName(QStringLiteral("Label1"));
    Label2->setObjectName(QStringLiteral("Label2"));
    Label3->setObjectName(QStringLiteral("Label3"));
    QFont bold = Label3->font();
    bold.setBold(true);
    Label3->setFont(bold);
    Label3->setStyleSheet(kStepColour);
    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setRange(0, 100);
    ProgressBar2 = new QProgressBar(this);
    ProgressBar2->setObjectName(QStringLiteral("ProgressBar2"));
    ProgressBar2->setRange(0, 25);
    for (QProgressBar *bar : {ProgressBar1, ProgressBar2}) {
        bar->setTextVisible(false);
        bar->setMaximumHeight(10);
        bar->setValue(0);
    }
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(Label2);
    layout->addWidget(Label1);
    layout->addWidget(Label3);
    layout->addWidget(ProgressBar1);
    layout->addWidget(ProgressBar2);

    switchOffNewPriceListCheck();
    ConfigurationToolIsShown = true;
    DownloadTicks = 0;
    ConfigFileName = DialogAnswer2;

    SourceFolder = DialogAnswer3;
    // The folder is joined with file names by plain concatenation from here on, so it has to end
    // with a slash.
    if (!SourceFolder.isEmpty() && !SourceFolder.endsWith(QLatin1Char('/')))
        SourceFolder += QLatin1Char('/');
    ReferencesFileName = configToolFileName(m_config.value(QStringLiteral("UPGRADE"), QStringLiteral("localfilereferences")));
    DatabaseFileName = configToolDatabaseName(m_config);
    m_local = DialogAnswer == QLatin1String("UPGFROMLOCAL");
    if (!m_local) {
        ChosenFileName.clear();
        // For an internet run only a provisional name: joinAndUnpack replaces it with the file
        // found in the archive.
        PricesFileName = QStringLiteral("Tariff.txt");
        UpgradePageAddress = m_config.value(QStringLiteral("UPGRADE"), QStringLiteral("RemoteHttpAddress")).trimmed();
        Label2->setText(msg(4686));
        Label1->setText(msg(3630) + QLatin1Char(' ') + UpgradePageAddress.toLower());
    } else {
        ChosenFileName = DialogAnswer4;
        PricesFileName = DialogAnswer4;
        const qsizetype dot = ReferencesFileName.lastIndexOf(QLatin1Char('.'));
        // Decides whether the chosen file is itself a references list. With "REFS.TXT" configured,
        // "refs[03152024].txt" starts with "REFS" and ends with ".TXT", so it takes the
        // references' place and there is no prices file. Otherwise it is the prices file, and the
        // configured references are used too if they lie beside it.
        if (!ReferencesFileName.isEmpty() && !DialogAnswer4.isEmpty() && dot > 0) {
            const QString head = ReferencesFileName.left(dot).toUpper();
            const QString tail = ReferencesFileName.mid(dot).toUpper();
            const QString chosen = DialogAnswer4.toUpper();
            if (chosen.startsWith(head) && chosen.endsWith(tail)) {
                ReferencesFileName = DialogAnswer4;
                ChosenFileName.clear();
                PricesFileName.clear();
                DialogAnswer4.clear();
            }
        }
        ReferencesFound = !ReferencesFileName.isEmpty() && QFile::exists(SourceFolder + ReferencesFileName);
        Label2->setText(msg(ReferencesFound ? 4645 : 4687));
        // The path as it is: on a file system that tells cases apart, a path
        // written with other capitals names another file.
        Label1->setText(SourceFolder + (ReferencesFound ? ReferencesFileName : ChosenFileName));
    }
    m_watchdog.setInterval(60000);
    connect(&m_watchdog, &QTimer::timeout, this, &ConfigUpgrade::watchdog);
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    // The work starts from the event loop, after exec() has had time to show the window. Called
    // directly here, it would run before there is a window to show progress or to close.
    QTimer::singleShot(100, this, &ConfigUpgrade::run);
}

// Repeats the cleanup of end() for a window destroyed without it; the test for an override cursor
// lets both run one after the other.
ConfigUpgrade::~ConfigUpgrade()
{
    ConfigurationToolIsShown = false;
    if (QGuiApplication::overrideCursor())
        QGuiApplication::restoreOverrideCursor();
}

// A step of 0 or less leaves the bar alone, and a null text leaves the label alone, so either can
// be changed by itself.
void ConfigUpgrade::setStep(int step, const QString &text)
{
    if (step > 0)
        ProgressBar2->setValue(step);
    if (!text.isNull())
        Label3->setText(text);
    // The database work runs in the window's own thread, so the window is repainted only here.
    // User input is kept out, so that clicks and keys are not handled in the middle of a step.
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void ConfigUpgrade::setPercent(int percent)
{
    if (ProgressBar1->value() != percent)
        ProgressBar1->setValue(std::clamp(percent, 0, 100));
}

QString ConfigUpgrade::temp(const QString &name) const
{
    // Empty until prepare() has made the private folder, so this must not be used to build paths
    // before that.
    return m_private ? m_private->filePath(name) : QString();
}

// The one way to end a run early. Callers must return straight after it, since it closes the
// window. An empty text shows no message, for steps that have reported their failure themselves;
// endChecks false leaves ConfigurationGlobalCountCheck as it was.
void ConfigUpgrade::stop(const QString &text, const QString &title, bool endChecks, bool warning)
{
    // The state is cleared before the message, because showMessage waits for the user: the
    // watchdog must not ask its question meanwhile, and the wait cursor must be gone.
    m_running = false;
    m_watchdog.stop();
    m_transfer.reset();
    if (QGuiApplication::overrideCursor())
        QGuiApplication::restoreOverrideCursor();
    if (!text.isEmpty())
        showMessage(text, warning ? MessageIcon::Exclamation : MessageIcon::Critical, title);
    if (endChecks)
        ConfigurationGlobalCountCheck = 10;
    end();
}

void ConfigUpgrade::end()
{
    m_running = false;
    ConfigurationToolIsShown = false;
    if (QGuiApplication::overrideCursor())
        QGuiApplication::restoreOverrideCursor();
    // m_succeeded is set only at the end of finish(), so every earlier way here gives Rejected.
    done(m_succeeded ? QDialog::Accepted : QDialog::Rejected);
}

void ConfigUpgrade::closeEvent(QCloseEvent *event)
{
    // No closing by hand: the run closes the window.
    if (m_running)
        event->ignore();
    else
        QDialog::closeEvent(event);
}

void ConfigUpgrade::keyPressEvent(QKeyEvent *event)
{
    // QDialog turns Escape into reject(), which hides the window without passing through
    // closeEvent, so the key is stopped separately.
    if (event->key() == Qt::Key_Escape && m_running)
        return;
    QDialog::keyPressEvent(event);
}

// Checks both places the run writes to before something is downloaded or built. On failure it has
// already called stop(), and run() only has to return.
bool ConfigUpgrade::prepare()
{
    setStep(1, msg(1752));
    QFile test(folder9() + QStringLiteral("checkdata.tmp"));
    if (folder9().isEmpty() || !test.open(QIODevice::WriteOnly) || test.write("test") != 4) {
        stop(msg(3461) + QStringLiteral("\n\n") + msg(6628), msg(1528));
        return false;
    }
    test.close();
    // Every file of the run in a folder of its own.
    QDir().mkpath(TempPath);
    // The X's are replaced by random characters, so two runs never share files. QTemporaryDir
    // deletes the folder with its contents when m_private is destroyed.
    m_private = std::make_unique<QTemporaryDir>(TempPath + QStringLiteral("upgrade-XXXXXX"));
    if (!m_private->isValid()) {
        stop(msg(3521) + QLatin1Char(' ') + m_private->path(), msg(2118));
        return false;
    }
    return true;
}

void ConfigUpgrade::run()
{
    m_running = true;
    if (!prepare())
        return;
    if (m_local) {
        if (!copyLocalFiles())
            return;
        // A local run goes through in one call, while startInternet() only begins a transfer and
        // returns; its callbacks reach finish() later.
        finish();
    } else {
        startInternet();
    }
}

bool ConfigUpgrade::copyLocalFiles()
{
    if (ReferencesFound) {
        setStep(4, msg(1797) + QLatin1Char(' ') + SourceFolder + ReferencesFileName + QLatin1Char(' ') + msg(3509));
        QFile source(SourceFolder + ReferencesFileName);
        if (!source.copy(temp(ReferencesFileName))) {
            stop(msg(3404) + QLatin1Char(' ') + ReferencesFileName + QStringLiteral("\n\n") + source.errorString(), msg(1803));
            return false;
        }
    }
    if (!PricesFileName.isEmpty() && QFile::exists(SourceFolder + PricesFileName)) {
        setStep(6, msg(1802) + QLatin1Char(' ') + SourceFolder + PricesFileName + QLatin1Char(' ') + msg(3509));
        // In a local run ChosenFileName and PricesFileName hold the same name, or both are empty
        // when the chosen file is the references list.
        QFile source(SourceFolder + ChosenFileName);
        if (!source.copy(temp(PricesFileName))) {
            stop(msg(3404) + QLatin1Char(' ') + ChosenFileName + QStringLiteral("\n\n") + source.errorString(), msg(1803));
            return false;
        }
    }
    setStep(10);
    return true;
}

// --- Internet: the page, its pieces, the archive ---------------------------------------------------

void ConfigUpgrade::startInternet()
{
    // Also entered a second time by joinAndUnpack when the archive could not be unpacked, so it
    // must not rely on a fresh private folder.
    if (!net::isWebAddress(UpgradePageAddress)) {
        stop(msg(735) + QLatin1Char(' ') + UpgradePageAddress, QString(), false, true);
        return;
    }
    setStep(2, msg(6251) + QLatin1Char(' ') + UpgradePageAddress);
    net::TransferOptions options;
    options.timeoutSeconds = kPageSeconds;
    // 4 MB is the limit for the page, which is read whole into memory afterwards.
    options.maxBytes = 4 << 20;
    m_transfer = std::make_unique<net::Transfer>(UpgradePageAddress, temp(QStringLiteral("page.html")), options,
                                                 [this](const net::TransferResult &result) { pageLoaded(result); });
}

void ConfigUpgrade::pageLoaded(const net::TransferResult &result)
{
    if (!result.ok) {
        waitSeconds(0.5);
        // A page that does not load leaves the checks as they were.
        stop(msg(735) + QLatin1Char(' ') + UpgradePageAddress, QString(), false, true);
        return;
    }
    setStep(3);
    QFile page(temp(QStringLiteral("page.html")));
    QByteArray html;
    if (page.open(QIODevice::ReadOnly))
        html = page.readAll();
    const QStringList links = net::pageLinks(html, UpgradePageAddress);
    // The links after the first that names a price list are the pieces.
    m_pieces.clear();
    bool marker = false;
    // The link that names the price list only switches the collecting on and is no piece itself.
    // From links A, pricelist, B, C the pieces are B and C, kept in page order because that is the
    // order of joining.
    for (const QString &link : links) {
        if (!marker) {
            marker = link.contains(QLatin1String("pricelist"), Qt::CaseInsensitive);
            continue;
        }
        if (m_pieces.size() == kMaxPieces)
            break;
        m_pieces << link;
    }
    setStep(4);
    // A second pass uses the same private folder, so pieces of the first are removed. The number
    // has at least two digits: 1 gives kzdata01.bin, 100 gives kzdata100.bin.
    for (int n = 1; n <= m_pieces.size(); ++n)
        QFile::remove(temp(QStringLiteral("kzdata%1.bin").arg(n, 2, 10, QLatin1Char('0'))));
    setStep(5);
    m_piece = 0;
    m_retried = false;
    loadPiece();
}

bool ConfigUpgrade::loading() const
{
    // False before the first transfer and again once stop() or finish() has dropped it.
    return m_transfer && m_transfer->running();
}

// Loads the piece at m_piece. The pieces come one at a time: pieceLoaded advances the index and
// calls this again, and pieceFailed calls it with the index unchanged for the second try.
void ConfigUpgrade::loadPiece()
{
    // Past the last piece, or at once when the page listed none, the download is over and the
    // watchdog with it.
    if (m_piece >= m_pieces.size()) {
        m_watchdog.stop();
        joinAndUnpack();
        return;
    }
    const QString url = m_pieces.at(m_piece);
    if (!net::isWebAddress(url)) {
        // Only http(s) links are followed.
        stop(msg(6690) + QLatin1Char(' ') + url, msg(2439));
        return;
    }
    // The part after the last slash, at most 255 characters: ".../lists/part01.htm" gives
    // "part01.htm". It serves as label text and as the name of the local file.
    m_piecePart = url.mid(url.lastIndexOf(QLatin1Char('/')) + 1).left(255).trimmed();
    Label3->setStyleSheet(kStepColour);
    Label3->setText(msg(6251) + QLatin1Char(' ') + m_piecePart);
    // Started once and left running from piece to piece, so its limit covers the download as a
    // whole.
    if (!m_watchdog.isActive())
        m_watchdog.start();
    setPercent(0);
    // The page's text is kept under the address's file part, in a folder of
    // its own: an address that names no file (it ends with "/") has no place.
    if (m_piecePart.isEmpty() || m_piecePart == QLatin1String(".") || m_piecePart == QLatin1String("..")
        || m_piecePart.contains(QLatin1Char('\\'))) {
        pieceFailed(msg(3434) + QLatin1Char(' ') + temp(kPageTexts) + QLatin1Char('/') + m_piecePart);
        return;
    }
    QDir().mkpath(temp(kPageTexts));
    net::TransferOptions options;
    // The text takes two characters a byte, with its line breaks.
    options.maxBytes = 2 * kMaxPieceBytes + kMaxPieceBytes / 8;
    m_transfer = std::make_unique<net::Transfer>(
        url, pageTextPath(), options, [this](const net::TransferResult &result) { pieceLoaded(result); },
        [this](int percent) { setPercent(percent); });
}

QString ConfigUpgrade::pageTextPath() const
{
    return temp(kPageTexts) + QLatin1Char('/') + m_piecePart;
}

void ConfigUpgrade::pieceLoaded(const net::TransferResult &result)
{
    if (!result.ok) {
        // A cancelled transfer, as after No to the watchdog's question, ends the run at once; only
        // real failures are tried again.
        if (result.cancelled) {
            stop(msg(6160), msg(2439));
            return;
        }
        pieceFailed(msg(6689) + QLatin1Char(' ') + m_pieces.at(m_piece) + QStringLiteral("\n\n") + result.error);
        return;
    }
    const QString failed = decodePiece();
    if (!failed.isEmpty()) {
        pieceFailed(failed);
        return;
    }
    if (m_retried)
        setPercent(0);
    // The second try is granted per piece, so it is given back after each success.
    m_retried = false;
    ++m_piece;
    loadPiece();
}

// The piece's page text turned into its bytes: "kzdata" + number + ".bin".
// An error text when it fails.
QString ConfigUpgrade::decodePiece()
{
    // m_piece counts from 0 and the file names from 1, as joinAndUnpack expects: the first piece
    // becomes kzdata01.bin.
    const QString name = QStringLiteral("kzdata%1.bin").arg(m_piece + 1, 2, 10, QLatin1Char('0'));
    const QString target = temp(name);
    const QString text = pageTextPath();
    setPercent(0);
    if (QFile::exists(target) && !QFile::remove(target))
        return msg(3434) + QLatin1Char(' ') + target;
    setStep(-1, msg(3587) + QLatin1Char(' ') + m_piecePart);
    // The decoder gets only the text of the page's body, so this has to come before it.
    if (!keepBodyText(text))
        return msg(3338) + QLatin1Char(' ') + text;
    setStep(-1, msg(1775) + QLatin1Char(' ') + m_piecePart + QLatin1Char(' ') + msg(2356) + QLatin1Char(' ') + name);
    const bool decoded = decodePageTextFile(text, target, [this] {
        // The callback gives no share of the work done, so the bar just moves by 2 each time and
        // stays put once it has reached 100.
        if (ProgressBar1->value() < 99)
            setPercent(ProgressBar1->value() + 2);
    });
    setPercent(0);
    if (!decoded)
        return msg(3390) + QLatin1Char(' ') + target;
    setStep(-1, msg(2117) + QLatin1Char(' ') + m_piecePart);
    // The text is no longer needed, and removing it leaves the name free for another piece whose
    // address ends in the same file name.
    if (!QFile::remove(text))
        return msg(3434) + QLatin1Char(' ') + text;
    return {};
}

// A piece that could not be had is tried once more, a second of a red
// label later; a second failure ends the run with what went wrong.
void ConfigUpgrade::pieceFailed(const QString &error)
{
    setStepFailed(msg(3497) + QLatin1Char(' ') + m_piecePart);
    // With this as the context object the call is dropped if the window is destroyed during the
    // second of waiting.
    QTimer::singleShot(1000, this, [this, error] {
        if (!m_retried) {
            m_retried = true;
            loadPiece();
            return;
        }
        stop(error, msg(2439));
    });
}

void ConfigUpgrade::setStepFailed(const QString &text)
{
    Label3->setStyleSheet(QStringLiteral("color: red"));
    setStep(-1, text);
}

// Joins kzdata01.bin, kzdata02.bin and so on into one zip file in the private folder and unpacks
// it there. Order matters, because the archive is cut at arbitrary bytes and only the whole
// sequence is readable.
void ConfigUpgrade::joinAndUnpack()
{
    setPercent(0);
    setStep(6, msg(1987));
    const QString archive = temp(QStringLiteral("stretchedfile.zip"));
    if (QFile::exists(archive) && !QFile::remove(archive)) {
        stop(msg(3521) + QLatin1Char(' ') + archive, msg(2118));
        return;
    }
    setStep(7);
    {
        // The pieces, whole, one after the other, under a total cap.
        QFile joined(archive);
        if (!joined.open(QIODevice::WriteOnly)) {
            stop(msg(3521) + QLatin1Char(' ') + archive, msg(2118));
            return;
        }
        qint64 total = 0;
        for (int n = 1; n <= m_pieces.size(); ++n) {
            const QString name = QStringLiteral("kzdata%1.bin").arg(n, 2, 10, QLatin1Char('0'));
            Label3->setText(msg(607) + QLatin1Char(' ') + name + QLatin1Char(' ') + msg(6694)
                            + QStringLiteral(" stretchedfile.zip"));
            QFile piece(temp(name));
            if (!piece.open(QIODevice::ReadOnly)) {
                stop(msg(3338) + QLatin1Char(' ') + piece.fileName(), msg(2439));
                return;
            }
            total += piece.size();
            // Tested with the full size of the next piece before its copying starts, so the file
            // never grows past the limit.
            if (total > kMaxArchiveBytes) {
                stop(msg(3422) + QLatin1Char(' ') + archive, msg(1988));
                return;
            }
            const qint64 size = std::max<qint64>(1, piece.size());
            qint64 copied = 0;
            while (!piece.atEnd()) {
                // Copied in blocks of 64 KB, so a large piece is not held in memory as a whole.
                const QByteArray block = piece.read(1 << 16);
                if (joined.write(block) != block.size()) {
                    stop(msg(3338) + QLatin1Char(' ') + archive, msg(2439));
                    return;
                }
                copied += block.size();
                setPercent(int(copied * 100 / size));
            }
            QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        }
    }
    setStep(8, msg(1987));
    // A first pass may have unpacked some lists before it failed. They are removed, because
    // firstMatching below would otherwise pick up such a leftover.
    for (const QString &pattern : {QStringLiteral("PRICES(*].TXT"), QStringLiteral("REFERENCES(*].TXT")}) {
        const QStringList old = QDir(m_private->path()).entryList({pattern}, QDir::Files);
        for (const QString &name : old.mid(0, 500))
            if (!QFile::remove(temp(name))) {
                stop(msg(3521) + QLatin1Char(' ') + temp(name), msg(2118));
                return;
            }
    }
    // The joined file was closed at the end of the block above, so its last buffered bytes are on
    // the disk before it is read here.
    const zip::ReadResult unpacked = zip::extractAll(archive, m_private->path());
    setStep(9);
    if (unpacked != zip::ReadResult::Ok) {
        // An archive that cannot be unpacked is fetched again once, page and pieces included,
        // after two seconds; the second failure ends the run.
        if (m_pass == 1) {
            m_pass = 2;
            Label3->setText(msg(2532));
            QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
            QTimer::singleShot(2000, this, &ConfigUpgrade::startInternet);
            return;
        }
        stop(msg(3422) + QLatin1Char(' ') + archive, msg(1988));
        return;
    }
    setStep(10);
    // Either name is empty when the archive holds no such file. These two names then decide in
    // finish() whether a new database is built and whether prices are imported.
    PricesFileName = firstMatching(m_private->path(), QStringLiteral("PRICES(*].TXT"));
    ReferencesFileName = firstMatching(m_private->path(), QStringLiteral("REFERENCES(*].TXT"));
    finish();
}

void ConfigUpgrade::watchdog()
{
    // Ticks come once a minute. With 360 seconds the first five only count (0 to 4 times 60 is
    // below 300) and the sixth asks, so after six minutes. The count is not reset by Yes, so the
    // next question comes a minute later.
    if (DownloadTicks * 60 < watchdogSeconds() - 60) {
        ++DownloadTicks;
        return;
    }
    // Stopped while the question is open, or further ticks would ask it again on top.
    m_watchdog.stop();
    const MessageAnswer answer =
        showMessage(msg(1366) + QStringLiteral("\n\n") + msg(6676) + QStringLiteral("\n\n") + msg(6816),
                    MessageIcon::Exclamation, msg(6267), MessageButtons::YesNo, 2);
    ConfigurationGlobalCountCheck = 10;
    if (answer != MessageAnswer::Yes) {
        if (m_transfer)
            m_transfer->cancel();
        return;
    }
    m_watchdog.start();
}

// --- The database ----------------------------------------------------------------------------------

void ConfigUpgrade::finish()
{
    m_transfer.reset();
    try {
        if (!buildOrCopyDatabase() || !importPrices() || !writeBack())
            return;
    } catch (const PriceListStop &stopped) {
        if (stopped.tooFewFields())
            stop(stopped.text(), QString());
        else
            stop(msg(2516) + QStringLiteral("\n\n") + stopped.text(), msg(1783));
        return;
    } catch (const db::Error &error) {
        stop(msg(2516) + QStringLiteral("\n\n") + error.description(), msg(1783));
        return;
    }
    setStep(25);
    // The date of the list applied, as a day number.
    QFile dated(lastUpgradeDateFilePath(ConfigFileName));
    // Written only after the database is in place, so a failed run does not mark its list as
    // applied. For 15 March 2024 the line is " 45366"; an unknown date gives 0. If the file cannot
    // be opened, the upgrade still counts as done.
    if (dated.open(QIODevice::WriteOnly | QIODevice::Truncate))
        dated.write(QByteArray(" ") + QByteArray::number(qint64(dayNumber(ListDate))) + "\r\n");
    m_succeeded = true;
    m_running = false;
    end();
}

// Leaves a working database in the private folder, in one of two ways. With a references list a
// new one is created and filled from it; without one the installed database is copied, to receive
// new prices only.
bool ConfigUpgrade::buildOrCopyDatabase()
{
    const QString working = temp(DatabaseFileName);
    // The name is tested first, as an empty one would make temp() give the private folder itself,
    // which exists.
    if (!ReferencesFileName.trimmed().isEmpty() && QFile::exists(temp(ReferencesFileName))) {
        if (QFile::exists(working) && !QFile::remove(working)) {
            stop(msg(3521) + QLatin1Char(' ') + working, msg(2118));
            return false;
        }
        setStep(11, msg(1854) + QLatin1Char(' ') + DatabaseFileName);
        bool failed = false;
        CreateArticleDatabase(m_private->path() + QLatin1Char('/'), DatabaseFileName, failed, true, {});
        if (failed) {
            stop(QString(), QString(), false);
            return false;
        }
        setStep(12);
        // With a prices file as well, importPrices takes the date from that file's name instead.
        if (PricesFileName.isEmpty())
            ListDate = priceListDate(ReferencesFileName);
        // The database replaced keeps its articles' own values: they are read
        // first and given to the new articles as they are added.
        m_keptApplied = false;
        QHash<QString, KeptValues> kept;
        const QString old = folder9() + DatabaseFileName;
        if (QFile::exists(old)) {
            try {
                db::Workspace oldSpace;
                db::Database older = oldSpace.openDatabase(old, {true, false, {}});
                kept = keptValuesOf(older);
                older.close();
            } catch (const db::Error &error) {
                // An old database that cannot be read stops the run, because going on would lose
                // the values the user has entered.
                stop(msg(3358) + QLatin1Char(' ') + DatabaseFileName + QStringLiteral("\n\n") + msg(1071)
                         + QStringLiteral("\n\n") + error.description(),
                     msg(1803));
                return false;
            }
            m_keptApplied = true;
        }
        // Called back for each article during the import below. It refers to kept by reference,
        // which is fine only because that map lives until the import has returned. Articles
        // unknown to the old database keep what the list gives them.
        const ArticleCompletion keep = [&kept](db::Recordset &article, const QString &reference) {
            if (reference.isEmpty())
                return;
            if (const auto found = kept.constFind(reference.toUpper()); found != kept.cend())
                applyKept(article, *found);
        };
        db::Workspace workspace;
        db::Database database = workspace.openDatabase(working, {true, false, {}});
        db::Recordset articles = database.openTable(QStringLiteral("Articles"));
        articles.setIndex(QStringLiteral("IndexOnReference"));
        PriceListProgress progress{[this](int percent) { setPercent(percent); }, [this](int step) { setStep(step); }};
        // The import is one transaction, committed only once it has come back without an
        // exception.
        db::TransactionGuard transaction(workspace);
        importPriceListReferences(articles, temp(ReferencesFileName), m_config, ConfigFileName, ListDate, progress,
                                  m_keptApplied ? keep : ArticleCompletion());
        transaction.commit();
        articles.close();
        database.close();
        setPercent(0);
        setStep(-1, msg(877));
        return true;
    }
    setStep(11);
    // Puts the starting database into folder 9 when there is none yet; otherwise it does nothing.
    if (!InstallConfigToolDatabase(m_config)) {
        stop(QString(), QString());
        return false;
    }
    setStep(12);
    if (QFile::exists(working) && !QFile::remove(working)) {
        stop(msg(3521) + QLatin1Char(' ') + working, msg(2118));
        return false;
    }
    setStep(13, msg(1797) + QLatin1Char(' ') + DatabaseFileName + QLatin1Char(' ') + msg(3509));
    try {
        db::Workspace::compactDatabase(folder9() + DatabaseFileName, working);
    } catch (const db::Error &error) {
        stop(msg(3397) + QStringLiteral("\n\n") + error.description(), msg(1803));
        return false;
    }
    setStep(14);
    // Nothing is read here: opening the table and choosing its index proves that the copy is
    // usable, and a failure gets its own message before the import starts.
    try {
        db::Workspace workspace;
        db::Database database = workspace.openDatabase(working, {true, false, {}});
        db::Recordset articles = database.openTable(QStringLiteral("Articles"));
        articles.setIndex(QStringLiteral("IndexOnReference"));
    } catch (const db::Error &error) {
        stop(msg(3359) + QStringLiteral("\n\n") + error.description(), msg(5192));
        return false;
    }
    setPercent(0);
    setStep(15, msg(876));
    return true;
}

// Skipped when there is no prices file, as after a run with references only. It returns true in
// either case; failures leave it as exceptions caught in finish().
bool ConfigUpgrade::importPrices()
{
    if (!PricesFileName.isEmpty())
        ListDate = priceListDate(PricesFileName);
    if (!PricesFileName.isEmpty() && QFile::exists(temp(PricesFileName))) {
        db::Workspace workspace;
        db::Database database = workspace.openDatabase(temp(DatabaseFileName), {true, false, {}});
        db::Recordset articles = database.openTable(QStringLiteral("Articles"));
        articles.setIndex(QStringLiteral("IndexOnReference"));
        PriceListProgress progress{[this](int percent) { setPercent(percent); }, [this](int step) { setStep(step); }};
        db::TransactionGuard transaction(workspace);
        importPriceListPrices(articles, temp(PricesFileName), m_config, ConfigFileName, ListDate, progress);
        transaction.commit();
        articles.close();
        database.close();
    }
    setPercent(0);
    setStep(20);
    return true;
}

// Carries the user's own values from the old database into the working copy. The old one is only
// read.
bool ConfigUpgrade::merge(const QString &working, const QString &old)
{
    setStep(-1, msg(5699));
    // The values were already given to the articles as they were added, so only the progress is
    // shown. The full pass below remains for an old database that was not there when
    // buildOrCopyDatabase looked.
    if (m_keptApplied) {
        setStep(21);
        setStep(22);
        setPercent(100);
        waitSeconds(0.2);
        return true;
    }
    db::Workspace workspace;
    db::Database newer, older;
    try {
        newer = workspace.openDatabase(working, {true, false, {}});
        setStep(21);
        older = workspace.openDatabase(old, {true, false, {}});
    } catch (const db::Error &error) {
        stop(msg(3358) + QLatin1Char(' ') + DatabaseFileName + QStringLiteral("\n\n") + msg(1071) + QStringLiteral("\n\n")
                 + error.description(),
             msg(1803));
        return false;
    }
    setStep(22);
    QHash<QString, KeptValues> kept = keptValuesOf(older);
    older.close();
    {
        db::Recordset articles = newer.openTable(QStringLiteral("Articles"));
        articles.setIndex(QStringLiteral("IndexOnReference"));
        const int count = std::max(1, articles.recordCount());
        // The number of articles per percent. 1000 articles give 10 - 1 = 9, so 100 is reached
        // after 900 of them, and the test below holds it there. Small tables would give 0 or less,
        // hence the 1, which also keeps the remainder below from dividing by zero.
        const int step = std::max(1, int(std::lround(double(count) / 100.0 - 1.0)));
        int visited = 0, percent = 0;
        db::TransactionGuard transaction(workspace);
        for (articles.moveFirst(); !articles.eof(); articles.moveNext()) {
            const db::Value reference = articles.value(u"Reference");
            if (!reference.isNull() && !reference.toString().isEmpty()) {
                const auto found = kept.constFind(reference.toString().toUpper());
                if (found != kept.cend()) {
                    articles.edit();
                    applyKept(articles, *found);
                    articles.update();
                }
            }
            if (++visited % step == 0 && percent < 100)
                setPercent(++percent);
        }
        transaction.commit();
    }
    setPercent(100);
    waitSeconds(0.2);
    newer.close();
    return true;
}

// Replaces the tool's database with the working copy. The rename near the end is the only step
// that touches the target, so a failure before it needs nothing but the removal of the .new file.
bool ConfigUpgrade::writeBack()
{
    const QString working = temp(DatabaseFileName);
    const QString target = folder9() + DatabaseFileName;
    const QString beside = target + QStringLiteral(".new");
    // True when a new database was built while an old one exists. Only then are values merged and
    // a backup made; a run with prices only replaces the database without one.
    const bool mergeCase = QFile::exists(target) && !ReferencesFileName.isEmpty() && QFile::exists(temp(ReferencesFileName));
    const QString backup = folder9() + backupNameOf(DatabaseFileName);
    if (mergeCase && !merge(working, target))
        return false;
    setPercent(0);
    // The new database is compacted beside the old one first, then renamed
    // over it: the tool's database is at every moment either the old one or
    // the complete new one, never missing.
    const auto dropBeside = [&beside] {
        try {
            db::removeDatabaseFile(beside);
        } catch (const db::Error &) {
            // Only a leftover: the next run replaces it.
        }
    };
    setStep(mergeCase ? 23 : -1, msg(1663) + QLatin1Char(' ') + DatabaseFileName);
    // Clears what an interrupted run may have left, so that compacting writes to a free name.
    dropBeside();
    try {
        db::Workspace::compactDatabase(working, beside);
    } catch (const db::Error &error) {
        dropBeside();
        stop(msg(3397) + QStringLiteral("\n\n") + error.description(), msg(1803));
        return false;
    }
    if (mergeCase) {
        // The old database is kept under the backup name as a copy: its own
        // name goes to the new one only in the rename below.
        Label3->setText(msg(5782) + QLatin1Char(' ') + DatabaseFileName + QLatin1Char(' ') + msg(5911) + QLatin1Char(' ')
                        + backupNameOf(DatabaseFileName));
        try {
            db::removeDatabaseFile(backup);
        } catch (const db::Error &) {
            dropBeside();
            stop(msg(3264) + QLatin1Char(' ') + backup, msg(2118));
            return false;
        }
        try {
            db::copyDatabaseFile(target, backup);
        } catch (const db::Error &) {
            dropBeside();
            stop(msg(3265) + QLatin1Char(' ') + DatabaseFileName + QLatin1Char(' ') + msg(5911) + QLatin1Char(' ')
                     + backupNameOf(DatabaseFileName),
                 msg(1472));
            return false;
        }
    }
    try {
        putDatabaseInPlace(beside, target);
    } catch (const db::Error &error) {
        dropBeside();
        stop(msg(3397) + QStringLiteral("\n\n") + error.description(), msg(1803));
        return false;
    }
    setStep(24);
    // The result does not matter, since the private folder is deleted with the window.
    QFile::remove(working);
    return true;
}

void setConfigDatabaseRenameForTests(ConfigDatabaseRename rename)
{
    // An empty value brings back the real rename. The hook is shared by the whole program, so it
    // has to be reset after use.
    databaseRename() = std::move(rename);
}

// --- The source dialog -------------------------------------------------------------------------

UpgradeConfig::UpgradeConfig(QWidget *owner) : QDialog(owner), m_config(configToolFilePath(DialogAnswer))
{
    setObjectName(QStringLiteral("UpgradeConfig"));
    setWindowTitle(msg(7200));
    setModal(true);
    Label2 = new QLabel(this);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setAlignment(Qt::AlignCenter);
    QFont bold = Label2->font();
    bold.setBold(true);
    Label2->setFont(bold);
    Label2->setStyleSheet(QStringLiteral("color: palette(highlight)"));
    m_local = new QPushButton(QIcon::fromTheme(QStringLiteral("drive-harddisk")), msg(7198), this);
    m_local->setObjectName(QStringLiteral("SSPanel2"));
    m_internet = new QPushButton(QIcon::fromTheme(QStringLiteral("network-workgroup")), msg(7199), this);
    m_internet->setObjectName(QStringLiteral("SSPanel1"));
    for (QPushButton *panel : {m_local, m_internet}) {
        panel->setIconSize(QSize(32, 32));
        panel->setMinimumHeight(48);
        // Both ways stay closed until check() has read what the tool's file allows.
        panel->setEnabled(false);
        panel->setAutoDefault(false);
    }
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(Label2);
    layout->addWidget(m_local);
    layout->addWidget(m_internet);
    connect(m_local, &QPushButton::clicked, this, &UpgradeConfig::chooseLocal);
    connect(m_internet, &QPushButton::clicked, this, &UpgradeConfig::chooseInternet);
    setFixedWidth(4935 / 15);
    switchOffNewPriceListCheck();
    ConfigFileName = DialogAnswer;
    // Cleared at once, so that closing the window in whatever way leaves an empty answer, which
    // the command takes as cancelled.
    DialogAnswer.clear();
    // check() may call reject(), which can end the dialog only once exec() is running, so it is
    // left to the event loop.
    QTimer::singleShot(0, this, &UpgradeConfig::check);
}

UpgradeConfig::~UpgradeConfig() = default;

QString UpgradeConfig::databaseText() const
{
    return Label2->text();
}

void UpgradeConfig::check()
{
    const QString path = configToolFilePath(ConfigFileName);
    if (path.isEmpty()) {
        showMessage(msg(7194) + WindowsPath + ConfigFileName, MessageIcon::Critical, QString());
        reject();
        return;
    }
    m_config = IniFile(path);
    if (m_config.value(QStringLiteral("INSTALL"), QStringLiteral("program")).trimmed().isEmpty()) {
        showMessage(msg(7195) + WindowsPath + ConfigFileName, MessageIcon::Critical, QString());
        reject();
        return;
    }
    Label2->setText(m_config.value(QStringLiteral("UPGRADE"), QStringLiteral("databasename")).toUpper()
                    + QStringLiteral(".KZB"));
    m_local->setEnabled(isYes(m_config.value(QStringLiteral("UPGRADE"), QStringLiteral("allowlocalupgrade"))));
    m_internet->setEnabled(isYes(m_config.value(QStringLiteral("UPGRADE"), QStringLiteral("allowremoteupgrade"))));
}

void UpgradeConfig::chooseLocal()
{
    // Disabled while the file window is open, so that a second click cannot open another.
    m_local->setEnabled(false);
    const QString references = m_config.value(QStringLiteral("UPGRADE"), QStringLiteral("localfilereferences")).trimmed();
    const QString suffix = m_config.value(QStringLiteral("UPGRADE"), QStringLiteral("localfilesuffix")).trimmed();
    const QString shortName = m_config.value(QStringLiteral("EXCHANGE"), QStringLiteral("shortname")).trimmed();
    const qsizetype dot = references.lastIndexOf(QLatin1Char('.'));
    // A references name without extension: its name followed by anything.
    const QString pattern =
        dot >= 0 ? references.left(dot) + QStringLiteral("*.") + references.mid(dot + 1) : references + QLatin1Char('*');
    FileRequest request;
    request.title = msg(7202) + QLatin1Char(' ') + shortName;
    const QString folder = m_config.value(QStringLiteral("UPGRADE"), QStringLiteral("defaultdirectory")).trimmed();
    request.folder = folder.isEmpty() ? QDir::homePath() : folder;
    QStringList patterns{pattern};
    if (!suffix.isEmpty())
        patterns << QStringLiteral("*.") + suffix.toLower();
    request.filter = msg(7201) + QLatin1Char(' ') + shortName + QStringLiteral(" (") + patterns.join(QLatin1Char(' '))
                     + QLatin1Char(')');
    const std::optional<QString> chosen = prompts().openFileName(request);
    m_local->setEnabled(true);
    // Without a choice the window stays open, and the other source can still be taken.
    if (!chosen || chosen->trimmed().isEmpty())
        return;
    DialogAnswer = *chosen;
    accept();
}

void UpgradeConfig::chooseInternet()
{
    m_internet->setEnabled(false);
    const QString address = m_config.value(QStringLiteral("UPGRADE"), QStringLiteral("remotehttpaddress")).trimmed();
    if (!net::isWebAddress(address)) {
        m_internet->setEnabled(true);
        return;
    }
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    net::TransferOptions options;
    options.timeoutSeconds = kPageSeconds;
    options.maxBytes = 4 << 20;
    // The process number keeps two running programs from writing the same page file.
    const QString page = TempPath + QStringLiteral("upgrade-page-%1.html").arg(QCoreApplication::applicationPid());
    QDir().mkpath(TempPath);
    m_transfer = std::make_unique<net::Transfer>(address, page, options, [this, page, address](const net::TransferResult &result) {
        // Matches the setOverrideCursor above. It comes first, so that it is done for each outcome
        // and before a message is shown.
        QGuiApplication::restoreOverrideCursor();
        m_internet->setEnabled(true);
        if (!result.ok) {
            QFile::remove(page);
            waitSeconds(0.5);
            showMessage(msg(735) + QLatin1Char(' ') + address, MessageIcon::Exclamation, QString());
            return;
        }
        QFile file(page);
        QByteArray html;
        if (file.open(QIODevice::ReadOnly))
            html = file.readAll();
        file.close();
        QFile::remove(page);
        const std::optional<PageListDate> listed = pageListDate(net::pageLinks(html, address));
        if (!listed)
            return; // no usable list on the page
        const QString database = PathTable.value(9) + configToolDatabaseName(m_config);
        // With no database there is nothing to compare, and the upgrade goes on without a
        // question.
        if (QFile::exists(database)) {
            const double last = readLastUpgradeDay(lastUpgradeDateFilePath(ConfigFileName));
            const double pageDay = dayNumber(listed->date);
            // A list no later than the last one needs a Yes. A page date that cannot be read
            // counts as day 0, so it asks even when no .LUD file exists (0 <= 0), and is shown as
            // 30/12/1899.
            if (pageDay <= last) {
                const QString pageText = listed->date.isValid() ? listed->date.toString(QStringLiteral("dd/MM/yyyy"))
                                                                : kDayZero.toString(QStringLiteral("dd/MM/yyyy"));
                const QString lastText = kDayZero.addDays(qint64(last)).toString(QStringLiteral("dd/MM/yyyy"));
                if (showMessage(msg(3972) + QStringLiteral("\n\n") + pageText + QStringLiteral(" - ") + lastText
                                    + QStringLiteral("\n\n") + msg(3973),
                                MessageIcon::Question, msg(583), MessageButtons::YesNo, 2)
                    != MessageAnswer::Yes)
                    return;
            }
        }
        // The page was loaded only for its date and is already deleted; ConfigUpgrade loads it
        // again in its own private folder.
        DialogAnswer = QStringLiteral("INTERNET");
        accept();
    });
}

// --- The command ---------------------------------------------------------------------------------

std::optional<QDate> bracketDate(const QString &fileName)
{
    const qsizetype open = fileName.indexOf(QLatin1Char('['));
    const qsizetype close = fileName.indexOf(QLatin1Char(']'));
    // Exactly eight characters must stand between the brackets: in "REFS[03152024].TXT" they are
    // at 4 and 13, and 4 + 9 = 13.
    if (open < 0 || close != open + 9)
        return std::nullopt;
    const QString digits = fileName.mid(open + 1, 8);
    for (const QChar c : digits)
        if (!c.isDigit())
            return std::nullopt;
    // Order is month, day, year: "03152024" is 15 March 2024. Digits that form no date, such as
    // "02302024", give nothing.
    const QDate date(digits.mid(4, 4).toInt(), digits.left(2).toInt(), digits.mid(2, 2).toInt());
    return date.isValid() ? std::optional<QDate>(date) : std::nullopt;
}

// Replaces the choice only when the user picked the file named in the tool's file itself; another
// file is taken as chosen.
QString newestReferencesFile(const QString &chosenPath, const IniFile &config)
{
    const QString references = config.value(QStringLiteral("UPGRADE"), QStringLiteral("localfilereferences")).trimmed();
    const QString suffix = config.value(QStringLiteral("UPGRADE"), QStringLiteral("localfilesuffix")).trimmed();
    const QFileInfo chosen(chosenPath);
    if (references.isEmpty() || chosen.fileName().trimmed().compare(references, Qt::CaseInsensitive) != 0)
        return chosenPath;
    const QDir folder = chosen.absoluteDir();
    const QStringList listed = folder.entryList({QStringLiteral("*.") + suffix}, QDir::Files, QDir::Name | QDir::IgnoreCase)
                                   .mid(0, 100);
    // A single list of that kind is taken even without a date in its name.
    if (listed.size() == 1)
        return folder.filePath(listed.first());
    QString newest;
    QDate newestDate;
    for (const QString &name : listed) {
        const std::optional<QDate> date = bracketDate(name);
        // Compared as dates, because the names sort by month first: [12312023] comes after
        // [01152024] by name but is the older list. On equal dates the first by name stays.
        if (date && (newest.isEmpty() || *date > newestDate)) {
            newest = name;
            newestDate = *date;
        }
    }
    return newest.isEmpty() ? chosenPath : folder.filePath(newest);
}

namespace {

// The day of the last list applied to the tool, when its last-upgrade file
// can be read (nothing otherwise: no question is asked then).
std::optional<double> lastAppliedDay(const QString &configFileName)
{
    // Unlike readLastUpgradeDay there is no substitute day: a missing or unreadable file gives
    // nothing.
    QFile file(lastUpgradeDateFilePath(configFileName.trimmed()));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    bool ok = false;
    const double day = QString::fromLatin1(file.readLine()).trimmed().toDouble(&ok);
    return ok ? std::optional<double>(std::floor(day)) : std::nullopt;
}

} // namespace

// Runs the two windows one after the other and passes the answers of the first to the second
// through the DialogAnswer globals. They are empty again at each way out, so that a later window
// does not read old answers.
void RunConfigUpgradeCommand(const QString &configFileName, QWidget *owner)
{
    DialogAnswer = configFileName;
    {
        // In a block of its own, so the first window and its transfer are gone before the run
        // opens.
        UpgradeConfig source(owner);
        source.exec();
    }
    const QString answer = DialogAnswer;
    if (answer.isEmpty())
        return;
    if (answer == QLatin1String("INTERNET")) {
        // DialogAnswer keeps "INTERNET" here; ConfigUpgrade treats whatever is not "UPGFROMLOCAL"
        // as an internet run.
        DialogAnswer2 = configFileName;
        DialogAnswer3.clear();
        DialogAnswer4.clear();
    } else {
        const IniFile config(configToolFilePath(configFileName));
        const QFileInfo chosen(newestReferencesFile(answer, config));
        DialogAnswer = QStringLiteral("UPGFROMLOCAL");
        DialogAnswer2 = configFileName.trimmed();
        DialogAnswer3 = chosen.absolutePath() + QLatin1Char('/');
        DialogAnswer4 = chosen.fileName();
        // A list not later than the last one applied is applied again only on request.
        const std::optional<QDate> listed = bracketDate(DialogAnswer4);
        const std::optional<double> last = lastAppliedDay(configFileName);
        // Asks only when both days are known and above 0. A list of 15 March 2024 (45366) after a
        // last day of 45366 asks; a file without a date in brackets is applied without a question.
        if (listed && last && *last > 0 && dayNumber(*listed) > 0 && dayNumber(*listed) <= *last
            && showMessage(msg(540) + QStringLiteral("\n\n") + listed->toString(QStringLiteral("dd/MM/yyyy"))
                               + QStringLiteral(" - ")
                               + kDayZero.addDays(qint64(*last)).toString(QStringLiteral("dd/MM/yyyy"))
                               + QStringLiteral("\n\n") + msg(544),
                           MessageIcon::Question, msg(583), MessageButtons::YesNo, 2)
                   != MessageAnswer::Yes) {
            DialogAnswer.clear();
            DialogAnswer2.clear();
            DialogAnswer3.clear();
            DialogAnswer4.clear();
            return;
        }
    }
    {
        ConfigUpgrade run(owner);
        run.exec();
    }
    DialogAnswer.clear();
    DialogAnswer2.clear();
    DialogAnswer3.clear();
    DialogAnswer4.clear();
}

} // namespace kz
