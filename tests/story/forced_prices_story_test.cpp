// A contractor prices a new estimate: two tasks by their minutes, one task
// by a price typed into the sheet, one coefficient typed on a task, then the
// quantities. The forced prices of a new estimate (no compensation, no margin
// anywhere) push no task under its cost and bring no message; a coefficient
// gives cost x coefficient at once; the Coef. column shows 1 where nothing
// was set; Delete in a forced price removes it; the calculations of the bar
// change nothing of what a commit showed; and the estimate saved and reopened
// shows the same prices to the cent.

#include "story.h"

#include "common/message_table.h"
#include "estimating/estimate/estimate_context.h"
#include "estimating/estimate/quotation_layout.h"
#include "estimating/estimatewindow/poste.h"
#include "platform/sheet/workbook.h"
#include "platform/sheetview/sheet_view.h"

#include <QApplication>
#include <QEvent>
#include <QTest>

using namespace kz;

namespace {

constexpr int kQuantity = 4, kUnitPrice = 5, kCoefficient = 7;

class ForcedPricesStory : public Story
{
protected:
    // The coefficient the Coef. column shows on the row of `label`, as a plain number.
    double coefficientShown(const QString &label)
    {
        return QString(shown(rowOfTask(label), kCoefficient)).replace(QLatin1Char(','), QLatin1Char('.')).toDouble();
    }
    // The estimate's row shows the coefficient its totals give: selling over cost.
    void expectRootCoefficientOfItsTotals(const char *when)
    {
        const QStringList prices = pricesShown({});
        ASSERT_EQ(prices.size(), 3) << when;
        const double ratio = prices[2].toDouble() / prices[0].toDouble();
        EXPECT_NEAR(coefficientShown({}), ratio, 0.00005) << when;
    }
    QString messagesSeen() { return m_prompts->messageTexts().join(QLatin1Char('|')); }
    // Whether the grid is painted again while the window's timers run for
    // `ms` milliseconds: what the deferred roll-up computed reaches the screen.
    bool gridPaintedWithin(int ms)
    {
        PaintCounter counter;
        grid().viewport()->installEventFilter(&counter);
        wait(ms);
        grid().viewport()->removeEventFilter(&counter);
        return counter.paints > 0;
    }

private:
    struct PaintCounter : QObject
    {
        int paints = 0;
        bool eventFilter(QObject *, QEvent *event) override
        {
            if (event->type() == QEvent::Paint)
                ++paints;
            return false;
        }
    };
};

} // namespace

