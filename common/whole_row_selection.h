#pragma once
// A selection of whole rows of a sheet as the import windows hand it on:
// areas separated by ",", each "$A$" first row ":$IV$" last row.

#include <QString>
#include <vector>

namespace kz {

// One block of whole rows of a selection ("$A$3:$IV$5").
struct WholeRowArea
{
    int firstRow = 0, lastRow = 0;
    bool operator==(const WholeRowArea &) const = default;
};
// The areas of a selection text: at most 1000, read up to the first area
// that is not a block of whole rows.
std::vector<WholeRowArea> parseWholeRowSelection(const QString &selection);
// The text of whole-row areas, "$A$3:$IV$5,$A$9:$IV$9".
QString wholeRowSelectionText(const std::vector<WholeRowArea> &areas);

} // namespace kz
