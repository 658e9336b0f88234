// Reading .xlsx and .ods through liborcus. Orcus parses the package and calls
// the import interfaces below as it meets sheets, cells, styles and names; they
// collect into a SpreadsheetDocument, which the caller receives only when the
// whole file was read. Cells keep the raw index of their cell format until the
// end, since a file may list its styles after its sheets.

#include "orcus_import.h"

#include "ods_number_formats.h"
#include "xml_scan.h"
#include "zip_package.h"

#include <orcus/orcus_ods.hpp>
#include <orcus/orcus_xlsx.hpp>
#include <orcus/spreadsheet/import_interface.hpp>

#include <QDate>
#include <QHash>
#include <QRegularExpression>
#include <QXmlStreamReader>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <optional>
#include <set>
#include <stdexcept>

namespace kz::office {

// A text of an Excel file, whose characters XML cannot hold are written
// "_x000B_" (and a "_x" of the text itself "_x005F_x"): the characters again.
QString withoutExcelEscapes(const QString &text)
{
    if (!text.contains(QLatin1String("_x")))
        return text;
    static const QRegularExpression escape(QStringLiteral("_x([0-9A-Fa-f]{4})_"));
    QString plain;
    qsizetype at = 0;
    for (auto it = escape.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        plain += QStringView(text).mid(at, m.capturedStart() - at);
        plain += QChar(char16_t(m.captured(1).toUShort(nullptr, 16)));
        at = m.capturedEnd();
    }
    return plain += QStringView(text).mid(at);
}

namespace {

namespace ss = orcus::spreadsheet;
namespace iface = orcus::spreadsheet::iface;

QString qtext(std::string_view s)
{
    return QString::fromUtf8(s.data(), qsizetype(s.size()));
}

Argb rgb(ss::color_elem_t alpha, ss::color_elem_t red, ss::color_elem_t green, ss::color_elem_t blue)
{
    return Argb(alpha ? alpha : 255) << 24 | Argb(red) << 16 | Argb(green) << 8 | Argb(blue);
}

// Thrown out of the interfaces to stop the reading at once.
struct Refused : std::runtime_error
{
    FileError error;
    Refused(FileError e, const QString &detail) : std::runtime_error(detail.toStdString()), error(e) {}
};

void checkPosition(ss::row_t row, ss::col_t col)
{
    if (row < 0 || col < 0 || row >= kMaxRows || col >= kMaxColumns)
        throw Refused(FileError::TooLarge, QStringLiteral("a cell at row %1, column %2").arg(row + 1).arg(col + 1));
}

// Excel's built-in number formats that a file names by number only.
QString builtinNumberFormat(size_t id)
{
    static const QHash<int, QString> formats = {
        {0, QStringLiteral("General")}, {1, QStringLiteral("0")}, {2, QStringLiteral("0.00")},
        {3, QStringLiteral("#,##0")}, {4, QStringLiteral("#,##0.00")}, {9, QStringLiteral("0%")},
        {10, QStringLiteral("0.00%")}, {11, QStringLiteral("0.00E+00")}, {12, QStringLiteral("# ?/?")},
        {13, QStringLiteral("# ?""?/?""?")}, {14, QStringLiteral("dd/mm/yyyy")}, {15, QStringLiteral("d-mmm-yy")},
        {16, QStringLiteral("d-mmm")}, {17, QStringLiteral("mmm-yy")}, {18, QStringLiteral("h:mm AM/PM")},
        {19, QStringLiteral("h:mm:ss AM/PM")}, {20, QStringLiteral("h:mm")}, {21, QStringLiteral("h:mm:ss")},
        {22, QStringLiteral("dd/mm/yyyy h:mm")}, {37, QStringLiteral("#,##0 ;(#,##0)")},
        {38, QStringLiteral("#,##0 ;[Red](#,##0)")}, {39, QStringLiteral("#,##0.00;(#,##0.00)")},
        {40, QStringLiteral("#,##0.00;[Red](#,##0.00)")}, {45, QStringLiteral("mm:ss")},
        {46, QStringLiteral("[h]:mm:ss")}, {47, QStringLiteral("mm:ss.0")}, {48, QStringLiteral("##0.0E+0")},
        {49, QStringLiteral("@")},
    };
    return formats.value(int(id), QStringLiteral("General"));
}

// Orcus's fill patterns in Excel's numbering.
int excelPattern(ss::fill_pattern_t pattern)
{
    using P = ss::fill_pattern_t;
    switch (pattern) {
    case P::none: return 0;
    case P::solid: return 1;
    case P::medium_gray: return 2;
    case P::dark_gray: return 3;
    case P::light_gray: return 4;
    case P::dark_horizontal: return 5;
    case P::dark_vertical: return 6;
    case P::dark_down: return 7;
    case P::dark_up: return 8;
    case P::dark_grid: return 9;
    case P::dark_trellis: return 10;
    case P::light_horizontal: return 11;
    case P::light_vertical: return 12;
    case P::light_down: return 13;
    case P::light_up: return 14;
    case P::light_grid: return 15;
    case P::light_trellis: return 16;
    case P::gray_125: return 17;
    case P::gray_0625: return 18;
    }
    return 0;
}

BorderLine borderLine(ss::border_style_t style)
{
    using S = ss::border_style_t;
    switch (style) {
    case S::thin: case S::double_thin: return BorderLine::Thin;
    case S::medium: case S::medium_dash_dot: case S::medium_dash_dot_dot: case S::slant_dash_dot:
        return BorderLine::Medium;
    case S::dashed: case S::medium_dashed: case S::dash_dot: case S::dash_dot_dot: case S::fine_dashed:
        return BorderLine::Dashed;
    case S::dotted: return BorderLine::Dotted;
    case S::thick: return BorderLine::Thick;
    case S::double_border: return BorderLine::Double;
    case S::hair: return BorderLine::Hair;
    case S::solid: return BorderLine::Thin;
    case S::none: case S::unknown: break;
    }
    return BorderLine::None;
}

double toPoints(double value, orcus::length_unit_t unit)
{
    using U = orcus::length_unit_t;
    switch (unit) {
    case U::point: return value;
    case U::twip: return value / 20;
    case U::inch: return value * 72;
    case U::centimeter: return value * 72 / 2.54;
    case U::millimeter: return value * 72 / 25.4;
    case U::pixel: return value * 0.75;
    case U::xlsx_column_digit: return value * 5.25;
    case U::unknown: break;
    }
    return value;
}

// A column's width in characters of the default font (seven pixels, 5.25 points).
// An .xlsx width counts five pixels of padding besides the digits.
double toCharacters(double value, orcus::length_unit_t unit)
{
    if (unit == orcus::length_unit_t::xlsx_column_digit)
        return value > 1 ? std::round((value * 7 - 5) * 100) / 700 : value;
    return toPoints(value, unit) / 5.25;
}

class SharedStrings : public iface::import_shared_strings
{
public:
    std::vector<QString> strings;
    bool excelEscapes = false;   // the texts of an .xlsx hold "_x000B_"

    size_t append(std::string_view s) override
    {
        strings.push_back(text(qtext(s)));
        return strings.size() - 1;
    }
    size_t add(std::string_view s) override
    {
        const QString text = this->text(qtext(s));
        const auto found = m_index.constFind(text);
        if (found != m_index.constEnd())
            return *found;
        m_index.insert(text, strings.size());
        return append(s);
    }
    void set_segment_font(size_t) override {}
    void set_segment_bold(bool) override {}
    void set_segment_italic(bool) override {}
    void set_segment_font_name(std::string_view) override {}
    void set_segment_font_size(double) override {}
    void set_segment_font_color(ss::color_elem_t, ss::color_elem_t, ss::color_elem_t, ss::color_elem_t) override {}
    void append_segment(std::string_view s) override { m_segments += qtext(s); }
    size_t commit_segments() override
    {
        strings.push_back(text(m_segments));
        m_segments.clear();
        return strings.size() - 1;
    }
    // The text of a cell of `count` paragraphs, the last committed as `last`:
    // one text of several lines.
    QString paragraphs(size_t last, int count) const
    {
        QString text = strings[last];
        for (size_t i = last; count > 1 && i > 0; --count)
            text.prepend(strings[--i] + QLatin1Char('\n'));
        return text;
    }

private:
    QString text(const QString &read) const { return excelEscapes ? withoutExcelEscapes(read) : read; }

    QHash<QString, size_t> m_index;
    QString m_segments;
};

struct FontRecord
{
    QString name;
    double size = 0;
    bool bold = false, italic = false, underline = false, strikeOut = false;
    Argb color = 0xff000000;
};

struct FillRecord
{
    int pattern = 0;
    Argb foreground = 0xffffffff, background = 0xffffffff;
};

struct ProtectionRecord
{
    bool locked = true, formulaHidden = false;
};

struct XfRecord
{
    size_t font = 0, fill = 0, border = 0, protection = 0, numberFormat = 0;
    bool hasProtection = false;
    bool wrapText = false;          // from the package itself (orcus passes neither)
    int rotation = 0;
    HorizontalAlign horizontal = HorizontalAlign::General;
    VerticalAlign vertical = VerticalAlign::Bottom;
};

// Directions of a border record, in the order left, right, top, bottom.
using BorderRecord = std::array<BorderSide, 4>;

class Styles : public iface::import_styles
{
public:
    std::vector<FontRecord> fonts;
    std::vector<FillRecord> fills;
    std::vector<BorderRecord> borders;
    std::vector<ProtectionRecord> protections;
    QHash<size_t, QString> numberFormats;
    std::vector<XfRecord> cellXfs;

