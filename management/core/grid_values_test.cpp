/*
 * Checks the parts of the register's core that need no database: result statistics, the row plan
 * of the grid, zoom steps, saved filters and the remembered register path. Most tests run a table
 * of named cases, so a failure tells which case broke. Plans are compared as short texts made by
 * planText, and the file tests work in temporary folders of their own. The last test limits the
 * file size to make real writes fail.
 */
#include "management/core/fill_plan.h"
#include "management/core/register_settings.h"
#include "management/core/saved_filter.h"
#include "management/core/statistics.h"
#include "tests/support/file_size_limit.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>

namespace kz::mgt {
namespace {

// --- Statistics ----------------------------------------------------------------------------

struct StatisticsCase
{
    const char *name;
    std::vector<ResultRow> rows;
    int won, lost, waiting;
    double wonAmount, lostAmount, waitingAmount;
    bool mixed;
};

TEST(ResultStatistics, CountsAndSumsByResult)
{
    const QString eur = QStringLiteral("EUR");
    // The rows give result, amount and currency. Result 1 counts as won and 2 as lost; none, or an
    // unknown number such as 3, counts as waiting. " eur " equals "EUR", so spaces and case do not
    // make currencies mixed. Two rows without a currency do count as mixed, one alone does not.
    const std::vector<StatisticsCase> cases = {
        {"empty", {}, 0, 0, 0, 0, 0, 0, false},
        {"one currency",
         {{1, 1000.0, eur}, {2, 3000.0, QStringLiteral(" eur ")}, {std::nullopt, 0.0, eur}},
         1, 1, 1, 1000, 3000, 0, false},
        {"an unknown result waits", {{3, 10.0, eur}}, 0, 0, 1, 0, 0, 10, false},
        {"no amount: not counted, its currency still tested",
         {{1, std::nullopt, QStringLiteral("CHF")}, {1, 5.0, eur}}, 1, 0, 0, 5, 0, 0, true},
        {"two currencies", {{1, 5.0, eur}, {2, 5.0, QStringLiteral("CHF")}}, 1, 1, 0, 5, 5, 0, true},
        {"two without currency", {{1, 5.0, std::nullopt}, {1, 5.0, std::nullopt}}, 2, 0, 0, 10, 0, 0, true},
        {"one without currency", {{1, 5.0, std::nullopt}}, 1, 0, 0, 5, 0, 0, false},
    };
    for (const StatisticsCase &c : cases) {
        const ResultStatistics s = resultStatistics(c.rows);
        EXPECT_EQ(s.won, c.won) << c.name;
        EXPECT_EQ(s.lost, c.lost) << c.name;
        EXPECT_EQ(s.waiting, c.waiting) << c.name;
        EXPECT_DOUBLE_EQ(s.wonAmount, c.wonAmount) << c.name;
        EXPECT_DOUBLE_EQ(s.lostAmount, c.lostAmount) << c.name;
        EXPECT_DOUBLE_EQ(s.waitingAmount, c.waitingAmount) << c.name;
        EXPECT_EQ(s.mixedCurrencies, c.mixed) << c.name;
    }
    // Takes the "one currency" case by its index, so that case must stay second in the table: 1000
    // of 4000 is 0.25 and 3000 of 4000 is 0.75.
    const ResultStatistics three = resultStatistics(cases[1].rows);
    EXPECT_DOUBLE_EQ(ResultStatistics::share(three.wonAmount, three.amount()), 0.25);
    EXPECT_DOUBLE_EQ(ResultStatistics::share(three.lostAmount, three.amount()), 0.75);
    // With no amounts at all the share is 0 and not a division by zero.
    EXPECT_DOUBLE_EQ(ResultStatistics::share(0, 0), 0);
}

// --- Plan of the grid's rows ------------------------------------------------------------------------

QString planText(const std::vector<PlanRow> &plan)
{
    // Writes a plan as one line that can be compared at a glance. "6:S(X 2-5/2)" is an outer
    // subtotal in sheet row 6 for group X, summing rows 2 to 5 and dividing by 2. A small s marks
    // an inner subtotal, T the total and q a quotation with its index.
    QStringList parts;
    for (const PlanRow &row : plan) {
        switch (row.kind) {
        case PlanRowKind::Quotation:
            parts << QStringLiteral("%1:q%2").arg(row.sheetRow).arg(row.record);
            break;
        case PlanRowKind::InnerSubtotal:
            parts << QStringLiteral("%1:s(%2 %3-%4)").arg(row.sheetRow).arg(row.groupValue).arg(row.firstRow).arg(row.lastRow);
            break;
        case PlanRowKind::OuterSubtotal:
            // Each arg() fills the lowest marker still open, so the calls must follow the order of
            // the markers.
            parts << QStringLiteral("%1:S(%2 %3-%4%5)")
                         .arg(row.sheetRow)
                         .arg(row.groupValue)
                         .arg(row.firstRow)
                         .arg(row.lastRow)
                         .arg(row.divisor);
            break;
        case PlanRowKind::Total:
            parts << QStringLiteral("%1:T(%2-%3%4)").arg(row.sheetRow).arg(row.firstRow).arg(row.lastRow).arg(row.divisor);
            break;
        }
    }
    return parts.join(QLatin1Char(' '));
}

struct PlanCase
{
    const char *name;
    std::vector<GroupKeys> records;
    int levels;
    // In the notation of planText; an empty text stands for a plan without rows.
    const char *expected;
};

TEST(FillPlan, SubtotalsAndTotalsAsTheGroupsEnd)
{
    const QString x = QStringLiteral("X"), y = QStringLiteral("Y"), a = QStringLiteral("a"), b = QStringLiteral("b");
    // In "one level", amounts of 10, 20 and 30 put 30 in row 4 and 30 in row 6, so rows 2 to 6 add
    // up to 120 and the total is 120 / 2 = 60. In "two levels" the text b runs on from X into Y,
    // yet rows 5 and 8 close it separately, because the outer group changed between them.
    const std::vector<PlanCase> cases = {
        {"empty", {}, 0, ""},
        {"ungrouped", {{x, {}}, {y, {}}}, 0, "2:q0 3:q1 4:T(2-3)"},
        {"one level", {{x, {}}, {x, {}}, {y, {}}}, 1, "2:q0 3:q1 4:S(X 2-3) 5:q2 6:S(Y 5-5) 7:T(2-6/2)"},
        {"one grouped quotation", {{x, {}}}, 1, "2:q0"},
        {"two levels",
         {{x, a}, {x, b}, {y, b}},
         2,
         "2:q0 3:s(a 2-2) 4:q1 5:s(b 4-4) 6:S(X 2-5/2) 7:q2 8:s(b 7-7) 9:S(Y 7-8/2) 10:T(2-9/3)"},
    };
    for (const PlanCase &c : cases)
        EXPECT_EQ(planText(fillPlan(c.records, c.levels)), QString::fromLatin1(c.expected)) << c.name;
}

TEST(FillPlan, GroupColumnsAndRevisionLetters)
{
    // Entry 3 shares the group column of entry 2, entry 12 stands for itself and entry 5 does not
    // group.
    EXPECT_EQ(groupEntryOf(3), 2);
    EXPECT_EQ(groupEntryOf(12), 12);
    EXPECT_EQ(groupEntryOf(5), 0);
    EXPECT_EQ(revisionLetters(2), QStringLiteral("A"));
    // 27 is the last state with one letter: 27 - 2 = 25 gives "Z". With 28 the difference reaches
    // 26, which adds a first letter and starts the second again at "A".
    EXPECT_EQ(revisionLetters(27), QStringLiteral("Z"));
    EXPECT_EQ(revisionLetters(28), QStringLiteral("AA"));
    EXPECT_EQ(revisionLetters(54), QStringLiteral("BA"));
}

TEST(FillPlan, ThePaletteTakesEachNewColumnColourOnceAndFiftyAtMost)
{
    const int header = 12640511, silver = 12632256, white = 16777215;
    // The first four colours are all left out, 0 because it reads as white, and the second 255 is
    // a repeat.
    EXPECT_EQ(paletteColumnColours({0, white, silver, header, 255, 255, 65280}, header), (std::vector<int>{255, 65280}));
    std::vector<int> many;
    // The sixty multiples of 1000 are all different and far below the reserved colours, so only
    // the limit can stop them: the fiftieth is 50000.
    for (int c = 1; c <= 60; ++c)
        many.push_back(c * 1000);
    const std::vector<int> placed = paletteColumnColours(many, header);
    ASSERT_EQ(placed.size(), 50u);
    EXPECT_EQ(placed.front(), 1000);
    EXPECT_EQ(placed.back(), 50000);
}

// --- Zoom ---------------------------------------------------------------------------------------------

TEST(Zoom, StepsOfTenPercentWithinTheLimits)
{
    QList<int> in;
    // Each step feeds the next until zoomedIn has nothing more to give. The steps are a tenth of
    // the current value, rounded: 146 goes to 161 (160.6). From 383 the step would reach 421 and
    // is held at 400, where the loop ends.
    for (std::optional<int> s = 100; (s = zoomedIn(*s));)
        in << *s;
    EXPECT_EQ(in, (QList<int>{110, 121, 133, 146, 161, 177, 195, 215, 237, 261, 287, 316, 348, 383, 400}));
    QList<int> out;
    std::optional<int> s = 100;
    // Counted, because zooming out at 60 gives 60 again and a loop like the one above would not
    // end. The steps divide by 1.1: 100 gives 91, and 62 would give 56 but is held at 60.
    for (int i = 0; i < 7; ++i)
        out << *(s = zoomedOut(*s));
    EXPECT_EQ(out, (QList<int>{91, 83, 75, 68, 62, 60, 60}));
    // A value between the two limits seen here is brought to 60, even though that is larger than
    // 50; at 40 there is no step at all.
    EXPECT_EQ(zoomedOut(50), 60);
    EXPECT_FALSE(zoomedOut(40).has_value());
    EXPECT_FALSE(zoomedIn(400).has_value());
}

// --- Saved filters -------------------------------------------------------------------------------------

TEST(SavedFilters, WrittenAndReadBackByNameWhateverTheCase)
{
    QTemporaryDir folder;
    SavedFilter saved;
    saved.filter = Filter::defaults(QDate(2026, 6, 1));
    saved.filter.clientNumberStart = QStringLiteral("DUP");
    saved.filter.result = ResultChoice::Lost;
    saved.filter.createdFrom = dayNumber(QDate(2026, 1, 1));
    saved.firstSortKey = QStringLiteral("Chiffreur (groupé)");
    saved.secondSortKey = QStringLiteral("(aucun)");
    saved.descending = true;
    // Saved with a small first letter, but listed below with a capital one, and read back under
    // that name.
    ASSERT_TRUE(writeSavedFilter(folder.path(), QStringLiteral("dupont 2026"), saved));
    EXPECT_EQ(savedFilterNames(folder.path()), QStringList{QStringLiteral("Dupont 2026")});
    // The fallback is an empty SavedFilter, which differs from the saved one, so the equal values
    // below can only come from the file.
    const std::optional<SavedFilter> read = readSavedFilter(folder.path(), QStringLiteral("Dupont 2026"), SavedFilter{});
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(read->filter, saved.filter);
    EXPECT_EQ(read->firstSortKey, saved.firstSortKey);
    EXPECT_TRUE(read->descending);
    // Saving again under another case replaces the same file.
    ASSERT_TRUE(writeSavedFilter(folder.path(), QStringLiteral("DUPONT 2026"), saved));
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files).size(), 1);
}

