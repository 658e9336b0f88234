#pragma once
// Pictures over a sheet. A picture is a drawn object of a kind of its own
// whose text holds its image as PNG, one character a byte: the workbook file,
// the bytes of a database field and every copy of a sheet's objects carry it
// as they carry any text.

#include "drawn_objects.h"

#include <QByteArray>

namespace kz::sheet {

inline constexpr DrawnObjectKind kPictureObject = DrawnObjectKind(quint8(DrawnObjectKind::Chart) + 1);

inline bool isPicture(const DrawnObject &object)
{
    return object.kind == kPictureObject;
}
// The picture's image (PNG); empty for any other object.
QByteArray pictureImage(const DrawnObject &object);
// Makes `object` a picture holding `png`.
void setPictureImage(DrawnObject &object, const QByteArray &png);

} // namespace kz::sheet
