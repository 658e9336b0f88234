// A group's lines looked up afresh in their article databases: the article
// among many sharing a reference, the discounts of a supplier's downloaded
// list and the checks before they apply, price sheets, and the texts and
// sheets written beside the buffer.

#include "group_transfer.h"

#include "common/folders.h"
#include "common/message_table.h"
#include "common/number_text.h"
#include "common/scripted_prompts.h"
#include "common/pricedb/article_attachments.h"
#include "common/pricedb/article_browser_core.h"
#include "platform/db/database.h"
#include "tests/support/article_databases.h"
#include "tests/support/group_databases.h"
#include "tests/support/language_file.h"
#include "tests/support/test_folders.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace kz {
namespace {

// Each test gets a new instance of this fixture, so the recorded questions and the library counter
// start afresh. It points the global folder table at a test's own folders, builds article, group
// and discount databases there, and runs the transfer with its questions answered by a lambda and
// its message boxes by scripted prompts. Nothing therefore waits for a user, and a test reads what
// was asked afterwards.
class GroupTransferTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        loadLanguageFileForTests();
        // The copy has to be taken before entries 1 and 9 are overwritten below, as TearDown puts
        // this copy back.
        saved = PathTable;
        TempPath = folders.temp();
        QDir().mkpath(TempPath);
        // The folder entries end with a slash because the helpers and tests append a file name
        // straight to them.
        PathTable[1] = folders.data() + QStringLiteral("Bases/");
        PathTable[9] = folders.data() + QStringLiteral("Internet/");
        QDir().mkpath(PathTable[1]);
        QDir().mkpath(PathTable[9]);
    }
    // PathTable is global to the process: left as it is, it would send the next tests to this
    // test's folders.
    void TearDown() override { PathTable = saved; }

    // The group "G" of lines `lines` in the library of folder 1.
    GroupTransferRequest request(const QList<GroupLineFixture> &lines, const TransferPricing &pricing = {})
    {
        // The counter gives every call a library file of its own (Lib1.GRP, Lib2.GRP and so on),
        // so a test may build several requests without one overwriting the lines of another.
        const QString path = makeGroupDatabase(PathTable[1], QStringLiteral("Lib%1.GRP").arg(++libraries),
                                               {{QStringLiteral("G"), QStringLiteral("G1"), QStringLiteral("u"), 0, lines}});
        GroupDatabase library;
        QString error;
        // A failed open is only noted with EXPECT, since the ASSERT macros return without a value
        // and cannot be used in a function that returns a request.
        EXPECT_TRUE(library.open(path, error));
        return {path, 1, library.groups(GroupOrder::Name).value(0), 1, pricing};
    }
    // Transfers, answering `goOn` to the continue-question; the records of the lines.
    QList<TransferRecord> transfer(const GroupTransferRequest &request, GroupTransferResult &result, bool goOn = true)
    {
        // The answer to the continue-question is the same for the whole run. Each call empties
        // `asked` first, so a test that transfers twice sees the questions of its latest run only.
        QList<TransferRecord> records;
        asked.clear();
        result = groupTransferRecords(request, records, [&](const QString &problem) {
            asked << problem;
            return goOn;
        });
        // Dropping the first record is right only for a request that writes head records. On an
        // empty list, as after a refusal, mid(1) gives an empty list as well. Tests that look at
        // the head record, or leave it out, call groupTransferRecords themselves.
        return records.mid(1); // without the head record
    }
    // Passing a problem list as the last argument turns the run into the check: the problems are
    // gathered there. The lambda answers yes throughout so that one problem does not end the
    // check, and the records are dropped.
    QStringList checked(const GroupTransferRequest &request)
    {
        QList<TransferRecord> records;
        QStringList problems;
        groupTransferRecords(request, records, [](const QString &) { return true; }, &problems);
        return problems;
    }
    // A downloaded list of supplier "SA@" in folder 9 and its discount database.
    QString supplierList(const QString &type = QStringLiteral("CODE REMISE"),
                         const QString &named = QStringLiteral("Sanitec [0126]"), bool discountFile = true)
    {
        // The discount database gives the family PL 12 and the family CU 30. Leaving it out lets a
        // test do without one, or put another supplier's in its place beforehand.
        if (discountFile)
            makeDiscountDatabase(PathTable[9], QStringLiteral("SA@"), QStringLiteral("SANITEC [0126]"),
                                 {{"PL", "plomberie", 12}, {"CU", "cuivre", 30}});
        // Mitigeur and Coude belong to the two families that have a rate. Divers has no family, so
        // no rate can be found for it, which the test of the article without discount relies on.
        const QString path = makeArticleDatabase(PathTable[9], QStringLiteral("Sanitec [0126].kzb"),
                                                 {{"Mitigeur", "M1", "PL", "", "Sanitec", 100},
                                                  {"Coude", "C1", "CU", "", "Sanitec", 10},
                                                  {"Divers", "D1", "", "", "Sanitec", 5}},
                                                 {false, false, true});
        // The header ties the list to its discounts: its type, the supplier code SA@ shared with
        // the discount database, and a name whose bracketed edition can be made to differ from the
        // discount file's.
        setArticleHeader(path, type, QStringLiteral("SA@"), named);
        return path;
    }
    // The two lines name the same list in two ways. No file is called "Sanitec [~WEB].kzb"; the
    // tests still expect Mitigeur at 100 from it, so that name has to lead to the edition present
    // in folder 9.
    static QList<GroupLineFixture> supplierLines()
    {
        return {{QStringLiteral("Mitigeur"), QStringLiteral("M1"), 1, QStringLiteral("Sanitec [~WEB].kzb"), 9},
                {QStringLiteral("Coude"), QStringLiteral("C1"), 1, QStringLiteral("Sanitec [0126].kzb"), 9}};
    }
    // Record fields are text, so prices and discounts are turned back into numbers before they are
    // compared.
    static double price(const TransferRecord &record) { return TextToDouble(record[kTransferPrice]); }
    static double discount(const TransferRecord &record) { return TextToDouble(record[kTransferDiscount]); }

    TestFolders folders;
    // Message boxes are answered from a queue and their texts kept. They are a separate channel
    // from `asked`, which holds the problems put to the transfer's own continue-question.
    ScopedScriptedPrompts prompts;
    QStringList asked;
    QStringList saved;
    // Number of the last library made by request().
    int libraries = 0;
};

