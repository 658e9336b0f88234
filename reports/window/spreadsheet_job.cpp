/*
 * Fits a copied report to its printed page and runs a spreadsheet job step by step under a small
 * window. The page set-up is laid over the copy's own and takes its scale from the zoom
 * computation, which measures columns and rows in the copy but looks for page separators in the
 * report, so both must keep the same row numbers. The window starts its steps from a one-shot
 * timer. A cancel only sets a flag that the loop reads between steps, so a step in progress runs
 * to its end.
 */
#include "spreadsheet_job.h"

#include "reports/engine/pagination.h"

#include "common/message_table.h"
#include "platform/sheet/workbook.h"
#include "platform/sheetview/print_layout.h"
#include "platform/sheetview/sheet_geometry.h"

#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QProgressBar>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace kz::report {

namespace {

constexpr int kSheet = 1;
// Hidden rows count towards this limit too, although their height is not added.
constexpr int kRowsLookedAt = 250;
// Column and row sizes come in twips, paper in points and margins in inches; all are compared in
// millimetres.
constexpr double kMillimetresPerInch = 25.4, kPointsPerInch = 72;
constexpr int kTitle = 2728, kPrintLabel = 3534, kExportLabel = 2721, kCancelLabel = 149, kCanceling = 1028;

double pointsToMillimetres(double points)
{
    // A column of 2,880 twips is 144 points, so 144 / 72 x 25.4 = 50.8 mm.
    return points / kPointsPerInch * kMillimetresPerInch;
}

// Halves to even, as the scale has always been rounded.
int roundedZoom(double value)
{
    // nearbyint follows the current rounding mode, by default to even: 92.5 gives 92 and 93.5
    // gives 94.
    return int(std::nearbyint(value));
}

} // namespace

int spreadsheetZoom(const sheet::Workbook &copy, const sheet::Workbook &report, const SpreadsheetPrint &print)
{
    const sheet::PageSetup &page = print.report;
    const QSizeF paper = sheet::paperSize(page.paper);
    // The paper size is given upright, so landscape exchanges its two sides.
    const double paperWidth = pointsToMillimetres(page.landscape ? paper.height() : paper.width());
    const double paperHeight = pointsToMillimetres(page.landscape ? paper.width() : paper.height());

    double width = 0;
    // At least one column is measured, even when the area names none.
    for (int column = 1; column <= std::max(1, print.areaColumns); ++column)
        width += sheet::columnWidthTwips(copy, kSheet, column) / double(sheet::kTwipsPerPoint);
    // The floor of 10 mm keeps the division below from meeting zero when the measured columns have
    // no width.
    width = std::max(10.0, pointsToMillimetres(width));
    const double printableWidth = paperWidth - (page.leftMargin + page.rightMargin) * kMillimetresPerInch;
    // An exact fit would be multiplied by 100; with 93 the columns fill about 93 percent of the
    // printable width. For 171.9 mm and one column of 50.8 mm this gives 315.
    int zoom = roundedZoom(printableWidth / width * 93);

    double height = 0;
    bool pageEndFound = false;
    for (int row = 1; row <= kRowsLookedAt; ++row) {
        // Skipped before the separator test, so a separator on a row hidden in the copy does not
        // end the page.
        if (copy.isRowHidden(kSheet, row))
            continue;
        // The separator's own row is not part of the height.
        if (isPageSeparator(report, row)) {
            pageEndFound = true;
            break;
        }
        height += sheet::rowHeightTwips(copy, kSheet, row) / double(sheet::kTwipsPerPoint);
    }
    height = std::max(10.0, pointsToMillimetres(height));
    const double printableHeight = paperHeight - (page.topMargin + page.bottomMargin) * kMillimetresPerInch;
    const int heightZoom = roundedZoom(printableHeight / height * 98);
    // The height can only lower the scale. Without a separator the sum covers the rows looked at
    // and not a page, so it is left aside.
    if (pageEndFound && heightZoom < zoom)
        zoom = heightZoom;
    // Clamped last, so extreme results also end in range: margins wider than the paper give a
    // negative value, which becomes 10.
    return std::clamp(zoom, 10, 400);
}

// The copy's set-up comes by value: the caller's object stays as it was, and what is not assigned
// here passes through unchanged.
sheet::PageSetup spreadsheetPageSetup(const sheet::Workbook &copy, const sheet::Workbook &report,
                                      const SpreadsheetPrint &print, sheet::PageSetup copySetup)
{
    const sheet::PageSetup &page = print.report;
    copySetup.landscape = page.landscape;
    copySetup.paper = page.paper;
    copySetup.blackAndWhite = page.blackAndWhite;
    // Replaces any print areas the copy had.
    copySetup.printAreas = {print.printArea};
    copySetup.leftMargin = page.leftMargin;
    copySetup.rightMargin = page.rightMargin;
    copySetup.topMargin = page.topMargin;
    copySetup.bottomMargin = page.bottomMargin;
    copySetup.headerMargin = page.headerMargin;
    copySetup.footerMargin = page.footerMargin;
    copySetup.centerHorizontally = page.centerHorizontally;
    copySetup.centerVertically = page.centerVertically;
    copySetup.scale = spreadsheetZoom(copy, report, print);
    copySetup.fitToPages = false;
    copySetup.zeroValues = false;
    copySetup.screenGridLines = !print.plainSheet && print.gridOnScreen;
    return copySetup;
}

