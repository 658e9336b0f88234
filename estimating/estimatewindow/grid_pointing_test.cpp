/*
 * Tests three mouse gestures on the estimate window's grids: double click, linking tasks by
 * pointing, and dropping a browser's articles. OpenWindow loads a small priced estimate into a
 * real Poste, and the tests call its handlers or the link functions directly, then read back the
 * view, the scripted prompts, the sheets and the database rows. Answers to questions are queued
 * before the call that asks them. The test of the block marks needs no window and fills a bare
 * workbook.
 */
#include "poste.h"

#include "estimate_window_test_support.h"
#include "grid_drops.h"
#include "link_by_pointing.h"
#include "link_mode.h"
#include "minute_view.h"

#include "estimating/estimate/quotation_layout.h"
#include "estimating/minute/minute_cursor.h"
#include "platform/db/database.h"
#include "platform/db/error.h"
#include "platform/sheet/workbook.h"
#include "platform/sheetview/sheet_view.h"

#include <QApplication>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <memory>

namespace kz {
namespace {

// Rows of the tree sheet of the small tree: the root on 3, "Gros oeuvre"
// (a parent) on 4, its leaves "Fondations" and "Murs" on 5 and 6, the leaf
// "Peinture" on 7.
constexpr int kParentRow = 4, kFoundationsRow = 5, kWallsRow = 6, kPaintingRow = 7;
// The codes follow the tree in pairs of digits: foundations and walls share 0101 and differ in the
// third pair, while painting already branches off at the second.
const QString kFoundations = QStringLiteral("0101010000000000");
const QString kWalls = QStringLiteral("0101020000000000");
const QString kPainting = QStringLiteral("0102000000000000");

// An estimate opened in its window for the length of a test. The bed is declared before the
// window, so it is destroyed after it and the window never outlives the estimate data it works on.
struct OpenWindow
{
    EstimateWindowTestBed bed;
    std::unique_ptr<Poste> window;

