#pragma once
// Code page 437, the character set of price lists written under DOS. Such a
// file read as Windows text (Windows-1252) brings each of its bytes 0x80 to
// 0xAF as the character that Windows-1252 gives that byte: "é" (byte 0x82)
// arrives as the low single quote. These helpers put the DOS letters back.

#include <QString>

namespace kz::text {

// Turns, in place, every character that Windows-1252 gives one of the bytes
// 0x80 to 0xAF into the letter code page 437 has on that byte, and returns
// the text. Two signs Windows-1252 lacks are written as close letters: the
// peseta sign (0x9E) as "P", the reversed not sign (0xA9) as "_". Every
// other character (ASCII, and the box-drawing and Greek signs from 0xB0 up)
// is left alone; the length never changes.
QString &convertOemLetters(QString &text);

} // namespace kz::text
