#include "error_text.h"

#include "message_table.h"

namespace kz {

QString errorNumberText(int number)
{
    return QStringLiteral("%1").arg(number, 6, 10, QLatin1Char('0'));
}

QString errorDetails(int number, const QString &systemText)
{
    return msg(2536) + errorNumberText(number) + QLatin1Char('\n') + systemText;
}

QString engineErrorText(int number)
{
    return msg(2536) + QLatin1Char(' ') + QString::number(number);
}

} // namespace kz
