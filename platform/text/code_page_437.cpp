#include "code_page_437.h"

namespace kz::text {

namespace {

// What Windows-1252 gives the bytes 0x80 to 0xAF (its five undefined bytes
// read as the character of the same code).
constexpr char16_t kAsWindows[48] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160, 0x2039,
    0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178, 0x00A0, 0x00A1, 0x00A2, 0x00A3,
    0x00A4, 0x00A5, 0x00A6, 0x00A7, 0x00A8, 0x00A9, 0x00AA, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x00AF};

// The letters code page 437 has on the same bytes.
constexpr char16_t kDosLetters[48] = {
    u'Ç', u'ü', u'é', u'â', u'ä', u'à', u'å', u'ç', u'ê', u'ë', u'è', u'ï', u'î', u'ì', u'Ä', u'Å',
    u'É', u'æ', u'Æ', u'ô', u'ö', u'ò', u'û', u'ù', u'ÿ', u'Ö', u'Ü', u'¢', u'£', u'¥', u'P', u'ƒ',
    u'á', u'í', u'ó', u'ú', u'ñ', u'Ñ', u'ª', u'º', u'¿', u'_', u'¬', u'½', u'¼', u'¡', u'«', u'»'};

} // namespace

QString &convertOemLetters(QString &text)
{
    for (QChar &c : text) {
        const char16_t u = c.unicode();
        if (u < 0x80)
            continue;
        for (int k = 0; k < 48; ++k) {
            if (kAsWindows[k] == u) {
                c = QChar(kDosLetters[k]);
                break;
            }
        }
    }
    return text;
}

} // namespace kz::text
