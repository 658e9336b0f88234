#pragma once
// The report generator's side of its meeting with the main program: the
// running marker it holds while it runs, and the request files through which
// it hands back work only the main program can do.

#include <QString>

#include <memory>

namespace kz::report {

// "Finished.tmp" of the data folder, rewritten with its one line and then
// held under an advisory lock until release() or the end of the process.
class RunningMarker
{
public:
    RunningMarker();
    ~RunningMarker();
    RunningMarker(const RunningMarker &) = delete;
    RunningMarker &operator=(const RunningMarker &) = delete;

    // False with a French message in `failure` when another generator holds
    // the marker (nothing is written then) or the marker cannot be written.
    bool take(QString &failure);
    void release();
    bool isHeld() const;

private:
    struct Held;
    std::unique_ptr<Held> m_held;
};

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
