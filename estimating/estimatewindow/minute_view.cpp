#include "minute_view.h"

#include "banded_scroll_bars.h"
#include "grid_edit_routing.h"
#include "minute_menu_commands.h"
#include "window_captions.h"

#include "common/field_catalogue.h"
#include "common/message_table.h"
#include "common/user_prompts.h"
#include "estimating/estimate/estimate_context.h"
#include "estimating/estimate/interface_state.h"
#include "estimating/minute/cell_commit.h"
#include "estimating/minute/minute_cursor.h"
#include "estimating/minute/minute_grid.h"
#include "estimating/minute/minute_lists.h"
#include "estimating/minute/minute_marks.h"
#include "estimating/minute/minute_opening.h"
#include "estimating/minute/minute_panel.h"
#include "estimating/minute/minute_row_tools.h"
#include "estimating/minute/minute_scrolling.h"
#include "estimating/minute/minute_selection.h"
#include "estimating/minute/minute_state.h"
#include "estimating/minute/minute_transactions.h"
#include "estimating/minutecolumns/minute_column_descriptor.h"
#include "estimating/nomenclature/nomenclature_commands.h"
#include "estimating/nomenclature/nomenclature_state.h"
#include "common/estimatefile/task_codes.h"
#include "platform/sheetview/sheet_geometry.h"
#include "platform/bar/command_bar.h"
#include "platform/db/error.h"
#include "platform/sheet/cell_address.h"
#include "platform/sheet/workbook.h"
#include "platform/sheetview/sheet_view.h"
#include "platform/sheetview/sheet_view_listener.h"

#include <QApplication>
#include <algorithm>
#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QVBoxLayout>

namespace kz {

namespace {

constexpr int kRowToolsDelay = 500;    // Timer1, ms
constexpr int kFollowCursorDelay = 500; // MTimer2, ms
constexpr int kPagingRest = 50;         // VScroll2 rests here: above pages down, below up
constexpr int kWheelRows = 3;
constexpr int kHeadingTwips = 750;      // the captions take two lines
constexpr int kDeleteKey = 46;          // the grid's key code of Delete
constexpr int kKindCurrencyListHeight = 1500; // twips: the currency list of a kind's column keeps its own height

// Why the column of `column` takes no typing in the minute: 7250 when it is
// not open to entry (locked by the user or computed), 1411 (title 2945) when
// a formula fills it, 2045 (title 2304) on a group's head row while the lines
// are shown grouped, except in its quantity and text columns; 0 otherwise.
int columnRefusal(EstimateContext &estimate, int row, int column, int &title)
{
    const MinuteGridState &grid = minuteGridState(estimate);
    const int field = GetTheStoredColInt(grid, column);
    const bool described = field >= 0 && field < kMinuteFieldCount;
    title = 0;
    if (grid.ThereAreRowInColsShown != -1 && described && field != MinuteField::FreeDouble2
        && (columnLayouts(estimate).MinuteColumns[size_t(field)].AllowEntry == 2
            || !MinuteFieldCatalogue[size_t(field)].Editable))
        return 7250;
    if (estimate.view() == View::N)
        return 0;
    if (described && !columnLayouts(estimate).MinuteColumns[size_t(field)].ColumnFormula.trimmed().isEmpty()) {
        title = 2945;
        return 1411;
    }
    constexpr int kGroupHeadFields[] = {MinuteField::Quantity, MinuteField::Description, MinuteField::Unit,
                                        MinuteField::Supplier, MinuteField::Reference, MinuteField::Familly,
                                        MinuteField::UserDefinedField};
    if (grid.TheRowsAreShownGrouped == -1 && grid.RowKindColumn > 0
        && std::find(std::begin(kGroupHeadFields), std::end(kGroupHeadFields), field) == std::end(kGroupHeadFields)
        && estimate.workbook(kMinuteWorkbook).text(kMinuteSheet, row, grid.RowKindColumn) == QLatin1String("C")) {
        title = 2304;
        return 2045;
    }
    return 0;
}

// The second column of a kind shown as columns (its currency).
bool secondColumnOfKind(const MinuteGridState &grid, int column)
{
    const int code = GetTheStoredColInt(grid, column);
    return code > kSupplyKindColumnCode && code < 1200 && column > 2 && GetTheStoredColInt(grid, column - 1) == code
           && GetTheStoredColInt(grid, column - 2) != code;
}

// The minute grid's events: the panel follows the cursor, a refused edit of
// a folded kind row is told, a typed letter in a coded column opens its list,
// typed values go through the minute's commit.
class MinuteGridEvents : public sheet::SheetViewListener
{
public:
    MinuteGridEvents(EstimateContext &estimate, MinuteView &view) : m_estimate(estimate), m_view(view) {}

