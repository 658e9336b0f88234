// The minute view of the real estimate window on fixture estimates: the
// switch to view M opens the selected task's minute in the grid, each kind of
// line shows its cells, locks and marks, kind lines fold under their head,
// the panel's totals follow a change, the in-cell lists commit codes, and a
// long minute scrolls by the wheel within its task.

#include "minute_menu_commands.h"
#include "minute_view.h"
#include "poste.h"

#include "estimate_window_test_support.h"
#include "window_hooks.h"
#include "common/field_catalogue.h"
#include "common/separators.h"
#include "estimating/estimate/quotation_layout.h"
#include "estimating/minute/article_insertion.h"
#include "estimating/minute/line_recompute.h"
#include "estimating/minute/minute_opening.h"
#include "estimating/minute/minute_transactions.h"
#include "estimating/estimate/interface_state.h"
#include "estimating/minute/minute_cursor.h"
#include "estimating/minute/minute_grid.h"
#include "estimating/minute/kind_record_writers.h"
#include "estimating/minute/minute_lists.h"
#include "estimating/minute/minute_marks.h"
#include "estimating/minute/minute_panel.h"
#include "estimating/minute/minute_state.h"
#include "estimating/minutecolumns/minute_column_descriptor.h"
#include "estimating/recalc/estimate_rates.h"
#include "estimating/recalc/recalc_entry_points.h"
#include "estimating/taskcommands/tree_events.h"
#include "platform/db/database.h"
#include "platform/sheet/workbook.h"
#include "platform/sheetview/sheet_geometry.h"
#include "platform/sheetview/sheet_view.h"
#include "common/pricedb/transfer_buffer.h"
#include "platform/tree/tree_model.h"

#include <QApplication>
#include <QCheckBox>
#include <functional>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>
#include <gtest/gtest.h>

