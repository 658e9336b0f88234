// The sheet commands' rules and walks on the fixture estimate of the window
// tests: the bill's formatting guard, the environment's locked ranges, the
// find in a sheet, the description walks recorded into the tasks, and the
// names of the minute's print job.
#include "freeze_area_dialog.h"
#include "sheet_format_commands.h"

#include "estimating/estimate/estimate_context.h"
#include "estimating/estimate/quotation_layout.h"
#include "estimating/estimatewindow/estimate_loading.h"
#include "estimating/estimatewindow/estimate_window_test_support.h"
#include "estimating/minute/minute_print.h"
#include "common/message_table.h"
#include "estimating/quotation/bill_level_styles.h"
#include "estimating/quotation/bill_text_styles.h"
#include "estimating/quotation/extra_sheet_columns.h"
#include "estimating/quotation/quotation_settings.h"
#include "estimating/quotation/window_rebuild.h"
#include "estimating/tasktree/row_memo_records.h"
#include "platform/sheet/cell_address.h"
#include "platform/sheet/workbook.h"
#include "platform/sheetview/sheet_view.h"

#include <QPointer>

#include <gtest/gtest.h>

namespace kz {
namespace {

using sheet::Area;

// Calls the lock check directly with plain values, with no estimate or window behind it, so a
// change to the program's layout of a sheet has to be carried into this table by hand.
TEST(EnvironmentLocks, SystemRangesAreLockedSheetBySheet)
{
    // An area reads first row, first column, last row, last column. On sheet 2, row 7 of column 3
    // is free in modes 0 and 1 but locked in mode 2, and taking row 8 along locks it in mode 0
    // too. Column 9 is free over rows 5 to 8. On sheet 3 the free block is column 9, rows 4 to
    // 103, so rows 3 and 104 test both borders from outside.
    const struct
    {
        int sheet;
        Area selection;
        int pvMode;
        int locked;
    } cases[] = {
        {2, {7, 3, 7, 3}, 0, 0},   {2, {7, 3, 7, 3}, 1, 0},  {2, {7, 3, 8, 3}, 0, -1}, {2, {7, 3, 7, 3}, 2, -1},
        {2, {5, 3, 5, 3}, 0, 0},   {2, {5, 3, 6, 3}, 0, -1}, {2, {5, 9, 8, 9}, 0, 0},  {2, {12, 1, 14, 2}, 0, 0},
        {3, {4, 9, 103, 9}, 0, 0}, {3, {3, 9, 3, 9}, 0, -1}, {3, {104, 9, 104, 9}, 0, -1},
        {3, {4, 8, 4, 8}, 0, -1},  {4, {4, 7, 103, 7}, 0, 0}, {4, {4, 9, 4, 9}, 0, -1},
        {1, {1, 1, 9, 9}, 0, 0},   {20, {1, 1, 1, 1}, 0, 0}, {37, {1, 1, 1, 1}, 0, 0},
        {5, {50, 50, 50, 50}, 0, -1}, {19, {1, 1, 1, 1}, 0, -1},
        {3, {103, 9, 4, 9}, 0, 0}, // a selection made upwards
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "sheet " << c.sheet << " row " << c.selection.firstRow << " column "
                                        << c.selection.firstColumn << " mode " << c.pvMode);
        // The result is a number, -1 for locked and 0 for free, so it is compared with the exact
        // value. The last case gives rows 103 to 4 and must answer like 4 to 103: the check may
        // not count on firstRow being the smaller one.
        EXPECT_EQ(IsEnvironSelectionLocked(c.sheet, c.selection, c.pvMode), c.locked);
    }
}

// The job name is the estimate's file name without folder and extension, then the kind of print,
// then the task. A missing path drops the first part with its dash, and an empty task drops the
// last.
TEST(MinutePrintJob, NamedAfterTheEstimateAndTheTask)
{
    // In the fourth case the slash, the colon and the two double quotes each become an underscore
    // while the blanks stay, so `1/2: "nord"` gives `1_2_ _nord_`. The result can then serve as a
    // file name.
    const struct
    {
        const char *path, *task, *name;
        // Defaults to false so that only the nomenclature case has to give it; there the word
        // Nomenclature takes the place of Minute.
        bool nomenclature = false;
    } cases[] = {
        {"/data/Villa Dupont.DVZ", "B.1", "Villa Dupont - Minute B.1"},
        {"/data/Villa Dupont.DVZ", "", "Villa Dupont - Minute"},
        {"", "B.1", "Minute B.1"},
        {"/data/Chantier.DEV", "Murs 1/2: \"nord\"", "Chantier - Minute Murs 1_2_ _nord_"},
        {"/data/Chantier.DEV", "", "Chantier - Nomenclature", true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(minutePrintJobName(QString::fromUtf8(c.path), QString::fromUtf8(c.task), c.nomenclature),
                  QString::fromUtf8(c.name));
    }
    // The options build on the same name: the proposed PDF is the job name put in the estimate's
    // own folder. The title is passed through as given, and the final argument 3 comes back as the
    // last column repeated.
    const sheet::PrintOptions options =
        minutePrintOptions(QStringLiteral("/data/Villa Dupont.DVZ"), QStringLiteral("B.1"), QStringLiteral("Minute de x"), 3);
    EXPECT_EQ(options.documentName, QStringLiteral("Villa Dupont - Minute B.1"));
    EXPECT_EQ(options.proposedFile, QStringLiteral("/data/Villa Dupont - Minute B.1.pdf"));
    EXPECT_EQ(options.title, QStringLiteral("Minute de x"));
    EXPECT_TRUE(options.pageNumbers);
    EXPECT_EQ(options.minimumScale, sheet::kReadablePrintScale);
    EXPECT_EQ(options.repeatedLastColumn, 3);
}

// Bill of kSmallTree: root heading 3, "Gros oeuvre" heading 5 with
// "Fondations" and "Murs", its sub-total, "Peinture", the grand total.
class BillFormatting : public ::testing::Test
{
protected:
    // Loads the estimate as its form would, so the tests find a built bill. The row of the grand
    // total is read from a cell in row 1 of the bill; if it is not beyond row 3 the fatal
    // assertion stops the test before its body runs.
    void SetUp() override
    {
        const int slot = bed.registerEstimate(bed.makeEstimate(QStringLiteral("Styles.DEV"), kSmallTree));
        estimate = std::make_unique<EstimateContext>(slot);
        EmulateFormLoading(*estimate);
        total = int(estimate->quotation().number(kBillSheet, 1, kBillTotalRowCell));
        ASSERT_GT(total, 3);
    }
    // Finds the first bill row above the grand total whose label matches once surrounding blanks
    // are trimmed. It gives 0 when there is none, which is no valid task row, so callers can
    // assert on it. The search ends at the stored `total`, so a test whose rebuild moves the grand
    // total has to read `total` again first.
    int rowOf(const QString &label)
    {
        const sheet::Workbook &book = estimate->quotation();
        for (int row = kFirstTaskRow; row < total; ++row)
            if (book.text(kBillSheet, row, BillColumn::Label).trimmed() == label)
                return row;
        return 0;
    }

    // Declared before `estimate` on purpose: members are destroyed in reverse order, so the
    // context goes before the bed in which its slot was registered.
    EstimateWindowTestBed bed;
    std::unique_ptr<EstimateContext> estimate;
    int total = 0;
};

TEST_F(BillFormatting, TheRulesKeepToTheFreeAreaTheSpecialColumnsAndTheDescriptions)
{
    // A reference to the estimate's own settings, so the two values set below are what the guard
    // sees. They fix the size of the free area, and the cases no longer depend on the defaults.
    QuotationSettings &settings = quotationSettings(*estimate);
    settings.FreeBottomLines = 10;
    settings.MaxiTotalLine = 2;
    // A row inside the free area under these settings, while `total + 20` lies past its end. A
    // selection between the two therefore straddles the border: refused by rule A, accepted by
    // rule B.
    const int free = total + 4;
    // The last case uses task rows, where rule A refuses column 3, to show that columns 27 to 30
    // are allowed by their column alone. The two C cases differ only in their last column: adding
    // column 3 to the descriptions is enough for a refusal.
    const struct
    {
        const char *name;
        BillFormatRule rule;
        Area selection;
        int activeColumn;
        bool allowed;
    } cases[] = {
        {"A in the free area", BillFormatRule::A, {free, 3, free + 1, 5}, 3, true},
        {"A on the task rows", BillFormatRule::A, {4, 3, 6, 3}, 3, false},
        {"A straddling the free area", BillFormatRule::A, {free, 3, total + 20, 3}, 3, false},
        {"B straddling the free area", BillFormatRule::B, {free, 3, total + 20, 3}, 3, true},
        {"B on the task rows", BillFormatRule::B, {4, 3, 6, 3}, 3, false},
        {"C on the descriptions alone", BillFormatRule::C, {4, 2, 9, 2}, 2, true},
        {"C on descriptions and units", BillFormatRule::C, {4, 2, 9, 3}, 2, false},
        {"any rule beyond column 26", BillFormatRule::A, {4, 27, 9, 30}, 27, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The prompts pile up over the cases, so each case counts from where the previous one
        // ended. `tell` is left at its default of true: a refusal must add exactly one message and
        // a permission none.
        const int before = int(bed.prompts().messageTexts().size());
        EXPECT_EQ(billFormatAllowed(*estimate, c.rule, c.selection, c.activeColumn), c.allowed);
        EXPECT_EQ(int(bed.prompts().messageTexts().size()), before + (c.allowed ? 0 : 1));
        if (!c.allowed) {
            EXPECT_EQ(bed.prompts().messageTexts().last(), QStringLiteral("<1418>"));
        }
    }
}

// Follows a font and an alignment from the cells into the tasks and back. The cells alone would
// not prove the recording; the rebuild does, since the looks must still be there afterwards.
TEST_F(BillFormatting, DescriptionFontsAreRecordedAndSurviveARebuild)
{
    sheet::Workbook &book = estimate->quotation();
    const int walls = rowOf(QStringLiteral("Murs")), foundations = rowOf(QStringLiteral("Fondations"));
    ASSERT_GT(walls, 0);
    ASSERT_GT(foundations, 0);
    // The row just below the walls is locked and then deliberately included in the range given to
    // AssignFonts, so that the skipping of locked cells is really put to the test.
    const int locked = walls + 1;
    book.changeFormat(kBillSheet, Area{locked, 2, locked, 2}, [](sheet::CellFormat &f) { f.locked = true; });
    sheet::CellFormat font;
    font.fontName = QStringLiteral("Courier New");
    // Cell formats count font sizes in twentieths of a point, so 240 is 12 points. The text styles
    // further down count in whole points: a pSize of 10 ends up as 200 in the cells.
    font.fontSize = 240;
    font.bold = true;
    AssignFonts(*estimate, foundations, walls + 1, font, FontPart::Whole);
    // Carries only alignment and wrapping; its font is left at the default. The checks below still
    // expect Courier New, so applying the alignment must not write the font of this format into
    // the cells.
    sheet::CellFormat centred;
    centred.horizontal = sheet::HorizontalAlignment::Center;
    centred.wrapText = true;
    ApplyAlignmentToTaskRows(*estimate, foundations, walls, centred);
    for (const int row : {foundations, walls}) {
        SCOPED_TRACE(row);
        const sheet::CellFormat shown = book.format(kBillSheet, row, 2);
        EXPECT_EQ(shown.fontName, QStringLiteral("Courier New"));
        EXPECT_EQ(shown.fontSize, 240);
        EXPECT_TRUE(shown.bold);
        EXPECT_EQ(shown.horizontal, sheet::HorizontalAlignment::Center);
    }
    EXPECT_NE(book.format(kBillSheet, locked, 2).fontName, QStringLiteral("Courier New")) << "a locked cell is skipped";
    // Lies outside the range given to AssignFonts, so it must have kept its own font.
    const int painting = rowOf(QStringLiteral("Peinture"));
    EXPECT_NE(book.format(kBillSheet, painting, 2).fontName, QStringLiteral("Courier New"));

    ReindexCurrentFile(*estimate, false, false, false);
    // Looked up again by label instead of reusing `walls`, because a rebuild gives no promise that
    // a task keeps its row number.
    const int rebuiltWalls = rowOf(QStringLiteral("Murs"));
    ASSERT_GT(rebuiltWalls, 0);
    const sheet::CellFormat kept = estimate->quotation().format(kBillSheet, rebuiltWalls, 2);
    EXPECT_EQ(kept.fontName, QStringLiteral("Courier New"));
    EXPECT_TRUE(kept.bold);
    EXPECT_EQ(kept.horizontal, sheet::HorizontalAlignment::Center);
    EXPECT_EQ(estimate->quotation().format(kBillSheet, rowOf(QStringLiteral("Fondations")), 2).fontName,
              QStringLiteral("Courier New"));
}

// Checks the round trip of the styles: from the settings to the bill's rows and to the sample
// cells of row 1, then from those samples back into emptied settings.
TEST_F(BillFormatting, TextStylesTravelInTheirSampleCells)
{
    setMessageForTests(6122, QStringLiteral("<6130>"));
    sheet::Workbook &book = estimate->quotation();
    QuotationSettings &settings = quotationSettings(*estimate);
    // No sample marked: the defaults.
    for (int column : {17, 18, 19})
        book.changeFormat(kBillSheet, Area{1, column, 1, column}, [](sheet::CellFormat &f) { f.pattern = 0; });
    // With the pattern taken off the three samples, reading has to fall back on the defaults:
    // sub-totals bold, 8 points, HAlign 4, and normal text not bold.
    ReadSheetTextStyles(*estimate);
    EXPECT_TRUE(settings.ST.pBold);
    EXPECT_EQ(settings.ST.pSize, 8);
    EXPECT_EQ(settings.ST.HAlign, 4);
    EXPECT_FALSE(settings.NT.pBold);

    // Only some properties are changed. The others keep the defaults just read, which the checks
    // rely on: HAlign 4 shows up as right alignment on the sub-total, and the simple task row
    // keeps 8 points, that is 160.
    settings.ST.pName = QStringLiteral("Courier New");
    settings.ST.pSize = 10;
    settings.MT.pItalic = true;
    X_AssignFontsAndAlignment(*estimate);
    // Counted so that the loop can't pass by finding no sub-total at all; the fixture's bill has
    // exactly one.
    int subTotals = 0;
    for (int row = kFirstTaskRow; row < total; ++row) {
        if (!isSubTotalRow(book, row))
            continue;
        ++subTotals;
        EXPECT_EQ(book.format(kBillSheet, row, 5).fontName, QStringLiteral("Courier New"));
        EXPECT_EQ(book.format(kBillSheet, row, 2).fontSize, 200);
        EXPECT_EQ(book.format(kBillSheet, row, 2).horizontal, sheet::HorizontalAlignment::Right);
    }
    EXPECT_EQ(subTotals, 1);
    EXPECT_TRUE(book.format(kBillSheet, total, 3).italic) << "the grand total";
    EXPECT_EQ(book.format(kBillSheet, rowOf(QStringLiteral("Murs")), 4).fontSize, 160) << "a simple task row";
    // Applying the styles has also marked the sample cell again and written the size into it as
    // text, in points. That text is what the later reading can start from.
    EXPECT_TRUE(isStyleSample(book, 17));
    EXPECT_EQ(book.text(kBillSheet, 1, 17), QStringLiteral("10"));

    // Wipes the values in place, `settings` being a reference to the estimate's own. Whatever the
    // next reading finds must then come from the sheet and not from what the test had set.
    settings = QuotationSettings();
    ReadSheetTextStyles(*estimate);
    EXPECT_EQ(settings.ST.pName, QStringLiteral("Courier New"));
    EXPECT_EQ(settings.ST.pSize, 10);
    EXPECT_TRUE(settings.MT.pItalic);
}

} // namespace
} // namespace kz

namespace kz {
namespace {

// Each option opens its own columns, and the sheet's column limit follows the furthest one shown:
// 9 with neither, 41 with the share column alone, 46 as soon as the simulations are on.
TEST_F(BillFormatting, TheOptionalColumnsOfTheTreeSheetFollowTheOptions)
{
    // With simulations alone the limit is 46, so column 41 is within reach and has to be hidden
    // explicitly. The hidden flags of the first case are not looked at, since its limit of 9
    // already cuts those columns off.
    const struct
    {
        bool share, simulations;
        int limit;
        bool shareHidden, simulationsHidden;
    } cases[] = {
        {false, false, 9, true, true},
        {true, false, 41, false, true},
        {false, true, 46, true, false},
        {true, true, 46, false, false},
    };
    sheet::Workbook &book = estimate->quotation();
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.share << c.simulations);
        // The options are stored as numbers with -1 for true and 0 for false, not as booleans. The
        // layout is run again for each case on the same workbook, so it must also undo what the
        // previous case left.
        estimate->document().options.numbers.insert(QStringLiteral("ShareColsAreShown"), c.share ? -1 : 0);
        estimate->document().options.numbers.insert(QStringLiteral("SimColsAreShown"), c.simulations ? -1 : 0);
        LayoutExtraSheetColumns(*estimate);
        EXPECT_EQ(book.maxColumn(kTreeSheet), c.limit);
        if (!c.share && !c.simulations)
            continue;
        EXPECT_EQ(book.isColumnHidden(kTreeSheet, 41), c.shareHidden);
        EXPECT_EQ(book.isColumnHidden(kTreeSheet, 44), c.simulationsHidden);
        EXPECT_TRUE(book.isColumnHidden(kTreeSheet, 10)) << "the working columns stay hidden";
        EXPECT_EQ(book.text(kTreeSheet, 1, 41), msg(5028));
        EXPECT_EQ(book.text(kTreeSheet, 2, 45), msg(6024) + QStringLiteral("4"));
        // The locked flag only takes effect on a protected sheet, hence the check of the
        // protection together with the two flags: headings closed, task rows open to typing.
        EXPECT_TRUE(book.format(kTreeSheet, 2, 43).locked) << "headings locked";
        EXPECT_FALSE(book.format(kTreeSheet, kFirstTaskRow, 43).locked) << "the user's rows";
        EXPECT_TRUE(book.isSheetProtected(kTreeSheet));
    }
}

// The row limits come back to the rows used, never below them nor below the
// bill's own last row; the working columns hide, the optional ones keep their
// layout, and the current sheet stays.
TEST_F(BillFormatting, TrimmingEndsBothSheetsAtTheirUsedRows)
{
    sheet::Workbook &book = estimate->quotation();
    const int treeUsed = book.lastRow(kTreeSheet);
    // The bill's floor is the larger of its last used row and the last row noted in its row 1, so
    // that neither filled cells nor the bill's own extent are cut off.
    const int billLast = std::max(book.lastRow(kBillSheet), int(book.number(kBillSheet, 1, kBillLastRowCell)));
    // In the third case the tree limit is one row short of the used rows and must stay there:
    // trimming lowers a limit but doesn't raise it. The bill, one row too long in the same case,
    // still comes down to `billLast`.
    const struct
    {
        const char *name;
        int treeLimit, billLimit; // before trimming
        bool simulations;
        int treeAfter, billAfter;
    } cases[] = {
        {"rows beyond the used ones", treeUsed + 400, billLast + 250, false, treeUsed, billLast},
        {"limits already at their rows", treeUsed, billLast, false, treeUsed, billLast},
        {"a limit short of the used rows stays", treeUsed - 1, billLast + 1, true, treeUsed - 1, billLast},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        estimate->document().options.numbers.insert(QStringLiteral("SimColsAreShown"), c.simulations ? -1 : 0);
        // The optional columns are laid out first and the row limits set afterwards, so the limits
        // that the trimming meets are those of the case.
        LayoutExtraSheetColumns(*estimate);
        book.setMaxRow(kTreeSheet, c.treeLimit);
        book.setMaxRow(kBillSheet, c.billLimit);
        // Shows working columns 10 to 12 again, so that finding column 11 hidden at the end is the
        // work of the trimming and not a leftover of the layout.
        book.setColumnsHidden(kTreeSheet, 10, 12, false);
        // The current sheet and RunningRecall get known values just before the call; both must be
        // the same after it, whatever the trimming needs in between.
        book.setCurrentSheet(kBillSheet);
        estimate->window().RunningRecall = 0;
        TrimQuotationSheets(*estimate);
        EXPECT_EQ(book.maxRow(kTreeSheet), c.treeAfter);
        EXPECT_EQ(book.maxRow(kBillSheet), c.billAfter);
        // Without the optional columns the user reaches column 9 only.
        EXPECT_EQ(book.maxColumn(kTreeSheet), c.simulations ? 46 : 9);
        if (c.simulations) {
            EXPECT_TRUE(book.isColumnHidden(kTreeSheet, 11));
            EXPECT_FALSE(book.isColumnHidden(kTreeSheet, 44));
        }
        EXPECT_EQ(book.currentSheet(), kBillSheet);
        EXPECT_EQ(estimate->window().RunningRecall, 0);
    }
}

TEST_F(BillFormatting, LevelStylesGoToTheDescriptionsOfTheirLevelAndIntoTheTasks)
{
    // Indexed by level: entry 1 is meant for the heading "Gros oeuvre" and entry 2 for the tasks
    // under it. The two fonts differ, so a style put on the wrong level shows.
    LevelStyles styles;
    styles[1].fontName = QStringLiteral("Courier New");
    styles[1].bold = true;
    styles[2].fontName = QStringLiteral("Times New Roman");
    styles[2].colour = qRgb(0, 128, 0);
    // The range is given in rows of the tree sheet, while the results are read on the bill, where
    // the same tasks stand on other rows.
    applyLevelStyles(*estimate, styles, kFirstTaskRow, estimate->quotation().maxRow(kTreeSheet));
    const sheet::Workbook &book = estimate->quotation();
    EXPECT_EQ(book.format(kBillSheet, rowOf(QStringLiteral("Gros oeuvre")), 2).fontName, QStringLiteral("Courier New"));
    EXPECT_TRUE(book.format(kBillSheet, rowOf(QStringLiteral("Gros oeuvre")), 2).bold);
    for (const char *task : {"Fondations", "Murs"}) {
        SCOPED_TRACE(task);
        EXPECT_EQ(book.format(kBillSheet, rowOf(QString::fromUtf8(task)), 2).fontName, QStringLiteral("Times New Roman"));
        EXPECT_EQ(book.format(kBillSheet, rowOf(QString::fromUtf8(task)), 2).fontColor, qRgb(0, 128, 0));
    }
    // A rebuild gives the tasks their recorded looks back.
    ReindexCurrentFile(*estimate, true, false, true);
    // The rebuild may have moved the grand total, and rowOf searches only up to `total`, so it is
    // read again before the next lookup.
    total = int(estimate->quotation().number(kBillSheet, 1, kBillTotalRowCell));
    EXPECT_EQ(estimate->quotation().format(kBillSheet, rowOf(QStringLiteral("Murs")), 2).fontName,
              QStringLiteral("Times New Roman"));
    // Whole rows of the bill give the tree rows of their tasks; other selections none.
    const int murs = rowOf(QStringLiteral("Murs"));
    // Columns 1 to the grid's maximum make this a selection of whole rows. It takes at least two
    // of them: the same selection with one row gives nothing, and neither does a block within
    // column 2. The first tree row returned is the one noted in the TreeRow column of the bill
    // row.
    const auto rows = selectedTreeRows(*estimate, {murs, 1, murs + 1, sheet::kMaxColumns});
    ASSERT_TRUE(rows);
    EXPECT_EQ(rows->first, int(book.number(kBillSheet, murs, BillColumn::TreeRow)));
    EXPECT_FALSE(selectedTreeRows(*estimate, {murs, 1, murs, sheet::kMaxColumns})) << "one row";
    EXPECT_FALSE(selectedTreeRows(*estimate, {murs, 2, murs + 3, 2})) << "not whole rows";
}

} // namespace
} // namespace kz