    CellStyle style(size_t xfIndex) const
    {
        CellStyle s;
        if (xfIndex >= cellXfs.size())
            return s;
        const XfRecord &xf = cellXfs[xfIndex];
        s.numberFormat = numberFormats.value(xf.numberFormat, builtinNumberFormat(xf.numberFormat));
        s.horizontal = xf.horizontal;
        s.vertical = xf.vertical;
        s.wrapText = xf.wrapText;
        s.rotation = xf.rotation;
        if (xf.font < fonts.size()) {
            const FontRecord &f = fonts[xf.font];
            s.fontName = f.name;
            s.fontSize = f.size;
            s.bold = f.bold;
            s.italic = f.italic;
            s.underline = f.underline;
            s.strikeOut = f.strikeOut;
            s.fontColor = f.color;
        }
        if (xf.fill < fills.size()) {
            s.pattern = fills[xf.fill].pattern;
            s.patternForeground = fills[xf.fill].foreground;
            s.patternBackground = fills[xf.fill].background;
        }
        if (xf.border < borders.size()) {
            s.left = borders[xf.border][0];
            s.right = borders[xf.border][1];
            s.top = borders[xf.border][2];
            s.bottom = borders[xf.border][3];
        }
        if (xf.hasProtection && xf.protection < protections.size()) {
            s.locked = protections[xf.protection].locked;
            s.formulaHidden = protections[xf.protection].formulaHidden;
        }
        return s;
    }

    // Fonts
    void set_font_count(size_t) override {}
    void set_font_bold(bool b) override { m_font.bold = b; }
    void set_font_italic(bool b) override { m_font.italic = b; }
    void set_font_name(std::string_view s) override { m_font.name = qtext(s); }
    void set_font_size(double point) override { m_font.size = point; }
    void set_font_underline(ss::underline_t e) override { m_font.underline = e != ss::underline_t::none; }
    void set_font_underline_width(ss::underline_width_t) override {}
    void set_font_underline_mode(ss::underline_mode_t) override {}
    void set_font_underline_type(ss::underline_type_t e) override
    {
        m_font.underline = e != ss::underline_type_t::none;
    }
    void set_font_underline_color(ss::color_elem_t, ss::color_elem_t, ss::color_elem_t, ss::color_elem_t) override {}
    void set_font_color(ss::color_elem_t a, ss::color_elem_t r, ss::color_elem_t g, ss::color_elem_t b) override
    {
        m_font.color = rgb(a, r, g, b);
    }
    void set_strikethrough_style(ss::strikethrough_style_t s) override
    {
        m_font.strikeOut = s != ss::strikethrough_style_t::none;
    }
    void set_strikethrough_type(ss::strikethrough_type_t s) override
    {
        m_font.strikeOut = s != ss::strikethrough_type_t::none && s != ss::strikethrough_type_t::unknown;
    }
    void set_strikethrough_width(ss::strikethrough_width_t) override {}
    void set_strikethrough_text(ss::strikethrough_text_t) override {}
    size_t commit_font() override { return commit(fonts, m_font); }

    // Fills
    void set_fill_count(size_t) override {}
    void set_fill_pattern_type(ss::fill_pattern_t fp) override { m_fill.pattern = excelPattern(fp); }
    void set_fill_fg_color(ss::color_elem_t a, ss::color_elem_t r, ss::color_elem_t g, ss::color_elem_t b) override
    {
        m_fill.foreground = rgb(a, r, g, b);
    }
    void set_fill_bg_color(ss::color_elem_t a, ss::color_elem_t r, ss::color_elem_t g, ss::color_elem_t b) override
    {
        m_fill.background = rgb(a, r, g, b);
    }
    size_t commit_fill() override { return commit(fills, m_fill); }

    // Borders
    void set_border_count(size_t) override {}
    void set_border_style(ss::border_direction_t dir, ss::border_style_t style) override
    {
        if (BorderSide *side = borderSide(dir))
            side->line = borderLine(style);
    }
    void set_border_color(ss::border_direction_t dir, ss::color_elem_t a, ss::color_elem_t r, ss::color_elem_t g,
                          ss::color_elem_t b) override
    {
        if (BorderSide *side = borderSide(dir))
            side->color = rgb(a, r, g, b);
    }
    void set_border_width(ss::border_direction_t, double, orcus::length_unit_t) override {}
    size_t commit_border() override { return commit(borders, m_border); }

    // Protection
    // Excel's "hidden" protection hides the formula.
    void set_cell_hidden(bool b) override { m_protection.formulaHidden = b; }
    void set_cell_locked(bool b) override { m_protection.locked = b; }
    void set_cell_print_content(bool) override {}
    void set_cell_formula_hidden(bool b) override { m_protection.formulaHidden = b; }
    size_t commit_cell_protection() override { return commit(protections, m_protection); }

    // Number formats: an .xlsx file names each by its number, an .ods file
    // does not; those get numbers of their own, clear of Excel's.
    void set_number_format_count(size_t) override {}
    void set_number_format_identifier(size_t id) override
    {
        m_numberFormatId = id;
        m_hasNumberFormatId = true;
    }
    void set_number_format_code(std::string_view s) override { m_numberFormatCode = qtext(s); }
    size_t commit_number_format() override
    {
        const size_t id = m_hasNumberFormatId ? m_numberFormatId : 100000 + size_t(numberFormats.size());
        numberFormats.insert(id, m_numberFormatCode);
        m_hasNumberFormatId = false;
        m_numberFormatCode.clear();
        return id;
    }

    // Cell formats
    void set_cell_xf_count(size_t) override {}
    void set_cell_style_xf_count(size_t) override {}
    void set_dxf_count(size_t) override {}
    void set_xf_font(size_t index) override { m_xf.font = index; }
    void set_xf_fill(size_t index) override { m_xf.fill = index; }
    void set_xf_border(size_t index) override { m_xf.border = index; }
    void set_xf_protection(size_t index) override
    {
        m_xf.protection = index;
        m_xf.hasProtection = true;
    }
    void set_xf_number_format(size_t index) override { m_xf.numberFormat = index; }
    void set_xf_style_xf(size_t) override {}
    void set_xf_apply_alignment(bool) override {}
    void set_xf_horizontal_alignment(ss::hor_alignment_t align) override
    {
        using A = ss::hor_alignment_t;
        switch (align) {
        case A::left: m_xf.horizontal = HorizontalAlign::Left; break;
        case A::center: m_xf.horizontal = HorizontalAlign::Center; break;
        case A::right: m_xf.horizontal = HorizontalAlign::Right; break;
        case A::justified: case A::distributed: m_xf.horizontal = HorizontalAlign::Justify; break;
        case A::filled: m_xf.horizontal = HorizontalAlign::Fill; break;
        case A::unknown: m_xf.horizontal = HorizontalAlign::General; break;
        }
    }
    void set_xf_vertical_alignment(ss::ver_alignment_t align) override
    {
        using A = ss::ver_alignment_t;
        switch (align) {
        case A::top: m_xf.vertical = VerticalAlign::Top; break;
        case A::middle: case A::justified: case A::distributed: m_xf.vertical = VerticalAlign::Center; break;
        case A::bottom: case A::unknown: m_xf.vertical = VerticalAlign::Bottom; break;
        }
    }
    size_t commit_cell_xf() override { return commit(cellXfs, m_xf); }
    size_t commit_cell_style_xf() override { return commit(m_styleXfs, m_xf); }
    size_t commit_dxf() override { return commit(m_dxfs, m_xf); }

    // Named cell styles: not kept.
    void set_cell_style_count(size_t) override {}
    void set_cell_style_name(std::string_view) override {}
    void set_cell_style_xf(size_t) override {}
    void set_cell_style_builtin(size_t) override {}
    void set_cell_style_parent_name(std::string_view) override {}
    size_t commit_cell_style() override { return 0; }

private:
    template <typename T>
    static size_t commit(std::vector<T> &records, T &current)
    {
        records.push_back(current);
        current = T();
        return records.size() - 1;
    }

    BorderSide *borderSide(ss::border_direction_t dir)
    {
        using D = ss::border_direction_t;
        switch (dir) {
        case D::left: return &m_border[0];
        case D::right: return &m_border[1];
        case D::top: return &m_border[2];
        case D::bottom: return &m_border[3];
        default: return nullptr;
        }
    }

