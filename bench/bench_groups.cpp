// The group browser on a library of 9,999 groups of 20 lines, offscreen:
// - BM_BrowserOpen: the window loaded on the database, the whole list filled;
// - BM_GroupList: the full list read in name order (no window);
// - BM_SearchKeystroke: one more letter typed in the search box until the
//   list stands on the first match and its lines are shown;
// - BM_Filter: the pattern "Cloison 1*" applied (rows hidden, count shown);
// - BM_ShowGroup: another group picked, its 20 lines shown;
// - BM_Tree: the tree of the groups and 100 folders built and shown;
// - BM_TreeMatch: a group asked by reference found in that tree and shown;
// - BM_SaveLines50: 50 lines of a group written back (one transaction);
// - BM_ShowIntelliGroup200: another group computed by its sheet picked, the
//   200 lines of its sheet's second page computed and shown;
// - BM_SheetToolFormat1000: a font size set by the shared sheet tools on a
//   selection of 1,000 cells of a sheet, beside BM_QuotationFormat1000: the
//   same change as the quotation sheet's format commands make it (the
//   workbook's format change over the selection, then the grid repainted);
// - BM_OpenGroupSheetEditor: the sheet editor of an IntelliGroup of 200
//   lines opened from the browser, until it is on screen.
// The queries beside plain SQLite (C API, the same file, the same collation):
// BM_Plain*.

#include "common/pricedb/windows/browser_windows.h"
#include "common/databases/price_databases.h"
#include "common/folders.h"
#include "common/message_table.h"
#include "estimating/estimate/window_registry.h"
#include "common/pricedb/windows/list_group_matrix.h"
#include "common/pricedb/group_database.h"
#include "common/sheettools/sheet_tools.h"
#include "platform/bar/command_bar.h"
#include "platform/sheetview/sheet_view.h"
#include "platform/db/database.h"
#include "platform/db/database_files.h"
#include "platform/sheet/workbook.h"
#include "platform/text/collation.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QTimer>
#include <QFile>
#include <QLineEdit>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include "plain_sqlite.h"

using namespace kz;

