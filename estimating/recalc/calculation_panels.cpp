/*
 * Works out where the calculation's small windows stand and decides whether the forced-price
 * notice appears. The two place functions are plain arithmetic on a given screen rectangle, so
 * they need no live window. The notice is chosen from what the recalculation left behind, first
 * its minute flag and otherwise the current task record, and once shown it closes and deletes
 * itself.
 */
#include "calculation_panels.h"

#include "recalc_state.h"

#include "common/message_table.h"
#include "estimating/estimate/estimate_context.h"
#include "platform/db/database.h"
#include "platform/db/error.h"

#include <QGuiApplication>
#include <algorithm>
#include <QLabel>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

namespace kz {

QPoint progressPanelPlace(const QRect &screen, const QSize &panel)
{
    // The floor of 10 comes before the shift, so a panel about as large as the screen can turn
    // negative here and is held to 0 below. On 1920 x 1080 a 400 x 120 panel gets top 480 - 180 =
    // 300 and left 760 - 320 = 440.
    const int top = std::max(10, (screen.height() - panel.height()) / 2) - screen.height() / 6;
    const int left = std::max(10, (screen.width() - panel.width()) / 2) - screen.width() / 6;
    return screen.topLeft() + QPoint(std::max(0, left), std::max(0, top));
}

QPoint forcedNoticePlace(const QRect &screen, const QSize &notice)
{
    const int top = int(std::lround(screen.height() / 4.0 - notice.height()));
    const int left = int(std::lround(screen.width() / 4.0 - notice.width()));
    return screen.topLeft() + QPoint(std::max(0, left), std::max(0, top));
}

void placeProgressPanel(QWidget &panel)
{
    const QScreen *screen = panel.screen() ? panel.screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    // The place depends on the panel's size, so the layout has to settle that size first.
    panel.adjustSize();
    panel.move(progressPanelPlace(screen->availableGeometry(), panel.size()));
}

MessageForced::MessageForced(bool aboutTheTask, QWidget *parent)
    : QDialog(parent, Qt::Tool | Qt::WindowStaysOnTopHint), m_label1(new QLabel(msg(5479), this)),
      m_label3(new QLabel(msg(5478), this))
{
    setObjectName(QStringLiteral("MessageForced"));
    setWindowTitle(msg(5748) + QLatin1Char(' '));
    // Closing deletes the dialog, so it must be created with new and no pointer to it kept past
    // the close.
    setAttribute(Qt::WA_DeleteOnClose);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setModal(false);
    m_label1->setObjectName(QStringLiteral("Label1"));
    m_label3->setObjectName(QStringLiteral("Label3"));
    QFont bold = m_label1->font();
    bold.setBold(true);
    bold.setPointSizeF(9.75);
    m_label1->setFont(bold);
    m_label3->setFont(bold);
    m_label3->setWordWrap(true);
    auto *second = new QLabel(msg(3552), this);
    second->setObjectName(QStringLiteral("Label2"));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_label1);
    layout->addWidget(m_label3);
    layout->addWidget(second);
    m_label1->setVisible(!aboutTheTask);
    m_label3->setVisible(aboutTheTask);
    // The task's notice is the taller one.
    setFixedHeight(aboutTheTask ? 120 : 89);
    // Passing this as the context drops the timer if the dialog is destroyed before the time is
    // up.
    QTimer::singleShot(kForcedNoticeLifeMs, this, &QWidget::close);
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(forcedNoticePlace(screen->availableGeometry(), sizeHint().expandedTo(QSize(width(), height()))));
}

QString MessageForced::headline() const
{
    // isVisible() also needs the dialog itself to be shown, so ask for the headline only after
    // show().
    return m_label1->isVisible() ? m_label1->text() : m_label3->text();
}

void ShowForcedPriceNotice(EstimateContext &estimate)
{
    const RecalcState &state = recalcState(estimate);
    const EstimateWindowState &w = estimate.window();
    const EstimateOptions &options = estimate.document().options;
    bool aboutTheTask = false;
    // Forced lines inside minutes win over the task's own price: with the flag at -1 the task
    // record is not read at all.
    if (state.SharedFlagForcedMinute == -1) {
        aboutTheTask = false;
    } else if (options.number(QStringLiteral("FCATBCompensated")) == 0) {
        try {
            db::Recordset &task = estimate.WPRCloneRecordset();
            if (!task.isOpen() || task.eof() || task.bof())
                return;
            // A record that waits to be written with the roll-up's results
            // is told from the roll-up's memory (a table recordset's
            // bookmark is its row number): the others wait on.
            const QString forcedMode = QStringLiteral("WPRForcedMode");
            const std::optional<db::Value> waiting =
                state.neighbours ? state.neighbours->waitingTaskRecordField(task.bookmark().toLongLong(), forcedMode)
                                 : std::nullopt;
            if (!(waiting ? waiting->toBool() : task.value(forcedMode).toBool()))
                return;
        } catch (const db::Error &) {
            return;
        }
        aboutTheTask = true;
    } else {
        return;
    }
    // These conditions silence both kinds of notice, whichever branch above chose the text.
    const bool coefficientsOwnTheRows = (w.EnvirWord & 0x800) && !(w.EHPrintWord & 0x200);
    if (coefficientsOwnTheRows || options.number(QStringLiteral("MIATBCompensated")) != 0
        || (w.PVMode != 0 && w.PVMode != 1))
        return;
    auto *notice = new MessageForced(aboutTheTask);
    notice->show();
}

} // namespace kz
