#include "cell_painter.h"
#include "text_layout_cache.h"

#include "platform/sheet/number_format.h"
#include "sheet_geometry.h"

#include <QFontMetrics>
#include <QHash>
#include <QLineF>
#include <QPainter>
#include <QPen>

#include <cmath>
#include <optional>
#include <unordered_map>
#include <vector>

namespace kz::sheet {

namespace {

// Space between a cell's edge and its text: 2 screen pixels at 100 %.
constexpr double kTextMarginTwips = 30;

// Brush styles of the fill patterns 2 onwards; pattern 1 is solid.
constexpr Qt::BrushStyle kPatternStyles[] = {
    Qt::Dense4Pattern, Qt::Dense5Pattern, Qt::Dense3Pattern, Qt::HorPattern, Qt::VerPattern,
    Qt::BDiagPattern,  Qt::FDiagPattern,  Qt::CrossPattern,  Qt::DiagCrossPattern,
    Qt::Dense6Pattern, Qt::Dense7Pattern, Qt::Dense2Pattern, Qt::Dense1Pattern,
};

struct BorderLook
{
    double widthTwips;
    Qt::PenStyle style;
    bool isDouble;
};

// Border styles 1 to 7: thin, medium, dashed, dotted, thick, double, hair.
constexpr BorderLook kBorderLooks[] = {
    {15, Qt::SolidLine, false}, {30, Qt::SolidLine, false}, {15, Qt::DashLine, false},
    {15, Qt::DotLine, false},   {45, Qt::SolidLine, false}, {15, Qt::SolidLine, true},
    {8, Qt::DotLine, false},
};

Qt::Alignment horizontalFlags(HorizontalAlignment alignment, const Value &value)
{
    switch (alignment) {
    case HorizontalAlignment::Left:
    case HorizontalAlignment::Fill:
    case HorizontalAlignment::Justify:
        return Qt::AlignLeft;
    case HorizontalAlignment::Center:
    case HorizontalAlignment::CenterAcrossSelection:
        return Qt::AlignHCenter;
    case HorizontalAlignment::Right:
        return Qt::AlignRight;
    case HorizontalAlignment::General:
        break;
    }
    if (value.isNumber())
        return Qt::AlignRight;
    if (value.isBoolean() || value.isError())
        return Qt::AlignHCenter;
    return Qt::AlignLeft;
}

Qt::Alignment verticalFlags(VerticalAlignment alignment)
{
    switch (alignment) {
    case VerticalAlignment::Top:
        return Qt::AlignTop;
    case VerticalAlignment::Center:
        return Qt::AlignVCenter;
    case VerticalAlignment::Bottom:
        break;
    }
    return Qt::AlignBottom;
}

bool isGeneralFormat(const QString &code)
{
    return code.isEmpty() || code.compare(QLatin1String("General"), Qt::CaseInsensitive) == 0;
}

} // namespace

QString numberTextToFit(const QString &text, double value, bool general,
                        const std::function<double(const QString &)> &widthOf, double width)
{
    if (widthOf(text) <= width)
        return text;
    const qsizetype mark = std::max(text.lastIndexOf(u','), text.lastIndexOf(u'.'));
    if (general && mark >= 0 && !text.contains(u'E', Qt::CaseInsensitive)) {
        for (qsizetype decimals = text.size() - mark - 2; decimals >= 0; --decimals) {
            QString shorter = QString::number(value, 'f', int(decimals));
            if (shorter.contains(u'.')) {
                while (shorter.endsWith(u'0'))
                    shorter.chop(1);
                if (shorter.endsWith(u'.'))
                    shorter.chop(1);
            }
            if (shorter == QLatin1String("-0"))
                shorter = QStringLiteral("0");
            shorter.replace(u'.', text.at(mark));
            if (widthOf(shorter) <= width)
                return shorter;
        }
    }
    const double hash = widthOf(QStringLiteral("#"));
    return QString(hash > 0 ? std::max(1, int(width / hash)) : 1, u'#');
}

struct CellPainter::Impl
{
    const Workbook &workbook;
    int sheet;
    CellPaintOptions options;
    // Compiled format codes: a region shows few distinct codes, and parsing
    // one per cell would cost more than drawing it.
    mutable QHash<QString, NumberFormat> compiled;

    QColor colour(QRgb rgb) const { return options.blackAndWhite ? QColor(Qt::black) : QColor::fromRgb(rgb); }
    double px(double twips) const { return twips * options.pixelsPerTwip; }

    QFont fontOf(const CellFormat &format) const
    {
        const FontSpec fallback = workbook.defaultFont();
        QFont font(format.fontName.isEmpty() ? fallback.name : format.fontName);
        const int size = format.fontSize > 0 ? format.fontSize : fallback.size;
        font.setPixelSize(std::max(1, int(std::lround(px(size)))));
        font.setBold(format.bold);
        font.setItalic(format.italic);
        font.setUnderline(format.underline);
        font.setStrikeOut(format.strikeOut);
        return font;
    }

