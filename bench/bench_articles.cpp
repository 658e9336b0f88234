// The workload "articles-200k" in the real article browser, offscreen: a
// standard article database of 200,000 articles built exactly as the
// workload describes it, then what a user waits for:
// - BM_BrowserOpen: the window loaded on the database, first page of 50 shown;
// - BM_QuickSearch: "rob" typed, then one more letter ("robi") until the page
//   shows the first match;
// - BM_SortChange: description -> reference (Right in the grid);
// - BM_PageDown: Page Down at the bottom of a page in the middle of the list;
// - BM_FilterPattern: the pattern "017-*" on references, until its first page
//   shows with its count;
// - BM_FamilyTree: the tree of the 5,000 families (with their 220 upper
//   levels) built from TreeTable and shown.
// Each of the first five beside plain SQLite (C API, the same file and
// indexes, the same collation) running the query the browser needs for the
// page: BM_Plain*. Page Down has two twins: the same page read again and
// again (BM_PlainPageDown, its rows then always in memory), and the pages the
// browser's walk reads, most rows for the first time (BM_PlainPageDownWalking).
// These twins read rows and nothing more; the window's own twins,
// BM_PlainQt*, do what a plain Qt program on SQLite must do for the same
// screen: for the opening, open the file, count the articles up to the
// scroll bar's range, read the first page and show it in a window of the
// same widgets (a bar of the browser's 29 tools, a grid of its 16 columns,
// search box, filter list, sort button, scroll bar); for Page Down, the
// quick search and the sort change, read the new page into that grid and
// move its current cell.

#include "common/databases/price_databases.h"
#include "common/folders.h"
#include "common/message_table.h"
#include "common/pricedb/windows/list_art_matrix.h"
#include "common/pricedb/browser_requests.h"
#include "platform/db/database.h"
#include "platform/db/database_files.h"
#include "platform/text/collation.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QScrollBar>
#include <QTableWidget>
#include <QToolBar>
#include <QVBoxLayout>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <set>
#include <vector>

#include "articles_200k.h"
#include "plain_sqlite.h"

using namespace kz;

