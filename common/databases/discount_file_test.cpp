/*
 * Tests the discount file code, from parsing typed rates and dated database names up to recording,
 * deleting and carrying forward rows. The database tests work on a fresh file in a temporary
 * directory that already holds one supplier header, code SAN. They call the recording functions
 * and then read the tables Header and remises back as text through SQL, so what is compared is
 * what was stored. The larger fixture adds 1,500 families per code to show that a save writes just
 * the differences between the families shown and the grid handed back.
 */
#include "common/databases/discount_file.h"
#include "common/databases/price_databases.h"

#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>

using namespace kz;
using namespace kz::db;

namespace {

// An empty or blank entry means no rate, while -1.0 marks an entry that is refused. A comma works
// as the decimal sign and the result is rounded to three decimals: "12,3456" gives 12.346. The
// range is tested on the value as typed, since "99.0001" is refused although it would round to
// 99.0.
TEST(DiscountFileTest, TypedRates)
{
    const struct
    {
        const char *typed;
        std::optional<double> rate;
    } cases[] = {{"", std::nullopt}, {"  ", std::nullopt}, {"0", 0.0},      {"99", 99.0},     {"12.5", 12.5},
                 {"12,5", 12.5},      {"12,3456", 12.346},  {"100", -1.0}, {"-1", -1.0},     {"douze", -1.0},
                 {"99.0001", -1.0}};
    for (const auto &c : cases)
        EXPECT_EQ(rateOfEntry(QString::fromUtf8(c.typed)), c.rate) << c.typed;
}

// The bracket holds month then two-digit year: [0507] is May 2007 and [1299] is December 1999, so
// the century depends on the year digits. The base comes back trimmed and in capitals. Months 00
// and 13, a letter among the digits, a missing bracket and an empty base all give no result.
TEST(DiscountFileTest, DatedNames)
{
    const struct
    {
        const char *name;
        // A null base marks a name that must be refused.
        const char *base;
        int month, year;
    } cases[] = {{"SUPPLIER [0507].KZB", "SUPPLIER", 5, 2007}, {" alpha [0326].kzb ", "ALPHA", 3, 2026},
                 {"OLD [1299].KZB", "OLD", 12, 1999},          {"PLAIN.KZB", nullptr, 0, 0},
                 {"BAD [1307].KZB", nullptr, 0, 0},            {"BAD [0007].KZB", nullptr, 0, 0},
                 {"[0507].KZB", nullptr, 0, 0},                {"X [05A7].KZB", nullptr, 0, 0}};
    for (const auto &c : cases) {
        const std::optional<DatedName> dated = readDatedDatabaseName(QString::fromUtf8(c.name));
        // Stops the test on a mismatch, so the block below never compares against a null base.
        ASSERT_EQ(dated.has_value(), c.base != nullptr) << c.name;
        if (dated) {
            EXPECT_EQ(dated->base, QString::fromUtf8(c.base)) << c.name;
            EXPECT_EQ(dated->month, c.month) << c.name;
            EXPECT_EQ(dated->year, c.year) << c.name;
        }
    }
}

class PrivateDatabases : public ::testing::Test
{
protected:
    // A failed assertion here is fatal, so the test body does not run on a half-made fixture.
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        const QString path = m_dir.filePath(QStringLiteral("remises.rem"));
        CreateDiscountDatabase(path);
        m_file = m_workspace.openDatabase(path);
        // The supplier row gives the name checks something to clash with, and shows later that
        // changes to private databases leave it alone. Its code has no "@", unlike the stored
        // codes of private databases.
        m_file.execute(QStringLiteral("INSERT INTO Header (DatabaseName, DatabaseType, code_fab, SupplierName) VALUES (?, ?, ?, ?)"),
                       {QStringLiteral("SANITEC [0326].KZB"), QStringLiteral("CODE REMISE"), QStringLiteral("SAN"),
                        QStringLiteral("Sanitec")});
    }
    void TearDown() override { m_file.close(); }
    // Records a header dated March 2009, so stored names end in "[0309].KZB". With the last two
    // arguments left out it creates a database; with the name and code shown before, it changes
    // that existing one.
    HeaderRefusal record(const char *name, const char *code, const QString &shownName = {}, const QString &shownCode = {})
    {
        PrivateDiscountHeader header;
        header.name = QString::fromUtf8(name);
        header.codeChars = QString::fromUtf8(code);
        header.month = 3;
        header.year = 2009;
        return recordPrivateHeader(m_workspace, m_file, header, shownName, shownCode);
    }
    // Returns the first column of each row as text, in the order the query gives.
    QStringList column(const QString &sql)
    {
        QStringList values;
        m_file.readRows(sql, {}, [&values](const RowValues &row) { values << row.value(0).toString(); });
        return values;
    }

