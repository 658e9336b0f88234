// Converting workbooks to and from the office layer's spreadsheet model.
//
// Writing keeps what the exchange formats hold: values, formulas in the
// engine's own syntax (the A1 syntax of the Excel files), cell, row and column
// formats, widths and heights in the files' units, hidden rows and columns,
// merged areas, names and sheet protection. Reading builds a new workbook
// through the engine's own setters, so every formula is compiled and
// registered as if typed; a formula the engine cannot read keeps the value the
// file stored for it.

#include "workbook_exchange.h"
#include "picture_objects.h"

#include "number_format.h"

#include "platform/office/spreadsheet_files.h"

#include <algorithm>

namespace kz::sheet {
namespace {

constexpr double kTwipsPerPoint = 20;

// A format code as the exchange files read it. The engine reads the blanks of
// "# ##0.00" as grouping the thousands, as French users write them; other
// programs take a blank of a code for a blank to show ("1234 567,89",
// " 12,50"), so the code is written with commas wherever the engine groups.
QString exchangedFormatCode(const QString &code)
{
    if (!code.contains(u' '))
        return code;
    QString grouped = code;
    bool quoted = false, bracketed = false;
    const auto isPlaceholder = [](QChar c) { return c == u'#' || c == u'0' || c == u'?'; };
    for (qsizetype i = 0; i < grouped.size(); ++i) {
        const QChar c = grouped.at(i);
        if (quoted) {
            quoted = c != u'"';
        } else if (bracketed) {
            bracketed = c != u']';
        } else if (c == u'"') {
            quoted = true;
        } else if (c == u'[') {
            bracketed = true;
        } else if (c == u'\\' || c == u'_' || c == u'*') {
            ++i;   // the next character is shown or padded, not read
        } else if (c == u' ' && i > 0 && i + 1 < grouped.size() && isPlaceholder(grouped.at(i - 1))
                   && isPlaceholder(grouped.at(i + 1))) {
            grouped[i] = u',';
        }
    }
    if (grouped == code)
        return code;
    // Only where the engine itself reads the blanks as grouping: the two codes
    // then show the same texts ("0# ## ## ##", a telephone number, keeps its blanks).
    const NumberFormat asWritten(code), withCommas(grouped);
    const NumberSeparators french{u',', u' ', u'/', u':'};
    for (const double probe : {1234567.891, -1234567.891, 12.5, 0.0})
        if (asWritten.format(Value(probe), french) != withCommas.format(Value(probe), french))
            return code;
    return grouped;
}

office::CellStyle styleOfFormat(const CellFormat &f)
{
    office::CellStyle s;
    s.numberFormat = exchangedFormatCode(f.numberFormat);
    s.horizontal = office::HorizontalAlign(std::clamp(int(f.horizontal) - 1, 0, 6));
    s.vertical = office::VerticalAlign(std::clamp(int(f.vertical) - 1, 0, 2));
    s.wrapText = f.wrapText;
    static constexpr int kRotations[] = {0, 255, 90, -90};
    s.rotation = f.orientation < 4 ? kRotations[f.orientation] : 0;
    s.fontName = f.fontName;
    s.fontSize = f.fontSize / kTwipsPerPoint;
    s.bold = f.bold;
    s.italic = f.italic;
    s.underline = f.underline;
    s.strikeOut = f.strikeOut;
    s.fontColor = f.fontColor;
    s.pattern = f.pattern;
    s.patternForeground = f.patternForeground;
    s.patternBackground = f.patternBackground;
    const auto side = [](const Border &b) {
        return office::BorderSide{office::BorderLine(std::min<int>(b.style, 7)), b.color};
    };
    s.left = side(f.left);
    s.right = side(f.right);
    s.top = side(f.top);
    s.bottom = side(f.bottom);
    s.locked = f.locked;
    s.formulaHidden = f.hidden;
    return s;
}

CellFormat formatOfStyle(const office::CellStyle &s, const office::SpreadsheetDocument &document)
{
    CellFormat f;
    f.numberFormat = s.numberFormat.isEmpty() ? QStringLiteral("General") : s.numberFormat;
    f.horizontal = HorizontalAlignment(int(s.horizontal) + 1);
    f.vertical = VerticalAlignment(int(s.vertical) + 1);
    f.wrapText = s.wrapText;
    f.orientation = s.rotation == 255 ? 1 : s.rotation > 0 ? 2 : s.rotation < 0 ? 3 : 0;
    // The document's default font is the workbook's: a cell naming it names no font of its own.
    f.fontName = s.fontName == document.defaultFontName ? QString() : s.fontName;
    f.fontSize = s.fontSize == document.defaultFontSize ? 0 : qRound(s.fontSize * kTwipsPerPoint);
    f.bold = s.bold;
    f.italic = s.italic;
    f.underline = s.underline;
    f.strikeOut = s.strikeOut;
    f.fontColor = s.fontColor;
    f.pattern = quint8(std::clamp(s.pattern, 0, 18));
    f.patternForeground = s.patternForeground;
    f.patternBackground = s.patternBackground;
    const auto border = [](const office::BorderSide &side) { return Border{quint8(side.line), side.color}; };
    f.left = border(s.left);
    f.right = border(s.right);
    f.top = border(s.top);
    f.bottom = border(s.bottom);
    f.locked = s.locked;
    f.hidden = s.formulaHidden;
    return f;
}

void setCellValue(office::Cell &cell, const Value &value)
{
    if (value.isNumber()) {
        cell.kind = office::CellKind::Number;
        cell.number = value.number();
    } else if (value.isText()) {
        cell.kind = office::CellKind::Text;
        cell.text = value.text();
    } else if (value.isBoolean()) {
        cell.kind = office::CellKind::Boolean;
        cell.number = value.boolean() ? 1 : 0;
    } else if (value.isError()) {
        cell.kind = office::CellKind::Error;
        cell.text = errorText(value.error());
    }
}

Value valueOfCell(const office::Cell &cell)
{
    switch (cell.kind) {
    case office::CellKind::Number: return Value(cell.number);
    case office::CellKind::Text: return Value(cell.text);
    case office::CellKind::Boolean: return Value::boolean(cell.number != 0);
    case office::CellKind::Error: return Value(errorFromText(cell.text).value_or(ErrorCode::NA));
    case office::CellKind::Empty: break;
    }
    return Value();
}

// The exchange formats know no range formats: the empty cells of a column's
// runs from row `from` up to row `upTo` (excluded) go as formatted blanks.
void appendRunBlanks(office::Sheet &sheet, const Column &column, int c, int from, int upTo)
{
    for (auto run = column.firstRunFrom(from); run != column.formatRuns.end() && run->firstRow < upTo; ++run)
        for (int r = std::max(int(run->firstRow), from); r <= std::min(int(run->lastRow), upTo - 1); ++r) {
            office::Cell &blank = sheet.cells.emplace_back();
            blank.row = r;
            blank.column = c;
            blank.style = int(run->format);
        }
}

// How many cells documentOf writes for the sheet: every slot, and every empty
// row of a column's format runs.
std::size_t cellCount(const SheetData &data)
{
    std::size_t count = 0;
    for (int c = 1; c <= kMaxColumns; ++c) {
        const Column &column = data.columns[c];
        count += column.cells.size();
        auto slot = column.cells.begin();
        for (const FormatRun &run : column.formatRuns) {
            while (slot != column.cells.end() && slot->row < run.firstRow)
                ++slot;
            const auto first = slot;
            while (slot != column.cells.end() && slot->row <= run.lastRow)
                ++slot;
            count += std::size_t(run.lastRow - run.firstRow + 1) - std::size_t(slot - first);
        }
    }
    return count;
}

// Excel marks the functions it added after 2007 with "_xlfn.", which the
// engine knows by their plain names. Without the mark Excel and LibreOffice
// take the name for an unknown one (#NAME?).
constexpr QLatin1String kMarkedFunctions[] = {QLatin1String("AGGREGATE")};
const QLatin1String kFunctionMark("_xlfn.");

QString withoutFunctionPrefixes(QString formula)
{
    return formula.remove(kFunctionMark);
}

// The formula with the mark before each call of a function that needs it;
// texts and quoted sheet names are left as they are.
QString withFunctionPrefixes(const QString &formula)
{
    QString out;
    QChar quote;
    for (qsizetype i = 0; i < formula.size(); ++i) {
        const QChar c = formula[i];
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();   // a doubled quote closes and opens again
        } else if (c == u'"' || c == u'\'') {
            quote = c;
        } else if (i == 0 || !(formula[i - 1].isLetterOrNumber() || formula[i - 1] == u'_' || formula[i - 1] == u'.')) {
            const QStringView rest = QStringView(formula).mid(i);
            for (const QLatin1String name : kMarkedFunctions)
                if (rest.startsWith(name, Qt::CaseInsensitive) && rest.mid(name.size()).startsWith(u'('))
                    out += kFunctionMark;
        }
        out += c;
    }
    return out;
}

// The document of the whole workbook; style n of the document is format record n.
office::SpreadsheetDocument documentOf(Workbook::Impl &d)
{
    office::SpreadsheetDocument document;
    document.defaultFontName = d.defaultFont.name;
    document.defaultFontSize = d.defaultFont.size / kTwipsPerPoint;
    document.activeSheet = d.currentSheet;
    document.calculation = {d.iteration, d.maxIterations, d.maxChange};
    document.styles.clear();
    for (const CellFormat &format : d.formatRecords)
        document.styles.push_back(styleOfFormat(format));
    for (const auto &data : d.sheets) {
        office::Sheet sheet;
        sheet.name = data->name;
        // A sheet of a long export holds a million cells and blanks: room for
        // them all is made once, not grown and moved again and again.
        sheet.cells.reserve(cellCount(*data));
        for (int c = 1; c <= kMaxColumns; ++c) {
            int from = 1;
            for (const CellSlot &slot : data->columns[c].cells) {
                appendRunBlanks(sheet, data->columns[c], c, from, slot.row);
                from = slot.row + 1;
                office::Cell &cell = sheet.cells.emplace_back();
                cell.row = slot.row;
                cell.column = c;
                cell.style = int(slot.format);
                if (slot.formula >= 0) {
                    const FormulaCell &formula = d.formulas[slot.formula];
                    cell.formula =
                        withFunctionPrefixes(formulaText(*formula.formula, FormulaSyntax::Own, slot.row, c, d));
                    setCellValue(cell, formula.value);
                } else {
                    setCellValue(cell, slot.value);
                }
            }
            appendRunBlanks(sheet, data->columns[c], c, from, kMaxRows + 1);
        }
        sheet.columnWidths = data->columnWidths;
        for (const auto &[row, twips] : data->rowHeights)
            sheet.rowHeights[row] = twips / kTwipsPerPoint;
        for (const auto &[row, format] : data->rowFormats)
            sheet.rowStyles[row] = int(format);
        for (const auto &[column, format] : data->columnFormats)
            sheet.columnStyles[column] = int(format);
        sheet.hiddenRows = data->hiddenRows;
        sheet.hiddenColumns = data->hiddenColumns;
        for (const Area &a : data->merged)
            sheet.merged.push_back({a.firstRow, a.firstColumn, a.lastRow, a.lastColumn});
        sheet.isProtected = data->isProtected;
        const PageSetup &page = data->pageSetup;
        office::PrintLayout &print = sheet.print;
        print.header = page.header;
        print.footer = page.footer;
        print.leftMargin = page.leftMargin;
        print.rightMargin = page.rightMargin;
        print.topMargin = page.topMargin;
        print.bottomMargin = page.bottomMargin;
        print.headerMargin = page.headerMargin;
        print.footerMargin = page.footerMargin;
        print.landscape = page.landscape;
        print.paper = page.paper;
        print.scale = page.scale;
        print.fitToPages = page.fitToPages;
        print.fitWidth = page.fitWidth;
        print.fitHeight = page.fitHeight;
        for (const Area &a : page.printAreas)
            print.printAreas.push_back({a.firstRow, a.firstColumn, a.lastRow, a.lastColumn});
        print.titleFirstRow = page.titleFirstRow;
        print.titleLastRow = page.titleLastRow;
        print.gridLines = page.gridLines;
        print.blackAndWhite = page.blackAndWhite;
        print.screenGridLines = page.screenGridLines;
        print.centerHorizontally = page.centerHorizontally;
        print.centerVertically = page.centerVertically;
        print.zeroValues = page.zeroValues;
        print.rowBreaks = page.rowBreaks;
        print.columnBreaks = page.columnBreaks;
        for (const DrawnObject &object : data->objects)
            if (const QByteArray image = pictureImage(object); !image.isEmpty())
                sheet.pictures.push_back({std::min(object.column1, object.column2), std::min(object.row1, object.row2),
                                          std::max(object.column1, object.column2), std::max(object.row1, object.row2),
                                          image});
        document.sheets.push_back(std::move(sheet));
    }
    for (const DefinedName &name : d.names)
        if (name.definition)
            document.names.push_back(
                {name.name, withFunctionPrefixes(formulaText(*name.definition, FormulaSyntax::Own, 1, 1, d))});
    return document;
}

// The separators of delimited text follow the workbook's decimal mark.
office::DelimitedTextOptions textOptions(const NumberSeparators &separators)
{
    return office::delimitedTextOptionsFor(separators.decimal);
}

// The text of a shared formula, written for its first cell, as seen from `cell`.
QString formulaTextAt(const office::Cell &cell, Workbook::Impl &state)
{
    if (cell.sharedFrom.row == 0 || (cell.sharedFrom.row == cell.row && cell.sharedFrom.column == cell.column))
        return cell.formula;
    const std::optional<Formula> parsed =
        parseFormula(cell.formula, FormulaSyntax::Own, cell.sharedFrom.row, cell.sharedFrom.column, state);
    return parsed ? formulaText(*parsed, FormulaSyntax::Own, cell.row, cell.column, state) : QString();
}


void loadSheet(Workbook &book, Workbook::Impl &state, int s, const office::Sheet &sheet,
               const std::vector<quint32> &formats)
{
    SheetData &data = *state.sheets[s - 1];
    const auto formatOf = [&](int style) {
        return style >= 0 && size_t(style) < formats.size() ? formats[style] : 0u;
    };
    for (const auto &[row, style] : sheet.rowStyles)
        if (row >= 1 && row <= kMaxRows && formatOf(style))
            data.rowFormats[row] = formatOf(style);
    for (const auto &[column, style] : sheet.columnStyles)
        if (column >= 1 && column <= kMaxColumns && formatOf(style))
            data.columnFormats[column] = formatOf(style);
    for (const office::Cell &cell : sheet.cells) {
        if (cell.row < 1 || cell.row > kMaxRows || cell.column < 1 || cell.column > kMaxColumns)
            continue;
        if (formatOf(cell.style) != state.inheritedFormat(data, cell.row, cell.column))
            state.obtainSlot(data, cell.row, cell.column).format = formatOf(cell.style);
        const QString formula = cell.formula.isEmpty() ? QString() : formulaTextAt(cell, state);
        if (formula.isEmpty()
            || book.setFormula(s, cell.row, cell.column, withoutFunctionPrefixes(formula)) != SheetError::None)
            book.setValue(s, cell.row, cell.column, valueOfCell(cell));
    }
    for (const auto &[column, width] : sheet.columnWidths)
        if (column >= 1 && column <= kMaxColumns)
            book.setColumnWidth(s, column, column, width);
    for (const auto &[row, points] : sheet.rowHeights)
        if (row >= 1 && row <= kMaxRows)
            book.setRowHeight(s, row, row, points * kTwipsPerPoint);
    for (int row : sheet.hiddenRows)
        if (row >= 1 && row <= kMaxRows)
            book.setRowsHidden(s, row, row, true);
    for (int column : sheet.hiddenColumns)
        if (column >= 1 && column <= kMaxColumns)
            book.setColumnsHidden(s, column, column, true);
    for (const office::CellRange &r : sheet.merged)
        book.mergeCells(s, {r.firstRow, r.firstColumn, r.lastRow, r.lastColumn});
    book.setSheetProtected(s, sheet.isProtected);
}

void loadDocument(Workbook &book, Workbook::Impl &state, const office::SpreadsheetDocument &document)
{
    book.clear();
    book.setDefaultFont({document.defaultFontName, qRound(document.defaultFontSize * kTwipsPerPoint)});
    const int sheetCount = int(document.sheets.size());
    if (sheetCount > 1)
        book.insertSheets(2, sheetCount - 1);
    // Names first, so that every sheet's formulas find them; sheet names
    // before any formula, so that references between sheets resolve.
    for (int s = 1; s <= sheetCount; ++s)
        book.setSheetName(s, document.sheets[s - 1].name);
    std::vector<quint32> formats;
    for (const office::CellStyle &style : document.styles)
        formats.push_back(state.internFormat(formatOfStyle(style, document)));
    for (const office::DefinedName &name : document.names)
        book.defineName(name.name, withoutFunctionPrefixes(name.definition));
    for (int s = 1; s <= sheetCount; ++s)
        loadSheet(book, state, s, document.sheets[s - 1], formats);
    book.setCurrentSheet(std::clamp(document.activeSheet, 1, sheetCount));
    book.setIteration(document.calculation.iterate, document.calculation.maxIterations,
                      document.calculation.maxChange);
    book.recalc();
}

// The caller shows its own message for a failed read; what exactly failed
// goes to the log for whoever looks into the file.
SheetError readError(const QString &path, const office::FileResult &result)
{
    if (result.ok())
        return SheetError::None;
    qWarning("cannot read %s: %s", qUtf8Printable(path), qUtf8Printable(result.detail));
    return result.error == office::FileError::TookTooLong ? SheetError::ReadTookTooLong : SheetError::ReadFailed;
}

} // namespace

