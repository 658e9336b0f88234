// The browser's work on its database without its window: kinds, pages,
// sorting, the quick search, patterns, the scroll bar's percentage, the
// selection, the write-back of a row and the deletions, on databases built
// as a supplier's price list fills them.

#include "article_browser_core.h"
#include "article_attachments.h"
#include "browser_files.h"
#include "common/databases/family_tree.h"

#include "common/folders.h"
#include "common/message_table.h"
#include "common/number_text.h"
#include "common/separators.h"
#include "common/scripted_prompts.h"
#include "platform/db/database.h"
#include "tests/support/article_databases.h"
#include "tests/support/test_folders.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

#include <functional>

// These tests build small article databases on disk, drive an ArticleBrowserCore over them without
// a window, and check the page it shows, the messages it raises or the file as another connection
// reads it. A test opens the database, sets index, pattern or display mode, and calls sizeColumns,
// which builds the page later moves and writes start from. The base fixture resets the shared
// globals and supplies the folders and prompts; a derived one adds a downloaded price list with
// its discount database. Rows the core answers count from 1 while the page list counts from 0,
// hence the row - 1 throughout. A cell's index is its grid column, so cells[2] is the description.
inline void PrintTo(const QString &text, std::ostream *out) { *out << '"' << text.toStdString() << '"'; }
// GoogleTest looks for PrintTo in the namespace of the argument's type, so this overload must
// stand outside kz, beside the Qt types. The bar between the items keeps texts that contain blanks
// apart in a failure report.
inline void PrintTo(const QStringList &texts, std::ostream *out) { *out << texts.join(" | ").toStdString(); }

namespace kz {
namespace {

// GoogleTest builds a new fixture object for each test, so folders and prompts start afresh each
// time. The globals the core reads outlive the object, and SetUp therefore sets them again.
class ArticleBrowserCoreTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The hook is static and keeps whatever an earlier test put there, which may refer to a
        // local variable of that test. Setting an empty one here drops it and makes a failing open
        // retry without its one-second waits.
        ArticleBrowserCore::waitBeforeRetry = [] {};
        // Written records are stamped with this name in capitals; the tests that read the stamp
        // back expect DUPONT.
        CurrentUser = QStringLiteral("dupont");
        // The browsers' side files (state, filters) go to the data folder:
        // the test's own, never the folder the tests are run from.
        DataPath = folders.data();
    }
    // Creates an empty database and then fills it with `count` numbered articles. The files all
    // land in the one test folder, so a test that needs several at once passes a different name
    // for each.
    QString numbered(int count, const QString &name = QStringLiteral("Tarif.kzb"))
    {
        const QString path = makeArticleDatabase(folders.data(), name, {});
        addArticles(path, numberedArticles(count));
        return path;
    }
    // The descriptions in page order, so that comparing this list checks the sort as well as the
    // content.
    static QStringList descriptions(const ArticleBrowserCore &core)
    {
        QStringList texts;
        for (const ArticlePageRow &row : core.page())
            texts << row.cells[2];
        return texts;
    }
    TestFolders folders;
    // Records the messages shown and gives the queued answers to questions. An answer has to be
    // queued before the call that asks for it.
    ScopedScriptedPrompts prompts;
};

TEST_F(ArticleBrowserCoreTest, KindsFollowTheFieldCountAndTheName)
{
    const struct
    {
        const char *name;
        // The flags are filled by position, and the rows below show which is which: first the
        // price library, second the forced price, fourth virtual, fifth extended. Flags left out
        // keep their defaults.
        ArticleDatabaseKind kind;
        // The expected answers are not independent of each other: the virtual and the extended row
        // also expect a forced price, although their kind does not set that flag.
        bool isVirtual, forced, extended, library;
    } cases[] = {
        {"Plain.kzb", {}, false, false, false, false},
        {"Forced.kzb", {false, true}, false, true, false, false},
        {"Library.kzb", {true}, false, false, false, true},
        {"Extended.kzb", {false, false, false, false, true}, false, true, true, false},
        {"Virtual.vdb", {false, false, false, true}, true, true, false, false},
        {"Virtual.VDBX", {}, false, false, false, false}, // not a virtual database's extension
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = makeArticleDatabase(folders.data(), QString::fromLatin1(c.name), {{"Vis", "V1"}}, c.kind);
        // A browser per database, so that no kind recognised for the previous row can linger into
        // this one.
        ArticleBrowserCore core;
        ASSERT_TRUE(core.open(path, 1));
        EXPECT_EQ(core.isVirtual(), c.isVirtual);
        EXPECT_EQ(core.hasForcedPrice(), c.forced);
        EXPECT_EQ(core.isExtended(), c.extended);
        EXPECT_EQ(core.isPriceLibrary(), c.library);
    }
}

TEST_F(ArticleBrowserCoreTest, AMissingDatabaseFailsAfterFourAttemptsWithOneMessage)
{
    int waits = 0;
    // Replaces the empty hook of SetUp by a counter. It refers to a local variable, so nothing may
    // call it once this test has ended.
    ArticleBrowserCore::waitBeforeRetry = [&] { ++waits; };
    ArticleBrowserCore core;
    EXPECT_FALSE(core.open(folders.data() + "Absent.kzb", 1));
    // Four attempts have three waits between them; there is none after the last failure.
    EXPECT_EQ(waits, 3);
    // The message comes once for the whole opening, not once per attempt.
    EXPECT_EQ(prompts->messageTexts().size(), 1);
}

TEST_F(ArticleBrowserCoreTest, PagesHoldFiftyArticlesAndKeysPageAroundTheirEdges)
{
    ArticleBrowserCore core;
    ASSERT_TRUE(core.open(numbered(120), 1));
    // With goFirst the empty keys do not matter: the page starts at the first article, which is
    // row 1.
    EXPECT_EQ(core.sizeColumns({}, true), 1);
    ASSERT_EQ(core.rowCount(), 50);
    EXPECT_EQ(core.page().first().cells[2], "Article 001");
    EXPECT_EQ(core.page().last().cells[2], "Article 050");

    // Down on row 50: a new page around article 51, which is current.
    int row = core.repage(ArticleBrowserCore::PageKey::Down, 50, 1);
    ASSERT_GT(row, 0);
    EXPECT_EQ(core.page()[row - 1].cells[2], "Article 051");
    // Page Down by 20 from there, then to the end: the last page holds the last 50.
    row = core.repage(ArticleBrowserCore::PageKey::PageDown, row, 20);
    // Article 051 was current, and a screenful of 20 leads to 071.
    EXPECT_EQ(core.page()[row - 1].cells[2], "Article 071");
    while (true) {
        // Each turn starts from the page's last row. Article 071 stands on the page 046 to 095, so
        // the first turn goes from 095 to 115; too few articles remain after 090, and the page
        // becomes 071 to 120. The next turn starts at 120, finds nothing further and answers 0,
        // which ends the loop.
        const int next = core.repage(ArticleBrowserCore::PageKey::PageDown, core.rowCount(), 20);
        if (next == 0)
            break;
        row = next;
    }
    EXPECT_EQ(core.page().last().cells[2], "Article 120");
    EXPECT_EQ(core.rowCount(), 50);
    // Up from row 1 of the first page: nothing further.
    core.sizeColumns({}, true);
    EXPECT_EQ(core.repage(ArticleBrowserCore::PageKey::Up, 1, 1), 0);
}

// A key that leaves the page reads a new one starting 25 articles before
// the article it reaches; when no more than 50 articles follow that start,
// the page holds the last 50 instead.
TEST_F(ArticleBrowserCoreTest, ANewPageNearTheEndHoldsTheLastFifty)
{
    struct Case {
        int articles;
        int fromRow;
        ArticleBrowserCore::PageKey key;
        int screenful;
        // Numbers equal places in the sorted list, so last - first + 1 is also the expected row
        // count.
        int first, last, current; // article numbers
    };
    using Key = ArticleBrowserCore::PageKey;
    // The first page holds articles 1 to 50, so fromRow is also the number of the article the key
    // leaves. Row 30 of 60 articles with a screenful of 20 reaches 50; a page from 25 would hold
    // 36 articles, so it becomes 11 to 60.
    const Case cases[] = {
        {120, 50, Key::Down, 1, 26, 75, 51},     // plenty after the start
        {76, 50, Key::Down, 1, 26, 75, 51},      // 51 from the start
        {75, 50, Key::Down, 1, 26, 75, 51},      // exactly 50 from the start: the same page
        {75, 50, Key::PageDown, 20, 26, 75, 70}, // 31 from the start: the last 50
        {60, 30, Key::PageDown, 20, 11, 60, 50},
        {55, 50, Key::PageDown, 20, 6, 55, 55},  // the end reached before the screenful
        {120, 40, Key::PageDown, 20, 35, 84, 60},
        {120, 3, Key::Down, 1, 1, 50, 4},        // no 25 articles before: from the first
    };
    // Three digits with leading zeros, matching the names in the database, where text order must
    // equal number order.
    const auto article = [](int number) { return QStringLiteral("Article %1").arg(number, 3, 10, QLatin1Char('0')); };
    int databases = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.articles * 1000 + c.fromRow);
        ArticleBrowserCore core;
        // The file name comes from a counter and not from the article count, because two cases
        // have 75 articles.
        ASSERT_TRUE(core.open(numbered(c.articles, QStringLiteral("Tarif%1.kzb").arg(++databases)), 1));
        ASSERT_EQ(core.sizeColumns({}, true), 1);
        const int row = core.repage(c.key, c.fromRow, c.screenful);
        ASSERT_GT(row, 0);
        EXPECT_EQ(core.page().first().cells[2], article(c.first));
        EXPECT_EQ(core.page().last().cells[2], article(c.last));
        EXPECT_EQ(core.rowCount(), c.last - c.first + 1);
        EXPECT_EQ(core.page()[row - 1].cells[2], article(c.current));
    }
}

