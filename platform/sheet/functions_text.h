#pragma once
// Text worksheet functions: LEFT, MID, LEN, FIND, SEARCH, SUBSTITUTE, TEXT,
// VALUE ... Positions and lengths count characters from 1.

#include "function_api.h"

namespace kz::sheet {

Value fnChar(FunctionContext &context, std::span<const Argument> arguments);
Value fnClean(FunctionContext &context, std::span<const Argument> arguments);
Value fnCode(FunctionContext &context, std::span<const Argument> arguments);
Value fnConcatenate(FunctionContext &context, std::span<const Argument> arguments);
Value fnExact(FunctionContext &context, std::span<const Argument> arguments);
Value fnFind(FunctionContext &context, std::span<const Argument> arguments);
Value fnFixed(FunctionContext &context, std::span<const Argument> arguments);
Value fnLeft(FunctionContext &context, std::span<const Argument> arguments);
Value fnLen(FunctionContext &context, std::span<const Argument> arguments);
Value fnLower(FunctionContext &context, std::span<const Argument> arguments);
Value fnMid(FunctionContext &context, std::span<const Argument> arguments);
Value fnProper(FunctionContext &context, std::span<const Argument> arguments);
Value fnReplace(FunctionContext &context, std::span<const Argument> arguments);
Value fnRept(FunctionContext &context, std::span<const Argument> arguments);
Value fnRight(FunctionContext &context, std::span<const Argument> arguments);
Value fnSearch(FunctionContext &context, std::span<const Argument> arguments);
Value fnSubstitute(FunctionContext &context, std::span<const Argument> arguments);
Value fnText(FunctionContext &context, std::span<const Argument> arguments);
Value fnTrim(FunctionContext &context, std::span<const Argument> arguments);
Value fnUpper(FunctionContext &context, std::span<const Argument> arguments);
Value fnValue(FunctionContext &context, std::span<const Argument> arguments);

} // namespace kz::sheet
