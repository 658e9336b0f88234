// Recalculation: what a change recomputes, manual calculation, long chains,
// circles with and without iteration, defined names.

#include "workbook.h"
#include "workbook_impl.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <random>
#include <vector>

using namespace kz::sheet;

TEST(Recalculation, ChangeReachesEveryDependent)
{
    Workbook book;
    book.insertSheets(2, 1);
    for (int r = 1; r <= 100; ++r) {
        book.setNumber(1, r, 1, r);
        book.setFormula(1, r, 2, QStringLiteral("A%1*2").arg(r));
    }
    book.setFormula(1, 1, 3, QStringLiteral("SUM(B:B)"));
    book.setFormula(2, 1, 1, QStringLiteral("Sheet1!C1+Sheet1!B50"));
    EXPECT_EQ(book.number(2, 1, 1), 10100 + 100);
    book.setNumber(1, 50, 1, 1000);
    EXPECT_EQ(book.number(1, 1, 3), 10100 - 100 + 2000);
    EXPECT_EQ(book.number(2, 1, 1), 10000 + 2000 + 2000);
    // A formula replaced by a number stops following its old precedents.
    book.setNumber(1, 50, 2, 1);
    book.setNumber(1, 50, 1, 5);
    EXPECT_EQ(book.number(1, 1, 3), 10100 - 100 + 1);
}

TEST(Recalculation, ManualCalculationWaitsForRecalc)
{
    Workbook book;
    book.setNumber(1, 1, 1, 1);
    book.setFormula(1, 1, 2, QStringLiteral("A1+1"));
    book.setAutoRecalc(false);
    book.setNumber(1, 1, 1, 10);
    EXPECT_EQ(book.number(1, 1, 2), 2);
    book.setFormula(1, 1, 3, QStringLiteral("A1*3"));
    EXPECT_EQ(book.number(1, 1, 3), 30);   // a new formula shows its result at once
    book.recalc();
    EXPECT_EQ(book.number(1, 1, 2), 11);
    book.setAutoRecalc(true);
    book.setNumber(1, 1, 1, 20);
    EXPECT_EQ(book.number(1, 1, 2), 21);
}

TEST(Recalculation, LongChainsInEitherDirection)
{
    const int length = 5000;
    Workbook book;
    book.setNumber(1, 1, 1, 1);
    for (int r = 2; r <= length; ++r)
        book.setFormula(1, r, 1, QStringLiteral("A%1+1").arg(r - 1));
    // Column B runs upwards: B1 depends on B2, which depends on B3...
    book.setNumber(1, length, 2, 1);
    for (int r = length - 1; r >= 1; --r)
        book.setFormula(1, r, 2, QStringLiteral("B%1+1").arg(r + 1));
    EXPECT_EQ(book.number(1, length, 1), length);
    EXPECT_EQ(book.number(1, 1, 2), length);
    book.setNumber(1, length, 2, 101);
    EXPECT_EQ(book.number(1, 1, 2), length + 100);
}

TEST(Recalculation, IterationConverges)
{
    const struct
    {
        bool iterate;
        double expectedA1;
    } cases[] = {{true, 20.0}, {false, -1}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.iterate);
        Workbook book;
        book.setIteration(c.iterate, 200, 1e-9);
        // A1 = B1/2 + 10 and B1 = A1: the fixed point is 20.
        book.setFormula(1, 1, 1, QStringLiteral("B1/2+10"));
        book.setFormula(1, 1, 2, QStringLiteral("A1"));
        book.setFormula(1, 1, 3, QStringLiteral("A1*2"));
        if (c.iterate) {
            EXPECT_NEAR(book.number(1, 1, 1), c.expectedA1, 1e-6);
            EXPECT_NEAR(book.number(1, 1, 3), 2 * c.expectedA1, 1e-6);
        } else {
            // Without iteration a circle gives no error and no endless loop.
            EXPECT_TRUE(book.value(1, 1, 1).isNumber());
        }
    }
}

// A circle that never settles runs the maximum number of iterations, the
// computation that closed it counting as the first, as in Excel: A1 = A1 + 1
// with 10 iterations shows 10 (it showed 11), and every calculation of
// everything adds 10 more.
TEST(Recalculation, IterationsCountTheFirstComputation)
{
    for (const int iterations : {1, 10, 100}) {
        SCOPED_TRACE(iterations);
        Workbook book;
        book.setIteration(true, iterations, 0.001);
        book.setFormula(1, 1, 1, QStringLiteral("A1+1"));
        book.setFormula(1, 1, 2, QStringLiteral("A1*2"));
        EXPECT_EQ(book.number(1, 1, 1), iterations);
        EXPECT_EQ(book.number(1, 1, 2), 2 * iterations);
        book.recalcAll();
        EXPECT_EQ(book.number(1, 1, 1), 2 * iterations);
        EXPECT_EQ(book.number(1, 1, 2), 4 * iterations);
    }
}

// Iterations start from the values the circle held and run through its cells
// in the order they were made, every cell of a longer circle included. A
// circle of two cells that never settles gives 19 and 20 after 10
// iterations, and each calculation of everything goes on from there by 10
// more, as in Excel (it gave 37 and 38: the computation that found the
// circle went through the cells in another order); one of three cells moves
// its three cells together (the middle one was left out of the iterations)
// and settles on its fixed point.
TEST(Recalculation, IterationsRunThroughEveryCellOfTheCircleFromItsFormerValues)
{
    const struct
    {
        const char *formulas[3];
        int iterations;
        double entered[3];   // once the formulas are typed
        double again[3];     // after a calculation of everything
    } cases[] = {
        {{"1+A2", "1+A1", nullptr}, 10, {19, 20, 0}, {39, 40, 0}},
        {{"A3+1", "A1+1", "A2+1"}, 5, {13, 14, 15}, {28, 29, 30}},
        {{"(A2+10)/2", "A3/2", "A1"}, 200, {20.0 / 3, 10.0 / 3, 20.0 / 3}, {20.0 / 3, 10.0 / 3, 20.0 / 3}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.formulas[0]) + " " + c.formulas[1] + " " + std::to_string(c.iterations));
        Workbook book;
        book.setIteration(true, c.iterations, 1e-9);
        const int count = c.formulas[2] ? 3 : 2;
        for (int r = 1; r <= count; ++r)
            book.setFormula(1, r, 1, QString::fromLatin1(c.formulas[r - 1]));
        for (int r = 1; r <= count; ++r)
            EXPECT_NEAR(book.number(1, r, 1), c.entered[r - 1], 1e-6) << "A" << r;
        book.recalcAll();
        for (int r = 1; r <= count; ++r)
            EXPECT_NEAR(book.number(1, r, 1), c.again[r - 1], 1e-6) << "A" << r << " again";
    }
}

// A watch that stops a calculation at its n-th question, reading the
// workbook while it is asked (as a paint would): the read computes nothing.
struct StoppingWatch
{
    Workbook &book;
    int stopAt;
    int asked = 0, ended = 0;
    double readWhileAsked = -1;
    Workbook::CalculationWatch watch()
    {
        return {[this] {
                    readWhileAsked = book.number(1, 1, 3);
                    return ++asked < stopAt;
                },
                [this] { ++ended; }};
    }
};

