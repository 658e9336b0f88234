#pragma once
// The detail lines' columns as the report lays them out: the grid the
// formula editor shows, and the preview of the column set-up, from which
// the layout is saved into a column layout file (".PFM") or replaced by one.

#include "reports/engine/column_definitions.h"

#include "common/sheettools/column_formula_editor.h"
#include "platform/sheet/workbook.h"

#include <QDialog>

class QPushButton;

namespace kz::sheet {
class SheetView;
}

namespace kz::report {

// Lays the columns of `layout` out from column 4 of sheet 1 of `book`,
// under their titles, with the environment's values named for the
// formulas; `editedField` gives the grid's edited column. With `samples`,
// a line's sample values on rows 3 and 11.
FormulaGrid layFormulaGrid(sheet::Workbook &book, const ColumnDefinitions &layout, const ReportHandOff &handOff,
                           int editedField, bool samples = false);

// The layout's preview: "Ouvrir" replaces the previewed layout by a layout
// file's, "Enregistrer" writes the previewed one to a layout file (both
// start in the data folder). OK after an opening hands the file's layout
// back.
class ColumnPreview : public QDialog
{
    Q_OBJECT
public:
    ColumnPreview(const ColumnDefinitions &layout, const ReportHandOff &handOff, QWidget *parent = nullptr);

    // The layout opened from a file, when one was opened and confirmed.
    std::optional<ColumnDefinitions> openedLayout() const;

private:
    void open();
    void save();
    void lay();

    const ReportHandOff &m_handOff;
    ColumnDefinitions m_working;
    bool m_opened = false;
    sheet::Workbook m_book;
    sheet::SheetView *m_view = nullptr;
    QPushButton *m_ok = nullptr;
};

} // namespace kz::report
