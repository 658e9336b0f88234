// Pagination of the report sheet: where breaks fall, what each page starts
// with, forced breaks kept, the free area, the end of the report, the back
// page, and the separators taken out again.

#include "reports/engine/pagination.h"

#include "platform/sheet/workbook.h"
#include "platform/sheetview/sheet_geometry.h"

#include <gtest/gtest.h>

namespace kz::report {
namespace {

// Row heights are all in this unit, so a page of n rows is n * 300 twips: a ten-row page is 3000,
// and nine rows take 2700 of it.
constexpr int kRowTwips = 300;
const QString kEnd = QStringLiteral("OPTIONS & VARIANTES");

// A report and its profile, with the pagination state that lives between calls. Because `state` is
// kept here, a test can paginate part of the report, go on, or strip and start again on the same
// sheet. A test changes the sheets or the frame after construction and before paginate(), which
// reads the profile's block sizes afresh on each call.
struct Fixture
{
    sheet::Workbook report, profile;
    PaginationState state;
    PageFrame frame;
    SheetMeasure measure{&sheet::rowHeightTwips, &sheet::columnWidthTwips};

    // `rows` body rows "L1".."Ln"; a page of `pageRows` rows of 300 twips;
    // page headers of two rows ("H1", "H2"), end-of-report headers of three.
    Fixture(int rows, int pageRows)
    {
        report.setColumnWidth(1, 1, 2, 20);
        for (int row = 1; row <= rows; ++row) {
            report.setText(1, row, 1, QStringLiteral("L%1").arg(row));
            // Column 111 rises by one a row, so the numbering check that paginate() turns on
            // passes unless a test spoils a number.
            report.setNumber(1, row, 111, row);
        }
        report.setRowHeight(1, 1, rows, kRowTwips);
        sheet::PageSetup setup;
        // With no margins the whole paper is printable, and the page height comes out at exactly
        // `pageRows` rows.
        setup.leftMargin = setup.rightMargin = setup.topMargin = setup.bottomMargin = 0;
        report.setPageSetup(1, setup);
        profile.insertSheets(2, 4);
        profile.setText(3, 1, 1, QStringLiteral("H1"));
        profile.setText(3, 2, 1, QStringLiteral("H2"));
        profile.setRowHeight(3, 1, 2, kRowTwips);
        for (int row = 1; row <= 3; ++row)
            profile.setText(4, row, 1, QStringLiteral("E%1").arg(row));
        profile.setRowHeight(4, 1, 3, kRowTwips);
        // A one-row back page adds nothing to the report, so row counts in the tests come from
        // lines, separators and headers alone.
        profile.setMaxRow(5, 1);
        // Landscape, since a portrait page takes four per cent more and would move the breaks.
        frame.portrait = false;
        frame.lastColumn = 2;
        // The paper is made exactly as wide as the two report columns.
        frame.paperWidth = sheet::columnWidthTwips(report, 1, 1) + sheet::columnWidthTwips(report, 1, 2);
        frame.paperHeight = pageRows * kRowTwips;
    }
    // The default 65535 is past the 65000 limit and so runs to the end. Pass `start` false to go
    // on from the row the state has reached.
    PaginationOutcome paginate(int forced = 65535, bool start = true)
    {
        PaginationRequest request;
        request.startFilling = start;
        request.forForcedRowCur = forced;
        request.ignoreRowCurSpec = true;
        request.secondTitleMarker = kEnd;
        request.checkNumbering = true;
        return positionPageBreaks(report, profile, profileBlocks(profile), state, frame, measure, request);
    }
    QString at(int row) const { return report.text(1, row, 1); }
    std::vector<int> separators() const
    {
        std::vector<int> rows;
        for (int row = 1; row <= report.lastRow(1); ++row)
            if (isPageSeparator(report, row))
                rows.push_back(row);
        return rows;
    }
    // The body rows in order, separators and headers left out.
    QStringList body() const
    {
        QStringList texts;
        // Only body lines start with "L": headers start with "H" or "E", separators with a blank,
        // and the end marker with "O". A line overwritten by a marker is therefore missing from
        // the result.
        for (int row = 1; row <= report.lastRow(1); ++row)
            if (at(row).startsWith(QLatin1Char('L')))
                texts << at(row);
        return texts;
    }
};

QStringList lines(int count)
{
    QStringList texts;
    for (int n = 1; n <= count; ++n)
        texts << QStringLiteral("L%1").arg(n);
    return texts;
}

TEST(Pagination, BreaksFallWhereThePageIsFullAndEachPageStartsWithItsHeader)
{
    // The separator's own 400 twips do not count against the page: two headers and seven lines
    // make 2700, and 3100 with the separator would already be over 3000. The 25 lines split 9 + 7
    // + 7 + 2, which gives three separators and four pages.
    Fixture f(25, 10);
    EXPECT_EQ(f.paginate().failure, PaginationFailure::None);
    // Page 1: L1..L9 (the tenth row fills the page); then a separator, the
    // two header rows and seven lines a page.
    EXPECT_EQ(f.separators(), (std::vector<int>{10, 20, 30}));
    for (int sep : f.separators()) {
        EXPECT_EQ(f.report.rowHeight(1, sep), kSeparatorTwips);
        EXPECT_EQ(f.at(sep + 1), QStringLiteral("H1"));
        EXPECT_EQ(f.at(sep + 2), QStringLiteral("H2"));
        EXPECT_EQ(f.report.format(1, sep, 1).pattern, 1);
    }
    EXPECT_EQ(f.at(11 + 2), QStringLiteral("L10"));
    EXPECT_EQ(f.body(), lines(25));
    EXPECT_TRUE(f.state.complete());
    const auto pages = pageRowRanges(f.report);
    ASSERT_EQ(pages.size(), 4u);
    EXPECT_EQ(pages[0], std::make_pair(1, 9));
    // Row 13 is L10, the first line under the header of page 2, which runs from row 11 to 19.
    EXPECT_EQ(pageOfRow(f.report, 13), 2);
}

TEST(Pagination, AReportThatFitsOnOnePageGetsNoSeparatorButItsBackPage)
{
    struct Case
    {
        // The rows of profile sheet 5. One row counts as no back page; from two rows on they all
        // go below L5, with the start mark on row 6 and the end mark on the last row, e.g. row 9
        // for four.
        int backRows;
        int addedRows;
    } cases[] = {{1, 0}, {2, 2}, {4, 4}};
    for (const Case &c : cases) {
        Fixture f(5, 10);
        f.profile.setMaxRow(5, c.backRows);
        for (int row = 1; row <= c.backRows; ++row)
            f.profile.setText(5, row, 1, QStringLiteral("B%1").arg(row));
        f.paginate();
        EXPECT_TRUE(f.separators().empty()) << c.backRows;
        EXPECT_EQ(f.report.lastRow(1), 5 + c.addedRows) << c.backRows;
        if (c.addedRows > 0) {
            EXPECT_EQ(f.report.text(1, 6, kBackPageColumn), kStartBackPage);
            EXPECT_EQ(f.report.text(1, 5 + c.addedRows, kBackPageColumn), kEndBackPage);
        }
    }
}

TEST(Pagination, TheFirstPageBlockOfTheProfileGoesOnTop)
{
    Fixture f(8, 10);
    // Sheet 1: six layout rows, then a block of three rows.
    for (int row = 1; row <= 9; ++row)
        f.profile.setText(1, row, 1, QStringLiteral("P%1").arg(row));
    // Nine rows less the six layout rows leave a block of three, P7 to P9.
    f.profile.setMaxRow(1, 9);
    PaginationRequest request;
    request.startFilling = true;
    request.forForcedRowCur = 65535;
    positionPageBreaks(f.report, f.profile, profileBlocks(f.profile), f.state, f.frame, f.measure, request);
    EXPECT_EQ(f.at(1), QStringLiteral("P7"));
    EXPECT_EQ(f.at(3), QStringLiteral("P9"));
    EXPECT_EQ(f.at(4), QStringLiteral("L1"));
    // 3 block rows + 8 lines = 11; a break would have added three more.
    EXPECT_EQ(f.report.lastRow(1), 11);
}

TEST(Pagination, PortraitPagesHoldFourPerCentMore)
{
    // On 25 rows the four per cent is exactly one row: 7500 * 1.04 = 7800 twips, or 26 rows. The
    // row that fills the page moves from 25 to 26, and the break with it.
    Fixture landscape(60, 25), portrait(60, 25);
    portrait.frame.portrait = true;
    landscape.paginate();
    portrait.paginate();
    EXPECT_EQ(landscape.separators().front(), 25);
    EXPECT_EQ(portrait.separators().front(), 26);
}

TEST(Pagination, AForcedBreakIsKeptAndTheFollowingPagesCountFromIt)
{
    Fixture f(25, 10);
    // A manual separator before L4, as the forced-break command leaves it.
    f.report.insertRows(1, 4, 1);
    f.report.setText(1, 4, 1, kManualPageSep);
    // The mark is what tells a break being placed from an old one; pagination keeps the break and
    // clears the mark.
    f.report.setText(1, 4, kMarkColumn, kManualMark);
    f.report.setRowHeight(1, 4, 4, 80);
    f.paginate();
    ASSERT_FALSE(f.separators().empty());
    EXPECT_EQ(f.separators().front(), 4);
    EXPECT_EQ(f.at(4), kManualPageSep);
    EXPECT_TRUE(f.report.text(1, 4, kMarkColumn).isEmpty());
    // The separator stays on row 4 and the headers take rows 5 and 6, which pushes L4 to row 7.
    // Nine rows from there, 5 to 13, fill the page, so the next break is on row 14.
    EXPECT_EQ(f.at(7), QStringLiteral("L4"));
    EXPECT_EQ(f.separators()[1], 14);
    EXPECT_EQ(f.at(14), kPageSep);
    EXPECT_EQ(f.body(), lines(25));
}

TEST(Pagination, AnUnmarkedManualBreakWhereThePageIsFullBecomesAutomatic)
{
    Fixture f(25, 10);
    // Row 10 is where the page is full anyway after L1 to L9. Without the mark in column 256 the
    // separator is not held as manual.
    f.report.insertRows(1, 10, 1);
    f.report.setText(1, 10, 1, kManualPageSep);
    f.report.setRowHeight(1, 10, 10, kSeparatorTwips);
    f.paginate();
    EXPECT_EQ(f.separators().front(), 10);
    EXPECT_EQ(f.at(10), kPageSep);
}

TEST(Pagination, TheEndOfTheReportIsHiddenAndLaterPagesTakeTheEndHeaders)
{
    Fixture f(30, 10);
    // The marker replaces L15. The first break puts three rows above it, so it is met on row 18;
    // its own separator and three end headers then move it to row 22.
    f.report.setText(1, 15, 1, kEnd);
    f.paginate();
    const auto seps = f.separators();
    ASSERT_GE(seps.size(), 2u);
    // The marker (below the first page's separator and header) forces a
    // break where it stands and is never printed.
    EXPECT_EQ(seps[1], 18);
    EXPECT_EQ(f.at(19), QStringLiteral("E1"));
    EXPECT_EQ(f.at(21), QStringLiteral("E3"));
    EXPECT_EQ(f.at(22), kEnd);
    EXPECT_EQ(f.report.rowHeight(1, 22), 0);
    EXPECT_EQ(f.state.PaginatedEndMarkerRow, 22);
    // Later breaks take the end headers too.
    ASSERT_GE(seps.size(), 3u);
    EXPECT_EQ(f.at(seps[2] + 1), QStringLiteral("E1"));
    QStringList expected = lines(30);
    expected.removeAll(QStringLiteral("L15"));
    EXPECT_EQ(f.body(), expected);
}

TEST(Pagination, BreaksInTheFreeAreaGetABareSeparator)
{
    Fixture f(30, 10);
    f.report.setText(1, 12, 1, kFreeAreaStart);
    f.paginate();
    const auto seps = f.separators();
    ASSERT_GE(seps.size(), 2u);
    // The break on row 10 added a separator and two headers, which moves the free area's mark from
    // row 12 to 15, where it is hidden.
    EXPECT_TRUE(f.report.isRowHidden(1, 12 + 3));
    EXPECT_NE(f.at(seps[1] + 1), QStringLiteral("H1"));
}

TEST(Pagination, ASliceStopsBelowItsRowAndTheNextGoesOnWhereItStopped)
{
    Fixture whole(200, 10), sliced(200, 10);
    whole.paginate();
    sliced.paginate(40);
    // The state holds the next row to do, one past the forced row 40.
    EXPECT_EQ(sliced.state.LastLineMade, 41);
    EXPECT_FALSE(sliced.state.complete());
    // `start` must be false here, or each slice would begin again and the loop would not end.
    while (!sliced.state.complete())
        sliced.paginate(sliced.state.LastLineMade + 30, false);
    EXPECT_EQ(sliced.separators(), whole.separators());
    EXPECT_EQ(sliced.body(), lines(200));
}

TEST(Pagination, StrippingTheSeparatorsGivesTheBodyBackAndRepaginatesTheSame)
{
    Fixture f(60, 10);
    f.paginate();
    const auto before = f.separators();
    // The state must still be that of the pagination being removed, as its block sizes say how
    // many rows go with each separator. Here eight breaks of three rows go, from 84 rows back to
    // 60.
    stripPageSeparators(f.report, 1, f.state, profileBlocks(f.profile), kEnd);
    EXPECT_TRUE(f.separators().empty());
    EXPECT_EQ(f.report.lastRow(1), 60);
    EXPECT_EQ(f.body(), lines(60));
    f.paginate();
    EXPECT_EQ(f.separators(), before);
}

TEST(Pagination, RunningNumbersThatGoDownAreReported)
{
    Fixture f(20, 10);
    // Row 8 follows number 7 with 2. It lies above the first break on row 10, so the reported row
    // is still the one set here.
    f.report.setNumber(1, 8, 111, 2);
    const PaginationOutcome outcome = f.paginate();
    EXPECT_EQ(outcome.failure, PaginationFailure::NumbersDecrease);
    EXPECT_EQ(outcome.failedRow, 8);
    EXPECT_TRUE(f.state.IntegrityCheckFailed);
}

TEST(Pagination, KeptBreaksComeBackAtTheirRowsWithoutAutomaticOnes)
{
    Fixture f(40, 10);
    f.paginate();
    const auto before = f.separators();
    f.state.KeptBreakRows.clear();
    // The kept rows are those of the paginated sheet, headers included. They only fit if breaks go
    // back in ascending order: the three rows added at 10 bring the right line to row 20. The two
    // lists run in step by index.
    for (int row : before) {
        f.state.KeptBreakRows.push_back(row);
        f.state.KeptBreakManual.push_back(row == before.front());
    }
    stripPageSeparators(f.report, 1, f.state, profileBlocks(f.profile), kEnd);
    f.state.NoAutomaticBreaks = true;
    f.state.NormalPageHeight = 10 * kRowTwips;
    f.paginate(65535, true);
    PaginationRequest more;
    more.forForcedRowCur = 65535;
    more.paginateWithTheArray = true;
    more.secondTitleMarker = kEnd;
    // `more` does not ask for a fresh start, so the state is rewound by hand: the run to the end
    // left it complete, and the kept list has to be read from its first entry.
    f.state.LastLineMade = 1;
    f.state.NextKeptBreak = 0;
    // The kept list drives the pagination of the rebuilt sheet.
    stripPageSeparators(f.report, 1, f.state, profileBlocks(f.profile), kEnd);
    positionPageBreaks(f.report, f.profile, profileBlocks(f.profile), f.state, f.frame, f.measure, more);
    EXPECT_EQ(f.separators(), before);
    EXPECT_EQ(f.at(before.front()), kManualPageSep);
}

} // namespace
} // namespace kz::report