    // The window is entered in its slot before the estimate loads, then marked in use and made the
    // current one. The calculation comes last, so a test starts from computed figures.
    explicit OpenWindow(const QString &name)
    {
        const int slot = bed.registerEstimate(bed.makePricedEstimate(name, kSmallTree));
        window.reset(new Poste(slot));
        EstimateWindows[slot].SlotWindow = window.get();
        window->loadEstimate();
        EstimateWindows[slot].WindowInUse = -1;
        CurrentWindowIndex = qint16(slot);
        EstimateWindowTestBed::calculate(window->estimate());
    }
    // Unloads while the window and the bed both still exist, then clears the slot, because the
    // window is deleted right after and the table would otherwise keep a dangling pointer.
    ~OpenWindow()
    {
        window->unloadWindow();
        EstimateWindows[window->QuotationID()].SlotWindow = nullptr;
    }
    EstimateContext &estimate() { return window->estimate(); }
    QStringList rows(const QString &sql)
    {
        QStringList found;
        db::Recordset records = estimate().WPRObject().openRecordset(sql);
        for (; !records.eof(); records.moveNext()) {
            QStringList fields;
            for (int f = 0; f < records.fieldCount(); ++f)
                fields << records.value(f).toString();
            found << fields.join(QLatin1Char('/'));
        }
        return found;
    }
    QStringList minuteOf(const QString &code)
    {
        return rows(QStringLiteral("SELECT LineNumber, Quantity, PricePerUnit FROM Minute WHERE TaskIndex = '")
                    + code + QStringLiteral("' AND LineNumber > 0 ORDER BY LineNumber"));
    }
    // Sorted by position on screen, which is why the foundations are expected before the painting
    // whichever of them was written first.
    QStringList links()
    {
        return rows(QStringLiteral("SELECT WPRIndex, WPRBordValue01, WPRBordText01, WPRBordText02 FROM WordProc "
                                   "WHERE WPRBordText02 = 'LINKED' ORDER BY WPRPosOnScreen"));
    }
};

// Runs one window through a table of cells. Grid 0 is the quotation, 1 the environment sheets and
// 2 the minute; each row gives the expected return value and the view expected afterwards.
TEST(GridDoubleClick, OpensTheMinuteOfALeafPriceAndNothingOnAParent)
{
    OpenWindow open(QStringLiteral("Double.DEV"));
    Poste &window = *open.window;
    sheet::SheetView &quotation = window.quotationView();
    sheet::Workbook &environment = open.estimate().workbook(1);
    const struct {
        const char *name;
        int grid, sheet, row, column;
        bool coefficientMode;
        bool edits;
        View view;
    } cases[] = {
        {"leaf price", 0, 1, kFoundationsRow, 5, false, false, View::M},
        {"parent price", 0, 1, kParentRow, 5, false, false, View::A},
        {"parent selling price", 0, 1, kParentRow, 9, false, false, View::A},
        {"leaf label edits as F2", 0, 1, kFoundationsRow, 1, false, true, View::A},
        {"coefficient in bill-coefficient mode", 0, 1, kFoundationsRow, 7, true, false, View::A},
        {"rates: the coefficient column", 1, 3, 5, 9, false, false, View::A},
        {"rates: the description", 1, 3, 5, 2, false, true, View::A},
        {"kinds: the coefficient column", 1, 4, 5, 8, false, false, View::A},
        {"minute heading", 2, 0, 0, 4, false, false, View::A},
        {"minute row", 2, 0, 1, 4, false, true, View::A},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts again from view A, since the leaf price case leaves the window in view
        // M.
        window.MenuStrip(View::A);
        ASSERT_EQ(window.TheWhereAmI(), View::A);
        open.bed.prompts().clear();
        EstimateWindowState &w = open.estimate().window();
        // The cases share one window, so bit 0x800 is set or cleared each time instead of being
        // left over from the case before.
        w.EnvirWord = c.coefficientMode ? (w.EnvirWord | 0x800) : (w.EnvirWord & ~0x800);
        bool dialogShown = false;
        if (c.coefficientMode) {
            // The coefficient dialog: the user closes it.
            QTimer::singleShot(0, [&dialogShown] {
                // The zero timer fires inside the dialog's own event loop, while the double click
                // is still waiting for it. If no modal window is up, dialogShown stays false and
                // the check at the end of the loop fails.
                if (QWidget *dialog = QApplication::activeModalWidget()) {
                    dialogShown = true;
                    dialog->close();
                }
            });
        }
        // Grid 2 gets no active cell: its row and column reach the handler through the call alone.
        if (c.grid == 0) {
            quotation.setActiveCell(c.row, c.column);
        } else if (c.grid == 1) {
            environment.setCurrentSheet(c.sheet);
            window.environmentView().setActiveCell(c.row, c.column);
        }
        EXPECT_EQ(window.F1Book1_DblClick(c.grid, c.row, c.column), c.edits);
        EXPECT_EQ(window.TheWhereAmI(), c.view);
        // Even the cases that return true have no editor open at this point: the handler reports
        // that an edit is due and does not start it.
        EXPECT_FALSE(quotation.isEditing());
        EXPECT_EQ(dialogShown, c.coefficientMode);
    }
}

// Linking "Fondations" (higher) to "Peinture": the painting's minute goes
// to the foundations, which hold the group's minute; the painting keeps one
// empty line.
TEST(LinkByPointing, TheHigherTaskHoldsTheMinuteOfTheTaskClicked)
{
    OpenWindow open(QStringLiteral("Link.DEV"));
    EstimateContext &estimate = open.estimate();
    ASSERT_TRUE(open.window->TheWhereAmI() == View::A);
    // The cursor's row names the task that starts the pick; the row given to LinkByPointing is the
    // one clicked.
    estimate.setQuotationCursor({kTreeSheet, kFoundationsRow, 1});
    ASSERT_TRUE(LinkThisTask(estimate));
    // The flag is -1 while a pick is waiting for its click and must be back to 0 once
    // LinkByPointing returns.
    EXPECT_EQ(estimate.window().CurrentlyLinking, -1);
    open.bed.prompts().queueAnswer(MessageAnswer::Ok);
    // Read before the link, because these lines must afterwards be found under the foundations.
    const QStringList paintingBefore = open.minuteOf(kPainting);
    const LinkPickOutcome outcome = LinkByPointing(estimate, kPaintingRow);
    EXPECT_TRUE(outcome.linked);
    EXPECT_EQ(outcome.group, 1);
    EXPECT_EQ(estimate.window().CurrentlyLinking, 0);
    // The question names both tasks.
    const QString question = open.bed.prompts().messageTexts().value(0);
    EXPECT_TRUE(question.contains(QStringLiteral("Fondations")) && question.contains(QStringLiteral("Peinture")))
        << question.toStdString();
    EXPECT_EQ(open.minuteOf(kFoundations), paintingBefore);
    EXPECT_EQ(open.minuteOf(kPainting), (QStringList{QStringLiteral("1/0/0")}));
    // Each text reads task, group number, task holding the minute, LINKED. The holder names
    // itself, so both rows end in the code of the foundations.
    EXPECT_EQ(open.links(), (QStringList{kFoundations + QStringLiteral("/1/") + kFoundations + QStringLiteral("/LINKED"),
                                         kPainting + QStringLiteral("/1/") + kFoundations + QStringLiteral("/LINKED")}));
    const sheet::Workbook &book = estimate.quotation();
    EXPECT_EQ(book.number(kTreeSheet, kFoundationsRow, TreeColumn::LinkGroup), 1);
    EXPECT_EQ(book.number(kTreeSheet, kPaintingRow, TreeColumn::LinkGroup), 1);

    // A third task joins the group from below: it follows the master.
    estimate.setQuotationCursor({kTreeSheet, kWallsRow, 1});
    ASSERT_TRUE(LinkThisTask(estimate));
    open.bed.prompts().queueAnswer(MessageAnswer::Ok);
    // The click is on the painting, which only follows in the group, yet the walls must be linked
    // to the foundations, as the row checked below shows.
    EXPECT_TRUE(LinkByPointing(estimate, kPaintingRow).linked);
    // The walls' own lines give way to a single empty one, as the painting's did.
    EXPECT_EQ(open.minuteOf(kWalls), (QStringList{QStringLiteral("1/0/0")}));
    EXPECT_EQ(open.links().size(), 3);
    EXPECT_TRUE(open.links().contains(kWalls + QStringLiteral("/1/") + kFoundations + QStringLiteral("/LINKED")));
}

// Goes through the refusals first, then a failure halfway through the writes, then a task that is
// already linked. The minutes read at the start serve as the reference for the failure case.
TEST(LinkByPointing, RefusalsAndAFailureBetweenTheWritesChangeNothing)
{
    OpenWindow open(QStringLiteral("Refusals.DEV"));
    EstimateContext &estimate = open.estimate();
    // Marks the walls as priced by total, which the third case needs to be refused.
    estimate.WPRObject().execute(QStringLiteral("UPDATE WordProc SET WPRByTotal = -1 WHERE WPRIndex = ?"), {kWalls});
    const QStringList foundations = open.minuteOf(kFoundations), painting = open.minuteOf(kPainting);
    const struct { const char *name; int clicked; int message; bool answer; } cases[] = {
        {"the task itself", kFoundationsRow, 7148, true},
        {"a parent", kParentRow, 7146, true},
        {"a task priced by its total", kWallsRow, 7153, true},
        {"the question cancelled", kPaintingRow, 7151, false},
        {"the captions", 2, 0, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Emptied for each case, so that the titles collected below belong to this case alone.
        open.bed.prompts().clear();
        estimate.setQuotationCursor({kTreeSheet, kFoundationsRow, 1});
        ASSERT_TRUE(LinkThisTask(estimate));
        open.bed.prompts().queueAnswer(c.answer ? MessageAnswer::Ok : MessageAnswer::Cancel);
        EXPECT_FALSE(LinkByPointing(estimate, c.clicked).linked);
        EXPECT_EQ(estimate.window().CurrentlyLinking, 0) << "a refusal ends the pick too";
        QStringList titles;
        for (const ScriptedPrompts::Call &call : open.bed.prompts().calls())
            titles << call.message.title;
        // Expected titles: 7151 for the question that is cancelled, 7147 for a refusal, and no
        // message at all for the captions row, whose number is 0.
        EXPECT_EQ(titles.join(QLatin1Char('|')),
                  c.message ? QStringLiteral("<%1>").arg(c.message == 7151 ? 7151 : 7147) : QString());
    }
    // The database fails after the first write: both minutes and both records as they were.
    estimate.setQuotationCursor({kTreeSheet, kFoundationsRow, 1});
    ASSERT_TRUE(LinkThisTask(estimate));
    open.bed.prompts().queueAnswer(MessageAnswer::Ok);
    // The callback runs between the writes of LinkByPointing, so throwing from it plays the part
    // of a database failure there. The error must come back as an outcome that is not linked, not
    // as an exception.
    const LinkPickOutcome failed = LinkByPointing(estimate, kPaintingRow, [] {
        throw db::Error(3051, QStringLiteral("disk full"));
    });
    EXPECT_FALSE(failed.linked);
    EXPECT_EQ(open.minuteOf(kFoundations), foundations);
    EXPECT_EQ(open.minuteOf(kPainting), painting);
    EXPECT_TRUE(open.links().isEmpty());
    EXPECT_EQ(estimate.quotation().number(kTreeSheet, kPaintingRow, TreeColumn::LinkGroup), 0);
    // A linked task cannot start another pick.
    estimate.setQuotationCursor({kTreeSheet, kFoundationsRow, 1});
    ASSERT_TRUE(LinkThisTask(estimate));
    open.bed.prompts().queueAnswer(MessageAnswer::Ok);
    // The same link now succeeds, so the failed attempt has left nothing behind that blocks it.
    ASSERT_TRUE(LinkByPointing(estimate, kPaintingRow).linked);
    open.bed.prompts().clear();
    estimate.setQuotationCursor({kTreeSheet, kPaintingRow, 1});
    // Here the refusal comes from LinkThisTask itself, before any row is clicked.
    EXPECT_FALSE(LinkThisTask(estimate));
    EXPECT_EQ(open.bed.prompts().messageTexts().value(0), QStringLiteral("<7164>"));
}

} // namespace
} // namespace kz

namespace kz {
namespace {

// Fills a bare workbook and asks minuteRowTakesDrop about each kind of row. The mark is the fourth
// character of the free field: blank, T and V take a drop, U takes it unless the minute is locked,
// S and R refuse.
TEST(GridDrops, MinuteRowsTakeDropsByTheirBlockMarks)
{
    constexpr int kFreeField = 8;
    sheet::Workbook book;
    const QString code = QStringLiteral("0101010000000000");
    const struct { const char *column2; const char *freeField; } rows[] = {
        {"0101010000000000", "          "}, {"0101010000000000", "   T      "}, {"0101010000000000", "   S      "},
        {"0101010000000000", "   U      "}, {"0101010000000000", "   R      "}, {"0101010000000000", "   V"},
        {"", ""},                           {"Total", ""},                    {"", ""},
    };
    // Sheet rows count from 1, so rows[0] lands on row 1, the first empty line is row 7 and
    // "Total" is row 8.
    for (int r = 0; r < int(std::size(rows)); ++r) {
        book.setText(1, r + 1, 2, QString::fromLatin1(rows[r].column2));
        book.setText(1, r + 1, kFreeField, QString::fromLatin1(rows[r].freeField));
    }
    const struct { int row; bool locked; bool accepted; int afterLastLine; } cases[] = {
        {1, false, true, 0},  {2, false, true, 0}, {3, false, false, 0}, {4, false, true, 0}, {4, true, false, 0},
        {5, false, false, 0}, {6, true, true, 0},  {7, false, true, 7},  {8, false, false, 0}, {9, false, false, 0},
        {0, false, false, 0},
    };
    for (const auto &c : cases) {
        // Starts at -1, a value no case expects, so the check also proves that the function writes
        // it when it refuses. Row 7 gives 7, the place after the last line.
        int after = -1;
        EXPECT_EQ(minuteRowTakesDrop(book, kFreeField, c.row, c.locked, after), c.accepted) << c.row << c.locked;
        EXPECT_EQ(after, c.afterLastLine) << c.row;
    }
    Q_UNUSED(code);
}

// A browser's article grid, as the window sees it while it is dragged.
struct FakeArticles : BrowserDragSource
{
    // Serves by its address alone: the finder installed in the test recognises this widget as the
    // one being dragged.
    QWidget dragged;
    QStringList calls;
    // Lets a test look at the window's state while the insertion is still under way.
    std::function<void()> onInsert;
    Control control() const override { return Control::ArticleGrid; }
    int slot() const override { return 2; }
    void reinitTimer() override { calls << QStringLiteral("timer"); }
    void showDropAllowed(bool allowed) override { calls << (allowed ? QStringLiteral("yes") : QStringLiteral("no")); }
    void insertFromMinute() override
    {
        calls << QStringLiteral("insert");
        if (onInsert)
            onInsert();
    }
    void replaceArticleInNoms() override { calls << QStringLiteral("replace"); }
};

// Drags articles over three rows, then a widget that belongs to no browser, and at last drops the
// articles on the painting. The task must be open during the insertion and closed again after it,
// without a change of view.
TEST(GridDrops, ArticlesDroppedOnALeafTaskRowGoIntoItsMinuteUnopened)
{
    OpenWindow open(QStringLiteral("Drop.DEV"));
    Poste &window = *open.window;
    // The drop line can only report itself visible inside a shown window, and the events are
    // processed so that the grid has its size before cells are measured.
    window.resize(1000, 700);
    window.show();
    QCoreApplication::processEvents();
    FakeArticles articles;
    // The finder refers to the local articles object, so it has to be taken out again before this
    // test ends.
    installBrowserSourceFinder([&articles](QWidget *dragged) -> BrowserDragSource * {
        return dragged == &articles.dragged ? &articles : nullptr;
    });
    sheet::SheetView &grid = window.quotationView();
    // The middle of the row's cell in column 2, in twips, the coordinates given to the drag
    // handlers.
    auto middleOf = [&grid](int row) {
        const sheet::RangeRect cell = grid.rangeToTwips({row, 2, row, 2});
        return QPoint(cell.left + cell.width / 2, cell.top + cell.height / 2);
    };
    const struct { const char *name; int row; bool accepted; } cases[] = {
        {"a leaf task", kPaintingRow, true}, {"a parent", kParentRow, false}, {"the root", 3, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QPoint at = middleOf(c.row);
        window.F1Book1_DragOver(0, &articles.dragged, at.x(), at.y(), 2);
        // A refused row must reset the target to 0: the parent comes right after the accepted
        // painting, so a row left over from it would show here.
        EXPECT_EQ(gridDropState(open.estimate()).DropTargetRow, c.accepted ? c.row : 0);
        EXPECT_EQ(window.dropLine()->isVisible(), c.accepted);
        EXPECT_EQ(articles.calls.last(), c.accepted ? QStringLiteral("yes") : QStringLiteral("no"));
    }
    // Something that is no browser's is refused without a word.
    QWidget stranger;
    window.F1Book1_DragOver(0, &stranger, middleOf(kPaintingRow).x(), middleOf(kPaintingRow).y(), 2);
    EXPECT_FALSE(window.dropLine()->isVisible());

    const QPoint painting = middleOf(kPaintingRow);
    // The last drag was refused, so the pointer passes over the painting again to make it the
    // target before the drop.
    window.F1Book1_DragOver(0, &articles.dragged, painting.x(), painting.y(), 2);
    QString openDuringInsert;
    qint16 boqDuringInsert = 0;
    // Both values are copied during the insertion, because they are reset by the time the drop
    // handler returns.
    articles.onInsert = [&] {
        openDuringInsert = open.estimate().document().TaskCurrentlyOpen;
        boqDuringInsert = gridDropState(open.estimate()).InsertingFromBOQ;
    };
    window.F1Book1_DragDrop(0, &articles.dragged, painting.x(), painting.y());
    EXPECT_EQ(articles.calls.last(), QStringLiteral("insert"));
    EXPECT_EQ(openDuringInsert, kPainting);
    EXPECT_EQ(boqDuringInsert, -1);
    EXPECT_EQ(gridDropState(open.estimate()).InsertingFromBOQ, 0);
    EXPECT_TRUE(open.estimate().document().TaskCurrentlyOpen.isEmpty());
    EXPECT_EQ(window.TheWhereAmI(), View::A) << "the minute stays closed";
    EXPECT_FALSE(window.dropLine()->isVisible());
    installBrowserSourceFinder({});
}

} // namespace
} // namespace kz
