// The release check: which announced versions are newer and how they are
// told, the pages read on the timers' ticks (releases, then betas when the
// administrator allows them), the ten retries, and the documentation marker.

#include "release_check.h"

#include "common/folders.h"
#include "common/message_table.h"
#include "tests/support/language_file.h"
#include "tests/support/local_web_server.h"
#include "tests/support/test_folders.h"

#include <QFile>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace kz {
namespace {

// Each link goes through both functions the check uses: one reads the version, the other compares
// it with 6.07.012. A link without a version and a version that is not newer both end as an empty
// text, so the table does not tell them apart.
TEST(ReleaseVersionTest, OnlyANewerVersionIsAnnouncedWithTheNumberThatGrew)
{
    loadLanguageFileForTests();
    const ReleaseVersion running{6, 7, 12};
    struct Case
    {
        QString link;
        bool beta;
        QString expected; // empty: nothing announced
    };
    // In "kzsp60607013" the "60" is skipped and "607013" reads as 6.07.013, one above the running
    // revision. 5.07.999 is older in spite of its higher revision, because the major number is
    // compared first. In "kzsp606x7100" the minor number would be "x7", and "kzsp6060" has only
    // two of the six characters needed.
    const std::vector<Case> cases = {
        {QStringLiteral("http://site/kzsp60607013.exe"), false, msg(4670) + QStringLiteral(" (6.07.013)")},
        {QStringLiteral("http://site/kzsp60608000.exe"), false, msg(4562) + QStringLiteral(" (6.08.000)")},
        {QStringLiteral("http://site/kzsp70700000.exe"), false, msg(5454) + QStringLiteral(" (7.00.000)")},
        {QStringLiteral("http://site/kzsp50507999.exe"), false, QString()},
        {QStringLiteral("http://site/kzsp60607012.exe"), false, QString()},
        {QStringLiteral("http://site/kzsp60607011.exe"), false, QString()},
        {QStringLiteral("http://site/KZSP60607100.exe"), true, msg(4670) + QStringLiteral(" (6.07.100) ") + msg(1265)},
        {QStringLiteral("http://site/kzsp606x7100.exe"), false, QString()},
        {QStringLiteral("http://site/kzsp6060"), false, QString()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.link.toStdString());
        const std::optional<ReleaseVersion> announced = announcedVersion({c.link});
        const QString text = announced ? availableRevisionText(*announced, running, c.beta) : QString();
        EXPECT_EQ(text, c.expected);
    }
    // A later announcing link replaces an earlier one.
    const auto last = announcedVersion({QStringLiteral("/kzsp60607500.exe"), QStringLiteral("/doc/x.htm"),
                                        QStringLiteral("/kzsp60607013.exe")});
    ASSERT_TRUE(last);
    // 6.07.500 comes first and is the higher of the two, so 13 shows that position decides, not
    // size; the link between them has no "kzsp" and changes nothing.
    EXPECT_EQ(last->revision, 13);
}

class ReleaseCheckTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        loadLanguageFileForTests();
        TempPath = m_folders.temp();
        DataPath = m_folders.data();
        ProgramPath = m_folders.program();
    }
    static QByteArray page(const QStringList &links)
    {
        QByteArray html = "<html><body>";
        for (const QString &link : links)
            html += "<a href=\"" + link.toUtf8() + "\">x</a>";
        return html + "</body></html>";
    }
    // The services read the fixture's fields at each call, so a test can change a field while its
    // check is running. They hold a pointer to the fixture, so the check must go first; as a local
    // of the test body it does.
    std::unique_ptr<ReleaseCheck> check()
    {
        ReleaseCheck::Services services;
        services.noCommunication = [this] { return m_noCommunication; };
        services.adminDisplay = [this] { return m_adminDisplay; };
        services.windowsDisabled = [this] { return m_windowsDisabled; };
        services.showNotice = [this](const QString &text) { m_shown << text; };
        services.pageAddress = [this](const QString &name) {
            return m_server->address() + QStringLiteral("/upgrade/") + name + QStringLiteral("fr.htm");
        };
        auto made = std::make_unique<ReleaseCheck>(nullptr, std::move(services), ReleaseVersion{6, 7, 491});
        // A retry arms the timer without giving an interval, so these 20 milliseconds hold for the
        // later ticks too.
        made->releaseTimer().setInterval(20);
        made->betaTimer().setInterval(20);
        return made;
    }
    // The timers are single-shot, and a tick that goes on arms one again before it returns. Seen
    // between ticks, two idle timers therefore mean that the check has ended or was not started.
    static bool over(ReleaseCheck &c)
    {
        return !c.releaseTimer().isActive() && !c.betaTimer().isActive();
    }

    TestFolders m_folders;
    std::unique_ptr<LocalWebServer> m_server = std::make_unique<LocalWebServer>();
    bool m_noCommunication = false;
    int m_adminDisplay = 0;
    bool m_windowsDisabled = false;
    QStringList m_shown;
};

