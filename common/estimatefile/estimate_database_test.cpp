/*
 * Checks the databases that the creation routines produce by building them in a temporary
 * directory, opening them through the default workspace and comparing schema, rows and engine
 * errors with values written out here. Expected schemas are lists of text lines, one per field or
 * index, matched against what fieldLines and indexLines give for a table definition, so names,
 * types, sizes, defaults and order are compared together. The estimate tests share a fixture that
 * loads the message texts before a database is created, because some starting rows take their
 * wording from them. The last test covers the management register and needs neither the fixture
 * nor the messages.
 */
#include "common/estimatefile/estimate_database.h"
#include "common/databases/price_databases.h"
#include "common/databases/schema_dump_test_support.h"
#include "common/message_table.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace kz;
using namespace kz::db;
using kz::testing::fieldLines;
using kz::testing::indexLines;
using kz::testing::series;

namespace {

// Order matters as much as content, since other code reads these fields by position: a new field
// belongs at the same place here and in the table definition.
QStringList expectedWordProc()
{
    // Each line reads name, colon, type, then the size for text and "=" with the default if there
    // is one: "WPRLabel:T15" has no default, "WPRQuantity:D=0" defaults to 0.
    QStringList f = {"WPRIndex:T16", "WPRPosOnScreen:I=0", "WPRLabel:T15", "WPRUnit:T10", "WPRQuantity:D=0",
                     "WPRPricePerUnit:D=0", "WPRtotalPrice:D=0", "WPRCoeff:S=0", "WPRByTotal:B=0", "WPRForcedMode:B=0",
                     "WPRForcedPricePerUnit:D=0", "WPRForcedTotalPrice:D=0", "WPRForcedCoeff:S=0", "WPRDataIsWrong:B=0",
                     "WPRPRDataFromMinute:D=0", "WPRIsAMinute:B=0", "WPRSellingPricePerUnit:D=0", "WPRSellingTotalPrice:D=0",
                     "WPRForcedSellingPricePerUnit:D=0", "WPRForcedSellingTotalPrice:D=0", "WPRInternalQuantity:D=0",
                     "WPRThirdLines:T240", "WPRDataMemo:M"};
    // Two runs of 100 fields with two-digit numbers, 00 to 99, all of the first before any of the
    // second: WPRHoursK99 is followed by WPRSupplyK00.
    f << series("WPRHoursK", 0, 99, 2, ":S=0") << series("WPRSupplyK", 0, 99, 2, ":S=0");
    f << "WPRSellingPriceIsWrong:B=0" << "WPRFullPath:T30" << "WPRWholeMinuteIndex:D=0" << "WPRLineInExcel:L=0"
      << "WPRIsAnOption:I=0" << "WPRPVFromMinute:D=0";
    // Text and value alternate (Text01, Value01, Text02, ...), an order that two calls to series
    // would not give.
    for (int n = 1; n <= 5; ++n)
        f << QStringLiteral("WPRBordText0%1:T40").arg(n) << QStringLiteral("WPRBordValue0%1:D=0").arg(n);
    // The total is 23 + 200 + 6 + 10 + 3 + 5 = 247 fields. The five alternate quantities come
    // last, so the buffer test can drop two of them without shifting the fields before them.
    f << "WPRTotalPVFromMinute:D=0" << "WPRPVAfterCoeffs:D=0" << "TheTaskOwner:T40" << series("TheAlternateQty", 1, 5, 1, ":D=0");
    return f;
}

// Thirty-six named fields, then sixty numbered ones, 96 in all. Counting from 0, Reference is
// field 19, and its T50 is the width that BufferDatabaseIsUsable asks for.
QStringList expectedMinute()
{
    // TaskIndex is the one field marked "!". The engine test below shows its effect: an empty
    // string is refused there, while a null is accepted. The coefficients default to 1 rather than
    // 0.
    QStringList f = {"TaskIndex:T16!", "LineNumber:L=0", "Description:T250", "Unit:T10", "Quantity:D=0", "PricePerUnit:D=0",
                     "LocalDouble:I=0", "SupplyKind:I=0", "PriceOff:D=0", "CoeffOnPrice:D=1", "TotalSupply:D=0",
                     "TimePerUnit:D=0", "TimeUnit:T10", "TimeKind:I=0", "CoeffOnTime:D=1", "TotalTime:D=0",
                     "TotalAmountForTime:D=0", "TotalCost:D=0", "Supplier:T20", "Reference:T50", "Familly:T20",
                     "UserDefinedField:T20", "ArticleDate:D=0", "AlterDate:D=0", "DatabaseSource:T40", "FreeField:T10",
                     "KSPForSupply:S=1", "KSPForTime:S=1", "LineSellingPrice:D=0", "IndexForWholeMinute:D=0",
                     "FreeDouble1:D=0", "FreeDouble2:D=0", "EncodingFreeTextField:T10", "EncodingFreeNumField:D=0",
                     "FreeUSERTextField:T250", "DataTextString:M"};
    return f << series("FreeUSERNumField", 1, 60, 2, ":D=0");
}

// One table as the dump helpers describe it. An empty index list is a real expectation: the table
// must then have no index at all.
struct ExpectedTable
{
    const char *name;
    QStringList fields;
    QStringList indexes;
};

// The tables stand in creation order, because the full creation test also compares the list of
// names with what the database reports.
QList<ExpectedTable> expectedEstimate()
{
    // Built ahead of the return because the numbered runs have to be appended in the middle.
    // Prices, dates and times are text here, whereas the register's VersionTable keeps numbers and
    // dates.
    QStringList versions = {"VS-VersionNumber:I=0", "VS-StdPrice:T20"};
    versions << series("VS-PriceVs", 1, 4, 1, ":T20") << series("VS-TextVs", 1, 4, 1, ":T70")
             << "VS-WhoQuoteString:T50" << "VS-VersionDate:T20" << "VS-VersionTime:T20" << "VS-QualityNumber:T20"
             << "VS-Comments:M" << "VS-WhoManageString:T50" << "VS-Result:I=0" << "VS-Currency:T10";
    // Primary and unique are separate marks: ScreenIndex and the Minute index are unique only.
    // LineNumberDouble in CurrencyTable has no default, unlike the line numbers of HoursRates and
    // SupplyKind, so a row that omits it gets a null key.
    return {
        {"WordProc", expectedWordProc(),
         {"MasterIndex(WPRIndex,WPRPosOnScreen) primary unique", "ScreenIndex(WPRPosOnScreen,WPRIndex) unique"}},
        {"Minute", expectedMinute(), {"IndexOnTaskAndLine(TaskIndex,LineNumber) unique"}},
        {"CurrencyTable", {"LineNumberDouble:I", "MoneyDescription:T5", "KMoneyVersusBasis:D=0", "KBasisVersusMoney:D=0"},
         {"CurrencyIndex(LineNumberDouble) primary unique"}},
        {"HoursRates",
         {"LineNumberHoursRates:I=0", "HoursRatesDescription:T50", "HoursRatesValue:D=0", "HoursRatesUnit:T10",
          "HoursRatesMoney:I=0", "UnitPerHour:D=0", "HoursRatesInBasisDouble:D=0"},
         {"HoursRatesIndex(LineNumberHoursRates) primary unique"}},
        {"SupplyKind", {"LineNumberSupplyKind:I=0", "SupplyKindDescription:T50"}, {"SupplyKindIndex(LineNumberSupplyKind) primary unique"}},
        {"OptionsTable", {"OptionLabel:T40", "OptionValue:D=0"}, {"OptionIndex(OptionLabel) primary unique"}},
        {"OptionsTextTable", {"OptionTextLabel:T40", "OptionTextValue:T250"}, {"OptionTextIndex(OptionTextLabel) primary unique"}},
        {"EnvironTable", {"DataString:X", "CurrentSheet:I=0"}, {}},
        {"ManagementQuotationTable",
         {"QUO-ClientNumber:T15", "QUO-QuotationNumber:T25", "QUO-EstimatedPrice:T20", "QUO-BoundDate:T20",
          "QUO-BoundTime:T20", "QUO-DelayedDate:T20", "QUO-DelayedTime:T20", "QUO-ProjectKindString:T50", "QUO-Title:T150",
          "QUO-StoredState:I=0", "QUO-VirtualNumber:D=0", "QUO-Comments:M", "QUO-Currency:T10", "QUO-Database:T250",
          "QUO-Company:T50", "QUO-Contact:T75", "QUO-Address:T250", "QUO-Telephone:T20", "QUO-Telefax:T20",
          "QUO-Email:T40", "QUO-WhoManageString:T50"},
         {}},
        {"ManagementVersionTable", versions, {"ManagementVersionIndex(VS-VersionNumber) primary unique"}},
    };
}

class EstimateDatabaseTest : public ::testing::Test
{
protected:
    // The message table is shared state outside the fixture, so it is emptied before the known
    // texts go in and again in TearDown. These texts come back in the row test: "Ens" as the task
    // unit, "DEVIS" as the top title.
    void SetUp() override
    {
        clearMessageTableForTests();
        setMessageForTests(2411, QStringLiteral("Ens"));
        setMessageForTests(1454, QStringLiteral("Champ"));
        setMessageForTests(1456, QStringLiteral("Champ utilisateur"));
        setMessageForTests(2119, QStringLiteral("DEVIS"));
        // The surrounding spaces are deliberate: the option Last_Language_Used is expected as
        // "Français", so the creation must trim the message.
        setMessageForTests(7002, QStringLiteral(" Français "));
        setMessageForTests(7078, QStringLiteral("FR"));
    }
    void TearDown() override { clearMessageTableForTests(); }
    // Every test gets its own fixture object and so its own directory, which lets several tests
    // use "new.dev" although creation fails on an existing file.
    QString path(const char *name = "new.dev") const { return m_dir.filePath(QString::fromLatin1(name)); }