// Page Down reads the new page from the article it starts at when the page
// shows it already; an article added meanwhile between that start and the
// current row is counted as the walk back to the start would count it.
TEST_F(ArticleBrowserCoreTest, PageDownCountsTheArticlesAddedBeforeTheCurrentRowMeanwhile)
{
    struct Case {
        const char *added; // description of an article added after the page was shown
        const char *first, *current;
    };
    // Page Down from 050 by 20 reaches 070, and 25 back from there is 045. With "047 bis" added,
    // the 25 steps back include it and stop at 046. With "045 bis" added, the steps pass 069 to
    // 046, which makes 24, and the new article is the 25th. "060 bis" lies on the way forward, so
    // the 20 steps end at 069, and 25 back is again 045.
    const Case cases[] = {
        {nullptr, "Article 045", "Article 070"},
        {"Article 047 bis", "Article 046", "Article 070"},     // between the start and the current row
        {"Article 045 bis", "Article 045 bis", "Article 070"}, // just after the start
        {"Article 060 bis", "Article 045", "Article 069"},     // after the current row: one of the 20
    };
    int databases = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.added ? c.added : "none");
        const QString path = numbered(120, QStringLiteral("Ajout%1.kzb").arg(++databases));
        ArticleBrowserCore core;
        ASSERT_TRUE(core.open(path, 1));
        ASSERT_EQ(core.sizeColumns({}, true), 1);
        // The article is added after the page was read, through the file and not through the core,
        // so the page held in memory does not contain it. Adding it earlier would test an ordinary
        // page.
        if (c.added)
            addArticles(path, {ArticleFixture{QString::fromLatin1(c.added), QStringLiteral("RB"), QStringLiteral("FA")}});
        const int row = core.repage(ArticleBrowserCore::PageKey::PageDown, 50, 20);
        ASSERT_GT(row, 0);
        EXPECT_EQ(core.page().first().cells[2], QString::fromLatin1(c.first));
        EXPECT_EQ(core.page()[row - 1].cells[2], QString::fromLatin1(c.current));
        EXPECT_EQ(core.rowCount(), 50);
    }
}

// The rows a Page Down finds on the page already are shown as they now
// stand: another user's change since the page was read shows, as it would
// had every row been read again.
TEST_F(ArticleBrowserCoreTest, PageDownShowsTheRowsItHeldAsAnotherUserLeftThem)
{
    const QString path = numbered(120);
    ArticleBrowserCore core;
    ASSERT_TRUE(core.open(path, 1));
    ASSERT_EQ(core.sizeColumns({}, true), 1);
    // Article 046 has to be on the old page 001 to 050 and on the coming page 045 to 094: the test
    // is about rows that both pages share.
    ASSERT_EQ(core.page()[45].cells[2], "Article 046");
    // Article 047 is compared with this unit later, to show that the neighbour of the changed row
    // keeps its own.
    const QString unit = core.page()[45].cells[7];
    {
        // A workspace and connection of its own play the other user. The braces close both before
        // the browser moves again.
        db::Workspace workspace;
        db::Database other = workspace.openDatabase(path);
        other.execute(QStringLiteral("UPDATE Articles SET Unit = 'KG' WHERE Description = 'Article 046'"));
    }
    // From row 50 by 20: the new page starts at article 045.
    const int row = core.repage(ArticleBrowserCore::PageKey::PageDown, 50, 20);
    ASSERT_EQ(core.page()[row - 1].cells[2], "Article 070");
    ASSERT_EQ(core.page()[0].cells[2], "Article 045");
    EXPECT_EQ(core.page()[1].cells[7], "KG");
    EXPECT_EQ(core.page()[2].cells[7], unit);
    // The value behind the cell must follow too. A write-back compares it with the record, and an
    // old value here would make the user's next change of this cell look like a conflict.
    EXPECT_EQ(core.page()[1].read[5].toString(), "KG");

    // Nothing written since: the next page shows the same as a browser
    // reading every row.
    const int next = core.repage(ArticleBrowserCore::PageKey::PageDown, 50, 20);
    // A browser opened only now has no earlier page to take rows from, so what it shows serves as
    // the reference.
    ArticleBrowserCore reader;
    ASSERT_TRUE(reader.open(path, 1));
    ArticleKeyArray keys;
    for (int field = 0; field < 5; ++field)
        keys[size_t(field)] = core.page()[0].read[field].toString();
    // Starting the reference at the five keys of the first article gives both pages the same
    // start. The bookmark check below confirms it before the rows are compared one by one.
    reader.sizeColumns(keys, false);
    ASSERT_EQ(reader.page().first().bookmark, core.page().first().bookmark);
    ASSERT_EQ(reader.rowCount(), core.rowCount());
    for (int i = 0; i < core.rowCount(); ++i) {
        EXPECT_EQ(core.page()[i].cells, reader.page()[i].cells) << i;
        EXPECT_EQ(core.page()[i].read, reader.page()[i].read) << i;
        // Rows taken over from the old page and rows newly read must form one unbroken run. The
        // first row has none above it, so it alone expects false.
        EXPECT_EQ(core.page()[i].followsRowAbove, i > 0) << i;
    }
    // The move went from 094, the last row of the page 045 to 094, by 20 to 114. Only 32 articles
    // are left from 089 on, so this page is 071 to 120.
    EXPECT_EQ(core.page()[next - 1].cells[2], "Article 114");
}

