#include "text_layout_cache.h"

#include <QFontMetrics>
#include <QFontMetricsF>
#include <QPaintDevice>
#include <QPainter>
#include <QTextLayout>

#include <cmath>
#include <optional>

namespace kz::sheet {

namespace {

constexpr qsizetype kMostLayouts = 2048;        // texts kept (a few screens of a grid) before it starts again
constexpr qreal kUnboundedWidth = 0x01000000;   // a line that never wraps

// The text drawText lays out, or nothing when the cache leaves it to
// drawText: a carriage return is a blank, a line feed ends a line and a tab
// is a blank; nothing read right to left, no length variants.
std::optional<QString> laidOutText(const QString &text)
{
    QString laidOut;
    for (qsizetype k = 0; k < text.size(); ++k) {
        const QChar c = text[k];
        const char16_t u = c.unicode();
        if (u == 0x9c || c.isSurrogate())
            return std::nullopt;
        switch (c.direction()) {
        case QChar::DirR:
        case QChar::DirAL:
        case QChar::DirAN:
        case QChar::DirRLE:
        case QChar::DirRLO:
        case QChar::DirLRE:
        case QChar::DirLRO:
        case QChar::DirPDF:
        case QChar::DirRLI:
        case QChar::DirLRI:
        case QChar::DirFSI:
        case QChar::DirPDI:
            return std::nullopt;
        default:
            break;
        }
        const char16_t replaced = u == u'\r' || u == u'\t' ? u' ' : u == u'\n' ? char16_t(QChar::LineSeparator) : u;
        if (replaced != u && laidOut.isNull())
            laidOut = text;
        if (!laidOut.isNull())
            laidOut[k] = QChar(replaced);
    }
    return laidOut.isNull() ? text : laidOut;
}

} // namespace

struct TextLayoutCache::Laid
{
    QTextLayout layout;
    qreal width = 0, height = 0; // of the lines laid out

    Laid(const QString &text, const QFont &font) : layout(text, font) {}
};

TextLayoutCache::TextLayoutCache() = default;
TextLayoutCache::~TextLayoutCache() = default;

int TextLayoutCache::horizontalAdvance(const QPainter &painter, const QString &text)
{
    const QPaintDevice *device = painter.device();
    WidthKey key{painter.font(), text, device ? device->logicalDpiX() : 0, device ? device->logicalDpiY() : 0};
    if (const auto found = m_widths.constFind(key); found != m_widths.cend())
        return *found;
    if (m_widths.size() > kMostLayouts)
        m_widths.clear();
    const int width = painter.fontMetrics().horizontalAdvance(text);
    m_widths.insert(std::move(key), width);
    return width;
}

void TextLayoutCache::drawText(QPainter &painter, const QRectF &rect, int flags, const QString &text)
{
    const int alignment = int(Qt::AlignHorizontal_Mask | Qt::AlignVertical_Mask);
    const QFont &font = painter.font();
    std::optional<QString> laidOut;
    if (text.isEmpty() || painter.pen().style() == Qt::NoPen || (flags & ~(alignment | Qt::TextWordWrap)) != 0
        || (flags & (Qt::AlignJustify | Qt::AlignAbsolute)) || painter.layoutDirection() == Qt::RightToLeft
        || font.underline() || font.overline() || font.strikeOut() || !(laidOut = laidOutText(text))) {
        painter.drawText(rect, flags, text);
        return;
    }
    const bool wrap = flags & Qt::TextWordWrap;
    Key key{font, *laidOut, painter.layoutDirection(), wrap, rect.width(), rect.height()};
    std::shared_ptr<Laid> &kept = m_layouts[key];
    if (!kept) {
        if (m_layouts.size() > kMostLayouts) {
            m_layouts.clear();
            return drawText(painter, rect, flags, text);
        }
        // Laid out as drawText lays it out: each line on a whole pixel under
        // the one before, with the font's leading between them, until the
        // lines reach the rectangle's height; aligned by where they are drawn.
        kept = std::make_shared<Laid>(key.text, font);
        QTextLayout &layout = kept->layout;
        QTextOption option;
        option.setTextDirection(painter.layoutDirection());
        option.setAlignment(Qt::AlignLeft);
        layout.setTextOption(option);
        layout.setCacheEnabled(true);
        const qreal lineWidth = wrap ? std::max<qreal>(0, rect.width()) : kUnboundedWidth;
        const qreal leading = QFontMetricsF(font).leading();
        qreal height = -leading, width = 0;
        layout.beginLayout();
        for (;;) {
            QTextLine line = layout.createLine();
            if (!line.isValid())
                break;
            line.setLineWidth(lineWidth);
            height += leading;
            height = std::ceil(height);
            line.setPosition(QPointF(0, height));
            height += line.ascent() + line.descent();
            width = std::max(width, line.naturalTextWidth());
            if (height >= rect.height())
                break;
        }
        layout.endLayout();
        kept->width = width;
        kept->height = height;
    }
    const QTextLayout &layout = kept->layout;
    const qreal width = kept->width, height = kept->height;
    qreal yoff = 0, xoff = 0;
    if (flags & Qt::AlignBottom)
        yoff = rect.height() - height;
    else if (flags & Qt::AlignVCenter)
        yoff = (rect.height() - height) / 2;
    if (flags & Qt::AlignRight)
        xoff = rect.width() - width;
    else if (flags & Qt::AlignHCenter)
        xoff = (rect.width() - width) / 2;
    // Clipped to the rectangle when it does not hold the lines.
    const bool clip = !rect.contains(QRectF(rect.x() + xoff, rect.y() + yoff, width, height));
    if (clip) {
        painter.save();
        painter.setClipRect(rect, Qt::IntersectClip);
    }
    for (int i = 0; i < layout.lineCount(); ++i) {
        const QTextLine line = layout.lineAt(i);
        const qreal advance = line.horizontalAdvance();
        xoff = 0;
        if (flags & Qt::AlignRight)
            xoff = rect.width() - advance;
        else if (flags & Qt::AlignHCenter)
            xoff = (rect.width() - advance) / 2;
        line.draw(&painter, QPointF(rect.x() + xoff, rect.y() + yoff));
    }
    if (clip)
        painter.restore();
}

} // namespace kz::sheet
