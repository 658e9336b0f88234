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
#include "picture_objects.h"
#include "workbook_exchange.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <limits>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <tuple>

namespace kz::sheet {
namespace {

constexpr char kMagic[8] = {'K', 'Z', 'V', 'T', 'S', '\r', '\n', '\x1a'};
// Version 2 added the first page number and the black and white switch to
// the page set-up; a file of version 1 reads with their defaults. Version 3
// added the range formats after the cells; an older file has none, its
// formatted blanks being cell records.
// Version 4 added the array constant token (older files have none).
// Version 5 stores the cells in the compact records (row gaps, a head byte,
// numbers as scaled whole numbers) and row heights, column widths and hidden
// lines as runs: a quotation's 380,000 cells of about 25 bytes each and its
// 65,000 row heights per sheet took most of an estimate's archive.
// Version 6 stores the range formats as compact runs (a row gap, a length
// and a format record, each a varint): a quotation's 65,000 runs of 14 bytes
// each were the largest part of its workbook after the cells.
// Version 7 puts a sheet's cell records in seven streams (row gaps, heads,
// formats, formula entries as steps, and the payloads by kind), leaves out
// the values that a single-reference formula takes from its cell and those
// equal to a twin column's: a 5,000-task quotation's cells compressed from
// 650 KB to under 200 KB.
// Version 8 adds the frozen rows and columns at the end of each sheet's
// settings; an older file reads unfrozen.
// Version 9 ends the page set-up with whether zero values are shown; an older
// file shows them.
constexpr quint32 kFormatVersion = 9;
constexpr quint32 kFirstVersionWithPrintSwitches = 2;
constexpr quint32 kFirstVersionWithRangeFormats = 3;
constexpr quint32 kFirstVersionWithCompactCells = 5;
constexpr quint32 kFirstVersionWithCompactRuns = 6;
constexpr quint32 kFirstVersionWithCellStreams = 7;
constexpr quint32 kFirstVersionWithFrozenPanes = 8;
constexpr quint32 kFirstVersionWithZeroSwitch = 9;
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
    out << qint32(p.firstPageNumber) << p.blackAndWhite << p.zeroValues;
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
    p.zeroValues = true;
    if (version >= kFirstVersionWithZeroSwitch)
        in >> p.zeroValues;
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

// From version 5 on, row heights, column widths and hidden rows and columns
// are stored as runs of lines, first and last, with their value: a height
// given to 65,000 rows is one run, not 65,000 entries.
template <typename Map>
void writeRuns(BinaryWriter &out, const Map &map)
{
    std::vector<std::tuple<int, int, double>> runs;
    for (const auto &[line, value] : map) {
        if (!runs.empty() && std::get<1>(runs.back()) == line - 1
            && std::bit_cast<quint64>(std::get<2>(runs.back())) == std::bit_cast<quint64>(value))
            std::get<1>(runs.back()) = line;
        else
            runs.emplace_back(line, line, value);
    }
    out << quint32(runs.size());
    for (const auto &[first, last, value] : runs)
        out << qint32(first) << qint32(last) << value;
}

void writeRuns(BinaryWriter &out, const std::set<int> &set)
{
    std::vector<std::pair<int, int>> runs;
    for (int line : set) {
        if (!runs.empty() && runs.back().second == line - 1)
            runs.back().second = line;
        else
            runs.emplace_back(line, line);
    }
    out << quint32(runs.size());
    for (const auto &[first, last] : runs)
        out << qint32(first) << qint32(last);
}

// Runs read: in order, apart, inside the grid (`lastLine`), else corrupt.
template <typename Add>
void readRuns(BinaryReader &in, int lastLine, Add add)
{
    quint32 count = 0;
    in >> count;
    qint32 previous = 0;
    for (quint32 i = 0; i < count && in.status() == BinaryReader::Ok; ++i) {
        qint32 first = 0, last = 0;
        in >> first >> last;
        if (first <= previous || last < first || last > lastLine) {
            in.setStatus(BinaryReader::ReadCorruptData);
            return;
        }
        add(first, last);
        previous = last;
    }
}

// Sizes by line (a std::map or LineSizes), each run of equal sizes stored once.
template <typename Sizes>
void readSizeRuns(BinaryReader &in, int lastLine, Sizes &map)
{
    map.clear();
    readRuns(in, lastLine, [&in, &map](int first, int last) {
        double value = 0;
        in >> value;
        for (int line = first; line <= last; ++line)
            map.emplace_hint(map.end(), line, value);
    });
}

void readRuns(BinaryReader &in, int lastLine, std::set<int> &set)
{
    set.clear();
    readRuns(in, lastLine, [&set](int first, int last) {
        for (int line = first; line <= last; ++line)
            set.emplace_hint(set.end(), line);
    });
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
    writeRuns(out, s.columnWidths);
    writeRuns(out, s.rowHeights);
    writeRuns(out, s.hiddenRows);
    writeRuns(out, s.hiddenColumns);
    writeList(out, s.merged);
    out << s.pageSetup;
    writeList(out, s.objects);
    out << qint32(s.nextObjectId);
    out << qint32(s.frozenRows) << qint32(s.frozenColumns);
}

// The distinct compiled formulas of the workbook, in order of first use.
struct FormulaTable
{
    std::vector<const Formula *> formulas;
    // Per formula slot of the workbook, the entry of its formula.
    std::vector<quint32> entryOfSlot;