namespace kz {
namespace {

TEST_F(BillFormatting, FrozenAreasKeepTheirValuesAndTheLockedOnesAreLocked)
{
    sheet::Workbook &environment = estimate->workbook(1);
    ASSERT_GE(environment.sheetCount(), 1);
    // Unprotected so that the formulas can be set, and so that the protection found at the end is
    // known to come from the freezing.
    environment.setSheetProtected(1, false);
    // The chain is easy to follow: B40 is 6*7 = 42, B41 is 42+1 = 43 and C45 is 42*2 = 84. B41 and
    // C45 both depend on B40, so turning B40 into a value must leave their results intact.
    environment.setFormula(1, 40, 2, QStringLiteral("6*7"));
    environment.setFormula(1, 41, 2, QStringLiteral("B40+1"));
    environment.setFormula(1, 45, 3, QStringLiteral("B40*2"));
    // An entry holds the sheet, the reference and whether the cells are also locked. The second is
    // frozen without locking, and the third can't be resolved, which must not keep the other two
    // from being frozen.
    std::array<FrozenArea, 3> areas;
    areas[0] = {1, QStringLiteral("B40:B41"), true};
    areas[1] = {1, QStringLiteral("C45"), false};
    areas[2] = {1, QStringLiteral("ZZZ1"), false}; // not a range of the sheet
    setFrozenAreas(*estimate, areas);
    const int said = int(bed.prompts().messageTexts().size());
    FreezeSharedAreas(*estimate);
    EXPECT_TRUE(environment.formula(1, 41, 2).isEmpty()) << "a value now";
    EXPECT_DOUBLE_EQ(environment.number(1, 41, 2), 43);
    EXPECT_DOUBLE_EQ(environment.number(1, 45, 3), 84);
    EXPECT_TRUE(environment.formula(1, 45, 3).isEmpty());
    EXPECT_TRUE(environment.format(1, 40, 2).locked);
    EXPECT_TRUE(environment.isSheetProtected(1));
    ASSERT_EQ(int(bed.prompts().messageTexts().size()), said + 1) << "the third area is told";
    // Only the start of the message is compared, as more text may follow the wording of message
    // 7500.
    EXPECT_TRUE(bed.prompts().messageTexts().last().startsWith(msg(7500)));
    // Freezing replaces the formulas but leaves the list of areas as it was set.
    EXPECT_EQ(frozenAreas(*estimate)[0].reference, QStringLiteral("B40:B41"));
}

// Many tasks given a font at once are recorded from one read of the task
// table, their changed descriptions written by their keys; one at a time,
// each record is read on its own; through the current record, as one task's
// recording writes it: all write the same records and minute lines, also
// where the description field is shorter than the descriptions (cut ten
// characters at a time).
TEST(BillRecording, ManyTasksRecordedAtOnceWriteWhatEachRecordedAloneWrites)
{
    EstimateWindowTestBed bed;
    // Holds the bytes of the codes, as the tasks are given only the pointer from constData(). A
    // code has 16 characters: "01", the number in two digits, then twelve zeros, so task 7 is
    // 0107000000000000.
    std::vector<QByteArray> codes;
    std::vector<FixtureTask> tasks = {{"0100000000000000", 0, "", "", 1, 0}};
    for (int n = 1; n <= 70; ++n)
        codes.push_back(QByteArray("01") + QByteArray::number(n).rightJustified(2, '0') + QByteArray(12, '0'));
    // One task in four has double quotes in its name, so that the change of quotes on the way into
    // the minute line is covered as well.
    for (int n = 1; n <= 70; ++n)
        tasks.push_back({codes[size_t(n - 1)].constData(), n, n % 4 == 0 ? "Tache \"a\"" : "Tache", "m2", double(n), 10});
    enum class Way { Together, OneByOne, ThroughTheCurrentRecord };
    int file = 0;
    // Runs the whole scenario in one of the three ways on an estimate file of its own and returns
    // the stored records as text. The numbered file name keeps the runs from seeing each other's
    // records.
    const auto record = [&](Way way, int descriptionSize) {
        const QString path = bed.makeEstimate(QStringLiteral("Recorded%1.DEV").arg(++file), tasks);
        {
            // Each task with its minute line 0; the description field as long as asked.
            db::Workspace workspace;
            // The database is prepared and closed again before the estimate is registered, so the
            // loading already meets the emptied minute and the changed field size.
            db::Database database = workspace.openDatabase(path);
            database.execute(QStringLiteral("DELETE FROM Minute"));
            for (const FixtureTask &task : tasks)
                database.execute(QStringLiteral("INSERT INTO Minute (TaskIndex, LineNumber, FreeField) VALUES (?, 0, '')"),
                                 {QString::fromLatin1(task.code)});
            // Changes the declared size in the table of field descriptions; 0 leaves the field as
            // the fixture made it.
            if (descriptionSize > 0)
                database.execute(QStringLiteral("UPDATE kz_fields SET size = ? WHERE table_name = 'WordProc' "
                                                "AND name = 'WPRThirdLines'"),
                                 {descriptionSize});
            database.close();
        }
        const int slot = bed.registerEstimate(path);
        EstimateContext estimate(slot);
        EmulateFormLoading(estimate);
        sheet::Workbook &book = estimate.quotation();
        const int total = int(book.number(kBillSheet, 1, kBillTotalRowCell));
        // Task rows are told from headings and totals by their 16-character code. The search
        // starts below the root, which leaves the 70 tasks.
        std::vector<int> rows;
        for (int row = kFirstTaskRow + 1; row < total; ++row)
            if (book.text(kBillSheet, row, BillColumn::Code).size() == 16)
                rows.push_back(row);
        EXPECT_EQ(rows.size(), 70u);
        for (size_t k = 0; k < rows.size(); ++k) {
            // Written straight into the cells, so the tasks don't know these texts until the
            // recording picks them up. One in three is far longer than the 62 characters of the
            // second run, with a tab and quotes in it; the others, some 35 characters, fit.
            QString text = QStringLiteral("Enduit de la pièce %1, deux couches").arg(k);
            if (k % 3 == 0)
                text += QStringLiteral(" sur toile de verre\tposée collée, marouflée, avec bandes aux angles et reprise "
                                       "des \"joints\" entre lés, compris ponçage");
            book.setText(kBillSheet, rows[k], 2, text);
        }
        const std::vector<int> taskRows = rows;
        const auto assign = [&](const sheet::CellFormat &font) {
            switch (way) {
            case Way::Together:
                AssignFonts(estimate, kFirstTaskRow, total - 1, font, FontPart::Whole);
                break;
            case Way::OneByOne:
                for (int row = kFirstTaskRow; row < total; ++row)
                    AssignFonts(estimate, row, row, font, FontPart::Whole);
                break;
            // Does by hand what AssignFonts does in one call: first the cells, then the records.
            // Name and size are enough, being the only parts the two looks set.
            case Way::ThroughTheCurrentRecord: {
                // The rows the command changes (the unlocked ones), then each task recorded alone.
                for (int row = kFirstTaskRow; row < total; ++row)
                    if (!book.format(kBillSheet, row, 2).locked)
                        book.changeFormat(kBillSheet, sheet::Area{row, 2, row, 2}, [&font](sheet::CellFormat &f) {
                            f.fontName = font.fontName;
                            f.fontSize = font.fontSize;
                        });
                // The root row is put in front, because the other two ways start at the first task
                // row and so include it.
                std::vector<int> recorded = taskRows;
                recorded.insert(recorded.begin(), kFirstTaskRow);
                for (int row : recorded) {
                    // Fresh variables for each row, so that nothing a call may write into them
                    // reaches the next one.
                    int at = row;
                    QString code = kFindTaskFromRow;
                    X_RecInWPRMemo(estimate, at, code, row);
                }
                break;
            }
            }
        };
        QStringList stored;
        // Reads both tables sorted by their keys and appends one line per record, so two runs can
        // be compared line by line whatever order the records were written in.
        const auto keep = [&] {
            for (const char *sql : {"SELECT WPRIndex, WPRPosOnScreen, WPRDataMemo, WPRThirdLines FROM WordProc "
                                    "ORDER BY WPRIndex",
                                    "SELECT TaskIndex, LineNumber, Description, Familly FROM Minute "
                                    "ORDER BY TaskIndex, LineNumber"})
                estimate.WPRObject().readRows(QString::fromLatin1(sql), {}, [&stored](const db::RowValues &values) {
                    QStringList fields;
                    for (int column = 0; column < values.count(); ++column)
                        fields << values.value(column).toString();
                    stored << fields.join(QLatin1Char('|'));
                });
        };
        // New descriptions with their looks, then a new look alone (the memos
        // written without the descriptions).
        sheet::CellFormat font;
        font.fontName = QStringLiteral("Courier New");
        font.fontSize = 220;
        assign(font);
        keep();
        font.fontName = QStringLiteral("Times New Roman");
        font.fontSize = 180;
        assign(font);
        keep();
        return stored;
    };
    for (int descriptionSize : {0, 62}) {
        SCOPED_TRACE(descriptionSize);
        const QStringList together = record(Way::Together, descriptionSize);
        // With a text record and a minute line for each of the 71 tasks, root included, one
        // reading gives 142 lines and the two readings 284. Fewer than 281 would mean that records
        // are missing and the comparison proves little.
        ASSERT_GT(together.size(), 280);
        EXPECT_TRUE(together.join(QLatin1Char('\n')).contains(QStringLiteral("Times New Roman")));
        // 68 is not a multiple of 3, so this text is a short one and must be found whole in the
        // run with the shortened field too.
        EXPECT_TRUE(together.join(QLatin1Char('\n')).contains(QStringLiteral("Enduit de la pièce 68")));
        // The fourth task, n = 4, carries the quoted name and gets the text with k = 3. Its minute
        // line joins name and description with a dash, the double quotes having become single
        // ones.
        EXPECT_TRUE(together.join(QLatin1Char('\n')).contains(QStringLiteral("Tache 'a' - Enduit de la pièce 3")))
            << "minute line 0 follows";
        for (Way way : {Way::OneByOne, Way::ThroughTheCurrentRecord}) {
            SCOPED_TRACE(int(way));
            const QStringList alone = record(way, descriptionSize);
            ASSERT_EQ(together.size(), alone.size());
            // Compared line by line and as standard strings, so that a failure prints the
            // differing record and its place instead of two whole lists.
            for (qsizetype k = 0; k < together.size(); ++k)
                EXPECT_EQ(together[k].toStdString(), alone[k].toStdString()) << k;
        }
    }
}

} // namespace
} // namespace kz