    void selectionChanged() override
    {
        if (m_estimate.window().RunningRecall == -1)
            return;
        // While the button is held the user is still drawing the selection.
        if (!m_pressed)
            m_view.keepSelectionToLines();
        m_view.followCursor();
    }
    void gotFocus() override { m_view.setPagingEnabled(true); }
    void wheel(int notches, bool &handled) override
    {
        // The nomenclature scrolls as a plain grid.
        if (m_estimate.view() == View::N)
            return;
        handled = true;
        for (int notch = 0; notch < std::abs(notches); ++notch)
            m_view.MWheel1_Wheel(notches < 0);
    }
    // Delete on one cell empties it through the commit, as an empty entry.
    void keyDown(int &keyCode, int shift) override
    {
        if (m_view.MinuteKeyDown(keyCode, shift)) {
            keyCode = 0;
            return;
        }
        if (m_estimate.view() == View::M && runMinuteKeyCommand(m_estimate, m_view, keyCode, shift)) {
            keyCode = 0;
            return;
        }
        sheet::SheetView &grid = m_view.grid();
        if (keyCode == kDeleteKey && !grid.isEditing() && m_view.CheckSelectInNom(false)) {
            keyCode = 0;
            m_estimate.GiveFocusTOActiveControl();
            return;
        }
        // Delete with Shift, Ctrl or Alt neither clears a cell nor deletes lines.
        if (keyCode == kDeleteKey && shift != 0 && !grid.isEditing() && m_estimate.view() == View::M) {
            keyCode = 0;
            return;
        }
        const sheet::Area selection = grid.selection();
        if (keyCode != kDeleteKey || grid.isEditing() || selection.firstRow != selection.lastRow
            || selection.firstColumn != selection.lastColumn)
            return;
        keyCode = 0;
        const sheet::Workbook &book = m_estimate.workbook(kMinuteWorkbook);
        if (book.isSheetProtected(kMinuteSheet) && book.format(kMinuteSheet, selection.firstRow, selection.firstColumn).locked) {
            QApplication::beep();
            return;
        }
        QString text;
        bool cancel = false;
        replayEdit(text, cancel);
    }
    void keyUp(int &keyCode, int shift) override { m_view.MinuteKeyUp(keyCode, shift); }
    void keyPress(int &keyAscii) override
    {
        if (m_view.openListFor(keyAscii))
            keyAscii = 0;
    }
    void dragOver(QWidget *source, int x, int y, int state) override { m_view.dragOver(source, x, y, state); }
    void dragDrop(QWidget *source, int x, int y) override { m_view.dragDrop(source, x, y); }
    // A press in the band of the column headings may start a resize: the
    // release then keeps the widths the user dragged in the minute's layout.
    void mouseDown(int button, int shift, int x, int y) override
    {
        if (button == 2) {
            m_view.press(button, shift, x, y);
            return;
        }
        m_pressed = true;
        m_view.anchorPressed(x, y);
        const sheet::SheetView &grid = m_view.grid();
        const int top = grid.display().editBar ? 430 : 0;
        const int bottom = int(std::lround(top + grid.display().headingHeight * grid.viewScale() / 100.0));
        m_columnResizeStarted = y > top && y < bottom;
    }
    void mouseUp(int button, int, int x, int y) override
    {
        if (button == 2)
            return;
        m_pressed = false;
        if (m_columnResizeStarted) {
            m_columnResizeStarted = false;
            m_view.keepDraggedWidths();
        } else {
            m_view.anchorReleased(x, y);
        }
        m_view.followCursor();
    }
    void startEdit(QString &text, bool &cancel) override
    {
        sheet::SheetView &grid = m_view.grid();
        if (m_estimate.view() == View::N && !nomenclatureCellOpen(grid.activeRow(), grid.activeColumn())) {
            refuseProtected();
            cancel = true;
            return;
        }
        const int row = grid.activeRow(), column = grid.activeColumn();
        int title = 0;
        if (const int refusal = columnRefusal(m_estimate, row, column, title)) {
            refuse(refusal, title);
            cancel = true;
            return;
        }
        const MinuteCellRefusal refusal = CheckMinuteCellLocked(m_estimate, grid.activeRow(), grid.activeColumn());
        if (refusal.message) {
            MessageRequest request;
            request.text = refusal.kindText.isEmpty()
                               ? msg(refusal.message)
                               : msg(refusal.message) + QLatin1Char(' ') + refusal.kindText + msg(532);
            request.icon = MessageIcon::Exclamation;
            prompts().message(request);
            cancel = true;
            return;
        }
        // A coded column opens its list rather than an edit: F2 or a double
        // click (the edit would start from the cell's own entry), and a digit
        // or a formula typed into the currency column of a kind.
        const sheet::Area selection = grid.selection();
        if (!m_view.listOpening() && !m_replaying && selection.firstRow == selection.lastRow && selection.firstColumn >= 2
            && selection.lastColumn <= 255 && m_estimate.view() == View::M) {
            const MinuteGridState &state = minuteGridState(m_estimate);
            const QString typed = text.trimmed();
            const bool listInstead =
                secondColumnOfKind(state, column)
                    ? (typed.size() == 1 && typed.at(0).isDigit()) || typed.startsWith(QLatin1Char('='))
                    : listOfColumn(m_estimate, column) != NoList && GetTheStoredColInt(state, column) < 1000
                          && text == grid.entryText(row, column);
            if (listInstead) {
                cancel = true;
                m_view.openListFor(32);
                return;
            }
        }
        // In the nomenclature's grouped presentation a line's quantity is
        // changed line by line only.
        if (m_estimate.view() == View::N && !readNomenclatureSettings(m_estimate).NomRowMode
            && grid.activeColumn() == GetTheColFromField(minuteGridState(m_estimate), MinuteField::Quantity)) {
            MessageRequest request;
            request.text = msg(3933) + QStringLiteral("\n\n") + msg(2368);
            request.title = msg(3464);
            request.icon = MessageIcon::Information;
            prompts().message(request);
            cancel = true;
            return;
        }
        try {
            cancel = !PrepareMinuteCellEdit(m_estimate, grid.activeRow(), grid.activeColumn());
        } catch (const db::Error &error) {
            cancel = true;
            ReportOperationFailure(error.number(), error.description());
        }
        if (cancel)
            return;
        // The editing and view tools wait for the end of the edit.
        CellEditInProgress = -1;
        disableToolsForEdit(m_estimate, EstimateGrid::Minute);
        m_view.viewTabsEnabled(false);
    }
    void cancelEdit() override
    {
        CellEditInProgress = 0;
        giveBack(cancelledEditTools(m_estimate, EstimateGrid::Minute));
    }
    // The typed value goes through the minute's commit; the grid enters the
    // text the commit hands back, as if typed, and moves on. Once the edit is
    // over, the committed row shows its record again (or the grid is bound
    // again after a change beyond the row).
    void endEdit(QString &text, bool &cancel) override
    {
        if (m_committing) {
            cancel = true;
            return;
        }
        const FlagGuard committing(m_committing);
        CellEditInProgress = 0;
        giveBack(minuteEndEditTools(m_estimate));
        MinuteCommitOutcome outcome;
        try {
            outcome = CommitMinuteCell(m_estimate, text);
        } catch (const db::Error &error) {
            ReportOperationFailure(error.number(), error.description());
            text = minuteCursor(m_estimate).EditOldText;
            outcome.reloadGrid = true;
        }
        // In the nomenclature the line's task and the prices follow, and the
        // view is rebuilt around the user's place.
        if (m_estimate.view() == View::N) {
            const QString task = minuteState(m_estimate).EditTaskCode;
            QTimer::singleShot(0, &m_view, [this, task] {
                if (m_estimate.view() != View::N)
                    return;
                try {
                    AfterNomenclatureCommit(m_estimate, task);
                } catch (const db::Error &error) {
                    ReportOperationFailure(error.number(), error.description());
                }
            });
            return;
        }
        m_view.showTotals();
        const int row = minuteCursor(m_estimate).EditRow;
        QTimer::singleShot(0, &m_view, [this, row, reload = outcome.reloadGrid] {
            if (m_estimate.view() != View::M)
                return;
            if (reload) {
                m_view.reload();
            } else {
                redrawLineRow(m_estimate, row);
                m_view.grid().refresh();
            }
        });
    }

