#pragma once
// The two small files a database leaves in the user's data folder per
// database folder: how its browser was left (".STS") and the filter patterns
// applied to it (".FLT"). Neither ever reports an error: a file that cannot
// be written is not written, a missing or damaged one gives the defaults.

#include <QString>
#include <QStringList>

namespace kz {

// How a browser was left.
struct BrowserState
{
    int activeIndex = 0;    // sort index 0 to 4
    double top = 0;         // window position, twips; 0 = none
    double left = 0;
    int displayMode = 0;    // 0 consultation, 2 compact (edit mode never comes back)
    bool treeShown = false;
    int virtualChoice = -2; // entry of the virtual transfer list; outside 0 to 7 = unchanged
    bool option3 = false;   // the two transfer options
    bool option1 = false;
};

// "<data>/<Base> - 03.sts": the base name of the database file without its
// extension, the folder number in two digits, all in proper case.
QString browserStateFileName(const QString &databasePath, int folderNumber);
// Reads the file; each missing or unreadable line gives its default. The
// position is limited to 0 .. screen size - 1000 (twips).
BrowserState readBrowserState(const QString &fileName, double screenWidth, double screenHeight);
void writeBrowserState(const QString &fileName, const BrowserState &state);

// "<data>/<Base> - 03.FLT": the file name cut before a "[" that is not its
// first character, else without its extension, trimmed.
QString filterFileName(const QString &databasePath, int folderNumber);
inline constexpr int kSavedFilterCount = 26;
// The saved patterns, at most 26, without `noFilterText` lines.
QStringList readSavedFilters(const QString &fileName, const QString &noFilterText);
// Puts `pattern` first, drops its older copies (compared without case) and
// keeps the 26 most recent patterns.
void saveFilterPattern(const QString &fileName, const QString &pattern, const QString &noFilterText);

} // namespace kz
