#pragma once
// The grid's page set-up dialog: paper and orientation, scale or fit to
// pages, margins, header and footer codes, centring, grid lines and headings,
// print areas and titles, first page number and black and white. It edits a
// copy; the caller stores it (Workbook::setPageSetup) when it is accepted.
// Page breaks are kept as they were.

#include "sheet_printer.h"

#include <QDialog>
#include <memory>

namespace kz::sheet {

class PageSetupDialog : public QDialog
{
    Q_OBJECT
public:
    explicit PageSetupDialog(const PageSetup &setup, QWidget *parent = nullptr);
    ~PageSetupDialog() override;

    PageSetup pageSetup() const;
    // False with a message when the print areas or titles cannot be read.
    bool isValid(QString *message = nullptr) const;
    void accept() override;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace kz::sheet
