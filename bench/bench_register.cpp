// The firm's register at its expected size: 20,000 quotations with two
// versions each and 5,000 clients, in a file and (when KZ_BENCH_SERVER names
// one) on a PostgreSQL server. What the record dialog waits for:
//   OpenRecord      the register opened and the dialog's content read (lists,
//                   the quotation's row, its versions, its client)   <= 300 ms
//   ProposeNumber   the number proposed to a new quotation            <= 30 ms
//   ClientList      the client list in company order                  <= 150 ms
//   SearchKey       one key typed in the client list's search box     <= 30 ms
//   RecordVersion   a version recorded (row, summary, one transaction)
//                                                       <= 30 ms file, <= 60 ms server
//   RecordEstimate  what a save records into the register: the register
//                   opened, then its quotation's row given the estimate's
//                   amount and currency (one transaction), as each save
//                   does                                <= 15 ms file, <= 40 ms server
// The management program KZ6Gest on the same register (its own copy, which
// its first opening lays out), its window offscreen:
//   OpenRegister    the register opened to the quotation grid filled, with
//                   its statistics                                   <= 1.5 s
//   ApplyFilter     a filter of two creation days (2,000 quotations) applied,
//                   the grid filled and the statistics shown         <= 300 ms
//   SortGrouped     those rows sorted on two grouped keys (client, then
//                   project kind) with their subtotals               <= 500 ms
// Their floor: PlainSqlite_QuotationQuery and PlainLibpq_QuotationQuery, the
// same query of the 2,000 rows through the engines' own interfaces.
//   Backup          a dated copy of the register     <= 2x CopyFloor (a plain file copy);
//                   on the server, the register open elsewhere meanwhile,
//                   <= 2x TemplateFloor (CREATE DATABASE ... TEMPLATE, which
//                   needs it unused)
//   Flush           10,000 quotations deleted with their versions and
//                   statements, one transaction     <= 1 s, beside PlainSqlite_Flush
//   ExportGrid      the grid of 20,000 rows written as .xlsx with its print
//                   layout                          <= 2 s, beside LibreOffice
//                   converting the same rows from CSV (timed apart)
// KZ6Gest's own record, statements and client import:
//   ManagementDialogOpen  its record dialog built, loaded and shown on a
//                   quotation of 20 versions, the register open      <= 200 ms
//   ImportClients   5,000 clients read from an .xlsx workbook and written
//                   (its tool, the grids refilled after)             <= 2 s,
//                   beside PlainSqlite_ImportClients / PlainLibpq_ImportClients
//                   (the same rows written), PlainSqlite_ReadAndImportClients
//                   (the workbook read by the import's own reader, the rows
//                   written) and PlainSqlite_PlainReadAndImportClients (the
//                   workbook read by libzip and libxml2, the rows written: what
//                   a plain program pays); ReadClientWorkbook is its reading of
//                   the workbook alone
//   Statements      a statement of 2,000 quotations, one transaction <= 2 s,
//                   beside PlainSqlite_Statements / PlainLibpq_Statements
// DialogOpen is the record dialog itself, offscreen, on an estimate whose
// record is registered: built, loaded from the estimate and the register, and
// filled (OpenRecord is the register's part of it).
// Peers: plain SQLite on the same file and plain libpq on the same server
// database, running the same statements.
#include "plain_sqlite.h"

#include "common/databases/price_databases.h"
#include "common/register/management_register.h"
#ifdef KZ_BENCH_RECORD_DIALOG
#include "estimating/estimate/estimate_context.h"
#include "estimating/estimatewindow/estimate_loading.h"
#include "estimating/estimatewindow/estimate_window_test_support.h"
#include "estimating/management/estimate_record.h"
#include "estimating/management/record_dialog.h"
#include "common/folders.h"
#include "common/scripted_prompts.h"
#include "common/user_prompts.h"
#include "management/window/management_window.h"
#include "management/core/column_set.h"
#include "management/core/register_settings.h"
#include "management/core/register_upkeep.h"
#include "management/core/statements.h"
#include "management/window/record_dialog.h"
#include "platform/office/spreadsheet_files.h"
#include "tests/support/language_file.h"

#include <QComboBox>
#include <QDateEdit>
#include <QPushButton>

#include <libxml/parser.h>
#include <zip.h>
#endif

#include "platform/db/database.h"
#include "platform/db/location.h"

#include <QApplication>
#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QDir>
#include <QHash>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <array>
#include <cstring>
#include <map>
#include <benchmark/benchmark.h>
#include <libpq-fe.h>

using namespace kz;

