// The minute cell commit through the real estimate window: entries typed into
// the minute grid with the keyboard, checked by their column, written into
// the line and shown; an entry undone; groups of lines scaled with their head.

#include "adjust_quantity_dialog.h"
#include "cell_commit.h"
#include "line_edit.h"
#include "minute_cursor.h"
#include "minute_grid.h"
#include "minute_state.h"
#include "minute_transactions.h"

#include "common/field_catalogue.h"
#include "common/message_table.h"
#include "common/number_text.h"
#include "common/separators.h"
#include "estimating/recalc/estimate_rates.h"
#include "estimating/estimatewindow/estimate_window_test_support.h"
#include "estimating/estimatewindow/minute_view.h"
#include "estimating/estimatewindow/poste.h"
#include "estimating/minutecolumns/minute_column_descriptor.h"
#include "platform/sheet/workbook.h"
#include "platform/sheetview/sheet_view.h"
#include "platform/tree/tree_model.h"

#include <QApplication>
#include <functional>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace kz {
namespace {

// The task whose minute the tests work on. The fixture inserts its lines under this TaskIndex and
// the SQL of the tests reads them back under it, so it must stay the key of the task that
// selecting node "2A" in open brings up.
const QString kFondations = QStringLiteral("0101010000000000");

// One line of a fixture minute.
struct Line
{
    int line;
    const char *description;
    double quantity, price;
    // Read by position, so the leading blanks count: the third character is "F" on the head of a
    // group and "G" on its members, and a "V" may stand fourth or ninth.
    const char *freeField = "";
    // 0 is a line without a kind, the state in which a default kind can still be given to it.
    int supplyKind = 0;
};

// Fixture that drives a real window over a real estimate file. A test calls open once, then enters
// text through typeInto and compares two independent results: record reads the database, while
// cell and grid read what is on screen. Messages go to bed.prompts(), which the tests count and,
// where a question is asked, answer in advance.
class CellCommitTest : public ::testing::Test
{
protected:
    EstimateWindowTestBed bed;
    std::unique_ptr<Poste> window;

    // EstimateWindows holds a plain pointer to the window that open registered, so the window is
    // unloaded and destroyed first and the table cleared right after. The body runs before the
    // members are destroyed, so bed is still alive during all of this.
    ~CellCommitTest() override
    {
        // Null when a test ended before open had made the window.
        if (window)
            window->unloadWindow();
        window.reset();
        EstimateWindows.reset();
    }

    // The estimate with `lines` in the minute of "Fondations", open in view M.
    // `prepare` changes the window's layout before the minute is shown.
    void open(const std::vector<Line> &lines, const std::vector<int> &kindColumns = {},
              const std::function<void()> &prepare = {})
    {
        BuildFieldCatalogue();
        const QString path = bed.makeEstimate(QStringLiteral("Commit.DEV"), kSmallTree);
        {
            // The estimate is filled and closed inside this block, before the window loads it, so
            // the window finds finished rows and no second connection of the test stays open on
            // the file.
            db::Workspace workspace;
            db::Database database = workspace.openDatabase(path);
            // Ten placeholders, whose order both calls below must follow: task, line, description,
            // free field, index, quantity, price, supply total, cost total, supply kind. The seven
            // text fields in between are set to empty strings, which record tells apart from Null,
            // and both coefficients start at the neutral 1.
            const QString insert = QStringLiteral(
                "INSERT INTO Minute (TaskIndex, LineNumber, Description, Unit, TimeUnit, Supplier, Reference, "
                "Familly, UserDefinedField, DatabaseSource, FreeField, IndexForWholeMinute, Quantity, PricePerUnit, "
                "CoeffOnPrice, CoeffOnTime, TotalSupply, TotalCost, SupplyKind) "
                "VALUES (?, ?, ?, '', '', '', '', '', '', '', ?, ?, ?, ?, 1, 1, ?, ?, ?)");
            double sum = 0;
            for (const Line &line : lines)
                sum += line.quantity * line.price;
            database.execute(insert, {kFondations, 0, QString(), QString(), 0, 0, 0, sum, sum, 0});
            for (const Line &line : lines)
                database.execute(insert, {kFondations, line.line, QString::fromUtf8(line.description),
                                          QString::fromLatin1(line.freeField), line.line, line.quantity, line.price,
                                          line.quantity * line.price, line.quantity * line.price, line.supplyKind});
            // Gives currency 2 and supply kind 3 known names, so that the cells can be compared as
            // whole texts: "02 - USD" and "03 - Béton".
            database.execute(QStringLiteral("UPDATE CurrencyTable SET MoneyDescription = 'USD' "
                                            "WHERE LineNumberDouble = 2"));
            database.execute(QStringLiteral("UPDATE SupplyKind SET SupplyKindDescription = ? "
                                            "WHERE LineNumberSupplyKind = 3"),
                             {QStringLiteral("Béton")});
            database.close();
        }
        const int slot = bed.registerEstimate(path);
        window = std::make_unique<Poste>(slot);
        EstimateWindows[slot].SlotWindow = window.get();
        window->resize(1400, 800);
        window->loadEstimate();
        EstimateWindows[slot].WindowInUse = -1;
        CurrentWindowIndex = qint16(slot);
        // An ASSERT_ macro returns from the function it stands in, without a value, so open and
        // typeInto have to stay void.
        ASSERT_FALSE(window->loadingFailed());
        // The layout is changed once the estimate is loaded and before view M is shown, so the
        // grid is built with the kind groups already in place. {3, 5} puts kind 3 in slot 0 and
        // kind 5 in slot 1; an empty list leaves the slots as loaded.
        for (size_t k = 0; k < kindColumns.size(); ++k)
            columnLayouts(estimate()).SummarySlots[k].kind = qint16(kindColumns[k]);
        if (prepare)
            prepare();
        tree::TreeModel &catalog = window->estimate().Catalog();
        catalog.setSelectedNode(catalog.node(QStringLiteral("2A")));
        window->Catalog_NodeClick();
        window->MenuStrip(View::M);
        ASSERT_EQ(window->TheWhereAmI(), View::M);
    }