ShowViaExcel::ShowViaExcel(Mode mode, std::vector<std::function<bool()>> steps, QWidget *owner)
    : QDialog(owner), m_steps(std::move(steps))
{
    setObjectName(QStringLiteral("ShowViaExcel"));
    setWindowTitle(msg(kTitle));
    setWindowFlags(Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setStyleSheet(QStringLiteral("QDialog { background: white; }"));
    setMinimumWidth(305);
    auto *layout = new QVBoxLayout(this);
    auto *title = new QLabel(msg(mode == Mode::Print ? kPrintLabel : kExportLabel), this);
    title->setObjectName(QStringLiteral("Label2"));
    QFont bold = title->font();
    bold.setBold(true);
    bold.setPointSize(12);
    title->setFont(bold);
    layout->addWidget(title);
    m_cancel = new QLabel(msg(kCancelLabel), this);
    m_cancel->setObjectName(QStringLiteral("Label1"));
    m_cancel->setFrameShape(QFrame::Box);
    m_cancel->setAlignment(Qt::AlignCenter);
    m_cancel->setCursor(Qt::PointingHandCursor);
    // A QLabel has no click signal, so the window watches the label's mouse events itself.
    m_cancel->installEventFilter(this);
    layout->addWidget(m_cancel, 0, Qt::AlignRight);
    m_gauge = new QProgressBar(this);
    m_gauge->setObjectName(QStringLiteral("ProgressBar1"));
    m_gauge->setRange(0, 100);
    // Starts at 12 and gains 3 for each step: five steps bring it to 27, and the end of the job
    // sets it to 100.
    m_gauge->setValue(12);
    m_gauge->setTextVisible(false);
    layout->addWidget(m_gauge);
    m_timer = new QTimer(this);
    // Fires once, so the steps cannot run twice. The delay gives the window time to appear before
    // they occupy the thread.
    m_timer->setSingleShot(true);
    m_timer->setInterval(250);
    connect(m_timer, &QTimer::timeout, this, &ShowViaExcel::run);
    m_timer->start();
}

void ShowViaExcel::run()
{
    // While this is set, reject() leaves the closing to this method, which would otherwise go on
    // working behind a closed window.
    m_running = true;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    bool ok = true;
    for (const std::function<bool()> &step : m_steps) {
        m_gauge->setValue(std::min(100, m_gauge->value() + 3));
        // Lets the window repaint and delivers waiting clicks. These may call cancel() from inside
        // this line, so the flag is read straight after it.
        QCoreApplication::processEvents();
        if (m_canceled) {
            ok = false;
            break;
        }
        if (!step()) {
            ok = false;
            break;
        }
    }
    m_gauge->setValue(100);
    // The loop is left by break and not by return, so the wait cursor is also taken back after a
    // refused step or a cancel.
    QApplication::restoreOverrideCursor();
    // A cancel that arrives during the last step finds no further check in the loop, so the flag
    // is read once more here.
    m_completed = ok && !m_canceled;
    m_running = false;
    done(m_completed ? QDialog::Accepted : QDialog::Rejected);
}

void ShowViaExcel::cancel()
{
    // Repeated cancels, such as a click followed by closing the window, have no further effect.
    if (m_canceled)
        return;
    m_canceled = true;
    m_cancel->setText(msg(kCanceling));
    m_cancel->setEnabled(false);
    QCoreApplication::processEvents();
}

// Also reached by Escape. During a run it only asks for the stop, and run() closes the window.
// Before the first tick it stops the timer, so no step starts.
void ShowViaExcel::reject()
{
    cancel();
    if (!m_running) {
        m_timer->stop();
        QDialog::reject();
    }
}

void ShowViaExcel::closeEvent(QCloseEvent *event)
{
    // The job notices the cancel before its next step and closes the window.
    event->ignore();
    reject();
}

bool ShowViaExcel::eventFilter(QObject *watched, QEvent *event)
{
    // The label is disabled once a cancel is taken, so later releases go to the base class. A
    // click before the first tick only sets the flag; run() then closes the window without doing a
    // step.
    if (watched == m_cancel && event->type() == QEvent::MouseButtonRelease && m_cancel->isEnabled()) {
        cancel();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace kz::report
