// The run over one task or over every task of the estimate.

#include "recalc_run_p.h"
#include "task_path_text.h"

#include "common/message_table.h"
#include "common/user_prompts.h"
#include "platform/sys/durable_files.h"

#include <algorithm>
#include <QFile>
#include <QSaveFile>

namespace kz {

namespace {

const QString kAllTasks = QStringLiteral("CALCALLTASKS");
// Below this many tasks whose rows a run reads, each task's are read alone.
constexpr size_t kFewestTasksReadAhead = 64;

DiscountAnswer askAboutDiscount(UserPrompts &prompts, const MinuteLine &line)
{
    const MessageAnswer answer =
        prompts.message({msg(7694) + QStringLiteral("\n\n") + msg(7695),
                         msg(2528) + QLatin1Char(' ') + QString::number(line.LineNumber), MessageIcon::Critical,
                         MessageButtons::YesNoCancel, 3});
    switch (answer) {
    case MessageAnswer::Yes: return DiscountAnswer::Yes;
    case MessageAnswer::No: return DiscountAnswer::No;
    default: return DiscountAnswer::Cancel;
    }
}

// One task of the walk, as the quotation sheet orders them.
struct WalkedTask
{
    QString code;
    int position = 0;
    bool unitIsNull = false, quantityIsNull = false;
    bool dataIsWrong = false;
    double costFromMinute = 0;
    bool followsAnother = false;
    // The record's fields a pass writes, as stored (its line 0's are read
    // for its pass alone: StoredTotals).
    struct
    {
        db::Value dataIsWrong, costFromMinute, pvFromMinute, totalPVFromMinute;
    } stored;
    quint8 waited = 0; // the fields whose writes wait (walkFieldsOf), laid over the file's values
};

// The fields of a task record the walk reads, in walkFieldsOf's bits.
const std::array<QLatin1String, 7> kWalkFields{
    QLatin1String("WPRQuantity"),         QLatin1String("WPRBordText01"),   QLatin1String("WPRBordText02"),
    QLatin1String("WPRDataIsWrong"),      QLatin1String("WPRPRDataFromMinute"), QLatin1String("WPRPVFromMinute"),
    QLatin1String("WPRTotalPVFromMinute")};
enum WalkField { Quantity, Link01, Link02, DataIsWrong, CostFromMinute, PVFromMinute, TotalPVFromMinute };
constexpr quint8 kLink01 = 1 << Link01, kLink02 = 1 << Link02;

// The place of `field` in kWalkFields, or -1. Asked for every field held
// for every task: the lengths, most of them apart, are compared first.
int walkFieldOf(const QString &field)
{
    for (size_t f = 0; f < kWalkFields.size(); ++f)
        if (field.size() == kWalkFields[f].size() && field == kWalkFields[f])
            return int(f);
    return -1;
}

// The fields of a task record the walk keeps, as a write that waits sets them
// (held for the roll-up, or the roll-up's own). `links`: the record's link
// fields (WPRBordText01 and 02) as read, replaced by those that wait. Gives
// the fields that wait, as walkFieldsOf does.
quint8 takeHeldFields(WalkedTask &task, std::array<db::Value, 2> &links, const TaskRecordFields &held)
{
    quint8 bits = 0;
    for (const auto &[field, value] : held) {
        const int f = walkFieldOf(field);
        if (f < 0)
            continue;
        bits |= quint8(1u << f);
        switch (WalkField(f)) {
        case Quantity:
            task.quantityIsNull = value.isNull();
            break;
        case Link01:
            links[0] = value;
            break;
        case Link02:
            links[1] = value;
            break;
        case DataIsWrong:
            task.stored.dataIsWrong = value;
            task.dataIsWrong = value.toBool();
            break;
        case CostFromMinute:
            task.stored.costFromMinute = value;
            task.costFromMinute = value.toDouble();
            break;
        case PVFromMinute:
            task.stored.pvFromMinute = value;
            break;
        case TotalPVFromMinute:
            task.stored.totalPVFromMinute = value;
            break;
        }
    }
    return bits;
}

std::vector<WalkedTask> tasksInScreenOrder(const RecalcRunInput &input)
{
    db::Database database = input.database;
    std::vector<WalkedTask> tasks;
    std::vector<std::array<db::Value, 2>> links; // per task, its WPRBordText01 and 02
    tasks.reserve(input.expectedTasks);
    links.reserve(input.expectedTasks);
    bool totalLineReached = false;
    // The task at `position` whose record holds `fields`, unless it is the
    // estimate's total line, which ends the walk.
    const auto take = [&](int position, const StoredTaskFields &fields) {
        totalLineReached = totalLineReached || fields.code.startsWith(QLatin1String("FF"), Qt::CaseInsensitive);
        if (totalLineReached)
            return;
        WalkedTask task;
        task.code = fields.code;
        task.position = position;
        task.unitIsNull = fields.unitIsNull;
        task.quantityIsNull = fields.quantityIsNull;
        task.stored.dataIsWrong = fields.dataIsWrong;
        task.stored.costFromMinute = fields.costFromMinute;
        task.dataIsWrong = task.stored.dataIsWrong.toBool();
        task.costFromMinute = task.stored.costFromMinute.toDouble();
        task.followsAnother = followsAnotherTask(fields.bordText01, fields.bordText02, task.code);
        task.stored.pvFromMinute = fields.pvFromMinute;
        task.stored.totalPVFromMinute = fields.totalPVFromMinute;
        tasks.push_back(std::move(task));
        links.push_back({fields.bordText01, fields.bordText02});
    };
    const auto read = [&] {
        database.readRows(
            QStringLiteral("SELECT WPRIndex, WPRPosOnScreen, WPRUnit, WPRQuantity, WPRDataIsWrong, WPRPRDataFromMinute, "
                           "WPRBordText01, WPRBordText02, WPRPVFromMinute, WPRTotalPVFromMinute "
                           "FROM WordProc ORDER BY WPRPosOnScreen, WPRIndex"),
            {}, [&](const db::RowValues &row) {
                if (totalLineReached)
                    return;
                take(row.value(1).toInt(), StoredTaskFields{row.value(0).toString(), row.value(2).isNull(),
                                                            row.value(3).isNull(), row.value(4), row.value(5),
                                                            row.value(8), row.value(9), row.value(6), row.value(7)});
            });
    };
    // The fields known without the records: only the order of the tasks
    // is read (from the screen order's index alone), the fields taken for
    // each record; a record whose fields are not known, and the walk reads
    // the records after all.
    const auto readOrder = [&] {
        bool known = true;
        database.readRows(QStringLiteral("SELECT rowid, WPRIndex, WPRPosOnScreen FROM WordProc "
                                         "ORDER BY WPRPosOnScreen, WPRIndex"),
                          {}, [&](const db::RowValues &row) {
                              if (!known || totalLineReached)
                                  return;
                              const int position = row.value(2).toInt();
                              StoredTaskFields fields;
                              if (input.storedTaskFields(row.value(0).toLongLong(), position, fields)) {
                                  take(position, fields);
                                  return;
                              }
                              // Past the tree, the total line still ends the walk.
                              totalLineReached = row.value(1).toString().startsWith(QLatin1String("FF"), Qt::CaseInsensitive);
                              known = totalLineReached;
                          });
        if (known)
            return;
        tasks.clear();
        links.clear();
        totalLineReached = false;
        read();
    };
    const bool fieldsKnown = input.storedTaskFields && input.storedTaskFieldsKnown && input.storedTaskFieldsKnown();
    const std::function<void()> walk = fieldsKnown ? std::function<void()>(readOrder) : std::function<void()>(read);
    if (input.readPastHeldWrites)
        input.readPastHeldWrites(walk);
    else
        walk();
    if (input.heldRecordFields)
        for (size_t k = 0; k < tasks.size(); ++k) {
            WalkedTask &task = tasks[k];
            if (const TaskRecordFields *held = input.heldRecordFields(task.code)) {
                task.waited = takeHeldFields(task, links[k], *held);
                task.followsAnother = followsAnotherTask(links[k][0], links[k][1], task.code);
            }
        }
    return tasks;
}

// The first line of the minute at or after (task, 0).
struct FirstLine
{
    bool found = false;        // any line at or after the key
    bool ofTask = false;       // it belongs to the task
    int lineNumber = -1;
    int supplyKind = 0;
};

// Also keeps what line 0 holds of the totals a pass writes there, when it is the task's.
FirstLine firstLineOf(db::Database &database, const QString &code, StoredTotals *stored = nullptr)
{
    FirstLine first;
    database.readRows(
        QStringLiteral("SELECT TaskIndex, LineNumber, SupplyKind, Unit, TotalSupply, TotalTime, TotalAmountForTime, "
                       "TotalCost, LineSellingPrice, FreeDouble2 FROM Minute WHERE TaskIndex >= ? "
                       "ORDER BY TaskIndex, LineNumber LIMIT 1"),
        {code}, [&](const db::RowValues &row) {
            first.found = true;
            first.ofTask = row.value(0).toString().compare(code, Qt::CaseInsensitive) == 0;
            first.lineNumber = row.value(1).toInt();
            const db::Value supplyKind = row.value(2);
            first.supplyKind = supplyKind.toInt();
            if (stored && first.ofTask && first.lineNumber == 0) {
                stored->lineZero = std::array<db::Value, 7>{row.value(3), row.value(4), row.value(5), row.value(6),
                                                            row.value(7), row.value(8), supplyKind};
                stored->lineZeroSheets = row.value(9);
            }
        });
    return first;
}

// A task past the last minute line gets its line 0 (its label and third
// lines) and an empty line 1; errors are ignored.
void insertFirstLines(RecalcRun &run, const WalkedTask &task)
{
    QString label, third;
    run.input.database.readRows(QStringLiteral("SELECT WPRLabel, WPRThirdLines FROM WordProc WHERE WPRIndex = ? "
                                               "AND WPRPosOnScreen = ?"),
                                {task.code, task.position}, [&](const db::RowValues &row) {
                                    label = row.value(0).toString().trimmed();
                                    third = row.value(1).toString();
                                });
    QString description = label + QStringLiteral(" - ") + CutTextToWidth(third, 46 - int(label.size()));
    description.replace(QLatin1Char('"'), QLatin1Char('\''));
    const QString insert = QStringLiteral(
        "INSERT INTO Minute (TaskIndex, LineNumber, Description, Unit, TimeUnit, Supplier, Reference, Familly, "
        "UserDefinedField, DatabaseSource, FreeField, IndexForWholeMinute) VALUES (?, ?, ?, '', '', '', '', '', '', "
        "'', '', 0)");
    try {
        run.input.database.execute(insert, {task.code, 0, description});
        run.input.database.execute(insert, {task.code, 1, QString()});
    } catch (const db::Error &) {
    }
}

void warnUnreadable(RecalcRun &run, const WalkedTask &task)
{
    if (run.unreadableWarned)
        return;
    run.unreadableWarned = true;
    const QString path = run.input.taskPathText ? run.input.taskPathText(task.position) : QString();
    run.message({msg(5596) + QLatin1Char(' ') + path + msg(564) + QStringLiteral("\n\n") + msg(5986),
                           QString(), MessageIcon::Exclamation, MessageButtons::Ok, 1});
}

void tellRecordWritten(RecalcRun &run, const QString &code, const TaskRecordFields &fields)
{
    run.recordFieldsWritten.insert(run.recordFieldsWritten.end(), fields.begin(), fields.end());
    if (run.input.recordWritten)
        run.input.recordWritten(code, fields);
}

// A write of the fields of the task record `code` (`sql` binds their values, then the code), told.
void writeRecord(RecalcRun &run, const QString &sql, const QString &code, const TaskRecordFields &fields)
{
    db::Params params;
    for (const auto &field : fields)
        params << field.second;
    params << code;
    run.input.database.execute(sql, params);
    tellRecordWritten(run, code, fields);
}

void writeRecordTotals(RecalcRun &run, const QString &code, bool dataIsWrong, std::optional<double> cost)
{
    if (cost)
        writeRecord(run,
                    QStringLiteral("UPDATE WordProc SET WPRDataIsWrong = ?, WPRPRDataFromMinute = ? WHERE WPRIndex = ?"),
                    code, {{QStringLiteral("WPRDataIsWrong"), dataIsWrong ? -1 : 0},
                           {QStringLiteral("WPRPRDataFromMinute"), *cost}});
    else
        writeRecord(run, QStringLiteral("UPDATE WordProc SET WPRDataIsWrong = ? WHERE WPRIndex = ?"), code,
                    {{QStringLiteral("WPRDataIsWrong"), dataIsWrong ? -1 : 0}});
}

// The quick test of a recalculation in selling-price mode 0: a task whose
// stored cost agrees with its line 0 and that carries no mark is left alone.
bool quickTestSaysRecompute(RecalcRun &run, const WalkedTask &task, const StoredTotals &stored)
{
    const bool shown = !run.silent() && run.input.progress->due();
    if (shown) {
        run.input.progress->setTaskText(msg(5652) + QLatin1Char(' ')
                                        + shortPathText(run.input.taskPathText ? run.input.taskPathText(task.position)
                                                                               : QString()));
    }
    std::optional<std::pair<double, QString>> zero; // line 0's TotalCost and Unit
    bool sheetsMarked = false; // line 0 asks for the task's calculation sheets (FreeDouble2 0)
    auto marked = [](const db::Value &mark) { return !mark.isNull() && mark.toDouble() == 0; };
    if (const auto &lineZero = stored.lineZero) {
        // As the walk has just read it.
        zero.emplace((*lineZero)[4].toDouble(), (*lineZero)[0].toString());
        sheetsMarked = marked(stored.lineZeroSheets);
    } else {
        onTaskLines(run, task.code, [&] {
            run.input.database.readRows(
                QStringLiteral("SELECT TotalCost, Unit, FreeDouble2 FROM Minute WHERE TaskIndex = ? AND LineNumber = 0"),
                {task.code}, [&](const db::RowValues &row) {
                    if (!zero) {
                        zero.emplace(row.value(0).toDouble(), row.value(1).toString());
                        sheetsMarked = marked(row.value(2));
                    }
                });
        });
    }
    if (!zero) {
        writeRecordTotals(run, task.code, false, 0.0);
        if (shown)
            run.input.progress->setCounterText(msg(5263));
        return false;
    }
    if (shown)
        run.input.progress->setCounterText(QStringLiteral("0/0"));
    if (task.costFromMinute != zero->first || zero->second.trimmed() == kRecalcMark)
        return true;
    // Line 0 asks for the task's sheets (a variable changed): recomputed when a line carries one.
    bool feedingSheet = false;
    if (sheetsMarked)
        onTaskLines(run, task.code, [&] {
            run.input.database.readRows(
                QStringLiteral("SELECT LineNumber FROM Minute WHERE TaskIndex = ? AND LineNumber > 0 AND "
                               "substr(FreeField, 9, 1) IN ('V', 'Y') LIMIT 1"),
                {task.code}, [&feedingSheet](const db::RowValues &) { feedingSheet = true; });
        });
    return feedingSheet;
}

// The task of an update run handed to the update of its lines; its log
// entries, followed by an empty line, go into the run's log. The update
// computes nothing: its caller marks every task for a new calculation.
bool updateTask(RecalcRun &run, const WalkedTask &task)
{
    const QString path = run.input.taskPathText ? run.input.taskPathText(task.position) : QString();
    if (!run.silent()) {
        run.input.progress->setTaskText(msg(4677) + QLatin1Char(' ')
                                        + (path.size() > 43 ? QStringLiteral("...") + path.right(40) : path));
        run.input.progress->processEvents();
    }
    if (!run.input.updateTask)
        return true;
    RecalcState &state = run.state;
    const auto cancelled = [&run, &state] {
        if (!run.silent())
            run.input.progress->processEvents();
        return state.GlobalCancel == -1;
    };
    const QStringList logged = run.input.updateTask(task.code, path, cancelled);
    if (!logged.isEmpty()) {
        run.updateLog << logged << QString();
        run.updateLogged = true;
    }
    if (state.GlobalCancel == -1) {
        state.CalculMayGoOn = 0;
        return false;
    }
    return true;
}

// The log of an update run: deleted when the run was cancelled; otherwise
// its entries, or an empty line and message 1168 when no task logged any.
void writeUpdateLog(RecalcRun &run, bool cancelled)
{
    const QString &path = run.input.updateLogPath;
    if (path.isEmpty())
        return;
    QFile::remove(path);
    if (cancelled)
        return;
    if (!run.updateLogged)
        run.updateLog << QString() << msg(1168);
    const QByteArray text = (run.updateLog.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toUtf8();
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(text) < 0 || !sys::commitDurably(file))
        run.message({msg(3338) + QLatin1Char(' ') + path + QStringLiteral("\n\n") + file.errorString(), QString(),
                     MessageIcon::Critical, MessageButtons::Ok, 1});
}

// Whether the walk passes `task` only when the quick test finds it stale;
// otherwise its rows are read once, for the walk and for its pass.
bool quickTestFirst(const RecalcRun &run, const WalkedTask &task)
{
    const LineRules &rules = run.input.rules;
    return run.mode == RunMode::Recalculate && !rules.CalcReallyEverything && rules.PVMode == 0
           && !rules.groupPricing && !task.dataIsWrong && !run.input.specialColumns;
}

// One task of an all-task run; false when the walk must end.
bool walkTask(RecalcRun &run, WalkedTask &task)
{
    db::Database &database = run.input.database;
    RecalcState &state = run.state;
    run.linesRead = false;
    if (task.unitIsNull) {
        database.execute(QStringLiteral("UPDATE WordProc SET WPRUnit = '' WHERE WPRIndex = ?"), {task.code});
        tellRecordWritten(run, task.code, {}); // a field the roll-up does not hold
        task.unitIsNull = false;
    }
    if (task.quantityIsNull) {
        database.execute(QStringLiteral("UPDATE WordProc SET WPRQuantity = 0 WHERE WPRIndex = ?"), {task.code});
        tellRecordWritten(run, task.code, {{QStringLiteral("WPRQuantity"), 0.0}});
    }
    if (run.input.hasSubTasks && run.input.hasSubTasks(task.position))
        return true;

    StoredTotals stored;
    stored.dataIsWrong = task.stored.dataIsWrong;
    stored.costFromMinute = task.stored.costFromMinute;
    stored.pvFromMinute = task.stored.pvFromMinute;
    stored.totalPVFromMinute = task.stored.totalPVFromMinute;
    const bool quickTest = quickTestFirst(run, task);
    const bool update = run.mode == RunMode::UpdateFromDatabases;
    bool readable = true;
    try {
        FirstLine first;
        if (!quickTest && !update) {
            if (const std::optional<FirstRowRead> row = readTaskRows(run, task.code, stored))
                first = FirstLine{true, true, row->lineNumber, row->supplyKind};
        }
        // The first line found may be another task's: only its key is read.
        if (!first.found)
            onTaskLines(run, task.code, [&] { first = firstLineOf(database, task.code, &stored); });
        if (!first.found) {
            onTaskLines(run, task.code, [&] {
                insertFirstLines(run, task);
                first = firstLineOf(database, task.code, &stored);
            });
        }
        if (first.ofTask && first.supplyKind == -1)
            run.forcedPricesMet = true;
    } catch (const db::Error &) {
        readable = false;
        run.forcedPricesMet = true;
        warnUnreadable(run, task);
    }

    bool recompute = true;
    // With special columns every task's sums are wanted: each is passed.
    if (quickTest && readable)
        recompute = quickTestSaysRecompute(run, task, stored);
    if (!recompute)
        return true;

    if (update)
        return updateTask(run, task);
    if (!readable) {
        if (!run.silent())
            run.input.progress->setCounterText(msg(5263));
        writeRecordTotals(run, task.code, false, 0.0);
        return true;
    }
    run.recordStateWritten.reset();
    // Nothing since the walk read them wrote the fields of `stored` (the
    // unit and quantity above are others).
    const PassEnd end = passTask(run, task.code, task.position, task.followsAnother, &stored);
    if (end == PassEnd::BadCode)
        return false;
    if ((end == PassEnd::Complete || end == PassEnd::Linked) && run.input.specialColumns
        && run.input.writeSpecialColumns
        && !run.input.writeSpecialColumns(task.code, task.position, *run.input.specialColumns))
        state.GlobalCancel = -1;
    if (run.mode != RunMode::DispatchSellingPrices) {
        if (state.GlobalCancel == -1)
            state.CalculMayGoOn = 0;
        // A linked task produced no totals: it keeps those of the task passed before it.
        const RecordState record = state.CalculMayGoOn == -1 ? RecordState{false, state.MinuteTotalCost}
                                                             : RecordState{true, std::nullopt};
        if (run.recordStateWritten != record)
            writeRecordTotals(run, task.code, record.dataIsWrong, record.cost);
    }
    if (state.GlobalCancel == -1) {
        if (run.mode == RunMode::DispatchSellingPrices)
            state.GlobalCancel = 0;
        return false;
    }
    return true;
}

int positionOfTask(db::Database &database, const QString &code)
{
    db::Recordset task = database.openRecordset(QStringLiteral("SELECT WPRPosOnScreen FROM WordProc WHERE WPRIndex = ?"),
                                                {code}, db::RecordsetType::Snapshot);
    return task.eof() ? -1 : task.value(0).toInt();
}

WalkedRecord recordOf(const WalkedTask &task)
{
    return WalkedRecord{task.code,
                        task.position,
                        task.unitIsNull,
                        task.quantityIsNull,
                        task.followsAnother,
                        {task.stored.dataIsWrong, task.stored.costFromMinute, task.stored.pvFromMinute,
                         task.stored.totalPVFromMinute}};
}

// `cancelled`: the walk stopped before its last task. `recordsLeft`, when
// given, takes the records as the walk left them, and `recordsWaited`
// whether writes of each waited.
bool runAllTasks(RecalcRun &run, bool &cancelled, WalkedRecords *recordsLeft, std::vector<quint8> *recordsWaited)
{
    RecalcState &state = run.state;
    const qint16 savedForcedFlag = state.SharedFlagForcedMinute;
    state.SharedFlagForcedMinute = 0;
    bool badCode = false;
    cancelled = false;
    std::vector<WalkedTask> tasks = tasksInScreenOrder(run.input);
    // Most tasks' rows to be read: they are read in one go.
    if (run.mode != RunMode::UpdateFromDatabases && run.input.heldLines) {
        size_t rowsRead = 0;
        for (const WalkedTask &task : tasks)
            if (!quickTestFirst(run, task) && !(run.input.hasSubTasks && run.input.hasSubTasks(task.position)))
                ++rowsRead;
        if (rowsRead >= kFewestTasksReadAhead && rowsRead * 2 >= tasks.size())
            readEveryTaskRows(run, rowsRead);
    }
    if (recordsLeft)
        recordsLeft->reserve(tasks.size());
    if (recordsWaited)
        recordsWaited->reserve(tasks.size());
    for (WalkedTask &task : tasks) {
        run.recordFieldsWritten.clear();
        run.recordFieldsHeld = 0;
        const bool goesOn = walkTask(run, task);
        if (recordsLeft) {
            std::array<db::Value, 2> links; // the run writes no link
            takeHeldFields(task, links, run.recordFieldsWritten);
            recordsLeft->push_back(recordOf(task));
            if (recordsWaited)
                recordsWaited->push_back(task.waited | run.recordFieldsHeld);
        }
        if (!goesOn) {
            badCode = task.code.size() != 16;
            cancelled = true;
            break;
        }
    }
    if (cancelled && !badCode)
        state.SharedFlagForcedMinute = savedForcedFlag;
    else if (run.forcedPricesMet)
        state.SharedFlagForcedMinute = -1;
    return !badCode;
}

} // namespace

namespace {

bool sameRecord(const WalkedRecord &x, const WalkedRecord &y)
{
    const auto same = [](const db::Value &a, const db::Value &b) {
        if (a.isNumber() || b.isNumber())
            return a.isNumber() && b.isNumber() && a.toDouble() == b.toDouble();
        return a == b;
    };
    return x.code == y.code && x.position == y.position && x.unitIsNull == y.unitIsNull
           && x.quantityIsNull == y.quantityIsNull && x.followsAnother == y.followsAnother
           && std::equal(x.fields.begin(), x.fields.end(), y.fields.begin(), same);
}

} // namespace

bool sameRecords(const WalkedRecords &a, const WalkedRecords &b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), sameRecord);
}

