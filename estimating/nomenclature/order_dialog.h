#pragma once
// The order dialog of view N: the grouped nomenclature copied into a sheet the
// user may filter and correct, written as an order file through the user's
// layout file, then the ordering program started.

namespace kz {

class EstimateContext;

void ShowOrderDialog(EstimateContext &estimate);

} // namespace kz
