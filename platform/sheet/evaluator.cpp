/*
 * Computes a formula by feeding its postfix tokens one by one to a stack machine: operands are
 * pushed, operators and functions take theirs off the top and push one result, and what is on top
 * at the end is the answer. Errors travel as ordinary values on the stack rather than as
 * exceptions. Cells and names are resolved through the host, which may evaluate another formula
 * meanwhile, so each running machine has a stack of its own, chosen by a per-thread depth count.
 * Operands holding several values go through one element-wise path that builds an array.
 */
#include "evaluator.h"

#include "cell_address.h"
#include "functions_support.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <vector>

namespace kz::sheet {
namespace {

// The order of kinds in a comparison of values of different kinds.
int kindRank(const Value &v)
{
    // Neither empties nor errors get this far: compareForOperator replaces the former, and
    // applyBinaryOperator returns the latter before comparing.
    if (v.isNumber())
        return 0;
    if (v.isText())
        return 1;
    return 2; // boolean
}

// An empty operand compares as the zero of the other operand's kind.
Value emptyAs(const Value &other)
{
    if (other.isText())
        return Value(QString());
    if (other.isBoolean())
        return Value::boolean(false);
    // Also the answer when both sides are empty: the first becomes 0, then the second is matched
    // to that number, so two empty cells compare equal.
    return Value(0.0);
}

// Gives a negative, zero or positive number that comparisonHolds turns into a yes or no. Kind
// decides before content: 5 against "a" has ranks 0 and 1 and gives -1, whatever the text says.
int compareForOperator(Value a, Value b)
{
    if (a.isEmpty())
        a = emptyAs(b);
    if (b.isEmpty())
        b = emptyAs(a);
    const int ra = kindRank(a), rb = kindRank(b);
    if (ra != rb)
        return ra < rb ? -1 : 1;
    if (a.isNumber()) {
        // Both sides are rounded first, so that a tiny binary residue left by earlier arithmetic
        // does not make two numbers differ.
        const double x = roundToSignificant(a.number()), y = roundToSignificant(b.number());
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    if (a.isText())
        return compareTexts(a.text(), b.text());
    return int(a.boolean()) - int(b.boolean());
}

Value arithmetic(TokenKind kind, double x, double y)
{
    switch (kind) {
    case TokenKind::Add: return numberResult(x + y);
    case TokenKind::Subtract: return numberResult(x - y);
    case TokenKind::Multiply: return numberResult(x * y);
    case TokenKind::Divide:
        if (y == 0)
            return Value(ErrorCode::Div0);
        return numberResult(x / y);
    case TokenKind::Power:
        // Both zero bases are caught before std::pow, which would answer 1 for 0^0 and infinity
        // for 0^-1 instead of an error.
        if (x == 0 && y == 0)
            return Value(ErrorCode::Num);
        if (x == 0 && y < 0)
            return Value(ErrorCode::Div0);
        return numberResult(std::pow(x, y));
    default: return Value(ErrorCode::Value);
    }
}

bool comparisonHolds(TokenKind kind, int c)
{
    switch (kind) {
    case TokenKind::Equal: return c == 0;
    case TokenKind::NotEqual: return c != 0;
    case TokenKind::Less: return c < 0;
    case TokenKind::LessEqual: return c <= 0;
    case TokenKind::Greater: return c > 0;
    case TokenKind::GreaterEqual: return c >= 0;
    default: return false;
    }
}

// Relies on the six comparison kinds standing together in TokenKind, from Equal to GreaterEqual. A
// kind inserted between them would be taken for a comparison, and comparisonHolds would answer
// false for it.
bool isComparison(TokenKind kind)
{
    return kind >= TokenKind::Equal && kind <= TokenKind::GreaterEqual;
}

// The largest array an expression may build (a whole column of a sheet).
constexpr qint64 kMaxArrayElements = qint64(kMaxRows) * 4;

// Evaluation stacks are reused: one per level of nested evaluation (a formula
// whose precedent is computed while it runs), so evaluating allocates nothing
// once the first formulas have run.
thread_local std::deque<std::vector<Argument>> t_stacks;   // growing keeps references valid
// The number of machines alive on this thread, which is also the index of the stack the next one
// takes.
thread_local std::size_t t_depth = 0;

// One evaluation of one formula. It borrows the formula, the host and a stack from t_stacks, so
// the first two must outlive it. Copying is ruled out because a copy would share the stack and
// lower t_depth a second time.
class Machine
{
public:
    // m_stack is bound before the body raises the depth: the outermost machine takes stack 0 and
    // leaves the depth at 1, so one started while it runs takes stack 1.
    Machine(const Formula &formula, EvaluationHost &host, int sheet, int row, int column)
        : m_formula(formula), m_host(host), m_sheet(sheet), m_row(row), m_column(column),
          m_stack(stackForDepth())
    {
        ++t_depth;
    }
    ~Machine()
    {
        // Clearing releases the values but keeps the vector's capacity for the next formula at
        // this depth.
        m_stack.clear();
        --t_depth;
    }
    Machine(const Machine &) = delete;
    Machine &operator=(const Machine &) = delete;

    Argument run()
    {
        for (const Token &t : m_formula.tokens)
            step(t);
        if (m_stack.empty())
            return Argument(Value(ErrorCode::Value));
        // Returned as a copy, since the destructor empties the stack.
        return m_stack.back();
    }

private:
    static std::vector<Argument> &stackForDepth()
    {
        if (t_stacks.size() <= t_depth)
            t_stacks.resize(t_depth + 1);
        std::vector<Argument> &stack = t_stacks[t_depth];
        stack.clear();
        return stack;
    }

    // Takes one value off a stack that must not be empty. A range is reduced to a cell by the
    // host; binaryOperator comes here only after ruling out arrays.
    Value popScalar()
    {
        Argument a = std::move(m_stack.back());
        m_stack.pop_back();
        return a.isRange() ? m_host.scalar(a) : a.value();
    }
    void push(const Value &v) { m_stack.emplace_back(v); }

    void step(const Token &t)
    {
        switch (t.kind) {
        case TokenKind::Number: push(Value(t.number)); return;
        case TokenKind::Text: push(Value(m_formula.texts.value(t.index))); return;
        case TokenKind::Boolean: push(Value::boolean(t.index != 0)); return;
        case TokenKind::Error: push(Value(ErrorCode(t.index))); return;
        // An omitted argument still takes a place on the stack, or the argument count of the call
        // would reach into the operands below it.
        case TokenKind::MissingArgument: push(Value()); return;
        case TokenKind::Reference:
        case TokenKind::Area: pushReference(t); return;
        case TokenKind::ExternalReference: push(Value(ErrorCode::Ref)); return;
        // Pushed as an Argument, not a Value, so a name that stands for a range stays a range.
        case TokenKind::Name: m_stack.push_back(m_host.nameResult(t.index)); return;
        case TokenKind::Function: call(t); return;
        case TokenKind::Paren:
        case TokenKind::Union: return;
        case TokenKind::Negate:
        case TokenKind::Percent: unaryOperator(t); return;
        // The operand is left as it is, without conversion: text stays text and a reference stays
        // a reference, unlike under Negate.
        case TokenKind::UnaryPlus: return;
        case TokenKind::Intersect: intersect(); return;
        case TokenKind::Array: m_stack.emplace_back(m_formula.arrays.at(std::size_t(t.index))); return;
        default: binaryOperator(t); return;
        }
    }

    Argument pop()
    {
        Argument a = std::move(m_stack.back());
        m_stack.pop_back();
        return a;
    }

    // Element-wise evaluation
    // -----------------------
    // An array operand is always taken element by element; a range of more
    // than one cell only inside an argument that takes arrays (kArrayContext),
    // elsewhere a spreadsheet takes the cell in the formula's row or column.
    // Operands of different sizes are stretched when they have one row or one
    // column, and give #N/A past the end of the shorter one otherwise.

    static bool isElementWise(const Argument &a, bool arrayContext)
    {
        return a.isArray() || (arrayContext && a.isRange() && (a.range().rowCount() > 1 || a.range().columnCount() > 1));
    }

    // The arguments of `function` that take one value (FunctionDef::scalarArguments).
    static quint32 scalarArgumentsOf(const FunctionDef &function)
    {
        // A function that takes no ranges has every bit set: each of its arguments takes one
        // value.
        return function.takesRanges ? function.scalarArguments : ~0u;
    }
    static bool takesOneValue(quint32 scalars, std::size_t argument)
    {
        // The mask has 32 bits, so later arguments share the last two by parity: 32 uses bit 30,
        // 33 bit 31, 34 bit 30 again. This carries on a pattern of repeated pairs and keeps the
        // shift below the width of the type.
        const std::size_t bit = argument < 32 ? argument : 30 + (argument & 1);
        return (scalars >> bit) & 1u;
    }

    // Whether an argument that takes one value is given several: an array, or a
    // range inside a function taking arrays.
    static bool liftsArguments(const FunctionDef &function, std::span<const Argument> arguments, bool arrayContext)
    {
        if (!function.impl)
            return false;
        const quint32 scalars = scalarArgumentsOf(function);
        if (!scalars)
            return false;
        for (std::size_t i = 0; i < arguments.size(); ++i)
            if (isElementWise(arguments[i], arrayContext) && takesOneValue(scalars, i))
                return true;
        return false;
    }

    // The array of `compute(row, column)` over the shape that covers every
    // operand; #VALUE! for an array too large to hold.
    template <typename Compute>
    void pushElementWise(std::span<const Argument> operands, Compute compute)
    {
        // The largest row count and the largest column count are taken separately: a 3 by 1
        // operand with a 1 by 4 one gives 3 by 4, twelve elements.
        int rows = 1, columns = 1;
        for (const Argument &a : operands) {
            const auto [r, c] = shapeOf(a);
            rows = std::max(rows, r);
            columns = std::max(columns, c);
        }
        // Widened before multiplying, so the product cannot overflow int and slip under the limit.
        if (qint64(rows) * columns > kMaxArrayElements)
            return push(Value(ErrorCode::Value));
        auto array = std::make_shared<ValueArray>();
        array->rows = rows;
        array->columns = columns;
        array->values.reserve(std::size_t(rows) * columns);
        // Values are stored row by row, the order in which the array is filled.
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < columns; ++c)
                array->values.push_back(compute(r, c));
        m_stack.emplace_back(std::shared_ptr<const ValueArray>(std::move(array)));
    }

    void pushReference(const Token &t)
    {
        if (t.flags & kDeletedRef)
            return push(Value(ErrorCode::Ref));
        int sheet = m_sheet;
        // A negative sheet means the formula's own. Otherwise it is an id, not a position, and has
        // to be looked up at each evaluation.
        if (t.sheet >= 0) {
            sheet = m_host.sheetIndexOfId(t.sheet);
            if (sheet < 0)
                return push(Value(ErrorCode::Ref));
        }
        RangeRef range;
        range.sheet = sheet;
        range.firstRow = absoluteRow(t.first, m_row);
        range.firstColumn = absoluteColumn(t.first, m_column);
        // A single cell is a range whose two corners are the same.
        const RefCorner &last = t.kind == TokenKind::Area ? t.last : t.first;
        range.lastRow = absoluteRow(last, m_row);
        range.lastColumn = absoluteColumn(last, m_column);
        // Relative corners depend on the calling cell and can fall off the sheet: one row up from
        // row 1 gives row 0, hence #REF!. Testing the outer bounds and the order of the corners
        // confines all four coordinates.
        if (range.firstRow < 1 || range.lastRow > kMaxRows || range.firstColumn < 1
            || range.lastColumn > kMaxColumns || range.firstRow > range.lastRow
            || range.firstColumn > range.lastColumn)
            return push(Value(ErrorCode::Ref));
        m_stack.emplace_back(range);
    }

    // `arguments` is a view into m_stack, not a copy. Nothing may be pushed or erased on this
    // stack until the function has returned, which is why each path computes its result or copies
    // the operands before erasing. Formulas evaluated meanwhile work on another stack.
    void call(const Token &t)
    {
        const std::size_t count = t.argumentCount;
        const std::span<const Argument> arguments(m_stack.data() + (m_stack.size() - count), count);
        const FunctionDef *function = t.function;
        if (function && function->referenceImpl) {
            // These functions return an Argument, so their result can itself be a reference.
            Argument result = function->referenceImpl(m_host, arguments);
            m_stack.erase(m_stack.end() - std::ptrdiff_t(count), m_stack.end());
            m_stack.push_back(std::move(result));
            return;
        }
        if (function && liftsArguments(*function, arguments, t.flags & kArrayContext)) {
            // SUMPRODUCT(LEN(A1:A3)), SUM(SMALL(A1:A9, {1,2,3})): the function
            // once per element of the arguments that take one value.
            const quint32 scalars = scalarArgumentsOf(*function);
            const bool arrayContext = t.flags & kArrayContext;
            const std::vector<Argument> operands(arguments.begin(), arguments.end());
            m_stack.erase(m_stack.end() - std::ptrdiff_t(count), m_stack.end());
            std::vector<bool> elementWise(operands.size());
            // Only the lifted arguments decide the size of the result. In SMALL(A1:A9, {1,2,3})
            // the range is passed whole to each call and the constant alone gives the shape, so
            // there are three calls, not nine.
            std::vector<Argument> shaping;
            for (std::size_t i = 0; i < operands.size(); ++i) {
                elementWise[i] = takesOneValue(scalars, i) && isElementWise(operands[i], arrayContext);
                if (elementWise[i])
                    shaping.push_back(operands[i]);
            }
            std::vector<Argument> elements;
            pushElementWise(shaping, [&](int row, int column) {
                // One buffer serves all the calls; it is refilled for each element.
                elements.clear();
                for (std::size_t i = 0; i < operands.size(); ++i)
                    elements.push_back(elementWise[i] ? Argument(elementOf(m_host, operands[i], row, column)) : operands[i]);
                return function->impl(m_host, elements);
            });
            return;
        }
        // An unknown function gives #NAME?, but its arguments are still removed below, so the
        // stack stays balanced for the tokens that follow.
        Value result = function ? function->impl(m_host, arguments) : Value(ErrorCode::Name);
        m_stack.erase(m_stack.end() - std::ptrdiff_t(count), m_stack.end());
        push(result);
    }

    static Value unaryResult(TokenKind kind, const Value &v)
    {
        const Coerced<double> x = toNumber(v);
        if (!x.ok())
            return Value(x.error());
        // Any kind but Negate is treated as a percentage: 50 becomes 0.5.
        return Value(kind == TokenKind::Negate ? -*x : *x / 100);
    }

    void unaryOperator(const Token &t)
    {
        // Moved into a local, so the element function can refer to it after it has left the stack.
        const Argument operand = pop();
        if (isElementWise(operand, t.flags & kArrayContext))
            return pushElementWise(std::span(&operand, 1), [&](int row, int column) {
                return unaryResult(t.kind, elementOf(m_host, operand, row, column));
            });
        push(unaryResult(t.kind, m_host.scalar(operand)));
    }

    // The rectangle two references share; #NULL! when they share none, #VALUE!
    // when either is no reference.
    void intersect()
    {
        const Argument right = std::move(m_stack.back());
        m_stack.pop_back();
        const Argument left = std::move(m_stack.back());
        m_stack.pop_back();
        if (!left.isRange() || !right.isRange()) {
            const Value &error = !left.isRange() ? left.value() : right.value();
            return push(error.isError() ? error : Value(ErrorCode::Value));
        }
        const RangeRef &a = left.range(), &b = right.range();
        // The later of the two starts and the earlier of the two ends: B1:B9 with A3:D3 gives rows
        // 3 to 3 and columns 2 to 2, the cell B3. A start past its end means that nothing is
        // shared.
        RangeRef shared{a.sheet, std::max(a.firstRow, b.firstRow), std::max(a.firstColumn, b.firstColumn),
                        std::min(a.lastRow, b.lastRow), std::min(a.lastColumn, b.lastColumn)};
        if (a.sheet != b.sheet || shared.firstRow > shared.lastRow || shared.firstColumn > shared.lastColumn)
            return push(Value(ErrorCode::Null));
        m_stack.emplace_back(shared);
    }

    void binaryOperator(const Token &t)
    {
        const bool arrayContext = t.flags & kArrayContext;
        // The right operand was pushed last and is on top, the left one just below. Both are
        // examined in place, because either one alone is enough to make the operation
        // element-wise.
        if (!isElementWise(m_stack.back(), arrayContext) && !isElementWise(m_stack.end()[-2], arrayContext)) {
            const Value right = popScalar();
            const Value left = popScalar();
            return push(applyBinaryOperator(t.kind, left, right));
        }
        // Copied in reading order before the pops, as subtraction, division and comparisons depend
        // on which side is which.
        const Argument operands[2] = {m_stack.end()[-2], m_stack.back()};
        m_stack.pop_back();
        m_stack.pop_back();
        pushElementWise(operands, [&](int row, int column) {
            return applyBinaryOperator(t.kind, elementOf(m_host, operands[0], row, column), elementOf(m_host, operands[1], row, column));
        });
    }

    const Formula &m_formula;
    EvaluationHost &m_host;
    // The cell the formula is evaluated for, from which relative references are measured. The
    // sheet counts from 0, the row and column from 1.
    int m_sheet, m_row, m_column;
    std::vector<Argument> &m_stack;
};

} // namespace

// The order of the steps decides the result. Errors come first, the left before the right, so #N/A
// + #DIV/0! is #N/A. Comparisons come before any conversion, so "a"=1 is FALSE rather than a
// conversion error. Only arithmetic turns both sides into numbers.
Value applyBinaryOperator(TokenKind kind, const Value &left, const Value &right)
{
    if (left.isError())
        return left;
    if (right.isError())
        return right;
    if (isComparison(kind))
        return Value::boolean(comparisonHolds(kind, compareForOperator(left, right)));
    if (kind == TokenKind::Concatenate) {
        const Coerced<QString> a = toText(left), b = toText(right);
        if (!a.ok())
            return Value(a.error());
        if (!b.ok())
            return Value(b.error());
        return Value(*a + *b);
    }
    const Coerced<double> x = toNumber(left);
    if (!x.ok())
        return Value(x.error());
    const Coerced<double> y = toNumber(right);
    if (!y.ok())
        return Value(y.error());
    return arithmetic(kind, *x, *y);
}

Argument evaluateFormula(const Formula &formula, EvaluationHost &host, int sheet, int row, int column)
{
    // The temporary machine lives until the end of this statement, so its depth is given back as
    // soon as the result has been taken.
    return Machine(formula, host, sheet, row, column).run();
}

} // namespace kz::sheet
