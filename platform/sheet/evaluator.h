#pragma once
// The formula evaluator: runs the reverse Polish tokens of a compiled formula
// over a stack of arguments (values, cell rectangles and arrays), applying Excel's
// operator semantics and calling the worksheet functions. It reads cells only
// through EvaluationHost, so it knows nothing of storage or recalculation.

#include "formula.h"

namespace kz::sheet {

class EvaluationHost : public FunctionContext
{
public:
    // The 0-based index of the sheet with this id, -1 when it was deleted.
    virtual int sheetIndexOfId(int sheetId) const = 0;
    // The result of a defined name for the calling cell: a value or a reference.
    virtual Argument nameResult(int nameId) = 0;
};

// The result of `formula` for the cell at (sheet, row, column), sheet from 0:
// a value, or a reference when the formula is one (a name's definition).
Argument evaluateFormula(const Formula &formula, EvaluationHost &host, int sheet, int row, int column);

// Operators, shared with the tests.
Value applyBinaryOperator(TokenKind kind, const Value &left, const Value &right);

} // namespace kz::sheet
