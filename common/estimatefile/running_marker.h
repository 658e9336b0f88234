#pragma once
// "Finished.tmp" of the data folder: the marker a companion program of the
// estimate window (the report generator, the work follow-up) writes with its
// one line and then holds under an advisory lock until it ends. While it is
// held the main program starts neither of them again
// (reportGeneratorIsRunning()).

#include <QString>

#include <memory>

namespace kz {

class RunningMarker
{
public:
    RunningMarker();
    ~RunningMarker();
    RunningMarker(const RunningMarker &) = delete;
    RunningMarker &operator=(const RunningMarker &) = delete;

    // False with a French message in `failure` when another program holds
    // the marker (`heldElsewhere` then; nothing is written) or the marker
    // cannot be written.
    bool take(QString &failure, const QString &heldElsewhere);
    // The report generator's own words when another holds it.
    bool take(QString &failure);
    void release();
    bool isHeld() const;

private:
    struct Held;
    std::unique_ptr<Held> m_held;
};

// The marker of this process.
RunningMarker &companionMarker();

} // namespace kz
