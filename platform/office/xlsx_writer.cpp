// Writing .xlsx through libxlsxwriter. Each style of the document that a cell,
// row or column uses becomes one Excel format; the document's default font
// becomes the workbook's own default, so unformatted cells show it too.
// libxlsxwriter writes the file by name: it writes a temporary file beside the
// target, which is renamed over the target only once complete.

#include "spreadsheet_files.h"
#include "zip_package.h"
#include "platform/sys/durable_files.h"

#include <xlsxwriter.h>

#include <algorithm>
#include <cmath>

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryFile>
#include <cstdio>
#include <memory>
#include <set>

namespace kz::office {
namespace {

// Excel's longest text in a cell.
constexpr int kMaxCellText = 32767;
// The sizes of a column and a row no width or height was given.
constexpr double kDefaultColumnWidth = LXW_DEF_COL_WIDTH;
constexpr double kDefaultRowHeight = LXW_DEF_ROW_HEIGHT;

// A text as the Excel files hold it: control characters, which XML cannot
// hold, written as Excel escapes them ("_x0001_"), and the "_x" of a text
// that reads as such an escape as "_x005F_x"; a file holding control
// characters raw is refused by every reader, this suite's own included. Tabs
// and line ends stay.
QByteArray excelText(const QString &text)
{
    // The limit counts UTF-16 units of the original text, before escapes lengthen it.
    const QStringView cut = QStringView(text).left(kMaxCellText);
    const auto isControl = [](QChar c) { return c.unicode() < 0x20 && c != u'\t' && c != u'\n' && c != u'\r'; };
    // The look-ahead matches just the underscore, so putting "_x005F_" in its place leaves the
    // rest standing: "_x0041_" becomes "_x005F_x0041_", which a reader turns back into the literal
    // text "_x0041_".
    static const QRegularExpression escapeLike(QStringLiteral("_(?=x[0-9A-Fa-f]{4}_)"));
    // Most texts hold neither: one look at each character, no copy, and the
    // pattern only run on a text that may hold an escape.
    bool plain = true;
    for (qsizetype i = 0; i < cut.size() && plain; ++i)
        plain = !isControl(cut[i]) && !(cut[i] == u'_' && i + 1 < cut.size() && cut[i + 1] == u'x');
    // A text such as "my_xml" stops the scan above at "_x" but holds neither a control character
    // nor a full escape, so it still leaves here unchanged.
    if (plain || (std::none_of(cut.begin(), cut.end(), isControl) && !escapeLike.match(cut).hasMatch()))
        return cut.toUtf8();
    QString escaped = cut.toString();
    // Look-alikes come before control characters: in the other order the "_x0001_" written for a
    // control character would itself match and be escaped a second time.
    escaped.replace(escapeLike, QStringLiteral("_x005F_"));
    // Going from the end, a replacement of one character by seven shifts only characters already
    // looked at, so the index stays right. U+001F gives "1f", then "1F", then "001F", and so
    // "_x001F_".
    for (qsizetype i = escaped.size() - 1; i >= 0; --i)
        if (isControl(escaped[i]))
            escaped.replace(i, 1, QLatin1String("_x") + QString::number(escaped[i].unicode(), 16).toUpper()
                                      .rightJustified(4, u'0') + u'_');
    return escaped.toUtf8();
}

// Drops the top byte of the colour and keeps red, green and blue. In libxlsxwriter a plain 0 means
// that no colour was set, so black has to go as its own constant, which lies outside the 24-bit
// range.
lxw_color_t lxwColor(Argb color)
{
    const lxw_color_t rgb = color & 0xffffff;
    return rgb == 0 ? lxw_color_t(LXW_COLOR_BLACK) : rgb;
}

uint8_t lxwBorder(BorderLine line)
{
    switch (line) {
    case BorderLine::None: return LXW_BORDER_NONE;
    case BorderLine::Thin: return LXW_BORDER_THIN;
    case BorderLine::Medium: return LXW_BORDER_MEDIUM;
    case BorderLine::Dashed: return LXW_BORDER_DASHED;
    case BorderLine::Dotted: return LXW_BORDER_DOTTED;
    case BorderLine::Thick: return LXW_BORDER_THICK;
    case BorderLine::Double: return LXW_BORDER_DOUBLE;
    case BorderLine::Hair: return LXW_BORDER_HAIR;
    }
    // Reached just by a value outside the enumeration, which is then drawn as no border. The
    // switch has no default, so a compiler can warn when a new line kind is added but not mapped.
    return LXW_BORDER_NONE;
}

uint8_t lxwHorizontal(HorizontalAlign align)
{
    switch (align) {
    case HorizontalAlign::General: return LXW_ALIGN_NONE;
    case HorizontalAlign::Left: return LXW_ALIGN_LEFT;
    case HorizontalAlign::Center: return LXW_ALIGN_CENTER;
    case HorizontalAlign::Right: return LXW_ALIGN_RIGHT;
    case HorizontalAlign::Fill: return LXW_ALIGN_FILL;
    case HorizontalAlign::Justify: return LXW_ALIGN_JUSTIFY;
    case HorizontalAlign::CenterAcross: return LXW_ALIGN_CENTER_ACROSS;
    }
    return LXW_ALIGN_NONE;
}

uint8_t lxwVertical(VerticalAlign align)
{
    switch (align) {
    case VerticalAlign::Top: return LXW_ALIGN_VERTICAL_TOP;
    case VerticalAlign::Center: return LXW_ALIGN_VERTICAL_CENTER;
    case VerticalAlign::Bottom: return LXW_ALIGN_VERTICAL_BOTTOM;
    }
    return LXW_ALIGN_VERTICAL_BOTTOM;
}

// Every format names its font: a new libxlsxwriter format otherwise takes
// Calibri 11, not the workbook's default.
void applyStyle(lxw_format *format, const CellStyle &style, const SpreadsheetDocument &document)
{
    // A setter is called mostly where the style differs from what a new libxlsxwriter format
    // already has: "General" numbers, general horizontal and bottom vertical alignment, no
    // wrapping, no rotation. The font name and size are the exceptions and are set
    // unconditionally.
    if (style.numberFormat != QLatin1String("General"))
        format_set_num_format(format, style.numberFormat.toUtf8().constData());
    if (style.horizontal != HorizontalAlign::General)
        format_set_align(format, lxwHorizontal(style.horizontal));
    if (style.vertical != VerticalAlign::Bottom)
        format_set_align(format, lxwVertical(style.vertical));
    if (style.wrapText)
        format_set_text_wrap(format);
    // 255 stands for stacked upright letters in the Excel file format; libxlsxwriter asks for the
    // same layout with 270. Other values pass through unchanged.
    if (style.rotation != 0)
        format_set_rotation(format, int16_t(style.rotation == 255 ? 270 : style.rotation));
    format_set_font_name(format, (style.fontName.isEmpty() ? document.defaultFontName : style.fontName)
                                     .toUtf8().constData());
    // A size of zero or less counts as not given and takes the document's default, as an empty
    // font name does above.
    format_set_font_size(format, style.fontSize > 0 ? style.fontSize : document.defaultFontSize);
    if (style.bold)
        format_set_bold(format);
    if (style.italic)
        format_set_italic(format);
    if (style.underline)
        format_set_underline(format, LXW_UNDERLINE_SINGLE);
    if (style.strikeOut)
        format_set_font_strikeout(format);
    // The test leaves out the top byte, so opaque black is skipped as well and the format keeps
    // its default font colour.
    if ((style.fontColor & 0xffffff) != 0)
        format_set_font_color(format, lxwColor(style.fontColor));
    if (style.pattern > 0) {
        // libxlsxwriter writes a solid fill's background colour as the file's
        // foreground, the colour Excel paints.
        const bool solid = style.pattern == 1;
        // The cap is applied before narrowing to eight bits: 300 becomes 18, where a bare cast
        // would give 44.
        format_set_pattern(format, uint8_t(std::min(style.pattern, 18)));
        // For a solid red fill with a white background colour the call passes white as foreground
        // and red as background, and the library's exchange puts red where Excel paints it. Other
        // patterns keep their two colours as they are. Since lxwColor never returns 0, both count
        // as set, even when black.
        format_set_fg_color(format, lxwColor(solid ? style.patternBackground : style.patternForeground));
        format_set_bg_color(format, lxwColor(solid ? style.patternForeground : style.patternBackground));
    }
    // The tables pair each side of the style with its setter, so that one loop serves four sides.
    // They hold references into the style and are used just within this call.
    const std::pair<const BorderSide &, void (*)(lxw_format *, uint8_t)> lines[] = {
        {style.left, format_set_left}, {style.right, format_set_right},
        {style.top, format_set_top}, {style.bottom, format_set_bottom}};
    const std::pair<const BorderSide &, void (*)(lxw_format *, lxw_color_t)> colors[] = {
        {style.left, format_set_left_color}, {style.right, format_set_right_color},
        {style.top, format_set_top_color}, {style.bottom, format_set_bottom_color}};
    for (const auto &[side, set] : lines)
        if (side.line != BorderLine::None)
            set(format, lxwBorder(side.line));
    // A colour is set only on a side that has a line. Black is left out, as for the font.
    for (const auto &[side, set] : colors)
        if (side.line != BorderLine::None && (side.color & 0xffffff) != 0)
            set(format, lxwColor(side.color));
    // Cells in Excel are locked unless told otherwise, so just the exception is written. Locking
    // and formula hiding take effect once the sheet is protected, which writeSheet does last but
    // one.
    if (!style.locked)
        format_set_unlocked(format);
    if (style.formulaHidden)
        format_set_hidden(format);
}

// A formula that names another workbook ("'[Book2]Sheet'!A1") has no meaning
// in the file written: its value is written instead.
bool namesAnotherWorkbook(const QString &formula)
{
    // Brackets inside a string literal are plain text: ="[a]" is not a reference to a workbook. A
    // doubled quote inside a literal flips the flag twice and so leaves it as it was.
    bool inString = false;
    for (QChar c : formula) {
        if (c == QLatin1Char('"'))
            inString = !inString;
        else if (!inString && c == QLatin1Char('['))
            return true;
    }
    return false;
}

// Carries one document into one open workbook. It owns neither: the document must outlive it, and
// the caller closes the workbook after write(), whether that succeeded or not. Formats are made on
// first use and shared by all sheets, so one writer must serve the whole workbook.
class XlsxWriter
{
public:
    // One empty slot for each style of the document; format() fills a slot when its style is first
    // asked for.
    XlsxWriter(const SpreadsheetDocument &document, lxw_workbook *workbook)
        : m_document(document), m_workbook(workbook), m_formats(document.styles.size(), nullptr)
    {
    }

