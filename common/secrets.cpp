#include "secrets.h"

#include <QCryptographicHash>
#include <QRandomGenerator>
#include <QThread>

#include <algorithm>

namespace kz {

namespace {

constexpr char kMark[] = "$kzs1$";
// Rounds of SHA-256 over the salt and the text: slow enough to make guessing
// from a stolen file costly, quick enough for a dialog (a few milliseconds).
constexpr int kRounds = 20000;
constexpr int kSaltBytes = 16;
constexpr int kDigestBytes = 32;
const QLatin1String kSettingsMark("sha256:");
constexpr int kFirstDelay = 250;
constexpr int kLongestDelay = 4000;

int g_refusalsInARow = 0;

SecretWait &secretWait()
{
    static SecretWait wait = [](int milliseconds) { QThread::msleep(static_cast<unsigned long>(milliseconds)); };
    return wait;
}

QByteArray digestOf(const QByteArray &salt, const QString &normalised)
{
    const QByteArray text = normalised.toUtf8();
    QByteArray digest = QCryptographicHash::hash(salt + text, QCryptographicHash::Sha256);
    for (int round = 1; round < kRounds; ++round)
        digest = QCryptographicHash::hash(digest + salt + text, QCryptographicHash::Sha256);
    return digest;
}

} // namespace

QString normalisedSecret(const QString &typed)
{
    return typed.trimmed().toUpper();
}

bool isHashedSecret(const QString &stored)
{
    if (!stored.startsWith(QLatin1String(kMark)) || stored.count(QLatin1Char('$')) != 3)
        return false;
    // Exactly what hashSecret writes: a salt of 16 bytes and a digest of 32.
    const QStringList parts = stored.mid(int(qstrlen(kMark))).split(QLatin1Char('$'));
    const auto decoded = [](const QString &text) {
        return QByteArray::fromBase64Encoding(text.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    };
    const QByteArray::FromBase64Result salt = decoded(parts.value(0));
    const QByteArray::FromBase64Result digest = decoded(parts.value(1));
    return salt && digest && salt.decoded.size() == kSaltBytes && digest.decoded.size() == kDigestBytes;
}

QString hashSecret(const QString &typed)
{
    const QString normalised = normalisedSecret(typed);
    if (normalised.isEmpty())
        return {};
    QByteArray salt(kSaltBytes, '\0');
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(salt.data()), salt.size() / 4);
    return QLatin1String(kMark) + QString::fromLatin1(salt.toBase64()) + QLatin1Char('$')
           + QString::fromLatin1(digestOf(salt, normalised).toBase64());
}

bool sameSecret(const QString &a, const QString &b)
{
    const QByteArray ha = QCryptographicHash::hash(a.toUtf8(), QCryptographicHash::Sha256);
    const QByteArray hb = QCryptographicHash::hash(b.toUtf8(), QCryptographicHash::Sha256);
    unsigned char difference = 0;
    for (qsizetype i = 0; i < ha.size(); ++i)
        difference |= static_cast<unsigned char>(ha[i] ^ hb[i]);
    return difference == 0;
}

QString storedSecret(const QString &held)
{
    return isHashedSecret(held.trimmed()) ? held.trimmed() : hashSecret(held);
}

QString hashedSecret(const QString &secret)
{
    const QString text = normalisedSecret(secret);
    if (text.isEmpty())
        return {};
    return kSettingsMark
           + QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha256).toHex());
}

bool isSettingsHashedSecret(const QString &stored)
{
    if (!stored.startsWith(kSettingsMark) || stored.size() != kSettingsMark.size() + 2 * kDigestBytes)
        return false;
    return std::all_of(stored.begin() + kSettingsMark.size(), stored.end(), [](QChar c) {
        return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c >= QLatin1Char('a') && c <= QLatin1Char('f'));
    });
}

QString storedSettingsSecret(const QString &held)
{
    return isSettingsHashedSecret(held.trimmed()) ? held.trimmed() : hashedSecret(held);
}

bool secretMatches(const QString &stored, const QString &typed)
{
    const QString kept = stored.trimmed();
    const QString answer = normalisedSecret(typed);
    if (kept.isEmpty())
        return answer.isEmpty();
    if (isSettingsHashedSecret(kept))
        return sameSecret(kept, hashedSecret(answer));
    if (!isHashedSecret(kept))
        return sameSecret(normalisedSecret(kept), answer);
    const QStringList parts = kept.mid(int(qstrlen(kMark))).split(QLatin1Char('$'));
    const QByteArray salt = QByteArray::fromBase64(parts.value(0).toLatin1());
    const QByteArray digest = digestOf(salt, answer).toBase64();
    return sameSecret(QString::fromLatin1(digest), parts.value(1));
}

int nextSecretDelay()
{
    const int doublings = std::min(g_refusalsInARow, 8);
    return std::min(kLongestDelay, kFirstDelay << doublings);
}

void secretRefused()
{
    const int delay = nextSecretDelay();
    ++g_refusalsInARow;
    if (secretWait())
        secretWait()(delay);
}

void secretAccepted()
{
    g_refusalsInARow = 0;
}

SecretWait setSecretWait(SecretWait wait)
{
    SecretWait former = std::move(secretWait());
    secretWait() = std::move(wait);
    return former;
}

} // namespace kz
