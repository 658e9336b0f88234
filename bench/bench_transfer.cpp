// Articles transferred into an open minute, in the real estimate window
// (offscreen) of the workload "estimate-5000":
// - BM_TransferHundredArticles: 100 articles written to the transfer buffer
//   and inserted at the cursor of a minute of 500 lines, as the browser's
//   insertion tool does (the buffer, the undo point, the insertion, the
//   task's recalculation and the grid bound again); an undo between
//   iterations, not counted, takes them out again;
// - BM_SqliteHundredInserts: the first peer, plain SQLite inserting the same
//   100 rows into a table of the minute's shape by one prepared statement, in
//   one transaction (nothing moves, nothing is totalled or shown);
// - BM_PlainTransferHundredArticles: the fair peer, plain SQLite doing on an
//   estimate database of the workload (the real minute table, its index, a
//   minute of 500 lines) what any program must do to put 100 articles at the
//   cursor: in one transaction, the lines below move down through an offset
//   (the unique index on task and line forbids a one-step move), the 100
//   lines go in with their totals, the task's total is summed and written to
//   the minute's line 0 and to the task, and the page shown from the cursor
//   (50 lines) is read back. An untimed undo takes them out again;
// - BM_PlainQtTransferHundredArticles: the window's own twin, the fair
//   peer's database work (the same statements on the same file) with what
//   a plain Qt program on SQLite must do to show it: a plain table of the
//   minute's 500 lines in the columns the window shows, of the same widths
//   and row height, beside a label; the 100 new rows put in front of the
//   cursor's row, those of the page read back shown from it and the others
//   from the values bound, every number written by QLocale as the window
//   writes it, the rows below renumbered, the task's total in the label, the
//   first new row current at the top of the table, and the table rendered
//   once into an image of the size of the window's grid (the label into its
//   own). An untimed undo takes the rows out again.
// The timed part of each runs in a function of its own (transferOnce,
// PlainTransfer::insert, plainQtTransfer), so that a profile can take it
// alone (callgrind's --toggle-collect).

#include "common/pricedb/transfer_buffer.h"
#include "estimating/estimate/quotation_layout.h"
#include "estimating/estimatewindow/minute_view.h"
#include "estimating/minute/minute_cursor.h"
#include "estimating/minute/minute_grid.h"
#include "estimating/minute/minute_transactions.h"
#include "common/number_text.h"
#include "platform/db/database.h"
#include "platform/sheet/workbook.h"
#include "platform/sheetview/sheet_view.h"

#include <QApplication>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QLocale>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <sqlite3.h>

#include "estimate_5000.h"
#include "plain_sqlite.h"

using namespace kz;
using namespace kz::bench5000;