TEST(SavedFilters, NamesStayInTheDataFolder)
{
    // Refused are names with either kind of slash, names that begin with a dot and names that are
    // blank.
    for (const char *name : {"../dehors", "a/b", "a\\b", ".cache", "", "  "})
        EXPECT_FALSE(isBareFilterName(QString::fromLatin1(name))) << name;
    EXPECT_TRUE(isBareFilterName(QStringLiteral("Dupont 2026")));
    QTemporaryDir folder;
    EXPECT_FALSE(writeSavedFilter(folder.path(), QStringLiteral("../dehors"), SavedFilter{}));
    // Looks beside the temporary folder, where the name would have led, so the refusal is checked
    // on the disk as well as by the return value.
    EXPECT_FALSE(QFile::exists(folder.path() + QStringLiteral("/../dehors.kzf")));
}

TEST(SavedFilters, AShortOrDamagedFileLoadsWhatItCan)
{
    SavedFilter base;
    base.filter = Filter::defaults(QDate(2026, 6, 1));
    // Only the first line holds a value. The dates come further down than these three lines reach,
    // so they keep those of base.
    const SavedFilter shortFile = readSavedFilterLines({QStringLiteral("26-"), QString(), QString()}, base);
    EXPECT_EQ(shortFile.filter.quotationNumberStart, QStringLiteral("26-"));
    EXPECT_EQ(shortFile.filter.createdTo, base.filter.createdTo);
    QStringList lines = savedFilterLines(base);
    lines[6] = QStringLiteral("x");  // result: waiting
    lines[9] = QStringLiteral("??"); // creation "to": the date before it
    const SavedFilter damaged = readSavedFilterLines(lines, base);
    EXPECT_EQ(damaged.filter.result, ResultChoice::Waiting);
    // Filter::defaults sets createdFrom and delayedFrom to the same day, 1 January 1995, so this
    // comparison fits either as the date before.
    EXPECT_EQ(damaged.filter.createdTo, base.filter.delayedFrom);
    // A number outside the choices reads as All, unlike the "x" above, which read as Waiting. The
    // spaces around it are no hindrance.
    lines[6] = QStringLiteral(" 9 ");
    EXPECT_EQ(readSavedFilterLines(lines, base).filter.result, ResultChoice::All);
}

