/*
 * Lets a long recalculation run on the interface thread while still repainting and hearing a
 * cancel. The run calls back into the panel, which stores its texts and, when a pass is due,
 * handles the waiting events. A click delivered in such a pass only raises a flag in the
 * estimate's recalculation state; the run ends itself later.
 */
#include "recalcul_panel.h"

#include "recalc_entry_points.h"
#include "calculation_panels.h"

#include "common/message_table.h"

#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace kz {

Recalcul::Recalcul(EstimateContext &estimate, QWidget *parent)
    : QDialog(parent, Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint), m_estimate(estimate),
      m_labelCalc3(new QLabel(this)), m_evolut(new QLabel(this)), m_commandCalc1(new QPushButton(msg(149), this))
{
    setObjectName(QStringLiteral("Recalcul"));
    setModal(true);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(msg(6391), this));
    layout->addWidget(new QLabel(msg(6392), this));
    m_labelCalc3->setMinimumWidth(360);
    layout->addWidget(m_labelCalc3);
    layout->addWidget(m_evolut);
    layout->addWidget(m_commandCalc1, 0, Qt::AlignHCenter);
    m_commandCalc1->setObjectName(QStringLiteral("CommandCalc1"));
    connect(m_commandCalc1, &QPushButton::clicked, this, [this] { CommandCalc1_Click(); });
}

void Recalcul::run()
{
    m_started.start();
    m_lastPass.start();
    m_firstPassDone = false;
    RecalculateTaskMinutes(m_estimate, this);
    // A run that ended before the panel was shown has nothing to close.
    if (isVisible())
        accept();
}

void Recalcul::CommandCalc1_Click()
{
    recalcState(m_estimate).GlobalCancel = -1;
    // The disabled button also records that a cancel was asked: reject() then does nothing.
    m_commandCalc1->setEnabled(false);
    m_commandCalc1->setText(msg(1028));
}

// Escape, or the panel's close: the cancel button's work; the panel stays
// until the engine stops.
void Recalcul::reject()
{
    if (m_commandCalc1->isEnabled())
        CommandCalc1_Click();
}

namespace {
int panelPoll = kRecalculPanelPoll;
} // namespace

int recalculPanelPoll() { return panelPoll; }
// A negative time counts as 0, which makes due() true at each call.
void setRecalculPanelPoll(int ms) { panelPoll = std::max(0, ms); }

bool Recalcul::due() const
{
    return !m_firstPassDone || m_lastPass.elapsed() >= panelPoll;
}

void Recalcul::setTaskText(const QString &text)
{
    m_labelCalc3->setText(text);
}

void Recalcul::setCounterText(const QString &text)
{
    m_evolut->setText(text);
}

// The run's first event pass at once (a cancel clicked before is heard),
// then one every recalculPanelPoll() at most.
void Recalcul::processEvents()
{
    if (!due())
        return;
    m_firstPassDone = true;
    // Tested only in a due pass: with a 40 ms poll and the last pass ended at 290 ms, the panel
    // shows at 330 ms or later.
    if (!isVisible() && m_started.elapsed() >= kRecalculPanelDelay) {
        setModal(true);
        placeProgressPanel(*this);
        show();
    }
    QCoreApplication::processEvents();
    // Restarted after the events, so the time spent handling them does not count towards the next
    // wait.
    m_lastPass.restart();
}

} // namespace kz
