#include "command_not_available.h"

#include "message_table.h"
#include "user_prompts.h"

namespace kz {

namespace {
constexpr int kNotAvailableMessage = 9940;
}

QString plainCaption(const QString &caption)
{
    QString text = caption;
    text.remove(QLatin1Char('&'));
    text = text.trimmed();
    while (text.endsWith(QLatin1Char('.')) || text.endsWith(QChar(0x2026)))
        text.chop(1);
    return text.trimmed();
}

void ShowCommandNotAvailable(const QString &caption)
{
    showMessage(msg(kNotAvailableMessage).arg(plainCaption(caption)), MessageIcon::Information);
}

} // namespace kz
