#pragma once
// The hourglass over every window of the program while a long step runs,
// put back however the step ends.

#include <QCursor>
#include <QGuiApplication>

namespace kz {

class WaitCursor
{
public:
    WaitCursor() { QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor)); }
    ~WaitCursor() { QGuiApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor &) = delete;
    WaitCursor &operator=(const WaitCursor &) = delete;
};

} // namespace kz