// All 150 articles share description and reference, so the supplier alone can tell them apart.
// Article n has supplier F followed by n in three digits and the price n, hence supplier F137 must
// come with price 137.
TEST_F(GroupTransferTest, TheArticleIsFoundAmongManySharingItsReference)
{
    QList<ArticleFixture> many;
    for (int n = 0; n < 150; ++n)
        many << ArticleFixture{QStringLiteral("Vis"), QStringLiteral("V6"), QString(), QString(),
                               QStringLiteral("F%1").arg(n, 3, 10, QLatin1Char('0')), double(n)};
    makeArticleDatabase(PathTable[1], QStringLiteral("Tarif.KZB"), {});
    addArticles(PathTable[1] + QStringLiteral("Tarif.KZB"), many);
    // The line gives no database name. It is then looked up in Tarif.KZB of folder 1, as the test
    // of the progress spells out for such a line.
    GroupLineFixture line{QStringLiteral("Vis"), QStringLiteral("V6"), 2};
    GroupTransferRequest asking = request({line});
    // The line names the supplier: stored by hand, as the fixture has no field for it.
    {
        // The inner block ends the life of these database objects before the transfer opens the
        // same file.
        db::Workspace workspace;
        db::Database library = workspace.openDatabase(asking.databasePath);
        // The update needs no WHERE, as the library holds this single line. The supplier is
        // written in lower case on purpose: the match must ignore case.
        library.execute(QStringLiteral("UPDATE ArticlesInGroup SET ArticleSupplier = ?"), {QStringLiteral("f137")});
    }
    GroupTransferResult result;
    const QList<TransferRecord> records = transfer(asking, result);
    ASSERT_TRUE(result.ok);
    ASSERT_EQ(records.size(), 1);
    // The record takes the supplier as the article spells it, not the "f137" stored in the line.
    EXPECT_EQ(records[0][kTransferSupplier], "F137");
    EXPECT_EQ(price(records[0]), 137);
    EXPECT_TRUE(asked.isEmpty());
}

// A line's database is a file of its folder: one named out of it ("..", a
// folder) is not read, the line is told as without its article and keeps
// the price it has in the group.
TEST_F(GroupTransferTest, ALineDatabaseOutsideItsFolderIsNotRead)
{
    // Each of the three databases holds the same article at another price, 99, 98 or 7, so the
    // price in the record shows which file was read. This one lies in the parent of folder 1,
    // where "../Outside.KZB" would lead.
    makeArticleDatabase(folders.data(), QStringLiteral("Outside.KZB"), {{"Vis", "V6", "", "", "", 99}});
    QDir().mkpath(PathTable[1] + QStringLiteral("Sub"));
    makeArticleDatabase(PathTable[1] + QStringLiteral("Sub/"), QStringLiteral("Tarif.KZB"), {{"Vis", "V6", "", "", "", 98}});
    makeArticleDatabase(PathTable[1], QStringLiteral("Tarif.KZB"), {{"Vis", "V6", "", "", "", 7}});
    const struct
    {
        const char *database;
        bool read;
    } cases[] = {{"../Outside.KZB", false}, {"Sub/Tarif.KZB", false}, {"Tarif.KZB", true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.database);
        GroupTransferResult result;
        const QList<TransferRecord> records =
            transfer(request({{QStringLiteral("Vis"), QStringLiteral("V6"), 1, QString::fromUtf8(c.database), 1}}), result);
        // A line without its article does not make the transfer fail, provided the
        // continue-question is answered yes, as it is here.
        ASSERT_TRUE(result.ok);
        ASSERT_EQ(records.size(), 1);
        EXPECT_EQ(result.linesWithoutArticle, c.read ? 0 : 1);
        // Neither price may turn up in any case, since both belong to files that are not directly
        // in folder 1.
        EXPECT_NE(price(records[0]), 99.0);
        EXPECT_NE(price(records[0]), 98.0);
        if (c.read) {
            EXPECT_EQ(price(records[0]), 7.0);
        } else {
            EXPECT_EQ(asked, QStringList{QStringLiteral("Vis / V6 : ") + msg(3637)});
        }
    }
}

// The browser's match-key boxes: a key not ticked is left out of the lookup.
TEST_F(GroupTransferTest, TheArticleIsLookedUpByTheTickedKeysOnly)
{
    // With the supplier B stored in the line below, no article matches description, reference and
    // supplier together: Rail R1 is supplied by A, and the Rail of B has the reference R2.
    makeArticleDatabase(PathTable[1], QStringLiteral("Tarif.KZB"),
                        {{"Rail", "R1", "", "", "A", 3}, {"Rail", "R2", "", "", "B", 5}, {"Vis", "R1", "", "", "A", 1}});
    GroupTransferRequest asking = request({{QStringLiteral("Rail"), QStringLiteral("R1"), 1}});
    {
        db::Workspace workspace;
        db::Database library = workspace.openDatabase(asking.databasePath);
        library.execute(QStringLiteral("UPDATE ArticlesInGroup SET ArticleSupplier = ?"), {QStringLiteral("B")});
    }
    // Without the supplier, Rail and R1 give the article at 3; without the reference, Rail and B
    // give the one at 5. By reference alone both the Rail at 3 and the Vis at 1 match, and the
    // Rail, entered first, is expected. Family and user field alone are empty in the line, which
    // must count as not found and not as matching every article.
    const struct
    {
        std::array<bool, 5> keys; // description, reference, family, supplier, user field
        double price;             // -1: not found
    } cases[] = {
        {{true, true, true, true, true}, -1},
        {{true, true, true, false, true}, 3},
        {{true, false, true, true, true}, 5},
        {{false, true, true, true, true}, -1},
        {{false, true, false, false, false}, 3},
        {{false, false, true, false, true}, -1}, // no key the line holds
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.keys));
        // Only the ticked keys change from case to case; the group and its line stay the same.
        asking.matchKeys = c.keys;
        GroupTransferResult result;
        const QList<TransferRecord> records = transfer(asking, result);
        ASSERT_TRUE(result.ok);
        ASSERT_EQ(records.size(), 1);
        EXPECT_EQ(result.linesWithoutArticle, c.price < 0 ? 1 : 0);
        if (c.price >= 0) {
            EXPECT_EQ(price(records[0]), c.price);
        }
    }
}

