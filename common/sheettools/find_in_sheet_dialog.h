#pragma once
// FindDlg: finds the next cell of a sheet that holds a text or a number,
// scanning by columns or by rows from the active cell, wrapping round the
// sheet, skipping hidden rows and columns, and moves the active cell there.
// It serves the find tool of the tree sheet, the bill and the environment.

#include "platform/sheet/workbook.h"

#include <QDialog>
#include <functional>
#include <memory>
#include <optional>

namespace kz {

namespace sheet {
class SheetView;
}

struct SheetSearch
{
    QString text;
    bool byColumns = true;     // else by rows
    bool numbers = false;      // else texts
    bool entireCell = false;
    bool matchCase = false;
    // By columns, the last column scanned (the bill's priced columns); 0:
    // the sheet's last used column.
    int lastColumn = 0;
};

// Whether the cell (row, column) matches: a number to two decimals (the text
// read with the local decimal separator), or a text contained in the cell or
// equal to it.
bool CellMatchesSearch(const sheet::Workbook &book, int sheet, int row, int column, const SheetSearch &search);

// The next matching cell after (row, column), once round the sheet; the
// starting cell itself never matches. `stopped` is asked between rows or
// columns and ends the scan.
std::optional<sheet::CellPosition> FindNextInSheet(const sheet::Workbook &book, int sheet, int row, int column,
                                                   const SheetSearch &search,
                                                   const std::function<bool()> &stopped = {});

// The text last searched, offered at each opening.
extern QString LastFindText;

class FindInSheetDialog : public QDialog
{
    Q_OBJECT
public:
    // `quotation`: the scan by columns stops at column 9 when it starts there.
    FindInSheetDialog(sheet::SheetView &view, bool quotation, QWidget *parent = nullptr);
    ~FindInSheetDialog() override;

    void setSearch(const QString &text, bool byColumns = true, bool numbers = false, bool entireCell = false,
                   bool matchCase = false);
    // The Find button: the found cell becomes the active cell and the dialog
    // closes; false (message 5257, the dialog stays) when nothing matched.
    bool findNext();
    void reject() override;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace kz
