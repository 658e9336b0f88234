/*
 * Hands work back to the main program through small request files. At most one mode file is
 * written, then the recalculation file, and a failure on the way returns a message instead of
 * going on.
 */
#include "running_marker.h"

#include "common/message_table.h"
#include "common/report_hand_off_format.h"

#include <QFile>

namespace kz::report {

namespace {

// "La demande n'a pas pu être écrite dans %1 : %2. ..."
constexpr int kRequestNotWritten = 9596;

} // namespace

RunningMarker &runningMarker()
{
    return companionMarker();
}

QString WriteHandBackRequests(const HandBackRequest &request)
{
    const auto write = [](const QString &path, const char *line) -> QString {
        const QString reason = writeHandOffLines(path, {QString::fromLatin1(line)});
        return reason.isEmpty() ? QString() : msg(kRequestNotWritten).arg(path, reason);
    };
    QString failure;
    // No compensation wins over minute mode when both are set. The other mode's file is removed
    // first, so an old request does not contradict the new one.
    if (request.noCompensation) {
        QFile::remove(requestMinuteModePath());
        failure = write(requestNoCompensationPath(), "Should not compensated forced prices");
    } else if (request.minuteMode) {
        QFile::remove(requestNoCompensationPath());
        failure = write(requestMinuteModePath(), "Should activate minute mode");
    } else {
        QFile::remove(requestMinuteModePath());
        QFile::remove(requestNoCompensationPath());
        // The options are looked at only when neither mode is asked for.
        if (request.callOptions)
            failure = write(requestOptionsPath(), "Should call options");
    }
    if (!failure.isEmpty())
        return failure;
    // Last: the main program takes it as the whole request.
    return write(requestRecalcPath(), "Should recalc selling prices");
}

} // namespace kz::report
