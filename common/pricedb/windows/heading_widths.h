#pragma once
// Column widths come from the user's saved layout or from fixed defaults in
// twips; neither knows the font or the language of the headings. A heading
// cut in the middle ("hamp utilisate") cannot be read, so a visible column is
// never narrower than its heading text with the header's own margins.

#include <QHeaderView>
#include <QString>

class QTableView;

namespace kz {

// A header that measures each heading once for its text and font. A table
// view asks its header for its size whenever its layout is redone (a sort
// marker in a heading, a page of rows), and the header then lays out the
// text of every visible heading again. The sizes are shared by the headers
// of every window: a browser opened again measures none of its headings.
class HeadingHeader : public QHeaderView
{
public:
    HeadingHeader(Qt::Orientation orientation, QWidget *parent);

protected:
    QSize sectionSizeFromContents(int logicalIndex) const override;
    void changeEvent(QEvent *event) override;
    bool viewportEvent(QEvent *event) override;

private:
    // The header's font, style, orientation and alignment, as the shared
    // sizes are told apart by: built at the first heading measured, and
    // again after another font or style.
    mutable QString m_context;
};

// The width the header's style needs to show the heading of `section` whole.
int headingWidth(const QHeaderView &header, int section);

// Widens every visible column of `view` that is narrower than its heading.
void widenColumnsToHeadings(QTableView &view);

} // namespace kz
