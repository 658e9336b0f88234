/*
 * Checks loading and saving of an estimate's options through a real estimate database on disk.
 * Most tests follow one path: change rows in the file, load it into freshly reset holders, then
 * compare the held values with the expected ones. Plain numbers and texts are looked up by label
 * in `m_options`, while coefficients, level fonts and environment variables arrive in `m_slot`.
 * Loading itself changes the file, since it marks it as open and may upgrade its tables, so
 * several tests open the database again afterwards to look at what was left there.
 */
#include "estimate_options.h"

#include "documents_test_support.h"
#include "common/estimatefile/option_rows.h"
#include "common/secrets.h"

#include "estimating/estimate/window_registry.h"

#include <gtest/gtest.h>

namespace kz {
namespace {

// Gives each test its own estimate file and one pair of holders. GoogleTest builds a new fixture
// object per test, so rows changed by one test do not come from the held state of another.
class EstimateOptionsTest : public ::testing::Test
{
protected:
    EstimateOptionsTest() : m_path(m_bed.user() + QStringLiteral("Options.DEV"))
    {
        DocumentsTestBed::makeEstimate(m_path);
    }

    db::Database open() { return db::Workspace::defaultWorkspace().openDatabase(m_path); }

    // Finds or adds one row per label and leaves all other rows as they were, so a test states
    // only the options it cares about. The handle is closed before returning because the next step
    // is normally `load()`, which opens the same path again.
    void setRows(const QList<QPair<QString, double>> &numbers, const QList<QPair<QString, QString>> &texts = {})
    {
        db::Database database = open();
        for (const auto &[label, value] : numbers)
            writeNumberOption(database, label, value);
        for (const auto &[label, value] : texts)
            writeTextOption(database, label, value);
        database.close();
    }

    // Both holders are reset first, so a value seen afterwards was produced by this load and not
    // kept from an earlier one. A missing row leaves the held value alone, which would otherwise
    // hide a failed read. The ASSERT ends only this helper on failure; the calling test still runs
    // on.
    void load()
    {
        m_options = EstimateOptions();
        m_slot = HeldOptions();
        ASSERT_TRUE(LoadEstimateOptions(m_path, m_options, m_slot.targets()));
    }

