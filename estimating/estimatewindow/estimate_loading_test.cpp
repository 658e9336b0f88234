/*
 * Checks what an opened estimate looks like once EmulateFormLoading has run on a real database
 * file built by the test bed. Each test makes a file, registers it to get a slot, builds a context
 * on that slot and loads it, then reads the task tree, the quotation sheets or the database
 * through that context. Most trees come from kSmallTree, whose five tasks sit at positions 0 to 4,
 * and many expected rows and totals follow from it. Questions asked during loading are answered
 * from a queue, which has to be filled before the load starts.
 */
#include "estimate_loading.h"
#include "estimating/quotation/quotation_settings.h"
#include "estimating/recalc/recalc_entry_points.h"

#include "estimating/estimate/estimate_context.h"
#include "estimate_window_test_support.h"
#include "estimating/documents/estimate_opening.h"
#include "estimating/documents/estimate_options.h"
#include "estimating/estimate/quotation_layout.h"
#include "platform/db/database.h"
#include "platform/sheet/workbook.h"
#include "platform/tree/tree_model.h"

#include <gtest/gtest.h>

namespace kz {
namespace {

// Holds one test bed and at most one loaded context. A test that needs to alter the file or the
// document before loading does the steps of load() itself.
class EstimateLoading : public ::testing::Test
{
protected:
    // Loads `tasks` into a context of a fresh slot.
    EstimateContext &load(const std::vector<FixtureTask> &tasks)
    {
        // The file must exist and be registered first, because the loading finds its path through
        // the slot number.
        const int slot = bed.registerEstimate(bed.makeEstimate(QStringLiteral("Fixture.DEV"), tasks));
        context = std::make_unique<EstimateContext>(slot);
        EmulateFormLoading(*context);
        return *context;
    }

