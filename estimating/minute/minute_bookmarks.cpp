/*
 * Keeps the bookmarks of minute lines in step across three places: the slot texts in the
 * estimate's options, the stamp in the marked line's FreeUSERNumField60, and the combo in the
 * command bar. Adding one writes a fresh stamp to the line and then to a slot; reaching one reads
 * the stamp from the slot and looks up the line that carries it. The commands that add or remove
 * bookmarks finish through FillTheBookmarkBox, which closes gaps between slots, because a list
 * index is later taken as a slot number.
 */
#include "minute_bookmarks.h"

#include "minute_cursor.h"
#include "minute_edit_menu.h"
#include "minute_grid.h"

#include "common/message_table.h"
#include "common/number_text.h"
#include "common/text_helpers.h"
#include "common/user_prompts.h"
#include "estimating/commandbar/main_bar.h"
#include "estimating/estimate/bookmark_slots.h"
#include "estimating/estimate/estimate_context.h"
#include "estimating/estimate/estimate_document_state.h"
#include "estimating/estimate/interface_state.h"
#include "platform/db/database.h"
#include "platform/db/error.h"
#include "platform/sheet/workbook.h"

#include <QTime>

namespace kz {

namespace {

constexpr char kBookmarkTool[] = "ID_Bookmark";
// 37 characters and three dots make 40, so a shortened description is as long as the longest one
// left whole.
constexpr int kLongestDescription = 40, kShortenedDescription = 37;
constexpr int kMaxLineNumber = 9999;

// The number is padded to two digits: slot 3 is stored under "Bookmark03".
QString slotLabel(int slot)
{
    return QStringLiteral("Bookmark%1").arg(slot, 2, 10, QLatin1Char('0'));
}

bool isSlot(int slot)
{
    return slot >= 0 && slot < kBookmarkSlots;
}

double stampValue(const QString &slotText)
{
    return bookmarkStamp(slotText);
}

// Whether a bookmark or a minute line already carries `stamp`. The stamps
// of removed bookmarks stay in their lines, so a line counts as well.
bool stampInUse(EstimateContext &estimate, double stamp)
{
    for (int slot = 0; slot < kBookmarkSlots; ++slot) {
        // The comparison is exact, so the caller must pass the value parsed back from the stamp's
        // text, not the float it started from.
        if (stampValue(ReadSignetsDeCetteForme(estimate, slot)) == stamp)
            return true;
    }
    db::Recordset line = estimate.WPRObject().openRecordset(
        QStringLiteral("SELECT LineNumber FROM Minute WHERE FreeUSERNumField60 = ?"), {stamp},
        db::RecordsetType::Snapshot);
    return !line.eof();
}

// The time of day in seconds, at single precision: the stamp of a new
// bookmark. The same stamp on two lines would lead a bookmark to either of
// them (two bookmarks made within one step of that precision, or at the
// same time on another day), so a stamp in use is moved on.
QString newStamp(EstimateContext &estimate)
{
    float seconds = float(QTime::currentTime().msecsSinceStartOfDay()) / 1000.0f;
    for (;;) {
        // The candidate is tested as it will be stored, rounded to six decimals: 10:00:00 gives
        // "36000.000000" and, if that is taken, the next try is "36000.011719".
        const QString text = QString::number(double(seconds), 'f', 6);
        if (!stampInUse(estimate, text.toDouble()))
            return DotToDecimalSeparator(text);
        // A float near the end of the day moves in steps of 1/128 second. Adding 0.01 still
        // reaches another value there, so the loop cannot stay on the same stamp.
        seconds += 0.01f;
    }
}

QString shortenedDescription(QString text)
{
    text = text.trimmed();
    return text.size() > kLongestDescription ? text.left(kShortenedDescription) + QStringLiteral("...") : text;
}

QString descriptionOfLine(EstimateContext &estimate, int row, const MinuteLineKey &key)
{
    // The column is -1 when the layout does not show the description; the text then comes from the
    // database instead of the cell.
    const int column = GetTheColFromField(minuteGridState(estimate), MinuteField::Description);
    if (column > 0)
        return estimate.workbook(kMinuteWorkbook).text(kMinuteSheet, row, column);
    db::Recordset line = estimate.WPRObject().openRecordset(
        QStringLiteral("SELECT Description FROM Minute WHERE TaskIndex = ? AND LineNumber = ?"), {key.task, key.line},
        db::RecordsetType::Snapshot);
    return line.eof() ? QString() : line.value(u"Description").toString();
}

QString labelOfTask(EstimateContext &estimate, const QString &code)
{
    db::Recordset task = estimate.WPRObject().openRecordset(
        QStringLiteral("SELECT WPRLabel FROM WordProc WHERE WPRIndex = ?"), {code}, db::RecordsetType::Snapshot);
    return task.eof() ? QString() : task.value(u"WPRLabel").toString().trimmed();
}

// The line's former bookmark goes: every slot holding its stamp is emptied.
void forgetFormerBookmark(EstimateContext &estimate, const MinuteLineKey &key)
{
    db::Recordset line = estimate.WPRObject().openRecordset(
        QStringLiteral("SELECT FreeUSERNumField60 FROM Minute WHERE TaskIndex = ? AND LineNumber = ?"),
        {key.task, key.line}, db::RecordsetType::Snapshot);
    // A line that no longer exists counts as unmarked, like a line whose field holds 0.
    const double former = line.eof() ? 0 : line.value(u"FreeUSERNumField60").toDouble();
    if (former <= 0)
        return;
    for (int slot = 0; slot < kBookmarkSlots; ++slot) {
        const double stamp = stampValue(ReadSignetsDeCetteForme(estimate, slot));
        if (stamp > 0 && stamp == former)
            WriteSignetsDeCetteForme(estimate, slot, QString());
    }
}

// Returns -1 when all slots are taken.
int firstFreeSlot(EstimateContext &estimate)
{
    for (int slot = 0; slot < kBookmarkSlots; ++slot) {
        if (ReadSignetsDeCetteForme(estimate, slot).isEmpty())
            return slot;
    }
    return -1;
}

// The line that carries the stamp of `slot`; an empty task when none does.
MinuteLineKey lineOfSlot(EstimateContext &estimate, int slot)
{
    const QString text = ReadSignetsDeCetteForme(estimate, slot);
    const double stamp = stampValue(text);
    // Without a separator and a positive stamp there is nothing to look up; searching for 0 could
    // hit a line that was never marked.
    if (!text.contains(QLatin1Char('|')) || stamp <= 0)
        return {};
    try {
        db::Recordset line = estimate.WPRObject().openRecordset(
            QStringLiteral("SELECT TaskIndex, LineNumber FROM Minute WHERE FreeUSERNumField60 = ?"), {stamp},
            db::RecordsetType::Snapshot);
        if (line.eof())
            return {};
        return {line.value(u"TaskIndex").toString(), line.value(u"LineNumber").toInt()};
    } catch (const db::Error &) {
        // A lookup that fails counts as a line not found.
        return {};
    }
}

} // namespace

QString ReadSignetsDeCetteForme(EstimateContext &estimate, int Index)
{
    return isSlot(Index) ? estimate.document().options.text(slotLabel(Index)) : QString();
}

// An index outside the slots is ignored, which lets reachBookmark pass on whatever slot it was
// given.
void WriteSignetsDeCetteForme(EstimateContext &estimate, int Index, const QString &WriteTo)
{
    if (isSlot(Index))
        estimate.document().options.texts.insert(slotLabel(Index), WriteTo);
}

QStringList bookmarkTexts(EstimateContext &estimate)
{
    QStringList texts;
    for (int slot = 0; slot < kBookmarkSlots; ++slot) {
        const QString text = ReadSignetsDeCetteForme(estimate, slot);
        if (!text.isEmpty())
            texts << bookmarkDisplayText(text);
    }
    return texts;
}

// Collects the used slots first and then rewrites all of them, so nothing is overwritten before it
// is read. Slots holding A, nothing, C become A, C, nothing: `value` gives an empty text past the
// end of the list, which clears the tail.
void FillTheBookmarkBox(EstimateContext &estimate)
{
    QStringList packed;
    for (int slot = 0; slot < kBookmarkSlots; ++slot) {
        const QString text = ReadSignetsDeCetteForme(estimate, slot);
        if (!text.isEmpty())
            packed << text;
    }
    for (int slot = 0; slot < kBookmarkSlots; ++slot)
        WriteSignetsDeCetteForme(estimate, slot, packed.value(slot));
    MainBarChanges tools;
    const QStringList texts = bookmarkTexts(estimate);
    tools.setList(kBookmarkTool, texts);
    tools.setEnabled(kBookmarkTool, !texts.isEmpty());
}

void AddBookmark(EstimateContext &estimate, MinuteEditGrid &grid)
{
    // The edit ends first, so the row and the description below are read from the grid after it.
    grid.endCellEdit();
    const int row = grid.activeRow();
    const MinuteLineKey key = lineKeyOfRow(estimate.workbook(kMinuteWorkbook), row);
    if (OnLineZero(key))
        return;
    // Tested before anything changes, so a refusal leaves the line's former bookmark intact. With
    // every slot taken, a line that is already marked is refused as well.
    if (firstFreeSlot(estimate) < 0) {
        showMessage(msg(6842), MessageIcon::Exclamation);
        return;
    }
    // Read before openTaskOfCursor, since `row` was taken from the grid as it stood until then.
    const QString description = shortenedDescription(descriptionOfLine(estimate, row, key));
    grid.openTaskOfCursor();
    const QString display = description + QStringLiteral(" [") + labelOfTask(estimate, key.task) + QLatin1Char(']');
    // Must run before the UPDATE below, which overwrites the old stamp that this call reads from
    // the line.
    forgetFormerBookmark(estimate, key);
    const QString stamp = newStamp(estimate);
    // The number is parsed from the very text that goes into the slot, so the equality search in
    // lineOfSlot finds the line again.
    estimate.WPRObject().execute(
        QStringLiteral("UPDATE Minute SET FreeUSERNumField60 = ? WHERE TaskIndex = ? AND LineNumber = ?"),
        {stampValue(stamp), key.task, key.line});
    // The former bookmark's slot may have been emptied: the new one takes the first free slot.
    const int slot = firstFreeSlot(estimate);
    // `slot` cannot be -1 here: a free one was found above, and forgetting a bookmark only empties
    // slots. The stored text looks like "36000.000000|Walls [Ground floor]".
    WriteSignetsDeCetteForme(estimate, slot, stamp + QLatin1Char('|') + display);
    estimate.SetNeedToSave();
    FillTheBookmarkBox(estimate);
    // The slots were packed before: the new bookmark's slot is its entry in the list.
    if (slot > 0)
        MainBarChanges().setListIndex(kBookmarkTool, slot);
    estimate.GiveFocusTOActiveControl();
}

void reachBookmark(EstimateContext &estimate, MinuteEditGrid &grid, int slot)
{
    const MinuteLineKey key = isSlot(slot) ? lineOfSlot(estimate, slot) : MinuteLineKey{};
    if (key.task.size() == 16 && key.line >= 1 && key.line <= kMaxLineNumber) {
        // Stays in force to the end of this branch, covering both the move to the line and the
        // opening of its task.
        const WindowsDisabledGuard disabled;
        grid.showLine(key.task, key.line, 0);
        grid.openTaskOfCursor();
    } else {
        showMessage(msg(4281), MessageIcon::Information, msg(6021));
        WriteSignetsDeCetteForme(estimate, slot, QString());
        FillTheBookmarkBox(estimate);
    }
    estimate.GiveFocusTOActiveControl();
}

// Packing moves the later bookmarks down: after slot 2 is removed, the bookmark of slot 3 is in
// slot 2. Slot numbers taken before the call are then out of date.
void removeBookmark(EstimateContext &estimate, int slot)
{
    WriteSignetsDeCetteForme(estimate, slot, QString());
    FillTheBookmarkBox(estimate);
}

void removeAllBookmarks(EstimateContext &estimate)
{
    for (int slot = 0; slot < kBookmarkSlots; ++slot)
        WriteSignetsDeCetteForme(estimate, slot, QString());
    // With no text left, this empties the combo and disables it.
    FillTheBookmarkBox(estimate);
}

} // namespace kz