// The estimate's option: a sub-group line stays as the heading of its lines,
// or its lines take its place; an empty sub-group leaves its heading alone,
// or nothing.
TEST_F(GroupTransferTest, SubGroupsAsHeadingsOrInPlace)
{
    makeArticleDatabase(PathTable[1], QStringLiteral("Tarif.KZB"), {{"Rail", "R", "", "", "", 3}, {"Vis", "V", "", "", "", 1}});
    // Cloison takes 3 of Bandes and 1 of Vide, both groups of this same library. Bandes holds 2
    // Rail and 0.5 Vis, so expanding it gives 3 x 2 = 6 Rail and 3 x 0.5 = 1.5 Vis.
    const QString path = makeGroupDatabase(
        PathTable[1], QStringLiteral("Sub.GRP"),
        {{QStringLiteral("Cloison"), QStringLiteral("C"), QStringLiteral("u"), 0,
          {{QStringLiteral("Bandes"), QStringLiteral("B"), 3, QStringLiteral("Sub.GRP")},
           {QStringLiteral("Vide"), QStringLiteral("E"), 1, QStringLiteral("Sub.GRP")}}},
         {QStringLiteral("Bandes"), QStringLiteral("B"), QStringLiteral("ml"), 0,
          {{QStringLiteral("Rail"), QStringLiteral("R"), 2}, {QStringLiteral("Vis"), QStringLiteral("V"), 0.5}}},
         {QStringLiteral("Vide"), QStringLiteral("E"), QStringLiteral("u"), 0, {}}});
    GroupDatabase library;
    QString error;
    ASSERT_TRUE(library.open(path, error));
    GroupTransferRequest asking{path, 1, library.groups(GroupOrder::Name).value(1), 1, {}}; // Bandes, Cloison, Vide
    // The index 1 above depends on the sort by name. This stops the test at once if another group
    // comes second.
    ASSERT_EQ(asking.group.name, "Cloison");
    for (const bool headings : {true, false}) {
        SCOPED_TRACE(headings);
        asking.subGroupHeadings = headings;
        GroupTransferResult result;
        QStringList shown;
        // The first field of a record packs several columns: the quantity in its first 10
        // characters and the description from position 100 on.
        for (const TransferRecord &record : transfer(asking, result))
            shown << record[0].mid(100).trimmed() + QLatin1Char('=') + record[0].left(10).trimmed();
        ASSERT_TRUE(result.ok);
        // The expected quantities go through the same formatting function as the records, so the
        // test does not depend on its decimals or separator. Note that `half` is 1.5, the quantity
        // of Vis.
        const QString six = groupLineQuantityField(6).trimmed(), half = groupLineQuantityField(1.5).trimmed();
        // The quantities of the expanded lines are the same in both modes; only the headings
        // Bandes and Vide come or go. Vide has no lines, so nothing of it is left when headings
        // are off.
        EXPECT_EQ(shown, headings ? QStringList({"Bandes=" + groupLineQuantityField(3).trimmed(), "Rail=" + six,
                                                 "Vis=" + half, "Vide=" + groupLineQuantityField(1).trimmed()})
                                  : QStringList({"Rail=" + six, "Vis=" + half}));
    }
}

