// The environment feed: which tasks and lines count and what reaches the
// hours and supply-kind sheets; the check of the environment's totals
// against the roll-up.

#include "environment_feed.h"
#include "environment_rate_sheets.h"

#include "common/message_table.h"
#include "common/number_text.h"
#include "common/scripted_prompts.h"
#include "estimating/estimate/quotation_layout.h"
#include "estimating/estimatewindow/estimate_window_test_support.h"
#include "estimating/estimatewindow/poste.h"
#include "estimating/minute/minute_grid.h"
#include "estimating/minutecolumns/minute_column_descriptor.h"
#include "estimating/quotation/rollup_memory.h"
#include "estimating/recalc/estimate_rates.h"
#include "estimating/recalc/recalc_entry_points.h"
#include "estimating/recalc/recalc_state.h"
#include "platform/sheet/workbook.h"

#include <QPointer>
#include <gtest/gtest.h>

namespace kz {
namespace {

const char kGrosOeuvre[] = "0101000000000000";
const char kFondations[] = "0101010000000000";
const char kMurs[] = "0101020000000000";
const char kPeinture[] = "0102000000000000";

class EnvironmentFeedTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const QString path = m_bed.makeEstimate(QStringLiteral("Feed.DEV"), kSmallTree);
        m_window = m_bed.openWindow(path);
        ASSERT_FALSE(m_window->loadingFailed());
    }
    void TearDown() override
    {
        FreeEstimateWindowSlot(0);
        delete m_window;
    }

    EstimateContext &estimate() { return m_window->estimate(); }
    sheet::Workbook &environment() { return estimate().workbook(1); }
    QString cell(int sheetNumber, int row, int column)
    {
        return NumberTextNoTrailingZeros(environment().number(sheetNumber, row, column));
    }

    // A minute line: quantity, supply kind, TotalSupply, CoeffOnPrice,
    // PriceOff, time per unit, time kind, TotalTime, TotalAmountForTime.
    struct Line
    {
        const char *task;
        int number;
        double quantity;
        int supplyKind;
        double supply, coefficient, discount, timePerUnit;
        int timeKind;
        double time, labour;
    };
    void addLines(std::initializer_list<Line> lines)
    {
        const QString insert = QStringLiteral(
            "INSERT INTO Minute (TaskIndex, LineNumber, Description, Unit, TimeUnit, Supplier, Reference, Familly, "
            "UserDefinedField, DatabaseSource, FreeField, IndexForWholeMinute, Quantity, SupplyKind, TotalSupply, "
            "CoeffOnPrice, PriceOff, TimePerUnit, TimeKind, TotalTime, TotalAmountForTime, PricePerUnit, "
            "LocalDouble) VALUES (?, ?, '', 'u', '', '', '', '', '', '', '', ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 0, 0)");
        for (const Line &line : lines)
            estimate().WPRObject().execute(
                insert, {QString::fromLatin1(line.task), line.number, line.number, line.quantity, line.supplyKind,
                         line.supply, line.coefficient, line.discount, line.timePerUnit, line.timeKind, line.time,
                         line.labour});
    }

    // The minute's columns 36 and 37 shown as the fields at 20 and 21,
    // "Surface" and "Poids"; the added columns to be read again.
    MinuteColumnLayout &showSurfaceAndWeight()
    {
        minuteGridState(estimate()).ThereAreAddedColsInODBC = -1;
        MinuteColumnLayout &columns = columnLayouts(estimate()).MinuteColumns;
        columns[36].PositionOfField = 20;
        columns[36].ShownFieldName = QStringLiteral("Surface");
        columns[37].PositionOfField = 21;
        columns[37].ShownFieldName = QStringLiteral("Poids");
        return columns;
    }

    EstimateWindowTestBed m_bed;
    QPointer<Poste> m_window;
};

TEST_F(EnvironmentFeedTest, CountedLinesReachTheSheetsTimesTheirTasksInternalQuantity)
{
    // Totals up to date (no recalculation first); internal quantities: the
    // foundations 2, the walls 0, the painting 3.
    db::Database &database = estimate().WPRObject();
    database.execute(QStringLiteral("UPDATE WordProc SET WPRDataIsWrong = 0, WPRInternalQuantity = WPRQuantity"));
    database.execute(QStringLiteral("UPDATE WordProc SET WPRInternalQuantity = 0 WHERE WPRIndex = ?"),
                     {QString::fromLatin1(kMurs)});
    // As the last roll-up left them: the feed has nothing to recall.
    estimate().window().InternalQTIsOk = -1;
    estimate().quotation().setNumber(kTreeSheet, kFirstTaskRow, TreeColumn::TotalPrice, 1);
    database.execute(QStringLiteral("DELETE FROM Minute"));
    addLines({
        // 100.005 over a coefficient of 4 is 25 before it, 31.25 listed with 20 % off.
        {kFondations, 1, 1, 3, 100.005, 4, 20, 0, 0, 0, 0},
        // Hour kind 0: 3 x 2 hours whatever TotalTime says.
        {kFondations, 2, 3, 0, 0, 0, 0, 2, 0, 99, 60},
        // A line without quantity counts for nothing.
        {kFondations, 3, 0, 3, 1000, 0, 0, 5, 2, 5, 500},
        // Hour kind 2: 4 hours, 120 of labour.
        {kPeinture, 1, 1, 0, 0, 0, 0, 4, 2, 4, 120},
        // A task with sub-tasks and a task of internal quantity 0 count for nothing.
        {kGrosOeuvre, 1, 1, 3, 7000, 0, 0, 0, 0, 0, 0},
        {kMurs, 1, 1, 3, 9000, 0, 0, 0, 0, 0, 0},
    });
    GetAllDataForEnvironnement(estimate(), true, false);

    const struct
    {
        int sheet, row, column;
        const char *expected;
    } cases[] = {
        {4, 7, 3, "200.01"},  // supply kind 3: cost x 2
        {4, 7, 5, "50"},      // before the coefficient
        {4, 7, 17, "62.5"},   // listed
        {4, 106, 3, "200.01"},
        {3, 4, 4, "12"},      // hour kind 0: 6 hours x 2
        {3, 4, 3, "120"},
        {3, 6, 4, "12"},      // hour kind 2: 4 hours x 3
        {3, 6, 3, "360"},
        {3, 106, 3, "24"},
        {3, 108, 3, "480"},
        {2, 9, 7, "1"},       // mode 0
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "sheet " << c.sheet << " row " << c.row << " column " << c.column);
        EXPECT_EQ(cell(c.sheet, c.row, c.column), QString::fromLatin1(c.expected));
    }
    EXPECT_EQ(estimate().window().NeedEnvirRefresh, 0);
}

