// Price lists in and price databases out, in the running program (offscreen),
// on the workload "articles-200k":
// - BM_UpgradeFromReferences: a configuration tool's database of the 200,000
//   articles upgraded from a references file of 200,000 lines on the disk,
//   the upgrade window's whole run: the file copied, a new database built
//   from its lines, the old articles' own values carried over (merge), the
//   result compacted and renamed into place, the old one kept as backup;
// - BM_PlainInsertReferences: the peer, plain SQLite reading the same file
//   and inserting its 200,000 rows into an empty article database (same
//   indexes, same collation) in one transaction;
// - BM_ExportFiftyThousandArticles: the article browser's export tool on the
//   200,000 articles, the whole database asked and 50,000 taken (the limit),
//   until the workbook is written and handed to the spreadsheet program;
// - BM_DetailedGroupList: the group browser's export tool, the detailed list
//   of 2,000 groups of 10 articles of the 200,000-article database, each
//   article completed from it, until the workbook is handed over.

#include "common/pricedb/windows/browser_windows.h"
#include "common/databases/price_databases.h"
#include "common/folders.h"
#include "common/message_table.h"
#include "common/pricedb/windows/list_art_matrix.h"
#include "common/pricedb/browser_requests.h"
#include "common/pricedb/windows/config_upgrade.h"
#include "common/pricedb/windows/database_chooser.h"
#include "common/pricedb/exchange_templates.h"
#include "common/pricedb/windows/small_dialogs.h"
#include "estimating/estimate/window_registry.h"
#include "common/pricedb/windows/list_group_matrix.h"
#include "platform/bar/command_bar.h"
#include "platform/db/database.h"
#include "platform/db/database_files.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>
#include <memory>
#include <sqlite3.h>

#include "articles_200k.h"
#include "estimate_5000.h"
#include "plain_sqlite.h"

using namespace kz;
using namespace kz::bench5000;

