// The merge of an import with the previous articles and the duplicate purge
// before it, as tables of cases.

#include "maintenance/core/article_merge.h"
#include "maintenance/core/duplicate_purge.h"

#include <QStringList>

#include <gtest/gtest.h>

namespace kz::maint {
namespace {

// The default description is the same for all, so articles made from a reference alone differ in
// nothing else.
PriceListArticle article(const QString &reference, const QString &description = QStringLiteral("D"),
                         double priceOff = 0, const QString &supplier = {}, const QString &family = {})
{
    PriceListArticle made;
    made.reference = reference;
    made.description = description;
    made.priceOff = priceOff;
    made.supplier = supplier;
    made.family = family;
    made.currency = QStringLiteral("EUR");
    return made;
}

MergeFlags flagsOf(std::initializer_list<int> set)
{
    // The braces set every option to false, so only the listed ones are on.
    MergeFlags flags{};
    for (int option : set)
        flags[option] = true;
    return flags;
}

// A merge is expected when vanished articles are kept, or a field is kept that need not match
// anyway. The purge goes with it except when all five key fields must match, as in the fourth
// case.
TEST(ArticleMerge, TheOptionsDecideWhetherTheImportMergesAndWhetherDuplicatesArePurgedFirst)
{
    struct Case
    {
        std::initializer_list<int> set;
        bool merges;
        bool purges;
    } cases[] = {
        {{}, false, false},
        {{DescriptionsMustMatch, KeepDescriptions}, false, false}, // kept field must match anyway
        {{KeepWorkTime, ReferencesMustMatch}, true, true},
        {{KeepDiscounts, DescriptionsMustMatch, ReferencesMustMatch, FamiliesMustMatch, SuppliersMustMatch,
          UserFieldsMustMatch},
         true, false},
        {{KeepDescriptions, ReferencesMustMatch}, true, true},
        {{KeepVanishedArticles}, true, true},
    };
    for (const Case &c : cases) {
        const MergeFlags flags = flagsOf(c.set);
        // The cases have no names, so a failure prints the number of options set.
        EXPECT_EQ(mergesIntoPrevious(flags), c.merges) << c.set.size();
        EXPECT_EQ(purgesBeforeMerge(flags), c.purges) << c.set.size();
    }
}

// Each case merges the same previous articles, A with discount 5 and C with 7, into the imported A
// and B. The result lists the imported articles first and the added ones after them. In the last
// case "old A" and "new A" differ, so A finds no match and its discount stays 0.
TEST(ArticleMerge, MatchedArticlesTakeTheKeptFieldsAndVanishedOnesAreAddedOnlyWhenKept)
{
    struct Case
    {
        const char *name;
        std::initializer_list<int> set;
        std::vector<double> discounts; // of the result, in its order
        QStringList descriptions;
        int updated, added;
    } cases[] = {
        {"discounts kept by reference", {ReferencesMustMatch, KeepDiscounts}, {5, 0}, {"new A", "new B"}, 1, 0},
        {"vanished kept", {ReferencesMustMatch, KeepVanishedArticles}, {0, 0, 7}, {"new A", "new B", "old C"}, 1, 1},
        {"description carried over", {ReferencesMustMatch, KeepDescriptions}, {0, 0}, {"old A", "new B"}, 1, 0},
        {"description must match: not carried",
         {ReferencesMustMatch, DescriptionsMustMatch, KeepDescriptions, KeepDiscounts},
         {0, 0},
         {"new A", "new B"},
         0,
         0},
    };
    for (const Case &c : cases) {
        std::vector<PriceListArticle> imported = {article("A", "new A"), article("B", "new B")};
        const std::vector<PriceListArticle> previous = {article("A", "old A", 5), article("C", "old C", 7)};
        // The imported list is changed in place. USD differs from the EUR that article() sets, so
        // the check further down can tell that the currency was replaced.
        const MergeCounts counts = mergePreviousArticles(imported, previous, flagsOf(c.set), QStringLiteral("USD"));
        // An ASSERT, because the loop uses the position in the result to index the expected lists.
        ASSERT_EQ(imported.size(), c.discounts.size()) << c.name;
        for (size_t i = 0; i < imported.size(); ++i) {
            EXPECT_EQ(imported[i].priceOff, c.discounts[i]) << c.name << i;
            EXPECT_EQ(imported[i].description, c.descriptions[int(i)]) << c.name << i;
        }
        EXPECT_EQ(counts.updated, c.updated) << c.name;
        EXPECT_EQ(counts.added, c.added) << c.name;
        if (c.added > 0) {
            EXPECT_EQ(imported.back().currency, QStringLiteral("USD")) << "an added article takes the import's currency";
        }
    }
}

TEST(ArticleMerge, TheSearchStopsAfterAHundredArticlesAndAddedArticlesAreFoundLater)
{
    // 150 imported articles share the reference R; only the 120th has the
    // supplier the previous article has.
    std::vector<PriceListArticle> imported;
    // The number is padded to three digits, D001 to D150, so that text order and number order
    // agree. Only article 120, at index 119, gets supplier S.
    for (int i = 1; i <= 150; ++i)
        imported.push_back(article("R", QStringLiteral("D%1").arg(i, 3, 10, QLatin1Char('0')), 0,
                                   i == 120 ? QStringLiteral("S") : QStringLiteral("T")));
    // Both have the same keys and differ only in discount, 3 and 4, which shows which of them was
    // applied last.
    const std::vector<PriceListArticle> previous = {article("R", "A", 3, "S"), article("R", "A", 4, "S")};
    const MergeCounts counts = mergePreviousArticles(
        imported, previous, flagsOf({ReferencesMustMatch, SuppliersMustMatch, KeepVanishedArticles, KeepDiscounts}),
        QStringLiteral("EUR"));
    // The first is not found (beyond 100) and is added; the second then finds it.
    EXPECT_EQ(counts.added, 1);
    // The second article updates the one just added, whose discount goes from 3 to 4.
    EXPECT_EQ(counts.updated, 1);
    // Article 120 would match by reference and supplier, but its discount is untouched, which
    // shows that the search never reached it.
    EXPECT_EQ(imported[119].priceOff, 0);
    EXPECT_EQ(imported.back().priceOff, 4);
}

TEST(ArticleMerge, ACancelStopsBeforeTheNextPreviousArticle)
{
    std::vector<PriceListArticle> imported = {article("A")};
    const std::vector<PriceListArticle> previous = {article("B"), article("C")};
    int asked = 0;
    MergeProgress progress;
    // Answers no to the first question and yes to the second, so B is added and C is not reached.
    progress.cancelRequested = [&asked] { return ++asked > 1; };
    const MergeCounts counts = mergePreviousArticles(
        imported, previous, flagsOf({ReferencesMustMatch, KeepVanishedArticles}), QStringLiteral("EUR"), {}, progress);
    EXPECT_TRUE(counts.cancelled);
    EXPECT_EQ(counts.added, 1);
}

// Every article of a group with equal keys is marked, the first one included. When several fields
// must match, all must be equal: the two X articles differ in supplier, so neither is marked.
TEST(DuplicatePurge, WholeGroupsOfEqualKeysAreMarkedAndLaterFieldsFilterTheMarks)
{
    struct Case
    {
        const char *name;
        std::initializer_list<int> set;
        std::vector<PriceListArticle> articles;
        std::vector<bool> marked;
    } cases[] = {
        {"references",
         {ReferencesMustMatch},
         {article("A1"), article("B2"), article("A1"), article("A1")},
         {true, false, true, true}},
        {"same description, other suppliers",
         {DescriptionsMustMatch, SuppliersMustMatch},
         {article("1", "X", 0, "S1"), article("2", "X", 0, "S2")},
         {false, false}},
        {"alone between two runs",
         {ReferencesMustMatch},
         {article("A"), article("A"), article("B"), article("C"), article("C")},
         {true, true, false, true, true}},
        {"letter case counts", {ReferencesMustMatch}, {article("a1"), article("A1")}, {false, false}},
        {"empty table", {ReferencesMustMatch}, {}, {}},
    };
    for (const Case &c : cases) {
        const PurgeMarks marks = markDuplicateArticles(c.articles, flagsOf(c.set));
        EXPECT_EQ(marks.marked, c.marked) << c.name;
        // The count must equal the number of true marks, so the expected value is taken from the
        // list and not written out per case.
        EXPECT_EQ(marks.count, int(std::count(c.marked.begin(), c.marked.end(), true))) << c.name;
    }
}

// Without the cancel both articles would be marked, as they share the reference A. After it the
// marks still have one entry per article, all false.
TEST(DuplicatePurge, ACancelLeavesNoMark)
{
    const std::vector<PriceListArticle> articles = {article("A"), article("A")};
    PurgeProgress progress;
    progress.cancelRequested = [] { return true; };
    const PurgeMarks marks = markDuplicateArticles(articles, flagsOf({ReferencesMustMatch}), progress);
    EXPECT_TRUE(marks.cancelled);
    EXPECT_EQ(marks.count, 0);
    EXPECT_EQ(marks.marked, std::vector<bool>(2, false));
}

} // namespace
} // namespace kz::maint
