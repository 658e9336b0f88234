#pragma once
// The minute panel of the estimate window (view M): the minute grid over
// workbook 2, its scroll bars (VScroll1 within the current task's rows,
// VScroll2 paging), the totals check box, the panel of totals and line texts
// under the grid, the tip box, the in-cell lists and the timers that follow
// the cursor. It is also the window's MinuteHost: the task tree opens and
// closes minutes through it. The logic lives in estimating/minute/; this
// class only shows it and forwards the user's actions.

#include "estimating/minute/minute_state.h"
#include "estimating/quotation/task_record.h"

#include <QTimer>
#include <QWidget>
#include <array>
#include <functional>
#include <memory>

class QCheckBox;
class QLabel;
class QListWidget;
class QPushButton;
class QScrollBar;

namespace kz {

class EstimateContext;
struct MinuteLineKey;
enum class View : char;
namespace bar {
class CommandBar;
}
namespace sheet {
class SheetView;
class SheetViewListener;
}

class MinuteView : public QWidget, public MinuteHost, public MinuteGridOnScreen
{
    Q_OBJECT
public:
    // `switchView` is the window's view switch; `commandBar` the main
    // window's bar (nullptr without one).
    MinuteView(EstimateContext &estimate, std::function<void(View)> switchView,
               std::function<bar::CommandBar *()> commandBar, QWidget *parent = nullptr);
    ~MinuteView() override;

    sheet::SheetView &grid() { return *m_grid; }
    // The window's tip box (MText2), which closing a minute hides and empties.
    void setTipBox(QLabel *tipBox) { m_tip = tipBox; }

    /* MinuteHost */
    void CloseTheTask(bool GiveBackControl, bool HideMinute, bool FromSaving) override;
    void OpenQuotation(const QString &code, bool ItsWrong) override;
    void showMinuteView() override;

    /* MinuteGridOnScreen: the undo keeps and restores where the user stands */
    MinuteGridPlace gridPlace() const override;
    void reloadAt(const QString &task, const MinuteGridPlace &place) override;

    // The panel shows the nomenclature (view N) or the minute.
    void setNomenclatureMode(bool on);
    // Binds the grid again and puts the cursor on the first line of the open task.
    // Given the line at which lines were just inserted into the open minute,
    // the grid is updated for them alone when it can be.
    void reload(int insertedAtLine = 0);
    // The same without following the cursor, for a caller that puts the
    // cursor in its place and follows it there.
    void rebind(int insertedAtLine = 0);
    // The panel follows the grid's cursor: totals, line texts, scroll range, tools.
    void followCursor();
    // The four totals and the line texts (ShowMinuteTotals).
    void showTotals();
    // SetMinuteScrollRange.
    void SetMinuteScrollRange();

    /* Handlers */
    void VScroll1_Change(int value);
    void VScroll2_Change(int value);
    void SSCheck1_Click(bool ticked);
    // A wheel turn: three rows down (`down`) or up, as three arrow keys.
    void MWheel1_Wheel(bool down);
    void Timer1_Timer();   // the row tools
    // The window closes: no timer may run on its closed database.
    void stopTimers();
    // Whether the row tools or the open task have yet to follow a move of the cursor.
    bool followingCursor() const { return m_timer1.isActive() || m_mTimer2.isActive(); }
    void MTimer2_Timer();  // the open task follows the cursor

    /* Keys of the minute grid (minute_keys.cpp) */
    // F4 back to the quotation, and in view M the cursor moved by the
    // program: Up and Down over hidden rows and on into the neighbouring
    // task past the first or last row loaded, Page Up and Page Down by 80 %
    // of the grid's height. True when the key was taken (swallowed).
    bool MinuteKeyDown(int keyCode, int shift);
    // The Delete key on the grid, as the clear tool of the minute presses it:
    // one cell emptied, or the selected lines' own handling of Delete.
    void pressDelete();
    // A key released: on another task's lines, that task opens at once, or
    // after the follow delay when an arrow moved the cursor there (a held
    // arrow does not open every task it crosses); the line tools follow.
    void MinuteKeyUp(int keyCode, int shift);
    // Where a browser's drag over the grid and its drop go (the window's handlers).
    using DragOverHandler = std::function<void(QWidget *source, int x, int y, int state)>;
    using DropHandler = std::function<void(QWidget *source, int x, int y)>;
    void setDropHandlers(DragOverHandler over, DropHandler drop)
    {
        m_dragOver = std::move(over);
        m_drop = std::move(drop);
    }
    void dragOver(QWidget *source, int x, int y, int state) { if (m_dragOver) m_dragOver(source, x, y, state); }
    void dragDrop(QWidget *source, int x, int y) { if (m_drop) m_drop(source, x, y); }
    // The window's answer to a press on the grid (its pop-up menu on a right press).
    using PressHandler = std::function<void(int button, int shift, int x, int y)>;
    void setPressHandler(PressHandler press) { m_press = std::move(press); }
    void press(int button, int shift, int x, int y) { if (m_press) m_press(button, shift, x, y); }
    // VScroll2, the paging bar, is usable once the grid has had the focus.
    void setPagingEnabled(bool enabled);
    // Whole lines: a press on a task's line anchors the lines the button
    // then selects; the release keeps them within that task, and elsewhere
    // puts the cursor back on one cell.
    void anchorPressed(int x, int y);
    void anchorReleased(int x, int y);
    // A selection over several lines covers them whole and stays within the
    // cursor's task, columns 1 to 3 are never the cursor's, the grid's last
    // row is never selected, and a click on a column heading selects one
    // cell instead of the column.
    void keepSelectionToLines();
    // The row where a selection of lines made with Shift (the key or a
    // press of the button) started, and its task; 0 and empty when none.
    int MinuteAnchorRow = 0;
    QString MinuteAnchorTask;
    int MinutePressRow = 0, MinutePressColumn = 0;
    int LastMinuteSelRow = 0, LastMinuteSelCol = 0;
    // The column widths the user dragged go into the minute's column layout
    // (at least 200 twips for the first 36 fields, at most 25000), which the
    // estimate keeps.
    void keepDraggedWidths();
    // The grid bound again from the next (previous) leaf task, the cursor
    // one row on and at the same distance from the grid's top.
    void continueDownward();
    void continueUpward();
    // CheckSelectInNom: in view N, whether more than one cell is selected
    // (a block or several areas); unless `quiet`, the selection is then
    // reduced to the cursor's cell (column 4 of its row for several areas)
    // and the user hears a beep. Always false in the other views.
    bool CheckSelectInNom(bool quiet);
    // ResetMinuteSelection: the selection back to the active cell, no anchor.
    void resetMinuteSelection();
    // Shift with Up, Down, Page Up or Page Down: the cursor moves within the
    // task of the anchor (never beyond its first or last line) and the lines
    // from the anchor to the cursor are selected whole. False when the
    // cursor is on no line (the key then moves it as without Shift).
    bool selectLinesTo(int keyCode);