    FontRecord m_font;
    FillRecord m_fill;
    BorderRecord m_border;
    ProtectionRecord m_protection;
    XfRecord m_xf;
    std::vector<XfRecord> m_styleXfs, m_dxfs;
    size_t m_numberFormatId = 0;
    bool m_hasNumberFormatId = false;
    QString m_numberFormatCode;
};

// What a cell holds until the styles are known.
struct RawCell
{
    Cell cell;
    size_t xf = 0;
    int sharedFormula = -1;         // a follower of a shared formula: its index
};

struct RawSheet
{
    Sheet sheet;
    // Of an .ods sheet, the cells (row, column from 0) of several paragraphs
    // and how many: orcus commits each paragraph as a string of its own and
    // gives the cell the last.
    std::map<std::pair<int, int>, int> paragraphCounts;
    std::map<std::pair<int, int>, RawCell> cells;
    // Shared formulas by index: the master's text and position.
    std::map<int, Cell> sharedMasters;
};

class SheetProperties : public iface::import_sheet_properties
{
public:
    explicit SheetProperties(Sheet &sheet) : m_sheet(sheet) {}
    void set_column_width(ss::col_t col, double width, orcus::length_unit_t unit) override
    {
        // A hidden column's width of 0 says nothing of the width it shows
        // again with; a width that is no number (a damaged file) is not one.
        if (col >= 0 && col < kMaxColumns && width > 0 && std::isfinite(width))
            m_sheet.columnWidths[col + 1] = toCharacters(width, unit);
    }
    void set_column_hidden(ss::col_t col, bool hidden) override
    {
        if (hidden && col >= 0 && col < kMaxColumns)
            m_sheet.hiddenColumns.insert(col + 1);
    }
    void set_row_height(ss::row_t row, double height, orcus::length_unit_t unit) override
    {
        // A height that is no number (a damaged file) leaves the row's own.
        if (row >= 0 && row < kMaxRows && height >= 0 && std::isfinite(height))
            m_sheet.rowHeights[row + 1] = toPoints(height, unit);
    }
    void set_row_hidden(ss::row_t row, bool hidden) override
    {
        if (hidden && row >= 0 && row < kMaxRows)
            m_sheet.hiddenRows.insert(row + 1);
    }
    void set_merge_cell_range(const ss::range_t &range) override
    {
        checkPosition(range.last.row, range.last.column);
        checkPosition(range.first.row, range.first.column);
        m_sheet.merged.push_back(
            {range.first.row + 1, range.first.column + 1, range.last.row + 1, range.last.column + 1});
    }

private:
    Sheet &m_sheet;
};

class FormulaImport : public iface::import_formula
{
public:
    explicit FormulaImport(RawSheet &sheet) : m_sheet(sheet) {}
    void set_position(ss::row_t row, ss::col_t col) override
    {
        checkPosition(row, col);
        m_row = row;
        m_column = col;
    }
    void set_formula(ss::formula_grammar_t grammar, std::string_view formula) override
    {
        m_text = qtext(formula);
        m_grammar = grammar;
    }
    void set_shared_formula_index(size_t index) override { m_shared = int(index); }
    void set_result_string(std::string_view value) override
    {
        m_result.kind = CellKind::Text;
        m_result.text = qtext(value);
        if (m_grammar == ss::formula_grammar_t::xlsx)
            m_result.text = withoutExcelEscapes(m_result.text);
        if (m_result.text.startsWith(QLatin1Char('#')) && m_result.text.size() <= 7
            && (m_result.text.endsWith(QLatin1Char('!')) || m_result.text.endsWith(QLatin1Char('?'))
                || m_result.text == QLatin1String("#N/A")))
            m_result.kind = CellKind::Error;
    }
    void set_result_value(double value) override
    {
        m_result.kind = CellKind::Number;
        m_result.number = value;
    }
    void set_result_bool(bool value) override
    {
        m_result.kind = CellKind::Boolean;
        m_result.number = value ? 1 : 0;
    }
    void set_result_empty() override { m_result.kind = CellKind::Empty; }
    void commit() override;

private:
    RawSheet &m_sheet;
    int m_row = 0, m_column = 0;
    QString m_text;
    ss::formula_grammar_t m_grammar = ss::formula_grammar_t::xlsx;
    int m_shared = -1;
    Cell m_result;
};

class SheetImport : public iface::import_sheet
{
public:
    SheetImport(RawSheet &sheet, SharedStrings &strings)
        : m_sheet(sheet), m_strings(strings), m_properties(sheet.sheet), m_formula(sheet)
    {
    }

    iface::import_sheet_properties *get_sheet_properties() override { return &m_properties; }
    iface::import_formula *get_formula() override { return &m_formula; }

    void set_auto(ss::row_t row, ss::col_t col, std::string_view s) override
    {
        Cell &c = cell(row, col);
        bool isNumber = false;
        const double number = qtext(s).toDouble(&isNumber);
        if (isNumber) {
            c.kind = CellKind::Number;
            c.number = number;
        } else {
            c.kind = CellKind::Text;
            c.text = qtext(s);
        }
    }
    void set_string(ss::row_t row, ss::col_t col, ss::string_id_t sindex) override
    {
        if (sindex >= m_strings.strings.size())
            throw Refused(FileError::Damaged, QStringLiteral("a shared string out of the table"));
        Cell &c = cell(row, col);
        const auto several = m_sheet.paragraphCounts.find({int(row), int(col)});
        c.text = several == m_sheet.paragraphCounts.end() ? m_strings.strings[sindex]
                                                           : m_strings.paragraphs(sindex, several->second);
        c.kind = CellKind::Text;
    }
    void set_value(ss::row_t row, ss::col_t col, double value) override
    {
        Cell &c = cell(row, col);
        c.kind = CellKind::Number;
        c.number = value;
    }
    void set_bool(ss::row_t row, ss::col_t col, bool value) override
    {
        Cell &c = cell(row, col);
        c.kind = CellKind::Boolean;
        c.number = value ? 1 : 0;
    }
    void set_date_time(ss::row_t row, ss::col_t col, int year, int month, int day, int hour, int minute,
                       double second) override
    {
        Cell &c = cell(row, col);
        c.kind = CellKind::Number;
        const QDate date(year, month, day);
        c.number = double(QDate(1899, 12, 30).daysTo(date.isValid() ? date : QDate(1899, 12, 30)))
            + (hour * 3600 + minute * 60 + second) / 86400.0;
    }
    void set_format(ss::row_t row, ss::col_t col, size_t xf_index) override
    {
        checkPosition(row, col);
        m_sheet.cells[{row + 1, col + 1}].xf = xf_index;
        m_sheet.cells[{row + 1, col + 1}].cell.row = row + 1;
        m_sheet.cells[{row + 1, col + 1}].cell.column = col + 1;
    }
    void set_format(ss::row_t row_start, ss::col_t col_start, ss::row_t row_end, ss::col_t col_end,
                    size_t xf_index) override
    {
        // A whole row or column formatted: kept as the row's or column's style.
        row_end = std::min(row_end, ss::row_t(kMaxRows - 1));
        col_end = std::min(col_end, ss::col_t(kMaxColumns - 1));
        if (row_start == 0 && row_end == kMaxRows - 1) {
            for (ss::col_t c = col_start; c <= col_end; ++c)
                m_columnXfs[c + 1] = xf_index;
            return;
        }
        if (col_start == 0 && col_end == kMaxColumns - 1) {
            for (ss::row_t r = row_start; r <= row_end; ++r)
                m_rowXfs[r + 1] = xf_index;
            return;
        }
        if (qint64(row_end - row_start + 1) * (col_end - col_start + 1) > 1000000)
            throw Refused(FileError::TooLarge, QStringLiteral("a formatted area of too many cells"));
        for (ss::row_t r = row_start; r <= row_end; ++r)
            for (ss::col_t c = col_start; c <= col_end; ++c)
                set_format(r, c, xf_index);
    }
    void fill_down_cells(ss::row_t src_row, ss::col_t src_col, ss::row_t range_size) override
    {
        const RawCell source = m_sheet.cells[{src_row + 1, src_col + 1}];
        for (ss::row_t r = 1; r <= range_size; ++r) {
            checkPosition(src_row + r, src_col);
            RawCell &target = m_sheet.cells[{src_row + r + 1, src_col + 1}];
            target = source;
            target.cell.row = src_row + r + 1;
        }
    }
    ss::range_size_t get_sheet_size() const override { return {1048576, 16384}; }

    std::map<int, size_t> m_rowXfs, m_columnXfs;

private:
    Cell &cell(ss::row_t row, ss::col_t col)
    {
        checkPosition(row, col);
        RawCell &raw = m_sheet.cells[{row + 1, col + 1}];
        raw.cell.row = row + 1;
        raw.cell.column = col + 1;
        return raw.cell;
    }