TEST(LastRegister, OneLineWrittenBesideAndRead)
{
    QTemporaryDir folder;
    // A folder without the file gives an empty path and no error.
    EXPECT_TRUE(lastRegisterPath(folder.path()).isEmpty());
    ASSERT_TRUE(writeLastRegisterPath(folder.path(), QStringLiteral("/srv/Entreprise.kzc")));
    EXPECT_EQ(lastRegisterPath(folder.path()), QStringLiteral("/srv/Entreprise.kzc"));
    QFile file(folder.filePath(QStringLiteral("KZLastGestFile.INI")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Opened without text mode, so the line end is compared byte for byte. The path read back
    // above comes without it.
    EXPECT_EQ(file.readAll(), QByteArray("/srv/Entreprise.kzc\r\n"));
}

} // namespace
// The register's own files rewritten on a full disk (no file may grow past
// 8 bytes): each rewrite is refused, the former file keeps its bytes and no
// temporary file is left in the folder.
TEST(RegisterFiles, ARewriteTheDiskCutShortLeavesTheFormerFile)
{
    SavedFilter saved;
    saved.filter = Filter::defaults(QDate(2026, 6, 1));
    saved.firstSortKey = QStringLiteral("Chiffreur (groupé)");
    SavedFilter changed = saved;
    changed.filter.clientNumberStart = QStringLiteral("DUP");
    struct Case
    {
        const char *name;
        QString file;
        std::function<bool(const QString &folder, bool changed)> write;
    };
    // Each case writes one file twice, first the former content and then a different one. All
    // contents are longer than the 8 bytes allowed later; the shorter path alone takes 21 with its
    // line end. The first function holds saved and changed by reference, so both must outlive this
    // table.
    const std::vector<Case> cases = {
        {"a saved filter", QStringLiteral("Dupont 2026.kzf"),
         [&](const QString &folder, bool other) {
             return writeSavedFilter(folder, QStringLiteral("Dupont 2026"), other ? changed : saved);
         }},
        {"the last register", QStringLiteral("KZLastGestFile.INI"),
         [](const QString &folder, bool other) {
             return writeLastRegisterPath(folder, other ? QStringLiteral("/srv/Autre entreprise.kzc")
                                                        : QStringLiteral("/srv/Entreprise.kzc"));
         }},
    };
    for (const Case &c : cases) {
        // The ASSERT lines below carry no case name of their own; this adds it to their messages.
        SCOPED_TRACE(c.name);
        QTemporaryDir folder;
        ASSERT_TRUE(c.write(folder.path(), false));
        const QStringList files = QDir(folder.path()).entryList(QDir::Files);
        ASSERT_EQ(files.size(), 1);
        QFile former(folder.filePath(files.constFirst()));
        ASSERT_TRUE(former.open(QIODevice::ReadOnly));
        const QByteArray before = former.readAll();
        // Closed before the rewrite, since some systems refuse to replace a file that is held
        // open.
        former.close();
        // Starts as true, so that false can only come from the write itself.
        bool rewritten = true;
        {
            // The block bounds the life of the limit to the one write. The checks come after it,
            // so that they and the test's own output do not run under the limit.
            const FileSizeLimit full(8);
            ASSERT_TRUE(full.set());
            rewritten = c.write(folder.path(), true);
        }
        EXPECT_FALSE(rewritten);
        ASSERT_TRUE(former.open(QIODevice::ReadOnly));
        EXPECT_EQ(former.readAll(), before);
        EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files), files);
    }
}

} // namespace kz::mgt
