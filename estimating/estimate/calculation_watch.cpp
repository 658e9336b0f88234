#include "calculation_watch.h"

#include "interface_state.h"

#include "common/message_table.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWindow>
#include <memory>
#include <vector>

namespace kz {

namespace {

// While the panel shows: only the panel paints and runs its timers.
class PanelOnlyGate : public QObject
{
public:
    explicit PanelOnlyGate(QWidget &panel) : m_panel(panel) {}

    bool eventFilter(QObject *object, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::Paint:
        case QEvent::UpdateRequest:
        case QEvent::Expose:
            if (ofPanel(object))
                return false;
            held(object);
            return true;
        case QEvent::Timer:
            // A timer held back fires again at its next interval.
            return !ofPanel(object);
        default:
            return false;
        }
    }

    // The windows held back are drawn again.
    void redrawHeld()
    {
        for (const QPointer<QObject> &object : m_held) {
            if (!object)
                continue;
            if (auto *widget = qobject_cast<QWidget *>(object.data())) {
                widget->update();
                // A window whose update request was held still counts it as
                // posted, so update() alone would never ask again: the window
                // stayed undrawn for good.
                if (widget->isWindow())
                    QCoreApplication::postEvent(widget, new QEvent(QEvent::UpdateRequest), Qt::LowEventPriority);
            } else if (auto *window = qobject_cast<QWindow *>(object.data()))
                QCoreApplication::postEvent(window, new QEvent(QEvent::UpdateRequest), Qt::LowEventPriority);
        }
        m_held.clear();
    }

private:
    bool ofPanel(QObject *object) const
    {
        if (object == m_panel.windowHandle())
            return true;
        for (QObject *o = object; o; o = o->parent())
            if (o == &m_panel)
                return true;
        return false;
    }
    void held(QObject *object)
    {
        for (const QPointer<QObject> &known : m_held)
            if (known == object)
                return;
        m_held.emplace_back(object);
    }

    QWidget &m_panel;
    std::vector<QPointer<QObject>> m_held;
};

class CalculationWatch : public std::enable_shared_from_this<CalculationWatch>
{
public:
    bool goOn()
    {
        // Stopped by the user: the calculations that follow in the same
        // action of the program stop at once too, until the program is back
        // waiting for the user (see holdStop).
        if (stopHeld())
            return false;
        if (!m_running) {
            m_running = true;
            m_cancelled = false;
            m_started.start();
            return true;
        }
        if (m_cancelled)
            return false;
        if (m_started.elapsed() < kCalculationPanelDelay)
            return true;
        if (!m_panel)
            showPanel();
        if (m_lastPoll.elapsed() >= 40) {
            QCoreApplication::processEvents();
            m_lastPoll.start();
        }
        return !m_cancelled;
    }

    void ended()
    {
        m_running = false;
        if (!m_panel)
            return;
        if (m_cancelled)
            holdStop();
        qApp->removeEventFilter(m_gate.get());
        m_panel->hide();
        m_gate->redrawHeld();
        m_gate.reset();
        m_panel.reset();
        if (m_disabledWindows) {
            m_disabledWindows = false;
            SetWindowsEnabled(-1);
        }
    }

private:
    // An action of the program (a command, a typed cell) may calculate the
    // workbook several times; once the user stopped one of its calculations
    // the others must not start again. Stopped within an operation (the
    // windows disabled by it), the stop holds until the operation enabled
    // the windows again; stopped in a calculation the watch disabled the
    // windows for, until the event loop is about to wait for the user. Either
    // way the action is over and the program waits for the user. Events the
    // action handles itself on its way (a progress panel's, a redraw's) do
    // not end the hold: they run timers, but never wait.
    void holdStop()
    {
        m_stopHeld = true;
        m_stoppedInOperation = !m_disabledWindows && WindowsDisabled == -1;
        m_enabledCountAtStop = WindowsEnabledCount;
        m_loopReached = false;
        if (QAbstractEventDispatcher *dispatcher = QAbstractEventDispatcher::instance())
            QObject::connect(
                dispatcher, &QAbstractEventDispatcher::aboutToBlock, qApp,
                [weak = weak_from_this()] {
                    if (const std::shared_ptr<CalculationWatch> watch = weak.lock())
                        watch->m_loopReached = true;
                },
                Qt::SingleShotConnection);
        else
            m_loopReached = true;
    }
    bool stopHeld()
    {
        if (m_stopHeld)
            m_stopHeld = m_stoppedInOperation ? WindowsEnabledCount == m_enabledCountAtStop : !m_loopReached;
        return m_stopHeld;
    }

    void showPanel()
    {
        // Frameless, as the recalculation's own panel.
        m_panel = std::make_unique<QDialog>(QApplication::activeWindow(),
                                            Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
        m_panel->setObjectName(QStringLiteral("CalculationPanel"));
        auto *layout = new QVBoxLayout(m_panel.get());
        layout->addWidget(new QLabel(msg(6392), m_panel.get()));
        auto *cancel = new QPushButton(msg(149), m_panel.get());
        cancel->setObjectName(QStringLiteral("CancelCalculation"));
        layout->addWidget(cancel, 0, Qt::AlignHCenter);
        QObject::connect(cancel, &QPushButton::clicked, m_panel.get(), [this, cancel] {
            m_cancelled = true;
            cancel->setEnabled(false);
            cancel->setText(msg(1028));
        });
        // Escape and the panel's close stop the calculation too.
        QObject::connect(m_panel.get(), &QDialog::rejected, m_panel.get(), [this] { m_cancelled = true; });
        if (WindowsDisabled == 0) {
            SetWindowsEnabled(0);
            m_disabledWindows = true;
        }
        m_gate = std::make_unique<PanelOnlyGate>(*m_panel);
        qApp->installEventFilter(m_gate.get());
        m_panel->setModal(true);
        m_panel->show();
        m_lastPoll.start();
        QCoreApplication::processEvents();
    }

    bool m_running = false;
    bool m_cancelled = false;
    bool m_stopHeld = false;
    bool m_loopReached = false;
    bool m_stoppedInOperation = false;
    quint32 m_enabledCountAtStop = 0;
    bool m_disabledWindows = false;
    QElapsedTimer m_started, m_lastPoll;
    std::unique_ptr<QDialog> m_panel;
    std::unique_ptr<PanelOnlyGate> m_gate;
};

} // namespace

void installCalculationWatch(sheet::Workbook &book)
{
    auto watch = std::make_shared<CalculationWatch>();
    book.setCalculationWatch({[watch] { return watch->goOn(); }, [watch] { watch->ended(); }});
}

} // namespace kz
