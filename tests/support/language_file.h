#pragma once
// Test support: the texts of the French language file of the source tree, by
// message number, read without touching the message table or any folder.

#include <QMap>
#include <QString>

namespace kz {

// The French language file of the source tree.
QString languageFilePath();
QMap<int, QString> languageFileMessages();
// Loads every text of the language file into the message table.
void loadLanguageFileForTests();

} // namespace kz
