#pragma once
// Pictures placed over a sheet: an image read from a PNG, JPEG or BMP file or
// taken from the clipboard becomes a drawn object holding it as PNG, its
// top-left corner on a cell, at its own size on screen within a cap.

#include "platform/sheet/workbook.h"

#include <QImage>
#include <QString>

namespace kz::sheet {

// The largest file read as a picture, and the longest side, in pixels, an
// image keeps once placed (a larger one is scaled down).
inline constexpr qint64 kMaxPictureFileBytes = 32 << 20;
inline constexpr int kMaxPicturePixels = 2048;
// The largest size a picture takes when placed, in twips; it keeps its shape.
inline constexpr int kMaxPlacedWidthTwips = 10000;
inline constexpr int kMaxPlacedHeightTwips = 8000;

enum class PictureFault {
    None,
    NotAPicture,   // not a PNG, JPEG or BMP image, or larger than the cap
    Unreadable,    // the file could not be opened or its image is damaged
};

// Reads a picture file by its content (whatever its name ends in).
PictureFault readPictureFile(const QString &path, QImage &image);

// The picture object of `image`, its top-left corner on the top-left corner of
// cell (row, column) of the sheet, spanning the columns and rows its size
// covers; the outline of the placed objects (none).
DrawnObject pictureObject(const QImage &image, const Workbook &workbook, int sheet, int row, int column);

} // namespace kz::sheet