namespace {

QString g_folder;
QString g_master;

void buildMaster()
{
    g_master = articles200k::buildArticles200k(g_folder, QStringLiteral("master.kzb"));
}

// The family tree of the 5,000 families and their upper levels.
void addTree(const QString &path)
{
    db::Workspace workspace;
    db::Database database = workspace.openDatabase(path);
    std::set<QString> codes;
    db::Recordset rows = database.openRecordset(QStringLiteral("SELECT DISTINCT Familly FROM Articles"));
    for (; !rows.eof(); rows.moveNext()) {
        const QString family = rows.value(0).toString();
        codes.insert(family.left(1));
        codes.insert(family.left(2));
        codes.insert(family);
    }
    rows.close();
    database.createTable({QStringLiteral("TreeTable"),
                          {{QStringLiteral("FamilyValue"), db::FieldType::Text, 20},
                           {QStringLiteral("FamilyText"), db::FieldType::Text, 250},
                           {QStringLiteral("MarkerField"), db::FieldType::Integer, 0}},
                          {{QStringLiteral("TreeIndex"), {QStringLiteral("FamilyValue")}, true, true}}});
    db::TransactionGuard transaction(workspace);
    db::Recordset table = database.openTable(QStringLiteral("TreeTable"));
    for (const QString &code : codes) {
        table.addNew();
        table.setValue(0, code);
        table.setValue(1, QStringLiteral("famille ") + code.toLower());
        table.setValue(2, qint64(0));
        table.update();
    }
    table.addNew();
    table.setValue(0, QStringLiteral("ADDEDFORHANDLING"));
    table.setValue(2, qint64(1));
    table.update();
    table.close();
    transaction.commit();
}

QString freshCopy()
{
    static int copies = 0;
    const QString path = g_folder + QStringLiteral("copy%1.kzb").arg(++copies);
    db::copyDatabaseFile(g_master, path);
    return path;
}

ListArtMatrix *openBrowser(const QString &path)
{
    CurrentDatabasePath = path;
    CurrentDatabasePathNum = 1;
    NextArticleWindowSlot = -1;
    ArticleKeyTexts = {};
    auto *browser = new ListArtMatrix(nullptr);
    browser->show();
    QCoreApplication::processEvents();
    return browser;
}

void closeBrowser(ListArtMatrix *browser)
{
    browser->close();
    QCoreApplication::processEvents();
}

void BM_BrowserOpen(benchmark::State &state)
{
    const QString path = freshCopy();
    for (auto _ : state) {
        ListArtMatrix *browser = openBrowser(path);
        benchmark::DoNotOptimize(browser->shown(1, 2));
        state.PauseTiming();
        if (browser->shown(1, 2) != QLatin1String("Brique acier 10 mm"))
            state.SkipWithError("wrong first article");
        closeBrowser(browser);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_BrowserOpen)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_QuickSearch(benchmark::State &state)
{
    ListArtMatrix *browser = openBrowser(freshCopy());
    QLineEdit &box = browser->searchBox();
    for (auto _ : state) {
        state.PauseTiming();
        box.clear();
        QTest::keyClicks(&box, QStringLiteral("rob"));
        state.ResumeTiming();
        QTest::keyClick(&box, Qt::Key_I);
    }
    if (!browser->shown(browser->currentRow(), 2).startsWith(QLatin1String("Robinet")))
        state.SkipWithError("no robinet");
    closeBrowser(browser);
}
BENCHMARK(BM_QuickSearch)->Unit(benchmark::kMillisecond)->Iterations(50);

void BM_SortChange(benchmark::State &state)
{
    ListArtMatrix *browser = openBrowser(freshCopy());
    for (auto _ : state) {
        state.PauseTiming();
        browser->grid().setFocus();
        QTest::keyClick(&browser->grid(), Qt::Key_Left); // back to the description
        state.ResumeTiming();
        QTest::keyClick(&browser->grid(), Qt::Key_Right);
    }
    closeBrowser(browser);
}
BENCHMARK(BM_SortChange)->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_PageDown(benchmark::State &state)
{
    ListArtMatrix *browser = openBrowser(freshCopy());
    browser->searchBox().clear();
    QTest::keyClicks(&browser->searchBox(), QStringLiteral("Enduit"));
    for (auto _ : state) {
        state.PauseTiming();
        // The last row of the page: the next Page Down reads a new page.
        browser->grid().setCurrentCell(browser->grid().rowCount() - 1, 1);
        state.ResumeTiming();
        QTest::keyClick(&browser->grid(), Qt::Key_PageDown);
    }
    closeBrowser(browser);
}
BENCHMARK(BM_PageDown)->Unit(benchmark::kMillisecond)->Iterations(100);

void BM_FilterPattern(benchmark::State &state)
{
    ListArtMatrix *browser = openBrowser(freshCopy());
    QTest::keyClick(&browser->grid(), Qt::Key_Right); // sorted by reference
    QLineEdit *text = browser->filterList().lineEdit();
    int count = 0;
    for (auto _ : state) {
        state.PauseTiming();
        browser->filterList().setCurrentIndex(0);
        emit browser->filterList().activated(0);
        text->setText(QStringLiteral("017-*"));
        state.ResumeTiming();
        QTest::keyClick(text, Qt::Key_Return);
        count = browser->core().recordCount();
    }
    if (count != 799)
        state.SkipWithError("the pattern does not hold 799 articles");
    closeBrowser(browser);
}
BENCHMARK(BM_FilterPattern)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_FamilyTree(benchmark::State &state)
{
    const QString path = freshCopy();
    addTree(path);
    ListArtMatrix *browser = openBrowser(path);
    browser->commandBar().notifyToolClick(QStringLiteral("ID_Tree")); // shown
    QCoreApplication::processEvents();
    for (auto _ : state) {
        // Built as at loading and after the tree editor's save, and shown.
        browser->BuildFamilyTree();
        QCoreApplication::processEvents();
    }
    int nodes = 0;
    for (QTreeWidgetItemIterator it(&browser->familyTree()); *it; ++it)
        ++nodes;
    state.counters["nodes"] = nodes;
    if (!browser->familyTree().isVisible())
        state.SkipWithError("the tree is not shown");
    closeBrowser(browser);
}
BENCHMARK(BM_FamilyTree)->Unit(benchmark::kMillisecond)->Iterations(10);

// --- The peer: plain SQLite on the same file ----------------------------------------------------

using plainsqlite::Plain;

constexpr const char *kPageByDescription =
    "SELECT * FROM Articles WHERE Description >= ? ORDER BY Description, Reference, Supplier, Familly, UserDefinedField "
    "LIMIT 50";

void BM_PlainBrowserOpen(benchmark::State &state)
{
    const QString path = freshCopy();
    for (auto _ : state) {
        Plain plain(path);
        benchmark::DoNotOptimize(plain.rows("SELECT count(*) FROM Articles"));
        benchmark::DoNotOptimize(plain.rows(kPageByDescription, {""}));
    }
}
BENCHMARK(BM_PlainBrowserOpen)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_PlainQuickSearch(benchmark::State &state)
{
    Plain plain(freshCopy());
    for (auto _ : state)
        benchmark::DoNotOptimize(plain.rows(kPageByDescription, {"robi"}));
}
BENCHMARK(BM_PlainQuickSearch)->Unit(benchmark::kMillisecond)->Iterations(50);

void BM_PlainSortChange(benchmark::State &state)
{
    Plain plain(freshCopy());
    for (auto _ : state)
        benchmark::DoNotOptimize(plain.rows("SELECT * FROM Articles WHERE Reference >= ? ORDER BY Reference, Description, "
                                            "Supplier, Familly, UserDefinedField LIMIT 50",
                                            {"003-171830"}));
}
BENCHMARK(BM_PlainSortChange)->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_PlainPageDown(benchmark::State &state)
{
    Plain plain(freshCopy());
    for (auto _ : state)
        benchmark::DoNotOptimize(plain.rows(kPageByDescription, {"Enduit"}));
}
BENCHMARK(BM_PlainPageDown)->Unit(benchmark::kMillisecond)->Iterations(100);

// BM_PageDown's walk: each Page Down from the last row of a page reads a page
// of 50 starting 39 articles further on (a screenful of 15 past the last row,
// less 25), so most of its rows are read for the first time. The first
// descriptions of the walk's pages, listed from the index alone.
std::vector<QByteArray> walkStarts(Plain &plain)
{
    constexpr int kAdvance = 39;
    std::vector<QByteArray> starts;
    {
        sqlite3_stmt *keys = nullptr;
        sqlite3_prepare_v2(plain.db,
                           "SELECT Description FROM Articles WHERE Description >= ? ORDER BY Description, Reference, "
                           "Supplier, Familly, UserDefinedField",
                           -1, &keys, nullptr);
        sqlite3_bind_text(keys, 1, "Enduit", -1, SQLITE_STATIC);
        for (int row = 0; sqlite3_step(keys) == SQLITE_ROW && starts.size() < 200; ++row)
            if (row % kAdvance == 0)
                starts.emplace_back(reinterpret_cast<const char *>(sqlite3_column_text(keys, 0)));
        sqlite3_finalize(keys);
    }
    return starts;
}

// The twin of BM_PageDown's walk reads the same pages, each whole as the
// browser reads it.
void BM_PlainPageDownWalking(benchmark::State &state)
{
    Plain plain(freshCopy());
    const std::vector<QByteArray> starts = walkStarts(plain);
    std::size_t next = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(plain.rows(kPageByDescription, {starts[next++ % starts.size()]}));
}
BENCHMARK(BM_PlainPageDownWalking)->Unit(benchmark::kMillisecond)->Iterations(100);

void BM_PlainFilterPattern(benchmark::State &state)
{
    Plain plain(freshCopy());
    for (auto _ : state) {
        benchmark::DoNotOptimize(plain.rows("SELECT count(*) FROM Articles WHERE Reference LIKE ?", {"017-%"}));
        benchmark::DoNotOptimize(
            plain.rows("SELECT * FROM Articles WHERE Reference LIKE ? ORDER BY Reference LIMIT 50", {"017-%"}));
    }
}
BENCHMARK(BM_PlainFilterPattern)->Unit(benchmark::kMillisecond)->Iterations(10);

// --- The peer as a plain Qt program: the same screen on plain SQLite -----------------------------

constexpr int kScreenTools = 29;
constexpr int kScreenColumns = 16;
constexpr int kScreenRows = 50;

// The browser's screen built of plain Qt widgets.
struct PlainScreen
{
    QMainWindow window;
    QTableWidget *grid = nullptr;
    QScrollBar *scroll = nullptr;

    PlainScreen()
    {
        QToolBar *tools = window.addToolBar(QStringLiteral("Outils"));
        for (int tool = 1; tool <= kScreenTools; ++tool) {
            QAction *action = tools->addAction(QStringLiteral("Outil %1").arg(tool));
            action->setToolTip(QStringLiteral("Outil numéro %1").arg(tool));
        }
        auto *central = new QWidget(&window);
        auto *column = new QVBoxLayout(central);
        auto *row = new QHBoxLayout;
        grid = new QTableWidget(kScreenRows, kScreenColumns, central);
        for (int c = 0; c < kScreenColumns; ++c)
            grid->setHorizontalHeaderItem(c, new QTableWidgetItem(QStringLiteral("Colonne %1").arg(c + 1)));
        grid->verticalHeader()->hide();
        scroll = new QScrollBar(Qt::Vertical, central);
        row->addWidget(grid);
        row->addWidget(scroll);
        column->addLayout(row, 1);
        auto *panel = new QHBoxLayout;
        panel->addWidget(new QPushButton(QStringLiteral("Tri"), central));
        panel->addWidget(new QLineEdit(central));
        auto *filters = new QComboBox(central);
        filters->setEditable(true);
        filters->addItem(QStringLiteral("(Aucun filtre)"));
        panel->addWidget(filters);
        panel->addWidget(new QPushButton(QStringLiteral("?"), central));
        column->addLayout(panel);
        window.setCentralWidget(central);
        window.resize(730, 480);
    }

    // The rows of `sql` into the grid, from its second column (the first
    // holds the quantities picked); the current cell on `current`.
    int fill(Plain &plain, const char *sql, const QByteArray &param, int current)
    {
        sqlite3_stmt *statement = nullptr;
        sqlite3_prepare_v2(plain.db, sql, -1, &statement, nullptr);
        sqlite3_bind_text(statement, 1, param.constData(), int(param.size()), SQLITE_TRANSIENT);
        int r = 0;
        const QSignalBlocker quiet(grid->model());
        for (; r < kScreenRows && sqlite3_step(statement) == SQLITE_ROW; ++r)
            for (int c = 1; c < kScreenColumns; ++c) {
                const QString text = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(statement, c - 1)));
                if (QTableWidgetItem *item = grid->item(r, c))
                    item->setText(text);
                else
                    grid->setItem(r, c, new QTableWidgetItem(text));
            }
        sqlite3_finalize(statement);
        emit grid->model()->dataChanged(grid->model()->index(0, 0),
                                        grid->model()->index(kScreenRows - 1, kScreenColumns - 1));
        grid->setCurrentCell(current, 2);
        grid->scrollToItem(grid->currentItem());
        return r;
    }
};