    FileResult write()
    {
        // The workbook's first format is every cell's default.
        lxw_format *base = STAILQ_FIRST(m_workbook->formats);
        // Cells, rows and columns for which format() gives null fall back on this format, so the
        // document's font must be put here and not only in the styles.
        format_set_font_name(base, m_document.defaultFontName.toUtf8().constData());
        format_set_font_size(base, m_document.defaultFontSize);
        for (size_t s = 0; s < m_document.sheets.size(); ++s) {
            const Sheet &sheet = m_document.sheets[s];
            // Sheets are added in document order, and writeLaterSettings relies on it to find the
            // part of a sheet by its index. The library returns null for a name it does not
            // accept, such as one too long, one already used or one with forbidden characters.
            lxw_worksheet *worksheet = workbook_add_worksheet(m_workbook, sheet.name.toUtf8().constData());
            if (!worksheet)
                return {FileError::WriteFailed, QStringLiteral("sheet name refused: %1").arg(sheet.name)};
            // activeSheet counts from 1 and the loop from 0. If the number matches no sheet, none
            // is activated here and the library's own choice, the first, stands.
            if (int(s) + 1 == m_document.activeSheet)
                worksheet_activate(worksheet);
            if (const FileResult result = writeSheet(sheet, worksheet); !result.ok())
                return result;
        }
        // Names come after the sheets because the library looks up the sheet of a name local to
        // one ("Sheet1!Total") among those already added. The definition is stored without its
        // equals sign, which is put back here.
        for (const DefinedName &name : m_document.names) {
            // Names Excel refuses are left out rather than failing the whole file.
            workbook_define_name(m_workbook, name.name.toUtf8().constData(),
                                 (QLatin1Char('=') + name.definition).toUtf8().constData());
        }
        return {};
    }

private:
    // Returns the one workbook format for a style, making it on first use, so a thousand cells of
    // style 3 share a single format. Style 0, negative numbers and numbers past the end give null,
    // which libxlsxwriter takes as the default format. The workbook owns what is returned.
    lxw_format *format(int style)
    {
        if (style <= 0 || style >= int(m_formats.size()))
            return nullptr;
        if (!m_formats[style]) {
            m_formats[style] = workbook_add_format(m_workbook);
            applyStyle(m_formats[style], m_document.styles[style], m_document);
        }
        return m_formats[style];
    }