    EstimateContext &estimate() { return window->estimate(); }
    sheet::SheetView &view() { return window->minuteView().grid(); }
    sheet::Workbook &grid() { return estimate().workbook(kMinuteWorkbook); }
    int column(int field) { return GetTheColFromField(minuteGridState(estimate()), field); }
    // Looked up again at each call, because an entry can insert a sub-line and move the rows below
    // it. For the same reason a line number kept by a test may name another line after an entry.
    int rowOf(int line) { return rowOfMinuteLine(grid(), kFondations, line); }
    QString cell(int line, int field) { return grid().text(kMinuteSheet, rowOf(line), column(field)); }

    // The user clicks the cell of `field` on `line`, types `text` and presses Enter.
    void typeInto(int line, int field, const QString &text)
    {
        // The lookup must give a column beyond 3 before the cell is made active; otherwise the
        // keys would go into a cell other than the one the test means.
        ASSERT_GT(column(field), 3) << "field " << field << " is shown";
        view().setActiveCell(rowOf(line), column(field));
        // Typing no characters would open no edit, so the empty entry is made by opening the cell
        // with F2 and deleting its text. The count of 300 only ends the loop should the text fail
        // to shrink.
        if (text.isEmpty()) {
            QTest::keyClick(&view(), Qt::Key_F2);
            QTest::keyClick(&view(), Qt::Key_Backspace);
            for (int k = 0; k < 300 && !view().editText().isEmpty(); ++k)
                QTest::keyClick(&view(), Qt::Key_Backspace);
        } else {
            QTest::keyClicks(&view(), text);
        }
        QTest::keyClick(&view(), Qt::Key_Return);
        // Lets events queued by the commit run before the test reads the grid or the record.
        QApplication::processEvents();
    }

    // The field of the line as the record holds it (numbers with ".").
    QString record(int line, const QString &field)
    {
        // A column name cannot be a bound parameter, so it is put into the statement as text; the
        // task and line are bound. Callers pass names fixed in the tests or given by
        // minuteFieldName.
        db::Recordset rows = estimate().WPRObject().openRecordset(
            QStringLiteral("SELECT %1 FROM Minute WHERE TaskIndex = ? AND LineNumber = ?").arg(field),
            {kFondations, line}, db::RecordsetType::Snapshot);
        // A missing line and a Null field get texts of their own, so that neither passes for the
        // empty string that a cleared text field must hold.
        if (rows.eof())
            return QStringLiteral("(none)");
        // Fifteen digits keep large amounts readable as typed: 9999999999999 stays
        // "9999999999999", where the default six digits would give "1e+13".
        const db::Value value = rows.value(0);
        return value.isNull() ? QStringLiteral("(null)")
               : value.kind() == db::Value::Kind::Text ? value.toString()
                                                        : QString::number(value.toDouble(), 'g', 15);
    }