    QTemporaryDir m_dir;
};

// The table name goes into the SQL unquoted, which suits the plain names used here; a name with a
// hyphen, like the register's field names, would need double quotes.
int countRows(Database &db, const QString &table)
{
    return db.openRecordset(QStringLiteral("SELECT * FROM ") + table, {}, RecordsetType::Snapshot).recordCount();
}

TEST_F(EstimateDatabaseTest, FullCreationWritesEveryTableFieldAndIndex)
{
    CreateEstimateDatabase(path(), true, false, false);
    Database db = Workspace::defaultWorkspace().openDatabase(path());
    const QList<ExpectedTable> expected = expectedEstimate();
    QStringList names;
    for (const ExpectedTable &table : expected)
        names << QString::fromLatin1(table.name);
    EXPECT_EQ(db.tableNames(), names);
    // The trace adds the table's name to any failure inside the loop, which would otherwise show
    // only the differing lines.
    for (const ExpectedTable &table : expected) {
        SCOPED_TRACE(table.name);
        const TableDef def = db.tableDef(QString::fromLatin1(table.name));
        EXPECT_EQ(fieldLines(def), table.fields);
        EXPECT_EQ(indexLines(def), table.indexes);
    }
    // The literal totals guard against the same slip being made in the expected list and in the
    // definition. They also stay above the limits of the buffer check, 246 for WordProc and 96 for
    // Minute.
    EXPECT_EQ(db.tableDef(QStringLiteral("WordProc")).fields.size(), 247);
    EXPECT_EQ(db.tableDef(QStringLiteral("Minute")).fields.size(), 96);
    // Jet 3 format was asked for, hence "3.0"; the variants test passes false and gets "2.0".
    EXPECT_EQ(db.version(), QStringLiteral("3.0"));
}

TEST_F(EstimateDatabaseTest, NewEstimateStartsWithItsRowsAndOptions)
{
    CreateEstimateDatabase(path(), true, false, false);
    Database db = Workspace::defaultWorkspace().openDatabase(path());
    const struct { const char *table; int rows; } counts[] = {
        {"WordProc", 2}, {"Minute", 2}, {"CurrencyTable", 99}, {"HoursRates", 99}, {"SupplyKind", 99},
        {"EnvironTable", 1}, {"OptionsTable", 253}, {"OptionsTextTable", 13}, {"ManagementQuotationTable", 0},
        {"ManagementVersionTable", 0}};
    for (const auto &c : counts)
        EXPECT_EQ(countRows(db, QString::fromLatin1(c.table)), c.rows) << c.table;

    Recordset tasks = db.openTable(QStringLiteral("WordProc"));
    tasks.setIndex(QStringLiteral("MasterIndex"));
    // MasterIndex has two fields but the key gives only the first, so the seek matches on WPRIndex
    // alone. ASSERT stops the test here if no row is found, before values are read from it.
    ASSERT_TRUE(tasks.seek(SeekComparison::Equal, {"0101000000000000"}));
    EXPECT_EQ(tasks.value(u"WPRLabel").toString(), QStringLiteral("A"));
    EXPECT_EQ(tasks.value(u"WPRUnit").toString(), QStringLiteral("Ens"));
    // A true yes/no field reads back as -1, not 1.
    EXPECT_EQ(tasks.value(u"WPRIsAMinute").toInt(), -1);
    // The field's default is 0, so a null shows that the creation writes null explicitly instead
    // of leaving the field out.
    EXPECT_TRUE(tasks.value(u"WPRForcedCoeff").isNull());
    EXPECT_EQ(tasks.value(u"WPRHoursK42").toDouble(), 0.0);
    EXPECT_EQ(tasks.value(u"WPRThirdLines").toString(), QString());
    // Needed beside the line above: a null also converts to an empty QString, so only this check
    // tells a stored empty string from a null.
    EXPECT_FALSE(tasks.value(u"WPRThirdLines").isNull());

    Recordset lines = db.openTable(QStringLiteral("Minute"));
    lines.setIndex(QStringLiteral("IndexOnTaskAndLine"));
    ASSERT_TRUE(lines.seek(SeekComparison::Equal, {"0101000000000000", 1}));
    EXPECT_EQ(lines.value(u"CoeffOnPrice").toDouble(), 1.0);
    EXPECT_EQ(lines.value(u"KSPForTime").toDouble(), 1.0);
    EXPECT_EQ(lines.value(u"Reference").toString(), QString());

    // Only the first of the 99 currency lines is filled, with a rate of 1. The second stands for
    // the unused ones: no description and a rate of 0.
    Recordset currency = db.openRecordset(QStringLiteral("SELECT * FROM CurrencyTable ORDER BY LineNumberDouble"));
    EXPECT_EQ(currency.value(u"MoneyDescription").toString(), QStringLiteral("EUR"));
    EXPECT_EQ(currency.value(u"KBasisVersusMoney").toDouble(), 1.0);
    currency.moveNext();
    EXPECT_TRUE(currency.value(u"MoneyDescription").isNull());
    EXPECT_EQ(currency.value(u"KMoneyVersusBasis").toDouble(), 0.0);

    // A sample of the 253 options. KForTime00 and KForSupply99 probe the first and last number of
    // their runs, and NoGet_Color holds the lowest signed 32-bit value, which must survive storage
    // as a double.
    const struct { const char *label; double value; } options[] = {
        {"Envir_Mode", 0}, {"NotRecalc_Tree", -1}, {"KForTime00", 1}, {"KForSupply99", 1}, {"TVA_Double", 19.6},
        {"Get_Color", 16777215}, {"NoGet_Color", -2147483648.0}, {"VersionIdentifier", 603},
        {"Shared_SizeLevel_7", 8}, {"Write_The_PVs", 2}, {"NewData_Options", 0}};
    Recordset option = db.openTable(QStringLiteral("OptionsTable"));
    option.setIndex(QStringLiteral("OptionIndex"));
    for (const auto &o : options) {
        ASSERT_TRUE(option.seek(SeekComparison::Equal, {QString::fromLatin1(o.label)})) << o.label;
        EXPECT_EQ(option.value(u"OptionValue").toDouble(), o.value) << o.label;
    }
    // Sorting by rowid checks the order in which the rows were inserted, not just their content.
    // The list covers all 13 rows, so adding or moving a text option means changing it too.
    Recordset ordered = db.openRecordset(QStringLiteral("SELECT OptionTextLabel, OptionTextValue FROM OptionsTextTable ORDER BY rowid"));
    const char *texts[][2] = {{"UserField_Short", "Champ"}, {"UserField_Long", "Champ utilisateur"}, {"MasterMoneyIn", "EUR"},
                              {"Double_Cur", "euro"}, {"Multiple_Cur", "euros"}, {"Double_Cent", "cent"},
                              {"Multiple_Cent", "cents"}, {"Name_One_Database", ""}, {"FileName_ForReports", ""},
                              {"DateTime_ForReports", ""}, {"Language_Of_Letters", "Français (Standard)"},
                              {"Shared_Top_Title", "DEVIS"}, {"Last_Language_Used", "Français"}};
    for (const auto &row : texts) {
        EXPECT_EQ(ordered.value(0).toString(), QString::fromLatin1(row[0]));
        // The values need fromUtf8 because of the "ç"; the labels are plain ASCII, for which
        // fromLatin1 is enough.
        EXPECT_EQ(ordered.value(1).toString(), QString::fromUtf8(row[1]));
        ordered.moveNext();
    }
    Recordset environ = db.openTable(QStringLiteral("EnvironTable"));
    // The field defaults to 0, so 2 proves that the creation wrote the value.
    EXPECT_EQ(environ.value(u"CurrentSheet").toInt(), 2);
}

TEST_F(EstimateDatabaseTest, VariantsOfTheCreation)
{
    CreateEstimateDatabase(path("empty.dev"), false, true, false);
    CreateEstimateDatabase(path("buffer.tmp"), true, true, true);
    // The path is two spaces, so a blank path counts as empty. An engine error here would escape
    // and fail the test.
    CreateEstimateDatabase(QStringLiteral("  "), true, false, false); // nothing
    Database empty = Workspace::defaultWorkspace().openDatabase(path("empty.dev"));
    EXPECT_EQ(empty.version(), QStringLiteral("2.0"));
    EXPECT_EQ(countRows(empty, QStringLiteral("OptionsTable")), 0);
    Database buffer = Workspace::defaultWorkspace().openDatabase(path("buffer.tmp"));
    EXPECT_EQ(buffer.tableNames(), QStringList({"WordProc", "Minute", "CurrencyTable"}));
    EXPECT_EQ(countRows(buffer, QStringLiteral("WordProc")), 0);
    // The file exists from the first call of this test, and creation must report that as an Error
    // rather than overwrite it.
    EXPECT_THROW(CreateEstimateDatabase(path("empty.dev"), true, false, false), Error);
}

// Runs statements that must fail and compares the engine's error number, so a refusal for the
// wrong reason fails as well.
TEST_F(EstimateDatabaseTest, TheEngineRefusesWhatTheSchemaForbids)
{
    CreateEstimateDatabase(path(), true, false, false);
    Database db = Workspace::defaultWorkspace().openDatabase(path());
    const struct { const char *sql; Params params; int error; } refused[] = {
        {"INSERT INTO Minute (TaskIndex, LineNumber) VALUES ('', 5)", {}, engine::kZeroLength},
        {"INSERT INTO Minute (TaskIndex, LineNumber) VALUES (?, 1)", {"0101000000000000"}, engine::kDuplicateKey},
        {"INSERT INTO WordProc (WPRIndex, WPRPosOnScreen) VALUES (?, 1)", {"0101000000000000"}, engine::kDuplicateKey},
        {"INSERT INTO OptionsTable (OptionLabel) VALUES ('envir_mode')", {}, engine::kDuplicateKey},
        {"INSERT INTO CurrencyTable (MoneyDescription) VALUES ('USD')", {}, engine::kNullInPrimaryKey},
    };
    for (const auto &r : refused) {
        SCOPED_TRACE(r.sql);
        try {
            db.execute(QString::fromLatin1(r.sql), r.params);
            // Reached only if the statement was accepted; a refusal jumps straight to the catch.
            ADD_FAILURE() << "accepted";
        } catch (const Error &error) {
            EXPECT_EQ(error.number(), r.error);
        }
    }
    // Leaving TaskIndex out is allowed: it has no default, so it stays null, and the index on it
    // is unique but not primary.
    db.execute(QStringLiteral("INSERT INTO Minute (LineNumber) VALUES (7)"));
    EXPECT_TRUE(db.openRecordset(QStringLiteral("SELECT TaskIndex FROM Minute WHERE LineNumber = 7")).value(0).isNull());
}

TEST_F(EstimateDatabaseTest, BufferDatabaseCarriesTheGlossaryImageRows)
{
    CreateBufferDatabase(path("GLBUFFER.TMP"));
    EXPECT_TRUE(BufferDatabaseIsUsable(path("GLBUFFER.TMP")));
    Database buffer = Workspace::defaultWorkspace().openDatabase(path("GLBUFFER.TMP"));
    Recordset lines = buffer.openTable(QStringLiteral("Minute"));
    lines.setIndex(QStringLiteral("IndexOnTaskAndLine"));
    ASSERT_TRUE(lines.seek(SeekComparison::LessOrEqual, {"GLOSSARY-IMAGE-X", 10000}));
    EXPECT_EQ(lines.value(u"LineNumber").toInt(), 100);
    EXPECT_EQ(lines.recordCount(), 100);
    // Two fields have to go: 247 - 1 = 246 would still pass the check, 245 does not.
    buffer.deleteField(QStringLiteral("WordProc"), QStringLiteral("TheAlternateQty5"));
    buffer.deleteField(QStringLiteral("WordProc"), QStringLiteral("TheAlternateQty4"));
    buffer.close();
    EXPECT_FALSE(BufferDatabaseIsUsable(path("GLBUFFER.TMP")));
    // A file that cannot be opened gives false, not an exception, so a caller can treat it like an
    // outdated one.
    EXPECT_FALSE(BufferDatabaseIsUsable(path("missing.tmp")));
}

TEST(ManagementDatabaseTest, RegisterHasSevenEmptyTablesAndDatedDefaults)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("register.kzc"));
    CreateManagementDatabase(file);
    Database db = Workspace::defaultWorkspace().openDatabase(file);
    EXPECT_EQ(db.tableNames(), QStringList({"ExtendedDataTable", "Client", "ProjectKindTable", "WhoQuoteTable",
                                             "WhoManageTable", "Quotation", "VersionTable"}));
    // Date fields carry the creation day as a serial number in their default, so the expected
    // lines have to be put together at run time.
    const QString today = QString::number(dateSerial(QDate::currentDate()));
    EXPECT_EQ(fieldLines(db.tableDef(QStringLiteral("Quotation"))),
              QStringList({"QUO-ClientNumber:T15", "QUO-QuotationNumber:T25", "QUO-EstimatedPrice:D=0",
                           "QUO-BoundDate:A=" + today, "QUO-DelayedDate:A=" + today, "QUO-ProjectKindNumber:D=0",
                           "QUO-Title:T150", "QUO-StoredState:I=0", "QUO-VirtualNumber:D=0", "QUO-Comments:M",
                           "QUO-Currency:T10", "QUO-LastQuoteNumber:D=0", "QUO-LastManageNumber:D=0", "QUO-LastResult:I=0",
                           "QUO-LastAmount:D=0", "QUO-LastCurrency:T10", "QUO-FreeField:T10"}));
    // The last field is spelled "Vs-Currency", unlike its neighbours, and the comparison is
    // case-sensitive, so that spelling has to stay.
    QStringList versions = {"VS-VirtualNumber:D=0", "VS-VersionNumber:I=0", "VS-StdPrice:D=0"};
    versions << series("VS-PriceVs", 1, 4, 1, ":D=0") << series("VS-TextVs", 1, 4, 1, ":T70") << "VS-WhoQuoteNumber:D=0"
             << "VS-VersionDate:A=" + today << "VS-QualityNumber:L=0" << "VS-Comments:M" << "VS-WhoManageNumber:D=0"
             << "VS-Result:I=0" << "Vs-Currency:T10";
    EXPECT_EQ(fieldLines(db.tableDef(QStringLiteral("VersionTable"))), versions);
    EXPECT_EQ(fieldLines(db.tableDef(QStringLiteral("Client"))),
              QStringList({"CLI-Number:T15", "CLI-Company:T50", "CLI-Address:T250", "CLI-ContactName:T75",
                           "CLI-Telephone:T20", "CLI-TeleFax:T20", "CLI-Email:T40"}));
    EXPECT_EQ(fieldLines(db.tableDef(QStringLiteral("WhoQuoteTable"))), QStringList({"WhoQuoteNumber:D=0", "WhoQuoteString:T50"}));
    EXPECT_EQ(db.tableDef(QStringLiteral("ExtendedDataTable")).fields.size(), 14);
    // Index lines of all tables are joined in table order. Seven tables give six lines because
    // ExtendedDataTable has no index.
    QStringList indexes;
    for (const QString &table : db.tableNames())
        indexes << indexLines(db.tableDef(table));
    EXPECT_EQ(indexes, QStringList({"ClientIndex(CLI-Number) primary unique", "ProjectKindIndex(ProjectKindNumber) primary unique",
                                    "WhoQuoteIndex(WhoQuoteNumber) primary unique", "WhoManageIndex(WhoManageNumber) primary unique",
                                    "QuotationIndex(QUO-VirtualNumber) primary unique",
                                    "VersionIndex(VS-VirtualNumber,VS-VersionNumber) unique"}));

    // Rows: dates default to the creation day; the currency answers to either spelling.
    db.execute(QStringLiteral("INSERT INTO Quotation (\"QUO-VirtualNumber\") VALUES (1)"));
    db.execute(QStringLiteral("INSERT INTO VersionTable (\"VS-VirtualNumber\", \"VS-VersionNumber\", \"VS-Currency\") VALUES (1, 1, 'EUR')"));
    db.execute(QStringLiteral("INSERT INTO VersionTable (\"VS-VirtualNumber\", \"VS-VersionNumber\") VALUES (1, 2)"));
    // Repeats the pair (1, 2) just inserted. Versions 1 and 2 of the same quotation were accepted,
    // so uniqueness applies to the two numbers together.
    EXPECT_THROW(db.execute(QStringLiteral("INSERT INTO VersionTable (\"VS-VirtualNumber\", \"VS-VersionNumber\") VALUES (1, 2)")), Error);
    Recordset quotation = db.openTable(QStringLiteral("Quotation"));
    EXPECT_EQ(quotation.value(u"QUO-BoundDate").toString(), today);
    Recordset version = db.openRecordset(QStringLiteral("SELECT * FROM VersionTable ORDER BY \"VS-VersionNumber\""));
    // Sorting by version number puts version 1 first, the one row given a currency.
    EXPECT_EQ(version.value(u"VS-Currency").toString(), QStringLiteral("EUR"));
}

} // namespace
