// The suite's collation, as the databases and the sheet engine both order texts.

#include "collation.h"

#include <gtest/gtest.h>

using namespace kz::text;

TEST(Collation, CaseAndAccentsFoldAsTheEngineDid)
{
    const struct { const char *a, *b; int sign; } cases[] = {
        {"élément", "ÉLÉMENT", 0}, {"Abc", "aBC", 0}, {"e", "é", -1}, {"é", "f", -1},
        {"élan", "elbe", -1},      {"cote", "côte", -1}, {"œuvre", "OEUVRE", 0}, {"", "a", -1},
        {"a", "a ", -1},           {"Zèbre", "zebre", 1},   {"Béton", "Bois", -1}, {"Bas", "Béton", -1},
        {"straße", "STRASSE", 0}, {"Été", "ete", 1},
        // A common ASCII prefix, then letters that fold or expand.
        {"Tube cuivre é", "TUBE CUIVRE E", 1}, {"cœur", "COEUR", 0}, {"aeb", "aæ", 1}, {"Tube 12", "tube 2", -1},
        {"Mur béton", "mur beton armé", -1},
        // One text ends within the ASCII prefix: equal, or the longer one after, accents or not.
        {"0A01FF0000000000", "0a01ff0000000000", 0}, {"abc", "ABCé", -1}, {"ABCé", "abc", 1}, {"abc", "abcd", -1},
        // Past eight equal bytes: a difference, an accent, a case, an end.
        {"0102030405060708", "0102030405060709", -1}, {"Mur en béton", "Mur en beton", 1},
        {"Mur en Béton", "mur en béton armé", -1}, {"Enduit plâtre", "ENDUIT PLATRE", 1}, {"Enduit de", "Enduit d", 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.a) + " / " + c.b);
        const int result = compareText(QString::fromUtf8(c.a), QString::fromUtf8(c.b));
        EXPECT_EQ((result > 0) - (result < 0), c.sign);
    }
}

// The UTF-8 comparison SQLite calls gives the same order as the UTF-16 one.
TEST(Collation, Utf8AndUtf16Agree)
{
    const char *texts[] = {"élément", "ELEMENT", "élan", "Béton", "bois", "œuvre", "oeuvres", "Zèbre", "", "a b",
                           "Tube cuivre é", "TUBE CUIVRE E", "cœur", "COEUR", "aeb", "aæ", "abc", "ABCé", "0a01FF", "0102030405060708", "0102030405060709", "Mur en béton", "Mur en Béton", "Enduit plâtre", "ENDUIT PLATRE", "Enduit de"};
    for (const char *a : texts)
        for (const char *b : texts) {
            SCOPED_TRACE(std::string(a) + " / " + b);
            const int utf16 = compareText(QString::fromUtf8(a), QString::fromUtf8(b));
            const int utf8 = compareUtf8Text(a, int(strlen(a)), b, int(strlen(b)));
            EXPECT_EQ((utf16 > 0) - (utf16 < 0), (utf8 > 0) - (utf8 < 0));
        }
}

// Two texts share a key exactly when they compare equal, whatever their
// letters: ASCII, accents, ligatures, letters that fold to ASCII ones (the
// Kelvin sign), characters outside the first plane.
TEST(Collation, KeysAreEqualExactlyForEqualTexts)
{
    const QString texts[] = {
        QStringLiteral(""), QStringLiteral("a"), QStringLiteral("A"), QStringLiteral("a "), QStringLiteral("k"),
        QString(QChar(0x212A)), QStringLiteral("élément"), QStringLiteral("ÉLÉMENT"), QStringLiteral("element"),
        QStringLiteral("élan"), QStringLiteral("elan"), QStringLiteral("œuvre"), QStringLiteral("OEUVRE"),
        QStringLiteral("oeuvre"), QStringLiteral("straße"), QStringLiteral("STRASSE"), QStringLiteral("cœur"),
        QStringLiteral("COEUR"), QStringLiteral("0A01FF0000000000"), QStringLiteral("0a01ff0000000000"),
        QStringLiteral("0a01ff0000000001"), QStringLiteral("Été"), QStringLiteral("ete"),
        QString::fromUtf8("\xF0\x9F\x98\x80"), QString::fromUtf8("\xF0\x9F\x98\x81"), QString(QChar(0xFFFF)),
        QString(QChar(0xFFFF)) + QStringLiteral("a"), QStringLiteral("Aé"), QStringLiteral("aÉ"),
    };
    for (const QString &a : texts)
        for (const QString &b : texts) {
            SCOPED_TRACE((a + QStringLiteral(" / ") + b).toStdString());
            EXPECT_EQ(collationKey(a) == collationKey(b), compareText(a, b) == 0);
        }
    EXPECT_EQ(collationKey(u"0A01ff"), QStringLiteral("0a01ff"));
}