namespace kz::report {
namespace {

// A task row numbered 10000 whose block ends at 10003; its lines carry the
// numbers given, a total row below them.
TEST(Pagination, DetailLinesThatStopFollowingTheirTaskAreFoundUnlessAGapIsAccepted)
{
    // Lines start on row 4 under the task on row 3. With 10001, 10003 the number 10002 is missing,
    // so row 5 is broken. With only 10001, 10002 the promised 10003 never comes, and the last row
    // searched, 8, is returned.
    const struct
    {
        std::vector<double> lines;
        const char *rule;
        int broken;
    } cases[] = {
        {{10001, 10002, 10003}, "", 0},
        {{10001, 10003, 10004}, "", 5},
        {{10001, 10003, 10004}, "every", 0},
        {{10001, 10003, 10004}, "hidden", 0},
        {{10001, 10003, 10004}, "totals", 0},      // the total row 2 rows below
        {{10001, 10002}, "", 8},                    // the lines end too soon
    };
    for (const auto &c : cases) {
        sheet::Workbook report;
        report.setNumber(1, 3, 111, 10000);
        report.setNumber(1, 3, 110, 10003);
        int row = 4;
        for (double number : c.lines)
            report.setNumber(1, row++, 111, number);
        // Row 7 stays clear of the lines, which reach row 6 at most. It is two rows below the gap
        // on row 5, within the three allowed, and its caption matches although the case differs.
        report.setText(1, 7, 2, QStringLiteral("Montant total du poste 1"));
        PaginationRequest request;
        request.checkSequences = true;
        const std::string rule = c.rule;
        request.acceptEveryGap = rule == "every";
        request.acceptGapsOfHiddenLines = rule == "hidden";
        request.acceptGapsNearTotals = rule == "totals";
        request.totalCaption = QStringLiteral("MONTANT TOTAL");
        EXPECT_EQ(firstBrokenSequence(report, 1, 8, request), c.broken) << rule << " " << c.lines.size();
    }
}

} // namespace
} // namespace kz::report
