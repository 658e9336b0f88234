#pragma once
// Colours as a register keeps them: 32-bit Windows RGB values, red in the
// low byte (16777215 is white).

#include <QColor>
#include <QRgb>
#include <QtGlobal>

namespace kz::mgt {

inline QRgb rgbOf(int windowsColour)
{
    const quint32 c = quint32(windowsColour);
    return qRgb(int(c & 0xff), int((c >> 8) & 0xff), int((c >> 16) & 0xff));
}

inline QColor colourOf(int windowsColour)
{
    return QColor::fromRgb(rgbOf(windowsColour));
}

// A colour chosen as 0xRRGGBB, as a register keeps it.
inline int windowsColourOf(quint32 rgb)
{
    return int(((rgb >> 16) & 0xff) | (rgb & 0xff00) | ((rgb & 0xff) << 16));
}

} // namespace kz::mgt