TEST(Recalculation, AWatchStopsALongCalculationAndLeavesItMarked)
{
    // A circle that never settles, at the largest number of iterations, read
    // from a file (C1 follows it); and a long chain of formulas.
    enum Work { Circle, Chain };
    for (const Work work : {Circle, Chain}) {
        SCOPED_TRACE(int(work));
        QTemporaryDir folder;
        Workbook book;
        {
            Workbook written;
            if (work == Circle) {
                written.setIteration(true, 83886080, 1e-312);
                written.setFormula(1, 1, 1, QStringLiteral("SUM(A1,1)"));
                written.setFormula(1, 1, 3, QStringLiteral("A1*2"));
            } else {
                written.setNumber(1, 1, 1, 1);
                for (int r = 2; r <= 40000; ++r)
                    written.setFormula(1, r, 1, QStringLiteral("A%1+1").arg(r - 1));
                written.setFormula(1, 1, 3, QStringLiteral("A40000"));
            }
            written.setAutoRecalc(false);
            const QString path = folder.filePath(QStringLiteral("long.wb"));
            ASSERT_EQ(written.write(path), SheetError::None);
            ASSERT_EQ(book.read(path), SheetError::None);
        }
        EXPECT_EQ(book.maxIterations(), work == Circle ? 32767 : book.maxIterations());
        book.recalcAll();
        book.setAutoRecalc(true);
        const double settled = book.number(1, 1, 3);
        // A change starts a calculation that the watch stops at its second question.
        StoppingWatch watch{book, 2};
        book.setCalculationWatch(watch.watch());
        book.setNumber(1, 1, 2, 1); // an unrelated cell: nothing to compute
        if (work == Chain)
            book.setNumber(1, 1, 1, 2);
        else
            book.setFormula(1, 1, 1, QStringLiteral("SUM(A1,1)+B1-1"));
        book.recalc();
        EXPECT_EQ(watch.asked, 2);
        EXPECT_EQ(watch.ended, 1);
        if (work == Chain) {
            EXPECT_EQ(watch.readWhileAsked, settled);
        }
        EXPECT_TRUE(book.calculationInterrupted());
        EXPECT_TRUE(book.calculationPending());
        // Reads show the last values and start nothing until the next calculation.
        EXPECT_EQ(book.number(1, 1, 3), watch.readWhileAsked);
        EXPECT_EQ(watch.asked, 2);
        // Without a watch the next recalc() computes everything.
        book.setCalculationWatch({});
        book.recalc();
        EXPECT_FALSE(book.calculationInterrupted());
        EXPECT_FALSE(book.calculationPending());
        if (work == Chain) {
            EXPECT_EQ(book.number(1, 1, 3), 40001);
        } else {
            // The circle went on past where it stopped, and C1 follows it.
            EXPECT_GT(book.number(1, 1, 3), watch.readWhileAsked);
            EXPECT_EQ(book.number(1, 1, 3), 2 * book.number(1, 1, 1));
        }
        // After a stop, a change is computed at the next recalculation, not on reading.
        StoppingWatch first{book, 1};
        book.setCalculationWatch(first.watch());
        if (work == Chain)
            book.setNumber(1, 1, 1, 5);
        else
            book.setNumber(1, 1, 2, 2);
        book.recalc();
        ASSERT_TRUE(book.calculationInterrupted());
        book.setCalculationWatch({});
        const double stopped = book.number(1, 1, 3);
        if (work == Chain) {
            book.setNumber(1, 1, 1, 3);
            EXPECT_EQ(book.number(1, 1, 3), stopped);
            book.recalc();
            EXPECT_EQ(book.number(1, 1, 3), 40002);
            EXPECT_FALSE(book.calculationInterrupted());
        }
    }
}

// The watch a window installed stays when a file or stored bytes replace
// the workbook's contents.
TEST(Recalculation, AWatchStaysOverAWorkbookReadFromAFileOrBytes)
{
    Workbook chain;
    chain.setNumber(1, 1, 1, 1);
    for (int r = 2; r <= 10000; ++r)
        chain.setFormula(1, r, 1, QStringLiteral("A%1+1").arg(r - 1));
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("chain.wb"));
    ASSERT_EQ(chain.write(path), SheetError::None);
    const QByteArray bytes = chain.toBytes();
    for (const bool fromFile : {true, false}) {
        SCOPED_TRACE(fromFile ? "file" : "bytes");
        Workbook book;
        StoppingWatch watch{book, 1};
        book.setCalculationWatch(watch.watch());
        ASSERT_EQ(fromFile ? book.read(path) : book.fromBytes(bytes), SheetError::None);
        book.setNumber(1, 1, 1, 2);
        book.recalc();
        EXPECT_EQ(watch.asked, 1);
        EXPECT_TRUE(book.calculationInterrupted());
        EXPECT_EQ(book.number(1, 10000, 1), 10000) << "the last value, computed nothing";
    }
}

TEST(Recalculation, NamesFollowTheirDefinitions)
{
    Workbook book;
    book.setSheetName(1, QStringLiteral("Totals"));
    book.setNumber(1, 7, 3, 4);
    book.setFormula(1, 1, 1, QStringLiteral("Taux_Été*2+Cellule"));
    EXPECT_EQ(book.value(1, 1, 1), Value(ErrorCode::Name));
    ASSERT_EQ(book.defineName(QStringLiteral("Taux_Été"), QStringLiteral("12.5")), SheetError::None);
    ASSERT_EQ(book.defineName(QStringLiteral("Cellule"), QStringLiteral("'Totals'!$C$7")), SheetError::None);
    EXPECT_EQ(book.number(1, 1, 1), 29);
    book.setNumber(1, 7, 3, 10);
    EXPECT_EQ(book.number(1, 1, 1), 35);
    EXPECT_EQ(book.nameCount(), 2);
    EXPECT_EQ(book.nameAt(1), QStringLiteral("Cellule"));
    EXPECT_EQ(book.nameDefinition(QStringLiteral("cellule")), QStringLiteral("Totals!$C$7"));
    ASSERT_EQ(book.defineName(QStringLiteral("Taux_Été"), QStringLiteral("\"x\"")), SheetError::None);
    EXPECT_EQ(book.value(1, 1, 1), Value(ErrorCode::Value));
    ASSERT_EQ(book.deleteName(QStringLiteral("Cellule")), SheetError::None);
    EXPECT_EQ(book.nameCount(), 1);
    EXPECT_EQ(book.defineName(QStringLiteral("A1"), QStringLiteral("1")), SheetError::BadName);
    EXPECT_EQ(book.defineName(QStringLiteral("2x"), QStringLiteral("1")), SheetError::BadName);
    EXPECT_EQ(book.defineName(QStringLiteral("ok"), QStringLiteral("1+")), SheetError::BadFormula);
}