namespace {

// Several checks below rest on these two numbers: half the quotations are flushed, and a filter of
// two days keeps 2,000 of them. With 5,000 clients, n % kClients gives each client four
// quotations.
constexpr int kQuotations = 20000;
constexpr int kClients = 5000;

// Read from the environment at each call and empty when the variable is not set, which
// skipWithoutServer takes as "no server". The plain libpq peers pass the value as a dbname, so it
// may be a whole connection string.
QString benchServer()
{
    return qEnvironmentVariable("KZ_BENCH_SERVER");
}

// Pads to five digits, so 42 gives C00042 and the order of the texts is that of the numbers. The
// prefix C keeps these clients apart from the imported ones (I) and from those of the plain floors
// (P).
QString clientNumber(int n)
{
    return QStringLiteral("C%1").arg(n, 5, 10, QLatin1Char('0'));
}

// Fills a new register directly, in one transaction.
void fill(const QString &location)
{
    // A register on the server outlives the process, so one from an earlier run may still be there
    // and is removed first. An error from the removal is ignored; the creation below follows in
    // either case.
    try {
        db::removeDatabase(location);
    } catch (const db::Error &) {
    }
    CreateManagementDatabase(location);
    reg::NumberingSettings numbering;
    db::writeBesideFile(db::besideFileLocation(location, QStringLiteral("kz2")), reg::numberingBytes(numbering));
    { reg::ManagementRegister made(location); } // its recording lock
    db::Workspace workspace;
    db::Database database = workspace.openDatabase(location);
    // All the inserts share this transaction: 5,000 clients, 3 project kinds, 20,000 quotations
    // and 40,000 versions, 65,003 rows under a single commit.
    db::TransactionGuard transaction(workspace);
    // The factor 7919 has no common divisor with 5,000, so n * 7919 % 5000 yields each company
    // number once but out of order: client 1 becomes "Entreprise 2919". Sorting by company
    // therefore has work to do, and searchKey finds a company for every number it asks for.
    for (int n = 0; n < kClients; ++n)
        database.execute(QStringLiteral("INSERT INTO Client ([CLI-Number], [CLI-Company], [CLI-Address], [CLI-ContactName]) "
                                        "VALUES (?, ?, ?, ?)"),
                         {clientNumber(n), QStringLiteral("Entreprise %1").arg(n * 7919 % kClients),
                          QStringLiteral("%1 rue Haute | 69003 | Lyon").arg(n), QStringLiteral("Monsieur Client%1").arg(n)});
    double kindNumber = 0;
    for (const char *kind : {"Toiture", "Façade", "Isolation"})
        database.execute(QStringLiteral("INSERT INTO ProjectKindTable (ProjectKindNumber, ProjectKindString) VALUES (?, ?)"),
                         {++kindNumber, QString::fromUtf8(kind)});
    const int year = QDate::currentDate().year() % 100;
    for (int n = 1; n <= kQuotations; ++n) {
        // The key is a day number with the quotation's rank as thousandths: n = 12345 gives
        // 46012.345. One day thus holds 1,000 quotations, and the days 46001 and 46002 hold n =
        // 1000 to 2999. Other functions rebuild keys with this same expression, so that the
        // doubles agree.
        const double key = 46000 + n / 1000.0;
        // The numbers are spread over three years by n % 3. In a year ending in 26, n = 7 gives
        // "25-0007" and n = 12345 gives "26-12345", four digits being only the least width.
        database.execute(QStringLiteral("INSERT INTO Quotation ([QUO-ClientNumber], [QUO-QuotationNumber], [QUO-Title], "
                                        "[QUO-VirtualNumber], [QUO-StoredState], [QUO-EstimatedPrice]) VALUES (?, ?, ?, ?, ?, ?)"),
                         {clientNumber(n % kClients), QStringLiteral("%1-%2").arg(year - n % 3, 2, 10, QLatin1Char('0')).arg(n, 4, 10, QLatin1Char('0')),
                          QStringLiteral("Devis %1").arg(n), key, 3, 1000.0 + n});
        for (int v = 1; v <= 2; ++v)
            database.execute(QStringLiteral("INSERT INTO VersionTable ([VS-VirtualNumber], [VS-VersionNumber], [VS-StdPrice]) "
                                            "VALUES (?, ?, ?)"),
                             {key, v, 1000.0 + n + v});
    }
    transaction.commit();
}

// The register `name`, filled at its first use, in a file or on the server.
QString filledRegister(const QString &name, bool onServer)
{
    static QTemporaryDir dir;
    // Remembers which registers this process has filled. The prefix of the key lets one name stand
    // for a file and for a server database at the same time. Benchmarks asking for the same name
    // share one register and find in it what earlier ones recorded, such as the versions added by
    // recordVersion.
    static QHash<QString, QString> made;
    const QString key = (onServer ? QStringLiteral("server:") : QStringLiteral("file:")) + name;
    if (!made.contains(key)) {
        // The file lies in a temporary folder deleted when the process ends; the server database
        // is named "kzbench/" plus the name. The libpq peers write that full name out themselves,
        // so a change here has to be made there too.
        const QString location = onServer ? db::databaseLocation(benchServer(), QStringLiteral("kzbench/") + name)
                                          : dir.path() + QLatin1Char('/') + name;
        fill(location);
        made.insert(key, location);
    }
    return made.value(key);
}

QString fileRegister()
{
    return filledRegister(QStringLiteral("Entreprise.kzc"), false);
}

QString serverRegister()
{
    return filledRegister(QStringLiteral("Entreprise.kzc"), true);
}

// Returns true when the benchmark has to be left out, and marks it so with the message. Callers
// test it before they ask for a server register, since filling one needs the server's location.
bool skipWithoutServer(benchmark::State &state)
{
    if (!benchServer().isEmpty())
        return false;
    state.SkipWithError("KZ_BENCH_SERVER names no server");
    return true;
}

// Quotation 12,345, key 46012.345, computed as fill computes it so that the lookup by key finds
// the row. It lies outside the two days used by the filter and the statements.
constexpr double kQuotationShown = 46000 + 12345 / 1000.0;

// --- The register -------------------------------------------------------------------------

void openRecord(benchmark::State &state, const QString &location)
{
    // The register is opened and closed within the loop, so both count in the figure.
    // DoNotOptimize keeps the compiler from dropping reads whose results nobody uses.
    for (auto _ : state) {
        reg::ManagementRegister opened(location);
        benchmark::DoNotOptimize(opened.baseLocked());
        benchmark::DoNotOptimize(opened.canManageCustomers());
        benchmark::DoNotOptimize(opened.listNames());
        for (reg::LookupList list : {reg::LookupList::ProjectKinds, reg::LookupList::WhoQuote, reg::LookupList::WhoManage})
            benchmark::DoNotOptimize(opened.listEntries(list));
        // The client read below comes from this row, so the key must be one that fill has written.
        const std::optional<reg::QuotationRow> row = opened.quotation(kQuotationShown);
        benchmark::DoNotOptimize(opened.versions(kQuotationShown));
        benchmark::DoNotOptimize(opened.client(row->clientNumber));
    }
}

void proposeNumber(benchmark::State &state, const QString &location)
{
    // The register and its numbering settings are read once before the loop; only the proposal of
    // a number is timed.
    reg::ManagementRegister opened(location);
    const reg::NumberingSettings numbering = *opened.numbering();
    for (auto _ : state)
        benchmark::DoNotOptimize(opened.proposeQuotationNumber(numbering, QDate::currentDate(), QStringLiteral("bench")));
}

void clientList(benchmark::State &state, const QString &location)
{
    reg::ManagementRegister opened(location);
    for (auto _ : state)
        benchmark::DoNotOptimize(opened.clients(reg::ClientOrder::Company));
}

void searchKey(benchmark::State &state, const QString &location)
{
    reg::ManagementRegister opened(location);
    int n = 0;
    // The searched name changes with each iteration, from "Entreprise 1" to "Entreprise 499", then
    // "Entreprise 0" and round again, so that the time is not that of one favourable place in the
    // list.
    for (auto _ : state)
        benchmark::DoNotOptimize(opened.findClient(reg::ClientOrder::Company, QStringLiteral("Entreprise %1").arg(++n % 500)));
}

void recordVersion(benchmark::State &state, const QString &location)
{
    reg::ManagementRegister opened(location);
    int n = 0;
    for (auto _ : state) {
        // Walks through 600 versions of a quotation before going on to the next: n = 0 to 599 give
        // versions 3 to 602 of quotation 1, and n = 600 gives version 3 of quotation 2. Starting
        // at 3 leaves the two versions made by fill alone. BM_PlainSqlite_RecordVersion and
        // BM_PlainLibpq_RecordVersion follow the same sequence.
        reg::VersionInput input;
        input.virtualNumber = 46000 + (1 + n / 600) / 1000.0;
        input.versionNumber = 3 + n % 600;
        input.price = QStringLiteral("47 900,00");
        input.date = QStringLiteral("16.12.2026");
        input.currency = QStringLiteral("EUR");
        opened.recordVersion(input);
        ++n;
    }
}

// Opened each time, as the save opens the register its record names.
void recordEstimate(benchmark::State &state, const QString &location)
{
    int n = 0;
    for (auto _ : state) {
        reg::ManagementRegister opened(location);
        reg::EstimateState estimate;
        // The amount grows by one each time, 12481 at first, so each save brings the row a
        // different value from the one before it.
        estimate.amount = 12480.0 + ++n;
        estimate.currency = QStringLiteral("EUR");
        estimate.filePath = QStringLiteral("/home/devis/Toiture.DVZ");
        if (!opened.recordEstimateState(kQuotationShown, estimate).written)
            state.SkipWithError("the row was not written");
    }
}

void BM_File_OpenRecord(benchmark::State &state) { openRecord(state, fileRegister()); }
void BM_File_RecordEstimate(benchmark::State &state) { recordEstimate(state, fileRegister()); }
void BM_File_ProposeNumber(benchmark::State &state) { proposeNumber(state, fileRegister()); }
void BM_File_ClientList(benchmark::State &state) { clientList(state, fileRegister()); }
void BM_File_SearchKey(benchmark::State &state) { searchKey(state, fileRegister()); }
void BM_File_RecordVersion(benchmark::State &state) { recordVersion(state, fileRegister()); }

// In this and the other server benchmarks the register is asked for only after the check, as an
// argument of the call. Without a server nothing is created.
void BM_Server_OpenRecord(benchmark::State &state)
{
    if (!skipWithoutServer(state))
        openRecord(state, serverRegister());
}
void BM_Server_ProposeNumber(benchmark::State &state)
{
    if (!skipWithoutServer(state))
        proposeNumber(state, serverRegister());
}
void BM_Server_ClientList(benchmark::State &state)
{
    if (!skipWithoutServer(state))
        clientList(state, serverRegister());
}
void BM_Server_SearchKey(benchmark::State &state)
{
    if (!skipWithoutServer(state))
        searchKey(state, serverRegister());
}
void BM_Server_RecordVersion(benchmark::State &state)
{
    if (!skipWithoutServer(state))
        recordVersion(state, serverRegister());
}

void BM_Server_RecordEstimate(benchmark::State &state)
{
    if (!skipWithoutServer(state))
        recordEstimate(state, serverRegister());
}

// --- The record dialog ------------------------------------------------------------------------
#ifdef KZ_BENCH_RECORD_DIALOG

void dialogOpen(benchmark::State &state, const QString &location)
{
    // Prepares what the dialog expects to find: an estimate registered in a window slot, its
    // context with the form loading emulated, and that slot set as the current window. All of it
    // is done once, outside the timing.
    EstimateWindowTestBed bed;
    const int slot = bed.registerEstimate(bed.makeEstimate(QStringLiteral("Ecole.DEV"), kSmallTree));
    EstimateContext estimate(slot);
    EmulateFormLoading(estimate);
    CurrentWindowIndex = qint16(slot);
    EstimateRecord record;
    // The record written into the estimate ties it to quotation 12,345 of the register at
    // location. It has to be stored before the loop, because the form is given only the estimate
    // and loads from there.
    record.exists = true;
    record.database = location;
    record.state = 3;
    record.virtualNumber = kQuotationShown;
    writeEstimateRecord(estimate.MyWorkspace(), estimate.WPRObject(), record);
    for (auto _ : state) {
        // The form is built and destroyed in each iteration, so both count, as do load, show and
        // close.
        GestionForm form(estimate);
        if (!form.load()) {
            state.SkipWithError("the record did not open");
            break;
        }
        form.show();
        // Handles the events that show() has posted, so that the first layout and painting fall
        // within the timing.
        QApplication::processEvents();
        form.close();
    }
}

void BM_File_DialogOpen(benchmark::State &state) { dialogOpen(state, fileRegister()); }
void BM_Server_DialogOpen(benchmark::State &state)
{
    if (!skipWithoutServer(state))
        dialogOpen(state, serverRegister());
}
#endif


// --- The management program -----------------------------------------------------------------

#ifdef KZ_BENCH_RECORD_DIALOG
// Never started: the benchmarks hand no estimate over.
class NoLauncher : public mgt::EstimateLauncher
{
public:
    bool openEstimate(const QString &) override { return false; }
};

// The program's own copy: its first opening lays it out.
QString programFileRegister()
{
    // A register apart from Entreprise.kzc, because opening it in the program changes its layout.
    // The benchmarks that work on the register directly keep the one that fill made.
    return filledRegister(QStringLiteral("Programme.kzc"), false);
}

QString programServerRegister()
{
    return filledRegister(QStringLiteral("Programme.kzc"), true);
}

// The window with its start-up's message table and data folder.
struct ProgramWindow
{
    // The window is given launcher by reference and the prompts by pointer, so these members have
    // to outlive it. Being declared before window, they would also be destroyed after it.
    QTemporaryDir data;
    ScriptedPrompts answers;
    NoLauncher launcher;
    std::unique_ptr<mgt::ManagementWindow> window;