    // A key on a locked cell of the nomenclature (its totals, its group rows) says so.
    void lockedCellEdit(int row, int column, bool &told) override
    {
        if (m_estimate.view() != View::N) {
            // F2 or a double click on a column closed to entry says why.
            int title = 0;
            if (const int refusal = columnRefusal(m_estimate, row, column, title)) {
                refuse(refusal, title);
                told = true;
            }
            return;
        }
        refuseProtected();
        told = true;
    }

private:
    // A nomenclature cell takes typing when it is a line's own: not blacked
    // out, not locked, in the lines' text colour (a locked line shows in
    // another colour).
    bool nomenclatureCellOpen(int row, int column) const
    {
        const sheet::SheetView &grid = m_view.grid();
        const sheet::Workbook *book = grid.workbook();
        if (!book)
            return false;
        const sheet::CellFormat format = book->format(grid.sheet(), row, column);
        const bool blackedOut = format.pattern == 1 && (format.patternForeground & 0xffffff) == 0
                                && (format.patternBackground & 0xffffff) == 0;
        return !blackedOut && !format.locked && (format.fontColor & 0xffffff) == (sheet::CellFormat{}.fontColor & 0xffffff);
    }
public:
    // An entry the program makes as if typed (Delete's empty entry, a paste):
    // the same start and end of the edit, but never a list instead.
    void replayEdit(QString &text, bool &cancel, std::function<void()> between = {})
    {
        {
            const QScopedValueRollback replaying(m_replaying, true);
            startEdit(text, cancel);
        }
        if (cancel)
            return;
        if (between)
            between();
        endEdit(text, cancel);
    }

private:
    void giveBack(const EndEditTools &tools)
    {
        applyEditTools(tools);
        if (tools.viewTabsEnabled)
            m_view.viewTabsEnabled(true);
    }
    void refuse(int message, int title)
    {
        MessageRequest request;
        request.text = msg(message);
        if (title)
            request.title = msg(title);
        request.icon = MessageIcon::Exclamation;
        prompts().message(request);
        m_estimate.GiveFocusTOActiveControl();
    }
    void refuseProtected()
    {
        MessageRequest request;
        request.text = msg(2304);
        request.icon = MessageIcon::Exclamation;
        prompts().message(request);
        m_estimate.GiveFocusTOActiveControl();
    }

    EstimateContext &m_estimate;
    MinuteView &m_view;
    qint16 m_committing = 0;   // a commit is running: a second end of edit is ignored
    bool m_columnResizeStarted = false;
    bool m_pressed = false;    // the left button is held on the grid
    bool m_replaying = false;  // the program replays an entry (replayEdit)
};

// The caption the window's table gives control `control` (`index` -1 for a single one).
QString captionOf(const char *control, int index)
{
    for (const ControlCaption &caption : windowCaptions()) {
        if (caption.index == index && qstrcmp(caption.control, control) == 0)
            return captionText(caption);
    }
    return {};
}

// A style sheet set again is applied again (the widget repolished, laid out
// and painted anew), even when it is the one it has: it is set only when it
// changes.
void setStyleSheetOf(QWidget *widget, const QString &sheet)
{
    if (widget->styleSheet() != sheet)
        widget->setStyleSheet(sheet);
}

// A widget in a place of its own, which tells the layout it lies in of a
// new size only when the widget needs one. A layout that placed its widgets
// again asks the layouts above it to measure everything again, up to the
// window: the panel's values change at each line the cursor reaches and at
// each calculation, and the panel places them again, mostly at its own size.
class SizeFence : public QWidget
{
public:
    SizeFence(QWidget *inside, QWidget *parent) : QWidget(parent), m_inside(inside)
    {
        inside->setParent(this);
        setSizePolicy(inside->sizePolicy());
        measure();
    }
    QSize sizeHint() const override { return m_hint; }
    QSize minimumSizeHint() const override { return m_minimum; }

protected:
    bool event(QEvent *event) override
    {
        // Posted by the widget inside while the fence is shown; a hidden
        // fence measures it again when it shows.
        if (event->type() == QEvent::LayoutRequest || event->type() == QEvent::Show) {
            if (measure()) {
                updateGeometry();
                // The layout the fence lies in places it at once, as it would
                // place the widget itself: nothing is drawn at the old size.
                if (QWidget *above = parentWidget(); above && above->layout())
                    above->layout()->activate();
            }
            if (event->type() == QEvent::LayoutRequest)
                return true;
        }
        return QWidget::event(event);
    }
    void resizeEvent(QResizeEvent *event) override
    {
        m_inside->setGeometry(rect());
        QWidget::resizeEvent(event);
    }

private:
    // Whether the sizes of the widget inside changed.
    bool measure()
    {
        const QSize hint = m_inside->sizeHint(), minimum = m_inside->minimumSizeHint();
        if (hint == m_hint && minimum == m_minimum)
            return false;
        m_hint = hint;
        m_minimum = minimum;
        return true;
    }

    QWidget *m_inside;
    QSize m_hint, m_minimum;
};

QLabel *valueLabel(QWidget *parent, Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter)
{
    auto *label = new QLabel(parent);
    label->setAlignment(alignment);
    label->setForegroundRole(QPalette::Highlight);
    return label;
}

} // namespace

MinuteView::MinuteView(EstimateContext &estimate, std::function<void(View)> switchView,
                       std::function<bar::CommandBar *()> commandBar, QWidget *parent)
    : QWidget(parent), m_estimate(estimate), m_switchView(std::move(switchView)), m_commandBar(std::move(commandBar))
{
    buildWidgets();
}

MinuteView::~MinuteView()
{
    stopTimers();
    m_grid->setListener(nullptr);
}

void MinuteView::buildWidgets()
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto *gridRow = new QHBoxLayout;
    m_grid = std::make_unique<sheet::SheetView>(this);
    m_grid->setObjectName(QStringLiteral("MinuteGrid"));
    m_grid->setWorkbook(&m_estimate.workbook(kMinuteWorkbook));
    m_gridEvents = std::make_unique<MinuteGridEvents>(m_estimate, *this);
    m_grid->setListener(m_gridEvents.get());
    gridRow->addWidget(m_grid.get(), 1);
    auto *bars = new QVBoxLayout;
    m_vScroll1 = new QScrollBar(Qt::Vertical, this);
    m_vScroll1->setObjectName(QStringLiteral("VScroll1"));
    // Its range changes with every line added or taken out, and the bar is
    // tall: it is repainted often, in bands.
    paintScrollBarInBands(*m_vScroll1);
    m_vScroll2 = new QScrollBar(Qt::Vertical, this);
    m_vScroll2->setObjectName(QStringLiteral("VScroll2"));
    m_vScroll2->setRange(0, 2 * kPagingRest);
    m_vScroll2->setValue(kPagingRest);
    m_vScroll2->setFixedHeight(40);
    bars->addWidget(m_vScroll1, 1);
    bars->addWidget(m_vScroll2);
    gridRow->addLayout(bars);
    layout->addLayout(gridRow, 1);
    connect(m_vScroll1, &QScrollBar::valueChanged, this, [this](int value) { VScroll1_Change(value); });
    connect(m_vScroll2, &QScrollBar::valueChanged, this, [this](int value) { VScroll2_Change(value); });

    m_totalsBox = new QCheckBox(this);
    m_totalsBox->setChecked(true);
    connect(m_totalsBox, &QCheckBox::toggled, this, [this](bool ticked) { SSCheck1_Click(ticked); });
    layout->addWidget(m_totalsBox);

