// The script of a special data column and the report's family table: what
// the dialogs open on, what they give back, what the profile keeps.

#include "reports/window/family_table.h"

#include "common/message_table.h"
#include "common/ui/script_in_header.h"
#include "platform/sheet/workbook.h"
#include "tests/support/language_file.h"

#include <QCheckBox>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>

#include <gtest/gtest.h>

namespace kz::report {
namespace {

// The dialog is never shown here: its widgets are found by object name and clicked with click(),
// which emits the signal before it returns, so each expectation can follow at once. SetUp names
// entries 3 and 7 alone.
class ScriptInHeaderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        loadLanguageFileForTests();
        names.supplyKinds[3] = QStringLiteral("Béton");
        names.supplyKinds[7] = QStringLiteral("Acier");
    }
    // findChild gives null when name or type does not match, and the callers use the result
    // directly, so a widget renamed in the dialog must be renamed here too.
    template <class T>
    static T *child(QWidget &dialog, const QString &name)
    {
        return dialog.findChild<T *>(name);
    }
    // Reads the entry number kept in the item's data, since an item's row changes as entries move
    // between the lists.
    static QStringList numbers(QListWidget *list)
    {
        QStringList texts;
        for (int row = 0; row < list->count(); ++row)
            texts << QString::number(list->item(row)->data(Qt::UserRole).toInt());
        return texts;
    }
    // Tries the buttons Option1_0 to Option1_11 and gives the index of the first one checked, or
    // -1 so that a dialog with no kind chosen fails the comparison.
    static int chosenKind(QWidget &dialog)
    {
        for (int k = 0; k < 12; ++k)
            if (child<QRadioButton>(dialog, QStringLiteral("Option1_%1").arg(k))->isChecked())
                return k;
        return -1;
    }
    ScriptNames names;
};

TEST_F(ScriptInHeaderTest, AStoredScriptOpensOnItsKindWithItsEntriesChosen)
{
    struct Case
    {
        QString code, script;
        int kind;
        bool perUnit;
        QStringList chosen;
    };
    // A script is ID: followed by two digits for each entry, so ID:0307 chooses 3 and 7. The
    // letter in ID:03x7 breaks a pair, and that discards the whole script and the kind with it:
    // the 3 is not kept.
    const Case cases[] = {
        {msg(2916), QStringLiteral("ID:0307"), 1, true, {"3", "7"}},
        {msg(4718), QStringLiteral("ID:01"), 3, false, {"1"}},
        // The short code profiles may hold.
        {QStringLiteral("fo+pr"), QStringLiteral("ID:00"), 0, false, {"0"}},
        // Unusable: the first kind, per unit, nothing chosen.
        {QStringLiteral("FO-P"), QStringLiteral("ID:0307"), 0, true, {}},
        {msg(2916), QStringLiteral("ID:03x7"), 0, true, {}},
        {msg(2916), QStringLiteral("ID:"), 0, true, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.code.toStdString() + " " + c.script.toStdString());
        ScriptInHeader dialog(names, c.code, c.script, false);
        EXPECT_EQ(chosenKind(dialog), c.kind);
        EXPECT_EQ(child<QCheckBox>(dialog, QStringLiteral("Check1"))->isChecked(), c.perUnit);
        EXPECT_EQ(numbers(child<QListWidget>(dialog, QStringLiteral("List2"))), c.chosen);
        // Two digits give a hundred entries, 0 to 99, shared out between the two lists: with 3 and
        // 7 chosen, 98 are left in List1.
        EXPECT_EQ(child<QListWidget>(dialog, QStringLiteral("List1"))->count(), 100 - c.chosen.size());
    }
}

TEST_F(ScriptInHeaderTest, EntriesMoveBothWaysAndTheAnswerListsTheChosenOnes)
{
    ScriptInHeader dialog(names, {}, {}, false);
    auto *entries = child<QListWidget>(dialog, QStringLiteral("List1"));
    auto *chosen = child<QListWidget>(dialog, QStringLiteral("List2"));
    EXPECT_TRUE(entries->item(3)->text().contains(QStringLiteral("Béton")));
    // Nothing chosen: no answer.
    child<QPushButton>(dialog, QStringLiteral("Command1"))->click();
    EXPECT_FALSE(dialog.answered());

    // Selected in the order 7, 3 but expected as 3, 7: the chosen list goes by entry number, not
    // by the order of selection.
    entries->item(7)->setSelected(true);
    entries->item(3)->setSelected(true);
    child<QPushButton>(dialog, QStringLiteral("Command5"))->click();
    EXPECT_EQ(numbers(chosen), (QStringList{"3", "7"}));
    // Back to its numbered place.
    chosen->item(0)->setSelected(true);
    child<QPushButton>(dialog, QStringLiteral("Command6"))->click();
    EXPECT_EQ(entries->item(3)->data(Qt::UserRole).toInt(), 3);
    EXPECT_EQ(numbers(chosen), QStringList{"7"});
    // Another kind drops the chosen entries.
    child<QRadioButton>(dialog, QStringLiteral("Option1_2"))->click();
    EXPECT_EQ(chosen->count(), 0);
    entries->item(0)->setSelected(true);
    // Row 12 is entry 12 only if the change of kind has put 7 back in List1. With 7 still missing
    // the row would hold 13, and so would the script.
    entries->item(12)->setSelected(true);
    child<QPushButton>(dialog, QStringLiteral("Command5"))->click();
    child<QCheckBox>(dialog, QStringLiteral("Check1"))->click();
    child<QPushButton>(dialog, QStringLiteral("Command1"))->click();
    ASSERT_TRUE(dialog.answered());
    EXPECT_EQ(dialog.code(), msg(4717));
    EXPECT_EQ(dialog.script(), QStringLiteral("ID:0012"));
}

