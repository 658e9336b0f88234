// The bill tree of the report: the branches folded are written beside the
// bill rows of the hand-off and of the profile, and found folded again; the
// branch chosen for the minutes gives the code prefix of its tasks.

#include "reports/window/select_tree.h"

#include "common/message_table.h"
#include "common/scripted_prompts.h"
#include "platform/db/database.h"
#include "platform/sheet/workbook.h"
#include "tests/support/language_file.h"

#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace kz::report {
namespace {

// One bill row. The 16-character code gives the depth by its pairs of digits, trailing 00 pairs
// being unused levels: 0101020000000000 reads 01, 01, 02, a third-level row whose parent is
// 0101000000000000.
struct Task
{
    const char *code;
    // Counted from 0. The workbooks keep the row at position + 3, so position 1 is sheet row 4.
    int position;
    const char *label;
    // The bill rows below set these by their place in the braces: "0, 0, 1" after the label makes
    // an option that is neither forced nor priced by its total.
    int forced = 0, byTotal = 0, option = 0;
};

// The estimate "Dupont": "Gros œuvre" holds "Terrassement" and "Maçonnerie";
// "Charpente" stands alone; the option "Véranda" holds "Vitrage".
const Task kDupont[] = {{"0100000000000000", 0, "Dupont"},        {"0101000000000000", 1, "Gros œuvre"},
                        {"0101010000000000", 2, "Terrassement"},  {"0101020000000000", 3, "Maçonnerie", 1},
                        {"0102000000000000", 4, "Charpente", 0, 1}, {"0103000000000000", 5, "Véranda", 0, 0, 1},
                        {"0103010000000000", 6, "Vitrage"}};

// Each test starts with its own folder, database, workbooks and prompts. The workbooks belong to
// the fixture and not to a dialog, so a second dialog can find what the first one wrote.
class SelectTreeTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The expected texts are taken from msg(), so the language file is loaded before any
        // dialog or comparison.
        loadLanguageFileForTests();
        // The profile's folds are read from its sheet 2, so a sheet is added here. The hand-off is
        // used on sheet 1 alone.
        profile.insertSheets(1, 1);
    }
    // Lays the same bill in both places the dialog is given: the whole rows in the table WordProc,
    // and the codes in column 10 of the hand-off's first sheet. An empty list still creates the
    // table.
    void write(std::initializer_list<Task> tasks)
    {
        estimate = db::Workspace::defaultWorkspace().createDatabase(folder.filePath(QStringLiteral("Dupont.DEV")));
        estimate.execute(QStringLiteral("CREATE TABLE WordProc (WPRIndex VARCHAR(16), WPRPosOnScreen INTEGER, "
                                        "WPRLabel VARCHAR(255), WPRThirdLines TEXT, WPRForcedMode INTEGER, "
                                        "WPRByTotal INTEGER, WPRIsAnOption INTEGER)"));
        for (const Task &task : tasks) {
            // "Gros œuvre" alone has third lines, with a line break inside and a blank at the end,
            // to show how they are put on one line; the other rows hold a null there.
            estimate.execute(QStringLiteral("INSERT INTO WordProc VALUES (?, ?, ?, ?, ?, ?, ?)"),
                             {QString::fromLatin1(task.code), task.position, QString::fromUtf8(task.label),
                              QString::fromUtf8(task.label) == QStringLiteral("Gros œuvre") ? db::Value(QStringLiteral("fondations\r\net murs ")) : db::Value(),
                              task.forced, task.byTotal, task.option});
            handOff.setText(1, task.position + 3, 10, QString::fromLatin1(task.code));
        }
    }
    void writeDupont()
    {
        // The rows are spelled out because an array does not convert to the initializer_list that
        // write() takes.
        write({kDupont[0], kDupont[1], kDupont[2], kDupont[3], kDupont[4], kDupont[5], kDupont[6]});
    }
    // The dialog shown, its tree built.
    std::unique_ptr<SelectTree> shown(bool forMinutes)
    {
        auto dialog = std::make_unique<SelectTree>(estimate, handOff, profile, forMinutes);
        // show() and not exec(), which would hold the test until the dialog closes. The wait below
        // keeps events running and ends either when the tree is built or when the dialog has
        // closed itself, so a caller checks which of the two happened.
        dialog->show();
        EXPECT_TRUE(QTest::qWaitFor([&] { return dialog->built() || !dialog->isVisible(); }, 5000));
        return dialog;
    }
    // Matches the start of the text, since a node may carry its third lines in brackets after the
    // label, and looks at all depths. Gives null when nothing matches and the first node when
    // several do.
    static QTreeWidgetItem *item(SelectTree &dialog, const QString &label)
    {
        const auto found = dialog.tree().findItems(label, Qt::MatchStartsWith | Qt::MatchRecursive);
        return found.isEmpty() ? nullptr : found.first();
    }
    static void confirm(SelectTree &dialog)
    {
        // click() does nothing on a disabled button, so the dialog stays open if OK is not
        // available.
        dialog.findChild<QPushButton *>(QStringLiteral("Command1"))->click();
    }

    // Declared before the estimate and so destroyed after it: the database file lies in this
    // folder.
    QTemporaryDir folder;
    ScopedScriptedPrompts prompts;
    db::Database estimate;
    sheet::Workbook handOff, profile;
};

