#pragma once
// The print panel of the report: all pages, the page shown or a range of
// pages, printed on a printer or through the spreadsheet program.

#include <QDialog>

#include <optional>
#include <utility>
#include <vector>

class QLineEdit;
class QRadioButton;

namespace kz::report {

struct PageChoice
{
    enum class Kind { All, Shown, Range };
    Kind kind = Kind::All;
    int from = 0, to = 0;      // the range's pages, 0 for an empty box
};

// The first and last page (from 1) of `choice` in a report of `pageCount`
// pages whose page shown is `shownPage`: a range is put in order, its first
// page beyond the report gives the last page, its end beyond the report
// the last page. Nothing for a range with an empty or zero bound.
std::optional<std::pair<int, int>> chosenPages(const PageChoice &choice, int pageCount, int shownPage);

// The rows from the first page's first row to the last page's last row of
// `pages` (each page's rows, from 1).
std::pair<int, int> rowsOfPages(const std::vector<std::pair<int, int>> &pages, std::pair<int, int> chosen);

class PrintPanel : public QDialog
{
    Q_OBJECT
public:
    // `printOnly`: shown by the print tool, the page shown cannot be chosen.
    PrintPanel(bool printOnly, QWidget *owner);

    PageChoice choice() const;
    // The spreadsheet program's button closed the panel.
    bool throughSpreadsheet() const { return m_throughSpreadsheet; }

private:
    void optionChosen();

    QRadioButton *m_options[3] = {};
    QLineEdit *m_pages[2] = {};
    bool m_throughSpreadsheet = false;
};

} // namespace kz::report