// A line discounted by 100 % has no list price, and nothing else missing:
// its supplies, labour and hours count, the list price of its kind leaves it
// out, the user is told so, and the selling prices stay as they were.
TEST_F(EnvironmentFeedTest, ALineDiscountedByAHundredPercentCountsAllButItsListPrice)
{
    db::Database &database = estimate().WPRObject();
    database.execute(QStringLiteral("UPDATE WordProc SET WPRDataIsWrong = 0, WPRInternalQuantity = WPRQuantity"));
    estimate().quotation().setNumber(kTreeSheet, kFirstTaskRow, TreeColumn::TotalPrice, 1);
    database.execute(QStringLiteral("DELETE FROM Minute"));
    addLines({
        // Painting (internal quantity 3): 10 of kind 3 at 50 % off, listed 20.
        {kPeinture, 1, 1, 3, 10, 1, 50, 0, 0, 0, 0},
        // The same kind given away, with 2 hours of kind 2 worth 80 to fit it.
        {kPeinture, 2, 1, 3, 4, 1, 100, 2, 2, 2, 80},
    });
    SetGlobalPVIsWrong(estimate(), false);
    ScopedScriptedPrompts prompts;
    GetAllDataForEnvironnement(estimate(), true, false);

    const struct
    {
        int sheet, row, column;
        const char *expected;
    } cases[] = {
        {4, 7, 3, "42"},   // supply kind 3: (10 + 4) x 3
        {4, 7, 5, "42"},   // before the coefficient
        {4, 7, 17, "60"},  // listed: the first line's 20 x 3 only
        {4, 106, 3, "42"},
        {3, 6, 4, "6"},    // hour kind 2: 2 hours x 3
        {3, 6, 3, "240"},  // its labour
        {3, 106, 3, "6"},
        {3, 108, 3, "240"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "sheet " << c.sheet << " row " << c.row << " column " << c.column);
        EXPECT_EQ(cell(c.sheet, c.row, c.column), QString::fromLatin1(c.expected));
    }
    ASSERT_EQ(prompts->messageTexts().size(), 1);
    EXPECT_TRUE(prompts->messageTexts().first().startsWith(QStringLiteral("<9968>")));
    EXPECT_EQ(estimate().window().GlobalPVIsWrong, 0) << "no selling price depends on a list price";
}

// A walk the database breaks off within a global calculation: the user is
// told, the prices are out of date and the calculation stops, so that its end
// does not mark them up to date again.
TEST_F(EnvironmentFeedTest, AFeedTheDatabaseBreaksOffStopsTheCalculationWithThePricesOutOfDate)
{
    db::Database &database = estimate().WPRObject();
    database.execute(QStringLiteral("UPDATE WordProc SET WPRDataIsWrong = 0, WPRInternalQuantity = WPRQuantity"));
    estimate().quotation().setNumber(kTreeSheet, kFirstTaskRow, TreeColumn::TotalPrice, 1);
    estimate().window().NeedEnvirRefresh = 0;
    database.execute(QStringLiteral("DROP TABLE Minute"));
    SetGlobalPVIsWrong(estimate(), false);
    RecalcState &state = recalcState(estimate());
    state.FromCalculGlobal = -1;
    state.CalculMayGoOn = -1;
    ScopedScriptedPrompts prompts;
    GetAllDataForEnvironnement(estimate(), true, false);
    state.FromCalculGlobal = 0;
    EXPECT_EQ(prompts->messageTexts().size(), 1);
    EXPECT_EQ(estimate().window().GlobalPVIsWrong, -1);
    EXPECT_EQ(state.CalculMayGoOn, 0);
}

// Option totals (ThirdEnvirWord 0x800): the lines of the tasks inside an
// option count once more, times their option quantity, in the grey option
// columns of the hours, supply-kind, currency and table sheets, which view E
// shows with their caption; the bill's coefficients (EnvirWord 0x800) turn
// option totals off for good.
TEST_F(EnvironmentFeedTest, OptionTotalsSumTheOptionTasksApartInTheirOwnColumns)
{
    db::Database &database = estimate().WPRObject();
    database.execute(QStringLiteral("UPDATE WordProc SET WPRDataIsWrong = 0, WPRInternalQuantity = WPRQuantity"));
    // The foundations are inside an option: 2 of them per unit of the
    // ordinary work above.
    database.execute(QStringLiteral("UPDATE WordProc SET WPRIsAnOption = 3 WHERE WPRIndex = ?"),
                     {QString::fromLatin1(kFondations)});
    estimate().quotation().setNumber(kTreeSheet, kFirstTaskRow, TreeColumn::TotalPrice, 1);
    database.execute(QStringLiteral("DELETE FROM Minute"));
    addLines({
        {kFondations, 1, 1, 3, 100, 1, 0, 0, 0, 0, 0},
        {kFondations, 2, 1, 0, 0, 0, 0, 2, 1, 2, 60},
        {kPeinture, 1, 1, 3, 10, 1, 0, 1, 1, 1, 30},
    });
    EstimateWindowState &w = estimate().window();
    w.EnvirWord |= 0x1;
    w.ThirdEnvirWord |= 0x800;
    GetAllDataForEnvironnement(estimate(), true, false);

    const struct
    {
        int sheet, row, column;
        const char *expected;
    } cases[] = {
        {4, 7, 3, "230"},   // supply kind 3: 100 x 2 + 10 x 3
        {4, 7, 18, "200"},  // R: the option's share, x 2
        {4, 7, 19, "200"},  // S: before the coefficient
        {3, 5, 3, "210"},   // hour kind 1: 60 x 2 + 30 x 3
        {3, 5, 31, "120"},  // AE: option labour
        {3, 5, 32, "4"},    // AF: option hours
        {3, 5, 33, "4"},    // AG: option units (hours)
        {5, 254, 22, "200"}, // V: the suppliers' option cost
        {5, 254, 25, "120"}, // Y: their option labour
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "sheet " << c.sheet << " row " << c.row << " column " << c.column);
        EXPECT_EQ(cell(c.sheet, c.row, c.column), QString::fromLatin1(c.expected));
    }
    sheet::Workbook &book = environment();
    EXPECT_EQ(book.text(3, 2, 31), msg(7246));
    EXPECT_EQ(book.format(3, 5, 31).patternForeground, 0xffddddddu);
    EXPECT_TRUE(book.format(3, 5, 31).locked);
    EXPECT_EQ(book.formula(3, 104, 31), QStringLiteral("SUM(AE4:AE103)")) << "the totals row follows the copy";
    ShowEnvironmentRateSheets(estimate());
    EXPECT_FALSE(book.isColumnHidden(3, 31));
    EXPECT_FALSE(book.isColumnHidden(3, 33));
    EXPECT_TRUE(book.isColumnHidden(3, 34)) << "mode 0 has no option selling amount";
    EXPECT_EQ(book.maxColumn(3), 33);
    EXPECT_FALSE(book.isColumnHidden(4, 18));
    EXPECT_FALSE(book.isColumnHidden(8, 8));

    // Mode 2: the option's selling amount uses the row's coefficient.
    w.PVMode = 2;
    ShowEnvironmentRateSheets(estimate());
    EXPECT_FALSE(book.isColumnHidden(3, 34));
    EXPECT_EQ(book.maxColumn(3), 34);

    w.PVMode = 0;
    w.EnvirWord |= 0x800;
    GetAllDataForEnvironnement(estimate(), true, false);
    EXPECT_EQ(w.ThirdEnvirWord & 0x800, 0);
    ShowEnvironmentRateSheets(estimate());
    EXPECT_TRUE(book.isColumnHidden(3, 31));
    EXPECT_TRUE(book.isColumnHidden(4, 18));
    EXPECT_TRUE(book.isColumnHidden(8, 8));
    EXPECT_EQ(book.maxColumn(3), 23);
}

