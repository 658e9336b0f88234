#include "evaluator.h"

#include "cell_address.h"
#include "functions_support.h"

#include <cmath>
#include <deque>
#include <vector>

namespace kz::sheet {
namespace {

// The order of kinds in a comparison of values of different kinds.
int kindRank(const Value &v)
{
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
    return Value(0.0);
}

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
        const double x = roundToSignificant(a.number()), y = roundToSignificant(b.number());
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    if (a.isText())
        return a.text().compare(b.text(), Qt::CaseInsensitive);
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

bool isComparison(TokenKind kind)
{
    return kind >= TokenKind::Equal && kind <= TokenKind::GreaterEqual;
}

// Evaluation stacks are reused: one per level of nested evaluation (a formula
// whose precedent is computed while it runs), so evaluating allocates nothing
// once the first formulas have run.
thread_local std::deque<std::vector<Argument>> t_stacks;   // growing keeps references valid
thread_local std::size_t t_depth = 0;

class Machine
{
public:
    Machine(const Formula &formula, EvaluationHost &host, int sheet, int row, int column)
        : m_formula(formula), m_host(host), m_sheet(sheet), m_row(row), m_column(column),
          m_stack(stackForDepth())
    {
        ++t_depth;
    }
    ~Machine()
    {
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
        case TokenKind::MissingArgument: push(Value()); return;
        case TokenKind::Reference:
        case TokenKind::Area: pushReference(t); return;
        case TokenKind::ExternalReference: push(Value(ErrorCode::Ref)); return;
        case TokenKind::Name: m_stack.push_back(m_host.nameResult(t.index)); return;
        case TokenKind::Function: call(t); return;
        case TokenKind::Paren:
        case TokenKind::Union: return;
        case TokenKind::Negate: unaryOperator(-1); return;
        case TokenKind::UnaryPlus: return;
        case TokenKind::Percent: percent(); return;
        case TokenKind::Intersect: intersect(); return;
        default: binaryOperator(t.kind); return;
        }
    }

    void pushReference(const Token &t)
    {
        if (t.flags & kDeletedRef)
            return push(Value(ErrorCode::Ref));
        int sheet = m_sheet;
        if (t.sheet >= 0) {
            sheet = m_host.sheetIndexOfId(t.sheet);
            if (sheet < 0)
                return push(Value(ErrorCode::Ref));
        }
        RangeRef range;
        range.sheet = sheet;
        range.firstRow = absoluteRow(t.first, m_row);
        range.firstColumn = absoluteColumn(t.first, m_column);
        const RefCorner &last = t.kind == TokenKind::Area ? t.last : t.first;
        range.lastRow = absoluteRow(last, m_row);
        range.lastColumn = absoluteColumn(last, m_column);
        if (range.firstRow < 1 || range.lastRow > kMaxRows || range.firstColumn < 1
            || range.lastColumn > kMaxColumns || range.firstRow > range.lastRow
            || range.firstColumn > range.lastColumn)
            return push(Value(ErrorCode::Ref));
        m_stack.emplace_back(range);
    }

    void call(const Token &t)
    {
        const std::size_t count = t.argumentCount;
        const std::span<const Argument> arguments(m_stack.data() + (m_stack.size() - count), count);
        Value result = t.function ? t.function->impl(m_host, arguments) : Value(ErrorCode::Name);
        m_stack.erase(m_stack.end() - std::ptrdiff_t(count), m_stack.end());
        push(result);
    }

    void unaryOperator(double sign)
    {
        const Value v = popScalar();
        const Coerced<double> x = toNumber(v);
        push(x.ok() ? Value(sign * *x) : Value(x.error()));
    }

    void percent()
    {
        const Coerced<double> x = toNumber(popScalar());
        push(x.ok() ? Value(*x / 100) : Value(x.error()));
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
        RangeRef shared{a.sheet, std::max(a.firstRow, b.firstRow), std::max(a.firstColumn, b.firstColumn),
                        std::min(a.lastRow, b.lastRow), std::min(a.lastColumn, b.lastColumn)};
        if (a.sheet != b.sheet || shared.firstRow > shared.lastRow || shared.firstColumn > shared.lastColumn)
            return push(Value(ErrorCode::Null));
        m_stack.emplace_back(shared);
    }

    void binaryOperator(TokenKind kind)
    {
        const Value right = popScalar();
        const Value left = popScalar();
        push(applyBinaryOperator(kind, left, right));
    }

    const Formula &m_formula;
    EvaluationHost &m_host;
    int m_sheet, m_row, m_column;
    std::vector<Argument> &m_stack;
};

} // namespace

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
    return Machine(formula, host, sheet, row, column).run();
}

} // namespace kz::sheet