namespace {

QString g_folder;
// freshCopy duplicates this file and no benchmark opens it, so what one benchmark saves does not
// reach the next.
QString g_master;

// Group n takes the word at n % 10, so the Cloison groups are the multiples of 10, and 552 is "Mur
// 552". The benchmarks rely on this: changing the words, their order or the number of groups
// changes the count BM_Filter expects and the names that BM_SearchKeystroke,
// BM_ShowIntelliGroup200 and BM_OpenGroupSheetEditor look for.
void buildMaster()
{
    bool failed = false;
    CreateGroupDatabase(g_folder, QStringLiteral("master.GRP"), failed, true, false);
    g_master = g_folder + QStringLiteral("master.GRP");
    static const char *kWords[] = {"Cloison", "Doublage", "Mur", "Plafond", "Dalle", "Chape", "Enduit", "Porte",
                                   "Fenêtre", "Isolation"};
    db::Workspace workspace;
    db::Database database = workspace.openDatabase(g_master);
    // One transaction spans the groups, their 199,980 lines and the folders; without it SQLite
    // would commit after each INSERT.
    db::TransactionGuard transaction(workspace);
    for (int n = 1; n <= 9999; ++n) {
        const QString name = QStringLiteral("%1 %2").arg(QString::fromUtf8(kWords[n % 10])).arg(n);
        // The reference is padded to five digits: group 42 gets R00042 and a price of 4.2.
        // BM_TreeMatch builds its references with the same padding.
        database.execute(QStringLiteral("INSERT INTO Groups (GroupName, MasterGroupIndex, GroupReference, GroupUnit, "
                                        "GroupSellingPrice) VALUES (?, ?, ?, ?, ?)"),
                         {name, qint64(n), QStringLiteral("R%1").arg(n, 5, 10, QLatin1Char('0')), QStringLiteral("m²"),
                          double(n) / 10});
        // AuxGroupIndex repeats the group's MasterGroupIndex, and this number is what ties a line
        // to its group.
        for (int line = 1; line <= 20; ++line)
            database.execute(QStringLiteral("INSERT INTO ArticlesInGroup (ArticleOrder, ArticleDescription, "
                                            "ArticleReference, ArticleQuantity, ArticlePath, ArticleDatabase, "
                                            "ArticleFutureUse, AuxGroupIndex) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
                             {qint64(line), QStringLiteral("Article %1").arg(line), QStringLiteral("A%1").arg(line),
                              1.5, qint64(1), QStringLiteral("Tarif.KZB"), QStringLiteral("O"), qint64(n)});
    }
    // A folder row carries -1 in place of a group number. Its reference has three digits, so it is
    // the beginning of the references of up to a hundred groups: folder 41 has R040, which begins
    // R04000 to R04099.
    for (int folder = 1; folder <= 100; ++folder)
        database.execute(QStringLiteral("INSERT INTO TreeGroupsTable (GroupName, MasterGroupIndex, GroupReference) "
                                        "VALUES (?, -1, ?)"),
                         {QStringLiteral("Dossier %1").arg(folder), QStringLiteral("R%1").arg(folder - 1, 3, 10, QLatin1Char('0'))});
    // Committed and closed before the function returns, because freshCopy duplicates the file
    // itself.
    transaction.commit();
    database.close();
}

// Each call makes another file, copy1.GRP, copy2.GRP and so on, which stays until main's temporary
// folder is removed. The benchmarks call it before their timed loop, so the copying is not
// measured.
QString freshCopy()
{
    static int copies = 0;
    const QString path = g_folder + QStringLiteral("copy%1.GRP").arg(++copies);
    db::copyDatabaseFile(g_master, path);
    return path;
}

// The events pending after show() are run before returning, so the work they carry is counted in
// BM_BrowserOpen and is over before the other benchmarks start their clock. The caller ends with
// closeBrowser.
ListGroupMatrix *openBrowser(const QString &path)
{
    const int slot = AllocGroupWindowSlot();
    auto *browser = new ListGroupMatrix(path, 1, slot, nullptr);
    GroupWindowRegistry.setWindow(slot, browser);
    browser->show();
    QCoreApplication::processEvents();
    return browser;
}

void closeBrowser(ListGroupMatrix *browser)
{
    browser->close();
    QCoreApplication::processEvents();
}

void BM_BrowserOpen(benchmark::State &state)
{
    const QString path = freshCopy();
    for (auto _ : state) {
        ListGroupMatrix *browser = openBrowser(path);
        benchmark::DoNotOptimize(browser->listText(1, 2));
        // The check and the closing stay outside the clock. The same copy serves the five passes,
        // as opening the browser is all that is done with it.
        state.PauseTiming();
        if (browser->groupList().rowCount() != 9999)
            state.SkipWithError("not every group listed");
        closeBrowser(browser);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_BrowserOpen)->Unit(benchmark::kMillisecond)->Iterations(5);

// The opening's first stage: the window on the screen with the first rows of
// its list, before the other rows are written.
void BM_BrowserOpenFirstStage(benchmark::State &state)
{
    const QString path = freshCopy();
    for (auto _ : state) {
        const int slot = AllocGroupWindowSlot();
        auto *browser = new ListGroupMatrix(path, 1, slot, nullptr);
        GroupWindowRegistry.setWindow(slot, browser);
        browser->show();
        // repaint() paints at once, without the event loop. Running the pending events here, as
        // openBrowser does, could let the remaining rows be written inside the measured time.
        browser->repaint();
        benchmark::DoNotOptimize(browser->listText(1, 2));
        state.PauseTiming();
        // Row 23 must be filled and row 9999 still empty, which shows that the clock stopped
        // between the two stages.
        if (browser->listText(23, 2).isEmpty() || !browser->listText(9999, 2).isEmpty())
            state.SkipWithError("the first stage is not the first rows");
        browser->completeOpening();
        if (browser->listText(9999, 2).isEmpty())
            state.SkipWithError("the second stage did not complete the list");
        closeBrowser(browser);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_BrowserOpenFirstStage)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_GroupList(benchmark::State &state)
{
    GroupDatabase database;
    QString error;
    database.open(freshCopy(), error);
    // The database stays open across the passes, so a pass costs the query and the building of the
    // list, without the opening.
    for (auto _ : state)
        benchmark::DoNotOptimize(database.groups(GroupOrder::Name).size());
}
BENCHMARK(BM_GroupList)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_SearchKeystroke(benchmark::State &state)
{
    ListGroupMatrix *browser = openBrowser(freshCopy());
    QLineEdit &box = browser->searchBox();
    box.setFocus();
    for (auto _ : state) {
        state.PauseTiming();
        // Each pass starts from an empty box; the measured key turns "mur 5" into "mur 55".
        // Without the clearing, the text would grow with each pass and soon match no group.
        box.clear();
        QTest::keyClicks(&box, QStringLiteral("mur 5"));
        state.ResumeTiming();
        QTest::keyClick(&box, Qt::Key_5);
    }
    // The list widget counts its rows from 0 and listText from 1, hence the + 1. The Mur groups
    // have numbers ending in 2, so the match is 552 or one of 5502 to 5592, whichever the
    // collation puts first.
    if (!browser->listText(browser->groupList().currentRow() + 1, 2).startsWith(QLatin1String("Mur 55")))
        state.SkipWithError("not on Mur 55");
    closeBrowser(browser);
}
BENCHMARK(BM_SearchKeystroke)->Unit(benchmark::kMillisecond)->Iterations(50);

void BM_Filter(benchmark::State &state)
{
    ListGroupMatrix *browser = openBrowser(freshCopy());
    for (auto _ : state) {
        QString pattern = QStringLiteral("Cloison 1*");
        browser->ApplyGroupFilter(pattern);
        state.PauseTiming();
        // Of the multiples of 10, those beginning with 1 are 10 itself, ten from 100 to 190 and a
        // hundred from 1000 to 1990: 111 in all.
        if (browser->visibleGroupCount() != 111)
            state.SkipWithError("wrong count");
        // Another filter text is applied outside the clock, so that the next pass does not apply a
        // pattern already in force.
        QString none = msg(6346);
        browser->ApplyGroupFilter(none);
        state.ResumeTiming();
    }
    closeBrowser(browser);
}
BENCHMARK(BM_Filter)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_ShowGroup(benchmark::State &state)
{
    ListGroupMatrix *browser = openBrowser(freshCopy());
    int row = 100;
    for (auto _ : state) {
        // The row must change on each pass, since picking the cell that is already current signals
        // no change. Fifty steps of 37 go from row 100 to row 1913; with more iterations the row
        // must still stay below 9999.
        browser->groupList().setCurrentCell(row, 1);
        row += 37;
    }
    if (browser->lineText(20, 2) != QLatin1String("Article 20"))
        state.SkipWithError("lines not shown");
    closeBrowser(browser);
}
BENCHMARK(BM_ShowGroup)->Unit(benchmark::kMillisecond)->Iterations(50);

void BM_Tree(benchmark::State &state)
{
    ListGroupMatrix *browser = openBrowser(freshCopy());
    for (auto _ : state) {
        // The same call leads to the tree or back to the names, so the mode is set to 1 before
        // each measured switch. The way back is not timed.
        browser->SearchMode = 1;
        browser->SwitchSearchField(); // to the tree
        state.PauseTiming();
        if (browser->groupTree().topLevelItemCount() == 0)
            state.SkipWithError("no tree");
        browser->SwitchSearchField(); // back to the names
        state.ResumeTiming();
    }
    closeBrowser(browser);
}
BENCHMARK(BM_Tree)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_TreeMatch(benchmark::State &state)
{
    // The estimate asking a browser that shows its tree for a group by
    // reference: the node found, its folder opened, its lines shown.
    ListGroupMatrix *browser = openBrowser(freshCopy());
    browser->SearchMode = 1;
    browser->SwitchSearchField(); // to the tree
    int n = 4000;
    for (auto _ : state) {
        browser->MatchTheGroup(QString(), QStringLiteral("R%1").arg(n, 5, 10, QLatin1Char('0')), false, true);
        n += 37;
    }
    // n stands one step past the last group asked, so 37 is taken off: after fifty passes n is
    // 5850 and the node must begin with [R05813]. The null test comes first, because a tree may
    // have no current item.
    if (!browser->groupTree().currentItem()
        || !browser->groupTree().currentItem()->text(0).startsWith(QStringLiteral("[R%1]").arg(n - 37, 5, 10, QLatin1Char('0'))))
        state.SkipWithError("not on the group");
    closeBrowser(browser);
}
BENCHMARK(BM_TreeMatch)->Unit(benchmark::kMillisecond)->Iterations(50);

void BM_SaveLines50(benchmark::State &state)
{
    GroupDatabase database;
    QString error;
    database.open(freshCopy(), error, true);
    // Built once, outside the clock. BM_PlainSaveLines50 writes the same texts, quantities and
    // group number, so the two must be changed together to stay comparable.
    QList<GroupLine> lines;
    for (int n = 1; n <= 50; ++n) {
        GroupLine line;
        line.description = QStringLiteral("Ligne %1").arg(n);
        line.reference = QStringLiteral("L%1").arg(n);
        line.quantity = n;
        line.path = 1;
        line.database = QStringLiteral("Tarif.kzb");
        line.futureUse = QStringLiteral("O");
        lines << line;
    }
    for (auto _ : state)
        if (!database.saveLines(5000, lines, error))
            state.SkipWithError("not saved");
}
BENCHMARK(BM_SaveLines50)->Unit(benchmark::kMillisecond)->Iterations(20);

// A group's workbook of 200 lines whose quantities are formulas over its
// calculation sheet.
QByteArray intelliGroupSheet200()
{
    // Sheet 1 holds the one input, 2.5 in B2, and sheet 2 the lines, from row 3 to row 202. Line n
    // multiplies B2 by n, which gives 2.5 for the first and 500 for the last. The formula must
    // name sheet 1 by the same message that setSheetName used, or it would not reach the cell.
    sheet::Workbook book;
    book.insertSheets(2, 1);
    book.setSheetName(1, msg(2805));
    book.setSheetName(2, msg(1054));
    book.setNumber(1, 2, 2, 2.5);
    for (int n = 0; n < 200; ++n) {
        const int row = 3 + n;
        book.setFormula(2, row, 1, QStringLiteral("%1!B2*%2").arg(msg(2805)).arg(n + 1));
        book.setText(2, row, 2, QStringLiteral("Article %1").arg(n + 1));
        book.setText(2, row, 3, QStringLiteral("A%1").arg(n + 1));
        book.setNumber(2, row, 7, 1);
        book.setText(2, row, 8, QStringLiteral("Tarif.KZB"));
        book.setText(2, row, 9, msg(5171));
    }
    // Computed before the bytes are taken, so that the formulas have their results when the
    // workbook is saved.
    book.recalc();
    return book.toBytes();
}

void BM_ShowIntelliGroup200(benchmark::State &state)
{
    const QString path = freshCopy();
    {
        // The sheets are stored before the browser opens the file, and the scope ends this
        // connection first.
        db::Workspace workspace;
        db::Database database = workspace.openDatabase(path);
        const QByteArray sheet = intelliGroupSheet200();
        for (const char *name : {"Cloison 10", "Cloison 20"})
            database.execute(QStringLiteral("UPDATE Groups SET XtendedCalc = ? WHERE GroupName = ?"),
                             {db::Value(sheet), QString::fromLatin1(name)});
    }
    ListGroupMatrix *browser = openBrowser(path);
    // A group's row is found by its name, not worked out from its number. A row still at -1 means
    // that the name is missing, and the benchmark stops before picking it.
    int rows[2] = {-1, -1};
    for (int row = 0; row < browser->groupList().rowCount(); ++row) {
        const QString name = browser->listText(row + 1, 2);
        if (name == QLatin1String("Cloison 10"))
            rows[0] = row;
        else if (name == QLatin1String("Cloison 20"))
            rows[1] = row;
    }
    if (rows[0] < 0 || rows[1] < 0) {
        state.SkipWithError("groups not listed");
        closeBrowser(browser);
        return;
    }
    int turn = 0;
    // The turn picks rows[1], rows[0], rows[1] and so on, so the current row changes on each pass
    // and a sheet has to be shown anew.
    for (auto _ : state)
        browser->groupList().setCurrentCell(rows[++turn % 2], 1);
    if (browser->lineText(200, 2) != QLatin1String("Article 200"))
        state.SkipWithError("sheet lines not shown");
    closeBrowser(browser);
}
BENCHMARK(BM_ShowIntelliGroup200)->Unit(benchmark::kMillisecond)->Iterations(20);

// --- The peer: plain SQLite on the same file ----------------------------------------------------

using plainsqlite::Plain;

void BM_PlainGroupList(benchmark::State &state)
{
    Plain plain(freshCopy(), SQLITE_OPEN_READWRITE);
    for (auto _ : state)
        benchmark::DoNotOptimize(plain.rows("SELECT GroupName, MasterGroupIndex, GroupReference, GroupUnit, "
                                            "GroupSellingPrice, LockTheGroup FROM Groups ORDER BY GroupName, GroupReference"));
}
BENCHMARK(BM_PlainGroupList)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_PlainShowGroup(benchmark::State &state)
{
    Plain plain(freshCopy(), SQLITE_OPEN_READWRITE);
    // These are group numbers, while BM_ShowGroup counts rows of the list. The groups may differ,
    // but each has 20 lines, so the work compares.
    int index = 100;
    for (auto _ : state) {
        benchmark::DoNotOptimize(plain.rows("SELECT ArticleQuantity, ArticleDescription, ArticleReference, ArticleFamilly, "
                                            "ArticleSupplier, ArticleUserField, ArticlePath, ArticleDatabase, "
                                            "ArticleFutureUse FROM ArticlesInGroup WHERE AuxGroupIndex = ? ORDER BY ArticleOrder",
                                            {QByteArray::number(index)}));
        index += 37;
    }
}
BENCHMARK(BM_PlainShowGroup)->Unit(benchmark::kMillisecond)->Iterations(50);

void BM_PlainSaveLines50(benchmark::State &state)
{
    Plain plain(freshCopy(), SQLITE_OPEN_READWRITE);
    for (auto _ : state) {
        // The DELETE and the 50 INSERTs share one transaction. The first pass deletes the 20 lines
        // of the master and the later ones the 50 of the pass before, so the group does not grow.
        plain.rows("BEGIN");
        plain.rows("DELETE FROM ArticlesInGroup WHERE AuxGroupIndex = 5000");
        for (int n = 1; n <= 50; ++n)
            plain.rows("INSERT INTO ArticlesInGroup (ArticleOrder, ArticleDescription, ArticleReference, ArticleQuantity, "
                       "ArticlePath, ArticleDatabase, ArticleFutureUse, AuxGroupIndex) VALUES (?, ?, ?, ?, 1, 'Tarif.kzb', 'O', 5000)",
                       {QByteArray::number(n), "Ligne " + QByteArray::number(n), "L" + QByteArray::number(n),
                        QByteArray::number(n)});
        plain.rows("COMMIT");
    }
}
BENCHMARK(BM_PlainSaveLines50)->Unit(benchmark::kMillisecond)->Iterations(20);

// A sheet of 100 rows by 10 columns of numbers, all selected.
struct FormattedSheet : SheetToolHost
{
    // The events are run at the end so that the first painting is not charged to the first
    // measured pass. The selection runs from row 1, column 1 to row 100, column 10.
    FormattedSheet()
    {
        for (int row = 1; row <= 100; ++row)
            for (int column = 1; column <= 10; ++column)
                book.setNumber(1, row, column, row * column);
        view.setWorkbook(&book);
        view.resize(900, 600);
        view.show();
        view.setSelection({1, 1, 100, 10});
        QCoreApplication::processEvents();
    }
    sheet::SheetView &sheetView() override { return view; }
    QWidget *toolParent() override { return &view; }
    bool sheetEditable() const override { return true; }

    // Declared before the view, which is given its address: members are destroyed in reverse
    // order, so the view goes first.
    sheet::Workbook book;
    sheet::SheetView view;
};

void BM_SheetToolFormat1000(benchmark::State &state)
{
    FormattedSheet sheet;
    int points = 10;
    for (auto _ : state) {
        // The size alternates 12, 10, 12, so each pass makes a real change.
        points = points == 10 ? 12 : 10;
        runSheetTool(sheet, QStringLiteral("ID_Size"), false, QString::number(points));
        QCoreApplication::processEvents();
    }
    // The workbook keeps sizes in twentieths of a point: after fifty passes points is 10 again,
    // and the last cell of the selection must read 200.
    if (sheet.book.format(1, 100, 10).fontSize != points * 20)
        state.SkipWithError("the size was not set");
}
BENCHMARK(BM_SheetToolFormat1000)->Unit(benchmark::kMillisecond)->Iterations(50);

void BM_QuotationFormat1000(benchmark::State &state)
{
    FormattedSheet sheet;
    int points = 10;
    for (auto _ : state) {
        points = points == 10 ? 12 : 10;
        const int twentieths = points * 20;
        for (const sheet::Area &area : sheet.view.selections())
            sheet.book.changeFormat(1, area, [twentieths](sheet::CellFormat &f) { f.fontSize = twentieths; });
        // The format was changed in the workbook directly, so the view is asked to repaint, and
        // the events carry out the painting inside the clock, as in BM_SheetToolFormat1000.
        sheet.view.refresh();
        QCoreApplication::processEvents();
    }
}
BENCHMARK(BM_QuotationFormat1000)->Unit(benchmark::kMillisecond)->Iterations(50);

void BM_OpenGroupSheetEditor(benchmark::State &state)
{
    const QString path = freshCopy();
    {
        db::Workspace workspace;
        db::Database database = workspace.openDatabase(path);
        // Group 5000 is "Cloison 5000", the name searched for below.
        database.execute(QStringLiteral("UPDATE Groups SET XtendedCalc = ? WHERE MasterGroupIndex = 5000"),
                         {db::Value(intelliGroupSheet200())});
        database.close();
    }
    ListGroupMatrix *browser = openBrowser(path);
    browser->commandBar().notifyToolClick(QStringLiteral("ID_EditMode"));
    QCoreApplication::processEvents();
    for (int row = 0; row < browser->groupList().rowCount(); ++row)
        if (browser->listText(row + 1, 2) == QLatin1String("Cloison 5000")) {
            browser->groupList().setCurrentCell(row, 1);
            break;
        }
    QCoreApplication::processEvents();
    bool opened = false;
    for (auto _ : state) {
        // The click opens a modal editor and returns only once that editor is closed. The timer is
        // therefore set before the click: it fires in the editor's own event loop, reads the clock
        // and closes the editor. Set after the click, it would never get its turn.
        QElapsedTimer clock;
        double shownAfter = 0;
        // The editor's first pass: it is on screen; closed at once.
        QTimer::singleShot(0, [&] {
            if (QWidget *editor = QApplication::activeModalWidget()) {
                shownAfter = clock.nsecsElapsed() / 1e9;
                opened = editor->objectName() == QLatin1String("GroupSheetEditor");
                editor->close();
            }
        });
        clock.start();
        browser->commandBar().notifyToolClick(QStringLiteral("ID_CalcEditor"));
        // With UseManualTime this is the only time counted, in seconds, hence the division of the
        // nanoseconds by 1e9. Closing the editor is not part of it.
        state.SetIterationTime(shownAfter);
    }
    if (!opened)
        state.SkipWithError("the sheet editor did not open");
    closeBrowser(browser);
}
BENCHMARK(BM_OpenGroupSheetEditor)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);

} // namespace

int main(int argc, char **argv)
{
    // Must come before QApplication, which picks its platform plugin when it is constructed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir root;
    g_folder = root.path() + QLatin1Char('/');
    DataPath = g_folder;
    TempPath = g_folder;
    // Loaded before the benchmarks run, because their sheet names and filter text come from msg().
    loadMessageTableFrom(QStringLiteral(KZ_SOURCE_DIR "/resources/"), true);
    buildMaster();
    // QApplication has already taken its own options out of argv; the others go to the benchmark
    // library.
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