    // Declared first, so it is destroyed last: the directory goes only after the database and the
    // workspace are gone.
    QTemporaryDir m_dir;
    Workspace m_workspace;
    Database m_file;
};

// The steps build on each other: the header made under X1 causes the CodeTaken refusal, receives
// the families, is renamed to X2 and is finally deleted. Reordering them changes the expected
// answers.
TEST_F(PrivateDatabases, CreationIsCheckedAndACodeChangeTakesTheFamiliesAlong)
{
    EXPECT_EQ(record("  ", "X1"), HeaderRefusal::EmptyName);
    EXPECT_EQ(record("Alpha", "X"), HeaderRefusal::BadCode);
    // The clash is found on the base name without regard to case or date: the new name would be
    // dated [0309], the stored one is "SANITEC [0326].KZB".
    EXPECT_EQ(record("sanitec", "X1"), HeaderRefusal::NameTaken);
    // Characters such as "/" and ":" are replaced by "-" and the name is put in capitals, which
    // gives "A-B-C [0309].KZB". The code X1 is stored with "@" in front.
    EXPECT_EQ(record("a/b:c", "X1"), HeaderRefusal::None);
    EXPECT_EQ(column(QStringLiteral("SELECT DatabaseName FROM Header WHERE code_fab = '@X1'")),
              QStringList({QStringLiteral("A-B-C [0309].KZB")}));
    // Codes are compared without regard to case, so x1 meets the stored @X1.
    EXPECT_EQ(record("Beta", "x1"), HeaderRefusal::CodeTaken);

    // Three grid rows give two stored ones, because the row without a family code is left out. The
    // code "el" is stored in capitals and the double quotes of the label become single ones. A
    // missing rate is stored as Null, whereas a missing label is stored as empty text: a Null
    // label would make the whole SQL concatenation Null.
    recordPrivateFamilies(m_workspace, m_file, QStringLiteral("@X1"), {},
                          {{QStringLiteral("el"), QStringLiteral("Électricité \"pro\""), 12.5},
                           {QString(), QStringLiteral("sans famille"), 3.0},
                           {QStringLiteral("PL"), QString(), std::nullopt}});
    EXPECT_EQ(column(QStringLiteral("SELECT fampr || '|' || libfamr || '|' || coalesce(CAST(CurrentMonth AS TEXT), 'Null') "
                                    "FROM remises ORDER BY fampr")),
              QStringList({QStringLiteral("EL|Électricité 'pro'|12.5"), QStringLiteral("PL||Null")}));

    // Keeping its own name is no clash, even when the shown name differs in case. The families
    // must move to the new code with the header, or they would belong to no database.
    EXPECT_EQ(record("a-b-c", "X2", QStringLiteral("A-b-c"), QStringLiteral("@X1")), HeaderRefusal::None);
    EXPECT_EQ(column(QStringLiteral("SELECT DISTINCT code_fab FROM remises")), QStringList({QStringLiteral("@X2")}));
    // No header matches the name and code shown, so there is nothing left to change.
    EXPECT_EQ(record("Gamma", "X3", QStringLiteral("Nobody"), QStringLiteral("@X9")), HeaderRefusal::Gone);

    // The code is matched without regard to case. Both the families and the header go, and the
    // supplier header stays.
    deletePrivateDiscountDatabase(m_workspace, m_file, QStringLiteral("@x2"));
    EXPECT_EQ(column(QStringLiteral("SELECT count(*) FROM remises")), QStringList({QStringLiteral("0")}));
    EXPECT_EQ(column(QStringLiteral("SELECT code_fab FROM Header")), QStringList({QStringLiteral("SAN")}));
}

