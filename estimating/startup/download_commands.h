#pragma once
// The bar's tools of the price database download: the connection settings
// ("ID_AdressesWeb") and the start of the download program KZWeb
// ("ID_UpdateBaseWeb"), after a check of the user's right to write article
// databases into the folder that receives the downloads.

#include "common/download_start.h"

#include <QStringList>
#include <QWidget>

#include <functional>

namespace kz {

void registerDownloadCommands(std::function<QWidget *()> mainWindow);
// The starter of KZWeb; empty: a detached process.
ProgramStarter &downloadProgramStarter();

// Checks the right, writes the settings file and the marker, starts KZWeb;
// the windows are enabled again on every path.
void StartInternetDownload();

} // namespace kz