    /* Marks of lines (the bar's font, highlighter and grid-line tools) */
    // 1 sets, 0 clears, -1 leaves each type mark of the selected lines (or
    // the current line), after an undo point captioned `undoMessage`.
    void MinuteSetFont(int Italic, int Bold, int Underlined, int undoMessage);
    void SetStabilo(int Color);
    void MinShowGridLines(bool show);

    // The active cell receives `text` as if the user typed it: the grid's own
    // start and end of an edit, which refuse or commit it as typing does.
    void enterAsTyped(const QString &text);

    /* In-cell lists */
    // Opens the list of the active column for a typed key; false when the
    // column has none (the key then edits the cell).
    bool openListFor(int keyAscii);
    // A list is being opened (CellListOpening): the edit its opening starts is not refused for it.
    bool listOpening() const { return m_listOpening; }
    bool listOpen() const;
    void closeList();
    // Commits the list's current entry as the cell's code; returns the code.
    QString commitListEntry();
    // The list's edit button (EditButton_GotFocus): the entry is committed and
    // the window jumps to the environment sheet that defines the list, on the
    // code's row; the minute's place is kept for the way back.
    void EditButton_GotFocus();
    // Where the jump goes: `sheet` and `row` of the environment workbook, the
    // caption message of the way back (0: none), the wait panel's message.
    using EnvironmentJump = std::function<void(int sheet, int row, int returnCaption, int waitMessage)>;
    void setEnvironmentJump(EnvironmentJump jump) { m_environmentJump = std::move(jump); }
    // The way back from the jump: the grid's cell and scroll position as the
    // jump left them, when the same task is open.
    void returnFromEnvironment();
    QListWidget &list() { return *m_list; }
    // The window's view tabs, which an edit of the grid holds disabled while it lasts.
    void setViewTabsSwitch(std::function<void(bool)> enable) { m_viewTabsSwitch = std::move(enable); }
    void viewTabsEnabled(bool enabled)
    {
        if (m_viewTabsSwitch)
            m_viewTabsSwitch(enabled);
    }

protected:
    // Keys, clicks and the loss of focus of the open list.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildWidgets();
    void bindGrid(int insertedAtLine = 0);
    void placeCursor(const MinuteLineKey &was);
    void showPanelTexts();
    void applyRowTools();

    EstimateContext &m_estimate;
    std::function<void(View)> m_switchView;
    std::function<bar::CommandBar *()> m_commandBar;
    std::unique_ptr<sheet::SheetView> m_grid;
    std::unique_ptr<sheet::SheetViewListener> m_gridEvents;
    QScrollBar *m_vScroll1 = nullptr;
    QScrollBar *m_vScroll2 = nullptr;
    QCheckBox *m_totalsBox = nullptr;
    QWidget *m_totalsFrame = nullptr;
    std::array<QLabel *, 7> m_showTotal{};
    std::array<QLabel *, 8> m_showInfo{};
    QLabel *m_userFieldCaption = nullptr;
    QLabel *m_owner = nullptr;
    QLabel *m_tip = nullptr;
    QListWidget *m_list = nullptr;
    QPushButton *m_editButton = nullptr;
    int m_openListKind = 0;
    bool m_listOpening = false;
    std::function<void(bool)> m_viewTabsSwitch;
    EnvironmentJump m_environmentJump;
    struct JumpPlace
    {
        QString task;
        int topRow = 0, leftColumn = 0, row = 0, column = 0;
    } m_jumpPlace;
    bool m_listNavigating = false;
    QTimer m_timer1;
    QTimer m_mTimer2;
    bool m_scrollRangeSetting = false;
    bool m_pagingBusy = false;
    qint16 m_minuteKeyBusy = 0;
    DragOverHandler m_dragOver;
    PressHandler m_press;
    bool m_keepingLines = false;
    DropHandler m_drop;  // MinuteKeyBusy: a key still being handled swallows the next
    QString m_lastPositionedTask;
};

} // namespace kz
