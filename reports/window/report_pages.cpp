// The report's pages on screen: pagination after a build and ahead of the
// view, forced breaks inserted, moved and removed.
#include "report_gen.h"

#include "break_frame.h"

#include "common/message_table.h"
#include "common/user_prompts.h"
#include "platform/sheetview/print_layout.h"
#include "reports/engine/column_totals.h"
#include "platform/sheetview/sheet_geometry.h"
#include "platform/sheetview/sheet_view.h"

#include <QApplication>
#include <QLabel>
#include <QCoreApplication>
#include <QScopedValueRollback>

#include <cmath>

namespace kz::report {

namespace {

// Serves both as the number of the report's workbook and as the number of the sheet within it.
constexpr int kReport = 1;
constexpr int kEndOfReportText = 5139;
constexpr int kInsertFailed = 6743, kReportUnpaginated = 6634;
// kFreeAreaText is the same message as kEndOfReportText, so HideBlankRows() and the end-of-report
// marker work with the same string.
constexpr int kNumbersDecrease = 4070, kCheckTheRows = 6202, kRowWord = 3722, kSequenceBroken = 4071,
              kTotalCaption = 4795, kFreeAreaText = 5139;
constexpr int kPaginationPanelText = 5207;
// Passed as the row to reach, so that a single call paginates the whole report. It is also the row
// limit of the searches below.
constexpr int kToTheEnd = 65535;

} // namespace

// The searches find the end of the report by comparing the whole text of column 1 with this
// string.
QString ReportGen::endOfReportMarker() const
{
    return msg(kEndOfReportText);
}

// The paper of the report's page set-up, turned as it prints, in twips.
PageFrame ReportGen::pageFrame() const
{
    const sheet::PageSetup setup = m_books[kReport]->pageSetup(kReport);
    const QSizeF paper = sheet::paperSize(setup.paper);
    PageFrame frame;
    // Points times 20 are twips: a paper of 595 by 842 points is 11900 by 16840, and in landscape
    // the two change places.
    const int width = int(std::lround(paper.width() * 20));
    const int height = int(std::lround(paper.height() * 20));
    frame.portrait = !setup.landscape;
    frame.paperWidth = setup.landscape ? height : width;
    frame.paperHeight = setup.landscape ? width : height;
    frame.lastColumn = LastColumn;
    return frame;
}

// Paginates one stretch of the report, picking up where m_pages stands. StartFilling begins
// afresh; otherwise the caller may first set LastLineMade, AccumulatedHeight and NoBreakBeforeRow
// to choose the row from which to resume. A ForForcedRowCur of 0 means as far as the view needs,
// another value names the row to reach.
void ReportGen::PositionPageBreaks(bool StartFilling, int ForForcedRowCur, bool IgnoreRowCurSpec,
                                   bool PaginateWithTheArray)
{
    if (StartFilling)
        m_pages = PaginationState();
    if (m_pages.PaginationDisabled)
        return;
    if (!LayoutEstablished || m_type.ShowOnlyTheMinutes || m_type.spreadsheetType())
        return;
    // Keys stay blocked to the end of the method, message boxes included, and the former state
    // returns on every way out.
    const QScopedValueRollback<bool> blocked(KeysBlocked, true);
    const int activeRow = m_view->activeRow(), activeColumn = m_view->activeColumn();
    m_view->setEnabled(false);
    if (StartFilling) {
        // A rebuild that keeps the user's breaks places no automatic one.
        m_pages.NoAutomaticBreaks = KeepingBreaksRebuild;
        // Read only at a start; later stretches and the break editing methods rely on the same
        // block sizes.
        m_blocks = profileBlocks(Book(2));
    }
    PaginationRequest request;
    request.startFilling = StartFilling;
    request.forForcedRowCur = ForForcedRowCur;
    request.ignoreRowCurSpec = IgnoreRowCurSpec;
    request.paginateWithTheArray = PaginateWithTheArray;
    request.secondTitleMarker = endOfReportMarker();
    request.checkNumbering = !WeReGettingAnOldOne && !OneDetailOn;
    // The detail lines numbered after their task: a gap is a fault unless a
    // folded branch's total stands by it, or the lines are hidden.
    const bool withMinutes = m_type.DetailedType, detailStep1 = m_type.MinutesInBillType;
    const bool insertsDetails = (withMinutes && !detailStep1) || (detailStep1 && !HideMinutesOn);
    request.checkSequences = withMinutes || detailStep1;
    request.acceptGapsNearTotals = CollapseMarksInForce && insertsDetails;
    request.acceptGapsOfHiddenLines = detailStep1 && HideMinutesOn;
    request.totalCaption = msg(kTotalCaption);
    // The reach is 11 when bit 0x800 is set, but goes back to 3 when detailStep1, a non-zero
    // BordKind and HideKOn all hold together.
    request.totalReach = (m_handOff.EnvirWord & 0x800) && !(detailStep1 && BordKind != 0 && HideKOn) ? 11 : 3;
    // The blank rows of the part to paginate take the line spacing chosen.
    if (!(m_pages.complete() && !StartFilling) && FirstBuildDone) {
        m_detail.TitleRowCount = m_blocks.titleRows;
        m_detail.PageHeaderRows = m_blocks.pageTitleRows;
        m_detail.LaterPageHeaderRows = m_blocks.secondTitleRows;
        // A later stretch goes back 50 rows: 400 gives 350, while 30 gives -20 and so row 1. The
        // -1 of a fresh start is passed on untouched.
        int first = StartFilling ? -1 : m_pages.LastLineMade - 50;
        if (!StartFilling && (first < 1 || first >= 65535))
            first = 1;
        int last = Book(1).lastRow(kReport);
        HideBlankRows(Book(1), m_settings, m_detail, msg(kFreeAreaText), first, last);
    }
    if (ForForcedRowCur == 0) {
        const int viewTwips = m_view->height() * sheet::kTwipsPerPixel;
        // Looks for the row near the bottom of the view, 1000 twips above its edge, and adds 150
        // rows: row 40 gives a slice end of 190. The lower bound of 0 covers a view less than 1000
        // twips high.
        const int shownRow = m_view->rowAtHeight(std::max(0, viewTwips - 1000));
        request.sliceEnd = std::max(shownRow, m_view->topRow()) + 150;
    }
    const SheetMeasure measure{&sheet::rowHeightTwips, &sheet::columnWidthTwips};
    const PaginationOutcome outcome =
        positionPageBreaks(Book(1), Book(2), m_blocks, m_pages, pageFrame(), measure, request);
    // DownPage() compares this copy, so it has to follow the pagination state.
    LastLineMade = m_pages.LastLineMade;
    m_view->refresh();
    m_view->setEnabled(true);
    // The cursor returns to the same row number, not to the same content, and only if the report
    // still has that row.
    if (activeRow >= 1 && activeRow <= Book(1).lastRow(kReport))
        m_view->setActiveCell(activeRow, std::max(1, activeColumn));
    // With WeReGettingAnOldOne set, a failed insert gives no message and LastLineMade keeps its
    // value.
    if (outcome.failure == PaginationFailure::InsertFailed && !WeReGettingAnOldOne) {
        // The report stays unpaginated: nothing prints or exports from it
        // until it is built again.
        m_pages.LastLineMade = LastLineMade = 0;
        showMessage(msg(kInsertFailed) + QStringLiteral("\r\r") + msg(kReportUnpaginated), MessageIcon::Critical,
                    msg(3986));
    } else if (outcome.failure == PaginationFailure::SequenceBroken) {
        sheet::SheetDisplay display = m_view->display();
        // Row headings are switched on so that the user can find the row number named in the
        // message.
        display.rowHeadings = true;
        m_view->setDisplay(display);
        showMessage(msg(kSequenceBroken) + QLatin1Char(' ') + QString::number(outcome.failedRow) + QStringLiteral(" !\r\r")
                        + msg(kCheckTheRows),
                    MessageIcon::Critical, msg(3986));
    } else if (outcome.failure == PaginationFailure::NumbersDecrease) {
        sheet::SheetDisplay display = m_view->display();
        display.rowHeadings = true;
        m_view->setDisplay(display);
        showMessage(msg(kNumbersDecrease) + QStringLiteral("\r\r") + msg(kCheckTheRows) + QStringLiteral("\r\r")
                        + msg(kRowWord) + QLatin1Char(' ') + QString::number(outcome.failedRow),
                    MessageIcon::Critical, msg(3986));
    }
    ArrangeWindow();
    UpdateToolStates();
}

// Strips no separator itself. The work is left to Timer1_Timer(), called directly rather than
// awaited, so the flags that AskKeepManualPageBreaks() sets around this call are still in force
// while it runs.
void ReportGen::RemoveAllPageBreaks()
{
    WheelHookActive = false;
    LockMainBar();
    deleteReportPictures(Book(1));
    KeepMasked = true;
    m_view->hide();
    Timer1_Timer();
    UpdateToolStates();
}

// Extends the pagination as the user scrolls, until m_pages is complete.
void ReportGen::DownPage()
{
    if (!LayoutEstablished || !FirstBuildDone || m_pages.complete())
        return;
    const double zoom = std::clamp(m_view->viewScale() / 100.0, 0.1, 4.0);
    // A smaller scale shows more rows, so the lead grows: 150 rows at 100 %, 300 at 50 %, 75 at
    // 200 %.
    const int ahead = int(std::nearbyint(150 / zoom));
    if (LastLineMade >= m_view->topRow() + ahead)
        return;
    // Goes 10 rows past the limit tested above, so that scrolling by one row does not start
    // another run at once. At 100 % with row 500 on top, nothing happens while row 650 is made;
    // otherwise it goes on to row 660.
    PositionPageBreaks(false, m_view->topRow() + ahead + 10, true, false);
}

void ReportGen::stripSeparatorsBelow(int row)
{
    stripPageSeparators(Book(1), row, m_pages, m_blocks, endOfReportMarker());
}

// Puts a break above the active row. A refusal beeps and returns false; otherwise the separators
// from there on are stripped, the new one is inserted and pagination resumes at it.
bool ReportGen::InsertManualPageBreak()
{
    sheet::Workbook &report = Book(1);
    const int d = m_view->activeRow();
    const QScopedValueRollback<bool> blocked(KeysBlocked, true);
    const auto refuse = [] {
        QApplication::beep();
        return false;
    };
    // With 5 top rows the first row that can take a break is row 7.
    if (!FirstBuildDone || d < m_pages.PaginatedTopRows + 2)
        return refuse();
    // Landmarks: the free area and the end of the report.
    const QString endMarker = endOfReportMarker();
    const int last = std::min(report.lastRow(kReport), 65535);
    // Larger than any row searched, so a landmark that is not found can never lie at or above the
    // active row.
    int freeArea = 100000, endRow = 100000;
    for (int row = 1; row <= last; ++row) {
        const QString text = report.text(kReport, row, 1);
        // No stop here: the last match before the end marker counts.
        if (text == kFreeAreaStart)
            freeArea = row;
        if (text == endMarker) {
            endRow = row;
            break;
        }
    }
    for (int row = d; row <= d + 2 && row < report.lastRow(kReport); ++row)
        if (isPageSeparator(report, row))
            return refuse();
    int backStart = 0;
    // The search starts up to three rows below the active one, so backStart may lie under it;
    // inBack tells the two cases apart.
    if (m_blocks.backPageRows > 1)
        for (int row = std::min(d + 3, report.lastRow(kReport)); row >= 1 && backStart == 0; --row)
            if (report.text(kReport, row, kBackPageColumn) == kStartBackPage)
                backStart = row;
    // No separator too close above.
    int limit = 0;
    // How far up a separator forbids the break depends on the region, tested from the bottom of
    // the report upwards. In the body, with row 100 active, 4 title rows and few top rows, the
    // limit is 93, so a separator in rows 93 to 100 refuses.
    const bool inBack = backStart > 0 && d >= backStart;
    if (inBack)
        limit = d - 4;
    else if (d >= endRow)
        limit = std::max(d - m_blocks.secondTitleRows - 3, endRow - 5);
    else if (d >= freeArea)
        limit = std::max(d - 4, freeArea - 5);
    else
        limit = std::max(d - m_blocks.pageTitleRows - 3, m_pages.PaginatedTopRows - 2);
    for (int row = d; row > 1 && row >= limit; --row) {
        // Here row is the one just above the back page's first row, so a separator standing there
        // does not count as too close.
        if (inBack && report.text(kReport, row + 1, kBackPageColumn) == kStartBackPage)
            break;
        if (isPageSeparator(report, row))
            return refuse();
    }
    report.setSheetProtected(kReport, false);
    // Clears the marks left by earlier changes before a new one is written.
    report.deleteColumns(kReport, kMarkColumn, 1);
    // When the active row is the first of the back page, the loop above stops before looking at
    // the row over it; this test does look.
    if (isPageSeparator(report, d) || isPageSeparator(report, d - 1))
        return refuse();
    // Has to come before the insertion: d still names the row the user chose.
    stripSeparatorsBelow(d);
    m_pages.LastLineMade = LastLineMade = d;
    m_pages.AccumulatedHeight = 100000;
    m_pages.NoBreakBeforeRow = 0;
    report.insertRows(kReport, d, 1);
    // Clears the new row's content and format, so that it holds nothing but the separator and its
    // mark.
    report.clearRange(kReport, sheet::Area{d, 1, d, kMarkColumn}, sheet::ClearKind::All);
    report.setRowHeight(kReport, d, d, 80);
    report.setText(kReport, d, 1, kManualPageSep);
    report.setText(kReport, d, kMarkColumn, kManualMark);
    // The insertion pushed the user's row down by one, and the cursor follows it.
    m_view->setActiveCell(d + 1, std::max(1, m_view->activeColumn()));
    // Only as far as the view needs; DownPage() makes the rest.
    PositionPageBreaks(false, 0, false, false);
    ArrangeWindow();
    m_view->setFocus();
    return true;
}

// Turns the break into an ordinary separator first, so that stripping and pagination no longer
// meet a manual one there, then paginates again from the separator above.
void ReportGen::RemoveManualPageBreak(int row)
{
    sheet::Workbook &report = Book(1);
    if (report.text(kReport, row, 1) != kManualPageSep)
        return;
    const QScopedValueRollback<bool> blocked(KeysBlocked, true);
    report.setSheetProtected(kReport, false);
    report.deleteColumns(kReport, kMarkColumn, 1);
    report.setText(kReport, row, 1, kPageSep);
    // Row 1 stands in when no separator lies above, so pagination then resumes at row 2.
    int previous = 1;
    for (int r = row - 1; r >= 1; --r)
        if (isPageSeparator(report, r)) {
            previous = r;
            break;
        }
    m_pages.AccumulatedHeight = 0;
    m_pages.NoBreakBeforeRow = 0;
    m_pages.LastLineMade = previous + 1;
    const QString endMarker = endOfReportMarker();
    // If the end marker comes before the next separator, pagination resumes just below the marker
    // instead.
    for (int r = previous + 1; r <= report.lastRow(kReport) && r < 65535; ++r) {
        if (report.text(kReport, r, 1) == endMarker) {
            m_pages.LastLineMade = r + 1;
            break;
        }
        if (isPageSeparator(report, r))
            break;
    }
    stripSeparatorsBelow(previous + 1);
    PositionPageBreaks(false, 0, false, false);
    // Done after pagination, when the rows have their final places: height 0 hides the marker
    // rows.
    for (int r = 1; r <= report.lastRow(kReport); ++r)
        if (report.text(kReport, r, 1) == endMarker)
            report.setRowHeight(kReport, r, r, 0);
    ArrangeWindow();
    m_view->setFocus();
}

// Moves the break at row to target, both counted in the present layout. Stripping separators
// shifts rows, so the target is marked in kMarkColumn first and looked up again before the new
// separator goes in. A moved break is manual from then on, even if it was automatic.
bool ReportGen::MovePageBreak(int row, int target)
{
    sheet::Workbook &report = Book(1);
    if (target == row || !isPageSeparator(report, row)) {
        QApplication::beep();
        return false;
    }
    const QScopedValueRollback<bool> blocked(KeysBlocked, true);
    // The rows the break may go to: below the block of the separator above,
    // above the next separator.
    int previous = 0;
    for (int r = row - 1; r >= 1 && previous == 0; --r)
        if (isPageSeparator(report, r))
            previous = r;
    // With a separator at 60 and 3 title rows this gives 64, and as the target must lie beyond it,
    // 65 is the first row allowed.
    int after = previous > m_pages.PaginatedTopRows ? previous + m_pages.PaginatedTitleRows + 1
                                                    : m_pages.PaginatedTopRows + 2;
    // On the last page its own block of rows counts in place of the ordinary titles.
    if (m_pages.PaginatedEndMarkerRow >= 1 && previous > m_pages.PaginatedTopRows
        && previous + 1 >= m_pages.PaginatedEndMarkerRow - m_pages.PaginatedLastPageRows)
        after = previous + m_pages.PaginatedLastPageRows + 1;
    int before = report.lastRow(kReport);
    for (int r = row + 1; r <= report.lastRow(kReport); ++r)
        if (isPageSeparator(report, r)) {
            // The target must also be less than this: with the next separator at 120, the last row
            // allowed is 118.
            before = r - 1;
            break;
        }
    report.setSheetProtected(kReport, false);
    report.deleteColumns(kReport, kMarkColumn, 1);
    if (target <= after || target >= before || target <= m_pages.PaginatedTopRows || isPageSeparator(report, target)
        || isPageSeparator(report, target - 1)) {
        QApplication::beep();
        return false;
    }
    if (target <= m_pages.PaginatedEndMarkerRow - m_pages.PaginatedLastPageRows || m_pages.PaginatedEndMarkerRow == 0)
        m_pages.PaginatedEndMarkerRow = 0;
    // Written before the stripping, while target is still the right row number.
    report.setText(kReport, target, kMarkColumn, kManualMark);
    // For a manual break, pagination restarts at the nearest automatic separator at or above both
    // rows, or at row 1. Other manual separators are passed over.
    int restart = 1;
    for (int r = std::min(target, row); r >= 1; --r)
        if (report.text(kReport, r, 1) == kPageSep && r != row) {
            restart = r;
            break;
        }
    // An automatic break restarts at the target itself. This must be read before the text of row
    // is overwritten below.
    if (report.text(kReport, row, 1) == kPageSep)
        restart = target;
    m_pages.LastLineMade = restart;
    m_pages.NoBreakBeforeRow = 0;
    m_pages.AccumulatedHeight = restart == 1 ? 0 : 100000;
    report.setText(kReport, row, 1, kPageSep);
    stripSeparatorsBelow(restart);
    // The mark again, where the rows moved it.
    int found = 0;
    // Looks upwards first, as rows removed above the mark bring it up, then downwards, 300 rows at
    // most each way.
    for (int r = target; r >= std::max(1, target - 300) && found == 0; --r)
        if (report.text(kReport, r, kMarkColumn) == kManualMark)
            found = r;
    for (int r = target; r <= std::min(65535, target + 300) && found == 0; ++r)
        if (report.text(kReport, r, kMarkColumn) == kManualMark)
            found = r;
    if (found == 0) {
        showMessage(msg(2552), MessageIcon::Critical, QString());
        return false;
    }
    // If the mark moved up, for instance from 200 to 196, the restart must not lie beyond it, or
    // the new separator would fall in rows taken as done.
    if (m_pages.LastLineMade > found)
        m_pages.LastLineMade = found;
    report.insertRows(kReport, found, 1);
    report.clearRange(kReport, sheet::Area{found, 1, found, kMarkColumn}, sheet::ClearKind::All);
    report.setRowHeight(kReport, found, found, 80);
    report.setText(kReport, found, 1, kManualPageSep);
    report.setText(kReport, found, kMarkColumn, kManualMark);
    PositionPageBreaks(false, 0, false, false);
    ArrangeWindow();
    m_view->setFocus();
    return true;
}

// Yes rebuilds the report and lays the recorded breaks again, No rebuilds without them, and Cancel
// changes nothing.
void ReportGen::AskKeepManualPageBreaks()
{
    const MessageAnswer answer =
        showMessage(msg(2087), MessageIcon::Question, msg(1721), MessageButtons::YesNoCancel, 1);
    if (answer == MessageAnswer::Cancel) {
        m_view->setFocus();
        return;
    }
    if (answer == MessageAnswer::No) {
        // The breaks and the folds of the branches dropped.
        CollapseMarksInForce = false;
        clearTreeFoldMarks();
        RemoveAllPageBreaks();
        return;
    }
    // The separators of the paginated report, the first 2000, but those of
    // the end of the report.
    sheet::Workbook &report = Book(1);
    // Two lists in step: each entry of manual tells whether the separator at the same index of
    // rows was a manual one.
    std::vector<int> rows;
    std::vector<bool> manual;
    const QString endMarker = endOfReportMarker();
    for (int row = 1; row <= report.lastRow(kReport) && rows.size() < 2000; ++row) {
        // A separator belongs to the end of the report when the marker follows its title block:
        // with 2 such rows, one at row 300 is left out if row 303 holds the marker.
        if (!isPageSeparator(report, row)
            || report.text(kReport, row + m_blocks.secondTitleRows + 1, 1) == endMarker)
            continue;
        rows.push_back(row);
        manual.push_back(report.text(kReport, row, 1) == kManualPageSep);
    }
    // Saved now because a fresh start of the pagination replaces m_pages.
    const int pageHeight = m_pages.PageHeight;
    {
        // The folds kept with the layout are those of the rebuilt report.
        const QScopedValueRollback<bool> keeping(KeepingBreaksRebuild, true);
        const QScopedValueRollback<bool> fromProfile(CollapseFromProfile, true);
        CollapseMarksInForce = true;
        RemoveAllPageBreaks();
    }
    // FirstBuildDone is tested after the rebuild, since without a finished report there is nothing
    // to put the breaks into.
    if (rows.empty() || !FirstBuildDone)
        return;
    // Filled after the rebuild, as the reset at its start would lose them.
    m_pages.KeptBreakRows = rows;
    m_pages.KeptBreakManual = manual;
    m_pages.NextKeptBreak = 0;
    m_pages.NormalPageHeight = pageHeight;
    m_pages.NoAutomaticBreaks = false;
    m_pages.LastLineMade = 1;
    m_pages.NoBreakBeforeRow = 0;
    m_pages.AccumulatedHeight = 0;
    m_view->hide();
    SSPanel1->setText(msg(kPaginationPanelText));
    SSPanel1->show();
    // Lets the panel paint before the long run, while clicks and keys wait.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    // Not a fresh start, which would drop the recorded breaks, and through to the end so that all
    // of them are handled in one run.
    PositionPageBreaks(false, kToTheEnd, true, true);
    SSPanel1->hide();
    m_view->show();
    m_view->setFocus();
}

// The pointer over a separator brings the bar that moves its break.
void ReportGen::mouseMove(int, int, int, int y)
{
    if (RecentKeyPress || m_type.ShowOnlyTheMinutes || m_type.spreadsheetType() || !FirstBuildDone)
        return;
    if (!SSFrame1) {
        // Made once, at the first need, and owned by m_area.
        SSFrame1 = new BreakFrame(m_area);
        SSFrame1->rightClicked = [this] {
            // The row is read at the time of the click, so one handler serves every separator. An
            // automatic break is not removed, only the bar goes away.
            if (Book(1).text(kReport, BreakRowUnderPointer, 1) == kManualPageSep)
                RemoveManualPageBreak(BreakRowUnderPointer);
            SSFrame1->hide();
        };
    }
    const int row = m_view->rowAtHeight(y);
    if (row < 1 || row > Book(1).lastRow(kReport) || !isPageSeparator(Book(1), row)) {
        SSFrame1->hide();
        return;
    }
    // The bar already stands on this row, so small pointer moves do not lay it out again.
    if (SSFrame1->isVisible() && row == BreakRowUnderPointer)
        return;
    BreakRowUnderPointer = row;
    const sheet::RangeRect rect = m_view->rangeToTwips({row, 1, row, 1});
    // 380 twips at full scale, shrinking and growing with the view, but at least 10 pixels so that
    // it can still be grasped.
    const int height = std::max(10, 380 * m_view->viewScale() / 100 / sheet::kTwipsPerPixel);
    // The bar is a child of m_area, not of the view, hence the view's own position is added.
    SSFrame1->setGeometry(m_view->x(), m_view->y() + rect.top / sheet::kTwipsPerPixel, m_view->width(), height);
    SSFrame1->setText(msg(Book(1).text(kReport, row, 1) == kManualPageSep ? 5903 : 5902));
    SSFrame1->show();
    SSFrame1->raise();
}

void ReportGen::dragOver(QWidget *source, int, int y, int state)
{
    if (source != SSFrame1 || state == 1)
        return;
    const int row = m_view->rowAtHeight(y);
    // Refuses a separator and the row right under it while dragging; the full range is tested by
    // MovePageBreak() at the drop.
    if (row < 1 || isPageSeparator(Book(1), row) || isPageSeparator(Book(1), row - 1))
        m_view->refuseDrop();
}

void ReportGen::dragDrop(QWidget *source, int, int y)
{
    if (!SSFrame1 || source != SSFrame1)
        return;
    SSFrame1->hide();
    // The bar's row is where the drag began. A drop outside the allowed range only beeps.
    MovePageBreak(BreakRowUnderPointer, m_view->rowAtHeight(y));
}

void ReportGen::gotFocus()
{
    // The bar does not exist until the pointer has first moved over the report.
    if (SSFrame1)
        SSFrame1->hide();
}

} // namespace kz::report