namespace kz {
namespace {

// Task keys hold two digits per level, filled up with zeros: 0101 is Gros oeuvre, and 010101 and
// 010102 are its children Fondations and Murs. In the tree the same two tasks are the nodes 2A and
// 3A, the names that openMinuteOf and the drag test use.
const QString kFondations = QStringLiteral("0101010000000000");
const QString kMurs = QStringLiteral("0101020000000000");

// One minute line of a fixture: the fields that differ from an empty line.
struct FixtureLine
{
    // Numbers start at 1 in the fixtures, because addLines writes record 0 itself to hold the
    // task's totals.
    int line;
    const char *description;
    double quantity, price;
    // Record numbers in CurrencyTable and SupplyKind, 0 where the line names none. Once addLines
    // has given those records their names, currency 2 shows as "02 - USD" and kind 3 as "03 -
    // Béton".
    int currency, supplyKind;
    // A coefficient of 1 is neutral. The forced price goes into FreeDouble2, where 0 means not
    // forced and -1 means forced to zero, which the grid shows as a dot and a zero amount.
    double coeffOnPrice, forcedPrice;
    // Marks are read by their position, so the leading blanks count: in "     X Y" the X is
    // character 6 (bold) and the Y character 8 (highlighter). Taking one blank away would turn
    // them into other marks.
    const char *freeField;
    // 1 makes the line the head of a group of kinds, 2 a member folded under that head, 0 an
    // ordinary line.
    int role = 0; // EncodingFreeNumField
};

// Fills one task's minute straight through SQL, in a workspace of its own, so it has to run before
// the window loads the file. It may run once per task on the same estimate: the updates of the
// currency and kind tables at its end then write the same values again.
void addLines(const QString &path, const QString &task, const std::vector<FixtureLine> &lines)
{
    db::Workspace workspace;
    db::Database database = workspace.openDatabase(path);
    // Of the 21 columns, seven texts from Unit to DatabaseSource are fixed as empty strings and 14
    // are parameters. Both calls below must give their values in this order: task, line and
    // description first, then FreeField and the ten numbers up to TotalCost.
    const QString insert = QStringLiteral(
        "INSERT INTO Minute (TaskIndex, LineNumber, Description, Unit, TimeUnit, Supplier, Reference, Familly, "
        "UserDefinedField, DatabaseSource, FreeField, IndexForWholeMinute, Quantity, PricePerUnit, LocalDouble, "
        "SupplyKind, CoeffOnPrice, FreeDouble2, EncodingFreeNumField, TotalSupply, TotalCost) "
        "VALUES (?, ?, ?, '', '', '', '', '', '', '', ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    // The stored totals are plain quantity times price, without coefficient, currency or forced
    // price. A line of 1 at 5 with a coefficient of 1.5 is stored as 5 and becomes 7.5 only when a
    // test runs calculate().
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
    // A rate of 1 both ways keeps amounts in dollars equal to amounts in the estimate's own money,
    // so expected totals need no conversion. A test that wants another rate sets it in its
    // `prepare` function, which runs after this.
    database.execute(QStringLiteral("UPDATE CurrencyTable SET MoneyDescription = 'USD', KMoneyVersusBasis = 1, "
                                    "KBasisVersusMoney = 1 WHERE LineNumberDouble = 2"));
    database.execute(QStringLiteral("UPDATE SupplyKind SET SupplyKindDescription = ? WHERE LineNumberSupplyKind = 3"),
                     {QStringLiteral("Béton")});
    database.execute(QStringLiteral("UPDATE SupplyKind SET SupplyKindDescription = 'Acier' "
                                    "WHERE LineNumberSupplyKind = 5"));
    // The file is closed here because open() goes on to load it into a window, or opens it again
    // for `prepare`.
    database.close();
}

// Each test runs a real estimate window on an estimate file made for it. The usual order is
// open(), which fills the tables and loads the window, then calculate() where amounts matter, then
// openMinuteOf(); the helpers below it read the bound grid and have nothing to read before that.
// The bed is declared before the window and so is destroyed after it.
class MinuteViewTest : public ::testing::Test
{
protected:
    EstimateWindowTestBed bed;
    std::unique_ptr<Poste> window;

    // `prepare` changes the estimate's tables before the window loads it.
    void open(const std::vector<FixtureLine> &fondations, const std::vector<FixtureLine> &murs = {},
              const std::function<void(db::Database &)> &prepare = {}, const QString &name = QStringLiteral("Minute.DEV"))
    {
        BuildFieldCatalogue();
        const QString path = bed.makeEstimate(name, kSmallTree);
        // The lines are written while no window holds the estimate, so loadEstimate() finds them
        // as if they had been saved earlier.
        addLines(path, kFondations, fondations);
        if (!murs.empty())
            addLines(path, kMurs, murs);
        // Runs after addLines, so what it writes wins over the currency rate and kind names set
        // there. Its own database connection is closed again before the window loads the file.
        if (prepare) {
            db::Workspace workspace;
            db::Database database = workspace.openDatabase(path);
            prepare(database);
            database.close();
        }
        const int slot = bed.registerEstimate(path);
        window = std::make_unique<Poste>(slot);
        // The slot keeps a plain pointer; `window` stays the owner. That is why the slots are
        // reset whenever the window is destroyed, here in the destructor and in the tests that
        // open several estimates in turn.
        EstimateWindows[slot].SlotWindow = window.get();
        window->resize(1200, 800);
        window->loadEstimate();
        // These flags use -1 for true and 0 for false. With the index below, they make this window
        // the current one for code that finds its estimate through the global slot table.
        EstimateWindows[slot].WindowInUse = -1;
        CurrentWindowIndex = qint16(slot);
        // A fatal assertion returns from the function it stands in, so this helper has to return
        // void, and a failure here ends open() and not the test body that called it.
        ASSERT_FALSE(window->loadingFailed());
    }
    // The loading rebuilt the window, which leaves every task to recalculate:
    // the calculation a user runs then.
    void calculate() { EstimateWindowTestBed::calculate(window->estimate()); }
    ~MinuteViewTest() override
    {
        // The window is unloaded while its slot still points to it, then destroyed, and the slot
        // table is emptied last. A test that never called open() has no window, hence the check.
        if (window)
            window->unloadWindow();
        window.reset();
        EstimateWindows.reset();
    }

    // The user selects the task in the tree and switches to view M.
    void openMinuteOf(const char *nodeKey)
    {
        tree::TreeModel &catalog = window->estimate().Catalog();
        // Setting the selected node from code is followed by a direct call of the click handler,
        // so the window takes note of the task before MenuStrip switches to view M and opens that
        // task's minute.
        catalog.setSelectedNode(catalog.node(QString::fromLatin1(nodeKey)));
        window->Catalog_NodeClick();
        window->MenuStrip(View::M);
        ASSERT_EQ(window->TheWhereAmI(), View::M);
    }

    sheet::Workbook &grid() { return window->estimate().workbook(kMinuteWorkbook); }
    // Column numbers come from the layout of the moment, so they are asked for again at each use.
    // A number kept from before a change of layout could point at another field.
    int column(int field) { return GetTheColFromField(minuteGridState(window->estimate()), field); }
    QString cell(int row, int field) { return grid().text(kMinuteSheet, row, column(field)); }
    bool locked(int row, int field) { return grid().format(kMinuteSheet, row, column(field)).locked; }
    // The row depends on which tasks the grid has loaded, on header rows and on lines inserted
    // above, so it is looked up again after a change. Tests assert that it is positive before they
    // rely on it.
    int rowOf(const QString &task, int line) { return rowOfMinuteLine(grid(), task, line); }
};

// Six lines, each with one peculiarity, go through a full calculation and binding; the cells are
// then read back from the workbook behind the grid. The lines are expected on consecutive rows, so
// `first` plus an offset reaches each of them.
TEST_F(MinuteViewTest, EachKindOfLineShowsItsCellsLocksAndMarks)
{
    // The position of the letter decides its effect: R at character 4 locks most of the row, V2
    // from character 9 marks a quantity fed by a sheet, and X and Y at characters 6 and 8 give
    // bold and the highlighter.
    open({
        {1, "Plain", 2, 10, 0, 0, 1, 0, ""},
        {2, "Dollars", 1, 5, 2, 3, 1.5, 0, ""},
        {3, "Forced to zero", 1, 5, 0, 0, 1, -1, ""},
        {4, "Computed", 1, 5, 0, 0, 1, 0, "   R"},
        {5, "Sheet feeds quantity", 1, 5, 0, 0, 1, 0, "        V2"},
        {6, "Marked", 1, 5, 0, 0, 1, 0, "     X Y"},
    });
    calculate();
    openMinuteOf("2A");
    EstimateContext &estimate = window->estimate();
    EXPECT_EQ(estimate.document().TaskCurrentlyOpen, kFondations);
    const int first = rowOf(kFondations, 1);
    ASSERT_GT(first, 2) << "the block starts with its header rows";
    EXPECT_EQ(grid().text(kMinuteSheet, first - 2, column(MinuteField::Description)).isEmpty(), false);
    for (int line = 1; line <= 6; ++line)
        EXPECT_EQ(rowOf(kFondations, line), first + line - 1);

    EXPECT_EQ(cell(first, MinuteField::Description), QStringLiteral("Plain"));
    EXPECT_EQ(grid().number(kMinuteSheet, first, column(MinuteField::CoeffOnPrice)), 1) << "a neutral coefficient";
    // In this form of the lists the cell shows the two-digit code, a dash and the name. The record
    // itself holds the plain number 2.
    EXPECT_EQ(cell(first + 1, MinuteField::LocalDouble), QStringLiteral("02 - USD"));
    EXPECT_EQ(cell(first + 1, MinuteField::SupplyKind), QStringLiteral("03 - Béton"));
    EXPECT_EQ(grid().number(kMinuteSheet, first + 1, column(MinuteField::CoeffOnPrice)), 1.5);
    // The stored -1 is not shown as a number but as a dot and a zero with two decimals. The
    // expected text is built with the decimal separator in force, so the test does not depend on
    // the machine's settings.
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
    // Character 6 of FreeField is set and character 7 is blank, so bold must come without italic.
    EXPECT_TRUE(marked.bold);
    EXPECT_FALSE(marked.italic);
    // Stored colours have red in the lowest byte, so 0xFFFF is red plus green, which gives yellow;
    // read as an ordinary RGB number it would be cyan. The conversion is needed before comparing
    // with the cell's format.
    EXPECT_EQ(marked.patternForeground, rgbOfStoredColour(0xFFFF));

    // The total row sums the lines; the next task's block follows.
    const int total = first + 6;
    // The caption is message 6324, which shows as its number in angle brackets here. The sum
    // checked next is 20 for the plain line, 7.5 for the dollar line and 5 for each of the other
    // four, 47.5 in all; the line forced to zero still counts its 5 in TotalSupply.
    EXPECT_EQ(cell(total, MinuteField::Description), QStringLiteral("<6324>"));
    // As the calculation computes them: the dollar line at its price coefficient of 1.5.
    EXPECT_EQ(grid().number(kMinuteSheet, total, column(MinuteField::TotalSupply)), 20 + 5 * 1.5 + 4 * 5);
    EXPECT_EQ(grid().format(kMinuteSheet, total, 4).bottom.style, 1);
    // Hiding and protection belong to the sheet, not to a cell. Without the protection the locked
    // flags checked above would have no effect, since a lock only works on a protected sheet.
    EXPECT_TRUE(grid().isColumnHidden(kMinuteSheet, 2));
    EXPECT_TRUE(grid().isSheetProtected(kMinuteSheet));
}

// With kinds 3 and 5 given columns of their own, a head line and its member share one visible row.
// The member keeps its row in the sheet but hidden, and its price and coefficient are read in the
// head's row, in the group of columns of its kind.
TEST_F(MinuteViewTest, KindLinesFoldUnderTheirHeadInTheKindColumns)
{
    open({
        {1, "Poutre", 2, 10, 2, 3, 1, 0, "", 1},
        {2, "Poutre", 2, 7, 0, 5, 1.2, 0, "", 2},
        {3, "Autre", 1, 4, 0, 0, 1, 0, ""},
    });
    // The slots are filled before calculate() and openMinuteOf(), because the binding lays out the
    // kind columns from them. Kinds 3 and 5 are those of the head and the member above.
    ColumnLayouts &layouts = columnLayouts(window->estimate());
    layouts.SummarySlots[0].kind = 3;
    layouts.SummarySlots[1].kind = 5;
    calculate();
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
    // SupplyKindColumn gives the first column of a kind's group. The price stands there and the
    // coefficient three columns further, so kind 5 shows 7 at group5 and 1.2 at group5 + 3.
    ASSERT_GT(group5, 3);
    EXPECT_EQ(grid().number(kMinuteSheet, head, group5), 7);
    EXPECT_EQ(grid().number(kMinuteSheet, head, group5 + 3), 1.2);
    // Kind 3's group refers to the head's own cells; the head shows both totals.
    EXPECT_EQ(grid().number(kMinuteSheet, head, state.SupplyKindColumn[3]), 10);
    // The head's own total is 2 * 10 = 20 and the member's is 2 * 7 * 1.2 = 16.8, so the visible
    // row shows 36.8 for both.
    EXPECT_EQ(grid().number(kMinuteSheet, head, column(MinuteField::TotalSupply)), 20 + 14 * 1.2);
    // On a head row the ordinary price cell is refused with message 4347, the prices being shown
    // by kind. A message of 0 means the cell is open, as the description is.
    EXPECT_EQ(CheckMinuteCellLocked(window->estimate(), head, column(MinuteField::PricePerUnit)).message, 4347);
    EXPECT_EQ(CheckMinuteCellLocked(window->estimate(), head, column(MinuteField::Description)).message, 0);
}

// A quantity typed into the grid is followed through the whole chain: the cell, the calculated
// state, the panel's text and label, and finally the task record written when the minute closes.
TEST_F(MinuteViewTest, ThePanelTotalsFollowAChangeAndReachTheTaskRecord)
{
    open({{1, "Plain", 2, 10, 0, 0, 1, 0, ""}, {2, "Other", 1, 5, 0, 0, 1, 0, ""}});
    calculate();
    openMinuteOf("2A");
    MinuteView &view = window->minuteView();
    const int first = rowOf(kFondations, 1);
    view.grid().setActiveCell(first, column(MinuteField::Quantity));
    // Real key events are sent so that the edit starts, and Return commits it, along the path a
    // user's typing takes. Writing the cell through the workbook would not go through the start
    // and end of an edit.
    QTest::keyClicks(&view.grid(), QStringLiteral("4"));
    QTest::keyClick(&view.grid(), Qt::Key_Return);
    EXPECT_FALSE(view.grid().isEditing());
    const MinuteState &state = minuteState(window->estimate());
    // The row is looked up again because the commit may have changed the grid.
    EXPECT_EQ(grid().number(kMinuteSheet, rowOf(kFondations, 1), column(MinuteField::Quantity)), 4);
    const QString money = window->estimate().window().MasterMoney;
    // The last total is compared twice, once in the texts computed for the panel and once in the
    // label on screen, which tells a wrong calculation from a label that was not refreshed.
    EXPECT_EQ(minutePanelTexts(window->estimate()).totals[3], amountText(state.PRtotal, money));
    EXPECT_EQ(window->findChild<QLabel *>(QStringLiteral("ShowTotal3"))->text(), amountText(state.PRtotal, money));
    // The first line went from 2 to 4 units at 10 and the second stays at 1 unit of 5, so the
    // total is 45.
    EXPECT_DOUBLE_EQ(state.PxTotalFo, 4 * 10 + 5);

    window->MenuStrip(View::A); // closes the minute: its totals go into the task record
    db::Recordset task = window->estimate().WPRObject().openRecordset(
        QStringLiteral("SELECT WPRPRDataFromMinute FROM WordProc WHERE WPRIndex = ?"), {kFondations},
        db::RecordsetType::Snapshot);
    ASSERT_FALSE(task.eof());
    EXPECT_DOUBLE_EQ(task.value(0).toDouble(), state.PRtotal);
}

// The panel's values keep their places until one needs another size: a
// longer description shows whole, whether the panel was shown when the
// cursor reached its line or put away and shown again after.
TEST_F(MinuteViewTest, APanelValueShowsWholeWhetherThePanelWasShownOrPutAway)
{
    const char *const longer = "Mur en parpaings creux, enduit deux faces";
    open({{1, "Plain", 2, 10, 0, 0, 1, 0, ""}, {2, longer, 1, 5, 0, 0, 1, 0, ""}, {3, "Court", 1, 5, 0, 0, 1, 0, ""}});
    calculate();
    // The window has to be shown with a fixed size and its events processed, because the test
    // relies on isVisible() and on real label widths, and both need a window on screen that has
    // been laid out.
    window->resize(1280, 900);
    window->show();
    QApplication::processEvents();
    openMinuteOf("2A");
    MinuteView &view = window->minuteView();
    auto *description = view.findChild<QLabel *>(QStringLiteral("ShowInfo14"));
    const QList<QCheckBox *> boxes = view.findChildren<QCheckBox *>(Qt::FindDirectChildrenOnly);
    ASSERT_TRUE(description);
    ASSERT_EQ(boxes.size(), 1) << "the box that shows the panel";
    // The timer's handler is called by hand after the cursor move, so the panel follows at once
    // and the test does not wait for the delay. Processing the events then lets the layout settle
    // before a width is read.
    const auto reach = [&](int line) {
        view.grid().setActiveCell(rowOf(kFondations, line), column(MinuteField::Description));
        view.MTimer2_Timer();
        QApplication::processEvents();
    };
    // A label narrower than its size hint cuts its text, so comparing the two widths tells whether
    // the description is readable in full, whatever the font of the machine.
    const auto whole = [&] {
        return description->isVisible() && description->width() >= description->sizeHint().width();
    };
    reach(1);
    EXPECT_EQ(description->text(), QStringLiteral("Plain"));
    EXPECT_TRUE(whole());
    reach(2);
    EXPECT_EQ(description->text(), QString::fromUtf8(longer));
    EXPECT_TRUE(whole()) << description->width() << " " << description->sizeHint().width();

    // The order matters: the panel is put away while it shows the short text, the cursor reaches
    // the long text while it is hidden, and only then does it come back. The width must be right
    // on showing although nothing was laid out when the text changed.
    reach(3);
    boxes.first()->click();
    EXPECT_FALSE(description->isVisible());
    reach(2);
    boxes.first()->click();
    QApplication::processEvents();
    EXPECT_EQ(description->text(), QString::fromUtf8(longer));
    EXPECT_TRUE(whole()) << description->width() << " " << description->sizeHint().width();
}

// The unit is written to the task's record before loading, so the label can only have it from the
// task itself; the fixture's lines have empty units.
TEST_F(MinuteViewTest, ThePanelShowsTheTaskUnitUnderItsCaption)
{
    open({{1, "Plain", 2, 10, 0, 0, 1, 0, ""}}, {}, [](db::Database &database) {
        database.execute(QStringLiteral("UPDATE WordProc SET WPRUnit = 'm2', WPRQuantity = 120 WHERE WPRIndex = ?"),
                         {kFondations});
    });
    calculate();
    openMinuteOf("2A");
    EXPECT_EQ(window->findChild<QLabel *>(QStringLiteral("ShowTotal5"))->text(), QStringLiteral("m2"));
}

// A list entry is either code first, "03 - Béton", or name first, "Béton [03]", depending on an
// option of the window. The first half checks the reading of both texts alone; the second commits
// an entry of each form through the open list and checks that the same number is stored.
TEST_F(MinuteViewTest, InCellListEntriesOfBothFormsGiveTheSameKind)
{
    // A bracket inside the name must not be taken for the code's: "Mur]s [07]" gives 07. An empty
    // entry gives zeros in the number of digits asked for, and a code of three digits keeps its
    // leading zeros.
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
        // Bit 0x4000 of this word puts the name first. It is set before the minute opens and
        // before the entries are read, so the cell and the list are made in the same form.
        window->estimate().window().ThirdEnvirWord = nameFirst ? 0x4000 : 0;
        if (window->TheWhereAmI() != View::M)
            openMinuteOf("2A");
        MinuteView &view = window->minuteView();
        const QStringList entries = minuteListEntries(window->estimate(), SupplyListKind);
        const QString beton = nameFirst ? QStringLiteral("Béton [03]") : QStringLiteral("03 - Béton");
        ASSERT_TRUE(entries.contains(beton));
        view.grid().setActiveCell(rowOf(kFondations, 1), column(MinuteField::SupplyKind));
        // On a column with a list, a typed letter opens the list instead of starting an edit of
        // the cell. The entry is then picked by its row, so the test does not depend on where the
        // letter led.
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
        // The kind goes back to 0 so that the second pass starts from the same record. Otherwise
        // the 3 stored by the first pass would satisfy the check even if the second commit wrote
        // nothing. Leaving view M next makes that pass open the minute again in the other form.
        window->estimate().WPRObject().execute(
            QStringLiteral("UPDATE Minute SET SupplyKind = 0 WHERE TaskIndex = ? AND LineNumber = 1"), {kFondations});
        window->MenuStrip(View::A);
    }
}

// With 2000 lines the minute is far longer than the grid, and a second task follows it. The
// calculation is left out because only positions are checked here, not amounts.
TEST_F(MinuteViewTest, TheWheelMovesThreeLinesAndTheScrollBarStaysInTheTask)
{
    std::vector<FixtureLine> lines;
    for (int line = 1; line <= 2000; ++line)
        lines.push_back({line, "Ligne", 1, 1, 0, 0, 1, 0, ""});
    open(lines, {{1, "Mur", 1, 1, 0, 0, 1, 0, ""}});
    openMinuteOf("2A");
    MinuteView &view = window->minuteView();
    const int first = rowOf(kFondations, 1);
    EXPECT_EQ(view.grid().activeRow(), first);
    EXPECT_EQ(rowOf(kFondations, 2000), first + 1999);

    // Wheel events go to the viewport, the part of a scrolling widget that receives them. A delta
    // of 120 is one notch, positive when turned away from the user, so -120 must move the cursor
    // down three rows.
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
    // The bar's value is a row number of the grid and not a distance in pixels, so it equals the
    // cursor's row.
    EXPECT_EQ(bar->value(), first);
    EXPECT_EQ(bar->maximum(), first + 2000) << "the block's total row ends the range";
    // The handler is called as the bar would call it, with a row. It must move the cursor there
    // and also scroll, which the check of the top row shows.
    view.VScroll1_Change(first + 1500);
    EXPECT_EQ(view.grid().activeRow(), first + 1500);
    EXPECT_GT(view.grid().topRow(), first + 1000);
}

} // namespace
} // namespace kz

