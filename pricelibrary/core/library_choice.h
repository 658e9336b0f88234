#pragma once
// The last choice of the library installation, kept in "Batiprix3.INI" of the
// data folder: the number of the target database folder on line 1, the
// source of the elements on line 2.

#include <QString>

namespace kz::pricelib {

struct LibraryChoice
{
    int folderNumber = 1; // 1 to 10
    QString source;       // empty: none remembered
};

QString libraryChoicePath();
// The remembered choice; a missing or unreadable file, or a number outside
// 1 to 10, gives folder 1.
LibraryChoice readLibraryChoice();
// Writes the choice whole under a temporary name; false when it failed.
bool writeLibraryChoice(const LibraryChoice &choice);

// "NN - folder", trimmed; a text over 65 characters is shown as its first two
// characters, "..." and its last 60 characters.
QString folderLabel(int number, const QString &folder);
// The folder number of such a label: its first two characters; 0 when they
// are no number.
int folderNumberOfLabel(const QString &label);

} // namespace kz::pricelib
