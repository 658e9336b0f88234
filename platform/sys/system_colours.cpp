#include "system_colours.h"

#include <QColor>
#include <QGuiApplication>
#include <QPalette>

namespace kz::sys {

namespace {

struct ElementColour
{
    QPalette::ColorGroup group;
    QPalette::ColorRole role;
    QRgb classic; // the colour without a desktop palette
};

// Indexed by the Windows element number.
constexpr ElementColour kElements[] = {
    {QPalette::Active, QPalette::Button, qRgb(212, 208, 200)},         // 0 scroll bar
    {QPalette::Active, QPalette::Dark, qRgb(58, 110, 165)},            // 1 desktop
    {QPalette::Active, QPalette::Highlight, qRgb(10, 36, 106)},        // 2 active caption
    {QPalette::Inactive, QPalette::Dark, qRgb(128, 128, 128)},         // 3 inactive caption
    {QPalette::Active, QPalette::Window, qRgb(212, 208, 200)},         // 4 menu
    {QPalette::Active, QPalette::Base, qRgb(255, 255, 255)},           // 5 window
    {QPalette::Active, QPalette::Shadow, qRgb(0, 0, 0)},               // 6 window frame
    {QPalette::Active, QPalette::WindowText, qRgb(0, 0, 0)},           // 7 menu text
    {QPalette::Active, QPalette::Text, qRgb(0, 0, 0)},                 // 8 window text
    {QPalette::Active, QPalette::HighlightedText, qRgb(255, 255, 255)}, // 9 caption text
    {QPalette::Active, QPalette::Window, qRgb(212, 208, 200)},         // 10 active border
    {QPalette::Inactive, QPalette::Window, qRgb(212, 208, 200)},       // 11 inactive border
    {QPalette::Active, QPalette::Dark, qRgb(128, 128, 128)},           // 12 application workspace
    {QPalette::Active, QPalette::Highlight, qRgb(10, 36, 106)},        // 13 highlight
    {QPalette::Active, QPalette::HighlightedText, qRgb(255, 255, 255)}, // 14 highlighted text
    {QPalette::Active, QPalette::Button, qRgb(212, 208, 200)},         // 15 button face
    {QPalette::Active, QPalette::Dark, qRgb(128, 128, 128)},           // 16 button shadow
    {QPalette::Disabled, QPalette::Text, qRgb(128, 128, 128)},         // 17 grey text
    {QPalette::Active, QPalette::ButtonText, qRgb(0, 0, 0)},           // 18 button text
    {QPalette::Inactive, QPalette::Midlight, qRgb(212, 208, 200)},     // 19 inactive caption text
    {QPalette::Active, QPalette::Light, qRgb(255, 255, 255)},          // 20 button highlight
    {QPalette::Active, QPalette::Shadow, qRgb(64, 64, 64)},            // 21 dark 3-D shadow
    {QPalette::Active, QPalette::Midlight, qRgb(212, 208, 200)},       // 22 3-D light
    {QPalette::Active, QPalette::ToolTipText, qRgb(0, 0, 0)},          // 23 tooltip text
    {QPalette::Active, QPalette::ToolTipBase, qRgb(255, 255, 225)},    // 24 tooltip background
};

quint32 windowsColour(QRgb rgb)
{
    return quint32(qRed(rgb)) | quint32(qGreen(rgb)) << 8 | quint32(qBlue(rgb)) << 16;
}

} // namespace

quint32 systemColour(int index)
{
    if (index < 0 || index >= int(std::size(kElements)))
        return 0;
    const ElementColour &element = kElements[index];
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return windowsColour(element.classic);
    return windowsColour(QGuiApplication::palette().color(element.group, element.role).rgb());
}

} // namespace kz::sys
