// The fields of the record's merge: the civility split off the contact, the
// record's "\" as line breaks, the address in three, the version letters,
// the variables in the user's decimals, the totals in figures and words in
// the estimate's currency, and every amount flagged while the prices are out
// of date.

#include "record_merge.h"

#include "common/amount_in_words.h"
#include "tests/support/language_file.h"

#include <QLocale>
#include <gtest/gtest.h>

namespace kz {
namespace {

// Each test changes what it needs in source and reads the results through field, which runs the
// whole merge again at each call, so a change takes effect at once. SetUp gives a record with two
// versions and a result row, amounts in euros and a French locale.
class RecordMergeTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        loadLanguageFileForTests();
        // The expected texts use the decimal comma. The default locale belongs to the whole
        // process, which is why TearDown sets it to C afterwards.
        QLocale::setDefault(QLocale(QLocale::French, QLocale::France));
        source.estimatePath = QStringLiteral("/devis/Ecole.DVZ");
        source.record.exists = true;
        source.record.clientNumber = QStringLiteral(" C0012 ");
        source.record.quotationNumber = QStringLiteral("26-0004");
        source.record.title = QStringLiteral("Toiture\\de l'école");
        source.record.company = QStringLiteral("Dupont SA");
        source.record.contact = QStringLiteral("MADAME Claire Dupont");
        source.record.address = QStringLiteral("12 rue des Lilas\\Bâtiment B | 69003 | Lyon ");
        source.record.state = 2;
        // Two versions with different prices show which one the fields take; the result row added
        // below must not pass for the latest.
        source.record.versions[1].price = QStringLiteral("48 250,00");
        source.record.versions[2].price = QStringLiteral("51 000,00");
        source.record.versions[2].variantTexts[0] = QStringLiteral("Option\\zinc");
        source.record.versions[2].qualityNumber = QStringLiteral("7");
        source.record.versions[kResultVersion].result = 1;
        source.masterMoney = QStringLiteral("EUR");
        // Index 1 stays unnamed between two named variables, so the merge has a gap to skip.
        source.variableNames[0] = QStringLiteral("Surface");
        source.variableValues[0] = QStringLiteral("125.5");
        source.variableNames[2] = QStringLiteral("Pente");
        source.variableValues[2] = QStringLiteral("35");
        // A text other than #N/A lets the amounts through; the figures themselves come from total.
        source.totalText = QStringLiteral("1 000,00");
        source.total = 1000;
        source.vatRate = 20;
        source.languageCode = QStringLiteral("FR");
    }
    void TearDown() override { QLocale::setDefault(QLocale::c()); }
    // A name that was not added gives a marker text, which keeps it apart from a field with an
    // empty value. The comparison is exact, so the case of the names is checked too.
    QString field(const QString &name) const
    {
        for (const auto &[n, value] : recordMergeFields(source))
            if (n == name)
                return value;
        return QStringLiteral("<absent>");
    }

    RecordMergeSource source;
};

} // namespace

TEST_F(RecordMergeTest, RecordFieldsWithLineBreaksAddressAndVersion)
{
    const MergeFields fields = recordMergeFields(source);
    ASSERT_GE(fields.size(), 3u);
    EXPECT_EQ(fields[0], std::pair(QStringLiteral("ENV_NomDeFichier"), QStringLiteral("Ecole.DVZ")));
    EXPECT_EQ(field(QStringLiteral("GES_Num_Client")), QStringLiteral("C0012"));
    EXPECT_EQ(field(QStringLiteral("GES_Libelle_Devis")), QStringLiteral("Toiture\nde l'école"));
    EXPECT_EQ(field(QStringLiteral("GES_Adresse_Client")), QStringLiteral("12 rue des Lilas\nBâtiment B"));
    EXPECT_EQ(field(QStringLiteral("GES_ZipCode_Client")), QStringLiteral("69003"));
    EXPECT_EQ(field(QStringLiteral("GES_Ville_Client")), QStringLiteral("Lyon"));
    // B comes from the record's state, 2, and 0002 on the next line from the number of the last
    // version row: two separate sources that agree here.
    EXPECT_EQ(field(QStringLiteral("GES_Indice_Devis")), QStringLiteral("B"));
    EXPECT_EQ(field(QStringLiteral("GES_Revision_Devis")), QStringLiteral("0002"));
    EXPECT_EQ(field(QStringLiteral("GES_Num_Qualite")), QStringLiteral("0007"));
    EXPECT_EQ(field(QStringLiteral("GES_Prix_Devis")), QStringLiteral("51 000,00"));
    EXPECT_EQ(field(QStringLiteral("GES_Texte_Variante1")), QStringLiteral("Option\nzinc"));
    EXPECT_EQ(field(QStringLiteral("GES_Resultat")), QStringLiteral("1"));
    EXPECT_EQ(field(QStringLiteral("GES_Monnaie")), QStringLiteral("EUR"));
    // Variables in the user's decimals; one without a name gives no field.
    EXPECT_EQ(field(QStringLiteral("Surface")), QStringLiteral("125,5"));
    EXPECT_EQ(field(QStringLiteral("Pente")), QStringLiteral("35"));
    for (const auto &[name, value] : fields)
        EXPECT_FALSE(name.isEmpty());
    // No estimated price was set: the field must be there and empty.
    EXPECT_EQ(field(QStringLiteral("GES_Prix_Estime")), QString());
}