// The user-column totals sheet: each shown user numeric column of the
// minute, its caption and its total times the task's quantity; a line whose
// column formula failed marks its column's total; a hidden column is N/A.
TEST_F(EnvironmentFeedTest, TheUserColumnsSheetTotalsTheShownUserColumns)
{
    db::Database &database = estimate().WPRObject();
    database.execute(QStringLiteral("UPDATE WordProc SET WPRDataIsWrong = 0, WPRInternalQuantity = WPRQuantity"));
    database.execute(QStringLiteral("UPDATE WordProc SET WPRInternalQuantity = 2 WHERE WPRIndex = ?"),
                     {QString::fromLatin1(kFondations)});
    database.execute(QStringLiteral("DELETE FROM Minute"));
    addLines({{kFondations, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0}, {kFondations, 2, 1, 0, 0, 0, 0, 0, 0, 0, 0}});
    database.execute(QStringLiteral("UPDATE Minute SET FreeUSERNumField01 = LineNumber * 1.5, "
                                    "FreeUSERNumField02 = CASE LineNumber WHEN 1 THEN -0.000123456789 ELSE 4 END, "
                                    "FreeUSERNumField03 = 7"));
    MinuteColumnLayout &columns = showSurfaceAndWeight();
    columns[38].PositionOfField = 0;
    GetAllDataForEnvironnement(estimate(), true, false);

    EXPECT_EQ(environment().text(9, 4, 2), QStringLiteral("Surface"));
    EXPECT_EQ(cell(9, 4, 3), QStringLiteral("9")) << "(1.5 + 3) x 2";
    EXPECT_EQ(environment().text(9, 5, 2), QStringLiteral("Poids"));
    EXPECT_EQ(environment().text(9, 5, 3), msg(2456)) << "a failed formula marks the total";
    EXPECT_EQ(environment().text(9, 6, 2), QStringLiteral("N/A"));
    EXPECT_EQ(cell(9, 6, 3), QStringLiteral("0"));

    // Without user columns every row is N/A.
    minuteGridState(estimate()).ThereAreAddedColsInODBC = 0;
    GetAllDataForEnvironnement(estimate(), true, false);
    EXPECT_EQ(environment().text(9, 4, 2), QStringLiteral("N/A"));
    EXPECT_EQ(cell(9, 4, 3), QStringLiteral("0"));
}

// Lines by supplier, family and user field: one row per value, sorted and
// named; names that would clash made unique; a full table sends the rest to
// the row of lines without a value; a line discounted by 100 % counts but for
// its list price, and the user is told once.
TEST_F(EnvironmentFeedTest, TheTablesListTheLinesSuppliersFamiliesAndUserFields)
{
    db::Database &database = estimate().WPRObject();
    database.execute(QStringLiteral("UPDATE WordProc SET WPRDataIsWrong = 0, WPRInternalQuantity = WPRQuantity"));
    estimate().quotation().setNumber(kTreeSheet, kFirstTaskRow, TreeColumn::TotalPrice, 1);
    database.execute(QStringLiteral("DELETE FROM Minute"));
    estimate().window().EnvirWord |= 0x1 | 0x2 | 0x4;
    const QString insert = QStringLiteral(
        "INSERT INTO Minute (TaskIndex, LineNumber, Description, Unit, TimeUnit, Supplier, Reference, Familly, "
        "UserDefinedField, DatabaseSource, FreeField, IndexForWholeMinute, Quantity, SupplyKind, TotalSupply, "
        "CoeffOnPrice, PriceOff, TimePerUnit, TimeKind, TotalTime, TotalAmountForTime, PricePerUnit, LocalDouble) "
        "VALUES (?, ?, '', 'u', '', ?, '', ?, ?, '', '', ?, 1, 1, ?, 1, ?, 1, 2, 1, 30, 0, 0)");
    struct Row
    {
        const char *supplier, *family, *field;
        double supply, discount;
    };
    const Row rows[] = {
        {"Dupont & Fils", "Plaques", "", 10, 0},
        {"dupont & fils ", "Plaques", "X", 5, 0},
        {"A B", "2/3-ply", "", 1, 0},
        {"A_B", "", "", 2, 0},
        {"Zinc", "", "", 7, 100},
    };
    int number = 1;
    for (const Row &row : rows) {
        database.execute(insert, {QString::fromLatin1(kPeinture), number, QString::fromUtf8(row.supplier),
                                  QString::fromUtf8(row.family), QString::fromUtf8(row.field), number, row.supply,
                                  row.discount});
        ++number;
    }
    // The names' prefixes and references as the language file gives them.
    setMessageForTests(5539, QStringLiteral("FRN_"));
    setMessageForTests(5538, QStringLiteral("FAM_"));
    for (int message : {2762, 2763})
        setMessageForTests(message, QStringLiteral("'%1'!$D$").arg(environment().sheetName(5)));
    for (int message : {2776, 2777})
        setMessageForTests(message, QStringLiteral("'%1'!$B$").arg(environment().sheetName(6)));
    ScopedScriptedPrompts prompts;
    GetAllDataForEnvironnement(estimate(), true, false);
    // Peinture counts 3 times; the rows sorted by supplier.
    auto rowOf = [this](int sheet, const QString &text) {
        for (int row = 4; row <= 253; ++row)
            if (environment().text(sheet, row, 1) == text)
                return row;
        return 0;
    };
    const int dupont = rowOf(5, QStringLiteral("DUPONT & FILS"));
    ASSERT_EQ(dupont, 6) << "after the two A";
    EXPECT_GT(rowOf(5, QStringLiteral("A B")), 0);
    EXPECT_EQ(cell(5, dupont, 4), QStringLiteral("45"));
    EXPECT_EQ(cell(5, dupont, 7), QStringLiteral("180")) << "labour of the supplier's lines";
    EXPECT_EQ(environment().text(5, 7, 1), QStringLiteral("ZINC")) << "the given-away zinc has its supplier's row";
    EXPECT_TRUE(environment().isRowHidden(5, 8));
    EXPECT_TRUE(environment().nameDefinition(QStringLiteral("FRN_DUPONT_E_FILS")).endsWith(QStringLiteral("$D$6")))
        << environment().nameDefinition(QStringLiteral("FRN_DUPONT_E_FILS")).toStdString();
    EXPECT_FALSE(environment().nameDefinition(QStringLiteral("FRN_A_B")).isEmpty());
    EXPECT_FALSE(environment().nameDefinition(QStringLiteral("FRN_A_B_2")).isEmpty()) << "the clash made unique";
    EXPECT_EQ(environment().text(6, 4, 1), QStringLiteral("2/3-ply"));
    EXPECT_FALSE(environment().nameDefinition(QStringLiteral("FAM_2D3MPLY")).isEmpty());
    EXPECT_EQ(cell(6, 254, 2), QStringLiteral("27")) << "the lines without a family: (2 + 7) x 3";
    EXPECT_EQ(cell(6, 254, 5), QStringLiteral("6")) << "their hours of kind 2, the given-away zinc's included";
    EXPECT_EQ(cell(7, 4, 2), QStringLiteral("15"));
    ASSERT_EQ(prompts->messageTexts().size(), 1) << "the 100 % discount, told once";
    EXPECT_TRUE(prompts->messageTexts().first().startsWith(QStringLiteral("<9968>")));

    // A second run with the suppliers off: their rows hidden, their names gone.
    estimate().window().EnvirWord &= ~0x1;
    GetAllDataForEnvironnement(estimate(), true, false);
    EXPECT_TRUE(environment().isRowHidden(5, 4));
    EXPECT_TRUE(environment().nameDefinition(QStringLiteral("FRN_DUPONT_E_FILS")).isEmpty());
}

