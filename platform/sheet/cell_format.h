#pragma once
// The format of a cell as the workbook keeps it: number format, alignment,
// font, fill, borders and protection. Cells share interned format records, so
// a formatted column of 50,000 rows holds one record, not 50,000 copies.

#include <QRgb>
#include <QString>

namespace kz::sheet {

// Horizontal alignment codes of the workbook interface.
enum class HorizontalAlignment : quint8 {
    General = 1, Left = 2, Center = 3, Right = 4, Fill = 5, Justify = 6, CenterAcrossSelection = 7,
};
enum class VerticalAlignment : quint8 { Top = 1, Center = 2, Bottom = 3 };

// Border line styles: 0 none, 1 thin, 2 medium, 3 dashed, 4 dotted, 5 thick,
// 6 double, 7 hair.
struct Border
{
    quint8 style = 0;
    QRgb color = 0xff000000;
    bool operator==(const Border &) const = default;
};

struct CellFormat
{
    QString numberFormat = QStringLiteral("General");
    HorizontalAlignment horizontal = HorizontalAlignment::General;
    VerticalAlignment vertical = VerticalAlignment::Bottom;
    bool wrapText = false;
    quint8 orientation = 0;          // 0 horizontal, 1 vertical letters, 2 up, 3 down

    QString fontName;                // empty: the workbook's default font
    int fontSize = 0;                // twentieths of a point; 0: the default font's size
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strikeOut = false;
    QRgb fontColor = 0xff000000;

    quint8 pattern = 0;              // 0 none, 1 solid, 2.. hatchings
    QRgb patternForeground = 0xffffffff;
    QRgb patternBackground = 0xffffffff;

    Border left, right, top, bottom;

    bool locked = true;
    bool hidden = false;             // the formula is not shown when the sheet is protected

    bool operator==(const CellFormat &) const = default;
};

struct FontSpec
{
    QString name = QStringLiteral("Arial");
    int size = 200;                  // twentieths of a point
    bool operator==(const FontSpec &) const = default;
};

} // namespace kz::sheet
