#pragma once
// The page header and footer of a report as the printer reads them: the
// alignment, the font and the text typed, in one code string; and the paper
// sizes the page set-up offers.

#include <QString>
#include <QStringList>

namespace kz::sheet {
struct CellFormat;
}

namespace kz::report {

// "&L", "&C" or "&R" after the alignment of `look`, its font in quotes, its
// size in points as two digits (4 to 24), "&B" "&I" "&U" "&S", then `text`
// trimmed. `defaultFont` names the font when the cell has none of its own;
// `pointSize` is the size when the cell has none.
QString headerFooterCode(const sheet::CellFormat &look, const QString &text, const QString &defaultFont,
                         int pointSize);

// The 41 paper texts of the page set-up, paper code n at position n - 1.
const QStringList &paperTexts();

// A header or footer margin in millimetres: 0 or less gives 10, above 50 gives 50.
int headerMarginMm(double value);

} // namespace kz::report
