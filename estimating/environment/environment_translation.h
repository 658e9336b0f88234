#pragma once
// ShouldTranslateVariables: the environment's names made from texts of the
// message table (net prices of suppliers, families and user fields, the
// file's name and folder, the management record's names) follow the
// language of the program. When the estimate was saved with other wordings
// (its marks "TheString_7006" and "TheString_7009"), each such name is
// renamed to the current wording, and every formula that uses it follows.

namespace kz {

class EstimateContext;

// True when a name was renamed.
bool ShouldTranslateVariables(EstimateContext &estimate);

} // namespace kz
