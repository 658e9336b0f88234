/*
 * Drives the options dialog through its named controls and checks what it shows, asks and stores.
 * The fixture puts a small estimate in a registered window; most tests build a dialog over it,
 * type into boxes, click buttons, then look at the messages recorded by the test bed, the state of
 * the controls, and either chosen() or the window's own options. Which of these two is read
 * matters: password changes reach the window's options at once, while locks and sheet names stay
 * in chosen() until OK.
 */
#include "option_form.h"

#include "common/secrets.h"
#include "common/settings_file.h"
#include "estimating/documents/estimate_options.h"
#include "estimating/estimatewindow/estimate_window_test_support.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>
#include <gtest/gtest.h>

namespace kz {
namespace {

class OptionFormTest : public ::testing::Test
{
protected:
    // The window is put in its slot before its options are read, and the options are read before
    // the estimate is loaded. The slot is marked in use and made the current one last, once the
    // window is complete.
    void SetUp() override
    {
        const QString path = m_bed.makeEstimate(QStringLiteral("Form.DEV"), kSmallTree);
        const int slot = m_bed.registerEstimate(path);
        m_window = new Poste(slot);
        EstimateWindows[slot].SlotWindow = m_window;
        LoadEstimateOptions(path, m_window->documentState().options, m_window->optionTargets());
        m_window->loadEstimate();
        EstimateWindows[slot].WindowInUse = -1;
        CurrentWindowIndex = qint16(slot);
    }
    void TearDown() override
    {
        // The database is closed and the slot freed while the window still exists, since both
        // calls go through it. The dialogs are locals of the test bodies, so they are gone before
        // the estimate they point to.
        m_window->estimate().closeDatabase();
        FreeEstimateWindowSlot(m_window->QuotationID());
        delete m_window;
    }

    // The dialog is built but not executed, so a test runs straight through without a modal loop.
    std::unique_ptr<OptionForm> form(int tab, bool roundingOnly = false)
    {
        OptionsRequest request;
        request.tab = tab;
        request.roundingOnly = roundingOnly;
        return std::make_unique<OptionForm>(&m_window->estimate(), request);
    }
    template <class T>
    static T *child(QWidget &w, const QString &name)
    {
        // The search goes by object name and by class, so a control that kept its name but changed
        // its type is reported here as well.
        T *found = w.findChild<T *>(name);
        EXPECT_TRUE(found) << name.toStdString();
        return found;
    }
    static void type(QWidget &w, int box, const QString &text)
    {
        auto *line = child<QLineEdit>(w, QStringLiteral("Password_%1").arg(box));
        line->setText(text);
    }
    // click() does nothing on a disabled button, so a press takes effect only where a user's click
    // would. QAbstractButton covers push buttons, radio buttons and check boxes alike.
    static void press(QWidget &w, const QString &name) { child<QAbstractButton>(w, name)->click(); }
    QString text(const char *label) { return m_window->documentState().options.text(QString::fromLatin1(label)); }
    // Looks for the number between angle brackets in all messages since the last clear(). The
    // brackets keep a short number from matching inside a longer one: 421 is not found in
    // "<4210>". Tests that expect several messages clear the prompts between steps.
    bool told(int message)
    {
        return m_bed.prompts().messageTexts().join(QLatin1Char('|')).contains(QStringLiteral("<%1>").arg(message));
    }