    // The order matters: merged areas write into their cells and so must come before the cells
    // themselves. Rows and columns of the document count from 1, those of the library from 0,
    // hence the many subtractions of one. The first cell or picture that fails ends the sheet.
    FileResult writeSheet(const Sheet &sheet, lxw_worksheet *ws)
    {
        // Columns with neither width, style nor hidden mark are passed over. The others are set
        // one at a time, with all three properties in one call, as a later call for the same
        // column would replace the earlier one.
        for (int column = 1; column <= kMaxColumns; ++column) {
            const auto width = sheet.columnWidths.find(column);
            const auto style = sheet.columnStyles.find(column);
            const bool hidden = sheet.hiddenColumns.count(column) > 0;
            if (width == sheet.columnWidths.end() && style == sheet.columnStyles.end() && !hidden)
                continue;
            lxw_row_col_options options = {};
            // A hidden column still gets its width, or the default one, so it has a usable size
            // when shown again.
            options.hidden = hidden;
            worksheet_set_column_opt(ws, lxw_col_t(column - 1), lxw_col_t(column - 1),
                                     width != sheet.columnWidths.end() ? width->second : LXW_DEF_COL_WIDTH,
                                     style != sheet.columnStyles.end() ? format(style->second) : nullptr, &options);
        }
        // A row may have a height, a style and a hidden mark in three separate containers. The set
        // gathers the row numbers so that each row is set once with everything it has; separate
        // calls would overwrite one another. Only rows named somewhere are visited, not the whole
        // height of a sheet.
        std::set<int> rows;
        for (const auto &[row, height] : sheet.rowHeights)
            rows.insert(row);
        for (const auto &[row, style] : sheet.rowStyles)
            rows.insert(row);
        rows.insert(sheet.hiddenRows.begin(), sheet.hiddenRows.end());
        for (int row : rows) {
            const auto height = sheet.rowHeights.find(row);
            const auto style = sheet.rowStyles.find(row);
            lxw_row_col_options options = {};
            options.hidden = sheet.hiddenRows.count(row) > 0;
            worksheet_set_row_opt(ws, lxw_row_t(row - 1),
                                  height != sheet.rowHeights.end() ? height->second : LXW_DEF_ROW_HEIGHT,
                                  style != sheet.rowStyles.end() ? format(style->second) : nullptr, &options);
        }
        // The style of each merged area is its first cell's: one pass over the
        // cells finds them all, not one pass an area.
        std::map<std::pair<int, int>, int> mergedStyles;
        // The 0 stands for the default style and remains where the sheet lists no cell at the
        // area's top left corner.
        for (const CellRange &range : sheet.merged)
            mergedStyles[{range.firstRow, range.firstColumn}] = 0;
        if (!mergedStyles.empty())
            for (const Cell &cell : sheet.cells)
                if (const auto found = mergedStyles.find({cell.row, cell.column}); found != mergedStyles.end())
                    found->second = cell.style;
        for (const CellRange &range : sheet.merged) {
            const int style = mergedStyles[{range.firstRow, range.firstColumn}];
            // This writes an empty first cell and formatted blanks over the rest of the area; the
            // loop over the cells then puts the real content in. B2:C3 goes in as 1, 1, 2, 2. The
            // result is not looked at, so an area the library refuses, such as a single cell,
            // stays unmerged without failing the file.
            worksheet_merge_range(ws, lxw_row_t(range.firstRow - 1), lxw_col_t(range.firstColumn - 1),
                                  lxw_row_t(range.lastRow - 1), lxw_col_t(range.lastColumn - 1), "", format(style));
        }
        for (const Cell &cell : sheet.cells)
            if (const lxw_error error = writeCell(ws, cell); error != LXW_NO_ERROR)
                return {FileError::WriteFailed,
                        QStringLiteral("cell at row %1, column %2: %3")
                            .arg(cell.row).arg(cell.column).arg(QString::fromUtf8(lxw_strerror(error)))};
        for (const Picture &picture : sheet.pictures)
            if (const lxw_error error = writePicture(sheet, picture, ws); error != LXW_NO_ERROR)
                return {FileError::WriteFailed,
                        QStringLiteral("picture at row %1: %2").arg(int(picture.row1)).arg(QString::fromUtf8(lxw_strerror(error)))};
        // No password and no options: the library's default protection, which anyone can lift in
        // Excel.
        if (sheet.isProtected)
            worksheet_protect(ws, nullptr, nullptr);
        writePrintLayout(sheet.print, ws);
        return {};
    }

