#pragma once
// The report sent to a spreadsheet: what the user leaves out (the dialog
// ExportWhat, remembered in "KZXPRTWH.INI" of the data folder), the clean
// copy of the paginated report the export writes, and its page set-up.

#include "reports/engine/pagination.h"

#include "platform/sheet/page_setup.h"

#include <QDialog>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

class QCheckBox;

namespace kz::sheet {
class Workbook;
}

namespace kz::report {

// The four choices of the export, in the order of the file's lines.
struct ExportChoices
{
    bool removeHiddenColumns = false;
    bool removeTitleBlock = false;   // title block, page titles and separators
    bool transferSetup = false;      // the report's page set-up goes with it
    bool openIt = true;              // else saved under a name the user gives
    bool operator==(const ExportChoices &) const = default;
};

// Lines of numbers read as switches, non-zero on: a line that is no number
// gives `whenNotANumber(line)` (line 0 first), a file that ends early
// repeats its last line. Nothing for a missing or empty file.
std::optional<std::vector<bool>> readSwitchLines(const QString &path, int count,
                                                 const std::function<bool(int line)> &whenNotANumber);
// Written beside and renamed: an interrupted write keeps the old lines.
bool writeSwitchLines(const QString &path, const std::vector<bool> &switches);

// The choices of the file `path`: a missing file gives the defaults above,
// a line that is no number counts as off (the last one as on), a file that
// ends early repeats its last line.
ExportChoices readExportChoices(const QString &path);
// Written beside and renamed: an interrupted write keeps the old choices.
bool writeExportChoices(const QString &path, const ExportChoices &choices);

// What to strip from the copy.
struct CopyRequest
{
    bool removeTitleBlock = false;
    bool removeHiddenColumns = false;
    bool removeTotals = false;
};

// The report's shape the copy needs: its pagination, the blocks of its
// layout, the end-of-report marker, its last column and the texts that
// start a totals row.
struct ReportShape
{
    PaginationState pages;
    ProfileBlocks blocks;
    QString endMarker;
    int lastColumn = 9;
    QStringList totalsWithNextRow;   // the row and the one below go
    QStringList totalsRow;           // the row alone goes
};

// The copy of sheet 1 of `report` into `copy` (emptied first): values and
// formats, column widths, row heights a tenth taller, then what `request`
// strips. Without the title block removed, each page separator becomes a
// thin empty row with a page break under it and the print area covers the
// report. `setup` is the report's page set-up the copy prints with. The
// number of columns the copy keeps. With `reportRows`, the report's row
// each row of the copy came from (0 for a separator the copy reshaped),
// row 1 of the copy first.
int copyForExport(const sheet::Workbook &report, sheet::Workbook &copy, const CopyRequest &request,
                  const ReportShape &shape, sheet::PageSetup setup, std::vector<int> *reportRows = nullptr);

// An export's dialog of choices: named `name`, titled with message `title`,
// its boxes (name, message) from top to bottom, then the confirming and
// cancelling buttons. The boxes in their order.
std::vector<QCheckBox *> buildChoiceDialog(QDialog &dialog, const char *name, int title,
                                           std::initializer_list<std::pair<const char *, int>> boxes);

// The dialog of the four choices: taking the page set-up keeps the hidden
// columns out; leaving the title block out leaves the page set-up behind.
class ExportWhat : public QDialog
{
    Q_OBJECT
public:
    ExportWhat(const QString &choicesPath, QWidget *owner);
    // The choices confirmed (written to the file on confirming).
    ExportChoices choices() const;

    void accept() override;

private:
    void applyRules();

    QString m_path;
    QCheckBox *m_hidden = nullptr;
    QCheckBox *m_title = nullptr;
    QCheckBox *m_setup = nullptr;
    QCheckBox *m_open = nullptr;
    bool m_loaded = false;
};

} // namespace kz::report
