#include "text_helpers.h"

#include "scripted_prompts.h"

#include <gtest/gtest.h>

namespace kz {
namespace {

TEST(ColumnLetters, NamesTheColumnsOfTheSheet)
{
    const struct
    {
        int column;
        const char *letters;
    } cases[] = {
        {1, "A"}, {26, "Z"}, {27, "AA"}, {52, "AZ"}, {53, "BA"}, {256, "IV"},
        {0, "@"}, {257, "IW"}, {702, "ZZ"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.column);
        EXPECT_EQ(ColumnLetters(c.column), QString::fromUtf8(c.letters));
    }
}

TEST(ColumnNumber, FindsTheColumnOfItsLetters)
{
    const struct
    {
        const char *text;
        int column;
    } cases[] = {
        {"A", 1}, {" iv ", 256}, {"az", 52}, {"Z", 26}, {"IW", 0}, {"", 0}, {"@", 0}, {"A1", 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ColumnNumber(QString::fromUtf8(c.text)), c.column);
    }
    for (int column = 1; column <= 256; ++column)
        EXPECT_EQ(ColumnNumber(ColumnLetters(column)), column);
}

TEST(TaskIndexDepth, CountsThePairsBeforeTheFirstEmptyLevel)
{
    const struct
    {
        const char *code;
        int depth;
    } cases[] = {
        {"0100000000000000", 1}, {"FF00000000000000", 1}, {"0000000000000000", 0},
        {"0102030405060708", 8}, {"0A0B000C00000000", 2}, {"0100010000000000", 1},
    };
    ScopedScriptedPrompts prompts;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(TaskIndexDepth(QString::fromUtf8(c.code)), c.depth);
    }
    EXPECT_TRUE(prompts->calls().isEmpty());
}

TEST(TaskIndexDepth, ReportsACodeOfTheWrongLength)
{
    ScopedScriptedPrompts prompts;
    EXPECT_EQ(TaskIndexDepth(QStringLiteral("010000000000000")), 0);
    EXPECT_EQ(prompts->messageTexts(),
              (QStringList{QStringLiteral("Wrong index length WARNING"),
                           QStringLiteral("010000000000000")}));
}

TEST(QuotesToApostrophes, TurnsEveryDoubleQuote)
{
    EXPECT_EQ(QuotesToApostrophes(QStringLiteral("Porte \"2 vantaux\" 90\"")),
              QStringLiteral("Porte '2 vantaux' 90'"));
    QVariant value(QStringLiteral("a\"b"));
    EXPECT_EQ(QuotesToApostrophesVar(value), QStringLiteral("a'b"));
    EXPECT_EQ(value.toString(), QStringLiteral("a'b"));
    QVariant empty;
    EXPECT_EQ(QuotesToApostrophesVar(empty), QString());
    EXPECT_TRUE(empty.isNull());
}

TEST(OemToAnsiText, TurnsDosAccentsIntoWindowsLetters)
{
    // "Référence ça" as code page 850 bytes read one character per byte.
    const QString dos = QString::fromLatin1("R\x82" "f\x82" "rence \x87\x85 \x81\xE1");
    EXPECT_EQ(OemToAnsiText(dos), QString::fromLatin1("R\xE9" "f\xE9" "rence \xE7\xE0 \x81\xE1"));
    EXPECT_EQ(OemToAnsiText(QString::fromLatin1("\xDD\xC7\x80")), QString::fromLatin1("\xEC\xC3\xC7"));
}

TEST(RandomMultipleOf13, StaysInRangeAndDividesBy13)
{
    for (int i = 0; i < 200; ++i) {
        const qint32 value = RandomMultipleOf13();
        EXPECT_EQ(value % 13, 0);
        EXPECT_GE(value, 13);
        EXPECT_LE(value, 2147483646);
    }
}

TEST(CapitaliseWords, UpperCasesTheFirstLetterOfEachWordAndLowersTheRest)
{
    const struct { const char *text, *shown; } cases[] = {
        {"PARPAING 2 [murs]", "Parpaing 2 [Murs]"},
        {"béton à 150 KG,coulé", "Béton À 150 Kg,Coulé"},
        {"12345,678|ligne 3", "12345,678|Ligne 3"},
        {"chainage d'angle, l’enduit", "Chainage D'angle, L’enduit"},
        {"", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(CapitaliseWords(QString::fromUtf8(c.text)), QString::fromUtf8(c.shown));
    }
}

} // namespace
} // namespace kz