    // Sizes in pixels as the spreadsheet programs reckon them from the
    // widths in characters and the heights in points.
    static double columnPixels(const Sheet &sheet, int column)
    {
        if (sheet.hiddenColumns.count(column))
            return 0;
        const auto found = sheet.columnWidths.find(column);
        const double width = found != sheet.columnWidths.end() ? found->second : kDefaultColumnWidth;
        // The two formulas meet at a width of 1, where both give 12 pixels. A width of 0.5 gives
        // 6; the default 8.43 gives 59 for the characters plus 5 of padding, 64 in all.
        return width < 1 ? std::floor(width * 12 + 0.5) : std::floor(width * 7 + 0.5) + 5;
    }
    static double rowPixels(const Sheet &sheet, int row)
    {
        if (sheet.hiddenRows.count(row))
            return 0;
        const auto found = sheet.rowHeights.find(row);
        // A point is 4/3 of a pixel at 96 dots an inch: 15 points make 20 pixels. Fractions are
        // cut off, not rounded.
        return std::floor(4.0 / 3.0 * (found != sheet.rowHeights.end() ? found->second : kDefaultRowHeight));
    }
    // The pixels from fractional position `from` to `to` along lines sized by `pixels`.
    template <typename Pixels>
    static double span(double from, double to, int limit, Pixels pixels)
    {
        // The whole part of a position is a line counted from 1, the fraction how far into that
        // line it lies. From 2.5 to 4.25 over columns of 64 pixels: half of column 2 (32), all of
        // column 3 (64) and a quarter of column 4 (16), 112 in all. If `to` is not beyond `from`
        // the sum stays 0.
        double total = 0;
        for (int line = int(std::floor(from)); line < to && line <= limit; ++line) {
            // Clips the range to the current line; only the first and last lines can be partly
            // covered. Hidden lines add 0, since their size is 0.
            const double start = std::max(from, double(line)), end = std::min(to, line + 1.0);
            if (end > start)
                total += pixels(line) * (end - start);
        }
        return total;
    }

