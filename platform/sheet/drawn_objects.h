#pragma once
// Objects drawn over a sheet (lines, rectangles, check boxes, list boxes,
// charts), kept as data so the view can draw them. Positions are fractional
// cell coordinates: column 3.5 is the middle of column C.

#include <QRgb>
#include <QString>
#include <QStringList>

#include <optional>

namespace kz::sheet {

enum class DrawnObjectKind : quint8 { Line = 1, Rectangle, CheckBox, ListBox, Chart };

struct DrawnObject
{
    int id = 0;                      // given by the sheet, unique within it
    DrawnObjectKind kind = DrawnObjectKind::Line;
    double column1 = 1, row1 = 1;    // first point or top-left corner
    double column2 = 1, row2 = 1;    // second point or bottom-right corner
    QRgb color = 0xff000000;
    int lineStyle = 0;               // 0 solid, 1 dash, 2 dot
    QString text;                    // caption of a check box, title of a chart
    QStringList items;               // list box entries
    QString sourceRange;             // chart data or linked cell, as reference text ("C8", "'Calcul'!$C$8")
    int state = 0;                   // check box checked, list box selected item

    bool operator==(const DrawnObject &) const = default;
};

class Workbook;

// The cell a check box or a list box hands its state to: its linked cell, on
// the object's own sheet unless the reference names another.
struct LinkedCell
{
    int sheet = 0, row = 0, column = 0;
    bool operator==(const LinkedCell &) const = default;
};
std::optional<LinkedCell> linkedCellOf(const Workbook &book, int sheet, const DrawnObject &object);

// The control's state written into its linked cell: 1 for a ticked check
// box and 0 otherwise, the number of the chosen entry of a list (from 1).
// False when the object is no control or has no linked cell.
bool writeLinkedCell(Workbook &book, int sheet, const DrawnObject &object);

} // namespace kz::sheet
