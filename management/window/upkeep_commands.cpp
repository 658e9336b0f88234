// Looking after the register from the tools menu: backups (at once, and
// when due as the register closes) and their settings, the flush of the
// quotations the filter hides, the optimisation.
#include "management_window.h"

#include "backup_settings_dialog.h"

#include "management/core/register_upkeep.h"

#include "common/folders.h"
#include "common/message_table.h"
#include "common/pricedb/windows/sheet_export_dialog.h"
#include "common/user_prompts.h"
#include "platform/db/location.h"
#include "platform/db/value.h"
#include "platform/sheet/workbook.h"
#include "platform/sheetview/sheet_view.h"

#include <QApplication>
#include <QEventLoop>
#include <QTimer>
#include <QUrl>

namespace kz::mgt {

namespace {

constexpr int kTheFile = 4121, kBackedUpIn = 7737, kBackupFailed = 9925, kCopyTitle = 1803, kServerFolder = 9924,
              kFlushQuestion = 7748, kContinue = 1711, kFlushTitle = 9919, kFlushSure = 9920, kFlushInUse = 9921,
              kFlushed = 7749, kRepairFailed = 9922, kCompactInUse = 9923, kOptimised = 3740, kNotCompacted = 4258,
              kErrorWord = 2538;

// What a user reads of a location (a server's names are encoded in it).
QString shown(const QString &location)
{
    return db::isServerLocation(location) ? QUrl::fromPercentEncoding(location.toUtf8()) : location;
}

QString nameOf(const QString &location)
{
    const QString plain = shown(location);
    return plain.mid(plain.lastIndexOf(QLatin1Char('/')) + 1);
}

// Waits in a nested event loop instead of sleeping, so the window keeps repainting. User input is
// handled too, which is why backUp() disables some tools before handing this function on.
void waitOneSecond()
{
    QEventLoop loop;
    QTimer::singleShot(1000, &loop, &QEventLoop::quit);
    loop.exec();
}

bool askYesNo(const QString &question, const QString &title)
{
    return showMessage(question, MessageIcon::Question, title, MessageButtons::YesNo, 2) == MessageAnswer::Yes;
}

} // namespace

// Copies the register into the backup folder and returns whether that succeeded. `interactive`
// governs only the success message; failures are shown either way. flush() relies on the result
// before it deletes anything.
bool ManagementWindow::backUp(const QString &location, bool interactive)
{
    const QString folder = backupFolderOf(location, m_settings.backupDirectory);
    // Register and backup folder must be of the same kind, both on a server or both not; a mixed
    // pair is refused before anything is touched.
    if (db::isServerLocation(location) != db::isServerLocation(folder)) {
        showMessage(msg(kServerFolder) + QLatin1Char(' ') + shown(folder), MessageIcon::Exclamation, msg(kCopyTitle));
        return false;
    }
    const char *held[] = {"ID_Fichier", "ID_Help", "ID_Ouvrirbasedegestion"};
    // Remembers each tool's state so that one already disabled before the backup is not enabled by
    // it.
    std::vector<bool> were;
    for (const char *id : held) {
        were.push_back(m_bar.tool(QString::fromLatin1(id))->isEnabled());
        m_bar.tool(QString::fromLatin1(id))->setEnabled(false);
    }
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const QDateTime now = QDateTime::currentDateTime();
    const BackupOutcome outcome = backupRegister(location, folder, now, waitOneSecond);
    QApplication::restoreOverrideCursor();
    for (size_t i = 0; i < std::size(held); ++i)
        m_bar.tool(QString::fromLatin1(held[i]))->setEnabled(were[i]);
    if (!outcome.done) {
        showMessage(msg(kBackupFailed) + QLatin1Char(' ') + nameOf(location) + QStringLiteral(" → ") + shown(outcome.target)
                        + QStringLiteral("\n\n") + outcome.error,
                    MessageIcon::Exclamation, msg(kCopyTitle));
        return false;
    }
    // Set only after a successful copy, so a failed backup does not count as the last one when
    // backUpIfDue() next asks.
    m_settings.lastSaveDate = db::dateSerial(now);
    if (interactive)
        showMessage(msg(kTheFile) + QLatin1Char(' ') + nameOf(location) + QLatin1Char(' ') + msg(kBackedUpIn) + QLatin1Char(' ')
                        + shown(outcome.target),
                    MessageIcon::Information);
    return true;
}

void ManagementWindow::backUpIfDue(const QString &location)
{
    if (backupDue(int(m_settings.backupFrequency), m_settings.lastSaveDate, db::dateSerial(QDateTime::currentDateTime())))
        backUp(location, false);
}

void ManagementWindow::backupNow()
{
    if (!m_register)
        return;
    // The path is copied first because m_currentPath belongs to the open register, and the path is
    // still needed for the backup and for reopening once that is closed.
    const QString path = m_currentPath;
    closeRegister();
    backUp(path, true);
    // Reopened whatever backUp() returned, so a failed copy does not leave the user without a
    // register.
    openRegister(path, false);
}

void ManagementWindow::backupSettings()
{
    if (!m_register)
        return;
    BackupSettingsDialog dialog(m_settings.backupDirectory, int(m_settings.backupFrequency), this);
    dialog.exec();
    // The dialog's own flag decides, not the result of exec(); unless it is set, both settings
    // keep their old values.
    if (!dialog.validated())
        return;
    m_settings.backupDirectory = dialog.folder();
    m_settings.backupFrequency = dialog.frequency();
}

void ManagementWindow::flush()
{
    if (!m_register)
        return;
    // Keys of the records currently loaded, taken before the register is closed. They are the
    // quotations that survive the flush.
    std::vector<double> keep;
    keep.reserve(m_records.size());
    for (const Record &record : m_records)
        keep.push_back(record.virtualNumber);
    int total = 0;
    try {
        m_register->database().readRows(QStringLiteral("SELECT count(*) FROM Quotation"), {},
                                        [&total](const db::RowValues &row) { total = int(row.number(0)); });
    } catch (const db::Error &error) {
        showMessage(error.description(), MessageIcon::Critical);
        return;
    }
    // Number announced in the question: with 120 quotations in the table and 45 loaded, 75 are to
    // go. The final message uses the count returned by flushQuotations() instead.
    const int going = total - int(keep.size());
    if (!askYesNo(msg(kFlushQuestion) + QLatin1Char(' ') + QString::number(going) + QStringLiteral("\n\n") + msg(kContinue),
                  msg(kFlushTitle)))
        return;
    QApplication::beep();
    if (!askYesNo(msg(kFlushSure), msg(kFlushTitle)))
        return;
    // From here on the register is closed, so every way out, including the early returns, has to
    // reopen it.
    const QString path = m_currentPath;
    closeRegister();
    // Nobody else may be working in it, and a copy comes first.
    if (db::databaseInUse(path)) {
        showMessage(msg(kFlushInUse), MessageIcon::Critical, msg(kFlushTitle));
        openRegister(path, false);
        return;
    }
    // Without a backup nothing is deleted.
    if (!backUp(path, false)) {
        openRegister(path, false);
        return;
    }
    try {
        // A separate opening of the register that lives only inside this block; it is destroyed
        // before openRegister() below, also when an error is thrown.
        reg::ManagementRegister target(path);
        const int gone = flushQuotations(target.workspace(), target.database(), keep);
        showMessage(msg(kFlushed) + QLatin1Char(' ') + QString::number(gone), MessageIcon::Information, msg(kFlushTitle));
    } catch (const db::Error &error) {
        showMessage(error.description(), MessageIcon::Critical, msg(kFlushTitle));
    }
    openRegister(path, false);
}

void ManagementWindow::optimise()
{
    if (!m_register)
        return;
    try {
        // Runs while the register is still open, as it needs its workspace and database. If it
        // fails, the method stops with the register still open and nothing compacted.
        repairDanglingNumbers(m_register->workspace(), m_register->database());
    } catch (const db::Error &error) {
        showMessage(msg(kRepairFailed) + QStringLiteral("\n\n") + error.description(), MessageIcon::Critical);
        return;
    }
    const QString path = m_currentPath;
    closeRegister();
    // Checked after closeRegister(), so that this window's own use of the register is over by
    // then.
    if (db::databaseInUse(path)) {
        showMessage(msg(kCompactInUse), MessageIcon::Critical);
    } else {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        try {
            const QString kept = compactRegister(path, QDateTime::currentDateTime());
            // Restored here and in the handler, before each message, so that the message box does
            // not appear under a wait cursor.
            QApplication::restoreOverrideCursor();
            showMessage(msg(kOptimised) + QLatin1Char(' ') + shown(path) + QStringLiteral("\n\n") + shown(kept),
                        MessageIcon::Information);
        } catch (const db::Error &error) {
            QApplication::restoreOverrideCursor();
            showMessage(msg(kNotCompacted) + QStringLiteral("\n\n") + msg(kErrorWord) + QLatin1Char(' ') + error.description(),
                        MessageIcon::Critical);
        }
    }
    // Shared by all three outcomes: in use, compacted, or failed.
    openRegister(path, false);
}

// --- The grid of the tab in front, as a workbook ready to print ---------------------------

QString ManagementWindow::exportGrid()
{
    if (!m_register)
        return {};
    // currentIndex() is -1 when no tab is current; the first grid is then taken.
    const int tab = std::max(0, m_tabs->currentIndex());
    sheet::Workbook &book = *m_books[size_t(tab)];
    sheet::SheetView &grid = *m_grids[size_t(tab)];
    constexpr int kSheet = 1;
    // At least one row and one column, so the areas below stay valid for an empty sheet.
    const int lastRow = std::max(1, book.maxRow(kSheet)), lastColumn = std::max(1, book.maxColumn(kSheet));
    // Draws a closing line under the last row. This changes the workbook the grid itself displays,
    // not a copy, hence the refresh() further down.
    book.changeFormat(kSheet, {lastRow, 1, lastRow, lastColumn}, [](sheet::CellFormat &f) { f.bottom.style = 1; });
    sheet::PageSetup page = book.pageSetup(kSheet);
    page.footer = QStringLiteral("Vazuziv V6") + QString(20, QLatin1Char(' ')) + QStringLiteral("&P/&N");
    // In headers "&" starts a code such as the &P and &N of the footer, so a literal one must be
    // doubled: "R&D" becomes "R&&D".
    page.header = QString(m_currentPath).replace(QLatin1Char('&'), QStringLiteral("&&"));
    page.leftMargin = page.rightMargin = 0.35;
    page.topMargin = page.bottomMargin = 0.5;
    page.headerMargin = page.footerMargin = 0.3;
    page.gridLines = false;
    page.zeroValues = false;
    page.landscape = true;
    page.fitToPages = true;
    // One page wide and up to 1000 high: the width sets the scale, while long lists run on over as
    // many pages as they need.
    page.fitWidth = 1;
    page.fitHeight = 1000;
    page.printAreas = {sheet::Area{1, 1, lastRow, lastColumn}};
    // Repeats row 1 at the top of every printed page.
    page.titleFirstRow = page.titleLastRow = 1;
    book.setPageSetup(kSheet, page);
    grid.refresh();
    // An .xlsx workbook, whatever its old name says.
    const QString path = TempPath + QStringLiteral("KZTempManage.XLS");
    if (!openWorkbookInSpreadsheetProgram(book, path, true))
        return {};
    grid.setFocus();
    return path;
}

} // namespace kz::mgt
