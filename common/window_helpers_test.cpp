#include "window_helpers.h"

#include "message_table.h"
#include "scripted_prompts.h"
#include "separators.h"

#include <QCoreApplication>
#include <QTimer>
#include <gtest/gtest.h>

namespace kz {
namespace {

TEST(CenteredTop, CentresOverTheParentButNeverAboveTen)
{
    const struct
    {
        double parentStart, parentSize, ownSize;
        int expected;
    } cases[] = {
        {0, 100, 400, 10},
        {1000, 3001, 1000, 2000}, // 1000 + 1500.5 rounds to 2500, minus 500
        {0, 1080, 400, 340},
        {0, 5, 1, 10},
        {100, 25, 0, 112},        // 112.5 rounds to the even 112
        {100, 27, 0, 114},        // 113.5 rounds to the even 114
        {500, 600, 200, 700},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.parentStart << " " << c.parentSize << " " << c.ownSize);
        EXPECT_EQ(CenteredTop(c.parentStart, c.parentSize, c.ownSize), c.expected);
        EXPECT_EQ(CenteredLeft(c.parentStart, c.parentSize, c.ownSize), c.expected);
    }
}

TEST(TranslateKeypadKey, TypesTheCharacterOfTheKey)
{
    const QString previous = DecimalSeparator;
    DecimalSeparator = QStringLiteral(",");
    const struct
    {
        int keyIn;
        bool numLock;
        int keyOut;
    } cases[] = {
        {96, true, '0'},  {105, true, '9'},  {96, false, 96},  {105, false, 105},
        {106, true, '*'}, {106, false, '*'}, {107, false, '+'}, {109, true, '-'},
        {111, false, '/'}, {110, true, ','}, {110, false, 9},   {188, false, ','},
        {190, true, ','}, {65, true, 65},    {13, false, 13},  {108, true, 108},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.keyIn << " numlock " << c.numLock);
        int key = c.keyIn;
        TranslateKeypadKey(key, c.numLock);
        EXPECT_EQ(key, c.keyOut);
    }
    DecimalSeparator = previous;
}

TEST(WaitSeconds, LetsPendingEventsRunWhileWaiting)
{
    bool ran = false;
    QTimer::singleShot(0, [&ran] { ran = true; });
    WaitSeconds(0.01f);
    EXPECT_TRUE(ran);
}

TEST(WaitSeconds, ProcessesNothingForNoTime)
{
    bool ran = false;
    QTimer::singleShot(0, [&ran] { ran = true; });
    WaitSeconds(0);
    WaitSeconds(-3);
    EXPECT_FALSE(ran);
    QCoreApplication::processEvents();
}

TEST(ShowFreeAreaWarning, ShowsBothMessagesWithoutTitle)
{
    setMessageForTests(3950, QStringLiteral("Zone libre."));
    setMessageForTests(3737, QStringLiteral("Commande impossible."));
    ScopedScriptedPrompts prompts;
    ShowFreeAreaWarning();
    ASSERT_EQ(prompts->calls().size(), 1);
    const MessageRequest &request = prompts->calls().front().message;
    EXPECT_EQ(request.text, QStringLiteral("Zone libre.\n\nCommande impossible."));
    EXPECT_EQ(request.icon, MessageIcon::Exclamation);
    EXPECT_TRUE(request.title.isEmpty());
    clearMessageTableForTests();
}

} // namespace
} // namespace kz