TEST_F(ArticleBrowserCoreTest, SortingOnEachIndexShowsItsOrderAndKeepsTheArticle)
{
    const QString path = makeArticleDatabase(folders.data(), "Tarif.kzb",
                                             {{"Robinet mitigeur", "RM-200", "PL", "B", "Zeta"},
                                              {"Coude 90", "CO-90", "PL", "C", "Alpha"},
                                              {"Tube cuivre", "TU-12", "CU", "A", "Mu"}});
    ArticleBrowserCore core;
    ASSERT_TRUE(core.open(path, 1));
    core.sizeColumns({}, true);
    EXPECT_EQ(descriptions(core), QStringList({"Coude 90", "Robinet mitigeur", "Tube cuivre"}));
    // A copy of the five keys, taken now because each sizeColumns call below rebuilds the page.
    const ArticleKeyArray mixer = core.page()[1].keys();
    // Index 0 was checked above; these are the others. Index 2 contains a tie: the mixer and the
    // elbow are both in family PL, and the rest of the index's key puts "Coude 90" first.
    const struct
    {
        int index;
        QStringList order;
    } cases[] = {
        {1, {"Coude 90", "Robinet mitigeur", "Tube cuivre"}},
        {2, {"Tube cuivre", "Coude 90", "Robinet mitigeur"}},
        {3, {"Tube cuivre", "Robinet mitigeur", "Coude 90"}},
        {4, {"Coude 90", "Tube cuivre", "Robinet mitigeur"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.index);
        core.setActiveIndex(c.index);
        core.sizeColumns({}, true);
        EXPECT_EQ(descriptions(core), c.order);
        // A new sort keeps the article: the page starts at it.
        const int row = core.sizeColumns(mixer, false);
        EXPECT_EQ(core.page()[row - 1].cells[2], "Robinet mitigeur");
    }
}

TEST_F(ArticleBrowserCoreTest, TheQuickSearchFindsTheFirstArticleBeginningWithTheText)
{
    ArticleBrowserCore core;
    const QString path = numbered(120);
    addArticles(path, {{"Robinet mitigeur", "RM-200"}, {"robinet simple", "RS-1"}, {"Zinc", "Z"}});
    ASSERT_TRUE(core.open(path, 1));
    core.sizeColumns({}, true);
    // Both Robinet articles begin with these letters once case is ignored; the answer must be the
    // first in index order.
    int row = core.search(QStringLiteral("rob"));
    EXPECT_EQ(core.page()[row - 1].cells[2], "Robinet mitigeur");
    row = core.search(QStringLiteral("ARTICLE 07"));
    EXPECT_EQ(core.page()[row - 1].cells[2], "Article 070");
    // Before the first key: the first page; after the last: the last articles.
    row = core.search(QStringLiteral("0"));
    // No article begins with "0". The text sorts before the first key, so the search falls on the
    // first article.
    EXPECT_EQ(row, 1);
    EXPECT_EQ(core.page()[0].cells[2], "Article 001");
    row = core.search(QStringLiteral("zz"));
    EXPECT_EQ(core.page()[row - 1].cells[2], "Zinc");
    // The table holds 123 articles, and this page only the last 25: Zinc at the end with 24
    // articles before it, not a full page of 50.
    EXPECT_EQ(core.rowCount(), 25);
    // Quotes and percent signs are texts like any other.
    row = core.search(QStringLiteral("\"%"));
    // Which article is found does not matter here. The row has to be a valid one, which shows that
    // these characters did not make the search fail.
    EXPECT_GE(row, 1);
}

TEST_F(ArticleBrowserCoreTest, APatternFiltersOnItsFieldAndOneThatMatchesNothingIsDropped)
{
    ArticleBrowserCore core;
    const QString path = numbered(120);
    addArticles(path, {{"Robinet mitigeur", "RM-200"}, {"Robinet simple", "RM-100"}, {"Coude", "CO-1"}});
    ASSERT_TRUE(core.open(path, 1));
    // Index 1 sorts on the reference and pattern field 1 filters on it, so the filtered rows come
    // out in the order of the filtered column.
    core.setActiveIndex(1);
    core.setPattern(QStringLiteral("rm*"), 1);
    core.sizeColumns({}, true);
    QStringList references;
    for (const ArticlePageRow &row : core.page())
        references << row.cells[3];
    // RM-200 was added first, but the order is that of the index. A lower-case pattern finds
    // upper-case references.
    EXPECT_EQ(references, QStringList({"RM-100", "RM-200"}));
    // The search runs on the filtered set only.
    EXPECT_EQ(core.page()[core.search("RM-2") - 1].cells[3], "RM-200");

    // Case and accents do not count, the bounds of the pattern included.
    core.setPattern(QStringLiteral("rm-1*"), 1);
    core.sizeColumns({}, true);
    // Of the two RM articles only RM-100 lies in the narrower range.
    EXPECT_EQ(core.rowCount(), 1);
    // The quote, the percent sign and the dashes mean something in SQL. Taken as plain text they
    // match no article, which leads to the warning and to the pattern being dropped.
    core.setPattern(QStringLiteral("\"%';--"), 1);
    core.sizeColumns({}, true);
    EXPECT_TRUE(core.pattern().isEmpty());
    EXPECT_EQ(prompts->messageTexts().size(), 1);
    // The whole table is shown again, so the page is full.
    EXPECT_EQ(core.rowCount(), 50);
}

TEST(ArticlePatternRange, ThePatternsLiteralStartBoundsTheSearch)
{
    // The upper bound raises the last letter or digit of the literal start: RM gives RN. In "017-"
    // the dash is dropped and the 7 raised, which gives 018. In "a9" the 9 has no next digit, so
    // the letter before it is raised to b. Z has nothing after it, and the range stays open. A
    // pattern without a wildcard still gives a range, one starting with a wildcard none.
    const struct
    {
        const char *pattern, *lower, *upper;
    } cases[] = {
        {"017-*", "017-", "018"}, {"RM*", "RM", "RN"}, {"a9?", "a9", "b"}, {"*vis", "", ""},
        {"Z*", "Z", ""},          {"[ab]*", "", ""},   {"vis", "vis", "vit"},
    };
    for (const auto &c : cases) {
        const PatternRange range = patternRange(QString::fromLatin1(c.pattern));
        EXPECT_EQ(range.lower, QLatin1String(c.lower)) << c.pattern;
        EXPECT_EQ(range.upper, QLatin1String(c.upper)) << c.pattern;
    }
}

TEST_F(ArticleBrowserCoreTest, TheScrollBarsPercentageShowsAPageAroundThatArticle)
{
    ArticleBrowserCore core;
    ASSERT_TRUE(core.open(numbered(1000), 1));
    core.sizeColumns({}, true);
    EXPECT_EQ(core.recordCount(), 1000);
    const int row = core.goToPercent(50);
    // The page starts 24 articles before the one at the percentage, which puts that article on row
    // 25.
    EXPECT_EQ(row, 25);
    // "Article " is eight characters long; what follows is the number.
    const int shown = core.page()[row - 1].cells[2].mid(8).toInt();
    // A percentage only gives an approximate place in the index, so two articles either way are
    // accepted.
    EXPECT_NEAR(shown, 500, 2);
}

// The scroll bar's count stops at its limit, on the whole table as on a
// pattern's articles.
TEST_F(ArticleBrowserCoreTest, TheScrollBarsCountStopsAtItsLimit)
{
    ArticleBrowserCore core;
    const QString path = numbered(120);
    addArticles(path, {{"Robinet mitigeur", "RM-200"}, {"Robinet simple", "RM-100"}});
    ASSERT_TRUE(core.open(path, 1));
    core.sizeColumns({}, true);
    // The table holds 120 + 2 = 122 articles. Limits of 123 and 122 give the true count, 121 gives
    // the limit itself and 0 gives 0, so a caller that gets exactly its limit cannot tell whether
    // more articles follow.
    const struct
    {
        const char *pattern;
        int most, expected;
    } cases[] = {{"", 32767, 122}, {"", 123, 122}, {"", 122, 122}, {"", 121, 121}, {"", 50, 50}, {"", 1, 1}, {"", 0, 0},
                 {"rm*", 32767, 2}, {"rm*", 1, 1}};
    for (const auto &c : cases) {
        core.setActiveIndex(1);
        core.setPattern(QString::fromLatin1(c.pattern), 1);
        // The pattern takes effect when the recordset is rebuilt here; counting before this call
        // would count the previous set.
        core.sizeColumns({}, true);
        EXPECT_EQ(core.recordCountUpTo(c.most), c.expected) << c.pattern << " " << c.most;
    }
    // The last case left the pattern "rm*" in place, so the full count covers the two filtered
    // articles, not the table.
    EXPECT_EQ(core.recordCount(), 2);
    // The count kept from before is not given after a write.
    core.setPattern(QString(), 1);
    core.sizeColumns({}, true);
    EXPECT_EQ(core.recordCountUpTo(32767), 122);
    // The deletion goes through the browser's own connection, whose write generation tells that a
    // kept count is out of date. Without that comparison the answer would still be 122.
    core.database().execute(QStringLiteral("DELETE FROM Articles WHERE Reference = ?"), {QStringLiteral("RM-100")});
    EXPECT_EQ(core.recordCountUpTo(32767), 121);
}

TEST_F(ArticleBrowserCoreTest, TheSelectionHoldsAHundredArticlesInOrderWithoutGaps)
{
    ArticleSelection selection;
    // A hundred entries fill the selection. The one added without a quantity is read back as "1"
    // below.
    for (int i = 0; i < 100; ++i)
        ASSERT_TRUE(selection.add(QString::number(i), i == 5 ? QString() : QStringLiteral("2")));
    EXPECT_EQ(selection.at(5).quantity, "1");
    // Hides the fixture's prompts, so the messages counted below are those of this selection
    // alone.
    ScopedScriptedPrompts prompts;
    EXPECT_FALSE(selection.add(QStringLiteral("x"), QStringLiteral("1")));
    EXPECT_EQ(prompts->messageTexts().size(), 1);
    // Adding an article already selected succeeds even with the selection full, but its first
    // quantity stays: "2", not "9".
    EXPECT_TRUE(selection.add(QStringLiteral("7"), QStringLiteral("9"))); // already there: kept
    EXPECT_EQ(selection.quantityOf(QStringLiteral("7")), "2");
    selection.remove(QStringLiteral("1"));
    // Removing leaves an empty place; compacting moves the later entries up, so "2" follows "0"
    // and the last place becomes empty.
    selection.compact();
    EXPECT_EQ(selection.bookmarkAt(0), "0");
    EXPECT_EQ(selection.bookmarkAt(1), "2");
    EXPECT_TRUE(selection.bookmarkAt(99).isEmpty());
    EXPECT_EQ(selection.count(), 99);
}

TEST_F(ArticleBrowserCoreTest, TheInactivityClockShrinksThenDisconnects)
{
    // The delay is in seconds and is split into a timer period and a number of ticks: 120 gives 2
    // ticks of 60 000 ms, 300 gives 5. A delay of 30 has a period of its own, 45 is raised to one
    // full minute, and 0 behaves like 120.
    const struct
    {
        int delay, period, ticks;
    } bands[] = {{0, 60000, 2}, {30, 30000, 1}, {45, 60000, 1}, {120, 60000, 2}, {300, 60000, 5}, {10000, 60000, 65535}};
    for (const auto &band : bands) {
        const InactivityClock clock(band.delay);
        EXPECT_EQ(clock.periodMs(), band.period) << band.delay;
        EXPECT_EQ(clock.ticks(), band.ticks) << band.delay;
    }
    // Two ticks make up the delay. The second one reduces the window; the count then starts again,
    // and two more ticks with the first argument true lead to the disconnection.
    InactivityClock twoMinutes(120);
    using Step = InactivityClock::Step;
    EXPECT_EQ(twoMinutes.tick(false, false, false), Step::None);
    EXPECT_EQ(twoMinutes.tick(false, false, false), Step::Reduce);
    EXPECT_EQ(twoMinutes.tick(true, false, false), Step::None);
    EXPECT_EQ(twoMinutes.tick(true, false, false), Step::Disconnect);
    EXPECT_EQ(twoMinutes.tick(false, false, true), Step::Stop); // edit mode
    // This delay stands for no disconnection at all: the first tick already stops the clock.
    EXPECT_EQ(InactivityClock(10000).tick(false, false, false), Step::Stop);
}

TEST_F(ArticleBrowserCoreTest, AWrittenRowIsNormalisedAsStored)
{
    const QString path = makeArticleDatabase(folders.data(), "Forced.kzb", {{"Vis", "V1", "QU", "", "ACME", 2}},
                                             {false, true});
    ArticleBrowserCore core;
    ASSERT_TRUE(core.open(path, 1));
    // Set before sizeColumns, because what a row's cells hold depends on the display mode in which
    // the page is read.
    core.setDisplayMode(1);
    core.sizeColumns({}, true);
    // The cases run one after the other on the same article. A price of 1E15 is held to
    // 99999999999999 and -3 to 0; a comma is accepted as the decimal sign; " eur" is trimmed and
    // put in capitals; 150 in column 10 is held to 99. In column 14, -1 is kept while -2 becomes
    // 0, so -1 is a value of its own there and not the lower end of a range.
    const struct
    {
        int column;
        QString typed;
        QString shown;
    } cases[] = {
        {2, QString(300, QLatin1Char('a')), QString(254, QLatin1Char('a'))},
        {2, QStringLiteral("Vis \"TX\""), QStringLiteral("Vis 'TX'")},
        {8, QStringLiteral("1E15"), DotToDecimalSeparator(QStringLiteral("99999999999999.000"))},
        {8, QStringLiteral("-3"), DotToDecimalSeparator(QStringLiteral("0.000"))},
        {8, QStringLiteral("84,50"), DotToDecimalSeparator(QStringLiteral("84.500"))},
        {9, QStringLiteral(" eur"), QStringLiteral("EUR")},
        {10, QStringLiteral("12"), QStringLiteral("12")},
        {10, QStringLiteral("150"), QStringLiteral("99")},
        {14, QStringLiteral("-1"), DotToDecimalSeparator(QStringLiteral("-1.000"))},
        {14, QStringLiteral("-2"), DotToDecimalSeparator(QStringLiteral("0.000"))},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.column);
        // Starts from the cells as the page shows them and changes one, since writeRow stores the
        // cells that differ from the page.
        QStringList cells = core.page()[0].cells;
        cells[c.column] = c.typed;
        ASSERT_TRUE(core.writeRow(1, cells));
        // writeRow reads the row back, so this is the stored value and not the typed text.
        EXPECT_EQ(core.page()[0].cells[c.column], c.shown);
    }
    db::Workspace workspace;
    // Another connection reads the record, so the stamp is checked in the file and not in the
    // browser's memory.
    db::Database database = workspace.openDatabase(path, {false, true, {}});
    db::Recordset rows = database.openRecordset("SELECT LastUserInformation, AlterDate FROM Articles");
    EXPECT_EQ(rows.value(0).toString(), "DUPONT");
    EXPECT_EQ(rows.value(1).toDouble(), db::dateSerial(QDate::currentDate()));
}

