#pragma once
// Column widths come from the user's saved layout or from fixed defaults in
// twips; neither knows the font or the language of the headings. A heading
// cut in the middle ("hamp utilisate") cannot be read, so a visible column is
// never narrower than its heading text with the header's own margins.

class QHeaderView;
class QTableView;

namespace kz {

// The width the header's style needs to show the heading of `section` whole.
int headingWidth(const QHeaderView &header, int section);

// Widens every visible column of `view` that is narrower than its heading.
void widenColumnsToHeadings(QTableView &view);

} // namespace kz
