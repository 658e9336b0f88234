#pragma once
// The grid's page set-up dialog: paper and orientation, scale or fit to
// pages, margins, header and footer codes, centring, grid lines and headings,
// print areas and titles, first page number and black and white. It edits
// copies; the caller stores them (Workbook::setPageSetup) when it is accepted.
// Page breaks are kept as they were.

#include "sheet_printer.h"

#include <QDialog>
#include <memory>

namespace kz::sheet {

class PageSetupDialog : public QDialog
{
    Q_OBJECT
public:
    PageSetupDialog(const PageSetup &setup, const PrintOptions &options = {}, QWidget *parent = nullptr);
    ~PageSetupDialog() override;

    PageSetup pageSetup() const;
    PrintOptions printOptions() const;
    // False with a message when the print areas or titles cannot be read.
    bool isValid(QString *message = nullptr) const;
    void accept() override;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace kz::sheet