TEST_F(ArticleBrowserCoreTest, CellRulesFollowTheRightAndTheKind)
{
    // "RO" refuses even column 10, which "RWEP" allows. "RWEP" opens column 15 on a virtual
    // database but not 14. "RW" may not change the key column 3 of a virtual database, though it
    // may elsewhere. An unknown right such as "XX" counts as "RW".
    const struct
    {
        const char *rights;
        bool isVirtual;
        int column;
        bool allowed;
    } cases[] = {
        {"RO", false, 10, false},  {"RWEP", false, 10, true}, {"RWEP", false, 8, false}, {"RWEP", true, 15, true},
        {"RWEP", true, 14, false}, {"RW", true, 3, false},    {"RW", true, 14, true},    {"RW", false, 3, true},
        {"XX", false, 8, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 %2 %3").arg(QLatin1String(c.rights)).arg(c.isVirtual).arg(c.column).toStdString());
        EXPECT_EQ(cellRuleFor(QLatin1String(c.rights), c.isVirtual, c.column).allowed, c.allowed);
    }
    // The shading has to agree with the refusals: column 8 is refused to "RWEP" in the table
    // above, column 10 is not.
    EXPECT_TRUE(columnShadedFor("RWEP", false, 8));
    EXPECT_FALSE(columnShadedFor("RWEP", false, 10));
}

TEST_F(ArticleBrowserCoreTest, TheWriteQuestionComesOncePerDatabase)
{
    const QString virtual1 = makeArticleDatabase(folders.data(), "Un.vdb", {{"Vis", "V1"}}, {false, false, false, true});
    const QString virtual2 = makeArticleDatabase(folders.data(), "Deux.vdb", {{"Vis", "V1"}}, {false, false, false, true});
    ArticleBrowserCore core;
    ASSERT_TRUE(core.open(virtual1, 1));
    // One answer serves both calls. The second must return the remembered agreement without
    // asking, which the message count below confirms.
    prompts->queueAnswer(MessageAnswer::Yes);
    EXPECT_TRUE(core.confirmDatabaseWrite());
    EXPECT_TRUE(core.confirmDatabaseWrite());
    ASSERT_TRUE(core.open(virtual1, 1)); // reconnected: still confirmed
    EXPECT_TRUE(core.confirmDatabaseWrite());
    EXPECT_EQ(prompts->messageTexts().size(), 1);
    ASSERT_TRUE(core.open(virtual2, 1)); // another database: asked again
    prompts->queueAnswer(MessageAnswer::No);
    EXPECT_FALSE(core.confirmDatabaseWrite());
    EXPECT_EQ(prompts->messageTexts().size(), 2);
}

TEST_F(ArticleBrowserCoreTest, TheReadOnlyRightRefusesEveryWrite)
{
    ArticleBrowserCore core;
    ASSERT_TRUE(core.open(numbered(3), 1));
    // Has to follow open, which reads the right from the folder and would replace this one.
    core.setRights(QStringLiteral("RO"));
    // A silent check refuses without a message; the same check below, not silent, adds exactly
    // one.
    EXPECT_FALSE(core.checkFullRights(true));
    EXPECT_TRUE(prompts->messageTexts().isEmpty());
    EXPECT_FALSE(core.checkFullRights());
    EXPECT_EQ(prompts->messageTexts().size(), 1);
    core.setRights(QStringLiteral("RW"));
    EXPECT_TRUE(core.checkFullRights());
}

TEST_F(ArticleBrowserCoreTest, SelectedArticlesAreDeletedTogetherAndAddedOnesShowAtOnce)
{
    const QString path = numbered(10);
    ArticleBrowserCore core;
    ASSERT_TRUE(core.open(path, 1));
    core.sizeColumns({}, true);
    // The three articles are marked by bookmark before any is deleted, so the choice does not
    // depend on row numbers that shift afterwards.
    for (int row : {2, 4, 6})
        core.selection().add(core.page()[row - 1].bookmark, {});
    // Starts at a value no count can have, so the 0 expected below proves that the call wrote it.
    int notDeleted = -1;
    EXPECT_EQ(core.deleteSelected(&notDeleted), 3);
    EXPECT_EQ(notDeleted, 0);
    core.sizeColumns({}, true);
    EXPECT_EQ(core.rowCount(), 7);
    EXPECT_FALSE(descriptions(core).contains("Article 004"));
    // The mark of a new article is message 5071. Fixing its text here keeps the test independent
    // of the message table in use.
    setMessageForTests(5071, QStringLiteral("Nouvel article"));
    const int row = core.addArticle();
    // The new name sorts after all the "Article" names, yet it stands on row 1: the page is
    // rebuilt at the new article.
    ASSERT_EQ(row, 1);
    EXPECT_EQ(core.page()[row - 1].cells[2], "Nouvel article");
    EXPECT_EQ(core.page()[row - 1].cells[3], "");
    core.sizeColumns({}, true);
    // 10 articles less 3 deleted, plus 1 added.
    EXPECT_EQ(core.rowCount(), 8);
}

// A new article bears its mark in the field the list is sorted on, where
// the list shows it at once; its other texts are empty, nothing to retype.
TEST_F(ArticleBrowserCoreTest, ANewArticlesMarkStandsInTheSortedFieldOnly)
{
    const QString path = numbered(10);
    setMessageForTests(5071, QStringLiteral("Nouvel article"));
    // The five turns share one file, so later turns find the new articles of the earlier ones,
    // whose marks stand in other fields.
    for (int index = 0; index < 5; ++index) {
        SCOPED_TRACE(index);
        ArticleBrowserCore core;
        ASSERT_TRUE(core.open(path, 1));
        core.setActiveIndex(index);
        core.sizeColumns({}, true);
        const int row = core.addArticle();
        ASSERT_GE(row, 1);
        const QStringList &cells = core.page()[row - 1].cells;
        // Key field n is shown in grid column n + 2.
        for (int field = 0; field < 5; ++field)
            EXPECT_EQ(cells[field + 2], field == index ? QStringLiteral("Nouvel article") : QString()) << field;
        core.close();
    }
}

TEST_F(ArticleBrowserCoreTest, AnAttachmentIsEmptiedAndTheRecordStamped)
{
    const QString path = numbered(2);
    {
        db::Workspace workspace;
        db::Database database = workspace.openDatabase(path);
        // Fills both attachments of both articles, so that emptying one can be seen to leave the
        // other alone.
        database.execute("UPDATE Articles SET DataTextString = 'texte', SpreadSheet = 'feuille'");
    }
    ArticleBrowserCore core;
    ASSERT_TRUE(core.open(path, 1));
    core.sizeColumns({}, true);
    ASSERT_TRUE(core.clearAttachment(1, "DataTextString"));
    db::Workspace workspace;
    // Sorted by description like the page, so the first record read is the article of page row 1.
    db::Database database = workspace.openDatabase(path, {false, true, {}});
    db::Recordset rows = database.openRecordset("SELECT DataTextString, SpreadSheet, LastUserInformation FROM Articles "
                                                "ORDER BY Description");
    EXPECT_EQ(rows.value(0).toString(), "");
    EXPECT_EQ(rows.value(1).toString(), "feuille");
    EXPECT_EQ(rows.value(2).toString(), "DUPONT");
    EXPECT_FALSE(core.clearAttachment(5, "SpreadSheet")); // no such row
}

TEST_F(ArticleBrowserCoreTest, AStoredSheetKeepsItsKindAndResultsAndOnlyItsArticleChanges)
{
    const QString path = numbered(2);
    ArticleBrowserCore core;
    ASSERT_TRUE(core.open(path, 1));
    core.sizeColumns({}, true);
    const QByteArray sheet = zippedArticleAttachment("XLMINFILE.VTS", QByteArray(600, 'x')).value();
    // A discount above 99 % and a negative time are held to their bounds.
    ASSERT_TRUE(core.storeAttachment(2, "SpreadSheet", sheet, 0, ArticleBrowserCore::SheetResults{95, 120, -3}));
    ASSERT_TRUE(core.storeAttachment(1, "DataTextString", "doc", std::nullopt));
    // The bytes come back as they were stored, still zipped.
    EXPECT_EQ(core.attachment(2, "SpreadSheet"), sheet);
    // An article without this attachment gives an empty value. A row that does not exist gives no
    // value at all, as the last check of this test shows; a caller has to tell the two apart.
    EXPECT_EQ(core.attachment(2, "DataTextString"), QByteArray());
    EXPECT_EQ(core.page()[1].cells[8], DotToDecimalSeparator("95.000")) << "the page follows";
    db::Workspace workspace;
    db::Database database = workspace.openDatabase(path, {false, true, {}});
    db::Recordset rows = database.openRecordset(
        "SELECT RealDotHeight, HardPrice, PriceOff, WorkTime, DataTextString FROM Articles ORDER BY Description");
    // Storing a text on the first article must not touch the field that records the kind of a
    // sheet.
    EXPECT_TRUE(rows.value(0).isNull()) << "the first article has no sheet";
    EXPECT_EQ(rows.value(4).toByteArray(), "doc");
    rows.moveNext();
    EXPECT_EQ(rows.value(0).toInt(), 0);
    EXPECT_DOUBLE_EQ(rows.value(1).toDouble(), 95);
    // The discount passed was 120 and is held to 99; the time of -3 below becomes 0.
    EXPECT_DOUBLE_EQ(rows.value(2).toDouble(), 99);
    EXPECT_DOUBLE_EQ(rows.value(3).toDouble(), 0);
    EXPECT_FALSE(core.storeAttachment(5, "SpreadSheet", sheet, -1)); // no such row
    EXPECT_FALSE(core.attachment(5, "SpreadSheet"));
}

TEST(ArticleAttachmentsTest, AFieldGivesItsArchivedFileOrItselfOrNothing)
{
    const QByteArray document(300, 'd');
    // A field holding an archive gives the file inside it. A field of 300 bytes that is not an
    // archive is itself the file, while one of 9 bytes is too short to count and gives nothing.
    const struct
    {
        const char *what;
        QByteArray field, file;
    } cases[] = {
        {"zipped", zippedArticleAttachment("KZArtDocument.docx", document).value(), document},
        {"kept unzipped by an older version", document, document},
        {"below the threshold", "123456789", QByteArray()},
        {"empty", QByteArray(), QByteArray()},
    };
    for (const auto &c : cases)
        EXPECT_EQ(unzippedArticleAttachment(c.field), c.file) << c.what;
}

TEST_F(ArticleBrowserCoreTest, ADisconnectedBrowserComesBackAtItsArticle)
{
    const QString path = numbered(120);
    ArticleBrowserCore core;
    ASSERT_TRUE(core.open(path, 1));
    core.sizeColumns({}, true);
    // Moves the recordset itself, since disconnect keeps the article it stands on.
    core.positionOnRow(30);
    core.disconnect();
    EXPECT_FALSE(core.isOpen());
    // Meanwhile another process may hold the file alone.
    {
        db::Workspace other;
        // An exclusive opening is possible only if the disconnected browser has really let go of
        // the file.
        db::Database exclusive = other.openDatabase(path, {true, false, {}});
        exclusive.close();
    }
    ASSERT_TRUE(core.open(path, 1));
    // With empty keys and without goFirst the start comes from the pending bookmark, so the page
    // begins at article 030.
    core.sizeColumns({}, false);
    EXPECT_EQ(core.page()[0].cells[2], "Article 030");
}

// A current row taken as the page read it leaves the browser where
// positioning on it would have: a disconnection comes back at the same
// article, whatever moved the recordset in between.
TEST_F(ArticleBrowserCoreTest, ARowFollowedAsReadLeavesThePlaceAPositionedRowWould)
{
    const QString path = numbered(120);
    // Each action either leaves the recordset alone or moves it in another way. A row that was
    // merely followed may be settled later, but must not pull the recordset back after such a
    // move.
    const std::pair<const char *, std::function<void(ArticleBrowserCore &)>> meanwhile[] = {
        {"nothing", [](ArticleBrowserCore &) {}},
        {"another row positioned", [](ArticleBrowserCore &core) { core.positionOnRow(40); }},
        {"a search", [](ArticleBrowserCore &core) { core.search(QStringLiteral("Article 07")); }},
        {"the scroll bar's key", [](ArticleBrowserCore &core) { core.keyAtPercent(80); }},
        {"a row written", [](ArticleBrowserCore &core) {
             QStringList cells = core.page()[9].cells;
             cells[8] = QStringLiteral("12");
             core.writeRow(10, cells);
         }},
    };
    for (const auto &[what, action] : meanwhile) {
        SCOPED_TRACE(what);
        QStringList cameBack;
        // Positioning comes first, so cameBack[0] is the reference and cameBack[1] the result of
        // following.
        for (const bool follow : {false, true}) {
            ArticleBrowserCore core;
            ASSERT_TRUE(core.open(path, 1));
            core.sizeColumns({}, true);
            EXPECT_TRUE(follow ? core.followRow(30) : core.positionOnRow(30));
            action(core);
            core.disconnect();
            ASSERT_TRUE(core.open(path, 1));
            core.sizeColumns({}, false);
            cameBack << core.page()[0].cells[2];
        }
        // Compares the two ways with each other and not with a fixed article, because the article
        // left current depends on the action.
        EXPECT_EQ(cameBack[1], cameBack[0]);
    }
}

TEST_F(ArticleBrowserCoreTest, TheStateFileKeepsItsEightLines)
{
    // The name is taken without folder and extension, each word gets a capital, and the folder
    // number is written with two digits.
    const QString file = browserStateFileName(QStringLiteral("/x/TARIF plomberie.KZB"), 3);
    EXPECT_EQ(file, DataPath + "Tarif Plomberie - 03.sts");
    BrowserState state;
    state.activeIndex = 2;
    state.top = 2475;
    state.left = 20000;
    state.displayMode = 1;
    state.treeShown = true;
    state.virtualChoice = 4;
    state.option3 = true;
    writeBrowserState(file, state);
    // The spacing is part of the format: most numbers carry a leading blank, the tree flag and the
    // virtual choice none, and the two options at the end have a trailing one.
    EXPECT_EQ(TestFolders::readLines(file),
              QStringList({" 2", " 2475", " 20000", " 1", "1", "4", "-1 ", " 0 "}));
    const BrowserState back = readBrowserState(file, 15360, 11520);
    EXPECT_EQ(back.activeIndex, 2);
    EXPECT_EQ(back.top, 2475);
    // 20000 lies beyond a screen 15360 wide; the position is held to 15360 - 1000 so that part of
    // the window stays reachable.
    EXPECT_EQ(back.left, 14360);
    EXPECT_EQ(back.displayMode, 0); // edit mode never comes back
    EXPECT_TRUE(back.treeShown);
    EXPECT_EQ(back.virtualChoice, 4);
    EXPECT_TRUE(back.option3);
    EXPECT_FALSE(back.option1);
    // Six lines instead of eight. Index 9 falls back to 0, a negative top to 0 and choice 9 to -2,
    // while the valid display mode 2 on the fourth line is kept.
    TestFolders::writeLines(file, {"9", "-50", "x", "2", "0", "9"});
    const BrowserState damaged = readBrowserState(file, 15360, 11520);
    EXPECT_EQ(damaged.activeIndex, 0);
    EXPECT_EQ(damaged.top, 0);
    EXPECT_EQ(damaged.displayMode, 2);
    EXPECT_EQ(damaged.virtualChoice, -2);
    // Numbers no window can take count as none, or as the nearest bound.
    TestFolders::writeLines(file, {"nan", "NaN", "inf", "nan", "-inf", "nan", "nan", "1e300"});
    // The eight lines are index, top, left, mode, tree, choice, option3 and option1. NaN falls
    // back to the default of its line, an infinite left to the right-hand bound, and 1e300 on the
    // last line counts as on because it is not zero.
    const BrowserState odd = readBrowserState(file, 15360, 11520);
    EXPECT_EQ(odd.activeIndex, 0);
    EXPECT_EQ(odd.top, 0);
    EXPECT_EQ(odd.left, 14360);
    EXPECT_EQ(odd.displayMode, 0);
    EXPECT_FALSE(odd.treeShown);
    EXPECT_EQ(odd.virtualChoice, -2);
    EXPECT_FALSE(odd.option3);
    EXPECT_TRUE(odd.option1);
}

TEST_F(ArticleBrowserCoreTest, SavedFiltersKeepTheLast26PatternsNewestFirst)
{
    // The part in square brackets is left out of the name, so editions of one list that differ in
    // that part alone share their filters.
    const QString file = filterFileName(QStringLiteral("/x/Tarif [0507].KZB"), 3);
    EXPECT_EQ(file, DataPath + "Tarif - 03.FLT");
    // After 30 patterns the list holds P30* down to P5*; P1* to P4* have fallen off the end.
    for (int i = 1; i <= 30; ++i)
        saveFilterPattern(file, QStringLiteral("P%1*").arg(i), QStringLiteral("(aucun)"));
    saveFilterPattern(file, QStringLiteral("p29*"), QStringLiteral("(aucun)"));
    const QStringList saved = readSavedFilters(file, QStringLiteral("(aucun)"));
    // "p29*" replaced "P29*", equal but for case, and moved to the front. The size therefore stays
    // 26 and P30* comes second.
    ASSERT_EQ(saved.size(), 26);
    EXPECT_EQ(saved[0], "p29*");
    EXPECT_EQ(saved[1], "P30*");
    EXPECT_FALSE(saved.contains("P4*"));
}

TEST_F(ArticleBrowserCoreTest, FamiliesNestByCodePrefix)
{
    // A family is placed under the nearest code before it that its own code begins with: ABC under
    // AB, AC under A. ADDEDFORHANDLING is left out of the tree even though it begins with A.
    const FamilyTree tree = nestFamilies({{"A", "a"}, {"AB", "ab"}, {"ABC", "abc"}, {"AC", "ac"}, {"ACA", "aca"},
                                          {"B", "plomberie sanitaire"}, {"BA", "ba"}, {"ADDEDFORHANDLING", ""}});
    QStringList outline;
    for (const FamilyNode &node : tree.nodes) {
        int depth = 0;
        // Follows the parents up to a root, whose parent is -1; ACA goes to AC and then A, which
        // makes depth 2.
        for (int parent = node.parent; parent >= 0; parent = tree.nodes[parent].parent)
            ++depth;
        outline << QString(depth * 2, QLatin1Char(' ')) + node.code;
    }
    EXPECT_EQ(outline, QStringList({"A", "  AB", "    ABC", "  AC", "    ACA", "B", "  BA"}));
    EXPECT_EQ(tree.nodes[5].text, "[B] Plomberie Sanitaire");
    // Y does not begin with X, so it is a root. Both codes are kept here, so an empty label alone
    // does not leave a family out.
    EXPECT_EQ(nestFamilies({{"X", ""}, {"Y", ""}}).nodes[1].parent, -1);
}

TEST_F(ArticleBrowserCoreTest, TheTreeFieldMarkerChoosesTheSortOfALeftClick)
{
    const QString path = numbered(10);
    addFamilyTree(path, {{"FA", "famille a"}, {"FB", "famille b"}}, 1);
    ArticleBrowserCore core;
    ASSERT_TRUE(core.open(path, 1));
    EXPECT_TRUE(core.hasTreeTable());
    const FamilyTree tree = readFamilyTree(core.database());
    EXPECT_EQ(tree.nodes.size(), 2);
    // The marker is not the index itself: 0 gives index 1, 2 gives index 4, and the one stored in
    // this file gives 2, the family index.
    EXPECT_EQ(treeSortIndex(tree.treeField), 2);
    EXPECT_EQ(treeSortIndex(2), 4);
    EXPECT_EQ(treeSortIndex(0), 1);
    // positionOnFamily looks for the code in the sort field, so the list must already be sorted on
    // the family.
    core.setActiveIndex(2);
    core.sizeColumns({}, true);
    core.positionOnFamily(QStringLiteral("FB"));
    EXPECT_EQ(core.page()[0].cells[4], "FB");
}

TEST_F(ArticleBrowserCoreTest, LockingCreatesTheSettingsTableAndNeedsTheRight)
{
    const QString path = numbered(3);
    ArticleBrowserCore core;
    ASSERT_TRUE(core.open(path, 1));
    EXPECT_FALSE(core.IsBaseLocked());
    prompts->queueAnswer(MessageAnswer::Yes);
    // The answer is the state after the call, not whether it succeeded. A declined unlocking
    // therefore answers true as well.
    EXPECT_TRUE(core.SetBaseLock(true));
    EXPECT_TRUE(core.IsBaseLocked());
    prompts->queueAnswer(MessageAnswer::No);
    EXPECT_TRUE(core.SetBaseLock(false)); // declined: stays locked
    prompts->queueAnswer(MessageAnswer::Yes);
    EXPECT_FALSE(core.SetBaseLock(false));
    EXPECT_FALSE(core.IsBaseLocked());
    // Adding the tree table asks first.
    prompts->queueAnswer(MessageAnswer::No);
    EXPECT_FALSE(core.CreateTreeTable());
    prompts->queueAnswer(MessageAnswer::Yes);
    EXPECT_TRUE(core.CreateTreeTable());
    EXPECT_TRUE(core.database().hasTable("TreeTable"));
}

TEST_F(ArticleBrowserCoreTest, OptimisingRemovesOnlyDuplicatesAndKeepsTheOldFile)
{
    // Three articles agree in all five keys and differ in price alone; the first stays and the
    // other two go. Keys that differ in case count as different here, unlike in a search.
    const QString path = makeArticleDatabase(folders.data(), "Tarif.kzb",
                                             {{"Vis", "V1", "QU", "", "ACME", 1},
                                              {"Vis", "V1", "QU", "", "ACME", 2},
                                              {"Vis", "V1", "QU", "", "ACME", 3},
                                              {"vis", "V1", "QU", "", "ACME", 4},         // another case stays
                                              {"Ecrou", "E1", "QU", "", "ACME", -88888888.8888}, // the old marker's price
                                              {"Rondelle", "R1", "QU", "", "ACME", 5}});
    {
        // Two articles without a reference: Null equals nothing, both stay.
        db::Workspace workspace;
        db::Database database = workspace.openDatabase(path);
        for (int i = 0; i < 2; ++i)
            database.execute("INSERT INTO Articles (Description, Familly, UserDefinedField, Supplier) VALUES ('Joint', 'QU', '', 'ACME')");
    }
    ArticleBrowserCore core;
    const QString backup = folders.data() + "Tarif backup.kzb";
    // The core has no database open at this point: optimize works on the path and needs the file
    // closed.
    const ArticleBrowserCore::OptimizeResult result = core.optimize(path, backup);
    ASSERT_TRUE(result.done);
    EXPECT_EQ(result.removed, 2);
    EXPECT_TRUE(QFile::exists(backup));
    db::Workspace workspace;
    db::Database database = workspace.openDatabase(path, {false, true, {}});
    db::Recordset rows = database.openRecordset("SELECT count(*) FROM Articles");
    // Eight articles were stored and two removed; the remaining six include both without a
    // reference.
    EXPECT_EQ(rows.value(0).toInt(), 6);
    db::Recordset marker = database.openRecordset("SELECT count(*) FROM Articles WHERE Description = 'Ecrou'");
    EXPECT_EQ(marker.value(0).toInt(), 1);
    // An open database cannot be optimised: nothing changes.
    db::Database open = workspace.openDatabase(path);
    // The connection opened just before holds the file, so the call has to fail with one message
    // and leave everything as it was.
    EXPECT_FALSE(core.optimize(path, folders.data() + "other.kzb").done);
    EXPECT_EQ(prompts->messageTexts().size(), 1);
}

TEST_F(ArticleBrowserCoreTest, AnExtendedDatabaseShowsNamesOptionsAndNormalisesItsColumns)
{
    const QString path = makeArticleDatabase(folders.data(), "Etendue.kzb", {{"Vis", "V1", "QU", "", "ACME", 2}},
                                             {false, false, false, false, true});
    {
        db::Workspace workspace;
        db::Database database = workspace.openDatabase(path);
        // FieldPosition is the grid column, so this renames column 29. Numeric fields begin at
        // column 28, which makes Extended02 below the value of the same column.
        database.execute("UPDATE XtendedFields SET FieldName = 'Poids' WHERE FieldPosition = 29");
        database.execute("UPDATE Articles SET Extended02 = 12.5, CoeffMT = 1.2, Comment = 'Inox'");
    }
    ArticleBrowserCore core;
    ASSERT_TRUE(core.open(path, 1));
    EXPECT_EQ(core.gridColumns(), 87);
    EXPECT_EQ(core.extendedColumnName(28), "Numeric Field 01");
    EXPECT_EQ(core.extendedColumnName(29), "Poids");
    // Names reach beyond the grid: column 88 has one although the last column shown in edit mode
    // is 87.
    EXPECT_EQ(core.extendedColumnName(88), "Text Field 01 (len 255)");

    // Consultation reads no extended field; edit mode reads them all.
    core.sizeColumns({}, true);
    // In consultation the list of cells may be shorter than the column asked for, and value() then
    // gives an empty text where an index would be out of range.
    EXPECT_TRUE(core.page()[0].cells.value(29).isEmpty());
    core.setDisplayMode(1);
    core.sizeColumns({}, true);
    EXPECT_EQ(core.page()[0].cells[25], DotToDecimalSeparator("1.2000"));
    EXPECT_EQ(core.page()[0].cells[27], "Inox");
    EXPECT_EQ(core.page()[0].cells[29], DotToDecimalSeparator("12.5"));

    // The coefficients are held between 0 and 5 and shown with four decimals. The comment is cut
    // to 250 characters. The numeric fields have uneven limits, thirteen nines below zero and
    // fourteen above, and are shown without padding.
    const struct
    {
        int column;
        QString typed, shown;
    } cases[] = {
        {25, "7", DotToDecimalSeparator("5.0000")},
        {26, "-1", DotToDecimalSeparator("0.0000")},
        {27, QString(300, QLatin1Char('c')), QString(250, QLatin1Char('c'))},
        {28, "-1E14", "-9999999999999"},
        {87, "1E15", "99999999999999"},
        {30, DotToDecimalSeparator("3.25"), DotToDecimalSeparator("3.25")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.column);
        QStringList cells = core.page()[0].cells;
        cells[c.column] = c.typed;
        ASSERT_TRUE(core.writeRow(1, cells));
        EXPECT_EQ(core.page()[0].cells[c.column], c.shown);
    }

    // Options: hidden default names, the two coefficients; kept in the file.
    using Option = ArticleBrowserCore::ExtendedOption;
    // Before any option is set the coefficient columns are hidden, while numeric columns show even
    // under their default names.
    EXPECT_FALSE(core.extendedColumnShown(25));
    EXPECT_TRUE(core.extendedColumnShown(28));
    core.setExtendedOption(Option::HideUnused, true);
    core.setExtendedOption(Option::ShowCoeffMT, true);
    // Column 28 still has its default name and disappears. Column 29 was renamed and stays.
    EXPECT_FALSE(core.extendedColumnShown(28));
    EXPECT_TRUE(core.extendedColumnShown(29));
    EXPECT_TRUE(core.extendedColumnShown(25));
    EXPECT_FALSE(core.extendedColumnShown(26));

    // Names: ";" and ":" become blanks, 120 characters are cut to 100; the
    // default name comes back with the column's number.
    EXPECT_TRUE(core.renameExtendedColumn(30, "Prix; net: HT"));
    EXPECT_TRUE(core.renameExtendedColumn(31, QString(120, QLatin1Char('n'))));
    // A name made of blanks counts as empty: nothing is changed.
    EXPECT_FALSE(core.renameExtendedColumn(32, "   "));
    // Going back to the default name is a change like any other, and it makes the column count as
    // unused again: after reopening it is hidden.
    EXPECT_TRUE(core.renameExtendedColumn(29, defaultExtendedColumnName(29)));
    EXPECT_EQ(defaultExtendedColumnName(30), "Numeric Field 03");
    core.close();

    ArticleBrowserCore reopened;
    ASSERT_TRUE(reopened.open(path, 1));
    // Each sign becomes one blank and the blank that followed it stays, hence the double blanks.
    EXPECT_EQ(reopened.extendedColumnName(30), "Prix  net  HT");
    EXPECT_EQ(reopened.extendedColumnName(31).size(), 100);
    EXPECT_EQ(reopened.extendedColumnName(29), "Numeric Field 02");
    EXPECT_TRUE(reopened.extendedOption(Option::HideUnused));
    EXPECT_TRUE(reopened.extendedOption(Option::ShowCoeffMT));
    EXPECT_FALSE(reopened.extendedOption(Option::ShowCoeffWF));
    EXPECT_FALSE(reopened.extendedColumnShown(29));
    EXPECT_TRUE(reopened.extendedColumnShown(30));

    // "RWEP" and "RO" protect the extended columns.
    EXPECT_TRUE(columnShadedFor("RWEP", false, 40, true));
    EXPECT_FALSE(columnShadedFor("RW", false, 40, true));
    EXPECT_FALSE(cellRuleFor("RWEP", false, 40).allowed);
}

TEST_F(ArticleBrowserCoreTest, OnlyACalculationSheetIsComputedAndItsResultsAreWrittenWhenTheyDiffer)
{
    const QString path = makeArticleDatabase(folders.data(), "Feuilles.kzb",
                                             {{"A calcul", "R1", "", "", "", 5}, {"B simple", "R2", "", "", "", 6},
                                              {"C court", "R3", "", "", "", 7}, {"D texte", "R4", "", "", "", 8}});
    {
        db::Workspace workspace;
        db::Database database = workspace.openDatabase(path);
        // 40 bytes are enough for a calculation sheet to be worth computing; the five bytes stored
        // for the third article are not.
        const QByteArray sheet(40, 'x');
        database.execute("UPDATE Articles SET SpreadSheet = ?, RealDotHeight = 0 WHERE Description = 'A calcul'", {sheet});
        database.execute("UPDATE Articles SET SpreadSheet = ?, RealDotHeight = -1 WHERE Description = 'B simple'", {sheet});
        database.execute("UPDATE Articles SET SpreadSheet = ? WHERE Description = 'C court'", {QByteArray("short")});
        database.execute("UPDATE Articles SET DataTextString = ? WHERE Description = 'D texte'", {QByteArray("t")});
    }
    ArticleBrowserCore core;
    ASSERT_TRUE(core.open(path, 1));
    core.sizeColumns({}, true);
    // Row 2 has a sheet of the plain kind (-1), and row 3 one that is too short: both count as
    // sheets, but neither is handed over for computing.
    const struct
    {
        int row;
        bool text, sheet, computed;
    } cases[] = {{1, false, true, true}, {2, false, true, false}, {3, false, true, false}, {4, true, false, false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.row);
        const auto indicators = core.attachmentIndicators(c.row);
        EXPECT_TRUE(indicators.positioned);
        EXPECT_EQ(indicators.text, c.text);
        EXPECT_EQ(indicators.sheet, c.sheet);
        EXPECT_EQ(indicators.calculationSheet.has_value(), c.computed);
    }
    EXPECT_FALSE(core.attachmentIndicators(9).positioned);

    EXPECT_TRUE(core.storeSheetResults(1, {1E16, 150, -2}));
    EXPECT_EQ(core.page()[0].cells[8], DotToDecimalSeparator("99999999999999.000"));
    EXPECT_EQ(core.page()[0].cells[11], DotToDecimalSeparator("99.00"));
    EXPECT_EQ(core.page()[0].cells[12], DotToDecimalSeparator("0.0000"));
    // The comparison is made with the clamped values. 1E16 differs from the stored price, but its
    // clamped form does not, so no second write takes place.
    EXPECT_FALSE(core.storeSheetResults(1, {1E16, 150, -2})); // nothing changes: nothing written
}

TEST_F(ArticleBrowserCoreTest, ARepairedDatabaseKeepsEveryTableRowAndFieldAndTheOriginalBesideIt)
{
    const QString path = makeArticleDatabase(folders.data(), "Etendue.kzb",
                                             {{"Vis", "V1", "QU", "K1", "ACME", 2}, {"Ecrou", "E1", "QU", "K2", "ACME", 3}},
                                             {false, false, true, false, true});
    addFamilyTree(path, {{"QU", "quincaillerie"}}, 1);
    setArticleHeader(path, "TARIF", "AC@", "Acme [0126]");
    {
        db::Workspace workspace;
        db::Database database = workspace.openDatabase(path);
        // Puts values into a numeric field at the end of its range, a text field and an
        // attachment, so that a copy that stops early or skips a type shows up in the comparison.
        database.execute("UPDATE Articles SET Extended60 = 7.5, Extend50Text07 = 'fin', SpreadSheet = ?, RealDotHeight = 0 "
                         "WHERE Description = 'Vis'",
                         {QByteArray("sheet bytes")});
        database.execute("UPDATE XtendedFields SET FieldName = 'Poids' WHERE FieldPosition = 29");
    }
    // Turns a whole database into a list of texts: one line per table with its number of fields,
    // and one per row with all its values.
    const auto snapshot = [](const QString &file) {
        db::Workspace workspace;
        db::Database database = workspace.openDatabase(file, {false, true, {}});
        QStringList rows;
        for (const QString &table : database.tableNames()) {
            rows << table + QStringLiteral(":") + QString::number(database.tableDef(table).fields.size());
            database.readRows(QStringLiteral("SELECT * FROM [%1]").arg(table), {}, [&rows](const db::RowValues &row) {
                QStringList fields;
                for (int i = 0; i < row.count(); ++i)
                    fields << row.value(i).toString();
                rows << fields.join(QLatin1Char('|'));
            });
        }
        // Sorted, so that a rebuilt file may return its tables and rows in another order and still
        // compare equal.
        rows.sort();
        return rows;
    };
    const QStringList before = snapshot(path);
    const QString backup = folders.data() + "Copie de Etendue.kzb";
    int reports = 0;
    const ArticleBrowserCore::RebuildResult result =
        ArticleBrowserCore::rebuildDatabase(path, backup, [&reports](int, int) { ++reports; });
    ASSERT_TRUE(result.done) << result.error.toStdString();
    EXPECT_EQ(result.copied, 2);
    EXPECT_EQ(result.emptied, 0);
    EXPECT_GT(reports, 0);
    EXPECT_EQ(snapshot(path), before);
    EXPECT_EQ(snapshot(backup), before);
    // The working file must be gone once the rebuilt database has taken its place.
    EXPECT_FALSE(QFile::exists(folders.data() + "Etendue.TMP"));
    ArticleBrowserCore core;
    ASSERT_TRUE(core.open(path, 1));
    EXPECT_TRUE(core.isExtended());
    EXPECT_TRUE(core.hasTreeTable());
    EXPECT_EQ(core.extendedColumnName(29), "Poids");
}

// A database another program made, or a damaged one, whose article table
// ends before the fields a column shows: the articles are listed with what
// the table holds, and the columns it lacks stay empty.
TEST_F(ArticleBrowserCoreTest, ADatabaseLackingTheFieldsOfSomeColumnsStillListsItsArticles)
{
    for (const int kept : {6, 7, 9, 10, 12}) {
        SCOPED_TRACE(kept);
        const QString path = makeArticleDatabase(folders.data(), QStringLiteral("Court%1.kzb").arg(kept),
                                                 {{"Vis", "V1", "QU", "K1", "ACME", 2}, {"Ecrou", "E1", "QU", "K2", "ACME", 3}});
        {
            db::Workspace workspace;
            db::Database database = workspace.openDatabase(path);
            const db::TableDef table = database.tableDef(QStringLiteral("Articles"));
            // Deletes from the last field down to the number kept. The names come from the
            // definition read before the loop, so the indexes stay valid while the table shrinks.
            for (qsizetype field = table.fields.size() - 1; field >= kept; --field)
                database.deleteField(QStringLiteral("Articles"), table.fields[field].name);
            ASSERT_EQ(database.tableDef(QStringLiteral("Articles")).fields.size(), kept);
        }
        ArticleBrowserCore core;
        ASSERT_TRUE(core.open(path, 1));
        core.sizeColumns({}, true);
        ASSERT_EQ(descriptions(core), QStringList({"Ecrou", "Vis"}));
        const ArticlePageRow &vis = core.page()[1];
        EXPECT_EQ(vis.cells[3], "V1");
        EXPECT_EQ(vis.cells[6], "ACME");
        // With 7 fields kept column 10 is empty, with 9 it is filled. Column 8 draws on a later
        // field: empty with 10 kept, filled with 12.
        EXPECT_EQ(vis.cells[10].isEmpty(), kept <= 7) << vis.cells[10].toStdString();
        EXPECT_EQ(vis.cells[8].isEmpty(), kept <= 10) << vis.cells[8].toStdString();
    }
}

// Adds a folder 9 of the test's own, a downloaded price list with its Header, and the discount
// database that list depends on.
class DiscountCodeDatabaseTest : public ArticleBrowserCoreTest
{
protected:
    void SetUp() override
    {
        // The override hides the base's SetUp, so it has to be called; without it the hook, the
        // user and the data folder would not be set.
        ArticleBrowserCoreTest::SetUp();
        internet = folders.data() + QStringLiteral("Internet/");
        QDir().mkpath(internet);
        // Folder 9 is where the core looks for the discount database, so it has to point into the
        // test's folder before a database is opened.
        PathTable[9] = internet;
    }
    // Each article stands for one outcome of the discount search: a family with a rate, one
    // without, one with an impossible rate, one missing from the discounts, and no family. `type`
    // goes into the Header and decides what the database is taken for.
    QString downloaded(const QString &folder, const QString &type = QStringLiteral("CODE REMISE"))
    {
        QDir().mkpath(folder);
        const QString path = makeArticleDatabase(folder, "Sanitec [0126].kzb",
                                                 {{"Mitigeur", "M1", "PL", "SA@PL01", "Sanitec", 100},
                                                  {"Coude", "C1", "CU", "SA@CU01", "Sanitec", 10},
                                                  {"Joint", "J1", "XX", "SA@XX01", "Sanitec", 1},
                                                  {"Vanne", "V1", "ZZ", "SA@ZZ01", "Sanitec", 50},
                                                  {"Divers", "D1", "", "", "Sanitec", 5}},
                                                 {false, false, true});
        // The code is written in lower case here; the browser is expected to answer it as SA@.
        setArticleHeader(path, type, "sa@", "Sanitec [0126]");
        return path;
    }
    // The default edition equals the one in the Header apart from case, which counts as the same.
    // A different number in the brackets brings a warning when the list is opened.
    void discounts(const QString &edition = QStringLiteral("SANITEC [0126]"))
    {
        makeDiscountDatabase(internet, "SA@", edition,
                             {{"PL", "plomberie sanitaire", 12}, {"CU", "cuivre", QVariant()}, {"XX", "joints", 150}});
    }
    QString internet;
};

TEST_F(DiscountCodeDatabaseTest, TheRateOfEachArticleComesFromItsSuppliersFamily)
{
    // Has to exist before open: without a discount database the loading of such a list fails.
    discounts();
    ArticleBrowserCore core;
    ASSERT_TRUE(core.open(downloaded(internet), 9));
    EXPECT_TRUE(core.discountCodeBase());
    EXPECT_TRUE(core.discountBaseOpen());
    EXPECT_TRUE(core.supplierFamilyTree());
    EXPECT_EQ(core.supplierCode(), "SA@");
    EXPECT_TRUE(prompts->messageTexts().isEmpty());
    // PL has the rate 12. CU has none and gives message 5042, the 150 of XX is refused with 2498,
    // ZZ is not among the supplier's families (1591), and an article without a family gives 5248.
    // Where there is a message the rate is 0.
    const struct
    {
        const char *description;
        double rate;
        int message;
    } cases[] = {
        {"Mitigeur", 12, 0}, {"Coude", 0, 5042}, {"Joint", 0, 2498}, {"Vanne", 0, 1591}, {"Divers", 0, 5248},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.description);
        // Only the description is set, which is enough to find the article because the
        // descriptions differ. The checks on the row below make sure the discount asked for is
        // that of the intended article.
        ArticleKeyArray keys;
        keys[0] = QString::fromLatin1(c.description);
        const int row = core.sizeColumns(keys, false);
        ASSERT_TRUE(core.positionOnRow(row));
        ASSERT_EQ(core.page()[row - 1].cells[2], keys[0]);
        const ArticleDiscount discount = core.discountOfCurrent({});
        EXPECT_EQ(discount.rate, c.rate);
        EXPECT_EQ(discount.message, c.message);
        EXPECT_FALSE(discount.publicPrice);
    }
    const QList<QPair<QString, QString>> families = core.supplierFamilies();
    // Families without a usable rate are listed too, in code order: CU, PL, XX.
    ASSERT_EQ(families.size(), 3);
    EXPECT_EQ(families[0], qMakePair(QStringLiteral("CU"), QStringLiteral("cuivre")));
    EXPECT_EQ(families[2].first, "XX");
}