TEST(Recalculation, ARenamedNameIsFollowedByItsFormulas)
{
    Workbook book;
    book.insertSheets(2, 1);
    ASSERT_EQ(book.defineName(QStringLiteral("PxNetFourn._DUPONT"), QStringLiteral("12.5")), SheetError::None);
    ASSERT_EQ(book.defineName(QStringLiteral("Autre"), QStringLiteral("1")), SheetError::None);
    book.setFormula(1, 1, 1, QStringLiteral("PxNetFourn._DUPONT*2"));
    book.setFormula(2, 3, 3, QStringLiteral("SUM(pxnetfourn._dupont,1)"));
    ASSERT_EQ(book.defineName(QStringLiteral("Double"), QStringLiteral("PxNetFourn._DUPONT*2")), SheetError::None);
    ASSERT_EQ(book.renameName(QStringLiteral("pxnetfourn._DUPONT"), QStringLiteral("NetPrSupplier_DUPONT")),
              SheetError::None);
    EXPECT_EQ(book.formula(1, 1, 1), QStringLiteral("NetPrSupplier_DUPONT*2"));
    EXPECT_EQ(book.formula(2, 3, 3), QStringLiteral("SUM(NetPrSupplier_DUPONT,1)"));
    EXPECT_EQ(book.nameDefinition(QStringLiteral("Double")), QStringLiteral("NetPrSupplier_DUPONT*2"));
    EXPECT_EQ(book.number(1, 1, 1), 25);
    EXPECT_TRUE(book.nameDefinition(QStringLiteral("PxNetFourn._DUPONT")).isEmpty());
    // The new name's value follows a new definition.
    ASSERT_EQ(book.defineName(QStringLiteral("NetPrSupplier_DUPONT"), QStringLiteral("10")), SheetError::None);
    EXPECT_EQ(book.number(1, 1, 1), 20);
    // A clash or a bad name is refused and changes nothing.
    EXPECT_EQ(book.renameName(QStringLiteral("Autre"), QStringLiteral("NetPrSupplier_DUPONT")), SheetError::BadName);
    EXPECT_EQ(book.renameName(QStringLiteral("Autre"), QStringLiteral("B2")), SheetError::BadName);
    EXPECT_EQ(book.renameName(QStringLiteral("Absent"), QStringLiteral("Nouveau")), SheetError::BadName);
    EXPECT_EQ(book.nameDefinition(QStringLiteral("Autre")), QStringLiteral("1"));
    // The renamed name is written to a file and read back.
    const QString path = QDir::temp().filePath(QStringLiteral("renamed-name-test.VTS"));
    ASSERT_EQ(book.write(path), SheetError::None);
    Workbook read;
    ASSERT_EQ(read.read(path), SheetError::None);
    QFile::remove(path);
    EXPECT_EQ(read.formula(1, 1, 1), QStringLiteral("NetPrSupplier_DUPONT*2"));
    EXPECT_EQ(read.number(1, 1, 1), 20);
}

TEST(Recalculation, DeletedSheetGivesRefError)
{
    Workbook book;
    book.insertSheets(2, 1);
    book.setNumber(2, 1, 1, 5);
    book.setFormula(1, 1, 1, QStringLiteral("Sheet2!A1+1"));
    EXPECT_EQ(book.number(1, 1, 1), 6);
    ASSERT_EQ(book.deleteSheets(2, 1), SheetError::None);
    EXPECT_EQ(book.value(1, 1, 1), Value(ErrorCode::Ref));
    EXPECT_EQ(book.formula(1, 1, 1), QStringLiteral("#REF!+1"));
}

// After any sequence of edits, the values kept up to date by the dependency
// graph equal those of a full recalculation.
TEST(Recalculation, IncrementalEqualsFull)
{
    const int size = 12;
    quint64 x = 12345;
    auto next = [&x](int n) {
        x = x * 6364136223846793005ULL + 1442695040888963407ULL;
        return int((x >> 33) % quint64(n));
    };
    auto cell = [&](int r, int c) { return QStringLiteral("%1%2").arg(QChar(u'A' + c - 1)).arg(r); };
    // Formulas read only rows above their own, so that no circle can form
    // (inserted and deleted rows keep that order).
    auto randomFormula = [&](int row) {
        const int above = row - 1;
        auto anyAbove = [&]() { return cell(1 + next(above), 1 + next(size)); };
        switch (next(4)) {
        case 0: return anyAbove() + QStringLiteral("+1");
        case 1: {
            const int r1 = 1 + next(above), c1 = 1 + next(size);
            return QStringLiteral("SUM(%1:%2)").arg(cell(r1, c1), cell(r1 + next(above - r1 + 1), c1 + next(size - c1 + 1)));
        }
        case 2: return anyAbove() + u'*' + anyAbove();
        default: return QStringLiteral("ROUND(%1/3,2)").arg(anyAbove());
        }
    };
    for (int round = 0; round < 60; ++round) {
        SCOPED_TRACE(round);
        Workbook book;
        book.insertSheets(2, 1);
        // Sheet2 reads Sheet1, never the other way round.
        for (int r = 1; r <= 4; ++r) {
            book.setFormula(2, r, 1, QStringLiteral("SUM(Sheet1!%1:%2)").arg(cell(r, 1), cell(r + next(size), 1 + next(size))));
            book.setFormula(2, r, 2, QStringLiteral("Sheet1!%1*2").arg(cell(1 + next(size), 1 + next(size))));
        }
        for (int step = 0; step < 200; ++step) {
            const int r = 1 + next(size), c = 1 + next(size);
            switch (next(9)) {
            case 0: book.insertRows(1, 1 + next(size), 1 + next(2)); break;
            case 1: book.deleteRows(1, 1 + next(size), 1); break;
            case 2: book.insertColumns(1, 1 + next(size), 1); break;
            case 3: book.deleteColumns(1, 1 + next(size), 1); break;
            case 4:
                book.copy(1, {r, c, r + next(3), c + next(3)});
                book.paste(1, {r + 1 + next(3), c, r + 1 + next(3), c});
                break;
            case 5:
            case 6:
                if (r > 1)
                    book.setFormula(1, r, c, randomFormula(r));
                break;
            default: book.setNumber(1, r, c, next(100)); break;
            }
            book.value(1, 1, 1);
        }
        std::vector<Value> incremental;
        for (int s = 1; s <= 2; ++s)
            for (int r = 1; r <= 2 * size; ++r)
                for (int c = 1; c <= 2 * size; ++c)
                    incremental.push_back(book.value(s, r, c));
        book.recalcAll();
        std::size_t i = 0;
        for (int s = 1; s <= 2; ++s)
            for (int r = 1; r <= 2 * size; ++r)
                for (int c = 1; c <= 2 * size; ++c, ++i)
                    if (book.value(s, r, c) != incremental[i])
                        ADD_FAILURE() << "sheet " << s << " cell " << r << "," << c << " formula "
                                      << book.formula(s, r, c).toStdString();
    }
}

