#pragma once
// The colours the desktop gives the elements of windows (button faces, window
// backgrounds, selected text...), named by the element numbers of Windows,
// which the suite stores in its layouts (15 is the face of buttons).

#include <QtGlobal>

namespace kz::sys {

// The colour of element `index` as 0x00BBGGRR (red in the low byte), from the
// palette of the running GUI application, or the classic Windows colour when
// there is none (batch programs, tests). 0 for a number no element has.
quint32 systemColour(int index);

} // namespace kz::sys