    // The panel of totals and line texts, captions on the left of their values.
    auto *panel = new QWidget;
    auto *frame = new QGridLayout(panel);
    frame->setContentsMargins(8, 2, 8, 2);
    frame->setVerticalSpacing(0);
    // Captions are the window's own (AssignWindowCaptions' table), by control name.
    const struct { const char *control; int index; int row, column; } captions[] = {
        {"Info", 0, 0, 0},  {"Info", 7, 1, 0},  {"Info", 8, 2, 0},  {"Info", 9, 3, 0},   {"Info", 10, 4, 0},
        {"Info", 1, 0, 2},  {"Info", 3, 1, 2},  {"Info", 4, 2, 2},  {"Info", 5, 3, 2},   {"Info", 6, 4, 2},
        {"MLabel1", -1, 0, 4}, {"Info", 2, 2, 4}, {"Info", 11, 3, 4}, {"Info", 12, 4, 4}, {"Label8", -1, 0, 6},
    };
    for (const auto &caption : captions) {
        auto *label = new QLabel(captionOf(caption.control, caption.index), panel);
        label->setObjectName(caption.index < 0 ? QString::fromLatin1(caption.control)
                                               : QStringLiteral("%1%2").arg(QLatin1String(caption.control)).arg(caption.index));
        frame->addWidget(label, caption.row, caption.column);
        if (caption.index == 6)
            m_userFieldCaption = label;
    }
    const Qt::Alignment right = Qt::AlignRight | Qt::AlignVCenter;
    const struct { int index; int row, column; bool rightAligned; } totals[] = {
        {4, 0, 1, true}, {0, 1, 1, true}, {1, 2, 1, true}, {2, 3, 1, true}, {3, 4, 1, true}, {5, 0, 3, false},
        {6, 0, 5, false},
    };
    for (const auto &total : totals) {
        m_showTotal[size_t(total.index)] = valueLabel(panel, total.rightAligned ? right : Qt::AlignLeft);
        m_showTotal[size_t(total.index)]->setObjectName(QStringLiteral("ShowTotal%1").arg(total.index));
        frame->addWidget(m_showTotal[size_t(total.index)], total.row, total.column);
    }
    const struct { int index; int row, column; } infos[] = {{4, 1, 3}, {1, 2, 3}, {2, 3, 3}, {3, 4, 3},
                                                             {0, 2, 5}, {5, 3, 5}, {7, 4, 5}};
    for (const auto &info : infos) {
        m_showInfo[size_t(info.index)] = valueLabel(panel);
        m_showInfo[size_t(info.index)]->setObjectName(QStringLiteral("ShowInfo1%1").arg(info.index));
        frame->addWidget(m_showInfo[size_t(info.index)], info.row, info.column);
    }
    m_owner = valueLabel(panel);
    m_owner->setObjectName(QStringLiteral("TheUserLabel"));
    frame->addWidget(m_owner, 0, 7);
    frame->setColumnStretch(8, 1);
    m_totalsFrame = new SizeFence(panel, this);
    layout->addWidget(m_totalsFrame);

    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("MinuteList"));
    m_list->hide();
    m_list->installEventFilter(this);
    m_list->viewport()->installEventFilter(this);
    connect(m_list, &QListWidget::itemDoubleClicked, this, [this] { commitListEntry(); });
    m_editButton = new QPushButton(msg(2285), this);
    m_editButton->setObjectName(QStringLiteral("EditButton"));
    m_editButton->hide();
    m_editButton->installEventFilter(this);

    m_timer1.setSingleShot(true);
    m_timer1.setInterval(kRowToolsDelay);
    connect(&m_timer1, &QTimer::timeout, this, [this] { Timer1_Timer(); });
    m_mTimer2.setSingleShot(true);
    m_mTimer2.setInterval(kFollowCursorDelay);
    connect(&m_mTimer2, &QTimer::timeout, this, [this] { MTimer2_Timer(); });
}

void MinuteView::setNomenclatureMode(bool on)
{
    // The nomenclature has no open task: no panel of its totals, no paging
    // bars, the grid's own scroll bar.
    m_totalsBox->setVisible(!on);
    m_totalsFrame->setVisible(!on);
    m_vScroll1->setVisible(!on);
    m_vScroll2->setVisible(!on);
    if (on) {
        closeList();
        stopTimers();
        sheet::SheetDisplay display = m_grid->display();
        display.headingHeight = display.headingWidth = kHeadingTwips;
        display.verticalScrollBar = true;
        m_grid->setDisplay(display);
    }
}

void MinuteView::stopTimers()
{
    m_timer1.stop();
    m_mTimer2.stop();
}

/* MinuteHost */

void MinuteView::CloseTheTask(bool GiveBackControl, bool, bool FromSaving)
{
    closeList();
    m_mTimer2.stop();
    // The next minute opens in the column the user worked in.
    minuteState(m_estimate).MinuteColumnAtClose = m_grid->activeColumn();
    CommitAndBeginTrans(m_estimate, true, QString());
    if (m_tip) {
        m_tip->hide();
        m_tip->clear();
    }
    kz::CloseTheTask(m_estimate, GiveBackControl, FromSaving);
}

void MinuteView::OpenQuotation(const QString &code, bool ItsWrong)
{
    if (!kz::OpenQuotation(m_estimate, code, ItsWrong))
        return;
    EmulateMinuteForm_Activate(m_estimate, code);
    GetLastLineNumber(m_estimate);
    reload();
}

void MinuteView::showMinuteView()
{
    if (m_estimate.view() != View::M)
        m_switchView(View::M);
}

// The grid is bound again with its repaint held, and the cursor goes to the
// open task's first line (or the line it was on).
void MinuteView::reload(int insertedAtLine)
{
    rebind(insertedAtLine);
    followCursor();
}

void MinuteView::rebind(int insertedAtLine)
{
    const MinuteLineKey was = lineKeyOfRow(m_estimate.workbook(kMinuteWorkbook), m_grid->activeRow());
    // The grid's handlers stay quiet while it is bound again.
    const FlagGuard recall(m_estimate.window().RunningRecall);
    bindGrid(insertedAtLine);
    placeCursor(was);
}

bool MinuteView::CheckSelectInNom(bool quiet)
{
    if (m_estimate.view() != View::N)
        return false;
    const int row = m_grid->activeRow();
    if (m_grid->selections().size() > 1) {
        if (!quiet) {
            m_grid->setActiveCell(row, 4);
            QApplication::beep();
        }
        return true;
    }
    const sheet::Area area = m_grid->selection();
    if (area.firstRow == area.lastRow && area.firstColumn == area.lastColumn)
        return false;
    if (!quiet) {
        m_grid->setActiveCell(row, m_grid->activeColumn());
        QApplication::beep();
    }
    return true;
}

MinuteGridPlace MinuteView::gridPlace() const
{
    MinuteGridPlace place;
    place.row = m_grid->activeRow();
    place.column = m_grid->activeColumn();
    place.topRow = m_grid->topRow();
    const sheet::Area area = m_grid->selection();
    place.selStartRow = area.firstRow;
    place.selEndRow = area.lastRow;
    place.wholeRows = area.firstColumn == 1 && area.lastColumn == sheet::kMaxColumns;
    return place;
}

