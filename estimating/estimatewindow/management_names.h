#pragma once
// The management record of an estimate published as defined names of its
// environment workbook, so that the price build-up's formulas can show the
// client, the quotation number, the address and the last version.

#include <QString>

namespace kz {

class EstimateContext;

// The letters of a stored state: 1 "A" ... 26 "Z", 27 "AA" ... 650 "XZ";
// 0 and below "A"; above 650 the text of message 1565.
QString storedStateLetters(double state);

// Defines the 21 names of the estimate's management record in its environment
// workbook. A missing table, row or field leaves its names empty; nothing is shown.
void DefineManagementNames(EstimateContext &estimate);

} // namespace kz
