#pragma once
// Test support: every fsync() of the test program, recorded by the path its
// descriptor had at that moment. Linking this file replaces fsync() for the
// whole test program (the call still reaches the system), so a test can tell
// that a file was flushed under its temporary name, before its rename, and
// that its folder was flushed after.

#include <QString>

namespace kz {

void clearSyncedPaths();
// Whether `path` (a file or a folder; symbolic links resolved) was flushed
// since the last clearSyncedPaths().
bool wasSynced(const QString &path);

} // namespace kz
