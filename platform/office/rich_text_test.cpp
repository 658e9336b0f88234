/*
 * Tests of readRichText through its two results, the text and one look per character, which must
 * keep the same length. The documents are byte strings in the source, so the control words,
 * escapes and broken ends of each case can be read there. A position in the text picks the look to
 * check.
 */
#include "rich_text.h"

#include <gtest/gtest.h>

namespace kz::office {
namespace {

TEST(RichText, TextLooksAndParagraphsOfADocument)
{
    const RichText rich = readRichText(
        "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\froman Times New Roman;}{\\f1 Arial;}}{\\colortbl;\\red0\\green0\\blue0;}"
        "{\\*\\generator Writer;}\\pard\\qc\\f0\\fs24\\b Mur\\b0  de cl\\'f4ture\\par\n"
        "\\pard\\qj\\f1\\fs20\\i\\ul 5\\'80 le m\\u178?\\ulnone\\i0\\strike  barr\\'e9\\strike0\\par}");
    ASSERT_EQ(rich.text, QStringLiteral("Mur de clôture\n5€ le m² barré\n"));
    ASSERT_EQ(rich.looks.size(), rich.text.size());
    const CharacterLook first = rich.looks.at(0);
    EXPECT_EQ(first.fontName, QStringLiteral("Times New Roman"));
    EXPECT_EQ(first.pointSize, 12);
    EXPECT_TRUE(first.bold);
    EXPECT_EQ(first.alignment, ParagraphAlignment::Centred);
    // Index 4 is the "d" of "de", past the \b0 that ends the bold.
    EXPECT_FALSE(rich.looks.at(4).bold);
    const qsizetype second = rich.text.indexOf(QLatin1Char('5'));
    EXPECT_EQ(rich.looks.at(second).fontName, QStringLiteral("Arial"));
    EXPECT_EQ(rich.looks.at(second).pointSize, 10);
    EXPECT_TRUE(rich.looks.at(second).italic);
    EXPECT_TRUE(rich.looks.at(second).underline);
    EXPECT_EQ(rich.looks.at(second).alignment, ParagraphAlignment::Justified);
    EXPECT_TRUE(rich.looks.at(rich.text.indexOf(QStringLiteral("barr"))).strikeOut);
}

TEST(RichText, ATextThatIsNoDocumentIsPlainText)
{
    const RichText plain = readRichText("Ligne 1\r\nLigne 2");
    EXPECT_EQ(plain.text, QStringLiteral("Ligne 1\nLigne 2"));
    EXPECT_EQ(plain.looks.size(), plain.text.size());
    EXPECT_TRUE(readRichText("").text.isEmpty());
    // A document cut short reads as far as it goes.
    EXPECT_EQ(readRichText("{\\rtf1 d\\'e9but {\\b gras").text, QStringLiteral("début gras"));
}

// A size no font can have (past the largest, none, negative, past what a
// whole number holds) is not taken: the text keeps the size it had.
TEST(RichText, ASizeNoFontCanHaveIsNotTaken)
{
    // In half points, 3276 is exactly kLargestFontSize and is taken, while 3277 would be 1638.5
    // and is not. A refused size leaves the default 10.
    const struct
    {
        const char *size;
        double points;
    } cases[] = {{"\\fs24", 12},           {"\\fs3276", 1638}, {"\\fs3277", 10}, {"\\fs0", 10},
                 {"\\fs-24", 10},          {"\\fs2147483647", 10}, {"\\fs99999999999", 10}};
    for (const auto &c : cases) {
        const RichText rich = readRichText(QByteArray("{\\rtf1 ") + c.size + " texte\\par}");
        ASSERT_EQ(rich.text, QStringLiteral("texte\n")) << c.size;
        EXPECT_EQ(rich.looks.at(0).pointSize, c.points) << c.size;
    }
}

} // namespace
} // namespace kz::office