TEST_F(ForcedPricesStory, AForcedPriceAndACoefficientInANewEstimateKeepEveryTaskAtLeastAtItsCost)
{
    startProgram();
    const QString path = newEstimate(QStringLiteral("Prix.DVZ"));
    ASSERT_EQ(openWindows(), 1) << messagesSeen().toStdString();
    const QString walls = treeOutline().value(1).trimmed();
    priceByMinute(walls, "Parpaings", "10", "11,5");
    clickTask(walls);
    click("ID_Nouveauposte");
    const QString roof = selectedTask();
    ASSERT_NE(roof, walls);
    priceByMinute(roof, "Tuiles", "1", "25,85");
    clickTask(roof);
    click("ID_Nouveauposte");
    const QString gutter = selectedTask();
    ASSERT_NE(gutter, roof);
    ASSERT_TRUE(waitForWindow());
    // Nothing set: every coefficient shows the neutral 1, and sells at cost.
    EXPECT_EQ(coefficientShown(walls), 1);
    EXPECT_EQ(coefficientShown(roof), 1);
    EXPECT_EQ(coefficientShown({}), 1) << "the estimate's row";
    // Minute lines leave the selling prices plainly out of date until a roll-up.
    EXPECT_EQ(pricesShown(roof), (QStringList{"25.85", "#N/A", "#N/A"}));

    // A coefficient of 1,2 on the roof: 25,85 x 1,2 = 31,02 at once.
    typeInto(rowOfTask(roof), kCoefficient, QStringLiteral("1,2"));
    // The selling columns the roll-up changed are painted again, without
    // another click.
    EXPECT_TRUE(gridPaintedWithin(400));
    EXPECT_EQ(pricesShown(roof), (QStringList{"25.85", "31.02", "31.02"}));
    EXPECT_DOUBLE_EQ(std::round(coefficientShown(roof) * 10000) / 10000, 1.2);
    snapshot("forced-1-coefficient");

    // The gutter priced in the sheet: 2 x 40, a forced price. There is no
    // margin anywhere to give way: the walls keep their cost.
    typeInto(rowOfTask(gutter), kQuantity, QStringLiteral("2"));
    typeInto(rowOfTask(gutter), kUnitPrice, QStringLiteral("40"));
    ASSERT_TRUE(waitForWindow());
    EXPECT_EQ(pricesShown(gutter), (QStringList{"80", "40", "80"}));
    EXPECT_EQ(pricesShown(walls), (QStringList{"115", "115", "115"}));
    EXPECT_EQ(pricesShown({}), (QStringList{"220.85", "226.02", "226.02"}));
    expectRootCoefficientOfItsTotals("gutter forced");

    // Two walls: the quantity typed is priced at once.
    typeInto(rowOfTask(walls), kQuantity, QStringLiteral("2"));
    ASSERT_TRUE(waitForWindow());
    EXPECT_EQ(pricesShown(walls), (QStringList{"230", "115", "230"}));
    EXPECT_EQ(pricesShown({}), (QStringList{"335.85", "341.02", "341.02"}));
    expectRootCoefficientOfItsTotals("two walls");
    snapshot("forced-2-quantities");

    // The calculations of the bar change nothing and say nothing.
    click("ID_SommePR");
    click("ID_SommePV");
    ASSERT_TRUE(waitForWindow());
    EXPECT_EQ(pricesShown(walls), (QStringList{"230", "115", "230"}));
    EXPECT_EQ(pricesShown(roof), (QStringList{"25.85", "31.02", "31.02"}));
    EXPECT_EQ(pricesShown(gutter), (QStringList{"80", "40", "80"}));
    EXPECT_EQ(pricesShown({}), (QStringList{"335.85", "341.02", "341.02"}));
    EXPECT_TRUE(m_prompts->messageTexts().isEmpty()) << messagesSeen().toStdString();

    // Delete in the gutter's price removes the forced price: the gutter has
    // no cost of its own, and the price stays gone after a calculation.
    clickCell(rowOfTask(gutter), kUnitPrice);
    QTest::keyClick(&grid(), Qt::Key_Delete);
    QApplication::processEvents();
    ASSERT_TRUE(waitForWindow());
    EXPECT_EQ(pricesShown(gutter), (QStringList{"0", "0", "0"}));
    click("ID_SommePV");
    EXPECT_EQ(pricesShown(gutter), (QStringList{"0", "0", "0"}));
    EXPECT_EQ(pricesShown({}), (QStringList{"255.85", "261.02", "261.02"}));
    expectRootCoefficientOfItsTotals("gutter price deleted");
    // Typed again for the rest of the story.
    typeInto(rowOfTask(gutter), kUnitPrice, QStringLiteral("40"));
    ASSERT_TRUE(waitForWindow());
    EXPECT_EQ(pricesShown({}), (QStringList{"335.85", "341.02", "341.02"}));
    EXPECT_TRUE(m_prompts->messageTexts().isEmpty()) << messagesSeen().toStdString();
    expectRootCoefficientOfItsTotals("gutter typed again");

    click("ID_Save");
    click("ID_Fermerdevis");
    ASSERT_EQ(openWindows(), 0) << messagesSeen().toStdString();
    // The records: the margin rate the coefficient gives (1 - 1 / 1,2 = 16,67 %
    // of the selling price), the forced price, and selling prices to the cent.
    const QList<QStringList> stored = archiveRows(
        path, QStringLiteral("SELECT WPRPosOnScreen, WPRQuantity, ROUND(WPRForcedCoeff, 4), WPRForcedPricePerUnit, "
                             "WPRForcedSellingTotalPrice FROM WordProc WHERE WPRPosOnScreen > 0 "
                             "ORDER BY WPRPosOnScreen"));
    EXPECT_EQ(stored, (QList<QStringList>{{"1", "2", "", "", "230"},
                                          {"2", "1", "16.6667", "", "31.02"},
                                          {"3", "2", "", "40", "80"}}));
    EXPECT_EQ(archiveRows(path, QStringLiteral("SELECT WPRForcedSellingTotalPrice FROM WordProc "
                                               "WHERE WPRPosOnScreen = 0")),
              (QList<QStringList>{{"341.02"}}));

    m_prompts->queueFile(path);
    click("ID_Open...");
    ASSERT_EQ(openWindows(), 1) << messagesSeen().toStdString();
    EXPECT_EQ(pricesShown(walls), (QStringList{"230", "115", "230"}));
    EXPECT_EQ(pricesShown(roof), (QStringList{"25.85", "31.02", "31.02"}));
    EXPECT_EQ(pricesShown(gutter), (QStringList{"80", "40", "80"}));
    EXPECT_EQ(pricesShown({}), (QStringList{"335.85", "341.02", "341.02"}));
    EXPECT_DOUBLE_EQ(std::round(coefficientShown(roof) * 10000) / 10000, 1.2);
    EXPECT_EQ(coefficientShown(walls), 1);
    expectRootCoefficientOfItsTotals("reopened");
    click("ID_SommePV");
    EXPECT_EQ(pricesShown(roof), (QStringList{"25.85", "31.02", "31.02"}));
    EXPECT_EQ(pricesShown({}), (QStringList{"335.85", "341.02", "341.02"}));
    EXPECT_TRUE(m_prompts->messageTexts().isEmpty()) << messagesSeen().toStdString();
    snapshot("forced-3-reopened");

    // Delete in the estimate row's price asks first: No keeps every forced price.
    m_prompts->queueAnswer(MessageAnswer::No);
    clickCell(kFirstTaskRow, kUnitPrice);
    QTest::keyClick(&grid(), Qt::Key_Delete);
    QApplication::processEvents();
    EXPECT_EQ(messagesSeen(), msg(1009));
    EXPECT_EQ(pricesShown(gutter), (QStringList{"80", "40", "80"}));
    // Yes: the gutter's forced price goes; the roof keeps its coefficient.
    m_prompts->queueAnswer(MessageAnswer::Yes);
    clickCell(kFirstTaskRow, kUnitPrice);
    QTest::keyClick(&grid(), Qt::Key_Delete);
    QApplication::processEvents();
    ASSERT_TRUE(waitForWindow());
    EXPECT_EQ(pricesShown(gutter), (QStringList{"0", "0", "0"}));
    EXPECT_EQ(pricesShown(roof), (QStringList{"25.85", "31.02", "31.02"}));
    EXPECT_EQ(pricesShown({}), (QStringList{"255.85", "261.02", "261.02"}));
    expectRootCoefficientOfItsTotals("forced prices of the estimate deleted");
    // Delete in its coefficient, Yes: the roof sells at its cost again.
    m_prompts->queueAnswer(MessageAnswer::Yes);
    clickCell(kFirstTaskRow, kCoefficient);
    QTest::keyClick(&grid(), Qt::Key_Delete);
    QApplication::processEvents();
    ASSERT_TRUE(waitForWindow());
    EXPECT_EQ(m_prompts->messageTexts().value(2), msg(3087)) << messagesSeen().toStdString();
    EXPECT_EQ(pricesShown(roof), (QStringList{"25.85", "25.85", "25.85"}));
    EXPECT_EQ(coefficientShown(roof), 1);
    EXPECT_EQ(pricesShown({}), (QStringList{"255.85", "255.85", "255.85"}));
    EXPECT_EQ(coefficientShown({}), 1);
    snapshot("forced-4-branch-unforced");

    click("ID_Save");
    click("ID_Fermerdevis");
    ASSERT_EQ(openWindows(), 0) << messagesSeen().toStdString();
    EXPECT_EQ(archiveRows(path, QStringLiteral("SELECT COUNT(*) FROM WordProc WHERE WPRPosOnScreen > 0 AND (WPRForcedMode <> 0 "
                                               "OR WPRForcedCoeff IS NOT NULL OR WPRForcedPricePerUnit IS NOT NULL)")),
              (QList<QStringList>{{"0"}}));
}
