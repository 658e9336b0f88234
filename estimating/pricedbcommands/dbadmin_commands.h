#pragma once
// The bar's tools of the price database administration.

#include <functional>

class QWidget;

namespace kz {

// "ID_SetPrefix" (the prefixes of the databases).
void registerDatabaseAdministrationCommands(std::function<QWidget *()> mainWindow);

} // namespace kz