TEST_F(ScriptInHeaderTest, InAWorkbookThePerUnitBoxIsHiddenAndStillChoosesTheCode)
{
    ScriptInHeader dialog(names, {}, {}, true);
    // isHidden() tells that the box itself was hidden. isVisible() would be false for every widget
    // here, as the dialog is never shown.
    EXPECT_TRUE(child<QCheckBox>(dialog, QStringLiteral("Check1"))->isHidden());
    auto *entries = child<QListWidget>(dialog, QStringLiteral("List1"));
    entries->item(0)->setSelected(true);
    child<QPushButton>(dialog, QStringLiteral("Command5"))->click();
    child<QPushButton>(dialog, QStringLiteral("Command1"))->click();
    EXPECT_EQ(dialog.code(), msg(2915));
    EXPECT_EQ(dialog.script(), QStringLiteral("ID:00"));
}

TEST(FamilyTableTest, TheTableIsStoredTrimmedSortedAndInUpperCase)
{
    loadLanguageFileForTests();
    sheet::Workbook profile;
    profile.insertSheets(2, 1);
    // Stands for a code left by a longer table, well below the three rows written next. The cell
    // itself is checked at the end.
    profile.setText(2, 9, 200, QStringLiteral("OLD"));
    FamilyTable table;
    table.carrier = QLatin1Char('2');
    // A blank code drops its family although the caption has text, while A stays without a
    // caption. Codes are trimmed and put in upper case, captions only trimmed.
    table.families = {{QStringLiteral(" b "), QStringLiteral(" Bois ")},
                      {QStringLiteral("   "), QStringLiteral("sans code")},
                      {QStringLiteral("a1"), QStringLiteral("Acier")},
                      {QStringLiteral("A"), QString()}};
    writeFamilyTable(profile, table);
    const FamilyTable read = readFamilyTable(profile);
    EXPECT_EQ(read.carrier, QLatin1Char('2'));
    const std::vector<std::pair<QString, QString>> expected{
        {QStringLiteral("A"), QString()}, {QStringLiteral("A1"), QStringLiteral("Acier")},
        {QStringLiteral("B"), QStringLiteral("Bois")}};
    EXPECT_EQ(read.families, expected);
    EXPECT_TRUE(profile.text(2, 9, 200).isEmpty());
    // Anything but the four carriers reads as the user field.
    profile.setText(2, 1, 202, QStringLiteral("7"));
    EXPECT_EQ(readFamilyTable(profile).carrier, QLatin1Char('3'));
}

TEST(FamilyTableTest, AnEmptyTableOpensOnTheUserFieldAndConfirmingStoresIt)
{
    loadLanguageFileForTests();
    sheet::Workbook profile;
    profile.insertSheets(2, 1);
    {
        EditTheTree dialog(profile, nullptr);
        EXPECT_TRUE(dialog.findChild<QRadioButton *>(QStringLiteral("Option1_2"))->isChecked());
        dialog.accept();
    }
    // Confirming an untouched dialog writes the carrier out, though no family row is added.
    EXPECT_EQ(profile.text(2, 1, 202), QStringLiteral("3"));
    EXPECT_TRUE(profile.text(2, 1, 200).isEmpty());
    writeFamilyTable(profile, {QLatin1Char('2'), {{QStringLiteral("A"), QStringLiteral("Acier")}}});
    {
        EditTheTree dialog(profile, nullptr);
        // The buttons are not numbered like the carriers: Option1_3 stands for carrier 2,
        // Option1_2 for 3 and Option1_1 for 1.
        EXPECT_TRUE(dialog.findChild<QRadioButton *>(QStringLiteral("Option1_3"))->isChecked());
        dialog.findChild<QRadioButton *>(QStringLiteral("Option1_1"))->click();
        dialog.accept();
    }
    EXPECT_EQ(readFamilyTable(profile).carrier, QLatin1Char('1'));
    EXPECT_EQ(readFamilyTable(profile).families.size(), 1u);
}

} // namespace
} // namespace kz::report
