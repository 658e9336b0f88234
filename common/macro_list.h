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
// The report program's list has the same 15 lines, with its own meaning from
// line 6 on: leave the hidden columns out, leave the title block out, take
// the report's page set-up, open the copy, the report profile loaded before
// the export, leave the option header out, three lines of "0", 18 hyphens.
//
// The follow-up program's list, from line 6 on: the minutes view, the
// follow-up view and the coefficient ("-1" or "0"), open the copy, the
// period word, the number of periods, the entry mode, the base column, the
// base mode, 18 hyphens.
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
    // The report program's export choices and profile.
    bool removeHiddenColumns = true, removeTitleBlock = true, transferSetup = true, removeOptionHeader = true;
    QString profile;
    // The follow-up program's view replayed before the save: bill or
    // minutes, coefficient, follow-up with its periods.
    bool minutesView = false, followUpView = false, coefficient = false;
    QString periodWord;
    int periods = 0, entryMode = 0, baseColumn = 0, baseMode = 0;
    bool operator==(const MacroEntry &) const = default;
};

// Which program's lines the list holds.
enum class MacroListLayout { Register, Report, FollowUp };

using MacroList = std::array<MacroEntry, kMacroCount>;

// The ten default entries (numbers 0 to 9, nothing set).
MacroList defaultMacroList();
// The entries of the list file; a missing or unreadable file gives the defaults.
MacroList readMacroList(const QString &path, MacroListLayout layout = MacroListLayout::Register);
// Whether the list file is there to be read.
bool macroListExists(const QString &path);
// Rewrites the list whole (each entry numbered by its place), written beside
// and renamed: an interrupted rewrite leaves the former list. False when it
// could not be written.
bool writeMacroList(const QString &path, const MacroList &list,
                    MacroListLayout layout = MacroListLayout::Register);

// The macro workbook of `entry` copied over its working copy (an old copy
// deleted first), then opened in the spreadsheet program, or the user told
// where the copy is. Each failure said in its own message; false when no
// copy was made.
bool openMacroWorkingCopy(const MacroEntry &entry);

// The bar's list: which macros have a tool on the bar.
std::array<bool, kMacroCount> readMacroBar(const QString &path);
bool writeMacroBar(const QString &path, const std::array<bool, kMacroCount> &shown);

} // namespace kz