// "Prix de vente" (ThirdEnvirWord 0x200): the main pass marks the tables'
// selling columns "#N/A"; the selling-price pass fills them with each row's
// supplies and labour at their kinds' coefficients, rows sorted meanwhile,
// so that each table adds up to the estimate's selling total. Without the
// option neither pass writes them.
TEST_F(EnvironmentFeedTest, TheSellingPassFillsTheTablesSellingSuppliesAndLabour)
{
    db::Database &database = estimate().WPRObject();
    database.execute(QStringLiteral("UPDATE WordProc SET WPRDataIsWrong = 0, WPRInternalQuantity = WPRQuantity"));
    database.execute(QStringLiteral("UPDATE WordProc SET WPRInternalQuantity = 0 WHERE WPRIndex = ?"),
                     {QString::fromLatin1(kMurs)});
    estimate().quotation().setNumber(kTreeSheet, kFirstTaskRow, TreeColumn::TotalPrice, 1);
    database.execute(QStringLiteral("DELETE FROM Minute"));
    const QString insert = QStringLiteral(
        "INSERT INTO Minute (TaskIndex, LineNumber, Description, Unit, TimeUnit, Supplier, Reference, Familly, "
        "UserDefinedField, DatabaseSource, FreeField, IndexForWholeMinute, Quantity, SupplyKind, TotalSupply, "
        "CoeffOnPrice, PriceOff, TimePerUnit, TimeKind, TotalTime, TotalAmountForTime, PricePerUnit, LocalDouble) "
        "VALUES (?, ?, '', 'u', '', ?, '', ?, ?, '', '', ?, 1, ?, ?, 0, 0, 1, ?, 1, ?, 0, 0)");
    // Foundations count twice, painting three times.
    const struct
    {
        const char *task;
        int number;
        const char *supplier, *family, *field;
        int supplyKind;
        double supply;
        int timeKind;
        double labour;
    } lines[] = {
        {kFondations, 1, "Dupont", "Béton", "Lot A", 3, 100, 0, 0},
        {kFondations, 2, "acme", "", "Lot A", 0, 10, 2, 50},
        {kPeinture, 1, "", "Béton", "", 3, 20, 2, 30},
    };
    for (const auto &line : lines)
        database.execute(insert, {QString::fromLatin1(line.task), line.number, QString::fromUtf8(line.supplier),
                                  QString::fromUtf8(line.family), QString::fromUtf8(line.field), line.number,
                                  line.supplyKind, line.supply, line.timeKind, line.labour});
    EstimateRates &rates = estimateRates(estimate());
    EstimateWindowState &w = estimate().window();
    w.EnvirWord |= 0x1 | 0x2 | 0x4;
    w.ThirdEnvirWord |= 0x200;
    ScopedScriptedPrompts prompts;
    GetAllDataForEnvironnement(estimate(), true, false);
    for (const auto &[sheetNumber, column] : {std::pair{5, 8}, std::pair{5, 9}, std::pair{6, 104}, std::pair{7, 105}}) {
        SCOPED_TRACE(testing::Message() << "sheet " << sheetNumber << " column " << column);
        EXPECT_EQ(environment().text(sheetNumber, 4, column), QStringLiteral("#N/A"));
        EXPECT_EQ(environment().text(sheetNumber, 254, column), QStringLiteral("#N/A"));
    }
    // The roll-up's coefficients, final once the prices are.
    rates.SupplyKindCoeff[0] = 1.2;
    rates.SupplyKindCoeff[3] = 1.5;
    rates.TimeKindCoeff[2] = 2;
    GetAllDataForEnvironnement(estimate(), false, true);

    const struct
    {
        int sheet;
        const char *text; // the row's value, "" the row of the lines without one
        int column;
        const char *expected;
    } cases[] = {
        {5, "ACME", 8, "24"},     // 10 x 1.2 x 2
        {5, "ACME", 9, "200"},    // 50 x 2 x 2
        {5, "DUPONT", 8, "300"},  // 100 x 1.5 x 2
        {5, "DUPONT", 9, "0"},
        {5, "", 8, "90"},         // painting: 20 x 1.5 x 3
        {5, "", 9, "180"},        // 30 x 2 x 3
        {5, "DUPONT", 4, "200"},  // the costs the main pass wrote stay
        {6, "Béton", 104, "390"}, // 300 + 90
        {6, "Béton", 105, "180"},
        {6, "", 104, "24"},
        {6, "", 105, "200"},
        {7, "Lot A", 104, "324"},
        {7, "Lot A", 105, "200"},
        {7, "", 104, "90"},
        {7, "", 105, "180"},
    };
    auto rowOf = [this](int sheet, const QString &text) {
        if (text.isEmpty())
            return 254;
        for (int row = 4; row <= 253; ++row)
            if (environment().text(sheet, row, 1) == text)
                return row;
        return 0;
    };
    auto checkCases = [&] {
        for (const auto &c : cases) {
            SCOPED_TRACE(testing::Message() << "sheet " << c.sheet << " '" << c.text << "' column " << c.column);
            const int row = rowOf(c.sheet, QString::fromUtf8(c.text));
            ASSERT_GT(row, 0);
            EXPECT_EQ(cell(c.sheet, row, c.column), QString::fromLatin1(c.expected));
        }
    };
    checkCases();
    EXPECT_EQ(rowOf(5, QStringLiteral("ACME")), 4) << "sorted before the selling pass";
    EXPECT_TRUE(prompts->messageTexts().isEmpty());

    // Within a global calculation the selling-price pass counts the tasks
    // its main pass counted, and reads again a minute written in between.
    {
        const GlobalCalculationNumbered calculation(recalcState(estimate()));
        GetAllDataForEnvironnement(estimate(), true, false);
        database.execute(QStringLiteral("UPDATE Minute SET TotalSupply = 40 WHERE TaskIndex = ?"),
                         {QString::fromLatin1(kPeinture)});
        GetAllDataForEnvironnement(estimate(), false, true);
    }
    EXPECT_EQ(cell(5, 254, 8), QStringLiteral("180")) << "painting: 40 x 1.5 x 3";
    database.execute(QStringLiteral("UPDATE Minute SET TotalSupply = 20 WHERE TaskIndex = ?"),
                     {QString::fromLatin1(kPeinture)});
    {
        const GlobalCalculationNumbered calculation(recalcState(estimate()));
        GetAllDataForEnvironnement(estimate(), true, false);
        GetAllDataForEnvironnement(estimate(), false, true);
    }
    checkCases();

    // Without "prix de vente" the columns stay empty in both passes.
    w.ThirdEnvirWord &= ~0x200;
    GetAllDataForEnvironnement(estimate(), true, false);
    GetAllDataForEnvironnement(estimate(), false, true);
    EXPECT_TRUE(environment().text(5, 4, 8).isEmpty());
    EXPECT_TRUE(environment().text(6, 254, 104).isEmpty());
}

// The family and user-field tables show the hour columns of the kinds their
// lines bring hours of, topped up with the lowest kinds to four; a table
// turned off shows the columns of kinds 1 to 5 only.
TEST_F(EnvironmentFeedTest, TheFamilyAndUserFieldTablesShowTheHourColumnsOfTheKindsInUse)
{
    db::Database &database = estimate().WPRObject();
    database.execute(QStringLiteral("UPDATE WordProc SET WPRDataIsWrong = 0, WPRInternalQuantity = WPRQuantity"));
    estimate().quotation().setNumber(kTreeSheet, kFirstTaskRow, TreeColumn::TotalPrice, 1);
    database.execute(QStringLiteral("DELETE FROM Minute"));
    estimate().window().EnvirWord |= 0x2 | 0x4;
    addLines({{kPeinture, 1, 1, 0, 0, 0, 0, 4, 7, 4, 120}, {kPeinture, 2, 1, 3, 50, 0, 0, 0, 0, 0, 0}});
    database.execute(QStringLiteral("UPDATE Minute SET Familly = 'Plaques' WHERE TaskIndex = ?"),
                     {QString::fromLatin1(kPeinture)});
    GetAllDataForEnvironnement(estimate(), true, false);
    // Column = kind + 3.
    const double shown = 2560.0 / 256;
    for (int s : {6, 7}) {
        SCOPED_TRACE(testing::Message() << "sheet " << s);
        EXPECT_EQ(cell(s, 4, 10), s == 6 ? QStringLiteral("12") : QStringLiteral("0")) << "4 hours of kind 7 x 3";
        for (int kind = 0; kind < 100; ++kind)
            EXPECT_EQ(environment().columnWidth(s, kind + 3), kind <= 2 || kind == 7 ? shown : 0) << "kind " << kind;
    }
    EXPECT_EQ(cell(7, 254, 10), QStringLiteral("12")) << "the lines without a user field";

    // The family table turned off.
    estimate().window().EnvirWord &= ~0x2;
    GetAllDataForEnvironnement(estimate(), true, false);
    EXPECT_TRUE(environment().isRowHidden(6, 4));
    for (int column = 4; column <= 106; ++column)
        EXPECT_EQ(environment().columnWidth(6, column), column <= 8 ? shown : 0) << "column " << column;
}

