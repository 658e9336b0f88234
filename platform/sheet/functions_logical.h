#pragma once
// Logical worksheet functions (IF, AND, OR, NOT, IFERROR, TRUE, FALSE) and the
// information functions (ISBLANK, ISERROR, ISNUMBER ..., TYPE, N, T, NA).

#include "function_api.h"

namespace kz::sheet {

// Logical
Value fnAnd(FunctionContext &context, std::span<const Argument> arguments);
Value fnFalse(FunctionContext &context, std::span<const Argument> arguments);
Value fnIf(FunctionContext &context, std::span<const Argument> arguments);
Value fnIfError(FunctionContext &context, std::span<const Argument> arguments);
Value fnNot(FunctionContext &context, std::span<const Argument> arguments);
Value fnOr(FunctionContext &context, std::span<const Argument> arguments);
Value fnTrue(FunctionContext &context, std::span<const Argument> arguments);

// Information
Value fnErrorType(FunctionContext &context, std::span<const Argument> arguments);
Value fnIsBlank(FunctionContext &context, std::span<const Argument> arguments);
Value fnIsErr(FunctionContext &context, std::span<const Argument> arguments);
Value fnIsError(FunctionContext &context, std::span<const Argument> arguments);
Value fnIsEven(FunctionContext &context, std::span<const Argument> arguments);
Value fnIsLogical(FunctionContext &context, std::span<const Argument> arguments);
Value fnIsNa(FunctionContext &context, std::span<const Argument> arguments);
Value fnIsNonText(FunctionContext &context, std::span<const Argument> arguments);
Value fnIsNumber(FunctionContext &context, std::span<const Argument> arguments);
Value fnIsOdd(FunctionContext &context, std::span<const Argument> arguments);
Value fnIsRef(FunctionContext &context, std::span<const Argument> arguments);
Value fnIsText(FunctionContext &context, std::span<const Argument> arguments);
Value fnN(FunctionContext &context, std::span<const Argument> arguments);
Value fnNa(FunctionContext &context, std::span<const Argument> arguments);
Value fnT(FunctionContext &context, std::span<const Argument> arguments);
Value fnType(FunctionContext &context, std::span<const Argument> arguments);

} // namespace kz::sheet