    // The order of declaration matters: `m_path` is built from `m_bed.user()`, and members are
    // initialised in declaration order, so the bed must stay above the path.
    DocumentsTestBed m_bed;
    QString m_path;
    EstimateOptions m_options;
    HeldOptions m_slot;
};

TEST_F(EstimateOptionsTest, LoadingMarksTheFileAsAnOpenWorkingCopy)
{
    db::Database before = open();
    // A missing row would read as 0 too. The -1 after loading settles it, because loading sets the
    // flag only when the row exists.
    EXPECT_EQ(ReadOptionValue(before, QStringLiteral("Error_In_File")), 0);
    before.close();
    load();
    db::Database after = open();
    EXPECT_EQ(ReadOptionValue(after, QStringLiteral("Error_In_File")), -1);
}

TEST_F(EstimateOptionsTest, OptionsWrittenReadBackEqual)
{
    load();
    m_options.numbers.insert(QStringLiteral("Envir_Mode"), 3);
    m_options.numbers.insert(QStringLiteral("TVA_Double"), 19.6);
    m_options.numbers.insert(QStringLiteral("Tra_Gestion_MAB"), 2);
    m_options.texts.insert(QStringLiteral("Name_One_Database"), QStringLiteral("Tarif général"));
    m_options.texts.insert(QStringLiteral("Bookmark07"), QStringLiteral("Gros Œuvre"));
    m_slot.rates.TimeKindCoeff[42] = 1.25;
    m_slot.levelFonts.LevelFontName[3] = QStringLiteral("Times");
    m_slot.variables.EnvVarValues[99] = QStringLiteral("12,5");
    {
        db::Database database = open();
        writeEstimateOptions(database, m_options, m_slot.targets());
    }
    // The copies are taken after the write, not before, because writing corrects the held values
    // and sets "Error_In_File" to -1. They are also separate from the members that `load()` resets
    // next, so they can serve as the expected values.
    const EstimateOptions written = m_options;
    const HeldOptions writtenSlot = m_slot;
    load();
    // The loop runs over the labels held at the save, so it catches a lost or altered option but
    // not an extra label that appears only after reloading.
    for (auto it = written.numbers.begin(); it != written.numbers.end(); ++it)
        EXPECT_EQ(m_options.number(it.key()), it.value()) << it.key().toStdString();
    for (auto it = written.texts.begin(); it != written.texts.end(); ++it)
        EXPECT_EQ(m_options.text(it.key()), it.value()) << it.key().toStdString();
    EXPECT_EQ(m_slot.rates.TimeKindCoeff, writtenSlot.rates.TimeKindCoeff);
    EXPECT_EQ(m_slot.levelFonts.LevelFontName, writtenSlot.levelFonts.LevelFontName);
    EXPECT_EQ(m_slot.variables.EnvVarValues, writtenSlot.variables.EnvVarValues);
    EXPECT_EQ(m_options.number(QStringLiteral("Error_In_File")), -1);
}

// A save writes only the option and layout rows whose values changed.
TEST_F(EstimateOptionsTest, OptionsSavedAgainUnchangedWriteNothingAndAChangeWritesItsRow)
{
    load();
    db::Database database = open();
    writeEstimateOptions(database, m_options, m_slot.targets());
    // The baseline is taken after a first write, which may still change rows, for instance when it
    // corrects a value. Only the second write, with nothing changed in between, must leave the
    // generation where it was.
    const quint64 saved = database.writeGeneration();
    writeEstimateOptions(database, m_options, m_slot.targets());
    EXPECT_EQ(database.writeGeneration(), saved);

    // One change for each kind of storage: a number, a text, and a font name held in the subsystem
    // state. The generation only proves that something was written; the reload below proves that
    // all three arrived.
    m_options.numbers.insert(QStringLiteral("TVA_Double"), 5.5);
    m_options.texts.insert(QStringLiteral("Bookmark07"), QStringLiteral("Charpente"));
    m_slot.levelFonts.LevelFontName[2] = QStringLiteral("Courier");
    writeEstimateOptions(database, m_options, m_slot.targets());
    EXPECT_GT(database.writeGeneration(), saved);
    database.close();
    load();
    EXPECT_EQ(m_options.number(QStringLiteral("TVA_Double")), 5.5);
    EXPECT_EQ(m_options.text(QStringLiteral("Bookmark07")), QStringLiteral("Charpente"));
    EXPECT_EQ(m_slot.levelFonts.LevelFontName[2], QStringLiteral("Courier"));
}

// One writer adds a new label once, then finds it again for the next value.
TEST_F(EstimateOptionsTest, OneWriterKeepsOneRowPerLabel)
{
    db::Database database = open();
    {
        OptionRowWriter writer(database);
        writer.writeNumber(QStringLiteral("Kz_Added"), 1);
        writer.writeText(QStringLiteral("Kz_AddedText"), QStringLiteral("un"));
        writer.writeNumber(QStringLiteral("Kz_Added"), 2);
        writer.writeText(QStringLiteral("Kz_AddedText"), QStringLiteral("deux"));
    }
    // Collects every matching row instead of the first, so a duplicate shows as a longer list. If
    // the second write of "Kz_Added" had added a row, the result would hold both "1" and "2" and
    // the comparison would fail.
    const auto rows = [&database](const QString &sql, const QString &label) {
        QStringList values;
        database.readRows(sql, {label}, [&values](const db::RowValues &row) { values << row.value(0).toString(); });
        return values;
    };
    EXPECT_EQ(rows(QStringLiteral("SELECT OptionValue FROM OptionsTable WHERE OptionLabel = ?"),
                   QStringLiteral("Kz_Added")),
              QStringList{QStringLiteral("2")});
    EXPECT_EQ(rows(QStringLiteral("SELECT OptionTextValue FROM OptionsTextTable WHERE OptionTextLabel = ?"),
                   QStringLiteral("Kz_AddedText")),
              QStringList{QStringLiteral("deux")});
}

TEST_F(EstimateOptionsTest, OutOfRangeValuesAreCorrectedOnLoading)
{
    // Several labels come in pairs around a limit: 110 is kept and 111 becomes 0, 7 is kept and 8
    // becomes 0. The replacement depends on the label and is not always 0: "Shared_AlignThePrices"
    // falls to 2 and "NOMGroupTheRows" to 1.
    const struct { const char *label; double stored; double loaded; } cases[] = {
        {"Tra_Gestion_MAB", 2, 2},   {"Tra_Gestion_MAB", 5, 0},  {"Write_The_PVs", 3, 0},
        {"Write_The_PVs", 1, 1},     {"Free_Bottom_Lines", 111, 0}, {"Free_Bottom_Lines", 110, 110},
        {"Shared_NbDecQty", 8, 0},   {"Shared_NbDecQty", 7, 7},   {"Shared_NbDecQty", 5, 5},
        {"Shared_AlignThePrices", 0, 2}, {"NOMGroupTheRows", -3, 1},
        {"Arrondi_Word", 0, 1},      {"FCATBCompensated", 5, -1}, {"TheDefaultCurrency", 100, 0},
        {"Forced_Cells_Color", 0, 65535},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        setRows({{QString::fromLatin1(c.label), c.stored}});
        load();
        EXPECT_EQ(m_options.number(QString::fromLatin1(c.label)), c.loaded);
    }
}

TEST_F(EstimateOptionsTest, LevelSizesOutsideFourToTwentyFourBecomeEight)
{
    // The digit that ends the label is the index in `LevelFontSize`. Size 30 is replaced by 8,
    // while 4, the lowest allowed size, stays.
    setRows({{QStringLiteral("Shared_SizeLevel_3"), 30}, {QStringLiteral("Shared_SizeLevel_4"), 4}});
    load();
    EXPECT_EQ(m_slot.levelFonts.LevelFontSize[3], 8);
    EXPECT_EQ(m_slot.levelFonts.LevelFontSize[4], 4);
}

TEST_F(EstimateOptionsTest, WithoutTheRoundedMinuteBitMinuteQuantitiesKeepSixDecimals)
{
    // "Envir_Word" at 0 has no bit set, so the stored 2 and 4 are both overridden, to 6 and 0.
    setRows({{QStringLiteral("Envir_Word"), 0}, {QStringLiteral("Shared_RQtyInMin"), 2},
             {QStringLiteral("Shared_Rounded_Minute"), 4}});
    load();
    EXPECT_EQ(m_options.number(QStringLiteral("Shared_RQtyInMin")), 6);
    EXPECT_EQ(m_options.number(QStringLiteral("Shared_Rounded_Minute")), 0);
}

TEST_F(EstimateOptionsTest, EqualForcedAndUnforcedColoursAreToldApart)
{
    // When both colours are equal, the forced one moves. Above 0x444444 it loses that amount, so
    // 0x888888 gives 0x444444. At 0x444444 or below, subtracting would give zero or a negative
    // number, and 0x444444 itself is used, as for 0x100000.
    const struct { double colour; double forced; } cases[] = {
        {0x888888, 0x444444}, {0x500000, 0x500000 - 0x444444}, {0x444444, 0x444444}, {0x100000, 0x444444},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.colour);
        setRows({{QStringLiteral("Forced_Cells_Color"), c.colour}, {QStringLiteral("UnForced_Cells_Color"), c.colour}});
        load();
        EXPECT_EQ(m_options.number(QStringLiteral("Forced_Cells_Color")), c.forced);
    }
}

TEST_F(EstimateOptionsTest, CurrencyCodeAndWords)
{
    // Codes are normalised before the words are chosen: the euro sign becomes "EUR", "ffr" becomes
    // "FRF" and "usd" is put in capitals. Only the euro case has currency words of its own here;
    // the other two repeat the code as singular and plural.
    const struct { const char *code; const char *loaded; const char *words[4]; } cases[] = {
        {"€", "EUR", {"euro", "euros", "cent", "cents"}},
        {"ffr", "FRF", {"FRF", "FRF", "centime", "centimes"}},
        {"usd", "USD", {"USD", "USD", "centime", "centimes"}},
    };
    const QString wordLabels[] = {QStringLiteral("Double_Cur"), QStringLiteral("Multiple_Cur"),
                                  QStringLiteral("Double_Cent"), QStringLiteral("Multiple_Cent")};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.code);
        setRows({}, {{QStringLiteral("MasterMoneyIn"), QString::fromUtf8(c.code)}, {wordLabels[0], {}},
                     {wordLabels[1], {}}, {wordLabels[2], {}}, {wordLabels[3], {}}});
        load();
        EXPECT_EQ(m_options.text(QStringLiteral("MasterMoneyIn")), QString::fromUtf8(c.loaded));
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(m_options.text(wordLabels[i]), QString::fromUtf8(c.words[i]));
    }
}

