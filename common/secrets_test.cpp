#include "secrets.h"

#include <QList>
#include <gtest/gtest.h>

using namespace kz;

TEST(Secrets, AHashMatchesTheSameLettersTrimmedInAnyCase)
{
    const QString stored = hashSecret(QStringLiteral(" Chantier"));
    EXPECT_TRUE(isHashedSecret(stored));
    EXPECT_FALSE(stored.contains(QStringLiteral("CHANTIER"), Qt::CaseInsensitive));
    EXPECT_NE(stored, hashSecret(QStringLiteral("CHANTIER"))) << "each hash has its own salt";
    const struct { const char *typed; bool matches; } cases[] = {
        {"CHANTIER", true}, {"chantier ", true}, {" ChAnTiEr", true}, {"CHANTIERS", false}, {"", false}, {"CHANTIE", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(secretMatches(stored, QString::fromUtf8(c.typed)), c.matches) << c.typed;
}

TEST(Secrets, APlainPasswordOfAnOlderFileIsStillAccepted)
{
    EXPECT_FALSE(isHashedSecret(QStringLiteral("SESAME")));
    EXPECT_TRUE(secretMatches(QStringLiteral("SESAME"), QStringLiteral(" sesame")));
    EXPECT_FALSE(secretMatches(QStringLiteral("SESAME"), QStringLiteral("sesam")));
    EXPECT_EQ(hashSecret(QStringLiteral("  ")), QString()) << "an empty password is none";
    EXPECT_TRUE(secretMatches(QString(), QStringLiteral(" ")));
    EXPECT_FALSE(secretMatches(QString(), QStringLiteral("X")));
    const QString stored = hashSecret(QStringLiteral("SESAME"));
    EXPECT_EQ(storedSecret(stored), stored) << "a hash is never hashed again";
    EXPECT_TRUE(isHashedSecret(storedSecret(QStringLiteral("SESAME"))));
    EXPECT_TRUE(secretMatches(storedSecret(QStringLiteral("SESAME")), QStringLiteral("sesame")));
    const QString settings = hashedSecret(QStringLiteral("SESAME"));
    EXPECT_EQ(storedSettingsSecret(settings), settings);
    EXPECT_TRUE(isSettingsHashedSecret(storedSettingsSecret(QStringLiteral("SESAME"))));
}

// Whatever the user types is hashed, in the estimate's form and in the
// settings file's, even a text shaped like a stored hash; the typed text is
// the one that matches afterwards.
TEST(Secrets, ATypedPasswordShapedLikeAHashIsHashedAndMatches)
{
    const QString estimateHash = hashSecret(QStringLiteral("SESAME"));
    const QString settingsHash = hashedSecret(QStringLiteral("SESAME"));
    const QString cases[] = {
        estimateHash,
        estimateHash.toLower(),
        settingsHash,
        QStringLiteral("$kzs1$abc$def"),
        QStringLiteral("$kzs1$$"),
        QStringLiteral("sha256:"),
        QStringLiteral("sha256:0123"),
        QStringLiteral(" ") + settingsHash + QStringLiteral(" "),
    };
    for (const QString &typed : cases) {
        const QString kept = hashSecret(typed);
        EXPECT_TRUE(isHashedSecret(kept)) << qPrintable(typed);
        EXPECT_NE(kept, typed.trimmed()) << qPrintable(typed);
        EXPECT_TRUE(secretMatches(kept, typed)) << qPrintable(typed);
        EXPECT_FALSE(secretMatches(kept, QStringLiteral("SESAME"))) << qPrintable(typed);
        EXPECT_EQ(storedSecret(kept), kept) << "saved again, the hash stays: " << qPrintable(typed);

        const QString general = hashedSecret(typed);
        EXPECT_TRUE(isSettingsHashedSecret(general)) << qPrintable(typed);
        EXPECT_NE(general, typed.trimmed()) << qPrintable(typed);
        EXPECT_TRUE(secretMatches(general, typed)) << qPrintable(typed);
        EXPECT_FALSE(secretMatches(general, QStringLiteral("SESAME"))) << qPrintable(typed);
        EXPECT_EQ(storedSettingsSecret(general), general) << qPrintable(typed);
    }
    // The hashes kept in existing files still verify.
    EXPECT_TRUE(secretMatches(estimateHash, QStringLiteral("sesame")));
    EXPECT_TRUE(secretMatches(settingsHash, QStringLiteral("sesame")));
}

TEST(Secrets, EachRefusalInARowWaitsLonger)
{
    QList<int> waits;
    const SecretWait former = setSecretWait([&waits](int ms) { waits.append(ms); });
    secretAccepted();
    for (int i = 0; i < 6; ++i)
        secretRefused();
    EXPECT_EQ(waits, (QList<int>{250, 500, 1000, 2000, 4000, 4000}));
    secretAccepted();
    secretRefused();
    EXPECT_EQ(waits.last(), 250);
    secretAccepted();
    setSecretWait(former);
}