    RawSheet &m_sheet;
    SharedStrings &m_strings;
    SheetProperties m_properties;
    FormulaImport m_formula;
};

// An .ods formula ("of:=SUM([.A1:.B2];['Sheet 2'.$C$3])") in the A1 syntax of
// the Excel files ("SUM(A1:B2,'Sheet 2'!$C$3)"). Array constants separate
// their rows with "|" ({1;2|3;4} is {1,2;3,4}); the functions Excel added are
// named "COM.MICROSOFT.AGGREGATE"; "!" intersects two references ([.A1:.A3]![.A2:.A4]
// is A1:A3 A2:A4) and "~" joins them (([.A1]~[.A3]) is (A1,A3)).
QString formulaFromOpenDocument(QString text)
{
    if (text.startsWith(QLatin1String("of:")))
        text = text.mid(3);
    if (text.startsWith(QLatin1Char('=')))
        text = text.mid(1);
    static const QLatin1String kMicrosoftPrefix("COM.MICROSOFT.");
    QString out;
    bool inString = false, inArray = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == QLatin1Char('"')) {
            inString = !inString;
            out += c;
        } else if (inString) {
            out += c;
        } else if (c == QLatin1Char(';')) {
            out += QLatin1Char(',');
        } else if (c == QLatin1Char('{') || c == QLatin1Char('}')) {
            inArray = c == QLatin1Char('{');
            out += c;
        } else if (c == QLatin1Char('|') && inArray) {
            out += QLatin1Char(';');
        } else if (c == QLatin1Char('#')) {
            // An error constant keeps its "!" ("#DIV/0!").
            qsizetype end = i + 1;
            while (end < text.size() && (text[end].isLetterOrNumber() || text[end] == QLatin1Char('/')))
                ++end;
            if (end < text.size() && (text[end] == QLatin1Char('!') || text[end] == QLatin1Char('?')))
                ++end;
            out += text.mid(i, end - i);
            i = end - 1;
        } else if (c == QLatin1Char('!')) {
            out += QLatin1Char(' ');   // the intersection of two references
        } else if (c == QLatin1Char('~')) {
            out += QLatin1Char(',');   // their union
        } else if (QStringView(text).mid(i).startsWith(kMicrosoftPrefix, Qt::CaseInsensitive)
                   && (i == 0 || !(text[i - 1].isLetterOrNumber() || text[i - 1] == QLatin1Char('.')))) {
            i += kMicrosoftPrefix.size() - 1;
        } else if (c == QLatin1Char('[')) {
            const qsizetype end = text.indexOf(QLatin1Char(']'), i);
            if (end < 0)
                return QString();
            QString reference = text.mid(i + 1, end - i - 1);
            i = end;
            // Each part is "sheet.cell" or ".cell"; a sheet may be quoted.
            QStringList parts;
            for (const QString &part : reference.split(QLatin1Char(':'))) {
                const qsizetype dot = part.lastIndexOf(QLatin1Char('.'));
                QString sheet = dot > 0 ? part.left(dot) : QString();
                if (sheet.startsWith(QLatin1Char('$')))
                    sheet = sheet.mid(1);
                const QString cell = part.mid(dot + 1);
                parts.append(sheet.isEmpty() ? cell : sheet + QLatin1Char('!') + cell);
            }
            // A range of one sheet names it once, before its first corner.
            if (parts.size() == 2 && parts[1].contains(QLatin1Char('!')) && parts[0].contains(QLatin1Char('!'))
                && parts[0].section(QLatin1Char('!'), 0, 0) == parts[1].section(QLatin1Char('!'), 0, 0))
                parts[1] = parts[1].section(QLatin1Char('!'), 1);
            out += parts.join(QLatin1Char(':'));
        } else {
            out += c;
        }
    }
    return out;
}

void FormulaImport::commit()
{
    RawCell &raw = m_sheet.cells[{m_row + 1, m_column + 1}];
    Cell &c = raw.cell;
    c.row = m_row + 1;
    c.column = m_column + 1;
    c.kind = m_result.kind;
    c.number = m_result.number;
    c.text = m_result.text;
    if (!m_text.isEmpty()) {
        c.formula = m_grammar == ss::formula_grammar_t::ods ? formulaFromOpenDocument(m_text) : m_text;
        if (c.formula.startsWith(QLatin1Char('=')))
            c.formula = c.formula.mid(1);
        if (m_shared >= 0)
            m_sheet.sharedMasters[m_shared] = c;
    } else if (m_shared >= 0) {
        raw.sharedFormula = m_shared;
    }
    m_text.clear();
    m_shared = -1;
    m_result = Cell();
}

class NamedExpressions : public iface::import_named_expression
{
public:
    explicit NamedExpressions(std::vector<DefinedName> &names, const ss::formula_grammar_t &grammar)
        : m_names(names), m_grammar(grammar)
    {
    }
    void set_base_position(const ss::src_address_t &) override {}
    void set_named_expression(std::string_view name, std::string_view expression) override
    {
        m_name = {qtext(name), qtext(expression)};
        m_isRange = false;
    }
    void set_named_range(std::string_view name, std::string_view range) override
    {
        m_name = {qtext(name), qtext(range)};
        m_isRange = true;
    }
    void commit() override
    {
        // An .ods range is a bare address ("$Devis.$A$1:.$A$3"), an expression a formula.
        if (m_grammar == ss::formula_grammar_t::ods)
            m_name.definition = formulaFromOpenDocument(
                m_isRange ? QLatin1Char('[') + m_name.definition + QLatin1Char(']') : m_name.definition);
        if (!m_name.name.isEmpty() && !m_name.name.startsWith(QLatin1String("_xlnm.")))
            m_names.push_back(m_name);
        m_name = DefinedName();
    }

private:
    std::vector<DefinedName> &m_names;
    const ss::formula_grammar_t &m_grammar;
    DefinedName m_name;
    bool m_isRange = false;
};

// A1 references of the file ("B7", "$A$1:$C$4", "Sheet!A1", and in an .ods
// "$Sheet.$A$1") as orcus's addresses, counted from 0. The sheet is not
// resolved: the names and areas that need one are read from their text.
class ReferenceResolver : public iface::import_reference_resolver
{
public:
    ss::src_address_t resolve_address(std::string_view address) override
    {
        QString text = qtext(address);
        text.remove(QLatin1Char('$'));
        const qsizetype sheetEnd = std::max(text.lastIndexOf(QLatin1Char('!')), text.lastIndexOf(QLatin1Char('.')));
        if (sheetEnd >= 0)
            text = text.mid(sheetEnd + 1);
        int column = 0;
        qsizetype i = 0;
        for (; i < text.size() && text[i].isLetter() && column <= 16384; ++i)
            column = column * 26 + (text[i].toUpper().unicode() - 'A' + 1);
        bool ok = false;
        const int row = text.mid(i).toInt(&ok);
        if (!ok || column < 1 || row < 1)
            throw Refused(FileError::Damaged, QStringLiteral("bad reference %1").arg(qtext(address)));
        return {0, row - 1, column - 1};
    }
    ss::src_range_t resolve_range(std::string_view range) override
    {
        const QString text = qtext(range);
        const qsizetype colon = text.indexOf(QLatin1Char(':'));
        const QByteArray first = (colon < 0 ? text : text.left(colon)).toUtf8();
        const QByteArray last = (colon < 0 ? text : text.mid(colon + 1)).toUtf8();
        return {resolve_address(first.toStdString()), resolve_address(last.toStdString())};
    }
};

class GlobalSettings : public iface::import_global_settings
{
public:
    ss::formula_grammar_t grammar = ss::formula_grammar_t::xlsx;
    void set_origin_date(int, int, int) override {}
    void set_default_formula_grammar(ss::formula_grammar_t g) override { grammar = g; }
    ss::formula_grammar_t get_default_formula_grammar() const override { return grammar; }
    void set_character_set(orcus::character_set_t) override {}
};

class Factory : public iface::import_factory
{
public:
    explicit Factory(ss::formula_grammar_t grammar) : m_names(document.names, m_settings.grammar)
    {
        m_settings.grammar = grammar;
        m_strings.excelEscapes = grammar == ss::formula_grammar_t::xlsx;
    }

    iface::import_global_settings *get_global_settings() override { return &m_settings; }
    iface::import_shared_strings *get_shared_strings() override { return &m_strings; }
    iface::import_named_expression *get_named_expression() override { return &m_names; }
    iface::import_styles *get_styles() override { return &m_styles; }
    iface::import_reference_resolver *get_reference_resolver(ss::formula_ref_context_t) override
    {
        return &m_resolver;
    }

    iface::import_sheet *append_sheet(ss::sheet_t index, std::string_view name) override
    {
        if (m_sheets.size() >= 4096)
            throw Refused(FileError::TooLarge, QStringLiteral("too many sheets"));
        auto raw = std::make_unique<RawSheet>();
        raw->sheet.name = qtext(name);
        if (m_sheets.size() < paragraphCounts.size())
            raw->paragraphCounts = std::move(paragraphCounts[m_sheets.size()]);
        m_imports.push_back(std::make_unique<SheetImport>(*raw, m_strings));
        m_sheets.push_back(std::move(raw));
        // Of an .xlsx, orcus asks for the sheet of each formula by the
        // workbook's number of the sheet less one, not by its place.
        m_indices.push_back(m_sheets.size() <= sheetNumbers.size() ? ss::sheet_t(sheetNumbers[m_sheets.size() - 1] - 1)
                                                                  : index);
        return m_imports.back().get();
    }
    iface::import_sheet *get_sheet(std::string_view name) override
    {
        for (size_t i = 0; i < m_sheets.size(); ++i)
            if (m_sheets[i]->sheet.name == qtext(name))
                return m_imports[i].get();
        return nullptr;
    }
    // A sheet by the number orcus asks for it with: its place, or of an
    // .xlsx its number in the workbook less one, which is not its place once
    // sheets were reordered or deleted.
    iface::import_sheet *get_sheet(ss::sheet_t index) override
    {
        const auto found = std::find(m_indices.begin(), m_indices.end(), index);
        return found == m_indices.end() ? nullptr : m_imports[size_t(found - m_indices.begin())].get();
    }
    void finalize() override {}

