#pragma once
// Column layout files (".PFM"): one whole minute column layout as 1400 text
// lines, one value a line: the ten kind kindSlots (140 lines), the 96
// descriptors (7 lines each), the grid's extension colour, font name and
// size, the kindSlots' reserved values, the pick-list settings and entry flags of
// the free numeric columns (9 lines each) and the entry flags of fields 1 to
// 35. Written in the system's 8-bit code page with CR LF.

#include "minute_column_descriptor.h"

#include <QString>

namespace kz {

// A layout as a file holds it.
struct ColumnLayoutFile
{
    MinuteColumnLayout columns;
    std::array<SummarySlot, 10> kindSlots;
    qint32 extensionColour = 0;
    QString fontName;
    qint16 fontSize = 0;
};

// The path the user chose with its ".PFM" ending; empty when it names no file.
QString ColumnLayoutFilePath(QString chosen);

// Writes `layout` to `path`: into a file beside it first, which then takes
// its place, so that a failed write leaves the former file whole. On failure
// returns false with the error text in `error`.
bool WriteColumnLayoutFile(const QString &path, const ColumnLayoutFile &layout, QString *error = nullptr);

// Reads `path` into `layout`, which keeps what the file does not hold (the
// pick-list settings of fields 0 to 35). Lines 1 to 815 must all be there and
// convert; the later ones are read as far as they go. With `forNomenclature`
// the kind kindSlots are read as empty, and `hadKindColumns` tells whether the
// file had any. False (with `layout` unchanged) when the file cannot be read.
bool ReadColumnLayoutFile(const QString &path, ColumnLayoutFile &layout, bool forNomenclature = false,
                          bool *hadKindColumns = nullptr, QString *error = nullptr);

} // namespace kz
