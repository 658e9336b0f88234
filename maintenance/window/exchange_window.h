#pragma once
// The exchange window XLData: an article or group exchange workbook shown in
// a sheet the user corrects in place (or opens in the spreadsheet program),
// and its transfer into a new or an existing database, ".KZB" for an article
// sheet, ".GRP" for a group sheet. Every row's outcome shows in the sheet's
// status column; while a transfer runs the transfer button is its stop
// button, and closing the window asks for the stop first.

#include "platform/sheet/workbook.h"

#include <QDialog>
#include <QString>

class QLabel;
class QPushButton;
class QTimer;

namespace kz {
namespace sheet {
class SheetView;
}
}

namespace kz::maint {

enum class SheetKind { None = 0, Groups = 1, Articles = 2 };

// The target chosen last, offered again by the next save dialog for the
// rest of the run.
QString &TargetDatabasePath();

class ExchangeWindow : public QDialog
{
    Q_OBJECT
public:
    // `workbookPath`: the workbook the user chose; it is loaded 250 ms after
    // the window opened.
    explicit ExchangeWindow(const QString &workbookPath, QWidget *parent = nullptr);
    ~ExchangeWindow() override;

    SheetKind sheetKind() const { return m_kind; }
    bool transferRunning() const { return m_running; }
    sheet::Workbook &workbook() { return m_book; }
    sheet::SheetView &grid() { return *m_grid; }
    QPushButton &transferButton() { return *m_transfer; }
    QPushButton &closeButton() { return *m_close; }
    QPushButton &spreadsheetButton() { return *m_spreadsheet; }

protected:
    void closeEvent(QCloseEvent *event) override;
    void reject() override;

private:
    void loadWorkbook();
    void transferClicked();
    void transferArticles();
    void transferGroups();
    // After a transfer: the new database renamed over its target, or the
    // failure said and the temporary one removed. False when it failed.
    bool installTransferred(bool opened, int notOpened, const QString &temporary, const QString &target);
    void openInSpreadsheetProgram();
    // The target path from the save dialog, checked; empty when the user
    // gave up or may not write there.
    QString chooseTarget(bool articles);
    void setRunning(bool running);
    void finishClose();

    QString m_path;
    sheet::Workbook m_book;
    sheet::SheetView *m_grid = nullptr;
    QPushButton *m_transfer = nullptr;
    QPushButton *m_close = nullptr;
    QPushButton *m_spreadsheet = nullptr;
    QLabel *m_progress = nullptr;
    QTimer *m_timer = nullptr;
    SheetKind m_kind = SheetKind::None;
    bool m_running = false;
    bool m_stopRequested = false;
    bool m_closeAfterTransfer = false;

    friend class WindowObserver;
};

} // namespace kz::maint
