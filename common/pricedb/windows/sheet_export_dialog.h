#pragma once
// The export of a price database to a spreadsheet workbook: the modal dialog
// in which the user chooses what goes out (ExportArticlesXL over an article
// browser, ExportGroupsXL over a group browser) and starts it, and the last
// step both share, OpenHeaderSheetInExcel: the workbook written as
// "XLHeadSh.XLS" in the TEMP folder and opened in the spreadsheet program.
//
// The export itself is the caller's: the dialog runs it when the user starts
// it, disabled meanwhile (its closing refused), and unloads itself after an
// export that reached writing.

#include "common/spreadsheet_program.h"

#include <QDialog>
#include <QString>
#include <functional>

class QButtonGroup;
class QCheckBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QRadioButton;

namespace kz {

namespace sheet {
class Workbook;
}

class SheetExportDialog : public QDialog
{
    Q_OBJECT
public:
    enum class Kind { Articles, Groups };
    // What the export did: finished (the dialog unloads), or stopped before
    // writing with the dialog kept open (a template error, a refused question).
    enum class Outcome { Finished, KeptOpen };
    using Export = std::function<Outcome(SheetExportDialog &)>;

    // A group export offers the detailed list (check box "Check1") when
    // `detailedListOffered`.
    SheetExportDialog(Kind kind, Export run, QWidget *owner = nullptr, bool detailedListOffered = false);

    // The option chosen: articles 0 whole database, 1 current filter, 2
    // selection; groups 1 every group, 2 the marked groups.
    int chosenOption() const;
    // Groups: the detailed list instead of the group sheet.
    bool detailedList() const;
    void setGauge(int value);
    int gauge() const;
    bool busy() const { return m_busy; }

    void DisableExportOptions();
    void EnableExportOptions();
    // Started by the start button: runs the export once at a time.
    void startExport();

    void reject() override;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    Kind m_kind;
    Export m_run;
    QButtonGroup *m_options = nullptr;
    QCheckBox *m_detailed = nullptr;
    QProgressBar *m_gauge = nullptr;
    QPushButton *m_start = nullptr;
    QPushButton *m_cancel = nullptr;
    int m_recordedOption = 0;
    bool m_busy = false;
};

// The path "XLHeadSh.XLS" of the TEMP folder.
QString headerSheetPath();
// Writes `book` as an Excel workbook to headerSheetPath() and opens it: with
// the spreadsheet program GetExcelPath finds (an existing executable, started
// from an argument vector), else with the program the desktop associates with
// the file. Each failure is said in one message. False when nothing was written.
bool OpenHeaderSheetInExcel(const sheet::Workbook &book, SheetExportDialog *dialog);
// Puts what a user would type into a cell: a text that reads as a number
// becomes a number, any other stays a text (a leading "=" too: no formula
// comes from a database's values).
void enterText(sheet::Workbook &book, int sheet, int row, int column, const QString &text);

} // namespace kz
