#pragma once
// The services the recalculation and the minute ask of the other subsystems
// of the window, installed when the window is composed.

namespace kz {

class EstimateContext;

void installRecalcAndMinuteNeighbours(EstimateContext &estimate);

} // namespace kz
