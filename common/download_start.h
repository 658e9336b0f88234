#pragma once
// The start of the download program KZWeb from another program of the suite
// (the main program's bar, the toolbox helper): the user's right to write
// article databases into the folder that receives the downloads is checked,
// the settings file written, the marker "KZCLNET.TMP" left in the TEMP folder
// and KZWeb started from the program folder by its argument vector.

#include <QStringList>

#include <functional>

namespace kz {

// Starts a program from its argument vector in a folder; false when it did not start.
using ProgramStarter = std::function<bool(const QStringList &command, const QString &folder)>;

// The database folder (9 or 10) that receives the downloads of the stored server.
int downloadFolderNumber();

enum class DownloadStart { Started, NoRight, NotStarted };

// Checks, writes and starts as above, every refusal and failure told in its
// box. `starter` empty: a detached process. `aroundStart` runs the start
// itself (the main program disables its windows meanwhile); empty: it runs as is.
DownloadStart startDownloadProgram(const ProgramStarter &starter,
                                   const std::function<void(const std::function<void()> &)> &aroundStart = {});

} // namespace kz