TEST_F(EstimateOptionsTest, AnEstimateWithoutOptionRowsTakesTheNamedDefaults)
{
    {
        db::Database database = open();
        database.execute(QStringLiteral("DELETE FROM OptionsTable"));
        database.execute(QStringLiteral("DELETE FROM OptionsTextTable"));
    }
    load();
    // A missing row and an out-of-range value are handled separately: here the missing row gives
    // 2, whereas a stored 3 is corrected to 0.
    EXPECT_EQ(m_options.number(QStringLiteral("Write_The_PVs")), 2);
    EXPECT_EQ(m_options.number(QStringLiteral("Not_PrecisionDisplayed")), 0);
    EXPECT_EQ(m_options.number(QStringLiteral("SheetTwoToFreeze")), 1);
    EXPECT_EQ(m_options.text(QStringLiteral("ColLockOneToForty")), QStringLiteral(" XX XXXXX XXXXX  XXXX         X  X XXXXX"));
    EXPECT_EQ(m_options.text(QStringLiteral("ColLockEightyOneToEnd")).trimmed(), QString(15, QLatin1Char('X')));
    EXPECT_EQ(m_options.text(QStringLiteral("LockEnvironString")), QString(50, QLatin1Char('X')));
    EXPECT_EQ(m_options.text(QStringLiteral("Tab1Plural")), QStringLiteral("<7704>"));
    EXPECT_TRUE(m_options.minuteLayoutMissing);
    EXPECT_TRUE(m_options.nomenclatureLayoutMissing);
    EXPECT_EQ(m_slot.levelFonts.LevelFontName[0], QStringLiteral("Arial"));
}