    ProgramWindow()
    {
        loadLanguageFileForTests();
        // The message table, the data folder and the prompts are global, and are set before the
        // window is constructed so that it finds them from the start. Code that uses DataPath or
        // msg in a benchmark has to come after this constructor.
        DataPath = data.path() + QLatin1Char('/');
        setPrompts(&answers);
        window = std::make_unique<mgt::ManagementWindow>(launcher);
        // Stops the window's timer, so that its ticks do not fall into the measured stretches.
        window->timer1().stop();
    }
    ~ProgramWindow()
    {
        // The window goes first, while the prompts are still installed; only then is the global
        // pointer cleared, as answers is about to be destroyed.
        window.reset();
        setPrompts(nullptr);
    }
    bool open(const QString &location)
    {
        // The location is queued before the click because the tool asks for its file during the
        // click, and the scripted prompt answers from the queue. The result tells whether the
        // window really holds an open register.
        answers.queueFile(location);
        window->ToolClick(QStringLiteral("ID_Ouvrirbasedegestion"));
        return window->registerOpen();
    }
    // Looks a widget up by its object name and type. The callers use the pointer directly, so the
    // names they pass have to be those of the window.
    template <class T> T *find(const char *name) { return window->findChild<T *>(QString::fromLatin1(name)); }
    // Two creation days: 2,000 quotations.
    void filterTwoDays()
    {
        // Day numbers count from 30 December 1899, so 46001 is 10 December 2025 and 46002 the day
        // after. The whole part of a quotation's key is its day, hence the rows from 46001.000 to
        // 46002.999, n = 1000 to 2999.
        find<QDateEdit>("DTPicker1")->setDate(QDate(1899, 12, 30).addDays(46001));
        find<QDateEdit>("DTPicker3")->setDate(QDate(1899, 12, 30).addDays(46002));
        find<QPushButton>("Command3")->click();
    }
    void chooseSortKeys(const QString &first, const QString &second)
    {
        // Setting an index from code does not emit activated, which Qt keeps for choices of the
        // user. The second box is set first and the signal then sent once by hand, so the handler
        // runs with both keys in place.
        QComboBox *one = find<QComboBox>("Combo1"), *two = find<QComboBox>("Combo6");
        two->setCurrentIndex(two->findText(second));
        one->setCurrentIndex(one->findText(first));
        emit one->activated(one->currentIndex());
    }
};

void openRegister(benchmark::State &state, const QString &location)
{
    ProgramWindow program;
    // The extra work of laying the register out falls into this untimed opening. The register is
    // closed again, so that each iteration starts from a window without one.
    program.open(location); // the first opening lays the register out
    program.window->ToolClick(QStringLiteral("ID_Fermerbase"));
    for (auto _ : state) {
        if (!program.open(location))
            state.SkipWithError("the register did not open");
        // Only the opening is measured; the closing that makes the next one possible is kept out.
        state.PauseTiming();
        program.window->ToolClick(QStringLiteral("ID_Fermerbase"));
        state.ResumeTiming();
    }
}

void applyFilter(benchmark::State &state, const QString &location)
{
    ProgramWindow program;
    if (!program.open(location))
        state.SkipWithError("the register did not open");
    for (auto _ : state)
        program.filterTwoDays();
    // Checked once after the loop, on the seventh statistics text. Everything but digits is
    // removed first, so "2 000" with any separator between the digits compares equal to "2000".
    if (program.window->statisticsTexts().value(6).remove(QRegularExpression(QStringLiteral("\\D"))) != QStringLiteral("2000"))
        state.SkipWithError("the filter did not keep 2,000 quotations");
}

void sortGrouped(benchmark::State &state, const QString &location)
{
    ProgramWindow program;
    if (!program.open(location))
        state.SkipWithError("the register did not open");
    program.filterTwoDays();
    // The entries of the sort boxes are found by their text, so the grouped ones are put together
    // here from the messages the way the boxes show them: the key's name, a blank and the word of
    // message 7732.
    const QString grouped = QLatin1Char(' ') + msg(7732);
    const QString client = msg(5088) + grouped, kind = msg(9642) + grouped;
    int n = 0;
    // The first key alternates between the grouped client (odd n) and message 3634 (even n), so
    // each choice differs from the one before and the grid has to be sorted anew.
    for (auto _ : state)
        program.chooseSortKeys(++n % 2 ? client : msg(3634), kind);
}

void BM_File_OpenRegister(benchmark::State &state) { openRegister(state, programFileRegister()); }
void BM_File_ApplyFilter(benchmark::State &state) { applyFilter(state, programFileRegister()); }
void BM_File_SortGrouped(benchmark::State &state) { sortGrouped(state, programFileRegister()); }
void BM_Server_OpenRegister(benchmark::State &state)
{
    if (!skipWithoutServer(state))
        openRegister(state, programServerRegister());
}
void BM_Server_ApplyFilter(benchmark::State &state)
{
    if (!skipWithoutServer(state))
        applyFilter(state, programServerRegister());
}
void BM_Server_SortGrouped(benchmark::State &state)
{
    if (!skipWithoutServer(state))
        sortGrouped(state, programServerRegister());
}
#endif

// --- Looking after the register ----------------------------------------------------------------
// Backup: a dated copy of the register through the database layer, beside a
// plain file copy of it (the floor, as "cp" makes it). Flush: 10,000 of the
// 20,000 quotations deleted with their versions and statements in one
// transaction, beside the same DELETE statements in plain SQLite.
#ifdef KZ_BENCH_RECORD_DIALOG
void BM_File_Backup(benchmark::State &state)
{
    const QString location = programFileRegister();
    QTemporaryDir folder;
    // The moment given to the backup starts at a fixed date and moves on by one second per
    // iteration, so each dated copy has its own moment.
    QDateTime when(QDate(2026, 1, 1), QTime(8, 0));
    for (auto _ : state) {
        const mgt::BackupOutcome outcome = mgt::backupRegister(location, folder.path(), when, {});
        if (!outcome.done)
            state.SkipWithError("no copy was made");
        state.PauseTiming();
        // Removing the copy is outside the timing and keeps the folder from growing by one
        // register per iteration.
        db::removeDatabase(outcome.target);
        when = when.addSecs(1);
        state.ResumeTiming();
    }
}

void BM_File_CopyFloor(benchmark::State &state)
{
    const QString location = programFileRegister();
    QTemporaryDir folder;
    const QString target = folder.filePath(QStringLiteral("copie.kzc"));
    for (auto _ : state) {
        // QFile::copy refuses to overwrite, so the target has to be gone before each iteration;
        // the removal below sees to that.
        if (!QFile::copy(location, target))
            state.SkipWithError("no copy was made");
        state.PauseTiming();
        QFile::remove(target);
        state.ResumeTiming();
    }
}

// On the server: the register copied as it stands (by the server itself when
// nobody else has it open, else one snapshot of it read and written into a
// new database while its users keep it open),
// beside the server's own copy of an unused database (CREATE DATABASE ...
// TEMPLATE), the floor.
void serverCopy(benchmark::State &state, bool snapshot)
{
    // This register has a name of its own because CREATE DATABASE with a template needs a source
    // without other connections, and plainServer keeps one open on Entreprise.kzc until the
    // process ends.
    const QString location = filledRegister(QStringLiteral("Sauvegarde.kzc"), true);
    const QString target = db::databaseLocation(benchServer(), QStringLiteral("kzbench/Copie.kzc"));
    // A copy left on the server by an earlier run would stand in the way of the first iteration.
    db::removeDatabase(target);
    for (auto _ : state) {
        // The two ways measured: a snapshot, which also works while others have the register open,
        // and the server's own copy of an unused database, which is the floor.
        if (snapshot)
            db::snapshotDatabase(location, target);
        else
            db::copyDatabase(location, target);
        state.PauseTiming();
        db::removeDatabase(target);
        state.ResumeTiming();
    }
}

// The register nobody else has open: the server copies its files itself.
void BM_Server_Backup(benchmark::State &state)
{
    if (!skipWithoutServer(state))
        serverCopy(state, true);
}

// A colleague has the register open meanwhile: its rows are copied from one
// snapshot while the colleague goes on.
void BM_Server_BackupInUse(benchmark::State &state)
{
    if (skipWithoutServer(state))
        return;
    // Held for the whole of serverCopy, so that a connection is open during each copy. It is
    // closed on return, and BM_Server_TemplateFloor then finds the register unused again.
    reg::ManagementRegister colleague(filledRegister(QStringLiteral("Sauvegarde.kzc"), true));
    serverCopy(state, true);
}

void BM_Server_TemplateFloor(benchmark::State &state)
{
    if (!skipWithoutServer(state))
        serverCopy(state, false);
}

// A fresh copy of the register to flush, made outside the timing.
QString freshCopy(const QString &location, QTemporaryDir &folder)
{
    // Every copy takes the same path, the previous one being removed first. The callers have
    // closed it by then, since their connection ends with the iteration.
    const QString copy = folder.filePath(QStringLiteral("Purge.kzc"));
    db::removeDatabase(copy);
    db::copyDatabase(location, copy);
    return copy;
}

std::vector<double> firstHalfKeys()
{
    // The keys that flushQuotations is to keep: quotations 1 to 10,000, keys 46000.001 to
    // 46010.000. The other 10,000 are the ones deleted, which is the count the caller checks. The
    // expression is that of fill.
    std::vector<double> keep;
    for (int n = 1; n <= kQuotations / 2; ++n)
        keep.push_back(46000 + n / 1000.0);
    return keep;
}

void BM_File_Flush(benchmark::State &state)
{
    const QString location = programFileRegister();
    QTemporaryDir folder;
    const std::vector<double> keep = firstHalfKeys();
    for (auto _ : state) {
        state.PauseTiming();
        const QString copy = freshCopy(location, folder);
        state.ResumeTiming();
        // Opening the register counts in the time, as does opening the plain connection in
        // BM_PlainSqlite_Flush, so that the two can be compared.
        reg::ManagementRegister target(copy);
        if (mgt::flushQuotations(target.workspace(), target.database(), keep) != kQuotations / 2)
            state.SkipWithError("not 10,000 quotations flushed");
    }
}

void BM_PlainSqlite_Flush(benchmark::State &state)
{
    const QString location = programFileRegister();
    QTemporaryDir folder;
    for (auto _ : state) {
        state.PauseTiming();
        const QString copy = freshCopy(location, folder);
        state.ResumeTiming();
        plainsqlite::Plain plain(copy, SQLITE_OPEN_READWRITE);
        // The last key to keep is 46010.000 and the next one 46010.001. A limit slightly above the
        // first, printed with seven decimals as 46010.0000001, falls between them, so rounding
        // cannot send quotation 10,000 to the wrong side.
        const double last = 46000 + (kQuotations / 2) / 1000.0 + 0.0000001;
        sqlite3_exec(plain.db, "BEGIN", nullptr, nullptr, nullptr);
        for (const char *sql : {"DELETE FROM VersionTable WHERE \"VS-VirtualNumber\" > %1",
                                "DELETE FROM TrackFollowTable WHERE \"QUO-VirtualNumber\" > %1",
                                "DELETE FROM Quotation WHERE \"QUO-VirtualNumber\" > %1"})
            sqlite3_exec(plain.db, QString::fromLatin1(sql).arg(last, 0, 'f', 7).toUtf8().constData(), nullptr, nullptr,
                         nullptr);
        if (sqlite3_exec(plain.db, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK)
            state.SkipWithError("the plain flush failed");
    }
}

// Export: the grid of the 20,000 quotations written as an .xlsx workbook with
// its print layout (the spreadsheet program not started). Its peer,
// LibreOffice converting the same rows from CSV, is timed apart.
void BM_File_ExportGrid(benchmark::State &state)
{
    ProgramWindow program;
    QTemporaryDir temp;
    TempPath = temp.path() + QLatin1Char('/');
    // Written after the ProgramWindow, whose constructor sets DataPath. The path given for the
    // spreadsheet program does not exist, so the figure holds the writing of the workbook and not
    // the start of another program.
    QFile paths(DataPath + QStringLiteral("KZAPPPaths.INI"));
    if (paths.open(QIODevice::WriteOnly))
        paths.write("MS EXCEL\n/nowhere/excel\n");
    paths.close();
    if (!program.open(programFileRegister()))
        state.SkipWithError("the register did not open");
    for (auto _ : state) {
        // The queued answer carries no file name, and one is queued for each click.
        program.answers.queueFile(std::nullopt);
        program.window->ToolClick(QStringLiteral("ID_ExportXL"));
    }
    // A missing file has size 0 for QFileInfo, so this one test catches both an absent workbook
    // and one too small to hold 20,000 rows.
    if (QFileInfo(TempPath + QStringLiteral("KZTempManage.XLS")).size() < 100000)
        state.SkipWithError("no workbook was written");
}
#endif

// --- KZ6Gest's record dialog, statements and client import ------------------------------------
#ifdef KZ_BENCH_RECORD_DIALOG
constexpr int kStatementRows = 2000;

// A copy of the register laid out as the management program lays it out,
// its shown quotation given 20 versions; made once per location.
QString laidOutRegister(bool onServer)
{
    // Keeps one location for the file and one for the server. The layout is done once per process;
    // later calls return here without opening the register.
    static QHash<bool, QString> made;
    if (made.contains(onServer))
        return made.value(onServer);
    const QString location = filledRegister(QStringLiteral("Gestion.kzc"), onServer);
    reg::ManagementRegister r(location);
    const mgt::ColumnSet defaults =
        mgt::defaultColumnSet({QStringLiteral("Type"), QStringLiteral("Chiffreur"), QStringLiteral("Responsable")});
    mgt::layOutRegister(r.workspace(), r.database(), defaults);
    mgt::addProgramTables(r.workspace(), r.database(), 100);
    // Two columns are added to the default set: "Surface" in position 16 and a formula column in
    // position 17. In spreadsheet letters position 16 is P, so "=P2*2" doubles the value of the
    // first.
    mgt::ColumnSet set = defaults;
    set[15].name = QStringLiteral("Surface");
    set[15].position = 16;
    set[16].name = QStringLiteral("Surface double");
    set[16].position = 17;
    set[16].serieOrFormula = QStringLiteral("=P2*2");
    mgt::saveColumnSet(r.workspace(), r.database(), set);
    // Versions 3 to 20 join the two that fill made, which gives the shown quotation its 20
    // versions.
    for (int v = 3; v <= 20; ++v) {
        reg::VersionInput input;
        input.virtualNumber = kQuotationShown;
        input.versionNumber = v;
        input.price = QStringLiteral("47 900,00");
        input.date = QStringLiteral("16.12.2026");
        input.currency = QStringLiteral("EUR");
        r.recordVersion(input);
    }
    made.insert(onServer, location);
    return location;
}

void managementDialogOpen(benchmark::State &state, const QString &location)
{
    // Not used by name below: it is kept alive because its constructor sets up the message table,
    // the data folder and the prompts that the dialog works with.
    ProgramWindow program; // the message table and the data folder of the program
    reg::ManagementRegister opened(location);
    const QStringList labels = {QStringLiteral("Chiffreur"), QStringLiteral("Responsable"), QStringLiteral("Type")};
    for (auto _ : state) {
        // The dialog is made anew each time on a register opened once before the loop, so the
        // opening of the register stays out of the figure.
        mgt::RecordDialog dialog(opened, kQuotationShown, labels, true);
        dialog.show();
        QApplication::processEvents();
        dialog.close();
    }
}

// The 2,000 quotations of two creation days, each with a typed value.
QList<mgt::StatementRequest> statementRequests()
{
    QList<mgt::StatementRequest> requests;
    // The range is that of the filter: n = 1000 to 2999, keys 46001.000 to 46002.999. Each request
    // carries its n as the value given under 17, so the rows differ from one another.
    for (int n = 1000; n < 1000 + kStatementRows; ++n)
        requests << mgt::StatementRequest{46000 + n / 1000.0, {{17, double(n)}}};
    return requests;
}

void statements(benchmark::State &state, const QString &location)
{
    reg::ManagementRegister opened(location);
    const QList<mgt::StatementRequest> requests = statementRequests();
    // Counted in days like the keys. Each iteration adds 0.01, a little over 14 minutes, so every
    // statement has its own moment, the first being 46100.01. The statements stay in the register,
    // whose table grows with each iteration.
    double moment = 46100;
    for (auto _ : state) {
        const mgt::StatementRecording done = mgt::recordStatements(opened.workspace(), opened.database(), requests,
                                                                   QStringLiteral("Relevé"), moment += 0.01);
        if (done.recorded != kStatementRows)
            state.SkipWithError("not 2,000 statements");
    }
}

// 5,000 clients under the nine headings of the import, as a workbook.
QString clientWorkbook()
{
    // Written once per process into a folder that lives until its end; the import and the floors
    // that read a workbook are thus given the same file.
    static QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("clients.xlsx"));
    if (QFile::exists(path))
        return path;
    office::SpreadsheetDocument document;
    office::Sheet sheet;
    sheet.name = QStringLiteral("Clients");
    // Appends a text cell. Rows and columns count from 1, as in the cell references of a workbook.
    const auto put = [&sheet](int row, int column, const QString &text) {
        office::Cell cell;
        cell.row = row;
        cell.column = column;
        cell.kind = office::CellKind::Text;
        cell.text = text;
        sheet.cells.push_back(cell);
    };
    // The headings are messages of the loaded language table, looked up by number. This is why
    // importClients makes its ProgramWindow, which loads that table, before it asks for the
    // workbook.
    constexpr int kHeadings[9] = {7303, 2415, 864, 1589, 6713, 4971, 6259, 2778, 2332};
    for (int c = 0; c < 9; ++c)
        put(1, c + 1, msg(kHeadings[c]));
    for (int n = 0; n < kClients; ++n) {
        // Row 1 holds the headings, so client n stands in row n + 2 and the sheet has 5,001 rows,
        // the number BM_PlainSqlite_PlainReadAndImportClients checks.
        const int row = n + 2;
        put(row, 1, QStringLiteral("I%1").arg(n, 5, 10, QLatin1Char('0')));
        put(row, 2, QStringLiteral("Importé %1").arg(n));
        put(row, 3, QStringLiteral("%1 rue Basse").arg(n));
        put(row, 4, QStringLiteral("69003"));
        put(row, 5, QStringLiteral("Lyon"));
        put(row, 6, QStringLiteral("Madame Cliente%1").arg(n));
        put(row, 7, QStringLiteral("04 78 00 %1").arg(n % 100, 2, 10, QLatin1Char('0')));
        // The eighth column stays empty on purpose of the test in BM_ReadClientWorkbook: with
        // eight filled cells a row it asks for at least 40,000 cells, whether or not empty ones
        // are returned.
        put(row, 8, QString());
        put(row, 9, QStringLiteral("client%1@example.org").arg(n));
    }
    document.sheets.push_back(sheet);
    office::writeXlsx(document, path);
    return path;
}

void importClients(benchmark::State &state, const QString &location)
{
    ProgramWindow program;
    const QString workbook = clientWorkbook();
    if (!program.open(location))
        state.SkipWithError("the register did not open");
    program.window->tabs().setCurrentIndex(1); // the clients' page, where the import is offered
    for (auto _ : state) {
        // Both answers are queued before the click, as the tool runs through its prompts during
        // it: first the workbook to read, then a Yes to its question.
        program.answers.queueFile(workbook);
        program.answers.queueAnswer(MessageAnswer::Yes);
        program.window->ToolClick(QStringLiteral("ID_ImportXL"));
    }
    // The first import adds the 5,000 clients, the others update them.
    const QString told = program.answers.messageTexts().value(program.answers.messageTexts().size() - 1);
    // Only the last message is examined, after the loop. It has to name 5000 followed by a blank,
    // and more than two line breaks in it count as a failure.
    if (!told.contains(QStringLiteral("5000 ")) || told.count(QLatin1Char('\n')) > 2)
        state.SkipWithError(("not 5,000 clients imported: " + told).toUtf8().constData());
}

void BM_File_ManagementDialogOpen(benchmark::State &state) { managementDialogOpen(state, laidOutRegister(false)); }
void BM_Server_ManagementDialogOpen(benchmark::State &state)
{
    if (!skipWithoutServer(state))
        managementDialogOpen(state, laidOutRegister(true));
}
void BM_File_Statements(benchmark::State &state) { statements(state, laidOutRegister(false)); }
void BM_Server_Statements(benchmark::State &state)
{
    if (!skipWithoutServer(state))
        statements(state, laidOutRegister(true));
}
void BM_File_ImportClients(benchmark::State &state) { importClients(state, laidOutRegister(false)); }
void BM_Server_ImportClients(benchmark::State &state)
{
    if (!skipWithoutServer(state))
        importClients(state, laidOutRegister(true));
}

// The floor: the same statement rows copied from their quotations, and the
// same client rows written (updated, else added), in one transaction.
void BM_PlainSqlite_Statements(benchmark::State &state)
{
    // Works on the very register that BM_File_Statements writes to, so both insert into a table
    // with the same columns.
    plainsqlite::Plain plain(laidOutRegister(false), SQLITE_OPEN_READWRITE);
    // The quotation's own field names, in their order.
    QStringList fields;
    {
        sqlite3_stmt *columns = nullptr;
        // LIMIT 0 fetches no rows; the statement is prepared only for its column names. They are
        // taken up to kStatementQuotationFields and put in double quotes, because they contain
        // hyphens.
        sqlite3_prepare_v2(plain.db, "SELECT * FROM Quotation LIMIT 0", -1, &columns, nullptr);
        for (int i = 0; i < sqlite3_column_count(columns) && i < mgt::kStatementQuotationFields; ++i)
            fields << QStringLiteral("\"%1\"").arg(QString::fromUtf8(sqlite3_column_name(columns, i)));
        sqlite3_finalize(columns);
    }
    // The field list stands twice in the text, for the target and for the SELECT, and one call of
    // arg fills both places. The three question marks left are the moment, the statement's number
    // and the quotation's key, in that order.
    const QByteArray sql = QStringLiteral("INSERT INTO TrackFollowTable (%1, RecordingDate, StatementName, StatementNumber) "
                                          "SELECT %1, ?, 'Relevé', ? FROM Quotation WHERE \"QUO-VirtualNumber\" = ?")
                               .arg(fields.join(QStringLiteral(", ")))
                               .toUtf8();
    // Static because the benchmark library calls this function several times to settle the number
    // of iterations; each call then goes on with numbers that are still free. The date below is
    // derived from the number and so differs as well.
    static int number = 1000000; // beyond those the program's statements take, across the runs
    for (auto _ : state) {
        ++number;
        sqlite3_exec(plain.db, "BEGIN", nullptr, nullptr, nullptr);
        sqlite3_stmt *insert = nullptr;
        sqlite3_prepare_v2(plain.db, sql.constData(), -1, &insert, nullptr);
        for (int n = 1000; n < 1000 + kStatementRows; ++n) {
            sqlite3_bind_double(insert, 1, 46200 + number / 100.0);
            sqlite3_bind_int(insert, 2, number);
            sqlite3_bind_double(insert, 3, 46000 + n / 1000.0);
            if (sqlite3_step(insert) != SQLITE_DONE)
                state.SkipWithError(sqlite3_errmsg(plain.db));
            sqlite3_reset(insert);
        }
        sqlite3_finalize(insert);
        sqlite3_exec(plain.db, "COMMIT", nullptr, nullptr, nullptr);
    }
}

// The values the floors write for client n: company, address, contact,
// telephone, telefax, e-mail, number.
std::array<QByteArray, 7> plainClientValues(int n)
{
    // The number comes last because it is the WHERE value of the UPDATE; the INSERT statements
    // list their columns in the same order. One array thus serves both without being rearranged.
    return {QStringLiteral("Importé %1").arg(n).toUtf8(),
            QStringLiteral("%1 rue Basse | 69003 | Lyon").arg(n).toUtf8(),
            QStringLiteral("Madame Cliente%1").arg(n).toUtf8(),
            QStringLiteral("04 78 00 %1").arg(n % 100, 2, 10, QLatin1Char('0')).toUtf8(),
            QByteArray(),
            QStringLiteral("client%1@example.org").arg(n).toUtf8(),
            QStringLiteral("P%1").arg(n, 5, 10, QLatin1Char('0')).toUtf8()};
}

// The client rows written (updated, else added) in one transaction.
void writePlainClients(sqlite3 *db, const std::vector<std::array<QByteArray, 7>> &clients)
{
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt *update = nullptr, *insert = nullptr;
    sqlite3_prepare_v2(db,
                       "UPDATE Client SET \"CLI-Company\" = ?, \"CLI-Address\" = ?, \"CLI-ContactName\" = ?, "
                       "\"CLI-Telephone\" = ?, \"CLI-TeleFax\" = ?, \"CLI-Email\" = ? WHERE \"CLI-Number\" = ?",
                       -1, &update, nullptr);
    sqlite3_prepare_v2(db,
                       "INSERT INTO Client (\"CLI-Company\", \"CLI-Address\", \"CLI-ContactName\", \"CLI-Telephone\", "
                       "\"CLI-TeleFax\", \"CLI-Email\", \"CLI-Number\") VALUES (?, ?, ?, ?, ?, ?, ?)",
                       -1, &insert, nullptr);
    // Every client is first tried as an update, and the insert runs only when no row was changed.
    // With new numbers the first round therefore runs 10,000 statements and the later ones 5,000.
    for (const std::array<QByteArray, 7> &values : clients)
        for (sqlite3_stmt *statement : {update, insert}) {
            for (int i = 0; i < 7; ++i)
                sqlite3_bind_text(statement, i + 1, values[i].constData(), int(values[i].size()), SQLITE_TRANSIENT);
            sqlite3_step(statement);
            sqlite3_reset(statement);
            // sqlite3_changes speaks of the last statement completed, so it has to be asked before
            // the insert runs. A client already present leaves the inner loop here and is not
            // added twice.
            if (statement == update && sqlite3_changes(db) > 0)
                break;
        }
    sqlite3_finalize(update);
    sqlite3_finalize(insert);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
}

void BM_PlainSqlite_ImportClients(benchmark::State &state)
{
    plainsqlite::Plain plain(laidOutRegister(false), SQLITE_OPEN_READWRITE);
    // The values are prepared before the loop, so this floor measures the writing alone, without
    // any reading of a workbook.
    std::vector<std::array<QByteArray, 7>> clients;
    for (int n = 0; n < kClients; ++n)
        clients.push_back(plainClientValues(n));
    for (auto _ : state)
        writePlainClients(plain.db, clients);
}

// The import's first step alone: the workbook's first sheet read.
void BM_ReadClientWorkbook(benchmark::State &state)
{
    const QString workbook = clientWorkbook();
    for (auto _ : state) {
        office::Sheet sheet;
        // The sheet is a fresh object each time, so its cells are allocated anew as in an import.
        // The lower bound on the cells is eight per client, 40,000 in all.
        if (!office::readFirstSheetValues(workbook, &sheet).ok() || sheet.cells.size() < size_t(8 * kClients))
            state.SkipWithError("the workbook was not read");
    }
}

// The second floor: the same workbook the import reads, read as the import
// reads it (its first sheet's values), and its rows written by plain SQLite
// as above.
void BM_PlainSqlite_ReadAndImportClients(benchmark::State &state)
{
    plainsqlite::Plain plain(laidOutRegister(false), SQLITE_OPEN_READWRITE);
    const QString workbook = clientWorkbook();
    for (auto _ : state) {
        office::Sheet sheet;
        if (!office::readFirstSheetValues(workbook, &sheet).ok())
            state.SkipWithError("the workbook was not read");
        // The sheet comes as a plain list of cells, gathered here by row number. Row 1 is left out
        // as the headings, and a cell that is absent leaves an empty text in its place.
        std::map<int, std::array<QString, 9>> rows;
        for (const office::Cell &cell : sheet.cells)
            if (cell.row >= 2 && cell.column >= 1 && cell.column <= 9)
                rows[cell.row][size_t(cell.column - 1)] = cell.text;
        std::vector<std::array<QByteArray, 7>> clients;
        clients.reserve(rows.size());
        // Puts the nine workbook columns into the order of the statements: street, post code and
        // town are joined as in "0 rue Basse | 69003 | Lyon", and the number moves from first to
        // last.
        for (const auto &[row, cells] : rows)
            clients.push_back({cells[1].toUtf8(), (cells[2] + QStringLiteral(" | ") + cells[3] + QStringLiteral(" | ") + cells[4]).toUtf8(),
                               cells[5].toUtf8(), cells[6].toUtf8(), cells[7].toUtf8(), cells[8].toUtf8(), cells[0].toUtf8()});
        writePlainClients(plain.db, clients);
    }
}

// The third floor, what a plain program pays to import the workbook: its
// shared strings and first sheet inflated by libzip and read by libxml2's
// SAX parser (which checks them well-formed as it reads), the rows written
// by plain SQLite as above.
struct PlainWorkbookReading
{
    // Filled by the first pass and read by the second: a cell of the sheet holds only an index
    // into this list, so the shared strings have to be parsed before the sheet, into the same
    // object.
    std::vector<QByteArray> strings;                 // the shared strings
    std::vector<std::pair<int, std::array<QByteArray, 9>>> rows; // columns A to I of each row
    // The parser may deliver one text in several pieces, so they are appended here until the
    // closing tag. The opening tag of an item or a cell empties it.
    QByteArray text;                                  // of the item or value being read
    bool inText = false, inValue = false, sharedCell = false;
    // The phonetic count is above zero inside a phonetic run, whose text does not belong to the
    // string. The row and column are those of the cell being read.
    int phonetic = 0, row = 0, column = 0;
};

// Inflates an entry whole into memory, using the size the archive states. An entry that is missing
// or cannot be read gives an empty array, which plainSax then refuses because it is no well-formed
// document.
QByteArray plainZipEntry(zip_t *zip, const char *name)
{
    zip_stat_t stat;
    zip_file_t *file = zip_stat(zip, name, 0, &stat) == 0 ? zip_fopen(zip, name, 0) : nullptr;
    if (!file)
        return {};
    QByteArray bytes(qsizetype(stat.size), Qt::Uninitialized);
    const zip_int64_t read = zip_fread(file, bytes.data(), stat.size);
    zip_fclose(file);
    bytes.resize(read < 0 ? 0 : qsizetype(read));
    return bytes;
}

// libxml2 hands over five pointers per attribute: local name, prefix, namespace, start of the
// value and its end. The value is not zero-terminated, so the result has to be used together with
// plainAttributeLength. Returns null when there is no such attribute.
const char *plainAttribute(const xmlChar **attributes, int count, const char *local)
{
    for (int i = 0; i < count; ++i)
        if (std::strcmp(reinterpret_cast<const char *>(attributes[5 * i]), local) == 0)
            return reinterpret_cast<const char *>(attributes[5 * i + 3]); // up to attributes[5 * i + 4]
    return nullptr;
}

// The length is the distance between the fourth and fifth pointers of the attribute; 0 stands for
// an absent attribute as well as for an empty one.
int plainAttributeLength(const xmlChar **attributes, int count, const char *local)
{
    for (int i = 0; i < count; ++i)
        if (std::strcmp(reinterpret_cast<const char *>(attributes[5 * i]), local) == 0)
            return int(attributes[5 * i + 4] - attributes[5 * i + 3]);
    return 0;
}

// Parses one of the workbook's two parts, the sheet or the shared strings, with callbacks chosen
// by the flag. The callbacks capture nothing, so that they convert to C function pointers, and
// reach their state through the context pointer. Returns true when the document was parsed without
// error.
bool plainSax(const QByteArray &bytes, PlainWorkbookReading &reading, bool sheet)
{
    xmlSAXHandler handler{};
    // This mark tells libxml2 that the handler uses the SAX2 callbacks; without it startElementNs
    // and endElementNs would not be called.
    handler.initialized = XML_SAX2_MAGIC;
    handler.characters = [](void *context, const xmlChar *text, int length) {
        auto &r = *static_cast<PlainWorkbookReading *>(context);
        // Text outside the elements of interest, such as blanks between tags, is dropped here.
        if (r.inText || r.inValue)
            r.text.append(reinterpret_cast<const char *>(text), length);
    };
    if (sheet) {
        handler.startElementNs = [](void *context, const xmlChar *local, const xmlChar *, const xmlChar *, int, const xmlChar **,
                                    int count, int, const xmlChar **attributes) {
            auto &r = *static_cast<PlainWorkbookReading *>(context);
            const char *name = reinterpret_cast<const char *>(local);
            if (std::strcmp(name, "c") == 0) {
                const char *reference = plainAttribute(attributes, count, "r");
                const int length = plainAttributeLength(attributes, count, "r");
                // Splits the reference into its letters, read as a number in base 26 with A as 1,
                // and its digits. "C12" gives column 3 and row 12; "AB7" gives column 1 * 26 + 2 =
                // 28 and row 7.
                int at = 0, column = 0, row = 0;
                for (; at < length && reference[at] >= 'A' && reference[at] <= 'Z'; ++at)
                    column = column * 26 + (reference[at] - 'A' + 1);
                for (; at < length; ++at)
                    row = row * 10 + (reference[at] - '0');
                r.row = row;
                r.column = column;
                const char *type = plainAttribute(attributes, count, "t");
                // Type "s" alone marks an index into the shared strings. The length is compared
                // too, since other types such as "str" also begin with an s but carry their text
                // directly.
                r.sharedCell = type && plainAttributeLength(attributes, count, "t") == 1 && type[0] == 's';
                r.text.resize(0);
            } else if (std::strcmp(name, "v") == 0 || std::strcmp(name, "t") == 0) {
                // A value stands in a v element, while a text written directly in the cell stands
                // in a t element; both are collected in the same way.
                r.inValue = true;
            }
        };
        handler.endElementNs = [](void *context, const xmlChar *local, const xmlChar *, const xmlChar *) {
            auto &r = *static_cast<PlainWorkbookReading *>(context);
            const char *name = reinterpret_cast<const char *>(local);
            if (std::strcmp(name, "v") == 0 || std::strcmp(name, "t") == 0) {
                r.inValue = false;
            } else if (std::strcmp(name, "c") == 0 && r.column >= 1 && r.column <= 9) {
                // A new row is started when the row number differs from that of the last one. This
                // relies on the cells of a row following one another in the sheet, as they do in
                // the format.
                if (r.rows.empty() || r.rows.back().first != r.row)
                    r.rows.emplace_back(r.row, std::array<QByteArray, 9>());
                // For a shared cell the collected text is the index in digits: "12" takes the
                // thirteenth string. An index beyond the list gives an empty text.
                const size_t index = r.sharedCell ? size_t(r.text.toULongLong()) : 0;
                r.rows.back().second[size_t(r.column - 1)] =
                    r.sharedCell ? (index < r.strings.size() ? r.strings[index] : QByteArray()) : r.text;
            }
        };
    } else {
        // One item may consist of several formatted runs, each with its own t element. The text is
        // emptied only at the start of the item, so the runs are joined, and texts within phonetic
        // runs are passed over.
        handler.startElementNs = [](void *context, const xmlChar *local, const xmlChar *, const xmlChar *, int, const xmlChar **,
                                    int, int, const xmlChar **) {
            auto &r = *static_cast<PlainWorkbookReading *>(context);
            const char *name = reinterpret_cast<const char *>(local);
            if (std::strcmp(name, "si") == 0)
                r.text.resize(0);
            else if (std::strcmp(name, "rPh") == 0)
                ++r.phonetic;
            else if (std::strcmp(name, "t") == 0)
                r.inText = r.phonetic == 0;
        };
        handler.endElementNs = [](void *context, const xmlChar *local, const xmlChar *, const xmlChar *) {
            auto &r = *static_cast<PlainWorkbookReading *>(context);
            const char *name = reinterpret_cast<const char *>(local);
            if (std::strcmp(name, "t") == 0)
                r.inText = false;
            else if (std::strcmp(name, "rPh") == 0)
                --r.phonetic;
            else if (std::strcmp(name, "si") == 0)
                r.strings.push_back(r.text);
        };
    }
    return xmlSAXUserParseMemory(&handler, &reading, bytes.constData(), int(bytes.size())) == 0;
}

void BM_PlainSqlite_PlainReadAndImportClients(benchmark::State &state)
{
    plainsqlite::Plain plain(laidOutRegister(false), SQLITE_OPEN_READWRITE);
    const QByteArray workbook = QFile::encodeName(clientWorkbook());
    for (auto _ : state) {
        // The archive is opened, inflated and parsed within the loop, as an import does it each
        // time.
        int error = 0;
        zip_t *zip = zip_open(workbook.constData(), ZIP_RDONLY, &error);
        if (!zip) {
            state.SkipWithError("the workbook did not open");
            break;
        }
        PlainWorkbookReading reading;
        // The order of the two calls is needed: the sheet's cells look their texts up in the
        // strings of the first. If the first fails, the second is not made.
        const bool read = plainSax(plainZipEntry(zip, "xl/sharedStrings.xml"), reading, false)
            && plainSax(plainZipEntry(zip, "xl/worksheets/sheet1.xml"), reading, true);
        zip_close(zip);
        // The headings count as a row here, hence 5,001; they are left out below by the test on
        // the row number.
        if (!read || reading.rows.size() != size_t(kClients + 1)) {
            state.SkipWithError("the workbook was not read");
            break;
        }
        std::vector<std::array<QByteArray, 7>> clients;
        clients.reserve(reading.rows.size());
        for (const auto &[row, cells] : reading.rows)
            if (row >= 2)
                clients.push_back({cells[1], cells[2] + " | " + cells[3] + " | " + cells[4], cells[5], cells[6], cells[7],
                                   cells[8], cells[0]});
        writePlainClients(plain.db, clients);
    }
}
#endif

// The query of the filter of two creation days, with its four joined texts.
constexpr char kQuotationQuerySql[] =
    "SELECT q.\"QUO-ClientNumber\", q.\"QUO-QuotationNumber\", q.\"QUO-EstimatedPrice\", q.\"QUO-DelayedDate\", "
    "p.\"ProjectKindString\", q.\"QUO-Title\", q.\"QUO-StoredState\", q.\"QUO-VirtualNumber\", q.\"QUO-LastCurrency\", "
    "q.\"QUO-LastResult\", q.\"QUO-LastAmount\", c.\"CLI-Company\", w.\"WhoQuoteString\", m.\"WhoManageString\" "
    "FROM Quotation q LEFT JOIN Client c ON c.\"CLI-Number\" = q.\"QUO-ClientNumber\" "
    "LEFT JOIN ProjectKindTable p ON p.\"ProjectKindNumber\" = q.\"QUO-ProjectKindNumber\" "
    "LEFT JOIN WhoQuoteTable w ON w.\"WhoQuoteNumber\" = q.\"QUO-LastQuoteNumber\" "
    "LEFT JOIN WhoManageTable m ON m.\"WhoManageNumber\" = q.\"QUO-LastManageNumber\" "
    "WHERE q.\"QUO-VirtualNumber\" <> 0 AND q.\"QUO-VirtualNumber\" >= 46001 AND q.\"QUO-VirtualNumber\" < 46003 "
    "AND q.\"QUO-DelayedDate\" >= 34700 AND q.\"QUO-DelayedDate\" < 47849 ORDER BY q.\"QUO-VirtualNumber\"";

void BM_PlainSqlite_QuotationQuery(benchmark::State &state)
{
    // The row count is checked in each iteration: the condition on the key, from 46001 up to but
    // not including 46003, has to give the 2,000 quotations the program's filter keeps.
    plainsqlite::Plain plain(fileRegister());
    for (auto _ : state)
        if (plain.rows(kQuotationQuerySql) != 2000)
            state.SkipWithError("not 2,000 rows");
}

// --- Plain SQLite on the same file ------------------------------------------------------------

void BM_PlainSqlite_ProposeNumber(benchmark::State &state)
{
    // Reads the number of every quotation and proposes none, so it shows the cost of the reading
    // alone.
    plainsqlite::Plain plain(fileRegister());
    for (auto _ : state)
        benchmark::DoNotOptimize(plain.rows("SELECT \"QUO-QuotationNumber\" FROM Quotation"));
}

void BM_PlainSqlite_ClientList(benchmark::State &state)
{
    plainsqlite::Plain plain(fileRegister());
    for (auto _ : state)
        benchmark::DoNotOptimize(plain.rows("SELECT \"CLI-Number\", \"CLI-Company\", \"CLI-Address\", \"CLI-ContactName\", "
                                            "\"CLI-Telephone\", \"CLI-TeleFax\", \"CLI-Email\" FROM Client WHERE \"CLI-Number\" <> '' "
                                            "ORDER BY \"CLI-Company\", \"CLI-Number\""));
}

void BM_PlainSqlite_RecordVersion(benchmark::State &state)
{
    plainsqlite::Plain plain(fileRegister(), SQLITE_OPEN_READWRITE);
    int n = 0;
    for (auto _ : state) {
        // The same sequence of keys and versions as in recordVersion, written as text with six
        // decimals: the first key is "46000.001000".
        const QByteArray key = QByteArray::number(46000 + (1 + n / 600) / 1000.0, 'f', 6);
        const QByteArray version = QByteArray::number(3 + n % 600);
        plain.rows("BEGIN");
        // As the first write it takes SQLite's write lock, so the statements that follow cannot be
        // overtaken by another writer before the COMMIT.
        plain.rows("UPDATE RecordingLock SET Recordings = Recordings + 1");
        plain.rows("SELECT * FROM Quotation WHERE \"QUO-VirtualNumber\" = ?", {key});
        // Deleting before inserting makes a version that is already there, from an earlier call
        // for instance, be replaced and not doubled.
        plain.rows("DELETE FROM VersionTable WHERE \"VS-VirtualNumber\" = ? AND \"VS-VersionNumber\" = ?", {key, version});
        plain.rows("INSERT INTO VersionTable (\"VS-VirtualNumber\", \"VS-VersionNumber\", \"VS-StdPrice\") VALUES (?, ?, 47900)",
                   {key, version});
        plain.rows("UPDATE Quotation SET \"QUO-StoredState\" = ?, \"QUO-LastAmount\" = 47900 WHERE \"QUO-VirtualNumber\" = ?",
                   {version, key});
        plain.rows("COMMIT");
        ++n;
    }
}

// The same row update: a connection opened, the row's state read and its
// amount and currency written in one transaction.
void BM_PlainSqlite_RecordEstimate(benchmark::State &state)
{
    const QByteArray key = QByteArray::number(kQuotationShown, 'f', 6);
    int n = 0;
    for (auto _ : state) {
        plainsqlite::Plain plain(fileRegister(), SQLITE_OPEN_READWRITE);
        // Lets SQLite wait up to ten seconds for a lock held by another connection before it gives
        // up.
        sqlite3_busy_timeout(plain.db, 10000);
        // IMMEDIATE takes the write lock at the start, so the state read next cannot be changed by
        // another writer before the update.
        plain.rows("BEGIN IMMEDIATE");
        plain.rows("SELECT \"QUO-StoredState\" FROM Quotation WHERE \"QUO-VirtualNumber\" = ?", {key});
        plain.rows("UPDATE Quotation SET \"QUO-LastAmount\" = ?, \"QUO-Currency\" = 'EUR' WHERE \"QUO-VirtualNumber\" = ?",
                   {QByteArray::number(12480 + ++n), key});
        plain.rows("COMMIT");
    }
}

// --- Plain libpq on the same server database ----------------------------------------------------

PGconn *plainServer()
{
    // Connects at the first call and keeps the connection for the rest of the process, so the
    // queries through plainQuery do not include connecting. The register is filled first, since
    // the database has to exist by then. Callers check for a server beforehand.
    static PGconn *conn = [] {
        serverRegister();
        const QByteArray server = benchServer().toUtf8(), database = QByteArrayLiteral("kzbench/Entreprise.kzc");
        // dbname is given twice on purpose. With the last argument of PQconnectdbParams set to 1,
        // the first may be a whole connection string and is expanded into host, user and so on;
        // the second then replaces only the name of the database.
        const char *keywords[] = {"dbname", "dbname", nullptr};
        const char *values[] = {server.constData(), database.constData(), nullptr};
        return PQconnectdbParams(keywords, values, 1);
    }();
    return conn;
}

void plainQuery(benchmark::State &state, const char *sql)
{
    PGresult *result = PQexec(plainServer(), sql);
    if (PQresultStatus(result) != PGRES_TUPLES_OK && PQresultStatus(result) != PGRES_COMMAND_OK)
        state.SkipWithError(PQresultErrorMessage(result));
    // Each value is fetched, as a program using the rows would do. A command that returns no rows
    // has no tuples, and the loop is passed over.
    for (int r = 0; r < PQntuples(result); ++r)
        for (int c = 0; c < PQnfields(result); ++c)
            benchmark::DoNotOptimize(PQgetvalue(result, r, c));
    PQclear(result);
}

void BM_PlainLibpq_ProposeNumber(benchmark::State &state)
{
    if (skipWithoutServer(state))
        return;
    // On the server the names are stored in lower case. Being quoted for their hyphens, they are
    // compared exactly, so they have to be written in lower case here.
    for (auto _ : state)
        plainQuery(state, "SELECT \"quo-quotationnumber\" FROM quotation");
}

void BM_PlainLibpq_ClientList(benchmark::State &state)
{
    if (skipWithoutServer(state))
        return;
    for (auto _ : state)
        plainQuery(state, "SELECT \"cli-number\", \"cli-company\", \"cli-address\", \"cli-contactname\", \"cli-telephone\", "
                          "\"cli-telefax\", \"cli-email\" FROM client WHERE \"cli-number\" <> '' ORDER BY \"cli-company\", \"cli-number\"");
}

void BM_PlainLibpq_RecordVersion(benchmark::State &state)
{
    if (skipWithoutServer(state))
        return;
    int n = 0;
    for (auto _ : state) {
        const QByteArray key = QByteArray::number(46000 + (1 + n / 600) / 1000.0, 'f', 6);
        const QByteArray version = QByteArray::number(3 + n % 600);
        // All statements of the round see one snapshot of the data. Each goes to the server in a
        // round trip of its own, seven in all for one version.
        plainQuery(state, "BEGIN ISOLATION LEVEL REPEATABLE READ");
        plainQuery(state, "UPDATE recordinglock SET recordings = recordings + 1");
        plainQuery(state, QByteArray("SELECT * FROM quotation WHERE \"quo-virtualnumber\" = " + key).constData());
        // Key and version are numbers formatted just above, so they can be joined into the SQL
        // text without quoting.
        plainQuery(state, QByteArray("DELETE FROM versiontable WHERE \"vs-virtualnumber\" = " + key + " AND \"vs-versionnumber\" = " + version)
                              .constData());
        plainQuery(state, QByteArray("INSERT INTO versiontable (\"vs-virtualnumber\", \"vs-versionnumber\", \"vs-stdprice\") VALUES (" + key +
                                     ", " + version + ", 47900)")
                              .constData());
        plainQuery(state, QByteArray("UPDATE quotation SET \"quo-storedstate\" = " + version +
                                     ", \"quo-lastamount\" = 47900 WHERE \"quo-virtualnumber\" = " + key)
                              .constData());
        plainQuery(state, "COMMIT");
        ++n;
    }
}

void BM_PlainLibpq_RecordEstimate(benchmark::State &state)
{
    if (skipWithoutServer(state))
        return;
    plainServer(); // the register filled
    const QByteArray server = benchServer().toUtf8(), database = QByteArrayLiteral("kzbench/Entreprise.kzc");
    const QByteArray key = QByteArray::number(kQuotationShown, 'f', 6);
    int n = 0;
    // Connecting and disconnecting are part of each iteration, as recordEstimate opens its
    // register anew each time.
    for (auto _ : state) {
        const char *keywords[] = {"dbname", "dbname", nullptr};
        const char *values[] = {server.constData(), database.constData(), nullptr};
        PGconn *conn = PQconnectdbParams(keywords, values, 1);
        // The list is built once per iteration, before its first statement runs, so the amount is
        // raised by one per round and not per statement.
        for (const QByteArray &sql :
             {QByteArray("BEGIN"), QByteArray("SELECT \"quo-storedstate\" FROM quotation WHERE \"quo-virtualnumber\" = " + key),
              QByteArray("UPDATE quotation SET \"quo-lastamount\" = " + QByteArray::number(12480 + ++n)
                         + ", \"quo-currency\" = 'EUR' WHERE \"quo-virtualnumber\" = " + key),
              QByteArray("COMMIT")}) {
            PGresult *result = PQexec(conn, sql.constData());
            if (PQresultStatus(result) != PGRES_TUPLES_OK && PQresultStatus(result) != PGRES_COMMAND_OK)
                state.SkipWithError(PQresultErrorMessage(result));
            PQclear(result);
        }
        PQfinish(conn);
    }
}

#ifdef KZ_BENCH_RECORD_DIALOG
// The floor on the server: the rows of BM_PlainSqlite_Statements and
// BM_PlainSqlite_ImportClients written by plain libpq statements, one round
// trip a row, in one transaction, on the management program's register.
struct PlainGestion
{
    // Owned by this object: opened in the constructor and closed in the destructor, so each
    // benchmark gets a connection of its own and frees it on return.
    PGconn *conn = nullptr;
    PlainGestion()
    {
        // Called for its effect: it makes and lays out the register Gestion.kzc if need be. The
        // database name below has to match the one it uses on the server.
        laidOutRegister(true);
        const QByteArray server = benchServer().toUtf8();
        const char *keywords[] = {"dbname", "dbname", nullptr};
        const char *values[] = {server.constData(), "kzbench/Gestion.kzc", nullptr};
        conn = PQconnectdbParams(keywords, values, 1);
    }
    ~PlainGestion() { PQfinish(conn); }
    // Runs `sql`; returns the rows it changed, -1 on failure.
    int run(benchmark::State &state, const char *sql, int count = 0, const char *const *values = nullptr)
    {
        // The values go as texts and without types, so the server derives the types from the
        // statement. This is why the SELECT of BM_PlainLibpq_Statements casts its parameters.
        PGresult *result = PQexecParams(conn, sql, count, nullptr, values, nullptr, nullptr, 0);
        const bool ok = PQresultStatus(result) == PGRES_TUPLES_OK || PQresultStatus(result) == PGRES_COMMAND_OK;
        if (!ok)
            state.SkipWithError(PQresultErrorMessage(result));
        // For BEGIN and COMMIT the count is an empty text, which atoi turns into 0. A failure
        // gives -1, so a caller that asks for 0 rows changed does not take an error for a missing
        // row.
        const int changed = ok ? atoi(PQcmdTuples(result)) : -1;
        PQclear(result);
        return changed;
    }
};

void BM_PlainLibpq_Statements(benchmark::State &state)
{
    if (skipWithoutServer(state))
        return;
    PlainGestion plain;
    QStringList fields;
    {
        // Asks for no rows, only for the names. The server's table has a column kz_rowid, which is
        // left out of the copied fields; the limit is therefore set on the names collected and not
        // on the column's position.
        PGresult *columns = PQexec(plain.conn, "SELECT * FROM quotation LIMIT 0");
        for (int i = 0; i < PQnfields(columns) && fields.size() < mgt::kStatementQuotationFields; ++i)
            if (QByteArray(PQfname(columns, i)) != "kz_rowid")
                fields << QStringLiteral("\"%1\"").arg(QString::fromUtf8(PQfname(columns, i)));
        PQclear(columns);
    }
    // arg fills only %1, in both places; $1 to $3 are left for PostgreSQL. They stand for the
    // moment, the statement's number and the quotation's key.
    const QByteArray sql = QStringLiteral("INSERT INTO trackfollowtable (%1, recordingdate, statementname, statementnumber) "
                                          "SELECT %1, $1::float8, 'Relevé', $2::int FROM quotation WHERE \"quo-virtualnumber\" = $3::float8")
                               .arg(fields.join(QStringLiteral(", ")))
                               .toUtf8();
    // Goes on across calls of this function for the same reason as in BM_PlainSqlite_Statements:
    // the rows of earlier rounds stay in the table.
    static int number = 1000000; // beyond those the program's statements take, across the runs
    for (auto _ : state) {
        ++number;
        plain.run(state, "BEGIN");
        for (int n = 1000; n < 1000 + kStatementRows; ++n) {
            const QByteArray texts[3] = {QByteArray::number(46200 + number / 100.0, 'f', 6), QByteArray::number(number),
                                         QByteArray::number(46000 + n / 1000.0, 'f', 6)};
            // libpq receives only pointers, so the texts they point into have to stay alive until
            // run returns.
            const char *values[3] = {texts[0].constData(), texts[1].constData(), texts[2].constData()};
            plain.run(state, sql.constData(), 3, values);
        }
        plain.run(state, "COMMIT");
    }
}

void BM_PlainLibpq_ImportClients(benchmark::State &state)
{
    if (skipWithoutServer(state))
        return;
    PlainGestion plain;
    for (auto _ : state) {
        plain.run(state, "BEGIN");
        // A client that exists costs one round trip and a new one two: 10,000 for the first round
        // on an empty set of P numbers, then 5,000.
        for (int n = 0; n < kClients; ++n) {
            const std::array<QByteArray, 7> texts = plainClientValues(n);
            const char *values[7];
            for (int i = 0; i < 7; ++i)
                values[i] = texts[i].constData();
            // The result 0 means the update met no row, and the client is then added. The values
            // are in the order both statements expect, the number last.
            if (plain.run(state,
                          "UPDATE client SET \"cli-company\" = $1, \"cli-address\" = $2, \"cli-contactname\" = $3, "
                          "\"cli-telephone\" = $4, \"cli-telefax\" = $5, \"cli-email\" = $6 WHERE \"cli-number\" = $7",
                          7, values) == 0)
                plain.run(state,
                          "INSERT INTO client (\"cli-company\", \"cli-address\", \"cli-contactname\", \"cli-telephone\", "
                          "\"cli-telefax\", \"cli-email\", \"cli-number\") VALUES ($1, $2, $3, $4, $5, $6, $7)",
                          7, values);
        }
        plain.run(state, "COMMIT");
    }
}
#endif

void BM_PlainLibpq_QuotationQuery(benchmark::State &state)
{
    if (skipWithoutServer(state))
        return;
    // Makes sure the register is filled before connecting. The connection is the benchmark's own,
    // opened and closed outside the loop.
    serverRegister();
    const QByteArray server = benchServer().toUtf8(), database = QByteArrayLiteral("kzbench/Entreprise.kzc");
    const char *keywords[] = {"dbname", "dbname", nullptr};
    const char *values[] = {server.constData(), database.constData(), nullptr};
    PGconn *conn = PQconnectdbParams(keywords, values, 1);
    // The SQL written for SQLite is reused: lowering it as a whole turns the quoted names into the
    // server's. It can be done because the query contains no text values, only names and numbers.
    const QByteArray sql = QByteArray(kQuotationQuerySql).toLower();
    for (auto _ : state) {
        PGresult *result = PQexec(conn, sql.constData());
        if (PQresultStatus(result) != PGRES_TUPLES_OK || PQntuples(result) != 2000)
            state.SkipWithError(PQresultErrorMessage(result));
        for (int row = 0; row < PQntuples(result); ++row)
            for (int column = 0; column < PQnfields(result); ++column)
                benchmark::DoNotOptimize(PQgetvalue(result, row, column));
        PQclear(result);
    }
    PQfinish(conn);
}

} // namespace

