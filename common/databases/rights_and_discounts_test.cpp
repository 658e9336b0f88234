/*
 * Checks both lookups against real files in temporary folders. The rights cases write a rights
 * file, set the global CurrentUser and ask for one right. The discount cases run on a fixture that
 * builds a discount database with dated rows placed around one reference day, points database
 * folder 9 at it and clears the loaded flag. Each row of a case table then names one rule and the
 * result it must give. CurrentUser and PathTable are globals that the tests set without restoring
 * them.
 */
#include "common/databases/price_databases.h"
#include "common/databases/rights_and_discounts.h"
#include "common/folders.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace kz;
using namespace kz::db;

namespace {

// One 75-character record of the rights file.
QString rightsRecord(const QString &user, const char *discounts, const char *articles, const char *groups, const char *virtuals)
{
    // A name of 50, four rights of 5 and 5 blanks for the fifth right make 75. Fields are padded
    // on the left here, unlike those rightsFileBytes writes, so the reader must trim both sides.
    QString record = user.rightJustified(50);
    for (const char *right : {discounts, articles, groups, virtuals})
        record += QString::fromLatin1(right).rightJustified(5);
    return record + QStringLiteral("     ");
}

TEST(UserRightsTest, RightsFileLookups)
{
    QStringList crowd;
    for (int i = 1; i <= 94; ++i)
        crowd << rightsRecord(QStringLiteral("USER%1").arg(i), "RO", "RO", "RO", "RO");
    // LAST is record 95 and LATE record 96; both have RW where the crowd has RO, so a lookup that
    // stopped early would answer RO.
    const QString ninetyFifth = crowd.join(QString()) + rightsRecord(QStringLiteral("LAST"), "RW", "RW", "RW", "RW");
    const QString ninetySixth = ninetyFifth + rightsRecord(QStringLiteral("LATE"), "RW", "RW", "RW", "RW");
    // Names and rights come in mixed case and with blanks, and the closing five characters are too
    // few for a record, so they must be ignored.
    const QString listed = rightsRecord(QStringLiteral("Martin"), "RW", "RO", "RW", "RO")
                           + rightsRecord(QStringLiteral("  dupont "), "RO", "rwep", "RW", "RO")
                           + rightsRecord(QStringLiteral("Élise"), "RW", "", "RO", "RW") + QStringLiteral("SHORT");
    // A blank right comes back as an empty string, not as RO or RW; RO is for users and kinds that
    // are not known. A null file pointer means that no file is written, which gives RW.
    const struct { const char *name; const QString *file; const char *user; const char *kind; const char *right; } cases[] = {
        {"no file", nullptr, "DUPONT", "ARTICLES", "RW"},
        {"case and blanks", &listed, " Dupont", "ARTICLES", "RWEP"},
        {"discounts column", &listed, "DUPONT", "DISCOUNTS", "RO"},
        {"groups column", &listed, "MARTIN", "GROUPS", "RW"},
        {"virtual column", &listed, "élise", "VIRTUAL", "RW"},
        {"blank right", &listed, "ÉLISE", "ARTICLES", ""},
        {"unlisted", &listed, "DURAND", "ARTICLES", "RO"},
        {"unknown kind", &listed, "MARTIN", "OTHER", "RO"},
        {"record 95", &ninetyFifth, "LAST", "GROUPS", "RW"},
        // Every record counts, as the rights dialog shows and keeps them all.
        {"record 96", &ninetySixth, "LATE", "GROUPS", "RW"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // A new folder for each case, so no rights file is left over from the previous one.
        QTemporaryDir dir;
        if (c.file) {
            QFile file(dir.filePath(QStringLiteral("KZRIGHTS.RGT")));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(c.file->toLatin1()); // one byte a character, as the file is written
        }
        CurrentUser = QString::fromUtf8(c.user);
        EXPECT_EQ(GetUserRights(dir.path(), QString::fromLatin1(c.kind)), QString::fromLatin1(c.right));
        // The folder may be given with or without its closing slash.
        EXPECT_EQ(GetUserRights(dir.path() + QLatin1Char('/'), QString::fromLatin1(c.kind)), QString::fromLatin1(c.right));
    }
}

constexpr double kDay = 45000; // the reference day of the discount cases

// Gives each test its own discount database in folder 9, with dated rows, warning days and
// supplier rates for the one maker ABC.
class DiscountLookupTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        PathTable[9] = m_dir.path() + QLatin1Char('/');
        // Spelled with a capital while the lookup asks for "remises.rem", so on a file system that
        // tells case apart the listing of the folder has to find it.
        const QString path = m_dir.filePath(QStringLiteral("Remises.rem"));
        CreateDiscountDatabase(path);
        m_db = Workspace::defaultWorkspace().openDatabase(path);
        // The index must accept equal keys: several dated rows share context, maker and family.
        m_db.createTable({QStringLiteral("ContextualRebates"),
                          {textField(QStringLiteral("context"), 50), textField(QStringLiteral("code_fab"), 5),
                           textField(QStringLiteral("fampr"), 10), numberField(QStringLiteral("lowerdate"), FieldType::Date, Value()),
                           numberField(QStringLiteral("upperdate"), FieldType::Date, Value()),
                           numberField(QStringLiteral("rebate"), FieldType::Double, Value()),
                           numberField(QStringLiteral("PublicPrice"), FieldType::Double, Value())},
                          {{QStringLiteral("ContextRebateIndex"),
                            {QStringLiteral("context"), QStringLiteral("code_fab"), QStringLiteral("fampr")}, false, false}}});
        m_db.createTable({QStringLiteral("Information"),
                          {textField(QStringLiteral("FieldName"), 10), numberField(QStringLiteral("TheNumericValueOfField"), FieldType::Double)},
                          {{QStringLiteral("FieldIndex"), {QStringLiteral("FieldName")}, true, true}}});
        m_db.execute(QStringLiteral("INSERT INTO Information VALUES ('T2', 7)"));
        // F1 of CHANTIER A has periods of 30 and 10 days, F1 of CHANTIER B two of 10. The rebate
        // 120 lies outside 0 to 99, and the price -3 counts as not given.
        const struct { const char *context, *family; double lower, upper; Value rebate, publicPrice; } rows[] = {
            {"CHANTIER A", "F1", kDay - 20, kDay + 10, 12, Value()},
            {"CHANTIER A", "F1", kDay - 5, kDay + 5, 15, 100},
            {"CHANTIER A", "F2", kDay - 5, kDay + 5, 120, Value()},
            {"TARIF GÉNÉRIQUE", "F2", kDay - 1, kDay + 1, 8, -3},
            {"CHANTIER B", "F1", kDay - 10, kDay, 20, 0},
            {"CHANTIER B", "F1", kDay - 3, kDay + 7, 21, 5},
        };
        for (const auto &row : rows)
            m_db.execute(QStringLiteral("INSERT INTO ContextualRebates VALUES (?, 'ABC', ?, ?, ?, ?, ?)"),
                         {QString::fromUtf8(row.context), QString::fromLatin1(row.family), row.lower, row.upper, row.rebate,
                          row.publicPrice});
        // One usable rate, one null and one out of range, for the three ways the supplier fallback
        // can end.
        for (const auto &[family, current] : {std::pair{"F1", Value(40)}, {"F2", Value()}, {"F3", Value(120)}})
            m_db.execute(QStringLiteral("INSERT INTO remises (code_fab, fampr, CurrentMonth) VALUES ('ABC', ?, ?)"),
                         {QString::fromLatin1(family), current});
        // Otherwise the warning days read by an earlier test would be kept and this database not
        // asked for them.
        DiscountInfoLoaded = false;
    }

