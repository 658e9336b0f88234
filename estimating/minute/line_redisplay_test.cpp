// One minute line shown again in its row after its record changed: the
// values, the kind texts, the neutral coefficient made so in the record, the
// mark of a price forced to zero; a row folded into its group stays as it is.

#include "line_redisplay.h"

#include "common/field_catalogue.h"
#include "common/separators.h"
#include "estimating/estimatewindow/estimate_window_test_support.h"
#include "estimating/estimatewindow/minute_view.h"
#include "estimating/estimatewindow/poste.h"
#include "estimating/minute/minute_grid.h"
#include "platform/sheet/cell_address.h"
#include "platform/sheet/workbook.h"
#include "platform/tree/tree_model.h"

#include <gtest/gtest.h>

#include <cstring>
#include <iterator>

namespace kz {
namespace {

// Sixteen characters long, as ShowMinuteLineInRow requires of a task code before it treats a row
// as a line.
const QString kFondations = QStringLiteral("0101010000000000");

// Gives each test a fresh estimate with three lines under one task, opened in a real window on its
// minute grid. Tests change the record behind the grid's back with change(), ask for a redisplay,
// then compare cell() with what they expect.
class LineRedisplayTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Redisplay takes the column names for its corrections from this catalogue.
        BuildFieldCatalogue();
        const QString path = m_bed.makeEstimate(QStringLiteral("Redisplay.DEV"), kSmallTree);
        {
            // The inner scope closes this connection before the window opens the same estimate.
            db::Workspace workspace;
            db::Database database = workspace.openDatabase(path);
            const QString insert = QStringLiteral(
                "INSERT INTO Minute (TaskIndex, LineNumber, Description, Unit, TimeUnit, Supplier, Reference, "
                "Familly, UserDefinedField, DatabaseSource, FreeField, IndexForWholeMinute, Quantity, "
                "PricePerUnit, CoeffOnPrice) VALUES (?, ?, ?, '', '', '', '', '', '', '', '', ?, 1, 10, 1)");
            for (int line = 0; line <= 2; ++line)
                database.execute(insert, {kFondations, line, QStringLiteral("Ligne %1").arg(line), line});
            // Gives currency 2 a known name, so that "02 - USD" can be expected in full.
            database.execute(QStringLiteral("UPDATE CurrencyTable SET MoneyDescription = 'USD' WHERE LineNumberDouble = 2"));
        }
        const int slot = m_bed.registerEstimate(path);
        m_window = std::make_unique<Poste>(slot);
        // The slot receives a plain pointer while the fixture keeps ownership, hence the order in
        // TearDown.
        EstimateWindows[slot].SlotWindow = m_window.get();
        m_window->resize(1200, 800);
        m_window->loadEstimate();
        EstimateWindows[slot].WindowInUse = -1;
        CurrentWindowIndex = qint16(slot);
        ASSERT_FALSE(m_window->loadingFailed());
        tree::TreeModel &catalog = estimate().Catalog();
        // The minute view is opened on a chosen catalogue node, so the node is selected and
        // clicked before the menu switches to view M.
        catalog.setSelectedNode(catalog.node(QStringLiteral("2A")));
        m_window->Catalog_NodeClick();
        m_window->MenuStrip(View::M);
        ASSERT_EQ(m_window->TheWhereAmI(), View::M);
    }
    void TearDown() override
    {
        // The window is unloaded while its slot still exists; the slots are reset last.
        m_window->unloadWindow();
        m_window.reset();
        EstimateWindows.reset();
    }

    EstimateContext &estimate() { return m_window->estimate(); }
    sheet::Workbook &grid() { return estimate().workbook(kMinuteWorkbook); }
    QString cell(int row, int field)
    {
        // The column is looked up on each call because a new binding may place fields elsewhere.
        return grid().text(kMinuteSheet, row, GetTheColFromField(minuteGridState(estimate()), field));
    }
    // Writes to the record only; the grid keeps its old text until a redisplay or a reload.
    void change(const QString &assignments, int line)
    {
        estimate().WPRObject().execute(
            QStringLiteral("UPDATE Minute SET %1 WHERE TaskIndex = ? AND LineNumber = ?").arg(assignments),
            {kFondations, line});
    }
    // Reads the record and not the grid, to prove that a correction was really stored. A missing
    // line gives an empty string.
    QString stored(const char *field, int line)
    {
        db::Recordset r = estimate().WPRObject().openRecordset(
            QStringLiteral("SELECT %1 FROM Minute WHERE TaskIndex = ? AND LineNumber = ?").arg(QLatin1String(field)),
            {kFondations, line}, db::RecordsetType::Snapshot);
        return r.eof() ? QString() : r.value(0).toString();
    }

