#pragma once
// The user's list of ten spreadsheet macros and the ones placed on the
// command bar. An entry names a data workbook (written by the program before
// the macro runs), the user's macro workbook and the working copy it is
// copied to and opened from. The list is 10 entries of 15 lines: number,
// title, data workbook, macro workbook, working copy, three empty lines,
// "1" to open the copy in the spreadsheet program ("0" only tells the user),
// first sort key, second sort key, direction ("asc"/"desc"), two empty
// lines, 18 hyphens. The bar's list is 10 lines of "1" (shown) or "0".
//
// Both files are outside input: each is read with caps on its size, its
// lines and their length, and every path it names is a plain path, never
// a command.

#include <QString>
#include <array>

namespace kz {

inline constexpr int kMacroCount = 10;

struct MacroEntry
{
    int number = 0;
    QString title;         // empty: the default title
    QString dataWorkbook, macroWorkbook, workingCopy;
    bool openInProgram = true;
    QString firstKey, secondKey, direction;
    bool operator==(const MacroEntry &) const = default;
};

using MacroList = std::array<MacroEntry, kMacroCount>;

// The ten default entries (numbers 0 to 9, nothing set).
MacroList defaultMacroList();
// The entries of the list file; a missing or unreadable file gives the defaults.
MacroList readMacroList(const QString &path);
// Rewrites the list whole (each entry numbered by its place), written beside
// and renamed: an interrupted rewrite leaves the former list. False when it
// could not be written.
bool writeMacroList(const QString &path, const MacroList &list);

// The bar's list: which macros have a tool on the bar.
std::array<bool, kMacroCount> readMacroBar(const QString &path);
bool writeMacroBar(const QString &path, const std::array<bool, kMacroCount> &shown);

} // namespace kz
