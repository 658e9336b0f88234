/*
 * Keeps one finder, installed before the first request and run anew for each.
 */
#include "line_source.h"

namespace kz {

namespace {

LineSourceFinder &finderSlot()
{
    static LineSourceFinder finder;
    return finder;
}

} // namespace

void installLineSourceFinder(LineSourceFinder finder)
{
    finderSlot() = std::move(finder);
}

std::optional<LineSource> sourceOfCursorLine()
{
    Q_ASSERT_X(finderSlot(), "sourceOfCursorLine", "the line source finder is not installed");
    // With assertions compiled out, an empty finder gives nothing instead of being called.
    return finderSlot() ? finderSlot()() : std::nullopt;
}

} // namespace kz
