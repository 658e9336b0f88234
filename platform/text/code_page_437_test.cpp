#include "code_page_437.h"
#include "windows_1252.h"

#include <gtest/gtest.h>

#include <QSet>

using kz::text::convertOemLetters;
using kz::text::fromWindows1252;

namespace {

// A DOS file's bytes read as Windows text, then turned back.
QString dosText(QByteArrayView bytes)
{
    QString text = fromWindows1252(bytes);
    return convertOemLetters(text);
}

} // namespace

TEST(CodePage437, TheDosLettersComeBack)
{
    struct Case { QByteArray dos; QString expected; };
    const Case cases[] = {
        {"", QString()},
        {"Plain ASCII 0123 ;\"'", QStringLiteral("Plain ASCII 0123 ;\"'")},
        {"\x82\x85\x87", QStringLiteral("éàç")},
        {"Caf\x82 cr\x8Ame br\x96l\x82\x65", QStringLiteral("Café crème brûlée")},
        {"\xA2", QStringLiteral("ó")},
        {"\x9E", QStringLiteral("P")},
        {"\xA9", QStringLiteral("_")},
        {"\x80\x81\x8D\x8F\x90\x9D", QStringLiteral("ÇüìÅÉ¥")},
        // An ANSI pound sign becomes ú: only DOS text is converted.
        {"\xA3", QStringLiteral("ú")},
    };
    for (const Case &c : cases)
        EXPECT_EQ(dosText(c.dos), c.expected) << c.dos.toStdString();
}

TEST(CodePage437, EachOfTheFortyEightBytesGetsItsOwnLetterAndTheRestStay)
{
    QSet<QChar> letters;
    for (int b = 0x80; b <= 0xAF; ++b) {
        const QString letter = dosText(QByteArray(1, char(b)));
        ASSERT_EQ(letter.size(), 1);
        EXPECT_NE(letter, fromWindows1252(QByteArray(1, char(b)))) << b;
        letters.insert(letter.at(0));
    }
    EXPECT_EQ(letters.size(), 48);
    for (int b = 0xB0; b <= 0xFF; ++b)
        EXPECT_EQ(dosText(QByteArray(1, char(b))), fromWindows1252(QByteArray(1, char(b)))) << b;
}