namespace kz {
namespace {

// Positions count from 1 and the text is filled up with blanks to ten characters. An empty text
// becomes five blanks, the X and four blanks; in "  F    G  " the F at 3 and the G at 8 stay in
// place, and setting a mark that is already there changes nothing.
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

// The tools are called on one cell, then both sides are read: the stored FreeField, which must
// keep the marks it had, and the format of the row in the grid. The two must agree without the
// minute being opened again.
TEST_F(MinuteViewTest, TheBarsMarksGoIntoTheLinesAndTheirRows)
{
    // The F at character 3 makes the first line a group head, which gives its description a darker
    // shade of the highlighter later on. It must survive all the marks set below.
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
    // The arguments are italic, bold and underlined, then the undo caption. With -1 for italic and
    // underlined, only character 6 changes.
    view.MinuteSetFont(-1, 1, -1, 3050);
    EXPECT_EQ(freeField(1), QStringLiteral("  F  X    "));
    EXPECT_TRUE(grid().format(kMinuteSheet, first, column(MinuteField::Description)).bold);
    EXPECT_EQ(freeField(2), QString()) << "only the current line";

    // Colour 5 is kept as the letter G at character 8. The row turns 65280, full green, while the
    // description of a group head takes 44800, the same green at a lower strength. Colour 0 later
    // puts a blank back at that place and leaves the other marks alone.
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

// Delete empties the cursor's cell; with a modifier it does nothing.
TEST_F(MinuteViewTest, DeleteEmptiesTheCellOnlyWithoutModifier)
{
    // The two presses with a modifier must leave the text as it was, so they can share one minute
    // with the plain press, provided that one runs last.
    const struct
    {
        Qt::KeyboardModifiers modifiers;
        const char *left;
    } cases[] = {
        {Qt::ShiftModifier, "Plain"},
        {Qt::ControlModifier, "Plain"},
        {Qt::NoModifier, ""},
    };
    // The cases run in turn on one minute: the one that empties the cell comes last.
    open({{1, "Plain", 2, 10, 0, 0, 1, 0, ""}, {2, "Other", 1, 5, 0, 0, 1, 0, ""}});
    openMinuteOf("2A");
    MinuteView &view = window->minuteView();
    const int first = rowOf(kFondations, 1);
    for (const auto &c : cases) {
        SCOPED_TRACE(int(c.modifiers));
        view.grid().setActiveCell(first, column(MinuteField::Description));
        QTest::keyClick(&view.grid(), Qt::Key_Delete, c.modifiers);
        EXPECT_EQ(cell(first, MinuteField::Description), QString::fromUtf8(c.left));
        // The second line is checked at each press, so a Delete that cleared more than the
        // cursor's cell would be caught.
        EXPECT_EQ(cell(rowOf(kFondations, 2), MinuteField::Description), QStringLiteral("Other"));
    }
}

// The captions are looked up by the labels' object names and compared with message texts by
// number, so the test holds in whatever language the messages are in.
TEST_F(MinuteViewTest, ThePanelCaptionsAreTheWindowsOwn)
{
    open({{1, "Plain", 2, 10, 0, 0, 1, 0, ""}});
    calculate();
    openMinuteOf("2A");
    const struct { const char *label; int message; } captions[] = {
        {"Info0", 5554},  {"Info7", 5535},  {"Info8", 4904},   {"Info9", 5536}, {"Info10", 5534},
        {"Info11", 6468}, {"Info12", 5094}, {"MLabel1", 4729}, {"Label8", 6616},
    };
    for (const auto &c : captions) {
        SCOPED_TRACE(c.label);
        const QLabel *label = window->findChild<QLabel *>(QString::fromLatin1(c.label));
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->text(), msg(c.message));
    }
    const QString money = window->estimate().window().MasterMoney;
    // After the calculation the first total is the single line's 2 * 10, formatted in the
    // estimate's own money.
    EXPECT_EQ(window->findChild<QLabel *>(QStringLiteral("ShowTotal0"))->text(), amountText(20, money));
}

// Each hourly rate becomes a name in the grid's workbook, so a cell's formula can use it. The name
// is VALUE, the text of message 4713 and the rate's two digits, for instance VALUEMO07.
TEST_F(MinuteViewTest, TheHourlyRatesAreNamesOfTheGridAndFollowAChangeOfRate)
{
    // Set before the window loads, because the names are built from this text; setting it later
    // would leave them with another prefix.
    setMessageForTests(4713, QStringLiteral("MO"));
    open({{1, "Un", 1, 1, 0, 0, 1, 0, ""}, {2, "Deux", 1, 1, 0, 0, 1, 0, ""}, {3, "Trois", 1, 1, 0, 0, 1, 0, ""}},
         {}, [](db::Database &database) {
             database.execute(QStringLiteral("UPDATE HoursRates SET HoursRatesDescription = 'Maçon', "
                                             "HoursRatesInBasisDouble = 12.5 WHERE LineNumberHoursRates = 7"));
             database.execute(QStringLiteral("UPDATE CurrencyTable SET KMoneyVersusBasis = 1 WHERE LineNumberDouble = 2"));
         });
    openMinuteOf("2A");
    // There is one name for each of the 99 rates, including those without a value: VALUEMO01 is
    // defined as 0, so a formula that uses it still computes.
    EXPECT_EQ(grid().nameCount(), 99);
    EXPECT_EQ(grid().nameDefinition(QStringLiteral("VALUEMO07")), QStringLiteral("12.5"));
    EXPECT_EQ(grid().nameDefinition(QStringLiteral("VALUEMO01")), QStringLiteral("0"));
    // Column 250 is used as a scratch cell away from the minute's fields. The formula must give
    // 12.5 * 2 = 25 once recalculated, which proves the name works and is not merely listed.
    grid().setFormula(kMinuteSheet, 1, 250, QStringLiteral("VALUEMO07*2"));
    grid().recalc();
    EXPECT_EQ(grid().number(kMinuteSheet, 1, 250), 25);

    // A change of the rate, written as the hours sheet writes it, gives the names the new rate.
    double inBasis = 0;
    // Writes rate 7 as 14 dollars, one unit per hour. The last argument receives the rate
    // converted to the estimate's money, again 14 because the dollar stands at 1, and the name in
    // the grid must take the new figure at once.
    ASSERT_TRUE(UpdateHoursRateRecord(window->estimate(), 7, QStringLiteral("Maçon"), QStringLiteral("USD"), 14, 1, msg(3079),
                                      inBasis));
    EXPECT_EQ(inBasis, 14);
    EXPECT_EQ(grid().nameDefinition(QStringLiteral("VALUEMO07")), QStringLiteral("14"));
}

// An estimate keeps the list of unit words it was saved with, here in English, while the program
// runs with a French one. A rate's unit is found by its place in the stored list and replaced by
// the current word for that place: Week is fifth in one list, Semaine in the other.
TEST_F(MinuteViewTest, RateUnitsOfAnotherLanguageTakeTheCurrentWords)
{
    // Must be in force before open(), since the comparison of the two lists takes place while the
    // estimate loads.
    setMessageForTests(7005, QStringLiteral("/Heure/Minute/Seconde/Jour/Semaine/Mois/An/"));
    open({{1, "Un", 1, 1, 0, 0, 1, 0, ""}}, {}, [](db::Database &database) {
        // The record is removed before it is inserted, so the estimate ends with one list of words
        // whether or not the fixture already had one.
        database.execute(QStringLiteral("DELETE * FROM OptionsTextTable WHERE OptionTextLabel = 'TheString_7005'"));
        database.execute(QStringLiteral("INSERT INTO OptionsTextTable (OptionTextLabel, OptionTextValue) "
                                        "VALUES ('TheString_7005', '/Hour/Minute/Second/Day/Week/Month/Year/')"));
        // "Stunde" is in neither list, so its place cannot be found. It is there to show that the
        // number of hours per unit, 1, is then enough to read it as an hour.
        const struct { int rate; const char *unit; double perHour; } rates[] = {
            {4, "Hour", 1}, {5, "Week", 39}, {6, "Month", 151.67}, {8, "Stunde", 1}};
        for (const auto &r : rates)
            database.execute(QStringLiteral("UPDATE HoursRates SET HoursRatesDescription = 'Taux', HoursRatesUnit = ?, "
                                            "UnitPerHour = ? WHERE LineNumberHoursRates = ?"),
                             {QString::fromLatin1(r.unit), r.perHour, r.rate});
    });
    const EstimateRates &rates = estimateRates(window->estimate());
    EXPECT_EQ(rates.HoursRateUnitName[4], msg(3079));
    EXPECT_EQ(rates.HoursRateUnitName[5], msg(5947));
    EXPECT_EQ(rates.HoursRateUnitName[6], msg(4759));
    EXPECT_EQ(rates.HoursRateUnitName[8], msg(3079)) << "one hour per unit reads hour whatever its word";
    // The records are checked as well as the values in memory. Words that were recognised are
    // rewritten in the table, but the unknown "Stunde" stays as stored although memory reads it as
    // an hour.
    db::Recordset stored = window->estimate().WPRObject().openRecordset(
        QStringLiteral("SELECT HoursRatesUnit FROM HoursRates WHERE LineNumberHoursRates IN (4, 5, 8) "
                       "ORDER BY LineNumberHoursRates"),
        {}, db::RecordsetType::Snapshot);
    QStringList units;
    for (; !stored.eof(); stored.moveNext())
        units << stored.value(0).toString();
    EXPECT_EQ(units, (QStringList{msg(3079), msg(5947), QStringLiteral("Stunde")}));
}

// Moving the cursor onto a line of the next task and letting the follow timer fire must open that
// task and move the quotation's cursor to its row, while the minute's cursor stays where the user
// put it.
TEST_F(MinuteViewTest, TheQuotationFollowsTheTaskTheCursorOpens)
{
    open({{1, "Plain", 2, 10, 0, 0, 1, 0, ""}}, {{1, "Mur", 1, 5, 0, 0, 1, 0, ""}});
    window->show(); // the grid loads the next tasks' blocks to fill its height
    QApplication::processEvents();
    openMinuteOf("2A");
    MinuteView &view = window->minuteView();
    const int wall = rowOf(kMurs, 1);
    ASSERT_GT(wall, 0) << "the next task's block follows";
    view.grid().setActiveCell(wall, column(MinuteField::Description));
    view.MTimer2_Timer();
    EstimateContext &estimate = window->estimate();
    EXPECT_EQ(estimate.document().TaskCurrentlyOpen, kMurs);
    // Rows of the tree sheet are the task's position plus kFirstTaskRow. Murs is at position 3,
    // after the root, Gros oeuvre and Fondations.
    EXPECT_EQ(estimate.quotationCursor().row, 3 + kFirstTaskRow) << "the tree sheet's row of Murs";
    EXPECT_EQ(view.grid().activeRow(), wall);
}

// In the bill the highlighter is a pen: SetStabilo arms it, the user selects rows, and the timer's
// handler paints them and disarms it. The test plays these steps by hand, with setSelection in
// place of the mouse and a direct call in place of the timer.
TEST_F(MinuteViewTest, TheMarkerPenMarksTheRowsReleasedOnInTheBill)
{
    open({{1, "Plain", 2, 10, 0, 0, 1, 0, ""}});
    window->MenuStrip(View::B);
    ASSERT_EQ(window->TheWhereAmI(), View::B);
    sheet::SheetView &quotation = window->quotationView();
    sheet::Workbook &book = window->estimate().quotation();
    // The tree sheet tells on which row of the bill the task at position 2, Fondations, stands.
    // The bill's rows are not the tree's, so the number cannot be worked out from the position
    // alone.
    const int row = int(book.number(kTreeSheet, 2 + kFirstTaskRow, TreeColumn::PriceBillRow));
    ASSERT_GT(row, 2);
    quotation.setActiveCell(row, 2);
    // Taken before the stroke, as a reference for column 5, which lies just outside the painted
    // columns.
    const sheet::CellFormat untouched = book.format(kBillSheet, row, 5);
    // The end of the pen gives the grid back its typing, as the program's hook does.
    setHighlighterEnder([this] { window->restoreGridAfterHighlighter(); });
    window->SetStabilo(3);
    EXPECT_EQ(HighlighterColour, 3);
    EXPECT_FALSE(quotation.interaction().inCellEditing) << "a drag selects rows while the pen is armed";
    // Only columns 2 and 3 are selected, yet columns 1 to 4 of both rows must be marked: the
    // stroke works on rows, and the selection's columns do not limit it.
    quotation.setSelection({row, 2, row + 1, 3});
    window->StabiloTimer_Timer();
    EXPECT_EQ(HighlighterColour, 0) << "one stroke ends the pen";
    for (const int marked : {row, row + 1}) {
        for (int column = 1; column <= 4; ++column) {
            const sheet::CellFormat format = book.format(kBillSheet, marked, column);
            EXPECT_EQ(format.pattern, 2);
            EXPECT_EQ(format.patternForeground, rgbOfStoredColour(0x0FFFFF));
        }
    }
    EXPECT_EQ(book.format(kBillSheet, row, 5), untouched);
    EXPECT_TRUE(quotation.interaction().inCellEditing);
    EXPECT_EQ(quotation.activeRow(), row);

    // The eraser takes the hatching off; in view M the pen only marks lines.
    window->SetStabilo(0);
    // Asking for colour 0 arms an eraser, which is held as 7 because 0 already means that no pen
    // is armed. It clears only the row selected, so the second row keeps its hatching.
    EXPECT_EQ(HighlighterColour, 7);
    quotation.setSelection({row, 1, row, 1});
    window->StabiloTimer_Timer();
    EXPECT_EQ(book.format(kBillSheet, row, 3).pattern, 0);
    EXPECT_EQ(book.format(kBillSheet, row + 1, 3).pattern, 2);
    // The hook is global and its lambda holds this fixture, which is about to be destroyed. It is
    // emptied so that later code cannot call into a window that is gone.
    setHighlighterEnder({});
}

// In the environment view the font tools work on the selected cells of workbook 1, whatever sheet
// is shown. Bold is set and removed again, then underline set, and the format is read from the
// workbook.
TEST_F(MinuteViewTest, TheFontToolsFormatTheEnvironmentsSelection)
{
    open({{1, "Plain", 2, 10, 0, 0, 1, 0, ""}});
    window->MenuStrip(View::E);
    ASSERT_EQ(window->TheWhereAmI(), View::E);
    sheet::Workbook &environment = window->estimate().workbook(1);
    sheet::SheetView *view = nullptr;
    // The window holds several sheet views, so the environment's is recognised by the workbook it
    // shows.
    for (sheet::SheetView *candidate : window->findChildren<sheet::SheetView *>()) {
        if (candidate->workbook() == &environment)
            view = candidate;
    }
    ASSERT_NE(view, nullptr);
    const int sheetShown = environment.currentSheet();
    // The cell below the selection may already be bold in the fixture, so its state is noted first
    // and compared afterwards, instead of being expected to be plain.
    const bool outsideWasBold = environment.format(sheetShown, 7, 3).bold;
    view->setSelection({5, 2, 6, 3});
    window->TheToolFormat(QStringLiteral("bold"));
    EXPECT_TRUE(environment.format(sheetShown, 6, 3).bold);
    EXPECT_EQ(environment.format(sheetShown, 7, 3).bold, outsideWasBold) << "outside the selection";
    window->TheToolFormat(QStringLiteral("NOBOLD"));
    window->TheToolFormat(QStringLiteral("UNDERLINE"));
    EXPECT_FALSE(environment.format(sheetShown, 5, 2).bold);
    EXPECT_TRUE(environment.format(sheetShown, 5, 2).underline);
    EXPECT_EQ(window->estimate().document().RecordEnvironSheet, -1) << "the environment is stored on saving";
}

// The hover state is filled by hand and the timer's handler called, which replaces a mouse resting
// on a task in the tree.
TEST_F(MinuteViewTest, TheTipBoxShowsTheHoveredTask)
{
    open({{1, "Plain", 2, 10, 0, 0, 1, 0, ""}});
    TreeEventState &hover = treeEventState(window->estimate());
    // The carriage return and the line feed each become one blank, so the tip reads on one line
    // with two blanks between the words.
    hover.HoverText = QStringLiteral("Fondations - Semelles\r\nfilantes");
    hover.HoverTop = 480;
    hover.HoverLeft = 300;
    window->HoverTimer_Timer();
    const QLabel *tip = window->findChild<QLabel *>(QStringLiteral("MText2"));
    ASSERT_NE(tip, nullptr);
    // The window itself is not shown in this test, so isVisible() would be false in any case.
    // isVisibleTo() tells whether the tip would show if the window did.
    EXPECT_TRUE(tip->isVisibleTo(window.get()));
    EXPECT_EQ(tip->text(), QStringLiteral("Fondations - Semelles  filantes"));
    // Sizes are kept in twips, 15 to the pixel: 4000 twips make 266 pixels by whole division.
    EXPECT_EQ(tip->width(), 4000 / 15);

    openMinuteOf("2A");
    window->minuteView().CloseTheTask(true, false, false);
    EXPECT_FALSE(tip->isVisibleTo(window.get())) << "closing the minute hides the tip";
    EXPECT_TRUE(tip->text().isEmpty());
}

// The edit button does three things in order: it commits the list's current entry, notes the place
// in the minute, and jumps to the environment sheet that defines the list. The test checks each,
// then goes back, and finally tries a jump that is refused.
TEST_F(MinuteViewTest, TheListsEditButtonJumpsToTheKindsSheetAndBack)
{
    open({{1, "Plain", 2, 10, 0, 0, 1, 0, ""}, {2, "Other", 1, 5, 0, 0, 1, 0, ""}});
    sheet::Workbook &environment = window->estimate().workbook(1);
    environment.insertSheets(environment.sheetCount() + 1, 8 - environment.sheetCount()); // the kinds' sheets
    openMinuteOf("2A");
    MinuteView &view = window->minuteView();
    // The second line is used, not the first, so that coming back to the right row cannot be
    // mistaken for the default position of a newly opened minute.
    const int second = rowOf(kFondations, 2);
    view.grid().setActiveCell(second, column(MinuteField::SupplyKind));
    view.grid().setTopLeft(std::max(1, second - 1), 4);
    QTest::keyClick(&view.grid(), Qt::Key_B);
    ASSERT_TRUE(view.listOpen());
    const QStringList entries = minuteListEntries(window->estimate(), SupplyListKind);
    view.list().setCurrentRow(int(entries.indexOf(QStringLiteral("03 - Béton"))));
    view.EditButton_GotFocus();

    // The code is committed, and the supply kinds' sheet shows the kind's row.
    db::Recordset line = window->estimate().WPRObject().openRecordset(
        QStringLiteral("SELECT SupplyKind FROM Minute WHERE TaskIndex = ? AND LineNumber = 2"), {kFondations},
        db::RecordsetType::Snapshot);
    EXPECT_EQ(line.value(0).toInt(), 3);
    ASSERT_EQ(window->TheWhereAmI(), View::E);
    // The supply kinds are on sheet 4 of the environment. The sheets added above are needed for
    // this, because the jump has to find its sheet there.
    EXPECT_EQ(environment.currentSheet(), 4);
    QPushButton *back = window->findChild<QPushButton *>(QStringLiteral("CommandX5"));
    ASSERT_NE(back, nullptr);
    EXPECT_TRUE(back->isVisibleTo(window.get()));
    EXPECT_EQ(back->text(), msg(5876));

    back->click();
    ASSERT_EQ(window->TheWhereAmI(), View::M);
    EXPECT_FALSE(back->isVisibleTo(window.get()));
    EXPECT_EQ(view.grid().activeRow(), second) << "the minute comes back at the cell it left";
    EXPECT_EQ(view.grid().activeColumn(), column(MinuteField::SupplyKind));

    // A window that hides the currencies refuses the jump to them after the commit.
    window->estimate().window().SecondEnvirWord |= 4;
    view.grid().setActiveCell(second, column(MinuteField::LocalDouble));
    // The commit takes place before the refusal, so only the view is expected to stay as it was:
    // the window remains in M and reports message 3872.
    QTest::keyClick(&view.grid(), Qt::Key_U);
    ASSERT_TRUE(view.listOpen());
    view.EditButton_GotFocus();
    EXPECT_EQ(window->TheWhereAmI(), View::M);
    // The last message is taken with value(), which gives an empty text when the list is empty, so
    // a missing prompt shows up as a failed comparison and not as a crash.
    EXPECT_EQ(bed.prompts().messageTexts().value(bed.prompts().messageTexts().size() - 1), msg(3872));
}

// Going from the environment back to the quotation reads the coefficients again and compares them.
// Three stays follow one another: one to settle the values, one without any change, and one with a
// changed cell.
TEST_F(MinuteViewTest, LeavingTheEnvironmentTakesItsCoefficientsAndFlagsAChangedSellingValue)
{
    open({{1, "Plain", 2, 10, 0, 0, 1, 0, ""}});
    EstimateContext &estimate = window->estimate();
    sheet::Workbook &environment = estimate.workbook(1);
    environment.insertSheets(environment.sheetCount() + 1, 8 - environment.sheetCount());
    estimate.window().PVMode = 0;
    window->MenuStrip(View::E);
    window->MenuStrip(View::A);
    // The first stay may itself raise the flag, because the added sheets are read for the first
    // time. It is cleared here so that the next two stays are judged on their own.
    SetGlobalPVIsWrong(estimate, false);

    window->MenuStrip(View::E);
    window->MenuStrip(View::A);
    EXPECT_EQ(estimate.window().GlobalPVIsWrong, 0) << "a stay that changed nothing";

    window->MenuStrip(View::E);
    // A single cell feeds both lists checked below: entry 3 of the supply kinds and entry 99 of
    // the time kinds. It is written into the workbook directly; the change is noticed on leaving
    // the view.
    environment.setNumber(2, 10, 3, 1.25);
    window->MenuStrip(View::A);
    EXPECT_DOUBLE_EQ(estimateRates(estimate).SupplyKindCoeff[3], 1.25);
    EXPECT_DOUBLE_EQ(estimateRates(estimate).TimeKindCoeff[99], 1.25);
    EXPECT_EQ(estimate.window().GlobalPVIsWrong, -1) << "the selling prices are out of date";
}

// Moving a task in view T changes only the tree; the records change when the user leaves the view
// and answers Yes. The same move is made twice, first refused and then accepted, so the effect of
// the answer alone is seen.
TEST_F(MinuteViewTest, LeavingTheReorganisationAppliesTheTreesNewOrderWhenAccepted)
{
    open({{1, "Plain", 2, 10, 0, 0, 1, 0, ""}}, {{1, "Mur", 1, 5, 0, 0, 1, 0, ""}});
    EstimateContext &estimate = window->estimate();
    auto tasks = [&estimate] {
        QStringList rows;
        db::Recordset records = estimate.WPRObject().openRecordset(
            QStringLiteral("SELECT WPRPosOnScreen, WPRIndex, WPRLabel FROM WordProc ORDER BY WPRPosOnScreen"), {},
            db::RecordsetType::Snapshot);
        for (; !records.eof(); records.moveNext())
            rows << QStringLiteral("%1 %2 %3").arg(records.value(0).toInt()).arg(records.value(1).toString(),
                                                                                   records.value(2).toString());
        return rows;
    };
    // Finds a line by its description, which a reorganisation does not touch, and returns the key
    // of the task it now belongs to; empty when there is no such line.
    auto minuteOf = [&estimate](const QString &description) {
        db::Recordset line = estimate.WPRObject().openRecordset(
            QStringLiteral("SELECT TaskIndex FROM Minute WHERE Description = ?"), {description},
            db::RecordsetType::Snapshot);
        return line.eof() ? QString() : line.value(0).toString();
    };
    const QStringList before = tasks();
    // Murs goes after Peinture; "No" leaves the records as they were.
    auto moveMursAfterPeinture = [this, &estimate] {
        window->MenuStrip(View::T);
        ASSERT_EQ(window->TheWhereAmI(), View::T);
        tree::TreeModel &catalog = estimate.Catalog();
        catalog.setSelectedNode(catalog.node(QStringLiteral("3A")));
        ASSERT_EQ(dropTask(estimate, catalog.node(QStringLiteral("4A")), DropPlacement::AfterTarget),
                  DropOutcome::Moved);
    };
    moveMursAfterPeinture();
    // The question is asked inside MenuStrip, so the answer has to be queued before the call.
    bed.prompts().queueAnswer(MessageAnswer::No);
    window->MenuStrip(View::A);
    EXPECT_EQ(tasks(), before);

    // What the user wrote beside the two tasks in the bill's special columns
    // follows them to their new rows.
    sheet::Workbook &book = estimate.quotation();
    // Looks the row up at each call, since the tasks' rows in the bill change with the order.
    // Called before the move it gives the old row of a position, after it the new one.
    const auto billRowAt = [&book](int position) {
        return int(book.number(kTreeSheet, position + kFirstTaskRow, TreeColumn::FirstBillRow));
    };
    const int ownColumn = BillColumn::FirstSpecialColumn;
    // The two texts go into different columns, so the checks can tell a text that followed its
    // task from one that stayed on its row. Position 3 is Murs and position 4 Peinture; after the
    // move they have changed places, and the old cell of Murs must be empty.
    book.setText(kBillSheet, billRowAt(3), ownColumn, QStringLiteral("murs"));
    book.setText(kBillSheet, billRowAt(4), ownColumn + 1, QStringLiteral("peinture"));
    moveMursAfterPeinture();
    bed.prompts().queueAnswer(MessageAnswer::Yes);
    window->MenuStrip(View::A);
    EXPECT_EQ(book.text(kBillSheet, billRowAt(4), ownColumn), QStringLiteral("murs"));
    EXPECT_EQ(book.text(kBillSheet, billRowAt(3), ownColumn + 1), QStringLiteral("peinture"));
    EXPECT_EQ(book.text(kBillSheet, billRowAt(3), ownColumn), QString());
    // Murs leaves its parent Gros oeuvre and becomes a sibling of Peinture, so its key goes from
    // 010102 to 0103. Peinture keeps 0102 but moves up to position 3, and Fondations keeps both
    // key and position.
    EXPECT_EQ(tasks(), (QStringList{
                           QStringLiteral("0 0100000000000000 "),
                           QStringLiteral("1 0101000000000000 Gros oeuvre"),
                           QStringLiteral("2 0101010000000000 Fondations"),
                           QStringLiteral("3 0102000000000000 Peinture"),
                           QStringLiteral("4 0103000000000000 Murs"),
                       }));
    EXPECT_EQ(minuteOf(QStringLiteral("Mur")), QStringLiteral("0103000000000000")) << "the minute follows its task";
    EXPECT_EQ(minuteOf(QStringLiteral("Plain")), kFondations);
    EXPECT_EQ(estimate.quotation().text(kTreeSheet, 4 + kFirstTaskRow, TreeColumn::Label).trimmed(),
              QStringLiteral("Murs"))
        << "the window is rebuilt in the new order";
    EXPECT_EQ(estimate.document().NeedToSave, -1);
}

} // namespace
} // namespace kz