void MinuteView::reloadAt(const QString &task, const MinuteGridPlace &place)
{
    if (m_grid->isEditing())
        m_grid->cancelEdit();
    MinuteAnchorRow = 0;
    MinuteAnchorTask.clear();
    {
        const FlagGuard recall(m_estimate.window().RunningRecall);
        // Bound from the task it started with, the grid has its rows where
        // they were; the open minute stays the one the user works in.
        QString &open = m_estimate.document().TaskCurrentlyOpen;
        const QString wasOpen = open;
        if (!task.isEmpty())
            open = task;
        bindGrid();
        open = wasOpen;
        const sheet::Workbook &book = m_estimate.workbook(kMinuteWorkbook);
        const int lastRow = std::max(1, book.maxRow(kMinuteSheet));
        if (place.row < 1) {
            placeCursor(MinuteLineKey{});
            m_grid->showActiveCell();
        } else {
            const int row = std::min(place.row, lastRow);
            const int column = place.column > 0 ? place.column : m_grid->activeColumn();
            const int first = std::min(place.selStartRow, place.selEndRow);
            const int last = std::max(place.selStartRow, place.selEndRow);
            bool lines = place.wholeRows && first > 0 && last <= lastRow;
            for (int r = first; lines && r <= last; ++r)
                lines = !book.text(kMinuteSheet, r, 2).isEmpty();
            if (lines)
                m_grid->setSelection({first, 1, last, sheet::kMaxColumns}, row, column);
            else
                m_grid->setActiveCell(row, column);
            // The rows shown as the user saw them, the cursor where he left it among them.
            if (place.topRow > 0)
                m_grid->setTopLeft(std::min(place.topRow, lastRow), m_grid->leftColumn());
            else
                m_grid->showActiveCell();
        }
    }
    followCursor();
}

void MinuteView::bindGrid(int insertedAtLine)
{
    m_grid->setRepaintEnabled(false);
    minuteGridState(m_estimate).visibleHeight = std::max(1, m_grid->viewport()->height()) * 15;
    try {
        if (insertedAtLine < 1 || !ShowInsertedMinuteLines(m_estimate, insertedAtLine))
            BindToODBC(m_estimate);
    } catch (const db::Error &error) {
        ReportOperationFailure(error.number(), error.description());
    }
    sheet::SheetDisplay display = m_grid->display();
    display.headingHeight = display.headingWidth = kHeadingTwips;
    // The minute scrolls by its own bars beside the grid (VScroll1 within the
    // task, VScroll2 paging): the grid shows none of its own.
    display.verticalScrollBar = m_estimate.view() == View::N;
    m_grid->setDisplay(display);
    m_grid->refresh();
    m_grid->setRepaintEnabled(true);
}

// The cursor goes back on the line it was on, else on the open task's first line.
void MinuteView::placeCursor(const MinuteLineKey &was)
{
    const sheet::Workbook &book = m_estimate.workbook(kMinuteWorkbook);
    const QString open = m_estimate.document().TaskCurrentlyOpen;
    int row = was.task == open ? rowOfMinuteLine(book, was.task, was.line) : 0;
    // Back on the same line, the cursor keeps its column too; on another
    // task's first line, it takes the column the last minute closed in.
    int column = row > 0 ? m_grid->activeColumn() : minuteState(m_estimate).MinuteColumnAtClose;
    if (row == 0)
        row = rowOfMinuteLine(book, open, 1);
    if (column >= 4 && (column > book.maxColumn(kMinuteSheet) || book.isColumnHidden(kMinuteSheet, column)))
        column = 0;
    if (column < 4)
        column = std::max(4, GetTheColFromField(minuteGridState(m_estimate), MinuteField::Description));
    m_grid->setActiveCell(std::max(row, 1), column);
    m_grid->setTopLeft(std::max(1, row - 3), 4);
    m_lastPositionedTask = open;
}

void MinuteView::followCursor()
{
    if (m_estimate.view() == View::N)
        return;
    const sheet::Workbook &book = m_estimate.workbook(kMinuteWorkbook);
    const MinuteLineKey key = lineKeyOfRow(book, m_grid->activeRow());
    // The open task follows the cursor onto another task's lines, once the
    // key or the button is released.
    if (!key.task.isEmpty() && key.task.compare(m_lastPositionedTask, Qt::CaseInsensitive) != 0)
        m_mTimer2.start();
    showTotals();
    SetMinuteScrollRange();
    m_timer1.start();
}

void MinuteView::MinuteKeyUp(int keyCode, int shift)
{
    if (m_estimate.view() != View::M || m_estimate.window().RunningRecall == -1)
        return;
    constexpr int kUp = 38, kDown = 40, kShift = 1;
    const MinuteLineKey key = lineKeyOfRow(m_estimate.workbook(kMinuteWorkbook), m_grid->activeRow());
    if (!key.task.isEmpty() && key.task.compare(m_lastPositionedTask, Qt::CaseInsensitive) != 0) {
        if ((keyCode == kUp || keyCode == kDown) && !(shift & kShift)) {
            m_mTimer2.start();
        } else {
            m_mTimer2.stop();
            MTimer2_Timer();
        }
    }
    m_timer1.start();
}

void MinuteView::showTotals()
{
    ShowMinuteTotals(m_estimate, m_grid->activeRow());
    showPanelTexts();
}

void MinuteView::showPanelTexts()
{
    const MinutePanelTexts &texts = minutePanelTexts(m_estimate);
    for (int k = 0; k < 4; ++k) {
        m_showTotal[size_t(k)]->setText(texts.totals[size_t(k)]);
        setStyleSheetOf(m_showTotal[size_t(k)], texts.totalsInError ? QStringLiteral("color: red") : QString());
    }
    m_showTotal[4]->setText(texts.quantity);
    m_showTotal[5]->setText(texts.unit);
    m_showTotal[6]->setText(texts.pricedBy);
    for (size_t k = 0; k < texts.line.size(); ++k) {
        if (m_showInfo[k])
            m_showInfo[k]->setText(texts.line[k]);
    }
    setStyleSheetOf(m_showInfo[7], texts.debugDisplay ? QStringLiteral("color: red") : QStringLiteral("color: black"));
    m_owner->setText(texts.owner);
    setStyleSheetOf(m_owner, texts.ownerInRed ? QStringLiteral("color: red") : QStringLiteral("color: black"));
    if (!texts.userFieldCaption.isEmpty())
        m_userFieldCaption->setText(texts.userFieldCaption);
}

void MinuteView::SetMinuteScrollRange()
{
    const MinuteScrollRange range = minuteScrollRange(m_estimate.workbook(kMinuteWorkbook), m_grid->activeRow());
    m_scrollRangeSetting = true;
    m_vScroll1->setRange(range.low, std::max(range.low, range.high));
    m_vScroll1->setPageStep(1);
    m_vScroll1->setValue(range.value);
    m_scrollRangeSetting = false;
}

/* Handlers */

void MinuteView::VScroll1_Change(int value)
{
    if (m_scrollRangeSetting)
        return;
    if (m_grid->isEditing())
        m_grid->endEdit();
    m_grid->setActiveCell(value, m_grid->activeColumn());
    m_grid->showActiveCell();
    m_estimate.GiveFocusTOActiveControl();
}

void MinuteView::VScroll2_Change(int value)
{
    if (m_pagingBusy)
        return;
    m_pagingBusy = true;
    if (m_grid->isEditing())
        m_grid->endEdit();
    if (value != kPagingRest) {
        QKeyEvent page(QEvent::KeyPress, value > kPagingRest ? Qt::Key_PageDown : Qt::Key_PageUp, Qt::NoModifier);
        QApplication::sendEvent(m_grid.get(), &page);
    }
    m_vScroll2->setValue(kPagingRest);
    m_grid->showActiveCell();
    m_grid->setFocus();
    m_pagingBusy = false;
}

