#pragma once
// The transport text of the files that a configuration tool's maker
// publishes on its upgrade page: every byte of the file is written as a pair,
// a code letter from "a" to "l" followed by one character. "a" takes the
// character's byte as it is; each of "b" to "l" adds its own offset to it
// (modulo 256). Every other character (line breaks, blanks) is skipped.
// Each position is read in its turn, the character after a code letter too,
// so a writer never follows a code letter by another one.

#include <QByteArray>
#include <QString>

#include <functional>

namespace kz {

// The offset of a code letter ("a" 0, "b" to "l" their own), -1 for any other
// character.
int pageTextOffset(char letter);

// The bytes that `text` stands for.
QByteArray decodePageText(const QByteArray &text);

// The same for a text that comes in pieces: each piece gives the bytes it
// completes (a code letter at the end of a piece takes its character from
// the next one).
class PageTextDecoder
{
public:
    QByteArray feed(const char *data, qsizetype size);

private:
    int m_pending = -1;
};

// Writes the bytes that the text file `source` stands for into `target`
// (deleted first). `advance` is called after every 52nd of the source.
// False when a file could not be read or written.
bool decodePageTextFile(const QString &source, const QString &target, const std::function<void()> &advance = {});

} // namespace kz
