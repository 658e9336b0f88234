#pragma once
// The source of the minute line under the cursor: the designation of the
// price database it was taken from ("NN - file name") and its article's five
// keys. The database command of the bar, in the minute, opens the browser on
// that database positioned on that article. Installed where the estimate
// windows are composed; asserts when it is not.

#include "browser_requests.h"

#include <QString>

#include <functional>
#include <optional>

namespace kz {

struct LineSource
{
    QString designation;  // DatabaseSource, trimmed; empty: the line has none
    ArticleKeyArray keys; // Description, Reference, Familly, UserDefinedField, Supplier
};

// The source of the active window's cursor line in view M; nothing when the
// window shows no minute, the cursor is on no ordinary line, or several rows
// are selected.
using LineSourceFinder = std::function<std::optional<LineSource>()>;
void installLineSourceFinder(LineSourceFinder finder);
std::optional<LineSource> sourceOfCursorLine();

} // namespace kz
