#pragma once
// The bar that comes over a page separator of the report when the pointer
// does: dragged onto another row it moves the break there; the right button
// on a forced break makes it automatic again.

#include <QLabel>

#include <functional>

namespace kz::report {

class BreakFrame : public QLabel
{
    Q_OBJECT
public:
    explicit BreakFrame(QWidget *parent);
    // Right button on the bar.
    std::function<void()> rightClicked;

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;

private:
    QPoint m_pressedAt;
    bool m_pressed = false;
};

} // namespace kz::report