// A database of 1,500 families, private and supplier: the grid holds them
// all, and a recording writes only the rows that changed, whatever their place.
class LargeDiscountDatabases : public PrivateDatabases
{
protected:
    static constexpr int kFamilies = 1500;
    // The number is padded to four digits so that text order equals number order (F0010 before
    // F0100). The tests rely on this when they use index n for family n in sorted rows.
    static QString familyName(int n) { return QStringLiteral("F%1").arg(n, 4, 10, QLatin1Char('0')); }
    // Inserts all families of one code in a single transaction. The current rates cycle from 0 to
    // 49, so family 999 gets 49 and family 1400 gets 0; the month before is 7 throughout.
    void fill(const QString &code, const QString &priceLabel)
    {
        TransactionGuard transaction(m_workspace);
        for (int n = 0; n < kFamilies; ++n)
            m_file.execute(QStringLiteral("INSERT INTO remises (code_fab, fampr, libfamr, libfamp, CurrentMonth, MonthBefore) "
                                          "VALUES (?, ?, ?, ?, ?, ?)"),
                           {code, familyName(n), QStringLiteral("Famille %1").arg(n), priceLabel, double(n % 50), 7.0});
        transaction.commit();
    }
    // The grid as the manager fills it from the families.
    static QList<DiscountGridRow> gridOf(const QList<DiscountFamily> &families)
    {
        QList<DiscountGridRow> rows;
        // A Null rate becomes an absent one rather than 0.0, which is a real rate.
        for (const DiscountFamily &family : families)
            rows << DiscountGridRow{family.family, family.discountLabel,
                                    family.currentMonth.isNull() ? std::nullopt
                                                                 : std::optional<double>(family.currentMonth.toDouble())};
        return rows;
    }
    // Gives each row as "family|label|current|before". A Null current rate reads "Null" and a Null
    // rate of the month before reads as nothing, hence "ZZ|Neuve|3.0|" for a family just added.
    QStringList stored(const QString &code)
    {
        QStringList rows;
        m_file.readRows(QStringLiteral("SELECT fampr, libfamr, coalesce(CAST(CurrentMonth AS TEXT), 'Null'), "
                                       "coalesce(CAST(MonthBefore AS TEXT), '') "
                                       "FROM remises WHERE code_fab = ? ORDER BY fampr"),
                        {code}, [&rows](const RowValues &row) {
                            rows << row.value(0).toString() + QLatin1Char('|') + row.value(1).toString()
                                        + QLatin1Char('|') + row.value(2).toString() + QLatin1Char('|')
                                        + row.value(3).toString();
                        });
        return rows;
    }
};

// Each case applies one edit to the grid and the matching edit to the expected rows, then compares
// both the stored rows and the number of rows reported as written.
TEST_F(LargeDiscountDatabases, APrivateDatabaseKeepsEveryFamilyAndASaveWritesWhatChanged)
{
    const struct
    {
        const char *label;
        std::function<void(QList<DiscountGridRow> &)> edit;
        // Counts inserted, changed and removed rows alike: emptying the code of the last family
        // removes its row and counts as 1.
        int written;
        std::function<void(QStringList &)> expected;
    } cases[] = {
        {"nothing changed", [](QList<DiscountGridRow> &) {}, 0, [](QStringList &) {}},
        {"a rate far down the grid",
         [](QList<DiscountGridRow> &rows) { rows[1400].rate = 12.5; }, 1,
         [](QStringList &rows) { rows[1400] = QStringLiteral("F1400|Famille 1400|12.5|7.0"); }},
        {"the last family emptied",
         [](QList<DiscountGridRow> &rows) { rows[1499].family.clear(); }, 1,
         [](QStringList &rows) { rows.removeAt(1499); }},
        {"a new family below the last",
         [](QList<DiscountGridRow> &rows) { rows << DiscountGridRow{QStringLiteral("zz"), QStringLiteral("Neuve"), 3.0}; },
         1, [](QStringList &rows) { rows << QStringLiteral("ZZ|Neuve|3.0|"); }},
        {"free rows below and a label changed",
         [](QList<DiscountGridRow> &rows) {
             // The double quotes are expected back as single ones, as in the smaller test.
             rows[999].label = QStringLiteral("Autre \"nom\"");
             // Rows without a family code are ignored, so 500 of them add nothing to the count of
             // 1.
             for (int n = 0; n < 500; ++n)
                 rows << DiscountGridRow{};
         },
         1, [](QStringList &rows) { rows[999] = QStringLiteral("F0999|Autre 'nom'|49.0|7.0"); }},
    };
    for (const auto &c : cases) {
        // The cases share one database, so each starts again from freshly filled tables.
        m_file.execute(QStringLiteral("DELETE FROM remises"));
        fill(QStringLiteral("@X1"), QStringLiteral("PRIVATE DATABASE USE"));
        fill(QStringLiteral("SAN"), QStringLiteral("Prix"));
        // Both codes hold the same family names, so a write that did not filter on the code would
        // show up here.
        const QStringList supplierBefore = stored(QStringLiteral("SAN"));
        QStringList expected = stored(QStringLiteral("@X1"));
        const QList<DiscountFamily> shown = readDiscountFamilies(m_file, QStringLiteral("@x1"));
        ASSERT_EQ(shown.size(), kFamilies) << c.label;
        EXPECT_EQ(shown.last().family, familyName(kFamilies - 1)) << c.label;
        // Only this copy is edited. The families in shown stay as read and serve as the state the
        // recording compares against.
        QList<DiscountGridRow> rows = gridOf(shown);
        c.edit(rows);
        EXPECT_EQ(recordPrivateFamilies(m_workspace, m_file, QStringLiteral("@X1"), shown, rows), c.written) << c.label;
        c.expected(expected);
        EXPECT_EQ(stored(QStringLiteral("@X1")), expected) << c.label;
        EXPECT_EQ(stored(QStringLiteral("SAN")), supplierBefore) << c.label << ": another code is left alone";
    }
}

