#pragma once
// The two key combos of the nomenclature view ("ID_KeyOne", "ID_KeyTwo"):
// the nomenclature is ordered and grouped by the key each names. A key is an
// index into its list of names: seven (eight) fixed keys of a minute line,
// then the minute columns 36 to 95 by their titles. A column the layout
// hides keeps its name in the list but is not offered by the combo.

#include "platform/bar/command_bar.h"

#include <QString>
#include <QStringList>
#include <span>

namespace kz {

inline constexpr int kMinuteKeyColumnFirst = 36;
inline constexpr int kMinuteKeyColumnLast = 95;

// A minute column 36..95 as the active window's layout shows it.
struct KeyColumn
{
    QString name;
    bool shown = false;
};

// Refills both combos and their name lists: the fixed keys, then, when
// `columns` holds the sixty columns, their names. Each combo then selects the
// entry of the window's key (`TheKeyOne`, `TheKeyTwo`); a key no entry offers
// is set back to 0. Without columns the combos hold the fixed keys, the first
// selected.
void FillKeyComboTools(bar::CommandBar &bar, std::span<const KeyColumn> columns, int &TheKeyOne, int &TheKeyTwo);

// The names behind the entries: KeyOneNames 0..66 (67 empty), KeyTwoNames 0..67.
const QStringList &KeyOneNames();
const QStringList &KeyTwoNames();

} // namespace kz