namespace {

// Catches the workbooks handed to the desktop instead of starting a program.
class DesktopCatcher : public QObject
{
    Q_OBJECT
public:
    // Compared before and after an export: the handover counts as done when the number has gone up
    // by exactly one.
    int opened = 0;
    QString last;
public slots:
    // Qt calls this slot by its name, given as a string to setUrlHandler, so renaming it or
    // changing its parameter would still compile but the workbooks would no longer arrive here.
    void open(const QUrl &url)
    {
        ++opened;
        last = url.toLocalFile();
    }
};

// Made on first use and kept until the program ends, when its destructor removes the folder with
// the databases and the references file inside it.
std::unique_ptr<QTemporaryDir> g_folder;
QString g_master;

// The path ends in a slash, so callers append a bare file name.
QString folderPath()
{
    if (!g_folder)
        g_folder = std::make_unique<QTemporaryDir>();
    return g_folder->path() + QLatin1Char('/');
}

// Built on the first call and shared by the benchmarks that follow. The upgrade works on a copy,
// so that each repetition starts from the same articles.
QString master()
{
    if (g_master.isEmpty()) {
        g_master = articles200k::buildArticles200k(folderPath(), QStringLiteral("master.kzb"));
    }
    return g_master;
}

// --- The upgrade ----------------------------------------------------------------------------------

const QString kConfigName = QStringLiteral("KZV-BENCH.INI");
const QString kReferencesName = QStringLiteral("REFERENCES[03152026].TXT");

// The tool's description file: references in columns, the supplier from a
// column, the currency a constant.
void describeTool()
{
    // The file name is the same constant that the upgrade later gets in DialogAnswer2, so both
    // must change together.
    QFile ini(WindowsPath + kConfigName);
    ini.open(QIODevice::WriteOnly);
    // The field numbers are columns counted from 1 and must follow the order in which
    // referencesFile writes them: reference 1, label 2, family 3, supplier 4, unit 5, time 6,
    // price 7. The separators and the skipped first line match that file too. The discount is left
    // without a column, which is what lets the benchmark check that old discounts survive.
    ini.write("[INSTALL]\nprogram=bench\n[MENUS]\nmenushortcut=Bench\n[EXCHANGE]\nshortname=BENCH\n"
              "[UPGRADE]\nlocalfilereferences=REFERENCES.TXT\nlocalfilesuffix=txt\ndatabasename=BenchTool\n"
              "allowlocalupgrade=YES\n"
              "[FIELDSREFERENCES]\nfieldsseparator=;\ndecimalseparator=.\nignorefirstline=YES\n"
              "label=2\nreference=1\nfamily=3\nmanufacturer=4\nunit=5\ncurrency=EUR\n"
              "kindofsupply=0\ntimeperunit=6\nkindoftime=0\npriceperunit=7\ndiscount=\n");
}

// The references file of the 200,000 articles (reference order of the
// database's rows), every price 5 % higher; its path.
QString referencesFile()
{
    const QString path = folderPath() + kReferencesName;
    // Both the upgrade and the plain insert read this file, and it is written once per run,
    // outside their timed loops.
    if (QFile::exists(path))
        return path;
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write("Reference;Label;Family;Supplier;Unit;Time;Price;\r\n");
    db::Workspace workspace;
    db::Database database = workspace.openDatabase(master(), {false, true, {}});
    QByteArray text;
    // The column order here is the order of the fields in a line, not the order of the other
    // queries, which start with the description.
    database.readRows(QStringLiteral("SELECT Reference, Description, Familly, Supplier, Unit, WorkTime, HardPrice FROM Articles"),
                      {}, [&text](const db::RowValues &row) {
                          // Numbers are written with a point and two decimals whatever the locale,
                          // as the description file promises: a price of 10 becomes "10.50". The
                          // semicolon after the price keeps the line end in an eighth field of its
                          // own, so the price field holds nothing but the number.
                          text += row.value(0).toString().toUtf8() + ';' + row.value(1).toString().toUtf8() + ';'
                                  + row.value(2).toString().toUtf8() + ';' + row.value(3).toString().toUtf8() + ';'
                                  + row.value(4).toString().toUtf8() + ';'
                                  + QByteArray::number(row.value(5).toDouble(), 'f', 2) + ';'
                                  + QByteArray::number(row.value(6).toDouble() * 1.05, 'f', 2) + ";\r\n";
                      });
    database.close();
    file.write(text);
    return path;
}

// Answers -1 when the query cannot be prepared or gives no row. That value fails both callers'
// checks, so an unreadable database is reported like a wrong count.
int countRows(const QString &path, const char *sql)
{
    plainsqlite::Plain plain(path);
    sqlite3_stmt *statement = nullptr;
    sqlite3_prepare_v2(plain.db, sql, -1, &statement, nullptr);
    int count = -1;
    if (sqlite3_step(statement) == SQLITE_ROW)
        count = sqlite3_column_int(statement, 0);
    sqlite3_finalize(statement);
    return count;
}

void BM_UpgradeFromReferences(benchmark::State &state)
{
    // Called for the file it leaves on the disk; the upgrade finds it through the folder and name
    // in DialogAnswer3 and DialogAnswer4.
    const QString references = referencesFile();
    describeTool();
    PathTable[9] = folderPath() + QStringLiteral("Internet/");
    QDir().mkpath(PathTable.value(9));
    // The name comes from databasename in the description file, and the folder from entry 9 of
    // PathTable.
    const QString target = PathTable.value(9) + QStringLiteral("BenchTool.kzb");
    for (auto _ : state) {
        state.PauseTiming();
        // The target and its backup go before each pass. A backup left from an earlier repetition
        // would otherwise satisfy the check below even if this pass had kept none.
        QFile::remove(target);
        QFile::remove(PathTable.value(9) + QStringLiteral("BenchTool..bak"));
        db::copyDatabaseFile(master(), target);
        // The request is handed over in these globals, so they are filled before the window is
        // built.
        DialogAnswer = QStringLiteral("UPGFROMLOCAL");
        DialogAnswer2 = kConfigName;
        DialogAnswer3 = folderPath();
        DialogAnswer4 = kReferencesName;
        state.ResumeTiming();
        // Building the window is timed with its run. Its destructor is timed too, as it runs at
        // the end of the loop body, after the timer has been resumed.
        ConfigUpgrade run;
        run.exec();
        state.PauseTiming();
        if (!run.succeeded() || countRows(target, "SELECT COUNT(*) FROM Articles") != 200000
            || !QFile::exists(PathTable.value(9) + QStringLiteral("BenchTool..bak"))) {
            state.SkipWithError("the upgrade did not write the 200,000 articles");
            break;
        }
        state.ResumeTiming();
    }
    // The old articles' own discounts were carried over (three in four of
    // the workload's are not nought; the references file has none).
    if (countRows(target, "SELECT COUNT(*) FROM Articles WHERE PriceOff > 0") < 100000)
        state.SkipWithError("the old articles' values were not carried over");
}
BENCHMARK(BM_UpgradeFromReferences)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);