    // `before` is the number of messages counted ahead of the entry. An empty result therefore
    // means that the entry itself showed none, even if earlier entries did; when it showed
    // several, the last one is given.
    QString lastMessage(qsizetype before)
    {
        const QStringList texts = bed.prompts().messageTexts();
        return texts.size() > before ? texts.last() : QString();
    }
};

// Writes a number given with "." the way the cell shows it, for entries that must not depend on
// the decimal separator in use.
QString local(const char *number)
{
    return QString::fromLatin1(number).replace(QLatin1Char('.'), DecimalSeparator);
}

// The cases run in order on one line, and a refused case expects what the last accepted one left.
// "-5" is stored by "negative quantity" and must survive the three refused quantities after it;
// likewise the price bound 9999999999999 survives two refused prices. A case added or moved
// changes what its neighbours must expect.
TEST_F(CellCommitTest, EveryColumnKindChecksWritesAndShowsWhatIsTyped)
{
    open({{1, "Semelle", 2, 10}});
    // Ten characters over the 250 a description keeps: the entry is cut and stored with a message,
    // not refused.
    const QString long260(260, QLatin1Char('x'));
    const struct Case
    {
        const char *what;
        int field;
        QString typed;
        // For FreeDouble2 the stored number is not always the typed one. 0 there means that no
        // price is forced, so a price forced to zero is stored as -1 and only an emptied cell
        // brings back 0. A coefficient typed as 0 is stored as the neutral 1, and a price keeps
        // four decimals, so 12.345678 gives 12.3457.
        const char *stored;   // the record afterwards, numbers with "."
        // Left empty where the look depends on the number format of the column; the record alone
        // is then compared.
        QString shown;        // the cell afterwards (nullptr-like empty: not checked)
        const char *message;  // "" when none
    } cases[] = {
        {"long description cut", MinuteField::Description, long260, nullptr, long260.left(250), "<3853>"},
        {"quote in a reference", MinuteField::Reference, QStringLiteral("R\"2"), "R'2", QStringLiteral("R'2"), ""},
        {"supplier trimmed", MinuteField::Supplier, QStringLiteral("  Point P  "), "Point P", QStringLiteral("Point P"), ""},
        {"quantity with a comma", MinuteField::Quantity, QStringLiteral("2,5"), "2.5", QString(), ""},
        {"quantity with a point", MinuteField::Quantity, QStringLiteral("3.25"), "3.25", QString(), ""},
        {"quantity as a formula", MinuteField::Quantity, QStringLiteral("=3*4"), "12", QString(), ""},
        {"negative quantity", MinuteField::Quantity, QStringLiteral("-5"), "-5", QString(), ""},
        {"quantity too low", MinuteField::Quantity, QStringLiteral("-1000000000000"), "-5", QString(), "<5569>"},
        {"quantity not a number", MinuteField::Quantity, QStringLiteral("abc"), "-5", QString(), "abc <4866>"},
        {"no infinite quantity", MinuteField::Quantity, QStringLiteral("inf"), "-5", QString(), "inf <4866>"},
        {"price zero", MinuteField::PricePerUnit, QStringLiteral("0"), "0", QString(), ""},
        {"price at its bound", MinuteField::PricePerUnit, QStringLiteral("9999999999999"), "9999999999999", QString(), ""},
        {"price above", MinuteField::PricePerUnit, QStringLiteral("10000000000000"), "9999999999999", QString(), "<5485>"},
        {"negative price", MinuteField::PricePerUnit, QStringLiteral("-1"), "9999999999999", QString(), "<5485>"},
        {"price rounded", MinuteField::PricePerUnit, QStringLiteral("12.345678"), "12.3457", QString(), ""},
        {"currency", MinuteField::LocalDouble, QStringLiteral("2"), "2", QStringLiteral("02 - USD"), ""},
        {"currency too high", MinuteField::LocalDouble, QStringLiteral("100"), "2", QStringLiteral("02 - USD"), "<4763>"},
        {"supply kind", MinuteField::SupplyKind, QStringLiteral("3"), "3", QStringLiteral("03 - Béton"), ""},
        {"discount at its bound", MinuteField::PriceOff, QStringLiteral("99"), "99", QString(), ""},
        {"discount above", MinuteField::PriceOff, QStringLiteral("99.5"), "99", QString(), "<9960>"},
        {"no discount", MinuteField::PriceOff, QStringLiteral("0"), "0", QString(), ""},
        {"coefficient zero is one", MinuteField::CoeffOnPrice, QStringLiteral("0"), "1", QString(), ""},
        {"coefficient too small", MinuteField::CoeffOnPrice, QStringLiteral("0.05"), "1", QString(), "<1605>"},
        {"coefficient at its bound", MinuteField::CoeffOnPrice, QStringLiteral("5"), "5", QString(), ""},
        {"coefficient nearly one", MinuteField::CoeffOnPrice, QStringLiteral("1.00004"), "1", QString(), ""},
        {"time too low", MinuteField::TimePerUnit, QStringLiteral("-1"), "0", QString(), "<6278>"},
        {"hours kind too high", MinuteField::TimeKind, QStringLiteral("100"), "0", QString(), "<6457>"},
        {"forced to zero", MinuteField::FreeDouble2, QStringLiteral("0"), "-1",
         QStringLiteral(". 0") + DecimalSeparator + QStringLiteral("00"), ""},
        {"forcing removed", MinuteField::FreeDouble2, QString(), "0", QString(), ""},
        {"forced price", MinuteField::FreeDouble2, QStringLiteral("12,5"), "12.5", QString(), ""},
        {"forced price negative", MinuteField::FreeDouble2, QStringLiteral("-2"), "12.5", QString(), "<5474>"},
        {"source cannot be typed", MinuteField::DatabaseSource, QStringLiteral("BASE"), "", QString(), "<1336>"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Taken ahead of the entry, so that a message of an earlier case is not counted for this
        // one.
        const qsizetype before = bed.prompts().messageTexts().size();
        typeInto(1, c.field, c.typed);
        const QString field = minuteFieldName(c.field);
        // A case without a stored text expects the record to equal what the cell shows: for the
        // long description, its first 250 characters.
        if (c.stored)
            EXPECT_EQ(record(1, field), QString::fromUtf8(c.stored));
        else
            EXPECT_EQ(record(1, field), c.shown);
        if (!c.shown.isEmpty()) {
            EXPECT_EQ(cell(1, c.field), c.shown);
        }
        EXPECT_EQ(lastMessage(before), QString::fromUtf8(c.message));
        // After a refusal too the edit has to be closed, or the keys of the next case would go on
        // into the old entry.
        EXPECT_FALSE(view().isEditing());
    }
    // Delete on a cell is an empty entry.
    view().setActiveCell(rowOf(1), column(MinuteField::Supplier));
    // The supplier still holds "Point P" from the cases above, so there is something to erase. The
    // key is sent with no edit open.
    QTest::keyClick(&view(), Qt::Key_Delete);
    QApplication::processEvents();
    EXPECT_EQ(record(1, QStringLiteral("Supplier")), QString());
    EXPECT_EQ(cell(1, MinuteField::Supplier), QString());
    // A neutral coefficient shows the 1 the line is priced with, typed as 1 or as 0.
    for (const char *typed : {"1", "0"}) {
        typeInto(1, MinuteField::CoeffOnPrice, QString::fromLatin1(typed));
        EXPECT_EQ(grid().number(kMinuteSheet, rowOf(1), column(MinuteField::CoeffOnPrice)), 1) << typed;
        EXPECT_EQ(record(1, QStringLiteral("CoeffOnPrice")), QStringLiteral("1")) << typed;
    }
    typeInto(1, MinuteField::CoeffOnTime, QStringLiteral("0"));
    EXPECT_EQ(grid().number(kMinuteSheet, rowOf(1), column(MinuteField::CoeffOnTime)), 1);
    EXPECT_EQ(record(1, QStringLiteral("CoeffOnTime")), QStringLiteral("1"));
    // A quantity that stays as typed in the cell shows the record's number.
    typeInto(1, MinuteField::Quantity, local("4.5"));
    EXPECT_EQ(grid().number(kMinuteSheet, rowOf(1), column(MinuteField::Quantity)), 4.5);
}

TEST_F(CellCommitTest, AnEntryComputesTheLineAndMovesTheTaskTotalsByItsDifference)
{
    open({{1, "Semelle", 2, 10}, {2, "Longrine", 1, 5}});
    MinuteState &state = minuteState(estimate());
    EXPECT_DOUBLE_EQ(state.PxTotalFo, 25);
    typeInto(1, MinuteField::Quantity, QStringLiteral("4"));
    EXPECT_EQ(record(1, QStringLiteral("TotalSupply")), QStringLiteral("40"));
    EXPECT_DOUBLE_EQ(state.PxTotalFo, 45);
    EXPECT_EQ(grid().number(kMinuteSheet, rowOf(1), column(MinuteField::TotalSupply)), 40);
    typeInto(2, MinuteField::PricePerUnit, QStringLiteral("7,5"));
    EXPECT_EQ(record(2, QStringLiteral("TotalSupply")), QStringLiteral("7.5"));
    EXPECT_DOUBLE_EQ(state.PxTotalFo, 47.5);

    // Undo takes back the last entry alone, running totals included.
    RollBackTheTrans(estimate());
    EXPECT_EQ(record(2, QStringLiteral("PricePerUnit")), QStringLiteral("5"));
    EXPECT_EQ(record(1, QStringLiteral("Quantity")), QStringLiteral("4"));
    EXPECT_DOUBLE_EQ(state.PxTotalFo, 45);

    // Nothing is committed on the task's own line.
    QString text = QStringLiteral("9");
    state.EditTaskCode = kFondations;
    state.EditLineNumber = 0;
    CommitMinuteCell(estimate(), text);
    EXPECT_EQ(record(0, QStringLiteral("Quantity")), QStringLiteral("0"));
}

// In the task manager the undo key takes back the undo point a command left
// open there (an automatic modification), then says there is nothing left.
TEST_F(CellCommitTest, TheUndoKeyOfTheTaskManagerTakesBackWhatIsOpenElseSaysSo)
{
    open({{1, "Semelle", 2, 10}});
    window->MenuStrip(View::A);
    ASSERT_EQ(window->TheWhereAmI(), View::A);
    // The undo point has to be open before the update runs: the quantity 7 is then part of what
    // Ctrl+Z takes back, and the record returns to 2.
    OpenUndoPointInAnyView(estimate(), msg(4737));
    estimate().WPRObject().execute(QStringLiteral("UPDATE Minute SET Quantity = 7 WHERE TaskIndex = ? AND "
                                                  "LineNumber = 1"),
                                   {kFondations});
    // Cleared here so that the counts below concern the two undo keys alone: none for the first,
    // exactly one message for the second.
    bed.prompts().clear();
    sheet::SheetView &quotation = window->quotationView();
    QTest::keyClick(&quotation, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(record(1, QStringLiteral("Quantity")), QStringLiteral("2"));
    EXPECT_TRUE(bed.prompts().messageTexts().isEmpty());
    QTest::keyClick(&quotation, Qt::Key_Z, Qt::ControlModifier);
    ASSERT_EQ(bed.prompts().messageTexts().size(), 1);
    EXPECT_TRUE(bed.prompts().messageTexts().value(0).startsWith(QStringLiteral("Il n'y a rien à annuler")));
    EXPECT_EQ(record(1, QStringLiteral("Quantity")), QStringLiteral("2"));
}

TEST_F(CellCommitTest, DefaultKindsComeWithAPriceOnALineWithoutKind)
{
    open({{1, "Semelle", 2, 0}, {2, "Longrine", 1, 0}});
    // Set after the minute is shown, so the defaults must be read when the price is committed.
    // Currency 2 and kind 3 are entries whose numbers the line does not have yet.
    estimate().document().options.numbers[QStringLiteral("TheDefaultCurrency")] = 2;
    estimate().document().options.numbers[QStringLiteral("TheDefaultMaterialKind")] = 3;
    // The line has neither currency nor kind, yet a price of 0 must leave it so. This entry has to
    // come before the 8, because once the defaults are written the line is no longer without a
    // kind.
    typeInto(1, MinuteField::PricePerUnit, QStringLiteral("0"));
    EXPECT_EQ(record(1, QStringLiteral("LocalDouble")), QStringLiteral("0")) << "a price of 0 takes no default";
    typeInto(1, MinuteField::PricePerUnit, QStringLiteral("8"));
    EXPECT_EQ(record(1, QStringLiteral("LocalDouble")), QStringLiteral("2"));
    EXPECT_EQ(record(1, QStringLiteral("SupplyKind")), QStringLiteral("3"));
    EXPECT_EQ(cell(1, MinuteField::SupplyKind), QStringLiteral("03 - Béton"));
}

TEST_F(CellCommitTest, APriceGivenByTheLinesCalculationSheetIsRefused)
{
    // The two lines differ only in the tenth character of the free field. With "V" in ninth place
    // and a blank after it the price cannot be typed; with "2" after it the price is accepted.
    open({{1, "Feuille", 1, 10, "        V "}, {2, "Quantité seule", 1, 10, "        V2"}});
    const qsizetype before = bed.prompts().messageTexts().size();
    // The grid locks the cell; an entry reaching the commit all the same is refused.
    EXPECT_TRUE(grid().format(kMinuteSheet, rowOf(1), column(MinuteField::PricePerUnit)).locked);
    // Typing cannot reach a locked cell, so the two steps of an edit are called directly. The
    // preparation must come first: it keeps the former entry "10", which the refusal then puts
    // back into `text` in place of "20".
    ASSERT_TRUE(PrepareMinuteCellEdit(estimate(), rowOf(1), column(MinuteField::PricePerUnit)));
    QString text = QStringLiteral("20");
    CommitMinuteCell(estimate(), text);
    EXPECT_EQ(text, QStringLiteral("10"));
    EXPECT_EQ(record(1, QStringLiteral("PricePerUnit")), QStringLiteral("10"));
    EXPECT_EQ(lastMessage(before), QStringLiteral("<7397>"));
    EXPECT_EQ(record(0, QStringLiteral("FreeDouble2")), QStringLiteral("0")) << "the task's sheets are computed again";
    typeInto(2, MinuteField::PricePerUnit, QStringLiteral("20"));
    EXPECT_EQ(record(2, QStringLiteral("PricePerUnit")), QStringLiteral("20"));
}

TEST_F(CellCommitTest, AUserColumnWithAPickListTakesTheNumberOfAnEntry)
{
    constexpr int kLot = MinuteField::FirstAddedField;
    // Runs inside open, after the estimate is loaded and before its minute is shown, so the added
    // column is there when the grid is first built.
    open({{1, "Semelle", 2, 10}}, {}, [this] {
        MinuteColumnDescriptor &lot = columnLayouts(estimate()).MinuteColumns[kLot];
        lot.ShownFieldName = QStringLiteral("Lot");
        lot.PositionOfField = 90;
        lot.Width = 1500;
        lot.ListBox = -1;
        lot.SummarySheet = 20;
        lot.AllowEntry = 1;
        minuteGridState(estimate()).ODBCIsBinded = 0;
        // The entries of the list are read from sheet 20 of workbook 1, which may have fewer
        // sheets. The missing ones are added at the end: with 12 sheets, 8 are inserted from
        // position 13.
        sheet::Workbook &environment = estimate().workbook(1);
        if (environment.sheetCount() < 20)
            environment.insertSheets(environment.sheetCount() + 1, 20 - environment.sheetCount());
        // Entry n of the list stands on row n + 4 in column 2, so entry 7 is written on row 11.
        environment.setText(20, 7 + 4, 2, QStringLiteral("Gros oeuvre"));
    });
    // The entries also run in order: 500 lies just past the last number and leaves the 7 of the
    // case before. 499 is accepted although the list has no text for it, and shows its number
    // alone; 0 is no choice and leaves the cell empty.
    const struct { const char *typed, *stored, *shown, *message; } cases[] = {
        {"7", "7", "007 - Gros oeuvre", ""},
        {"500", "7", "007 - Gros oeuvre", "<7241>"},
        {"499", "499", "499 -", ""},
        {"0", "0", "", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed);
        const qsizetype before = bed.prompts().messageTexts().size();
        typeInto(1, kLot, QString::fromLatin1(c.typed));
        EXPECT_EQ(record(1, minuteFieldName(kLot)), QString::fromLatin1(c.stored));
        EXPECT_EQ(cell(1, kLot).trimmed(), QString::fromUtf8(c.shown));
        EXPECT_EQ(lastMessage(before), QString::fromLatin1(c.message));
    }
}

// A list value stored out of the list's 0..499 is corrected in the record
// as the minute opens, and the minute opens.
TEST_F(CellCommitTest, AListValueOutOfRangeIsCorrectedAsTheMinuteOpens)
{
    constexpr int kLot = MinuteField::FirstAddedField;
    // One value above the range, one below and one inside. 612 is brought to the nearer bound 499
    // and -3 to 0, while 7 must come through unchanged. A stored 0 shows "000 -" here, unlike the
    // 0 typed in the test before.
    const struct { int line; double stored; const char *corrected, *shown; } cases[] = {
        {1, 612, "499", "499 -"},
        {2, -3, "0", "000 -"},
        {3, 7, "7", "007 - Gros oeuvre"},
    };
    open({{1, "Semelle", 2, 10}, {2, "Longrine", 1, 10}, {3, "Poteau", 1, 10}}, {}, [&] {
        MinuteColumnDescriptor &lot = columnLayouts(estimate()).MinuteColumns[kLot];
        lot.ShownFieldName = QStringLiteral("Lot");
        lot.PositionOfField = 90;
        lot.Width = 1500;
        lot.ListBox = -1;
        lot.SummarySheet = 20;
        minuteGridState(estimate()).ODBCIsBinded = 0;
        sheet::Workbook &environment = estimate().workbook(1);
        if (environment.sheetCount() < 20)
            environment.insertSheets(environment.sheetCount() + 1, 20 - environment.sheetCount());
        environment.setText(20, 7 + 4, 2, QStringLiteral("Gros oeuvre"));
        // Written by SQL because the commit would refuse such values, and before the minute is
        // shown because the correction takes place as it opens.
        for (const auto &c : cases)
            estimate().WPRObject().execute(
                QStringLiteral("UPDATE Minute SET %1 = ? WHERE TaskIndex = ? AND LineNumber = ?").arg(minuteFieldName(kLot)),
                {c.stored, kFondations, c.line});
    });
    for (const auto &c : cases) {
        SCOPED_TRACE(c.stored);
        EXPECT_EQ(record(c.line, minuteFieldName(kLot)), QString::fromLatin1(c.corrected));
        EXPECT_EQ(cell(c.line, kLot).trimmed(), QString::fromUtf8(c.shown));
    }
    EXPECT_EQ(cell(1, MinuteField::Description), QStringLiteral("Semelle")) << "the minute is shown";
}

/* Groups of lines */

// Answers the next AdjustQty with option `option` (-1: cancel); `offered`
// receives which options it enabled.
void answerAdjustQty(int option, QString *offered = nullptr)
{
    // Must be called before the entry that opens the dialog. The dialog is modal and holds up
    // typeInto until it is closed, so the answer waits in a timer that fires within the dialog's
    // own event loop. `offered` is written at that moment and has to live until then.
    QTimer::singleShot(0, [option, offered] {
        auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        // Should the entry open no dialog, the timer fires later with no modal widget to find, and
        // the test fails here.
        ASSERT_TRUE(dialog && dialog->objectName() == QLatin1String("AdjustQty"));
        if (offered) {
            offered->clear();
            // One character per option in the order 0, 1, 2, "1" when it can be chosen. "110" thus
            // means that only the last option is disabled.
            for (int k = 0; k < 3; ++k)
                *offered += dialog->findChild<QRadioButton *>(QStringLiteral("Option1_%1").arg(k))->isEnabled()
                                ? QLatin1Char('1')
                                : QLatin1Char('0');
        }
        if (option >= 0)
            dialog->findChild<QRadioButton *>(QStringLiteral("Option1_%1").arg(option))->setChecked(true);
        dialog->findChild<QPushButton *>(option >= 0 ? QStringLiteral("Command1") : QStringLiteral("Command2"))->click();
    });
}

// Option 0 changes the head alone, 1 its group, 2 also the groups that follow. The steps build on
// each other, since members are scaled by the new head quantity over the former one: 20 / 10
// doubles 2 and 5 to 4 and 10.
TEST_F(CellCommitTest, AGroupFollowsItsHeadOrStaysWhenTheQuestionIsCancelled)
{
    open({
        {1, "Groupe", 10, 0, "  F"},
        {2, "Membre A", 2, 3, "  G"},
        {3, "Membre B", 5, 4, "  G"},
        {4, "Groupe suivant", 1, 0, "  F"},
        {5, "Membre C", 3, 1, "  G"},
        {6, "Ligne", 7, 1, ""},
    });
    QString offered;
    answerAdjustQty(1, &offered);
    typeInto(1, MinuteField::Quantity, QStringLiteral("20"));
    EXPECT_EQ(offered, QStringLiteral("111")) << "another group follows";
    EXPECT_EQ(record(2, QStringLiteral("Quantity")), QStringLiteral("4"));
    EXPECT_EQ(record(3, QStringLiteral("Quantity")), QStringLiteral("10"));
    EXPECT_EQ(record(5, QStringLiteral("Quantity")), QStringLiteral("3")) << "the next group keeps its quantities";
    EXPECT_EQ(record(3, QStringLiteral("TotalSupply")), QStringLiteral("40"));
    EXPECT_EQ(grid().number(kMinuteSheet, rowOf(3), column(MinuteField::Quantity)), 10);

    // Cancelled: neither the head nor its members change, in the records or on screen.
    const double costBefore = minuteState(estimate()).PRtotal;
    // A cancelled question has to undo the head as well as spare its members: the quantity stays
    // 20 in the record and in the cell, and the task's cost is the one read just before.
    answerAdjustQty(-1);
    typeInto(1, MinuteField::Quantity, QStringLiteral("30"));
    EXPECT_EQ(record(1, QStringLiteral("Quantity")), QStringLiteral("20"));
    EXPECT_EQ(record(2, QStringLiteral("Quantity")), QStringLiteral("4"));
    EXPECT_EQ(grid().number(kMinuteSheet, rowOf(1), column(MinuteField::Quantity)), 20);
    EXPECT_DOUBLE_EQ(minuteState(estimate()).PRtotal, costBefore);

    // This line only.
    answerAdjustQty(0);
    typeInto(1, MinuteField::Quantity, QStringLiteral("40"));
    // Head and members now part ways: the head goes to 40 while member A stays at 4. The next step
    // scales from this 40, not from the 20 that matched the members.
    EXPECT_EQ(record(1, QStringLiteral("Quantity")), QStringLiteral("40"));
    EXPECT_EQ(record(2, QStringLiteral("Quantity")), QStringLiteral("4"));

    // The group and the following ones, up to the first ordinary line.
    answerAdjustQty(2);
    typeInto(1, MinuteField::Quantity, QStringLiteral("80"));
    EXPECT_EQ(record(2, QStringLiteral("Quantity")), QStringLiteral("8"));
    EXPECT_EQ(record(4, QStringLiteral("Quantity")), QStringLiteral("2"));
    EXPECT_EQ(record(5, QStringLiteral("Quantity")), QStringLiteral("6"));
    EXPECT_EQ(record(6, QStringLiteral("Quantity")), QStringLiteral("7"));

    // A quantity typed on an ordinary line asks nothing (no dialog is waiting).
    typeInto(6, MinuteField::Quantity, QStringLiteral("9"));
    EXPECT_EQ(record(6, QStringLiteral("Quantity")), QStringLiteral("9"));
}

TEST_F(CellCommitTest, AHeadWithoutQuantityGivesItsMembersTheirQuantitiesPerUnit)
{
    // The former quantity 0 gives no ratio to scale by, so the members' quantities are taken as
    // those for one unit of the head: with 3 typed, 2 becomes 6 and 5 becomes 15.
    open({{1, "Groupe", 0, 0, "  F"}, {2, "Membre A", 2, 3, "  G"}, {3, "Membre B", 5, 4, "  G"}});
    QString offered;
    answerAdjustQty(1, &offered);
    typeInto(1, MinuteField::Quantity, QStringLiteral("3"));
    EXPECT_EQ(offered, QStringLiteral("110")) << "no group follows";
    EXPECT_EQ(record(2, QStringLiteral("Quantity")), QStringLiteral("6"));
    EXPECT_EQ(record(3, QStringLiteral("Quantity")), QStringLiteral("15"));
}

TEST_F(CellCommitTest, WhileRowsAreGroupedAHeadScalesItsGroupAndIsSetToZeroOnlyWhenAgreed)
{
    open({{1, "Groupe", 10, 0, "  F"}, {2, "Membre A", 2, 3, "  G"}, {3, "Membre B", 5, 4, "  G"}}, {},
         [this] { minuteGridState(estimate()).TheRowsAreShownGrouped = -1; });
    // No answer is prepared, because grouped rows scale without the dialog. The factor 20 / 10
    // turns the members into 4 and 10, and the task's supply total into 4 x 3 + 10 x 4 = 52.
    typeInto(1, MinuteField::Quantity, QStringLiteral("20"));
    EXPECT_EQ(record(2, QStringLiteral("Quantity")), QStringLiteral("4")) << "the whole group, without a question";
    EXPECT_EQ(record(3, QStringLiteral("Quantity")), QStringLiteral("10"));
    EXPECT_DOUBLE_EQ(minuteState(estimate()).PxTotalFo, 4 * 3 + 10 * 4) << "the task was recalculated";

    // Setting a head to 0 wipes out the quantities of its members, which no later ratio could
    // bring back, so it asks first. With no answer queued the prompt counts as No and both
    // quantities stay; the Yes for the second attempt must be queued before typing.
    const qsizetype before = bed.prompts().messageTexts().size();
    typeInto(1, MinuteField::Quantity, QStringLiteral("0"));
    EXPECT_TRUE(lastMessage(before).startsWith(QStringLiteral("<7467>"))) << lastMessage(before).toStdString();
    EXPECT_EQ(record(1, QStringLiteral("Quantity")), QStringLiteral("20")) << "No keeps the quantity";
    EXPECT_EQ(record(2, QStringLiteral("Quantity")), QStringLiteral("4"));
    bed.prompts().queueAnswer(MessageAnswer::Yes);
    typeInto(1, MinuteField::Quantity, QStringLiteral("0"));
    EXPECT_EQ(record(1, QStringLiteral("Quantity")), QStringLiteral("0"));
    EXPECT_EQ(record(2, QStringLiteral("Quantity")), QStringLiteral("0"));
}

// The column of a member's quantity per unit of its group hides while the
// rows are grouped (the members are folded under their head) and shows
// otherwise; in the layout, it spares the question when a head is set to 0.
class QuantityPerUnitColumnTest : public CellCommitTest
{
protected:
    static constexpr int kPerUnit = MinuteField::FirstAddedField;
    // `grouped` is -1 to show the rows grouped and 0 to show each member's row. It is set together
    // with the column, before the grid is built.
    void openWithColumn(qint16 grouped)
    {
        open({{1, "Groupe", 10, 0, "  F"}, {2, "Membre", 2, 3, "  G"}}, {}, [this, grouped] {
            MinuteColumnDescriptor &perUnit = columnLayouts(estimate()).MinuteColumns[kPerUnit];
            perUnit.ShownFieldName = msg(7460);
            perUnit.PositionOfField = 90;
            perUnit.Width = 1500;
            perUnit.AllowEntry = 1;
            minuteGridState(estimate()).ODBCIsBinded = 0;
            minuteGridState(estimate()).TheRowsAreShownGrouped = grouped;
        });
        // The column has a place in the grid even while hidden, so this holds for both values of
        // `grouped`; whether it can be seen is checked apart, with isColumnHidden.
        ASSERT_GT(column(kPerUnit), 0);
    }
};

TEST_F(QuantityPerUnitColumnTest, ItHidesWhileRowsAreGrouped)
{
    openWithColumn(-1);
    EXPECT_TRUE(grid().isColumnHidden(kMinuteSheet, column(kPerUnit)));
    // No Yes is queued. In the test without this column an unanswered question kept the
    // quantities, so the member's 0 shows that the zero went through without needing one.
    typeInto(1, MinuteField::Quantity, QStringLiteral("0"));
    EXPECT_EQ(record(2, QStringLiteral("Quantity")), QStringLiteral("0")) << "with the column in the layout, no question";
}

TEST_F(QuantityPerUnitColumnTest, ItShowsWithTheMembersRows)
{
    openWithColumn(0);
    EXPECT_FALSE(grid().isColumnHidden(kMinuteSheet, column(kPerUnit)));
}

TEST_F(CellCommitTest, ALockedGroupScalesWholeWithoutAQuestion)
{
    open({{1, "Groupe", 10, 0, "  FV"}, {2, "Membre", 2, 3, "  GV"}});
    // Set once the minute is shown, so it must take effect at the next entry. No answer is
    // prepared for the dialog: 5 / 10 halves the member from 2 to 1 straight away.
    minuteGridState(estimate()).GroupChangeIsLocked = -1;
    typeInto(1, MinuteField::Quantity, QStringLiteral("5"));
    EXPECT_EQ(record(2, QStringLiteral("Quantity")), QStringLiteral("1"));
}

/* Kinds shown as columns */

TEST_F(CellCommitTest, AKindColumnMakesASubLineThatTheNextEntryReuses)
{
    open({{1, "Poutre", 2, 10, "", 3}, {2, "Autre", 1, 4}}, {3, 5});
    const MinuteGridState &state = minuteGridState(estimate());
    ASSERT_NE(state.ThereAreRowInColsShown, 0);
    // SupplyKindColumn gives the first column of a kind's group, which takes the price; the
    // discount is two columns further on, as `group7 + 2` below.
    const int group3 = state.SupplyKindColumn[3], group5 = state.SupplyKindColumn[5];
    ASSERT_GT(group5, 3);
    // Takes a grid column instead of a field, because the cells of a kind group are found through
    // SupplyKindColumn and not through the field lookup of typeInto.
    auto typeInGroup = [this](int line, int column, const QString &text) {
        view().setActiveCell(rowOf(line), column);
        QTest::keyClicks(&view(), text);
        QTest::keyClick(&view(), Qt::Key_Return);
        QApplication::processEvents();
    };
    auto lineCount = [this] {
        db::Recordset count = estimate().WPRObject().openRecordset(
            QStringLiteral("SELECT COUNT(*) FROM Minute WHERE TaskIndex = ?"), {kFondations}, db::RecordsetType::Snapshot);
        return count.value(0).toInt();
    };

    // A price of kind 5 on a line of kind 3: a sub-line of kind 5 right under it.
    typeInGroup(1, group5, QStringLiteral("7"));
    EXPECT_EQ(lineCount(), 4);
    // 1 marks a line that has sub-lines and 2 marks a sub-line; the grid shows the same as "C" and
    // "H" in its row kind column.
    EXPECT_EQ(record(1, QStringLiteral("EncodingFreeNumField")), QStringLiteral("1"));
    EXPECT_EQ(record(1, QStringLiteral("PricePerUnit")), QStringLiteral("10"));
    EXPECT_EQ(record(2, QStringLiteral("EncodingFreeNumField")), QStringLiteral("2"));
    EXPECT_EQ(record(2, QStringLiteral("SupplyKind")), QStringLiteral("5"));
    EXPECT_EQ(record(2, QStringLiteral("PricePerUnit")), QStringLiteral("7"));
    EXPECT_EQ(record(2, QStringLiteral("Description")), QStringLiteral("Poutre"));
    EXPECT_EQ(record(2, QStringLiteral("Quantity")), QStringLiteral("2"));
    EXPECT_EQ(record(2, QStringLiteral("TotalSupply")), QStringLiteral("14"));
    EXPECT_EQ(record(3, QStringLiteral("Description")), QStringLiteral("Autre")) << "the next line moved down";
    EXPECT_EQ(grid().text(kMinuteSheet, rowOf(1), state.RowKindColumn), QStringLiteral("C"));
    EXPECT_EQ(grid().text(kMinuteSheet, rowOf(2), state.RowKindColumn), QStringLiteral("H"));
    EXPECT_TRUE(grid().isRowHidden(kMinuteSheet, rowOf(2)));
    // The sub-line's own row is hidden, so its price is read on the head's row, in the group of
    // kind 5.
    EXPECT_EQ(grid().number(kMinuteSheet, rowOf(1), group5), 7);
    EXPECT_DOUBLE_EQ(minuteState(estimate()).PxTotalFo, 20 + 14 + 4);

    // Typed again in kind 5: the same sub-line takes it.
    typeInGroup(1, group5, QStringLiteral("8"));
    EXPECT_EQ(lineCount(), 4);
    EXPECT_EQ(record(2, QStringLiteral("PricePerUnit")), QStringLiteral("8"));
    EXPECT_DOUBLE_EQ(minuteState(estimate()).PxTotalFo, 20 + 16 + 4);

    // In kind 3, the line's own price.
    typeInGroup(1, group3, QStringLiteral("4"));
    // Kind 3 is the kind of the head itself, so the price goes into its own record and the count
    // stays at 4.
    EXPECT_EQ(record(1, QStringLiteral("PricePerUnit")), QStringLiteral("4"));
    EXPECT_EQ(lineCount(), 4);

    // A neutral discount where a new sub-line would be needed makes nothing.
    const int group7 = state.SupplyKindColumn[7];
    // Checked only when kind 7 has a group in the layout; its column is 0 or less otherwise and
    // there is no cell to type into.
    if (group7 > 0) {
        typeInGroup(1, group7 + 2, QStringLiteral("0"));
        EXPECT_EQ(lineCount(), 4);
    }

    // A description typed on the head goes to its sub-line.
    typeInto(1, MinuteField::Description, QStringLiteral("Poutre HEA"));
    EXPECT_EQ(record(2, QStringLiteral("Description")), QStringLiteral("Poutre HEA"));
    // So does a quantity, and the sub-line is computed.
    typeInto(1, MinuteField::Quantity, QStringLiteral("3"));
    EXPECT_EQ(record(2, QStringLiteral("Quantity")), QStringLiteral("3"));
    EXPECT_EQ(record(2, QStringLiteral("TotalSupply")), QStringLiteral("24"));
    EXPECT_DOUBLE_EQ(minuteState(estimate()).PxTotalFo, 12 + 24 + 4);

    // A forced price on the head: the head's price carries the group, its sub-line sells nothing.
    typeInto(1, MinuteField::FreeDouble2, QStringLiteral("120"));
    EXPECT_EQ(record(1, QStringLiteral("FreeDouble2")), QStringLiteral("120"));
    // -1 is the stored form of a price forced to zero. The sub-line is forced to nothing so that
    // the 120 on the head is not sold a second time through it.
    EXPECT_EQ(record(2, QStringLiteral("FreeDouble2")), QStringLiteral("-1"));
    EXPECT_EQ(record(2, QStringLiteral("LineSellingPrice")), QStringLiteral("0"));
    // Removed: each line is priced by its own totals again.
    typeInto(1, MinuteField::FreeDouble2, QString());
    EXPECT_EQ(record(1, QStringLiteral("FreeDouble2")), QStringLiteral("0"));
    EXPECT_EQ(record(2, QStringLiteral("FreeDouble2")), QStringLiteral("0"));
    // The expected price is built from the rate of kind 5, so the test does not depend on its
    // value: 24 times the coefficient, rounded to two decimals and written with fifteen digits as
    // record does.
    const double coefficient = estimateRates(estimate()).SupplyKindCoeff[5];
    EXPECT_EQ(record(2, QStringLiteral("LineSellingPrice")), QString::number(RoundValue(coefficient * 24, 2), 'g', 15));
}

TEST_F(CellCommitTest, AKindColumnOnTheLastLineAddsItsSubLineAfterIt)
{
    // With no line after the head there is nothing to move down, so the sub-line is appended and
    // takes number 2. The test above covers the other case, where the next line has to make room.
    open({{1, "Poutre", 2, 10, "", 3}}, {3, 5});
    const int group5 = minuteGridState(estimate()).SupplyKindColumn[5];
    view().setActiveCell(rowOf(1), group5);
    QTest::keyClicks(&view(), QStringLiteral("6"));
    QTest::keyClick(&view(), Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_EQ(record(2, QStringLiteral("SupplyKind")), QStringLiteral("5"));
    EXPECT_EQ(record(2, QStringLiteral("PricePerUnit")), QStringLiteral("6"));
    EXPECT_EQ(record(2, QStringLiteral("EncodingFreeNumField")), QStringLiteral("2"));
}

} // namespace
} // namespace kz
