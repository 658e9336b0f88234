#pragma once
// Text drawn into a rectangle exactly as QPainter::drawText(rect, flags,
// text) draws it, its lines laid out (shaped) once and kept for the next
// paints: a grid painted again lays out each text it shows once instead of
// at every paint.
//
// Kept: a painter not set right to left, alignment and word wrap for flags,
// a font without underline, overline or strike-out, a text without anything
// read right to left. Any other text is handed to drawText itself. A text
// is found again by its font, its text and the rectangle's size; the cache
// forgets everything when it holds too many.
//
// It keeps as well the widths of the texts measured for the painter's font
// (a number shown only when it fits in its cell is measured at every paint).

#include <QFont>
#include <QHash>
#include <QString>

#include <memory>

class QPainter;
class QRectF;
class QTextLayout;

namespace kz::sheet {

class TextLayoutCache
{
public:
    TextLayoutCache();
    ~TextLayoutCache();
    TextLayoutCache(const TextLayoutCache &) = delete;
    TextLayoutCache &operator=(const TextLayoutCache &) = delete;

    // As painter.drawText(rect, flags, text), with the painter's font and pen.
    void drawText(QPainter &painter, const QRectF &rect, int flags, const QString &text);
    // As painter.fontMetrics().horizontalAdvance(text).
    int horizontalAdvance(const QPainter &painter, const QString &text);
    // Texts kept: for tests.
    qsizetype size() const { return m_layouts.size(); }
    qsizetype widthsKept() const { return m_widths.size(); }

private:
    struct Laid;
    struct Key
    {
        QFont font;
        QString text;                  // as laid out
        Qt::LayoutDirection direction; // left to right, or the text's own
        bool wrap = false;
        qreal width = 0, height = 0;   // of the rectangle
        bool operator==(const Key &other) const
        {
            return text == other.text && direction == other.direction && wrap == other.wrap
                   && width == other.width && height == other.height && font == other.font;
        }
        friend size_t qHash(const Key &key, size_t seed = 0)
        {
            return qHashMulti(seed, key.font, key.text, int(key.direction), key.wrap, key.width, key.height);
        }
    };
    QHash<Key, std::shared_ptr<Laid>> m_layouts;
    // A width is the font's for the painter's device (its resolution).
    struct WidthKey
    {
        QFont font;
        QString text;
        int dpiX = 0, dpiY = 0;
        bool operator==(const WidthKey &other) const
        {
            return text == other.text && dpiX == other.dpiX && dpiY == other.dpiY && font == other.font;
        }
        friend size_t qHash(const WidthKey &key, size_t seed = 0)
        {
            return qHashMulti(seed, key.font, key.text, key.dpiX, key.dpiY);
        }
    };
    QHash<WidthKey, int> m_widths;
};

} // namespace kz::sheet