    // Resolves the styles and shared formulas into the document.
    void build();
    // Gives the cells of sheet `sheet` the values `values` holds, as the
    // package has them: orcus reads an empty shared text as the one before
    // it, leaves out inline texts, errors and numbers between blanks. The
    // cells keep their formulas and formats.
    void takeValues(size_t sheet, const Sheet &values);
    // Gives each of the `count` rows after `row` (from 0) of sheet `sheet`
    // the cells of that row: orcus leaves the repetitions of an .ods row empty.
    void repeatRow(size_t sheet, int row, int count);

    Styles &styles() { return m_styles; }
    Sheet &sheet(size_t index) { return m_sheets[index]->sheet; }
    // Of an .xlsx file, the workbook's numbers of its sheets ("sheetId") in
    // their order (set before reading).
    std::vector<int> sheetNumbers;
    // Of an .ods file, per table, the cells of several paragraphs (set before reading).
    std::vector<std::map<std::pair<int, int>, int>> paragraphCounts;
    size_t sheetCount() const { return m_sheets.size(); }

    SpreadsheetDocument document;

private:
    int styleIndex(size_t xf)
    {
        const auto found = m_styleOfXf.constFind(xf);
        if (found != m_styleOfXf.constEnd())
            return *found;
        const CellStyle style = m_styles.style(xf);
        int index = 0;
        for (; index < int(document.styles.size()); ++index)
            if (document.styles[index] == style)
                break;
        if (index == int(document.styles.size()))
            document.styles.push_back(style);
        m_styleOfXf.insert(xf, index);
        return index;
    }

    GlobalSettings m_settings;
    ReferenceResolver m_resolver;
    SharedStrings m_strings;
    Styles m_styles;
    NamedExpressions m_names;
    std::vector<std::unique_ptr<RawSheet>> m_sheets;
    std::vector<std::unique_ptr<SheetImport>> m_imports;
    std::vector<ss::sheet_t> m_indices;   // the number orcus asks for each sheet with
    QHash<size_t, int> m_styleOfXf;
    qint64 m_repeatedCells = 0;
};

void Factory::takeValues(size_t sheet, const Sheet &values)
{
    if (sheet >= m_sheets.size())
        return;
    RawSheet &raw = *m_sheets[sheet];
    for (const Cell &value : values.cells) {
        Cell &cell = raw.cells[{value.row, value.column}].cell;
        cell.row = value.row;
        cell.column = value.column;
        cell.kind = value.kind;
        cell.text = value.text;
        cell.number = value.number;
    }
}

void Factory::repeatRow(size_t sheet, int row, int count)
{
    if (sheet >= m_sheets.size() || count <= 0)
        return;
    RawSheet &raw = *m_sheets[sheet];
    std::vector<RawCell> cells;
    for (auto it = raw.cells.lower_bound({row + 1, 0}); it != raw.cells.end() && it->first.first == row + 1; ++it)
        cells.push_back(it->second);
    if (cells.empty())
        return;
    checkPosition(row + count, 0);
    m_repeatedCells += qint64(cells.size()) * count;
    if (m_repeatedCells > 1000000)
        throw Refused(FileError::TooLarge, QStringLiteral("rows repeated into too many cells"));
    for (int r = row + 2; r <= row + 1 + count; ++r)
        for (RawCell cell : cells) {
            cell.cell.row = r;
            raw.cells[{r, cell.cell.column}] = std::move(cell);
        }
}

void Factory::build()
{
    // The first cell format is what every unformatted cell shows: its font is
    // the document's default.
    if (!m_styles.cellXfs.empty()) {
        const CellStyle base = m_styles.style(0);
        if (!base.fontName.isEmpty())
            document.defaultFontName = base.fontName;
        if (base.fontSize > 0)
            document.defaultFontSize = base.fontSize;
    }
    document.styles = {CellStyle()};
    // Style 0 stays the plain default; a first cell format equal to it after
    // leaving out the default font maps onto it.
    CellStyle plain = m_styles.style(0);
    if (plain.fontName == document.defaultFontName)
        plain.fontName.clear();
    if (plain.fontSize == document.defaultFontSize)
        plain.fontSize = 0;
    document.styles[0] = plain;
    m_styleOfXf.insert(0, 0);
    for (size_t i = 0; i < m_sheets.size(); ++i) {
        RawSheet &raw = *m_sheets[i];
        Sheet sheet = std::move(raw.sheet);
        for (auto &[position, cell] : raw.cells) {
            if (cell.sharedFormula >= 0) {
                const auto master = raw.sharedMasters.find(cell.sharedFormula);
                if (master != raw.sharedMasters.end()) {
                    cell.cell.formula = master->second.formula;
                    cell.cell.sharedFrom = {master->second.row, master->second.column};
                }
            }
            cell.cell.style = styleIndex(cell.xf);
            if (cell.cell.style != 0 || cell.cell.kind != CellKind::Empty || !cell.cell.formula.isEmpty())
                sheet.cells.push_back(std::move(cell.cell));
        }
        for (const auto &[row, xf] : m_imports[i]->m_rowXfs)
            sheet.rowStyles[row] = styleIndex(xf);
        for (const auto &[column, xf] : m_imports[i]->m_columnXfs)
            sheet.columnStyles[column] = styleIndex(xf);
        document.sheets.push_back(std::move(sheet));
    }
}

// What orcus leaves out of an .xlsx, read from the package itself: fonts'
// underline and strike-out, cell formats' wrapping and rotation, and each
// sheet's protection.
class XlsxDetails
{
public:
    explicit XlsxDetails(const ZipPackage &zip) : m_zip(zip) {}

    void applyStyles(Styles &styles) const
    {
        QByteArray bytes;
        if (!m_zip.read("xl/styles.xml", &bytes).ok())
            return;
        QXmlStreamReader xml(bytes);
        size_t font = 0, xf = 0;
        bool inFonts = false, inCellXfs = false;
        while (!xml.atEnd()) {
            xml.readNext();
            const QStringView name = xml.name();
            if (xml.isEndElement()) {
                if (name == u"fonts")
                    inFonts = false;
                else if (name == u"cellXfs")
                    inCellXfs = false;
                else if (inFonts && name == u"font")
                    ++font;
                else if (inCellXfs && name == u"xf")
                    ++xf;
                continue;
            }
            if (!xml.isStartElement())
                continue;
            if (name == u"fonts")
                inFonts = true;
            else if (name == u"cellXfs")
                inCellXfs = true;
            else if (inFonts && font < styles.fonts.size() && (name == u"u" || name == u"strike")) {
                const QStringView value = xml.attributes().value(QStringLiteral("val"));
                const bool on = value.isEmpty() || !(value == u"none" || value == u"0" || value == u"false");
                (name == u"u" ? styles.fonts[font].underline : styles.fonts[font].strikeOut) = on;
            } else if (inCellXfs && xf < styles.cellXfs.size() && name == u"alignment") {
                const QXmlStreamAttributes attributes = xml.attributes();
                styles.cellXfs[xf].wrapText = attributes.value(QStringLiteral("wrapText")) == u"1"
                    || attributes.value(QStringLiteral("wrapText")) == u"true";
                const int rotation = attributes.value(QStringLiteral("textRotation")).toInt();
                // Excel writes downward angles as 91 to 180.
                styles.cellXfs[xf].rotation = rotation > 90 && rotation <= 180 ? 90 - rotation : rotation;
            }
        }
    }

    // The iteration of circular references, from the workbook's calculation
    // element (off where it says nothing).
    CalculationSettings calculation() const
    {
        CalculationSettings settings;
        QByteArray workbook;
        if (!m_zip.read("xl/workbook.xml", &workbook).ok())
            return settings;
        QXmlStreamReader xml(workbook);
        while (!xml.atEnd()) {
            xml.readNext();
            if (!xml.isStartElement() || xml.name() != u"calcPr")
                continue;
            const QXmlStreamAttributes attributes = xml.attributes();
            const QStringView iterate = attributes.value(QStringLiteral("iterate"));
            settings.iterate = iterate == u"1" || iterate == u"true";
            bool ok = false;
            const int count = attributes.value(QStringLiteral("iterateCount")).toInt(&ok);
            if (ok && count > 0)
                settings.maxIterations = count;
            const double delta = attributes.value(QStringLiteral("iterateDelta")).toDouble(&ok);
            if (ok && delta > 0)
                settings.maxChange = delta;
            break;
        }
        return settings;
    }

    // Whether the bytes of a sheet part may hold a value orcus reads wrongly:
    // an inline text, an error, a value with blanks around it. A plain sheet
    // is only searched, not parsed again.
    static bool mayHoldMisreadValues(const QByteArray &sheet)
    {
        if (sheet.contains("inlineStr") || sheet.contains("\"e\"") || sheet.contains("'e'"))
            return true;
        const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
        for (qsizetype at = sheet.indexOf("v>"); at > 0; at = sheet.indexOf("v>", at + 2)) {
            const qsizetype lt = sheet.lastIndexOf('<', at);
            if (lt < 0 || at - lt > 8)
                continue;
            if (sheet[lt + 1] == '/') {
                if (lt > 0 && blank(sheet[lt - 1]))
                    return true;
            } else if (at + 2 < sheet.size() && blank(sheet[at + 2])) {
                return true;
            }
        }
        return false;
    }

