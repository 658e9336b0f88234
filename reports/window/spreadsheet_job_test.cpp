// The report handed to the spreadsheet program: the print scale that fits
// the report's page, the set-up the workbook carries, and the pages the
// print panel chooses.

#include "reports/window/print_panel.h"
#include "reports/window/spreadsheet_job.h"

#include "platform/sheet/workbook.h"
#include "platform/sheetview/sheet_geometry.h"
#include "reports/engine/pagination.h"

#include <gtest/gtest.h>

namespace kz::report {
namespace {

// A4 portrait, 0.75 inch margins: 171.9 mm wide and 246.2 mm high to print.
sheet::PageSetup a4()
{
    // The margins stay at the defaults of PageSetup, and the expected scales rest on them: 171.9
    // is 210 - 38.1 and 246.2 is 297 - 50.8.
    sheet::PageSetup page;
    page.paper = 9;
    return page;
}

// Gives the first `count` columns of sheet 1 the same width, converted from twips to the
// workbook's own unit.
void setColumns(sheet::Workbook &copy, int count, int twips)
{
    for (int column = 1; column <= count; ++column)
        copy.setColumnWidth(1, column, column, sheet::columnWidthFromTwips(twips));
}

TEST(SpreadsheetZoom, TheWidthFitsThePageUnlessTheFirstPageIsTallerAndTheScaleStaysInItsBounds)
{
    struct Case
    {
        const char *what;
        // `columns` are given a width in the copy, while `areaColumns` are the leading ones the
        // scale measures; the first case has two and measures one.
        int columns, columnTwips, areaColumns;
        int separatorRow;     // 0: none
        int expected;
    };
    // Further figures: both columns make 101.6 mm, and 171.9 / 101.6 x 93 is 157. A column of 60
    // twips is about 1 mm, taken as 10, which gives 1599 and is capped at 400. Twenty columns of
    // 7,200 twips make 2,540 mm, which gives 6 and is raised to 10.
    const Case cases[] = {
        // 2,880 twips are 50.8 mm: 171.9 / 50.8 x 93.
        {"one column measured", 2, 2880, 1, 0, 315},
        {"no column measured counts as one", 2, 2880, 0, 0, 315},
        {"both columns", 2, 2880, 2, 0, 157},
        // Ten rows of 30 points before the separator: 105.8 mm;
        // 246.2 / 105.8 x 98 is below the width's scale.
        {"the first page's height", 2, 2880, 1, 11, 228},
        {"a separator beyond the rows looked at", 2, 2880, 1, 260, 315},
        {"a narrow area counts as 10 mm and is capped", 1, 60, 1, 0, 400},
        {"a very wide area gives the smallest scale", 20, 7200, 20, 0, 10},
    };
    for (const Case &test : cases) {
        sheet::Workbook copy, report;
        setColumns(copy, test.columns, test.columnTwips);
        // 600 twips are 30 points. The 300 rows cover all those looked at: if the height were used
        // without a separator, 250 rows would make 2,646 mm and force the scale to 10, where the
        // width cases expect far more.
        copy.setRowHeight(1, 1, 300, 600);
        // The separator goes in the report, while the sizes are set in the copy, as the two are
        // read separately.
        if (test.separatorRow > 0)
            report.setText(1, test.separatorRow, 1, kPageSep);
        SpreadsheetPrint print;
        print.report = a4();
        print.areaColumns = test.areaColumns;
        // The tolerance of 1 leaves room for rounding in the column widths.
        EXPECT_NEAR(spreadsheetZoom(copy, report, print), test.expected, 1) << test.what;
    }
}

TEST(SpreadsheetZoom, HiddenColumnsAndRowsAreNotMeasured)
{
    sheet::Workbook copy, report;
    setColumns(copy, 2, 2880);
    // Were this column measured, the width would double and the scale fall to 157.
    copy.setColumnsHidden(1, 1, 1, true);
    copy.setRowHeight(1, 1, 20, 600);
    // Rows 6 to 10 remain before the separator. Their height alone would allow 456, above the 315
    // of the width; with the hidden rows counted it would be 228 and win.
    copy.setRowsHidden(1, 1, 5, true);
    // A separator placed by hand ends the first page as the ordinary one does.
    report.setText(1, 11, 1, kManualPageSep);
    SpreadsheetPrint print;
    print.report = a4();
    print.areaColumns = 2;
    // One column of 50.8 mm; five rows of 30 points, 52.9 mm: the width wins.
    EXPECT_NEAR(spreadsheetZoom(copy, report, print), 315, 1);
}

TEST(SpreadsheetPageSetup, TheReportsPageGoesWithTheWorkbookAndItsScaleReplacesTheFit)
{
    sheet::Workbook copy, report;
    setColumns(copy, 3, 2880);
    SpreadsheetPrint print;
    print.report = a4();
    print.report.landscape = true;
    print.report.blackAndWhite = true;
    // The margins are kept in inches; this is 15 mm.
    print.report.leftMargin = print.report.rightMargin = 15 / 25.4;
    // The top, bottom, header and footer margins all differ, so two of them exchanged would be
    // noticed.
    print.report.topMargin = 0.4;
    print.report.bottomMargin = 0.6;
    print.report.headerMargin = 0.2;
    print.report.footerMargin = 0.3;
    print.report.centerHorizontally = true;
    print.printArea = {12, 1, 80, 3};
    print.areaColumns = 3;
    print.gridOnScreen = true;
    sheet::PageSetup own;
    own.header = QStringLiteral("&CDupont");
    // Set on purpose, so that the check below shows the fit being turned off and not just left
    // off.
    own.fitToPages = true;
    own.rowBreaks = {41};
    const sheet::PageSetup set = spreadsheetPageSetup(copy, report, print, own);
    EXPECT_TRUE(set.landscape);
    EXPECT_TRUE(set.blackAndWhite);
    EXPECT_EQ(set.printAreas, std::vector<sheet::Area>{print.printArea});
    EXPECT_DOUBLE_EQ(set.leftMargin, 15 / 25.4);
    EXPECT_DOUBLE_EQ(set.topMargin, 0.4);
    EXPECT_DOUBLE_EQ(set.bottomMargin, 0.6);
    EXPECT_DOUBLE_EQ(set.headerMargin, 0.2);
    EXPECT_DOUBLE_EQ(set.footerMargin, 0.3);
    EXPECT_TRUE(set.centerHorizontally);
    EXPECT_FALSE(set.centerVertically);
    EXPECT_FALSE(set.fitToPages);
    // Compared with the function itself, whose figures have their own tests; here it matters only
    // that its result is the scale used.
    EXPECT_EQ(set.scale, spreadsheetZoom(copy, report, print));
    EXPECT_FALSE(set.zeroValues);
    EXPECT_TRUE(set.screenGridLines);
    // The copy's own header and breaks stay.
    EXPECT_EQ(set.header, own.header);
    EXPECT_EQ(set.rowBreaks, own.rowBreaks);
    // Minutes alone and the spreadsheet types show no grid.
    print.plainSheet = true;
    // `gridOnScreen` is still true, so this shows that a plain sheet overrides it.
    EXPECT_FALSE(spreadsheetPageSetup(copy, report, print, own).screenGridLines);
}

TEST(PrintPanelPages, TheChoiceGivesItsPagesInOrderWithinTheReport)
{
    using Kind = PageChoice::Kind;
    struct Case
    {
        PageChoice choice;
        int pageCount, shownPage;
        std::optional<std::pair<int, int>> expected;
    };
    // A reversed range is put in order, 5 to 3 giving 3 to 5. Bounds past the end are drawn back
    // to the last page, so 8 to 9 of four pages gives page 4 alone. A bound of 0 on either side
    // gives no pages at all.
    const Case cases[] = {
        {{Kind::All, 0, 0}, 4, 0, std::pair{1, 4}},
        {{Kind::All, 0, 0}, 1, 0, std::pair{1, 1}},
        {{Kind::Shown, 0, 0}, 4, 3, std::pair{3, 3}},
        {{Kind::Range, 5, 3}, 6, 0, std::pair{3, 5}},
        {{Kind::Range, 8, 9}, 4, 0, std::pair{4, 4}},
        {{Kind::Range, 2, 9}, 4, 0, std::pair{2, 4}},
        {{Kind::Range, 0, 3}, 4, 0, std::nullopt},
        {{Kind::Range, 2, 0}, 4, 0, std::nullopt},
    };
    for (const Case &test : cases)
        EXPECT_EQ(chosenPages(test.choice, test.pageCount, test.shownPage), test.expected)
            << int(test.choice.kind) << " " << test.choice.from << "-" << test.choice.to;
    // First and last row of each page. Rows 41 and 81 lie between pages and belong to none.
    const std::vector<std::pair<int, int>> pages{{1, 40}, {42, 80}, {82, 95}};
    // From the first row of page 2 to the last row of page 3, so row 81 between them falls inside
    // the span.
    EXPECT_EQ(rowsOfPages(pages, {2, 3}), (std::pair{42, 95}));
    EXPECT_EQ(rowsOfPages(pages, {1, 1}), (std::pair{1, 40}));
}

} // namespace
} // namespace kz::report
