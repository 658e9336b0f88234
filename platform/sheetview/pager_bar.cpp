#include "pager_bar.h"

#include "sheet_view.h"

#include <QScopedValueRollback>

namespace kz::sheet {

PagerBar::PagerBar(SheetView &view, QWidget *parent) : QScrollBar(Qt::Vertical, parent), m_view(view)
{
    setObjectName(QStringLiteral("VScroll1"));
    setSingleStep(1);
    setPageStep(1000);
    recentre();
    connect(this, &QScrollBar::valueChanged, this, &PagerBar::moved);
    // A thumb dragged pages once, where it is let go.
    setTracking(false);
}

int PagerBar::keyForValue(int value)
{
    if (value == kMiddle - 1)
        return 38;
    if (value < kMiddle)
        return 33;
    if (value == kMiddle + 1)
        return 40;
    if (value > kMiddle)
        return 34;
    return 0;
}

void PagerBar::recentre()
{
    const QScopedValueRollback<bool> recentring(m_recentring, true);
    setRange(kMinimum, kMaximum);
    setValue(kMiddle);
}

void PagerBar::moved(int value)
{
    if (m_recentring)
        return;
    const int key = keyForValue(value);
    m_view.setFocus();
    recentre();
    if (key != 0)
        m_view.pressKey(key);
}

} // namespace kz::sheet
