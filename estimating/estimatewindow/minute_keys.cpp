// The minute grid's keyboard in view M: the cursor moves over the rows
// shown, and past the first or last row loaded the grid is bound again from
// the neighbouring leaf task, so the minute scrolls on from task to task.
// With Shift the cursor selects whole lines from where Shift went down, and
// only within that task: lines are numbered per task, so a selection that
// ran on into the next task would name lines of neither.

#include "minute_view.h"

#include "estimating/estimate/estimate_context.h"
#include "estimating/estimate/interface_state.h"
#include "estimating/estimatewindow/grid_keys.h"
#include "estimating/minute/minute_cursor.h"
#include "estimating/minute/minute_grid.h"
#include "estimating/minute/minute_state.h"
#include "common/estimatefile/task_codes.h"
#include "estimating/tasktree/task_positions.h"
#include "platform/db/database.h"
#include "platform/db/error.h"
#include "platform/sheet/cell_address.h"
#include "platform/sheet/workbook.h"
#include "platform/sheetview/sheet_geometry.h"
#include "platform/sheetview/sheet_view.h"

#include <algorithm>
#include <cmath>

namespace kz {

namespace {

constexpr double kPageShare = 0.8;   // a page is 80 % of the grid's height
constexpr int kMaxGatheredTasks = 21; // the upward continuation loads at most these
constexpr int kLastLine = 10000;

bool rowShown(const sheet::Workbook &book, int row)
{
    return !book.isRowHidden(kMinuteSheet, row) && book.rowHeight(kMinuteSheet, row) > 0;
}

QString codeOfRow(const sheet::Workbook &book, int row)
{
    const QString code = book.text(kMinuteSheet, row, 2);
    return code.size() == kTaskCodeLength ? code : QString();
}

// GetVisibleRowOffset: the next shown row below (above) `row`, within 1 .. last.
int nextShownRow(const sheet::Workbook &book, int row, int direction, int last)
{
    for (int r = row + direction; r >= 1 && r <= last; r += direction) {
        if (rowShown(book, r))
            return r;
    }
    return direction > 0 ? row : 1;
}

// The first task code from `row` down to `last`.
QString codeAtOrBelow(const sheet::Workbook &book, int row, int last)
{
    for (int r = std::max(1, row); r <= last; ++r) {
        const QString code = codeOfRow(book, r);
        if (!code.isEmpty())
            return code;
    }
    return {};
}

QString codeAtOrAbove(const sheet::Workbook &book, int row)
{
    for (int r = row; r >= 1; --r) {
        const QString code = codeOfRow(book, r);
        if (!code.isEmpty())
            return code;
    }
    return {};
}

} // namespace

bool MinuteView::MinuteKeyDown(int keyCode, int shift)
{
    if (m_minuteKeyBusy)
        return true;
    const FlagGuard busy(m_minuteKeyBusy);
    if (keyCode == GridKey::F4 && shift == 0) {
        if (m_grid->isEditing())
            m_grid->cancelEdit();
        m_switchView(returnViewOfMinute(m_estimate));
        return true;
    }
    if (m_estimate.view() != View::M || m_grid->isEditing())
        return false;
    if (keyCode == GridKey::Shift) {
        // Shift pressed: the lines it will select start at the cursor's line,
        // unless it goes on with the lines it selected before (Shift pressed
        // again, or repeated while held).
        const sheet::Workbook &book = m_estimate.workbook(kMinuteWorkbook);
        const QString code = codeOfRow(book, m_grid->activeRow());
        const sheet::Area area = m_grid->selection();
        const int row = m_grid->activeRow();
        if (!code.isEmpty() && code == MinuteAnchorTask && MinuteAnchorRow > 0
            && codeOfRow(book, MinuteAnchorRow) == code && area.firstColumn == 1
            && area.lastColumn == sheet::kMaxColumns && area.firstRow == std::min(MinuteAnchorRow, row)
            && area.lastRow == std::max(MinuteAnchorRow, row))
            return false;
        if (code.isEmpty()) {
            resetMinuteSelection();
        } else {
            MinuteAnchorRow = m_grid->activeRow();
            MinuteAnchorTask = code;
        }
        return false;
    }
    const bool vertical = keyCode == GridKey::Down || keyCode == GridKey::Up || keyCode == GridKey::PageDown
                          || keyCode == GridKey::PageUp;
    if (shift == 1 && vertical && selectLinesTo(keyCode))
        return true;
    if (shift != 0)
        return false;
    // Any other key ends the selection of lines Shift began (Delete and the
    // search keys act on it first).
    constexpr int kControlKey = 17, kAltKey = 18; // a modifier alone, before the key it modifies
    if (keyCode != GridKey::Delete && keyCode != GridKey::F3 && keyCode != GridKey::F9 && keyCode != kControlKey
        && keyCode != kAltKey) {
        const sheet::Area area = m_grid->selection();
        if (MinuteAnchorRow > 0 || (area.firstColumn == 1 && area.lastColumn == sheet::kMaxColumns))
            resetMinuteSelection(); // the lines are no longer selected: the key acts on the cursor's cell
        MinuteAnchorRow = 0;
        MinuteAnchorTask.clear();
    }
    const sheet::Workbook &book = m_estimate.workbook(kMinuteWorkbook);
    const int last = std::max(1, book.maxRow(kMinuteSheet) - 1);
    const int row = m_grid->activeRow(), column = m_grid->activeColumn();
    const int height = m_grid->height() * sheet::kTwipsPerPixel;
    switch (keyCode) {
    case GridKey::Down:
        if (row < last) {
            m_grid->setActiveCell(nextShownRow(book, row, 1, last), column);
        } else {
            continueDownward();
        }
        break;
    case GridKey::Up:
        if (row <= 1 || nextShownRow(book, row, -1, last) == row)
            continueUpward();
        else
            m_grid->setActiveCell(nextShownRow(book, row, -1, last), column);
        break;
    case GridKey::PageDown:
    case GridKey::PageUp: {
        const bool down = keyCode == GridKey::PageDown;
        const int page = int(std::lround(kPageShare * height));
        int sum = 0;
        int reached = 0;
        for (int r = row; down ? r <= last : r >= 1; r += down ? 1 : -1) {
            if (!rowShown(book, r))
                continue;
            sum += int(book.rowHeight(kMinuteSheet, r));
            if (sum > page) {
                reached = r;
                break;
            }
        }
        if (reached > 0) {
            m_grid->setActiveCell(reached, column);
            break;
        }
        // The page goes on into the neighbouring tasks for what is left of it.
        const int remaining = page - sum;
        m_grid->setActiveCell(down ? last : 1, column);
        down ? continueDownward() : continueUpward();
        const sheet::Workbook &after = m_estimate.workbook(kMinuteWorkbook);
        const int newLast = std::max(1, after.maxRow(kMinuteSheet) - 1);
        const int from = m_grid->activeRow();
        int walked = 0;
        int target = down ? newLast : 1;
        for (int r = from; down ? r <= newLast : r >= 1; r += down ? 1 : -1) {
            if (!rowShown(after, r))
                continue;
            walked += int(after.rowHeight(kMinuteSheet, r));
            if (walked > page || walked > remaining) {
                target = r;
                break;
            }
        }
        m_grid->setActiveCell(target, m_grid->activeColumn());
        break;
    }
    default:
        return false;
    }
    m_grid->showActiveCell();
    SetMinuteScrollRange();
    return true;
}

bool MinuteView::selectLinesTo(int keyCode)
{
    const sheet::Workbook &book = m_estimate.workbook(kMinuteWorkbook);
    const int last = std::max(1, book.maxRow(kMinuteSheet) - 1);
    const int row = m_grid->activeRow(), column = m_grid->activeColumn();
    // The anchor holds while its row still shows its task; else the lines
    // start at the cursor's line (Shift was down before the grid had the keyboard).
    if (MinuteAnchorRow < 1 || MinuteAnchorRow > last || MinuteAnchorTask.isEmpty()
        || codeOfRow(book, MinuteAnchorRow) != MinuteAnchorTask) {
        MinuteAnchorRow = 0;
        MinuteAnchorTask = codeOfRow(book, row);
        if (MinuteAnchorTask.isEmpty())
            return false; // not on a line: the cursor moves as without Shift
        MinuteAnchorRow = row;
    }
    // The selection never leaves the anchor's task: at its first or last
    // line the key does nothing.
    const bool down = keyCode == GridKey::Down || keyCode == GridKey::PageDown;
    int target = row;
    if (keyCode == GridKey::Down || keyCode == GridKey::Up) {
        const int next = nextShownRow(book, row, down ? 1 : -1, last);
        if (next != row && codeOfRow(book, next) == MinuteAnchorTask)
            target = next;
    } else {
        const int page = int(std::lround(kPageShare * m_grid->height() * sheet::kTwipsPerPixel));
        int sum = 0;
        for (int r = row + (down ? 1 : -1); r >= 1 && r <= last; r += down ? 1 : -1) {
            if (codeOfRow(book, r) != MinuteAnchorTask)
                break;
            if (!rowShown(book, r))
                continue;
            target = r;
            sum += int(book.rowHeight(kMinuteSheet, r));
            if (sum > page)
                break;
        }
    }
    if (target == row && codeOfRow(book, row) != MinuteAnchorTask) {
        resetMinuteSelection();
        return true;
    }
    // The lines from the anchor to the cursor, whole.
    m_grid->setSelection({std::min(MinuteAnchorRow, target), 1, std::max(MinuteAnchorRow, target), sheet::kMaxColumns},
                         target, column);
    m_grid->showActiveCell();
    SetMinuteScrollRange();
    return true;
}

void MinuteView::resetMinuteSelection()
{
    MinuteAnchorRow = 0;
    MinuteAnchorTask.clear();
    if (m_estimate.view() == View::N)
        return;
    m_grid->setActiveCell(m_grid->activeRow(), m_grid->activeColumn());
}

void MinuteView::continueDownward()
{
    sheet::Workbook &book = m_estimate.workbook(kMinuteWorkbook);
    const bool enabled = m_grid->isEnabled();
    m_grid->setEnabled(false);
    const int row = m_grid->activeRow(), column = m_grid->activeColumn();
    const int last = std::max(1, book.maxRow(kMinuteSheet) - 1);
    const int height = m_grid->height() * sheet::kTwipsPerPixel;
    // Where the cursor stands from the grid's top, kept across the binding.
    int distance = 0;
    for (int r = m_grid->topRow(); r < row; ++r)
        if (rowShown(book, r))
            distance += int(book.rowHeight(kMinuteSheet, r));
    const QString firstTask = codeAtOrBelow(book, 1, last);
    const QString lastTask = codeAtOrAbove(book, row - 1);
    QString next;
    try {
        next = lastTask.isEmpty() ? QString() : GetNextLeafTask(m_estimate, lastTask);
    } catch (const db::Error &) {
        next.clear();
    }
    if (next.isEmpty()) {
        m_grid->setEnabled(enabled);
        m_estimate.GiveFocusTOActiveControl();
        return;
    }
    // The grid starts with the first task whose rows still fill a screen above the cursor.
    QString start = lastTask;
    if (lastTask == firstTask) {
        start = next;
    } else {
        int sum = 0;
        for (int r = last; r >= 1; --r) {
            if (!rowShown(book, r))
                continue;
            sum += int(book.rowHeight(kMinuteSheet, r));
            const QString code = codeOfRow(book, r);
            if (sum > height && !code.isEmpty() && code != firstTask) {
                start = code;
                break;
            }
        }
    }
    {
        const FlagGuard recall(m_estimate.window().RunningRecall);
        m_grid->setRepaintEnabled(false);
        m_estimate.document().TaskCurrentlyOpen = start;
        bindGrid();
        int found = rowOfMinuteLine(book, next, 1);
        if (found == 0) {
            m_estimate.document().TaskCurrentlyOpen = next;
            bindGrid();
            found = rowOfMinuteLine(book, next, 1);
        }
        if (found > 0) {
            int above = 0;
            for (int r = found - 1; r >= 1 && above == 0; --r)
                if (!codeOfRow(book, r).isEmpty())
                    above = r;
            const int newRow = above > 0 ? above + 2 : 1;
            m_grid->setActiveCell(newRow, column);
            int top = 1;
            int sum = 0;
            for (int r = newRow - 1; r >= 1; --r) {
                if (!rowShown(book, r))
                    continue;
                sum += int(book.rowHeight(kMinuteSheet, r));
                if (sum >= distance) {
                    top = r;
                    break;
                }
            }
            m_grid->setTopLeft(top, m_grid->leftColumn());
        }
        m_grid->setRepaintEnabled(true);
    }
    m_grid->setEnabled(enabled);
    if (enabled)
        m_grid->setFocus();
    followCursor();
}

void MinuteView::continueUpward()
{
    sheet::Workbook &book = m_estimate.workbook(kMinuteWorkbook);
    const int last = std::max(1, book.maxRow(kMinuteSheet) - 1);
    QString current = codeAtOrBelow(book, m_grid->activeRow(), last);
    if (current.isEmpty())
        return;
    const bool enabled = m_grid->isEnabled();
    m_grid->setEnabled(false);
    const int column = m_grid->activeColumn();
    const int height = m_grid->height() * sheet::kTwipsPerPixel;
    QStringList gathered;
    QString targetTask;
    int targetLine = 0;
    int estimated = 0;
    try {
        db::Database &database = m_estimate.WPRObject();
        while (gathered.size() < kMaxGatheredTasks) {
            const QString previous = GetPreviousLeafTask(m_estimate, current);
            if (previous.isEmpty())
                break;
            db::Recordset lines = database.openRecordset(
                QStringLiteral("SELECT MAX(LineNumber) FROM Minute WHERE TaskIndex = ? AND LineNumber < ?"),
                {previous, kLastLine}, db::RecordsetType::Snapshot);
            if (lines.eof() || lines.value(0).isNull())
                break;
            const int lastLine = lines.value(0).toInt();
            if (targetTask.isEmpty()) {
                targetTask = previous;
                targetLine = lastLine;
            }
            current = previous;
            gathered << current;
            db::Recordset head = database.openRecordset(
                QStringLiteral("SELECT PriceOff FROM Minute WHERE TaskIndex = ? AND LineNumber = 0"), {current},
                db::RecordsetType::Snapshot);
            const double shown = head.eof() ? 0 : head.value(0).toDouble();
            estimated += shown != 0 ? int(shown) : (lastLine + 3) * 255;
            if (estimated > height)
                break;
        }
    } catch (const db::Error &) {
        // What could not be read ends the gathering.
    }
    if (!targetTask.isEmpty()) {
        const FlagGuard recall(m_estimate.window().RunningRecall);
        m_grid->setRepaintEnabled(false);
        for (auto it = gathered.crbegin(); it != gathered.crend(); ++it) {
            m_estimate.document().TaskCurrentlyOpen = *it;
            bindGrid();
            const int r = rowOfMinuteLine(book, targetTask, targetLine);
            if (r == 0)
                continue;
            const int newLast = std::max(1, book.maxRow(kMinuteSheet) - 1);
            int below = 0;
            for (int q = r + 1; q <= newLast; ++q)
                if (rowShown(book, q))
                    below += int(book.rowHeight(kMinuteSheet, q));
            int top = r + 1;
            if (below < height) {
                int sum = 0;
                for (int q = newLast; q >= 1; --q) {
                    if (!rowShown(book, q))
                        continue;
                    sum += int(book.rowHeight(kMinuteSheet, q));
                    if (sum >= height) {
                        top = q >= 2 ? q - 1 : 1;
                        break;
                    }
                }
                if (sum < height)
                    top = 1;
            }
            m_grid->setActiveCell(std::min(r + 1, newLast), column);
            m_grid->setTopLeft(std::max(1, top), m_grid->leftColumn());
            break;
        }
        m_grid->setRepaintEnabled(true);
    }
    m_grid->setEnabled(enabled);
    if (enabled)
        m_grid->setFocus();
    followCursor();
}

} // namespace kz