    QColor textColour(const CellFormat &format, const Value &value) const
    {
        if (options.blackAndWhite)
            return Qt::black;
        if (!value.isEmpty()) {
            auto it = compiled.find(format.numberFormat);
            if (it == compiled.end())
                it = compiled.insert(format.numberFormat, NumberFormat(format.numberFormat));
            const int index = it->colourIndex(value);
            if (index > 0)
                return QColor::fromRgb(workbook.paletteColor(index));
        }
        return QColor::fromRgb(format.fontColor);
    }

    void paintFill(QPainter &painter, const QRectF &rect, const CellFormat &format) const
    {
        if (format.pattern == 0 || options.blackAndWhite)
            return;
        if (format.pattern == 1) {
            painter.fillRect(rect, QColor::fromRgb(format.patternForeground));
            return;
        }
        painter.fillRect(rect, QColor::fromRgb(format.patternBackground));
        const size_t index = std::min<size_t>(format.pattern - 2, std::size(kPatternStyles) - 1);
        painter.fillRect(rect, QBrush(QColor::fromRgb(format.patternForeground), kPatternStyles[index]));
    }

    void addBorderLine(BorderLines &lines, const Border &border, QPointF from, QPointF to, QPointF inward) const
    {
        if (border.style == 0 || border.style > std::size(kBorderLooks))
            return;
        const BorderLook &look = kBorderLooks[border.style - 1];
        const QColor penColour = colour(border.color);
        const double width = std::max(1.0, px(look.widthTwips));
        lines.add(penColour, width, look.style, from, to);
        if (look.isDouble) {
            const QPointF step = inward * std::max(2.0, px(30));
            lines.add(penColour, width, look.style, from + step, to + step);
        }
    }
};

struct BorderLines::Impl
{
    struct Look
    {
        QRgb colour;
        double width;
        Qt::PenStyle style;
        std::vector<QLineF> lines;
        // The solid lines that may still go on, by the x of a vertical one
        // and the y of a horizontal one: where they end now.
        std::unordered_map<double, std::size_t> verticals, horizontals;
    };
    std::vector<Look> looks;
    std::size_t last = 0; // the look added to last: most lines follow one of the same look

    Look &lookOf(QRgb colour, double width, Qt::PenStyle style)
    {
        const auto same = [&](const Look &l) { return l.colour == colour && l.width == width && l.style == style; };
        if (last < looks.size() && same(looks[last]))
            return looks[last];
        for (last = 0; last < looks.size(); ++last)
            if (same(looks[last]))
                return looks[last];
        looks.push_back(Look{colour, width, style, {}, {}, {}});
        return looks.back();
    }

