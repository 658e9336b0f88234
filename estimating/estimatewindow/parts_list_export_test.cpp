/*
 * These tests pin the parts-list export and the reading of ".n2" files through their free
 * functions alone, with no window, database or disk file. Settings lines are parsed first; then
 * quantity rounding and manufacturer folding are checked alone, before whole files are compared
 * byte for byte. The expected strings fix column widths and code page, so a change of spacing
 * fails here. The import side is checked separately, from raw bytes to lines and from one line to
 * a part.
 */
#include "parts_list_export.h"

#include "common/text_helpers.h"

#include <gtest/gtest.h>

namespace kz {
namespace {

PartsListSettings settingsOf(const QStringList &lines)
{
    // On a failed parse the expectation is recorded and default settings are returned, so the
    // calling test goes on instead of reading an empty optional.
    const std::optional<PartsListSettings> settings = readPartsListSettings(lines);
    EXPECT_TRUE(settings.has_value());
    return settings.value_or(PartsListSettings{});
}

TEST(PartsListSettings, SectionsFiltersPrefixesAndTheZeroSetting)
{
    // Headings and keys match despite blanks and case, and the line without a semicolon yields no
    // prefix. PickZeroValues stands under the second [FILTERS], after an empty [SETTINGS], and
    // must still be taken.
    const PartsListSettings settings = settingsOf({
        QStringLiteral(" [targetdir] "),
        QStringLiteral("TARGETDIR=/home/elec/echange"),
        QStringLiteral("[PREFIXTOAPPEND]"),
        QStringLiteral("Legrand ; mg"),
        QStringLiteral("sans point-virgule"),
        QStringLiteral("SCHNEIDER;-"),
        QStringLiteral("[FILTERS]"),
        QStringLiteral("Family=Câbles"),
        QStringLiteral("MANUFACTURER= legrand "),
        QStringLiteral("[SETTINGS]"),
        QStringLiteral("[FILTERS]"),
        QStringLiteral("PickZeroValues=yes"),
    });
    EXPECT_EQ(settings.targetFolder, QStringLiteral("/home/elec/echange/"));
    ASSERT_EQ(settings.prefixes.size(), 2);
    EXPECT_EQ(settings.prefixes[0], std::make_pair(QStringLiteral("LEGRAND"), QStringLiteral("MG")));
    EXPECT_EQ(settings.prefixes[1], std::make_pair(QStringLiteral("SCHNEIDER"), QStringLiteral("-")));
    EXPECT_EQ(settings.familyFilter, QStringLiteral("CÂBLES"));
    EXPECT_EQ(settings.manufacturerFilter, QStringLiteral("LEGRAND"));
    EXPECT_TRUE(settings.userFieldFilter.isEmpty());
    EXPECT_TRUE(settings.pickZeroValues);

    EXPECT_FALSE(readPartsListSettings({QStringLiteral("[TARGET]"), QStringLiteral("x")}).has_value());
    // The second line has ten characters, as many as "TARGETDIR=". The folder must stay empty
    // here, without the "/" a real one receives.
    EXPECT_TRUE(settingsOf({QStringLiteral("[TARGETDIR]"), QStringLiteral("0123456789")}).targetFolder.isEmpty());
}

TEST(PartsListQuantity, WholeNumbersHalvesToEvenAndNeverZeroFromAFraction)
{
    // A true 0 stays 0, so it remains distinct from 0.4 and -0.3, which both become 1.
    const std::pair<double, double> cases[] = {{0.4, 1}, {2.5, 2}, {3.5, 4}, {0, 0}, {7, 7}, {12.6, 13}, {-0.3, 1}};
    for (const auto &[quantity, written] : cases)
        EXPECT_EQ(wholePartQuantity(quantity), written) << quantity;
}

TEST(PartsListManufacturer, CapitalsCutAndVowelsFolded)
{
    // The cut falls right after GENERALE: 11 letters, a space and 8 letters make 20.
    EXPECT_EQ(foldedManufacturer(QStringLiteral("Électricité Générale du Sud-Ouest")), QStringLiteral("ELECTRICITE GENERALE"));
    // Ç and Ù come through capitalised but still marked.
    EXPECT_EQ(foldedManufacturer(QStringLiteral("çàîôüÿù")), QStringLiteral("ÇAIOUYÙ"));
}

TEST(MaterialFile, ByteForByteWithFiltersPrefixesAndRounding)
{
    PartsListSettings settings;
    // Both LEGRAND entries apply in file order, each in front: 12345 becomes MG12345, then
    // XMG12345. With "-" the leading "l" of l12345 goes and no padding follows, so SCHNEIDER comes
    // directly after 12345.
    settings.prefixes = {{QStringLiteral("LEGRAND"), QStringLiteral("MG")},
                         {QStringLiteral("SCHNEIDER"), QStringLiteral("-")},
                         {QStringLiteral("LEGRAND"), QStringLiteral("X")}};
    const QList<Part> parts = {
        {2.5, QStringLiteral("12345"), QStringLiteral("Legrand"), {}, {}},
        {3.5, QStringLiteral("l12345"), QStringLiteral("Schneider"), {}, {}},
        {0.4, QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ"), QStringLiteral("Hager"), {}, {}},
        {0, QStringLiteral("ZERO"), QStringLiteral("Hager"), {}, {}},
        {5, QStringLiteral("   "), QStringLiteral("Hager"), {}, {}},
        {1, QStringLiteral("D1"), QStringLiteral("Dépôt"), {}, {}},
    };
    // Four of six parts remain: ZERO falls out for its quantity, the fifth for its blank
    // reference.
    int written = 0;
    const QByteArray file = materialFile(parts, settings, &written);
    const QByteArray expected = "@QUANTITE  @EQUATION           @MATFOUR\r\n"
                                "2          XMG12345               LEGRAND             \r\n"
                                "4          12345SCHNEIDER           \r\n"
                                "1          ABCDEFGHIJKLMNOPQRSTHAGER               \r\n"
                                "1          D1                  DEPOT               \r\n";
    EXPECT_EQ(file, expected);
    EXPECT_EQ(written, 4);

    // Zero quantities when asked; filters compare the stored texts, blind to case.
    settings.pickZeroValues = true;
    settings.manufacturerFilter = QStringLiteral("HAGER");
    // The blank reference still keeps its part out, and the count starts afresh at 2 instead of
    // adding to the earlier 4.
    EXPECT_EQ(materialFile(parts, settings, &written),
              QByteArray("@QUANTITE  @EQUATION           @MATFOUR\r\n"
                         "1          ABCDEFGHIJKLMNOPQRSTHAGER               \r\n"
                         "0          ZERO                HAGER               \r\n"));
    EXPECT_EQ(written, 2);
}

TEST(MaterialFile, AnAccentedManufacturerIsWrittenInTheOneByteCodePage)
{
    const QList<Part> parts = {{1, QStringLiteral("R"), QStringLiteral("Façade"), {}, {}}};
    const QByteArray file = materialFile(parts, PartsListSettings{});
    // The literal is split because a hex escape takes every hex digit after it, and A, D and E are
    // such digits.
    EXPECT_TRUE(file.contains("FA\xC7" "ADE")) << file.toStdString();
}

TEST(PartsFile, EachLineIsOnePartWithItsDescription)
{
    struct Case
    {
        const char *line;
        double quantity;
        const char *reference, *manufacturer, *description;
    };
    // "HG" has only two characters, so its description stays empty. An empty line gives a zero
    // part.
    const Case cases[] = {
        {"2.5       A9876               Merlin Gerin", 2.5, "A9876", "Merlin Gerin", "MGEA9876"},
        {"3,25      ab12                legrand", 3.25, "ab12", "legrand", "LEGAB12"},
        {"12        X1                  HG", 12, "X1", "HG", ""},
        {"", 0, "", "", ""},
    };
    for (const Case &c : cases) {
        const ImportedPart part = importedPart(QString::fromUtf8(c.line));
        EXPECT_DOUBLE_EQ(part.quantity, c.quantity) << c.line;
        EXPECT_EQ(part.reference, QString::fromUtf8(c.reference)) << c.line;
        EXPECT_EQ(part.manufacturer, QString::fromUtf8(c.manufacturer)) << c.line;
        EXPECT_EQ(part.description, QString::fromUtf8(c.description)) << c.line;
    }
    // The byte E9 alone is "é" in Windows-1252; read as UTF-8 it would be invalid.
    EXPECT_EQ(partsFileLines("1\r\n\r\n2 \xE9\r\n"), (QStringList{"1", "", QStringLiteral("2 é")}));
    // A bare LF also ends a line, and an unterminated last line still counts.
    EXPECT_EQ(partsFileLines("1\n2"), (QStringList{"1", "2"}));
    EXPECT_TRUE(partsFileLines("").isEmpty());
}

} // namespace
} // namespace kz