void MinuteView::SSCheck1_Click(bool ticked)
{
    m_totalsFrame->setVisible(ticked);
    MinuteGridState &grid = minuteGridState(m_estimate);
    if (!ticked && grid.DebugDisplay == -1) {
        grid.DebugDisplay = 0;
        MinuteRecalcTask(m_estimate, false, false);
        reload();
    }
}

void MinuteView::MWheel1_Wheel(bool down)
{
    if (WindowsDisabled == -1 || m_estimate.view() != View::M)
        return;
    if (m_grid->isEditing())
        m_grid->endEdit();
    for (int k = 0; k < kWheelRows; ++k) {
        QKeyEvent key(QEvent::KeyPress, down ? Qt::Key_Down : Qt::Key_Up, Qt::NoModifier);
        QApplication::sendEvent(m_grid.get(), &key);
    }
    QKeyEvent release(QEvent::KeyRelease, down ? Qt::Key_Down : Qt::Key_Up, Qt::NoModifier);
    QApplication::sendEvent(m_grid.get(), &release);
}

void MinuteView::setPagingEnabled(bool enabled)
{
    m_vScroll2->setEnabled(enabled);
}

void MinuteView::anchorPressed(int x, int y)
{
    const sheet::CellPosition cell = m_grid->cellAt(x, y);
    const sheet::Workbook &book = m_estimate.workbook(kMinuteWorkbook);
    if (cell.row < 1 || cell.row > book.maxRow(kMinuteSheet))
        return;
    const QString code = book.text(kMinuteSheet, cell.row, 2);
    if (code.size() != kTaskCodeLength) {
        MinuteAnchorRow = 0;
        MinuteAnchorTask.clear();
        return;
    }
    MinuteAnchorRow = MinutePressRow = cell.row;
    MinuteAnchorTask = code;
    MinutePressColumn = cell.column;
}

void MinuteView::anchorReleased(int x, int y)
{
    const sheet::CellPosition cell = m_grid->cellAt(x, y);
    const sheet::Workbook &book = m_estimate.workbook(kMinuteWorkbook);
    const auto oneCell = [this](int row, int column) {
        MinuteAnchorRow = 0;
        MinuteAnchorTask.clear();
        if (row < 1 || column < 1)
            return;
        m_grid->setActiveCell(row, column);
        m_grid->showActiveCell();
    };
    if (cell.row < 1 || cell.row > book.maxRow(kMinuteSheet)) {
        oneCell(MinutePressRow, MinutePressColumn);
    } else if (const QString code = book.text(kMinuteSheet, cell.row, 2); code.size() != kTaskCodeLength) {
        oneCell(cell.row, std::max(cell.column, 4));
    } else if (code != MinuteAnchorTask) {
        oneCell(cell.row, std::max(cell.column, 4));
    } else {
        // Within one task the lines the user dragged over stay selected, whole.
        keepSelectionToLines();
    }
}

void MinuteView::keepSelectionToLines()
{
    if (m_keepingLines || m_estimate.view() == View::N)
        return;
    const QScopedValueRollback<bool> keeping(m_keepingLines, true);
    const int R = m_grid->activeRow(), C = m_grid->activeColumn();
    const int limit = m_estimate.workbook(kMinuteWorkbook).maxRow(kMinuteSheet);
    sheet::Area area = m_grid->selection();
    if (m_grid->selections().size() > 1) {
        m_grid->setActiveCell(R, std::max(C, 4));
        return;
    }
    if (area.firstRow == 1 && area.lastRow == sheet::kMaxRows && area.firstColumn == area.lastColumn) {
        // A click on a column heading: the cell where the last selection began.
        const int row = LastMinuteSelRow >= 1 && LastMinuteSelRow < limit ? LastMinuteSelRow : 1;
        const int column = LastMinuteSelCol >= 4 && LastMinuteSelCol < sheet::kMaxColumns ? LastMinuteSelCol : 4;
        m_grid->setActiveCell(row, column);
        return;
    }
    if (area.firstColumn <= 3 && area.lastColumn <= 3) {
        m_grid->setActiveCell(R, 4);
        return;
    }
    LastMinuteSelRow = area.firstRow;
    LastMinuteSelCol = area.firstColumn;
    // Cells of one line stay as they are (the panes and the column tools
    // work on them); over several lines the selection is the lines, whole.
    const bool oneLine = area.firstRow == area.lastRow;
    const bool wholeRows = area.firstColumn == 1 && area.lastColumn == sheet::kMaxColumns;
    bool changed = false;
    if (!oneLine && !wholeRows) {
        area.firstColumn = 1;
        area.lastColumn = sheet::kMaxColumns;
        changed = true;
    }
    // Lines are numbered within their task: the lines selected are those
    // of the cursor's task, never some of the next one.
    if (!oneLine) {
        const sheet::Area within = AreaWithinTask(m_estimate.workbook(kMinuteWorkbook), area, R);
        if (within != area) {
            area = within;
            changed = true;
        }
    }
    // The grid's last row is the end mark of the lines, never selected.
    if (limit > 1 && area.lastRow >= limit) {
        area.lastRow = limit - 1;
        area.firstRow = std::min(area.firstRow, area.lastRow);
        changed = true;
    }
    if (!changed)
        return;
    const int row = std::clamp(R, area.firstRow, area.lastRow);
    m_grid->setSelection(area, row, area.firstColumn == 1 ? C : std::clamp(C, area.firstColumn, area.lastColumn));
}

void MinuteView::MTimer2_Timer()
{
    m_mTimer2.stop();
    const MinuteLineKey key = lineKeyOfRow(m_estimate.workbook(kMinuteWorkbook), m_grid->activeRow());
    if (key.task.isEmpty() || key.task.compare(m_lastPositionedTask, Qt::CaseInsensitive) == 0)
        return;
    // OpenSelectedTaskMinute: the minute of the task under the cursor opens.
    CloseTheTask(true, false, false);
    m_estimate.document().TaskCurrentlyOpen = key.task;
    if (!kz::OpenQuotation(m_estimate, key.task, false))
        return;
    EmulateMinuteForm_Activate(m_estimate, key.task);
    GetLastLineNumber(m_estimate);
    m_lastPositionedTask = key.task;
    if (m_estimate.view() == View::M) {
        const QString selection = m_grid->selectionText();
        QuotationFollowsOpenTask(m_estimate);
        const FlagGuard recall(m_estimate.window().RunningRecall);
        m_grid->setSelectionText(selection);
    }
    showTotals();
}

