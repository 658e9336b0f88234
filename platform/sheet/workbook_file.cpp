// The workbook file (type 12, ".VTS"): our own versioned binary format, written
// in the layout of QDataStream and through QSaveFile, so that an existing file is only ever
// replaced by a complete new one. docs/workbook-format.md describes the layout.
//
// Formulas are stored once per distinct compiled form (a filled column of
// "=C2*D2", "=C3*D3", ... is one entry, its references being relative), as
// tokens naming their sheets by position, their functions and defined names by
// text; each formula cell refers to its entry and carries its last value, so
// reading needs neither parsing nor recalculation.

#include "workbook_impl.h"
#include "platform/sys/durable_files.h"

#include "binary_stream.h"
#include "workbook_exchange.h"

#include <QFile>
#include <QSaveFile>
#include <algorithm>
#include <cmath>
#include <limits>

namespace kz::sheet {
namespace {

constexpr char kMagic[8] = {'K', 'Z', 'V', 'T', 'S', '\r', '\n', '\x1a'};
// Version 2 added the first page number and the black and white switch to
// the page set-up; a file of version 1 reads with their defaults. Version 3
// added the range formats after the cells; an older file has none, its
// formatted blanks being cell records.
// Version 4 added the array constant token (older files have none).
constexpr quint32 kFormatVersion = 4;
constexpr quint32 kFirstVersionWithPrintSwitches = 2;
constexpr quint32 kFirstVersionWithRangeFormats = 3;
constexpr qint32 kDeletedSheet = -2;     // a reference to a sheet deleted before writing

enum CellKind : quint8 { KindEmpty, KindNumber, KindText, KindBoolean, KindError, KindFormula };

void writeValue(BinaryWriter &out, const Value &v)
{
    if (v.isNumber())
        out << quint8(KindNumber) << v.number();
    else if (v.isText())
        out << quint8(KindText) << v.text();
    else if (v.isBoolean())
        out << quint8(KindBoolean) << v.boolean();
    else if (v.isError())
        out << quint8(KindError) << quint8(v.error());
    else
        out << quint8(KindEmpty);
}

Value readValue(BinaryReader &in, quint8 kind)
{
    switch (kind) {
    case KindNumber: {
        double n;
        in >> n;
        if (!std::isfinite(n)) // the engine holds no NaN nor infinity
            in.setStatus(BinaryReader::ReadCorruptData);
        return Value(n);
    }
    case KindText: { QString t; in >> t; return Value(std::move(t)); }
    case KindBoolean: { bool b; in >> b; return Value::boolean(b); }
    case KindError: {
        quint8 e;
        in >> e;
        if (e < quint8(ErrorCode::Null) || e > quint8(ErrorCode::NA))
            in.setStatus(BinaryReader::ReadCorruptData);
        return Value(ErrorCode(e));
    }
    default: return Value();
    }
}

BinaryWriter &operator<<(BinaryWriter &out, const Border &b) { return out << b.style << b.color; }
BinaryReader &operator>>(BinaryReader &in, Border &b) { return in >> b.style >> b.color; }

BinaryWriter &operator<<(BinaryWriter &out, const CellFormat &f)
{
    out << f.numberFormat << quint8(f.horizontal) << quint8(f.vertical) << f.wrapText << f.orientation;
    out << f.fontName << qint32(f.fontSize) << f.bold << f.italic << f.underline << f.strikeOut << f.fontColor;
    out << f.pattern << f.patternForeground << f.patternBackground;
    out << f.left << f.right << f.top << f.bottom << f.locked << f.hidden;
    return out;
}

BinaryReader &operator>>(BinaryReader &in, CellFormat &f)
{
    quint8 horizontal, vertical;
    qint32 fontSize;
    in >> f.numberFormat >> horizontal >> vertical >> f.wrapText >> f.orientation;
    in >> f.fontName >> fontSize >> f.bold >> f.italic >> f.underline >> f.strikeOut >> f.fontColor;
    in >> f.pattern >> f.patternForeground >> f.patternBackground;
    in >> f.left >> f.right >> f.top >> f.bottom >> f.locked >> f.hidden;
    f.horizontal = HorizontalAlignment(horizontal);
    f.vertical = VerticalAlignment(vertical);
    f.fontSize = fontSize;
    return in;
}

BinaryWriter &operator<<(BinaryWriter &out, const Area &a)
{
    return out << qint32(a.firstRow) << qint32(a.firstColumn) << qint32(a.lastRow) << qint32(a.lastColumn);
}

BinaryReader &operator>>(BinaryReader &in, Area &a)
{
    qint32 r1, c1, r2, c2;
    in >> r1 >> c1 >> r2 >> c2;
    a = {r1, c1, r2, c2};
    return in;
}

BinaryWriter &operator<<(BinaryWriter &out, const DrawnObject &o);
BinaryReader &operator>>(BinaryReader &in, DrawnObject &o);

template <typename T>
void writeList(BinaryWriter &out, const std::vector<T> &items)
{
    out << quint32(items.size());
    for (const T &item : items)
        out << item;
}

template <typename T>
void readList(BinaryReader &in, std::vector<T> &items)
{
    quint32 count = 0;
    in >> count;
    items.clear();
    for (quint32 i = 0; i < count && in.status() == BinaryReader::Ok; ++i) {
        T item{};
        in >> item;
        items.push_back(item);
    }
}

BinaryWriter &operator<<(BinaryWriter &out, const PageSetup &p)
{
    out << p.header << p.footer << p.leftMargin << p.rightMargin << p.topMargin << p.bottomMargin
        << p.headerMargin << p.footerMargin;
    writeList(out, p.printAreas);
    out << qint32(p.titleFirstRow) << qint32(p.titleLastRow) << qint32(p.titleFirstColumn)
        << qint32(p.titleLastColumn) << qint32(p.scale) << p.fitToPages << qint32(p.fitWidth)
        << qint32(p.fitHeight) << p.landscape << qint32(p.paper) << p.centerHorizontally << p.centerVertically
        << p.gridLines << p.headings;
    writeList(out, p.rowBreaks);
    writeList(out, p.columnBreaks);
    out << qint32(p.firstPageNumber) << p.blackAndWhite;
    return out;
}

void readPageSetup(BinaryReader &in, PageSetup &p, quint32 version)
{
    in >> p.header >> p.footer >> p.leftMargin >> p.rightMargin >> p.topMargin >> p.bottomMargin
        >> p.headerMargin >> p.footerMargin;
    readList(in, p.printAreas);
    in >> p.titleFirstRow >> p.titleLastRow >> p.titleFirstColumn >> p.titleLastColumn >> p.scale
        >> p.fitToPages >> p.fitWidth >> p.fitHeight >> p.landscape >> p.paper >> p.centerHorizontally
        >> p.centerVertically >> p.gridLines >> p.headings;
    readList(in, p.rowBreaks);
    readList(in, p.columnBreaks);
    if (version >= kFirstVersionWithPrintSwitches)
        in >> p.firstPageNumber >> p.blackAndWhite;
}

BinaryWriter &operator<<(BinaryWriter &out, const DrawnObject &o)
{
    return out << qint32(o.id) << quint8(o.kind) << o.column1 << o.row1 << o.column2 << o.row2 << o.color
               << qint32(o.lineStyle) << o.text << o.items << o.sourceRange << qint32(o.state);
}

BinaryReader &operator>>(BinaryReader &in, DrawnObject &o)
{
    quint8 kind;
    in >> o.id >> kind >> o.column1 >> o.row1 >> o.column2 >> o.row2 >> o.color >> o.lineStyle >> o.text
        >> o.items >> o.sourceRange >> o.state;
    o.kind = DrawnObjectKind(kind);
    return in;
}

template <typename Map>
void writeMap(BinaryWriter &out, const Map &map)
{
    out << quint32(map.size());
    for (const auto &[key, value] : map)
        out << qint32(key) << value;
}

template <typename Map>
void readMap(BinaryReader &in, Map &map)
{
    quint32 count = 0;
    in >> count;
    map.clear();
    for (quint32 i = 0; i < count && in.status() == BinaryReader::Ok; ++i) {
        qint32 key;
        typename Map::mapped_type value;
        in >> key >> value;
        map[key] = value;
    }
}

void writeSet(BinaryWriter &out, const std::set<int> &set)
{
    out << quint32(set.size());
    for (int v : set)
        out << qint32(v);
}

void readSet(BinaryReader &in, std::set<int> &set)
{
    quint32 count = 0;
    in >> count;
    set.clear();
    for (quint32 i = 0; i < count && in.status() == BinaryReader::Ok; ++i) {
        qint32 v;
        in >> v;
        set.insert(v);
    }
}

// Writer and reader
// -----------------

void writeSettings(BinaryWriter &out, const Workbook::Impl &d)
{
    out << d.autoRecalc << d.iteration << qint32(d.maxIterations) << d.maxChange << qint32(d.currentSheet);
    out << d.defaultFont.name << qint32(d.defaultFont.size);
    for (int i = 1; i <= 56; ++i)
        out << d.palette[i];
    writeList(out, d.formatRecords);
}

void writeSheet(BinaryWriter &out, const SheetData &s)
{
    out << s.name << s.isProtected << qint32(s.maxRow) << qint32(s.maxColumn);
    writeMap(out, s.rowHeadings);
    writeMap(out, s.columnHeadings);
    writeMap(out, s.rowFormats);
    writeMap(out, s.columnFormats);
    writeMap(out, s.columnWidths);
    writeMap(out, s.rowHeights);
    writeSet(out, s.hiddenRows);
    writeSet(out, s.hiddenColumns);
    writeList(out, s.merged);
    out << s.pageSetup;
    writeList(out, s.objects);
    out << qint32(s.nextObjectId);
}

// The distinct compiled formulas of the workbook, in order of first use.
struct FormulaTable
{
    std::unordered_map<const Formula *, quint32> index;
    std::vector<const Formula *> formulas;

