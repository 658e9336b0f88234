#pragma once
// Where the calculation's small windows stand, and the notice MessageForced:
// after a global calculation that kept forced selling prices, a note above
// every window, shown without blocking, that closes itself after 1.5 s.

#include <QDialog>
#include <QPoint>
#include <QRect>
#include <QSize>

class QLabel;

namespace kz {

class EstimateContext;

inline constexpr int kForcedNoticeLifeMs = 1500;

// The progress panels (the recalculation's, the environment feed's): centred
// on the screen, then moved up by a sixth of its height and left by a sixth
// of its width.
QPoint progressPanelPlace(const QRect &screen, const QSize &panel);
// The forced-price notice: a quarter of the screen's height and width, less
// its own height and width.
QPoint forcedNoticePlace(const QRect &screen, const QSize &notice);
// Moves a progress panel to its place on the screen it is on.
void placeProgressPanel(QWidget &panel);

// The notice: `aboutTheTask` when the current task's own price is forced,
// else forced prices inside minutes.
class MessageForced : public QDialog
{
    Q_OBJECT
public:
    explicit MessageForced(bool aboutTheTask, QWidget *parent = nullptr);
    QString headline() const;

private:
    QLabel *m_label1, *m_label3;
};

// Shows the notice when the calculation that just ran kept forced prices
// (a minute with forced lines, or the current task's forced price), unless
// the prices are compensated or the selling-price mode has its own
// coefficients. Errors of the showing are ignored.
void ShowForcedPriceNotice(EstimateContext &estimate);

} // namespace kz