namespace {

constexpr int kMinuteLines = 500;
constexpr int kArticles = 100;

QList<TransferRecord> hundredArticles()
{
    QList<TransferRecord> records;
    for (int k = 1; k <= kArticles; ++k) {
        TransferRecord r = emptyTransferRecord();
        r[kTransferDescription] = QStringLiteral("Article %1").arg(k, 3, 10, QLatin1Char('0'));
        r[kTransferReference] = QStringLiteral("R%1").arg(k, 3, 10, QLatin1Char('0'));
        r[kTransferFamily] = QStringLiteral("FA");
        r[kTransferSupplier] = QStringLiteral("Fournisseur");
        r[kTransferUnit] = QStringLiteral("u");
        r[kTransferPrice] = transferNumber(k * 1.25);
        r[kTransferDiscount] = transferNumber(0);
        r[kTransferQuantity] = transferNumber(k % 7 + 1);
        records << r;
    }
    return records;
}

// One timed transfer of BM_TransferHundredArticles: the buffer written, the
// articles inserted, the window painted. False when they did not go in.
[[gnu::noinline]] bool transferOnce(const QList<TransferRecord> &records)
{
    QString error;
    writeTransferBuffer(transferBufferPath(), records, &error);
    const bool inserted = transferIntoMinute({QStringLiteral("01 - Tarif.kzb"), false, 0});
    QCoreApplication::processEvents();
    return inserted;
}

void BM_TransferHundredArticles(benchmark::State &state)
{
    Suite &suite = *theSuite;
    QString code;
    // The leaf's minute: its line 0 and 500 lines.
    Poste *window = minuteOfFirstLeaf(suite, state, kMinuteLines, &code);
    if (!window)
        return;
    EstimateContext &estimate = window->estimate();
    sheet::SheetView &grid = window->minuteView().grid();
    const sheet::Workbook &book = estimate.workbook(kMinuteWorkbook);
    const int middle = rowOfMinuteLine(book, code, kMinuteLines / 2);
    if (middle <= 0) {
        state.SkipWithError("the minute is not shown");
        return;
    }
    const QList<TransferRecord> records = hundredArticles();
    for (auto _ : state) {
        state.PauseTiming();
        grid.setActiveCell(middle, 4);
        QCoreApplication::processEvents();
        state.ResumeTiming();
        const bool inserted = transferOnce(records);
        state.PauseTiming();
        if (!inserted) {
            state.SkipWithError("the articles did not go in");
            break;
        }
        RollBackTheTrans(estimate);
        window->minuteView().reload();
        state.ResumeTiming();
    }
    suite.close();
}
BENCHMARK(BM_TransferHundredArticles)->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_SqliteHundredInserts(benchmark::State &state)
{
    QTemporaryDir folder;
    sqlite3 *db = nullptr;
    sqlite3_open((folder.path() + QStringLiteral("/peer.db")).toUtf8().constData(), &db);
    sqlite3_exec(db,
                 "CREATE TABLE Minute (TaskIndex TEXT, LineNumber INTEGER, Description TEXT, Unit TEXT, Quantity REAL, "
                 "PricePerUnit REAL, Reference TEXT, Familly TEXT, Supplier TEXT, PRIMARY KEY (TaskIndex, LineNumber))",
                 nullptr, nullptr, nullptr);
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    for (int line = 1; line <= kMinuteLines; ++line) {
        const QByteArray sql = QStringLiteral("INSERT INTO Minute VALUES ('T', %1, 'Ligne', 'u', 2, 10, '', '', '')")
                                   .arg(line)
                                   .toUtf8();
        sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr);
    }
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_stmt *insert = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO Minute VALUES ('T', ?, ?, 'u', ?, ?, ?, 'FA', 'Fournisseur')", -1, &insert,
                       nullptr);
    int next = 100000;
    for (auto _ : state) {
        sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
        for (int k = 1; k <= kArticles; ++k) {
            const QByteArray description = QStringLiteral("Article %1").arg(k).toUtf8();
            sqlite3_bind_int(insert, 1, ++next);
            sqlite3_bind_text(insert, 2, description.constData(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_double(insert, 3, k % 7 + 1);
            sqlite3_bind_double(insert, 4, k * 1.25);
            sqlite3_bind_text(insert, 5, "R", -1, SQLITE_STATIC);
            sqlite3_step(insert);
            sqlite3_reset(insert);
        }
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    }
    sqlite3_finalize(insert);
    sqlite3_close(db);
}
BENCHMARK(BM_SqliteHundredInserts)->Unit(benchmark::kMillisecond)->Iterations(20);

// The fair peer's database: an estimate database of the workload whose first
// task with a minute gets line 0 and 500 lines, as in the window's
// benchmark, and the statements any program must run to put 100 articles at
// the cursor.
class PlainTransfer
{
public:
    static constexpr int kPageLines = 50;
    static constexpr int kAt = kMinuteLines / 2;

    explicit PlainTransfer(const QString &path) : m_peer((writeEstimate(path), path), SQLITE_OPEN_READWRITE)
    {
        sqlite3 *db = m_peer.db;
        sqlite3_exec(db, "PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr);
        {
            sqlite3_stmt *first = prepare("SELECT TaskIndex FROM Minute WHERE LineNumber = 1 ORDER BY TaskIndex LIMIT 1");
            if (sqlite3_step(first) == SQLITE_ROW)
                m_task = reinterpret_cast<const char *>(sqlite3_column_text(first, 0));
            sqlite3_finalize(first);
        }
        if (m_task.isEmpty())
            return;
        sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
        sqlite3_stmt *clear = prepare("DELETE FROM Minute WHERE TaskIndex = ?");
        sqlite3_bind_text(clear, 1, m_task.constData(), -1, SQLITE_STATIC);
        run(clear);
        sqlite3_finalize(clear);
        sqlite3_stmt *line = prepare("INSERT INTO Minute (TaskIndex, LineNumber, Description, Unit, Quantity, "
                                     "PricePerUnit, FreeField) VALUES (?, ?, ?, 'u', ?, ?, '')");
        for (int n = 0; n <= kMinuteLines; ++n) {
            const QByteArray text = n ? QStringLiteral("Ligne %1").arg(n).toUtf8() : QByteArray();
            sqlite3_bind_text(line, 1, m_task.constData(), -1, SQLITE_STATIC);
            sqlite3_bind_int(line, 2, n);
            sqlite3_bind_text(line, 3, text.constData(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_double(line, 4, n ? 2 : 0);
            sqlite3_bind_double(line, 5, n ? 10 : 0);
            run(line);
        }
        sqlite3_finalize(line);
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);

        m_park = prepare("UPDATE Minute SET LineNumber = LineNumber + 20000 WHERE TaskIndex = ? "
                         "AND LineNumber >= ? AND LineNumber <= 9999");
        m_settle = prepare("UPDATE Minute SET LineNumber = LineNumber - ? WHERE TaskIndex = ? AND LineNumber >= 20000");
        m_insert = prepare(
            "INSERT INTO Minute (TaskIndex, LineNumber, Description, Unit, Quantity, PricePerUnit, LocalDouble, "
            "SupplyKind, PriceOff, TimePerUnit, TimeUnit, TimeKind, Supplier, Reference, Familly, UserDefinedField, "
            "FreeDouble2, ArticleDate, AlterDate, DatabaseSource, FreeField, IndexForWholeMinute, TotalSupply, "
            "TotalCost) VALUES (?, ?, ?, 'u', ?, ?, 1, 1, 0, 0, '', 1, 'Fournisseur', ?, 'FA', '', 0, 0, 0, "
            "'01 - Tarif.kzb', '', 0, ?, ?)");
        m_sum = prepare("SELECT SUM(Quantity * PricePerUnit) FROM Minute WHERE TaskIndex = ? AND LineNumber >= 1");
        m_lineZero = prepare("UPDATE Minute SET TotalCost = ? WHERE TaskIndex = ? AND LineNumber = 0");
        m_taskTotal = prepare("UPDATE WordProc SET WPRPRDataFromMinute = ? WHERE WPRIndex = ?");
        m_page = prepare("SELECT LineNumber, Description, Unit, Quantity, PricePerUnit, LocalDouble, "
                         "SupplyKind, PriceOff, TotalSupply, TimePerUnit, TimeUnit, TotalCost, Reference, "
                         "Familly, Supplier, FreeField FROM Minute WHERE TaskIndex = ? AND LineNumber >= ? "
                         "ORDER BY LineNumber LIMIT 50");
        m_remove = prepare("DELETE FROM Minute WHERE TaskIndex = ? AND LineNumber >= ? AND LineNumber < ?");
    }
    ~PlainTransfer()
    {
        for (sqlite3_stmt *statement : {m_park, m_settle, m_insert, m_sum, m_lineZero, m_taskTotal, m_page, m_remove})
            sqlite3_finalize(statement);
    }
    PlainTransfer(const PlainTransfer &) = delete;
    PlainTransfer &operator=(const PlainTransfer &) = delete;

    bool ready() const { return !m_task.isEmpty(); }

    // In one transaction, the lines below the cursor move down through an
    // offset (the unique index on task and line forbids a one-step move),
    // the articles go in with their totals, the task's total is summed and
    // written to the minute's line 0 and to the task, and the page shown
    // from the cursor is read back: each of its rows is handed to `row`
    // (nothing: every column read as text). The rows read.
    template<typename RowReader>
    [[gnu::noinline]] int insert(const QList<TransferRecord> &records, double &total, RowReader &&row)
    {
        sqlite3_exec(m_peer.db, "BEGIN", nullptr, nullptr, nullptr);
        shift(kAt, int(records.size()));
        for (int k = 0; k < records.size(); ++k) {
            const TransferRecord &r = records[k];
            const QByteArray description = r[kTransferDescription].toUtf8(), reference = r[kTransferReference].toUtf8();
            const double quantity = TextToDouble(r[kTransferQuantity]), price = TextToDouble(r[kTransferPrice]);
            sqlite3_bind_text(m_insert, 1, m_task.constData(), -1, SQLITE_STATIC);
            sqlite3_bind_int(m_insert, 2, kAt + k);
            sqlite3_bind_text(m_insert, 3, description.constData(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_double(m_insert, 4, quantity);
            sqlite3_bind_double(m_insert, 5, price);
            sqlite3_bind_text(m_insert, 6, reference.constData(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_double(m_insert, 7, quantity * price);
            sqlite3_bind_double(m_insert, 8, quantity * price);
            run(m_insert);
        }
        sqlite3_bind_text(m_sum, 1, m_task.constData(), -1, SQLITE_STATIC);
        if (sqlite3_step(m_sum) == SQLITE_ROW)
            total = sqlite3_column_double(m_sum, 0);
        sqlite3_reset(m_sum);
        sqlite3_bind_double(m_lineZero, 1, total);
        sqlite3_bind_text(m_lineZero, 2, m_task.constData(), -1, SQLITE_STATIC);
        run(m_lineZero);
        sqlite3_bind_double(m_taskTotal, 1, total);
        sqlite3_bind_text(m_taskTotal, 2, m_task.constData(), -1, SQLITE_STATIC);
        run(m_taskTotal);
        sqlite3_bind_text(m_page, 1, m_task.constData(), -1, SQLITE_STATIC);
        sqlite3_bind_int(m_page, 2, kAt);
        int shown = 0;
        while (sqlite3_step(m_page) == SQLITE_ROW)
            row(m_page, shown++);
        sqlite3_reset(m_page);
        sqlite3_exec(m_peer.db, "COMMIT", nullptr, nullptr, nullptr);
        return shown;
    }

    // The undo: the articles out, the lines below back in place.
    void takeOut(int count)
    {
        sqlite3_exec(m_peer.db, "BEGIN", nullptr, nullptr, nullptr);
        sqlite3_bind_text(m_remove, 1, m_task.constData(), -1, SQLITE_STATIC);
        sqlite3_bind_int(m_remove, 2, kAt);
        sqlite3_bind_int(m_remove, 3, kAt + count);
        run(m_remove);
        shift(kAt + count, -count);
        sqlite3_exec(m_peer.db, "COMMIT", nullptr, nullptr, nullptr);
    }

    // Every column of a row read as text, as a program showing it reads it.
    static void readAsText(sqlite3_stmt *page, int)
    {
        for (int c = 0; c < sqlite3_column_count(page); ++c)
            benchmark::DoNotOptimize(sqlite3_column_text(page, c));
    }

private:
    sqlite3_stmt *prepare(const char *sql)
    {
        sqlite3_stmt *statement = nullptr;
        if (sqlite3_prepare_v2(m_peer.db, sql, -1, &statement, nullptr) != SQLITE_OK)
            std::fprintf(stderr, "%s: %s\n", sql, sqlite3_errmsg(m_peer.db));
        return statement;
    }
    static void run(sqlite3_stmt *statement)
    {
        while (sqlite3_step(statement) == SQLITE_ROW) {
        }
        sqlite3_reset(statement);
    }
    void shift(int from, int by)
    {
        sqlite3_bind_text(m_park, 1, m_task.constData(), -1, SQLITE_STATIC);
        sqlite3_bind_int(m_park, 2, from);
        run(m_park);
        sqlite3_bind_int(m_settle, 1, 20000 - by);
        sqlite3_bind_text(m_settle, 2, m_task.constData(), -1, SQLITE_STATIC);
        run(m_settle);
    }

    plainsqlite::Plain m_peer;
    QByteArray m_task;
    sqlite3_stmt *m_park = nullptr, *m_settle = nullptr, *m_insert = nullptr, *m_sum = nullptr,
                 *m_lineZero = nullptr, *m_taskTotal = nullptr, *m_page = nullptr, *m_remove = nullptr;
};

void BM_PlainTransferHundredArticles(benchmark::State &state)
{
    QTemporaryDir folder;
    PlainTransfer peer(folder.filePath(QStringLiteral("peer.DEV")));
    if (!peer.ready()) {
        state.SkipWithError("no task with a minute");
        return;
    }
    const QList<TransferRecord> records = hundredArticles();
    double total = 0;
    for (auto _ : state) {
        const int shown = peer.insert(records, total, PlainTransfer::readAsText);
        state.PauseTiming();
        if (shown != PlainTransfer::kPageLines) {
            state.SkipWithError("the page is not shown");
            break;
        }
        peer.takeOut(kArticles);
        state.ResumeTiming();
    }
    state.counters["task_total"] = total;
}
BENCHMARK(BM_PlainTransferHundredArticles)->Unit(benchmark::kMillisecond)->Iterations(20);

// --- The peer as a plain Qt program: the same screen on plain SQLite -----------------------------

// The columns the window's minute shows in this workload, in its order,
// with their widths in the sheet's character units and how a number is
// written (decimals; -1 a text, -2 the line number on four digits, -3 a
// number as it is, 0 a blank kind or currency).
struct PlainColumn
{
    const char *caption;
    double width;
    int decimals;
};
constexpr PlainColumn kPlainColumns[] = {
    {"N° de ligne", 18.33, -2},       {"Désignation", 94.52, -1},         {"Unité", 18.33, -1},
    {"Quantité", 18.33, -3},          {"Prix unitaire", 32.62, 2},        {"Monnaie", 18.33, 0},
    {"Type de fourniture", 27.86, 0}, {"Remise", 23.10, 2},               {"Coef. fourniture", 18.33, 4},
    {"Total fourniture", 32.62, 2},   {"Temps unitaire", 27.86, 4},       {"Unité de temps", 27.86, -1},
    {"Type de main-d'œuvre", 37.38, 0}, {"Coef. main-d'œuvre", 18.33, 4}, {"Temps total", 27.86, 2},
    {"Montant main-d'œuvre", 32.62, 2}, {"Déboursé total", 32.62, 2},     {"Fournisseur", 37.38, -1},
    {"Référence", 37.38, -1},         {"Famille", 37.38, -1},             {"Champ utilisateur", 37.38, -1},
    {"Base d'origine", 46.90, -1},
};
constexpr int kPlainColumnCount = int(std::size(kPlainColumns));
// The size of the window's minute grid in this benchmark (its widget, in
// pixels), its row height (255 twips) and a column's pixels per character
// of width (7, and 5 of padding), as the window lays them out.
constexpr int kGridWidth = 629, kGridHeight = 598, kRowPixels = 17;

// One line's values, shown as the window shows them.
struct PlainLine
{
    int number = 0;
    QString description, unit, supplier, reference, family, source;
    double quantity = 0, price = 0, totalSupply = 0, totalCost = 0;
};

// The minute's lines in a plain table beside a label of the task's total,
// the window's grid and panel as a plain Qt program makes them.
struct PlainMinuteScreen
{
    QWidget window;
    QTableWidget *grid = nullptr;
    QLabel *total = nullptr;
    QLocale locale{QLocale::French, QLocale::France};

    PlainMinuteScreen()
    {
        auto *column = new QVBoxLayout(&window);
        grid = new QTableWidget(0, kPlainColumnCount, &window);
        for (int c = 0; c < kPlainColumnCount; ++c) {
            grid->setHorizontalHeaderItem(c, new QTableWidgetItem(QString::fromUtf8(kPlainColumns[c].caption)));
            grid->setColumnWidth(c, int(std::lround(kPlainColumns[c].width * 7 + 5)));
        }
        grid->verticalHeader()->setDefaultSectionSize(kRowPixels);
        grid->setFixedSize(kGridWidth, kGridHeight);
        column->addWidget(grid);
        total = new QLabel(&window);
        column->addWidget(total);
    }

    QString number(double value, int decimals) const
    {
        switch (decimals) {
        case -2:
            return QStringLiteral("%1").arg(int(value), 4, 10, QLatin1Char('0'));
        case -3:
            return locale.toString(value, 'g', 15);
        case 0:
            return QString();
        default:
            return locale.toString(value, 'f', decimals);
        }
    }

    // The texts of `line` in the shown columns, in order.
    void setLine(int row, const PlainLine &line)
    {
        const QString *texts[] = {&line.description, &line.unit};
        const double numbers[] = {double(line.number), 0, 0, line.quantity, line.price, 0, 0, 0, 1, line.totalSupply,
                                  0, 0, 0, 1, 0, 0, line.totalCost};
        for (int c = 0; c < kPlainColumnCount; ++c) {
            QString text;
            if (c == 1 || c == 2)
                text = *texts[c - 1];
            else if (c == 11)
                text = QString();
            else if (c == 17)
                text = line.supplier;
            else if (c == 18)
                text = line.reference;
            else if (c == 19)
                text = line.family;
            else if (c == 20)
                text = QString();
            else if (c == 21)
                text = line.source;
            else
                text = number(numbers[c], kPlainColumns[c].decimals);
            if (QTableWidgetItem *item = grid->item(row, c))
                item->setText(text);
            else
                grid->setItem(row, c, new QTableWidgetItem(text));
        }
    }

    // The line numbers of rows `from` on, from `number`.
    void renumber(int from, int number)
    {
        for (int row = from; row < grid->rowCount(); ++row)
            grid->item(row, 0)->setText(QStringLiteral("%1").arg(number++, 4, 10, QLatin1Char('0')));
    }

    // The screen painted as it now is, offscreen: the grid into `image`, the
    // label into `label`.
    void paint(QImage &image, QImage &label)
    {
        grid->render(&image);
        total->render(&label);
    }
};

// One transfer of BM_PlainQtTransferHundredArticles: its database work and
// the screen shown after it. The page's rows shown.
[[gnu::noinline]] int plainQtTransfer(PlainTransfer &peer, PlainMinuteScreen &screen, const QList<TransferRecord> &records,
                                      double &total, QImage &image, QImage &label)
{
    const QString source = QStringLiteral("01 - Tarif.kzb");
    const int at = PlainTransfer::kAt - 1;
    screen.grid->model()->insertRows(at, kArticles);
    const int shown = peer.insert(records, total, [&](sqlite3_stmt *page, int k) {
        PlainLine line;
        line.number = sqlite3_column_int(page, 0);
        line.description = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(page, 1)));
        line.unit = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(page, 2)));
        line.quantity = sqlite3_column_double(page, 3);
        line.price = sqlite3_column_double(page, 4);
        line.totalSupply = sqlite3_column_double(page, 8);
        line.totalCost = sqlite3_column_double(page, 11);
        line.reference = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(page, 12)));
        line.family = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(page, 13)));
        line.supplier = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(page, 14)));
        line.source = source;
        screen.setLine(at + k, line);
    });
    for (int k = shown; k < kArticles; ++k) {
        const TransferRecord &r = records[k];
        PlainLine line;
        line.number = PlainTransfer::kAt + k;
        line.description = r[kTransferDescription];
        line.unit = r[kTransferUnit];
        line.quantity = TextToDouble(r[kTransferQuantity]);
        line.price = TextToDouble(r[kTransferPrice]);
        line.totalSupply = line.totalCost = line.quantity * line.price;
        line.supplier = r[kTransferSupplier];
        line.reference = r[kTransferReference];
        line.family = r[kTransferFamily];
        line.source = source;
        screen.setLine(at + k, line);
    }
    screen.renumber(at + kArticles, PlainTransfer::kAt + kArticles);
    screen.total->setText(screen.number(total, 2) + QStringLiteral(" EUR"));
    screen.grid->setCurrentCell(at, 0);
    screen.grid->scrollToItem(screen.grid->currentItem(), QAbstractItemView::PositionAtTop);
    screen.paint(image, label);
    return shown;
}