#ifdef KZ_BENCH_RECORD_DIALOG
// Without other options the benchmarks run in the order they are registered here, and several of
// them share a register, so a change of the order also changes the state some of them find.
BENCHMARK(BM_File_OpenRegister)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_File_ApplyFilter)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_File_SortGrouped)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Server_OpenRegister)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Server_ApplyFilter)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Server_SortGrouped)->Unit(benchmark::kMillisecond);
#endif
BENCHMARK(BM_PlainSqlite_QuotationQuery)->Unit(benchmark::kMillisecond);
#ifdef KZ_BENCH_RECORD_DIALOG
// Backup and copy stand next to each other so that their figures, which are judged as a ratio, are
// taken under like conditions.
BENCHMARK(BM_File_Backup)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_File_CopyFloor)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Server_Backup)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Server_BackupInUse)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Server_TemplateFloor)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_File_Flush)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainSqlite_Flush)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_File_ExportGrid)->Unit(benchmark::kMillisecond);
#endif
BENCHMARK(BM_PlainLibpq_QuotationQuery)->Unit(benchmark::kMillisecond);
#ifdef KZ_BENCH_RECORD_DIALOG
BENCHMARK(BM_File_DialogOpen)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_File_ManagementDialogOpen)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_File_Statements)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainSqlite_Statements)->Unit(benchmark::kMillisecond);
// The program's import runs before its floors on the same register. It adds the clients of the
// workbook, so the two floors that read this workbook find them and run their updates.
BENCHMARK(BM_File_ImportClients)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainSqlite_ImportClients)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainSqlite_ReadAndImportClients)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainSqlite_PlainReadAndImportClients)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadClientWorkbook)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Server_ManagementDialogOpen)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Server_Statements)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Server_ImportClients)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainLibpq_Statements)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainLibpq_ImportClients)->Unit(benchmark::kMillisecond);
#endif
BENCHMARK(BM_File_OpenRecord)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_File_ProposeNumber)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainSqlite_ProposeNumber)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_File_ClientList)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainSqlite_ClientList)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_File_SearchKey)->Unit(benchmark::kMillisecond);
// The plain peer comes right after and begins with the same quotation and versions, so its DELETE
// meets the rows left by this one.
BENCHMARK(BM_File_RecordVersion)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainSqlite_RecordVersion)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_File_RecordEstimate)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainSqlite_RecordEstimate)->Unit(benchmark::kMillisecond);
#ifdef KZ_BENCH_RECORD_DIALOG
BENCHMARK(BM_Server_DialogOpen)->Unit(benchmark::kMillisecond);
#endif
// From here on the benchmarks need the server; without one each reports the message of
// skipWithoutServer and the run goes on.
BENCHMARK(BM_Server_OpenRecord)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Server_ProposeNumber)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainLibpq_ProposeNumber)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Server_ClientList)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainLibpq_ClientList)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Server_SearchKey)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Server_RecordVersion)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainLibpq_RecordVersion)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Server_RecordEstimate)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainLibpq_RecordEstimate)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    // Set before the QApplication, which picks its platform plugin when it is constructed. The
    // dialogs and the window are then shown without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