// The tables keep the values in the order the tasks show them on screen
// (sorting off), whatever order their codes have; a minute whose first line
// is not line 1 counts for nothing.
TEST_F(EnvironmentFeedTest, TheTablesFollowTheScreenOrderAndAMinuteWithoutLineOneCountsNothing)
{
    db::Database &database = estimate().WPRObject();
    database.execute(QStringLiteral("UPDATE WordProc SET WPRDataIsWrong = 0, WPRInternalQuantity = WPRQuantity"));
    // The painting shown before the foundations.
    database.execute(QStringLiteral("UPDATE WordProc SET WPRPosOnScreen = 4 WHERE WPRIndex = ?"),
                     {QString::fromLatin1(kFondations)});
    database.execute(QStringLiteral("UPDATE WordProc SET WPRPosOnScreen = 2 WHERE WPRIndex = ?"),
                     {QString::fromLatin1(kPeinture)});
    estimate().quotation().setNumber(kTreeSheet, kFirstTaskRow, TreeColumn::TotalPrice, 1);
    database.execute(QStringLiteral("DELETE FROM Minute"));
    estimate().window().EnvirWord |= 0x1;
    estimate().window().ThirdEnvirWord |= 0x400;
    const QString insert = QStringLiteral(
        "INSERT INTO Minute (TaskIndex, LineNumber, Description, Unit, TimeUnit, Supplier, Reference, Familly, "
        "UserDefinedField, DatabaseSource, FreeField, IndexForWholeMinute, Quantity, SupplyKind, TotalSupply, "
        "CoeffOnPrice, PriceOff, TimePerUnit, TimeKind, TotalTime, TotalAmountForTime, PricePerUnit, LocalDouble) "
        "VALUES (?, ?, '', 'u', '', ?, '', '', '', '', '', ?, 1, 3, ?, 1, 0, 0, 0, 0, 0, 0, 0)");
    const struct
    {
        const char *task;
        int line;
        const char *supplier;
        double supply;
    } lines[] = {
        {kFondations, 1, "Yves", 100}, {kFondations, 2, "Zoé", 1},
        {kMurs, 2, "Walter", 1000}, // no line 1
        {kPeinture, 1, "Zoé", 10},
    };
    for (const auto &line : lines)
        database.execute(insert, {QString::fromLatin1(line.task), line.line, QString::fromUtf8(line.supplier),
                                  line.line, line.supply});
    GetAllDataForEnvironnement(estimate(), true, false);

    EXPECT_EQ(environment().text(5, 4, 1), QStringLiteral("ZOÉ")) << "the painting's supplier, met first";
    EXPECT_EQ(cell(5, 4, 4), QStringLiteral("32")) << "10 x 3 + 1 x 2";
    EXPECT_EQ(environment().text(5, 5, 1), QStringLiteral("YVES"));
    EXPECT_EQ(cell(5, 5, 4), QStringLiteral("200"));
    EXPECT_TRUE(environment().isRowHidden(5, 6)) << "the walls' supplier never counted";
    EXPECT_EQ(cell(4, 7, 3), QStringLiteral("232"));
}

// The feed keeps the lines it read and reads again those written since:
// each change below, made between two feeds, shows in the next one.
TEST_F(EnvironmentFeedTest, AFeedCountsTheLinesAsTheyAreNowAfterTheyWereWrittenMovedOrRenumbered)
{
    db::Database &database = estimate().WPRObject();
    database.execute(QStringLiteral("UPDATE WordProc SET WPRDataIsWrong = 0, WPRInternalQuantity = WPRQuantity"));
    estimate().quotation().setNumber(kTreeSheet, kFirstTaskRow, TreeColumn::TotalPrice, 1);
    database.execute(QStringLiteral("DELETE FROM Minute"));
    estimate().window().EnvirWord |= 0x1;
    // The foundations count twice, the painting three times.
    addLines({
        {kFondations, 1, 1, 3, 100, 0, 0, 0, 0, 0, 0},
        {kFondations, 2, 0, 3, 1000, 0, 0, 0, 0, 0, 0},
        {kPeinture, 0, 1, 3, 5000, 0, 0, 0, 0, 0, 0},
        {kPeinture, 1, 1, 0, 0, 0, 0, 4, 2, 4, 120},
    });
    database.execute(QStringLiteral("UPDATE Minute SET Supplier = 'Yves' WHERE TaskIndex = ? AND LineNumber = 1"),
                     {QString::fromLatin1(kFondations)});
    GetAllDataForEnvironnement(estimate(), true, false);
    ASSERT_EQ(cell(4, 7, 3), QStringLiteral("200"));
    ASSERT_EQ(cell(3, 6, 4), QStringLiteral("12"));

    const QString fondations = QString::fromLatin1(kFondations), peinture = QString::fromLatin1(kPeinture);
    const struct
    {
        const char *change, *sql;
        QString task;
        const char *supplies, *hours, *supplier;
    } cases[] = {
        {"an amount written", "UPDATE Minute SET TotalSupply = 150 WHERE TaskIndex = ? AND LineNumber = 1",
         fondations, "300", "12", "YVES"},
        {"a line without quantity given one", "UPDATE Minute SET Quantity = 1 WHERE TaskIndex = ? AND LineNumber = 2",
         fondations, "2300", "12", "YVES"},
        {"a supplier renamed", "UPDATE Minute SET Supplier = 'Zinc' WHERE TaskIndex = ? AND LineNumber = 1",
         fondations, "2300", "12", "ZINC"},
        {"line 0 written (never counted)", "UPDATE Minute SET TotalSupply = 9 WHERE TaskIndex = ? AND LineNumber = 0",
         peinture, "2300", "12", "ZINC"},
        {"the painting's line moved to the foundations",
         "UPDATE Minute SET TaskIndex = ?, LineNumber = 3 WHERE TaskIndex = ? AND LineNumber = 1", fondations, "2300",
         "8", "ZINC"},
        {"the foundations' line 1 renumbered: no line 1 any more",
         "UPDATE Minute SET LineNumber = 4 WHERE TaskIndex = ? AND LineNumber = 1", fondations, "0", "0", ""},
        {"line 0 of the painting made its line 1",
         "UPDATE Minute SET LineNumber = 1, TaskIndex = ? WHERE TaskIndex = ? AND LineNumber = 0", peinture, "27",
         "0", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.change);
        const QString sql = QString::fromLatin1(c.sql);
        db::Params params{c.task};
        if (sql.count(QLatin1Char('?')) == 2)
            params << peinture;
        ASSERT_EQ(database.execute(sql, params), 1);
        // The minute grid takes the rows written as well: the feed still finds them.
        takeMinuteRowChanges(estimate(), MinuteRowReader::MinuteGrid);
        GetAllDataForEnvironnement(estimate(), true, false);
        EXPECT_EQ(cell(4, 7, 3), QString::fromLatin1(c.supplies)) << "supply kind 3";
        EXPECT_EQ(cell(3, 6, 4), QString::fromLatin1(c.hours)) << "hours of kind 2";
        EXPECT_EQ(environment().text(5, 4, 1), QString::fromLatin1(c.supplier));
    }
}

