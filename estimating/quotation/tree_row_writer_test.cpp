#include "tree_row_writer.h"
#include "quotation_build.h"
#include "rollup_memory.h"
#include "task_prices_table.h"

#include "estimating/estimate/quotation_layout.h"
#include "estimating/estimate/estimate_context.h"
#include "estimating/estimatewindow/estimate_loading.h"
#include "estimating/estimatewindow/estimate_window_test_support.h"
#include "platform/db/database.h"
#include "platform/sheet/workbook.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace kz {
namespace {

constexpr int kPaintingRow = 7;  // "Peinture" on the tree sheet
constexpr int kPaintingBill = 13; // and on the bill
const QString kPainting = QStringLiteral("0102000000000000");

// Loads the small tree after `change` was made to the record of "Peinture".
class TreeRowWriter : public ::testing::Test
{
protected:
    EstimateContext &load(const QString &change, const db::Params &params = {})
    {
        const QString path = bed.makePricedEstimate(QStringLiteral("Rows%1.DEV").arg(++loaded), kSmallTree);
        {
            db::Workspace workspace;
            db::Database database = workspace.openDatabase(path);
            database.execute(QStringLiteral("UPDATE WordProc SET %1 WHERE WPRIndex = ?").arg(change),
                             db::Params(params) << kPainting);
        }
        estimate = std::make_unique<EstimateContext>(bed.registerEstimate(path));
        EmulateFormLoading(*estimate);
        return *estimate;
    }
    db::Value field(const char16_t *name)
    {
        db::Recordset rs = estimate->WPRObject().openRecordset(
            QStringLiteral("SELECT * FROM WordProc WHERE WPRIndex = ?"), {kPainting});
        return rs.value(QStringView(name));
    }

