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
    EXPECT_EQ(hashSecret(stored), stored) << "a hash is never hashed again";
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