    EstimateWindowTestBed m_bed;
    Poste *m_window = nullptr;
};

TEST_F(OptionFormTest, APasswordIsChangedOnlyWithTheOldOneAndAMatchingConfirmation)
{
    auto dialog = form(OptionTab::Security);
    // Set, from none.
    type(*dialog, 2, QStringLiteral("chantier"));
    // Box 2 takes the new password, box 3 its confirmation and box 5 the old one. The leading
    // space and the capitals show that neither case nor outer blanks count in the comparison.
    type(*dialog, 3, QStringLiteral(" CHANTIER"));
    press(*dialog, QStringLiteral("Command4_1"));
    EXPECT_TRUE(told(4210));
    EXPECT_TRUE(secretMatches(text("EnvironPassword"), QStringLiteral("Chantier")));
    // OK was not pressed: the change itself marks the estimate as needing a save.
    EXPECT_EQ(m_window->documentState().NeedToSave, -1);
    // A wrong old password changes nothing.
    m_bed.prompts().clear();
    // One letter short of the stored password, so the refusal must come from the old password, as
    // the new one and its confirmation agree.
    type(*dialog, 5, QStringLiteral("chantie"));
    type(*dialog, 2, QStringLiteral("autre"));
    type(*dialog, 3, QStringLiteral("autre"));
    press(*dialog, QStringLiteral("Command4_1"));
    EXPECT_TRUE(told(3685));
    EXPECT_TRUE(secretMatches(text("EnvironPassword"), QStringLiteral("CHANTIER")));
    // A confirmation that differs: nothing changes and the boxes are emptied.
    m_bed.prompts().clear();
    // The trailing blank is accepted, so the old password passes and the refusal below comes from
    // "autre" against "autres".
    type(*dialog, 5, QStringLiteral("chantier "));
    type(*dialog, 2, QStringLiteral("autre"));
    type(*dialog, 3, QStringLiteral("autres"));
    press(*dialog, QStringLiteral("Command4_1"));
    EXPECT_TRUE(told(3831));
    EXPECT_TRUE(child<QLineEdit>(*dialog, QStringLiteral("Password_3"))->text().isEmpty());
    EXPECT_TRUE(secretMatches(text("EnvironPassword"), QStringLiteral("CHANTIER")));
    // Removed: new and confirmation empty.
    m_bed.prompts().clear();
    type(*dialog, 5, QStringLiteral("CHANTIER"));
    type(*dialog, 2, QString());
    type(*dialog, 3, QString());
    press(*dialog, QStringLiteral("Command4_1"));
    EXPECT_TRUE(told(4211));
    EXPECT_EQ(text("EnvironPassword"), QString());
}

TEST_F(OptionFormTest, TheLocksToggleWithTheirPasswordAndTheEnvironmentLockFreezesItsTab)
{
    // The hash goes into the options before the dialog is built, so the dialog opens on an
    // estimate that already has this password.
    m_window->documentState().options.texts.insert(QStringLiteral("EnvironPassword"), hashSecret(QStringLiteral("PIN")));
    auto dialog = form(OptionTab::Security);
    type(*dialog, 7, QStringLiteral("pan"));
    press(*dialog, QStringLiteral("Command4_2"));
    EXPECT_TRUE(told(4214));
    EXPECT_FALSE(dialog->chosen().environLocked);
    type(*dialog, 7, QStringLiteral(" pin"));
    press(*dialog, QStringLiteral("Command4_2"));
    EXPECT_TRUE(dialog->chosen().environLocked);
    EXPECT_FALSE(child<QPushButton>(*dialog, QStringLiteral("Command7"))->isEnabled());
    EXPECT_FALSE(child<QCheckBox>(*dialog, QStringLiteral("Envir_20"))->isEnabled());
    EXPECT_FALSE(child<QLineEdit>(*dialog, QStringLiteral("Text1"))->isEnabled());
    // The group lock takes the group password: none here, an empty box.
    type(*dialog, 10, QString());
    // With no group password stored, the empty box matches and the lock goes on.
    press(*dialog, QStringLiteral("Command4_8"));
    EXPECT_TRUE(dialog->chosen().groupLocked);
    // Cancel: the window's locks stay as they were.
    press(*dialog, QStringLiteral("Command2"));
    // The lock was switched on in the dialog alone; without the commit of OK the stored number
    // stays 0.
    EXPECT_EQ(m_window->documentState().options.number(QStringLiteral("EnvironIsLocked")), 0);
}

TEST_F(OptionFormTest, TheRoundingTabKeepsItsChoicesConsistent)
{
    auto dialog = form(OptionTab::Rounding);
    EXPECT_EQ(dialog->tabs().currentIndex(), OptionTab::Rounding);
    auto *prices = child<QComboBox>(*dialog, QStringLiteral("ShowDecPrice"));
    // A new estimate leaves quantities unrounded, its buttons disabled.
    ASSERT_TRUE(child<QCheckBox>(*dialog, QStringLiteral("Check5"))->isChecked());
    EXPECT_FALSE(child<QRadioButton>(*dialog, QStringLiteral("QteBord_0"))->isEnabled());
    EXPECT_EQ(child<QLabel>(*dialog, QStringLiteral("Label56"))->text(), QStringLiteral("12.345678"));
    press(*dialog, QStringLiteral("Check5"));
    // The answer is queued before the click because the question is asked while the click is being
    // handled.
    m_bed.prompts().queueAnswer(MessageAnswer::Yes);
    press(*dialog, QStringLiteral("QteBord_1"));
    EXPECT_TRUE(told(4113)) << "a rounding of unrounded quantities asks first";
    press(*dialog, QStringLiteral("Rounded_3"));
    EXPECT_EQ(prices->count(), 2) << "one decimal of quantity, units of prices: 1 and 2";
    EXPECT_TRUE(prices->isEnabled());
    press(*dialog, QStringLiteral("Rounded_2"));
    EXPECT_EQ(prices->count(), 1);
    // A single entry leaves nothing to choose, so the list is disabled too.
    EXPECT_FALSE(prices->isEnabled());
    // The minute method mirrors its choices into the bill's.
    press(*dialog, QStringLiteral("Option4_1"));
    press(*dialog, QStringLiteral("RoundedMinute_2"));
    // The two groups are numbered one apart: minute button 2 corresponds to bill button 3.
    EXPECT_TRUE(child<QRadioButton>(*dialog, QStringLiteral("Rounded_3"))->isChecked());
}

TEST_F(OptionFormTest, TheRoundingOnlyModeOpensTheRoundingTabsAndAnswersValidated)
{
    // The colours tab is asked for on purpose: the rounding-only request overrides it.
    auto dialog = form(OptionTab::Colours, true);
    EXPECT_EQ(dialog->tabs().currentIndex(), OptionTab::Rounding);
    for (int tab : {0, 1, 2, 4, 5, 7, 8, 9})
        EXPECT_FALSE(dialog->tabs().isTabEnabled(tab)) << tab;
    EXPECT_TRUE(dialog->tabs().isTabEnabled(OptionTab::Method));
    EXPECT_TRUE(dialog->tabs().isTabEnabled(OptionTab::Upgrade));
    press(*dialog, QStringLiteral("Command1"));
    EXPECT_TRUE(dialog->validated());
}

TEST_F(OptionFormTest, WithoutAnEstimateTheContractTabAskedForShowsTheNotices)
{
    OptionsRequest request;
    request.tab = OptionTab::Contract;
    // The null estimate selects the machine mode; the contract tab needs an estimate, so the
    // request lands on the upgrade tab instead.
    OptionForm dialog(nullptr, request);
    EXPECT_EQ(dialog.mode(), OptionsMode::Machine);
    EXPECT_EQ(dialog.tabs().currentIndex(), OptionTab::Upgrade);
    request.tab = OptionTab::Folders;
    OptionForm folders(nullptr, request);
    EXPECT_EQ(folders.tabs().currentIndex(), OptionTab::Folders);
    // Box 0 needs an estimate and is disabled here, while box 13 works without one.
    EXPECT_FALSE(child<QLineEdit>(folders, QStringLiteral("Password_0"))->isEnabled());
    EXPECT_TRUE(child<QLineEdit>(folders, QStringLiteral("Password_13"))->isEnabled());
}

TEST_F(OptionFormTest, AnEnvironmentSheetIsNotRenamedAfterAnother)
{
    auto dialog = form(OptionTab::Environment);
    const QString first = child<QCheckBox>(*dialog, QStringLiteral("Envir_0"))->text();
    // Emitting pressed() directly makes sheet 1 the one to rename without toggling its check mark,
    // which click() would also do.
    child<QCheckBox>(*dialog, QStringLiteral("Envir_1"))->pressed();
    // The lower-case copy of sheet 0's name must still count as a duplicate.
    child<QLineEdit>(*dialog, QStringLiteral("Text1"))->setText(first.toLower());
    press(*dialog, QStringLiteral("Command3"));
    EXPECT_TRUE(told(1355));
    child<QLineEdit>(*dialog, QStringLiteral("Text1"))->setText(QStringLiteral("Transport"));
    press(*dialog, QStringLiteral("Command3"));
    EXPECT_EQ(child<QCheckBox>(*dialog, QStringLiteral("Envir_1"))->text(), QStringLiteral("Transport"));
    EXPECT_EQ(dialog->chosen().newSheetNames[1], QStringLiteral("Transport"));
}

} // namespace
} // namespace kz
