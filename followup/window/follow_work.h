#pragma once
// FollowWork, the window of the work follow-up program: the follow-up
// workbook of one estimate under the program's command bar. The main program
// leaves the hand-off in the TEMP folder and starts the program; the window
// reads it once, opens the estimate read-only and shows the bill view. Nothing
// is ever written back to the estimate.

#include "common/follow_up_hand_off.h"
#include "common/ui/macro_dialog.h"
#include "followup/core/bill_view.h"
#include "followup/core/follow_up_view.h"
#include "followup/core/minutes_view.h"
#include "platform/bar/command_bar.h"
#include "platform/db/database.h"
#include "platform/sheet/workbook.h"

#include <QMainWindow>

#include <memory>

class QLabel;

namespace kz::bar {
class CommandBarView;
}
namespace kz::sheet {
class SheetView;
}

namespace kz::followup {

// The exported workbook, in the TEMP folder.
QString followUpExportPath();

class FollowWork : public QMainWindow, public MacroHost
{
    Q_OBJECT
public:
    FollowWork();
    ~FollowWork() override;

    // The first tick: reads the hand-off, opens the estimate and shows the
    // bill view. A hand-off that cannot be read or an estimate that cannot be
    // opened ends the program after its message (ProgramEnd): call it before
    // the event loop runs.
    void start();
    bool isReady() const { return m_ready; }

    // The command bar's dispatcher.
    void toolClick(const QString &id);

    bar::CommandBar &commandBar() { return m_bar; }
    bar::CommandBarView &commandBarView() { return *m_barView; }
    sheet::SheetView &view() { return *m_view; }
    sheet::Workbook &shownBook() { return m_shown; }
    const FollowUpHandOff &handOff() const { return m_handOff; }
    const BillViewResult &billView() const { return m_result; }
    bool sellingCoefficient() const { return m_coeffPV; }
    // The view shown holds the minute lines.
    bool minutesShown() const { return m_minutes; }
    // The view shown is the follow-up, one sheet a period.
    bool followUpShown() const { return m_followUp; }

    // Runs the user's macro `index` (0 to 9): replays its view, saves the
    // workbook to its data workbook and opens the copy of its macro workbook.
    void LaunchAMacro(int index);

    // The macro list, kept in the data folder.
    QString macroListPath() const override;
    QString macroBarPath() const override;
    MacroListLayout macroListLayout() const override { return MacroListLayout::FollowUp; }
    void runMacro(int k) override { LaunchAMacro(k); }
    void showMacroTools(bool toolTips) override;
    void completeMacroEntry(MacroEntry &entry) override;
    void macroListNotWritten() override;

signals:
    // A view was built and shown.
    void viewShown();

private:
    void buildCommandBar();
    void showBillView();
    // The questions before the minutes (rounding, forced prices), then the
    // view; false when the user stayed on the bill.
    bool showMinutesView();
    void showView(bool minutes, bool followUp = false);
    // Builds the bill or the minutes into the shown workbook.
    void buildView(bool minutes, bool followUp);
    // Switches the follow-up on (after the period dialog) or off.
    void toggleFollowUpView();
    void setViewTools(bool minutes);
    void zoom(bool in);
    void exportWorkbook();
    void setBusy(bool busy);
    void notThereYet(const QString &id);

    bar::CommandBar m_bar;
    std::unique_ptr<bar::CommandBarView> m_barView;
    sheet::SheetView *m_view = nullptr;
    QLabel *m_panel = nullptr;
    sheet::Workbook m_handOffBook;   // the hand-off workbook, read again at each view
    sheet::Workbook m_shown;         // the follow-up workbook shown
    FollowUpHandOff m_handOff;
    BillViewResult m_result;
    db::Database m_estimate;
    bool m_ready = false;
    bool m_busy = false;
    bool m_coeffPV = false;
    bool m_minutes = false;
    bool m_followUp = false;
    PeriodChoice m_choice;
    bool m_roundingAccepted = false;
    bool m_includeForced = false;
    bool m_linesRead = false;
    MinuteLines m_lines;
};

} // namespace kz::followup
