#pragma once
// Test support: the maker's side of the upgrade pages' transport text, written
// with the program's own table of code letters (a test that decodes it checks
// both sides agree). Lines of 76 characters, broken between pairs.

#include "common/pricedb/page_text.h"

#include <QByteArray>

namespace kz {

inline QByteArray writePageText(const QByteArray &bytes)
{
    QByteArray text;
    text.reserve(bytes.size() * 2 + bytes.size() / 38 * 2);
    for (const char raw : bytes) {
        const int byte = static_cast<unsigned char>(raw);
        // The first code letter whose character for this byte is one of "!" to "`".
        for (char letter = 'a'; letter <= 'l'; ++letter) {
            const int character = (byte - pageTextOffset(letter) + 256) & 0xff;
            if (character >= 0x21 && character <= 0x60) {
                text.append(letter);
                text.append(char(character));
                break;
            }
        }
        if (text.size() % 78 == 76)
            text.append("\r\n");
    }
    return text;
}

} // namespace kz