TEST_F(ReleaseCheckTest, ThePagesAreReadOnTheTicksAndANewerVersionShowsTheNotice)
{
    struct Case
    {
        const char *name;
        QStringList release;       // links of the release page (empty list: no page)
        QStringList beta;          // links of the beta page
        int adminDisplay;
        bool noCommunication;
        QStringList shown;
        std::optional<QStringList> requests; // none: not looked at
    };
    // Against the running 6.07.491 these are one revision up, the same one and four up, so the
    // number in the notice tells which page it came from.
    const QString newer = QStringLiteral("/files/kzsp60607492.exe");
    const QString same = QStringLiteral("/files/kzsp60607491.exe");
    const QString newerBeta = QStringLiteral("/files/kzsp60607495.exe");
    const QString releasePage = QStringLiteral("/upgrade/upgradefr.htm");
    const QString betaPage = QStringLiteral("/upgrade/upgradebetafr.htm");
    // A page the server does not have is still expected among the requests, as in the case without
    // any announcement. With the administrator's value 2, start() requests the page and the first
    // tick drops it, so whether the server sees it depends on timing and the requests are not
    // compared.
    const std::vector<Case> cases = {
        {"a newer release", {newer}, {newerBeta}, 0, false, {msg(4670) + QStringLiteral(" (6.07.492)")}, QStringList{releasePage}},
        {"a newer release with betas allowed", {newer}, {newerBeta}, 1, false,
         {msg(4670) + QStringLiteral(" (6.07.492)")}, QStringList{releasePage}},
        {"no newer release, betas allowed", {same}, {newerBeta}, 1, false,
         {msg(4670) + QStringLiteral(" (6.07.495) ") + msg(1265)}, QStringList{releasePage, betaPage}},
        {"no newer release, betas not allowed", {same}, {newerBeta}, 0, false, {}, QStringList{releasePage}},
        {"no announcement at all, betas allowed", {}, {same}, 1, false, {}, QStringList{releasePage, betaPage}},
        {"the administrator shows none", {newer}, {newerBeta}, 2, false, {}, std::nullopt},
        {"no communication", {newer}, {newerBeta}, 0, true, {}, QStringList{}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        m_shown.clear();
        m_adminDisplay = c.adminDisplay;
        m_noCommunication = c.noCommunication;
        // A new server per case keeps the requests of the cases apart; it must be in place before
        // start(), which takes the address from it.
        m_server = std::make_unique<LocalWebServer>();
        if (!c.release.isEmpty())
            m_server->serve(releasePage, page(c.release));
        m_server->serve(betaPage, page(c.beta));
        auto tested = check();
        tested->start();
        QTest::qWait(100);
        ASSERT_TRUE(QTest::qWaitFor([&] { return over(*tested) && !tested->pageLoading(); }, 10000));
        // Leaves time for a late notice or request to show up and fail the comparison.
        QTest::qWait(100);
        EXPECT_EQ(m_shown, c.shown);
        if (c.requests) {
            EXPECT_EQ(m_server->requests(), *c.requests);
        }
    }
}

// The first tick and ten retries make eleven looks; the eleventh finds the count at 10, gives the
// page up and arms nothing. Betas are not allowed here, so no second page follows.
TEST_F(ReleaseCheckTest, APageStillLoadingIsLookedAtTenTimesThenLeft)
{
    m_server->hang(QStringLiteral("/upgrade/upgradefr.htm"));
    auto tested = check();
    tested->start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return over(*tested); }, 10000));
    EXPECT_EQ(tested->GlobalCountCheck, 10);
    EXPECT_FALSE(tested->pageLoading()) << "the page is abandoned";
    EXPECT_TRUE(m_shown.isEmpty());
}

