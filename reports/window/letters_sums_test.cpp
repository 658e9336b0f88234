// The amounts-in-words settings dialog: what it shows from the settings and
// the profile's cells, what it refuses, and what OK stores.

#include "reports/window/letters_sums.h"

#include "common/message_table.h"
#include "common/scripted_prompts.h"
#include "platform/sheet/workbook.h"
#include "reports/engine/bill_sheet.h"
#include "tests/support/language_file.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QRadioButton>

#include <gtest/gtest.h>

namespace kz::report {
namespace {

// Starts each test with known settings and an empty settings sheet. The scripted prompts record
// messages, so a refused column can be checked without anyone answering a message box.
class LettersSumsTest : public ::testing::Test
{
public:
    void SetUp() override
    {
        loadLanguageFileForTests();
        // Gives the profile its sheet 2, where the dialog looks for the settings cells; they are
        // all still empty.
        profile.insertSheets(1, 1);
        settings.ReportedCurLetterMode = 1;
        settings.ReportedLanguageOfLetters = QStringLiteral("Français (Suisse)");
        // The blanks are deliberate: the dialog has to show the word trimmed.
        settings.ReportedSingleCur = QStringLiteral(" euro ");
        settings.ReportedMultipleCur = QStringLiteral("euros");
        // Bit 4 stands for unit choice 2 and bit 2 for cent choice 0.
        settings.ReportedGenreWord = 4 + 2;
    }
    template <typename Widget>
    Widget *child(QWidget &dialog, const char *name)
    {
        // Widgets are found by object name because the dialog's members are private, so renaming
        // one there breaks these tests.
        auto *widget = dialog.findChild<Widget *>(QString::fromLatin1(name));
        // ASSERT_TRUE would not compile in a function that returns a value; a missing widget is
        // reported by name and null is returned.
        EXPECT_TRUE(widget) << name;
        return widget;
    }