// A group that gives no line to insert asks first; declined, nothing is
// written, accepted, every row it has goes; the check never asks. A group
// whose first line names no database is empty: nothing is asked nor written,
// and the check reports it.
TEST_F(GroupTransferTest, AGroupWithoutLinesAsksBeforeInsertingAnything)
{
    makeArticleDatabase(PathTable[1], QStringLiteral("Tarif.KZB"), {{"Rail", "R", "", "", "", 3}});
    makeGroupDatabase(PathTable[1], QStringLiteral("Empty.GRP"), {{QStringLiteral("Vide"), QStringLiteral("E"), QStringLiteral("u"), 0, {}}});
    // One blank line asks, while two blank lines do not and give their two records. An empty
    // sub-group counts as a line when it stays as a heading, but not when its lines, of which
    // there are none, take its place.
    const struct
    {
        const char *name;
        QList<GroupLineFixture> lines;
        bool headings;
        bool asks;
        int rows; // line records once accepted
        // Defaults to false, so only the cases of an empty group have to give it.
        bool empty = false;
    } cases[] = {
        {"no line", {}, true, false, 0, true},
        {"a first line of no database", {{QStringLiteral("Ossature :"), QString(), 0, QString()}, {QStringLiteral("Rail"), QStringLiteral("R"), 2}}, true, false, 0, true},
        {"one blank line", {{QString(), QString(), 1}}, true, true, 1},
        {"two blank lines", {{QString(), QString(), 1}, {QString(), QString(), 1}}, true, false, 2},
        {"an article", {{QStringLiteral("Rail"), QStringLiteral("R"), 2}}, true, false, 1},
        {"an empty sub-group in place", {{QStringLiteral("Vide"), QStringLiteral("E"), 1, QStringLiteral("Empty.GRP")}}, false, true, 0},
        {"an empty sub-group as heading", {{QStringLiteral("Vide"), QStringLiteral("E"), 1, QStringLiteral("Empty.GRP")}}, true, false, 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        GroupTransferRequest asking = request(c.lines);
        asking.subGroupHeadings = c.headings;
        // Both answers are tried on every case, also where no question is expected: there the
        // answer must change nothing.
        for (const bool accept : {false, true}) {
            int questions = 0;
            // The lambda refers to the `questions` and `accept` of this turn of the loop, so it is
            // set anew each time and before the transfer runs.
            asking.insertWithoutLines = [&] {
                ++questions;
                return accept;
            };
            GroupTransferResult result;
            const QList<TransferRecord> rows = transfer(asking, result);
            EXPECT_EQ(questions, c.asks ? 1 : 0);
            const bool declined = c.asks && !accept;
            EXPECT_EQ(result.declined, declined);
            EXPECT_EQ(result.empty, c.empty);
            // Two outcomes make a transfer not ok here: the user declining the question, and an
            // empty group, which fails without having asked.
            EXPECT_EQ(result.ok, !declined && !c.empty);
            // The helper has already taken off the head record. The empty sub-group in place, once
            // accepted, therefore counts 0 rows although its head record is written.
            EXPECT_EQ(rows.size(), declined ? 0 : c.rows);
        }
        int questions = 0;
        // The comma counts the call and then answers false. It replaces the lambda of the loop
        // above, whose captured variables no longer exist at this point.
        asking.insertWithoutLines = [&] { return ++questions, false; };
        const QStringList problems = checked(asking);
        EXPECT_EQ(questions, 0);
        // The report must name the group G exactly when the group is empty, and stay without that
        // message in the other cases.
        EXPECT_EQ(problems.contains(msg(1143) + QStringLiteral(" G")), c.empty) << problems.join('|').toStdString();
    }
}

// The forced selling price of the records as the estimate's options for new
// data ask: the articles' own, -1 for none, or the group's price on its head.
TEST_F(GroupTransferTest, ForcedSellingPricesFollowTheEstimatesOptions)
{
    const QString path = makeArticleDatabase(PathTable[1], QStringLiteral("Tarif.KZB"),
                                             {{"Rail", "R", "", "", "", 3}, {"Vis", "V", "", "", "", 1}},
                                             {false, true});
    // Only Rail gets a forced selling price. Vis has none, which is what tells the option 0x40
    // from the default in the cases below.
    setArticleField(path, QStringLiteral("Rail"), QStringLiteral("SellingPriceForced"), 4.5);
    GroupTransferRequest asking = request({{QStringLiteral("Rail"), QStringLiteral("R")}, {QStringLiteral("Vis"), QStringLiteral("V")}});
    {
        db::Workspace workspace;
        db::Database library = workspace.openDatabase(asking.databasePath);
        library.execute(QStringLiteral("UPDATE Groups SET GroupSellingPrice = 38.5"));
    }
    // The request holds a copy of the group read before the update above, so the price has to be
    // set in the copy too.
    asking.group.price = 38.5;
    // With 0 the lines carry the articles' own prices, and 0 for Vis, which has none. 0x20 puts
    // the group's 38.5 on the head and -1 on both lines. 0x40 keeps Rail's 4.5 and turns the
    // missing price of Vis into -1. With both bits set the result is that of 0x40 alone.
    const struct
    {
        qint32 options;
        double head, rail, screw;
    } cases[] = {{0, 0, 4.5, 0}, {0x20, 38.5, -1, -1}, {0x40, 0, 4.5, -1}, {0x60, 0, 4.5, -1}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.options);
        asking.newDataOptions = c.options;
        QList<TransferRecord> records;
        // The transfer is called directly because the helper would drop the head record, whose
        // price is checked here too.
        ASSERT_TRUE(groupTransferRecords(asking, records, [](const QString &) { return true; }).ok);
        ASSERT_EQ(records.size(), 3);
        EXPECT_EQ(TextToDouble(records[0][14]), c.head);
        EXPECT_EQ(TextToDouble(records[1][14]), c.rail);
        EXPECT_EQ(TextToDouble(records[2][14]), c.screw);
    }
}

// An extended database's article carries its comment, named values and the
// coefficient its database uses, before the quantity per unit of the group.
TEST_F(GroupTransferTest, AnExtendedArticleCarriesItsCommentAndNamedValues)
{
    const QString path = makeArticleDatabase(PathTable[1], QStringLiteral("Etendue.kzb"), {{"Cloison", "CL1", "", "", "", 30}},
                                             {false, false, false, false, true});
    {
        db::Workspace workspace;
        db::Database database = workspace.openDatabase(path);
        // The quotes in the comment must reach the record as single quotes. Extended01 gets 12.5
        // and Extended03 gets 7, but only the first is given a name below.
        database.execute(QStringLiteral("UPDATE Articles SET Comment = ?, Extended01 = ?, Extended03 = ?, CoeffMT = ?"),
                         {QStringLiteral("Pose \"comprise\""), 12.5, 7.0, 1.2});
    }
    {
        // Named and chosen as the article browser's edit mode does it.
        ArticleBrowserCore::waitBeforeRetry = [] {};
        CurrentUser = QStringLiteral("dupont");
        ArticleBrowserCore core;
        ASSERT_TRUE(core.open(path, 1));
        core.setDisplayMode(1);
        // Column 28 is the one that holds Extended01: its 12.5 is expected under the name Prix2.
        ASSERT_TRUE(core.renameExtendedColumn(28, QStringLiteral("Prix2")));
        // The coefficient 1.2 is expected among the values because this option is switched on for
        // the database.
        core.setExtendedOption(ArticleBrowserCore::ExtendedOption::ShowCoeffMT, true);
    }
    GroupTransferResult result;
    const QList<TransferRecord> records =
        transfer(request({{QStringLiteral("Cloison"), QStringLiteral("CL1"), 2, QStringLiteral("Etendue.kzb")}}), result);
    ASSERT_EQ(records.size(), 1);
    EXPECT_EQ(records[0][kTransferComment], "Pose 'comprise'");
    // Values are joined as name:value with semicolons, six decimals and the language's decimal
    // separator. The 7 of the unnamed Extended03 must be absent, and the line's quantity 2 closes
    // the list as TheQtyPerUnit.
    EXPECT_EQ(records[0][kTransferExtended],
              QStringLiteral("Prix2:%1;TheCoeffMT:%2;TheQtyPerUnit:%3")
                  .arg(DotToDecimalSeparator(QStringLiteral("12.500000")), DotToDecimalSeparator(QStringLiteral("1.200000")),
                       DotToDecimalSeparator(QStringLiteral("2.000000"))));
}