    // Declared before the context so that it is destroyed after it: the estimate goes away while
    // the bed it was registered with still exists.
    EstimateWindowTestBed bed;
    std::unique_ptr<EstimateContext> context;
};

// Follows two options from the database row to the document's options, then to the window state
// and the quotation settings.
TEST_F(EstimateLoading, TheWindowTakesItsPriceModeAndQuantityRoundingFromTheOptions)
{
    const QString path = bed.makeEstimate(QStringLiteral("Options.DEV"), kSmallTree);
    {
        // The block ends the life of this workspace and its database before the estimate is
        // registered and loaded.
        db::Workspace workspace;
        db::Database database = workspace.openDatabase(path);
        // An UPDATE changes only rows that exist, so the fixture must already hold both labels;
        // otherwise the values 2 and 5 would never reach the window.
        for (const auto &[label, value] : {std::pair{"Envir_Mode", 2}, std::pair{"Shared_RQtyInBord", 5}})
            database.execute(QStringLiteral("UPDATE OptionsTable SET OptionValue = ? WHERE OptionLabel = ?"),
                             {db::Value(value), db::Value(QString::fromLatin1(label))});
    }
    const int slot = bed.registerEstimate(path);
    // The context is needed before the options are read, since they are read into its own
    // document.
    context = std::make_unique<EstimateContext>(slot);
    // The opening reads the options into the document before the window loads.
    ASSERT_TRUE(LoadEstimateOptions(path, context->document().options, optionTargets(*context)));
    EmulateFormLoading(*context);
    EXPECT_EQ(context->window().PVMode, 2);
    EXPECT_EQ(quotationSettings(*context).RoundedQtyInBordereau, 5);
}

TEST_F(EstimateLoading, TheTreeHasOneNodePerTaskKeyedByPosition)
{
    EstimateContext &estimate = load(kSmallTree);
    tree::TreeModel &catalog = estimate.Catalog();
    ASSERT_EQ(catalog.count(), 5);
    // A key is the task's position followed by A: position 2 gives "2A". In this tree, image 1
    // goes with the tasks that have children and image 3 with the leaves.
    const struct { const char *key; const char *text; const char *parentKey; int image; } cases[] = {
        {"0A", "", nullptr, 1},
        {"1A", "Gros oeuvre", "0A", 1},
        {"2A", "Fondations", "1A", 3},
        {"3A", "Murs", "1A", 3},
        {"4A", "Peinture", "0A", 3},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.key);
        const tree::Node node = catalog.find(QString::fromLatin1(c.key));
        ASSERT_TRUE(node);
        EXPECT_EQ(catalog.text(node), QString::fromLatin1(c.text));
        EXPECT_EQ(catalog.image(node), c.image);
        const tree::Node parent = catalog.parent(node);
        // The root has no parent node, so both sides become empty strings for "0A"; the key is not
        // asked of a null node.
        EXPECT_EQ(parent ? catalog.key(parent) : QString(), c.parentKey ? QString::fromLatin1(c.parentKey) : QString());
    }
}

TEST_F(EstimateLoading, TheTreeSheetHasOneRowPerTaskInScreenOrder)
{
    EstimateContext &estimate = load(kSmallTree);
    sheet::Workbook &book = estimate.quotation();
    ASSERT_EQ(book.sheetName(kTreeSheet), QStringLiteral("Arborescence"));
    ASSERT_EQ(book.sheetName(kBillSheet), QStringLiteral("Edition"));
    for (const FixtureTask &task : kSmallTree) {
        // The first task row is 3, so position 0 is on row 3 and position 4 on row 7, the last row
        // expected below.
        const int row = task.position + 3;
        SCOPED_TRACE(row);
        EXPECT_EQ(book.text(kTreeSheet, row, TreeColumn::Code), QString::fromLatin1(task.code));
        EXPECT_EQ(book.number(kTreeSheet, row, TreeColumn::Position), task.position);
        EXPECT_EQ(book.text(kTreeSheet, row, TreeColumn::Label), QString::fromUtf8(task.label));
        // The unit selling price shows the value of column AM on its own row while M1 is 0, and
        // #N/A otherwise. Comparing in upper case leaves the letter case of the formula out of the
        // test.
        EXPECT_EQ(book.formula(kTreeSheet, row, TreeColumn::UnitSelling).toUpper(),
                  QStringLiteral("IF($M$1=0,AM%1,NA())").arg(row));
    }
    EXPECT_EQ(book.maxRow(kTreeSheet), 7);
}

// Bill rows of the small tree: headings of the root (3) and "Gros oeuvre"
// (5), the two sub-tasks (7, 9), the subtotal of "Gros oeuvre" (11),
// "Peinture" (13), the grand total (15) and the last row (19).
TEST_F(EstimateLoading, TheBillRefersToTheTreeSheet)
{
    EstimateContext &estimate = load(kSmallTree);
    sheet::Workbook &book = estimate.quotation();
    // Each bill cell points at the tree row of its task. "Fondations", at position 2, is on tree
    // row 5, so bill row 7 refers to E5 and F5; the subtotal on bill row 11 refers to row 4, that
    // of "Gros oeuvre".
    const struct { int row, column; const char *formula; } formulas[] = {
        {7, 5, "ARBORESCENCE!E5"},   {7, 6, "ARBORESCENCE!F5"}, {9, 3, "ARBORESCENCE!C6"},
        {11, 6, "ARBORESCENCE!F4"},  {11, 12, "ARBORESCENCE!K4+3"}, {13, 9, "ARBORESCENCE!I7"},
        {15, 6, "ARBORESCENCE!F3"},  {15, 9, "ARBORESCENCE!I3"},  {5, 1, "ARBORESCENCE!A4"},
    };
    for (const auto &c : formulas) {
        SCOPED_TRACE(QStringLiteral("%1,%2").arg(c.row).arg(c.column).toStdString());
        EXPECT_EQ(book.formula(kBillSheet, c.row, c.column).toUpper(), QString::fromLatin1(c.formula));
    }
    // Heading rows carry NODE instead of a task code, while the rows of leaf tasks carry the full
    // sixteen characters.
    const struct { int row; const char *code; } codes[] = {
        {3, "NODE"}, {5, "NODE"}, {7, "0101010000000000"}, {9, "0101020000000000"},
        {13, "0102000000000000"}, {19, "LAST ROW"},
    };
    for (const auto &c : codes)
        EXPECT_EQ(book.text(kBillSheet, c.row, BillColumn::Code), QString::fromLatin1(c.code)) << c.row;
    EXPECT_EQ(book.number(kBillSheet, 1, 13), 15);                   // M1: the grand total row
    // The link also runs from the tree to the bill: each parent task's row holds the bill row
    // where its price stands, 15 for the root and 11 for "Gros oeuvre".
    EXPECT_EQ(book.number(kTreeSheet, 3, TreeColumn::PriceBillRow), 15);
    EXPECT_EQ(book.number(kTreeSheet, 4, TreeColumn::PriceBillRow), 11); // its subtotal row
    EXPECT_EQ(book.number(kBillSheet, 1, 11), 19);                   // K1: the last row
}

// An estimate without a stored quotation workbook is rebuilt on loading: the
// rebuild marks every task for recalculation, and the calculation command
// brings the totals back from the minutes.
TEST_F(EstimateLoading, ARebuiltEstimateShowsItsPricesToRecalculateUntilTheCalculation)
{
    const int slot = bed.registerEstimate(bed.makePricedEstimate(QStringLiteral("Priced.DEV"), kSmallTree));
    context = std::make_unique<EstimateContext>(slot);
    EmulateFormLoading(*context);
    EstimateContext &estimate = *context;
    sheet::Workbook &book = estimate.quotation();
    // The fixture has prices, yet none may show before a calculation: the total reads as #N/A and
    // the flag on row 1 is -1.
    EXPECT_EQ(book.text(kTreeSheet, kFirstTaskRow, TreeColumn::TotalPrice), QStringLiteral("#N/A"));
    EXPECT_EQ(book.number(kTreeSheet, 1, kTreeStaleFlagCell), -1);
    {
        db::Recordset lines = estimate.WPRObject().openRecordset(
            QStringLiteral("SELECT COUNT(*) FROM Minute WHERE LineNumber = 0 AND Unit = 'RECALC!'"), {},
            db::RecordsetType::Snapshot);
        EXPECT_EQ(lines.value(0).toInt(), 3) << "the three leaves";
    }

    EstimateWindowTestBed::calculate(estimate);
    EXPECT_EQ(book.number(kTreeSheet, 1, kTreeStaleFlagCell), 0);
    // "Fondations" gives 200 and "Murs" the remaining 50, hence 250 for "Gros oeuvre"; the 30 of
    // "Peinture" brings the root to 280. The two bill rows must repeat the tree's 250 and 280.
    const struct { int sheet, row, column; double value; } cases[] = {
        {kTreeSheet, 5, TreeColumn::TotalPrice, 200},  // 2 x 100
        {kTreeSheet, 4, TreeColumn::UnitPrice, 250},   // its two sub-tasks
        {kTreeSheet, 3, TreeColumn::TotalPrice, 280},  // and 3 x 10
        {kBillSheet, 11, 6, 250},
        {kBillSheet, 15, 6, 280},
    };
    for (const auto &c : cases)
        EXPECT_DOUBLE_EQ(book.number(c.sheet, c.row, c.column), c.value) << c.sheet << "," << c.row;
}

TEST_F(EstimateLoading, PositionsWithGapsAreRepaired)
{
    // Works on a copy, so that the gaps do not reach the other tests using kSmallTree. The
    // positions become 0, 1, 5, 9 and 12, still in rising order.
    std::vector<FixtureTask> tasks = kSmallTree;
    tasks[2].position = 5;
    tasks[3].position = 9;
    tasks[4].position = 12;
    // Answers are queued before loading because the questions come up inside it. A refused table
    // check ends in EstimateLoadError, so the Ok is needed to get further.
    bed.prompts().queueAnswer(MessageAnswer::Ok);  // the positions question
    bed.prompts().queueAnswer(MessageAnswer::Yes); // rebuild now
    EstimateContext &estimate = load(tasks);
    db::Recordset rs = estimate.WPRObject().openRecordset(
        QStringLiteral("SELECT WPRIndex, WPRPosOnScreen, WPRDataIsWrong FROM WordProc ORDER BY WPRIndex"));
    // The rows are read in code order, which is also the screen order of this tree, so the
    // repaired positions must run 0, 1, 2, 3, 4 without a gap.
    int expected = 0;
    for (; !rs.eof(); rs.moveNext(), ++expected) {
        EXPECT_EQ(rs.value(u"WPRPosOnScreen").toInt(), expected) << rs.value(u"WPRIndex").toString().toStdString();
        EXPECT_TRUE(rs.value(u"WPRDataIsWrong").toBool());
    }
    // Shows that the loop saw all five tasks; with no rows at all its checks would pass unnoticed.
    EXPECT_EQ(expected, 5);
    EXPECT_TRUE(estimate.Catalog().find(QStringLiteral("4A")));
    EXPECT_EQ(estimate.window().GlobalPVIsWrong, -1);
}

TEST_F(EstimateLoading, DamagedCodesAreRepairedOrDropped)
{
    // Codes are made of two-character pairs, with 00 filling the unused end. The third code has a
    // pair 05 after a 00, and the fourth starts with FF; neither remains in the table afterwards.
    std::vector<FixtureTask> tasks = {
        {"0100000000000000", 0, "", "", 1, 0},
        {"0101000000000000", 1, "Lot", "", 1, 0},
        {"0101000500000000", 2, "Trailing pair", "", 1, 0},
        {"FF00000000000000", 3, "Buffered", "", 1, 0},
    };
    bed.prompts().queueAnswer(MessageAnswer::Ok);
    bed.prompts().queueAnswer(MessageAnswer::Yes);
    EstimateContext &estimate = load(tasks);
    db::Recordset rs = estimate.WPRObject().openRecordset(QStringLiteral("SELECT WPRIndex FROM WordProc ORDER BY WPRIndex"));
    QStringList codes;
    for (; !rs.eof(); rs.moveNext())
        codes << rs.value(u"WPRIndex").toString();
    EXPECT_EQ(codes, QStringList({"0100000000000000", "0101000000000000"}));
}

TEST_F(EstimateLoading, ALoneTaskGetsTheRootAboveIt)
{
    // The only task holds the code of the root. Loading has to move it one level down, to
    // 0101000000000000, and put a root above it: two nodes, with the task at position 1 and so on
    // tree row 4.
    EstimateContext &estimate = load({{"0100000000000000", 0, "Seule", "u", 4, 25}});
    tree::TreeModel &catalog = estimate.Catalog();
    ASSERT_EQ(catalog.count(), 2);
    EXPECT_EQ(catalog.text(catalog.find(QStringLiteral("1A"))), QStringLiteral("Seule"));
    EXPECT_EQ(estimate.quotation().text(kTreeSheet, 4, TreeColumn::Code), QStringLiteral("0101000000000000"));
}

TEST_F(EstimateLoading, ATaskWhoseParentIsMissingFailsTheOpening)
{
    // The second code is two levels below the root, and its parent 0101000000000000 is not in the
    // table.
    const int slot = bed.registerEstimate(bed.makeEstimate(
        QStringLiteral("Orphan.DEV"), {{"0100000000000000", 0, "", "", 1, 0}, {"0101010000000000", 1, "Orphan", "", 1, 0}}));
    EstimateContext estimate(slot);
    // Callers handle one error type for a failed opening, so buildTree turns a TaskTreeError into
    // EstimateLoadError.
    EXPECT_THROW(EmulateFormLoading(estimate), EstimateLoadError);
}

TEST_F(EstimateLoading, TheStoredWorkbookIsRestoredInsteadOfRebuilt)
{
    EstimateContext &first = load(kSmallTree);
    // A text placed by hand on row 1, to be found again after the workbook has been stored and
    // read back.
    first.quotation().setText(kTreeSheet, 1, 20, QStringLiteral("kept"));
    // Storing returns an error text, so an empty string means success. The environment is stored
    // first, then the quotation workbook in record 2.
    ASSERT_TRUE(storeQuotationWorkbook(first).isEmpty());
    // False is returned only once the stored bytes have been read into the workbook; each case
    // that calls for a rebuild returns true.
    EXPECT_FALSE(LoadStoredQuotationWorkbook(first));
    EXPECT_EQ(first.quotation().text(kTreeSheet, 1, 20), QStringLiteral("kept"));
}

} // namespace
} // namespace kz