    explicit FormulaTable(const Workbook::Impl &d)
    {
        for (const auto &sheet : d.sheets)
            for (const Column &column : sheet->columns)
                for (const CellSlot &slot : column.cells)
                    if (slot.formula >= 0) {
                        const Formula *f = d.formulas[slot.formula].formula.get();
                        if (index.emplace(f, quint32(formulas.size())).second)
                            formulas.push_back(f);
                    }
    }
};

void writeCorner(BinaryWriter &out, const RefCorner &c)
{
    out << qint32(c.row) << qint32(c.column) << quint8(c.rowAbsolute | c.columnAbsolute << 1);
}

void readCorner(BinaryReader &in, RefCorner &c)
{
    qint32 row, column;
    quint8 absolute;
    in >> row >> column >> absolute;
    c = {row, column, bool(absolute & 1), bool(absolute & 2)};
}

void writeFormula(BinaryWriter &out, const Formula &f, const Workbook::Impl &d)
{
    out << f.texts << quint32(f.tokens.size());
    for (const Token &t : f.tokens) {
        out << quint8(t.kind) << t.flags << t.argumentCount;
        switch (t.kind) {
        case TokenKind::Number: out << t.number; break;
        case TokenKind::Text:
        case TokenKind::Boolean:
        case TokenKind::Error: out << qint32(t.index); break;
        case TokenKind::Name: out << d.nameText(t.index); break;
        case TokenKind::Function:
            out << QString(t.function ? QString::fromLatin1(t.function->name) : f.texts.value(t.index));
            break;
        case TokenKind::Reference:
        case TokenKind::Area:
        case TokenKind::ExternalReference: {
            const int sheet = t.sheet < 0 ? -1 : d.sheetIndexOfId(t.sheet);
            out << qint32(t.sheet < 0 ? -1 : (sheet < 0 ? kDeletedSheet : sheet)) << qint32(t.index);
            writeCorner(out, t.first);
            writeCorner(out, t.last);
            break;
        }
        case TokenKind::Array: {
            const ValueArray &array = *f.arrays.at(std::size_t(t.index));
            out << qint32(array.rows) << qint32(array.columns);
            for (const Value &value : array.values)
                writeValue(out, value);
            break;
        }
        default: break;
        }
    }
}

// A corner read from a file: an absolute row or column inside the sheet, a
// relative one an offset that can reach it from some cell.
bool cornerInRange(const RefCorner &c)
{
    const auto inRange = [](qint32 n, bool absolute, int last) {
        return absolute ? n >= 0 && n <= last : n >= -last && n <= last;
    };
    return inRange(c.row, c.rowAbsolute, kMaxRows) && inRange(c.column, c.columnAbsolute, kMaxColumns);
}

// Whether tokens read from a file make one value, as the evaluator and the
// printer run them: no operator or function takes more than the stack holds, a
// union is only ever a function's arguments, a function takes exactly its
// argument count and one value is left. `weights` mirrors the stack: 1 for a
// value, n for a union of n parts.
bool tokensBalance(const Formula &f)
{
    std::vector<int> weights;
    const auto takeValues = [&weights](std::size_t n) {
        if (weights.size() < n)
            return false;
        for (std::size_t i = 0; i < n; ++i) {
            if (weights.back() != 1)
                return false;
            weights.pop_back();
        }
        return true;
    };
    for (const Token &t : f.tokens) {
        switch (t.kind) {
        case TokenKind::Number: case TokenKind::Text: case TokenKind::Boolean: case TokenKind::Error:
        case TokenKind::MissingArgument: case TokenKind::Reference: case TokenKind::Area:
        case TokenKind::ExternalReference: case TokenKind::Name: case TokenKind::Array:
            weights.push_back(1);
            break;
        case TokenKind::Paren: case TokenKind::Negate: case TokenKind::UnaryPlus: case TokenKind::Percent:
            if (!takeValues(1))
                return false;
            weights.push_back(1);
            break;
        case TokenKind::Union:
            if (t.argumentCount < 2 || !takeValues(t.argumentCount))
                return false;
            weights.push_back(t.argumentCount);
            break;
        case TokenKind::Function: {
            int taken = 0;
            while (taken < t.argumentCount) {
                if (weights.empty())
                    return false;
                taken += weights.back();
                weights.pop_back();
            }
            if (taken != t.argumentCount)
                return false;
            if (t.function && (t.argumentCount < t.function->minArguments
                               || (t.function->maxArguments >= 0 && t.argumentCount > t.function->maxArguments)))
                return false;
            weights.push_back(1);
            break;
        }
        default: // binary operators and Intersect
            if (!takeValues(2))
                return false;
            weights.push_back(1);
            break;
        }
    }
    return weights.size() == 1 && weights.front() == 1;
}

// An array constant: its rows and columns, then its values row by row.
bool readArray(BinaryReader &in, Formula &f, Token &t)
{
    qint32 rows = 0, columns = 0;
    in >> rows >> columns;
    if (rows < 1 || columns < 1 || qint64(rows) * columns > 65536)
        return false;
    auto array = std::make_shared<ValueArray>();
    array->rows = rows;
    array->columns = columns;
    for (qint64 i = 0; i < qint64(rows) * columns && in.status() == BinaryReader::Ok; ++i) {
        quint8 kind;
        in >> kind;
        if (kind > KindError)
            return false;
        array->values.push_back(readValue(in, kind));
    }
    t.index = int(f.arrays.size());
    f.arrays.push_back(std::move(array));
    return true;
}

// Every number is range-checked before use: a damaged file is refused, never
// let index a sheet, a text or an error that does not exist.
std::optional<Formula> readFormula(BinaryReader &in, Workbook::Impl &d)
{
    Formula f;
    quint32 count = 0;
    in >> f.texts >> count;
    if (count > 100000)
        return std::nullopt;
    const auto textIndexValid = [&f](qint32 index) { return index >= 0 && index < f.texts.size(); };
    for (quint32 i = 0; i < count && in.status() == BinaryReader::Ok; ++i) {
        Token t;
        quint8 kind;
        in >> kind >> t.flags >> t.argumentCount;
        if (kind > quint8(TokenKind::Array))
            return std::nullopt;
        t.kind = TokenKind(kind);
        switch (t.kind) {
        case TokenKind::Number:
            in >> t.number;
            if (!std::isfinite(t.number))
                return std::nullopt;
            break;
        case TokenKind::Text:
            in >> t.index;
            if (!textIndexValid(t.index))
                return std::nullopt;
            break;
        case TokenKind::Boolean:
            in >> t.index;
            if (t.index != 0 && t.index != 1)
                return std::nullopt;
            break;
        case TokenKind::Error:
            in >> t.index;
            if (t.index < int(ErrorCode::Null) || t.index > int(ErrorCode::NA))
                return std::nullopt;
            break;
        case TokenKind::Name: {
            QString name;
            in >> name;
            if (name.isEmpty())
                return std::nullopt;
            t.index = d.nameId(name);
            break;
        }
        case TokenKind::Function: {
            QString name;
            in >> name;
            t.function = findFunction(name);
            if (!t.function) {
                // The texts written hold the name already: taking it again
                // would grow the formula at every save.
                t.index = int(f.texts.indexOf(name));
                if (t.index < 0) {
                    f.texts.append(name);
                    t.index = int(f.texts.size() - 1);
                }
            } else {
                f.isVolatile = f.isVolatile || t.function->isVolatile;
                f.usesPosition = f.usesPosition || qstrcmp(t.function->name, "ROW") == 0
                    || qstrcmp(t.function->name, "COLUMN") == 0;
            }
            break;
        }
        case TokenKind::Reference:
        case TokenKind::Area:
        case TokenKind::ExternalReference: {
            qint32 sheet;
            in >> sheet >> t.index;
            if (sheet < kDeletedSheet || sheet >= int(d.sheets.size()))
                return std::nullopt;
            if (t.kind == TokenKind::ExternalReference && !textIndexValid(t.index))
                return std::nullopt;
            t.sheet = sheet == -1 ? -1 : (sheet == kDeletedSheet ? std::numeric_limits<qint32>::max()
                                                                : d.sheets[sheet]->id);
            readCorner(in, t.first);
            readCorner(in, t.last);
            if (!cornerInRange(t.first) || !cornerInRange(t.last))
                return std::nullopt;
            break;
        }
        case TokenKind::Array:
            if (!readArray(in, f, t))
                return std::nullopt;
            break;
        default: break;
        }
        f.tokens.push_back(t);
    }
    if (in.status() != BinaryReader::Ok || !tokensBalance(f))
        return std::nullopt;
    // Files written before arrays were evaluated carry no array marks.
    markArrayArguments(f);
    return f;
}

void writeFormulaTable(BinaryWriter &out, const Workbook::Impl &d, const FormulaTable &table)
{
    out << quint32(table.formulas.size());
    for (const Formula *f : table.formulas)
        writeFormula(out, *f, d);
}

bool readFormulaTable(BinaryReader &in, Workbook::Impl &d, std::vector<std::shared_ptr<const Formula>> &table)
{
    quint32 count = 0;
    in >> count;
    for (quint32 i = 0; i < count && in.status() == BinaryReader::Ok; ++i) {
        std::optional<Formula> f = readFormula(in, d);
        if (!f)
            return false;
        table.push_back(d.intern(std::move(*f)));
    }
    return in.status() == BinaryReader::Ok;
}

void writeCells(BinaryWriter &out, const Workbook::Impl &d, const SheetData &s, const FormulaTable &table)
{
    quint32 count = 0;
    for (const Column &column : s.columns)
        count += quint32(column.cells.size());
    out << count;
    for (int c = 1; c <= kMaxColumns; ++c)
        for (const CellSlot &slot : s.columns[c].cells) {
            out << qint32(slot.row) << quint16(c) << quint32(slot.format);
            if (slot.formula >= 0) {
                const FormulaCell &cell = d.formulas[slot.formula];
                out << quint8(KindFormula) << table.index.at(cell.formula.get());
                writeValue(out, cell.value);
            } else {
                writeValue(out, slot.value);
            }
        }
}

void writeRangeFormats(BinaryWriter &out, const SheetData &s)
{
    quint32 count = 0;
    for (const Column &column : s.columns)
        count += quint32(column.formatRuns.size());
    out << count;
    for (int c = 1; c <= kMaxColumns; ++c)
        for (const FormatRun &run : s.columns[c].formatRuns)
            out << quint16(c) << qint32(run.firstRow) << qint32(run.lastRow) << quint32(run.format);
}

// Runs come column by column, rows ascending, apart from one another.
bool readRangeFormats(BinaryReader &in, const Workbook::Impl &d, SheetData &s)
{
    quint32 count = 0;
    in >> count;
    for (quint32 i = 0; i < count; ++i) {
        quint16 column;
        FormatRun run;
        in >> column >> run.firstRow >> run.lastRow >> run.format;
        if (in.status() != BinaryReader::Ok || column < 1 || column > kMaxColumns || run.firstRow < 1
            || run.firstRow > run.lastRow || run.lastRow > kMaxRows || run.format >= d.formatRecords.size())
            return false;
        std::vector<FormatRun> &runs = s.columns[column].formatRuns;
        if (!runs.empty() && runs.back().lastRow >= run.firstRow)
            return false;
        appendRun(runs, run);
    }
    return in.status() == BinaryReader::Ok;
}

void writeNames(BinaryWriter &out, const Workbook::Impl &d)
{
    quint32 count = 0;
    for (const DefinedName &n : d.names)
        count += n.definition ? 1 : 0;
    out << count;
    for (const DefinedName &n : d.names)
        if (n.definition)
            out << n.name << formulaText(*n.definition, FormulaSyntax::Own, 1, 1, d);
}

// A sheet read from a file stays inside the grid: every row and column it
// names, its merged areas and its objects' kinds are in range (the engine and
// the views index by them without checking again).
bool sheetInRange(const SheetData &s)
{
    const auto isRow = [](int row) { return row >= 1 && row <= kMaxRows; };
    const auto isColumn = [](int column) { return column >= 1 && column <= kMaxColumns; };
    const auto keysAre = [](const auto &map, auto test) {
        return std::all_of(map.begin(), map.end(), [&](const auto &entry) { return test(entry.first); });
    };
    const auto sizesAre = [](const std::map<int, double> &sizes) {
        return std::all_of(sizes.begin(), sizes.end(),
                           [](const auto &entry) { return std::isfinite(entry.second) && entry.second >= 0; });
    };
    const bool rowsInRange = keysAre(s.rowHeadings, isRow) && keysAre(s.rowFormats, isRow)
                             && keysAre(s.rowHeights, isRow) && std::all_of(s.hiddenRows.begin(), s.hiddenRows.end(), isRow);
    const bool columnsInRange = keysAre(s.columnHeadings, isColumn) && keysAre(s.columnFormats, isColumn)
                                && keysAre(s.columnWidths, isColumn)
                                && std::all_of(s.hiddenColumns.begin(), s.hiddenColumns.end(), isColumn);
    const bool mergedInRange = std::all_of(s.merged.begin(), s.merged.end(), [&](const Area &a) {
        return isRow(a.firstRow) && isRow(a.lastRow) && isColumn(a.firstColumn) && isColumn(a.lastColumn)
               && a.firstRow <= a.lastRow && a.firstColumn <= a.lastColumn;
    });
    const bool objectsKnown = std::all_of(s.objects.begin(), s.objects.end(), [](const DrawnObject &o) {
        return o.kind >= DrawnObjectKind::Line && o.kind <= DrawnObjectKind::Chart;
    });
    return rowsInRange && columnsInRange && mergedInRange && objectsKnown && sizesAre(s.rowHeights)
           && sizesAre(s.columnWidths);
}

// The same for the format records: their enumerations name what exists.
bool formatsInRange(const std::vector<CellFormat> &formats)
{
    return std::all_of(formats.begin(), formats.end(), [](const CellFormat &f) {
        return f.horizontal >= HorizontalAlignment::General && f.horizontal <= HorizontalAlignment::CenterAcrossSelection
               && f.vertical >= VerticalAlignment::Top && f.vertical <= VerticalAlignment::Bottom && f.orientation <= 3;
    });
}

bool readSettings(BinaryReader &in, Workbook::Impl &d)
{
    qint32 maxIterations, currentSheet, fontSize;
    in >> d.autoRecalc >> d.iteration >> maxIterations >> d.maxChange >> currentSheet;
    in >> d.defaultFont.name >> fontSize;
    d.maxIterations = maxIterations;
    d.currentSheet = currentSheet;
    d.defaultFont.size = fontSize;
    for (int i = 1; i <= 56; ++i)
        in >> d.palette[i];
    readList(in, d.formatRecords);
    if (d.formatRecords.empty() || !formatsInRange(d.formatRecords))
        return false;
    d.formatIndex.clear();
    for (quint32 i = 0; i < d.formatRecords.size(); ++i)
        d.formatIndex.emplace(hashFormat(d.formatRecords[i]), i);
    return in.status() == BinaryReader::Ok;
}

void readSheet(BinaryReader &in, SheetData &s, quint32 version)
{
    in >> s.name >> s.isProtected >> s.maxRow >> s.maxColumn;
    readMap(in, s.rowHeadings);
    readMap(in, s.columnHeadings);
    readMap(in, s.rowFormats);
    readMap(in, s.columnFormats);
    readMap(in, s.columnWidths);
    readMap(in, s.rowHeights);
    readSet(in, s.hiddenRows);
    readSet(in, s.hiddenColumns);
    readList(in, s.merged);
    readPageSetup(in, s.pageSetup, version);
    readList(in, s.objects);
    in >> s.nextObjectId;
}

bool readCells(BinaryReader &in, Workbook::Impl &d, SheetData &s,
               const std::vector<std::shared_ptr<const Formula>> &table)
{
    quint32 count = 0;
    in >> count;
    for (quint32 i = 0; i < count; ++i) {
        qint32 row;
        quint16 column;
        quint32 format;
        quint8 kind;
        in >> row >> column >> format >> kind;
        if (in.status() != BinaryReader::Ok || row < 1 || row > kMaxRows || column < 1 || column > kMaxColumns
            || format >= d.formatRecords.size())
            return false;
        Column &target = s.columns[column];
        if (!target.cells.empty() && target.cells.back().row >= row)
            return false;
        CellSlot slot;
        slot.row = row;
        slot.format = format;
        if (kind == KindFormula) {
            quint32 index;
            quint8 valueKind;
            in >> index >> valueKind;
            if (index >= table.size())
                return false;
            slot.formula = d.allocateFormula(s.id, row, column, table[index]);
            d.formulas[slot.formula].value = readValue(in, valueKind);
            d.formulas[slot.formula].state = FormulaState::Clean;
        } else {
            slot.value = readValue(in, kind);
        }
        target.cells.push_back(std::move(slot));
    }
    return in.status() == BinaryReader::Ok;
}

bool readNames(BinaryReader &in, Workbook::Impl &d)
{
    quint32 count = 0;
    in >> count;
    for (quint32 i = 0; i < count && in.status() == BinaryReader::Ok; ++i) {
        QString name, definition;
        in >> name >> definition;
        const int id = d.nameId(name);
        std::optional<Formula> parsed = parseFormula(definition, FormulaSyntax::Own, 1, 1, d);
        if (!parsed)
            return false;
        d.names[id].definition = std::make_shared<const Formula>(std::move(*parsed));
    }
    return in.status() == BinaryReader::Ok;
}

bool readWorkbook(BinaryReader &in, Workbook::Impl &d)
{
    quint32 version = 0;
    in >> version;
    if (version == 0 || version > kFormatVersion || !readSettings(in, d))
        return false;
    quint32 sheetCount = 0;
    in >> sheetCount;
    if (sheetCount < 1 || sheetCount > 4096)
        return false;
    d.sheets.clear();
    d.sheetIndexById.clear();
    for (quint32 i = 0; i < sheetCount; ++i) {
        d.addSheet(QString());
        SheetData &sheet = *d.sheets.back();
        readSheet(in, sheet, version);
        if (!sheetInRange(sheet))
            return false;
        for (const auto *formats : {&sheet.rowFormats, &sheet.columnFormats})
            for (const auto &[line, format] : *formats)
                if (format >= d.formatRecords.size())
                    return false;
    }
    std::vector<std::shared_ptr<const Formula>> table;
    if (!readNames(in, d) || !readFormulaTable(in, d, table))
        return false;
    for (auto &sheet : d.sheets)
        if (!readCells(in, d, *sheet, table))
            return false;
    if (version >= kFirstVersionWithRangeFormats)
        for (auto &sheet : d.sheets)
            if (!readRangeFormats(in, d, *sheet))
                return false;
    d.dirty.clear();
    d.currentSheet = std::clamp(d.currentSheet, 1, int(d.sheets.size()));
    return in.status() == BinaryReader::Ok;
}

// The type of a file that is not ours, from its first bytes.
FileType foreignType(const QByteArray &head)
{
    if (head.startsWith("\xD0\xCF\x11\xE0") || head.startsWith("PK\x03\x04"))
        return FileType::ExcelWorkbook;
    if (head.size() >= 2 && quint8(head[0]) == 0x09 && (quint8(head[1]) & 0xF0) == 0)
        return FileType::ExcelOlderWorkbook;
    return FileType::Csv;
}

} // namespace

SheetError Workbook::write(const QString &path, FileType type) const
{
    if (type != FileType::Workbook)
        return writeExchangeFile(*d, path, type);
    d->settle();
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return SheetError::WriteFailed;
    BinaryWriter out;
    out.writeRawData(kMagic, sizeof kMagic);
    out << kFormatVersion;
    writeSettings(out, *d);
    out << quint32(d->sheets.size());
    for (const auto &sheet : d->sheets)
        writeSheet(out, *sheet);
    writeNames(out, *d);
    const FormulaTable table(*d);
    writeFormulaTable(out, *d, table);
    for (const auto &sheet : d->sheets)
        writeCells(out, *d, *sheet, table);
    for (const auto &sheet : d->sheets)
        writeRangeFormats(out, *sheet);
    if (file.write(out.bytes()) != out.bytes().size() || !sys::commitDurably(file))
        return SheetError::WriteFailed;
    return SheetError::None;
}

SheetError Workbook::read(const QString &path, FileType *type)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return SheetError::ReadFailed;
    const QByteArray head = file.peek(sizeof kMagic);
    if (head != QByteArray(kMagic, sizeof kMagic)) {
        const FileType foreign = foreignType(head);
        if (type)
            *type = foreign;
        file.close();
        Workbook loaded;
        const SheetError error = readExchangeFile(path, foreign, d->separators, loaded, *loaded.d);
        if (error != SheetError::None)
            return error;
        loaded.d->name = d->name;
        loaded.d->checkInvariants();
        d = std::move(loaded.d);
        return SheetError::None;
    }
    if (type)
        *type = FileType::Workbook;
    const QByteArray bytes = file.readAll();
    BinaryReader in(bytes);
    in.skipRawData(sizeof kMagic);
    auto loaded = std::make_unique<Impl>();
    if (!readWorkbook(in, *loaded))
        return SheetError::ReadFailed;
    loaded->name = d->name;
    loaded->checkInvariants();
    d = std::move(loaded);
    return SheetError::None;
}

} // namespace kz::sheet
