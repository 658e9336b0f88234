#include "common/databases/price_databases.h"
#include "common/databases/schema_dump_test_support.h"
#include "common/folders.h"
#include "common/message_table.h"
#include "common/scripted_prompts.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace kz;
using namespace kz::db;
using kz::testing::fieldLines;
using kz::testing::indexLines;
using kz::testing::series;

namespace {

class PriceDatabasesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        clearMessageTableForTests();
        setMessageForTests(5040, QStringLiteral("Nouveau groupe"));
        setMessageForTests(5041, QStringLiteral("?"));
        setMessageForTests(3649, QStringLiteral("Janvier"));
        setMessageForTests(1972, QStringLiteral("Décembre"));
        CurrentUser = QStringLiteral("DUPONT");
    }
    void TearDown() override { clearMessageTableForTests(); }
    QString folder() const { return m_dir.path() + QLatin1Char('/'); }
    Database open(const QString &name) { return Workspace::defaultWorkspace().openDatabase(folder() + name); }

    QTemporaryDir m_dir;
    ScopedScriptedPrompts m_prompts;
};

const QStringList kCommonArticleFields = {
    "Description:T255", "Reference:T50", "Familly:T20", "UserDefinedField:T20", "Supplier:T20", "Unit:T10", "Currencies:T3",
    "SupplyKind:I", "WorkTime:D", "KindOfWork:I", "HardPrice:D", "PriceOff:D", "BaseDate:A", "AlterDate:A", "NbCol:I",
    "NbRow:I", "RealDotWidth:I", "RealDotHeight:I", "PrintedWidth:I", "SpreadSheet:M", "Graphic:M", "GraphicFormat:I",
    "DataTextString:M", "LastUserInformation:T25"};