void BM_PlainQtBrowserOpen(benchmark::State &state)
{
    const QString path = freshCopy();
    for (auto _ : state) {
        Plain plain(path);
        auto *screen = new PlainScreen;
        const int count = plain.rows("SELECT count(*) FROM (SELECT 1 FROM Articles LIMIT 32767)");
        screen->scroll->setRange(0, count);
        screen->fill(plain, kPageByDescription, "", 0);
        screen->window.show();
        QCoreApplication::processEvents();
        state.PauseTiming();
        if (screen->grid->item(0, 1)->text() != QLatin1String("Brique acier 10 mm"))
            state.SkipWithError("wrong first article");
        delete screen;
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_PlainQtBrowserOpen)->Unit(benchmark::kMillisecond)->Iterations(10);

// BM_PlainPageDownWalking's pages, each shown in the grid with its current
// cell on the article Page Down reaches.
void BM_PlainQtPageDownWalking(benchmark::State &state)
{
    Plain plain(freshCopy());
    const std::vector<QByteArray> starts = walkStarts(plain);
    PlainScreen screen;
    screen.window.show();
    screen.fill(plain, kPageByDescription, "Enduit", 0);
    QCoreApplication::processEvents();
    std::size_t next = 0;
    for (auto _ : state) {
        state.PauseTiming();
        screen.grid->setCurrentCell(kScreenRows - 1, 2);
        state.ResumeTiming();
        benchmark::DoNotOptimize(screen.fill(plain, kPageByDescription, starts[next++ % starts.size()], 25));
    }
}
BENCHMARK(BM_PlainQtPageDownWalking)->Unit(benchmark::kMillisecond)->Iterations(100);

// The page of the search "robi" shown in the grid, its first row current.
void BM_PlainQtQuickSearch(benchmark::State &state)
{
    Plain plain(freshCopy());
    PlainScreen screen;
    screen.window.show();
    screen.fill(plain, kPageByDescription, "", 0);
    QCoreApplication::processEvents();
    for (auto _ : state)
        benchmark::DoNotOptimize(screen.fill(plain, kPageByDescription, "robi", 0));
}
BENCHMARK(BM_PlainQtQuickSearch)->Unit(benchmark::kMillisecond)->Iterations(50);

// The page sorted by reference from the current article shown in the grid,
// the two headings marked anew and the sorted column tinted instead of the
// description's, as the browser's screen shows a sort.
void BM_PlainQtSortChange(benchmark::State &state)
{
    Plain plain(freshCopy());
    PlainScreen screen;
    screen.window.show();
    screen.fill(plain, kPageByDescription, "", 0);
    QCoreApplication::processEvents();
    const QColor tint(255, 224, 192);
    for (auto _ : state) {
        benchmark::DoNotOptimize(screen.fill(plain,
                                             "SELECT * FROM Articles WHERE Reference >= ? ORDER BY Reference, Description, "
                                             "Supplier, Familly, UserDefinedField LIMIT 50",
                                             "003-171830", 0));
        screen.grid->horizontalHeaderItem(1)->setText(QStringLiteral("Désignation"));
        screen.grid->horizontalHeaderItem(2)->setText(QStringLiteral("Référence (tri)"));
        for (int r = 0; r < kScreenRows; ++r) {
            screen.grid->item(r, 1)->setBackground(Qt::white);
            screen.grid->item(r, 2)->setBackground(tint);
        }
        state.PauseTiming();
        screen.grid->horizontalHeaderItem(1)->setText(QStringLiteral("Désignation (tri)"));
        screen.grid->horizontalHeaderItem(2)->setText(QStringLiteral("Référence"));
        for (int r = 0; r < kScreenRows; ++r) {
            screen.grid->item(r, 1)->setBackground(tint);
            screen.grid->item(r, 2)->setBackground(Qt::white);
        }
        state.ResumeTiming();
    }
}
BENCHMARK(BM_PlainQtSortChange)->Unit(benchmark::kMillisecond)->Iterations(20);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir root;
    g_folder = root.path() + QLatin1Char('/');
    DataPath = g_folder;
    TempPath = g_folder;
    loadMessageTableFrom(QStringLiteral(KZ_SOURCE_DIR "/resources/"), true);
    buildMaster();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
