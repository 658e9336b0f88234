#pragma once
// The report's working copy of the detail-line columns: the 96 column
// definitions (one per field of the line catalogue), the ten summary slots
// that show supply and labour kinds as groups of columns, and the detail
// lines' extend colour and font. It starts as the main program's layout,
// the column dialog and the width drags change it, and the profile keeps it
// in its settings sheet.
//
// The dialogs reach single fields by name, as the main program's column
// set-up does: "ShownFieldName", "PositionOfField", "HAlign", "NumberFormat",
// "Width", "BackColor", "ColumnFormula", "ListBox", "SummarySheet",
// "SummaryDataOne", "SummaryDataTwo", "AllowEntry" (case matters).

#include "hand_off.h"

#include "common/estimatefile/column_layout_file.h"

#include <QString>
#include <QVariant>

#include <array>
#include <vector>

namespace kz::sheet {
class Workbook;
}

namespace kz::report {

struct ColumnDefinitions
{
    std::array<HandOffColumn, 96> columns;
    std::array<HandOffSummarySlot, 10> summarySlots;
    qint32 MinuteExtendColorWork = 0;
    QString MinuteFontNameWork;
    qint16 MinuteFontSizeWork = 0;
    // False until the working copy was taken from the hand-off or a profile.
    bool definitionsTaken = false;

    // Back to the main program's layout.
    void CopyColumnDefinitionsToWork(const ReportHandOff &handOff);

    // The working copy as a layout file (".PFM") holds it, and a layout
    // file's columns, kind groups, colour and font taken as they are.
    ColumnLayoutFile toLayoutFile() const;
    void takeLayoutFile(const ColumnLayoutFile &file);

    // Field `what` of definition `entry` (0 to 95): text for the name, the
    // format and the formula, a 32-bit integer for the colour, a Boolean for
    // "ListBox", a 16-bit integer for the others; an invalid variant for a
    // name outside the list.
    QVariant RETURNColumnDefinerWorkArray(int entry, const QString &what) const;
    // Stores `value` converted to the field's type. False, nothing stored,
    // when it cannot be converted (a text that is no number, a number beyond
    // 16 bits for a 16-bit field) or the name is none of the list.
    bool ASSIGNColumnDefinerWorkArray(int entry, const QString &what, const QVariant &value);

    // The summary slots: value 0 the slot's kind, 1 its location, 2 carried.
    qint16 RETURNDisplayInRowsWorkArray(int slot, int index) const;
    void ASSIGNDisplayInRowsWorkArray(int slot, int index, qint16 value);
    qint32 RETURNDisplayInRowsBackWorkArray(int slot, int subColumn) const;
    void ASSIGNDisplayInRowsBackWorkArray(int slot, int subColumn, qint32 value);
    qint16 RETURNDisplayInRowsWidthWorkArray(int slot, int subColumn) const;
    void ASSIGNDisplayInRowsWidthWorkArray(int slot, int subColumn, qint16 value);
    QString RETURNDisplayInRowsFormatWorkArray(int slot, int subColumn) const;
    void ASSIGNDisplayInRowsFormatWorkArray(int slot, int subColumn, const QString &value);

    // The shown columns in the order the report lays them out from its
    // column 4: fields by position, a kind group at location 2 before them,
    // at p + 2 after the field of position p, elsewhere after the last one.
    // Each element is a field (0 to 95) or, when negative, slot -1 - element.
    std::vector<int> shownOrder() const;

    // Into the settings sheet `sheet` of the profile: definition n in row
    // n + 1 (columns 30 to 36 and 61 to 65), slot s in row s + 1 (columns 37
    // to 53), colour, font and size in row 100 with the marker that says the
    // profile carries them.
    void record(sheet::Workbook &profile, int sheet) const;
    // Back from a profile: false, nothing changed, when it carries none.
    bool readBack(const sheet::Workbook &profile, int sheet);
};

// The names "VALUE" + `infix` + two digits (1 to 99) given the
// environment's values of the estimate, so that the formulas of the
// detail-line columns can use them; a decimal comma becomes a point. With
// `replaceAll` every name the workbook had is deleted first.
void DefineValueNames(sheet::Workbook &book, const std::array<QString, 100> &values, const QString &infix,
                      bool replaceAll);

// The twelve field names, in the order the dialogs read them.
inline constexpr const char *kColumnDefinerFields[12] = {
    "ShownFieldName", "PositionOfField", "HAlign", "NumberFormat", "ListBox", "SummarySheet",
    "SummaryDataOne", "SummaryDataTwo", "Width", "BackColor", "ColumnFormula", "AllowEntry"};

} // namespace kz::report
