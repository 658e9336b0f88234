#include "object_painter.h"

#include "area_text.h"
#include "platform/sheet/picture_objects.h"

#include <QCache>
#include <QImage>
#include <QLineF>
#include <QPainter>

namespace kz::sheet {

namespace {

constexpr Qt::PenStyle kLineStyles[] = {Qt::SolidLine, Qt::DashLine, Qt::DotLine};
constexpr double kItemHeightTwips = 240;

QPen objectPen(const DrawnObject &object)
{
    QPen pen(QColor::fromRgb(object.color), 1);
    pen.setStyle(kLineStyles[std::clamp(object.lineStyle, 0, 2)]);
    return pen;
}

QFont objectFont(double pixelsPerTwip)
{
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(std::max(1, int(160 * pixelsPerTwip)));
    return font;
}

void paintCheckBox(QPainter &painter, const DrawnObject &object, const QRectF &rect, double pixelsPerTwip)
{
    const double side = std::min(rect.height(), 180 * pixelsPerTwip);
    const QRectF box(rect.left() + 2, rect.center().y() - side / 2, side, side);
    painter.setPen(QPen(Qt::black, 1));
    painter.setBrush(Qt::white);
    painter.drawRect(box);
    if (object.state != 0) {
        painter.drawLine(box.topLeft() + QPointF(2, side / 2), box.center() + QPointF(0, side / 2 - 2));
        painter.drawLine(box.center() + QPointF(0, side / 2 - 2), box.topRight() + QPointF(-2, 2));
    }
    painter.setFont(objectFont(pixelsPerTwip));
    painter.drawText(rect.adjusted(side + 6, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, object.text);
}

void paintListBox(QPainter &painter, const DrawnObject &object, const QRectF &rect, double pixelsPerTwip)
{
    painter.setPen(QPen(Qt::black, 1));
    painter.setBrush(Qt::white);
    painter.drawRect(rect);
    painter.setFont(objectFont(pixelsPerTwip));
    const double height = kItemHeightTwips * pixelsPerTwip;
    for (int i = 0; i < object.items.size() && (i + 1) * height <= rect.height(); ++i) {
        const QRectF line(rect.left(), rect.top() + i * height, rect.width(), height);
        if (i == object.state) {
            painter.fillRect(line, QColor(0x33, 0x66, 0xcc));
            painter.setPen(Qt::white);
        } else {
            painter.setPen(Qt::black);
        }
        painter.drawText(line.adjusted(3, 0, -3, 0), Qt::AlignLeft | Qt::AlignVCenter, object.items[i]);
    }
}

// A column chart of the numbers of the data range, one bar per cell.
void paintChart(QPainter &painter, const DrawnObject &object, const QRectF &rect, const Workbook &workbook,
                int sheet, double pixelsPerTwip)
{
    painter.setPen(QPen(Qt::black, 1));
    painter.setBrush(Qt::white);
    painter.drawRect(rect);
    QString reference = object.sourceRange;
    if (const qsizetype bang = reference.lastIndexOf(u'!'); bang >= 0) {
        const int named = workbook.sheetIndex(reference.left(bang).remove(u'\'').remove(u'='));
        if (named > 0)
            sheet = named;
        reference = reference.mid(bang + 1);
    }
    reference.remove(u'$');
    const std::optional<Area> area = parseAreaText(reference);
    std::vector<double> values;
    if (area)
        for (int row = area->firstRow; row <= area->lastRow; ++row)
            for (int column = area->firstColumn; column <= area->lastColumn; ++column)
                values.push_back(workbook.number(sheet, row, column));
    const double titleHeight = object.text.isEmpty() ? 0 : 240 * pixelsPerTwip;
    if (titleHeight > 0) {
        painter.setFont(objectFont(pixelsPerTwip));
        painter.drawText(QRectF(rect.left(), rect.top(), rect.width(), titleHeight), Qt::AlignCenter, object.text);
    }
    if (values.empty())
        return;
    const double top = std::max(0.0, *std::max_element(values.begin(), values.end()));
    const double bottom = std::min(0.0, *std::min_element(values.begin(), values.end()));
    const double span = top - bottom > 0 ? top - bottom : 1;
    const QRectF plot = rect.adjusted(6, 6 + titleHeight, -6, -6);
    const double slot = plot.width() / double(values.size());
    const double zero = plot.bottom() - (0 - bottom) / span * plot.height();
    painter.setBrush(QColor::fromRgb(object.color == 0xff000000 ? 0xff3366cc : object.color));
    for (size_t i = 0; i < values.size(); ++i) {
        const double y = plot.bottom() - (values[i] - bottom) / span * plot.height();
        painter.drawRect(QRectF(QPointF(plot.left() + i * slot + slot * 0.15, std::min(y, zero)),
                                QPointF(plot.left() + (i + 1) * slot - slot * 0.15, std::max(y, zero))));
    }
    painter.drawLine(QPointF(plot.left(), zero), QPointF(plot.right(), zero));
}

// A picture's image decoded once: the view paints it at every scroll.
const QImage *decodedPicture(const QByteArray &bytes)
{
    static QCache<QByteArray, QImage> decoded(64 << 20);
    if (const QImage *image = decoded.object(bytes))
        return image;
    auto *image = new QImage(QImage::fromData(bytes, "PNG"));
    if (image->isNull()) {
        delete image;
        return nullptr;
    }
    const qsizetype cost = image->sizeInBytes();
    return decoded.insert(bytes, image, cost) ? decoded.object(bytes) : nullptr;
}

void paintPicture(QPainter &painter, const DrawnObject &object, const QRectF &rect)
{
    if (const QImage *image = decodedPicture(pictureImage(object))) {
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(rect, *image);
    } else {
        // An image that cannot be read shows as its frame.
        painter.setPen(QPen(Qt::gray, 1, Qt::DashLine));
        painter.drawRect(rect);
    }
}

} // namespace

void paintDrawnObject(QPainter &painter, const DrawnObject &object, const QRectF &rect, const Workbook &workbook,
                      int sheet, double pixelsPerTwip)
{
    painter.save();
    if (isPicture(object))
        paintPicture(painter, object, rect.normalized());
    switch (object.kind) {
    case DrawnObjectKind::Line:
        painter.setPen(objectPen(object));
        painter.drawLine(rect.topLeft(), rect.bottomRight());
        break;
    case DrawnObjectKind::Rectangle:
        painter.setPen(objectPen(object));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(rect.normalized());
        break;
    case DrawnObjectKind::CheckBox:
        paintCheckBox(painter, object, rect.normalized(), pixelsPerTwip);
        break;
    case DrawnObjectKind::ListBox:
        paintListBox(painter, object, rect.normalized(), pixelsPerTwip);
        break;
    case DrawnObjectKind::Chart:
        paintChart(painter, object, rect.normalized(), workbook, sheet, pixelsPerTwip);
        break;
    }
    painter.restore();
}

std::optional<int> listBoxItemAt(const DrawnObject &object, const QRectF &rect, QPointF point,
                                 double pixelsPerTwip)
{
    const QRectF box = rect.normalized();
    if (object.kind != DrawnObjectKind::ListBox || !box.contains(point))
        return std::nullopt;
    const int item = int((point.y() - box.top()) / (kItemHeightTwips * pixelsPerTwip));
    return item < object.items.size() ? std::optional<int>(item) : std::nullopt;
}

bool objectContains(const DrawnObject &object, const QRectF &rect, QPointF point)
{
    if (object.kind != DrawnObjectKind::Line)
        return rect.normalized().adjusted(-2, -2, 2, 2).contains(point);
    const QLineF line(rect.topLeft(), rect.bottomRight());
    const QPointF direction = line.p2() - line.p1();
    const double length2 = QPointF::dotProduct(direction, direction);
    const double t = length2 > 0 ? std::clamp(QPointF::dotProduct(point - line.p1(), direction) / length2, 0.0, 1.0) : 0;
    return QLineF(line.p1() + t * direction, point).length() <= 4;
}

} // namespace kz::sheet