// The ordinary case against which the discount checks are set: type, supplier and edition all
// agree, so the rates of the families PL and CU apply without a question or a message.
TEST_F(GroupTransferTest, ADownloadedListTakesItsSuppliersDiscounts)
{
    supplierList();
    GroupTransferResult result;
    const QList<TransferRecord> records = transfer(request(supplierLines()), result);
    ASSERT_TRUE(result.ok);
    ASSERT_EQ(records.size(), 2);
    EXPECT_EQ(price(records[0]), 100);
    EXPECT_EQ(discount(records[0]), 12); // the family's rate, not the article's own
    EXPECT_EQ(discount(records[1]), 30);
    EXPECT_TRUE(asked.isEmpty());
    EXPECT_TRUE(prompts->messageTexts().isEmpty());
}

// Three lines for an article without a family each lack a discount. The answer No silences the
// message for the lines after it, but does not keep them from being transferred.
TEST_F(GroupTransferTest, AnArticleWithoutDiscountAsksUntilTheUserSaysNo)
{
    supplierList();
    QList<GroupLineFixture> lines;
    for (int n = 0; n < 3; ++n)
        lines << GroupLineFixture{QStringLiteral("Divers"), QStringLiteral("D1"), 1, QStringLiteral("Sanitec [0126].kzb"), 9};
    // Yes: asked again at the next one; No: not asked any more.
    prompts->queueAnswer(MessageAnswer::Yes);
    prompts->queueAnswer(MessageAnswer::No);
    GroupTransferResult result;
    const QList<TransferRecord> records = transfer(request(lines), result);
    ASSERT_TRUE(result.ok);
    EXPECT_EQ(records.size(), 3);
    // Two messages for three lines: the first answered Yes, the second No, and none for the third.
    EXPECT_EQ(prompts->messageTexts().filter(msg(3942)).size(), 2);
    EXPECT_EQ(price(records[2]), 5);
    // The check reports all three lines, as no answer can silence it. It adds to the report under
    // a message of its own.
    EXPECT_EQ(checked(request(lines)).filter(msg(5761)).size(), 3);
}