    EstimateWindowTestBed m_bed;
    std::unique_ptr<Poste> m_window;
};

TEST_F(LineRedisplayTest, TheRowShowsItsRecordAgain)
{
    const int row = rowOfMinuteLine(grid(), kFondations, 1);
    ASSERT_GT(row, 0);
    // One change covers four rules: plain values, a currency shown by name, a coefficient of 0
    // made 1, and the -1 that marks a price forced to zero.
    change(QStringLiteral("Description = 'Semelle', Quantity = 7, LocalDouble = 2, CoeffOnPrice = 0, "
                          "FreeDouble2 = -1"),
           1);
    estimate().document().options.numbers.insert(QStringLiteral("Shared_Rounded_Minute"), 1);
    ShowMinuteLineInRow(estimate(), row);
    EXPECT_EQ(cell(row, MinuteField::Description), QStringLiteral("Semelle"));
    EXPECT_EQ(grid().number(kMinuteSheet, row, GetTheColFromField(minuteGridState(estimate()), MinuteField::Quantity)), 7);
    EXPECT_EQ(cell(row, MinuteField::LocalDouble), QStringLiteral("02 - USD"));
    EXPECT_EQ(cell(row, MinuteField::CoeffOnPrice), QStringLiteral("1"));
    EXPECT_EQ(stored("CoeffOnPrice", 1), QStringLiteral("1")) << "a coefficient of 0 is made neutral";
    EXPECT_EQ(cell(row, MinuteField::FreeDouble2), QStringLiteral(". 0") + DecimalSeparator.left(1) + QLatin1Char('0'));
    // The next line's row is not touched.
    EXPECT_EQ(cell(row + 1, MinuteField::Description), QStringLiteral("Ligne 2"));

    // Kind names written as the name and the bracketed number.
    estimate().window().ThirdEnvirWord |= 0x4000;
    // The writing options are gathered anew on each call, so the changed bit takes effect without
    // binding the grid again.
    ShowMinuteLineInRow(estimate(), row);
    EXPECT_EQ(cell(row, MinuteField::LocalDouble), QStringLiteral("USD [02]"));
}

// A binding of the grid shows a line's currency, supply and time kinds
// from 1 to 99 by their names, kind 0 and a Null as nothing, any other
// number as itself.
TEST_F(LineRedisplayTest, ABindingShowsEachKindsNameNothingOrTheNumber)
{
    // The stored value is kept as SQL text, so that NULL can stand in the same table as the
    // numbers.
    const struct
    {
        int field;
        const char *stored;
        sheet::CellType type;
        // Names that come with the estimate are not spelled out: "99 - " and "03" check only the
        // start of the text.
        const char *shown; // the whole text, or its start for a name
    } cases[] = {
        {MinuteField::LocalDouble, "2", sheet::CellType::Text, "02 - USD"},
        {MinuteField::LocalDouble, "1", sheet::CellType::Text, "01 - EUR"},
        {MinuteField::LocalDouble, "99", sheet::CellType::Text, "99 - "},
        {MinuteField::LocalDouble, "0", sheet::CellType::Empty, ""},
        {MinuteField::LocalDouble, "100", sheet::CellType::Number, "100"},
        {MinuteField::LocalDouble, "NULL", sheet::CellType::Empty, ""},
        {MinuteField::LocalDouble, "-1", sheet::CellType::Number, "-1"},
        {MinuteField::SupplyKind, "3", sheet::CellType::Text, "03"},
        {MinuteField::SupplyKind, "0", sheet::CellType::Empty, ""},
        {MinuteField::SupplyKind, "NULL", sheet::CellType::Empty, ""},
        {MinuteField::SupplyKind, "250", sheet::CellType::Number, "250"},
        {MinuteField::TimeKind, "1", sheet::CellType::Text, "01"},
        {MinuteField::TimeKind, "0", sheet::CellType::Empty, ""},
        {MinuteField::TimeKind, "NULL", sheet::CellType::Empty, ""},
        {MinuteField::TimeKind, "-7", sheet::CellType::Number, "-7"},
    };
    const QString names[] = {QStringLiteral("LocalDouble"), QStringLiteral("SupplyKind"), QStringLiteral("TimeKind")};
    int checked = 0;
    for (const auto &c : cases) {
        const QString &name =
            names[c.field == MinuteField::LocalDouble ? 0 : c.field == MinuteField::SupplyKind ? 1 : 2];
        SCOPED_TRACE(name.toStdString() + " = " + c.stored);
        const int column = GetTheColFromField(minuteGridState(estimate()), c.field);
        // Supply and time kinds have no single cell to check when they are shown as column groups.
        // A case skipped here still fails the test at the end, where the count must equal the
        // number of cases.
        if (column < 1 || (c.field != MinuteField::LocalDouble && minuteGridState(estimate()).ThereAreRowInColsShown))
            continue;
        ++checked;
        change(QStringLiteral("%1 = %2").arg(name, QLatin1String(c.stored)), 1);
        // This is a full binding and not the redisplay of one row. The two differ outside 1 to 99:
        // binding shows 100 as a number, while showKind clears the cell.
        m_window->minuteView().reload();
        // The row is searched again because the reload has filled the grid anew.
        const int row = rowOfMinuteLine(grid(), kFondations, 1);
        ASSERT_GT(row, 0);
        EXPECT_EQ(int(grid().cellType(kMinuteSheet, row, column)), int(c.type));
        const std::string shown = grid().text(kMinuteSheet, row, column).toStdString();
        if (c.type == sheet::CellType::Text)
            EXPECT_EQ(shown.substr(0, std::strlen(c.shown)), c.shown);
        else
            EXPECT_EQ(shown, c.shown);
        // Back to 0, so that one case's kind does not remain on the line when the next field is
        // tried.
        change(QStringLiteral("%1 = 0").arg(name), 1);
    }
    EXPECT_EQ(checked, int(std::size(cases))) << "every kind has its column";
}

