#include "secrets.h"

#include <QCryptographicHash>

namespace kz {

QString hashedSecret(const QString &secret)
{
    static const QString kPrefix = QStringLiteral("sha256:");
    const QString text = secret.trimmed();
    if (text.isEmpty() || text.startsWith(kPrefix))
        return text;
    return kPrefix + QString::fromLatin1(
                         QCryptographicHash::hash(text.toUpper().toUtf8(), QCryptographicHash::Sha256).toHex());
}

bool secretMatches(const QString &answer, const QString &stored)
{
    const QByteArray a = hashedSecret(answer).toLatin1();
    const QByteArray b = hashedSecret(stored).toLatin1();
    // A comparison whose time does not depend on where the texts differ.
    if (a.size() != b.size())
        return false;
    unsigned char difference = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        difference |= static_cast<unsigned char>(a[i] ^ b[i]);
    return difference == 0;
}

} // namespace kz
