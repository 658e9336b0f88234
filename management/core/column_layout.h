#pragma once
// What the column chooser does to its copy of the column set, and the
// management frames: a whole column layout kept in a ".MPF" file outside the
// register, so that a layout made for one register applies to another.
//
// A frame file is a text of CR LF lines: "VAZUZIV MANAGEMENT FRAME", then
// 106 records (entries 0 to 105) of 13 lines: alignment, format, caption,
// position, formula or list, total, word wrap (-1/0), variable name, width,
// shown under KZ6 (-1/0), shown in the management program (-1/0), colour,
// an empty line. Numbers are written " 3 " or "-1 ".

#include "column_set.h"

#include <QString>
#include <optional>
#include <vector>

namespace kz::mgt {

// The shown entries in grid order: positions 1 to 255 (of two entries at one
// position the higher entry); the available ones (position 0) by entry.
std::vector<int> shownColumnEntries(const ColumnSet &set);
std::vector<int> availableColumnEntries(const ColumnSet &set);

// The quotation's own key (the internal number) is never taken off the grid.
bool isFixedColumn(const ColumnSet &set, int entry);

// Puts `entry` last on the grid with its default settings, both visibility
// flags on and a white background.
void addColumn(ColumnSet &set, int entry);
// Takes `entry` off the grid and numbers the others 1, 2, 3...; false for the fixed column.
bool removeColumn(ColumnSet &set, int entry);
// Moves `entry` to place `target` (1 = first) of the shown columns.
void moveColumn(ColumnSet &set, int entry, int target);
// Every entry back to its default layout.
void resetColumns(ColumnSet &set);
// The chooser's copy made the register's: a hidden column does not wrap.
void acceptColumns(ColumnSet &set);

// --- Frames ------------------------------------------------------------------------------
QByteArray frameText(const ColumnSet &set);
// The layout of a frame applied over `set` (its catalogue kept); nothing when
// the text is not a whole frame: too short, a line too long, a number that is
// not one or out of its range.
std::optional<ColumnSet> readFrameText(const QByteArray &text, const ColumnSet &set);

// Writes a frame beside `path` and renames it over the file; false when it
// could not be written (the former file is kept).
bool writeFrameFile(const QString &path, const ColumnSet &set);
// Reads the frame at `path` (at most 1 MB is read); nothing when unreadable or not a frame.
std::optional<ColumnSet> readFrameFile(const QString &path, const ColumnSet &set);

} // namespace kz::mgt
