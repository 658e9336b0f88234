#pragma once
// The interface between the formula evaluator and the library of worksheet
// functions (SUM, IF, VLOOKUP, ...). The evaluator evaluates the arguments and
// hands each one over as a scalar value, as a reference to a rectangle of
// cells or as an array of values; the function reads cells only through
// FunctionContext, so it never sees the engine's storage.
//
// Rows and columns count from 1, as everywhere in the sheet layer's interface.

#include "sheet_value.h"

#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace kz::sheet {

// A rectangle of cells on one sheet (sheet index from 0). A single cell
// reference is a rectangle of one cell.
struct RangeRef
{
    int sheet = 0;
    int firstRow = 1, firstColumn = 1;
    int lastRow = 1, lastColumn = 1;

    int rowCount() const { return lastRow - firstRow + 1; }
    int columnCount() const { return lastColumn - firstColumn + 1; }
    bool operator==(const RangeRef &) const = default;
};

// A rectangle of values that are no cells: an array constant ({1;2;3}), or
// what an expression gives when it is evaluated element by element
// (A1:A3>15 inside SUMPRODUCT).
struct ValueArray
{
    int rows = 0, columns = 0;
    std::vector<Value> values;   // row by row

    const Value &at(int row, int column) const { return values[std::size_t(row) * columns + column]; }
    bool operator==(const ValueArray &) const = default;
};

// One evaluated argument: a reference, a value (a constant, the result of an
// expression), or an array of values.
class Argument
{
public:
    explicit Argument(const Value &value) : m_value(value) {}
    explicit Argument(const RangeRef &range) : m_isRange(true), m_range(range) {}
    // An array argument's value() is its first element: a function that takes
    // one value takes that one, as a spreadsheet does.
    explicit Argument(std::shared_ptr<const ValueArray> array)
        : m_value(array->values.empty() ? Value(ErrorCode::Value) : array->values.front()),
          m_array(std::move(array))
    {
    }

    bool isRange() const { return m_isRange; }
    const RangeRef &range() const { return m_range; }
    bool isArray() const { return m_array != nullptr; }
    const ValueArray &array() const { return *m_array; }
    const std::shared_ptr<const ValueArray> &sharedArray() const { return m_array; }
    // For a value argument: the value; for an array, its first element. For a
    // range, meaningless (use the context).
    const Value &value() const { return m_value; }

private:
    bool m_isRange = false;
    RangeRef m_range;
    Value m_value;
    std::shared_ptr<const ValueArray> m_array;
};

// What a function may ask of the workbook while it runs.
class FunctionContext
{
public:
    virtual ~FunctionContext() = default;

    // The value of one cell (Empty when the cell is blank or outside the sheet).
    virtual Value cellValue(int sheet, int row, int column) const = 0;
    // Calls `visit` for every non-empty cell of `range`, row by row (row-major
    // order), skipping blank cells without visiting them: the fast path for
    // aggregates over long columns.
    virtual void forEachCell(const RangeRef &range,
                             const std::function<void(int row, int column, const Value &)> &visit) const = 0;
    // The cell whose formula is being evaluated.
    virtual int callerSheet() const = 0;
    virtual int callerRow() const = 0;
    virtual int callerColumn() const = 0;
    // The value of a scalar argument, or for a range argument the value a
    // spreadsheet takes by implicit intersection with the caller's row or column
    // (#VALUE! when there is none).
    virtual Value scalar(const Argument &argument) const = 0;

    // The rectangle a reference typed as text designates, for INDIRECT: "B3",
    // "$A$1:C4", "Bill!A1", "'Bill 2'!A:A"; in the R1C1 notation ("R2C3",
    // "R[1]C[-1]") when `a1` is false, relative to the caller. Nothing when
    // the text is no reference (a defined name is none).
    virtual std::optional<RangeRef> referenceFromText(const QString &text, bool a1) const = 0;

    // For SUBTOTAL, which leaves out the cells whose formula holds a SUBTOTAL of
    // its own (so that the subtotals of blocks and a grand total over them do
    // not count twice) and, for its codes 101 to 111, the hidden rows. The
    // defaults leave out nothing.
    virtual bool holdsSubtotal(int sheet, int row, int column) const { return false; }
    virtual bool isRowHidden(int sheet, int row) const { return false; }

    // A number that changes whenever a cell value of `sheet` changes (an entry
    // or a formula's result), drawn from one counter for every sheet of every
    // workbook, so that an equal number means the very same cells. While it
    // stays the same, exact lookups (VLOOKUP(..., FALSE), MATCH(..., 0)) keep an
    // index of the searched column instead of reading it again on every call.
    // 0, the default, means unknown: the cells are read each time.
    virtual quint64 sheetVersion(int sheet) const { return 0; }
};

using FunctionImpl = Value (*)(FunctionContext &context, std::span<const Argument> arguments);
// A function whose result may be a reference (INDEX, OFFSET), which any
// function taking a range takes, or an array (ROW(A1:A3)).
using ReferenceImpl = Argument (*)(FunctionContext &context, std::span<const Argument> arguments);

struct FunctionDef
{
    const char *name;      // canonical (English) name, upper case
    int minArguments;
    int maxArguments;      // -1: no limit (up to 255 in practice)
    FunctionImpl impl;     // nullptr for a function with a referenceImpl
    bool isVolatile;       // TODAY, NOW, RAND, OFFSET: recalculated on every recalculation
    // Reads ranges and arrays as wholes (SUM, MATCH). The other functions, met
    // with a range or an array inside a function taking arrays
    // (SUMPRODUCT(LEN(A1:A3))), are applied element by element.
    bool takesRanges = false;
    ReferenceImpl referenceImpl = nullptr;
    // Of a function that takes ranges, the arguments that take one value (bit i
    // for argument i; past the 32nd, bit 30 stands for the even arguments and
    // bit 31 for the odd ones): SMALL's k, COUNTIF's criterion, VLOOKUP's
    // value. An array there, or a range inside a function taking arrays, is
    // taken element by element (SUM(SMALL(A1:A9, {1,2,3}))), as every argument
    // of a function that takes no ranges is.
    quint32 scalarArguments = 0;
};

// The function named `name` (any case, canonical English name); nullptr when unknown.
const FunctionDef *findFunction(const QString &name);

// The canonical name of a localised (French) function name: "SOMME" gives "SUM",
// "SI" gives "IF", "ARRONDI" gives "ROUND". Empty when `name` is not a French
// function name. Any case.
QString canonicalFunctionName(const QString &localName);
// The French name of a canonical function name (the reverse), empty when none.
QString localFunctionName(const QString &canonicalName);

// Every function, sorted by name (for the formula dialogs and for tests).
std::span<const FunctionDef> allFunctions();

} // namespace kz::sheet