TEST_F(PriceDatabasesTest, ArticleDatabaseKindsHaveTheirFieldCounts)
{
    const struct { const char *file; ArticleDatabaseKind kind; QStringList extra; } cases[] = {
        {"plain.kzb", {}, {}},
        {"forced.kzb", {false, true, false, true, false}, {"SellingPriceForced:D=0"}}, // forced wins over virtual
        {"bati.kzb", {true, true, false, true, true}, {"BatiPrixPrice:D=0", "BatiPrixTime:D=0"}},
        {"virtual.vdb", {false, false, false, true, false},
         {"SellingPriceForced:D=0", "DatabaseSourcePath:I=0", "DatabaseSourceName:T255"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.file);
        bool failed = true;
        CreateArticleDatabase(folder(), QString::fromLatin1(c.file), failed, true, c.kind);
        EXPECT_FALSE(failed);
        Database db = open(QString::fromLatin1(c.file));
        const TableDef articles = db.tableDef(QStringLiteral("Articles"));
        EXPECT_EQ(fieldLines(articles), kCommonArticleFields + c.extra);
        EXPECT_EQ(indexLines(articles),
                  QStringList({"IndexOnDescription(Description,Reference,Supplier,Familly,UserDefinedField)",
                               "IndexOnReference(Reference,Description,Supplier,Familly,UserDefinedField)",
                               "IndexOnSupplier(Supplier,Description,Reference,Familly,UserDefinedField)",
                               "IndexOnFamilly(Familly,Description,Reference,Supplier,UserDefinedField)",
                               "IndexOnUserDefinedKey(UserDefinedField,Description,Reference,Supplier,Familly)"}));
        EXPECT_EQ(db.hasTable(QStringLiteral("VirtualInfo")), c.kind.isVirtual); // follows the flag, not the kind
    }
}

TEST_F(PriceDatabasesTest, ExtendedDatabaseWithHeader)
{
    bool failed = true;
    CreateArticleDatabase(folder(), QStringLiteral("ext.kzb"), failed, false, {false, false, true, false, true});
    ASSERT_FALSE(failed);
    Database db = open(QStringLiteral("ext.kzb"));
    EXPECT_EQ(db.version(), QStringLiteral("2.0"));
    QStringList extended = kCommonArticleFields;
    extended << "SellingPriceForced:D=0" << "CoeffMT:D=0" << "CoeffWF:D=0" << "Comment:T255"
             << series("Extended", 1, 60, 2, ":D=0") << series("Extend255Text", 1, 5, 2, ":T255")
             << series("Extend50Text", 1, 7, 2, ":T50");
    EXPECT_EQ(fieldLines(db.tableDef(QStringLiteral("Articles"))), extended);

    db.execute(QStringLiteral("INSERT INTO Articles (Description) VALUES ('x')"));
    Recordset article = db.openTable(QStringLiteral("Articles"));
    EXPECT_EQ(article.value(u"Extended60").toDouble(), 0.0);
    EXPECT_EQ(article.value(u"CoeffWF").toDouble(), 0.0);
    EXPECT_TRUE(article.value(u"HardPrice").isNull());

    Recordset captions = db.openRecordset(QStringLiteral("SELECT * FROM XtendedFields ORDER BY FieldPosition"));
    EXPECT_EQ(captions.recordCount(), 72);
    const struct { int position; const char *caption; } rows[] = {
        {28, "Numeric Field 01"}, {87, "Numeric Field 60"}, {92, "Text Field 05 (len 255)"}, {99, "Text Field 12 (len 50)"}};
    for (const auto &row : rows) {
        ASSERT_TRUE(captions.findFirst(QStringLiteral("FieldPosition = ?"), {row.position}));
        EXPECT_EQ(captions.value(u"FieldName").toString(), QString::fromLatin1(row.caption));
    }
    Recordset header = db.openTable(QStringLiteral("Header"));
    EXPECT_EQ(header.value(u"Comment").toString(), QStringLiteral("with extended fields"));
    EXPECT_EQ(header.value(u"SupplierName").toString(), QStringLiteral("DUPONT"));
    EXPECT_EQ(header.value(u"ExpiryDate").toDouble(), 0.0);
    EXPECT_TRUE(header.value(u"TransferDate").isNull());
    EXPECT_EQ(db.tableDef(QStringLiteral("Header")).fields.size(), 16);
}

TEST_F(PriceDatabasesTest, CreationOverAnExistingFileFailsWithItsBox)
{
    bool failed = false;
    CreateArticleDatabase(folder(), QStringLiteral("a.kzb"), failed, true, {});
    CreateArticleDatabase(folder(), QStringLiteral("a.kzb"), failed, true, {});
    EXPECT_TRUE(failed);
    ASSERT_EQ(m_prompts->messageTexts().size(), 1);
    EXPECT_TRUE(m_prompts->messageTexts().first().contains(QStringLiteral("003204")));
    CreateGroupDatabase(folder(), QStringLiteral("a.kzb"), failed, true, false);
    EXPECT_TRUE(failed);
    EXPECT_EQ(MonthNameOfTag(1), QStringLiteral("Janvier"));
    EXPECT_EQ(MonthNameOfTag(12), QStringLiteral("Décembre"));
    EXPECT_EQ(MonthNameOfTag(13), QStringLiteral("error"));
    EXPECT_EQ(MonthNameOfTag(0), QStringLiteral("error"));
}

TEST_F(PriceDatabasesTest, GroupDatabaseLayout)
{
    bool failed = true;
    CreateGroupDatabase(folder(), QStringLiteral("g.grp"), failed, true, true);
    ASSERT_FALSE(failed);
    Database db = open(QStringLiteral("g.grp"));
    EXPECT_EQ(db.tableNames(), QStringList({"Groups", "TreeGroupsTable", "ArticlesInGroup"}));
    const QStringList head = {"GroupName:T254=Nouveau groupe", "MasterGroupIndex:L", "GroupReference:T20=?",
                              "GroupUnit:T20=?", "GroupSellingPrice:D=0", "XtendedCalc:M"};
    EXPECT_EQ(fieldLines(db.tableDef(QStringLiteral("Groups"))),
              head + QStringList({"WinWord:M", "LockTheGroup:I", "FreeOne:T10", "FreeTwo:T10"}));
    EXPECT_EQ(fieldLines(db.tableDef(QStringLiteral("TreeGroupsTable"))), head);
    EXPECT_EQ(fieldLines(db.tableDef(QStringLiteral("ArticlesInGroup"))),
              QStringList({"ArticleOrder:I=0", "ArticleDescription:T255=", "ArticleReference:T50=", "ArticleFamilly:T20=",
                           "ArticleSupplier:T20=", "ArticleUserField:T20=", "ArticleQuantity:D=0", "ArticlePath:Y=0",
                           "ArticleDatabase:T40=", "ArticleFutureUse:T20=", "AuxGroupIndex:L=0", "BatiPrixQuantity:D=0"}));
    EXPECT_EQ(indexLines(db.tableDef(QStringLiteral("ArticlesInGroup"))),
              QStringList{"IndexOnArticleOrder(AuxGroupIndex,ArticleOrder) primary unique"});
    EXPECT_EQ(indexLines(db.tableDef(QStringLiteral("TreeGroupsTable"))),
              QStringList({"IndexOnGroupName(GroupName)", "IndexOnGroupReference(GroupReference)"}));
    db.execute(QStringLiteral("INSERT INTO Groups (MasterGroupIndex) VALUES (1)"));
    Recordset group = db.openTable(QStringLiteral("Groups"));
    EXPECT_EQ(group.value(u"GroupName").toString(), QStringLiteral("Nouveau groupe"));
    db.execute(QStringLiteral("INSERT INTO ArticlesInGroup (AuxGroupIndex, ArticleOrder) VALUES (1, 1)"));
    EXPECT_THROW(db.execute(QStringLiteral("INSERT INTO ArticlesInGroup (AuxGroupIndex, ArticleOrder) VALUES (1, 1)")), Error);
}

TEST_F(PriceDatabasesTest, DiscountDatabaseIsReplacedByAnEmptyOne)
{
    const QString path = folder() + QStringLiteral("Remises.rem");
    CreateDiscountDatabase(path);
    {
        Database db = open(QStringLiteral("Remises.rem"));
        db.execute(QStringLiteral("INSERT INTO remises (code_fab, fampr) VALUES ('ABC', 'F1')"));
        db.execute(QStringLiteral("INSERT INTO remises (code_fab, fampr, CurrentMonth) VALUES ('ABC', 'F1', 30)"));
        EXPECT_THROW(db.execute(QStringLiteral("INSERT INTO Header (SupplierName) VALUES (?)"), {QString(21, QLatin1Char('n'))}), Error);
    }
    CreateDiscountDatabase(path);
    Database db = open(QStringLiteral("Remises.rem"));
    QStringList discounts = {"code_fab:T5", "fampr:T10", "libfamr:T40", "libfamp:T40", "MonthBefore:D", "CurrentMonth:D"};
    discounts << series("derogation", 0, 99, 3, ":D");
    EXPECT_EQ(fieldLines(db.tableDef(QStringLiteral("remises"))), discounts);
    EXPECT_EQ(fieldLines(db.tableDef(QStringLiteral("Header"))),
              QStringList({"Origin:T50", "SupplierCode:T20", "SupplierName:T20", "Comment:T255", "Free1:T255", "Free2:T255",
                           "DataDate:D", "Free3:D", "DatabaseType:T30", "DatabaseName:T50", "NumTarif:T50",
                           "NumCatalogue:T50", "ExpiryDate:D", "Telephone:T30", "Fax:T30", "Adresse:T255", "code_fab:T5"}));
    EXPECT_EQ(indexLines(db.tableDef(QStringLiteral("Header"))), QStringList({"FABIndex(code_fab)", "NAMEIndex(SupplierName)"}));
    EXPECT_EQ(indexLines(db.tableDef(QStringLiteral("remises"))), QStringList{"MainIndex(code_fab,fampr)"});
    EXPECT_EQ(db.openRecordset(QStringLiteral("SELECT * FROM remises")).recordCount(), 0);
}

} // namespace
