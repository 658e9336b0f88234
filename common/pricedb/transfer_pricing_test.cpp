// The price a transfer writes for an article: its price sheet's block when
// the sheet computes, else the discount of its supplier's family for a
// discount-code database, else its own price and discount.

#include "article_attachments.h"
#include "article_browser_core.h"
#include "transfer_buffer.h"

#include "common/folders.h"
#include "common/number_text.h"
#include "common/scripted_prompts.h"
#include "platform/db/database.h"
#include "tests/support/article_databases.h"
#include "tests/support/test_folders.h"

#include <QDir>
#include <gtest/gtest.h>

namespace kz {
namespace {

// Runs ArticleBrowserCore::transferRecords over small databases built in the test folders and
// checks the price, discount, time, comment and extended lines of the record that comes back. Each
// test builds its database file first, opens it in a core, then asks recordOf for one article by
// its description. The fixture points folder slot 9 at an Internet folder of its own, where the
// discount test puts both the price list and the discount database. That slot belongs to a table
// shared by the whole program, so its former value is saved before the test and put back after it.
class TransferPricingTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The retry pause is replaced by a function that does nothing, so a retry costs the test
        // no time.
        ArticleBrowserCore::waitBeforeRetry = [] {};
        CurrentUser = QStringLiteral("dupont");
        internet = folders.data() + QStringLiteral("Internet/");
        QDir().mkpath(internet);
        // The former folder has to be read before the next line overwrites it; TearDown puts this
        // value back.
        saved = PathTable.value(9);
        PathTable[9] = internet;
    }
    void TearDown() override { PathTable[9] = saved; }
    // The record of the article `description`, nothing picked.
    TransferRecord recordOf(ArticleBrowserCore &core, const char *description, const TransferPricing &pricing,
                            bool *sheetUnreadable = nullptr)
    {
        // The other four keys stay empty, so the article is chosen by its description alone, and
        // the row found serves as the current row of the transfer.
        ArticleKeyArray keys;
        keys[0] = QString::fromLatin1(description);
        const int row = core.sizeColumns(keys, false);
        int unreachable = 0;
        const QList<TransferRecord> records = core.transferRecords(row, unreachable, pricing, sheetUnreadable);
        // A helper that returns a value cannot use ASSERT_EQ. With an empty list the check fails
        // and value(0) gives a record of empty lines instead of reading past the end.
        EXPECT_EQ(records.size(), 1);
        return records.value(0);
    }
    TestFolders folders;
    ScopedScriptedPrompts prompts;
    QString internet, saved;
};

// The three articles cover a family with a rate, a family whose rate is null and an article
// without a family. The last two must come out with discount 0 and their own price.
TEST_F(TransferPricingTest, ADiscountCodeDatabaseTakesTheRateOfTheSuppliersFamily)
{
    const QString path = makeArticleDatabase(internet, "Sanitec [0126].kzb",
                                             {{"Mitigeur", "M1", "PL", "", "Sanitec", 100},
                                              {"Coude", "C1", "CU", "", "Sanitec", 10},
                                              {"Divers", "D1", "", "", "Sanitec", 5}},
                                             {false, false, true});
    // The supplier code is "sa@" here and "SA@" in the discount database, and the list's name
    // differs in case too, so the test also holds the matching to ignoring case.
    setArticleHeader(path, "CODE REMISE", "sa@", "Sanitec [0126]");
    // The article's own discount of 40 differs from the family's 12, so a record that took the
    // wrong one shows up.
    setArticleField(path, QStringLiteral("Mitigeur"), QStringLiteral("PriceOff"), 40);
    makeDiscountDatabase(internet, "SA@", "SANITEC [0126]", {{"PL", "plomberie", 12}, {"CU", "cuivre", QVariant()}});
    ArticleBrowserCore core;
    ASSERT_TRUE(core.open(path, 9));
    // Checked before the cases: without the discount database, the rates below would fail for
    // another reason than the one under test.
    ASSERT_TRUE(core.discountBaseOpen());
    const struct
    {
        const char *description;
        double price, discount;
    } cases[] = {
        {"Mitigeur", 100, 12}, // the family's rate, not the article's 40
        {"Coude", 10, 0},      // no rate known for the family
        {"Divers", 5, 0},      // no family
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.description);
        const TransferRecord record = recordOf(core, c.description, {});
        EXPECT_EQ(TextToDouble(record[kTransferPrice]), c.price);
        EXPECT_EQ(TextToDouble(record[kTransferDiscount]), c.discount);
        EXPECT_TRUE(record[kTransferExtended].isEmpty());
    }
}