TEST_F(DiscountCodeDatabaseTest, WhereTheDatabaseLiesDecidesWhatItIs)
{
    // A dated name outside folders 9 and 10: one warning, an ordinary database.
    {
        ArticleBrowserCore core;
        // The folder number passed decides, not the file: the same kind of list becomes something
        // else in 3, 9 and 10.
        ASSERT_TRUE(core.open(downloaded(folders.data() + "Trois/"), 3));
        EXPECT_FALSE(core.discountCodeBase());
        EXPECT_FALSE(core.isWebDatabase());
        EXPECT_EQ(prompts->messageTexts().size(), 1);
    }
    // Folder 10: one warning, no discount code.
    {
        prompts->clear();
        ArticleBrowserCore core;
        ASSERT_TRUE(core.open(downloaded(folders.data() + "Intranet/"), 10));
        EXPECT_FALSE(core.discountCodeBase());
        EXPECT_TRUE(core.isWebDatabase());
        EXPECT_EQ(prompts->messageTexts().size(), 1);
    }
    // Folder 9 without a discount database: the loading fails.
    {
        // This block has to run before the ones below, which create the discount database in this
        // folder; after them the loading would no longer fail.
        prompts->clear();
        ArticleBrowserCore core;
        EXPECT_FALSE(core.open(downloaded(internet), 9));
        EXPECT_FALSE(core.isOpen());
        EXPECT_EQ(prompts->messageTexts().size(), 1);
    }
    // A plain downloaded database: no discount code, no message.
    {
        prompts->clear();
        discounts();
        ArticleBrowserCore core;
        ASSERT_TRUE(core.open(downloaded(internet, "TARIF"), 9));
        EXPECT_TRUE(core.isWebDatabase());
        EXPECT_FALSE(core.discountCodeBase());
        EXPECT_TRUE(prompts->messageTexts().isEmpty());
    }
    // Another edition of the discounts: a warning, the loading goes on.
    {
        prompts->clear();
        discounts(QStringLiteral("SANITEC [0125]"));
        ArticleBrowserCore core;
        // This Header type is also a discount-code database, but its tree is not built from the
        // supplier's families.
        ASSERT_TRUE(core.open(downloaded(internet, "DISCOUNT CODE"), 9));
        EXPECT_TRUE(core.discountBaseOpen());
        EXPECT_FALSE(core.supplierFamilyTree()); // only "CODE REMISE" builds the supplier's tree
        EXPECT_EQ(prompts->messageTexts().size(), 1);
    }
}

