// The two search dialogs of the minute: what the user ticks becomes the
// search's options on confirmation, and a cancel keeps the former ones.

#include "find_text_dialog.h"
#include "line_checks_dialog.h"

#include "estimating/minute/line_find.h"

#include <QCheckBox>
#include <QLineEdit>
#include <gtest/gtest.h>

namespace kz {
namespace {

TEST(MinuteSearchDialogs, TheFindDialogShowsTheLastSearchAndKeepsTheNewOneOnOk)
{
    LineFindState state;
    state.SharedTextToFind = QStringLiteral("Vis");
    FindOptions = FindOption::Description | FindOption::MatchCase;
    {
        // This dialog lives in its own block: it is edited, rejected and destroyed before the
        // state is compared, and the second dialog then starts from the same search.
        FindTextInMinute dialog(state);
        EXPECT_EQ(dialog.text().text(), QStringLiteral("Vis"));
        EXPECT_TRUE(dialog.box(FindOption::MatchCase).isChecked());
        EXPECT_FALSE(dialog.box(FindOption::Unit).isChecked());
        dialog.text().setText(QStringLiteral("Écrou"));
        dialog.box(FindOption::Unit).setChecked(true);
        dialog.reject();
    }
    EXPECT_EQ(state.SharedTextToFind, QStringLiteral("Vis")) << "a cancel keeps the former search";
    EXPECT_EQ(FindOptions, FindOption::Description | FindOption::MatchCase);
    FindTextInMinute dialog(state);
    dialog.text().setText(QStringLiteral("Écrou"));
    dialog.box(FindOption::MatchCase).setChecked(false);
    dialog.box(FindOption::AllTasks).setChecked(true);
    // Called directly in place of a click; the OK button is connected to the same method.
    dialog.acceptSearch();
    EXPECT_EQ(state.SharedTextToFind, QStringLiteral("Écrou"));
    // Description was never touched: it comes from the mask the dialog opened with, while
    // MatchCase was cleared and AllTasks added.
    EXPECT_EQ(FindOptions, FindOption::Description | FindOption::AllTasks);
    EXPECT_EQ(dialog.text().maxLength(), 50);
}

TEST(MinuteSearchDialogs, TheChecksDialogBuildsTheMaskFromItsBoxesAndItsButton)
{
    // The starting mask is 35, so box 32 must open ticked and box 8 clear.
    LineCheckOptions = 1 | 2 | 32;
    TroubleShootings first;
    EXPECT_TRUE(first.box(32).isChecked());
    EXPECT_FALSE(first.box(8).isChecked());
    first.box(1).setChecked(false);
    first.box(1024).setChecked(true);
    first.confirm(true);
    // Clearing 1 and ticking 1024 turns 35 into 1058, and confirm(true) adds the open-task bit on
    // top.
    EXPECT_EQ(LineCheckOptions, 2 | 32 | 1024 | kCheckOpenTaskOnly);
    TroubleShootings second;
    // The second dialog opens on the mask the first one left, open-task bit included, and its
    // boxes are not touched.
    second.confirm(false);
    EXPECT_EQ(LineCheckOptions, 2 | 32 | 1024) << "the whole estimate clears the open-task bit";
}

} // namespace
} // namespace kz
