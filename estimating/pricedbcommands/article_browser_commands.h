#pragma once
// The bar's command that opens a price database (ID_AccessData): in the
// minute, the database the cursor's line came from, on its article; else the
// database chooser.

#include <functional>

class QWidget;

namespace kz {

void registerArticleBrowserCommands(std::function<QWidget *()> mainWindow);

} // namespace kz