TEST(Recalculation, VolatileFormulasRecomputeOnEveryRecalculation)
{
    Workbook book;
    book.setFormula(1, 1, 1, QStringLiteral("RAND()"));
    book.setFormula(1, 1, 2, QStringLiteral("A1*0+C1"));
    book.setNumber(1, 5, 5, 1);               // a cell nothing reads
    const double first = book.number(1, 1, 1);
    EXPECT_EQ(book.number(1, 1, 1), first);   // reading does not recompute
    bool changed = false;
    for (int i = 0; i < 10 && !changed; ++i) {
        book.recalc();
        changed = book.number(1, 1, 1) != first;
    }
    EXPECT_TRUE(changed);
    // An edit anywhere recalculates volatile formulas with it.
    const double before = book.number(1, 1, 1);
    changed = false;
    for (int i = 0; i < 10 && !changed; ++i) {
        book.setNumber(1, 5, 5, i);
        changed = book.number(1, 1, 1) != before;
    }
    EXPECT_TRUE(changed);
    book.setNumber(1, 1, 3, 7);
    EXPECT_EQ(book.number(1, 1, 2), 7);
}

// Two blocks with their own subtotals and a grand subtotal over both: the
// grand one counts each number once, and codes 101 to 111 follow the rows
// hidden and shown again.
TEST(Recalculation, SubtotalLeavesOutSubtotalsAndHiddenRows)
{
    Workbook book;
    const double column[] = {1, 2, 3, 0, 10, 20, 0};
    for (int r = 1; r <= 7; ++r)
        if (column[r - 1] != 0)
            book.setNumber(1, r, 1, column[r - 1]);
    book.setFormula(1, 4, 1, QStringLiteral("SUBTOTAL(9,A1:A3)"));
    book.setFormula(1, 7, 1, QStringLiteral("SUBTOTAL(9,A5:A6)*1"));
    const struct
    {
        const char *formula;
        double shown, hidden;   // rows 2 and 5 shown, then hidden
    } cases[] = {
        {"SUBTOTAL(9,A1:A7)", 36, 36},
        {"SUBTOTAL(109,A1:A7)", 36, 24},
        {"SUBTOTAL(2,A1:A7)", 5, 5},
        {"SUBTOTAL(102,A1:A7)", 5, 3},
        {"SUBTOTAL(104,A1:A7)", 20, 20},
        {"SUBTOTAL(105,A1:A7)", 1, 1},
        {"SUBTOTAL(101,A1:A7)", 7.2, 8},
        {"SUM(A1:A7)", 72, 72},
    };
    for (int i = 0; i < int(std::size(cases)); ++i)
        book.setFormula(1, 10 + i, 2, QString::fromLatin1(cases[i].formula));
    const auto check = [&](bool hidden) {
        for (int i = 0; i < int(std::size(cases)); ++i) {
            SCOPED_TRACE(cases[i].formula);
            EXPECT_DOUBLE_EQ(book.number(1, 10 + i, 2), hidden ? cases[i].hidden : cases[i].shown);
        }
    };
    check(false);
    book.setRowsHidden(1, 2, 2, true);
    book.setRowsHidden(1, 5, 5, true);
    check(true);
    book.setRowsHidden(1, 1, 7, false);
    check(false);
}

// Exact lookups keep an index of their table while its sheet's version stays;
// every kind of change to the table (an entry, a formula's result, a sort, a
// cleared cell) must move the version, so that no lookup answers from an old
// index. Lookups stand on the table's own sheet and on another one.
TEST(Recalculation, ExactLookupsFollowEveryChangeOfTheirTable)
{
    const int rows = 12;
    Workbook book;
    book.insertSheets(2, 2);
    // Half the keys are formulas reading Sheet3, so that their results change.
    for (int r = 1; r <= rows; ++r) {
        if (r % 2)
            book.setNumber(1, r, 1, r);
        else
            book.setFormula(1, r, 1, QStringLiteral("Sheet3!A%1").arg(r));
        book.setFormula(1, r, 2, QStringLiteral("Sheet3!A%1*2").arg(r));
        book.setNumber(3, r, 1, r);
        book.setFormula(2, r, 1, QStringLiteral("VLOOKUP(%1,Sheet1!$A$1:$B$%2,2,FALSE)").arg(r).arg(rows));
        book.setFormula(2, r, 2, QStringLiteral("MATCH(%1,Sheet1!$A$1:$A$%2,0)").arg(r).arg(rows));
        book.setFormula(1, r, 4, QStringLiteral("VLOOKUP(%1,$A$1:$B$%2,2,FALSE)").arg(r).arg(rows));
    }
    const auto expectedRow = [&](int key) {
        for (int r = 1; r <= rows; ++r)
            if (book.value(1, r, 1) == Value(double(key)))
                return r;
        return 0;
    };
    const auto checkLookups = [&] {
        for (int key = 1; key <= rows; ++key) {
            SCOPED_TRACE(key);
            const int row = expectedRow(key);
            const Value found = row ? book.value(1, row, 2) : Value(ErrorCode::NA);
            EXPECT_EQ(book.value(2, key, 1), found.isEmpty() ? Value(0.0) : found);
            EXPECT_EQ(book.value(2, key, 2), row ? Value(double(row)) : Value(ErrorCode::NA));
            EXPECT_EQ(book.value(1, key, 4), found.isEmpty() ? Value(0.0) : found);
        }
    };
    checkLookups();
    quint64 x = 987654321;
    auto next = [&x](int n) {
        x = x * 6364136223846793005ULL + 1442695040888963407ULL;
        return int((x >> 33) % quint64(n));
    };
    for (int step = 0; step < 150; ++step) {
        SCOPED_TRACE(step);
        const int r = 1 + next(rows);
        switch (next(7)) {
        case 0: book.setNumber(1, r, 1, 1 + next(rows)); break;                 // a key
        case 1: book.setNumber(3, r, 1, 1 + next(rows)); break;                 // a formula's result
        case 2: book.setNumber(1, r, 2, next(1000)); break;                     // a value
        case 3: book.setFormula(1, r, 2, QStringLiteral("Sheet3!A%1+1").arg(1 + next(rows))); break;
        case 4: book.setFormula(1, r, 1, QStringLiteral("Sheet3!A%1").arg(1 + next(rows))); break;
        case 5: book.clearRange(1, {r, 1, r, 2}, ClearKind::Contents); break;
        default: book.sortRows(1, {1, 1, rows, 2}, {{1 + next(2), next(2) == 0}}); break;
        }
        checkLookups();
    }
}

// Several changes to a lookup's table between two reads, and reads of the
// table between the changes, each leave the lookup answering from the table
// as it is (a sheet's version moves only once read, and must still tell
// apart every state a lookup saw).
TEST(Recalculation, ExactLookupsFollowSeveralChangesBetweenReads)
{
    Workbook book;
    book.insertSheets(2, 1);
    for (int r = 1; r <= 4; ++r) {
        book.setNumber(1, r, 1, r);
        book.setNumber(1, r, 2, 10 * r);
    }
    book.setFormula(2, 1, 1, QStringLiteral("VLOOKUP(2,Sheet1!$A$1:$B$4,2,FALSE)"));
    book.setFormula(2, 2, 1, QStringLiteral("MATCH(3,Sheet1!$A$1:$A$4,0)"));
    EXPECT_EQ(book.number(2, 1, 1), 20);
    EXPECT_EQ(book.number(2, 2, 1), 3);
    const struct
    {
        std::vector<std::pair<int, double>> keys;   // row of column A, new key
        bool readBetween;
        double looked, matched;
    } cases[] = {
        {{{2, 9}, {4, 2}}, false, 40, 3},
        {{{4, 7}, {1, 2}}, false, 10, 3},
        {{{3, 8}, {2, 3}}, true, 10, 2},
        {{{1, 5}, {2, 2}, {3, 3}}, true, 20, 3},
        {{{2, 6}, {2, 2}}, false, 20, 3},
    };
    for (const auto &c : cases) {
        for (const auto &[row, key] : c.keys) {
            book.setNumber(1, row, 1, key);
            if (c.readBetween)
                book.number(2, 1, 1);
        }
        EXPECT_EQ(book.number(2, 1, 1), c.looked);
        EXPECT_EQ(book.number(2, 2, 1), c.matched);
    }
}