// What keeps a downloaded list's discounts from applying, and what follows.
TEST_F(GroupTransferTest, TheDiscountChecksOfADownloadedList)
{
    // The first two cases raise a problem that the user can pass over: an ordinary list then gives
    // no discount, while another edition still gives the family's 12. Without a discount file the
    // transfer is refused outright.
    const struct
    {
        const char *name;
        QString type, databaseName;
        bool discountFile;
        int report;        // the check's report message
        bool stops;        // the transfer stops (refusal 4122)
        double mixerDiscount;
    } cases[] = {
        {"an ordinary price list", QStringLiteral("TARIF"), QStringLiteral("Sanitec [0126]"), true, 4037, false, 0},
        {"another edition than the discount file's", QStringLiteral("CODE REMISE"), QStringLiteral("Sanitec [0125]"), true,
         3838, false, 12},
        {"no discount file", QStringLiteral("CODE REMISE"), QStringLiteral("Sanitec [0126]"), false, 4160, true, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case has a folder of its own. The discount database written by an earlier case
        // would otherwise still be there for the case that needs none.
        PathTable[9] = folders.data() + QStringLiteral("Internet %1/").arg(QLatin1String(c.name));
        QDir().mkpath(PathTable[9]);
        supplierList(c.type, c.databaseName, c.discountFile);
        GroupTransferResult result;
        const QList<TransferRecord> records = transfer(request(supplierLines()), result);
        EXPECT_EQ(result.ok, !c.stops);
        if (c.stops) {
            EXPECT_EQ(result.refusal, 4122);
            // The refusal comes without the continue-question, so there is nothing the user could
            // accept.
            EXPECT_TRUE(asked.isEmpty());
        } else {
            ASSERT_EQ(records.size(), 2);
            EXPECT_EQ(asked.size(), 1); // once, at the first line
            EXPECT_EQ(price(records[0]), 100);
            EXPECT_EQ(discount(records[0]), c.mixerDiscount);
        }
        const QStringList report = checked(request(supplierLines()));
        EXPECT_FALSE(report.filter(msg(c.report)).isEmpty()) << report.join('|').toStdString();
        // The check puts this message in its report, once, only for the case in which the transfer
        // would stop.
        EXPECT_EQ(report.filter(msg(2856)).size(), c.stops ? 1 : 0);
    }
}

// A discount file exists here but covers only the supplier ZZ@, while the list belongs to SA@.
// That is a problem the user may pass over, unlike a missing file, which stops the transfer.
TEST_F(GroupTransferTest, ASupplierMissingFromTheDiscountFileIsToldAndTheLinesGoOn)
{
    // This has to be the only discount database in the folder, so supplierList is told below not
    // to write its own.
    makeDiscountDatabase(PathTable[9], QStringLiteral("ZZ@"), QStringLiteral("AUTRE [0126]"), {{"PL", "plomberie", 12}});
    supplierList(QStringLiteral("CODE REMISE"), QStringLiteral("Sanitec [0126]"), false);
    GroupTransferResult result;
    const QList<TransferRecord> records = transfer(request(supplierLines()), result);
    ASSERT_TRUE(result.ok);
    ASSERT_EQ(records.size(), 2);
    // The message appears once for the two lines, and so does the continue-question checked next.
    EXPECT_EQ(prompts->messageTexts().filter(msg(4055)).size(), 1);
    EXPECT_EQ(asked.size(), 1);
    EXPECT_EQ(price(records[0]), 100);
    // No: nothing is transferred.
    transfer(request(supplierLines()), result, false);
    EXPECT_FALSE(result.ok);
    // Stopping at the user's wish leaves the refusal at 0, which sets it apart from a refusal by
    // the transfer itself, such as 4122.
    EXPECT_EQ(result.refusal, 0);
}

// The sheet's calculation is replaced by a lambda, so the test covers what the transfer hands to
// it and what it does with the results, not the formulas.
TEST_F(GroupTransferTest, APriceSheetGivesPriceDiscountAndTimeUnlessItsResultsAreNoNumbers)
{
    const QString path = makeArticleDatabase(PathTable[1], QStringLiteral("Tarif.KZB"), {{"Cloison", "CL", "", "", "", 30}});
    {
        db::Workspace workspace;
        db::Database database = workspace.openDatabase(path);
        // The sheet is stored zipped; the lambda below must receive the plain bytes again, along
        // with the article's row.
        database.execute(QStringLiteral("UPDATE Articles SET SpreadSheet = ?"),
                         {db::Value(*zippedArticleAttachment(QStringLiteral("XLMINFILE.VTS"), "a price sheet"))});
    }
    for (const bool valid : {true, false}) {
        SCOPED_TRACE(valid);
        TransferPricing pricing;
        // `valid` is captured by value and goes out as the second member of the result, which
        // tells whether the results are numbers. The last three are the price 42, the discount 150
        // and the time 0.5.
        pricing.priceSheet = [valid](const QByteArray &sheet, const db::Recordset &article) {
            EXPECT_EQ(sheet, "a price sheet");
            EXPECT_EQ(article.value(u"Reference").toString(), "CL");
            return TransferPricing::SheetValues{true, valid, 42, 150, 0.5};
        };
        GroupTransferResult result;
        const QList<TransferRecord> records =
            transfer(request({{QStringLiteral("Cloison"), QStringLiteral("CL"), 2}}, pricing), result);
        ASSERT_TRUE(result.ok);
        ASSERT_EQ(records.size(), 1);
        // Results that are no numbers: the line as the group holds it.
        EXPECT_EQ(price(records[0]), valid ? 42 : 0);
        // The sheet's discount of 150 is limited to 99.
        EXPECT_EQ(discount(records[0]), valid ? 99 : 0);
        EXPECT_EQ(TextToDouble(records[0][kTransferTime]), valid ? 0.5 : 0);
        // Results that are no numbers raise one problem, and the transfer goes on once it is
        // accepted.
        EXPECT_EQ(asked.size(), valid ? 0 : 1);
    }
}

// The attachments travel as files in the temporary folder, and the records carry only their names.
// One counter serves texts and sheets alike, so the numbers follow the order in which the files
// are written.
TEST_F(GroupTransferTest, TextsAndSheetsOfTheArticlesAreWrittenBesideTheBuffer)
{
    const QString path = makeArticleDatabase(PathTable[1], QStringLiteral("Tarif.KZB"),
                                             {{"Cloison", "CL", "", "", "", 30}, {"Porte", "PO", "", "", "", 90}});
    {
        db::Workspace workspace;
        db::Database database = workspace.openDatabase(path);
        // Without a WHERE, both articles get the sheet; the text below goes to Cloison alone.
        // Three files are therefore expected.
        database.execute(QStringLiteral("UPDATE Articles SET SpreadSheet = ?, RealDotHeight = ?"),
                         {db::Value(*zippedArticleAttachment(QStringLiteral("XLMINFILE.VTS"), "a drawing sheet")), qint64(1)});
        database.execute(QStringLiteral("UPDATE Articles SET DataTextString = ? WHERE Reference = 'CL'"),
                         {db::Value(*zippedArticleAttachment(QStringLiteral("KZArtDocument.docx"), "fitting notes"))});
    }
    const QList<GroupLineFixture> lines = {{QStringLiteral("Cloison"), QStringLiteral("CL")},
                                           {QStringLiteral("Porte"), QStringLiteral("PO")}};
    TransferPricing pricing;
    pricing.attachTexts = pricing.attachSheets = true;
    GroupTransferResult result;
    QList<TransferRecord> records = transfer(request(lines, pricing), result);
    ASSERT_EQ(records.size(), 2);
    EXPECT_EQ(records[0][kTransferTextFile], "KZDumpBlob0001.DOC");
    // The text of Cloison took 0001, so its sheet is 0002 and that of Porte 0003. The {NOCALC}
    // mark belongs to the field and is not part of the file name.
    EXPECT_EQ(records[0][kTransferSheetFile], "{NOCALC}KZDumpSheet0002.VTS");
    EXPECT_EQ(records[1][kTransferTextFile], "");
    EXPECT_EQ(records[1][kTransferSheetFile], "{NOCALC}KZDumpSheet0003.VTS");
    EXPECT_EQ(result.attachments, 3);
    QFile text(TempPath + QStringLiteral("KZDumpBlob0001.DOC"));
    ASSERT_TRUE(text.open(QIODevice::ReadOnly));
    // The file holds the unzipped text, not the zipped bytes stored in the database.
    EXPECT_EQ(text.readAll(), "fitting notes");
    // Without the options, nothing goes with them.
    records = transfer(request(lines), result);
    // The articles still have their text and sheet. Only the request lacks the two options, and
    // the fields then stay empty.
    EXPECT_EQ(records[0][kTransferTextFile], "");
    EXPECT_EQ(records[0][kTransferSheetFile], "");
}

// What the transfer tells while it runs, in order: the sub-group it expands,
// then for each line what it asks for, what was found or the problem met.
class RecordedProgress : public GroupTransferProgress
{
public:
    // All four callbacks add to the same list, so a test can check the order between them and not
    // just the content of each.
    void expanding(const QString &file, int slot, const QString &name, const QString &reference, int row) override
    {
        told << QStringLiteral("expanding %1 %2 %3 %4 row %5").arg(file).arg(slot).arg(name, reference).arg(row);
    }
    void line(int number, int expected, const std::array<QString, 7> &asked) override
    {
        QStringList keys(asked.begin(), asked.end());
        // The folder changes from run to run. It is replaced by a fixed mark so that the expected
        // texts can be written out; another folder would show with its full path.
        keys[1] = keys[1] == PathTable[1] ? QStringLiteral("<1>") : keys[1];
        told << QStringLiteral("line %1/%2 ").arg(number).arg(expected) + keys.join(QLatin1Char('|'));
    }
    void found(const std::array<QString, 9> &values) override
    {
        told << QStringLiteral("found ") + QStringList(values.begin(), values.end()).join(QLatin1Char('|'));
    }
    void status(const QString &text, bool problem) override { told << (problem ? QStringLiteral("PROBLEM ") : QString()) + text; }
    QStringList told;
};

// Cloison has two lines: the sub-group Bandes, which gives one Rail, and Cheville, for which there
// is no article. One run thus goes through expanding, a line that is found and a line that meets a
// problem.
TEST_F(GroupTransferTest, TheProgressTellsWhatEachLineAsksForAndWhatWasFound)
{
    makeArticleDatabase(PathTable[1], QStringLiteral("Tarif.KZB"), {{"Rail", "R", "PL", "", "Placo", 3.1, "ml"}});
    const QString path = makeGroupDatabase(
        PathTable[1], QStringLiteral("Sub.GRP"),
        {{QStringLiteral("Cloison"), QStringLiteral("C"), QStringLiteral("u"), 0,
          {{QStringLiteral("Bandes"), QStringLiteral("B"), 1, QStringLiteral("Sub.GRP")},
           {QStringLiteral("Cheville"), QStringLiteral("CH"), 4}}},
         {QStringLiteral("Bandes"), QStringLiteral("B"), QStringLiteral("ml"), 0, {{QStringLiteral("Rail"), QStringLiteral("R"), 2}}}});
    GroupDatabase library;
    QString error;
    ASSERT_TRUE(library.open(path, error));
    GroupTransferRequest asking{path, 1, library.groups(GroupOrder::Name).value(1), 1, {}};
    ASSERT_EQ(asking.group.name, "Cloison");
    asking.subGroupHeadings = false;
    // An unticked key is passed on as an empty text in what the line asks for. What was found
    // still shows the article's family PL.
    asking.matchKeys = {true, true, false, true, true}; // the family unticked
    RecordedProgress progress;
    // The request keeps only a pointer, so `progress` has to live until the transfer is over.
    asking.progress = &progress;
    GroupTransferResult result;
    transfer(asking, result);
    ASSERT_TRUE(result.ok);
    const QString price = DotToDecimalSeparator(QStringLiteral("3.10")), hours = DotToDecimalSeparator(QStringLiteral("0.0000"));
    // The total of 2 counts lines after expansion: the Rail inside Bandes and Cheville. Bandes
    // itself, whose heading is left out, has no number of its own. Cheville ends in a problem, yet
    // the transfer as a whole is still ok.
    EXPECT_EQ(progress.told, QStringList({"expanding Sub.GRP 1 Bandes B row 1", msg(6658),
                                          "line 1/2 Tarif.KZB|<1>|Rail|R|||",
                                          "found Rail|R|PL|Placo||" + price + "|" + hours + "|EUR|00", msg(5107),
                                          "line 2/2 Tarif.KZB|<1>|Cheville|CH|||", "PROBLEM " + msg(1049)}))
        << progress.told.join('\n').toStdString();
}

// An IntelliGroup hands a column of its sheet down to a sub-group that has a
// sheet of its own: the sub-group's sheet, computed with it, gives its lines,
// and hands a column of its own down in turn. A sub-group with a sheet that
// is handed nothing gives its stored lines, the user told once.
TEST_F(GroupTransferTest, AnIntelliGroupHandsAColumnOfItsSheetDownToItsSubGroups)
{
    makeArticleDatabase(PathTable[1], QStringLiteral("Tarif.KZB"),
                        {{"Bande", "B", "", "", "", 0.4}, {"Vis", "V", "", "", "", 0.1}});
    // The stored lines all have the quantity 1. A result of 1 therefore shows that the stored
    // lines were used, and another one that the sheets were computed.
    const QString subs = makeGroupDatabase(
        PathTable[1], QStringLiteral("Subs.GRP"),
        {{QStringLiteral("Bandes calculées"), QStringLiteral("BC"), QStringLiteral("ml"), 0, {{QStringLiteral("Bande"), QStringLiteral("B"), 1}}},
         {QStringLiteral("Vis calculées"), QStringLiteral("VC"), QStringLiteral("u"), 0, {{QStringLiteral("Vis"), QStringLiteral("V"), 1}}},
         {QStringLiteral("Cloison simple"), QStringLiteral("CS"), QStringLiteral("m²"), 0,
          {{QStringLiteral("Bandes calculées"), QStringLiteral("BC"), 1, QStringLiteral("Subs.GRP")},
           {QStringLiteral("Vis calculées"), QStringLiteral("VC"), 1, QStringLiteral("Subs.GRP")}}}});
    {
        // "Bandes calculées" receives its group's value in AE, and hands it
        // down to "Vis calculées", which receives it in AD.
        const QStringList nested = {"1", "Vis calculées", "VC", "", "", "", "1", "Subs.GRP", msg(5171), "", "", "", "", "", "AE", "AD"};
        db::Workspace workspace;
        db::Database library = workspace.openDatabase(subs);
        // The formula of Bande reads AE1, the cell in which the parent's sheet hands its value
        // down, and multiplies it by 3. The second row is the line of "Vis calculées" with the
        // pair of columns AE and AD.
        library.execute(QStringLiteral("UPDATE Groups SET XtendedCalc = ? WHERE GroupName = ?"),
                        {db::Value(groupSheetBytes({}, {{"=S1!AE1*3", "Bande", "B", "", "", "", "1", "Tarif.KZB", msg(5171)}, nested})),
                         QStringLiteral("Bandes calculées")});
        library.execute(QStringLiteral("UPDATE Groups SET XtendedCalc = ? WHERE GroupName = ?"),
                        {db::Value(groupSheetBytes({}, {{"=S1!AD1+1", "Vis", "V", "", "", "", "1", "Tarif.KZB", msg(5171)}})),
                         QStringLiteral("Vis calculées")});
    }
    // The IntelliGroup: AD1 = Hauteur x 2, handed down to "Bandes calculées".
    const QByteArray parent = groupSheetBytes({{30, "=Hauteur*2"}},
                                              {{"2", "Bandes calculées", "BC", "", "", "", "1", "Subs.GRP", msg(5171), "", "", "", "", "", "AD", "AE"}});
    // The value is written with the language's decimal separator, as the sheet reads its variables
    // from text.
    const EstimateVariablePairs variables = {{QStringLiteral("Hauteur"), DotToDecimalSeparator(QStringLiteral("2.5"))}};
    const std::optional<IntelliGroupSheet> sheet = readIntelliGroup(parent, variables, false);
    ASSERT_TRUE(sheet);
    // The stored group has no lines at all, so whatever comes out was given by the sheet.
    GroupTransferRequest asking = request({});
    // The request points to the sheet held in `sheet`, which must outlive every transfer made with
    // it.
    asking.intelligent = &*sheet;
    asking.variables = variables;
    asking.subGroupHeadings = false;
    const auto shown = [&](const GroupTransferRequest &request) {
        GroupTransferResult result;
        QStringList lines;
        for (const TransferRecord &record : transfer(request, result))
            lines << record[0].mid(100).trimmed() + QLatin1Char('=') + QString::number(TextToDouble(record[0].left(10)));
        EXPECT_TRUE(result.ok);
        return lines;
    };
    // Hauteur 2,5: AD1 = 5; bands 5 x 3 = 15 a group line, 2 lines: 30; screws 5 + 1 = 6, 2 lines: 12.
    const qsizetype told = prompts->messageTexts().size();
    // The sheet of the group gives 2 of "Bandes calculées", which multiplies both what this
    // sub-group holds and what its own sub-group holds: 15 x 2 for Bande and 6 x 1 x 2 for Vis.
    EXPECT_EQ(shown(asking), QStringList({"Bande=30", "Vis=12"}));
    // Both sub-groups with a sheet were handed a value, so no message may have been added.
    EXPECT_EQ(prompts->messageTexts().size(), told);

    // An ordinary group hands nothing down: stored lines, and one message for both sub-groups.
    GroupDatabase library;
    QString error;
    ASSERT_TRUE(library.open(subs, error));
    GroupTransferRequest plain{subs, 1, library.groups(GroupOrder::Name).value(1), 1, {}};
    ASSERT_EQ(plain.group.name, "Cloison simple");
    plain.subGroupHeadings = false;
    EXPECT_EQ(shown(plain), QStringList({"Bande=1", "Vis=1"}));
    // Only messages added since `told` was taken are compared, which keeps those of earlier steps
    // out.
    EXPECT_EQ(prompts->messageTexts().mid(told), QStringList({msg(7556)}));
}

} // namespace
} // namespace kz