TEST_F(LineRedisplayTest, ARowFoldedIntoItsGroupIsLeftAsItIs)
{
    const int row = rowOfMinuteLine(grid(), kFondations, 2);
    ASSERT_GT(row, 0);
    // -1 is the value the redisplay compares with to know that rows are shown grouped.
    minuteGridState(estimate()).TheRowsAreShownGrouped = -1;
    // The two leading spaces matter: the G has to be the third character of FreeField.
    change(QStringLiteral("Description = 'Membre', FreeField = '  G'"), 2);
    ShowMinuteLineInRow(estimate(), row);
    EXPECT_EQ(cell(row, MinuteField::Description), QStringLiteral("Ligne 2"));
    minuteGridState(estimate()).TheRowsAreShownGrouped = 0;
    // Same record, same row, only the grouping flag differs: this shows that the flag, together
    // with the G, held the first redisplay back.
    ShowMinuteLineInRow(estimate(), row);
    EXPECT_EQ(cell(row, MinuteField::Description), QStringLiteral("Membre"));
}

// A kind group whose first column the grid state puts after one of its
// columns (a layout changed under the grid): the column counts as the group's
// first sub-column, the unit price, and nothing is read out of range.
TEST_F(LineRedisplayTest, AKindGroupColumnBeforeItsGroupsStartCountsAsItsFirst)
{
    const int row = rowOfMinuteLine(grid(), kFondations, 1);
    ASSERT_GT(row, 0);
    MinuteGridState &state = minuteGridState(estimate());
    // The expected formula refers to this column, because offset 0 of a supply group stands for
    // PricePerUnit.
    const int price = GetTheColFromField(state, MinuteField::PricePerUnit);
    ASSERT_GT(price, 3);
    // Beyond the bound columns, so that the made-up group does not overwrite a real one.
    const int k = state.LastBoundColumn + 2;
    // Kind groups are handled up to the sheet's last used column; without a value here the loop
    // could stop before k. The 99 also cannot be mistaken for the expected formula.
    grid().setNumber(kMinuteSheet, row, k, 99); // the grid reaches the column
    state.ThereAreRowInColsShown = -1;
    state.ColumnField[size_t(k)] = qint16(kSupplyKindColumnCode + 3);
    // The group now seems to start two columns after k. Taken as it is, the offset would be -2, an
    // index outside the group's fields.
    state.SupplyKindColumn[3] = k + 2;
    // The line must be of kind 3 itself; for another kind the cell would get a plain 0 and no
    // formula to compare.
    change(QStringLiteral("SupplyKind = 3"), 1);
    ShowMinuteLineInRow(estimate(), row);
    // With the price in column 8 and the line in row 5, this would be H5.
    EXPECT_EQ(grid().formula(kMinuteSheet, row, k, sheet::FormulaSyntax::Local),
              sheet::columnName(price) + QString::number(row));
}

} // namespace
} // namespace kz
