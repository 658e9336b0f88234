#pragma once
// Inputs that spell a zip package out: a zip whose bytes the fuzzer changed
// would only ever fail its checksums, so an input may give the package's
// parts instead, each introduced by a line "@@@ <entry name>" and holding the
// bytes up to the next such line. The targets zip them afresh, checksums
// right, so that mutations reach the readers.

#include "platform/zip/memory_archive.h"

#include <QByteArray>
#include <QList>

namespace kz::fuzz {

inline const QByteArray kPartMark = QByteArrayLiteral("@@@ ");

// The parts `input` spells out, at most `most` of them; none when it does not
// start with a part's line.
inline QList<zip::MemoryEntry> spelledParts(const QByteArray &input, qsizetype most)
{
    QList<zip::MemoryEntry> entries;
    if (!input.startsWith(kPartMark))
        return entries;
    qsizetype at = 0;
    while (at < input.size() && entries.size() < most) {
        const qsizetype nameEnd = input.indexOf('\n', at);
        if (nameEnd < 0)
            break;
        const QByteArray name = input.mid(at + kPartMark.size(), nameEnd - at - kPartMark.size());
        const qsizetype next = input.indexOf("\n" + kPartMark, nameEnd);
        const qsizetype partEnd = next < 0 ? input.size() : next;
        entries.append({QString::fromUtf8(name), input.mid(nameEnd + 1, partEnd - nameEnd - 1)});
        at = next < 0 ? input.size() : next + 1;
    }
    return entries;
}

} // namespace kz::fuzz
