#pragma once
// The minute's menus on the command bar in view M: the Edit menu's tools
// (cut, copy, paste, insertion and deletion of lines, copy down, print
// groups, find) reach MMnuEditItem_Click on the active window's minute
// after an undo point captioned with the command, so one undo takes each
// command back; the calculation menu's tools (sum, cost prices, search for
// anomalies, carrying a line over the estimate) reach MMnuCalcItem_Click
// after a commit or their undo point; the optimisation and the repair of
// the current estimate save it compacted (the repair then rebuilds the
// window), asking first about changes not saved yet. In the other views
// these rows leave the tool to the row registered before them.

#include "estimating/minute/minute_edit_menu.h"

#include <functional>

namespace kz {

class EstimateContext;
class MinuteView;
struct LineFindState;

// The minute panel as the menus see it. `askText` is the find dialog
// (FindTextInMinute by default), `askChecks` the checks dialog
// (TroubleShootings by default).
class MinuteViewEditGrid : public MinuteEditGrid
{
public:
    using AskText = std::function<bool(LineFindState &)>;
    using AskChecks = std::function<bool()>;
    MinuteViewEditGrid(EstimateContext &estimate, MinuteView &view, AskText askText = {}, AskChecks askChecks = {});

    sheet::Area selection() const override;
    int activeRow() const override;
    int activeColumn() const override;
    void endCellEdit() override;
    void openTaskOfCursor() override;
    void reloadAt(int row, int column, const sheet::Area *selection) override;
    // reloadAt(row, column) after lines were inserted into the open minute
    // at line `atLine`: only they are written into the grid when it can be.
    void reloadAfterInsertion(int row, int column, int atLine);
    bool askTextToFind() override;
    bool askLineChecks() override;
    void showLine(const QString &task, int line, int column) override;
    std::optional<int> askGlossaryEntry(bool store) override;
    QString windowCaption() const override;
    QString askOrientation(const QString &preset) override;
    QString estimateFilePath() const override;
    void printSheet(const sheet::Workbook &book, int sheet, const sheet::PrintOptions &options) override;
    bool sellingPricesShown() const override;
    void showStatistics(const RecapRange &range) override;
    void beep() override;
    void carryLineToLikeLines() override;
    void modifyAutomatically(const QString &request, const QString &taskCode) override;

private:
    void reloadAround(int row, int column, const sheet::Area *selection, int insertedAtLine);

    EstimateContext &m_estimate;
    MinuteView &m_view;
    AskText m_askText;
    AskChecks m_askChecks;
};

// Runs Edit menu item `item` on the minute of `estimate` shown in `view`,
// after its undo point (or only a commit for find).
void runMinuteEditItem(EstimateContext &estimate, MinuteEditGrid &grid, int item);
// Runs calculation menu item `item`, after a commit of the pending changes.
void runMinuteCalcItem(EstimateContext &estimate, MinuteEditGrid &grid, int item);
// Runs file menu item `item` (print), after a commit of the pending changes.
void runMinuteFileItem(EstimateContext &estimate, MinuteEditGrid &grid, int item);

// The keys of the minute grid that run a menu item: F3 finds the text again,
// F9 the next anomaly, Ctrl+Down inserts a line after the current one,
// Delete deletes the selected whole rows. True when `keyCode` was one of them.
bool runMinuteKeyCommand(EstimateContext &estimate, MinuteView &view, int keyCode, int shift);

void registerMinuteMenuCommands();

class Poste;
// Turns the estimate of `window` into work tracking (`toWorkTrack`) or back,
// under a new name the user gives; the tools "ID_TransformTracking" and
// "ID_TransformEstimate" (registered by registerMinuteMenuCommands).
void TransformTracking(Poste &window, bool toWorkTrack);
void registerWorkTrackingCommands();

} // namespace kz