    // Whether the bytes of the shared strings part may hold an item orcus
    // reads wrongly: an empty one.
    static bool mayHoldMisreadStrings(const QByteArray &strings)
    {
        if (strings.contains("></t>") || strings.contains("></x:t>") || strings.contains("<si/>")
            || strings.contains("<si></si>"))
            return true;
        for (qsizetype at = strings.indexOf("/>"); at > 0; at = strings.indexOf("/>", at + 2)) {
            const qsizetype lt = strings.lastIndexOf('<', at);
            if (lt < 0)
                continue;
            QByteArrayView name = QByteArrayView(strings).sliced(lt + 1, at - lt - 1);
            for (qsizetype end = 0; end < name.size(); ++end)
                if (name[end] == ' ' || name[end] == '\t' || name[end] == '\n' || name[end] == '\r') {
                    name = name.first(end);
                    break;
                }
            if (name == "t" || name.endsWith(":t") || name == "si" || name.endsWith(":si"))
                return true;
        }
        return false;
    }

    // The shared strings part: its name and bytes (none when the package
    // has none); false when it cannot be read here (a part in another
    // encoding than UTF-8).
    bool sharedStringsPart(QByteArray *name, QByteArray *bytes) const
    {
        QByteArray relations;
        if (!m_zip.read("xl/_rels/workbook.xml.rels", &relations).ok())
            return false;
        QString part;
        QXmlStreamReader rels(relations);
        while (!rels.atEnd()) {
            rels.readNext();
            if (rels.isStartElement() && rels.name() == u"Relationship"
                && rels.attributes().value(QStringLiteral("Type")).endsWith(u"/sharedStrings")) {
                const QString target = rels.attributes().value(QStringLiteral("Target")).toString();
                part = target.startsWith(QLatin1Char('/')) ? target.mid(1) : QStringLiteral("xl/") + target;
            }
        }
        *name = part.toUtf8();
        if (part.isEmpty() || !m_zip.contains(name->constData()))
            return true;
        return m_zip.read(name->constData(), bytes).ok() && !XmlScan::declaresOtherEncoding(*bytes);
    }

    // The values of a sheet part as the package holds them, when orcus may
    // have read one of them wrongly (`stringsMisread`: a shared text);
    // nullopt when it read them all well or the part cannot be read here.
    // `strings` gives the shared texts, read once when a sheet needs them.
    static std::optional<Sheet> sheetValues(const ZipPackage &zip, const QString &part, bool stringsMisread,
                                            const std::function<const std::vector<QString> *()> &strings)
    {
        const QByteArray name = part.toUtf8();
        QByteArray bytes;
        Sheet values;
        if (!zip.read(name.constData(), &bytes).ok() || XmlScan::declaresOtherEncoding(bytes)
            || !(stringsMisread || mayHoldMisreadValues(bytes)))
            return std::nullopt;
        const std::vector<QString> *texts = strings();
        if (!texts || !readXlsxSheetValues(name, bytes, *texts, &values).ok())
            return std::nullopt;
        return values;
    }

    // The workbook's numbers of its sheets in their order; none when one of
    // them has no number of its own (then their places are used).
    std::vector<int> sheetNumbers() const
    {
        QByteArray workbook;
        if (!m_zip.read("xl/workbook.xml", &workbook).ok())
            return {};
        std::vector<int> numbers;
        std::set<int> seen;
        QXmlStreamReader xml(workbook);
        while (!xml.atEnd()) {
            xml.readNext();
            if (xml.isStartElement() && xml.name() == u"sheet") {
                bool ok = false;
                const int number = xml.attributes().value(QStringLiteral("sheetId")).toInt(&ok);
                if (!ok || number < 1 || !seen.insert(number).second)
                    return {};
                numbers.push_back(number);
            }
        }
        return numbers;
    }

    // The sheets' parts in the workbook's order.
    std::vector<QString> sheetParts() const
    {
        QByteArray workbook, relations;
        if (!m_zip.read("xl/workbook.xml", &workbook).ok()
            || !m_zip.read("xl/_rels/workbook.xml.rels", &relations).ok())
            return {};
        QHash<QString, QString> targets;
        QXmlStreamReader rels(relations);
        while (!rels.atEnd()) {
            rels.readNext();
            if (rels.isStartElement() && rels.name() == u"Relationship")
                targets.insert(rels.attributes().value(QStringLiteral("Id")).toString(),
                               rels.attributes().value(QStringLiteral("Target")).toString());
        }
        std::vector<QString> parts;
        QXmlStreamReader xml(workbook);
        while (!xml.atEnd()) {
            xml.readNext();
            if (xml.isStartElement() && xml.name() == u"sheet") {
                const QString target = targets.value(xml.attributes().value(
                    QStringLiteral("http://schemas.openxmlformats.org/officeDocument/2006/relationships"),
                    QStringLiteral("id")).toString());
                parts.push_back(target.startsWith(QLatin1Char('/')) ? target.mid(1) : QStringLiteral("xl/") + target);
            }
        }
        return parts;
    }

    // Whether the sheet's protection element says it is protected, and the
    // rows and columns hidden with hidden="true" as LibreOffice writes them
    // (orcus takes only "1" for true). The protection follows the cells, which
    // orcus has parsed already: the part's bytes are only searched as they
    // inflate, never parsed again nor kept whole.
    void readSheetDetails(const QString &part, Sheet &sheet) const
    {
        static const QByteArray kElement("sheetProtection");
        static const QByteArray kHidden("hidden=\"true\"");
        QByteArray window;
        qint64 base = 0;      // the offset in the part of the window's first byte
        qint64 scanned = 0;   // the hidden marks before this offset are taken
        std::optional<bool> found;
        m_zip.readInPieces(part.toUtf8().constData(), [&](const QByteArray &piece) {
            // What may hold the start of an element cut by the piece's end.
            const qsizetype kept = std::min<qsizetype>(window.size(), 4096);
            base += window.size() - kept;
            window = window.right(kept) + piece;
            for (qsizetype at = window.indexOf(kHidden, qsizetype(std::max<qint64>(0, scanned - base))); at >= 0;
                 at = window.indexOf(kHidden, at + 1)) {
                const qsizetype gt = window.indexOf('>', at);
                if (gt < 0)
                    break; // the rest of the tag comes with the next piece
                scanned = base + at + 1;
                const qsizetype lt = window.lastIndexOf('<', at);
                if (lt < 0)
                    continue;
                QXmlStreamReader tag(window.mid(lt, gt - lt).chopped(window[gt - 1] == '/' ? 1 : 0) + "/>");
                tag.setNamespaceProcessing(false);
                tag.readNext();
                tag.readNext();
                const QStringView name = tag.name().mid(tag.name().indexOf(u':') + 1);
                const QXmlStreamAttributes attributes = tag.attributes();
                if (name == u"row") {
                    const int row = attributes.value(QStringLiteral("r")).toInt();
                    if (row >= 1 && row <= kMaxRows)
                        sheet.hiddenRows.insert(row);
                } else if (name == u"col") {
                    const int first = std::max(attributes.value(QStringLiteral("min")).toInt(), 1);
                    const int last = std::min(attributes.value(QStringLiteral("max")).toInt(), kMaxColumns);
                    for (int column = first; column <= last; ++column)
                        sheet.hiddenColumns.insert(column);
                }
            }
            for (qsizetype at = window.indexOf(kElement); at >= 0; at = window.indexOf(kElement, at + 1)) {
                // "<sheetProtection" or "<x:sheetProtection", followed by its attributes.
                const qsizetype lt = window.lastIndexOf('<', at);
                const qsizetype after = at + kElement.size();
                if (lt < 0 || after >= window.size())
                    continue;
                const QByteArray prefix = window.mid(lt + 1, at - lt - 1);
                if (!(prefix.isEmpty() || (prefix.endsWith(':') && !prefix.contains('>') && !prefix.contains(' '))))
                    continue;
                if (!(window[after] == ' ' || window[after] == '/' || window[after] == '>' || window[after] == '\t'
                      || window[after] == '\r' || window[after] == '\n'))
                    continue;
                const qsizetype gt = window.indexOf('>', after);
                if (gt < 0)
                    break; // the rest of the tag comes with the next piece
                QXmlStreamReader tag("<e " + window.mid(after, gt - after).chopped(
                                                 window[gt - 1] == '/' ? 1 : 0) + "/>");
                tag.setNamespaceProcessing(false);
                tag.readNext();
                tag.readNext();
                const QStringView value = tag.attributes().value(QStringLiteral("sheet"));
                found = value == u"1" || value == u"true";
                return false;
            }
            return true;
        });
        sheet.isProtected = found.value_or(false);
    }

private:
    const ZipPackage &m_zip;
};

// Streams the XML part `part` of a package through `xml` as it inflates,
// calling `token` after each token read until it answers false or the part
// ends; a part that is not well-formed is refused as damaged.
FileResult walkXmlPart(const ZipPackage &zip, const char *part, QXmlStreamReader &xml,
                       const std::function<bool()> &token)
{
    FileResult result;
    const FileResult read = zip.readInPieces(part, [&](const QByteArray &piece) {
        xml.addData(piece);
        for (;;) {
            xml.readNext();
            if (xml.hasError()) {
                if (xml.error() == QXmlStreamReader::PrematureEndOfDocumentError)
                    return true;
                result = {FileError::Damaged, QStringLiteral("%1: %2").arg(QLatin1String(part), xml.errorString())};
                return false;
            }
            if (xml.isEndDocument() || !token())
                return false;
        }
    });
    return read.ok() ? result : read;
}

