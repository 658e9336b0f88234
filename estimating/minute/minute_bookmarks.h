#pragma once
// Bookmarks: a bookmark marks one minute line so that the user comes back to
// it later from any task. A window has 25 slots, kept packed (the bookmarks
// first, in the order they were made, then the free slots) in the estimate's
// text options "Bookmark00" to "Bookmark24", so they are saved with it. A
// slot holds the bookmark's stamp, "|" and its display text (the line's
// description and its task's label); the marked line carries the same stamp
// in its last user field, so the bookmark follows the line wherever it moves.
// The command bar's combo tool "ID_Bookmark" lists the display texts, its
// list index being the slot.

#include <QString>
#include <QStringList>

namespace kz {

class EstimateContext;
class MinuteEditGrid;

inline constexpr int kBookmarkSlots = 25;

/* Slots */
// Slot `Index` (0 to 24) as stored; empty for a free slot or another index.
QString ReadSignetsDeCetteForme(EstimateContext &estimate, int Index);
void WriteSignetsDeCetteForme(EstimateContext &estimate, int Index, const QString &WriteTo);
// The display texts of the bookmarks, in slot order, as the combo shows them.
QStringList bookmarkTexts(EstimateContext &estimate);

/* Commands */
// Packs the slots and fills the combo "ID_Bookmark" with their texts; the
// tool is enabled only while a bookmark exists.
void FillTheBookmarkBox(EstimateContext &estimate);
// Bookmarks the line under the minute grid's cursor; a line marked before
// loses its former bookmark. Message 6842 when the 25 slots are used.
void AddBookmark(EstimateContext &estimate, MinuteEditGrid &grid);
// Puts the minute cursor on the line of slot `slot`, opening its task's
// minute when needed. A line that is gone (or a free slot) is told with
// message 4281, and its slot is emptied.
void reachBookmark(EstimateContext &estimate, MinuteEditGrid &grid, int slot);
// Empties slot `slot`, or every slot, and refills the combo.
void removeBookmark(EstimateContext &estimate, int slot);
void removeAllBookmarks(EstimateContext &estimate);

} // namespace kz
