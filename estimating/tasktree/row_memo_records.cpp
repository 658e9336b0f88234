#include "row_memo_records.h"

#include "estimating/estimate/interface_state.h"
#include "estimating/estimate/quotation_layout.h"
#include "common/estimatefile/row_memo.h"
#include "common/estimatefile/row_memo_look.h"
#include "estimating/estimate/estimate_context.h"
#include "common/estimatefile/task_codes.h"
#include "common/message_table.h"
#include "common/user_prompts.h"
#include "platform/db/database.h"
#include "platform/db/text_compare.h"
#include "platform/sheet/workbook.h"

#include <QHash>

#include <algorithm>
#include <optional>

namespace kz {

namespace {

constexpr int kDescriptionGathered = 240;
constexpr int kDescriptionLength = 110;
constexpr int kShortestDescription = 40;
constexpr int kMinuteDescriptionWidth = 46;

// The look of a bill row's text as its row memo keeps it.
BillRowLook lookOfCell(const sheet::Workbook &book, int row)
{
    return rowLookOfCell(book.text(kBillSheet, row, BillColumn::Text), book.format(kBillSheet, row, BillColumn::Text),
                         book.defaultFont());
}

bool hasCode(const sheet::Workbook &book, int row)
{
    return !book.text(kBillSheet, row, BillColumn::Code).isEmpty();
}

// The code of the task whose bill rows hold `row`, through its tree row.
QString taskCodeOfBillRow(const sheet::Workbook &book, int row)
{
    for (int r = row; r > 2; --r) {
        const double treeRow = book.number(kBillSheet, r, BillColumn::TreeRow);
        if (treeRow != 0)
            return book.text(kTreeSheet, int(treeRow), TreeColumn::Code).trimmed();
    }
    return {};
}

// The minute line 0's description: the label and the start of the description.
QString minuteLineDescription(const QString &label, const db::Value &thirdLines)
{
    QString text = label.trimmed();
    if (!thirdLines.isNull()) {
        const int room = std::max(0, kMinuteDescriptionWidth - int(text.size()));
        QString start = thirdLines.toString().simplified();
        if (start.size() > room) {
            const qsizetype blank = start.left(room + 1).lastIndexOf(QLatin1Char(' '));
            start = start.left(blank > 0 ? blank : room);
        }
        text += QStringLiteral(" - ") + start;
    }
    return text.replace(QLatin1Char('"'), QLatin1Char('\''));
}

} // namespace

RowMemo rowMemoOfBillRows(const sheet::Workbook &book, int first, int last)
{
    RowMemo memo;
    memo.rows.clear();
    for (int row = first; row <= last; ++row)
        memo.rows.push_back(lookOfCell(book, row));
    for (int row = first + 1; row <= last; ++row)
        memo.firstColumnTexts << book.text(kBillSheet, row, BillColumn::Label);
    return memo;
}

namespace {

// A description as the task record holds it.
QString storedDescription(QString text)
{
    text.replace(QLatin1Char('\t'), QLatin1Char(' ')).replace(QLatin1Char('\b'), QLatin1Char(' '));
    return text.left(kDescriptionLength);
}

// What a task's record holds of its bill rows: its row memo (as stored) and
// the description gathered from its rows; nothing, after message 3312, when
// the row `row` belongs to no task's rows.
struct RecordedRows
{
    QString pieces;
    QString description;
};

std::optional<RecordedRows> recordedRows(const sheet::Workbook &book, int row)
{
    int first = 0;
    for (int r = row; r >= kFirstTaskRow; --r) {
        if (hasCode(book, r)) {
            first = r;
            break;
        }
    }
    int last = 0;
    for (int r = row + 1; r <= book.maxRow(kBillSheet); ++r) {
        if (hasCode(book, r)) {
            last = r - 2;
            break;
        }
    }
    if (first == 0 || last == 0) {
        MessageRequest request;
        request.text = msg(3312);
        request.icon = MessageIcon::Critical;
        prompts().message(request);
        return std::nullopt;
    }
    last = std::max(last, first);
    const RowMemo memo = rowMemoOfBillRows(book, first, last);
    RecordedRows recorded;
    for (const BillRowLook &look : memo.rows) {
        if (recorded.description.size() < kDescriptionGathered)
            recorded.description += look.text.trimmed() + QStringLiteral("\r\n");
    }
    recorded.pieces = rowMemoField(formatRowMemo(memo));
    return recorded;
}

} // namespace

void X_RecInWPRMemo(EstimateContext &estimate, int &MyRowIn, QString &MyBookMark, int MemoCheckRow)
{
    sheet::Workbook &book = estimate.quotation();
    {
        const FlagGuard recall(estimate.window().RunningRecall);
        if (MyBookMark == kFindTaskFromRow)
            MyBookMark = taskCodeOfBillRow(book, MemoCheckRow);
        const std::optional<RecordedRows> recorded = recordedRows(book, MyRowIn);
        if (!recorded)
            return;
        const QString &description = recorded->description;
        db::Recordset &tasks = estimate.WPRCloneRecordset();
        const QString master = QStringLiteral("MasterIndex");
        const QString index = tasks.index();
        const QString bookmark = tasks.eof() || tasks.bof() ? QString() : tasks.bookmark();
        if (index != master)
            tasks.setIndex(master);
        if (tasks.seek(db::SeekComparison::GreaterOrEqual, {MyBookMark, 0})
            && tasks.value(u"WPRIndex").toString() == MyBookMark) {
            // Only what changed is written: a new look leaves the texts as
            // they were, and the description and minute line 0 with them.
            const QString &pieces = recorded->pieces;
            const bool memoChanged = tasks.value(u"WPRDataMemo").toString() != pieces;
            if (storedDescription(description) != tasks.value(u"WPRThirdLines").toString()) {
                QString text = description;
                WriteThirdLinesOfTask(estimate, text, memoChanged ? &pieces : nullptr);
            } else if (memoChanged) {
                tasks.edit();
                tasks.setValue(u"WPRDataMemo", pieces);
                tasks.update();
            }
        }
        if (!index.isEmpty() && index != master)
            tasks.setIndex(index);
        if (!bookmark.isEmpty())
            tasks.setBookmark(bookmark);
    }
    estimate.GiveFocusTOActiveControl();
}

namespace {

// What the recording of bill rows reads of a task's record.
struct TaskTexts
{
    QString code;
    int position = 0;
    QString memo, thirdLines;
    // The record's row number; none where its position is Null (no key
    // finds that record).
    std::optional<qint64> row;
    std::optional<QString> label; // read where a description is written
    bool written = false;
};

TaskTexts taskTextsOf(const db::RowValues &values)
{
    const db::Value position = values.value(1);
    TaskTexts task{values.value(0).toString(), position.toInt(), values.value(2).toString(),
                   values.value(3).toString()};
    if (!position.isNull()) {
        if (const db::Value row = values.value(4); !row.isNull())
            task.row = row.toLongLong();
    }
    if (values.count() > 5)
        task.label = values.value(5).toString();
    return task;
}

const QString kFirstRecordOfCode = QStringLiteral(
    "SELECT WPRIndex, WPRPosOnScreen, WPRDataMemo, WPRThirdLines, rowid, WPRLabel FROM WordProc "
    "WHERE WPRIndex >= ? ORDER BY WPRIndex, WPRPosOnScreen LIMIT 1");
const QString kEveryRecordInCodeOrder = QStringLiteral(
    "SELECT WPRIndex, WPRPosOnScreen, WPRDataMemo, WPRThirdLines, rowid FROM WordProc "
    "ORDER BY WPRIndex, WPRPosOnScreen");
const QString kEveryLabelInCodeOrder = QStringLiteral(
    "SELECT WPRIndex, WPRPosOnScreen, WPRLabel FROM WordProc ORDER BY WPRIndex, WPRPosOnScreen");
const QString kLabelOfKey = QStringLiteral(
    "SELECT WPRLabel FROM WordProc WHERE WPRIndex = ? AND WPRPosOnScreen = ?");
constexpr std::size_t kTasksReadTogether = 64;
const QString kTaskTable = QStringLiteral("WordProc");
const QString kMemoField = QStringLiteral("WPRDataMemo");
const QStringList kTaskKey = {QStringLiteral("WPRIndex"), QStringLiteral("WPRPosOnScreen")};
const QStringList kRowNumber = {QStringLiteral("rowid")};
const QString kWriteDescriptionByKey = QStringLiteral(
    "UPDATE WordProc SET WPRThirdLines = ? WHERE WPRIndex = ? AND WPRPosOnScreen = ?");
const QString kWriteMemoAndDescriptionByKey = QStringLiteral(
    "UPDATE WordProc SET WPRDataMemo = ?, WPRThirdLines = ? WHERE WPRIndex = ? AND WPRPosOnScreen = ?");
const QString kWriteDescriptionByRow = QStringLiteral("UPDATE WordProc SET WPRThirdLines = ? WHERE rowid = ?");
const QString kWriteMemoAndDescriptionByRow =
    QStringLiteral("UPDATE WordProc SET WPRDataMemo = ?, WPRThirdLines = ? WHERE rowid = ?");
const QString kWriteMinuteLineZero = QStringLiteral(
    "UPDATE Minute SET Description = ? WHERE TaskIndex = ? AND LineNumber = 0");

// The fields a task's recording writes, when its records may be written by
// their keys rather than through the current record: one record at most
// holds a key (a unique index over the code and position), and the writes
// go into the caller's transaction as the current record's would.
struct KeyWrites
{
    db::FieldDef memo, thirdLines;
};

// Whether one record at most holds a key: a unique index over the code and
// position, which compares them as the key's condition does.
bool keyIsUnique(const db::TableDef &table)
{
    return std::any_of(table.indexes.cbegin(), table.indexes.cend(),
                       [](const db::IndexDef &index) { return index.unique && index.fields == kTaskKey; });
}

std::optional<KeyWrites> keyWritesOf(db::Database &database, const db::Recordset &tasks)
{
    if (database.transactionLevel() == 0 || tasks.editMode() != db::EditMode::None)
        return std::nullopt;
    const db::TableDef table = database.tableDef(kTaskTable);
    if (!keyIsUnique(table))
        return std::nullopt;
    const int memo = table.fieldIndex(kMemoField);
    const int thirdLines = table.fieldIndex(u"WPRThirdLines");
    if (memo < 0 || thirdLines < 0)
        return std::nullopt;
    return KeyWrites{table.fields[memo], table.fields[thirdLines]};
}

// Whether `field` takes `text` as a recordset's edit takes it: a text no
// longer than the field's size, an empty one where the field allows it.
bool takes(const db::FieldDef &field, const QString &text)
{
    return (field.type == db::FieldType::Text || field.type == db::FieldType::Memo) && field.refusalOfText(text) == 0;
}

// WriteThirdLinesOfTask for the record of `task`, written by its key (or by
// its row number, the record read holding the key): the description cut as
// that cuts it (and the memo with it), then minute line 0. False, having
// written nothing, when no record holds the key.
bool writeThirdLinesByKey(db::Database &database, const KeyWrites &fields, const TaskTexts &task,
                          const QString &text, const QString *memo)
{
    QString stored = storedDescription(text);
    const db::Params key = {task.code, task.position};
    // The record read holds the key, the only one (the key is unique): written by its row number, without a
    // search through the key's index.
    const bool byRow = task.row.has_value();
    const db::Params where = byRow ? db::Params{*task.row} : key;
    while (true) {
        std::optional<int> written;
        if (takes(fields.thirdLines, stored)) {
            try {
                written = memo ? database.execute(byRow ? kWriteMemoAndDescriptionByRow : kWriteMemoAndDescriptionByKey,
                                                  db::Params{*memo, stored} + where)
                               : database.execute(byRow ? kWriteDescriptionByRow : kWriteDescriptionByKey,
                                                  db::Params{stored} + where);
            } catch (const db::Error &) {
                // Refused as the edit would be: a shorter description is tried.
            }
        }
        if (written) {
            if (*written == 0)
                return false;
            break;
        }
        if (stored.size() <= kShortestDescription) {
            // The description is not taken: the memo is, alone.
            if (memo)
                database.updateField(kTaskTable, kMemoField, *memo, byRow ? kRowNumber : kTaskKey, where);
            return true;
        }
        stored.chop(10);
    }
    QString label;
    if (task.label) {
        label = *task.label;
    } else {
        database.readRows(kLabelOfKey, key, [&label](const db::RowValues &values) { label = values.value(0).toString(); });
    }
    try {
        database.execute(kWriteMinuteLineZero, {minuteLineDescription(label, stored), task.code});
    } catch (const db::Error &) {
        // The minute line follows at the next rebuild.
    }
    return true;
}

} // namespace

void RecordTasksOfBillRows(EstimateContext &estimate, const std::vector<int> &rows)
{
    sheet::Workbook &book = estimate.quotation();
    db::Database &database = estimate.WPRObject();
    {
        const FlagGuard recall(estimate.window().RunningRecall);
        // A description that changed is written through the current record,
        // as one task's recording writes it (cut to what the field takes, and
        // minute line 0 after it): that record is put back after.
        db::Recordset &tasks = estimate.WPRCloneRecordset();
        const QString master = QStringLiteral("MasterIndex");
        const QString index = tasks.index();
        const QString bookmark = tasks.eof() || tasks.bof() ? QString() : tasks.bookmark();
        bool moved = false;
        // How descriptions are written by their keys, once known (none: through the current record).
        std::optional<std::optional<KeyWrites>> keyWrites;
        bool labelsRead = false;
        std::optional<bool> uniqueKey; // learnt at the first memo written alone
        db::Params lastSought;
        // Many tasks at once: every task's texts read in one walk of the
        // table, in the order of the query that finds one.
        std::vector<TaskTexts> all;
        if (rows.size() >= kTasksReadTogether)
            database.readRows(kEveryRecordInCodeOrder, {}, [&all](const db::RowValues &values) {
                if (!values.value(0).isNull())
                    all.push_back(taskTextsOf(values));
            });
        // Found in it as the query finds one, or each read on its own. Each
        // code's first record in the collation's order is known by the code
        // itself (the first of the records its lower bound would reach).
        QHash<QString, std::size_t> firstOfCode;
        firstOfCode.reserve(qsizetype(all.size()));
        for (std::size_t i = 0, groupStart = 0; i < all.size(); ++i) {
            if (i > 0) {
                if (db::compareText(all[i].code, all[i - 1].code) < 0) {
                    all.clear();
                    firstOfCode.clear();
                    break;
                }
                if (db::compareText(all[i - 1].code, all[i].code) < 0)
                    groupStart = i;
            }
            firstOfCode.insert(all[i].code, groupStart); // the same start for every record of the code
        }
        for (int row : rows) {
            if (row <= 0)
                continue;
            const QString code = taskCodeOfBillRow(book, row);
            const std::optional<RecordedRows> recorded = recordedRows(book, row);
            if (!recorded)
                continue;
            // The task's record as the index finds it first: its position
            // tells it from another of the same code.
            TaskTexts *record = nullptr;
            TaskTexts single;
            auto first = all.end();
            if (const auto known = firstOfCode.constFind(code); known != firstOfCode.cend())
                first = all.begin() + std::ptrdiff_t(known.value());
            else if (!all.empty())
                first = std::lower_bound(all.begin(), all.end(), code, [](const TaskTexts &task, const QString &key) {
                    return db::compareText(task.code, key) < 0;
                });
            if (first != all.end() && !first->written) {
                record = &*first;
            } else {
                database.readRows(kFirstRecordOfCode, {code}, [&single](const db::RowValues &values) {
                    single = taskTextsOf(values);
                });
                record = &single;
            }
            if (record->code != code)
                continue;
            // Read again from the table if met again once written.
            record->written = true;
            const int position = record->position;
            const QString &memo = record->memo;
            const QString &thirdLines = record->thirdLines;
            // A changed description is written with the memo, in one write of
            // the record.
            bool memoChanged = memo != recorded->pieces;
            const bool descriptionChanged = storedDescription(recorded->description) != thirdLines;
            if (descriptionChanged) {
                const QString *pieces = memoChanged ? &recorded->pieces : nullptr;
                if (!keyWrites)
                    keyWrites = keyWritesOf(database, tasks); // learnt at the first description written
                if (!moved && index != master)
                    tasks.setIndex(master);
                moved = true;
                if (*keyWrites && (!pieces || takes((*keyWrites)->memo, *pieces))) {
                    // Written by its key; the current record is moved to the
                    // last record sought once, after the pass.
                    lastSought = {code, position};
                    if (!record->label && record != &single && !labelsRead) {
                        // The labels of the records read together, once a description is written: the
                        // same query's order over a unique key, each checked by its key.
                        labelsRead = true;
                        std::size_t next = 0;
                        database.readRows(kEveryLabelInCodeOrder, {}, [&all, &next](const db::RowValues &values) {
                            if (values.value(0).isNull() || next >= all.size())
                                return;
                            TaskTexts &task = all[next++];
                            if (task.code == values.value(0).toString() && task.position == values.value(1).toInt())
                                task.label = values.value(2).toString();
                        });
                    }
                    if (writeThirdLinesByKey(database, **keyWrites, *record, recorded->description, pieces))
                        memoChanged = false;
                } else {
                    lastSought.clear();
                    if (tasks.seek(db::SeekComparison::Equal, {code, position})) {
                        QString text = recorded->description;
                        WriteThirdLinesOfTask(estimate, text, pieces);
                        memoChanged = false;
                    }
                }
            }
            if (memoChanged) {
                // The memo alone: the one record the key finds is the one
                // read, written by its row number without a search through
                // the key's index.
                if (!uniqueKey)
                    uniqueKey = keyIsUnique(database.tableDef(kTaskTable));
                if (!descriptionChanged && *uniqueKey && record->row)
                    database.updateField(kTaskTable, kMemoField, recorded->pieces, kRowNumber, {*record->row});
                else
                    database.updateField(kTaskTable, kMemoField, recorded->pieces, kTaskKey, {code, position});
            }
        }
        if (moved) {
            // Where the writes through the current record would have left it.
            if (!lastSought.isEmpty())
                tasks.seek(db::SeekComparison::Equal, lastSought);
            if (!index.isEmpty() && index != master)
                tasks.setIndex(index);
            if (!bookmark.isEmpty())
                tasks.setBookmark(bookmark);
        }
    }
    estimate.GiveFocusTOActiveControl();
}

void WriteDataMemo(db::Recordset &target, const QString &memo)
{
    const QString pieces = rowMemoField(memo);
    try {
        target.setValue(u"WPRDataMemo", target.value(u"WPRDataMemo").toString() + pieces);
    } catch (const db::Error &) {
        // A record that is not being edited keeps its memo.
    }
}

QString ReadAndCompactDataMemo(EstimateContext &estimate)
{
    db::Recordset &tasks = estimate.WPRCloneRecordset();
    try {
        const QString field = tasks.value(u"WPRDataMemo").toString();
        if (field.isEmpty())
            return {};
        bool stopped = false;
        const QString text = joinRowMemoPieces(field, &stopped);
        if (!stopped || field.size() <= kRowMemoCompactionLength)
            return text;
        tasks.edit();
        // Compacted from the memo as the edit reads it.
        bool cut = false;
        const QString current = joinRowMemoPieces(tasks.value(u"WPRDataMemo").toString(), &cut).trimmed();
        tasks.setValue(u"WPRDataMemo", rowMemoField(current));
        tasks.update();
        estimate.SetNeedToSave();
        return current;
    } catch (const db::Error &) {
        return {};
    }
}

void WriteThirdLinesOfTask(EstimateContext &estimate, QString &text, const QString *memo)
{
    text = storedDescription(text);
    db::Recordset &tasks = estimate.WPRCloneRecordset();
    QString stored = text;
    while (true) {
        try {
            tasks.edit();
            if (memo)
                tasks.setValue(u"WPRDataMemo", *memo);
            tasks.setValue(u"WPRThirdLines", stored);
            tasks.update();
            break;
        } catch (const db::Error &) {
            tasks.cancelUpdate();
            if (stored.size() <= kShortestDescription) {
                // The description is not taken: the memo is, alone.
                if (memo) {
                    tasks.edit();
                    tasks.setValue(u"WPRDataMemo", *memo);
                    tasks.update();
                }
                return;
            }
            stored.chop(10);
        }
    }
    try {
        estimate.WPRObject().execute(
            QStringLiteral("UPDATE Minute SET Description = ? WHERE TaskIndex = ? AND LineNumber = 0"),
            {minuteLineDescription(tasks.value(u"WPRLabel").toString(), tasks.value(u"WPRThirdLines")),
             tasks.value(u"WPRIndex").toString()});
    } catch (const db::Error &) {
        // The minute line follows at the next rebuild.
    }
}

} // namespace kz
