/*
 * Moves a column layout and its fonts between the shown layout and the two stored ones. Each
 * branch copies every descriptor, passes the copy through settle(), then copies one font set over
 * another. The source is only read. Showing the nomenclature is the one direction that mixes two
 * sources.
 */
#include "column_layout_copy.h"

namespace kz {

namespace {

// Field k of the nomenclature layout is entry k + 100, so field 4 is entry 104; the minute layout
// uses entry k itself.
constexpr int kNomenclatureOffset = 100;
// The grid font sets: 0 the shown one, 1 the minute layout's, 2 the nomenclature's.
constexpr size_t kShownFonts = 0, kMinuteFonts = 1, kNomenclatureFonts = 2;

void copyFonts(ColumnLayouts &layouts, size_t from, size_t to)
{
    layouts.GridFontColour[to] = layouts.GridFontColour[from];
    layouts.GridFontName[to] = layouts.GridFontName[from];
    layouts.GridFontSize[to] = layouts.GridFontSize[from];
}

// Changes the copy, not its source: an assignment passed in yields a reference to its destination.
void settle(MinuteColumnDescriptor &descriptor)
{
    if (descriptor.ListBox == -1)
        descriptor.ColumnFormula.clear();
}

} // namespace

void CopyColumnLayout(ColumnLayouts &layouts, LayoutCopy mode)
{
    switch (mode) {
    case LayoutCopy::MinuteToCurrent:
        for (size_t k = 0; k < size_t(kMinuteColumnCount); ++k)
            settle(layouts.MinuteColumns[k] = layouts.StoredMinuteColumns[k]);
        copyFonts(layouts, kMinuteFonts, kShownFonts);
        break;
    case LayoutCopy::NomToCurrent:
        for (size_t k = 0; k < size_t(kMinuteColumnCount); ++k) {
            const MinuteColumnDescriptor &minute = layouts.StoredMinuteColumns[k];
            const MinuteColumnDescriptor &nomenclature = layouts.StoredMinuteColumns[k + kNomenclatureOffset];
            MinuteColumnDescriptor &shown = layouts.MinuteColumns[k];
            shown = nomenclature;
            // A field the minute shows keeps its caption and pick list there.
            if (minute.PositionOfField >= 1) {
                shown.ShownFieldName = minute.ShownFieldName;
                shown.ListBox = minute.ListBox;
                shown.SummarySheet = minute.SummarySheet;
                shown.SummaryDataOne = minute.SummaryDataOne;
                shown.SummaryDataTwo = minute.SummaryDataTwo;
            }
            // Must follow the takeover of the pick list, because for a field the minute shows, the
            // minute's ListBox decides whether the nomenclature's formula survives.
            settle(shown);
        }
        copyFonts(layouts, kNomenclatureFonts, kShownFonts);
        break;
    case LayoutCopy::CurrentToMinute:
        for (size_t k = 0; k < size_t(kMinuteColumnCount); ++k)
            settle(layouts.StoredMinuteColumns[k] = layouts.MinuteColumns[k]);
        copyFonts(layouts, kShownFonts, kMinuteFonts);
        break;
    case LayoutCopy::CurrentToNom:
        // Also stores the captions and pick lists that NomToCurrent took from the minute layout.
        for (size_t k = 0; k < size_t(kMinuteColumnCount); ++k)
            settle(layouts.StoredMinuteColumns[k + kNomenclatureOffset] = layouts.MinuteColumns[k]);
        copyFonts(layouts, kShownFonts, kNomenclatureFonts);
        break;
    }
}

} // namespace kz