TEST_F(RecordMergeTest, CivilitySplitOffTheContact)
{
    // A known first word is cut off and written with one capital, whatever its case; an unknown
    // one stays in the name and gives the default; a single word gives no civility. The last case
    // has blanks before, between and after the words, and none of them may reach the two fields.
    const struct
    {
        const char *contact, *civility, *name;
    } cases[] = {
        {"MADAME Claire Dupont", "Madame", "Claire Dupont"},
        {"maître Durand", "Maître", "Durand"},
        {"Claire Dupont", "Monsieur", "Claire Dupont"},
        {"Dupont", "", "Dupont"},
        {"  Messieurs   Martin ", "Messieurs", "Martin"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.contact);
        source.record.contact = QString::fromUtf8(c.contact);
        EXPECT_EQ(field(QStringLiteral("GES_Civilite_Contact")), QString::fromUtf8(c.civility));
        EXPECT_EQ(field(QStringLiteral("GES_Nom_Contact")), QString::fromUtf8(c.name));
    }
}

TEST_F(RecordMergeTest, TotalsInFiguresAndWordsByCurrency)
{
    // A code in small letters must match as well; CHF is not a listed currency, so its four words
    // are empty.
    const struct
    {
        const char *currency;
        const char *plural, *singular, *cent, *cents;
    } cases[] = {
        {"EUR", "euros", "euro", "cent", "cents"},
        {"usd", "dollars", "dollar", "cent", "cents"},
        {"MAD", "dirhams", "dirham", "centime", "centimes"},
        {"CHF", "", "", "", ""},
    };
    source.total = 1234.5;
    source.vatRate = 5.5; // 67.8975: to the cent, 67.90
    for (const auto &c : cases) {
        SCOPED_TRACE(c.currency);
        source.masterMoney = QString::fromUtf8(c.currency);
        const auto words = [&](double amount) {
            // The expected wording is made by AmountInWords itself, so these checks cover the
            // amount, the language and the unit words passed to it, not the spelling of the
            // numbers.
            return AmountInWords(amount, QStringLiteral("Français (Standard)"), QString::fromUtf8(c.plural), 0,
                                 QString::fromUtf8(c.singular), QString::fromUtf8(c.cent), QString::fromUtf8(c.cents));
        };
        EXPECT_EQ(field(QStringLiteral("TOT_Prix_HT")), QStringLiteral("1234,50"));
        EXPECT_EQ(field(QStringLiteral("TOT_TVA")), QStringLiteral("67,90"));
        EXPECT_EQ(field(QStringLiteral("TOT_Prix_TTC")), QStringLiteral("1302,40"));
        EXPECT_EQ(field(QStringLiteral("TOT_Prix_HT_Lettres")), words(1234.5));
        EXPECT_EQ(field(QStringLiteral("TOT_Prix_TTC_Lettres")), words(1302.4));
    }
    // The one check of actual wording: 1234.50 in French begins with "mille".
    EXPECT_EQ(field(QStringLiteral("TOT_Prix_HT_Lettres")).left(4), QStringLiteral("mill"));
}

TEST_F(RecordMergeTest, StalePricesFlagEveryAmountAndNothingElse)
{
    // total keeps its 1000 from SetUp, so the flag must come from the text alone.
    source.totalText = QStringLiteral("#N/A");
    for (const char *name : {"TOT_Prix_HT", "TOT_Prix_HT_Lettres", "TOT_TVA", "TOT_TVA_Lettres", "TOT_Prix_TTC", "TOT_Prix_TTC_Lettres"})
        EXPECT_EQ(field(QString::fromLatin1(name)), QStringLiteral("RECALULEZ!")) << name;
    EXPECT_EQ(field(QStringLiteral("GES_Num_Devis")), QStringLiteral("26-0004"));
}

TEST_F(RecordMergeTest, WithoutRecordOrVersionsTheCurrencyStays)
{
    // The currency belongs to the source, not to the record, so it outlives this replacement.
    source.record = EstimateRecord();
    EXPECT_EQ(field(QStringLiteral("GES_Num_Client")), QString());
    EXPECT_EQ(field(QStringLiteral("GES_Prix_Devis")), QString());
    EXPECT_EQ(field(QStringLiteral("GES_Civilite_Contact")), QString());
    EXPECT_EQ(field(QStringLiteral("GES_Monnaie")), QStringLiteral("EUR"));
}

TEST(RecordMergeLetters, VersionLettersOfState)
{
    // The states lie on both sides of each limit: 26 and 27 where the second letter starts, 650
    // and 651 where the letters end. No fixture is needed, since the function reads no messages.
    const struct
    {
        int state;
        const char *letters;
    } cases[] = {{-3, "A"}, {0, "A"}, {1, "A"}, {26, "Z"}, {27, "AA"}, {650, "XZ"}, {651, "CLOTURE"}, {9999, "CLOTURE"}};
    for (const auto &c : cases)
        EXPECT_EQ(versionLettersOfState(c.state), QString::fromLatin1(c.letters)) << c.state;
}

} // namespace kz