SheetError writeExchangeFile(Workbook::Impl &d, const QString &path, FileType type)
{
    d.settleForWriting();
    office::SpreadsheetDocument document = documentOf(d);
    office::FileResult result;
    switch (type) {
    case FileType::ExcelWorkbook:
    case FileType::ExcelOlderWorkbook: result = office::writeXlsx(document, path); break;
    case FileType::Csv: {
        const int current = std::clamp(d.currentSheet, 1, int(document.sheets.size()));
        result = office::writeDelimitedText(document.sheets[current - 1], path, textOptions(d.separators));
        break;
    }
    default: return SheetError::UnsupportedFileType;
    }
    if (!result.ok()) {
        qWarning("cannot write %s: %s", qUtf8Printable(path), qUtf8Printable(result.detail));
        return SheetError::WriteFailed;
    }
    return SheetError::None;
}

SheetError readExchangeFile(const QString &path, FileType type, const NumberSeparators &separators,
                            Workbook &loaded, Workbook::Impl &state)
{
    office::SpreadsheetDocument document;
    if (type == FileType::Csv) {
        office::Sheet sheet;
        const office::FileResult result =
            office::readDelimitedText(path, textOptions(separators), loaded.sheetName(1), &sheet);
        if (!result.ok())
            return readError(path, result);
        document.sheets.push_back(std::move(sheet));
    } else if (type == FileType::ExcelWorkbook || type == FileType::ExcelOlderWorkbook) {
        if (const office::FileResult result = office::readSpreadsheet(path, &document); !result.ok())
            return readError(path, result);
    } else {
        return SheetError::UnsupportedFileType;
    }
    loadDocument(loaded, state, document);
    return SheetError::None;
}

} // namespace kz::sheet
