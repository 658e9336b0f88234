#include "recalcul_panel.h"

#include "recalc_entry_points.h"

#include "common/message_table.h"

#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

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
    connect(m_commandCalc1, &QPushButton::clicked, this, [this] { CommandCalc1_Click(); });
    m_timer1.setSingleShot(true);
    m_timer1.setInterval(100);
    connect(&m_timer1, &QTimer::timeout, this, [this] { Timer1_Timer(); });
    m_timer1.start();
}

void Recalcul::Timer1_Timer()
{
    m_timer1.stop();
    RecalculateTaskMinutes(m_estimate, this);
    accept();
}

void Recalcul::CommandCalc1_Click()
{
    recalcState(m_estimate).GlobalCancel = -1;
    m_commandCalc1->setEnabled(false);
    m_commandCalc1->setText(msg(1028));
}

void Recalcul::setTaskText(const QString &text)
{
    m_labelCalc3->setText(text);
}

void Recalcul::setCounterText(const QString &text)
{
    m_evolut->setText(text);
}

void Recalcul::processEvents()
{
    QCoreApplication::processEvents();
}

} // namespace kz
