#include "banded_scroll_bars.h"

#include <QApplication>
#include <QImage>
#include <QPaintEngine>
#include <QPainter>
#include <QProxyStyle>
#include <QScrollBar>
#include <QStyleFactory>
#include <QStyleOption>

#include <algorithm>
#include <cmath>

namespace kz {

namespace {

// Device rows drawn at once: the raster painter shares out among threads
// no fill of fewer than 96 rows.
constexpr int kBandRows = 95;

class BandedScrollBarStyle final : public QProxyStyle
{
public:
    using QProxyStyle::QProxyStyle;

    void drawComplexControl(ComplexControl control, const QStyleOptionComplex *option, QPainter *painter,
                            const QWidget *widget) const override
    {
        const int ratio = bandRatio(control, option, painter);
        if (ratio == 0) {
            QProxyStyle::drawComplexControl(control, option, painter, widget);
            return;
        }
        // Each band starts clear and is laid over what is under the bar as
        // the whole bar would be: the style's groove covers every pixel.
        const QRect rect = option->rect;
        const int rows = kBandRows / ratio;
        QImage band(rect.width() * ratio, rows * ratio, QImage::Format_ARGB32_Premultiplied);
        band.setDevicePixelRatio(ratio);
        for (int top = rect.top(); top <= rect.bottom(); top += rows) {
            band.fill(Qt::transparent);
            {
                QPainter bandPainter(&band);
                bandPainter.setRenderHints(painter->renderHints());
                bandPainter.setPen(painter->pen());
                bandPainter.setBrush(painter->brush());
                bandPainter.setFont(painter->font());
                bandPainter.setBackground(painter->background());
                bandPainter.setBackgroundMode(painter->backgroundMode());
                bandPainter.setLayoutDirection(painter->layoutDirection());
                bandPainter.translate(-rect.left(), -top);
                QProxyStyle::drawComplexControl(control, option, &bandPainter, widget);
            }
            const int height = std::min(rows, rect.bottom() + 1 - top);
            painter->drawImage(QPoint(rect.left(), top), band, QRect(0, 0, band.width(), height * ratio));
        }
    }

private:
    // The device pixels per unit when the bar is drawn in bands, 0 when it
    // is drawn whole: a bar short enough, or a painter other than a plain
    // raster one at whole pixels (a scale, a fractional ratio, an opacity
    // or a composition the bands would not reproduce).
    static int bandRatio(ComplexControl control, const QStyleOptionComplex *option, const QPainter *painter)
    {
        if (control != CC_ScrollBar || !painter->paintEngine() || painter->paintEngine()->type() != QPaintEngine::Raster
            || painter->opacity() != 1.0 || painter->compositionMode() != QPainter::CompositionMode_SourceOver)
            return 0;
        const QTransform &transform = painter->worldTransform();
        if (transform.type() > QTransform::TxTranslate || transform.dx() != std::round(transform.dx())
            || transform.dy() != std::round(transform.dy()))
            return 0;
        const qreal dpr = painter->device()->devicePixelRatio();
        const int ratio = int(dpr);
        if (ratio < 1 || dpr != ratio || option->rect.height() * ratio <= kBandRows)
            return 0;
        return ratio;
    }
};

} // namespace

void paintScrollBarInBands(QScrollBar &bar)
{
    // A style of the application's own kind, found by its name; none (a
    // style the factory does not make) leaves the bar as it is.
    QStyle *base = QStyleFactory::create(QApplication::style()->name());
    if (!base)
        return;
    auto *style = new BandedScrollBarStyle(base);
    style->setParent(&bar);
    bar.setStyle(style);
}

} // namespace kz