// The feed keeps the lines of every minute it read; a minute written since
// is read again, its old lines dropped, and once most of what it kept is
// dropped the rest is packed together: every feed still counts each
// minute's lines, and their user columns, as they are now.
TEST_F(EnvironmentFeedTest, FeedsAfterMinutesOfManyLinesWereWrittenCountTheirLinesAsTheyAreNow)
{
    db::Database &database = estimate().WPRObject();
    database.execute(QStringLiteral("UPDATE WordProc SET WPRDataIsWrong = 0, WPRInternalQuantity = WPRQuantity"));
    estimate().quotation().setNumber(kTreeSheet, kFirstTaskRow, TreeColumn::TotalPrice, 1);
    database.execute(QStringLiteral("DELETE FROM Minute"));
    constexpr int kManyLines = 1100;
    {
        db::TransactionGuard guard(estimate().MyWorkspace());
        for (int number = 1; number <= kManyLines; ++number)
            addLines({{kFondations, number, 1, 3, 1, 0, 0, 0, 0, 0, 0}});
        guard.commit();
    }
    addLines({{kPeinture, 1, 1, 3, 100, 0, 0, 0, 0, 0, 0}, {kPeinture, 2, 1, 3, 1000, 0, 0, 0, 0, 0, 0}});
    database.execute(QStringLiteral("UPDATE Minute SET FreeUSERNumField01 = TotalSupply * 2, FreeUSERNumField02 = 5"));
    showSurfaceAndWeight();
    // The foundations count twice, the painting three times.
    GetAllDataForEnvironnement(estimate(), true, false);
    ASSERT_EQ(cell(4, 7, 3), QStringLiteral("5500")) << "1100 x 2 + 1100 x 3";
    ASSERT_EQ(cell(9, 4, 3), QStringLiteral("11000"));
    ASSERT_EQ(cell(9, 5, 3), QStringLiteral("11030")) << "1100 x 5 x 2 + 2 x 5 x 3";

    const QString fondations = QString::fromLatin1(kFondations), peinture = QString::fromLatin1(kPeinture);
    const struct
    {
        const char *change;
        QString task;
        int line;
        const char *supplies, *userColumn;
    } cases[] = {
        {"a line of the foundations written", fondations, 5, "5502", "11004"},
        {"a line of the painting written", peinture, 1, "5505", "11010"},
        {"a line of the foundations written again", fondations, 6, "5507", "11014"},
        {"the painting's other line written", peinture, 2, "5510", "11020"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.change);
        ASSERT_EQ(database.execute(QStringLiteral("UPDATE Minute SET TotalSupply = TotalSupply + 1, "
                                                  "FreeUSERNumField01 = FreeUSERNumField01 + 2 WHERE TaskIndex = ? "
                                                  "AND LineNumber = ?"),
                                   {c.task, c.line}),
                  1);
        GetAllDataForEnvironnement(estimate(), true, false);
        EXPECT_EQ(cell(4, 7, 3), QString::fromLatin1(c.supplies)) << "supply kind 3";
        EXPECT_EQ(cell(9, 4, 3), QString::fromLatin1(c.userColumn)) << "the first user column";
        EXPECT_EQ(cell(9, 5, 3), QStringLiteral("11030")) << "the second user column";
    }
}

// The rows of every minute a calculation's run reads before its walk, shown
// to the feed's reader along in the columns it asks for (the supplier
// included, which the run does not read): the feed that follows counts them
// instead of reading the lines again, with the line writes held laid over
// them, while the file holds the lines as they were read. A line written
// since, or a read that broke off, has the feed read the lines again.
TEST_F(EnvironmentFeedTest, TheLinesARunReadCountWhileTheFileStillHoldsThemAsRead)
{
    db::Database &database = estimate().WPRObject();
    database.execute(QStringLiteral("UPDATE WordProc SET WPRDataIsWrong = 0, WPRInternalQuantity = WPRQuantity"));
    estimate().quotation().setNumber(kTreeSheet, kFirstTaskRow, TreeColumn::TotalPrice, 1);
    database.execute(QStringLiteral("DELETE FROM Minute"));
    estimate().window().EnvirWord |= 0x1;
    // The foundations count twice, the painting three times.
    addLines({
        {kFondations, 1, 1, 3, 100, 0, 0, 0, 0, 0, 0},
        {kPeinture, 0, 1, 3, 5000, 0, 0, 0, 0, 0, 0},
        {kPeinture, 1, 1, 3, 5, 0, 0, 0, 0, 0, 0},
    });
    database.execute(QStringLiteral("UPDATE Minute SET Supplier = 'Yves' WHERE TaskIndex = ?"),
                     {QString::fromLatin1(kFondations)});
    qint64 foundationsRow = 0;
    database.readRows(QStringLiteral("SELECT rowid FROM Minute WHERE TaskIndex = ?"), {QString::fromLatin1(kFondations)},
                      [&foundationsRow](const db::RowValues &row) { foundationsRow = qint64(row.number(0)); });

    // A row as the run shows it, its supplier "Along" instead of the file's.
    class ShownRow final : public db::RowValues
    {
    public:
        explicit ShownRow(std::vector<db::Value> values) : m_values(std::move(values)) {}
        int count() const override { return int(m_values.size()); }
        db::Value value(int column) const override { return m_values[size_t(column)]; }

    private:
        std::vector<db::Value> m_values;
    };
    const std::shared_ptr<LinesReadAlong> along = environmentLinesReadAlong(estimate());
    const auto readAlong = [&](bool ended) {
        const QStringList columns = along->columns();
        const qsizetype supplier = columns.indexOf(QStringLiteral("Supplier"));
        ASSERT_GE(supplier, 0);
        along->begin();
        database.readRows(QStringLiteral("SELECT ") + columns.join(QStringLiteral(", "))
                              + QStringLiteral(" FROM Minute WHERE LineNumber <= 9999 ORDER BY TaskIndex, LineNumber"),
                          {}, [&](const db::RowValues &row) {
                              std::vector<db::Value> values;
                              for (int k = 0; k < row.count(); ++k)
                                  values.push_back(k == supplier && !row.value(k).toString().isEmpty()
                                                       ? db::Value(QStringLiteral("Along"))
                                                       : row.value(k));
                              along->row(ShownRow(std::move(values)));
                          });
        if (ended)
            along->end(database.tableRowWriteCount(QStringLiteral("Minute")));
    };
    const auto feed = [this] {
        GetAllDataForEnvironnement(estimate(), true, false);
        return std::make_pair(cell(4, 7, 3), environment().text(5, 4, 1));
    };
    ASSERT_EQ(feed(), std::make_pair(QStringLiteral("215"), QStringLiteral("YVES")));

    readAlong(true);
    EXPECT_EQ(feed(), std::make_pair(QStringLiteral("215"), QStringLiteral("ALONG"))) << "the rows read along";
    EXPECT_EQ(feed(), std::make_pair(QStringLiteral("215"), QStringLiteral("ALONG"))) << "and kept";

    readAlong(true);
    database.execute(QStringLiteral("UPDATE Minute SET TotalSupply = 150 WHERE rowid = ?"), {foundationsRow});
    EXPECT_EQ(feed(), std::make_pair(QStringLiteral("315"), QStringLiteral("YVES"))) << "a line written since";

    readAlong(false);
    EXPECT_EQ(feed(), std::make_pair(QStringLiteral("315"), QStringLiteral("YVES"))) << "a read broken off";

    const std::shared_ptr<RollupMemory> rollup = rollupMemory(estimate());
    ASSERT_TRUE(rollup && rollup->defersWrites(database));
    readAlong(true);
    rollup->lineWrites().hold(database, QString::fromLatin1(kFondations), foundationsRow,
                              {{HeldLineWrites::TotalSupply, 200}});
    EXPECT_EQ(feed(), std::make_pair(QStringLiteral("415"), QStringLiteral("ALONG"))) << "a line write held";
    database.flushDeferredWrites();
    EXPECT_EQ(feed(), std::make_pair(QStringLiteral("415"), QStringLiteral("YVES"))) << "once written";
}

