#pragma once
// Start-up: the folders every program finds first and the prologue it runs.

#include <QString>

namespace kz {

// Sets SystemPath, TempPath, WindowsPath, CitrixMode and DataPath, then copies
// the settings files missing from the data folder.
void InstallMissingSettingsFiles();
// The common prologue: separators and shared settings file, "KZVARV6.INI",
// the default database workspace, the write test of the data folder and the
// current user. Ends the program when the data folder cannot be written.
void StartUpPrologue();

// The per-user data folder, created when missing (ends the program when it cannot be).
QString DataFolder();

} // namespace kz
