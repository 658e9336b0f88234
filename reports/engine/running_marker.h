#pragma once
// The report generator's side of its meeting with the main program: the
// running marker it holds while it runs, and the request files through which
// it hands back work only the main program can do.

#include "common/estimatefile/running_marker.h"

#include <QString>

namespace kz::report {

using RunningMarker = kz::RunningMarker;

// The marker of this run (held from start-up by the program's main).
RunningMarker &runningMarker();

// The flags of a hand-back, in the order the report window passes them.
struct HandBackRequest
{
    bool minuteMode = false;
    bool callOptions = false;
    bool noCompensation = false;
};

// Writes the request files of `request` ("PVCalc.TMP" always last) and
// deletes the stale ones it replaces. Empty on success, else a French message
// naming the file that could not be written: the caller then stays open.
QString WriteHandBackRequests(const HandBackRequest &request);

} // namespace kz::report