WalkedRecords walkedRecords(const RecalcRunInput &input)
{
    WalkedRecords records;
    const std::vector<WalkedTask> tasks = tasksInScreenOrder(input);
    records.reserve(tasks.size());
    for (const WalkedTask &task : tasks)
        records.push_back(recordOf(task));
    return records;
}

quint8 walkFieldsOf(const TaskRecordFields &fields)
{
    quint8 bits = 0;
    for (const auto &field : fields)
        if (const int f = walkFieldOf(field.first); f >= 0)
            bits |= quint8(1u << f);
    return bits;
}

bool recordsStillAsLeft(const RecalcRunInput &input, const WalkedRecords &left, const std::vector<quint8> &waited)
{
    if (waited.size() != left.size())
        return false;
    for (size_t k = 0; k < left.size(); ++k) {
        const WalkedRecord &record = left[k];
        const TaskRecordFields *held = input.heldRecordFields ? input.heldRecordFields(record.code) : nullptr;
        // Nothing waits: the file holds what the run left.
        if (!held) {
            if (waited[k] != 0)
                return false;
            continue;
        }
        // The record as the walk reads it, less what waits.
        WalkedTask task;
        task.code = record.code;
        task.position = record.position;
        task.unitIsNull = record.unitIsNull;
        task.quantityIsNull = record.quantityIsNull;
        task.stored.dataIsWrong = record.fields[0];
        task.stored.costFromMinute = record.fields[1];
        task.stored.pvFromMinute = record.fields[2];
        task.stored.totalPVFromMinute = record.fields[3];
        std::array<db::Value, 2> links;
        // What waits now replaces each field that waited then, the file's
        // value of which is not known here.
        const quint8 waiting = takeHeldFields(task, links, *held);
        if ((waited[k] & waiting) != waited[k])
            return false;
        // The links decide whether the task follows another: both wait, or
        // neither (the record's own mark stands).
        const bool link01 = waiting & kLink01, link02 = waiting & kLink02;
        if (link01 != link02)
            return false;
        if (link01)
            task.followsAnother = followsAnotherTask(links[0], links[1], task.code);
        else
            task.followsAnother = record.followsAnother;
        if (!sameRecord(record, recordOf(task)))
            return false;
    }
    return true;
}