// A formula made of one reference shows its cell's value as any formula
// reading the cell would: a blank as 0, a text, an error, a value computed
// first when its cell is dirty, #REF! once the cell is deleted, and a cell
// naming itself is a circle.
TEST(Recalculation, AFormulaOfOneReferenceShowsItsCellsValue)
{
    Workbook book;
    book.insertSheets(2, 1);
    book.setText(2, 2, 2, QStringLiteral("Murs"));
    book.setFormula(1, 3, 1, QStringLiteral("1/0"));
    book.setFormula(1, 4, 1, QStringLiteral("A5*3"));
    book.setNumber(1, 5, 1, 7);
    const struct
    {
        const char *formula;
        Value shown, throughPlus; // the reference alone, and "+0" after it
    } cases[] = {
        {"A1", Value(0.0), Value(0.0)},
        {"Sheet2!B2", Value(QStringLiteral("Murs")), Value(ErrorCode::Value)},
        {"$A$3", Value(ErrorCode::Div0), Value(ErrorCode::Div0)},
        {"A4", Value(21.0), Value(21.0)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.formula);
        ASSERT_EQ(book.setFormula(1, 1, 3, QString::fromLatin1(c.formula)), SheetError::None);
        ASSERT_EQ(book.setFormula(1, 1, 4, QString::fromLatin1(c.formula) + QStringLiteral("+0")), SheetError::None);
        EXPECT_EQ(book.value(1, 1, 3), c.shown);
        EXPECT_EQ(book.value(1, 1, 4), c.throughPlus);
    }
    // A dirty cell is computed before the reference reads it.
    ASSERT_EQ(book.setFormula(1, 1, 3, QStringLiteral("A4")), SheetError::None);
    book.setNumber(1, 5, 1, 10);
    EXPECT_EQ(book.number(1, 1, 3), 30);
    // The referenced row deleted: #REF!.
    book.deleteRows(1, 4, 1);
    EXPECT_EQ(book.value(1, 1, 3), Value(ErrorCode::Ref));
    // A cell naming itself is a circle, computed once without iteration.
    ASSERT_EQ(book.setFormula(1, 6, 6, QStringLiteral("F6")), SheetError::None);
    EXPECT_EQ(book.value(1, 6, 6), Value(0.0));
}

// A writer that redraws many cells writes only those that change: the same
// constant is left alone, a formula showing the number is replaced by it.
TEST(Recalculation, ANumberIsWrittenOnlyWhereItChanges)
{
    Workbook book;
    book.setNumber(1, 1, 1, 5);
    ASSERT_EQ(book.setFormula(1, 1, 2, QStringLiteral("A1*2")), SheetError::None);
    ASSERT_EQ(book.setFormula(1, 1, 3, QStringLiteral("B1+1")), SheetError::None);
    EXPECT_FALSE(book.setNumberIfChanged(1, 1, 1, 5));
    EXPECT_TRUE(book.setNumberIfChanged(1, 1, 1, 6));
    EXPECT_EQ(book.number(1, 1, 3), 13);
    EXPECT_TRUE(book.setNumberIfChanged(1, 1, 2, 12)); // the formula's value, but a formula
    EXPECT_FALSE(book.hasFormula(1, 1, 2));
    EXPECT_TRUE(book.setNumberIfChanged(1, 2, 1, 0));  // a blank becomes 0
    EXPECT_EQ(book.cellType(1, 2, 1), CellType::Number);
    EXPECT_FALSE(book.setNumberIfChanged(1, 2, 1, 0));
    EXPECT_FALSE(book.setNumberIfChanged(1, 0, 1, 1));
    EXPECT_FALSE(book.setNumberIfChanged(1, 3, 1, std::nan("")));
    EXPECT_EQ(book.cellType(1, 3, 1), CellType::Empty);
}

// Work left for a later recalc(), automatic recalculation off (inside a
// calculation) or on: a read computes the cell it reads and its precedents
// only, turning automatic recalculation on computes nothing, and a save,
// turning it off or recalc() compute everything and end the wait.
TEST(Recalculation, WorkLeftForLaterIsComputedAsItIsReadAndAllAtOnceBeforeASave)
{
    enum Ending { Saved, TurnedOff, Recalculated };
    for (const bool automatic : {false, true})
        for (const Ending ending : {Saved, TurnedOff, Recalculated}) {
            SCOPED_TRACE(testing::Message() << "automatic " << automatic << " ending " << int(ending));
            Workbook book;
            book.insertSheets(2, 1);
            for (int r = 1; r <= 1000; ++r) {
                book.setNumber(1, r, 1, r);
                book.setFormula(1, r, 2, QStringLiteral("A%1*2").arg(r));
                book.setFormula(2, r, 1, QStringLiteral("Sheet1!B%1").arg(r));
            }
            book.setFormula(1, 1, 3, QStringLiteral("SUM(B1:B1000)"));
            ASSERT_EQ(book.number(1, 1, 3), 1001000);
            book.setAutoRecalc(automatic);
            book.leaveRecalcForLater();
            EXPECT_FALSE(book.recalcLeftForLater()) << "nothing was pending";
            for (int r = 1; r <= 1000; ++r)
                book.setNumberIfChanged(1, r, 1, 10 * r);
            book.leaveRecalcForLater();
            EXPECT_TRUE(book.recalcLeftForLater());
            // A read computes what it reads; the rest still waits.
            EXPECT_EQ(book.number(2, 7, 1), 140);
            EXPECT_EQ(book.number(1, 1, 3), 10010000);
            EXPECT_TRUE(book.calculationPending());
            book.setAutoRecalc(true);
            EXPECT_TRUE(book.calculationPending()) << "turning automatic recalculation on computes nothing";
            EXPECT_TRUE(book.recalcLeftForLater());
            // A change made meanwhile waits with the rest.
            book.setNumber(1, 500, 1, 0);
            Workbook copy;
            switch (ending) {
            case Saved:
                ASSERT_EQ(copy.fromBytes(book.toBytes()), SheetError::None);
                break;
            case TurnedOff:
                book.setAutoRecalc(false);
                ASSERT_EQ(copy.fromBytes(book.toBytes()), SheetError::None);
                break;
            case Recalculated:
                book.recalc();
                ASSERT_EQ(copy.fromBytes(book.toBytes()), SheetError::None);
                break;
            }
            EXPECT_FALSE(book.calculationPending());
            EXPECT_FALSE(book.recalcLeftForLater());
            // The file holds every value, the one of the change made meanwhile too.
            copy.setAutoRecalc(false);
            for (int r = 1; r <= 1000; ++r) {
                const double expected = r == 500 ? 0 : 20.0 * r;
                ASSERT_EQ(copy.number(1, r, 2), expected) << r;
                ASSERT_EQ(copy.number(2, r, 1), expected) << r;
            }
            EXPECT_EQ(copy.number(1, 1, 3), 10010000 - 10000);
        }
}