    EstimateWindowTestBed bed;
    std::unique_ptr<EstimateContext> estimate;
    int loaded = 0;
};

TEST_F(TreeRowWriter, AForcedUnitPriceIsShownBoldRedOnItsFill)
{
    sheet::Workbook &book = load(QStringLiteral("WPRForcedMode = -1, WPRForcedPricePerUnit = 75")).quotation();
    EstimateWindowTestBed::calculate(*estimate); // the loading rebuilt the window
    EXPECT_EQ(book.number(kTreeSheet, kPaintingRow, TreeColumn::UnitPrice), 75);
    EXPECT_EQ(book.number(kTreeSheet, kPaintingRow, TreeColumn::TotalPrice), 225);
    EXPECT_EQ(book.number(kTreeSheet, kPaintingRow, TreeColumn::Forced), -1);
    const sheet::CellFormat tree = book.format(kTreeSheet, kPaintingRow, TreeColumn::UnitPrice);
    EXPECT_TRUE(tree.bold);
    EXPECT_EQ(tree.fontColor, qRgb(255, 0, 0));
    EXPECT_EQ(tree.patternForeground, qRgb(255, 255, 0));
    EXPECT_FALSE(tree.locked);
    EXPECT_TRUE(book.format(kBillSheet, kPaintingBill, 5).bold);
}

TEST_F(TreeRowWriter, AForcedModeWithoutForcedValuesIsCorrected)
{
    sheet::Workbook &book = load(QStringLiteral("WPRForcedMode = -1, WPRForcedCoeff = NULL, "
                                              "WPRForcedPricePerUnit = NULL, WPRForcedTotalPrice = NULL")).quotation();
    EstimateWindowTestBed::calculate(*estimate); // the loading rebuilt the window
    EXPECT_EQ(book.number(kTreeSheet, kPaintingRow, TreeColumn::UnitPrice), 10);
    EXPECT_EQ(book.number(kTreeSheet, kPaintingRow, TreeColumn::Forced), 0);
    EXPECT_FALSE(field(u"WPRForcedMode").toBool());
}

// The loading's build stores each correction in the record, leaving alone
// what the correction does not concern but the recalculation mark.
TEST_F(TreeRowWriter, TheLoadingStoresTheCorrectedForcedState)
{
    const struct
    {
        const char *change;
        bool valuesCleared;
    } cases[] = {
        {"WPRForcedMode = NULL, WPRForcedCoeff = 1.5", true},
        {"WPRForcedMode = 0, WPRForcedPricePerUnit = 40, WPRForcedTotalPrice = 0", true},
        {"WPRForcedMode = -1, WPRForcedCoeff = NULL, WPRForcedPricePerUnit = NULL, WPRForcedTotalPrice = 30", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.change);
        sheet::Workbook &book = load(QString::fromLatin1(c.change)).quotation();
        EXPECT_EQ(book.number(kTreeSheet, kPaintingRow, TreeColumn::Forced), 0);
        EXPECT_FALSE(field(u"WPRForcedMode").toBool());
        EXPECT_FALSE(field(u"WPRForcedMode").isNull());
        EXPECT_TRUE(field(u"WPRForcedCoeff").isNull());
        EXPECT_TRUE(field(u"WPRForcedPricePerUnit").isNull());
        EXPECT_EQ(field(u"WPRForcedTotalPrice").isNull(), c.valuesCleared);
        // The record corrected holds the mark of totals to recalculate too,
        // as every record does once the estimate is loaded.
        EXPECT_EQ(field(u"WPRDataIsWrong").toInt(), -1);
    }
}

// The loading's build gives the roll-up's memory the records it walks over,
// corrected as it stores them: the first roll-up starts from the records as
// the file holds them.
TEST_F(TreeRowWriter, TheLoadingLeavesTheRollUpTheRecordsAsStored)
{
    const char *changes[] = {
        "WPRForcedMode = NULL, WPRForcedCoeff = 1.5",
        "WPRForcedMode = 0, WPRForcedPricePerUnit = 40, WPRForcedTotalPrice = 0",
        "WPRForcedMode = -1, WPRForcedCoeff = NULL, WPRForcedPricePerUnit = NULL, WPRForcedTotalPrice = 30",
        "WPRDataIsWrong = -1, WPRTotalPVFromMinute = -1, WPRQuantity = 0, WPRThirdLines = 'trois'",
    };
    for (const char *change : changes) {
        SCOPED_TRACE(change);
        load(QString::fromLatin1(change));
        db::Database database = estimate->WPRObject();
        const std::shared_ptr<RollupMemory> memory = rollupMemory(*estimate);
        ASSERT_TRUE(memory);
        const std::vector<TaskPrices> kept = memory->rollup(database, false).tasks();
        const std::vector<TaskPrices> stored = readTaskPrices(database, false).tasks;
        ASSERT_EQ(kept.size(), stored.size());
        for (size_t k = 0; k < kept.size(); ++k)
            EXPECT_EQ(kept[k], stored[k]) << stored[k].code.toStdString();
    }
}

TEST_F(TreeRowWriter, StaleTotalsShowNotAvailableUpTheTree)
{
    sheet::Workbook &book = load(QStringLiteral("WPRDataIsWrong = -1")).quotation();
    EXPECT_EQ(book.text(kTreeSheet, kPaintingRow, TreeColumn::UnitPrice), QStringLiteral("#N/A"));
    EXPECT_EQ(book.text(kTreeSheet, kPaintingRow, TreeColumn::LevelTotalBase + 2), QStringLiteral("#N/A"));
    EXPECT_EQ(book.text(kTreeSheet, 3, TreeColumn::TotalPrice), QStringLiteral("#N/A"));
    EXPECT_EQ(book.number(kTreeSheet, 4, TreeColumn::TotalPrice), 250); // the other branch is unaffected
}

TEST_F(TreeRowWriter, TheOwnerIsShownUpToItsMark)
{
    const struct { const char *owner; const char *shown; } cases[] = {
        {"Vavize[\\Lyon", "Vavize"}, {"Vavize", "Vavize"},
    };
    for (const auto &c : cases) {
        sheet::Workbook &book = load(QStringLiteral("TheTaskOwner = ?"), {QString::fromLatin1(c.owner)}).quotation();
        EXPECT_EQ(book.text(kTreeSheet, kPaintingRow, TreeColumn::Owner), QString::fromLatin1(c.shown));
    }
}

TEST_F(TreeRowWriter, ALinkedFollowerIsWhiteAndLocked)
{
    sheet::Workbook &book = load(
        QStringLiteral("WPRBordText02 = 'LINKED', WPRBordText01 = '0101010000000000', WPRBordValue01 = 3.7")).quotation();
    EXPECT_EQ(book.number(kTreeSheet, kPaintingRow, TreeColumn::LinkGroup), 3);
    const sheet::CellFormat price = book.format(kTreeSheet, kPaintingRow, TreeColumn::UnitPrice);
    EXPECT_EQ(price.patternForeground, qRgb(255, 255, 255));
    EXPECT_TRUE(price.locked);
}

TEST_F(TreeRowWriter, TheRootsPriceCellsAreLockedOtherParentsAreNot)
{
    sheet::Workbook &book = load(QStringLiteral("WPRCoeff = 0")).quotation();
    for (int column = TreeColumn::UnitPrice; column <= TreeColumn::Coefficient; ++column) {
        EXPECT_TRUE(book.format(kTreeSheet, 3, column).locked) << column;
        EXPECT_FALSE(book.format(kTreeSheet, 4, column).locked) << column;
    }
}

TEST_F(TreeRowWriter, BillCoefficientModeGivesNoSellingPriceWithoutQuantity)
{
    EstimateContext &context = load(QStringLiteral("WPRQuantity = 0, WPRPVAfterCoeffs = 90"));
    context.window().EnvirWord = 0x800;
    int billRow = kPaintingBill;
    X_PullBasicDataInSheet1(context, kPaintingRow, true, billRow, true);
    sheet::Workbook &book = context.quotation();
    for (int column = TreeColumn::SellingUnit; column <= TreeColumn::ForcedSellingTotal; ++column)
        EXPECT_EQ(book.number(kTreeSheet, kPaintingRow, column), 0) << column;
    EXPECT_EQ(billRow, kPaintingBill);
}

// The build writes a task's tree row with what its walk already read of the
// record; the row is the one the writer alone writes from the record as the
// build left it, also when the writer corrected the record on the way.
TEST_F(TreeRowWriter, TheBuildWritesATaskRowAsTheWriterAloneWritesIt)
{
    const char *changes[] = {
        "WPRQuantity = 4.5, TheAlternateQty1 = 2, TheAlternateQty3 = 7.25",
        "WPRForcedMode = NULL, WPRForcedCoeff = 1.5, WPRQuantity = 2",
        "WPRForcedMode = -1, WPRForcedCoeff = NULL, WPRForcedPricePerUnit = NULL, WPRForcedTotalPrice = NULL, "
        "TheAlternateQty2 = 3",
        "WPRDataIsWrong = -1, WPRTotalPVFromMinute = -1, WPRQuantity = 0",
        "WPRByTotal = -1, WPRForcedMode = -1, WPRForcedTotalPrice = 120",
    };
    for (const char *change : changes) {
        SCOPED_TRACE(change);
        EstimateContext &context = load(QString::fromLatin1(change));
        // As the build meets it (the loading's build may have corrected it,
        // and what follows a build may have marked it).
        context.WPRObject().execute(QStringLiteral("UPDATE WordProc SET %1 WHERE WPRIndex = ?").arg(QString::fromLatin1(change)),
                                    {kPainting});
        X_ScanDataFillSpreadSheet(context);
        sheet::Workbook &book = context.quotation();
        const auto row = [&book] {
            QStringList cells;
            for (int column = 1; column <= TreeColumn::LinkGroup; ++column)
                cells << (book.hasFormula(kTreeSheet, kPaintingRow, column)
                              ? book.formula(kTreeSheet, kPaintingRow, column)
                              : QStringLiteral("%1 %2 %3")
                                    .arg(int(book.cellType(kTreeSheet, kPaintingRow, column)))
                                    .arg(book.number(kTreeSheet, kPaintingRow, column), 0, 'g', 17)
                                    .arg(book.text(kTreeSheet, kPaintingRow, column)));
            return cells;
        };
        const QStringList built = row();
        int billRow = 0;
        X_PullBasicDataInSheet1(context, kPaintingRow, true, billRow, true);
        EXPECT_EQ(row(), built);
        EXPECT_EQ(billRow, kPaintingBill);
    }
}

// A field read by its kept position reads what records.value(name) reads:
// also in a query joining two tables that each have a field of the name (the
// first one is read), after the name was read from a table whose field of
// that name lies where the join's second one lies.
TEST(RecordField, AJoinsFieldOfTwoTablesIsTheFirstOneWhereverTheNameWasReadBefore)
{
    static const char kCode[] = "Code";
    static const char kNote[] = "Note";
    QTemporaryDir folder;
    db::Workspace workspace;
    db::Database database = workspace.createDatabase(folder.filePath(QStringLiteral("join.db")));
    const auto text = [](const char *name) { return db::FieldDef{QLatin1String(name), db::FieldType::Text, 20}; };
    database.createTable({QStringLiteral("Prices"), {text("Price"), text("Unit"), text("Rate"), text("Code"), text("Note")}});
    database.createTable({QStringLiteral("Tasks"), {text("Code"), text("Note")}});
    database.createTable({QStringLiteral("Lots"), {text("Lot"), text("Code"), text("Note")}});
    database.execute(QStringLiteral("INSERT INTO Prices (Code, Note) VALUES ('prix', 'du prix')"));
    database.execute(QStringLiteral("INSERT INTO Tasks (Code, Note) VALUES ('tâche', 'de la tâche')"));
    database.execute(QStringLiteral("INSERT INTO Lots (Lot, Code, Note) VALUES ('L1', 'lot', 'du lot')"));

    db::Recordset prices = database.openTable(QStringLiteral("Prices"));
    prices.moveFirst();
    db::Recordset joined = database.openRecordset(QStringLiteral("SELECT Tasks.*, Lots.* FROM Tasks, Lots"));
    joined.moveFirst();
    // Code and Note at 3 and 4 in Prices; at 0 and 1, and again at 3 and 4, in the join.
    ASSERT_EQ(joined.fieldCount(), 5);
    ASSERT_EQ(joined.field(3).name, QStringLiteral("Code"));
    ASSERT_EQ(joined.field(4).name, QStringLiteral("Note"));
    ASSERT_EQ(joined.value(u"Code").toString(), QStringLiteral("tâche"));
    for (int pass = 0; pass < 2; ++pass) {
        EXPECT_EQ(recordField(prices, kCode).toString(), QStringLiteral("prix")) << pass;
        EXPECT_EQ(recordField(prices, kNote).toString(), QStringLiteral("du prix")) << pass;
        EXPECT_EQ(recordField(joined, kCode).toString(), QStringLiteral("tâche")) << pass;
        EXPECT_EQ(recordField(joined, kNote).toString(), QStringLiteral("de la tâche")) << pass;
    }
}

// A position kept for one recordset never reads another field elsewhere: two
// tables holding the name at other ordinals read in turn, a clone, a query
// over the other table, a recordset closed meanwhile (its own error).
TEST(RecordField, APositionKeptForOneRecordsetReadsTheFieldOfTheNameInEveryOther)
{
    static const char kCode[] = "Code";
    QTemporaryDir folder;
    db::Workspace workspace;
    db::Database database = workspace.createDatabase(folder.filePath(QStringLiteral("lists.db")));
    const auto text = [](const char *name) { return db::FieldDef{QLatin1String(name), db::FieldType::Text, 20}; };
    database.createTable({QStringLiteral("First"), {text("Code"), text("Note")}});
    database.createTable({QStringLiteral("Second"), {text("Note"), text("Unit"), text("Code")}});
    database.execute(QStringLiteral("INSERT INTO First (Code, Note) VALUES ('un', 'note un')"));
    database.execute(QStringLiteral("INSERT INTO Second (Note, Unit, Code) VALUES ('note deux', 'm2', 'deux')"));
    db::Recordset first = database.openTable(QStringLiteral("First"));
    db::Recordset second = database.openTable(QStringLiteral("Second"));
    db::Recordset query = database.openRecordset(QStringLiteral("SELECT Unit, Code FROM Second"));
    first.moveFirst();
    second.moveFirst();
    query.moveFirst();
    db::Recordset clone = first.clone();
    clone.moveFirst();
    const struct
    {
        db::Recordset *records;
        const char *expected;
    } reads[] = {{&first, "un"}, {&second, "deux"}, {&query, "deux"}, {&clone, "un"},
                 {&second, "deux"}, {&first, "un"}, {&query, "deux"}, {&first, "un"}};
    for (int pass = 0; pass < 2; ++pass)
        for (const auto &read : reads)
            EXPECT_EQ(recordField(*read.records, kCode).toString(), QString::fromUtf8(read.expected)) << pass;
    second.close();
    EXPECT_THROW(recordField(second, kCode), db::Error);
    EXPECT_EQ(recordField(first, kCode).toString(), QStringLiteral("un"));
}

} // namespace
} // namespace kz