bool readEveryTaskRowsAhead(RecalcRunInput &input, RecalcState &state)
{
    if (!input.heldLines || !input.rowsAheadRoom || input.rowsAheadRoom->taken
        || input.expectedTasks < kFewestTasksReadAhead)
        return false;
    RecalcRun run(input, state);
    run.allTasks = true;
    readEveryTaskRows(run, input.expectedTasks);
    return run.rowsAhead != nullptr;
}

RecalcRun::RecalcRun(RecalcRunInput &in, RecalcState &st)
    : input(in), state(st),
      lines(in.rules, in.rates,
            [this](const MinuteLine &line) {
                ++messagesShown;
                return askAboutDiscount(prompts(), line);
            })
{
}

RecalcRun::~RecalcRun()
{
    if (rowsAheadRoom)
        rowsAheadRoom->taken = false;
}

MessageAnswer RecalcRun::message(const MessageRequest &request)
{
    ++messagesShown;
    return prompts().message(request);
}

UserPrompts &RecalcRun::prompts() const
{
    return input.prompts ? *input.prompts : kz::prompts();
}

RecalcRunResult runRecalculation(RecalcRunInput &input, RecalcState &state)
{
    RecalcRunResult result;
    RecalcRun run(input, state);
    run.mode = state.DialogMode == QLatin1String("DISP-PV")    ? RunMode::DispatchSellingPrices
               : state.DialogMode == QLatin1String("RECALCUL") ? RunMode::Recalculate
                                                               : RunMode::UpdateFromDatabases;
    run.allTasks = run.mode != RunMode::Recalculate || state.DialogSubMode == kAllTasks;
    run.passWritesRecordState = run.allTasks && run.mode == RunMode::Recalculate;

    // The run starts uncancelled; a Cancel clicked while the panel first
    // shows (its first event pass) is the user's and stops the run.
    state.GlobalCancel = 0;
    if (!run.silent()) {
        const int caption = run.mode == RunMode::DispatchSellingPrices ? 2282
                            : run.mode == RunMode::UpdateFromDatabases ? 4698
                            : input.rules.PVMode != 0                 ? 5651
                                                                      : 5659;
        input.progress->setTaskText(msg(caption));
        input.progress->setCounterText(msg(5444));
        input.progress->processEvents();
    }
    const QString taskCode = state.ExchangeText.left(16);
    if (run.withinGlobalCalculation() && state.CalculMayGoOn == 0)
        return result;
    // Cancelled before the first task: nothing is passed, and a calculation
    // waiting on this run does not go on.
    if (state.GlobalCancel == -1) {
        if (run.mode == RunMode::DispatchSellingPrices)
            state.GlobalCancel = 0;
        else
            state.CalculMayGoOn = 0;
        return result;
    }
    if (run.mode == RunMode::Recalculate)
        state.PRWasWrittenWrong = 0;

    // The run's writes go in one transaction of the window's workspace,
    // committed also when the run was cancelled: what a cancel leaves is
    // consistent (see the header).
    std::optional<db::TransactionGuard> writes;
    if (input.workspace)
        writes.emplace(*input.workspace);
    bool cancelled = false;
    if (run.allTasks) {
        // The records a recalculation of every task leaves.
        WalkedRecords left;
        std::vector<quint8> waited;
        const bool keepLeft = run.mode == RunMode::Recalculate;
        result.badTaskCode = !runAllTasks(run, cancelled, keepLeft ? &left : nullptr, keepLeft ? &waited : nullptr);
        if (keepLeft && !cancelled) {
            result.recordsLeft = std::move(left);
            result.recordsWaited = std::move(waited);
        }
        if (run.mode == RunMode::UpdateFromDatabases)
            writeUpdateLog(run, cancelled || state.GlobalCancel == -1);
    } else {
        const PassEnd end = passTask(run, taskCode, positionOfTask(input.database, taskCode));
        result.badTaskCode = end == PassEnd::BadCode;
        if (run.forcedPricesMet)
            state.SharedFlagForcedMinute = -1;
    }
    if (writes)
        writes->commit();
    if (run.gapAccepted)
        state.CalculMayGoOn = 0;
    result.anyLineComputed = run.lines.anyLineComputed();
    result.failed = run.failed;
    result.ratesUsed = run.lines.ratesUsed();
    result.wholeAndSilent = run.allTasks && !cancelled && !result.badTaskCode && !run.failed && !run.gapAccepted
                            && run.messagesShown == 0 && state.GlobalCancel != -1;
    return result;
}

} // namespace kz