TEST_F(SelectTreeTest, TheBranchFoldedIsMarkedInTheHandOffAndTheProfileAndFoundFoldedAgain)
{
    writeDupont();
    {
        // The inner block destroys the first dialog before the second is opened, so the fold can
        // be found again only through the workbooks.
        auto dialog = shown(false);
        ASSERT_TRUE(dialog->built());
        EXPECT_EQ(dialog->tree().topLevelItemCount(), 1);
        QTreeWidgetItem *branch = item(*dialog, QStringLiteral("Gros œuvre"));
        ASSERT_TRUE(branch);
        // The carriage return and the line feed each become a blank, hence two between
        // "fondations" and "et", and the blank at the end is dropped.
        EXPECT_EQ(branch->text(0), QStringLiteral("Gros œuvre [fondations  et murs]"));
        EXPECT_EQ(branch->childCount(), 2);
        EXPECT_TRUE(branch->isExpanded());
        dialog->tree().collapseItem(branch);
        // A leaf cannot be folded; the option holding rows may not be.
        dialog->tree().collapseItem(item(*dialog, QStringLiteral("Charpente")));
        dialog->tree().collapseItem(item(*dialog, QStringLiteral("Véranda")));
        // Two folds were tried and one message came: "Charpente" has no children and stays silent,
        // while "Véranda", an option with a child, is refused aloud and stands open again.
        EXPECT_EQ(prompts->messageTexts(), QStringList{msg(3191)});
        EXPECT_TRUE(item(*dialog, QStringLiteral("Véranda"))->isExpanded());
        confirm(*dialog);
        EXPECT_EQ(dialog->result(), QDialog::Accepted);
        EXPECT_TRUE(dialog->secondExchangeText().isEmpty());
    }
    // Positions 0 to 6 are rows 3 to 9. The mark stands on row 4 alone, in both workbooks; the
    // folded branch's children on rows 5 and 6 get none.
    for (int position = 0; position < 7; ++position) {
        const QString expected = position == 1 ? QStringLiteral("COLLAPSED") : QString();
        EXPECT_EQ(handOff.text(1, position + 3, 256), expected) << position;
        EXPECT_EQ(profile.text(2, position + 3, 256), expected) << position;
    }
    // The end mark follows the last of the seven rows: 3 + 7 = 10. It is checked in the profile.
    EXPECT_EQ(profile.text(2, 10, 256), QStringLiteral("ENDCOLLAPSE"));

    // Opened again: the branch is folded, "Tout déplier" unfolds it; nothing
    // folded, the marks go.
    auto again = shown(false);
    QTreeWidgetItem *branch = item(*again, QStringLiteral("Gros œuvre"));
    EXPECT_FALSE(branch->isExpanded());
    EXPECT_TRUE(item(*again, QStringLiteral("Dupont"))->isExpanded());
    again->findChild<QPushButton *>(QStringLiteral("Command3"))->click();
    EXPECT_TRUE(branch->isExpanded());
    confirm(*again);
    EXPECT_EQ(again->secondExchangeText(), kNothingFolded);
    // With nothing folded the end mark takes the place of the old COLLAPSED on row 4, so no fold
    // is left there to be read.
    EXPECT_EQ(profile.text(2, 4, 256), QStringLiteral("ENDCOLLAPSE"));
    for (int row = 3; row <= 9; ++row)
        EXPECT_TRUE(handOff.text(1, row, 256).isEmpty()) << row;
}

