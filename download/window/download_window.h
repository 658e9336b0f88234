#pragma once
// The main window of KZWeb: the server's catalogue by category on the left,
// the local bases and the chosen ones on the right, the commands between,
// the target folder, the log, the progress bar and the transfer rate.
//
// The window connects two seconds after it loads (or waits for new
// connection settings after a failed connection), reads the catalogue,
// lets the user choose bases, downloads their archives one after the other
// into a private temporary folder and installs each as a new dated article
// database of the target folder.

#include "download/core/catalogue.h"
#include "download/core/connection.h"
#include "download/core/fetch.h"
#include "download/core/install.h"

#include <QElapsedTimer>
#include <QStringList>
#include <QTemporaryDir>
#include <QWidget>

#include <array>
#include <memory>

class QComboBox;
class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QTimer;
class QTreeWidget;
class QTreeWidgetItem;

namespace kz::download {

class DownloadWindow : public QWidget
{
    Q_OBJECT
public:
    explicit DownloadWindow(QWidget *parent = nullptr);
    ~DownloadWindow() override;

    // Appends `text` at the end of the log; callers end their lines themselves.
    void AddLog(const QString &text);
    void addLogLine(const QString &line) { AddLog(line + QStringLiteral("\r\n")); }

    // The names of the last download run, for its report.
    const QStringList &basesNotProcessed() const { return m_notProcessed; }
    const QStringList &basesProcessed() const { return m_processed; }

    // The marker the main program leaves while the download runs.
    static QString markerPath();
    static void deleteMarker();

signals:
    // The program should end (quit command, close box, fatal failure).
    void endRequested();

protected:
    void closeEvent(QCloseEvent *event) override;
    // The add and remove buttons follow the focus of their lists.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    enum Command { Add = 0, Remove = 1, Settings = 2, Download = 3, Quit = 4, ChooseUpdates = 5, Clear = 6,
                   AddAll = 7, Discounts = 8 };

    void load();
    void restart();
    void connectAndLoadCatalogue();
    void loginFailed(const QString &error);
    void readCatalogue();
    void openSecondServerFolder();
    void catalogueReady();
    void fillCatalogueList();
    void listLocalBases();
    void setCommandsEnabled(bool enabled);
    void onCommand(int index);
    void moveRows(QTreeWidget *from, QTreeWidget *to, const std::function<bool(QTreeWidgetItem *)> &which,
                  int icon, bool smallIconByLocalTest);
    void chooseTargetFolder();
    void showTarget();
    QString targetFolder() const;

    void downloadChosenBases();
    void downloadNext();
    void downloadStopped();
    void installDownloaded();
    void endDownloadCommand();

    // The discount file: fetched from the server, merged or not, installed.
    void downloadDiscountFile();
    void installDiscounts(const QString &archive, bool second);
    void endDiscountCommand();

    QTreeWidgetItem *addRow(QTreeWidget *list, const BaseRow &row);
    static BaseRow rowOf(const QTreeWidgetItem *item);
    void setIcons(QTreeWidgetItem *item, int icon, int smallIcon);
    static int smallIconOf(const QTreeWidgetItem *item);

    Connection m_connection;
    Catalogue m_catalogue;
    bool m_restartPending = false;
    bool m_connectOnLoad = true;
    bool m_disclaimerAccepted = false;
    QTimer *m_connectTimer = nullptr;
    // After a list lost the focus its button stays enabled a moment, so that
    // the click that took the focus away still reaches it.
    QTimer *m_addGrace = nullptr;     // the catalogue's add button
    QTimer *m_removeGrace = nullptr;  // the selection's remove button

    QTreeWidget *m_catalogueList = nullptr; // ListView2
    QTreeWidget *m_selectionList = nullptr; // ListView1
    QComboBox *m_categories = nullptr;
    QLabel *m_catalogueTitle = nullptr;
    QLabel *m_selectionTitle = nullptr;
    QLabel *m_count = nullptr;
    QLabel *m_mode = nullptr;
    QLabel *m_target = nullptr;
    QPushButton *m_targetButton = nullptr;
    std::array<QPushButton *, 9> m_commands{};
    QPlainTextEdit *m_log = nullptr;
    QProgressBar *m_progress = nullptr;
    QLabel *m_rate = nullptr;

    // The download run.
    std::unique_ptr<Fetch> m_fetch;
    std::unique_ptr<QTemporaryDir> m_privateTemp;
    QList<LocalVersion> m_localVersions;
    struct Downloaded
    {
        QString archivePath;
        QString localFileName;
        QString baseText;
    };
    QList<Downloaded> m_downloaded;
    QStringList m_notProcessed;
    QStringList m_processed;
    QStringList m_tried;
    int m_rowNumber = 0;
    int m_chosenCount = 0;
    QElapsedTimer m_transferClock;
};

// The disclaimer: true when the user accepted it.
bool askDisclaimer(QWidget *parent);
// The report of a download run, shown modally.
void showDownloadReport(QWidget *parent, const QStringList &notProcessed, const QStringList &processed);

} // namespace kz::download
