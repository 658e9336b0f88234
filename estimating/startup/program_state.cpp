#include "program_state.h"

#include <QGuiApplication>
#include <QScreen>
#include <cmath>

namespace kz {

bool NoCommunication = false;
int AdminDisplay = 0;
int AdminAllow = 0;

int decodeAdminDisplay(long long stored)
{
    return stored == 1 || stored == 2 ? int(stored) : 0;
}

int decodeAdminAllow(long long stored)
{
    return stored == 1 ? 1 : 0;
}

namespace {
// Twips per pixel of the screen: 1440 twips an inch.
double twipsPerPixel(bool horizontal)
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    const double dpi = screen ? (horizontal ? screen->logicalDotsPerInchX() : screen->logicalDotsPerInchY()) : 96.0;
    return 1440.0 / (dpi > 0 ? dpi : 96.0);
}
} // namespace

void PixelsToTwips(long &x, long &y)
{
    x = long(std::nearbyint(x * twipsPerPixel(true)));
    y = long(std::nearbyint(y * twipsPerPixel(false)));
}

void TwipsToPixels(long &x, long &y)
{
    // nearbyint rounds halves to even in the default rounding mode.
    x = long(std::nearbyint(x / twipsPerPixel(true)));
    y = long(std::nearbyint(y / twipsPerPixel(false)));
}

} // namespace kz
