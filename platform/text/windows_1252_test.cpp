#include "windows_1252.h"

#include <gtest/gtest.h>

namespace kz::text {
namespace {

// Every byte reads as one character and that character goes back as the same
// byte: Latin-1 below 0x80 and from 0xA0, the code page's own letters and
// signs between, the five undefined bytes as U+0081 and the like.
TEST(Windows1252, EveryByteReadsAsOneCharacterThatGoesBackAsTheSameByte)
{
    const struct
    {
        unsigned char byte;
        char16_t character;
    } cases[] = {
        {0x41, u'A'},    {0x80, u'€'},    {0x81, 0x0081},  {0x85, u'…'},    {0x8C, u'Œ'},
        {0x92, u'’'},    {0x96, u'–'},    {0x9C, u'œ'},    {0x9F, u'Ÿ'},    {0xA0, 0x00A0},
        {0xC9, u'É'},    {0xE9, u'é'},    {0xFF, u'ÿ'},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(int(c.byte));
        const char byte = char(c.byte);
        EXPECT_EQ(fromWindows1252(QByteArrayView(&byte, 1)), QString(QChar(c.character)));
        ASSERT_TRUE(windows1252Byte(QChar(c.character)).has_value());
        EXPECT_EQ(uchar(*windows1252Byte(QChar(c.character))), c.byte);
    }
    for (int b = 0; b < 256; ++b) {
        const char byte = char(b);
        const QString read = fromWindows1252(QByteArrayView(&byte, 1));
        ASSERT_EQ(read.size(), 1);
        EXPECT_EQ(windows1252Byte(read.front()), byte) << b;
    }
    for (const char16_t lacking : {u'Ł', u'Ğ', u'李', char16_t(0x0080), char16_t(0x009C)})
        EXPECT_FALSE(windows1252Byte(QChar(lacking)).has_value()) << int(lacking);
}

} // namespace
} // namespace kz::text
