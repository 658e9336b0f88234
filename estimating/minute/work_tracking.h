#pragma once
// Work tracking: an estimate turned into a progress statement of the work
// done, and back. Towards tracking every line's quantity moves into the
// tracking column (the shown added numeric column titled as message 7461)
// and the quantities become 0, so that the user types the quantities carried
// out; the lines without quantity may go, the others then renumbered from 1
// in each task and a leaf task left without lines given one blank line 1.
// Back, the tracking column moves into the quantities again and becomes 0.
//
// The whole conversion is one transaction of the window's workspace: a
// failure leaves every line as it was and reaches the caller.

#include "estimating/minutecolumns/minute_column_descriptor.h"

namespace kz {

namespace db {
class Database;
class Workspace;
} // namespace db

// The tracking column's field (36 to 95): the first added field whose column
// is shown and titled as message 7461 (trimmed, without regard to case);
// 0 when the layout has none.
int TrackingField(const MinuteColumnLayout &layout);

struct TrackingConversion
{
    bool toTracking = true;
    // Towards tracking: false removes the lines whose quantity was 0.
    bool keepLinesWithoutQuantity = true;
};

// Converts the lines of `database` (opened in `workspace`) as `conversion`
// says; returns whether lines were removed. Throws db::Error with every
// change taken back.
bool ConvertWorkTracking(db::Workspace &workspace, db::Database &database, int trackingField,
                         const TrackingConversion &conversion);

} // namespace kz