// Checks the styles of an .ods part that liborcus cannot be given: it ends
// the program (a failed assertion, or a null style) on a column's properties
// in a style of another family than columns, and on a row's in a style of
// another family than rows. The styles stand before the body of
// "content.xml" and in "styles.xml"; fed the part's tokens, it asks for no
// more once the body starts or a style is refused.
class OdsStylesCheck
{
public:
    explicit OdsStylesCheck(const char *part) : m_part(part) {}

    FileResult refusal;

    // False when no later token of the part matters.
    bool token(const QXmlStreamReader &xml)
    {
        static const QString kStyle = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:style:1.0");
        static const QString kOffice = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:office:1.0");
        if (xml.isStartElement()) {
            if (xml.namespaceUri() == kOffice && xml.name() == u"body") {
                return false;
            } else if (xml.namespaceUri() == kStyle && xml.name() == u"style") {
                m_families.push_back(xml.attributes().value(kStyle, QStringLiteral("family")).toString());
            } else if (xml.namespaceUri() == kStyle
                       && (xml.name() == u"table-column-properties" || xml.name() == u"table-row-properties")) {
                const QString wanted = xml.name() == u"table-column-properties" ? QStringLiteral("table-column")
                                                                                 : QStringLiteral("table-row");
                if (!m_families.empty() && m_families.back() != wanted)
                    refusal = {FileError::Damaged, QStringLiteral("%1: %2 in a style of family \"%3\"")
                                                       .arg(QLatin1String(m_part), xml.name(), m_families.back())};
            }
        } else if (xml.isEndElement() && xml.namespaceUri() == kStyle && xml.name() == u"style"
                   && !m_families.empty()) {
            m_families.pop_back();
        }
        return refusal.ok();
    }

private:
    const char *m_part;
    std::vector<QString> m_families; // of the style:style elements open
};

// A row of an .ods table that stands for several: its table (from 0), its
// row (from 0, as orcus counts them) and the number of rows after it.
struct RepeatedRow
{
    size_t table = 0;
    int row = 0, more = 0;
};

// Whether the content, given piece by piece as it inflates, may hold a
// repeated row with something in it: a row's repetition attribute followed,
// before the next row boundary, by a value, a formula or a paragraph.
// `window` keeps what the next piece may complete.
bool mayRepeatFilledRows(QByteArray &window, const QByteArray &piece)
{
    static const QByteArray kRepeated("number-rows-repeated");
    static const QByteArray kRow("table-row");
    window += piece;
    for (qsizetype at = window.indexOf(kRepeated); at >= 0; at = window.indexOf(kRepeated, at + 1)) {
        const qsizetype end = window.indexOf(kRow, at);
        if (end < 0) {
            window = window.mid(at); // the row goes on in the next piece
            return false;
        }
        const QByteArray row = window.mid(at, end - at);
        if (row.contains("value-type") || row.contains("formula") || row.contains(":p>") || row.contains(":p "))
            return true;
    }
    // Keep what may hold the start of the attribute's name.
    window = window.right(kRepeated.size());
    return false;
}

// The repeated rows of an .ods content that hold a cell with something in
// it, from the content's tokens.
class RepeatedRowsScan
{
public:
    explicit RepeatedRowsScan(std::vector<RepeatedRow> &rows) : m_rows(rows) {}

    void token(const QXmlStreamReader &xml)
    {
        static const QString kTable = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:table:1.0");
        static const QString kOffice = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:office:1.0");
        if (xml.isStartElement()) {
            ++m_depth;
            const QStringView name = xml.name();
            const bool table = xml.namespaceUri() == kTable;
            if (table && name == u"table") {
                // Orcus appends a sheet per table of the spreadsheet.
                if (m_tableDepth++ == 0) {
                    ++m_tables;
                    m_row = 0;
                }
            } else if (table && name == u"table-row" && m_tableDepth == 1 && m_rowDepth < 0) {
                const int repeat = xml.attributes().value(kTable, QStringLiteral("number-rows-repeated")).toInt();
                m_rowDepth = m_depth;
                m_filled = false;
                m_current = RepeatedRow{size_t(m_tables - 1), m_row, std::max(repeat, 1) - 1};
            } else if (m_rowDepth >= 0 && m_current && m_current->more > 0 && !m_filled) {
                m_filled = (table && name == u"table-cell"
                            && (xml.attributes().hasAttribute(kOffice, QStringLiteral("value-type"))
                                || xml.attributes().hasAttribute(kTable, QStringLiteral("formula"))))
                    || !(table && (name == u"table-cell" || name == u"covered-table-cell"));
            }
        } else if (xml.isEndElement()) {
            if (m_depth == m_rowDepth && m_current) {
                if (m_filled && m_current->more > 0)
                    m_rows.push_back(*m_current);
                m_row += m_current->more + 1;
                if (m_row > kMaxRows * 32)
                    m_row = kMaxRows * 32; // far past the sheet: the rest lies beyond it
                m_rowDepth = -1;
                m_current.reset();
            } else if (xml.namespaceUri() == kTable && xml.name() == u"table") {
                --m_tableDepth;
            }
            --m_depth;
        }
    }

private:
    std::vector<RepeatedRow> &m_rows;
    int m_tableDepth = 0, m_tables = 0, m_row = 0, m_depth = 0, m_rowDepth = -1;
    std::optional<RepeatedRow> m_current;
    bool m_filled = false;
};

// What orcus leaves out of an .ods table: the rows and columns hidden (it
// reads no visibility), and the cells holding several paragraphs (it commits
// each paragraph apart, with no sign of where a cell ends).
struct OdsLayout
{
    std::vector<std::map<std::pair<int, int>, int>> paragraphCounts;   // per table, (row, column) from 0
    std::vector<std::set<int>> hiddenRows, hiddenColumns;              // per table, from 1
    // Per table, the cells holding an error as a formula's last result
    // ("#DIV/0!"), which orcus reads as no result at all.
    std::vector<Sheet> errors;
    CalculationSettings calculation;
};

// The iteration of circular references, which the spreadsheet's calculation
// settings give before its first table.
class OdsCalculationScan
{
public:
    explicit OdsCalculationScan(CalculationSettings &calculation) : m_calculation(calculation) {}
    bool done() const { return m_done; }

    void token(const QXmlStreamReader &xml)
    {
        static const QString kTable = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:table:1.0");
        if (m_done || !xml.isStartElement() || xml.namespaceUri() != kTable)
            return;
        if (xml.name() == u"table") {
            m_done = true;
        } else if (xml.name() == u"iteration") {
            const QXmlStreamAttributes attributes = xml.attributes();
            m_calculation.iterate = attributes.value(kTable, QStringLiteral("status")) == u"enable";
            bool ok = false;
            const int steps = attributes.value(kTable, QStringLiteral("steps")).toInt(&ok);
            if (ok && steps > 0)
                m_calculation.maxIterations = steps;
            const double change = attributes.value(kTable, QStringLiteral("maximum-difference")).toDouble(&ok);
            if (ok && change > 0)
                m_calculation.maxChange = change;
            m_done = true;
        }
    }

private:
    CalculationSettings &m_calculation;
    bool m_done = false;
};

// Whether the content, given piece by piece as it inflates, may hold a
// hidden row or column, or a cell of several paragraphs. `window` keeps what
// the next piece may complete.
bool mayHoldOdsLayout(QByteArray &window, const QByteArray &piece)
{
    static const QByteArray kVisibility("table:visibility=");
    static const QByteArray kError("value-type=\"error\"");
    static const QByteArray kParagraphEnd("</text:p>");
    window += piece;
    if (window.contains(kVisibility) || window.contains(kError))
        return true;
    for (qsizetype at = window.indexOf(kParagraphEnd); at >= 0; at = window.indexOf(kParagraphEnd, at + 1)) {
        qsizetype next = at + kParagraphEnd.size();
        while (next < window.size() && QChar::isSpace(uchar(window[next])))
            ++next;
        if (window.mid(next, 7) == "<text:p" || next + 7 > window.size()) {
            // a second paragraph, or what follows comes with the next piece
            if (next + 7 <= window.size())
                return true;
            break;
        }
    }
    window = window.right(64);
    return false;
}

// The layout of an .ods content, from its tokens.
class OdsLayoutScan
{
public:
    explicit OdsLayoutScan(OdsLayout &layout) : m_layout(layout) {}

