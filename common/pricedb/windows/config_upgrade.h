#pragma once
// The price-list upgrade of an external configuration tool's article
// database (the tool described by a "KZV-*.INI" file of the Windows folder,
// its database "<databasename>.kzb" in database folder 9):
// - UpgradeConfig, the source dialog: the tool's upgrade page or files on a
//   disk;
// - ConfigUpgrade, the window of one run: the list's files taken from the
//   disk or downloaded (the page's pieces joined and unpacked), the database
//   rebuilt from the references file (the user's own values of the old
//   articles carried over) or its prices refreshed, written back beside the
//   old one and renamed into place, and the date of the list applied written
//   to the tool's last-upgrade file ".LUD";
// - the command of the bar's upgrade entries that chains them.
// Every file of a run lives in a private folder of the TEMP folder.

#include "common/ini_file.h"
#include "platform/net/transfer.h"

#include <QDate>
#include <QDialog>
#include <QString>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QProgressBar;
class QPushButton;
class QTemporaryDir;

namespace kz {

// The attempt counter of the new-list check: 10 and above end the checks
// until a configuration tool arms them again (a failed run sets it so).
extern int ConfigurationGlobalCountCheck;
// True while an upgrade window is open.
extern bool ConfigurationToolIsShown;

// The path of a tool's description file of the Windows folder (the name
// compared without regard to case); empty when there is none.
QString configToolFilePath(const QString &configFileName);
// A file name the description file gives: its last part only (what follows
// the last "/" or "\\"), empty for "." and "..".
QString configToolFileName(const QString &name);
// The tool's database "<databasename>.kzb" of folder 9.
QString configToolDatabaseName(const IniFile &config);
// The last-upgrade file of a tool: folder 9 + the configuration file name
// without its last four characters + ".LUD".
QString lastUpgradeDateFilePath(const QString &configFileName);
// The day number (days from 30 December 1899) in a last-upgrade file: 0 when
// the file is missing, 1 January 2000 when it cannot be read or converted.
double readLastUpgradeDay(const QString &path);
// The date a list's marker link on an upgrade page carries: the 8 characters
// (MMDDYYYY) that start 11 characters after "kzpricelist" in the first link
// whose address contains "pricelist". Nothing when no link has it or the
// token is not 8 characters long; an invalid date gives day 0 (`valid` false).
struct PageListDate
{
    QDate date;     // invalid: day 0
};
std::optional<PageListDate> pageListDate(const QStringList &links);
double dayNumber(const QDate &date); // 0 for an invalid date

// Puts the tool's initial database ([INIDATABASE] pathandfile) into folder 9
// when its database is not there yet. False after a message said why.
bool InstallConfigToolDatabase(const IniFile &config);

// The window of one upgrade run. Inputs in the shared texts: DialogAnswer
// "UPGFROMLOCAL" (else an internet run), DialogAnswer2 the configuration
// file name, DialogAnswer3 the folder and DialogAnswer4 the name of the
// chosen file of a local run. Closes itself at the end; a failure says so in
// one message.
class ConfigUpgrade : public QDialog
{
    Q_OBJECT

public:
    explicit ConfigUpgrade(QWidget *owner = nullptr);
    ~ConfigUpgrade() override;

    // Whether the run ended with the tool's database written back.
    bool succeeded() const { return m_succeeded; }
    // Seconds the download watchdog waits before it asks (360: six minutes).
    static int &watchdogSeconds();
    // A minute of the download watchdog (its timer's tick; tests call it
    // directly): after six of them, counted over the whole run, the user is
    // asked whether to go on waiting.
    void watchdog();
    // Whether a piece of the page is being loaded.
    bool loading() const;

protected:
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void run();
    bool prepare();
    bool copyLocalFiles();
    void startInternet();
    void pageLoaded(const net::TransferResult &result);
    void loadPiece();
    void pieceLoaded(const net::TransferResult &result);
    QString decodePiece();
    QString pageTextPath() const;
    void pieceFailed(const QString &error);
    void joinAndUnpack();
    void finish();
    bool buildOrCopyDatabase();
    bool importPrices();
    bool writeBack();
    bool merge(const QString &working, const QString &old);
    void stop(const QString &text, const QString &title, bool endChecks = true, bool warning = false);
    void end();
    void setStep(int step, const QString &text = {});
    void setPercent(int percent);
    QString temp(const QString &name) const;
    void setStepFailed(const QString &text);

    IniFile m_config;
    QString ConfigFileName;
    QString ReferencesFileName;
    QString PricesFileName;
    QString ChosenFileName;
    QString SourceFolder;
    bool ReferencesFound = false;
    QString UpgradePageAddress;
    QString DatabaseFileName;
    QDate ListDate;
    bool m_local = false;
    int m_pass = 1;
    QStringList m_pieces;
    int m_piece = 0;
    // The file part of the piece's address: its text is kept under it.
    QString m_piecePart;
    bool m_retried = false;
    int DownloadTicks = 0;
    bool m_succeeded = false;
    bool m_running = false;
    // The old articles' own values were given to the new ones as they were added.
    bool m_keptApplied = false;
    std::unique_ptr<QTemporaryDir> m_private;
    std::unique_ptr<net::Transfer> m_transfer;
    QTimer m_watchdog;

    QLabel *Label1 = nullptr;
    QLabel *Label2 = nullptr;
    QLabel *Label3 = nullptr;
    QProgressBar *ProgressBar1 = nullptr;
    QProgressBar *ProgressBar2 = nullptr;
};

// The source dialog: DialogAnswer holds the configuration file name on entry
// and "INTERNET", the chosen file's full path or nothing on return.
class UpgradeConfig : public QDialog
{
    Q_OBJECT

public:
    explicit UpgradeConfig(QWidget *owner = nullptr);
    ~UpgradeConfig() override;
    QPushButton &localChoice() { return *m_local; }
    QPushButton &internetChoice() { return *m_internet; }
    QString databaseText() const;

private:
    void check();
    void chooseLocal();
    void chooseInternet();
    void pageLoaded(const net::TransferResult &result);

    IniFile m_config;
    QString ConfigFileName;
    QLabel *Label2 = nullptr;
    QPushButton *m_local = nullptr;
    QPushButton *m_internet = nullptr;
    std::unique_ptr<net::Transfer> m_transfer;
};

// The date a list file's name carries: "[MMDDYYYY]" (the first "]" nine
// characters after the first "["); nothing when it has none or it is no date.
std::optional<QDate> bracketDate(const QString &fileName);
// The file a local upgrade takes for the chosen one: when the user chose the
// tool's references file by its configured name, the newest dated file of
// its suffix in that folder (the only file of the suffix when there is one);
// the chosen file otherwise.
QString newestReferencesFile(const QString &chosenPath, const IniFile &config);

// The bar's upgrade entry of the tool whose description file is
// `configFileName`: the source dialog, then the run.
void RunConfigUpgradeCommand(const QString &configFileName, QWidget *owner);

// The rename that puts the rebuilt database in place of the tool's (the
// database layer's renameDatabaseFile, which throws kz::db::Error when it
// cannot); tests put a failing one in its place. Empty: the layer's.
using ConfigDatabaseRename = std::function<void(const QString &source, const QString &target)>;
void setConfigDatabaseRenameForTests(ConfigDatabaseRename rename);

} // namespace kz
