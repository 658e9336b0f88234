#pragma once
// Mathematical and trigonometric worksheet functions: sums, products,
// rounding, powers, logarithms, angles, random numbers.

#include "function_api.h"

namespace kz::sheet {

Value fnAbs(FunctionContext &context, std::span<const Argument> arguments);
Value fnAcos(FunctionContext &context, std::span<const Argument> arguments);
Value fnAsin(FunctionContext &context, std::span<const Argument> arguments);
Value fnAtan(FunctionContext &context, std::span<const Argument> arguments);
Value fnAtan2(FunctionContext &context, std::span<const Argument> arguments);
Value fnCeiling(FunctionContext &context, std::span<const Argument> arguments);
Value fnCos(FunctionContext &context, std::span<const Argument> arguments);
Value fnDegrees(FunctionContext &context, std::span<const Argument> arguments);
Value fnEven(FunctionContext &context, std::span<const Argument> arguments);
Value fnExp(FunctionContext &context, std::span<const Argument> arguments);
Value fnFact(FunctionContext &context, std::span<const Argument> arguments);
Value fnFloor(FunctionContext &context, std::span<const Argument> arguments);
Value fnGcd(FunctionContext &context, std::span<const Argument> arguments);
Value fnInt(FunctionContext &context, std::span<const Argument> arguments);
Value fnLcm(FunctionContext &context, std::span<const Argument> arguments);
Value fnLn(FunctionContext &context, std::span<const Argument> arguments);
Value fnLog(FunctionContext &context, std::span<const Argument> arguments);
Value fnLog10(FunctionContext &context, std::span<const Argument> arguments);
Value fnMod(FunctionContext &context, std::span<const Argument> arguments);
Value fnMround(FunctionContext &context, std::span<const Argument> arguments);
Value fnOdd(FunctionContext &context, std::span<const Argument> arguments);
Value fnPi(FunctionContext &context, std::span<const Argument> arguments);
Value fnPower(FunctionContext &context, std::span<const Argument> arguments);
Value fnProduct(FunctionContext &context, std::span<const Argument> arguments);
Value fnQuotient(FunctionContext &context, std::span<const Argument> arguments);
Value fnRadians(FunctionContext &context, std::span<const Argument> arguments);
Value fnRand(FunctionContext &context, std::span<const Argument> arguments);
Value fnRandBetween(FunctionContext &context, std::span<const Argument> arguments);
Value fnRound(FunctionContext &context, std::span<const Argument> arguments);
Value fnRoundDown(FunctionContext &context, std::span<const Argument> arguments);
Value fnRoundUp(FunctionContext &context, std::span<const Argument> arguments);
Value fnSign(FunctionContext &context, std::span<const Argument> arguments);
Value fnSin(FunctionContext &context, std::span<const Argument> arguments);
Value fnSqrt(FunctionContext &context, std::span<const Argument> arguments);
Value fnSum(FunctionContext &context, std::span<const Argument> arguments);
Value fnSumProduct(FunctionContext &context, std::span<const Argument> arguments);
Value fnSumSq(FunctionContext &context, std::span<const Argument> arguments);
Value fnTan(FunctionContext &context, std::span<const Argument> arguments);
Value fnTrunc(FunctionContext &context, std::span<const Argument> arguments);

} // namespace kz::sheet