// Three sheet results are tried on one article. When the sheet computes, its price 42.5 replaces
// 30, its discount 150 is held to 99 and its time -3 is raised to 0. In the other two cases the
// article's own price 30 stays, and a result that is no number is reported as unreadable as well.
TEST_F(TransferPricingTest, APriceSheetThatComputesGivesPriceDiscountAndTime)
{
    const QString path = makeArticleDatabase(folders.data(), "Tarif.kzb",
                                             {{"Cloison", "CL1", "", "", "", 30}, {"Porte", "P1", "", "", "", 90}});
    // Sheets are stored zipped.
    const QByteArray zipped = *zippedArticleAttachment(QStringLiteral("XLMINFILE.VTS"), "a calculation sheet");
    {
        // The inner block closes this connection before the core opens the same file.
        db::Workspace workspace;
        db::Database database = workspace.openDatabase(path);
        // Without a WHERE clause both articles receive the sheet; what sets Porte apart is the
        // mark written below.
        database.execute(QStringLiteral("UPDATE Articles SET SpreadSheet = ?"), {db::Value(zipped)});
    }
    setArticleField(path, QStringLiteral("Porte"), QStringLiteral("RealDotHeight"), -1); // a sheet, not a price sheet
    ArticleBrowserCore core;
    ASSERT_TRUE(core.open(path, 1));
    const struct
    {
        const char *name;
        TransferPricing::SheetValues values;
        double price, discount, time;
        bool unreadable;
    } cases[] = {
        {"computes", {true, true, 42.5, 150, -3}, 42.5, 99, 0, false},
        {"no price block", {false, false, 0, 0, 0}, 30, 0, 0, false},
        {"a result that is no number", {true, false, 0, 0, 0}, 30, 0, 0, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TransferPricing pricing;
        int computed = 0;
        // The hook counts its calls and checks that the sheet arrives unzipped, although the
        // database holds it zipped.
        pricing.priceSheet = [&](const QByteArray &sheet, const db::Recordset &) {
            ++computed;
            EXPECT_EQ(sheet, "a calculation sheet");
            return c.values;
        };
        bool unreadable = false;
        const TransferRecord cloison = recordOf(core, "Cloison", pricing, &unreadable);
        EXPECT_EQ(TextToDouble(cloison[kTransferPrice]), c.price);
        EXPECT_EQ(TextToDouble(cloison[kTransferDiscount]), c.discount);
        EXPECT_EQ(TextToDouble(cloison[kTransferTime]), c.time);
        EXPECT_EQ(unreadable, c.unreadable);
        // A sheet marked as no price sheet is never computed.
        const TransferRecord door = recordOf(core, "Porte", pricing);
        EXPECT_EQ(TextToDouble(door[kTransferPrice]), 90);
        // Still 1 after both articles: the sheet of Cloison was computed once, that of Porte not
        // at all.
        EXPECT_EQ(computed, 1);
    }
}

// An extended database hands on the article's comment and, as
// "caption:value" items, its named numeric fields and the coefficients its
// options show.
TEST_F(TransferPricingTest, AnExtendedArticleCarriesItsCommentNamedValuesAndCoefficients)
{
    const QString path = makeArticleDatabase(folders.data(), "Etendue.kzb", {{"Cloison", "CL1", "", "", "", 30}},
                                             {false, false, false, false, true});
    {
        db::Workspace workspace;
        db::Database database = workspace.openDatabase(path);
        // The 0.0 is deliberate test data: a value of zero must be handed on, where a null would
        // be left out.
        database.execute(QStringLiteral("UPDATE Articles SET Comment = ?, Extended01 = ?, Extended02 = ?, Extended03 = ?, "
                                        "CoeffMT = ?"),
                         {QStringLiteral("Pose \"comprise\""), 12.5, 0.0, 7.0, 1.2});
    }
    ArticleBrowserCore core;
    ASSERT_TRUE(core.open(path, 1));
    ASSERT_TRUE(core.isExtended());
    core.setDisplayMode(1);
    // Columns 28 and 29 are Extended01 and Extended02. An item needs a caption other than the
    // default one, so these two names decide which values appear.
    ASSERT_TRUE(core.renameExtendedColumn(28, QStringLiteral("Prix2")));
    ASSERT_TRUE(core.renameExtendedColumn(29, QStringLiteral("Poids")));
    core.setExtendedOption(ArticleBrowserCore::ExtendedOption::ShowCoeffMT, true);
    const TransferRecord record = recordOf(core, "Cloison", {});
    EXPECT_EQ(record[kTransferComment], "Pose 'comprise'");
    // Extended03 keeps its default name: left out; a value 0 is handed on.
    EXPECT_EQ(record[kTransferExtended], QStringLiteral("Prix2:%1;Poids:%2;TheCoeffMT:%3")
                                             .arg(DotToDecimalSeparator(QStringLiteral("12.500000")),
                                                  DotToDecimalSeparator(QStringLiteral("0.000000")),
                                                  DotToDecimalSeparator(QStringLiteral("1.200000"))));
}

} // namespace
} // namespace kz
