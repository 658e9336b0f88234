#pragma once
// The user's eight text styles of the bill, one per task level: the font of
// the description column of every task row of that level. They belong to
// the user, not to the estimate, and are kept in section "Police" of the
// data folder's "KZV.INI" (keys "Police0" to "Police7"), so that every
// estimate offers them again.

#include "platform/sheet/page_setup.h"

#include <QRgb>
#include <QString>

#include <array>
#include <optional>
#include <utility>

namespace kz {

class EstimateContext;

// One level's style. The alignment is kept with the style and shown on its
// sample; applying it sets the font only.
struct LevelStyle
{
    QString fontName = QStringLiteral("Arial");
    double size = 8.25; // points
    bool bold = false, italic = false, underline = false;
    int alignment = 0;  // 0 left, 1 right, 2 centre
    QRgb colour = 0xff000000;

    bool operator==(const LevelStyle &) const = default;
};
using LevelStyles = std::array<LevelStyle, 8>;

// The settings file the styles live in.
QString levelStylesFile();
// The styles stored in `path`; a missing file, section, key or field leaves
// that part at its default.
LevelStyles readLevelStyles(const QString &path);
// One key per level; false when the file could not be written.
bool saveLevelStyles(const LevelStyles &styles, const QString &path);
// The text of one key: seven fields separated by ";".
QString levelStyleText(const LevelStyle &style);
LevelStyle levelStyleOfText(const QString &text);

// The level (1..8) of a task code: the number of its leading two-character
// pairs before the first "00"; the estimate's total line is level 1.
int levelOfTaskCode(const QString &code);

// The tree rows the bill's selection designates: whole rows of the bill,
// more than one, each end walked up to the first row of its task. Nothing
// when the selection does not designate rows (the caller asks about the
// whole bill).
std::optional<std::pair<int, int>> selectedTreeRows(EstimateContext &estimate, const sheet::Area &selection);

// Gives the description column of every task of tree rows `firstTreeRow`
// to `lastTreeRow` the style of its level, records the tasks so that a
// rebuild keeps the fonts, re-fits the rows unless the bill keeps manual
// heights and applies the line spacing again.
void applyLevelStyles(EstimateContext &estimate, const LevelStyles &styles, int firstTreeRow, int lastTreeRow);

} // namespace kz