namespace kz {
namespace {

// A sub-group is looked up among every group of its library, not among the
// first ten thousand the browser lists.
TEST_F(GroupTransferTest, ASubGroupBeyondTheTenThousandthIsExpanded)
{
    makeArticleDatabase(PathTable[1], QStringLiteral("Tarif.KZB"), {{"Rail", "R", "", "", "", 3}});
    // The line says "zinc" and "z" while the group is stored as "Zinc" and "Z", so the lookup has
    // to ignore case too.
    QList<GroupFixture> groups{{QStringLiteral("Cloison"), QStringLiteral("C"), QStringLiteral("u"), 0,
                                {{QStringLiteral("zinc"), QStringLiteral("z"), 2, QStringLiteral("Grand.GRP")}}}};
    // The fillers Da00000, Da00001 and so on sort after Cloison and before Zinc. There is one more
    // of them than the browser lists, which puts Zinc past the limit in a list by name.
    for (int n = 0; n < GroupDatabase::kMaxListed + 1; ++n)
        groups << GroupFixture{QStringLiteral("Da%1").arg(n, 5, 10, QLatin1Char('0'))};
    groups << GroupFixture{QStringLiteral("Zinc"), QStringLiteral("Z"), QStringLiteral("ml"), 0, {{QStringLiteral("Rail"), QStringLiteral("R"), 4}}};
    const QString path = makeGroupDatabase(PathTable[1], QStringLiteral("Grand.GRP"), groups);
    GroupDatabase library;
    QString error;
    ASSERT_TRUE(library.open(path, error));
    // Cloison sorts before all the fillers, so it is first and can still be picked from the
    // limited list.
    GroupTransferRequest asking{path, 1, library.groups(GroupOrder::Name).value(0), 1, {}};
    asking.subGroupHeadings = false;
    ASSERT_EQ(asking.group.name, "Cloison");
    GroupTransferResult result;
    QStringList shown;
    for (const TransferRecord &record : transfer(asking, result))
        shown << record[0].mid(100).trimmed() + QLatin1Char('=') + record[0].left(10).trimmed();
    EXPECT_TRUE(result.ok) << result.refusalText.toStdString();
    // Zinc holds 4 Rail and is taken 2 times: 8. Had it not been found, no Rail could be here.
    EXPECT_EQ(shown, QStringList({"Rail=" + groupLineQuantityField(8).trimmed()}));
}

} // namespace
} // namespace kz