namespace kz {
namespace {

// The environment sheet of an estimate window runs the shared sheet tools:
// they act on its selection where it is free, and a range the program lays
// out refuses them with message 3162, unchanged.
TEST(EnvironmentSheetTools, TheSharedToolsActOnAFreeSelectionAndAProgramRangeRefusesThem)
{
    EstimateWindowTestBed bed;
    // A QPointer becomes null when the window is deleted, so the assertion below covers a window
    // that failed to stay open.
    QPointer<Poste> window = bed.openWindow(bed.makeEstimate(QStringLiteral("Env.DEV"), kSmallTree));
    ASSERT_TRUE(window);
    // Fixed because the locked ranges of sheet 2 depend on this mode.
    window->estimate().window().PVMode = 0;
    // The tools work on the view's sheet and selection, so the view must have the environment
    // workbook; it is attached here when opening the window hasn't done so.
    sheet::SheetView &view = window->environmentView();
    if (!view.workbook())
        view.setWorkbook(&window->estimate().workbook(1));
    sheet::Workbook &book = *view.workbook();
    ASSERT_GE(book.sheetCount(), 2);

    using sheet::HorizontalAlignment;
    const struct
    {
        const char *tool;
        HorizontalAlignment horizontal;
    } acting[] = {{"ID_AlignLeft", HorizontalAlignment::Left},
                  {"ID_Center", HorizontalAlignment::Center},
                  {"ID_AlignRight", HorizontalAlignment::Right},
                  {"ID_Fusionneretcentrer", HorizontalAlignment::CenterAcrossSelection}};
    for (const auto &c : acting) {
        SCOPED_TRACE(c.tool);
        view.setSheet(1);
        view.setSelection(sheet::Area{3, 3, 4, 4});
        // Cleared before each tool, so the -1 found afterwards was set by this very run and not by
        // the one before.
        window->estimate().document().RecordEnvironSheet = 0;
        const int told = int(bed.prompts().messageTexts().size());
        RunEnvironmentSheetTool(*window, QString::fromLatin1(c.tool));
        // Two opposite corners of the selection are checked, to show that the tool reached beyond
        // its first cell.
        EXPECT_EQ(book.format(1, 3, 3).horizontal, c.horizontal);
        EXPECT_EQ(book.format(1, 4, 4).horizontal, c.horizontal);
        EXPECT_EQ(int(bed.prompts().messageTexts().size()), told);
        EXPECT_EQ(window->estimate().document().RecordEnvironSheet, -1) << "kept for the next save";
    }

    // Includes tools that would open a dialog on a free range. Here the refusal has to come first,
    // leaving only the one message.
    const char *refused[] = {"ID_AlignLeft", "ID_Center",        "ID_Filling",         "ID_Border",
                             "ID_NumberFormat", "ID_Alignment", "ID_CellsProtection", "ID_Hauteurdeligne...",
                             "ID_Largeurdescolonnes..."};
    for (const char *tool : refused) {
        SCOPED_TRACE(tool);
        view.setSheet(2);
        // The same range, rows 7 to 8 of column 3, that the table of locked ranges expects to be
        // locked in mode 0.
        view.setSelection(sheet::Area{7, 3, 8, 3});
        // The whole workbook is taken as bytes, so a change in another cell, a row height or a
        // column width would be noticed too.
        const QByteArray before = book.toBytes();
        const int told = int(bed.prompts().messageTexts().size());
        RunEnvironmentSheetTool(*window, QString::fromLatin1(tool));
        // Fatal, since the next line reads the last message and needs one to be there.
        ASSERT_EQ(int(bed.prompts().messageTexts().size()), told + 1);
        EXPECT_EQ(bed.prompts().messageTexts().last(), QStringLiteral("<3162>"));
        EXPECT_EQ(book.toBytes(), before);
    }
}

} // namespace
} // namespace kz