    void token(const QXmlStreamReader &xml)
    {
        static const QString kTable = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:table:1.0");
        static const QString kText = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:text:1.0");
        static const QString kCalcExtension =
            QStringLiteral("urn:org:documentfoundation:names:experimental:calc:xmlns:calcext:1.0");
        const auto repeatOf = [&](const char *attribute) {
            return std::clamp(xml.attributes().value(kTable, QLatin1String(attribute)).toInt(), 1, kMaxRows * 32);
        };
        const auto hidden = [&] {
            const QStringView visibility = xml.attributes().value(kTable, QStringLiteral("visibility"));
            return visibility == u"collapse" || visibility == u"filter";
        };
        if (xml.isStartElement()) {
            ++m_depth;
            const QStringView name = xml.name();
            const bool table = xml.namespaceUri() == kTable;
            if (table && name == u"table") {
                // Orcus appends a sheet per table of the spreadsheet.
                if (m_tableDepth++ == 0) {
                    m_layout.paragraphCounts.emplace_back();
                    m_layout.errors.emplace_back();
                    m_layout.hiddenRows.emplace_back();
                    m_layout.hiddenColumns.emplace_back();
                    m_row = m_column = 0;
                }
            } else if (m_tableDepth != 1) {
            } else if (table && name == u"table-column") {
                const int repeat = repeatOf("number-columns-repeated");
                if (hidden())
                    for (int c = m_column + 1; c <= std::min(m_column + repeat, kMaxColumns); ++c)
                        m_layout.hiddenColumns.back().insert(c);
                m_column = std::min(m_column + repeat, kMaxColumns * 64);
            } else if (table && name == u"table-row" && m_rowDepth < 0) {
                m_rowDepth = m_depth;
                m_rowRepeat = repeatOf("number-rows-repeated");
                m_rowHidden = hidden();
                m_column = 0;
            } else if (table && m_depth == m_rowDepth + 1 && (name == u"table-cell" || name == u"covered-table-cell")) {
                m_cellDepth = m_depth;
                m_columnRepeat = std::min(repeatOf("number-columns-repeated"), kMaxColumns * 64);
                m_paragraphs = 0;
                m_error = xml.attributes().value(kCalcExtension, QStringLiteral("value-type")) == u"error";
                m_errorText.clear();
            } else if (m_depth == m_cellDepth + 1 && xml.namespaceUri() == kText && name == u"p") {
                ++m_paragraphs;
            }
        } else if (xml.isCharacters()) {
            if (m_error && m_cellDepth >= 0 && m_depth > m_cellDepth && m_paragraphs == 1 && m_errorText.size() < 64)
                m_errorText += xml.text();
        } else if (xml.isEndElement()) {
            if (m_depth == m_cellDepth) {
                // A repeated row's cells are the first row's, copied after reading.
                if (m_paragraphs > 1 && m_row < kMaxRows)
                    for (int c = m_column; c < std::min(m_column + m_columnRepeat, kMaxColumns); ++c)
                        m_layout.paragraphCounts.back()[{m_row, c}] = m_paragraphs;
                if (m_error && m_row < kMaxRows)
                    for (int c = m_column; c < std::min(m_column + m_columnRepeat, kMaxColumns); ++c)
                        m_layout.errors.back().cells.push_back(
                            {m_row + 1, c + 1, CellKind::Error, 0, m_errorText.trimmed()});
                m_error = false;
                m_column += m_columnRepeat;
                m_cellDepth = -1;
            } else if (m_depth == m_rowDepth) {
                if (m_rowHidden)
                    for (int r = m_row + 1; r <= std::min(m_row + m_rowRepeat, kMaxRows); ++r)
                        m_layout.hiddenRows.back().insert(r);
                m_row = std::min(m_row + m_rowRepeat, kMaxRows * 32);
                m_rowDepth = -1;
            } else if (xml.namespaceUri() == kTable && xml.name() == u"table") {
                --m_tableDepth;
            }
            --m_depth;
        }
    }

private:
    OdsLayout &m_layout;
    int m_tableDepth = 0, m_depth = 0, m_rowDepth = -1, m_cellDepth = -1;
    int m_row = 0, m_rowRepeat = 1, m_column = 0, m_columnRepeat = 1, m_paragraphs = 0;
    bool m_rowHidden = false, m_error = false;
    QString m_errorText;
};

// What an .ods package needs before orcus reads it: its styles checked, and
// what orcus leaves out (the repeated rows with something in them, the
// layout). "styles.xml" is walked for its styles. "content.xml" is searched
// once as it inflates for any sign of such rows or layout, then walked once:
// for its styles up to its body, and through the body only when the search
// found a sign there.
FileResult readOdsExtras(const ZipPackage &zip, std::vector<RepeatedRow> *repeated, OdsLayout *layout)
{
    repeated->clear();
    *layout = OdsLayout();
    if (zip.contains("styles.xml")) {
        QXmlStreamReader xml;
        OdsStylesCheck styles("styles.xml");
        const FileResult read = walkXmlPart(zip, "styles.xml", xml, [&] { return styles.token(xml); });
        if (!read.ok())
            return read;
        if (!styles.refusal.ok())
            return styles.refusal;
    }
    if (!zip.contains("content.xml"))
        return {};
    bool repeatsFilledRows = false, holdsLayout = false;
    QByteArray rowsWindow, layoutWindow;
    zip.readInPieces("content.xml", [&](const QByteArray &piece) {
        repeatsFilledRows = repeatsFilledRows || mayRepeatFilledRows(rowsWindow, piece);
        holdsLayout = holdsLayout || mayHoldOdsLayout(layoutWindow, piece);
        return !(repeatsFilledRows && holdsLayout);
    });
    QXmlStreamReader xml;
    OdsStylesCheck styles("content.xml");
    RepeatedRowsScan rows(*repeated);
    OdsLayoutScan layoutScan(*layout);
    OdsCalculationScan calculation(layout->calculation);
    bool inStyles = true;
    const FileResult read = walkXmlPart(zip, "content.xml", xml, [&] {
        if (repeatsFilledRows)
            rows.token(xml);
        if (holdsLayout)
            layoutScan.token(xml);
        calculation.token(xml);
        if (inStyles && !styles.token(xml)) {
            inStyles = false;
            if (!styles.refusal.ok())
                return false;
        }
        return inStyles || repeatsFilledRows || holdsLayout || !calculation.done();
    });
    if (!read.ok())
        return read;
    return styles.refusal;
}

} // namespace

FileResult readWithOrcus(const QString &path, SpreadsheetFormat format, SpreadsheetDocument *document)
{
    const bool ods = format == SpreadsheetFormat::Ods;
    Factory factory(ods ? ss::formula_grammar_t::ods : ss::formula_grammar_t::xlsx);
    try {
        if (ods) {
            std::vector<RepeatedRow> repeated;
            OdsLayout layout;
            {
                ZipPackage zip;
                FileResult checked = zip.open(path);
                if (checked.ok())
                    checked = readOdsExtras(zip, &repeated, &layout);
                if (!checked.ok())
                    return checked;
            }
            factory.paragraphCounts = std::move(layout.paragraphCounts);
            factory.document.calculation = layout.calculation;
            orcus::orcus_ods reader(&factory);
            reader.read_file(path.toStdString());
            for (size_t t = 0; t < factory.sheetCount() && t < layout.errors.size(); ++t)
                factory.takeValues(t, layout.errors[t]);
            for (const RepeatedRow &row : repeated)
                factory.repeatRow(row.table, row.row, row.more);
            for (size_t t = 0; t < factory.sheetCount() && t < layout.hiddenRows.size(); ++t) {
                factory.sheet(t).hiddenRows.merge(layout.hiddenRows[t]);
                factory.sheet(t).hiddenColumns.merge(layout.hiddenColumns[t]);
            }
        } else {
            ZipPackage zip;
            const bool opened = zip.open(path).ok();
            const XlsxDetails details(zip);
            if (opened)
                factory.sheetNumbers = details.sheetNumbers();
            orcus::orcus_xlsx reader(&factory);
            reader.read_file(path.toStdString());
            if (opened) {
                details.applyStyles(factory.styles());
                factory.document.calculation = details.calculation();
                const std::vector<QString> parts = details.sheetParts();
                QByteArray stringsName, stringsBytes;
                const bool stringsReadable = details.sharedStringsPart(&stringsName, &stringsBytes);
                const bool stringsMisread = stringsReadable && XlsxDetails::mayHoldMisreadStrings(stringsBytes);
                std::optional<std::vector<QString>> strings;
                const auto sharedTexts = [&]() -> const std::vector<QString> * {
                    if (!strings) {
                        strings.emplace();
                        if (!stringsBytes.isEmpty() && !readXlsxSharedStrings(stringsName, stringsBytes, &*strings).ok())
                            return nullptr;
                    }
                    return &*strings;
                };
                for (size_t s = 0; s < parts.size() && s < factory.sheetCount(); ++s) {
                    details.readSheetDetails(parts[s], factory.sheet(s));
                    if (!stringsReadable)
                        continue;
                    if (const std::optional<Sheet> values
                        = XlsxDetails::sheetValues(zip, parts[s], stringsMisread, sharedTexts))
                        factory.takeValues(s, *values);
                }
            }
        }
        factory.build();
        if (ods) {
            ZipPackage zip;
            if (zip.open(path).ok())
                applyOdsNumberFormats(zip, &factory.document);
        }
    } catch (const Refused &refused) {
        return {refused.error, QString::fromStdString(refused.what())};
    } catch (const std::exception &e) {
        return {FileError::Damaged, QString::fromLocal8Bit(e.what())};
    }
    if (factory.document.sheets.empty())
        return {FileError::Damaged, QStringLiteral("no sheet")};
    *document = std::move(factory.document);
    return {};
}

} // namespace kz::office