    // Turns the picture's corners, given as fractional cell positions, into what the library
    // wants: a first cell, a pixel offset within it and a scale against the image's own size. The
    // sizes come from the sheet's data, not from the worksheet being written.
    static lxw_error writePicture(const Sheet &sheet, const Picture &picture, lxw_worksheet *ws)
    {
        // A PNG names its width and height at bytes 16 to 23.
        const QByteArray &png = picture.png;
        // The length is checked first, as the size fields end at byte 23. Anything but a PNG fails
        // here, and with it the whole file.
        if (png.size() < 24 || !png.startsWith("\x89PNG"))
            return LXW_ERROR_IMAGE_DIMENSIONS;
        // The bytes 00 00 02 80 give 640. Each byte is made unsigned first, as a plain char of
        // 0x80 or more may be negative and would spoil the other bits when widened.
        const auto bigEndian = [&png](int at) {
            return double(quint32(quint8(png[at])) << 24 | quint32(quint8(png[at + 1])) << 16
                          | quint32(quint8(png[at + 2])) << 8 | quint32(quint8(png[at + 3])));
        };
        const double imageWidth = bigEndian(16), imageHeight = bigEndian(20);
        // A size of zero would be divided by below.
        if (imageWidth <= 0 || imageHeight <= 0)
            return LXW_ERROR_IMAGE_DIMENSIONS;
        const auto column = [&sheet](int c) { return columnPixels(sheet, c); };
        const auto row = [&sheet](int r) { return rowPixels(sheet, r); };
        // The cast drops the fraction, so 3.75 starts in column 3. A position outside the sheet is
        // drawn to its nearest edge.
        const int firstColumn = std::clamp(int(picture.column1), 1, kMaxColumns);
        const int firstRow = std::clamp(int(picture.row1), 1, kMaxRows);
        lxw_image_options options = {};
        // The fraction dropped above comes back as pixels: 0.75 of a 64-pixel column is an offset
        // of 48. For a position before the first column or row the span is empty and the offset 0.
        options.x_offset = int32_t(std::lround(span(firstColumn, picture.column1, kMaxColumns, column)));
        options.y_offset = int32_t(std::lround(span(firstRow, picture.row1, kMaxRows, row)));
        // A picture spread over 160 pixels with an image 320 wide gets 0.5. The floor of one pixel
        // keeps the scale above zero where both corners coincide or all the columns between them
        // are hidden.
        options.x_scale = std::max(1.0, span(picture.column1, picture.column2, kMaxColumns, column)) / imageWidth;
        options.y_scale = std::max(1.0, span(picture.row1, picture.row2, kMaxRows, row)) / imageHeight;
        // The option's type is a pointer to non-const characters, hence the cast.
        options.description = const_cast<char *>("");
        return worksheet_insert_image_buffer_opt(ws, lxw_row_t(firstRow - 1), lxw_col_t(firstColumn - 1),
                                                 reinterpret_cast<const unsigned char *>(png.constData()),
                                                 size_t(png.size()), &options);
    }