void BM_PlainInsertReferences(benchmark::State &state)
{
    const QString references = referencesFile();
    const QString empty = folderPath() + QStringLiteral("empty.kzb");
    // The empty database is created once and then copied for each repetition, so that building
    // tables and indexes stays out of the timing.
    if (!QFile::exists(empty)) {
        bool failed = false;
        CreateArticleDatabase(folderPath(), QStringLiteral("empty.kzb"), failed, true, {});
    }
    const QString path = folderPath() + QStringLiteral("plain.kzb");
    for (auto _ : state) {
        state.PauseTiming();
        // QFile::copy refuses to overwrite, so the filled database of the last repetition has to
        // go first.
        QFile::remove(path);
        QFile::copy(empty, path);
        // QFile::copy carries over the source's permissions; the copy has to be writable for the
        // inserts.
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
        state.ResumeTiming();
        // Opening the connection and reading the file belong to the timed work, and so does
        // closing both at the end of the loop body.
        plainsqlite::Plain plain(path, SQLITE_OPEN_READWRITE);
        QFile file(references);
        file.open(QIODevice::ReadOnly);
        // Drops the heading line, as ignorefirstline does for the upgrade.
        file.readLine();
        // Without one surrounding transaction SQLite would commit each of the 200,000 rows
        // separately, and the time would measure the commits instead of the inserts.
        sqlite3_exec(plain.db, "BEGIN", nullptr, nullptr, nullptr);
        sqlite3_stmt *insert = nullptr;
        sqlite3_prepare_v2(plain.db,
                           "INSERT INTO Articles (Reference, Description, Familly, Supplier, Unit, WorkTime, HardPrice, "
                           "Currencies, BaseDate, AlterDate) VALUES (?, ?, ?, ?, ?, ?, ?, 'EUR', 46096, 46096)",
                           -1, &insert, nullptr);
        int rows = 0;
        while (!file.atEnd()) {
            // A full line gives eight fields, the last one holding just the line end. Seven are
            // enough, because index 6, the price, is the highest one read.
            const QList<QByteArray> fields = file.readLine().split(';');
            if (fields.size() < 7)
                continue;
            // Fields count from 0 and SQLite parameters from 1: field 0, the reference, goes to
            // parameter 1 and field 4, the unit, to parameter 5. SQLITE_TRANSIENT makes SQLite
            // copy the text, so no binding points into a list that is gone by the next line.
            for (int i = 0; i < 5; ++i)
                sqlite3_bind_text(insert, i + 1, fields.at(i).constData(), int(fields.at(i).size()), SQLITE_TRANSIENT);
            sqlite3_bind_double(insert, 6, fields.at(5).toDouble());
            sqlite3_bind_double(insert, 7, fields.at(6).toDouble());
            // A failed insert is not counted, so it shows up in the total checked after the
            // commit.
            if (sqlite3_step(insert) == SQLITE_DONE)
                ++rows;
            // A stepped statement must be reset before it can be bound again. The old bindings
            // stay, but the next line replaces all seven.
            sqlite3_reset(insert);
        }
        sqlite3_finalize(insert);
        sqlite3_exec(plain.db, "COMMIT", nullptr, nullptr, nullptr);
        if (rows != 200000) {
            state.SkipWithError("the rows were not inserted");
            break;
        }
    }
    QFile::remove(path);
}
BENCHMARK(BM_PlainInsertReferences)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);

