#include "picture_import.h"

#include "sheet_geometry.h"
#include "platform/sheet/picture_objects.h"

#include <QBuffer>
#include <QFileInfo>
#include <QImageReader>

#include <algorithm>

namespace kz::sheet {


PictureFault readPictureFile(const QString &path, QImage &image)
{
    const QFileInfo info(path);
    if (!info.isFile() || !info.isReadable())
        return PictureFault::Unreadable;
    if (info.size() > kMaxPictureFileBytes)
        return PictureFault::NotAPicture;
    QImageReader reader(path);
    reader.setDecideFormatFromContent(true);
    reader.setAutoTransform(true);
    const QByteArray format = reader.format().toLower();
    if (format != "png" && format != "jpeg" && format != "jpg" && format != "bmp")
        return PictureFault::NotAPicture;
    const QSize size = reader.size();
    if (size.isValid() && std::max(size.width(), size.height()) > kMaxPicturePixels)
        reader.setScaledSize(size.scaled(kMaxPicturePixels, kMaxPicturePixels, Qt::KeepAspectRatio));
    image = reader.read();
    return image.isNull() ? PictureFault::Unreadable : PictureFault::None;
}

DrawnObject pictureObject(const QImage &source, const Workbook &workbook, int sheet, int row, int column)
{
    QImage image = source;
    if (std::max(image.width(), image.height()) > kMaxPicturePixels)
        image = image.scaled(kMaxPicturePixels, kMaxPicturePixels, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    DrawnObject object;
    object.color = 0xffffffff;
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    setPictureImage(object, png);

    // At its own size on screen (one pixel, 15 twips), within the cap.
    QSizeF twips(std::max(1, image.width()) * double(kTwipsPerPixel),
                 std::max(1, image.height()) * double(kTwipsPerPixel));
    if (twips.width() > kMaxPlacedWidthTwips || twips.height() > kMaxPlacedHeightTwips)
        twips = twips.scaled(kMaxPlacedWidthTwips, kMaxPlacedHeightTwips, Qt::KeepAspectRatio);
    object.column1 = column;
    object.row1 = row;
    object.column2 = columnAfter(workbook, sheet, column, twips.width());
    object.row2 = rowAfter(workbook, sheet, row, twips.height());
    return object;
}

} // namespace kz::sheet