    static void writePrintLayout(const PrintLayout &print, lxw_worksheet *ws)
    {
        // A layout equal to a fresh one adds nothing to the sheet, which keeps the library's
        // defaults.
        if (print == PrintLayout())
            return;
        if (print.landscape)
            worksheet_set_landscape(ws);
        // Besides choosing the paper, this call makes the library write a pageSetup element, even
        // for paper 0. writeLaterSettings needs that element for black and white, so the call must
        // not be made conditional.
        worksheet_set_paper(ws, uint8_t(std::clamp(print.paper, 0, 255)));
        worksheet_set_margins(ws, print.leftMargin, print.rightMargin, print.topMargin, print.bottomMargin);
        // The texts live as long as the workbook is being written: libxlsxwriter copies them.
        if (!print.header.isEmpty()) {
            lxw_header_footer_options options = {};
            // A margin of zero or less counts as not given and becomes 0.3 inches.
            options.margin = print.headerMargin > 0 ? print.headerMargin : 0.3;
            // Excel takes at most 255 characters in a header or footer; a longer text is cut
            // rather than refused.
            worksheet_set_header_opt(ws, print.header.left(255).toUtf8().constData(), &options);
        }
        if (!print.footer.isEmpty()) {
            lxw_header_footer_options options = {};
            options.margin = print.footerMargin > 0 ? print.footerMargin : 0.3;
            worksheet_set_footer_opt(ws, print.footer.left(255).toUtf8().constData(), &options);
        }
        // Fitting and scaling exclude each other: setting a print scale switches fitting off in
        // the library, so a scale is passed only without fitting. A fit of 0 pages leaves that
        // direction free, as for one page wide and any number tall.
        if (print.fitToPages)
            worksheet_fit_to_pages(ws, uint16_t(std::clamp(print.fitWidth, 0, 32767)),
                                   uint16_t(std::clamp(print.fitHeight, 0, 32767)));
        else if (print.scale != 100)
            worksheet_set_print_scale(ws, uint16_t(std::clamp(print.scale, 10, 400)));
        // The library keeps one print area for a sheet, and a second call would replace the first,
        // so the first of the list is taken.
        if (!print.printAreas.empty()) {
            const CellRange &a = print.printAreas.front();
            worksheet_print_area(ws, lxw_row_t(a.firstRow - 1), lxw_col_t(a.firstColumn - 1), lxw_row_t(a.lastRow - 1),
                                 lxw_col_t(a.lastColumn - 1));
        }
        // 0 means no repeated rows. A last row before the first is raised to it: first 3 and last
        // 0 repeat row 3 alone.
        if (print.titleFirstRow > 0)
            worksheet_repeat_rows(ws, lxw_row_t(print.titleFirstRow - 1),
                                  lxw_row_t(std::max(print.titleFirstRow, print.titleLastRow) - 1));
        // Printed and screen grid lines are one setting of the writer.
        if (print.gridLines || !print.screenGridLines)
            worksheet_gridlines(ws, uint8_t((print.gridLines ? LXW_SHOW_PRINT_GRIDLINES : 0)
                                            | (print.screenGridLines ? LXW_SHOW_SCREEN_GRIDLINES : 0)));
        if (print.centerHorizontally)
            worksheet_center_horizontally(ws);
        if (print.centerVertically)
            worksheet_center_vertically(ws);
        if (!print.zeroValues)
            worksheet_hide_zero(ws);
        // The writer takes lists ended by 0, of the rows and columns above
        // and left of which a page starts (counted from 0).
        std::vector<lxw_row_t> rows;
        // A break before row 1 is dropped: no page could end there, and its 0 would end the list
        // early. Breaks at 1, 11 and 21 become 10, 20 and the closing 0.
        for (int row : print.rowBreaks)
            if (row > 1)
                rows.push_back(lxw_row_t(row - 1));
        if (!rows.empty()) {
            rows.push_back(0);
            worksheet_set_h_pagebreaks(ws, rows.data());
        }
        // The same for columns: a break before column 1 would also give a 0 and is dropped.
        std::vector<lxw_col_t> columns;
        for (int column : print.columnBreaks)
            if (column > 1)
                columns.push_back(lxw_col_t(column - 1));
        if (!columns.empty()) {
            columns.push_back(0);
            worksheet_set_v_pagebreaks(ws, columns.data());
        }
    }

