#include "running_marker.h"

#include "common/estimatefile/estimate_lock.h"
#include "common/message_table.h"
#include "common/report_hand_off_format.h"

#include <QFile>
#include <QSaveFile>

namespace kz::report {

namespace {

// "Le générateur d'états est déjà ouvert : fermez-le avant d'en lancer un autre."
constexpr int kAlreadyRunning = 9594;
// "La demande n'a pas pu être écrite dans %1 : %2. ..."
constexpr int kRequestNotWritten = 9596;

QString writeOneLine(const QString &path, const char *line)
{
    QSaveFile file(path);
    const QByteArray bytes = QByteArray(line) + "\r\n";
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
        const QString reason = file.errorString();
        file.cancelWriting();
        return reason;
    }
    if (!file.commit())
        return file.errorString();
    return {};
}

} // namespace

struct RunningMarker::Held
{
    EstimateFileLock lock;
};

RunningMarker::RunningMarker() : m_held(std::make_unique<Held>()) {}

RunningMarker::~RunningMarker() = default;

bool RunningMarker::take(QString &failure)
{
    const QString path = reportRunningMarkerPath();
    // Another generator holds it: its marker stays as it is.
    if (!isHeld() && reportGeneratorIsRunning()) {
        failure = msg(kAlreadyRunning);
        return false;
    }
    m_held->lock.release();
    const QString reason = writeOneLine(path, "TryToRemoveMe");
    if (!reason.isEmpty()) {
        failure = msg(kRequestNotWritten).arg(path, reason);
        return false;
    }
    if (!m_held->lock.lock(path)) {
        failure = msg(kAlreadyRunning);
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

RunningMarker &runningMarker()
{
    static RunningMarker marker;
    return marker;
}

QString WriteHandBackRequests(const HandBackRequest &request)
{
    const auto write = [](const QString &path, const char *line) -> QString {
        const QString reason = writeOneLine(path, line);
        return reason.isEmpty() ? QString() : msg(kRequestNotWritten).arg(path, reason);
    };
    QString failure;
    if (request.noCompensation) {
        QFile::remove(requestMinuteModePath());
        failure = write(requestNoCompensationPath(), "Should not compensated forced prices");
    } else if (request.minuteMode) {
        QFile::remove(requestNoCompensationPath());
        failure = write(requestMinuteModePath(), "Should activate minute mode");
    } else {
        QFile::remove(requestMinuteModePath());
        QFile::remove(requestNoCompensationPath());
        if (request.callOptions)
            failure = write(requestOptionsPath(), "Should call options");
    }
    if (!failure.isEmpty())
        return failure;
    // Last: the main program takes it as the whole request.
    return write(requestRecalcPath(), "Should recalc selling prices");
}

} // namespace kz::report
