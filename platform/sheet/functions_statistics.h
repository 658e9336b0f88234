#pragma once
// Statistical worksheet functions: counts, averages, minimum and maximum,
// median, variance and standard deviation, ranks, and the conditional
// aggregates COUNTIF, SUMIF, AVERAGEIF and their several-criteria forms.

#include "function_api.h"

namespace kz::sheet {

Value fnAggregate(FunctionContext &context, std::span<const Argument> arguments);
Value fnAverage(FunctionContext &context, std::span<const Argument> arguments);
Value fnAverageA(FunctionContext &context, std::span<const Argument> arguments);
Value fnAverageIf(FunctionContext &context, std::span<const Argument> arguments);
Value fnAverageIfs(FunctionContext &context, std::span<const Argument> arguments);
Value fnCount(FunctionContext &context, std::span<const Argument> arguments);
Value fnCountA(FunctionContext &context, std::span<const Argument> arguments);
Value fnCountBlank(FunctionContext &context, std::span<const Argument> arguments);
Value fnCountIf(FunctionContext &context, std::span<const Argument> arguments);
Value fnCountIfs(FunctionContext &context, std::span<const Argument> arguments);
Value fnLarge(FunctionContext &context, std::span<const Argument> arguments);
Value fnMax(FunctionContext &context, std::span<const Argument> arguments);
Value fnMaxA(FunctionContext &context, std::span<const Argument> arguments);
Value fnMedian(FunctionContext &context, std::span<const Argument> arguments);
Value fnMin(FunctionContext &context, std::span<const Argument> arguments);
Value fnMinA(FunctionContext &context, std::span<const Argument> arguments);
Value fnMode(FunctionContext &context, std::span<const Argument> arguments);
Value fnPercentile(FunctionContext &context, std::span<const Argument> arguments);
Value fnQuartile(FunctionContext &context, std::span<const Argument> arguments);
Value fnRank(FunctionContext &context, std::span<const Argument> arguments);
Value fnSmall(FunctionContext &context, std::span<const Argument> arguments);
Value fnStdev(FunctionContext &context, std::span<const Argument> arguments);
Value fnStdevP(FunctionContext &context, std::span<const Argument> arguments);
Value fnSubtotal(FunctionContext &context, std::span<const Argument> arguments);
Value fnSumIf(FunctionContext &context, std::span<const Argument> arguments);
Value fnSumIfs(FunctionContext &context, std::span<const Argument> arguments);
Value fnVar(FunctionContext &context, std::span<const Argument> arguments);
Value fnVarP(FunctionContext &context, std::span<const Argument> arguments);

} // namespace kz::sheet
