#pragma once
// The two stored column layouts of an estimate's minute grid (descriptors 0
// to 95 for the minute view, 100 to 195 for the nomenclature view) and the
// ten summary slots of the minute, kept inside the estimate database in
// `MinColsDefinition` (one row per descriptor, keyed by `HardColumn`) and
// `MinColsAttribs` (one row per summary slot). Saving creates both tables when
// the file lacks them. Columns that show a catalogue field take the
// catalogue's caption in the current language: it is written, never read back;
// the user-defined field (21) and the free fields (36 to 95) keep the names of
// the estimate.

#include "platform/db/database.h"

namespace kz {

struct EstimateOptions;
struct ColumnLayouts;

// Reads the stored layouts into `slot` after the options were read; a layout
// that is missing or incomplete (as `options` tells, or as the tables show)
// becomes the default one. Then the minute layout becomes the current one.
void loadColumnLayouts(db::Database &database, EstimateOptions &options, ColumnLayouts &slot);
// Writes the summary slots and both layouts (texts are first cut to their
// field sizes, and the slot keeps the cut texts). A failed row never stops the step.
void writeColumnLayouts(db::Database &database, ColumnLayouts &slot);

// Takes the stored layouts and summary slots of another estimate's database
// into `slot`, as far as the source holds them: a missing row or field leaves
// its column as it was, except the pick list, summary and entry members, which
// a missing row sets to 0. A field the catalogue keeps computed arrives with
// entry disallowed in both layouts. False (nothing changed) when the source
// never stored a layout.
bool copyColumnLayoutsFrom(db::Database &source, ColumnLayouts &slot);

// The default layouts built from the field catalogue.
void ResetMinuteColumnLayout(ColumnLayouts &slot);
void ResetNomenclatureColumnLayout(ColumnLayouts &slot);

} // namespace kz