TEST_F(ReleaseCheckTest, ANoticeWaitsWhileTheWindowsAreDisabled)
{
    m_server->serve(QStringLiteral("/upgrade/upgradefr.htm"), page({QStringLiteral("/kzsp60607492.exe")}));
    m_windowsDisabled = true;
    auto tested = check();
    tested->start();
    // Some of these retries may have been spent on the loading page, since both waits share the
    // count. The windows must be enabled again before it runs out at 10.
    ASSERT_TRUE(QTest::qWaitFor([&] { return tested->GlobalCountCheck >= 3; }, 10000));
    EXPECT_TRUE(m_shown.isEmpty());
    m_windowsDisabled = false;
    ASSERT_TRUE(QTest::qWaitFor([&] { return !m_shown.isEmpty(); }, 10000));
    EXPECT_EQ(m_shown, QStringList{msg(4670) + QStringLiteral(" (6.07.492)")});
    EXPECT_EQ(m_server->requests().size(), 1) << "the page is read once";

    // Disabled through all ten retries: never shown.
    m_shown.clear();
    m_windowsDisabled = true;
    // A new check is needed because the count belongs to the object and is not reset. It reaches
    // 10 when the last retry is armed, so the wait below also asks for idle timers, which come
    // only after the last tick.
    auto again = check();
    again->start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return over(*again) && again->GlobalCountCheck == 10; }, 10000));
    EXPECT_TRUE(m_shown.isEmpty());
}

TEST_F(ReleaseCheckTest, ANewerOnlineDocumentationIsRememberedForTheHelpCommand)
{
    struct Case
    {
        const char *name;
        std::optional<QString> installed; // docversionEE.inf's first line; none: no file
        QString link;
        bool marked;
    };
    // 1024 against 1023 leaves a marker, 1024 against 1024 does not. "abc" is taken as 1000, which
    // is below 1024. "1x" is not a number and counts as 0, so it is not newer than 1023.
    const std::vector<Case> cases = {
        {"older installed", QStringLiteral("1023"), QStringLiteral("http://site/DOC1024/index.htm"), true},
        {"same installed", QStringLiteral("1024"), QStringLiteral("http://site/doc1024/index.htm"), false},
        {"newer installed", QStringLiteral("1030"), QStringLiteral("http://site/DOC1024"), false},
        {"unreadable number counts as 1000", QStringLiteral("abc"), QStringLiteral("http://site/DOC1024"), true},
        {"no documentation installed", std::nullopt, QStringLiteral("http://site/DOC1024"), false},
        {"announced number unreadable", QStringLiteral("1023"), QStringLiteral("http://site/DOC1x"), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(DataPath + QStringLiteral("updatedocEE.inf"));
        QFile::remove(DataPath + QStringLiteral("docversionEE.inf"));
        if (c.installed)
            TestFolders::writeLines(DataPath + QStringLiteral("docversionEE.inf"), {*c.installed});
        CheckDocumentationVersion(c.link);
        EXPECT_EQ(QFile::exists(DataPath + QStringLiteral("updatedocEE.inf")), c.marked);
    }
    // Read from the page on the release check's tick.
    QFile::remove(DataPath + QStringLiteral("updatedocEE.inf"));
    // With the data folder's copy removed below, this run has to find the installed number through
    // the fallback to the program folder.
    TestFolders::writeLines(ProgramPath + QStringLiteral("docversionEE.inf"), {QStringLiteral("1023")});
    QFile::remove(DataPath + QStringLiteral("docversionEE.inf"));
    m_server->serve(QStringLiteral("/upgrade/upgradefr.htm"), page({QStringLiteral("/doc/DOC1024/aide.htm")}));
    auto tested = check();
    tested->start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return over(*tested) && !tested->pageLoading(); }, 10000));
    EXPECT_EQ(TestFolders::readLines(DataPath + QStringLiteral("updatedocEE.inf")).value(0).trimmed(),
              QStringLiteral("update"));
}

} // namespace
} // namespace kz
