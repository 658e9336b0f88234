#pragma once
// The text of a bookmark slot, as the estimate's text options keep it
// ("Bookmark00" to "Bookmark24"): the bookmark's stamp (seconds of the day,
// with the local decimal separator), "|" and the text the bookmark list
// shows. These read a slot's text, whatever a file holds there.

#include <QString>

namespace kz {

// The slot's text as the options' reading keeps it: trimmed, each word capitalised.
QString bookmarkSlotAsRead(const QString &stored);
// The slot's stamp as a number; 0 when the text holds none.
double bookmarkStamp(const QString &slotText);
// What the bookmark list shows for the slot: its text after the stamp, at
// most 255 characters, trimmed, each word capitalised.
QString bookmarkDisplayText(const QString &slotText);

} // namespace kz
