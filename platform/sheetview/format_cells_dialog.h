#pragma once
// The grid's format-cells dialog: number, alignment, font, border, pattern
// and protection pages over the selection. Only the pages the user touched
// are applied, so a selection of mixed formats keeps what was not changed.
// The work itself is format_edit.h; this is widgets and wiring.

#include "format_edit.h"

#include <QDialog>
#include <memory>

namespace kz::sheet {

class FormatCellsDialog : public QDialog
{
    Q_OBJECT
public:
    FormatCellsDialog(Workbook &workbook, int sheet, const std::vector<Area> &areas, int activeRow,
                      int activeColumn, QWidget *parent = nullptr);
    ~FormatCellsDialog() override;

    // Shows one page alone, as the grid's single-page dialogs (alignment,
    // border, number format, pattern, protection) do.
    void showOnly(FormatPage page);
    void setCurrentPage(FormatPage page);

    CellFormat chosenFormat() const;
    std::vector<FormatPage> changedPages() const;
    RangeBorders chosenBorders() const;

    // Writes the changed pages into the workbook (what OK does).
    SheetError apply();

    void accept() override;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace kz::sheet
