#include "error_text.h"

#include "message_table.h"

#include <cerrno>
#include <cstring>

namespace kz {

QString errorNumberText(int number)
{
    return QStringLiteral("%1").arg(number, 6, 10, QLatin1Char('0'));
}

QString errorDetails(int number, const QString &systemText)
{
    return msg(2536) + errorNumberText(number) + QLatin1Char('\n') + systemText;
}

int fileErrorNumber(int systemError)
{
    switch (systemError) {
    case ENOENT:
        return kErrorFileNotFound;
    case EACCES:
    case EPERM:
    case EROFS:
        return kErrorPermissionDenied;
    default:
        return kErrorPathAccess;
    }
}

QString fileErrorDetails(int systemError)
{
    return errorDetails(fileErrorNumber(systemError), QString::fromLocal8Bit(std::strerror(systemError)));
}

QString engineErrorText(int number)
{
    return msg(2536) + QLatin1Char(' ') + QString::number(number);
}

} // namespace kz