    // Declared before m_db so that it is destroyed after it: the database handle goes before its
    // folder is removed.
    QTemporaryDir m_dir;
    Database m_db;
};

TEST_F(DiscountLookupTest, DatedDiscountsThenGenericTariffThenSupplier)
{
    // On day 45000 the 15 % row ends on 45005, within 7 days, so it is ending soon. Day 45008.75
    // is cut to 45008: that row is over, and the 12 % one, ending on 45010, applies. The generic
    // row ends on 45001 yet leaves endsSoon false, as that step does not mark it.
    const struct { const char *name; bool open; const char *context; double date; const char *family; double rate;
                   bool invalid, missing, priceGiven; double price; bool endsSoon; } cases[] = {
        {"shortest period wins", true, "chantier a ", kDay, "F1", 15, false, false, true, 100, true},
        {"rebate 120 ignored, generic", true, "CHANTIER A", kDay, "F2", 8, false, false, false, 0, false},
        {"equal periods: first in index order", true, "CHANTIER B", kDay, "F1", 20, false, false, true, 0, true},
        {"no estimate window", false, "CHANTIER A", kDay, "F1", 40, false, false, false, 0, false},
        {"no context, no supplier rate", true, " ", kDay, "F2", 0, true, true, false, 0, false},
        {"supplier rate out of range", true, "CHANTIER Z", kDay, "F3", 0, true, false, false, 0, false},
        {"later reference date", true, "CHANTIER A", kDay + 8.75, "F1", 12, false, false, false, 0, true},
    };
    Recordset contextual = m_db.openTable(QStringLiteral("ContextualRebates"));
    // LookUpDiscount seeks on the three key fields but sets no index itself, so this one must be
    // current beforehand.
    contextual.setIndex(QStringLiteral("ContextRebateIndex"));
    Recordset supplier = m_db.openTable(QStringLiteral("remises"));
    supplier.setIndex(QStringLiteral("MainIndex"));
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The supplier recordset must stand on the article's row: maker, family and fallback rate
        // are read from there.
        ASSERT_TRUE(supplier.seek(SeekComparison::Equal, {"ABC", QString::fromLatin1(c.family)}));
        DiscountFlags flags;
        flags.DiscountInvalid = flags.DiscountEndsSoon = true; // reset by the lookup
        const double rate = LookUpDiscount(contextual, supplier, {c.open, QString::fromLatin1(c.context), c.date}, flags);
        EXPECT_EQ(rate, c.rate);
        EXPECT_EQ(flags.DiscountInvalid, c.invalid);
        EXPECT_EQ(flags.DiscountMissing, c.missing);
        EXPECT_EQ(flags.PublicPriceGiven, c.priceGiven);
        EXPECT_EQ(flags.PublicPrice, c.price);
        EXPECT_EQ(flags.DiscountEndsSoon, c.endsSoon);
    }
    // The 7 comes from row T2, which shows that the database was found and read.
    EXPECT_EQ(DiscountWarningDays, 7);
    EXPECT_TRUE(DiscountInfoLoaded);
}

} // namespace