// --- The exports ----------------------------------------------------------------------------------

// Clicks the start button of the export dialog once it shows (`detailed`:
// the detailed-list box ticked first).
void startExportWhenShown(bool detailed)
{
    // Must be called before the tool click, which does not return while the modal dialog is open.
    // The zero timer then fires inside the dialog's own event loop. It looks once: if no modal
    // window is up at that moment, nothing is clicked.
    QTimer::singleShot(0, [detailed] {
        QWidget *dialog = QApplication::activeModalWidget();
        if (!dialog)
            return;
        // The box is ticked before the start button is clicked, since the export runs from that
        // click.
        if (detailed)
            if (auto *box = dialog->findChild<QCheckBox *>(QStringLiteral("Check1")))
                box->setChecked(true);
        if (auto *start = dialog->findChild<QAbstractButton *>(QStringLiteral("Command2")))
            start->click();
    });
}

void BM_ExportFiftyThousandArticles(benchmark::State &state)
{
    writeExchangeTemplates(ProgramPath);
    DesktopCatcher catcher;
    // Sends file URLs opened through QDesktopServices to the catcher. The catcher is a local
    // object, so the handler is unset before the function ends.
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &catcher, "open");
    // The browser's constructor is given no path, so these globals are set before it is built.
    CurrentDatabasePath = master();
    CurrentDatabasePathNum = 1;
    NextArticleWindowSlot = -1;
    ArticleKeyTexts = {};
    auto *browser = new ListArtMatrix(nullptr);
    browser->show();
    QCoreApplication::processEvents();
    for (auto _ : state) {
        state.PauseTiming();
        QFile::remove(TempPath + QStringLiteral("XLHeadSh.XLS"));
        const int before = catcher.opened;
        theSuite->prompts().queueAnswer(MessageAnswer::Yes); // beyond 50,000 articles: take the first 50,000
        state.ResumeTiming();
        startExportWhenShown(false);
        browser->commandBar().notifyToolClick(QStringLiteral("ID_Excel"));
        state.PauseTiming();
        // The size limit of 1,000,000 bytes catches a workbook that was handed over but holds
        // little more than its headings.
        if (catcher.opened != before + 1 || QFileInfo(catcher.last).size() < 1000000) {
            state.SkipWithError("the workbook was not written");
            break;
        }
        state.ResumeTiming();
    }
    browser->close();
    QCoreApplication::processEvents();
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
}
BENCHMARK(BM_ExportFiftyThousandArticles)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);

