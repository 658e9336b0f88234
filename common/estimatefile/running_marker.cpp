#include "running_marker.h"

#include "common/estimatefile/estimate_lock.h"
#include "common/message_table.h"
#include "common/report_hand_off_format.h"

namespace kz {

namespace {

// "Le générateur d'états est déjà ouvert : fermez-le avant d'en lancer un autre."
constexpr int kAlreadyRunning = 9594;
// "La demande n'a pas pu être écrite dans %1 : %2. ..."
constexpr int kNotWritten = 9596;

} // namespace

struct RunningMarker::Held
{
    EstimateFileLock lock;
};

RunningMarker::RunningMarker() : m_held(std::make_unique<Held>()) {}

RunningMarker::~RunningMarker() = default;

bool RunningMarker::take(QString &failure)
{
    return take(failure, msg(kAlreadyRunning));
}

bool RunningMarker::take(QString &failure, const QString &heldElsewhere)
{
    const QString path = reportRunningMarkerPath();
    // Another program holds it: its marker stays as it is.
    if (!isHeld() && reportGeneratorIsRunning()) {
        failure = heldElsewhere;
        return false;
    }
    m_held->lock.release();
    const QString reason = writeHandOffLines(path, {QStringLiteral("TryToRemoveMe")});
    if (!reason.isEmpty()) {
        failure = msg(kNotWritten).arg(path, reason);
        return false;
    }
    if (!m_held->lock.lock(path)) {
        failure = heldElsewhere;
        return false;
    }
    return true;
}

void RunningMarker::release()
{
    m_held->lock.release();
}

bool RunningMarker::isHeld() const
{
    return m_held->lock.isHeld();
}

RunningMarker &companionMarker()
{
    static RunningMarker marker;
    return marker;
}

} // namespace kz