namespace kz {
namespace {

TEST_F(EstimateLoading, TheEnvironmentNamesTheEstimatesFileAndFolder)
{
    // The defined names are themselves taken from the message table, so both messages must be set
    // before the load that defines them.
    setMessageForTests(2426, QStringLiteral("Dossier_Devis"));
    setMessageForTests(2427, QStringLiteral("Fichier_Devis"));
    EstimateContext &estimate = load(kSmallTree);
    sheet::Workbook &environment = estimate.workbook(1);
    // A text constant in a definition keeps its quotation marks, so they are part of the expected
    // text. The folder also ends with a slash, just before the closing mark.
    EXPECT_EQ(environment.nameDefinition(QStringLiteral("Fichier_Devis")), QStringLiteral("\"Fixture.DEV\""));
    EXPECT_TRUE(environment.nameDefinition(QStringLiteral("Dossier_Devis")).endsWith(QStringLiteral("/data/\"")));
}

} // namespace
} // namespace kz

namespace kz {
namespace {

TEST_F(EstimateLoading, AResetLayoutGivesTheTreeItsDefaultWidths)
{
    // This flag is a global, not part of the estimate: it is set for this one load and put back to
    // 0 at once, or later loads would reset their layout too.
    ResetLayoutOnLoad = -1;
    EstimateContext &estimate = load(kSmallTree);
    ResetLayoutOnLoad = 0;
    EXPECT_EQ(estimate.window().TreeWidthA, 1800);
    EXPECT_EQ(estimate.window().TreeWidthB, 2000);
    EXPECT_EQ(estimate.window().TreeWidthM, 1500);
    // Column 23 of row 1 is the bill's W1, which a reset sets to 0.
    EXPECT_EQ(estimate.quotation().number(kBillSheet, 1, 23), 0);
}

} // namespace
} // namespace kz