// 2,000 groups of 10 articles each, taken every tenth of the 200,000 articles
// (folder 1, "Tarif.KZB"); the group database's path.
QString groupDatabase()
{
    // The articles must lie here under this name, because the group lines written below refer to
    // them by folder 1 and "Tarif.KZB".
    const QString articles = PathTable.value(1) + QStringLiteral("Tarif.KZB");
    QDir().mkpath(PathTable.value(1));
    if (!QFile::exists(articles))
        db::copyDatabaseFile(master(), articles);
    const QString path = folderPath() + QStringLiteral("Groupes.GRP");
    if (QFile::exists(path))
        return path;
    bool failed = false;
    CreateGroupDatabase(folderPath(), QStringLiteral("Groupes.GRP"), failed, true, false);
    QList<QStringList> picked;
    {
        db::Workspace workspace;
        db::Database database = workspace.openDatabase(master(), {false, true, {}});
        int n = 0;
        // Rows 0, 10, 20 up to 199,990 are taken, which makes 20,000 articles, exactly the 2,000
        // times 10 that the loops below index.
        database.readRows(QStringLiteral("SELECT Description, Reference, Familly, Supplier FROM Articles"), {},
                          [&](const db::RowValues &row) {
                              if (n++ % 10 == 0)
                                  picked.append({row.value(0).toString(), row.value(1).toString(), row.value(2).toString(),
                                                 row.value(3).toString()});
                          });
    }
    db::Workspace workspace;
    db::Database database = workspace.openDatabase(path);
    // One transaction holds all 22,000 inserts, 2,000 groups and 20,000 lines, and it is committed
    // before the database is closed.
    db::TransactionGuard transaction(workspace);
    for (int group = 1; group <= 2000; ++group) {
        // The group number is stored as MasterGroupIndex and again as AuxGroupIndex in its lines,
        // which ties them together. Group 7 becomes "Ouvrage 0007" with reference "G0007" and
        // price 0.7.
        database.execute(QStringLiteral("INSERT INTO Groups (GroupName, MasterGroupIndex, GroupReference, GroupUnit, "
                                        "GroupSellingPrice) VALUES (?, ?, ?, ?, ?)"),
                         {QStringLiteral("Ouvrage %1").arg(group, 4, 10, QLatin1Char('0')), qint64(group),
                          QStringLiteral("G%1").arg(group, 4, 10, QLatin1Char('0')), QStringLiteral("m2"), double(group) / 10});
        for (int line = 1; line <= 10; ++line) {
            const QStringList &article = picked.at((group - 1) * 10 + line - 1);
            database.execute(QStringLiteral("INSERT INTO ArticlesInGroup (ArticleOrder, ArticleDescription, "
                                            "ArticleReference, ArticleFamilly, ArticleSupplier, ArticleQuantity, "
                                            "ArticlePath, ArticleDatabase, ArticleFutureUse, AuxGroupIndex) "
                                            "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                             {qint64(line), article.at(0), article.at(1), article.at(2), article.at(3), 1.5, qint64(1),
                              QStringLiteral("Tarif.KZB"), QStringLiteral("O"), qint64(group)});
        }
    }
    transaction.commit();
    database.close();
    return path;
}

void BM_DetailedGroupList(benchmark::State &state)
{
    writeExchangeTemplates(ProgramPath);
    const QString path = groupDatabase();
    DesktopCatcher catcher;
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &catcher, "open");
    // The slot is reserved first because the browser needs it at construction; the registry learns
    // of the window before it is shown.
    const int slot = AllocGroupWindowSlot();
    auto *browser = new ListGroupMatrix(path, 1, slot, nullptr);
    GroupWindowRegistry.setWindow(slot, browser);
    browser->show();
    QCoreApplication::processEvents();
    for (auto _ : state) {
        state.PauseTiming();
        QFile::remove(TempPath + QStringLiteral("XLHeadSh.XLS"));
        const int before = catcher.opened;
        state.ResumeTiming();
        startExportWhenShown(true);
        browser->commandBar().notifyToolClick(QStringLiteral("ID_WholeExport"));
        state.PauseTiming();
        if (catcher.opened != before + 1 || QFileInfo(catcher.last).size() < 100000) {
            state.SkipWithError("the workbook was not written");
            break;
        }
        state.ResumeTiming();
    }
    // The first article was found in its database and priced.
    sheet::Workbook book;
    // Each group takes one row for itself and ten for its articles, so the list must reach at
    // least row 22,000. The workbook is read back after the loop, outside the timing.
    if (book.read(catcher.last) != sheet::SheetError::None || book.text(1, 4, 5).isEmpty()
        || book.lastRow(1) < 2000 * 11)
        state.SkipWithError("the detailed list is not complete");
    browser->close();
    QCoreApplication::processEvents();
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
}
BENCHMARK(BM_DetailedGroupList)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);

} // namespace

int main(int argc, char **argv)
{
    return runSuiteBenchmarks(argc, argv);
}

#include "bench_exchange.moc"
