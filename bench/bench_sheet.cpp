// Benchmark of the spreadsheet engine on the "quotation-50k" workload: a
// quotation-like sheet of 50,000 item rows with row totals, rounded totals
// with tax, block subtotals every 100 rows and grand totals. The same workbook
// is run in other spreadsheet engines for comparison, so it is built exactly
// as the workload describes, and the totals are checked against its figures.
// BM_Load times the read of BM_SaveLoad alone.

#include "platform/sheet/workbook.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>

using namespace kz::sheet;

namespace {

// Builds a reproducible 50,000-item sheet and times building it, recalculating it, changing one
// price, inserting rows, and saving and loading it. buildQuotation starts a new Generator on each
// call, so every workbook holds the same values and checkBuilt can compare its three grand totals
// with fixed figures. A wrong total or a failed read or write goes through fail, which aborts the
// run, so no timing is reported for wrong results. Checks inside the timed loops run with the
// timer paused.
constexpr int kItems = 50000;
constexpr int kLastRow = kItems + 1;
// Holds item 25,000, whose row also carries a block subtotal, so a new price here affects E, F and
// G of the row and all three grand totals.
constexpr int kChangedRow = 25001;

// Linear congruential generator that relies on unsigned 64-bit wraparound. The shift keeps the
// upper 31 bits, because the low bits of such a generator repeat after short periods.
class Generator
{
public:
    quint64 next()
    {
        m_x = m_x * 6364136223846793005ULL + 1442695040888963407ULL;
        return m_x >> 33;
    }

private:
    quint64 m_x = 20260101;
};

void fail(const char *what, double got, double expected)
{
    std::fprintf(stderr, "bench_sheet: %s is %.4f, expected %.4f\n", what, got, expected);
    std::abort();
}

void expectNear(const char *what, double got, double expected, double tolerance)
{
    // Written as a negated <= so that a NaN result fails too; with > it would pass.
    if (!(std::abs(got - expected) <= tolerance))
        fail(what, got, expected);
}

std::unique_ptr<Workbook> buildQuotation()
{
    static const char *const kUnits[] = {"u", "m", "m2", "m3", "kg", "h", "ens"};
    static const char *const kHeadings[] = {"Item", "Unit", "Quantity", "Unit price", "Total",
                                            "Total incl. 20%", "Subtotal"};
    auto book = std::make_unique<Workbook>();
    book->setSheetName(1, QStringLiteral("Quotation"));
    for (int c = 0; c < 7; ++c)
        book->setText(1, 1, c + 1, QString::fromLatin1(kHeadings[c]));
    book->setText(1, 1, 9, QStringLiteral("Grand total"));
    book->setFormula(1, 1, 10, QStringLiteral("SUM(E2:E50001)"));
    book->setText(1, 2, 9, QStringLiteral("Total of subtotals"));
    book->setFormula(1, 2, 10, QStringLiteral("SUM(G:G)"));
    book->setText(1, 3, 9, QStringLiteral("Total incl. 20%"));
    book->setFormula(1, 3, 10, QStringLiteral("SUM(F2:F50001)"));
    Generator random;
    for (int i = 1; i <= kItems; ++i) {
        const int r = i + 1;
        // The draws must stay in this order, quantity, price, unit, or the expected totals no
        // longer hold. Quantities run from 0.01 to 99.99 and prices from 0.01 to 9999.99.
        const double quantity = double(random.next() % 9999 + 1) / 100;
        const double price = double(random.next() % 999999 + 1) / 100;
        const char *unit = kUnits[random.next() % 7];
        book->setText(1, r, 1, QString::asprintf("Item %06d", i));
        book->setText(1, r, 2, QString::fromLatin1(unit));
        book->setNumber(1, r, 3, quantity);
        book->setNumber(1, r, 4, price);
        book->setFormula(1, r, 5, QStringLiteral("C%1*D%1").arg(r));
        // Rounds each row before J3 adds them up, so J3 is 14936873931.86, while 1.2 times J1
        // would give about 14936873930.93.
        book->setFormula(1, r, 6, QStringLiteral("ROUND(E%1*1.2,2)").arg(r));
        // Item i sits in row i + 1, under the headings. Row 101 therefore gets SUM(E2:E101), and
        // the last block, in row 50001, SUM(E49902:E50001).
        if ((r - 1) % 100 == 0)
            book->setFormula(1, r, 7, QStringLiteral("SUM(E%1:E%2)").arg(r - 99).arg(r));
    }
    return book;
}

void checkBuilt(const Workbook &book)
{
    // Tolerances are half a unit of the last decimal given. J2 must equal J1 because the blocks
    // cover each item row exactly once.
    expectNear("J1 after the build", book.number(1, 1, 10), 12447394942.4443, 0.00005);
    expectNear("J3 after the build", book.number(1, 3, 10), 14936873931.86, 0.005);
    expectNear("J2 after the build", book.number(1, 2, 10), 12447394942.4443, 0.00005);
}

void BM_Build(benchmark::State &state)
{
    for (auto _ : state) {
        auto book = buildQuotation();
        // Reading J1 inside the timing makes any calculation the workbook put off until then count
        // as well.
        benchmark::DoNotOptimize(book->number(1, 1, 10));
        state.PauseTiming();
        checkBuilt(*book);
        book.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_Build)->Unit(benchmark::kMillisecond);

void BM_RecalcFull(benchmark::State &state)
{
    auto book = buildQuotation();
    checkBuilt(*book);
    for (auto _ : state) {
        book->recalcAll();
        benchmark::DoNotOptimize(book->number(1, 1, 10));
    }
    checkBuilt(*book);
}
BENCHMARK(BM_RecalcFull)->Unit(benchmark::kMillisecond);

void BM_RecalcOneCell(benchmark::State &state)
{
    auto book = buildQuotation();
    checkBuilt(*book);
    const double original = book->number(1, kChangedRow, 4);
    bool changed = false;
    for (auto _ : state) {
        // Alternates between two prices so that each pass stores a different value from the one
        // before.
        changed = !changed;
        book->setNumber(1, kChangedRow, 4, changed ? 1234.56 : original);
        benchmark::DoNotOptimize(book->number(1, 1, 10));
    }
    // The loop can end on either price, depending on the number of passes, so the changed one is
    // set again before the check.
    book->setNumber(1, kChangedRow, 4, 1234.56);
    expectNear("J1 after the change", book->number(1, 1, 10), 12447361524.9634, 0.00005);
}
BENCHMARK(BM_RecalcOneCell)->Unit(benchmark::kMicrosecond);

void BM_InsertRows(benchmark::State &state)
{
    for (auto _ : state) {
        state.PauseTiming();
        auto book = buildQuotation();
        // Read while the timer is paused, so that work left over from the build is not charged to
        // the insertion.
        book->number(1, 1, 10);
        state.ResumeTiming();
        book->insertRows(1, 25002, 1000);
        benchmark::DoNotOptimize(book->number(1, 1, 10));
        state.PauseTiming();
        // The new rows fall inside the summed range, so its end must move from 50001 to 51001,
        // while the empty rows leave the total as it was.
        if (book->formula(1, 1, 10) != QStringLiteral("SUM(E2:E51001)"))
            fail("J1 formula after the insertion (1 if right)", 0, 1);
        expectNear("J1 after the insertion", book->number(1, 1, 10), 12447394942.4443, 0.00005);
        book.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_InsertRows)->Unit(benchmark::kMillisecond);

// Reads the workbook at `path` inside the timing, then checks it outside.
void readTimed(benchmark::State &state, const QString &path)
{
    Workbook loaded;
    if (loaded.read(path) != SheetError::None)
        fail("read (1 if it failed)", 1, 0);
    benchmark::DoNotOptimize(loaded.number(1, 1, 10));
    state.PauseTiming();
    checkBuilt(loaded);
    state.ResumeTiming();
}

void BM_SaveLoad(benchmark::State &state)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("quotation.vts"));
    auto book = buildQuotation();
    checkBuilt(*book);
    for (auto _ : state) {
        if (book->write(path) != SheetError::None)
            fail("write (1 if it failed)", 1, 0);
        readTimed(state, path);
    }
    state.counters["file_bytes"] = double(QFileInfo(path).size());
}
BENCHMARK(BM_SaveLoad)->Unit(benchmark::kMillisecond);

// The read half of BM_SaveLoad alone: the file written once, read again and again.
void BM_Load(benchmark::State &state)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("quotation.vts"));
    {
        // The inner scope frees the source workbook before the timed reads begin.
        auto book = buildQuotation();
        if (book->write(path) != SheetError::None)
            fail("write (1 if it failed)", 1, 0);
    }
    for (auto _ : state) {
        readTimed(state, path);
    }
}
BENCHMARK(BM_Load)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // Takes the benchmark flags out of argc and argv, and has to come before the run for them to
    // apply.
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