// The ten tools that follow the current line, 500 ms after the cursor moved.
void MinuteView::Timer1_Timer()
{
    // A window that closed meanwhile has no lines to read.
    if (!m_estimate.window().WindowLoaded || m_estimate.view() != View::M || !m_estimate.databaseIsOpen())
        return;
    bar::CommandBar *bar = m_commandBar ? m_commandBar() : nullptr;
    if (!bar)
        return;
    const sheet::Workbook &book = m_estimate.workbook(kMinuteWorkbook);
    const int row = m_grid->activeRow();
    MinuteRowToolInputs inputs;
    const MinuteLineKey key = lineKeyOfRow(book, row);
    if (!key.task.isEmpty()) {
        db::Recordset line = m_estimate.WPRObject().openRecordset(
            QStringLiteral("SELECT FreeField, DataTextString FROM Minute WHERE TaskIndex = ? AND LineNumber = ?"),
            {key.task, key.line}, db::RecordsetType::Snapshot);
        if (!line.eof()) {
            inputs.recordFreeField = line.value(0).toString().leftJustified(10, QLatin1Char(' '));
            inputs.attachmentSize = line.value(1).toString().toUtf8().size();
        }
    }
    const int freeField = GetTheColFromField(minuteGridState(m_estimate), MinuteField::FreeField);
    inputs.rowFreeField = freeField > 0 ? book.text(kMinuteSheet, row, freeField) : QString();
    inputs.severalRows = m_grid->selection().firstRow != m_grid->selection().lastRow;
    inputs.GroupChangeIsLocked = minuteGridState(m_estimate).GroupChangeIsLocked != 0;
    const MinuteRowToolStates states = minuteRowToolStates(inputs);
    const bool redraw = bar->redraw();
    bar->setRedraw(false);
    CommandBarReady = 0;
    const std::pair<const char *, bool> styles[] = {
        {"ID_Italic", states.italic}, {"ID_Bold", states.bold}, {"ID_Underline", states.underline}};
    for (const auto &[id, pressed] : styles) {
        if (bar::Tool *tool = bar->tool(QString::fromLatin1(id)))
            tool->setChecked(pressed);
    }
    if (states.attachmentsEnabled) {
        for (size_t k = 0; k < 7; ++k) {
            if (bar::Tool *tool = bar->tool(QString::fromLatin1(kAttachmentTools[k])))
                tool->setEnabled((*states.attachmentsEnabled)[k]);
        }
        if (bar::Tool *tool = bar->tool(QStringLiteral("ID_EditArray")))
            tool->setVisible(!states.editArrayCalcShown);
        if (bar::Tool *tool = bar->tool(QStringLiteral("ID_EditArrayCalc")))
            tool->setVisible(states.editArrayCalcShown);
    }
    bar->setRedraw(redraw);
    CommandBarReady = -1;
}

/* Marks of lines */

namespace {

// The lines of the selection, or the current line.
MarkedLines markedLines(EstimateContext &estimate, sheet::SheetView &grid, int &fromRow, int &toRow)
{
    const sheet::Workbook &book = estimate.workbook(kMinuteWorkbook);
    const SelectedMinuteRows selected =
        GetSelectedMinuteRows(book, minuteGridState(estimate), grid.selection(), grid.activeRow());
    if (selected.FirstSelectedLine > 0) {
        fromRow = selected.selection.firstRow;
        toRow = selected.selection.lastRow;
        return {book.text(kMinuteSheet, fromRow, 2), selected.FirstSelectedLine, selected.LastSelectedLine};
    }
    fromRow = toRow = grid.activeRow();
    const MinuteLineKey key = lineKeyOfRow(book, grid.activeRow());
    return {key.task, key.line, key.line};
}

} // namespace

void MinuteView::MinuteSetFont(int Italic, int Bold, int Underlined, int undoMessage)
{
    int fromRow = 0, toRow = 0;
    const MarkedLines lines = markedLines(m_estimate, *m_grid, fromRow, toRow);
    if (lines.task.isEmpty()) {
        showMessage(msg(1424) + QStringLiteral("\r\r") + msg(5317), MessageIcon::Information);
        return;
    }
    CommitAndBeginTrans(m_estimate, false, msg(undoMessage));
    kz::MinuteSetFont(m_estimate, lines, Italic, Bold, Underlined);
    redisplayMinuteRows(m_estimate, fromRow, toRow);
    m_grid->refresh();
    m_estimate.GiveFocusTOActiveControl();
}

void MinuteView::SetStabilo(int Color)
{
    int fromRow = 0, toRow = 0;
    const MarkedLines lines = markedLines(m_estimate, *m_grid, fromRow, toRow);
    CommitAndBeginTrans(m_estimate, false, msg(highlighterUndoMessage(Color)));
    if (lines.task.isEmpty() || !kz::SetStabilo(m_estimate, lines, Color)) {
        QApplication::beep();
        return;
    }
    redisplayMinuteRows(m_estimate, fromRow, toRow);
    m_grid->refresh();
    m_estimate.GiveFocusTOActiveControl();
}

void MinuteView::MinShowGridLines(bool show)
{
    minuteGridState(m_estimate).ShowMinGrid = show ? -1 : 0;
    reload();
}

/* In-cell lists */

bool MinuteView::openListFor(int keyAscii)
{
    const QChar key(keyAscii);
    if (key.isDigit() || keyAscii == 27 || keyAscii < 32)
        return false;
    const sheet::Area selection = m_grid->selection();
    if (selection.firstColumn <= 1 || selection.lastColumn > 255)
        return false;
    const int row = m_grid->activeRow(), column = m_grid->activeColumn();
    // A protected cell takes no key: said once, the key swallowed.
    const sheet::Workbook &book = m_estimate.workbook(kMinuteWorkbook);
    const sheet::CellFormat format = book.format(kMinuteSheet, row, column);
    const bool blackedOut = format.pattern == 1 && (format.patternForeground & 0xffffff) == 0
                            && (format.patternBackground & 0xffffff) == 0;
    const bool locked = book.isSheetProtected(kMinuteSheet) && format.locked;
    if (locked || (m_estimate.view() == View::N && blackedOut)) {
        MessageRequest request;
        const bool grouped = m_estimate.view() != View::N && minuteGridState(m_estimate).TheRowsAreShownGrouped == -1;
        request.text = msg(grouped ? 2045 : 2304);
        if (grouped)
            request.title = msg(2304);
        request.icon = MessageIcon::Exclamation;
        prompts().message(request);
        m_estimate.GiveFocusTOActiveControl();
        return true;
    }
    if (selection.firstRow != selection.lastRow)
        return false;
    const int kind = listOfColumn(m_estimate, column);
    if (kind == NoList)
        return false;
    const QScopedValueRollback opening(m_listOpening, true);
    if (!PrepareMinuteCellEdit(m_estimate, row, column))
        return true;
    const bool nameFirst = kindTextsNameFirst(m_estimate);
    const int digits = kind >= 20 ? 3 : 2;
    const QStringList entries = minuteListEntries(m_estimate, kind);
    m_list->clear();
    m_list->addItems(entries);
    m_list->setCurrentRow(std::max(0, entryOfCellText(entries, book.text(kMinuteSheet, row, column), nameFirst, digits)));
    // Over the cell, inside the grid with the edit button under the list.
    const sheet::RangeRect cell = m_grid->rangeToTwips({row, column, row, column});
    const bool fromKindColumn = GetTheStoredColInt(minuteGridState(m_estimate), column) > kSupplyKindColumnCode;
    const int width = (kind >= 20 ? 4000 : kind == CurrencyListKind ? 1200 : kind == HoursListKind ? 4500 : 4000) / 15;
    const int height = fromKindColumn ? kKindCurrencyListHeight / 15
                                      : std::clamp(190 * int(entries.size()) + 190, 380, 1500) / 15;
    const int buttonHeight = 255 / 15;
    QPoint at(cell.left / 15, cell.top / 15);
    const QSize area = m_grid->viewport()->size();
    if (at.y() + height + buttonHeight > area.height())
        at.setY(area.height() - (height + buttonHeight));
    if (at.x() + width > area.width())
        at.setX(area.width() - width);
    at = m_grid->viewport()->mapTo(this, QPoint(std::max(0, at.x()), std::max(0, at.y())));
    m_list->setGeometry(at.x(), at.y(), width, height);
    m_editButton->setGeometry(at.x(), at.y() + height, width, buttonHeight);
    m_openListKind = kind;
    m_listNavigating = false;
    m_editButton->setText(msg(2285));
    m_editButton->show();
    m_editButton->raise();
    m_list->show();
    m_list->raise();
    m_list->setFocus();
    return true;
}

