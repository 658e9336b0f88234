#pragma once
// The names of the estimates the windows of this program hold open, read from
// the window registry.

#include <QString>

namespace kz {

// The file name shown for the estimate of a slot: its archive path when both
// paths are set, else its working path; empty for a free slot. For the active
// window it also takes the user named between braces in that name (a file
// shared for "{USER}") as the window's sharing user.
QString GetWindowFileName(int slot);
// Whether any slot other than `exceptSlot` shows `path` (trimmed, case-blind).
bool isEstimateOpenInWindow(const QString &path, int exceptSlot = -1);

// Whether the active window's estimate has no name of its own yet: its file
// lies in the TEMP folder or one of its sub-folders (links resolved).
bool IsEstimateInTempFolder();

} // namespace kz
