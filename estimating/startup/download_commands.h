#pragma once
// The bar's tools of the price database download: the connection settings
// ("ID_AdressesWeb") and the start of the download program KZWeb
// ("ID_UpdateBaseWeb"), after a check of the user's right to write article
// databases into the folder that receives the downloads.

#include <QStringList>
#include <QWidget>

#include <functional>

namespace kz {

// Starts a program from its argument vector in a folder; false when it did not start.
using ProgramStarter = std::function<bool(const QStringList &command, const QString &folder)>;

void registerDownloadCommands(std::function<QWidget *()> mainWindow);
// The starter of KZWeb; empty: a detached process.
ProgramStarter &downloadProgramStarter();

// The database folder (9 or 10) that receives the downloads of the stored server.
int downloadFolderNumber();
// Checks the right, writes the settings file and the marker, starts KZWeb;
// the windows are enabled again on every path.
void StartInternetDownload();

} // namespace kz
