// The minute view of the real estimate window on fixture estimates: the
// switch to view M opens the selected task's minute in the grid, each kind of
// line shows its cells, locks and marks, kind lines fold under their head,
// the panel's totals follow a change, the in-cell lists commit codes, and a
// long minute scrolls by the wheel within its task.

#include "minute_view.h"
#include "poste.h"

#include "estimate_window_test_support.h"
#include "common/field_catalogue.h"
#include "common/separators.h"
#include "estimating/estimate/quotation_layout.h"
#include "estimating/minute/line_recompute.h"
#include "estimating/minute/minute_grid.h"
#include "estimating/minute/minute_lists.h"
#include "estimating/minute/minute_marks.h"
#include "estimating/minute/minute_panel.h"
#include "estimating/minute/minute_state.h"
#include "estimating/minutecolumns/minute_column_descriptor.h"
#include "estimating/recalc/estimate_rates.h"
#include "platform/sheet/workbook.h"
#include "platform/sheetview/sheet_view.h"
#include "platform/tree/tree_model.h"

#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>
#include <gtest/gtest.h>

namespace kz {
namespace {

const QString kFondations = QStringLiteral("0101010000000000");
const QString kMurs = QStringLiteral("0101020000000000");

// One minute line of a fixture: the fields that differ from an empty line.
struct FixtureLine
{
    int line;
    const char *description;
    double quantity, price;
    int currency, supplyKind;
    double coeffOnPrice, forcedPrice;
    const char *freeField;
    int role = 0; // EncodingFreeNumField
};

void addLines(const QString &path, const QString &task, const std::vector<FixtureLine> &lines)
{
    db::Workspace workspace;
    db::Database database = workspace.openDatabase(path);
    const QString insert = QStringLiteral(
        "INSERT INTO Minute (TaskIndex, LineNumber, Description, Unit, TimeUnit, Supplier, Reference, Familly, "
        "UserDefinedField, DatabaseSource, FreeField, IndexForWholeMinute, Quantity, PricePerUnit, LocalDouble, "
        "SupplyKind, CoeffOnPrice, FreeDouble2, EncodingFreeNumField, TotalSupply, TotalCost) "
        "VALUES (?, ?, ?, '', '', '', '', '', '', '', ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    double sum = 0;
    for (const FixtureLine &line : lines)
        sum += line.quantity * line.price;
    // Line 0 holds the task's totals, as a recalculation left them.
    database.execute(insert, {task, 0, QString(), QString(), 0, 0, 0, 0, 0, 1, 0, 0, sum, sum});
    for (const FixtureLine &line : lines) {
        const double total = line.quantity * line.price;
        database.execute(insert, {task, line.line, QString::fromUtf8(line.description),
                                  QString::fromLatin1(line.freeField), line.line, line.quantity, line.price,
                                  line.currency, line.supplyKind, line.coeffOnPrice, line.forcedPrice, line.role,
                                  total, total});
    }
    database.execute(QStringLiteral("UPDATE CurrencyTable SET MoneyDescription = 'USD' WHERE LineNumberDouble = 2"));
    database.execute(QStringLiteral("UPDATE SupplyKind SET SupplyKindDescription = ? WHERE LineNumberSupplyKind = 3"),
                     {QStringLiteral("Béton")});
    database.execute(QStringLiteral("UPDATE SupplyKind SET SupplyKindDescription = 'Acier' "
                                    "WHERE LineNumberSupplyKind = 5"));
    database.close();
}

class MinuteViewTest : public ::testing::Test
{
protected:
    EstimateWindowTestBed bed;
    std::unique_ptr<Poste> window;

    void open(const std::vector<FixtureLine> &fondations, const std::vector<FixtureLine> &murs = {})
    {
        BuildFieldCatalogue();
        const QString path = bed.makeEstimate(QStringLiteral("Minute.DEV"), kSmallTree);
        addLines(path, kFondations, fondations);
        if (!murs.empty())
            addLines(path, kMurs, murs);
        const int slot = bed.registerEstimate(path);
        window = std::make_unique<Poste>(slot);
        EstimateWindows[slot].SlotWindow = window.get();
        window->resize(1200, 800);
        window->loadEstimate();
        EstimateWindows[slot].WindowInUse = -1;
        CurrentWindowIndex = qint16(slot);
        ASSERT_FALSE(window->loadingFailed());
    }
    ~MinuteViewTest() override
    {
        if (window)
            window->unloadWindow();
        window.reset();
        EstimateWindows.reset();
    }

    // The user selects the task in the tree and switches to view M.
    void openMinuteOf(const char *nodeKey)
    {
        tree::TreeModel &catalog = window->estimate().Catalog();
        catalog.setSelectedNode(catalog.node(QString::fromLatin1(nodeKey)));
        window->Catalog_NodeClick();
        window->MenuStrip(View::M);
        ASSERT_EQ(window->TheWhereAmI(), View::M);
    }

    sheet::Workbook &grid() { return window->estimate().workbook(kMinuteWorkbook); }
    int column(int field) { return GetTheColFromField(minuteGridState(window->estimate()), field); }
    QString cell(int row, int field) { return grid().text(kMinuteSheet, row, column(field)); }
    bool locked(int row, int field) { return grid().format(kMinuteSheet, row, column(field)).locked; }
    int rowOf(const QString &task, int line) { return rowOfMinuteLine(grid(), task, line); }
};

TEST_F(MinuteViewTest, EachKindOfLineShowsItsCellsLocksAndMarks)
{
    open({
        {1, "Plain", 2, 10, 0, 0, 1, 0, ""},
        {2, "Dollars", 1, 5, 2, 3, 1.5, 0, ""},
        {3, "Forced to zero", 1, 5, 0, 0, 1, -1, ""},
        {4, "Computed", 1, 5, 0, 0, 1, 0, "   R"},
        {5, "Sheet feeds quantity", 1, 5, 0, 0, 1, 0, "        V2"},
        {6, "Marked", 1, 5, 0, 0, 1, 0, "     X Y"},
    });
    openMinuteOf("2A");
    EstimateContext &estimate = window->estimate();
    EXPECT_EQ(estimate.document().TaskCurrentlyOpen, kFondations);
    const int first = rowOf(kFondations, 1);
    ASSERT_GT(first, 2) << "the block starts with its header rows";
    EXPECT_EQ(grid().text(kMinuteSheet, first - 2, column(MinuteField::Description)).isEmpty(), false);
    for (int line = 1; line <= 6; ++line)
        EXPECT_EQ(rowOf(kFondations, line), first + line - 1);

    EXPECT_EQ(cell(first, MinuteField::Description), QStringLiteral("Plain"));
    EXPECT_EQ(grid().number(kMinuteSheet, first, column(MinuteField::CoeffOnPrice)), 0) << "a neutral coefficient";
    EXPECT_EQ(cell(first + 1, MinuteField::LocalDouble), QStringLiteral("02 - USD"));
    EXPECT_EQ(cell(first + 1, MinuteField::SupplyKind), QStringLiteral("03 - Béton"));
    EXPECT_EQ(grid().number(kMinuteSheet, first + 1, column(MinuteField::CoeffOnPrice)), 1.5);
    EXPECT_EQ(cell(first + 2, MinuteField::FreeDouble2), QStringLiteral(". 0") + DecimalSeparator.left(1) + "00");

    // "R": the row is locked but for the price, kind, discount, coefficient and time cells.
    EXPECT_TRUE(locked(first + 3, MinuteField::Description));
    EXPECT_TRUE(locked(first + 3, MinuteField::Quantity));
    for (int open : {MinuteField::PricePerUnit, MinuteField::SupplyKind, MinuteField::PriceOff,
                     MinuteField::CoeffOnPrice, MinuteField::TimePerUnit, MinuteField::TimeKind})
        EXPECT_FALSE(locked(first + 3, open)) << open;
    // A sheet that feeds the quantity locks the quantity alone.
    EXPECT_TRUE(locked(first + 4, MinuteField::Quantity));
    EXPECT_FALSE(locked(first + 4, MinuteField::PricePerUnit));
    EXPECT_FALSE(locked(first + 4, MinuteField::Description));
    EXPECT_FALSE(locked(first, MinuteField::Quantity));

    // Bold description, yellow row.
    const sheet::CellFormat marked = grid().format(kMinuteSheet, first + 5, column(MinuteField::Description));
    EXPECT_TRUE(marked.bold);
    EXPECT_FALSE(marked.italic);
    EXPECT_EQ(marked.patternForeground, rgbOfStoredColour(0xFFFF));

    // The total row sums the lines; the next task's block follows.
    const int total = first + 6;
    EXPECT_EQ(cell(total, MinuteField::Description), QStringLiteral("<6324>"));
    EXPECT_EQ(grid().number(kMinuteSheet, total, column(MinuteField::TotalSupply)), 20 + 5 * 5);
    EXPECT_EQ(grid().format(kMinuteSheet, total, 4).bottom.style, 1);
    EXPECT_TRUE(grid().isColumnHidden(kMinuteSheet, 2));
    EXPECT_TRUE(grid().isSheetProtected(kMinuteSheet));
}

TEST_F(MinuteViewTest, KindLinesFoldUnderTheirHeadInTheKindColumns)
{
    open({
        {1, "Poutre", 2, 10, 2, 3, 1, 0, "", 1},
        {2, "Poutre", 2, 7, 0, 5, 1.2, 0, "", 2},
        {3, "Autre", 1, 4, 0, 0, 1, 0, ""},
    });
    ColumnLayouts &layouts = columnLayouts(window->estimate());
    layouts.SummarySlots[0].kind = 3;
    layouts.SummarySlots[1].kind = 5;
    openMinuteOf("2A");
    const MinuteGridState &state = minuteGridState(window->estimate());
    ASSERT_EQ(state.ThereAreRowInColsShown, -1);
    const int head = rowOf(kFondations, 1), member = rowOf(kFondations, 2);
    EXPECT_EQ(grid().text(kMinuteSheet, head, state.RowKindColumn), QStringLiteral("C"));
    EXPECT_EQ(grid().text(kMinuteSheet, member, state.RowKindColumn), QStringLiteral("H"));
    EXPECT_TRUE(grid().isRowHidden(kMinuteSheet, member));
    EXPECT_FALSE(grid().isRowHidden(kMinuteSheet, rowOf(kFondations, 3)));
    // The member's price, currency-less, and coefficient in kind 5's group of the head row.
    const int group5 = state.SupplyKindColumn[5];
    ASSERT_GT(group5, 3);
    EXPECT_EQ(grid().number(kMinuteSheet, head, group5), 7);
    EXPECT_EQ(grid().number(kMinuteSheet, head, group5 + 3), 1.2);
    // Kind 3's group refers to the head's own cells; the head shows both totals.
    EXPECT_EQ(grid().number(kMinuteSheet, head, state.SupplyKindColumn[3]), 10);
    EXPECT_EQ(grid().number(kMinuteSheet, head, column(MinuteField::TotalSupply)), 20 + 14);
    EXPECT_EQ(CheckMinuteCellLocked(window->estimate(), head, column(MinuteField::PricePerUnit)).message, 4347);
    EXPECT_EQ(CheckMinuteCellLocked(window->estimate(), head, column(MinuteField::Description)).message, 0);
}

TEST_F(MinuteViewTest, ThePanelTotalsFollowAChangeAndReachTheTaskRecord)
{
    open({{1, "Plain", 2, 10, 0, 0, 1, 0, ""}, {2, "Other", 1, 5, 0, 0, 1, 0, ""}});
    openMinuteOf("2A");
    MinuteView &view = window->minuteView();
    const int first = rowOf(kFondations, 1);
    view.grid().setActiveCell(first, column(MinuteField::Quantity));
    QTest::keyClicks(&view.grid(), QStringLiteral("4"));
    QTest::keyClick(&view.grid(), Qt::Key_Return);
    EXPECT_FALSE(view.grid().isEditing());
    const MinuteState &state = minuteState(window->estimate());
    EXPECT_EQ(grid().number(kMinuteSheet, rowOf(kFondations, 1), column(MinuteField::Quantity)), 4);
    const QString money = window->estimate().window().MasterMoney;
    EXPECT_EQ(minutePanelTexts(window->estimate()).totals[3], amountText(state.PRtotal, money));
    EXPECT_EQ(window->findChild<QLabel *>(QStringLiteral("ShowTotal3"))->text(), amountText(state.PRtotal, money));
    EXPECT_DOUBLE_EQ(state.PxTotalFo, 4 * 10 + 5);

    window->MenuStrip(View::A); // closes the minute: its totals go into the task record
    db::Recordset task = window->estimate().WPRObject().openRecordset(
        QStringLiteral("SELECT WPRPRDataFromMinute FROM WordProc WHERE WPRIndex = ?"), {kFondations},
        db::RecordsetType::Snapshot);
    ASSERT_FALSE(task.eof());
    EXPECT_DOUBLE_EQ(task.value(0).toDouble(), state.PRtotal);
}

TEST_F(MinuteViewTest, InCellListEntriesOfBothFormsGiveTheSameKind)
{
    const struct { const char *entry; bool nameFirst; const char *code; } cases[] = {
        {"03 - Béton", false, "03"}, {"Béton [03]", true, "03"}, {"Mur]s [07]", true, "07"},
        {"", false, "00"},           {"", true, "00"},           {"Rouge [007]", true, "007"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.entry);
        const int digits = QString::fromLatin1(c.code).size();
        EXPECT_EQ(codeOfListEntry(QString::fromUtf8(c.entry), c.nameFirst, digits), QString::fromLatin1(c.code));
    }
    EXPECT_EQ(kindNumberOfText(QStringLiteral("03 - Béton"), false), kindNumberOfText(QStringLiteral("Béton [03]"), true));

    // Typing a letter into the supply-kind cell opens the list; Enter commits the entry's code.
    open({{1, "Plain", 2, 10, 0, 0, 1, 0, ""}});
    for (const bool nameFirst : {false, true}) {
        SCOPED_TRACE(nameFirst);
        window->estimate().window().ThirdEnvirWord = nameFirst ? 0x4000 : 0;
        if (window->TheWhereAmI() != View::M)
            openMinuteOf("2A");
        MinuteView &view = window->minuteView();
        const QStringList entries = minuteListEntries(window->estimate(), SupplyListKind);
        const QString beton = nameFirst ? QStringLiteral("Béton [03]") : QStringLiteral("03 - Béton");
        ASSERT_TRUE(entries.contains(beton));
        view.grid().setActiveCell(rowOf(kFondations, 1), column(MinuteField::SupplyKind));
        QTest::keyClick(&view.grid(), Qt::Key_B);
        ASSERT_TRUE(view.listOpen());
        view.list().setCurrentRow(int(entries.indexOf(beton)));
        QTest::keyClick(&view.list(), Qt::Key_Return);
        EXPECT_FALSE(view.listOpen());
        EXPECT_EQ(cell(rowOf(kFondations, 1), MinuteField::SupplyKind), beton);
        db::Recordset line = window->estimate().WPRObject().openRecordset(
            QStringLiteral("SELECT SupplyKind FROM Minute WHERE TaskIndex = ? AND LineNumber = 1"), {kFondations},
            db::RecordsetType::Snapshot);
        EXPECT_EQ(line.value(0).toInt(), 3);
        window->estimate().WPRObject().execute(
            QStringLiteral("UPDATE Minute SET SupplyKind = 0 WHERE TaskIndex = ? AND LineNumber = 1"), {kFondations});
        window->MenuStrip(View::A);
    }
}

TEST_F(MinuteViewTest, TheWheelMovesThreeLinesAndTheScrollBarStaysInTheTask)
{
    std::vector<FixtureLine> lines;
    for (int line = 1; line <= 2000; ++line)
        lines.push_back({line, "Ligne", 1, 1, 0, 0, 1, 0, ""});
    open(lines, {{1, "Mur", 1, 1, 0, 0, 1, 0, ""}});
    QElapsedTimer clock;
    clock.start();
    openMinuteOf("2A");
    EXPECT_LT(clock.elapsed(), 5000) << "a 2,000-line minute opens without a stall";
    MinuteView &view = window->minuteView();
    const int first = rowOf(kFondations, 1);
    EXPECT_EQ(view.grid().activeRow(), first);
    EXPECT_EQ(rowOf(kFondations, 2000), first + 1999);

    auto turn = [&view](int delta) {
        const QPoint at(50, 50);
        QWheelEvent event(at, view.grid().viewport()->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(view.grid().viewport(), &event);
    };
    turn(-120);
    EXPECT_EQ(view.grid().activeRow(), first + 3);
    turn(120);
    EXPECT_EQ(view.grid().activeRow(), first);

    const QScrollBar *bar = window->findChild<QScrollBar *>(QStringLiteral("VScroll1"));
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->value(), first);
    EXPECT_EQ(bar->maximum(), first + 2000) << "the block's total row ends the range";
    view.VScroll1_Change(first + 1500);
    EXPECT_EQ(view.grid().activeRow(), first + 1500);
    EXPECT_GT(view.grid().topRow(), first + 1000);
}

} // namespace
} // namespace kz

namespace kz {
namespace {

TEST(MinuteMarks, BoldIsWrittenIntoTenCharactersOfFreeField)
{
    const struct { const char *before, *after; } cases[] = {
        {"", "     X    "}, {"   S", "   S X    "}, {"XXXXXXXXXX", "XXXXXXXXXX"}, {"  F    G  ", "  F  X G  "},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.before);
        EXPECT_EQ(withFreeFieldMark(QString::fromLatin1(c.before), 6, QLatin1Char('X')), QString::fromLatin1(c.after));
    }
}

TEST_F(MinuteViewTest, TheBarsMarksGoIntoTheLinesAndTheirRows)
{
    open({{1, "Plain", 2, 10, 0, 0, 1, 0, "  F"}, {2, "Other", 1, 5, 0, 0, 1, 0, ""}});
    openMinuteOf("2A");
    MinuteView &view = window->minuteView();
    const int first = rowOf(kFondations, 1);
    auto freeField = [this](int line) {
        db::Recordset record = window->estimate().WPRObject().openRecordset(
            QStringLiteral("SELECT FreeField FROM Minute WHERE TaskIndex = ? AND LineNumber = ?"), {kFondations, line},
            db::RecordsetType::Snapshot);
        return record.value(0).toString();
    };
    view.grid().setActiveCell(first, column(MinuteField::Description));
    view.MinuteSetFont(-1, 1, -1, 3050);
    EXPECT_EQ(freeField(1), QStringLiteral("  F  X    "));
    EXPECT_TRUE(grid().format(kMinuteSheet, first, column(MinuteField::Description)).bold);
    EXPECT_EQ(freeField(2), QString()) << "only the current line";

    view.SetStabilo(5);
    EXPECT_EQ(freeField(1), QStringLiteral("  F  X G  "));
    EXPECT_EQ(grid().format(kMinuteSheet, first, column(MinuteField::Quantity)).patternForeground,
              rgbOfStoredColour(65280));
    EXPECT_EQ(grid().format(kMinuteSheet, first, column(MinuteField::Description)).patternForeground,
              rgbOfStoredColour(44800)) << "a group head's shade";
    view.SetStabilo(0);
    EXPECT_EQ(freeField(1), QStringLiteral("  F  X    "));

    // On the task's header row (line 0) the highlighter only beeps.
    view.grid().setActiveCell(first - 1, column(MinuteField::Description));
    view.SetStabilo(3);
    db::Recordset header = window->estimate().WPRObject().openRecordset(
        QStringLiteral("SELECT FreeField FROM Minute WHERE TaskIndex = ? AND LineNumber = 0"), {kFondations},
        db::RecordsetType::Snapshot);
    EXPECT_EQ(header.value(0).toString().trimmed(), QString());
}

} // namespace
} // namespace kz