TEST_F(DiscountCodeDatabaseTest, TheSupplierCodeTakesTwoCharactersAndTheSign)
{
    discounts();
    const QString path = downloaded(internet);
    ArticleBrowserCore core;
    ASSERT_TRUE(core.open(path, 9));
    // Three characters are refused and the code stays; the empty answer on the next line is
    // accepted, yet changes nothing either.
    EXPECT_FALSE(core.setSupplierCode("abc"));
    EXPECT_TRUE(core.setSupplierCode(""));
    EXPECT_EQ(core.supplierCode(), "SA@");
    // The blanks around the answer do not count: "pl" is put in capitals and gets the sign, which
    // gives PL@.
    EXPECT_TRUE(core.setSupplierCode(" pl "));
    EXPECT_EQ(core.supplierCode(), "PL@");
    core.close();
    db::Workspace workspace;
    db::Database database = workspace.openDatabase(path, {false, true, {}});
    // Read after the browser has closed, so the code is known to be in the Header and not just in
    // memory.
    EXPECT_EQ(database.openRecordset("SELECT SupplierCode FROM Header").value(0).toString(), "PL@");
}

// The grid's numbers are the rounded texts of the long way (QString::number
// then the decimal separator) for every value: ties, -0, long fractions,
// large amounts, either separator.
TEST(BrowserNumberText, IsTheRoundedTextOfEveryValue)
{
    // The separator is a global the other tests use as well; it is changed below and put back at
    // the end.
    const QString kept = DecimalSeparator;
    // Values where rounding goes wrong most easily: 0.125 and 0.375 are exact ties at two
    // decimals, 2.5 at none, while 1.005 is stored slightly below its written value. -0.0001
    // rounds to zero and must not keep its sign.
    std::vector<double> values = {0.0, -0.0, 0.125, -0.125, 0.375, 2.5, -2.5, 0.5, 1.0005, 1.00005, 0.0625, 781.25,
                                  0.045, 1.005, -0.0001, 12345.6785, 999999999.5, 1e9, 99999999999999.0,
                                  -9999999999999.0, 1e20, 5e-324, 123456.79, 0.1, 0.2 + 0.1, -1.0 / 3};
    // A fixed start and plain unsigned arithmetic, which wraps around by definition, give the same
    // 20 000 values in each run, so a failure can be repeated.
    quint64 x = 20260102;
    for (int k = 0; k < 20000; ++k) {
        x = x * 6364136223846793005ull + 1442695040888963407ull;
        const quint64 u = x >> 33;
        // Three kinds in turn: thousandths up to 9999.999, as prices have them; sixteenths from
        // -3000 up, which are exact in binary and so give true ties such as .0625 at three
        // decimals; and quotients with long fractions.
        values.push_back(k % 3 == 0 ? double(u % 10000000) / 1000.0
                         : k % 3 == 1 ? double(u % 100000) / 16.0 - 3000
                                      : double(u) / double(1 + (u % 977)));
    }
    for (const QString &separator : {QStringLiteral(","), QStringLiteral(".")}) {
        DecimalSeparator = separator;
        for (double value : values)
            for (int decimals : {0, 2, 3, 4, 6})
                ASSERT_EQ(browserNumberText(value, decimals),
                          DotToDecimalSeparator(QString::number(value, 'f', decimals)))
                    << value << " " << decimals << " " << separator.toStdString();
    }
    DecimalSeparator = kept;
}

} // namespace
} // namespace kz