// The cells a formula listens to, kept in place up to two and in a list
// beyond: added, taken from the end, or replaced by the last one (as rows
// deleted under them do), they stay the very list a vector would hold.
TEST(Recalculation, ListenedCellsHoldWhatAVectorHolds)
{
    // 'a' adds a cell, 'p' takes the last, 'r' replaces the first by the last, 'c' clears,
    // 'm' moves the list out and back (the list moved from is left empty).
    const char *const sequences[] = {"a", "aa", "aaa", "aaap", "aaapp", "aaaaaprr", "aaarpaa", "aaaca", "aaaaaaacaaa",
                                     "apapaaapppa", "aaaaarrrra", "amaaama", "aaaamppma", "aaamcam"};
    for (const char *sequence : sequences) {
        SCOPED_TRACE(sequence);
        ListenedCells cells;
        std::vector<CellKey> model;
        int next = 1;
        for (const char *step = sequence; *step; ++step) {
            switch (*step) {
            case 'a':
                cells.push_back({next % 3, next, next * 2});
                model.push_back({next % 3, next, next * 2});
                ++next;
                break;
            case 'p':
                cells.pop_back();
                model.pop_back();
                break;
            case 'r':
                cells[0] = cells.back();
                cells.pop_back();
                model[0] = model.back();
                model.pop_back();
                break;
            case 'c':
                cells.clear();
                model.clear();
                break;
            case 'm': {
                ListenedCells moved = std::move(cells);
                ASSERT_TRUE(cells.empty());
                ASSERT_EQ(cells.begin(), cells.end());
                cells = std::move(moved);
                ASSERT_TRUE(moved.empty());
                break;
            }
            }
            ASSERT_EQ(cells.size(), model.size());
            ASSERT_EQ(cells.empty(), model.empty());
            std::size_t k = 0;
            for (const CellKey &key : cells) {
                EXPECT_EQ(key.sheetId, model[k].sheetId);
                EXPECT_EQ(key.row, model[k].row);
                EXPECT_EQ(key.column, model[k].column);
                ++k;
            }
        }
    }
}

// Formulas naming one to five cells follow their cells when rows are
// inserted above them and deleted among them, and a change of any cell they
// still name reaches them.
TEST(Recalculation, FormulasOfManyCellsFollowTheirCellsThroughRowEdits)
{
    Workbook book;
    for (int r = 1; r <= 6; ++r)
        book.setNumber(1, r, 1, r);
    const QString formulas[] = {QStringLiteral("A1"), QStringLiteral("A1+A2"), QStringLiteral("A1+A2+A3"),
                                QStringLiteral("A1+A3+A4+A6"), QStringLiteral("A1+A2+A3+A4+A5")};
    for (int k = 0; k < 5; ++k)
        ASSERT_EQ(book.setFormula(1, 1, 3 + k, formulas[k]), SheetError::None);
    book.insertRows(1, 1, 2); // the numbers go to A3:A8, the formulas to row 3
    EXPECT_EQ(book.number(1, 3, 7), 15);
    book.deleteRows(1, 7, 1); // the fifth number goes; the sixth is now A7
    EXPECT_EQ(book.formula(1, 3, 6), QStringLiteral("A3+A5+A6+A7"));
    const double sums[] = {1, 3, 6, 14};
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(book.number(1, 3, 3 + k), sums[k]) << k;
    book.setNumber(1, 3, 1, 101); // the first number, named by every formula
    book.setNumber(1, 7, 1, 1006); // the sixth, named by the fourth
    const double after[] = {101, 103, 106, 1114};
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(book.number(1, 3, 3 + k), after[k]) << k;
    EXPECT_TRUE(book.text(1, 3, 7).startsWith(u'#')) << "the fifth number's formula lost a cell";
}

TEST(Recalculation, DirtyListSortedAsStdSortWould)
{
    // Keys as computeDirty makes them: sheet id, column, row; a released
    // formula keeps the sheet id -1.
    const auto key = [](int sheetId, int column, int row) {
        return quint64(quint32(sheetId)) << 32 | quint64(column) << 20 | quint64(row);
    };
    std::mt19937 random(7);
    using List = std::vector<std::pair<quint64, int>>;
    std::vector<List> lists;
    lists.push_back({});
    lists.push_back({{key(0, 3, 5), 1}});
    {
        // A build: rows written one after the other across a few columns.
        List built;
        for (int row = 1; row <= 500; ++row)
            for (int column : {7, 2, 9, 4})
                built.emplace_back(key(1, column, row), int(built.size()));
        lists.push_back(built);
        // The same with a few rows out of order, repeats and released formulas.
        List shuffled = built;
        std::swap(shuffled[10], shuffled[900]);
        shuffled.push_back(shuffled[33]);
        shuffled.emplace_back(key(-1, 4, 12), 5);
        shuffled.emplace_back(key(-1, 4, 12), 3);
        lists.push_back(shuffled);
        List reversed(built.rbegin(), built.rend());
        lists.push_back(reversed);
        // Totals written after the rows they sum, nested: a heading, its
        // blocks, then the heading's own total above them all.
        List totals;
        for (int chapter = 0; chapter < 20; ++chapter) {
            const int top = 1 + chapter * 50;
            for (int block = 0; block < 4; ++block) {
                const int head = top + 1 + block * 12;
                for (int row = head + 1; row <= head + 10; ++row)
                    for (int column : {3, 5})
                        totals.emplace_back(key(2, column, row), int(totals.size()));
                totals.emplace_back(key(2, 3, head), int(totals.size()));
            }
            totals.emplace_back(key(2, 3, top), int(totals.size()));
            totals.emplace_back(key(2, 5, top), int(totals.size()));
        }
        lists.push_back(totals);
    }
    for (int columns : {1, 5, 63, 64, 65, 200}) {
        List randomList;
        for (int i = 0; i < 3000; ++i)
            randomList.emplace_back(key(int(random() % 3), 1 + int(random() % columns), 1 + int(random() % 65536)),
                                     int(random() % 5000));
        lists.push_back(randomList);
        List sorted = randomList;
        std::sort(sorted.begin(), sorted.end());
        lists.push_back(sorted);
    }
    for (const List &list : lists) {
        List expected = list;
        std::sort(expected.begin(), expected.end());
        List got = list;
        sortDirtyList(got);
        EXPECT_EQ(got, expected) << list.size();
    }
}