TEST_F(EstimateOptionsTest, AnotherLanguageIsToldOnce)
{
    const struct { const char *saved; bool told; } cases[] = {{"Français", false}, {"French", false}, {"Deutsch", true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.saved);
        // The prompts gather in a bed shared by all turns of the loop, so one left from an earlier
        // language would count for the next.
        m_bed.prompts().clear();
        setRows({}, {{QStringLiteral("Last_Language_Used"), QString::fromUtf8(c.saved)}});
        load();
        EXPECT_EQ(m_bed.shown(1339), c.told);
        EXPECT_EQ(m_options.MustChangeTheLang, c.told ? -1 : 0);
    }
}

TEST_F(EstimateOptionsTest, AFileThatIsNotADatabaseIsReported)
{
    DocumentsTestBed::writeContent(m_bed.user() + QStringLiteral("Broken.DEV"), "not a database at all");
    // Calls the loader directly because `load()` reads `m_path` and asserts success, while this
    // case needs another file and expects false.
    EXPECT_FALSE(LoadEstimateOptions(m_bed.user() + QStringLiteral("Broken.DEV"), m_options, m_slot.targets()));
    EXPECT_TRUE(m_bed.shown(4857));
}

TEST_F(EstimateOptionsTest, AnOlderEstimateIsUpgradedWhileLoading)
{
    {
        // Takes the estimate back to an older shape by dropping the version table and two task
        // fields. The upgrade must restore both fields in order, which is why "TheAlternateQty5"
        // is expected last.
        db::Database database = open();
        database.deleteTable(QStringLiteral("ManagementVersionTable"));
        database.deleteField(QStringLiteral("WordProc"), QStringLiteral("TheAlternateQty5"));
        database.deleteField(QStringLiteral("WordProc"), QStringLiteral("TheAlternateQty4"));
    }
    load();
    EXPECT_TRUE(m_options.upgradedWhileLoading);
    db::Database database = open();
    EXPECT_TRUE(database.hasTable(QStringLiteral("ManagementVersionTable")));
    const db::TableDef tasks = database.tableDef(QStringLiteral("WordProc"));
    // An ASSERT, so that `last()` is never reached on an empty field list.
    ASSERT_EQ(tasks.fields.size(), 247);
    EXPECT_EQ(tasks.fields.last().name, QStringLiteral("TheAlternateQty5"));
}

TEST_F(EstimateOptionsTest, ASurplusTaskFieldIsRemoved)
{
    {
        db::Database database = open();
        // The extra field must go again, bringing the table to the same 247 fields an older
        // estimate is raised to.
        database.appendField(QStringLiteral("WordProc"), db::numberField(QStringLiteral("Surplus"), db::FieldType::Long));
    }
    load();
    EXPECT_TRUE(m_options.upgradedWhileLoading);
    db::Database database = open();
    EXPECT_EQ(database.tableDef(QStringLiteral("WordProc")).fields.size(), 247);
}

// The counterpart of the two upgrade tests: an untouched estimate leaves the flag false, so their
// true comes from the changes they make.
TEST_F(EstimateOptionsTest, ACurrentEstimateNeedsNoUpgrade)
{
    load();
    EXPECT_FALSE(m_options.upgradedWhileLoading);
}

TEST_F(EstimateOptionsTest, APlainPasswordOfAnOlderFileIsSavedAsItsHash)
{
    setRows({}, {{QStringLiteral("EnvironPassword"), QStringLiteral("CHANTIER")},
                 {QStringLiteral("GroupPassword"), QString()}});
    load();
    // Loading keeps the plain text as it is; the conversion belongs to the write.
    EXPECT_EQ(m_options.text(QStringLiteral("EnvironPassword")), QStringLiteral("CHANTIER"));
    {
        db::Database database = open();
        writeEstimateOptions(database, m_options, m_slot.targets());
    }
    // Read without loading again, so it shows that the write replaced the held value too, not just
    // the row. The next load must then return this same hash instead of hashing it once more, and
    // the match below accepts the password in lower case.
    const QString held = m_options.text(QStringLiteral("EnvironPassword"));
    EXPECT_TRUE(isHashedSecret(held));
    load();
    EXPECT_EQ(m_options.text(QStringLiteral("EnvironPassword")), held) << "saved again, the hash stays";
    EXPECT_TRUE(secretMatches(held, QStringLiteral("chantier")));
    EXPECT_EQ(m_options.text(QStringLiteral("GroupPassword")), QString()) << "no password stays none";
}

} // namespace
} // namespace kz
