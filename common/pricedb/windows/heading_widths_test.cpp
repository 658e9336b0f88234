#include "heading_widths.h"

#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QHeaderView>
#include <QTableWidget>

namespace kz {
namespace {

struct HeadingCase {
    const char *heading;
    int width; // what a saved layout or a fixed default gives the column
};

// A column narrower than its heading is widened to show the heading whole;
// a wider one keeps the width the user gave it; a hidden one is left alone.
TEST(HeadingWidths, EveryVisibleColumnShowsItsHeadingWhole)
{
    const HeadingCase cases[] = {
        {"Champ utilisateur", 84},
        {"Champ utilisateur (tri)", 159},
        {"Fournisseur", 40},
        {"Réf.", 300},
        {"Désignation de l'article", 1},
    };
    QTableWidget grid(3, int(std::size(cases)) + 1);
    for (int column = 0; column < int(std::size(cases)); ++column) {
        grid.setHorizontalHeaderItem(column, new QTableWidgetItem(QString::fromUtf8(cases[column].heading)));
        grid.setColumnWidth(column, cases[column].width);
    }
    const int hidden = int(std::size(cases));
    grid.setHorizontalHeaderItem(hidden, new QTableWidgetItem(QStringLiteral("Colonne cachée très longue")));
    grid.setColumnWidth(hidden, 10);
    grid.setColumnHidden(hidden, true);

    widenColumnsToHeadings(grid);

    const QHeaderView &header = *grid.horizontalHeader();
    const QFontMetrics metrics = header.fontMetrics();
    for (int column = 0; column < int(std::size(cases)); ++column) {
        SCOPED_TRACE(cases[column].heading);
        const QString text = QString::fromUtf8(cases[column].heading);
        EXPECT_GT(header.sectionSize(column), metrics.horizontalAdvance(text));
        EXPECT_GE(header.sectionSize(column), headingWidth(header, column));
        EXPECT_GE(header.sectionSize(column), cases[column].width);
    }
    EXPECT_EQ(300, header.sectionSize(3)); // wide enough already: kept
    EXPECT_TRUE(grid.isColumnHidden(hidden));
}

// The header that measures each heading once answers as Qt's own header
// does, after a heading's text changes and after the font changes.
TEST(HeadingWidths, AHeaderMeasuringOnceFollowsTextsAndFonts)
{
    const char *headings[] = {"Réf.", "Désignation", "Champ utilisateur"};
    QTableWidget measured(2, 3), plain(2, 3);
    measured.setHorizontalHeader(new HeadingHeader(Qt::Horizontal, &measured));
    measured.setVerticalHeader(new HeadingHeader(Qt::Vertical, &measured));
    const auto setHeadings = [](QTableWidget &grid, const QString &suffix) {
        for (int column = 0; column < grid.columnCount(); ++column) {
            if (!grid.horizontalHeaderItem(column))
                grid.setHorizontalHeaderItem(column, new QTableWidgetItem);
            grid.horizontalHeaderItem(column)->setText(QString::fromUtf8("Colonne") + suffix);
        }
    };
    const auto same = [&](const char *step) {
        SCOPED_TRACE(step);
        EXPECT_EQ(measured.horizontalHeader()->sizeHint(), plain.horizontalHeader()->sizeHint());
        EXPECT_EQ(measured.verticalHeader()->sizeHint(), plain.verticalHeader()->sizeHint());
    };
    for (int column = 0; column < 3; ++column) {
        measured.setHorizontalHeaderItem(column, new QTableWidgetItem(QString::fromUtf8(headings[column])));
        plain.setHorizontalHeaderItem(column, new QTableWidgetItem(QString::fromUtf8(headings[column])));
    }
    same("first headings");
    setHeadings(measured, QStringLiteral(" (tri) très longue"));
    setHeadings(plain, QStringLiteral(" (tri) très longue"));
    same("longer headings");
    plain.setRowCount(120);
    measured.setRowCount(120);
    same("more rows");
    QFont large = plain.font();
    large.setPointSize(large.pointSize() * 3);
    plain.horizontalHeader()->setFont(large);
    measured.horizontalHeader()->setFont(large);
    plain.verticalHeader()->setFont(large);
    measured.verticalHeader()->setFont(large);
    same("a larger font");
    // The headers of another window share the sizes measured, each with its own font.
    QTableWidget other(2, 3), otherPlain(2, 3);
    other.setHorizontalHeader(new HeadingHeader(Qt::Horizontal, &other));
    setHeadings(other, QStringLiteral(" (tri) très longue"));
    setHeadings(otherPlain, QStringLiteral(" (tri) très longue"));
    EXPECT_EQ(other.horizontalHeader()->sizeHint(), otherPlain.horizontalHeader()->sizeHint());
    EXPECT_NE(other.horizontalHeader()->sizeHint(), measured.horizontalHeader()->sizeHint());
}

} // namespace
} // namespace kz