    // A cell with a usable formula is written with its last value beside it, so that readers which
    // do not calculate have something to show. A formula naming another workbook falls through to
    // the second switch, which writes the value alone. The library's error goes back to
    // writeSheet, which adds the position.
    lxw_error writeCell(lxw_worksheet *ws, const Cell &cell)
    {
        const lxw_row_t row = lxw_row_t(cell.row - 1);
        const lxw_col_t column = lxw_col_t(cell.column - 1);
        // Null for the default style, which every write call below accepts.
        lxw_format *f = format(cell.style);
        if (!cell.formula.isEmpty() && !namesAnotherWorkbook(cell.formula)) {
            const QByteArray formula = cell.formula.toUtf8();
            switch (cell.kind) {
            case CellKind::Number:
            case CellKind::Boolean:
                return worksheet_write_formula_num(ws, row, column, formula.constData(), f, cell.number);
            case CellKind::Text:
            case CellKind::Error:
                return worksheet_write_formula_str(ws, row, column, formula.constData(), f,
                                                   excelText(cell.text).constData());
            case CellKind::Empty:
                return worksheet_write_formula_str(ws, row, column, formula.constData(), f, "");
            }
        }
        switch (cell.kind) {
        case CellKind::Number: return worksheet_write_number(ws, row, column, cell.number, f);
        // Any number but 0 is true.
        case CellKind::Boolean: return worksheet_write_boolean(ws, row, column, cell.number != 0, f);
        case CellKind::Text:
            return worksheet_write_string(ws, row, column, excelText(cell.text).constData(), f);
        case CellKind::Error:
            // An error constant is the formula of that error ("#DIV/0!").
            return worksheet_write_formula_str(ws, row, column, cell.text.toUtf8().constData(), f,
                                               cell.text.toUtf8().constData());
        // With a null format the library writes nothing for a blank; with one, the cell stays in
        // the file to carry its look.
        case CellKind::Empty: return worksheet_write_blank(ws, row, column, f);
        }
        return LXW_NO_ERROR;
    }

