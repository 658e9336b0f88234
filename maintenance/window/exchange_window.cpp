/*
 * Loads an exchange workbook into an editable sheet, recognises it as an article or group sheet by
 * its title, and transfers its rows into a database. Loading waits for a timer, and until it has
 * set m_kind the transfer button does nothing. A transfer runs inside the button's click, with a
 * new database built under a temporary name, and WindowObserver processes events meanwhile. Those
 * events may re-enter the click, close and reject handlers, which then only raise m_stopRequested
 * and, for closing, m_closeAfterTransfer. The close asked for is carried out when the outer click
 * handler ends.
 */
#include "exchange_window.h"

#include "maintenance/core/article_sheet_transfer.h"
#include "maintenance/core/group_sheet_transfer.h"
#include "maintenance/core/transfer_target.h"

#include "common/databases/price_databases.h"
#include "common/folders.h"
#include "common/message_table.h"
#include "common/pricedb/exchange_sheet_layout.h"
#include "common/pricedb/windows/chooser_dialogs.h"
#include "common/spreadsheet_program.h"
#include "common/user_prompts.h"
#include "platform/db/location.h"
#include "platform/sheetview/sheet_view.h"

#include <QApplication>
#include <QCloseEvent>
#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

namespace kz::maint {

// Function-local, so it starts empty and lives as long as the program. The reference lets
// chooseTarget both read and replace it, and article and group transfers share the one path.
QString &TargetDatabasePath()
{
    static QString path;
    return path;
}

// The window's side of a running transfer: the row reached, the user's
// events let run now and then, the stop asked.
class WindowObserver : public TransferObserver
{
public:
    WindowObserver(ExchangeWindow &window, bool showProgress) : m_window(window), m_showProgress(showProgress)
    {
        m_clock.start();
    }
    void rowReached(int row, int lastRow) override
    {
        m_row = row;
        m_last = lastRow;
        // The events run about twenty times a second: often enough for the
        // stop button, seldom enough not to slow a long sheet.
        if (m_clock.elapsed() < 50 && row > exchange::kFirstDataRow)
            return;
        m_clock.restart();
        // Row 5 is the first data row, so 4 is taken off both numbers: row 5 of a sheet ending at
        // row 7 shows 1/3.
        if (m_showProgress)
            m_window.m_progress->setText(QStringLiteral("%1/%2").arg(row - 4).arg(lastRow - 4));
        m_window.m_grid->setActiveCell(row, m_showProgress ? exchange::article::kStatus : exchange::group::kNormalLine);
        m_window.m_grid->showActiveCell();
        QApplication::processEvents();
    }
    // Shares the clock with rowReached: whichever is called first after 50 ms processes the
    // events, and a stop click handled here has set the flag before it is returned.
    bool stopRequested() override
    {
        // A click waiting in the queue is seen after the row it came during.
        if (m_clock.elapsed() >= 50) {
            m_clock.restart();
            QApplication::processEvents();
        }
        return m_window.m_stopRequested;
    }

private:
    ExchangeWindow &m_window;
    bool m_showProgress;
    QElapsedTimer m_clock;
    int m_row = 0, m_last = 0;
};

namespace {

// Sizes are written in twips and divided as integers: the least width 8000 gives 533 pixels, the
// least height 4000 gives 266.
constexpr int kTwipsPerPixel = 15;

// The kinds of a new article database, in list order.
struct ArticleKindChoice
{
    int message;
    bool header;
    bool extended;
};
// The position matters: the dialog's list is built in this order and the row chosen there indexes
// this array directly.
constexpr ArticleKindChoice kArticleKinds[] = {
    {1893, false, false}, {1892, false, false}, {7251, true, false}, {7252, false, true}, {7253, true, true}};

// Widens columns first..last of the first sheet to the longest text of the
// data rows (in characters, at most 60); a column is never made narrower.
void fitColumns(sheet::Workbook &book, int first, int last)
{
    const int lastRow = book.lastRow(1);
    for (int column = first; column <= last; ++column) {
        qsizetype longest = 0;
        for (int row = exchange::kFirstDataRow; row <= lastRow; ++row)
            longest = std::max(longest, book.text(1, row, column).size());
        // Two characters of margin: a longest text of 10 asks for 12, one of 70 is held at 60. A
        // column with no text in its data rows keeps its width.
        const double wanted = std::min<double>(60, double(longest) + 2);
        if (longest > 0 && wanted > book.columnWidth(1, column))
            book.setColumnWidth(1, column, column, wanted);
    }
}

} // namespace

// Builds the controls and sizes the window to the screen's free area, then leaves reading the
// workbook to a single-shot timer, so that the window is up before a failed load has to close it.
ExchangeWindow::ExchangeWindow(const QString &workbookPath, QWidget *parent) : QDialog(parent), m_path(workbookPath)
{
    setObjectName(QStringLiteral("XLData"));
    setWindowTitle(msg(1762));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    setSizeGripEnabled(true);
    setMinimumSize(8000 / kTwipsPerPixel, 4000 / kTwipsPerPixel);
    auto *box = new QVBoxLayout(this);
    m_grid = new sheet::SheetView;
    m_grid->setObjectName(QStringLiteral("F1Book1"));
    box->addWidget(m_grid, 1);
    auto *row = new QHBoxLayout;
    m_transfer = new QPushButton(msg(190));
    m_transfer->setObjectName(QStringLiteral("Command1"));
    m_close = new QPushButton(msg(374));
    m_close->setObjectName(QStringLiteral("Command2"));
    m_spreadsheet = new QPushButton(msg(243));
    m_spreadsheet->setObjectName(QStringLiteral("Command3"));
    m_spreadsheet->setEnabled(false);
    m_progress = new QLabel;
    m_progress->setObjectName(QStringLiteral("SSPanel1"));
    m_progress->setFrameShape(QFrame::Panel);
    m_progress->setFrameShadow(QFrame::Sunken);
    m_progress->setMinimumWidth(120);
    m_progress->setAlignment(Qt::AlignCenter);
    m_progress->hide();
    row->addWidget(m_transfer);
    row->addWidget(m_progress);
    row->addStretch();
    row->addWidget(m_spreadsheet);
    row->addStretch();
    row->addWidget(m_close);
    box->addLayout(row);
    const QScreen *screen = QApplication::primaryScreen();
    const QRect area = screen ? screen->availableGeometry() : QRect(0, 0, 1280, 1024);
    resize(std::max(minimumWidth(), area.width() - 200 / kTwipsPerPixel),
           std::max(minimumHeight(), area.height() - 1000 / kTwipsPerPixel));
    move(area.left() + 100 / kTwipsPerPixel, area.top() + 500 / kTwipsPerPixel);
    connect(m_transfer, &QPushButton::clicked, this, [this] { transferClicked(); });
    connect(m_close, &QPushButton::clicked, this, [this] { close(); });
    connect(m_spreadsheet, &QPushButton::clicked, this, [this] { openInSpreadsheetProgram(); });
    m_timer = new QTimer(this);
    m_timer->setSingleShot(true);
    m_timer->setInterval(250);
    connect(m_timer, &QTimer::timeout, this, [this] { loadWorkbook(); });
    m_timer->start();
}

// m_book is a member and is destroyed before the QDialog base deletes its child widgets, so the
// view must let go of the workbook here or it would outlive what it points to.
ExchangeWindow::~ExchangeWindow()
{
    m_grid->setWorkbook(nullptr);
}

// Runs once, from the timer. A workbook that can't be read, has no sheet or bears no known title
// is reported and closes the window, with m_kind left at None.
void ExchangeWindow::loadWorkbook()
{
    QApplication::processEvents();
    if (m_book.read(m_path) != sheet::SheetError::None || m_book.sheetCount() < 1) {
        showMessage(msg(3458) + QLatin1Char(' ') + m_path + QStringLiteral("\r\n\r\n") + msg(3209),
                    MessageIcon::Critical);
        QDialog::reject();
        return;
    }
    // The title as typed, in upper case: a trailing blank makes it no title.
    const QString title = m_book.text(1, exchange::kTitleRow, 1).toUpper();
    if (title == QLatin1String("ARTICLES"))
        m_kind = SheetKind::Articles;
    else if (title == QLatin1String("GROUPS") || title == QLatin1String("GROUPES"))
        m_kind = SheetKind::Groups;
    else {
        showMessage(msg(2936), MessageIcon::Critical);
        QDialog::reject();
        return;
    }
    m_book.setCurrentSheet(1);
    m_grid->setWorkbook(&m_book);
    sheet::SheetDisplay display = m_grid->display();
    display.sheetTabs = m_book.sheetCount() > 1;
    m_grid->setDisplay(display);
    m_grid->setSheet(1);
    m_grid->setActiveCell(exchange::kFirstDataRow, 1);
    m_grid->showActiveCell();
    m_spreadsheet->setEnabled(true);
    m_grid->setFocus();
}

// Switches the window between correcting and transferring. Editing and deleting are off during a
// run because the observer lets the user's events through, and the rows could otherwise change
// while they are being read. Ending a run returns to the first data row and refreshes the sheet.
void ExchangeWindow::setRunning(bool running)
{
    m_running = running;
    m_transfer->setText(msg(running ? 429 : 190));
    m_spreadsheet->setEnabled(!running);
    sheet::SheetInteraction interaction = m_grid->interaction();
    interaction.inCellEditing = !running;
    interaction.deleting = !running;
    m_grid->setInteraction(interaction);
    if (!running) {
        m_book.setCurrentSheet(1);
        m_grid->setSheet(1);
        m_grid->setActiveCell(exchange::kFirstDataRow, 1);
        m_grid->showActiveCell();
        m_grid->refresh();
    }
    QApplication::processEvents();
}

// Doubles as the stop: a click during a run arrives through the observer's events, nested inside
// the first call, and only sets the flag.
void ExchangeWindow::transferClicked()
{
    if (m_running) {
        m_stopRequested = true;
        return;
    }
    if (m_grid->isEditing())
        m_grid->endEdit();
    if (m_kind == SheetKind::Articles)
        transferArticles();
    else if (m_kind == SheetKind::Groups)
        transferGroups();
    // A close put off during the run is done here, once the transfer functions have returned and
    // no longer use the window.
    if (m_closeAfterTransfer)
        finishClose();
}

// Returns an empty path for a cancelled dialog, a blank name, a failed folder check or no right to
// write, so callers need just one test.
QString ExchangeWindow::chooseTarget(bool articles)
{
    const QString extension = articles ? QStringLiteral(".KZB") : QStringLiteral(".GRP");
    FileRequest request;
    request.title = msg(articles ? 1870 : 1873);
    request.filter = msg(articles ? 1242 : 1256);
    const QString last = TargetDatabasePath();
    if (!last.isEmpty()) {
        request.folder = folderOfLocation(last);
        request.fileName = nameOfLocation(last);
    }
    const std::optional<QString> chosen = prompts().saveFileName(request);
    if (!chosen || chosen->trimmed().isEmpty())
        return {};
    QString path = chosen->trimmed();
    if (!CheckFolderValidity(path, extension))
        return {};
    // Remembered before the right to write is checked, so a refused target is offered again next
    // time.
    TargetDatabasePath() = path;
    if (!mayWriteDatabases(path, articles ? DatabaseKind::Articles : DatabaseKind::Groups)) {
        showMessage(msg(articles ? 6884 : 6886) + QStringLiteral("\n\n") + msg(1737), MessageIcon::Exclamation,
                    msg(4320));
        return {};
    }
    return path;
}

// Three ways lead on: no database at the target makes a new one, Yes replaces the old one after a
// second confirmation, No adds to it. No database is created or removed here until the kind dialog
// has been accepted.
void ExchangeWindow::transferArticles()
{
    const QString target = chooseTarget(true);
    if (target.isEmpty())
        return;
    bool append = false;
    if (db::databaseExists(target)) {
        const MessageAnswer answer = showMessage(msg(6957) + QStringLiteral("\n\n") + msg(6111),
                                                 MessageIcon::Question, QString(), MessageButtons::YesNoCancel, 3);
        if (answer == MessageAnswer::Cancel)
            return;
        if (answer == MessageAnswer::Yes) {
            if (showMessage(msg(1701), MessageIcon::Critical, QString(), MessageButtons::YesNo, 2)
                != MessageAnswer::Yes)
                return;
        } else {
            append = true;
        }
    }
    ArticleTransfer transfer;
    transfer.targetPath = target;
    QString temporary;
    if (!append) {
        QList<int> kinds;
        for (const ArticleKindChoice &kind : kArticleKinds)
            kinds << kind.message;
        AnyDatafile dialog(this, kinds, 1, true);
        dialog.move(geometry().center() - dialog.rect().center());
        if (dialog.exec() != QDialog::Accepted || dialog.kinds().currentRow() < 0)
            return;
        const ArticleKindChoice &choice = kArticleKinds[dialog.kinds().currentRow()];
        ArticleDatabaseKind kind;
        // Message 1893, the first kind, is the one without a forced selling price; the other four
        // have it.
        kind.forcedSellingPrice = choice.message != 1893;
        kind.withHeader = choice.header;
        kind.extended = choice.extended;
        // Built beside the target and renamed into place at the end: until
        // then the old database stays whole.
        temporary = temporaryLocationBeside(target);
        db::removeDatabase(temporary);
        bool failed = false;
        CreateArticleDatabase(folderOfLocation(temporary), nameOfLocation(temporary), failed, true, kind);
        if (failed) {
            db::removeDatabase(temporary);
            return;
        }
        transfer.targetPath = temporary;
        transfer.newDatabase = true;
        transfer.createdExtended = kind.extended;
        transfer.buildFamilyTable = dialog.familyTableChosen();
    }
    // Cleared before setRunning, which processes events at its end: a stop or close arriving there
    // must not be wiped.
    m_stopRequested = false;
    m_progress->show();
    setRunning(true);
    WindowObserver observer(*this, true);
    const TransferOutcome outcome = transferArticleSheet(m_book, transfer, observer);
    fitColumns(m_book, exchange::article::kStatus, exchange::article::kStatus);
    m_progress->hide();
    setRunning(false);
    // Only outcome.opened decides: a transfer that was stopped or had refused rows is installed
    // too, with the rows written so far.
    if (!installTransferred(outcome.opened, 3356, temporary, target))
        return;
    QString text = msg(3833) + QLatin1Char('\n');
    if (outcome.refusedRows)
        text += QLatin1Char('\n') + msg(7136);
    showMessage(text, outcome.refusedRows ? MessageIcon::Critical : MessageIcon::Information);
}

// An empty temporary means that rows were added to an existing database; there is then nothing to
// rename, and success means just that it opened.
bool ExchangeWindow::installTransferred(bool opened, int notOpened, const QString &temporary, const QString &target)
{
    // A new database goes into place only once the transfer has run; one that
    // could not be opened goes, and the target stays as it was.
    if (!opened) {
        showMessage(msg(notOpened), MessageIcon::Critical);
        if (!temporary.isEmpty())
            db::removeDatabase(temporary);
        return false;
    }
    if (!temporary.isEmpty() && !installNewDatabase(temporary, target)) {
        showMessage(msg(3429) + QLatin1Char(' ') + target, MessageIcon::Critical);
        return false;
    }
    return true;
}

// Works like transferArticles with fewer questions: replacing needs a single confirmation, no kind
// is asked and no counter is shown. When no row is refused it ends without a message.
void ExchangeWindow::transferGroups()
{
    const QString target = chooseTarget(false);
    if (target.isEmpty())
        return;
    bool append = false;
    if (db::databaseExists(target)) {
        append = showMessage(msg(6957) + QStringLiteral("\n\n") + msg(6111), MessageIcon::Question, QString(),
                             MessageButtons::YesNo, 1)
                 == MessageAnswer::No;
    }
    GroupTransfer transfer;
    transfer.targetPath = target;
    // targetName keeps the chosen path even when targetPath is turned to the temporary database
    // below.
    transfer.targetName = target;
    transfer.appendToExisting = append;
    QString temporary;
    if (!append) {
        temporary = temporaryLocationBeside(target);
        db::removeDatabase(temporary);
        bool failed = false;
        CreateGroupDatabase(folderOfLocation(temporary), nameOfLocation(temporary), failed, true, false);
        if (failed) {
            db::removeDatabase(temporary);
            return;
        }
        transfer.targetPath = temporary;
        transfer.newDatabase = true;
    }
    m_stopRequested = false;
    setRunning(true);
    WindowObserver observer(*this, false);
    const TransferOutcome outcome = transferGroupSheet(m_book, transfer, observer);
    fitColumns(m_book, exchange::group::kReference, exchange::group::kStatus);
    setRunning(false);
    if (!installTransferred(outcome.opened, 3357, temporary, target))
        return;
    if (outcome.refusedRows)
        showMessage(msg(2063), MessageIcon::Exclamation, msg(2544));
}

// Hands the workbook over as a file in the temporary folder, under the same name each time. An
// open edit is ended first.
void ExchangeWindow::openInSpreadsheetProgram()
{
    if (m_grid->isEditing())
        m_grid->endEdit();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    openWorkbookInSpreadsheetProgram(m_book, TempPath + QStringLiteral("KZXLXPORT.XLS"), true);
    QApplication::restoreOverrideCursor();
}

void ExchangeWindow::finishClose()
{
    m_closeAfterTransfer = false;
    QDialog::reject();
}

void ExchangeWindow::closeEvent(QCloseEvent *event)
{
    if (m_running) {
        // Closing during a transfer asks for the stop; the window closes
        // once the row under way is done.
        m_stopRequested = true;
        m_closeAfterTransfer = true;
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

// Escape reaches a QDialog here without a close event, so the test made in closeEvent is needed
// again, or Escape would hide the window with the transfer still running.
void ExchangeWindow::reject()
{
    if (m_running) {
        m_stopRequested = true;
        m_closeAfterTransfer = true;
        return;
    }
    QDialog::reject();
}

} // namespace kz::maint