bool MinuteView::listOpen() const
{
    return !m_list->isHidden();
}

void MinuteView::closeList()
{
    if (m_list->isHidden())
        return;
    m_list->hide();
    m_editButton->hide();
    if (m_grid->isEditing())
        m_grid->cancelEdit();
    m_estimate.GiveFocusTOActiveControl();
}

void MinuteView::enterAsTyped(const QString &text)
{
    QString typed = text;
    bool cancel = false;
    static_cast<MinuteGridEvents &>(*m_gridEvents).replayEdit(typed, cancel, [this] { m_estimate.processEvents(); });
}

// The entry's code goes through the minute's commit, as if typed.
QString MinuteView::commitListEntry()
{
    const QListWidgetItem *item = m_list->currentItem();
    const QString code =
        codeOfListEntry(item ? item->text() : QString(), kindTextsNameFirst(m_estimate), m_openListKind >= 20 ? 3 : 2);
    closeList();
    QString text = code;
    bool cancel = false;
    m_gridEvents->endEdit(text, cancel);
    return code;
}

void MinuteView::EditButton_GotFocus()
{
    if (!listOpen())
        return;
    const int kind = m_openListKind;
    // The place to come back to: the cell the list was opened on.
    const JumpPlace place{m_estimate.document().TaskCurrentlyOpen, m_grid->topRow(), m_grid->leftColumn(),
                          m_grid->activeRow(), m_grid->activeColumn()};
    const int code = commitListEntry().toInt();
    if (const int refusal = environmentJumpRefusal(m_estimate, kind)) {
        MessageRequest request;
        request.text = msg(refusal);
        request.title = msg(2833);
        request.icon = MessageIcon::Exclamation;
        prompts().message(request);
        m_estimate.GiveFocusTOActiveControl();
        return;
    }
    m_jumpPlace = place;
    Q_ASSERT_X(m_environmentJump, "MinuteView", "the estimate window installed no jump to the environment");
    if (m_environmentJump)
        m_environmentJump(environmentSheetOfList(kind), code + 4, kind < 20 ? 5876 : 0, environmentJumpMessage(kind));
}

void MinuteView::returnFromEnvironment()
{
    if (m_jumpPlace.task.isEmpty()
        || m_jumpPlace.task.compare(m_estimate.document().TaskCurrentlyOpen, Qt::CaseInsensitive) != 0)
        return;
    const sheet::Workbook &book = m_estimate.workbook(kMinuteWorkbook);
    const int lastRow = book.maxRow(kMinuteSheet), lastColumn = book.maxColumn(kMinuteSheet);
    auto within = [](int value, int last) { return value >= 1 && value <= last; };
    {
        const FlagGuard recall(m_estimate.window().RunningRecall);
        if (within(m_jumpPlace.row, lastRow) && within(m_jumpPlace.column, lastColumn))
            m_grid->setActiveCell(m_jumpPlace.row, m_jumpPlace.column);
        if (within(m_jumpPlace.topRow, lastRow) && within(m_jumpPlace.leftColumn, lastColumn))
            m_grid->setTopLeft(m_jumpPlace.topRow, m_jumpPlace.leftColumn);
    }
    followCursor();
}

bool MinuteView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_editButton) {
        if (event->type() == QEvent::FocusIn)
            QTimer::singleShot(0, this, [this] { EditButton_GotFocus(); });
        return QWidget::eventFilter(watched, event);
    }
    if (watched != m_list && watched != m_list->viewport())
        return QWidget::eventFilter(watched, event);
    if (event->type() == QEvent::FocusOut && !m_list->hasFocus()) {
        // The list's edit button takes the focus to jump to the environment.
        QTimer::singleShot(0, this, [this] {
            if (!m_list->hasFocus() && !m_editButton->hasFocus())
                closeList();
        });
    } else if (event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        switch (key->key()) {
        case Qt::Key_Escape:
            closeList();
            return true;
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Space:
            commitListEntry();
            return true;
        case Qt::Key_Up:
        case Qt::Key_Down:
        case Qt::Key_PageUp:
        case Qt::Key_PageDown:
        case Qt::Key_Home:
        case Qt::Key_End:
            m_listNavigating = true;
            return false;
        default:
            QApplication::beep();
            return true;
        }
    } else if (event->type() == QEvent::MouseButtonPress
               && static_cast<QMouseEvent *>(event)->button() == Qt::RightButton) {
        closeList();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void MinuteView::keepDraggedWidths()
{
    constexpr int kNarrowest = 200, kWidest = 25000, kLastFieldKeptNarrow = 35;
    const sheet::Workbook &book = m_estimate.workbook(kMinuteWorkbook);
    ColumnLayouts &layouts = columnLayouts(m_estimate);
    const MinuteGridState &state = minuteGridState(m_estimate);
    bool changed = false;
    for (int field = 0; field < kMinuteColumnCount; ++field) {
        const int column = GetTheColFromField(state, field);
        if (column < 4)
            continue;
        int width = book.isColumnHidden(kMinuteSheet, column) ? 0 : sheet::columnWidthTwips(book, kMinuteSheet, column);
        MinuteColumnDescriptor &descriptor = layouts.MinuteColumns[size_t(field)];
        if (width == descriptor.Width)
            continue;
        if (width > 0 && width < kNarrowest && field <= kLastFieldKeptNarrow)
            width = kNarrowest;
        width = std::min(width, kWidest);
        descriptor.Width = qint16(width);
        // The layout the estimate keeps follows the minute shown.
        if (m_estimate.view() == View::M)
            layouts.StoredMinuteColumns[size_t(field)].Width = qint16(width);
        changed = true;
    }
    if (changed)
        m_estimate.SetNeedToSave();
}

void MinuteView::pressDelete()
{
    int key = kDeleteKey;
    m_gridEvents->keyDown(key, 0);
}

} // namespace kz
