// The minutes-only report: its columns from the minute's own layout, a block
// per task with its lines, per-unit and total rows, and the sub-totals of the
// levels it closes, which are those of the estimate's roll-up.

#include "reports/engine/detail_fixture_test.h"
#include "reports/engine/minutes_report.h"

#include "common/field_catalogue.h"
#include "common/message_table.h"
#include "platform/db/database.h"

#include <gtest/gtest.h>

namespace kz::report {
namespace {

using testing::DetailFixture;
using testing::Task;

// The minute's default layout, as a new estimate window shows it.
void defaultColumns(ReportHandOff &handOff)
{
    BuildFieldCatalogue();
    for (int f = 0; f < 96; ++f) {
        const MinuteFieldEntry &entry = MinuteFieldCatalogue[size_t(f)];
        HandOffColumn &c = handOff.MinuteColumns[size_t(f)];
        c.ShownFieldName = entry.Caption;
        c.PositionOfField = entry.DefaultPosition;
        c.HAlign = entry.HAlign;
        c.NumberFormat = entry.NumberFormat;
        c.Width = entry.Width;
        c.BackColor = 16777215;
    }
}

// A branch "Fondations" of quantity 2 holding two leaves, then a leaf "Murs"
// of quantity 2.
std::vector<Task> tree()
{
    return {
        {QStringLiteral("0101000000000000"), QStringLiteral("1.1"), QStringLiteral("Fondations"), 2, 0, {}, false, false, true},
        {QStringLiteral("0101010000000000"), QStringLiteral("1.1.1"), QStringLiteral("Béton"), 3, 120,
         {{1, QStringLiteral("Béton C25"), QStringLiteral("m3"), 1, 100, 120}}},
        {QStringLiteral("0101020000000000"), QStringLiteral("1.1.2"), QStringLiteral("Maçonnerie"), 10, 45,
         {{1, QStringLiteral("Maçon"), QStringLiteral("h"), 1, 40, 45}}},
        {QStringLiteral("0102000000000000"), QStringLiteral("1.2"), QStringLiteral("Murs"), 2, 100,
         {{1, QStringLiteral("Parpaing"), QStringLiteral("u"), 20, 4, 5}}},
    };
}

struct Built
{
    DetailFixture f{tree()};
    MinutesReport report;
    sheet::Workbook environment;

    Built()
    {
        defaultColumns(f.handOff);
        f.buildBill();
        f.settings.ShowOnlyTheMinutes = true;
        report.DefineReportColumns({f.books[0], f.books[1], f.books[2], f.books[3]}, environment, f.handOff,
                                   f.settings, f.detail, f.lines);
        f.report().recalc();
    }
    int rowOf(const QString &text)
    {
        const int c = report.DescriptionColumn;
        for (int row = 1; row <= f.report().lastRow(1); ++row)
            if (f.report().text(1, row, c) == text)
                return row;
        return 0;
    }
    double selling(int row) { return f.report().number(1, row, report.FieldReportColumn[28]); }
};

TEST(MinutesReport, TheColumnsFollowTheMinutesLayoutWithTheTotalsAlwaysThere)
{
    Built b;
    // Fixed columns 1 to 3, then the 22 columns of the default layout.
    EXPECT_EQ(b.report.FieldReportColumn[1], 4);
    EXPECT_EQ(b.report.FieldReportColumn[2], 5);
    EXPECT_EQ(b.report.DescriptionColumn, 5);
    EXPECT_EQ(b.report.FieldReportColumn[24], 25);
    // Fields the layout hides get a column of width 0 after them; the unit
    // always has one here since it is shown.
    EXPECT_GT(b.report.FieldReportColumn[28], 25);
    EXPECT_EQ(b.f.report().columnWidth(1, b.report.FieldReportColumn[28]), 0);
    EXPECT_EQ(b.report.FieldReportColumn[29], -1);
    EXPECT_EQ(b.report.LastReportColumn, 25);
    EXPECT_GT(b.report.MarkerColumn, b.report.FieldReportColumn[28]);
    EXPECT_TRUE(b.f.report().isColumnHidden(1, 2));
    // The captions are in the page layout.
    EXPECT_EQ(b.f.books[2].text(1, 8, 5), MinuteFieldCatalogue[2].Caption);
}

TEST(MinutesReport, EachTaskShowsItsLinesAndTheLevelSubTotalsAreTheRollUp)
{
    Built b;
    const int beton = b.rowOf(QStringLiteral("Béton C25"));
    ASSERT_GT(beton, 0);
    EXPECT_EQ(b.f.report().text(1, beton, 2), QStringLiteral("0101010000000000"));
    EXPECT_EQ(b.f.report().text(1, beton - 2, b.report.DescriptionColumn), QStringLiteral("Béton"));
    // Per unit, then for the task's quantity.
    EXPECT_EQ(b.f.report().text(1, beton + 1, b.report.DescriptionColumn), msg(6324));
    EXPECT_DOUBLE_EQ(b.selling(beton + 1), 120);
    EXPECT_EQ(b.f.report().text(1, beton + 2, b.report.DescriptionColumn), msg(6325));
    EXPECT_DOUBLE_EQ(b.selling(beton + 2), 360);
    EXPECT_DOUBLE_EQ(b.selling(b.rowOf(QStringLiteral("Maçon")) + 2), 450);
    // The branch closes after its last leaf: 810 per unit, twice.
    const int branch = b.rowOf(msg(6127) + QStringLiteral(" Fondations"));
    ASSERT_GT(branch, 0);
    EXPECT_DOUBLE_EQ(b.selling(branch), 810);
    EXPECT_EQ(b.f.report().text(1, branch + 1, b.report.DescriptionColumn), msg(6134));
    EXPECT_DOUBLE_EQ(b.selling(branch + 1), 1620);
    // The estimate: 1620 + 200, the roll-up of the selling totals.
    const int total = b.rowOf(msg(6338) + QLatin1Char(' '));
    ASSERT_GT(total, 0);
    EXPECT_DOUBLE_EQ(b.selling(total), 1820);
    EXPECT_TRUE(b.f.report().isSheetProtected(1));
}

TEST(MinutesReport, RowStylingFollowsTheLinesMarks)
{
    Built b;
    sheet::Workbook &book = b.f.report();
    const int freeColumn = b.report.FieldReportColumn[25];
    const int d = b.report.DescriptionColumn;
    const struct
    {
        const char *marks;
        double selling;
        int surlined;
        QRgb fill; // the column's own white when the row is not highlighted
        bool italic, bold;
    } cases[] = {
        {"    ", 0, 0, qRgb(255, 255, 255), false, false},
        {"    XX R", 0, 0, qRgb(192, 0, 192), true, true},
        {"       R", 10, 2, qRgb(0, 255, 0), false, false},
        {"       R", 0, 2, qRgb(192, 0, 192), false, false},
        {"  G", 0, 0, qRgb(229, 229, 229), false, false},
        {"  F", 0, 0, qRgb(178, 178, 178), false, false},
    };
    int row = 100;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.marks);
        book.setText(1, row, freeColumn, QString::fromLatin1(c.marks));
        book.setNumber(1, row, b.report.FieldReportColumn[28], c.selling);
        b.report.RowStyling(book, row, row, c.surlined);
        const sheet::CellFormat format = book.format(1, row, d);
        EXPECT_EQ(format.pattern, 1);
        EXPECT_EQ(format.patternForeground, c.fill);
        EXPECT_EQ(format.italic, c.italic);
        EXPECT_EQ(format.bold, c.bold);
        ++row;
    }
}

} // namespace
} // namespace kz::report
