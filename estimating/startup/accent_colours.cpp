#include "accent_colours.h"

#include <QString>
#include <cstdlib>

namespace kz {

qint32 GridAccentColour1 = 0xFF0000;
qint32 GridAccentColour2 = 16512;

namespace {

int hexValue(const QString &digits)
{
    bool ok = false;
    const int value = digits.toInt(&ok, 16);
    return ok ? value : 0;
}

// One component written in hexadecimal: 0 to 9 with a leading zero, a single
// letter without one, two digits from 16 on. The short letters make the joined
// number another colour than the three components suggest; the colours users
// know come from exactly this rule.
QString componentText(int value)
{
    if (value < 10)
        return QLatin1Char('0') + QString::number(value);
    return QString::number(value, 16).toUpper();
}

int steppedComponent(int value, int threshold, int reference, int step, int overflow)
{
    if (value > threshold)
        return std::abs(reference - value);
    return value + step > 255 ? overflow : value + step;
}

qint32 joined(int c1, int c2, int c3)
{
    const int high = (c1 > 127) + (c2 > 127) + (c3 > 127);
    if (high > 1) {
        c1 = std::abs(c1 - 100);
        c2 = std::abs(c2 - 100);
        c3 = std::abs(c3 - 100);
    }
    return hexValue(componentText(c1) + componentText(c2) + componentText(c3));
}

} // namespace

AccentColours accentColoursFor(quint32 windowTextColour)
{
    const QString digits = QString::number(windowTextColour, 16).toUpper();
    if (digits == QLatin1String("0"))
        return {0xFF0000, 16512};
    const int b = hexValue(digits.mid(0, 2));
    const int g = hexValue(digits.mid(2, 2));
    const int r = hexValue(digits.mid(4, 2));
    const qint32 first = joined(steppedComponent(b, 199, 255, 55, 147), steppedComponent(g, 154, 155, 100, 96),
                                steppedComponent(r, 74, 75, 150, 174));
    // The third component of the second colour tests 199 but reflects around 55.
    const int c3 = r > 199 ? std::abs(55 - r) : (r + 55 > 255 ? 147 : r + 55);
    const qint32 second = joined(steppedComponent(b, 74, 75, 150, 174), steppedComponent(g, 122, 123, 99, 51), c3);
    return {first, second};
}

} // namespace kz
