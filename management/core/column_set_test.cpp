/*
 * Checks how a register's columns are laid out, loaded and saved, then the program's own tables:
 * settings, list names, colours, password, and the upgrade of the oldest Quotation. The fixture
 * gives each database test a newly created register and a default column set. Most tests bring the
 * register to a given state, with the functions under test or with plain SQL, and then read it
 * back both through the loading functions and directly from the tables. The direct reads matter
 * where a load could hide what was really stored.
 */
#include "management/core/column_set.h"
#include "management/core/register_settings.h"

#include "common/databases/price_databases.h"
#include "common/secrets.h"
#include "common/register/management_register.h"
#include "platform/db/test_support.h"
#include "tests/support/language_file.h"

#include <gtest/gtest.h>

namespace kz::mgt {
namespace {

using db::EngineTest;

// Holds one open register per test, with the default set that the layout and load calls take. The
// tests are parameterised, so each of them runs once for every database engine listed at the end.
class ColumnSetTest : public EngineTest
{
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        // A skip raised in the base class only leaves the base's own SetUp, so it has to be tested
        // here before a register is created.
        if (IsSkipped())
            return;
        // Loaded before the defaults are built, since defaultColumnSet takes its captions from the
        // message table.
        loadLanguageFileForTests();
        setSecretWait([](int) {});
        m_location = path(QStringLiteral("Entreprise.kzc"));
        CreateManagementDatabase(m_location);
        m_register = std::make_unique<reg::ManagementRegister>(m_location);
        // The three names become the captions of entries 11, 12 and 13, in that order.
        m_defaults = defaultColumnSet({QStringLiteral("Type"), QStringLiteral("Chiffreur"), QStringLiteral("Responsable")});
    }
    void TearDown() override
    {
        // The register owns the open database, so it is released before the base class cleans up;
        // as a plain member it would outlive that step.
        m_register.reset();
        EngineTest::TearDown();
    }
    db::Database &base() { return m_register->database(); }
    db::Workspace &workspace() { return m_register->workspace(); }
    // Counts by reading every row. The table name is pasted into the statement, so it must be a
    // plain identifier.
    int rows(const QString &table)
    {
        int n = 0;
        base().readRows(QStringLiteral("SELECT * FROM ") + table, {}, [&n](const db::RowValues &) { ++n; });
        return n;
    }
    // Returns one field of ColNames for every row, in table order, so an index in the result is
    // the row number counted from 0. A null shows as "<null>" to keep it apart from an empty text.
    QStringList column(const char *field)
    {
        QStringList values;
        db::Recordset r = base().openTable(QStringLiteral("ColNames"));
        if (r.recordCount() > 0)
            r.moveFirst();
        for (; !r.eof(); r.moveNext())
            values << (r.value(QString::fromLatin1(field)).isNull() ? QStringLiteral("<null>")
                                                                    : r.value(QString::fromLatin1(field)).toString());
        return values;
    }