    // Lengthens the solid line of `ends` (keyed `at`) that ends where `line`
    // begins, or keeps `line` as a new one that may go on.
    static void join(Look &look, std::unordered_map<double, std::size_t> &ends, double at, const QLineF &line)
    {
        const auto it = ends.find(at);
        if (it != ends.end()) {
            QLineF &kept = look.lines[it->second];
            if (kept.p2() == line.p1()) {
                kept.setP2(line.p2());
                return;
            }
        }
        look.lines.push_back(line);
        ends[at] = look.lines.size() - 1;
    }
};

BorderLines::BorderLines() : d(new Impl) {}
BorderLines::~BorderLines() = default;

void BorderLines::add(const QColor &colour, double width, Qt::PenStyle style, const QPointF &from, const QPointF &to)
{
    Impl::Look &look = d->lookOf(colour.rgba(), width, style);
    const QLineF line(from, to);
    if (style == Qt::SolidLine && from.x() == to.x() && from.y() <= to.y())
        Impl::join(look, look.verticals, from.x(), line);
    else if (style == Qt::SolidLine && from.y() == to.y() && from.x() <= to.x())
        Impl::join(look, look.horizontals, from.y(), line);
    else
        look.lines.push_back(line);
}

void BorderLines::paint(QPainter &painter) const
{
    if (d->looks.empty())
        return;
    painter.save();
    for (const Impl::Look &look : d->looks) {
        QPen pen{QColor::fromRgba(look.colour)};
        pen.setWidthF(look.width);
        pen.setStyle(look.style);
        pen.setCapStyle(Qt::FlatCap);
        painter.setPen(pen);
        painter.drawLines(look.lines.data(), int(look.lines.size()));
    }
    painter.restore();
}

std::size_t BorderLines::lineCount() const
{
    std::size_t count = 0;
    for (const Impl::Look &look : d->looks)
        count += look.lines.size();
    return count;
}

CellPainter::CellPainter(const Workbook &workbook, int sheet, const CellPaintOptions &options)
    : d(new Impl{workbook, sheet, options, {}})
{
}

CellPainter::~CellPainter() = default;

QString CellPainter::shownText(int row, int column) const
{
    const QString text = d->workbook.text(d->sheet, row, column);
    if (!d->options.showZeroValues && d->workbook.cellType(d->sheet, row, column) == CellType::Number
        && d->workbook.number(d->sheet, row, column) == 0)
        return QString();
    return text;
}

bool CellPainter::overflowsRight(int row, int column) const
{
    if (d->workbook.cellType(d->sheet, row, column) != CellType::Text)
        return false;
    const CellFormat format = d->workbook.format(d->sheet, row, column);
    return !format.wrapText && format.orientation == 0
        && (format.horizontal == HorizontalAlignment::General || format.horizontal == HorizontalAlignment::Left);
}

bool CellPainter::centredAcross(int row, int column) const
{
    return d->workbook.cellType(d->sheet, row, column) != CellType::Empty
        && d->workbook.format(d->sheet, row, column).horizontal == HorizontalAlignment::CenterAcrossSelection;
}

void CellPainter::paintContent(QPainter &painter, const QRectF &rect, const QRectF &textClip, int row,
                               int column) const
{
    paintFill(painter, rect, row, column);
    paintText(painter, rect, textClip, row, column);
}

void CellPainter::paintFill(QPainter &painter, const QRectF &rect, int row, int column) const
{
    d->paintFill(painter, rect, d->workbook.format(d->sheet, row, column));
}

void CellPainter::paintText(QPainter &painter, const QRectF &rect, const QRectF &textClip, int row,
                            int column) const
{
    const CellFormat format = d->workbook.format(d->sheet, row, column);
    QString text = shownText(row, column);
    if (text.isEmpty())
        return;
    const Value value = d->workbook.value(d->sheet, row, column);
    painter.save();
    painter.setClipRect(textClip, Qt::IntersectClip);
    painter.setFont(d->fontOf(format));
    painter.setPen(d->textColour(format, value));
    const double margin = d->px(kTextMarginTwips);
    QRectF area = rect.adjusted(margin, 0, -margin, 0);
    if (textClip.right() > rect.right())
        area.setRight(std::max(area.right(), textClip.right() - margin));
    int flags = int(horizontalFlags(format.horizontal, value) | verticalFlags(format.vertical));
    if (format.wrapText || format.horizontal == HorizontalAlignment::Justify)
        flags |= Qt::TextWordWrap;
    if (format.horizontal == HorizontalAlignment::Fill) {
        const double width = painter.fontMetrics().horizontalAdvance(text);
        const int copies = width > 0 ? std::max(1, int((rect.width() - 2 * margin) / width)) : 1;
        text = text.repeated(copies);
    }
    switch (format.orientation) {
    case 1:
        painter.drawText(rect, int(Qt::AlignHCenter | verticalFlags(format.vertical)),
                         text.split(QString()).join(u'\n').trimmed());
        break;
    case 2:
    case 3: {
        // Turn the painter about the cell's centre and lay the text along the
        // cell's height.
        painter.translate(rect.center());
        painter.rotate(format.orientation == 2 ? -90 : 90);
        const QRectF turned(-rect.height() / 2, -rect.width() / 2, rect.height(), rect.width());
        painter.drawText(turned, int(Qt::AlignHCenter | Qt::AlignVCenter), text);
        break;
    }
    default:
        if (value.isNumber() && !(flags & Qt::TextWordWrap) && format.horizontal != HorizontalAlignment::Fill) {
            // A view measures through its cache: the same numbers are measured at every paint.
            TextLayoutCache *const layouts = d->options.textLayouts;
            std::optional<QFontMetrics> metrics;
            if (!layouts)
                metrics.emplace(painter.fontMetrics());
            const auto widthOf = [&painter, layouts, &metrics](const QString &t) {
                return double(layouts ? layouts->horizontalAdvance(painter, t) : metrics->horizontalAdvance(t));
            };
            text = numberTextToFit(text, value.number(), isGeneralFormat(format.numberFormat), widthOf, area.width());
        }
        if (d->options.textLayouts)
            d->options.textLayouts->drawText(painter, area, flags, text);
        else
            painter.drawText(area, flags, text);
        break;
    }
    painter.restore();
}

void CellPainter::paintBorders(QPainter &painter, const QRectF &rect, int row, int column) const
{
    BorderLines lines;
    addBorders(lines, rect, row, column);
    lines.paint(painter);
}

void CellPainter::addBorders(BorderLines &lines, const QRectF &rect, int row, int column) const
{
    const CellFormat format = d->workbook.format(d->sheet, row, column);
    if (!format.left.style && !format.right.style && !format.top.style && !format.bottom.style)
        return;
    // Lines sit on the last pixel row or column of the cell, where the grid
    // line would be.
    const double right = rect.right() - 0.5, bottom = rect.bottom() - 0.5;
    const double left = rect.left() + 0.5, top = rect.top() + 0.5;
    d->addBorderLine(lines, format.left, {left, rect.top()}, {left, rect.bottom()}, {1, 0});
    d->addBorderLine(lines, format.right, {right, rect.top()}, {right, rect.bottom()}, {-1, 0});
    d->addBorderLine(lines, format.top, {rect.left(), top}, {rect.right(), top}, {0, 1});
    d->addBorderLine(lines, format.bottom, {rect.left(), bottom}, {rect.right(), bottom}, {0, -1});
}

} // namespace kz::sheet