// Room made for formulas beforehand, more or fewer than are then written,
// with slots freed by formulas replaced before it, changes nothing of what
// the workbook computes or keeps.
TEST(Recalculation, RoomMadeForFormulasChangesNothingOfTheWorkbook)
{
    const auto build = [](std::optional<std::size_t> room) {
        auto book = std::make_unique<Workbook>();
        for (int r = 1; r <= 40; ++r) {
            book->setNumber(1, r, 1, r);
            book->setFormula(1, r, 2, QStringLiteral("A%1*2").arg(r));
        }
        // Formulas replaced by numbers leave free slots, taken first.
        for (int r = 1; r <= 40; r += 3)
            book->setNumber(1, r, 2, -r);
        if (room)
            book->reserveFormulas(*room);
        for (int r = 1; r <= 300; ++r)
            book->setFormula(1, r, 3, QStringLiteral("B%1+A%1+C%2").arg(r).arg(r + 1));
        book->setNumber(1, 301, 3, 7);
        book->setNumber(1, 20, 1, 1000);
        return book;
    };
    const std::unique_ptr<Workbook> plain = build(std::nullopt);
    const QByteArray expected = plain->toBytes();
    for (const std::size_t room : {std::size_t(0), std::size_t(5), std::size_t(14), std::size_t(100), std::size_t(5000)}) {
        SCOPED_TRACE(room);
        const std::unique_ptr<Workbook> book = build(room);
        for (int r = 1; r <= 301; ++r)
            ASSERT_EQ(book->number(1, r, 3), plain->number(1, r, 3)) << r;
        EXPECT_EQ(book->toBytes(), expected);
    }
}

// Numbers written into a column in one go leave the workbook as the same
// writes one by one do: the cells, the formats new cells take, what is marked
// for recalculation and every value computed after, single cells, ranges,
// wide ranges, a volatile formula and an iterated circle reading them; a
// formula written over, the sheet's last rows; nothing written when one
// cell is refused.
TEST(Recalculation, NumbersWrittenInOneGoAreThoseWrittenOneByOne)
{
    const auto build = [](bool automatic, int formulaAt) {
        auto book = std::make_unique<Workbook>();
        book->insertSheets(2, 1);
        book->setIteration(true, 50, 0.0001);
        CellFormat shown;
        shown.numberFormat = QStringLiteral("0.00");
        book->setFormat(1, Area{1, 1, 400, 1}, shown);
        for (int r = 1; r <= 200; ++r) {
            if (r % 7 != 0)
                book->setNumber(1, r, 1, r);
            book->setFormula(1, r, 2, QStringLiteral("A%1*2").arg(r));
            book->setFormula(1, r, 3, QStringLiteral("A%1+B%1+A%2").arg(r).arg(r + 1));
            book->setFormula(2, r, 1, QStringLiteral("Sheet1!A%1*3").arg(r));
        }
        book->setFormula(1, 1, 4, QStringLiteral("SUM(A1:A300)"));
        book->setFormula(1, 1, 5, QStringLiteral("SUM(A1:J300)"));
        book->setFormula(1, 1, 6, QStringLiteral("F2+A10"));
        book->setFormula(1, 2, 6, QStringLiteral("F1/2+1"));
        book->setFormula(1, 1, 7, QStringLiteral("INDIRECT(\"A65536\")+C5"));
        for (int r = 65530; r <= 65536; ++r) {
            book->setNumber(1, r, 1, r);
            book->setFormula(1, r, 2, QStringLiteral("A%1-1").arg(r));
        }
        book->setFormula(1, 1, 8, QStringLiteral("SUM(A65530:A65536)+B65536"));
        if (formulaAt > 0)
            book->setFormula(1, formulaAt, 1, QStringLiteral("B1+1"));
        book->recalc();
        book->setAutoRecalc(automatic);
        return book;
    };
    using Cells = std::vector<std::pair<int, double>>;
    const auto rising = [](int first, int last, int step) {
        Cells cells;
        for (int r = first; r <= last; r += step)
            cells.emplace_back(r, r * 10 + 0.5);
        return cells;
    };
    const struct
    {
        const char *story;
        Cells cells;
        int formulaAt;
        SheetError expected;
    } cases[] = {
        {"the middle of the column", rising(20, 120, 1), 0, SheetError::None},
        {"every other row, empty cells and rows past the last made", rising(2, 240, 2), 0, SheetError::None},
        {"the sheet's last rows", rising(65530, 65536, 1), 0, SheetError::None},
        {"rows only the volatile formula reads", rising(301, 310, 1), 0, SheetError::None},
        {"from the first row to the last", {{1, -1}, {10, 0}, {65536, 2}}, 0, SheetError::None},
        {"a formula written over", rising(40, 60, 1), 50, SheetError::None},
        {"one cell", {{5, 7}}, 0, SheetError::None},
        {"none", {}, 0, SheetError::None},
        {"rows not rising", {{10, 1}, {12, 2}, {12, 3}}, 0, SheetError::BadArgument},
        {"a row off the sheet", {{10, 1}, {65537, 2}}, 0, SheetError::BadArgument},
        {"row 0", {{0, 1}, {3, 2}}, 0, SheetError::BadArgument},
        {"not a number", {{10, 1}, {11, std::nan("")}}, 0, SheetError::BadArgument},
    };
    for (const bool automatic : {true, false})
        for (const auto &c : cases) {
            SCOPED_TRACE(testing::Message() << c.story << (automatic ? ", automatic" : ", manual"));
            const std::unique_ptr<Workbook> oneByOne = build(automatic, c.formulaAt);
            const std::unique_ptr<Workbook> inOneGo = build(automatic, c.formulaAt);
            if (c.expected == SheetError::None) {
                for (const auto &[row, number] : c.cells)
                    ASSERT_EQ(oneByOne->setNumber(1, row, 1, number), SheetError::None);
            }
            ASSERT_EQ(inOneGo->setNumbers(1, 1, c.cells), c.expected);
            EXPECT_EQ(inOneGo->calculationPending(), oneByOne->calculationPending());
            for (int sheet = 1; sheet <= 2; ++sheet)
                for (int column = 1; column <= 8; ++column)
                    for (int row : {1, 2, 5, 7, 10, 49, 50, 51, 119, 120, 121, 199, 200, 201, 240, 65530, 65536}) {
                        EXPECT_EQ(inOneGo->cellType(sheet, row, column), oneByOne->cellType(sheet, row, column))
                            << sheet << " " << row << " " << column;
                        EXPECT_EQ(inOneGo->text(sheet, row, column), oneByOne->text(sheet, row, column))
                            << sheet << " " << row << " " << column;
                    }
            EXPECT_EQ(inOneGo->toBytes(), oneByOne->toBytes());
        }
}

