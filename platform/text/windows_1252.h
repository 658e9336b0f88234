#pragma once
// Windows-1252, the code page of the files of one byte a character that the
// suite and the French spreadsheets of the users write: Latin-1 but for the
// bytes 0x80 to 0x9F, which hold "€", "’", "œ", "Œ", "…" and the like. The
// five bytes the code page leaves undefined read as U+0081 and the like and
// go back as the same bytes.

#include <QByteArrayView>
#include <QChar>
#include <QString>

#include <optional>

namespace kz::text {

// The byte of `c` in Windows-1252, or nothing when the code page lacks it.
std::optional<char> windows1252Byte(QChar c);
// The text of `bytes` written in Windows-1252.
QString fromWindows1252(QByteArrayView bytes);

} // namespace kz::text
