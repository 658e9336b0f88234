#pragma once
// The print preview: one printed page at a time in a window, with buttons to
// page through, print (through the print dialog) and close. The pages are the
// printer's own (SheetPrinter), drawn at screen resolution.

#include "sheet_printer.h"

#include <QDialog>
#include <QImage>

class QPushButton;
class QHBoxLayout;

namespace kz::sheet {

class PrintPreview : public QDialog
{
    Q_OBJECT
public:
    PrintPreview(const Workbook &workbook, int sheet, const PrintOptions &options = {}, QWidget *parent = nullptr);
    ~PrintPreview() override;

    int pageCount() const;
    int currentPage() const;           // from 0
    void showPage(int index);
    void nextPage();
    void previousPage();
    // The page as drawn in the window: white paper at `dotsPerInch`.
    QImage pageImage(int index, double dotsPerInch) const;
    // A button of the caller's beside the page buttons.
    void addButton(QPushButton *button);
    // The pages laid out again from the sheet's page set-up, the page shown
    // kept where it still exists.
    void reload();

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace kz::sheet