    // A reference, not a copy: the document must stay unchanged and alive while write() runs.
    const SpreadsheetDocument &m_document;
    lxw_workbook *m_workbook;
    // Indexed by style number; slot 0 stays null, as style 0 is the default. The formats are freed
    // by workbook_close, so the pointers are of no use after it.
    std::vector<lxw_format *> m_formats;
};

// libxlsxwriter has no setting for iteration nor for printing in black and
// white: the parts it wrote get those attributes afterwards, the package
// written again whole.
FileResult writeLaterSettings(const QString &file, const SpreadsheetDocument &document)
{
    const CalculationSettings &calculation = document.calculation;
    std::set<QByteArray> blackAndWhite;
    // The library names the sheet parts by the order they were added, counting from 1, so index 0
    // of the document is sheet1.xml.
    for (size_t index = 0; index < document.sheets.size(); ++index)
        if (document.sheets[index].print.blackAndWhite)
            blackAndWhite.insert("xl/worksheets/sheet" + QByteArray::number(qsizetype(index + 1)) + ".xml");
    // With neither setting in use the package is not opened again at all.
    if (!calculation.iterate && blackAndWhite.empty())
        return {};
    std::vector<std::pair<QString, QByteArray>> entries;
    {
        // The inner block ends the reader's life before the same file is written again below.
        ZipPackage zip;
        if (FileResult opened = zip.open(file); !opened.ok())
            return opened;
        for (const QByteArray &name : zip.entryNames()) {
            QByteArray bytes;
            if (FileResult read = zip.read(name.constData(), &bytes); !read.ok())
                return read;
            if (blackAndWhite.count(name)) {
                // A missing element fails the file rather than losing the setting silently;
                // writePrintLayout sees to it that the element is there.
                const qsizetype at = bytes.indexOf("<pageSetup ");
                if (at < 0)
                    return {FileError::WriteFailed, QStringLiteral("no page set-up to print in black and white")};
                // 11 is the length of "<pageSetup " with its space, so the new attribute lands
                // before the existing ones.
                bytes.insert(at + 11, "blackAndWhite=\"1\" ");
            }
            if (name == "xl/workbook.xml" && calculation.iterate) {
                const qsizetype at = bytes.indexOf("<calcPr ");
                if (at < 0)
                    return {FileError::WriteFailed, QStringLiteral("no calculation element to set")};
                // 8 is the length of "<calcPr " with its space. Seventeen significant digits are
                // enough for any double to be read back as exactly the same value.
                bytes.insert(at + 8, QStringLiteral("iterate=\"1\" iterateCount=\"%1\" iterateDelta=\"%2\" ")
                                         .arg(calculation.maxIterations)
                                         .arg(QString::number(calculation.maxChange, 'g', 17))
                                         .toUtf8());
            }
            entries.emplace_back(QString::fromUtf8(name), std::move(bytes));
        }
    }
    // This still rewrites the temporary file, so a failure here leaves the target as it was.
    return writeZipPackage(file, entries);
}

} // namespace

FileResult writeXlsx(const SpreadsheetDocument &document, const QString &path)
{
    // Given no sheet, the library would add an empty one of its own on closing.
    if (document.sheets.empty())
        return {FileError::WriteFailed, QStringLiteral("no sheet")};
    // Reserve a temporary name beside the target: the rename stays on one file system.
    QTemporaryFile reserved(QFileInfo(path).absolutePath() + QStringLiteral("/.xlsx-XXXXXX"));
    if (!reserved.open())
        return {FileError::WriteFailed, reserved.errorString()};
    // The random part of the name is filled in by open(), so the name is read after it.
    const QString temporary = reserved.fileName();
    // Closing keeps the file on disk and the name taken, while the library writes to that name.
    // Until auto-removal is switched off at the end, any return deletes the file.
    reserved.close();
    // All zero keeps the library's constant-memory mode off. In that mode rows must be written in
    // order and cannot be gone back to, which would break writing the merged areas before the
    // cells.
    lxw_workbook_options options = {};
    lxw_workbook *workbook = workbook_new_opt(QFile::encodeName(temporary).constData(), &options);
    if (!workbook)
        return {FileError::WriteFailed, QStringLiteral("cannot start the workbook")};
    FileResult result = XlsxWriter(document, workbook).write();
    // Closing writes the file and frees the workbook with its formats, so it must run even after a
    // failed write(). The workbook must not be touched after it.
    const lxw_error closed = workbook_close(workbook);
    // An error from write() says more than one from closing, so the first is kept.
    if (result.ok() && closed != LXW_NO_ERROR)
        result = {FileError::WriteFailed, QString::fromUtf8(lxw_strerror(closed))};
    if (result.ok())
        result = writeLaterSettings(temporary, document);
    if (!result.ok())
        return result;
    if (!sys::renameDurably(temporary, path))
        return {FileError::WriteFailed, QStringLiteral("cannot rename over %1").arg(path)};
    // After the rename nothing is left under the temporary name, so the destructor must not try to
    // delete it.
    reserved.setAutoRemove(false);
    return {};
}

} // namespace kz::office