// The peer's database work with what a plain Qt program must do to show
// it: the 100 new rows into the table in front of the cursor's row, the
// page read back shown in them (the rest from the values bound), the rows
// below renumbered, the task's total in the label, the cursor on the first
// new row at the top of the grid, and the grid and label painted once into
// an image of the window's grid's size.
void BM_PlainQtTransferHundredArticles(benchmark::State &state)
{
    QTemporaryDir folder;
    PlainTransfer peer(folder.filePath(QStringLiteral("peer.DEV")));
    if (!peer.ready()) {
        state.SkipWithError("no task with a minute");
        return;
    }
    PlainMinuteScreen screen;
    {
        const QSignalBlocker quiet(screen.grid->model());
        screen.grid->setRowCount(kMinuteLines);
        for (int n = 1; n <= kMinuteLines; ++n) {
            PlainLine line;
            line.number = n;
            line.description = QStringLiteral("Ligne %1").arg(n);
            line.unit = QStringLiteral("u");
            line.quantity = 2;
            line.price = 10;
            line.totalSupply = line.totalCost = 20;
            screen.setLine(n - 1, line);
        }
    }
    screen.window.show();
    screen.grid->setCurrentCell(PlainTransfer::kAt - 1, 0);
    screen.grid->scrollToItem(screen.grid->currentItem(), QAbstractItemView::PositionAtTop);
    QCoreApplication::processEvents();
    QImage image(kGridWidth, kGridHeight, QImage::Format_ARGB32_Premultiplied);
    QImage label(screen.total->size(), QImage::Format_ARGB32_Premultiplied);
    const QList<TransferRecord> records = hundredArticles();
    double total = 0;
    for (auto _ : state) {
        const int at = PlainTransfer::kAt - 1;
        const int shown = plainQtTransfer(peer, screen, records, total, image, label);
        state.PauseTiming();
        if (shown != PlainTransfer::kPageLines || screen.grid->item(at, 1)->text() != QLatin1String("Article 001")) {
            state.SkipWithError("the page is not shown");
            break;
        }
        peer.takeOut(kArticles);
        screen.grid->model()->removeRows(at, kArticles);
        screen.renumber(at, PlainTransfer::kAt);
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    state.counters["task_total"] = total;
}
BENCHMARK(BM_PlainQtTransferHundredArticles)->Unit(benchmark::kMillisecond)->Iterations(20);

} // namespace

int main(int argc, char **argv)
{
    return kz::bench5000::runSuiteBenchmarks(argc, argv);
}
