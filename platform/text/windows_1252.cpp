#include "windows_1252.h"

namespace kz::text {

namespace {

// Windows-1252 bytes 0x80 to 0x9F; 0 where the code page has no character.
constexpr char16_t kHighBytes[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

} // namespace

std::optional<char> windows1252Byte(QChar c)
{
    const char16_t u = c.unicode();
    if (u < 0x80 || (u >= 0xA0 && u <= 0xFF) || (u < 0xA0 && !kHighBytes[u - 0x80]))
        return char(u);
    for (int i = 0; i < 32; ++i)
        if (kHighBytes[i] == u)
            return char(0x80 + i);
    return std::nullopt;
}

QString fromWindows1252(QByteArrayView bytes)
{
    // Written in place: appending character after character costs more than
    // the decoding itself on the long fixed-length records of an import.
    QString text(bytes.size(), Qt::Uninitialized);
    char16_t *out = reinterpret_cast<char16_t *>(text.data());
    for (char byte : bytes) {
        const auto b = uchar(byte);
        *out++ = b >= 0x80 && b < 0xA0 && kHighBytes[b - 0x80] ? kHighBytes[b - 0x80] : char16_t(b);
    }
    return text;
}

} // namespace kz::text
