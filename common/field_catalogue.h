#pragma once
// The catalogue of the fields of a minute line (a row of the `Minute` table):
// for each of the 96 fields, in the table's own order, its name, its display
// caption and the defaults of a grid column that shows it. The index of a field
// in the catalogue is its ordinal in the table, so code reaches a line's field
// by name or by index alike.
//
// BuildFieldCatalogue fills it once per run, after the message table is loaded
// and before any window that uses it. Readers index MinuteFieldCatalogue
// directly; a lookup by caption compares trimmed, upper-cased texts.

#include <QString>
#include <QStringList>

#include <array>

namespace kz {

// The spreadsheet control's horizontal alignments used by the catalogue.
inline constexpr qint16 kAlignLeft = 2;
inline constexpr qint16 kAlignCentre = 3;
inline constexpr qint16 kAlignRight = 4;

struct MinuteFieldEntry
{
    QString FieldName;         // name of the `Minute` field
    qint16 DefaultPosition = 0; // default grid column; 0 = not shown
    qint16 HAlign = kAlignLeft;
    QString NumberFormat;      // default number format ("General": the control's general format)
    qint16 Width = 0;          // default width in the control's column-width units
    QString Caption;           // display caption, from the message table
    // The user types into this field (a new layout gives its column a white
    // background, computed fields a grey one).
    bool Editable = false;
    // The column dialog lets the user choose a number format for this field.
    bool TakesNumberFormat = false;
    // Defaults of the column descriptor's fields of the same names.
    qint16 ListBox = 0;
    qint16 SummarySheet = 0;
    qint16 SummaryDataOne = 0;
    qint16 SummaryDataTwo = 0;
    // 0: the column can never be typed into; 1: it takes entries and the user may lock it.
    qint16 AllowEntry = 0;
};

inline constexpr int kMinuteFieldCount = 96;

extern std::array<MinuteFieldEntry, kMinuteFieldCount> MinuteFieldCatalogue;

// Fills all 96 entries of MinuteFieldCatalogue (captions from the message table).
void BuildFieldCatalogue();

// The number formats the column dialogs offer, the general one first.
const QStringList &minuteNumberFormats();

// A new column's colour (0x00BBGGRR): white where the user types, a light
// grey where the value is computed.
qint32 defaultMinuteColumnColour(int field);

} // namespace kz
