#pragma once
// Where the go-to dialog leads: a reference typed by the user ("B7",
// "A1:C3", "'Bill'!D4", "Bill!D4:E9") or a defined name whose definition is
// such a reference.

#include "platform/sheet/workbook.h"

#include <optional>

namespace kz::sheet {

struct GoToTarget
{
    int sheet = 1;
    Area area;
    bool operator==(const GoToTarget &) const = default;
};

// `currentSheet` is the sheet of a reference that names none; nothing for a
// text that is neither a reference nor a name of one.
std::optional<GoToTarget> goToTarget(const Workbook &workbook, int currentSheet, const QString &text);

} // namespace kz::sheet
