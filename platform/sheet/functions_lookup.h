#pragma once
// Lookup and reference worksheet functions: VLOOKUP, HLOOKUP, MATCH, LOOKUP,
// INDEX, CHOOSE, ROW, COLUMN, ROWS, COLUMNS, ADDRESS. INDEX and CHOOSE return the value
// of the chosen cell, not a reference to it.

#include "function_api.h"

namespace kz::sheet {

Value fnAddress(FunctionContext &context, std::span<const Argument> arguments);
Value fnChoose(FunctionContext &context, std::span<const Argument> arguments);
Value fnColumn(FunctionContext &context, std::span<const Argument> arguments);
Value fnColumns(FunctionContext &context, std::span<const Argument> arguments);
Value fnHlookup(FunctionContext &context, std::span<const Argument> arguments);
Value fnIndex(FunctionContext &context, std::span<const Argument> arguments);
Value fnLookup(FunctionContext &context, std::span<const Argument> arguments);
Value fnMatch(FunctionContext &context, std::span<const Argument> arguments);
Value fnRow(FunctionContext &context, std::span<const Argument> arguments);
Value fnRows(FunctionContext &context, std::span<const Argument> arguments);
Value fnVlookup(FunctionContext &context, std::span<const Argument> arguments);

} // namespace kz::sheet