namespace kz {
namespace {

// The estimate's option "group header" decides whether the group's own line
// goes before its lines; the lines are the same either way.
TEST_F(GroupTransferTest, TheGroupsOwnLineGoesFirstUnlessTheEstimateLeavesItOut)
{
    makeArticleDatabase(PathTable[1], QStringLiteral("Tarif.KZB"), {{"Rail", "R", "", "", "", 3}, {"Vis", "V", "", "", "", 1}});
    GroupTransferRequest asking = request({{QStringLiteral("Rail"), QStringLiteral("R"), 2}, {QStringLiteral("Vis"), QStringLiteral("V"), 4}});
    const struct
    {
        bool headRecords;
        QStringList descriptions;
    } cases[] = {{true, {"G", "Rail", "Vis"}}, {false, {"Rail", "Vis"}}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.headRecords);
        asking.headRecords = c.headRecords;
        QList<TransferRecord> records;
        // Called directly, since the helper drops the first record whatever it is and would lose
        // Rail when no head record is written.
        const GroupTransferResult result = groupTransferRecords(asking, records, [](const QString &) { return true; });
        ASSERT_TRUE(result.ok);
        QStringList descriptions;
        for (const TransferRecord &record : records)
            descriptions << record[0].mid(100).trimmed();
        // The whole list is compared, so the order counts as well: the group G before its lines,
        // and the lines in the order of the group.
        EXPECT_EQ(descriptions, c.descriptions);
    }
}

} // namespace
} // namespace kz