    QString m_location;
    std::unique_ptr<reg::ManagementRegister> m_register;
    ColumnSet m_defaults;
};

// Row numbers below count from 0: rows 0 to 89 are the free fields, row 90 the path, rows 91 to
// 104 the standard entries 1 to 14.
TEST_P(ColumnSetTest, ANewRegisterGetsTheFreeFieldsAndTheDefaultColumnsInRowOrder)
{
    const LayoutReport report = layOutRegister(workspace(), base(), m_defaults);
    EXPECT_TRUE(report.createdColNames);
    EXPECT_EQ(report.addedFields.size(), 91);
    EXPECT_TRUE(report.unknownFields.isEmpty());
    const db::TableDef quotation = base().tableDef(QStringLiteral("Quotation"));
    // 17 standard fields and the 91 added ones. This is an assertion because the next lines index
    // into the list.
    ASSERT_EQ(quotation.fields.size(), 108);
    EXPECT_EQ(quotation.fields[17].name, QStringLiteral("FN01"));
    EXPECT_EQ(quotation.fields[107].name, QStringLiteral("FilePath"));
    EXPECT_EQ(base().tableDef(QStringLiteral("ColNames")).fields.size(), 12);
    const QStringList names = column("FieldName");
    ASSERT_EQ(names.size(), 105);
    EXPECT_EQ(names[0], QStringLiteral("FN01"));
    // Row 89 is entry 104, the fifth of the 255-character texts, hence 255 followed by 05.
    EXPECT_EQ(names[89], QStringLiteral("TX25505"));
    EXPECT_EQ(names[90], QStringLiteral("FilePath"));
    EXPECT_EQ(names[91], QStringLiteral("QUO-VirtualNumber"));
    EXPECT_EQ(names[104], QStringLiteral("QUO-EstimatedPrice"));
    const QStringList positions = column("ColPosition"), flags = column("VarFuture"), colours = column("ColFuture");
    // Only the standard columns are shown at first: row 91 is at grid column 1 and row 104 at
    // column 14, while the free fields and the path have position 0.
    for (int row = 0; row < 105; ++row) {
        EXPECT_EQ(positions[row].toInt(), row >= 91 ? row - 90 : 0) << row;
        EXPECT_EQ(flags[row], QStringLiteral("YY")) << row;
        EXPECT_EQ(colours[row].toInt(), kWhite) << row;
    }
    // The main program's record dialog finds the layout.
    EXPECT_TRUE(m_register->hasExtendedColumns());
    // A second laying out finds everything there.
    const LayoutReport again = layOutRegister(workspace(), base(), m_defaults);
    // ColNames now has 12 fields, so it is neither created nor taken for an older layout.
    EXPECT_FALSE(again.createdColNames);
    EXPECT_TRUE(again.addedFields.isEmpty());
}

// The register gets one foreign field and one free field ahead of time, at ordinals 17 and 18.
// Only the foreign one may be reported, and neither may lose its value.
TEST_P(ColumnSetTest, FieldsBeyondTheStandardOnesAreKeptWithTheirDataAndReportedOnce)
{
    base().appendField(QStringLiteral("Quotation"), db::textField(QStringLiteral("Chantier"), 50));
    base().appendField(QStringLiteral("Quotation"), db::numberField(QStringLiteral("FN07"), db::FieldType::Double, 0));
    base().execute(QStringLiteral("INSERT INTO Quotation ([QUO-VirtualNumber], Chantier, FN07) VALUES (?, ?, ?)"),
                   {46000.5, QStringLiteral("Lyon 3e"), 12.5});
    const LayoutReport report = layOutRegister(workspace(), base(), m_defaults);
    EXPECT_EQ(report.unknownFields, QStringList{QStringLiteral("Chantier")});
    EXPECT_EQ(report.addedFields.size(), 90); // FN07 was there
    QString site;
    double fn07 = 0;
    // TX1001 is selected only to show that the missing fields were really added: the statement
    // names it, though its value is not used.
    base().readRows(QStringLiteral("SELECT Chantier, FN07, TX1001 FROM Quotation"), {}, [&](const db::RowValues &row) {
        site = row.value(0).toString();
        fn07 = row.number(1);
    });
    EXPECT_EQ(site, QStringLiteral("Lyon 3e"));
    EXPECT_EQ(fn07, 12.5);
}

// The rows are named F1 to F90 rather than FN01 and so on, which shows that the upgrade matches
// rows by place and not by FieldName.
TEST_P(ColumnSetTest, AnOlderColNamesOfFiveFieldsAndNinetyRowsIsUpgradedKeepingItsTexts)
{
    base().createTable({QStringLiteral("ColNames"),
                        {db::textField(QStringLiteral("FieldName"), 20), db::textField(QStringLiteral("VarName"), 30),
                         db::textField(QStringLiteral("HeadName"), 40), db::textField(QStringLiteral("VarFormat"), 40),
                         db::textField(QStringLiteral("VarSeries"), 255)},
                        {}});
    for (int n = 1; n <= 90; ++n)
        base().execute(QStringLiteral("INSERT INTO ColNames (FieldName, VarName, HeadName, VarFormat, VarSeries) VALUES (?, ?, ?, ?, ?)"),
                       {QStringLiteral("F%1").arg(n), n == 3 ? QStringLiteral("SURFACE") : QString(),
                        QStringLiteral("Libre %1").arg(n), QStringLiteral("0.0"), n == 70 ? QStringLiteral("a;b") : QString()});
    // Seven fields are appended to the five, and 15 rows to the ninety.
    const LayoutReport report = layOutRegister(workspace(), base(), m_defaults);
    EXPECT_TRUE(report.upgradedColNames);
    EXPECT_EQ(base().tableDef(QStringLiteral("ColNames")).fields.size(), 12);
    const QStringList heads = column("HeadName"), vars = column("VarName"), series = column("VarSeries"),
                      positions = column("ColPosition");
    ASSERT_EQ(heads.size(), 105);
    EXPECT_EQ(heads[0], QStringLiteral("Libre 1"));
    EXPECT_EQ(vars[2], QStringLiteral("SURFACE"));
    EXPECT_EQ(series[69], QStringLiteral("a;b"));
    // The old rows are free fields, whose default position is 0, so none of them shows up in the
    // grid after the upgrade.
    for (int row = 0; row < 90; ++row)
        EXPECT_EQ(positions[row].toInt(), 0) << row;
    EXPECT_EQ(positions[91].toInt(), 1);

    // The load succeeds only if the settings it requires are non-null in all 105 rows, so this
    // also proves that the appended fields were filled in the old rows.
    ColumnSet set = m_defaults;
    EXPECT_TRUE(loadColumnSet(workspace(), base(), set, m_defaults));
    EXPECT_EQ(set[15].name, QStringLiteral("Libre 1"));
    // The third row is entry 17, as the first is entry 15.
    EXPECT_EQ(set[17].variableName, QStringLiteral("SURFACE"));
    EXPECT_EQ(set[4].position, 4);
}

// Sets values that differ from the defaults on a number field and the path, so that a load which
// merely kept the defaults would be noticed.
TEST_P(ColumnSetTest, SavedSettingsLoadBackAndTextsAreCutToTheirFields)
{
    layOutRegister(workspace(), base(), m_defaults);
    ColumnSet set = m_defaults;
    // 45 letters and three spaces: the cut to 40 already removes the spaces, leaving 40 letters
    // with nothing to trim.
    set[15].name = QString(45, QLatin1Char('x')) + QStringLiteral("   ");
    set[15].position = 15;
    set[15].width = -1;
    set[15].total = 1;
    set[15].visibleUnderKZ = false;
    // Black is stored and must come back as 0; loading does not turn it into white.
    set[16].color = 0;
    set[105].position = 16;
    saveColumnSet(workspace(), base(), set);

    ColumnSet loaded = m_defaults;
    ASSERT_TRUE(loadColumnSet(workspace(), base(), loaded, m_defaults));
    EXPECT_EQ(loaded[15].name, QString(40, QLatin1Char('x')));
    EXPECT_EQ(loaded[15].position, 15);
    EXPECT_EQ(loaded[15].width, -1);
    EXPECT_EQ(loaded[15].total, 1);
    EXPECT_FALSE(loaded[15].visibleUnderKZ);
    EXPECT_TRUE(loaded[15].visibleUnderMGT);
    EXPECT_EQ(loaded[16].color, 0);
    EXPECT_EQ(loaded[105].position, 16);
    // The stored text itself: N for KZ, which was switched off, and Y for MGT.
    EXPECT_EQ(column("VarFuture")[0], QStringLiteral("NY"));
}

// One null in a single row is enough to bring back the defaults for every entry, not just for the
// damaged one.
TEST_P(ColumnSetTest, ADamagedRowBringsTheDefaultsBackAndFailsTheLoad)
{
    layOutRegister(workspace(), base(), m_defaults);
    ColumnSet set = m_defaults;
    // Entry 4 has a valid but non-default position, and its row is not the one damaged below.
    // Finding 4 again instead of 9 shows that the whole set was reset.
    set[4].position = 9;
    saveColumnSet(workspace(), base(), set);
    // A row whose format was never written.
    base().execute(QStringLiteral("UPDATE ColNames SET VarFormat = NULL WHERE FieldName = ?"), {QStringLiteral("TX1003")});
    ColumnSet loaded = m_defaults;
    EXPECT_FALSE(loadColumnSet(workspace(), base(), loaded, m_defaults));
    EXPECT_EQ(loaded[4].position, 4);
    // The defaults were written back: the next opening loads them.
    ColumnSet next = m_defaults;
    EXPECT_TRUE(loadColumnSet(workspace(), base(), next, m_defaults));
    EXPECT_EQ(next[4].position, 4);
    // TX1003 is entry 67, the third after 64, so this is the format that had been made null.
    EXPECT_EQ(next[67].format, QStringLiteral("@"));
}

TEST_P(ColumnSetTest, AnEmptyVisibilityTextReadsAsShownEverywhere)
{
    layOutRegister(workspace(), base(), m_defaults);
    // FN02 and FN03 are entries 16 and 17. The first gets a text without letters, the second one
    // that hides the column under MGT alone.
    base().execute(QStringLiteral("UPDATE ColNames SET VarFuture = ? WHERE FieldName = ?"), {QString(), QStringLiteral("FN02")});
    base().execute(QStringLiteral("UPDATE ColNames SET VarFuture = ? WHERE FieldName = ?"), {QStringLiteral("YN"), QStringLiteral("FN03")});
    ColumnSet loaded = m_defaults;
    ASSERT_TRUE(loadColumnSet(workspace(), base(), loaded, m_defaults));
    EXPECT_TRUE(loaded[16].visibleUnderKZ && loaded[16].visibleUnderMGT);
    EXPECT_TRUE(loaded[17].visibleUnderKZ);
    EXPECT_FALSE(loaded[17].visibleUnderMGT);
}

// The second call passes another view scale, and the 110 read back shows that it leaves the
// existing settings row as it was.
TEST_P(ColumnSetTest, TheProgramsTablesAreAddedOnceWithTheirDefaults)
{
    layOutRegister(workspace(), base(), m_defaults);
    addProgramTables(workspace(), base(), 110);
    addProgramTables(workspace(), base(), 90);
    EXPECT_EQ(rows(QStringLiteral("SettingsTable")), 1);
    EXPECT_EQ(rows(QStringLiteral("NamingTable")), 6);
    EXPECT_EQ(rows(QStringLiteral("ExtendedDataTable")), 1);
    EXPECT_EQ(readSettings(base()).viewScale, 110);
    // The 108 fields of Quotation, the moment, the name and the number of the statement.
    EXPECT_EQ(base().tableDef(QStringLiteral("TrackFollowTable")).fields.size(), 111);
    const RegisterNames names = readNames(base());
    EXPECT_EQ(names.headerColor, kDefaultHeaderColor);
    EXPECT_EQ(names.fontColor, 0);

    RegisterSettings settings = readSettings(base());
    settings.viewScale = 133;
    // The spaces around the path are there to be trimmed on the way through the table.
    settings.backupDirectory = QStringLiteral("  /sauvegardes  ");
    settings.timeTracking = true;
    saveSettings(workspace(), base(), settings);
    const RegisterSettings read = readSettings(base());
    EXPECT_EQ(read.viewScale, 133);
    EXPECT_EQ(read.backupDirectory, QStringLiteral("/sauvegardes"));
    EXPECT_TRUE(read.timeTracking);
}

// Follows the names through three saves: new values, empty boxes, and a table that has lost rows.
TEST_P(ColumnSetTest, TheListNamesAndColoursAreStoredAndAnEmptyBoxKeepsItsName)
{
    addProgramTables(workspace(), base(), 100);
    RegisterNames names = readNames(base());
    names.plural[0] = QStringLiteral("Chargés d'affaires");
    names.singular[0] = QStringLiteral("  Chargé d'affaires ");
    names.headerColor = 255;
    // The colour 255 has parts 255, 0 and 0, a sum of 255, which counts as dark and gets the white
    // font, 16777215.
    names.fontColor = headerFontColor(255);
    saveNames(workspace(), base(), names);
    RegisterNames read = readNames(base());
    EXPECT_EQ(read.plural[0], QStringLiteral("Chargés d'affaires"));
    EXPECT_EQ(read.singular[0], QStringLiteral("Chargé d'affaires"));
    EXPECT_EQ(read.headerColor, 255);
    EXPECT_EQ(read.fontColor, 16777215);
    // The table started with six rows; saving brings it to seven, and the later saves must not add
    // more.
    EXPECT_EQ(rows(QStringLiteral("NamingTable")), 7);

    // Every box emptied: the names stay, the colours are stored.
    RegisterNames empty;
    empty.headerColor = 8421504;
    // 8421504 has three parts of 128, a sum of 384, so the font turns black.
    empty.fontColor = headerFontColor(8421504);
    saveNames(workspace(), base(), empty);
    read = readNames(base());
    EXPECT_EQ(read.plural[0], QStringLiteral("Chargés d'affaires"));
    EXPECT_EQ(read.singular[2], RegisterNames::defaults().singular[2]);
    EXPECT_EQ(read.headerColor, 8421504);
    EXPECT_EQ(read.fontColor, 0);
    EXPECT_EQ(rows(QStringLiteral("NamingTable")), 7);

    // A table cut to four rows by another tool gets its missing rows.
    base().execute(QStringLiteral("DELETE FROM NamingTable"), {});
    // These rows carry a first name but an empty second one. The save must keep the first, while
    // the empty plural forms read as the defaults.
    for (int i = 0; i < 4; ++i)
        base().execute(QStringLiteral("INSERT INTO NamingTable (Position, NameOne, NameTwo, VarOne, VarTwo) VALUES (0, ?, '', 0, 0)"),
                       {QStringLiteral("Nom %1").arg(i)});
    saveNames(workspace(), base(), empty);
    read = readNames(base());
    EXPECT_EQ(rows(QStringLiteral("NamingTable")), 7);
    EXPECT_EQ(read.singular[0], QStringLiteral("Nom 0"));
    EXPECT_EQ(read.plural[1], RegisterNames::defaults().plural[1]);
    EXPECT_EQ(read.plural[2], RegisterNames::defaults().plural[2]);
    // The deleted rows held the colours too, so this value was written again by the last save.
    EXPECT_EQ(read.headerColor, 8421504);
}

// Needs no register, so it is a plain test that runs once. The first two cases lie on either side
// of the change from white to black, at sums of 382 and 384.
TEST(HeaderColour, TheFontIsBlackOnALightHeaderAndWhiteOnADarkOne)
{
    EXPECT_EQ(headerFontColor(128 | (128 << 8) | (128 << 16)), 0);        // sum 384
    EXPECT_EQ(headerFontColor(127 | (127 << 8) | (128 << 16)), 16777215); // sum 382
    EXPECT_EQ(headerFontColor(kDefaultHeaderColor), 0);
    EXPECT_EQ(headerFontColor(0), 16777215);
}

// Spaces around the password and its case do not count: " secret " is stored and "Secret" is
// accepted.
TEST_P(ColumnSetTest, APasswordIsKeptHashedAndAnOldPlainOneIsAcceptedThenHashed)
{
    addProgramTables(workspace(), base(), 100);
    EXPECT_FALSE(hasPassword(base()));
    storePassword(workspace(), base(), QStringLiteral(" secret "));
    EXPECT_TRUE(hasPassword(base()));
    EXPECT_FALSE(storedPassword(base()).contains(QStringLiteral("SECRET")));
    EXPECT_TRUE(checkPassword(workspace(), base(), QStringLiteral("Secret")));
    EXPECT_FALSE(checkPassword(workspace(), base(), QStringLiteral("autre")));

    // A register of an older release holds its password in plain text.
    base().execute(QStringLiteral("UPDATE ExtendedDataTable SET [EXT-Password] = ?"), {QStringLiteral("  Vieux  ")});
    // A wrong attempt must leave the plain text as it is. The read-back has no surrounding spaces
    // although the row was written with them.
    EXPECT_FALSE(checkPassword(workspace(), base(), QStringLiteral("neuf")));
    EXPECT_EQ(storedPassword(base()), QStringLiteral("Vieux"));
    EXPECT_TRUE(checkPassword(workspace(), base(), QStringLiteral("VIEUX")));
    // The successful check has replaced the stored text, and the password must still be accepted
    // in its new form.
    EXPECT_NE(storedPassword(base()), QStringLiteral("Vieux"));
    EXPECT_TRUE(checkPassword(workspace(), base(), QStringLiteral("vieux")));

    // Storing an empty password removes it.
    storePassword(workspace(), base(), QString());
    EXPECT_FALSE(hasPassword(base()));
}

// One quotation has ordinary versions and the other has only a version numbered above 10000, to
// cover both ways the last amount is filled.
TEST_P(ColumnSetTest, ARegisterOfTheOldestLayoutTakesEachQuotationsLastVersion)
{
    // Quotation as the oldest releases made it: its first 11 fields.
    const db::TableDef full = base().tableDef(QStringLiteral("Quotation"));
    base().deleteTable(QStringLiteral("Quotation"));
    // The first 11 ordinals include the virtual number, 8, and the estimated price, 2, which the
    // inserts below need. The last result, amount and currency lie beyond them, at 13 to 15.
    db::TableDef old{QStringLiteral("Quotation"), full.fields.mid(0, 11), full.indexes};
    base().createTable(old);
    auto quotation = [this](double number, double estimated) {
        base().execute(QStringLiteral("INSERT INTO Quotation ([QUO-VirtualNumber], [QUO-EstimatedPrice]) VALUES (?, ?)"),
                       {number, estimated});
    };
    auto version = [this](double number, int version, double price, int result) {
        base().execute(QStringLiteral("INSERT INTO VersionTable ([VS-VirtualNumber], [VS-VersionNumber], [VS-StdPrice], "
                                      "[VS-WhoQuoteNumber], [VS-WhoManageNumber], [VS-Result], [Vs-Currency]) "
                                      "VALUES (?, ?, ?, ?, ?, ?, ?)"),
                       {number, version, price, 7.0, 8.0, result, QStringLiteral("EUR")});
    };
    quotation(46000.25, 500);
    version(46000.25, 1, 900, 0);
    version(46000.25, 2, 1200, 1);
    quotation(46001.5, 700);
    version(46001.5, 10001, 800, 2); // numbered above 10000 only
    EXPECT_TRUE(upgradeOldestLayout(workspace(), base()));
    // The second call finds the upgrade done and reports that by returning false.
    EXPECT_FALSE(upgradeOldestLayout(workspace(), base()));
    EXPECT_EQ(base().tableDef(QStringLiteral("Quotation")).fields.size(), 17);
    QList<QList<double>> rows;
    base().readRows(QStringLiteral("SELECT [QUO-LastQuoteNumber], [QUO-LastManageNumber], [QUO-LastResult], [QUO-LastAmount] "
                                   "FROM Quotation ORDER BY [QUO-VirtualNumber]"),
                    {}, [&rows](const db::RowValues &row) {
                        rows << QList<double>{row.number(0), row.number(1), row.number(2), row.number(3)};
                    });
    // The first quotation takes version 2, the higher one, with its 1200 and result 1. The second
    // ignores version 10001 and its 800: its numbers and result are 0, and its amount is its own
    // estimated price of 700.
    EXPECT_EQ(rows, (QList<QList<double>>{{7, 8, 1, 1200}, {0, 0, 0, 700}}));
}

// Without this line the parameterised tests above would have no engine to run on.
INSTANTIATE_TEST_SUITE_P(Engines, ColumnSetTest, db::engines(), db::engineName);

} // namespace
} // namespace kz::mgt