// For a supplier database only rates are written. Four edits on three rows give two writes,
// because the row whose family no longer matches the one shown is skipped along with its rate.
TEST_F(LargeDiscountDatabases, ASupplierDatabaseWritesOnlyTheRatesThatChanged)
{
    fill(QStringLiteral("SAN"), QStringLiteral("Prix"));
    QStringList expected = stored(QStringLiteral("SAN"));
    const QList<DiscountFamily> shown = readDiscountFamilies(m_file, QStringLiteral("SAN"));
    ASSERT_EQ(shown.size(), kFamilies);
    QList<DiscountGridRow> rows = gridOf(shown);
    rows[1499].rate = 42.0;
    // Clearing a rate is a change too: Null replaces the stored 10.
    rows[10].rate = std::nullopt;
    rows[20].family = QStringLiteral("AUTRE"); // not the family shown: passed over
    rows[20].rate = 1.0;
    EXPECT_EQ(recordSupplierRates(m_workspace, m_file, shown, rows), 2);
    expected[1499] = QStringLiteral("F1499|Famille 1499|42.0|7.0");
    expected[10] = QStringLiteral("F0010|Famille 10|Null|7.0");
    EXPECT_EQ(stored(QStringLiteral("SAN")), expected);
    // The optional third argument caps the number of families read; the calls without it return
    // all 1,500.
    EXPECT_EQ(readDiscountFamilies(m_file, QStringLiteral("SAN"), 998).size(), 998) << "a limit still holds when asked";
}

// A rate is carried only where the current month is Null, the month before has a value and the
// family is not private. Of the five rows A and B qualify, hence the 2. C keeps its 4.0, D has
// nothing to carry and E is private.
TEST_F(PrivateDatabases, CarryingForwardLeavesPrivateFamiliesAndKnownRates)
{
    const struct
    {
        // Row B has no price label, which is stored as Null. It must still be carried, although in
        // SQL a bare inequality against Null is not true and would leave it out.
        const char *code, *family, *priceLabel;
        Value current, before;
    } rows[] = {{"SAN", "A", "Prix", Value(), 12.0},
                {"ZZZ", "B", nullptr, Value(), 12.0},
                {"SAN", "C", "Prix", 4.0, 12.0},
                {"SAN", "D", "Prix", Value(), Value()},
                {"@X1", "E", "PRIVATE DATABASE USE", Value(), 12.0}};
    for (const auto &row : rows)
        m_file.execute(QStringLiteral("INSERT INTO remises (code_fab, fampr, libfamp, CurrentMonth, MonthBefore) VALUES (?, ?, ?, ?, ?)"),
                       {QString::fromUtf8(row.code), QString::fromUtf8(row.family),
                        row.priceLabel ? Value(QString::fromUtf8(row.priceLabel)) : Value(), row.current, row.before});
    EXPECT_EQ(carryDiscountRatesForward(m_workspace, m_file), 2);
    EXPECT_EQ(column(QStringLiteral("SELECT fampr || '=' || coalesce(CAST(CurrentMonth AS TEXT), 'Null') FROM remises ORDER BY fampr")),
              QStringList({QStringLiteral("A=12.0"), QStringLiteral("B=12.0"), QStringLiteral("C=4.0"),
                           QStringLiteral("D=Null"), QStringLiteral("E=Null")}));
}

} // namespace
