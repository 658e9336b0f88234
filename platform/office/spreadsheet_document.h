#pragma once
// A spreadsheet as the exchange files hold it: sheets of cells with their
// values, formulas and styles, column widths, row heights, merged areas and
// defined names. The office layer reads every supported file into this model
// and writes it out again; it knows nothing of the suite's spreadsheet engine,
// which converts its workbooks to and from it.
//
// Rows and columns count from 1. Formulas are written in the A1 syntax of the
// Excel files, without "=" ("SUM(A1:B2)", "'Bill 2'!C7*2").

#include <QtGlobal>
#include <QString>
#include <map>
#include <set>
#include <vector>

namespace kz::office {

// A colour as 0xAARRGGBB, as Qt's QRgb.
using Argb = quint32;

enum class CellKind { Empty, Number, Text, Boolean, Error };

// Border lines, in the order of the suite's style codes.
enum class BorderLine : quint8 { None, Thin, Medium, Dashed, Dotted, Thick, Double, Hair };

struct BorderSide
{
    BorderLine line = BorderLine::None;
    Argb color = 0xff000000;
    bool operator==(const BorderSide &) const = default;
};

enum class HorizontalAlign : quint8 { General, Left, Center, Right, Fill, Justify, CenterAcross };
enum class VerticalAlign : quint8 { Top, Center, Bottom };

struct CellStyle
{
    QString numberFormat = QStringLiteral("General");
    HorizontalAlign horizontal = HorizontalAlign::General;
    VerticalAlign vertical = VerticalAlign::Bottom;
    bool wrapText = false;
    int rotation = 0;                // degrees, 90 up, -90 down; 255 letters stacked
    QString fontName;                // empty: the document's default font
    double fontSize = 0;             // points; 0: the default font's size
    bool bold = false, italic = false, underline = false, strikeOut = false;
    Argb fontColor = 0xff000000;
    int pattern = 0;                 // Excel's fill patterns: 0 none, 1 solid, 2 to 18 hatchings
    Argb patternForeground = 0xffffffff;
    Argb patternBackground = 0xffffffff;
    BorderSide left, right, top, bottom;
    bool locked = true;
    bool formulaHidden = false;
    bool operator==(const CellStyle &) const = default;
};

struct Cell
{
    int row = 1, column = 1;
    CellKind kind = CellKind::Empty;
    double number = 0;               // Number; Boolean: 0 or 1
    QString text;                    // Text; Error: its text ("#N/A")
    QString formula;                 // empty for a constant; else the value is its last result
    int style = 0;                   // index in SpreadsheetDocument::styles
    // A formula shared down a range is written once, for its first cell: the
    // cell its text is written for (0, 0: this cell itself).
    struct { int row = 0, column = 0; } sharedFrom;
};

struct CellRange
{
    int firstRow = 1, firstColumn = 1, lastRow = 1, lastColumn = 1;
    bool operator==(const CellRange &) const = default;
};

// How a sheet prints, kept in the file for the spreadsheet program.
struct PrintLayout
{
    QString header, footer;          // Excel's codes ("&LVazuziv&R&P/&N")
    double leftMargin = 0.75, rightMargin = 0.75, topMargin = 1.0, bottomMargin = 1.0;  // inches
    double headerMargin = 0.5, footerMargin = 0.5;
    bool landscape = false;
    int paper = 9;                   // 9 is A4
    int scale = 100;                 // percent, unless fitted
    bool fitToPages = false;
    int fitWidth = 1, fitHeight = 1; // pages across and down
    std::vector<CellRange> printAreas;  // the first is written
    int titleFirstRow = 0, titleLastRow = 0;  // rows repeated on each page; 0: none
    bool gridLines = false;
    bool blackAndWhite = false;      // colours print black
    bool screenGridLines = true;     // the grid drawn on screen
    bool centerHorizontally = false, centerVertically = false;
    bool zeroValues = true;          // false: cells holding 0 show empty
    std::vector<int> rowBreaks;      // a page starts at each of these rows
    std::vector<int> columnBreaks;   // and at each of these columns
    bool operator==(const PrintLayout &) const = default;
};

// A picture over a sheet: its corners as fractional cell positions (column
// 3.5 is the middle of column C), its image as PNG.
struct Picture
{
    double column1 = 1, row1 = 1, column2 = 1, row2 = 1;
    QByteArray png;
    bool operator==(const Picture &) const = default;
};

struct Sheet
{
    QString name;
    std::vector<Cell> cells;         // any order; at most one per position
    std::map<int, double> columnWidths;  // in characters of the default font
    std::map<int, double> rowHeights;    // in points
    std::map<int, int> columnStyles, rowStyles;  // styles of whole columns and rows
    std::set<int> hiddenRows, hiddenColumns;
    std::vector<CellRange> merged;
    bool isProtected = false;
    PrintLayout print;
    std::vector<Picture> pictures;
};

struct DefinedName
{
    QString name;
    QString definition;              // a formula without "=" ("'Bill'!$A$1:$B$4", "12.5")
};

// How the workbook computes circular references: over and over, up to
// maxIterations times or until no value changes by more than maxChange, or
// not at all (a circle is an error).
struct CalculationSettings
{
    bool iterate = false;
    int maxIterations = 100;
    double maxChange = 0.001;
};

struct SpreadsheetDocument
{
    std::vector<CellStyle> styles = {CellStyle()};   // style 0 is the default
    std::vector<Sheet> sheets;
    std::vector<DefinedName> names;
    QString defaultFontName = QStringLiteral("Arial");
    double defaultFontSize = 10;
    int activeSheet = 1;
    CalculationSettings calculation;
};

// Limits of what the suite's sheets hold; cells beyond them are refused on reading.
inline constexpr int kMaxRows = 65536;
inline constexpr int kMaxColumns = 256;

} // namespace kz::office