namespace kz {
namespace {

// Spells out a cell's format for the message of a failed comparison, with the colours in
// hexadecimal. It decides nothing itself: equality is tested on the CellFormat values.
std::string describe(const sheet::CellFormat &f)
{
    return QStringLiteral("nf=%1 h=%2 v=%3 wrap=%4 font=%5/%6 b%7 i%8 u%9 col=%10 pat=%11 fg=%12 bg=%13 "
                          "L%14/%15 R%16/%17 T%18/%19 B%20/%21 lock%22")
        .arg(f.numberFormat).arg(int(f.horizontal)).arg(int(f.vertical)).arg(f.wrapText).arg(f.fontName)
        .arg(f.fontSize).arg(f.bold).arg(f.italic).arg(f.underline).arg(f.fontColor, 0, 16).arg(f.pattern)
        .arg(f.patternForeground, 0, 16).arg(f.patternBackground, 0, 16).arg(f.left.style).arg(f.left.color, 0, 16)
        .arg(f.right.style).arg(f.right.color, 0, 16).arg(f.top.style).arg(f.top.color, 0, 16).arg(f.bottom.style)
        .arg(f.bottom.color, 0, 16).arg(f.locked)
        .toStdString();
}

// Everything the grid shows of its rows: each cell's text, formula and
// format, each row's height, hiding and heading.
struct GridPicture
{
    int lastRow = 0, lastColumn = 0;
    bool protectedSheet = false;
    QStringList rows;
    // Formats lie row after row, lastColumn to a row, so entry f belongs to row f / lastColumn + 1
    // and column f % lastColumn + 1. The failure message in the test below counts back this way.
    std::vector<sheet::CellFormat> formats;