TEST_F(SelectTreeTest, TheBranchChosenGivesTheCodePrefixOfItsTasks)
{
    writeDupont();
    // The prefix has two characters for each level of the chosen node: "Vitrage",
    // 0103010000000000, lies on the third level and gives 010301.
    const struct
    {
        const char *label;
        const char *prefix;
    } cases[] = {{"Dupont", "01"}, {"Gros œuvre", "0101"}, {"Maçonnerie", "010102"}, {"Vitrage", "010301"}};
    for (const auto &c : cases) {
        auto dialog = shown(true);
        dialog->tree().setCurrentItem(item(*dialog, QString::fromUtf8(c.label)));
        confirm(*dialog);
        EXPECT_EQ(dialog->result(), QDialog::Accepted) << c.label;
        EXPECT_EQ(dialog->secondExchangeText(), QString::fromLatin1(c.prefix)) << c.label;
    }
    // The branch mode writes no fold.
    for (int row = 3; row <= 9; ++row)
        EXPECT_TRUE(handOff.text(1, row, 256).isEmpty()) << row;
}

TEST_F(SelectTreeTest, TwoBranchesOfOneTextGiveTheFirstOfThem)
{
    write({{"0100000000000000", 0, "Dupont"}, {"0101000000000000", 1, "Lot"}, {"0102000000000000", 2, "Lot"}});
    auto dialog = shown(true);
    const auto lots = dialog->tree().findItems(QStringLiteral("Lot"), Qt::MatchStartsWith | Qt::MatchRecursive);
    ASSERT_EQ(lots.size(), 2);
    // The second "Lot", code 0102, is made current, yet the answer is 0101: between nodes of the
    // same text the first in the bill gives the prefix.
    dialog->tree().setCurrentItem(lots.last());
    confirm(*dialog);
    EXPECT_EQ(dialog->secondExchangeText(), QStringLiteral("0101"));
}

TEST_F(SelectTreeTest, ABillWithoutRowsShowsAnEmptyTreeAndRefusesOk)
{
    write({});
    auto dialog = shown(false);
    // A bill without rows is not an error: the tree counts as built, no message comes, and OK is
    // disabled as there is nothing to confirm.
    ASSERT_TRUE(dialog->built());
    EXPECT_EQ(dialog->tree().topLevelItemCount(), 0);
    EXPECT_FALSE(dialog->findChild<QPushButton *>(QStringLiteral("Command1"))->isEnabled());
    EXPECT_TRUE(prompts->messageTexts().isEmpty());
}

TEST_F(SelectTreeTest, ARowWithoutItsParentStopsTheTreeWithItsMessage)
{
    // Three bills that cannot become a tree: 010101 without its parent 0101, a code of zeros that
    // has no level at all, and two rows sharing position 0.
    const struct
    {
        std::initializer_list<Task> tasks;
    } cases[] = {{{{"0100000000000000", 0, "Dupont"}, {"0101010000000000", 1, "Orphelin"}}},
                 {{{"0000000000000000", 0, "Sans niveau"}}},
                 {{{"0100000000000000", 0, "Dupont"}, {"0101000000000000", 0, "Doublon"}}}};
    for (const auto &c : cases) {
        // write() creates the database under the same name each time, so the one of the previous
        // case is closed and its file removed first.
        estimate.close();
        QFile::remove(folder.filePath(QStringLiteral("Dupont.DEV")));
        write(c.tasks);
        // The prompts keep the messages of the earlier cases, so the count is taken before the
        // dialog opens and must grow by exactly one.
        const qsizetype said = prompts->messageTexts().size();
        auto dialog = shown(false);
        EXPECT_FALSE(dialog->isVisible());
        EXPECT_EQ(dialog->result(), QDialog::Rejected);
        ASSERT_EQ(prompts->messageTexts().size(), said + 1);
        // Only the end of the message is compared; what may stand before it is left open.
        EXPECT_TRUE(prompts->messageTexts().last().endsWith(msg(6756)));
    }
}

} // namespace
} // namespace kz::report
