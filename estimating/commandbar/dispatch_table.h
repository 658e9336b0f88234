#pragma once
// The dispatch table: one row per tool of the command bar (menus excepted,
// they only open), naming the views in which a click on the tool acts. The
// subsystem that owns a command registers its row in the dispatcher
// (command_dispatcher.h); until it does, a click in a view the table names
// gets the one message that the command is not available yet, never silence.
// A view the table does not name gets no action: the tool sets disable the
// tool there (ApplyViewToolSet), and a click that still arrives does nothing.

#include "estimating/estimate/view.h"

#include <QString>
#include <span>

namespace kz {

struct DispatchRow
{
    const char *tool;  // the tool's id, exactly
    const char *views; // the letters of the views where it acts, "" for none
};

// Every row, sorted by id (byte order of the UTF-8 text).
std::span<const DispatchRow> dispatchRows();
// The row of `toolId` (compared exactly); nullptr for a tool the table does
// not hold (menus, window-list entries, tools added at run time).
const DispatchRow *dispatchRow(const QString &toolId);
// Whether the row acts in `view` (View::None is the letter X).
bool rowActsIn(const DispatchRow &row, View view);

} // namespace kz
