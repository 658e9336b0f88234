#include "language_file.h"

#include "common/message_table.h"

#include <QFile>

namespace kz {

QString languageFilePath()
{
    return QStringLiteral(KZ_SOURCE_DIR "/resources/KZResFR.dll");
}

QMap<int, QString> languageFileMessages()
{
    QFile file(languageFilePath());
    QMap<int, QString> messages;
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return messages;
    const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    for (qsizetype i = 31; i < lines.size(); ++i)
        if (!lines[i].isEmpty())
            messages.insert(int(i) + 70, lines[i]);
    return messages;
}

void loadLanguageFileForTests()
{
    const QMap<int, QString> messages = languageFileMessages();
    for (auto it = messages.cbegin(); it != messages.cend(); ++it)
        setMessageForTests(it.key(), it.value());
}

} // namespace kz
