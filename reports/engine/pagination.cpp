/*
 * Cuts the first sheet of a report into pages by inserting separator rows, with title rows copied
 * from the profile below them where the place calls for titles, and takes them out again. The work
 * can be done in slices: the first call, with startFilling, resets the state, appends the back
 * page and puts the first-page block on top, and later calls go on from LastLineMade.
 * PaginationState carries the page height used so far, the marker rows and the title row counts,
 * which the stripping reads back to know how much to delete. The separator texts in column 1 are
 * what the page ranges, page numbers and print areas are computed from.
 */
#include "pagination.h"

#include "platform/sheet/workbook.h"

#include <algorithm>
#include <cmath>

namespace kz::report {

namespace {

constexpr int kReport = 1;
constexpr int kLastSheetRow = 65536;
// These rows of the profile's first sheet are not copied; the first-page block starts at its row
// 7.
constexpr int kLayoutRowsOfSheetOne = 6;
constexpr int kFirstPageSheet = 1, kPageHeaderSheet = 3, kSecondHeaderSheet = 4, kBackPageSheet = 5;
constexpr QRgb kSeparatorGrey = 0xffc0c0c0;
// One step of blue below pure white, so it looks white yet still compares as different from it.
constexpr QRgb kPreviewSeparator = 0xfffffffe;
constexpr int kNumberColumn = 111;
constexpr int kRowKindColumn = 110;
constexpr int kTwipsPerInch = 1440;

// Rows `first` to first + count - 1 of a profile sheet copied to `row` of
// the report with their heights and hidden state.
void copyProfileRows(sheet::Workbook &report, const sheet::Workbook &profile, int sheet, int first, int count,
                     int row)
{
    // A break without titles passes sheet 0 and count 0 and leaves here.
    if (count < 1 || profile.sheetCount() < sheet)
        return;
    report.copyRange(profile, sheet, sheet::Area{first, 1, first + count - 1, kMarkColumn}, kReport, row, 1);
    for (int n = 0; n < count; ++n) {
        report.setRowHeight(kReport, row + n, row + n, profile.rowHeight(sheet, first + n));
        report.setRowsHidden(kReport, row + n, row + n, profile.isRowHidden(sheet, first + n));
    }
}

// The pictures of a profile sheet over the report, moved down by `rows`
// (up when negative; a picture moved above the sheet starts at its top).
void copyProfilePictures(sheet::Workbook &report, const sheet::Workbook &profile, int sheet, double rows)
{
    if (profile.sheetCount() < sheet)
        return;
    for (sheet::DrawnObject object : profile.objects(sheet)) {
        const double height = object.row2 - object.row1;
        // The height is taken before the move, so a picture stopped at row 1 keeps its size: rows
        // 4 to 9 moved by -6 become 1 to 6.
        object.row1 = std::max(1.0, object.row1 + rows);
        object.row2 = object.row1 + height;
        object.id = 0;
        report.addObject(kReport, object);
    }
}

int backPageStartAtOrAbove(const sheet::Workbook &report, int row)
{
    // Searching upwards makes a non-zero result mean that `row` lies at or below the start of the
    // back page; above it the answer is 0.
    for (int r = row; r >= 1; --r)
        if (report.text(kReport, r, kBackPageColumn) == kStartBackPage)
            return r;
    return 0;
}

// The framed-table border: a separator under a framed row gets a top line.
void frameSeparator(sheet::Workbook &report, int row)
{
    // A left border in column 1 of the row above is what tells a framed table; row 1 has no row
    // above to look at.
    if (row <= 1 || report.format(kReport, row - 1, 1).left.style == 0)
        return;
    report.changeFormat(kReport, sheet::Area{row, 1, row, kMarkColumn}, [](sheet::CellFormat &format) {
        format.top.style = 2;
        format.top.color = 0xff000000;
        format.left.style = 0;
        format.right.style = 0;
    });
}

// The non-zero running numbers of column 111 never go down; the first row
// where they do, 0 when none.
int firstDecreasingNumber(const sheet::Workbook &report, int first, int last)
{
    double previous = 0;
    for (int row = std::max(3, first); row <= std::min(last, kLastSheetRow); ++row) {
        const double number = report.number(kReport, row, kNumberColumn);
        if (number == 0)
            continue;
        // Equal numbers are allowed: 4, 0, 4, 3 fails at the row holding 3, the zero being
        // skipped.
        if (number < previous)
            return row;
        previous = number;
    }
    return 0;
}

bool totalNear(const sheet::Workbook &report, int row, int last, const PaginationRequest &request)
{
    // The trailing space makes the caption match as a whole word. An empty caption would leave a
    // lone space as the prefix, so it is refused before the search.
    const QString caption = request.totalCaption.toUpper() + QLatin1Char(' ');
    if (request.totalCaption.isEmpty())
        return false;
    const auto isTotal = [&](int at) { return report.text(kReport, at, 2).toUpper().startsWith(caption); };
    // Looks at up to three rows above and totalReach rows below; the broken row itself is not
    // tested.
    for (int at = std::max(3, row - 3); at < row; ++at)
        if (isTotal(at))
            return true;
    for (int at = row + 1; at <= std::min(last, row + request.totalReach); ++at)
        if (isTotal(at))
            return true;
    return false;
}

} // namespace

int firstBrokenSequence(const sheet::Workbook &report, int first, int last, const PaginationRequest &request)
{
    const int end = std::min(last, kLastSheetRow);
    for (int row = std::max(3, first); row <= end; ++row) {
        const double number = report.number(kReport, row, kNumberColumn);
        // A text in column 110 counts as 0, so the row opens no sequence.
        const double count = report.cellType(kReport, row, kRowKindColumn) == sheet::CellType::Number
                               ? report.number(kReport, row, kRowKindColumn)
                               : 0;
        if (number == 0 || count <= 0)
            continue;
        // Column 110 holds the number the task's block ends at (its total
        // row's); a smaller value counts the lines.
        const double lastNumber = count > number ? count : number + count;
        // With number 5, a value of 9 in column 110 means 6 to 9 must follow, while a value of 3
        // means three more lines, 6 to 8. Rows numbered 0 in between are ignored.
        double expected = number + 1;
        int broken = 0;
        int at = row + 1;
        for (; at <= end && expected <= lastNumber; ++at) {
            const double next = report.number(kReport, at, kNumberColumn);
            if (next == 0)
                continue;
            if (next != expected) {
                broken = at;
                break;
            }
            ++expected;
        }
        // The rows ran out before the last number was met. `at` is then one past the end, so the
        // last row checked is reported.
        if (broken == 0 && expected <= lastNumber)
            broken = std::min(at, end);
        if (broken == 0 || request.acceptEveryGap)
            continue;
        // When gaps near totals are accepted, the nearness of a total decides alone and
        // acceptGapsOfHiddenLines is not consulted; otherwise that flag accepts the gap wherever
        // it is.
        if (request.acceptGapsNearTotals ? totalNear(report, broken, end, request) : request.acceptGapsOfHiddenLines)
            continue;
        return broken;
    }
    return 0;
}

bool isPageSeparator(const QString &columnOne)
{
    return columnOne == kPageSep || columnOne == kManualPageSep;
}

bool isPageSeparator(const sheet::Workbook &report, int row)
{
    return isPageSeparator(report.text(kReport, row, 1));
}

int profileSheetRows(const sheet::Workbook &profile, int sheet)
{
    if (profile.sheetCount() < sheet)
        return 0;
    const int rows = profile.maxRow(sheet);
    // A row limit set on the sheet is preferred, since it can include blank rows at the bottom; a
    // limit of 0 or of the full sheet says nothing, so the last used row is taken.
    return rows > 0 && rows < kLastSheetRow ? rows : profile.lastRow(sheet);
}

ProfileBlocks profileBlocks(const sheet::Workbook &profile)
{
    ProfileBlocks blocks;
    if (profile.sheetCount() < kBackPageSheet)
        return blocks;
    // A first sheet of 20 rows gives 14 title rows; one of 6 rows or fewer gives none.
    blocks.titleRows = std::max(0, profileSheetRows(profile, kFirstPageSheet) - kLayoutRowsOfSheetOne);
    blocks.pageTitleRows = profileSheetRows(profile, kPageHeaderSheet);
    blocks.secondTitleRows = profileSheetRows(profile, kSecondHeaderSheet);
    // A value of 1 stands for no back page: the code using it tests for more than 1.
    blocks.backPageRows = std::max(1, profileSheetRows(profile, kBackPageSheet));
    return blocks;
}

PaginationOutcome positionPageBreaks(sheet::Workbook &report, const sheet::Workbook &profile,
                                     const ProfileBlocks &blocks, PaginationState &state, const PageFrame &frame,
                                     const SheetMeasure &measure, const PaginationRequest &request)
{
    PaginationOutcome outcome;
    // A disabled state stays disabled even when startFilling is asked, whereas a completed one can
    // be started afresh.
    if (state.PaginationDisabled || report.sheetCount() < kReport)
        return outcome;
    if (state.complete() && !request.startFilling)
        return outcome;
    const bool wasProtected = report.isSheetProtected(kReport);
    report.setSheetProtected(kReport, false);
    // Kept before the reset and the loop change LastLineMade, because the numbering check at the
    // end starts from it.
    const int startedAt = state.LastLineMade;

    if (request.startFilling) {
        state.SecondTitleRow = state.SecondTitleMarkerRow = state.FreeAreaRow = 0;
        state.AccumulatedHeight = 0;
        state.LastLineMade = 1;
        state.NoBreakBeforeRow = 0;
        state.PaginatedEndMarkerRow = 0;
        state.PaginatedTopRows = blocks.titleRows > 0 ? blocks.titleRows : 2;
        state.PaginatedTitleRows = blocks.pageTitleRows;
        // The title row counts are stored in the state because stripPageSeparators must delete
        // blocks of the size inserted here.
        state.PaginatedLastPageRows = blocks.secondTitleRows;
        state.NextKeptBreak = 0;

        // The printable page.
        sheet::PageSetup setup = report.pageSetup(kReport);
        const auto twips = [](double inches) { return int(std::lround(inches * kTwipsPerInch)); };
        // The margins are in inches and the paper in twips: a width of 12240 with two margins of
        // 0.5 leaves 12240 - 720 - 720 = 10800.
        state.PageWidth = frame.paperWidth - twips(setup.leftMargin) - twips(setup.rightMargin);
        state.PageHeight = frame.paperHeight - twips(setup.topMargin) - twips(setup.bottomMargin);
        if (frame.portrait)
            state.PageHeight = int(std::lround(state.PageHeight * 1.04));
        // The constant that marks a finished run doubles as the page height here, leaving the
        // breaks to manual separators, kept rows and shown markers.
        if (state.NoAutomaticBreaks)
            state.PageHeight = kPaginationComplete;

        // The back page after the last row.
        const int backRows = std::min(blocks.backPageRows, 500);
        // The old pictures go before the profile's are copied, or a second run would show them
        // twice.
        deleteReportPictures(report);
        const int last = report.lastRow(kReport);
        // An end mark on the last row means an earlier run already appended the back page, so it
        // is not added again.
        if (backRows > 1 && report.text(kReport, last, kBackPageColumn) != kEndBackPage) {
            // Cut to what the sheet can still hold: with 65500 rows in use, at most 35 are added.
            const int count = std::min(backRows, kLastSheetRow - 1 - last);
            if (count > 1) {
                copyProfileRows(report, profile, kBackPageSheet, 1, count, last + 1);
                report.setText(kReport, last + 1, kBackPageColumn, kStartBackPage);
                report.setText(kReport, last + count, kBackPageColumn, kEndBackPage);
                copyProfilePictures(report, profile, kBackPageSheet, last);
            }
        }

        // The print scale that lays the report's columns across the page.
        int columnsWidth = 0;
        for (int column = 1; column <= frame.lastColumn; ++column)
            if (!report.isColumnHidden(kReport, column))
                columnsWidth += measure.columnTwips(report, kReport, column);
        // Hidden columns take no width. A page of 10800 twips and columns of 13500 give 80
        // percent; a report with no visible width prints at 100. The same scale is applied to the
        // row heights below.
        state.PrintScalePercent =
            columnsWidth > 0 ? std::clamp(int(state.PageWidth * 100.0 / columnsWidth), 10, 400) : 100;

        // The first-page block on top.
        if (blocks.titleRows > 0) {
            // The row limit is raised first so that the inserted block has room.
            report.setMaxRow(kReport, std::min(kLastSheetRow, report.lastRow(kReport) + blocks.titleRows));
            if (report.insertRows(kReport, 1, blocks.titleRows) == sheet::SheetError::None) {
                // The block comes from row 7 on, and its pictures move up by the six rows left
                // out.
                copyProfileRows(report, profile, kFirstPageSheet, kLayoutRowsOfSheetOne + 1, blocks.titleRows, 1);
                copyProfilePictures(report, profile, kFirstPageSheet, -kLayoutRowsOfSheetOne);
            }
        }
        setup.scale = state.PrintScalePercent;
        setup.fitToPages = false;
        setup.printAreas = {sheet::Area{1, 1, std::max(1, report.lastRow(kReport)), std::max(1, frame.lastColumn)}};
        report.setPageSetup(kReport, setup);
    } else {
        // Where the page headers come from at the resume point.
        for (int row = std::min(state.LastLineMade + 1, report.lastRow(kReport)); row >= 1; --row) {
            const QString text = report.text(kReport, row, 1);
            if (text == kFreeAreaStart && state.FreeAreaRow == 0) {
                state.FreeAreaRow = row;
            } else if (!request.secondTitleMarker.isEmpty() && text == request.secondTitleMarker) {
                // The search goes upwards, so this is the nearest second-title marker above the
                // resume point. Once it is set the second header is chosen whatever the free area
                // says, which is why FreeAreaRow can be cleared.
                state.FreeAreaRow = 0;
                state.SecondTitleRow = state.SecondTitleMarkerRow = row;
                break;
            }
        }
    }

    // A forced row sets the end of the slice exactly; otherwise the requested end is held between
    // 10 and the last sheet row.
    const int sliceLast = request.forForcedRowCur != 0 ? request.forForcedRowCur
                                                       : std::clamp(request.sliceEnd, 10, kLastSheetRow);
    if (state.LastLineMade < 5)
        state.LastLineMade = 1;
    bool withKept = request.paginateWithTheArray;
    bool sliceEnded = false;
    int row = std::max(1, state.LastLineMade);
    for (; row < report.lastRow(kReport); ++row) {
        // The row saved here has not been measured yet, so the next slice starts with it and adds
        // its height once.
        if (row > sliceLast) {
            state.LastLineMade = row;
            sliceEnded = true;
            break;
        }
        QString text = report.text(kReport, row, 1);
        if (text == kFreeAreaStart) {
            state.FreeAreaRow = row;
            // Hidden before the measuring below, so the mark itself takes no space on the page.
            report.setRowsHidden(kReport, row, row, true);
        } else if (!request.secondTitleMarker.isEmpty() && text == request.secondTitleMarker) {
            state.FreeAreaRow = 0;
            state.SecondTitleMarkerRow = row;
        }
        // Heights are compared as printed: a row of 300 twips at 80 percent adds 240.
        if (!report.isRowHidden(kReport, row))
            state.AccumulatedHeight += measure.rowTwips(report, kReport, row) * state.PrintScalePercent / 100.0;

        bool keptBreak = false, keptManual = false;
        if (withKept) {
            const size_t next = state.NextKeptBreak;
            // Only the next kept row is compared, so the list must ascend, and its rows count the
            // separators and titles already inserted. Once it is used up, or an entry below 1 is
            // met, the normal page height takes over.
            if (next >= state.KeptBreakRows.size() || state.KeptBreakRows[next] < 1) {
                withKept = false;
                state.PageHeight = state.NormalPageHeight;
            } else if (state.KeptBreakRows[next] == row) {
                keptManual = next < state.KeptBreakManual.size() && state.KeptBreakManual[next];
                // Only a placeholder: it is deleted again below, where the full separator with its
                // titles is built.
                report.insertRows(kReport, row, 1);
                report.setText(kReport, row, 1, keptManual ? kManualPageSep : kPageSep);
                text = report.text(kReport, row, 1);
                ++state.NextKeptBreak;
                keptBreak = true;
            }
        }
        const bool markerShown = !request.secondTitleMarker.isEmpty() && text == request.secondTitleMarker
                              && !report.isRowHidden(kReport, row) && report.rowHeight(kReport, row) > 0;
        // The first row under a title block cannot take a break, so each page keeps at least one
        // row of its own. Without this, titles taller than the page would cause break after break
        // at the same content.
        if (row <= state.NoBreakBeforeRow
            || !(state.AccumulatedHeight >= state.PageHeight || keptBreak || text == kManualPageSep || markerShown))
            continue;

        // A break at this row: a manual separator standing here gives way
        // to the full one.
        bool manual = false;
        if (keptBreak) {
            manual = keptManual;
            report.deleteRows(kReport, row, 1);
        } else if (text == kManualPageSep) {
            // A manual separator that lacks the manual mark and stands where the page is full
            // anyway is turned into an automatic one.
            manual = report.text(kReport, row, kMarkColumn) == kManualMark
                  || state.AccumulatedHeight < state.PageHeight;
            report.deleteRows(kReport, row, 1);
        }
        // Read again, because deleting the old separator has moved the next row up to this place.
        const QString now = report.text(kReport, row, 1);
        const bool freeAreaHere = now == kFreeAreaStart;
        const bool markerHere = !request.secondTitleMarker.isEmpty() && now == request.secondTitleMarker;
        if (freeAreaHere) {
            state.FreeAreaRow = row;
        } else if (markerHere) {
            // With no height left, the marker no longer counts as shown and does not force a
            // second break when the loop meets it below the new block.
            report.setRowHeight(kReport, row, row, 0);
            state.FreeAreaRow = 0;
            state.SecondTitleRow = state.SecondTitleMarkerRow = row;
        }
        report.setMaxRow(kReport, std::min(kLastSheetRow, report.maxRow(kReport) + 1));
        const int backStart = blocks.backPageRows > 1 ? backPageStartAtOrAbove(report, row) : 0;

        int titleSheet = 0, titleRows = 0;
        // Rows after the second-title marker get the second header and rows before it the page
        // header. The back page, and a free area ahead of the marker, get a bare separator.
        if (state.SecondTitleRow > 0 && backStart == 0) {
            titleSheet = kSecondHeaderSheet;
            titleRows = blocks.secondTitleRows;
        } else if (state.SecondTitleRow == 0 && backStart == 0 && state.FreeAreaRow == 0) {
            titleSheet = kPageHeaderSheet;
            titleRows = blocks.pageTitleRows;
        }
        report.setMaxRow(kReport, std::min(kLastSheetRow, report.lastRow(kReport) + titleRows + 1));
        // A failed insert disables pagination for later calls too; the protection is still
        // restored after the loop.
        if (report.insertRows(kReport, row, titleRows + 1) != sheet::SheetError::None) {
            state.PaginationDisabled = true;
            outcome.failure = PaginationFailure::InsertFailed;
            outcome.failedRow = row;
            break;
        }
        // For a break at row 40 with 3 title rows, the separator is 40, the titles are 41 to 43
        // and the displaced row is now 44. The loop goes on at 41, so the titles count towards the
        // new page.
        state.NoBreakBeforeRow = row + titleRows + 1;
        // The marks standing at the break moved down below the new block.
        if (freeAreaHere)
            state.FreeAreaRow = row + titleRows + 1;
        if (markerHere)
            state.SecondTitleRow = state.SecondTitleMarkerRow = row + titleRows + 1;
        if (titleSheet == kSecondHeaderSheet && state.PaginatedEndMarkerRow == 0)
            state.PaginatedEndMarkerRow = state.SecondTitleMarkerRow;
        const sheet::Area separator{row, 1, row, std::max(1, frame.lastColumn)};
        // Clearing must come before the fill, the text and the frame line, which it would
        // otherwise wipe out.
        report.clearRange(kReport, sheet::Area{row, 1, row, kMarkColumn}, sheet::ClearKind::All);
        report.changeFormat(kReport, separator, [&](sheet::CellFormat &format) {
            format.pattern = 1;
            format.patternForeground = request.forForcedRowCur != 0 && !request.ignoreRowCurSpec
                                         ? kPreviewSeparator
                                         : kSeparatorGrey;
        });
        report.setRowHeight(kReport, row, row, kSeparatorTwips);
        report.setRowsHidden(kReport, row, row, false);
        report.setText(kReport, row, 1, manual ? kManualPageSep : kPageSep);
        copyProfileRows(report, profile, titleSheet, 1, titleRows, row + 1);
        state.AccumulatedHeight = 0;
        frameSeparator(report, row);
        if (titleRows > 0)
            copyProfilePictures(report, profile, titleSheet, row);
    }
    // Also reached after a failed insert, so the run counts as finished in that case as well.
    if (!sliceEnded) {
        report.setMaxRow(kReport, std::max(1, report.lastRow(kReport)));
        state.LastLineMade = kPaginationComplete;
    }
    report.setSheetProtected(kReport, wasProtected);

    if (request.checkNumbering && outcome.failure == PaginationFailure::None) {
        // Starts one row before the resume point, and below stops before the row the next slice
        // will begin with.
        const int first = request.startFilling ? 1 : std::max(1, startedAt - 1);
        const int last = sliceEnded ? state.LastLineMade - 1 : report.lastRow(kReport);
        if (const int bad = firstDecreasingNumber(report, first, last)) {
            state.IntegrityCheckFailed = true;
            outcome.failure = PaginationFailure::NumbersDecrease;
            // The sequences are checked only when the numbers do not go down, so at most one
            // failure is reported.
            outcome.failedRow = bad;
        } else if (const int broken = request.checkSequences ? firstBrokenSequence(report, first, last, request) : 0) {
            state.IntegrityCheckFailed = true;
            outcome.failure = PaginationFailure::SequenceBroken;
            outcome.failedRow = broken;
        }
    }
    return outcome;
}

void stripPageSeparators(sheet::Workbook &report, int startRow, const PaginationState &state,
                         const ProfileBlocks &blocks, const QString &endMarker)
{
    // The sheet is left unprotected on return.
    report.setSheetProtected(kReport, false);
    const int last = std::min(report.lastRow(kReport), kLastSheetRow - 1);
    // 100000 lies beyond any sheet row and stands for no free area.
    int freeArea = 100000, endMarkerRow = 0;
    for (int row = 1; row <= last; ++row) {
        const QString text = report.text(kReport, row, 1);
        if (text == kFreeAreaStart)
            freeArea = row;
        if (!endMarker.isEmpty() && text == endMarker) {
            endMarkerRow = row;
            break;
        }
    }
    const auto backStart = [&] {
        return blocks.backPageRows > 1 ? backPageStartAtOrAbove(report, report.lastRow(kReport)) : 0;
    };
    int back = backStart();
    for (int row = std::max(1, startRow); row <= report.lastRow(kReport);) {
        const QString text = report.text(kReport, row, 1);
        if (!endMarker.isEmpty() && text == endMarker) {
            report.setRowHeight(kReport, row, row, 0);
            report.setRowsHidden(kReport, row, row, false);
            ++row;
            continue;
        }
        if (!isPageSeparator(text)) {
            ++row;
            continue;
        }
        // With the marker at row 120 and 4 second-title rows, its separator stands at 120 - 4 - 1
        // = 115; separators from there on carry the second header.
        const bool closing = endMarkerRow != 0 && row >= endMarkerRow - state.PaginatedLastPageRows - 1;
        const bool inBack = back > 0 && row + 1 >= back;
        int count = 1;
        if (!inBack && !closing && row <= freeArea)
            count += state.PaginatedTitleRows;
        else if (!inBack && closing)
            count += state.PaginatedLastPageRows;
        // The start mark of the back page sits on the separator about to go, so it is handed to
        // the next row first.
        if (count == 1 && report.text(kReport, row, kBackPageColumn) == kStartBackPage)
            report.setText(kReport, row + 1, kBackPageColumn, kStartBackPage);
        if (count > 1) {
            const int blockEnd = row + count - 1;
            // Pictures of the title block go with it, allowing for some overlap: for a block in
            // rows 40 to 43, those starting after 38 and ending by 45.
            for (const sheet::DrawnObject &object : report.objects(kReport))
                if (object.row1 > row - 2 && std::max(object.row1, object.row2) <= blockEnd + 2)
                    report.deleteObject(kReport, object.id);
        }
        // `row` is not advanced, since the rows below have moved up to it; the remembered marker
        // rows must shift by the same count.
        report.deleteRows(kReport, row, count);
        if (endMarkerRow > row)
            endMarkerRow -= count;
        if (freeArea != 100000 && freeArea > row)
            freeArea -= count;
        if (back > 0)
            back = backStart();
    }
    for (int row = 1; row <= report.lastRow(kReport) && !endMarker.isEmpty(); ++row)
        if (report.text(kReport, row, 1) == endMarker) {
            // Given a height and shown again, the marker forces a break at its place when the
            // report is next paginated with it.
            report.setRowHeight(kReport, row, row, 10);
            report.setRowsHidden(kReport, row, row, false);
            break;
        }
}

void deleteReportPictures(sheet::Workbook &report)
{
    const bool wasProtected = report.isSheetProtected(kReport);
    report.setSheetProtected(kReport, false);
    // Every drawn object of the report sheet is deleted, not only those copied from the profile.
    for (const sheet::DrawnObject &object : report.objects(kReport))
        report.deleteObject(kReport, object.id);
    report.setSheetProtected(kReport, wasProtected);
}

std::vector<std::pair<int, int>> pageRowRanges(const sheet::Workbook &report)
{
    std::vector<std::pair<int, int>> pages;
    const int last = report.lastRow(kReport);
    int start = 1;
    for (int row = 1; row <= last; ++row)
        if (isPageSeparator(report, row)) {
            // Neighbouring separators make no empty page: separators at 1, 40 and 41 in a report
            // of 60 rows give 2 to 39 and 42 to 60.
            if (row > start)
                pages.push_back({start, row - 1});
            start = row + 1;
        }
    if (start <= last)
        pages.push_back({start, last});
    return pages;
}

int pageOfRow(const sheet::Workbook &report, int row)
{
    int page = 1;
    // Only separators above the row count, so a separator belongs to the page it closes: with one
    // at row 40, row 40 is on page 1 and row 41 on page 2.
    for (int r = 1; r < row && r <= report.lastRow(kReport); ++r)
        if (isPageSeparator(report, r))
            ++page;
    return page;
}

sheet::PageSetup pagesPrintSetup(const sheet::Workbook &report, sheet::PageSetup base, int lastColumn)
{
    base.printAreas.clear();
    for (const auto &[first, last] : pageRowRanges(report))
        base.printAreas.push_back(sheet::Area{first, 1, last, std::max(1, lastColumn)});
    // A report without any page still gets one area, so the list is never empty.
    if (base.printAreas.empty())
        base.printAreas.push_back(sheet::Area{1, 1, 1, std::max(1, lastColumn)});
    base.rowBreaks.clear();
    // Each area is one page fitted to a single sheet of paper, which is why the row breaks are
    // dropped.
    base.fitToPages = true;
    base.fitWidth = base.fitHeight = 1;
    base.firstPageNumber = 1;
    return base;
}

} // namespace kz::report
