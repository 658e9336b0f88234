/*
 * Shows which task the environment feed is reading, without slowing the feed. The feed asks due()
 * before a task and calls showTask() when it answers true; showTask() sets the text, shows the
 * panel once the delay has passed and lets the program handle its events. Two clocks drive this,
 * one started with the panel and one restarted after each pass.
 */
#include "refresh_env_panel.h"

#include "common/message_table.h"
#include "estimating/estimate/estimate_context.h"
#include "estimating/recalc/calculation_panels.h"
#include "estimating/recalc/task_path_text.h"

#include <QLabel>
#include <QVBoxLayout>

namespace kz {

namespace {
// The shortened form fits the limit exactly: 5 + 3 dots + 72 = 80.
constexpr int kLongestPath = 80, kPathHead = 5, kPathTail = 72;
}

RefreshEnv::RefreshEnv(EstimateContext &estimate, QWidget *parent)
    : QDialog(parent, Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint), m_estimate(estimate),
      m_label2(new QLabel(this))
{
    setObjectName(QStringLiteral("RefreshEnv"));
    setWindowTitle(msg(5635));
    setModal(false);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(msg(4679), this));
    m_label2->setObjectName(QStringLiteral("Label2"));
    m_label2->setMinimumWidth(420);
    QFont bold = m_label2->font();
    bold.setBold(true);
    m_label2->setFont(bold);
    m_label2->setForegroundRole(QPalette::Highlight);
    layout->addWidget(m_label2);
    m_started.start();
    m_lastPass.start();
}

bool RefreshEnv::due() const
{
    return !m_firstPassDone || m_lastPass.elapsed() >= kRefreshEnvPoll;
}

void RefreshEnv::showTask(int position)
{
    m_firstPassDone = true;
    m_label2->setText(shortenedPath(GetTaskPathText(m_estimate, position)));
    if (!isVisible() && m_started.elapsed() >= kRefreshEnvDelay) {
        placeProgressPanel(*this);
        show();
    }
    m_estimate.processEvents();
    // Restarted after the events, so the time they take does not count towards the next pass.
    m_lastPass.restart();
}

QString RefreshEnv::shortenedPath(const QString &path)
{
    const QString text = path.trimmed();
    if (text.size() <= kLongestPath)
        return text;
    // A path of 100 characters loses the 23 after its fifth; its end, nearest the task, stays.
    return text.left(kPathHead) + QStringLiteral("...") + text.right(kPathTail);
}

} // namespace kz