// A feed that finds many minutes to read reads them all at once: the lines
// count as when each minute was read by itself, also those of a minute
// whose lines spell its task's code otherwise (the codes compare without
// regard to case), whether its task comes before the others or after.
TEST(EnvironmentFeedOfManyMinutes, LinesSpellingTheirTasksCodeOtherwiseCountAsTheirTasks)
{
    constexpr int kLeaves = 60;
    const struct
    {
        const char *name;
        int position;                     // of the task with a letter in its code
        const char *lineOne, *lineTwo;    // its lines' spelling of it
    } cases[] = {
        {"as the task spells it", kLeaves, "01AA000000000000", "01AA000000000000"},
        {"in small letters", kLeaves, "01aa000000000000", "01aa000000000000"},
        {"line 1 as the task, line 2 in small letters", kLeaves, "01AA000000000000", "01aa000000000000"},
        {"line 1 in small letters, line 2 as the task", kLeaves, "01aa000000000000", "01AA000000000000"},
        {"in small letters, the task read first", 1, "01aa000000000000", "01aa000000000000"},
        // The 32nd minute to read has the feed read them all.
        {"as the task spells it, the task whose turn reads them all", 32, "01AA000000000000", "01AA000000000000"},
        {"in small letters, the task whose turn reads them all", 32, "01aa000000000000", "01aa000000000000"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EstimateWindowTestBed bed;
        // The root and its leaves, one of them coded with letters, each
        // counted once; the lettered one three times.
        std::vector<QByteArray> codes;
        for (int leaf = 1; leaf < kLeaves; ++leaf)
            codes.push_back(QByteArray("01") + QByteArray::number(leaf).rightJustified(2, '0') + QByteArray(12, '0'));
        codes.insert(codes.begin() + (c.position - 1), QByteArray("01AA000000000000"));
        std::vector<FixtureTask> tasks{{"0100000000000000", 0, "", "", 1, 0}};
        for (int k = 0; k < kLeaves; ++k)
            tasks.push_back({codes[size_t(k)].constData(), k + 1, "Tâche", "u", codes[size_t(k)] == "01AA000000000000" ? 3.0 : 1.0, 1});
        QPointer<Poste> window = bed.openWindow(bed.makeEstimate(QStringLiteral("Many.DEV"), tasks));
        ASSERT_FALSE(window->loadingFailed());
        EstimateContext &estimate = window->estimate();
        db::Database &database = estimate.WPRObject();
        database.execute(QStringLiteral("UPDATE WordProc SET WPRDataIsWrong = 0, WPRInternalQuantity = WPRQuantity"));
        estimate.quotation().setNumber(kTreeSheet, kFirstTaskRow, TreeColumn::TotalPrice, 1);
        database.execute(QStringLiteral("DELETE FROM Minute"));
        const QString insert = QStringLiteral(
            "INSERT INTO Minute (TaskIndex, LineNumber, Description, Unit, TimeUnit, Supplier, Reference, Familly, "
            "UserDefinedField, DatabaseSource, FreeField, IndexForWholeMinute, Quantity, SupplyKind, TotalSupply, "
            "CoeffOnPrice, PriceOff, TimePerUnit, TimeKind, TotalTime, TotalAmountForTime, PricePerUnit, "
            "LocalDouble) VALUES (?, ?, '', 'u', '', '', '', '', '', '', '', ?, 1, 3, ?, 0, 0, 0, 0, 0, 0, 0, 0)");
        for (const QByteArray &code : codes)
            if (code != "01AA000000000000")
                database.execute(insert, {QString::fromLatin1(code), 1, 1, 1});
        database.execute(insert, {QString::fromLatin1(c.lineOne), 1, 1, 10});
        database.execute(insert, {QString::fromLatin1(c.lineTwo), 2, 2, 100});
        GetAllDataForEnvironnement(estimate, true, false);
        EXPECT_EQ(NumberTextNoTrailingZeros(estimate.workbook(1).number(4, 7, 3)), QStringLiteral("389"))
            << "59 x 1 + 110 x 3";
        FreeEstimateWindowSlot(0);
        delete window;
    }
}

// A global calculation over many tasks, whose feed takes the lines its run
// read of every task with the totals the run computed and holds to write
// later, and the supplier, family and user field of each line, which the run
// does not read: it fills the sheets and tables as a feed reading the lines
// once they are written.
TEST(EnvironmentFeedOfManyMinutes, AGlobalCalculationCountsTheLinesItsRunReadAsAFeedReadingThemWritten)
{
    constexpr int kLeaves = 70;
    EstimateWindowTestBed bed;
    std::vector<QByteArray> codes;
    std::vector<FixtureTask> tasks{{"0100000000000000", 0, "", "", 1, 0}};
    for (int leaf = 1; leaf <= kLeaves; ++leaf)
        codes.push_back(QByteArray("01") + QByteArray::number(leaf).rightJustified(2, '0') + QByteArray(12, '0'));
    for (int k = 0; k < kLeaves; ++k)
        tasks.push_back({codes[size_t(k)].constData(), k + 1, "Tâche", "u", double(1 + k % 3), 1});
    QPointer<Poste> window = bed.openWindow(bed.makeEstimate(QStringLiteral("Many.DEV"), tasks));
    ASSERT_FALSE(window->loadingFailed());
    EstimateContext &estimate = window->estimate();
    db::Database &database = estimate.WPRObject();
    database.execute(QStringLiteral("UPDATE WordProc SET WPRDataIsWrong = -1"));
    database.execute(QStringLiteral("DELETE FROM Minute"));
    const QString insert = QStringLiteral(
        "INSERT INTO Minute (TaskIndex, LineNumber, Description, Unit, TimeUnit, Supplier, Reference, Familly, "
        "UserDefinedField, DatabaseSource, FreeField, IndexForWholeMinute, Quantity, SupplyKind, TotalSupply, "
        "CoeffOnPrice, PriceOff, TimePerUnit, TimeKind, TotalTime, TotalAmountForTime, PricePerUnit, "
        "LocalDouble) VALUES (?, ?, '', 'u', '', ?, '', ?, ?, '', '', ?, ?, 3, 0, 1, 0, 0.5, 2, 0, 0, ?, 0)");
    for (int k = 0; k < kLeaves; ++k) {
        const QString task = QString::fromLatin1(codes[size_t(k)]);
        for (int line = 0; line <= 2; ++line)
            database.execute(insert, {task, line, QStringLiteral("Frn%1").arg(k % 4), QStringLiteral("Fam%1").arg(k % 3),
                                      QStringLiteral("U%1").arg(k % 2), line, line == 0 ? 0 : 1 + k % 5,
                                      line == 0 ? 0 : 2.5 * line + k});
    }
    estimate.window().EnvirWord |= 0x1 | 0x2 | 0x4;
    const auto sheets = [&estimate] {
        const sheet::Workbook &book = estimate.workbook(1);
        QStringList cells;
        for (int s : {3, 4, 5, 6, 7})
            for (int row = 4; row <= 12; ++row)
                for (int column = 1; column <= 8; ++column)
                    cells << book.text(s, row, column) + QLatin1Char('/')
                                 + NumberTextNoTrailingZeros(book.number(s, row, column));
        return cells.join(QLatin1Char('\n')).toStdString();
    };
    ScopedScriptedPrompts prompts;
    CalculGlobal(estimate);
    const std::string calculated = sheets();
    EXPECT_NE(NumberTextNoTrailingZeros(estimate.workbook(1).number(4, 7, 3)), QStringLiteral("0"))
        << "the run's totals";
    database.flushDeferredWrites();
    GetAllDataForEnvironnement(estimate, true, false);
    EXPECT_EQ(sheets(), calculated);
    FreeEstimateWindowSlot(0);
    delete window;
}

TEST_F(EnvironmentFeedTest, AFullTableCountsTheRestWithTheLinesWithoutAValue)
{
    db::Database &database = estimate().WPRObject();
    database.execute(QStringLiteral("UPDATE WordProc SET WPRDataIsWrong = 0, WPRInternalQuantity = WPRQuantity"));
    estimate().quotation().setNumber(kTreeSheet, kFirstTaskRow, TreeColumn::TotalPrice, 1);
    database.execute(QStringLiteral("DELETE FROM Minute"));
    estimate().window().EnvirWord |= 0x1;
    const QString insert = QStringLiteral(
        "INSERT INTO Minute (TaskIndex, LineNumber, Description, Unit, TimeUnit, Supplier, Reference, Familly, "
        "UserDefinedField, DatabaseSource, FreeField, IndexForWholeMinute, Quantity, SupplyKind, TotalSupply, "
        "CoeffOnPrice, PriceOff, TimePerUnit, TimeKind, TotalTime, TotalAmountForTime, PricePerUnit, LocalDouble) "
        "VALUES (?, ?, '', 'u', '', ?, '', '', '', '', '', ?, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0)");
    for (int n = 1; n <= 252; ++n)
        database.execute(insert, {QString::fromLatin1(kFondations), n, QStringLiteral("F%1").arg(n, 3, 10, QLatin1Char('0')), n});
    ScopedScriptedPrompts prompts;
    GetAllDataForEnvironnement(estimate(), true, false);
    EXPECT_EQ(environment().text(5, 253, 1), QStringLiteral("F250"));
    EXPECT_EQ(cell(5, 254, 4), QStringLiteral("4")) << "two suppliers of 2 each beyond the 250";
    ASSERT_EQ(prompts->messageTexts().size(), 1);
    EXPECT_TRUE(prompts->messageTexts().first().startsWith(QStringLiteral("<6745> <9969>")));
}

// The directives of the totals, build-up and shown list sheets hide and show
// rows and columns as their cells read after the feed.
TEST_F(EnvironmentFeedTest, DirectivesHideAndShowRowsAndColumns)
{
    sheet::Workbook &book = environment();
    estimate().quotation().setNumber(kTreeSheet, kFirstTaskRow, TreeColumn::TotalPrice, 1);
    estimate().WPRObject().execute(QStringLiteral("UPDATE WordProc SET WPRDataIsWrong = 0"));
    for (int s : {1, 24, 3}) {
        book.setSheetProtected(s, false);
        book.setText(s, 1, 2, QStringLiteral("{SCANROWS}"));
        book.setText(s, 1, 5, QStringLiteral("{SCANROWS}"));
        book.setFormula(s, 40, 2, QStringLiteral("IF(1=1,\" {hiderow}\",\"\")"));
        book.setText(s, 41, 5, QStringLiteral("{HIDEROW}"));
        book.setText(s, 30, 1, QStringLiteral("{SCANCOLUMNS}"));
        book.setText(s, 30, 7, QStringLiteral("{HIDECOLUMN}"));
        book.setRowsHidden(s, 42, 42, true);
    }
    GetAllDataForEnvironnement(estimate(), true, false);
    EXPECT_TRUE(book.isRowHidden(1, 40)) << "a formula's directive";
    EXPECT_FALSE(book.isRowHidden(1, 41)) << "only the first scan column counts";
    EXPECT_TRUE(book.isRowHidden(1, 42)) << "a row hidden by hand stays so";
    EXPECT_TRUE(book.isColumnHidden(1, 7));
    EXPECT_FALSE(book.isRowHidden(24, 40)) << "list sheet 24 is not shown";
    EXPECT_FALSE(book.isRowHidden(3, 40)) << "the hours sheet is never scanned";
    estimate().window().SecondEnvirWord |= 0x200;
    GetAllDataForEnvironnement(estimate(), true, false);
    EXPECT_TRUE(book.isRowHidden(24, 40));
}

TEST_F(EnvironmentFeedTest, TheTotalsCheckFindsTheGapsBeyondItsTolerance)
{
    const struct
    {
        const char *name;
        double rolledUpSelling, environmentSelling, rolledUpCost, treeCost;
        qint32 EnvirWord;
        bool gapFound;
        double gap;
        bool stopped; // the tree sheet disagrees: message and CalculMayGoOn 0
    } cases[] = {
        {"within 0.1 %", 10000, 10009, 500, 500, 0, false, 0, false},
        {"beyond 0.1 %", 10000, 10011, 500, 500, 0, true, 0.11, false},
        {"within 1 % with the wider tolerance", 10000, 10011, 500, 500, 0x2000, false, 0, false},
        {"an empty selling total is not compared", 10000, 0, 500, 500, 0, false, 0, false},
        {"a tree sheet total against a roll-up total of 0", 0, 0, 0, 5, 0, true, 100000, true},
    };
    ShowEnvironmentRateSheets(estimate());
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ScopedScriptedPrompts prompts;
        EstimateContext &e = estimate();
        e.window().EnvirWord = c.EnvirWord;
        e.window().GlobalPVIsWrong = 0;
        recalcState(e).CalculMayGoOn = -1;
        e.document().options.numbers.insert(QStringLiteral("MainUnforcedPrice"), c.rolledUpSelling);
        e.document().options.numbers.insert(QStringLiteral("MainUnforcedPR"), c.rolledUpCost);
        e.quotation().setNumber(kTreeSheet, kFirstTaskRow, TreeColumn::ChildSum, c.treeCost);
        environment().setNumber(2, 7, 3, c.environmentSelling);
        environment().setNumber(2, 7, 8, 0);
        double gap = -1;
        EXPECT_EQ(CheckEnvironmentTotals(e, gap), c.gapFound);
        EXPECT_NEAR(gap, c.gap, 1e-9);
        EXPECT_EQ(e.window().GlobalPVIsWrong, c.gapFound ? -1 : 0);
        EXPECT_EQ(recalcState(e).CalculMayGoOn, c.stopped ? 0 : -1);
        EXPECT_EQ(prompts->messageTexts().size(), c.stopped ? 1 : 0);
    }
}

} // namespace
} // namespace kz