    explicit FormulaTable(const Workbook::Impl &d) : entryOfSlot(d.formulas.size(), 0)
    {
        // The formula slots are kept in the order they were made, row after
        // row, and the cells are walked column after column. Where the slots
        // are more than the caches hold, each read in the cells' order comes
        // from memory: their formulas are then first copied out in the
        // slots' own order, and the walk reads the copy, an eighth of the size.
        constexpr std::size_t kSlotsCopiedFrom = std::size_t(1) << 17;   // 8 MB of slots
        if (d.formulas.size() < kSlotsCopiedFrom) {
            numberInOrderOfUse(d, [&d](int slot) { return d.formulas[std::size_t(slot)].formula.get(); });
            return;
        }
        std::vector<const Formula *> copied(d.formulas.size());
        for (std::size_t i = 0; i < copied.size(); ++i)
            copied[i] = d.formulas[i].formula.get();
        numberInOrderOfUse(d, [&copied](int slot) { return copied[std::size_t(slot)]; });
    }

private:
    // Walks the cells column after column, each formula cell's formula (as
    // `formulaOf` its slot gives it) numbered at its first use.
    template<typename FormulaOf>
    void numberInOrderOfUse(const Workbook::Impl &d, FormulaOf formulaOf)
    {
        std::unordered_map<const Formula *, quint32> index;
        index.reserve(d.formulas.size());
        // A filled column's cells share one formula: the cell after one
        // takes its entry without a lookup. A lookup that finds its formula
        // listed allocates nothing.
        const Formula *previous = nullptr;
        quint32 previousEntry = 0;
        for (const auto &sheet : d.sheets)
            for (const Column &column : sheet->columns)
                for (const CellSlot &slot : column.cells)
                    if (slot.formula >= 0) {
                        const Formula *f = formulaOf(slot.formula);
                        if (f != previous) {
                            const auto [at, added] = index.try_emplace(f, quint32(formulas.size()));
                            if (added)
                                formulas.push_back(f);
                            previous = f;
                            previousEntry = at->second;
                        }
                        entryOfSlot[std::size_t(slot.formula)] = previousEntry;
                    }
    }
};

// The integers of formula entries: i32 up to version 4, zigzag LEB128 from
// version 5 on, where a reference token shrinks from 30 bytes to about 10
// (a quotation's bill holds some 20,000 distinct references).
void writeInteger(BinaryWriter &out, qint32 v)
{
    out.writeVarint(quint32(v) << 1 ^ quint32(v >> 31));
}

qint32 readInteger(BinaryReader &in, bool compact)
{
    if (!compact) {
        qint32 v = 0;
        in >> v;
        return v;
    }
    const quint64 zigzag = in.readVarint(5);
    if (zigzag > 0xFFFFFFFFu) {
        in.setStatus(BinaryReader::ReadCorruptData);
        return 0;
    }
    return qint32(quint32(zigzag >> 1) ^ (0u - quint32(zigzag & 1)));
}

void writeCorner(BinaryWriter &out, const RefCorner &c)
{
    writeInteger(out, c.row);
    writeInteger(out, c.column);
    out << quint8(c.rowAbsolute | c.columnAbsolute << 1);
}

void readCorner(BinaryReader &in, RefCorner &c, bool compact)
{
    const qint32 row = readInteger(in, compact);
    const qint32 column = readInteger(in, compact);
    quint8 absolute;
    in >> absolute;
    c = {row, column, bool(absolute & 1), bool(absolute & 2)};
}

void writeFormula(BinaryWriter &out, const Formula &f, const Workbook::Impl &d)
{
    out << f.texts;
    writeInteger(out, qint32(f.tokens.size()));
    for (const Token &t : f.tokens) {
        out << quint8(t.kind) << t.flags;
        writeInteger(out, t.argumentCount);
        switch (t.kind) {
        case TokenKind::Number: out << t.number; break;
        case TokenKind::Text:
        case TokenKind::Boolean:
        case TokenKind::Error: writeInteger(out, t.index); break;
        case TokenKind::Name: out << d.nameText(t.index); break;
        case TokenKind::Function:
            out << QString(t.function ? QString::fromLatin1(t.function->name) : f.texts.value(t.index));
            break;
        case TokenKind::Reference:
        case TokenKind::Area:
        case TokenKind::ExternalReference: {
            const int sheet = t.sheet < 0 ? -1 : d.sheetIndexOfId(t.sheet);
            writeInteger(out, t.sheet < 0 ? -1 : (sheet < 0 ? kDeletedSheet : sheet));
            writeInteger(out, t.index);
            writeCorner(out, t.first);
            writeCorner(out, t.last);
            break;
        }
        case TokenKind::Array: {
            const ValueArray &array = *f.arrays.at(std::size_t(t.index));
            writeInteger(out, array.rows);
            writeInteger(out, array.columns);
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
bool readArray(BinaryReader &in, Formula &f, Token &t, bool compact)
{
    const qint32 rows = readInteger(in, compact);
    const qint32 columns = readInteger(in, compact);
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
std::optional<Formula> readFormula(BinaryReader &in, Workbook::Impl &d, bool compact)
{
    Formula f;
    in >> f.texts;
    const quint32 count = quint32(readInteger(in, compact));
    if (count > 100000)
        return std::nullopt;
    const auto textIndexValid = [&f](qint32 index) { return index >= 0 && index < f.texts.size(); };
    for (quint32 i = 0; i < count && in.status() == BinaryReader::Ok; ++i) {
        Token t;
        quint8 kind;
        in >> kind >> t.flags;
        if (compact) {
            const qint32 arguments = readInteger(in, true);
            if (arguments < 0 || arguments > 0xFFFF)
                return std::nullopt;
            t.argumentCount = quint16(arguments);
        } else {
            in >> t.argumentCount;
        }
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
            t.index = readInteger(in, compact);
            if (!textIndexValid(t.index))
                return std::nullopt;
            break;
        case TokenKind::Boolean:
            t.index = readInteger(in, compact);
            if (t.index != 0 && t.index != 1)
                return std::nullopt;
            break;
        case TokenKind::Error:
            t.index = readInteger(in, compact);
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
            const qint32 sheet = readInteger(in, compact);
            t.index = readInteger(in, compact);
            if (sheet < kDeletedSheet || sheet >= int(d.sheets.size()))
                return std::nullopt;
            if (t.kind == TokenKind::ExternalReference && !textIndexValid(t.index))
                return std::nullopt;
            t.sheet = sheet == -1 ? -1 : (sheet == kDeletedSheet ? std::numeric_limits<qint32>::max()
                                                                : d.sheets[sheet]->id);
            readCorner(in, t.first, compact);
            readCorner(in, t.last, compact);
            if (!cornerInRange(t.first) || !cornerInRange(t.last))
                return std::nullopt;
            break;
        }
        case TokenKind::Array:
            if (!readArray(in, f, t, compact))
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

bool readFormulaTable(BinaryReader &in, Workbook::Impl &d, std::vector<std::shared_ptr<const Formula>> &table,
                      bool compact)
{
    quint32 count = 0;
    in >> count;
    for (quint32 i = 0; i < count && in.status() == BinaryReader::Ok; ++i) {
        std::optional<Formula> f = readFormula(in, d, compact);
        if (!f)
            return false;
        table.push_back(d.intern(std::move(*f)));
    }
    return in.status() == BinaryReader::Ok;
}

// Compact cell records (version 5 on)
// -----------------------------------
//
// A head byte per cell: the kind in bits 0-2, "the format of the previous
// cell of the column" in bit 3, the value's form in bits 4-7. A number's form
// is 0 for its eight bytes, 1 for +0, 2 + s for a whole number of 10^-s (s up
// to 9, zigzag LEB128) that gives back the very same double; a text's form is
// 0 for Latin-1 bytes, 1 for UTF-16 code units, 2 for a null text; a boolean's
// form is its value and an error's its code.

constexpr quint8 kSameFormatBit = 0x08;
constexpr int kNumberAsDouble = 0, kNumberZero = 1, kNumberScaled = 2, kMaxScale = 9;
constexpr int kTextLatin1 = 0, kTextUtf16 = 1, kTextNull = 2;
constexpr double kPowersOfTen[kMaxScale + 1] = {1, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9};

// The form of a number and, for a scaled one, the whole number it stores.
int numberForm(double n, qint64 &scaled)
{
    if (std::bit_cast<quint64>(n) == 0)
        return kNumberZero;
    for (int s = 0; s <= kMaxScale; ++s) {
        const double m = n * kPowersOfTen[s];
        if (!(std::abs(m) < 9007199254740992.0)) // 2^53: beyond, not every whole number is a double
            break;
        if (m != std::nearbyint(m))
            continue;
        const qint64 whole = qint64(m);
        if (std::bit_cast<quint64>(double(whole) / kPowersOfTen[s]) == std::bit_cast<quint64>(n)) {
            scaled = whole;
            return kNumberScaled + s;
        }
    }
    return kNumberAsDouble;
}

bool isLatin1(const QString &text)
{
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x100; });
}

// The head byte of a value, without the format bit; `scaled` receives the
// whole number of a scaled number.
quint8 compactHead(const Value &v, qint64 &scaled)
{
    if (v.isNumber())
        return quint8(KindNumber | numberForm(v.number(), scaled) << 4);
    if (v.isText()) {
        const QString &text = v.text();
        return quint8(KindText | (text.isNull() ? kTextNull : isLatin1(text) ? kTextLatin1 : kTextUtf16) << 4);
    }
    if (v.isBoolean())
        return quint8(KindBoolean | (v.boolean() ? 1 : 0) << 4);
    if (v.isError())
        return quint8(KindError | quint8(v.error()) << 4);
    return KindEmpty;
}

// Where the payloads of values go: from version 7 on, scaled numbers, eight-
// byte numbers and texts each in a stream of their own; in versions 5 and 6
// one stream holds them all.
struct ValueWriters
{
    BinaryWriter &numbers, &doubles, &texts;
};

// The short texts a read met lately, by a hash of their bytes: a column of
// units or codes holds the same few texts thousands of times, and they then
// share one string instead of taking an allocation each.
class RepeatedTexts
{
public:
    QString text(const char *bytes, qsizetype length)
    {
        if (length > kLongest)
            return QString::fromLatin1(bytes, length);
        std::size_t hash = std::size_t(length);
        for (qsizetype i = 0; i < length; ++i)
            hash = hash * 31 + quint8(bytes[i]);
        Slot &slot = m_slots[hash % kSlots];
        if (slot.length != length || std::memcmp(slot.bytes.data(), bytes, std::size_t(length)) != 0) {
            slot.text = QString::fromLatin1(bytes, length);
            std::memcpy(slot.bytes.data(), bytes, std::size_t(length));
            slot.length = length;
        }
        return slot.text;
    }

private:
    static constexpr qsizetype kLongest = 16;
    static constexpr std::size_t kSlots = 128;
    struct Slot
    {
        qsizetype length = -1; // -1: empty
        std::array<char, kLongest> bytes{};
        QString text;
    };
    std::array<Slot, kSlots> m_slots;
};

struct ValueReaders
{
    BinaryReader &numbers, &doubles, &texts;
    RepeatedTexts &repeated;
};

// What follows the head byte (and the format) of a value.
void writeCompactPayload(ValueWriters out, const Value &v, quint8 head, qint64 scaled)
{
    const int form = head >> 4;
    if (v.isNumber()) {
        if (form == kNumberAsDouble)
            out.doubles << v.number();
        else if (form >= kNumberScaled && form <= kNumberScaled + kMaxScale)
            out.numbers.writeVarint(quint64(scaled) << 1 ^ quint64(scaled >> 63));
    } else if (v.isText() && form != kTextNull) {
        const QString &text = v.text();
        out.texts.writeVarint(quint64(text.size()));
        if (form == kTextLatin1) {
            const QByteArray bytes = text.toLatin1();
            out.texts.writeBytes(bytes.constData(), bytes.size());
        } else {
            for (QChar c : text)
                out.texts << quint16(c.unicode());
        }
    }
}

// The value of a head byte read, from its payload; a form that does not
// exist marks the reader corrupt.
Value readCompactValue(ValueReaders in, quint8 head)
{
    const int form = head >> 4;
    switch (head & 0x07) {
    case KindEmpty:
        break;
    case KindNumber: {
        if (form == kNumberZero)
            return Value(0.0);
        if (form == kNumberAsDouble)
            return readValue(in.doubles, KindNumber);
        if (form > kNumberScaled + kMaxScale)
            break;
        const quint64 zigzag = in.numbers.readVarint();
        const qint64 whole = qint64(zigzag >> 1) ^ -qint64(zigzag & 1);
        if (std::abs(whole) > (qint64(1) << 53))
            break;
        return Value(double(whole) / kPowersOfTen[form - kNumberScaled]);
    }
    case KindText: {
        if (form == kTextNull)
            return Value(QString());
        const quint64 length = in.texts.readVarint();
        if (form > kTextUtf16 || length > quint64(std::numeric_limits<qint32>::max() / 2))
            break;
        const char *bytes = in.texts.readBytes(qsizetype(length) * (form == kTextUtf16 ? 2 : 1));
        if (!bytes)
            return Value();
        if (form == kTextLatin1)
            return Value(in.repeated.text(bytes, qsizetype(length)));
        QString text(qsizetype(length), Qt::Uninitialized);
        qFromBigEndian<quint16>(bytes, qsizetype(length), reinterpret_cast<quint16 *>(text.data()));
        return Value(std::move(text));
    }
    case KindBoolean:
        if (form > 1)
            break;
        return Value::boolean(form == 1);
    case KindError:
        if (form < int(ErrorCode::Null) || form > int(ErrorCode::NA))
            break;
        return Value(ErrorCode(form));
    default:
        break;
    }
    if ((head & 0x07) != KindEmpty || form != 0)
        in.numbers.setStatus(BinaryReader::ReadCorruptData);
    return Value();
}

// The number of columns whose `list` holds something, then per column its
// number (ascending), its count and what `writeItems` writes of the list.
template <class Item, class WriteItems>
void writeColumnLists(BinaryWriter &out, const SheetData &s, std::vector<Item> Column::*list, WriteItems writeItems)
{
    quint32 columns = 0;
    for (int c = 1; c <= kMaxColumns; ++c)
        columns += (s.columns[c].*list).empty() ? 0 : 1;
    out.writeVarint(columns);
    for (int c = 1; c <= kMaxColumns; ++c) {
        const std::vector<Item> &items = s.columns[c].*list;
        if (items.empty())
            continue;
        out << quint16(c);
        out.writeVarint(items.size());
        writeItems(items);
    }
}

// The value a cell holds as stored: a constant, or a formula's last value.
const Value &lastValue(const Workbook::Impl &d, const CellSlot &slot)
{
    return slot.formula >= 0 ? d.formulas[slot.formula].value : slot.value;
}

// Bitwise the same value: a number's sign of zero and a text's nullness count.
bool sameValue(const Value &a, const Value &b)
{
    if (a.isNumber() && b.isNumber())
        return std::bit_cast<quint64>(a.number()) == std::bit_cast<quint64>(b.number());
    if (a.isText() && b.isText())
        return a.text().isNull() == b.text().isNull() && a.text() == b.text();
    return a == b;
}

// A cell found by a plain search that leaves its column's search hint alone:
// the sheets' cells are written on several threads at once, each reading
// every sheet.
const CellSlot *cellOfColumn(const Column &column, int row)
{
    const auto at = std::lower_bound(column.cells.begin(), column.cells.end(), row,
                                     [](const CellSlot &cell, int r) { return cell.row < r; });
    return at != column.cells.end() && at->row == row ? &*at : nullptr;
}

// The same of slotAt(): `sheet` from 1.
const CellSlot *cellOfGrid(const Workbook::Impl &d, int sheet, int row, int column)
{
    if (!d.validCell(sheet, row, column))
        return nullptr;
    return cellOfColumn(d.sheetAt(sheet)->columns[std::size_t(column)], row);
}

// From version 7 on, a formula made of one reference whose last value is
// the value of the cell it names, that cell being no such formula itself,
// stores no value: a reader takes it from that cell once every sheet is
// read. A bill's columns of references to the tree sheet so cost nothing.
bool valueFromReference(const Workbook::Impl &d, const SheetData &s, int column, const CellSlot &slot)
{
    if (slot.formula < 0)
        return false;
    const FormulaCell &cell = d.formulas[slot.formula];
    const auto target = d.singleReferenceCell(*cell.formula, d.sheetIndexOfId(s.id), slot.row, column);
    if (!target || target->sheet < 0)
        return false;
    const CellSlot *named = cellOfGrid(d, target->sheet + 1, target->row, target->column);
    if (!named)
        return false;
    if (named->formula >= 0
        && d.singleReferenceCell(*d.formulas[named->formula].formula, target->sheet, target->row, target->column))
        return false;
    return sameValue(cell.value, lastValue(d, *named));
}

// Also from version 7 on, a column may name an earlier column of the sheet
// as its twin: a number equal to the twin's number on the same row is
// stored as the form "the twin's" without payload. The tree sheet keeps its
// prices in two or three columns each.
constexpr int kNumberTwin = kNumberScaled + kMaxScale + 1;
constexpr quint8 KindValueOfReference = 6; // a formula's value: its reference's (no payload)
constexpr int kMinTwinNumbers = 16;

// A column's numbers that may make it a twin: per row, the bits of a
// nonzero number not taken from its reference, rows ascending.
using TwinKey = std::pair<int, quint64>;
using TwinKeys = std::span<const TwinKey>;

// Per cell of a sheet, in the order of its columns and rows, whether its
// value comes from its reference; and per column its twin (0: none). Laid
// out column by column as the columns are written: a column needs only
// itself and the columns before it, and its cells are then written while
// the formulas it read are still in the caches (on a long sheet they are
// not once every column has been read). Its lists take their room at once,
// before the first cell is written, rather than growing among the streams.
struct SheetLayout
{
    std::vector<std::vector<bool>> fromReference = std::vector<std::vector<bool>>(kMaxColumns + 1);
    std::vector<int> twins = std::vector<int>(kMaxColumns + 1, 0);
    // The keys of the columns laid out, column after column, and where each
    // column's start and end.
    std::vector<TwinKey> keys;
    std::vector<std::pair<std::size_t, std::size_t>> keysOf =
        std::vector<std::pair<std::size_t, std::size_t>>(kMaxColumns + 1);
    std::vector<int> numberColumns;

    explicit SheetLayout(const SheetData &s)
    {
        std::size_t cells = 0;
        for (int c = 1; c <= kMaxColumns; ++c) {
            fromReference[std::size_t(c)].resize(s.columns[c].cells.size());
            cells += s.columns[c].cells.size();
        }
        keys.reserve(cells);
    }
    TwinKeys keysOfColumn(int c) const
    {
        const auto [first, last] = keysOf[std::size_t(c)];
        return TwinKeys(keys.data() + first, last - first);
    }
};

// How many rows hold the same key in both columns.
int equalKeys(TwinKeys a, TwinKeys b)
{
    int count = 0;
    for (std::size_t i = 0, j = 0; i < a.size() && j < b.size();) {
        if (a[i].first < b[j].first) {
            ++i;
        } else if (b[j].first < a[i].first) {
            ++j;
        } else {
            count += a[i].second == b[j].second ? 1 : 0;
            ++i;
            ++j;
        }
    }
    return count;
}

// Lays out column `c`, the columns before it being laid out.
void layOutColumn(const Workbook::Impl &d, const SheetData &s, int c, SheetLayout &layout)
{
    const std::vector<CellSlot> &cells = s.columns[c].cells;
    std::vector<bool> &fromReference = layout.fromReference[c];
    int numbers = 0;
    const std::size_t first = layout.keys.size();
    for (std::size_t i = 0; i < cells.size(); ++i) {
        fromReference[i] = valueFromReference(d, s, c, cells[i]);
        const Value &value = lastValue(d, cells[i]);
        if (fromReference[i] || !value.isNumber())
            continue;
        ++numbers;
        if (const quint64 bits = std::bit_cast<quint64>(value.number()); bits != 0)
            layout.keys.emplace_back(cells[i].row, bits);
    }
    layout.keysOf[std::size_t(c)] = {first, layout.keys.size()};
    if (numbers < kMinTwinNumbers)
        return;
    const TwinKeys own = layout.keysOfColumn(c);
    // The earlier column with the most equal numbers on the same rows;
    // one that cannot beat the best so far is not compared.
    int best = 0, bestCount = kMinTwinNumbers - 1;
    for (int t : layout.numberColumns) {
        const TwinKeys other = layout.keysOfColumn(t);
        if (int(std::min(own.size(), other.size())) <= bestCount)
            continue;
        const int count = equalKeys(own, other);
        if (count > bestCount) {
            best = t;
            bestCount = count;
        }
    }
    layout.twins[c] = best;
    layout.numberColumns.push_back(c);
}

// The cell records of a sheet: the column heads (column, count, twin), then
// seven streams, each its byte length and its bytes: the row gaps, the head
// bytes, the format records, the formula entries, the scaled numbers, the
// eight-byte numbers and the texts. Alike things side by side compress
// several times better than each cell's fields in turn, and a formula entry,
// stored as its distance from the sheet's previous one, is nearly always
// the next entry of the table or the same again.
struct CellStreams
{
    BinaryWriter gaps, heads, formats, formulas, numbers, doubles, texts;
};

// A formula entry as its zigzag distance from the one after the previous.
quint64 formulaStep(quint32 index, qint64 &previous)
{
    const qint64 step = qint64(index) - previous - 1;
    previous = index;
    return quint64(step) << 1 ^ quint64(step >> 63);
}

void writeCompactCells(BinaryWriter &out, const Workbook::Impl &d, const SheetData &s, const FormulaTable &table)
{
    SheetLayout layout(s);
    CellStreams streams;
    const ValueWriters values{streams.numbers, streams.doubles, streams.texts};
    qint64 previousFormula = -1;
    quint32 columns = 0;
    for (int c = 1; c <= kMaxColumns; ++c)
        columns += s.columns[c].cells.empty() ? 0 : 1;
    out.writeVarint(columns);
    for (int c = 1; c <= kMaxColumns; ++c) {
        const std::vector<CellSlot> &cells = s.columns[c].cells;
        if (cells.empty())
            continue;
        layOutColumn(d, s, c, layout);
        out << quint16(c);
        out.writeVarint(cells.size());
        out.writeVarint(quint32(layout.twins[c]));
        const Column *twin = layout.twins[c] ? &s.columns[layout.twins[c]] : nullptr;
        int previousRow = 0;
        quint32 previousFormat = 0;
        for (std::size_t i = 0; i < cells.size(); ++i) {
            const CellSlot &slot = cells[i];
            streams.gaps.writeVarint(quint32(slot.row - previousRow));
            const quint8 sameFormat = slot.format == previousFormat ? kSameFormatBit : 0;
            const bool formula = slot.formula >= 0;
            const Value &value = lastValue(d, slot);
            qint64 scaled = 0;
            quint8 head = compactHead(value, scaled);
            if (layout.fromReference[c][i]) {
                head = KindValueOfReference;
            } else if (twin && value.isNumber() && std::bit_cast<quint64>(value.number()) != 0) {
                const CellSlot *other = cellOfColumn(*twin, slot.row);
                if (other && !layout.fromReference[layout.twins[c]][std::size_t(other - twin->cells.data())]
                    && sameValue(value, lastValue(d, *other)))
                    head = quint8(KindNumber | kNumberTwin << 4);
            }
            streams.heads << quint8(sameFormat | (formula ? quint8(KindFormula) : head));
            if (!sameFormat)
                streams.formats.writeVarint(slot.format);
            if (formula) {
                const quint32 index = table.entryOfSlot[std::size_t(slot.formula)];
                streams.formulas.writeVarint(formulaStep(index, previousFormula));
                streams.heads << head;
            }
            if (head != KindValueOfReference)
                writeCompactPayload(values, value, head, scaled);
            previousRow = slot.row;
            previousFormat = slot.format;
        }
    }
    for (const BinaryWriter *stream : {&streams.gaps, &streams.heads, &streams.formats, &streams.formulas,
                                       &streams.numbers, &streams.doubles, &streams.texts}) {
        out.writeVarint(quint64(stream->bytes().size()));
        out.writeBytes(stream->bytes().constData(), stream->bytes().size());
    }
}

// The cell records of every sheet, in the order of the sheets. A workbook of
// many cells has its sheets written on up to four threads, each into its own
// bytes: they only read the workbook.
void writeSheetsCells(BinaryWriter &out, const Workbook::Impl &d, const FormulaTable &table)
{
    constexpr std::size_t kCellsForThreads = 20000;
    std::size_t cells = 0;
    for (const auto &sheet : d.sheets)
        for (const Column &column : sheet->columns)
            cells += column.cells.size();
    const std::size_t threads = std::min<std::size_t>({d.sheets.size(), 4, std::max(1u, std::thread::hardware_concurrency())});
    if (cells < kCellsForThreads || threads < 2) {
        for (const auto &sheet : d.sheets)
            writeCompactCells(out, d, *sheet, table);
        return;
    }
    std::vector<BinaryWriter> written(d.sheets.size());
    std::atomic<std::size_t> next = 0;
    const auto work = [&] {
        for (std::size_t i = next++; i < d.sheets.size(); i = next++)
            writeCompactCells(written[i], d, *d.sheets[i], table);
    };
    std::vector<std::thread> workers;
    for (std::size_t t = 1; t < threads; ++t)
        workers.emplace_back(work);
    work();
    for (std::thread &worker : workers)
        worker.join();
    for (const BinaryWriter &sheet : written)
        out.writeRawData(sheet.bytes().constData(), sheet.bytes().size());
}

// Per sheet: the number of columns holding runs, then per column its number
// (ascending), its run count and its runs, rows ascending: the gap from the
// previous run's last row (from row 0 for the first), the rows it covers
// beyond its first, and its format record.
void writeRangeFormats(BinaryWriter &out, const SheetData &s)
{
    writeColumnLists(out, s, &Column::formatRuns, [&out](const std::vector<FormatRun> &runs) {
        int previousLast = 0;
        for (const FormatRun &run : runs) {
            out.writeVarint(quint32(run.firstRow - previousLast));
            out.writeVarint(quint32(run.lastRow - run.firstRow));
            out.writeVarint(run.format);
            previousLast = run.lastRow;
        }
    });
}

// A run read is in the grid, after the previous one of its column, with a
// known format record.
bool appendRunRead(const Workbook::Impl &d, SheetData &s, quint16 column, const FormatRun &run)
{
    if (column < 1 || column > kMaxColumns || run.firstRow < 1 || run.firstRow > run.lastRow || run.lastRow > kMaxRows
        || run.format >= d.formatRecords.size())
        return false;
    std::vector<FormatRun> &runs = s.columns[column].formatRuns;
    if (!runs.empty() && runs.back().lastRow >= run.firstRow)
        return false;
    appendRun(runs, run);
    return true;
}

// The head of one column's list in the compact records: the column, after
// the one before it and inside the grid, and how many items follow.
bool readColumnHead(BinaryReader &in, int &previousColumn, quint16 &column, quint64 &count)
{
    in >> column;
    count = in.readVarint();
    if (in.status() != BinaryReader::Ok || column <= previousColumn || column > kMaxColumns || count > quint64(kMaxRows))
        return false;
    previousColumn = column;
    return true;
}

bool readCompactRangeFormats(BinaryReader &in, const Workbook::Impl &d, SheetData &s)
{
    const quint64 columns = in.readVarint();
    if (columns > quint64(kMaxColumns))
        return false;
    int previousColumn = 0;
    for (quint64 i = 0; i < columns && in.status() == BinaryReader::Ok; ++i) {
        quint16 column = 0;
        quint64 count = 0;
        if (!readColumnHead(in, previousColumn, column, count))
            return false;
        qint64 previousLast = 0;
        for (quint64 k = 0; k < count; ++k) {
            const quint64 gap = in.readVarint();
            const quint64 extent = in.readVarint();
            const quint64 format = in.readVarint();
            if (in.status() != BinaryReader::Ok || gap < 1 || gap > quint64(kMaxRows) || extent >= quint64(kMaxRows)
                || format >= d.formatRecords.size())
                return false;
            FormatRun run;
            run.firstRow = int(previousLast + qint64(gap));
            run.lastRow = int(qint64(run.firstRow) + qint64(extent));
            run.format = quint32(format);
            if (qint64(run.firstRow) + qint64(extent) > kMaxRows || !appendRunRead(d, s, column, run))
                return false;
            previousLast = run.lastRow;
        }
    }
    return in.status() == BinaryReader::Ok;
}

// Versions 3 to 5: a count, then fixed runs column by column, rows ascending,
// apart from one another.
bool readRangeFormats(BinaryReader &in, const Workbook::Impl &d, SheetData &s)
{
    quint32 count = 0;
    in >> count;
    for (quint32 i = 0; i < count; ++i) {
        quint16 column;
        FormatRun run;
        in >> column >> run.firstRow >> run.lastRow >> run.format;
        if (in.status() != BinaryReader::Ok || !appendRunRead(d, s, column, run))
            return false;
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
    const auto sizesAre = [](const auto &sizes) {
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
        return o.kind >= DrawnObjectKind::Line && o.kind <= kPictureObject;
    });
    // Frozen panes leave at least one line to scroll.
    const bool panesInRange = s.frozenRows >= 0 && s.frozenRows < kMaxRows && s.frozenColumns >= 0
                              && s.frozenColumns < kMaxColumns;
    return rowsInRange && columnsInRange && mergedInRange && objectsKnown && panesInRange && sizesAre(s.rowHeights)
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
    double maxChange;
    in >> d.autoRecalc >> d.iteration >> maxIterations >> maxChange >> currentSheet;
    in >> d.defaultFont.name >> fontSize;
    // A stored count or change past what a user can set would keep every
    // recalculation busy for minutes.
    d.setIterationLimits(maxIterations, maxChange);
    d.currentSheet = currentSheet;
    d.defaultFont.size = fontSize;
    for (int i = 1; i <= 56; ++i)
        in >> d.palette[i];
    d.formatsGeneration = nextSheetVersion();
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
    if (version >= kFirstVersionWithCompactCells) {
        readSizeRuns(in, kMaxColumns, s.columnWidths);
        readSizeRuns(in, kMaxRows, s.rowHeights);
        readRuns(in, kMaxRows, s.hiddenRows);
        readRuns(in, kMaxColumns, s.hiddenColumns);
    } else {
        readMap(in, s.columnWidths);
        readMap(in, s.rowHeights);
        readSet(in, s.hiddenRows);
        readSet(in, s.hiddenColumns);
    }
    readList(in, s.merged);
    readPageSetup(in, s.pageSetup, version);
    readList(in, s.objects);
    in >> s.nextObjectId;
    s.frozenRows = s.frozenColumns = 0;
    if (version >= kFirstVersionWithFrozenPanes)
        in >> s.frozenRows >> s.frozenColumns;
}

// The cells of a sheet in the fixed records of versions 1 to 4.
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
            slot.formula = d.allocateReadFormula(s.id, row, column, table[index], readValue(in, valueKind));
        } else {
            slot.value = readValue(in, kind);
        }
        target.cells.push_back(std::move(slot));
    }
    return in.status() == BinaryReader::Ok;
}

// The cells of a sheet in the compact records, read from `in`: from version
// 7 on one reader per stream (see writeCompactCells), and in versions 5 and
// 6 one reader seven times over, each cell's fields being in turn (the order
// of the reads below), its formula entry the entry itself and no column a
// twin. The formulas whose value is their reference's are added to
// `fromReference`, to be given their values once every sheet is read.
struct CellReaders
{
    BinaryReader *gaps, *heads, *formats, *formulas, *numbers, *doubles, *texts;
    bool formulaSteps;

    bool ok() const
    {
        for (const BinaryReader *r : {gaps, heads, formats, formulas, numbers, doubles, texts})
            if (r->status() != BinaryReader::Ok)
                return false;
        return true;
    }
};

struct CellColumnHead
{
    quint16 column = 0;
    quint64 count = 0;
    quint16 twin = 0;
};

bool readCellRecords(CellReaders in, Workbook::Impl &d, SheetData &s, const std::vector<CellColumnHead> &columnHeads,
                     const std::vector<std::shared_ptr<const Formula>> &table, std::vector<qint32> &fromReference)
{
    RepeatedTexts repeated;
    const ValueReaders values{*in.numbers, *in.doubles, *in.texts, repeated};
    qint64 previousFormula = -1;
    for (const CellColumnHead &head : columnHeads) {
        const quint16 column = head.column;
        std::vector<CellSlot> &cells = s.columns[column].cells;
        cells.reserve(head.count);
        quint64 row = 0;
        quint32 format = 0;
        for (quint64 k = 0; k < head.count && in.ok(); ++k) {
            const quint64 gap = in.gaps->readVarint();
            quint8 cellHead = 0;
            *in.heads >> cellHead;
            if (!(cellHead & kSameFormatBit))
                format = quint32(std::min<quint64>(in.formats->readVarint(), std::numeric_limits<quint32>::max()));
            row += gap;
            if (gap < 1 || row > quint64(kMaxRows) || format >= d.formatRecords.size())
                return false;
            quint8 valueHead = cellHead & ~kSameFormatBit;
            qint64 formula = -1; // its entry in the table
            if ((cellHead & 0x07) == KindFormula) {
                const quint64 stored = in.formulas->readVarint();
                qint64 index = qint64(std::min<quint64>(stored, quint64(std::numeric_limits<qint32>::max())));
                if (in.formulaSteps) {
                    const qint64 step = qint64(stored >> 1) ^ -qint64(stored & 1);
                    index = previousFormula + 1 + step;
                    previousFormula = index;
                }
                *in.heads >> valueHead;
                if ((cellHead >> 4) != 0 || index < 0 || quint64(index) >= table.size()
                    || (valueHead & 0x07) == KindFormula || (valueHead & kSameFormatBit))
                    return false;
                formula = index;
            }
            Value value;
            const bool valueOfReference = valueHead == KindValueOfReference && formula >= 0 && in.formulaSteps;
            if (valueOfReference) {
                // Given once every sheet is read.
            } else if (valueHead == quint8(KindNumber | kNumberTwin << 4) && head.twin) {
                const CellSlot *other = s.columns[head.twin].find(qint32(row));
                if (!other)
                    return false;
                value = lastValue(d, *other);
                if (!value.isNumber())
                    return false;
            } else {
                value = readCompactValue(values, valueHead);
            }
            CellSlot &slot = cells.emplace_back();
            slot.row = qint32(row);
            slot.format = format;
            if (formula >= 0) {
                slot.formula = d.allocateReadFormula(s.id, slot.row, column, table[std::size_t(formula)], std::move(value));
                if (valueOfReference)
                    fromReference.push_back(slot.formula);
            } else {
                slot.value = std::move(value);
            }
        }
    }
    return in.ok();
}

// Versions 5 and 6: each column's head before its cells, each cell's fields
// in turn.
bool readCompactCells(BinaryReader &in, Workbook::Impl &d, SheetData &s,
                      const std::vector<std::shared_ptr<const Formula>> &table, std::vector<qint32> &fromReference)
{
    const quint64 columns = in.readVarint();
    if (columns > quint64(kMaxColumns))
        return false;
    int previousColumn = 0;
    for (quint64 i = 0; i < columns && in.status() == BinaryReader::Ok; ++i) {
        CellColumnHead head;
        if (!readColumnHead(in, previousColumn, head.column, head.count)
            || !readCellRecords({&in, &in, &in, &in, &in, &in, &in, false}, d, s, {head}, table, fromReference))
            return false;
    }
    return in.status() == BinaryReader::Ok;
}

// From version 7 on: the column heads, then the seven streams, each read to
// its very end.
bool readCellStreams(BinaryReader &in, Workbook::Impl &d, SheetData &s,
                     const std::vector<std::shared_ptr<const Formula>> &table, std::vector<qint32> &fromReference)
{
    const quint64 columns = in.readVarint();
    if (columns > quint64(kMaxColumns))
        return false;
    // A twin is a column read before.
    std::vector<CellColumnHead> heads(columns);
    std::vector<bool> before(kMaxColumns + 1, false);
    int previousColumn = 0;
    for (CellColumnHead &head : heads) {
        if (!readColumnHead(in, previousColumn, head.column, head.count))
            return false;
        const quint64 twin = in.readVarint();
        if (in.status() != BinaryReader::Ok || (twin && (twin >= head.column || !before[twin])))
            return false;
        head.twin = quint16(twin);
        before[head.column] = true;
    }
    std::vector<BinaryReader> streams;
    streams.reserve(7);
    for (int i = 0; i < 7; ++i) {
        const quint64 size = in.readVarint();
        if (in.status() != BinaryReader::Ok || size > quint64(std::numeric_limits<qint32>::max()))
            return false;
        streams.push_back(in.part(qsizetype(size)));
    }
    // The formula stream holds one number per formula cell: the tables of
    // formulas take their room at once instead of growing step by step.
    const std::size_t formulaCells = std::size_t(streams[3].varintsLeft());
    d.formulas.reserve(d.formulas.size() + formulaCells);
    d.formulaLinks.reserve(d.formulaLinks.size() + formulaCells);
    if (in.status() != BinaryReader::Ok
        || !readCellRecords({&streams[0], &streams[1], &streams[2], &streams[3], &streams[4], &streams[5], &streams[6],
                             true},
                            d, s, heads, table, fromReference))
        return false;
    return std::all_of(streams.begin(), streams.end(), [](const BinaryReader &r) { return r.atEnd(); });
}

// The values of the formulas that take their reference's: the cell named
// must hold a value of its own (a constant, or a formula of another kind).
bool giveValuesFromReferences(Workbook::Impl &d, const std::vector<qint32> &fromReference)
{
    std::unordered_set<qint32> pending(fromReference.begin(), fromReference.end());
    for (qint32 index : fromReference) {
        FormulaCell &cell = d.formulas[index];
        const auto target = d.singleReferenceCell(*cell.formula, d.sheetIndexOfId(cell.sheetId), cell.row, cell.column);
        const CellSlot *named = target && target->sheet >= 0 ? d.slotAt(target->sheet + 1, target->row, target->column)
                                                             : nullptr;
        if (!named || (named->formula >= 0 && pending.count(named->formula)))
            return false;
        cell.value = lastValue(d, *named);
    }
    return true;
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
    if (!readNames(in, d) || !readFormulaTable(in, d, table, version >= kFirstVersionWithCompactCells))
        return false;
    std::vector<qint32> fromReference;
    for (auto &sheet : d.sheets) {
        const bool read = version >= kFirstVersionWithCellStreams    ? readCellStreams(in, d, *sheet, table, fromReference)
                          : version >= kFirstVersionWithCompactCells ? readCompactCells(in, d, *sheet, table, fromReference)
                                                                     : readCells(in, d, *sheet, table);
        if (!read)
            return false;
    }
    if (!giveValuesFromReferences(d, fromReference))
        return false;
    if (version >= kFirstVersionWithRangeFormats) {
        const auto readSheetRuns = version >= kFirstVersionWithCompactRuns ? readCompactRangeFormats : readRangeFormats;
        for (auto &sheet : d.sheets)
            if (!readSheetRuns(in, d, *sheet))
                return false;
    }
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

QByteArray Workbook::toBytes() const
{
    d->settleForWriting();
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
    writeSheetsCells(out, *d, table);
    for (const auto &sheet : d->sheets)
        writeRangeFormats(out, *sheet);
    return out.bytes();
}

SheetError Workbook::fromBytes(const QByteArray &bytes)
{
    if (!bytes.startsWith(QByteArray(kMagic, sizeof kMagic)))
        return SheetError::ReadFailed;
    BinaryReader in(bytes);
    in.skipRawData(sizeof kMagic);
    auto loaded = std::make_unique<Impl>();
    if (!readWorkbook(in, *loaded))
        return SheetError::ReadFailed;
    loaded->name = d->name;
    loaded->watch = std::move(d->watch); // the window's, kept over the bytes
    loaded->checkInvariants();
    // Read over a workbook in use (a window refilled from its template), the
    // workbook is about to hold about as many formulas again: its tables of
    // them take that room (and a little more) at once, in the memory the
    // replaced ones free, instead of growing step by step into memory never
    // touched.
    const std::size_t held = d->formulas.size();
    // The columns the same: each column of a sheet of the same name at the
    // same place takes the room its cells had (a build appends them one by
    // one at the foot).
    struct ColumnRoom
    {
        std::size_t sheet;
        int column;
        std::size_t cells;
    };
    std::vector<ColumnRoom> columnRooms;
    for (std::size_t s = 0; s < d->sheets.size() && s < loaded->sheets.size(); ++s)
        if (d->sheets[s]->name == loaded->sheets[s]->name)
            for (int c = 1; c <= kMaxColumns; ++c)
                if (const std::size_t cells = d->sheets[s]->columns[std::size_t(c)].cells.size();
                    cells > loaded->sheets[s]->columns[std::size_t(c)].cells.size())
                    columnRooms.push_back({s, c, cells});
    d = std::move(loaded);
    const std::size_t room = held + held / 8;
    d->formulas.reserve(room);
    d->formulaLinks.reserve(room);
    d->dirty.reserve(room);
    for (const ColumnRoom &column : columnRooms)
        d->sheets[column.sheet]->columns[std::size_t(column.column)].cells.reserve(column.cells + column.cells / 8);
    return SheetError::None;
}

SheetError Workbook::write(const QString &path, FileType type) const
{
    if (type != FileType::Workbook)
        return writeExchangeFile(*d, path, type);
    const QByteArray bytes = toBytes();
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return SheetError::WriteFailed;
    if (file.write(bytes) != bytes.size() || !sys::commitDurably(file))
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
        // A zipped workbook's name on a file that is not one (a text saved
        // under that name, a damaged download) is refused, not read as text.
        static const QStringList zippedSuffixes{QStringLiteral("xlsx"), QStringLiteral("xlsm"),
                                                QStringLiteral("xltx"), QStringLiteral("xltm"),
                                                QStringLiteral("ods"),  QStringLiteral("ots")};
        if (foreign == FileType::Csv && zippedSuffixes.contains(QFileInfo(path).suffix(), Qt::CaseInsensitive))
            return SheetError::ReadFailed;
        Workbook loaded;
        const SheetError error = readExchangeFile(path, foreign, d->separators, loaded, *loaded.d);
        if (error != SheetError::None)
            return error;
        loaded.d->name = d->name;
        loaded.d->watch = std::move(d->watch); // the window's, kept over the file
        loaded.d->checkInvariants();
        d = std::move(loaded.d);
        return SheetError::None;
    }
    if (type)
        *type = FileType::Workbook;
    return fromBytes(file.readAll());
}

} // namespace kz::sheet
