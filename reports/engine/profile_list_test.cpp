// The list of recent report profiles: newest first, each once, at most 26,
// never the default profile, and an old list kept whole when the new one
// cannot be written.

#include "reports/engine/profile_list.h"

#include "common/folders.h"
#include "tests/support/test_folders.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace kz::report {
namespace {

// Each test gets a folder set of its own, and DataPath is global, so it must point there before
// the list is read or written.
class ProfileListTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        DataPath = folders.data();
        QDir().mkpath(DataPath);
    }
    // Reads the raw file, so the tests can see malformed lines that recentProfiles would leave
    // out.
    QStringList lines() const { return TestFolders::readLines(profileListPath()); }

    TestFolders folders;
};

// Starts from a list with the profile in second rank or lower, a default profile and a malformed
// line, to show what one call moves, drops and keeps.
TEST_F(ProfileListTest, ARecordedProfileComesFirstOnceAndTheDefaultOneIsNeverListed)
{
    const QString offer = QStringLiteral("/chantiers/Offre.PFL");
    const QString villa = QStringLiteral("/chantiers/Villa.PFL");
    TestFolders::writeLines(profileListPath(),
                            {QStringLiteral("Villa.PFL;") + villa, QStringLiteral("Generic.PFL;/x/Generic.PFL"),
                             QStringLiteral(";bad"), QStringLiteral("Offre.PFL;") + offer});
    ASSERT_TRUE(RememberProfile(offer));
    // The old Offre line is gone from the end, and ";bad" stays because RememberProfile does not
    // check the form of old lines.
    EXPECT_EQ(lines(), (QStringList{QStringLiteral("Offre.PFL;") + offer, QStringLiteral("Villa.PFL;") + villa,
                                    QStringLiteral(";bad")}));
    // The default profile only drops the lines that name it.
    ASSERT_TRUE(RememberProfile(DataPath + QStringLiteral("Generic.PFL")));
    // Nothing was added, and the three lines already there were written back in the same order.
    EXPECT_EQ(lines().size(), 3);
    EXPECT_EQ(lines().first(), QStringLiteral("Offre.PFL;") + offer);
    // Malformed lines are not offered.
    const auto listed = recentProfiles();
    ASSERT_EQ(listed.size(), 2u);
    // The extension is in lower case because a dot does not start a word in properCase.
    EXPECT_EQ(listed[0].name, QStringLiteral("Offre.pfl"));
    EXPECT_EQ(listed[0].path, offer);
    EXPECT_EQ(listed[1].path, villa);
    // The temporary file has become the list, so none is left behind.
    EXPECT_FALSE(QFile::exists(DataPath + QStringLiteral("KZPFLList.TMP")));
}

TEST_F(ProfileListTest, TheListKeepsTheNewest26)
{
    // Four more than the limit, so P1 to P4 must fall off the end.
    for (int n = 1; n <= 30; ++n)
        ASSERT_TRUE(RememberProfile(QStringLiteral("/p/P%1.PFL").arg(n)));
    const QStringList kept = lines();
    ASSERT_EQ(kept.size(), kRememberedProfiles);
    EXPECT_EQ(kept.first(), QStringLiteral("P30.PFL;/p/P30.PFL"));
    // From 30 down to 5 makes 26 lines.
    EXPECT_EQ(kept.last(), QStringLiteral("P5.PFL;/p/P5.PFL"));
}

// A folder under the temporary file's name makes the open fail, before the rename is reached.
TEST_F(ProfileListTest, AListThatCannotBeWrittenLeavesTheOldOneWhole)
{
    TestFolders::writeLines(profileListPath(), {QStringLiteral("Villa.PFL;/c/Villa.PFL")});
    // The file written beside cannot be made.
    QDir().mkpath(DataPath + QStringLiteral("KZPFLList.TMP"));
    // The new entry is lost, and the caller learns it from the result alone.
    EXPECT_FALSE(RememberProfile(QStringLiteral("/c/Offre.PFL")));
    EXPECT_EQ(lines(), QStringList{QStringLiteral("Villa.PFL;/c/Villa.PFL")});
}

TEST_F(ProfileListTest, LongFoldersAreShortenedFromTheLeft)
{
    ASSERT_TRUE(RememberProfile(QStringLiteral("/home/chantiers/clients/dupont/Offre.PFL")));
    const auto listed = recentProfiles();
    ASSERT_EQ(listed.size(), 1u);
    // The folder has 30 characters, so the first 10 are cut. "tiers" keeps its small letter
    // because the dots before it are not white space.
    EXPECT_EQ(listed[0].folder, QStringLiteral("...tiers/clients/dupont"));
}

} // namespace
} // namespace kz::report