namespace kz {
namespace {

// Whether an opening leaves the lines' calculation sheets to be computed
// again by the next calculation (line 0 of each task marked).
struct SheetMarkCase
{
    const char *name;
    // When false, the opening finds nothing to restore and rebuilds the window, which marks the
    // lines.
    bool storedWorkbook;  // the estimate holds its quotation workbook
    bool leftOpen;        // its program stopped while it was open
    bool marked;
};

// Each case gets its own bed, so files and queued answers do not pass from one opening to the
// next.
class OpeningMarksLineSheets : public ::testing::TestWithParam<SheetMarkCase>
{
protected:
    EstimateWindowTestBed bed;
};

TEST_P(OpeningMarksLineSheets, WhenTheWindowIsRebuiltOrTheEstimateWasLeftOpen)
{
    const SheetMarkCase &c = GetParam();
    const QString path = bed.makePricedEstimate(QStringLiteral("Sheets.DEV"), kSmallTree);
    // A first opening is needed to produce a workbook to store. Its context ends with this block,
    // before the file is changed and opened again.
    if (c.storedWorkbook) {
        EstimateContext first(bed.registerEstimate(path));
        EmulateFormLoading(first);
        ASSERT_TRUE(storeQuotationWorkbook(first).isEmpty()) << c.name;
    }
    {
        db::Workspace workspace;
        // Gives every minute line the same known value after the first opening, so that any mark
        // that opening left is wiped and a 0 found later can only come from the second one.
        workspace.openDatabase(path).execute(QStringLiteral("UPDATE Minute SET FreeDouble2 = 7"));
    }
    EstimateContext estimate(bed.registerEstimate(path));
    if (c.leftOpen) {
        // Set by hand before the load, which reads it to decide whether the estimate was closed
        // cleanly.
        estimate.document().ErrorWhileLoadingIt = -1;
        // With the rebuild refused, the marks must come from MarkWorkbooksToBeCalculated, which
        // runs before the question. The later check on missing rows does not force a rebuild
        // either: the restored sheet has 7 rows, not fewer than 5 tasks + 2.
        bed.prompts().queueAnswer(MessageAnswer::No); // no rebuild now
    }
    EmulateFormLoading(estimate);
    db::Recordset lines = estimate.WPRObject().openRecordset(
        QStringLiteral("SELECT LineNumber, FreeDouble2 FROM Minute ORDER BY TaskIndex, LineNumber"), {},
        db::RecordsetType::Snapshot);
    int lineZeros = 0;
    for (; !lines.eof(); lines.moveNext()) {
        const bool lineZero = lines.value(u"LineNumber").toInt() == 0;
        lineZeros += lineZero;
        EXPECT_DOUBLE_EQ(lines.value(u"FreeDouble2").toDouble(), lineZero && c.marked ? 0 : 7) << c.name;
    }
    EXPECT_EQ(lineZeros, 3) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Openings, OpeningMarksLineSheets,
                         ::testing::Values(SheetMarkCase{"no stored workbook", false, false, true},
                                           SheetMarkCase{"stored workbook", true, false, false},
                                           SheetMarkCase{"left open", true, true, true}),
                         [](const ::testing::TestParamInfo<SheetMarkCase> &info) {
                             // Test names may hold only letters, digits and underscores, so the
                             // case names, which contain spaces, cannot serve. The names follow
                             // the order of the values above, and a new case needs its own here.
                             return std::string(info.index == 0 ? "Rebuilt" : info.index == 1 ? "Restored" : "LeftOpen");
                         });

} // namespace
} // namespace kz