    static GridPicture of(const sheet::Workbook &book)
    {
        GridPicture picture;
        picture.lastRow = book.maxRow(kMinuteSheet);
        picture.lastColumn = book.maxColumn(kMinuteSheet) + 1; // the row kind column too
        picture.protectedSheet = book.isSheetProtected(kMinuteSheet);
        // Goes one row beyond the last used one, so that a format or a height left under the total
        // row is seen too.
        for (int row = 1; row <= picture.lastRow + 1; ++row) {
            QString text = QStringLiteral("%1 h%2 %3 [%4]")
                               .arg(row)
                               .arg(sheet::rowHeightTwips(book, kMinuteSheet, row))
                               .arg(book.isRowHidden(kMinuteSheet, row))
                               .arg(book.rowHeading(kMinuteSheet, row));
            for (int column = 1; column <= picture.lastColumn; ++column) {
                text += QStringLiteral(" | ") + book.text(kMinuteSheet, row, column) + QLatin1Char('=')
                        + book.formula(kMinuteSheet, row, column);
                picture.formats.push_back(book.format(kMinuteSheet, row, column));
            }
            picture.rows << text;
        }
        return picture;
    }
};

// Articles taken into the open minute at the cursor: the grid written for the
// new lines alone is the grid a binding makes, row for row (cells, formulas,
// formats and locks, heights, the total row, the height kept on line 0),
// wherever they go in and whatever the minute shows; where the grid cannot
// be written so, it is bound again.
TEST_F(MinuteViewTest, ArticlesTakenInShowTheGridABindingMakes)
{
    const auto manyLines = [](int count, const char *freeField = "", int lockedFrom = 0, int lockedTo = -1) {
        std::vector<FixtureLine> lines;
        for (int k = 1; k <= count; ++k)
            lines.push_back({k, k % 5 == 0 ? "" : "Ligne", double(k % 4), 1.5 * k, 0, k % 3 == 0 ? 3 : 0, 1, 0,
                             k >= lockedFrom && k <= lockedTo ? freeField : (k % 7 == 0 ? "     X Y" : "")});
        return lines;
    };
    const auto pickList = [this] {
        MinuteColumnDescriptor &lot = columnLayouts(window->estimate()).MinuteColumns[MinuteField::FirstAddedField];
        lot.ShownFieldName = QStringLiteral("Lot");
        lot.PositionOfField = 90;
        lot.Width = 1500;
        lot.ListBox = -1;
        lot.SummarySheet = 20;
        lot.AllowEntry = 1;
    };
    const auto foldedKinds = [this] {
        ColumnLayouts &layouts = columnLayouts(window->estimate());
        layouts.SummarySlots[0].kind = 3;
    };
    const auto oneMinute = [this] { minuteGridState(window->estimate()).OnlyOneMinute = -1; };
    const auto closedQuantity = [this] {
        columnLayouts(window->estimate()).MinuteColumns[MinuteField::Quantity].AllowEntry = 2;
    };
    // One way of taking articles in. `layout` runs before the minute opens and so shapes the first
    // binding; `sinceBinding` runs after it and changes what the binding had read; `written` tells
    // which of the two ways of updating the grid is expected.
    struct Case
    {
        const char *what;
        std::vector<FixtureLine> fondations, murs;
        const char *node;
        int atLine, articles;
        std::function<void()> layout;
        bool written; // only the new lines written, not bound again
        std::function<void()> sinceBinding = {};
        int lockTheConfig = 0; // the articles' lines locked as a configuration
    };
    // Changes a table behind the grid's back. The rows already bound still show the old name, so
    // writing the new lines alone would leave a mixture, and a full binding is expected.
    const auto kindRenamed = [this] {
        window->estimate().WPRObject().execute(
            QStringLiteral("UPDATE SupplyKind SET SupplyKindDescription = 'Pierre' WHERE LineNumberSupplyKind = 3"));
    };
    const auto lineWritten = [this] {
        EstimateContext &estimate = window->estimate();
        estimate.WPRObject().execute(
            QStringLiteral("UPDATE Minute SET Description = 'Changée' WHERE TaskIndex = ? AND LineNumber = 100"),
            {estimate.document().TaskCurrentlyOpen});
    };
    const auto lineZeroWritten = [this] {
        EstimateContext &estimate = window->estimate();
        estimate.WPRObject().execute(
            QStringLiteral("UPDATE Minute SET Familly = '+' WHERE TaskIndex = ? AND LineNumber = 0"),
            {estimate.document().TaskCurrentlyOpen});
    };
    // A total out of date, shown by a binding: the article's calculation
    // writes that line again too.
    const auto staleTotal = [this] {
        EstimateContext &estimate = window->estimate();
        estimate.WPRObject().execute(
            QStringLiteral("UPDATE Minute SET TotalSupply = 999 WHERE TaskIndex = ? AND LineNumber = 10"),
            {estimate.document().TaskCurrentlyOpen});
        window->minuteView().reload();
    };
    const Case cases[] = {
        {"at the top of a long minute", manyLines(140), {}, "2A", 1, 12, {}, true},
        {"in the middle", manyLines(140), {}, "2A", 70, 30, {}, true},
        {"in front of the last line", manyLines(140), {}, "2A", 140, 3, {}, true},
        {"into an empty minute shown alone", {{1, "", 0, 0, 0, 0, 1, 0, ""}}, manyLines(4), "2A", 1, 4, oneMinute,
         true},
        {"into a minute shown alone, its lines locked away from the cursor", manyLines(20, "   T", 2, 4), manyLines(4),
         "2A", 15, 5, oneMinute, true},
        {"a column closed to entry", manyLines(140), {}, "2A", 40, 5, closedQuantity, true},
        {"into a locked block", manyLines(20, "   T", 5, 12), {}, "2A", 8, 5, oneMinute, false},
        {"under a locked block", manyLines(20, "   S", 5, 12), {}, "2A", 13, 5, oneMinute, false},
        {"above a locked block", manyLines(20, "   T", 5, 12), {}, "2A", 5, 5, oneMinute, false},
        {"locked themselves", manyLines(20), {}, "2A", 8, 5, oneMinute, false, {}, 1},
        {"not locked, beside no locked line", manyLines(20, "   T", 2, 3), {}, "2A", 5, 5, oneMinute, true},
        {"with kinds folded into columns", manyLines(140), {}, "2A", 70, 5, foldedKinds, false},
        {"with an added list column", manyLines(140), {}, "2A", 70, 5, pickList, false},
        {"a short minute followed by others", manyLines(6), manyLines(4), "2A", 3, 5, {}, false},
        {"a kind renamed since the binding", manyLines(140), {}, "2A", 70, 5, {}, false, kindRenamed},
        {"a line written since the binding", manyLines(140), {}, "2A", 70, 5, {}, false, lineWritten},
        {"line 0 written since the binding", manyLines(140), {}, "2A", 70, 5, {}, true, lineZeroWritten},
        {"a line's total the calculation writes again", manyLines(140), {}, "2A", 70, 5, {}, false, staleTotal},
    };
    installWindowHooks();
    int estimateNumber = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from an estimate of its own, under a new file name, and the former
        // window is put away in the same order as in the fixture's destructor.
        if (window)
            window->unloadWindow();
        window.reset();
        EstimateWindows.reset();
        open(c.fondations, c.murs, {}, QStringLiteral("Minute%1.DEV").arg(++estimateNumber));
        // Shown, the grid loads the minutes after the open one down to three heights of it.
        window->show();
        QApplication::processEvents();
        if (c.layout) {
            c.layout();
            // Marks the grid as not bound, so that opening the minute binds it with the layout
            // just changed.
            minuteGridState(window->estimate()).ODBCIsBinded = 0;
        }
        calculate();
        openMinuteOf(c.node);
        EstimateContext &estimate = window->estimate();
        const QString task = estimate.document().TaskCurrentlyOpen;
        const int at = rowOf(task, c.atLine);
        ASSERT_GT(at, 0);
        window->minuteView().grid().setActiveCell(at, column(MinuteField::Description));
        // Runs between the binding and the transfer; that is the moment at which the estimate's
        // records and the grid can come to differ.
        if (c.sinceBinding)
            c.sinceBinding();
        // A cell far past the grid's rows: a binding empties it, an update leaves it.
        const int beyond = grid().maxRow(kMinuteSheet) + 500;
        grid().setText(kMinuteSheet, beyond, 1, QStringLiteral("beyond"));

        QList<TransferRecord> records;
        for (int k = 1; k <= c.articles; ++k) {
            TransferRecord r = emptyTransferRecord();
            r[kTransferDescription] = QStringLiteral("Article %1").arg(k);
            r[kTransferReference] = QStringLiteral("R%1").arg(k);
            r[kTransferUnit] = QStringLiteral("u");
            r[kTransferPrice] = transferNumber(k * 1.25);
            r[kTransferDiscount] = transferNumber(0);
            r[kTransferQuantity] = transferNumber(k % 3 + 1);
            records << r;
        }
        QString error;
        // The articles travel through a file: it is written here, and transferIntoMinute reads it
        // and inserts its records at the grid's cursor.
        ASSERT_TRUE(writeTransferBuffer(transferBufferPath(), records, &error)) << error.toStdString();
        ASSERT_TRUE(transferIntoMinute({QStringLiteral("01 - Tarif.kzb"), false, c.lockTheConfig}));
        EXPECT_EQ(rowOf(task, c.atLine), at) << "the first article takes the cursor's line";
        EXPECT_EQ(cell(at, MinuteField::Description), QStringLiteral("Article 1"));
        // The text far below the grid tells the two ways apart. A binding empties the sheet and
        // the text with it; an update of the new lines leaves it there.
        const bool written = grid().text(kMinuteSheet, beyond, 1) == QLatin1String("beyond");
        EXPECT_EQ(written, c.written);
        // The marker has to go before the picture is taken, or it would stretch the sheet's last
        // row and make the two pictures differ for that reason alone.
        grid().clearRange(kMinuteSheet, sheet::Area{beyond, 1, beyond, 1}, sheet::ClearKind::Contents);
        const GridPicture updated = GridPicture::of(grid());
        const auto heightOnLineZero = [&] {
            db::Recordset zero = estimate.WPRObject().openRecordset(
                QStringLiteral("SELECT PriceOff FROM Minute WHERE TaskIndex = ? AND LineNumber = 0"), {task},
                db::RecordsetType::Snapshot);
            return zero.eof() ? -1.0 : zero.value(0).toDouble();
        };
        // Read before reload(), because the binding may store the height again; comparing the two
        // readings shows that the update had kept it correctly.
        const double height = heightOnLineZero();

        // The full binding serves as the reference: whatever it produces from the records is what
        // the grid must already have shown after the transfer.
        window->minuteView().reload();
        const GridPicture bound = GridPicture::of(grid());
        EXPECT_EQ(updated.lastRow, bound.lastRow);
        EXPECT_EQ(updated.lastColumn, bound.lastColumn);
        EXPECT_EQ(updated.protectedSheet, bound.protectedSheet);
        // The sizes are asserted first, because the loop indexes both lists with the length of one
        // of them. The same holds for the formats below.
        ASSERT_EQ(updated.rows.size(), bound.rows.size());
        for (qsizetype r = 0; r < updated.rows.size(); ++r)
            ASSERT_EQ(updated.rows[r].toStdString(), bound.rows[r].toStdString());
        ASSERT_EQ(updated.formats.size(), bound.formats.size());
        for (size_t f = 0; f < updated.formats.size(); ++f)
            ASSERT_TRUE(updated.formats[f] == bound.formats[f])
                << "row " << f / size_t(bound.lastColumn) + 1 << " column " << f % size_t(bound.lastColumn) + 1
                << " of " << bound.lastRow << ": " << describe(updated.formats[f]) << " / " << describe(bound.formats[f]);
        EXPECT_EQ(height, heightOnLineZero());
        EXPECT_EQ(grid().number(kMinuteSheet, rowOf(task, 1) + 0, 3), 1);
    }
}

// Articles taken in at the cursor end as the task's calculation leaves them,
// whether they go in with the totals it gives them or it writes them after:
// every field of every line of the task is the same either way (the date of
// the change apart), with or without the calculation of every line, at the
// top or in the middle, inside a print group, after a gap in the lines.
TEST_F(MinuteViewTest, ArticlesEndAsTheCalculationLeavesThemWhetherTheyGoInWithTheirTotals)
{
    // Takes the line numbers one by one so that a list can have gaps, and puts the given FreeField
    // on the lines from groupFrom to groupTo.
    const auto lines = [](std::initializer_list<int> numbers, const char *groupFreeField = "", int groupFrom = 0,
                          int groupTo = -1) {
        std::vector<FixtureLine> made;
        for (int k : numbers)
            made.push_back({k, "Ligne", double(k % 4), 1.5 * k, 0, k % 3 == 0 ? 3 : 0, 1, 0,
                            k >= groupFrom && k <= groupTo ? groupFreeField : ""});
        return made;
    };
    // Spreads the features over the articles so that they also meet each other: odd ones have a
    // discount and time of kind 7, every third has supply kind 3, every fourth is in dollars and
    // every fifth has a forced price. Article 5 thus has a discount, time and a forced price
    // together.
    const auto article = [](int k, double quantity) {
        TransferRecord r = emptyTransferRecord();
        r[kTransferDescription] = QStringLiteral("Article %1").arg(k);
        r[kTransferUnit] = QStringLiteral("u");
        r[kTransferPrice] = transferNumber(k * 1.37);
        r[kTransferDiscount] = transferNumber(k % 2 ? 12.5 : 0);
        r[kTransferQuantity] = transferNumber(quantity);
        r[kTransferSupplyKind] = transferNumber(k % 3 == 0 ? 3 : 0);
        r[kTransferTime] = transferNumber(k % 2 ? 0.75 : 0);
        r[kTransferTimeKind] = transferNumber(k % 2 ? 7 : 0);
        r[kTransferCurrency] = k % 4 == 0 ? QStringLiteral("USD") : QString();
        if (k % 5 == 0)
            r[kTransferForcedPrice] = transferNumber(9.99);
        return r;
    };
    // Twelve articles with quantities of half their number, except 6 and 12, which have none, so
    // lines without a quantity are compared as well.
    QList<TransferRecord> articles;
    for (int k = 1; k <= 12; ++k)
        articles << article(k, k % 6 == 0 ? 0 : k * 0.5);
    const auto ordinary = lines({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20});
    struct Case
    {
        const char *what;
        std::vector<FixtureLine> fondations;
        int atLine;
        bool everyLine;
    };
    const Case cases[] = {
        {"in the middle, every line calculated", ordinary, 10, true},
        {"in the middle, the lines to calculate only", ordinary, 10, false},
        {"at the top", ordinary, 1, true},
        {"in front of the last line", ordinary, 20, false},
        {"inside a print group", lines({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}, "  G", 4, 9), 6, true},
        {"after a gap in the lines", lines({1, 2, 3, 5, 6, 7, 8, 9, 10}), 7, true},
        {"before a gap in the lines", lines({1, 2, 3, 4, 5, 6, 8, 9, 10}), 3, false},
    };
    installWindowHooks();
    int estimateNumber = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The first list holds the task's records when the calculation writes the totals
        // afterwards, the second when the articles go in with them.
        QStringList ends[2];
        // Both ways run on a newly made estimate with the same content, so the second does not
        // start from lines left by the first.
        for (const bool withTotals : {false, true}) {
            if (window)
                window->unloadWindow();
            window.reset();
            EstimateWindows.reset();
            open(c.fondations, {}, [](db::Database &database) {
                // Rates other than 0 and 1 are needed here: with an hour at 12.5 and the dollar at
                // 1.1, a time or a conversion left out of one of the two calculations changes a
                // total.
                database.execute(QStringLiteral("UPDATE HoursRates SET HoursRatesDescription = 'Maçon', "
                                                "HoursRatesInBasisDouble = 12.5 WHERE LineNumberHoursRates = 7"));
                database.execute(
                    QStringLiteral("UPDATE CurrencyTable SET KMoneyVersusBasis = 1.1 WHERE LineNumberDouble = 2"));
            }, QStringLiteral("Totals%1.DEV").arg(++estimateNumber));
            calculate();
            openMinuteOf("2A");
            EstimateContext &estimate = window->estimate();
            estimate.document().CalcReallyEverything = c.everyLine ? -1 : 0;
            const QString task = estimate.document().TaskCurrentlyOpen;
            const int at = rowOf(task, c.atLine);
            ASSERT_GT(at, 0);
            window->minuteView().grid().setActiveCell(at, column(MinuteField::Description));
            QString error;
            ASSERT_TRUE(writeTransferBuffer(transferBufferPath(), articles, &error)) << error.toStdString();
            if (withTotals) {
                ASSERT_TRUE(transferIntoMinute({QStringLiteral("01 - Tarif.kzb"), false, 0}));
            } else {
                // The transfer as it runs when the calculation writes the new lines.
                CommitAndBeginTrans(estimate, false, QString());
                // From here the steps of the transfer are done by hand: insert the articles,
                // calculate the task if the insertion left it marked as out of date, then bring
                // the grid up to date.
                MinuteViewEditGrid editGrid(estimate, window->minuteView());
                ArticleInsertion insertion;
                insertion.FileOfBase = QStringLiteral("01 - Tarif.kzb");
                insertion.FileHandlingData = transferBufferPath();
                // The cursor's place is read before the insertion, because reloadAfterInsertion
                // needs the place the user was at, together with the first new line.
                const int row = editGrid.activeRow(), col = editGrid.activeColumn();
                ASSERT_TRUE(MinuteInsertArticles(estimate, editGrid, insertion));
                if (minuteState(estimate).MinuteInErrorCalc == -1)
                    MinuteRecalcTask(estimate, false, false);
                editGrid.reloadAfterInsertion(row, col, c.atLine);
            }
            estimate.WPRObject().readRows(
                QStringLiteral("SELECT * FROM Minute WHERE TaskIndex = ? ORDER BY LineNumber"), {task},
                [&](const db::RowValues &row) {
                    QStringList fields;
                    for (int k = 0; k < row.count(); ++k) {
                        if (k == 23) // AlterDate: the moment of the change
                            continue;
                        // The kind of value is put in front, so a null, an empty text and a zero
                        // do not pass for one another. Doubles are written with 17 digits, enough
                        // to tell any two different ones apart, so the totals must agree to the
                        // last bit.
                        const db::Value v = row.value(k);
                        fields << QString::number(int(v.kind())) + QLatin1Char(':')
                                      + (v.kind() == db::Value::Kind::Double ? QString::number(v.toDouble(), 'g', 17)
                                                                             : v.toString());
                    }
                    ends[withTotals ? 1 : 0] << fields.join(QLatin1Char('|'));
                });
        }
        ASSERT_EQ(ends[0].size(), ends[1].size());
        // Guards against comparing two empty or cut-short readings, which would agree with each
        // other and prove nothing.
        EXPECT_GT(ends[0].size(), 20);
        for (qsizetype k = 0; k < ends[0].size(); ++k)
            EXPECT_EQ(ends[0][k].toStdString(), ends[1][k].toStdString()) << "row " << k;
    }
}

} // namespace
} // namespace kz
