#include "text_cell_painter.h"

#include <QApplication>
#include <QHeaderView>
#include <QImage>
#include <QPixmap>
#include <QStyle>
#include <QTableWidget>
#include <QTest>
#include <gtest/gtest.h>

using namespace kz;

namespace {

struct Look
{
    const char *name;
    int rowHeight;
    int pointSize;
    bool enabled;
    bool focused;
};

// A grid of the cells a page shows (short, long, wrapped and elided texts,
// aligned, coloured, tinted, bold, selected, the current one) and two it
// leaves to the style (an icon, a check box), drawn as the user sees it.
QImage drawnGrid(const Look &look, bool withPainter)
{
    QTableWidget grid(6, 5);
    grid.setWordWrap(true);
    if (withPainter)
        grid.setItemDelegate(new TextCellPainter(&grid));
    grid.verticalHeader()->setDefaultSectionSize(look.rowHeight);
    QFont font = grid.font();
    font.setPointSize(look.pointSize);
    grid.setFont(font);
    const int widths[] = {30, 60, 140, 45, 90};
    for (int column = 0; column < 5; ++column)
        grid.setColumnWidth(column, widths[column]);
    const QString texts[] = {QStringLiteral("1"), QStringLiteral("Robinet"), QStringLiteral("Cheville aluminium 255 mm"),
                             QStringLiteral("003-171830"), QStringLiteral("Plâtre fin à l'eau, sac de 25 kg")};
    for (int row = 0; row < 6; ++row)
        for (int column = 0; column < 5; ++column)
            grid.setItem(row, column, new QTableWidgetItem(row == 5 ? QString() : texts[(row + column) % 5]));
    grid.item(1, 3)->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    grid.item(1, 4)->setForeground(QColor(Qt::red));
    grid.item(2, 2)->setBackground(QColor(0xff, 0xe4, 0xc4));
    QFont bold = grid.font();
    bold.setBold(true);
    grid.item(2, 4)->setFont(bold);
    grid.item(3, 1)->setIcon(grid.style()->standardIcon(QStyle::SP_FileIcon));
    grid.item(3, 2)->setCheckState(Qt::Checked);
    grid.item(4, 0)->setText(QStringLiteral("Ligne\nsur deux"));
    grid.setEnabled(look.enabled);
    grid.resize(420, 6 * look.rowHeight + 40);
    grid.show();
    if (look.focused) {
        grid.activateWindow();
        grid.setFocus();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&grid));
    }
    grid.setCurrentCell(2, 2);
    grid.item(3, 4)->setSelected(true);
    QCoreApplication::processEvents();
    return grid.grab().toImage();
}

} // namespace

TEST(TextCellPainterTest, DrawsTheCellsOfAPageAsTheStyleDoes)
{
    // The painter stands in for the style it knows; under another, it leaves
    // every cell to the style and there is nothing to compare.
    ASSERT_STREQ(QApplication::style()->metaObject()->className(), "QFusionStyle");
    const Look looks[] = {
        {"the browser's rows", 20, 9, true, true},
        {"rows out of focus", 20, 9, true, false},
        {"tall rows", 41, 9, true, true},
        {"rows lower than a line", 9, 9, true, true},
        {"a large font", 20, 15, true, true},
        {"a grid disabled", 20, 9, false, false},
    };
    for (const Look &look : looks) {
        SCOPED_TRACE(look.name);
        const QImage byStyle = drawnGrid(look, false);
        const QImage byPainter = drawnGrid(look, true);
        ASSERT_EQ(byStyle.size(), byPainter.size());
        int differing = 0;
        for (int y = 0; y < byStyle.height(); ++y)
            for (int x = 0; x < byStyle.width(); ++x)
                differing += byStyle.pixel(x, y) != byPainter.pixel(x, y);
        EXPECT_EQ(differing, 0);
    }
}
