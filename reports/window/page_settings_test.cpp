// The page settings a profile holds, read with their limits: a value out of
// its range gives the default, as an older or edited profile may hold one.

#include "reports/engine/pagination.h"
#include "reports/window/report_gen.h"

#include "platform/sheet/workbook.h"

#include <gtest/gtest.h>

namespace kz::report {
namespace {

// Each case writes one setting into a fresh profile and reads all of them back. Values inside a
// range must come through unchanged: paper size 11 stays 11, while 0 and 42 both give 9.
TEST(ProfilePageSettings, ValuesOutOfRangeGiveTheirDefaults)
{
    const struct
    {
        int row;
        double value;
        // A pointer to member lets a single loop check a different field in each case.
        int PageSettings::*field;
        int expected;
    } cases[] = {
        {settingsRow::kPaperSize, 0, &PageSettings::PaperSize, 9},
        {settingsRow::kPaperSize, 42, &PageSettings::PaperSize, 9},
        {settingsRow::kPaperSize, 11, &PageSettings::PaperSize, 11},
        {settingsRow::kTopMargin, 51, &PageSettings::ReportTopMargin, 13},
        {settingsRow::kTopMargin, 15, &PageSettings::ReportTopMargin, 15},
        {settingsRow::kLeftMargin, -1, &PageSettings::ReportLeftMargin, 10},
        {settingsRow::kOrientation, 3, &PageSettings::ReportOrientation, 1},
        {settingsRow::kOrientation, 2, &PageSettings::ReportOrientation, 2},
        {settingsRow::kHeaderMargin, 0, &PageSettings::HeaderMargin, 10},
        {settingsRow::kFooterMargin, 75, &PageSettings::FooterMargin, 50},
    };
    for (const auto &c : cases) {
        // Built anew for each case, so a value from the one before cannot affect the result.
        sheet::Workbook profile;
        profile.insertSheets(2, 4);
        profile.setNumber(kSettingsSheet, c.row, 1, c.value);
        EXPECT_EQ(readPageSettings(profile).*c.field, c.expected) << c.row << " " << c.value;
    }
}

TEST(ProfilePageSettings, AnOlderProfileOfFourSheetsHasNoBackPage)
{
    sheet::Workbook profile;
    profile.insertSheets(2, 3);
    for (int row = 1; row <= 9; ++row)
        profile.setText(1, row, 1, QStringLiteral("x"));
    // These two row limits must come back as pageTitleRows (2) and secondTitleRows (3) below.
    profile.setMaxRow(3, 2);
    profile.setMaxRow(4, 3);
    const ProfileBlocks four = profileBlocks(profile);
    // Without a fifth sheet the back page counts as one row. Adding the sheet with one row, as
    // SwitchPageEditing does, must give the same count.
    EXPECT_EQ(four.backPageRows, 1);
    profile.insertSheets(5, 1);
    profile.setMaxRow(5, 1);
    const ProfileBlocks blocks = profileBlocks(profile);
    EXPECT_EQ(blocks.titleRows, 3);
    EXPECT_EQ(blocks.pageTitleRows, 2);
    EXPECT_EQ(blocks.secondTitleRows, 3);
    EXPECT_EQ(blocks.backPageRows, 1);
}

} // namespace
} // namespace kz::report
