#include "calculation_watch.h"

#include <QAbstractButton>
#include <QApplication>
#include <QEventLoop>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

using namespace kz;

namespace {

// A circle of two thousand cells that never settles: each calculation
// iterates as often as the workbook allows, seconds at the most.
void fillCircle(sheet::Workbook &book)
{
    book.setIteration(true, 1, 0.001);
    for (int row = 1; row <= 2000; ++row)
        book.setFormula(1, row, 1, QStringLiteral("A%1+$B$1/1000").arg(row));
    book.setNumber(1, 1, 2, 1);
    book.recalc();
    book.setIteration(true, 32767, 1e-300);
}

// The user's hand: once the calculation's panel shows, Annuler is clicked.
// Counts the panels seen.
struct CancellingHand
{
    int panels = 0;
    std::shared_ptr<std::function<void()>> poll = std::make_shared<std::function<void()>>();

    void start()
    {
        // A posted call, not a timer: only events reach the program while
        // it calculates.
        *poll = [this] {
            for (QWidget *widget : QApplication::topLevelWidgets())
                if (widget->objectName() == QLatin1String("CalculationPanel") && widget->isVisible())
                    if (auto *cancel = widget->findChild<QAbstractButton *>(QStringLiteral("CancelCalculation"));
                        cancel && cancel->isEnabled()) {
                        ++panels;
                        cancel->click();
                    }
            if (*poll)
                QMetaObject::invokeMethod(qApp, *poll, Qt::QueuedConnection);
        };
        QMetaObject::invokeMethod(qApp, *poll, Qt::QueuedConnection);
    }
    void stop() { *poll = {}; }
};

} // namespace

// An action of the program may calculate a workbook several times and
// handle events of its own in between (a redraw, a progress panel); once the
// user stopped one of its calculations, the others stop at once until the
// program is back waiting for the user.
TEST(CalculationWatch, AStopHoldsThroughTheActionsOwnEventsUntilTheProgramWaitsAgain)
{
    sheet::Workbook book;
    fillCircle(book);
    installCalculationWatch(book);
    CancellingHand hand;
    hand.start();

    book.setNumber(1, 1, 2, 2);
    book.recalc();
    ASSERT_TRUE(book.calculationInterrupted());
    ASSERT_EQ(hand.panels, 1);

    // The same action goes on: it handles its pending events, then calculates
    // again. No panel comes, nothing is computed.
    hand.stop();
    QCoreApplication::processEvents();
    const double held = book.number(1, 2000, 1);
    book.setNumber(1, 1, 2, 3);
    book.recalc();
    EXPECT_TRUE(book.calculationInterrupted()) << "the stop holds for the whole action";
    EXPECT_EQ(book.number(1, 2000, 1), held);

    // Back in the event loop, waiting for the user: the next calculation runs
    // to its end.
    QEventLoop loop;
    QTimer::singleShot(10, &loop, &QEventLoop::quit);
    loop.exec();
    book.setIteration(true, 3, 1e-300);
    book.recalc();
    EXPECT_FALSE(book.calculationInterrupted());
    EXPECT_GT(book.number(1, 2000, 1), held);
}
