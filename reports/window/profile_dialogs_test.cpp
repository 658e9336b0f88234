// The lock of a report layout: the password of an older profile, kept in
// clear, still opens it, in any case and with blanks around; a wrong one is
// refused; a new password is kept hashed, never in clear.

#include "reports/window/profile_dialogs.h"

#include "common/message_table.h"
#include "common/scripted_prompts.h"
#include "common/secrets.h"
#include "tests/support/language_file.h"

#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

namespace kz::report {
namespace {

// Each test runs with scripted prompts instead of message boxes and with a secret wait that does
// nothing, so a refused password neither blocks nor slows the run.
class ReportLockTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        loadLanguageFileForTests();
        previous = setPrompts(&scripted);
        wait = setSecretWait([](int) {});
    }
    // Both hooks outlive a test, so the earlier ones are put back before `scripted` is destroyed.
    void TearDown() override
    {
        setPrompts(previous);
        setSecretWait(wait);
    }
    // Finds the box by the object name its form gave it; a renamed box would make findChild()
    // return null here.
    static void type(QDialog &dialog, const char *box, const QString &text)
    {
        dialog.findChild<QLineEdit *>(QString::fromUtf8(box))->setText(text);
    }

    ScriptedPrompts scripted;
    UserPrompts *previous = nullptr;
    SecretWait wait;
};

TEST_F(ReportLockTest, TheClearPasswordOfAnOlderProfileLocksAndAWrongOneIsRefused)
{
    // The first two differ from the stored text in blanks or case and are accepted; one letter too
    // many and an empty entry are refused.
    const struct
    {
        const char *typed;
        bool accepted;
    } cases[] = {{" chantier ", true}, {"CHANTIER", true}, {"chantiers", false}, {"", false}};
    for (const auto &c : cases) {
        LockForm form(false, QStringLiteral("CHANTIER"));
        type(form, "Text1", QString::fromUtf8(c.typed));
        // The prompts are shared by the four cases, so the count before the click shows that a
        // refusal added exactly one message.
        const int asked = int(scripted.messageTexts().size());
        form.findChild<QPushButton *>(QStringLiteral("Command1"))->click();
        // The form starts unlocked, so being locked afterwards is the sign that the password was
        // accepted.
        EXPECT_EQ(form.locked(), c.accepted) << c.typed;
        EXPECT_EQ(form.result() == QDialog::Accepted, c.accepted) << c.typed;
        if (!c.accepted) {
            ASSERT_EQ(int(scripted.messageTexts().size()), asked + 1);
            EXPECT_EQ(scripted.messageTexts().last(), msg(4214));
        }
    }
}

// Starts locked, so the button offers message 216, the unlocking, and the right password must
// leave the form unlocked.
TEST_F(ReportLockTest, AHashedPasswordUnlocksAndIsNeverShown)
{
    const QString stored = hashSecret(QStringLiteral("chantier"));
    LockForm form(true, stored);
    EXPECT_EQ(form.findChild<QPushButton *>(QStringLiteral("Command1"))->text(), msg(216));
    EXPECT_EQ(form.findChild<QLineEdit *>(QStringLiteral("Text1"))->echoMode(), QLineEdit::Password);
    type(form, "Text1", QStringLiteral("Chantier"));
    form.findChild<QPushButton *>(QStringLiteral("Command1"))->click();
    EXPECT_FALSE(form.locked());
}

TEST_F(ReportLockTest, ANewPasswordIsKeptHashedOnceTypedTwiceTheSame)
{
    ChangePassword change(QStringLiteral("ANCIEN"));
    for (auto *box : change.findChildren<QLineEdit *>())
        EXPECT_EQ(box->echoMode(), QLineEdit::Password);
    type(change, "Text1", QStringLiteral("ancien"));
    type(change, "Text2", QStringLiteral("chantier"));
    // One letter short: the current password passes, the comparison of the new ones fails, and the
    // old stored value must survive.
    type(change, "Text3", QStringLiteral("chantie"));
    change.findChild<QPushButton *>(QStringLiteral("Command1"))->click();
    EXPECT_EQ(scripted.messageTexts().last(), msg(4829));
    EXPECT_EQ(change.storedPassword(), QStringLiteral("ANCIEN"));
    // Other case and a blank at the end still repeat the new password, so this second press goes
    // through on the same form.
    type(change, "Text3", QStringLiteral("CHANTIER "));
    change.findChild<QPushButton *>(QStringLiteral("Command1"))->click();
    EXPECT_TRUE(isHashedSecret(change.storedPassword()));
    // The value must differ from the clear text and yet match it through secretMatches().
    EXPECT_FALSE(change.storedPassword().contains(QStringLiteral("CHANTIER")));
    EXPECT_TRUE(secretMatches(change.storedPassword(), QStringLiteral("chantier")));
}

} // namespace
} // namespace kz::report