// Room made for the rows of a sheet beforehand, fewer or more than are then
// written, in columns filled at the foot, in the middle and sparsely, changes
// nothing of what the workbook computes or keeps.
TEST(Recalculation, RoomMadeForRowsChangesNothingOfTheWorkbook)
{
    const auto build = [](std::optional<int> rows) {
        auto book = std::make_unique<Workbook>();
        book->insertSheets(2, 1);
        book->setNumber(2, 1, 1, 5);
        for (int r = 1; r <= 30; ++r)
            book->setNumber(1, r, 1, r);
        if (rows)
            book->reserveRows(1, *rows);
        for (int r = 31; r <= 400; ++r) {
            book->setNumber(1, r, 1, r);
            book->setFormula(1, r, 2, QStringLiteral("A%1*2+Sheet2!A1").arg(r));
            if (r % 50 == 0)
                book->setText(1, r, 3, QStringLiteral("t%1").arg(r));
        }
        // Cells written above the foot of a filled column.
        for (int r = 7; r <= 400; r += 37)
            book->setFormula(1, r, 1, QStringLiteral("B%1+1").arg(r + 1));
        book->setNumber(2, 1, 1, 9);
        return book;
    };
    const std::unique_ptr<Workbook> plain = build(std::nullopt);
    const QByteArray expected = plain->toBytes();
    for (const int rows : {0, 10, 100, 369, 5000}) {
        SCOPED_TRACE(rows);
        const std::unique_ptr<Workbook> book = build(rows);
        for (int r = 1; r <= 400; ++r)
            for (int c = 1; c <= 3; ++c)
                ASSERT_TRUE(book->value(1, r, c) == plain->value(1, r, c)) << r << ", " << c;
        EXPECT_EQ(book->toBytes(), expected);
    }
}

// Formulas kept in the order they were written (row by row, column by column,
// shuffled, with released slots among them) compute the same values: long
// columns of sums running down, one-reference formulas reading another sheet
// and what reads them, a reference to a deleted cell, and a circle computed
// without iteration.
TEST(Recalculation, FormulasKeptInAnyOrderComputeTheSameValues)
{
    constexpr int kRows = 300;
    struct Cell
    {
        int sheet, row, column;
        QString formula;
    };
    std::vector<Cell> cells;
    for (int r = 1; r <= kRows; ++r) {
        cells.push_back({1, r, 2, QStringLiteral("A%1*2").arg(r)});
        cells.push_back({1, r, 3, r == 1 ? QStringLiteral("B1") : QStringLiteral("C%1+B%2").arg(r - 1).arg(r)});
        cells.push_back({2, r, 1, QStringLiteral("Sheet1!C%1").arg(r)});
        cells.push_back({2, r, 2, QStringLiteral("A%1-Sheet1!B%1").arg(r)});
        cells.push_back({2, r, 3, r == kRows ? QStringLiteral("SUM(B1:B%1)").arg(kRows) : QStringLiteral("C%1+1").arg(r + 1)});
    }
    cells.push_back({1, 1, 5, QStringLiteral("E2+1")});
    cells.push_back({1, 2, 5, QStringLiteral("E1+1")});
    const auto build = [&](const std::vector<Cell> &order, bool withReleased) {
        auto book = std::make_unique<Workbook>();
        book->insertSheets(2, 2);
        for (int r = 1; r <= kRows; ++r)
            book->setNumber(1, r, 1, r % 7 + 0.5);
        book->setFormula(3, 1, 1, QStringLiteral("Sheet1!A1"));
        // Formulas written then replaced: their slots are released and taken again.
        if (withReleased)
            for (int r = 1; r <= kRows; r += 3)
                book->setFormula(2, r, 4, QStringLiteral("Sheet1!A%1").arg(r));
        for (int r = 1; r <= kRows; r += 3)
            book->setNumber(2, r, 4, r);
        for (const Cell &c : order)
            book->setFormula(c.sheet, c.row, c.column, c.formula);
        book->setFormula(2, 1, 5, QStringLiteral("Sheet3!A1"));
        book->deleteSheets(3, 1);
        book->recalcAll();
        return book;
    };
    const std::unique_ptr<Workbook> byRows = build(cells, false);
    double running = 0;
    for (int r = 1; r <= kRows; ++r) {
        running += 2 * (r % 7 + 0.5);
        ASSERT_EQ(byRows->number(1, r, 3), running) << r;
        ASSERT_EQ(byRows->number(2, r, 1), running) << r;
    }
    EXPECT_TRUE(byRows->value(2, 1, 5) == Value(ErrorCode::Ref));
    std::vector<Cell> byColumns = cells;
    std::stable_sort(byColumns.begin(), byColumns.end(), [](const Cell &a, const Cell &b) {
        return std::tie(a.sheet, a.column) < std::tie(b.sheet, b.column);
    });
    std::vector<Cell> shuffled = cells;
    std::shuffle(shuffled.begin(), shuffled.end(), std::mt19937(20261217));
    for (const auto &[order, withReleased] : {std::pair{&cells, true}, std::pair{&byColumns, false},
                                              std::pair{&byColumns, true}, std::pair{&shuffled, true}}) {
        const std::unique_ptr<Workbook> book = build(*order, withReleased);
        for (int sheet = 1; sheet <= 2; ++sheet)
            for (int r = 1; r <= kRows; ++r)
                for (int c = 1; c <= 5; ++c)
                    ASSERT_TRUE(book->value(sheet, r, c) == byRows->value(sheet, r, c))
                        << sheet << ", " << r << ", " << c << ", released " << withReleased;
    }
}

// A formula replaced leaves the graph whatever it read (a cell, a rectangle,
// a name, nothing at all), directly or after a formula that reads nothing
// took its place first: a change of what it read reaches neither the cell
// nor a later formula given the slot it freed.
TEST(Recalculation, AReplacedFormulaNoLongerListensToWhatItRead)
{
    struct Case
    {
        const char *reads;
        const char *formula;
        bool throughNA;
    };
    const Case cases[] = {
        {"a cell", "A1*2", false},         {"a cell", "A1*2", true},
        {"a rectangle", "SUM(A1:A3)", false}, {"a rectangle", "SUM(A1:A3)", true},
        {"a name", "Base*2", false},       {"a name", "Base*2", true},
        {"nothing", "NA()", false},        {"nothing", "NA()", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.reads << (c.throughNA ? ", through NA()" : ""));
        Workbook book;
        book.setAutoRecalc(false);
        ASSERT_EQ(book.defineName(QStringLiteral("Base"), QStringLiteral("$A$1")), SheetError::None);
        book.setNumber(1, 1, 1, 4);
        ASSERT_EQ(book.setFormula(1, 1, 2, QString::fromLatin1(c.formula)), SheetError::None);
        ASSERT_EQ(book.setFormula(1, 1, 3, QStringLiteral("B1+1")), SheetError::None);
        book.recalc();
        if (c.throughNA) {
            ASSERT_EQ(book.setFormula(1, 1, 2, QStringLiteral("NA()")), SheetError::None);
            book.recalc();
        }
        EXPECT_TRUE(book.setNumberIfChanged(1, 1, 2, 7));
        ASSERT_EQ(book.setFormula(1, 9, 4, QStringLiteral("1+1")), SheetError::None);
        ASSERT_EQ(book.setFormula(1, 9, 5, QStringLiteral("2+2")), SheetError::None);
        book.recalc();
        EXPECT_FALSE(book.calculationPending());
        book.setNumber(1, 1, 1, 9);
        EXPECT_FALSE(book.calculationPending()) << "nothing reads A1 any more";
        book.setNumber(1, 1, 2, 8);
        EXPECT_TRUE(book.calculationPending()) << "C1 still reads B1";
        book.recalc();
        EXPECT_EQ(book.number(1, 1, 3), 9);
        EXPECT_EQ(book.number(1, 9, 4), 2);
        EXPECT_EQ(book.number(1, 9, 5), 4);
    }
}
