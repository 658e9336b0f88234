#pragma once
// Lookup and reference worksheet functions: VLOOKUP, HLOOKUP, MATCH, LOOKUP,
// INDEX, CHOOSE, OFFSET, INDIRECT, ROW, COLUMN, ROWS, COLUMNS, ADDRESS. INDEX,
// CHOOSE, OFFSET and INDIRECT return references (SUM(INDEX(D1:F5, 0, 1))),
// ROW and COLUMN arrays.

#include "function_api.h"

namespace kz::sheet {

Value fnAddress(FunctionContext &context, std::span<const Argument> arguments);
Argument fnChoose(FunctionContext &context, std::span<const Argument> arguments);
Argument fnColumn(FunctionContext &context, std::span<const Argument> arguments);
Value fnColumns(FunctionContext &context, std::span<const Argument> arguments);
Value fnHlookup(FunctionContext &context, std::span<const Argument> arguments);
Argument fnIndirect(FunctionContext &context, std::span<const Argument> arguments);
Argument fnIndex(FunctionContext &context, std::span<const Argument> arguments);
Value fnLookup(FunctionContext &context, std::span<const Argument> arguments);
Value fnMatch(FunctionContext &context, std::span<const Argument> arguments);
Argument fnOffset(FunctionContext &context, std::span<const Argument> arguments);
Argument fnRow(FunctionContext &context, std::span<const Argument> arguments);
Value fnRows(FunctionContext &context, std::span<const Argument> arguments);
Value fnVlookup(FunctionContext &context, std::span<const Argument> arguments);

} // namespace kz::sheet