    ScopedScriptedPrompts prompts;
    sheet::Workbook profile;
    ReportSettings settings;
};

TEST_F(LettersSumsTest, ItShowsTheSettingsAndTheProfileCells)
{
    LettersSums dialog(settings, profile, nullptr);
    EXPECT_EQ(dialog.windowTitle(), msg(6044));
    // An empty settings sheet: column I, the label first.
    EXPECT_EQ(child<QLineEdit>(dialog, "Text1")->text(), QStringLiteral("I"));
    EXPECT_TRUE(child<QCheckBox>(dialog, "Check1")->isChecked());
    EXPECT_EQ(child<QComboBox>(dialog, "Combo6")->currentIndex(), 1);
    EXPECT_EQ(child<QComboBox>(dialog, "Combo3")->currentText(), QStringLiteral("Français (Suisse)"));
    EXPECT_EQ(child<QLineEdit>(dialog, "MonnaieSingulier")->text(), QStringLiteral("euro"));
    EXPECT_TRUE(child<QRadioButton>(dialog, "UnitOption2")->isChecked());
    EXPECT_TRUE(child<QRadioButton>(dialog, "CentOption0")->isChecked());
    // No words: nothing of the words can be changed; back to words, all can.
    child<QComboBox>(dialog, "Combo6")->setCurrentIndex(0);
    EXPECT_FALSE(child<QLineEdit>(dialog, "CentPluriel")->isEnabled());
    EXPECT_FALSE(child<QComboBox>(dialog, "Combo3")->isEnabled());
    // The dialog disables the group box, not the button; the button reports disabled because its
    // parent is.
    EXPECT_FALSE(child<QRadioButton>(dialog, "UnitOption0")->isEnabled());
    child<QComboBox>(dialog, "Combo6")->setCurrentIndex(3);
    EXPECT_TRUE(child<QLineEdit>(dialog, "CentPluriel")->isEnabled());
    EXPECT_TRUE(child<QComboBox>(dialog, "Combo3")->isEnabled());

    // Stored modes 4 and 5 both show the fifth entry; column 27 shows "AA".
    profile.setNumber(2, 1, 14, 27);
    // 1 in this cell means that the label does not come first, so the box must be clear.
    profile.setNumber(2, 1, 15, 1);
    for (int mode : {4, 5}) {
        settings.ReportedCurLetterMode = mode;
        // The cells are read only in the constructor, so a new dialog is needed to see the changed
        // profile.
        LettersSums again(settings, profile, nullptr);
        EXPECT_EQ(child<QComboBox>(again, "Combo6")->currentIndex(), 4);
        EXPECT_EQ(child<QLineEdit>(again, "Text1")->text(), QStringLiteral("AA"));
        EXPECT_FALSE(child<QCheckBox>(again, "Check1")->isChecked());
    }
}

TEST_F(LettersSumsTest, OkRefusesAColumnOutsideAToIuAndStoresTheRest)
{
    const struct
    {
        const char *typed;
        // Lower case is accepted: "iu" becomes IU, 255. "IV" would be 256, one past the limit.
        int column; // 0: refused
    } cases[] = {{"iu", 255}, {"IV", 0}, {"", 0}, {"AA", 27}, {"h", 8}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed);
        // The recorder is shared by all cases, so messages of an earlier refusal must go first.
        prompts->clear();
        // Each case edits its own copy, otherwise values stored by one case would be the starting
        // point of the next.
        ReportSettings edited = settings;
        sheet::Workbook cells;
        cells.insertSheets(1, 1);
        LettersSums dialog(edited, cells, nullptr);
        child<QLineEdit>(dialog, "Text1")->setText(QString::fromLatin1(c.typed));
        child<QComboBox>(dialog, "Combo6")->setCurrentIndex(4);
        child<QLineEdit>(dialog, "MonnaiePluriel")->setText(QStringLiteral(" francs "));
        child<QRadioButton>(dialog, "UnitOption0")->setChecked(true);
        child<QCheckBox>(dialog, "Check1")->setChecked(false);
        // Called directly, without exec(), so no event loop is needed.
        dialog.accept();
        if (c.column == 0) {
            EXPECT_EQ(prompts->messageTexts(), QStringList{msg(4631)});
            EXPECT_EQ(child<QLineEdit>(dialog, "Text1")->text(), QStringLiteral("I"));
            EXPECT_NE(dialog.result(), QDialog::Accepted);
            // Entry 4 was selected above; the mode is still the fixture's 1 because the column is
            // checked before anything is stored.
            EXPECT_EQ(edited.ReportedCurLetterMode, 1) << "nothing stored";
            EXPECT_TRUE(cells.text(2, 86, 1).isEmpty());
            continue;
        }
        EXPECT_TRUE(prompts->messageTexts().isEmpty());
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        // The fifth entry stores 5.
        EXPECT_EQ(edited.ReportedCurLetterMode, 5);
        EXPECT_EQ(edited.ReportedMultipleCur, QStringLiteral("francs"));
        // The unit choice was changed to 0, which is 1; the cent choice keeps the fixture's bit 2.
        // The old unit bit 4 must be gone.
        EXPECT_EQ(edited.ReportedGenreWord, 1 + 2);
        EXPECT_EQ(cells.number(2, 86, 1), 5);
        EXPECT_EQ(cells.text(2, 81, 1), QStringLiteral("francs"));
        // The language was not touched in this dialog, yet it is written along with the rest.
        EXPECT_EQ(cells.text(2, 80, 1), QStringLiteral("Français (Suisse)"));
        EXPECT_EQ(cells.number(2, 82, 1), 3);
        EXPECT_EQ(cells.number(2, 1, 14), c.column);
        EXPECT_EQ(cells.number(2, 1, 15), 1);
        // What the profile holds comes back into the settings.
        ReportSettings read;
        // `read` starts from default settings, so the values checked below come from the cells and
        // not from `edited`.
        readLetterSettings(cells, read);
        EXPECT_EQ(read.ReportedCurLetterMode, 5);
        EXPECT_EQ(read.ReportedMultipleCur, QStringLiteral("francs"));
        EXPECT_EQ(read.ReportedGenreWord, 3);
        // The report engine's own readers must understand the two cells of row 1 in the same way
        // as the dialog writes them.
        EXPECT_EQ(AmountInWordsColumn(cells), c.column);
        EXPECT_FALSE(UnitBeforeAmountInWords(cells));
    }
}

TEST_F(LettersSumsTest, CancelChangesNothing)
{
    // A copy is needed because the dialog works on `settings` itself.
    const ReportSettings before = settings;
    LettersSums dialog(settings, profile, nullptr);
    child<QComboBox>(dialog, "Combo6")->setCurrentIndex(0);
    dialog.reject();
    EXPECT_EQ(settings.ReportedCurLetterMode, before.ReportedCurLetterMode);
    // An empty mode cell shows that the workbook was not written either.
    EXPECT_TRUE(profile.text(2, 86, 1).isEmpty());
}

} // namespace
} // namespace kz::report
