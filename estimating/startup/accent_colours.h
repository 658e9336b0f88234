#pragma once
// The two accent colours of special rows in the minute and nomenclature grids,
// derived from the desktop's window-text colour so that they stay readable on
// any colour scheme. Colours are red + 256 x green + 65536 x blue.

#include <QtGlobal>

namespace kz {

extern qint32 GridAccentColour1;
extern qint32 GridAccentColour2;

struct AccentColours
{
    qint32 first;
    qint32 second;
};

// The accent colours for a window-text colour (black gives blue and brown).
AccentColours accentColoursFor(quint32 windowTextColour);

} // namespace kz
