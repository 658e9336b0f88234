#pragma once
// Recaps: the recap sheet of the task at the cursor (views A and B) or of
// the minute lines handed over by the minute's statistics (view M): the
// supplies by supply kind, the labour and hours by hours kind, the sums of
// the user-added columns and the grand total, one unit of a chapter when the
// task has sub-tasks. In the minute, while the grid shows selling prices, the
// selling total of the lines with a note on how it was obtained. Printable;
// read-only.

#include "estimating/boqtools/recap.h"
#include "platform/sheet/workbook.h"

#include <QDialog>

class QLabel;
class QPushButton;

namespace kz {

class EstimateContext;
struct RecapRange;
namespace sheet {
class SheetView;
}

class Recaps : public QDialog
{
    Q_OBJECT
public:
    // `lineRange`: the minute's lines of `range` (view M); otherwise the
    // whole task `range.task`.
    Recaps(EstimateContext &estimate, const RecapRange &range, bool lineRange, QWidget *parent = nullptr);
    ~Recaps() override;

    QString titleText() const;
    // Empty while the selling total is not shown.
    QString sellingTotalText() const;
    // The sheet as shown, once built.
    bool isBuilt() const { return m_built; }
    const sheet::Workbook &book() const { return m_book; }
    sheet::SheetView &view() const { return *m_view; }
    QPushButton *printButton() const { return m_print; }
    // Switches between the recap of the task and one sheet per direct
    // sub-task (its block, then one block per sub-task of its own).
    QPushButton *perSubTaskButton() const { return m_perSubTask; }
    // Writes every sheet into recapWorkbookPath() and opens it in the spreadsheet program.
    QPushButton *exportButton() const { return m_export; }

    // One turn of the mouse wheel over the sheet (`down` towards the user):
    // the active row moves three shown rows, never past the last row, nor
    // above the first row below the frozen ones.
    void stepRows(bool down);

protected:
    void closeEvent(QCloseEvent *event) override;
    void reject() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void layOut(int sheet, int offset);
    void build();
    // Builds the recap block of `task` on `sheet` from row `offset` + 1;
    // whether the task has sub-tasks.
    bool buildBlock(int sheet, int offset, const QString &task);
    void finishBuild();
    void setButtonsEnabled(bool enabled);
    void switchPerSubTask();
    void exportToSpreadsheet();
    void writeSellingNotes();
    void print();

    EstimateContext &m_estimate;
    const QString m_task;
    const int m_firstLine, m_lastLine;
    const double m_sellingTotal;
    const bool m_lineRange;
    bool m_building = false, m_built = false;
    bool m_hasSubTasks = false, m_perSubTaskShown = false;
    sheet::Workbook m_book;
    sheet::SheetView *m_view = nullptr;
    QLabel *m_panel = nullptr;
    QPushButton *m_close = nullptr;
    QPushButton *m_print = nullptr;
    QPushButton *m_export = nullptr;
    QPushButton *m_perSubTask = nullptr;
};

// The workbook the recap sheets are exported to (TEMP folder).
QString recapWorkbookPath();

// StatMeUp for the minute: the window shown modally with the range handed over.
void StatMeUp(EstimateContext &estimate, const RecapRange &range);
// StatMeUp for the task manager and the bill: the recap of `task`.
void StatMeUpForTask(EstimateContext &estimate, const QString &task);

} // namespace kz

namespace kz {
// "ID_Statistiques" in the task manager and the bill: the recap of the task
// at the cursor (the estimate's root when the cursor is on no task).
void registerRecapCommands();
} // namespace kz
