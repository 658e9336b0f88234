// The task pass: one task's lines walked in line-number order, each computed,
// then the task's totals written into its line 0 and its record.

#include "recalc_run_p.h"

#include "common/message_table.h"
#include "common/user_prompts.h"
#include "estimating/minutecolumns/line_attachments.h"
#include "estimating/minutecolumns/line_sheets.h"
#include "platform/text/collation.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace kz {

namespace {

// The fields a pass reads of a line, in this order, after the row key by
// which the line is written back (the pass runs in one transaction: no other
// write moves a line meanwhile).
const QString kLineQuery = QStringLiteral(
    "SELECT rowid, LineNumber, Quantity, PricePerUnit, LocalDouble, SupplyKind, PriceOff, CoeffOnPrice, TotalSupply, "
    "TimePerUnit, TimeUnit, TimeKind, CoeffOnTime, TotalTime, TotalAmountForTime, TotalCost, KSPForSupply, "
    "KSPForTime, LineSellingPrice, FreeDouble1, FreeDouble2, FreeField FROM Minute "
    "WHERE TaskIndex = ? AND LineNumber >= 1 AND LineNumber <= ? ORDER BY LineNumber");
// Line 0 rows.
const QString kLineZeroWrite = QStringLiteral(
    "UPDATE Minute SET Unit = ?, TotalSupply = ?, TotalTime = ?, TotalAmountForTime = ?, TotalCost = ?, "
    "LineSellingPrice = ?, SupplyKind = ? WHERE TaskIndex = ? AND LineNumber = 0");
const QString kLineZeroWriteWithSheetsMark = QStringLiteral(
    "UPDATE Minute SET Unit = ?, TotalSupply = ?, TotalTime = ?, TotalAmountForTime = ?, TotalCost = ?, "
    "LineSellingPrice = ?, SupplyKind = ?, FreeDouble2 = ? WHERE TaskIndex = ? AND LineNumber = 0");
const QString kLineZeroMark = QStringLiteral("UPDATE Minute SET Unit = ? WHERE TaskIndex = ? AND LineNumber = 0");
// The same two writes of line 0 by its row key, when the walk read it.
const QString kLineZeroWriteByRow = QStringLiteral(
    "UPDATE Minute SET Unit = ?, TotalSupply = ?, TotalTime = ?, TotalAmountForTime = ?, TotalCost = ?, "
    "LineSellingPrice = ?, SupplyKind = ? WHERE rowid = ? AND LineNumber = 0");
const QString kLineZeroWriteWithSheetsMarkByRow = QStringLiteral(
    "UPDATE Minute SET Unit = ?, TotalSupply = ?, TotalTime = ?, TotalAmountForTime = ?, TotalCost = ?, "
    "LineSellingPrice = ?, SupplyKind = ?, FreeDouble2 = ? WHERE rowid = ? AND LineNumber = 0");

const QString kLineWrite = QStringLiteral(
    "UPDATE Minute SET TotalSupply = ?, TotalTime = ?, TotalAmountForTime = ?, TotalCost = ?, TimeUnit = ?, "
    "KSPForSupply = ?, KSPForTime = ?, LineSellingPrice = ?, FreeDouble1 = ?, FreeField = ?, LocalDouble = ?, "
    "SupplyKind = ?, TimeKind = ? WHERE rowid = ?");

// The same when the line's kinds and marks are written as they are stored:
// its totals only, with or without its time unit and selling coefficients.
const QString kLineTotalsWrite = QStringLiteral(
    "UPDATE Minute SET TotalSupply = ?, TotalTime = ?, TotalAmountForTime = ?, TotalCost = ?, TimeUnit = ?, "
    "KSPForSupply = ?, KSPForTime = ?, LineSellingPrice = ?, FreeDouble1 = ? WHERE rowid = ?");
const QString kLineAmountsWrite = QStringLiteral(
    "UPDATE Minute SET TotalSupply = ?, TotalTime = ?, TotalAmountForTime = ?, TotalCost = ?, LineSellingPrice = ?, "
    "FreeDouble1 = ? WHERE rowid = ?");

const QString kKindsWrite = QStringLiteral(
    "UPDATE Minute SET TimeUnit = ?, LocalDouble = ?, SupplyKind = ?, TimeKind = ? WHERE rowid = ?");

// A line read by kLineQuery (column 0 is the row key), each of its
// columns read once. `kindsStored`: none of its currency, kinds and marks is
// Null (they are as they read); `coefficientsStored` the same for its
// selling coefficients; `amountsStored` for its totals, selling price and
// FreeDouble1.
void readLineOf(const db::RowValues &row, ReadLine &read)
{
    // The columns whose Null tells something, and the texts, are read as
    // values, each made once where it stays; the others as the numbers
    // their values give, without making a value of them (a walk reads every
    // line of the task).
    const db::Value localDouble = row.value(4), supplyKind = row.value(5), totalSupply = row.value(8);
    db::Value timeUnit = row.value(10);
    const db::Value timeKind = row.value(11), totalTime = row.value(13), amountForTime = row.value(14),
                    totalCost = row.value(15), kspForSupply = row.value(16), kspForTime = row.value(17),
                    sellingPrice = row.value(18), freeDouble1 = row.value(19), freeDouble2 = row.value(20);
    db::Value freeField = row.value(21);
    MinuteLine &line = read.line;
    read.row = qint64(row.number(0));
    read.kindsStored = !localDouble.isNull() && !supplyKind.isNull() && !timeKind.isNull() && !freeField.isNull();
    read.coefficientsStored = !kspForSupply.isNull() && !kspForTime.isNull();
    read.amountsStored = !totalSupply.isNull() && !totalTime.isNull() && !amountForTime.isNull()
                         && !totalCost.isNull() && !sellingPrice.isNull() && !freeDouble1.isNull();
    line.LineNumber = int(row.number(1));
    line.Quantity = row.number(2);
    line.PricePerUnit = row.number(3);
    line.LocalDouble = localDouble.toInt();
    line.SupplyKind = supplyKind.toInt();
    line.PriceOff = row.number(6);
    line.CoeffOnPrice = row.number(7);
    line.TotalSupply = totalSupply.toDouble();
    line.TimePerUnit = row.number(9);
    if (!timeUnit.isNull())
        line.TimeUnit = std::move(timeUnit).toString();
    line.TimeKind = timeKind.toInt();
    line.CoeffOnTime = row.number(12);
    line.TotalTime = totalTime.toDouble();
    line.TotalAmountForTime = amountForTime.toDouble();
    line.TotalCost = totalCost.toDouble();
    line.KSPForSupply = kspForSupply.toDouble();
    line.KSPForTime = kspForTime.toDouble();
    line.LineSellingPrice = sellingPrice.toDouble();
    line.FreeDouble1 = freeDouble1.toDouble();
    if (!freeDouble2.isNull())
        line.FreeDouble2 = freeDouble2.toDouble();
    if (!freeField.isNull())
        line.FreeField = std::move(freeField).toString();
}

// The computed line: its totals, and its kinds and marks unless `read` holds
// them already as the line stores them. A run that holds its line writes
// hands them over instead.
void writeLine(RecalcRun &run, const QString &taskCode, const ReadLine &read, const MinuteLine &line)
{
    db::Database &database = run.input.database;
    const qint64 row = read.row;
    const QString timeUnit = line.TimeUnit.value_or(QString());
    const bool kindsAsStored = read.kindsStored && line.LocalDouble == read.line.LocalDouble
                               && line.SupplyKind == read.line.SupplyKind && line.TimeKind == read.line.TimeKind
                               && line.FreeField == read.line.FreeField;
    const bool coefficientsAsStored = kindsAsStored && read.coefficientsStored && line.TimeUnit == read.line.TimeUnit
                                      && line.KSPForSupply == read.line.KSPForSupply
                                      && line.KSPForTime == read.line.KSPForTime;
    // A line that computes to what it stores is not written again.
    if (coefficientsAsStored && read.amountsStored && line.TotalSupply == read.line.TotalSupply
        && line.TotalTime == read.line.TotalTime && line.TotalAmountForTime == read.line.TotalAmountForTime
        && line.TotalCost == read.line.TotalCost && line.LineSellingPrice == read.line.LineSellingPrice
        && line.FreeDouble1 == read.line.FreeDouble1)
        return;
    if (HeldLineWrites *held = run.input.heldLines) {
        // One hold of every field written.
        using F = HeldLineWrites::Field;
        std::array<std::pair<F, db::Value>, 13> fields{{{F::TotalSupply, line.TotalSupply},
                                                        {F::TotalTime, line.TotalTime},
                                                        {F::TotalAmountForTime, line.TotalAmountForTime},
                                                        {F::TotalCost, line.TotalCost},
                                                        {F::LineSellingPrice, line.LineSellingPrice},
                                                        {F::FreeDouble1, line.FreeDouble1}}};
        size_t count = 6;
        if (!coefficientsAsStored) {
            fields[count++] = {F::TimeUnit, timeUnit};
            fields[count++] = {F::KSPForSupply, line.KSPForSupply};
            fields[count++] = {F::KSPForTime, line.KSPForTime};
        }
        if (!kindsAsStored) {
            fields[count++] = {F::FreeField, line.FreeField};
            fields[count++] = {F::LocalDouble, line.LocalDouble};
            fields[count++] = {F::SupplyKind, line.SupplyKind};
            fields[count++] = {F::TimeKind, line.TimeKind};
        }
        held->hold(database, taskCode, row, std::span<const std::pair<F, db::Value>>(fields.data(), count));
        return;
    }
    if (coefficientsAsStored)
        database.execute(kLineAmountsWrite, {line.TotalSupply, line.TotalTime, line.TotalAmountForTime,
                                             line.TotalCost, line.LineSellingPrice, line.FreeDouble1, row});
    else if (kindsAsStored)
        database.execute(kLineTotalsWrite, {line.TotalSupply, line.TotalTime, line.TotalAmountForTime, line.TotalCost,
                                            timeUnit, line.KSPForSupply, line.KSPForTime, line.LineSellingPrice,
                                            line.FreeDouble1, row});
    else
        database.execute(kLineWrite, {line.TotalSupply, line.TotalTime, line.TotalAmountForTime, line.TotalCost,
                                      timeUnit, line.KSPForSupply, line.KSPForTime, line.LineSellingPrice,
                                      line.FreeDouble1, line.FreeField, line.LocalDouble, line.SupplyKind,
                                      line.TimeKind, row});
}

void writeKinds(RecalcRun &run, const QString &taskCode, qint64 row, const MinuteLine &line)
{
    using F = HeldLineWrites::Field;
    const QString timeUnit = line.TimeUnit.value_or(QString());
    if (HeldLineWrites *held = run.input.heldLines)
        return held->hold(run.input.database, taskCode, row,
                          {{F::TimeUnit, timeUnit}, {F::LocalDouble, line.LocalDouble},
                           {F::SupplyKind, line.SupplyKind}, {F::TimeKind, line.TimeKind}});
    run.input.database.execute(kKindsWrite, {timeUnit, line.LocalDouble, line.SupplyKind, line.TimeKind, row});
}

QString fourDigits(int n)
{
    return QStringLiteral("%1").arg(n, 4, 10, QLatin1Char('0'));
}

// A task that follows another (links on) takes its values from it.
bool readFollowsAnotherTask(RecalcRun &run, const QString &taskCode)
{
    db::Recordset task = run.input.database.openRecordset(
        QStringLiteral("SELECT WPRBordText01, WPRBordText02 FROM WordProc WHERE WPRIndex = ?"), {taskCode},
        db::RecordsetType::Snapshot);
    return !task.eof() && followsAnotherTask(task.value(0), task.value(1), taskCode);
}

struct Pass
{
    RecalcRun &run;
    QString taskCode;
    int position = 0;
    const StoredTotals *stored = nullptr;
    TaskSums sums;
    bool cancelled = false;
    bool failed = false;
    // The task's calculation sheets: whether line 0 asks for all of them
    // (read once, when a line carries one), whether one was recomputed, and
    // whether a sheet's message was shown.
    std::optional<bool> sheetsStale;
    bool sheetRecomputed = false;
    bool sheetMessage = false;

    // The task's path as messages and the panel show it, made when one does.
    QString path() const
    {
        return shortPathText(run.input.taskPathText ? run.input.taskPathText(position) : QString());
    }
};

// The first gap in the numbering: asked in an all-task run (Yes goes on),
// reported in a one-task run; false when the pass must stop.
bool goOnOverGap(Pass &pass, int expected)
{
    RecalcRun &run = pass.run;
    if (run.allTasks) {
        const QString text = msg(6599) + QLatin1Char(' ') + fourDigits(expected) + QLatin1Char(' ') + msg(2255)
                             + QLatin1Char(' ') + pass.path() + QStringLiteral(".\n") + msg(2159)
                             + QStringLiteral("\n\n") + msg(6061);
        if (run.withinGlobalCalculation())
            run.state.CalculMayGoOn = 0;
        const MessageAnswer answer =
            run.message({text, QString(), MessageIcon::Critical, MessageButtons::YesNo, 2});
        if (answer == MessageAnswer::Yes) {
            run.gapAccepted = true;
            return true;
        }
    } else {
        run.message({msg(6599) + QLatin1Char(' ') + fourDigits(expected) + QStringLiteral(".\n") + msg(2159),
                               QString(), MessageIcon::Critical, MessageButtons::Ok, 1});
    }
    run.state.GlobalCancel = -1;
    return false;
}

void reportFailure(Pass &pass, int lineNumber, const db::Error &error)
{
    RecalcRun &run = pass.run;
    const QString text = msg(6503) + QLatin1Char(' ') + fourDigits(lineNumber) + QLatin1Char(' ') + msg(2255)
                         + QLatin1Char(' ') + pass.path() + QStringLiteral(".\n") + msg(6688) + QStringLiteral("\n\n")
                         + msg(2537) + QLatin1Char(' ')
                         + QStringLiteral("%1").arg(error.number(), 6, 10, QLatin1Char('0')) + QLatin1Char('\n')
                         + error.description();
    run.message({text, QString(), MessageIcon::Critical, MessageButtons::Ok, 1});
    if (run.withinGlobalCalculation())
        run.state.CalculMayGoOn = 0;
    run.state.GlobalCancel = -1;
    run.failed = true;
}

// A write of the task's totals failed: the run stops as after a cancel, the
// task hands no totals on and is found stale by the next run, as far as the
// estimate still takes writes.
void abandonTotals(Pass &pass)
{
    RecalcRun &run = pass.run;
    RecalcState &state = run.state;
    state.MinuteTotalSupply = state.MinuteTotalHours = state.MinuteTotalLabour = state.MinuteTotalCost = 0;
    state.CalculMayGoOn = 0;
    // The walk of an all-task run does not try the record a second time.
    run.recordStateWritten = RecordState{true, std::nullopt};
    db::Database &database = run.input.database;
    try {
        database.execute(kLineZeroMark, {kRecalcMark, pass.taskCode});
    } catch (const db::Error &) {
    }
    try {
        database.execute(QStringLiteral("UPDATE WordProc SET WPRDataIsWrong = -1 WHERE WPRIndex = ?"),
                         {pass.taskCode});
        run.recordFieldsWritten.emplace_back(QStringLiteral("WPRDataIsWrong"), -1);
        if (run.input.recordWritten)
            run.input.recordWritten(pass.taskCode, {{QStringLiteral("WPRDataIsWrong"), -1}});
    } catch (const db::Error &) {
    }
}

// The query of a task's lines: with column formulas, the fields they read
// come after the fields of the computation.
const QString &lineQueryOf(RecalcRun &run)
{
    if (!run.input.columnFormulas)
        return kLineQuery;
    if (run.lineQuery.isEmpty()) {
        QString fields;
        for (int field : run.input.columnFormulas->fieldsRead())
            fields += QStringLiteral(", ") + MinuteFieldName(field);
        run.lineQuery = kLineQuery;
        run.lineQuery.replace(QStringLiteral(" FROM Minute"), fields + QStringLiteral(" FROM Minute"));
    }
    return run.lineQuery;
}

constexpr int kFirstFormulaInput = 22;

// A line read by lineQueryOf (or readTaskRows), kept in `lines` with its
// formulas' inputs (`inputCount` of them) in `inputs`.
void keepLine(const db::RowValues &row, size_t inputCount, std::vector<ReadLine> &lines,
              std::vector<db::Value> &inputs)
{
    readLineOf(row, lines.emplace_back());
    for (size_t i = 0; i < inputCount; ++i)
        inputs.push_back(row.value(int(kFirstFormulaInput + i)));
}

size_t formulaInputCount(const RecalcRun &run)
{
    const ColumnFormulas *formulas = run.input.columnFormulas.get();
    return formulas ? formulas->fieldsRead().size() : 0;
}

// Field ordinals the computation gives.
enum : int {
    MinuteFieldLocalDouble = 6, MinuteFieldSupplyKind = 7, MinuteFieldTotalSupply = 10, MinuteFieldTimeKind = 13,
    MinuteFieldTotalTime = 15, MinuteFieldTotalAmountForTime = 16, MinuteFieldTotalCost = 17,
    MinuteFieldKSPForSupply = 26, MinuteFieldKSPForTime = 27, MinuteFieldLineSellingPrice = 28,
    MinuteFieldFreeDouble1 = 30,
}; // the first appended field of lineQueryOf

// The grid's values of a computed line, for the fields the formulas read:
// the totals and kinds as the computation left them, the rest as read.
struct LineFormulaRun
{
    const ColumnFormulas &formulas;
    std::array<sheet::Value, 96> fields;
    std::vector<std::pair<int, double>> results;

    void run(db::Database &database, const ReadLine &read, const MinuteLine &line, const db::Value *inputs)
    {
        const std::vector<int> &read_ = formulas.fieldsRead();
        for (size_t i = 0; i < read_.size(); ++i) {
            const int field = read_[i];
            switch (field) {
            case MinuteFieldTotalSupply: fields[size_t(field)] = line.TotalSupply; break;
            case MinuteFieldTotalTime: fields[size_t(field)] = line.TotalTime; break;
            case MinuteFieldTotalAmountForTime: fields[size_t(field)] = line.TotalAmountForTime; break;
            case MinuteFieldTotalCost: fields[size_t(field)] = line.TotalCost; break;
            case MinuteFieldKSPForSupply: fields[size_t(field)] = line.KSPForSupply; break;
            case MinuteFieldKSPForTime: fields[size_t(field)] = line.KSPForTime; break;
            case MinuteFieldLineSellingPrice: fields[size_t(field)] = line.LineSellingPrice; break;
            case MinuteFieldFreeDouble1: fields[size_t(field)] = line.FreeDouble1; break;
            case MinuteFieldLocalDouble: fields[size_t(field)] = formulas.shownValue(field, line.LocalDouble); break;
            case MinuteFieldSupplyKind: fields[size_t(field)] = formulas.shownValue(field, line.SupplyKind); break;
            case MinuteFieldTimeKind: fields[size_t(field)] = formulas.shownValue(field, line.TimeKind); break;
            default: fields[size_t(field)] = formulas.shownValue(field, inputs[i]); break;
            }
        }
        // A list-bound value outside the list's 500 entries is held to it.
        for (size_t i = 0; i < read_.size(); ++i)
            if (const std::optional<double> held = formulas.heldValue(read_[i], inputs[i]))
                database.execute(QStringLiteral("UPDATE Minute SET ") + MinuteFieldName(read_[i])
                                     + QStringLiteral(" = ? WHERE rowid = ?"),
                                 {*held, read.row});
        formulas.evaluate(fields, LineKinds{line.SupplyKind, line.TimeKind}, results);
        for (const auto &[field, value] : results) {
            const auto at = std::find(read_.begin(), read_.end(), field);
            const db::Value &stored = inputs[at - read_.begin()];
            if (!stored.isNull() && stored.isNumber() && stored.toDouble() == value)
                continue;
            database.execute(QStringLiteral("UPDATE Minute SET ") + MinuteFieldName(field)
                                 + QStringLiteral(" = ? WHERE rowid = ?"),
                             {value, read.row});
        }
    }
};

QString lineNumberText(int number)
{
    return QStringLiteral("%1").arg(number, 4, 10, QLatin1Char('0'));
}

// A line whose calculation sheet feeds it: the sheet recomputed with the
// estimate's variables when it is due (the task's sheets are stale, or the
// line asks with "R"), and what it returns put into the line before it is
// computed. A sheet that cannot be read leaves the line and its bytes as they
// are, with one warning for the run.
void applyLineSheet(Pass &pass, const ReadLine &read, MinuteLine &line)
{
    if (!markSheetFeeds(line.FreeField))
        return;
    RecalcRun &run = pass.run;
    db::Database &database = run.input.database;
    const bool requested = line.FreeField.size() > kSheetReturnMark && line.FreeField.at(kSheetReturnMark) == QLatin1Char('R');
    if (!requested) {
        if (!pass.sheetsStale) {
            bool stale = true;
            database.readRows(QStringLiteral("SELECT FreeDouble2 FROM Minute WHERE TaskIndex = ? AND LineNumber = 0"),
                              {pass.taskCode}, [&stale](const db::RowValues &row) {
                                  stale = row.value(0).isNull() || row.value(0).toDouble() == 0;
                              });
            pass.sheetsStale = stale;
        }
        if (!*pass.sheetsStale)
            return;
    }
    pass.sheetRecomputed = true;
    db::Value field;
    database.readRows(QStringLiteral("SELECT DataTextString FROM Minute WHERE rowid = ?"), {read.row},
                      [&field](const db::RowValues &row) { field = row.value(0); });
    if (field.toByteArray().size() <= 10)
        return;
    const std::optional<LineAttachments> attachments = readLineAttachments(field);
    const std::optional<SheetReturns> returns =
        attachments && !attachments->sheet.isEmpty() ? recomputeLineSheet(attachments->sheet, run.input.variables)
                                                     : std::nullopt;
    const QString title = msg(2528) + QLatin1Char(' ') + lineNumberText(line.LineNumber);
    if (!returns) {
        pass.sheetMessage = true;
        if (!run.sheetUnreadableWarned)
            run.message({msg(3454) + QStringLiteral("\n\n") + msg(3310) + QLatin1Char(' ') + pass.path(), title,
                                   MessageIcon::Exclamation, MessageButtons::Ok, 1});
        run.sheetUnreadableWarned = true;
        return;
    }
    if (returns->wrongColumn) {
        pass.sheetMessage = true;
        if (!run.sheetValueWarned)
            run.message({msg(7226), title, MessageIcon::Exclamation, MessageButtons::Ok, 1});
        run.sheetValueWarned = true;
        return;
    }
    QString freeField = line.FreeField.leftJustified(10, QLatin1Char(' '));
    switch (returns->labels) {
    case 0:
    case 3: freeField[kSheetReturnMark] = QLatin1Char(' '); break;
    case 1: freeField[kSheetReturnMark] = QLatin1Char('2'); break;
    case 4: freeField[kSheetReturnMark] = QLatin1Char('1'); break;
    default: break;
    }
    if (freeField.at(kSheetReturnMark) == QLatin1Char('R'))
        freeField[kSheetReturnMark] = QLatin1Char(' ');
    auto differs = [](double a, double b) { return std::llround(a * 1e6) != std::llround(b * 1e6); };
    if (returns->price && differs(*returns->price, line.PricePerUnit))
        line.PricePerUnit = *returns->price;
    if (returns->discount && differs(*returns->discount, line.PriceOff))
        line.PriceOff = *returns->discount;
    if (returns->time && differs(*returns->time, line.TimePerUnit))
        line.TimePerUnit = *returns->time;
    if (returns->quantity)
        line.Quantity = *returns->quantity;
    line.FreeField = freeField;
    database.execute(QStringLiteral("UPDATE Minute SET PricePerUnit = ?, PriceOff = ?, TimePerUnit = ?, Quantity = ?, "
                                    "FreeField = ? WHERE rowid = ?"),
                     {line.PricePerUnit, line.PriceOff, line.TimePerUnit, line.Quantity, freeField, read.row});
}

// Step 7: the lines 1 to N in key order, N the last ordinary line. The
// task's lines are read first, then computed and written one by one.
void walkLines(Pass &pass)
{
    RecalcRun &run = pass.run;
    db::Database &database = run.input.database;
    int lineInProgress = 0;
    try {
        const ColumnFormulas *formulas = run.input.columnFormulas.get();
        const size_t inputCount = formulaInputCount(run);
        if (!std::exchange(run.linesRead, false)) {
            run.lineBuffer.clear();
            run.formulaInputs.clear();
            run.passLines = {};
            run.passInputs = {};
            onTaskLines(run, pass.taskCode, [&] {
                database.readRows(lineQueryOf(run), {pass.taskCode, kLastOrdinaryLine},
                                  [&](const db::RowValues &row) {
                                      keepLine(row, inputCount, run.lineBuffer, run.formulaInputs);
                                  });
            });
            run.passLines = run.lineBuffer;
            run.passInputs = run.formulaInputs;
        }
        const std::span<const ReadLine> lines = run.passLines;
        const std::span<const db::Value> inputs = run.passInputs;
        std::optional<LineFormulaRun> formulaRun;
        if (formulas)
            formulaRun.emplace(LineFormulaRun{*formulas, {}, {}});
        const int lastLine = lines.empty() ? 0 : lines.back().line.LineNumber;
        const auto counter = [lastLine](int done) {
            return fourDigits(lastLine) + QLatin1Char('/') + fourDigits(done);
        };
        if (!run.silent() && run.input.progress->due())
            run.input.progress->setCounterText(counter(0));
        if (lastLine == 0)
            return;
        lineInProgress = 1;
        if (lines.front().line.LineNumber != 1)
            throw db::Error(db::engine::kNoCurrentRecord, QStringLiteral("No current record"));
        const int interval = std::min(lastLine / 21, 23);
        bool gapSeen = false;
        int done = 0;
        int expected = 1;
        for (const ReadLine &read : lines) {
            MinuteLine line = read.line;
            lineInProgress = line.LineNumber;
            if (line.LineNumber != expected && !gapSeen) {
                gapSeen = true;
                if (!goOnOverGap(pass, expected)) {
                    pass.cancelled = true;
                    return;
                }
            }
            ++expected;
            applyLineSheet(pass, read, line);
            bool kindsCorrected = false;
            const LineOutcome outcome = run.lines.compute(line, pass.sums, kindsCorrected);
            if (outcome == LineOutcome::Changed)
                writeLine(run, pass.taskCode, read, line);
            else if (kindsCorrected)
                writeKinds(run, pass.taskCode, read.row, line);
            if (run.input.specialColumns)
                run.input.specialColumns->add(line);
            if (formulaRun)
                formulaRun->run(database, read, line, inputs.data() + size_t(done) * inputCount);
            if (run.state.GlobalCancel == -1) {
                pass.cancelled = true;
                return;
            }
            ++done;
            if (!run.silent() && (interval == 0 || done % interval == 0) && run.input.progress->due()) {
                run.input.progress->setCounterText(counter(done));
                run.input.progress->processEvents();
                if (run.state.GlobalCancel == -1) {
                    pass.cancelled = true;
                    return;
                }
            }
        }
    } catch (const db::Error &error) {
        reportFailure(pass, lineInProgress, error);
        pass.failed = true;
    }
}

// Whether every value of `written` is stored already in `stored`.
template <size_t N>
bool allStoredAs(const std::array<db::Value, N> &stored, const db::Params &written)
{
    for (size_t i = 0; i < N; ++i)
        if (!storedAs(stored[i], written[qsizetype(i)]))
            return false;
    return true;
}

// The per-kind totals of a task record, in the order writeTaskRecord binds them.
const QString &kindTotalsAssignments()
{
    static const QString assignments = [] {
        QString sql;
        for (int kind = 0; kind < 100; ++kind) {
            const QString nn = QStringLiteral("%1").arg(kind, 2, 10, QLatin1Char('0'));
            sql += QStringLiteral(", WPRHoursK") + nn + QStringLiteral(" = ?, WPRSupplyK") + nn + QStringLiteral(" = ?");
        }
        return sql;
    }();
    return assignments;
}

// Whether the task record, as the walk read it, holds already the values of
// `params`: WPRPVFromMinute, WPRTotalPVFromMinute and, when given,
// WPRDataIsWrong and WPRPRDataFromMinute (never the per-kind totals).
bool recordAlreadyHolds(const Pass &pass, const db::Params &params)
{
    const StoredTotals *stored = pass.stored;
    if (!stored || params.size() < 2 || params.size() > 4)
        return false;
    const std::array<db::Value, 4> fields{stored->pvFromMinute, stored->totalPVFromMinute, stored->dataIsWrong,
                                          stored->costFromMinute};
    for (qsizetype i = 0; i < params.size(); ++i)
        if (!storedAs(fields[size_t(i)], params[i]))
            return false;
    return true;
}

// Step 9: the task record, with the state the walk of an all-task run gives
// it once line 0 is written (see RecalcRun::passWritesRecordState).
void writeTaskRecord(Pass &pass)
{
    RecalcRun &run = pass.run;
    const TaskSums &s = pass.sums;
    const bool groups = run.input.EnvirWord & 0x2000;
    double pvFromMinute = 0;
    bool totalFromMinute = false;
    if (s.forcedLine || groups) {
        pvFromMinute = s.SumSelling == 0 ? -98765.4321 : s.SumSelling;
        totalFromMinute = s.forcedLine;
    }
    db::Params params{pvFromMinute, totalFromMinute ? -1 : 0};
    const bool kindTotals = run.input.rules.PVMode == 1 || run.input.rules.PVMode == 2;
    if (kindTotals) {
        for (int kind = 0; kind < 100; ++kind)
            params << s.LabourTotalByKind[size_t(kind)] << s.SupplyTotalByKind[size_t(kind)];
    }
    std::optional<RecordState> recordState;
    if (run.passWritesRecordState) {
        // What the walk writes after writeLineZero: a cancelled pass leaves
        // the record stale, a complete one gives it the task's cost.
        recordState = run.state.GlobalCancel == -1 ? RecordState{true, std::nullopt}
                                                   : RecordState{false, s.SumSupply + s.SumLabour};
        params << (recordState->dataIsWrong ? -1 : 0);
        if (recordState->cost)
            params << *recordState->cost;
    }
    run.recordStateWritten = recordState;
    if (recordAlreadyHolds(pass, params))
        return;
    auto fieldsWritten = [&] {
        TaskRecordFields fields{{QStringLiteral("WPRPVFromMinute"), params[0]},
                                {QStringLiteral("WPRTotalPVFromMinute"), params[1]}};
        if (recordState) {
            // The state follows the per-kind totals when they are written.
            const qsizetype state = kindTotals ? 202 : 2;
            fields.emplace_back(QStringLiteral("WPRDataIsWrong"), params[state]);
            if (recordState->cost)
                fields.emplace_back(QStringLiteral("WPRPRDataFromMinute"), params[state + 1]);
        }
        return fields;
    };
    const TaskRecordFields written = fieldsWritten();
    // The roll-up that follows may write them with its own (the per-kind totals excepted).
    if (run.input.holdRecordWrite && !kindTotals && run.input.holdRecordWrite(pass.taskCode, written)) {
        run.recordFieldsWritten.insert(run.recordFieldsWritten.end(), written.begin(), written.end());
        run.recordFieldsHeld |= walkFieldsOf(written);
        return;
    }
    // The statement's text is made only for a record written here: most
    // records of a run are held or already hold their values.
    QString sql = QStringLiteral("UPDATE WordProc SET WPRPVFromMinute = ?, WPRTotalPVFromMinute = ?");
    if (kindTotals)
        sql += kindTotalsAssignments();
    if (recordState) {
        sql += QStringLiteral(", WPRDataIsWrong = ?");
        if (recordState->cost)
            sql += QStringLiteral(", WPRPRDataFromMinute = ?");
    }
    params << pass.taskCode;
    run.input.database.execute(sql + QStringLiteral(" WHERE WPRIndex = ?"), params);
    run.recordFieldsWritten.insert(run.recordFieldsWritten.end(), written.begin(), written.end());
    // The per-kind totals are not told: the record is read again.
    if (!run.input.recordWritten || kindTotals)
        return;
    run.input.recordWritten(pass.taskCode, written);
}

// Step 10: line 0, and the shared results. `sheetsMark`: the value its
// FreeDouble2 takes along with the totals when they are written.
void writeLineZero(Pass &pass, std::optional<double> &sheetsMark)
{
    RecalcRun &run = pass.run;
    db::Database &database = run.input.database;
    RecalcState &state = run.state;
    // Line 0 is added when the task has none.
    const db::Params key{pass.taskCode, 0};
    auto ensureLineZero = [&] {
        database.execute(QStringLiteral("INSERT INTO Minute (TaskIndex, LineNumber) VALUES (?, ?)"), key);
    };
    if (state.GlobalCancel == -1) {
        if (database.execute(kLineZeroMark, {kRecalcMark, pass.taskCode}) == 0) {
            ensureLineZero();
            database.execute(kLineZeroMark, {kRecalcMark, pass.taskCode});
        }
        state.MinuteTotalSupply = state.MinuteTotalHours = state.MinuteTotalLabour = state.MinuteTotalCost = 0;
        state.CalculMayGoOn = 0;
        return;
    }
    const TaskSums &s = pass.sums;
    const db::Params totals{QString(), s.SumSupply, s.SumHours, s.SumLabour, s.SumSupply + s.SumLabour,
                            s.SumSelling, s.forcedLine ? -1 : 0, pass.taskCode};
    const bool alreadyStored = pass.stored && pass.stored->lineZero && allStoredAs(*pass.stored->lineZero, totals);
    // Line 0 as the walk read it is written by its row key.
    const qint64 lineZeroRow = pass.stored && pass.stored->lineZero ? pass.stored->lineZeroRow : 0;
    bool writtenByRow = false;
    if (!alreadyStored && lineZeroRow != 0 && run.input.heldLines) {
        // The row the walk read: the write is held like the lines'.
        using F = HeldLineWrites::Field;
        HeldLineWrites &held = *run.input.heldLines;
        const std::array<std::pair<F, db::Value>, 8> fields{
            {{F::Unit, totals[0]},
             {F::TotalSupply, totals[1]},
             {F::TotalTime, totals[2]},
             {F::TotalAmountForTime, totals[3]},
             {F::TotalCost, totals[4]},
             {F::LineSellingPrice, totals[5]},
             {F::SupplyKind, totals[6]},
             {F::FreeDouble2, sheetsMark ? db::Value(*sheetsMark) : db::Value()}}};
        held.hold(database, pass.taskCode, lineZeroRow,
                  std::span<const std::pair<F, db::Value>>(fields.data(), sheetsMark ? 8 : 7));
        writtenByRow = true;
        sheetsMark.reset();
    } else if (!alreadyStored && lineZeroRow != 0) {
        db::Params byRow = totals;
        byRow.back() = lineZeroRow;
        if (sheetsMark)
            byRow.insert(byRow.size() - 1, *sheetsMark);
        writtenByRow =
            database.execute(sheetsMark ? kLineZeroWriteWithSheetsMarkByRow : kLineZeroWriteByRow, byRow) != 0;
        if (writtenByRow)
            sheetsMark.reset();
    }
    const bool toWrite = !alreadyStored && !writtenByRow;
    if (toWrite && sheetsMark) {
        // One write of line 0 for its totals and its sheets' mark.
        db::Params marked = totals;
        marked.insert(marked.size() - 1, *sheetsMark);
        if (database.execute(kLineZeroWriteWithSheetsMark, marked) != 0) {
            sheetsMark.reset();
        } else {
            ensureLineZero();
            database.execute(kLineZeroWrite, totals);
        }
    } else if (toWrite && database.execute(kLineZeroWrite, totals) == 0) {
        ensureLineZero();
        database.execute(kLineZeroWrite, totals);
    }
    state.MinuteTotalSupply = s.SumSupply;
    state.MinuteTotalHours = s.SumHours;
    state.MinuteTotalLabour = s.SumLabour;
    state.MinuteTotalCost = s.SumSupply + s.SumLabour;
    state.CalculMayGoOn = -1;
    if (s.forcedLine)
        run.forcedPricesMet = true;
}

} // namespace

namespace {

const QString &taskRowsQueryOf(RecalcRun &run)
{
    if (run.taskRowsQuery.isEmpty()) {
        run.taskRowsQuery = lineQueryOf(run);
        run.taskRowsQuery.replace(QStringLiteral(" FROM Minute"), QStringLiteral(", Unit FROM Minute"));
        run.taskRowsQuery.replace(QStringLiteral("LineNumber >= 1 AND LineNumber <= ?"),
                                  QStringLiteral("LineNumber <= ?"));
    }
    return run.taskRowsQuery;
}

// A row of readEveryTaskRows as the reader along sees it: its columns in
// the reader's order.
class RowAlong final : public db::RowValues
{
public:
    RowAlong(const db::RowValues &row, const std::vector<int> &columns) : m_row(row), m_columns(columns) {}
    int count() const override { return int(m_columns.size()); }
    db::Value value(int column) const override { return m_row.value(m_columns[size_t(column)]); }
    QByteArray utf8(int column) const override { return m_row.utf8(m_columns[size_t(column)]); }
    double number(int column) const override { return m_row.number(m_columns[size_t(column)]); }

private:
    const db::RowValues &m_row;
    const std::vector<int> &m_columns;
};


// The columns of the reader along `along` in the statement `sql`: those the
// run reads already where it reads them, the others added at its end.
std::vector<int> columnsAlong(LinesReadAlong &along, QString &sql)
{
    QStringList selected = selectedColumns(sql);
    std::vector<int> columns;
    QString added;
    for (const QString &name : along.columns()) {
        qsizetype at = -1;
        for (qsizetype k = 0; at < 0 && k < selected.size(); ++k)
            if (selected[k].compare(name, Qt::CaseInsensitive) == 0)
                at = k;
        if (at < 0) {
            at = selected.size();
            selected << name;
            added += QStringLiteral(", ") + name;
        }
        columns.push_back(int(at));
    }
    sql.replace(QStringLiteral(" FROM Minute"), added + QStringLiteral(" FROM Minute"));
    return columns;
}

// Takes one of a task's rows as read by taskRowsQueryOf, in their order:
// the first row (and line 0's totals, when it is line 0), the lines from 1
// on with their formulas' inputs. `unitColumn`: where line 0's Unit is.
void takeTaskRow(const db::RowValues &row, int unitColumn, size_t inputCount, std::optional<FirstRowRead> &first,
                 LineZeroRead &zero, std::vector<ReadLine> &lines, std::vector<db::Value> &inputs)
{
    const int lineNumber = row.value(1).toInt();
    if (!first) {
        const db::Value supplyKind = row.value(5);
        first = FirstRowRead{lineNumber, supplyKind.toInt()};
        if (lineNumber == 0) {
            zero.totals = std::array<db::Value, 7>{row.value(unitColumn), row.value(8),  row.value(13), row.value(14),
                                                   row.value(15),         row.value(18), supplyKind};
            zero.sheets = row.value(20);
            zero.row = row.value(0).toLongLong();
        }
    }
    if (lineNumber >= 1)
        keepLine(row, inputCount, lines, inputs);
}

void takeLineZero(const std::optional<FirstRowRead> &first, const LineZeroRead &zero, StoredTotals &stored)
{
    if (!first || first->lineNumber != 0)
        return;
    stored.lineZero = zero.totals;
    stored.lineZeroSheets = zero.sheets;
    stored.lineZeroRow = zero.row;
}

} // namespace

void RowsReadAhead::clear()
{
    complete = false;
    query.clear();
    tasks.clear();
    lines.clear();
    formulaInputs.clear();
    taskOf.clear();
    taskOfMade = false;
    lineRowWrites = 0;
}

int RowsReadAhead::indexOf(const QString &key)
{
    if (!taskOfMade) {
        taskOf.clear();
        taskOf.reserve(qsizetype(tasks.size()));
        for (size_t k = 0; k < tasks.size(); ++k)
            taskOf.insert(tasks[k].key, int(k));
        taskOfMade = true;
    }
    const auto found = taskOf.constFind(key);
    return found == taskOf.cend() ? -1 : *found;
}

std::shared_ptr<RowsReadAhead> makeRowsReadAheadRoom()
{
    return std::make_shared<RowsReadAhead>();
}

namespace {

// Reads into `ahead` the rows of every task by `sql` (its code in column
// `codeColumn`), showing them to `along` in its columns `alongColumns`.
void readRowsAhead(RecalcRun &run, RowsReadAhead &ahead, HeldLineWrites &held, const QString &sql, int codeColumn,
                   const std::shared_ptr<LinesReadAlong> &along, const std::vector<int> &alongColumns,
                   size_t tasksRead)
{
    db::Database &database = run.input.database;
    ahead.clear();
    ++ahead.reads;
    const size_t inputCount = formulaInputCount(run);
    ahead.inputsPerLine = inputCount;
    ahead.tasks.reserve(tasksRead);
    ahead.lines.reserve(std::max(ahead.lines.capacity(), 4 * tasksRead));
    if (along)
        along->begin();
    QByteArray lastCode; // as the engine gives it, compared before it is made a text
    QString lastKey;
    RowsReadAhead::Task *task = nullptr;
    bool keysInOrder = true;
    std::optional<FirstRowRead> first;
    held.runPastHeld([&] {
        // Room for every row of the line table at once (a count the engine
        // keeps at hand), so that the lines are not moved as they come.
        qint64 rowCount = 0;
        run.input.database.readRows(QStringLiteral("SELECT COUNT(*) FROM Minute"), {},
                                    [&rowCount](const db::RowValues &row) { rowCount = row.value(0).toLongLong(); });
        const size_t lineRoom = size_t(std::max<qint64>(rowCount, 0));
        ahead.lines.reserve(std::max(ahead.lines.capacity(), lineRoom));
        ahead.formulaInputs.reserve(std::max(ahead.formulaInputs.capacity(), lineRoom * inputCount));
        run.input.database.readRows(sql, {kLastOrdinaryLine}, [&](const db::RowValues &row) {
            const int columns = codeColumn;
            const QByteArray code = row.utf8(columns);
            if (code.isEmpty() && row.value(columns).isNull())
                return; // no task reads it
            if (along)
                along->row(RowAlong(row, alongColumns));
            if (!task || code != lastCode) {
                QString codeText = QString::fromUtf8(code);
                const QString key = text::collationKey(codeText);
                if (!task || key != lastKey) {
                    // A code met again keeps the rows of its last run. Codes
                    // coming in the order of their keys are new: the tasks
                    // are looked up only once one comes out of that order.
                    keysInOrder = keysInOrder && (!task || lastKey < key);
                    const int at = keysInOrder ? -1 : ahead.indexOf(key);
                    if (at < 0) {
                        if (ahead.taskOfMade)
                            ahead.taskOf.insert(key, int(ahead.tasks.size()));
                        task = &ahead.tasks.emplace_back();
                    } else {
                        task = &ahead.tasks[size_t(at)];
                    }
                    *task = RowsReadAhead::Task{};
                    task->code = std::move(codeText);
                    task->key = key;
                    task->lines = task->linesEnd = ahead.lines.size();
                    first.reset();
                    lastKey = key;
                }
                lastCode = code;
                lastCode.detach();
            }
            takeTaskRow(row, columns - 1, inputCount, first, task->zero, ahead.lines, ahead.formulaInputs);
            task->first = *first;
            task->linesEnd = ahead.lines.size();
        });
    });
    ahead.lineRowWrites = database.tableRowWriteCount(QStringLiteral("Minute"));
    ahead.othersVersion = database.othersWriteVersion();
    ahead.query = sql;
    ahead.complete = true;
    if (along)
        along->end(ahead.lineRowWrites);
}

} // namespace

void readEveryTaskRows(RecalcRun &run, size_t tasksRead)
{
    run.rowsAhead = nullptr;
    HeldLineWrites *held = run.input.heldLines;
    if (!held)
        return;
    if (!run.rowsAheadRoom) {
        run.rowsAheadRoom = run.input.rowsAheadRoom;
        if (!run.rowsAheadRoom || run.rowsAheadRoom->taken)
            run.rowsAheadRoom = makeRowsReadAheadRoom();
        run.rowsAheadRoom->taken = true;
    }
    RowsReadAhead &ahead = *run.rowsAheadRoom;
    db::Database &database = run.input.database;
    // The query of one task's rows over every task, its rows together and
    // in the order of each task's own read, its code last.
    QString sql = taskRowsQueryOf(run);
    sql.replace(QStringLiteral(" FROM Minute"), QStringLiteral(", TaskIndex FROM Minute"));
    sql.replace(QStringLiteral("WHERE TaskIndex = ? AND "), QStringLiteral("WHERE "));
    sql.replace(QStringLiteral("ORDER BY LineNumber"), QStringLiteral("ORDER BY TaskIndex, LineNumber, rowid"));
    // The run's own columns, its code last; a reader along reads its own after them.
    const int codeColumn = int(selectedColumns(sql).size()) - 1;
    const std::shared_ptr<LinesReadAlong> along = run.input.linesReadAlong;
    // The reader along's columns are added to the statement, which is then
    // the one the rows read already must have been read by.
    const std::vector<int> alongColumns = along ? columnsAlong(*along, sql) : std::vector<int>();
    // The rows read already (ahead of the run, or by the last one) stand
    // while no line was written since, here or by another connection, and
    // the reader along still holds what it was shown of them.
    const bool readAlready = ahead.complete && ahead.query == sql
                             && ahead.lineRowWrites == database.tableRowWriteCount(QStringLiteral("Minute"))
                             && ahead.othersVersion == database.othersWriteVersion()
                             && (!along || along->holds(ahead.lineRowWrites));
    if (!readAlready)
        readRowsAhead(run, ahead, *held, sql, codeColumn, along, alongColumns, tasksRead);
    run.nextTaskAhead = 0;
    // Each line read, and each task's line 0, is written at most once.
    held->reserve(held->size() + ahead.lines.size() + ahead.tasks.size());
    run.rowsAhead = &ahead;
}

std::optional<FirstRowRead> readTaskRows(RecalcRun &run, const QString &taskCode, StoredTotals &stored)
{
    const size_t inputCount = formulaInputCount(run);
    const int unitColumn = kFirstFormulaInput + int(inputCount);
    run.lineBuffer.clear();
    run.formulaInputs.clear();
    run.passLines = {};
    run.passInputs = {};
    run.linesRead = false;
    if (run.rowsAhead && run.input.database.tableRowWriteCount(QStringLiteral("Minute")) != run.rowsAhead->lineRowWrites)
        run.rowsAhead = nullptr; // the file's lines are no longer those read
    HeldLineWrites *held = run.input.heldLines;
    if (run.rowsAhead && held && !held->holdsTask(taskCode)) {
        RowsReadAhead &ahead = *run.rowsAhead;
        size_t at = run.nextTaskAhead;
        // The next task as a rule, by its code as read; otherwise by its key.
        if (at >= ahead.tasks.size() || ahead.tasks[at].code != taskCode) {
            const QString key = text::collationKey(taskCode);
            if (at >= ahead.tasks.size() || ahead.tasks[at].key != key) {
                const int found = ahead.indexOf(key);
                if (found < 0)
                    return std::nullopt;
                at = size_t(found);
            }
        }
        run.nextTaskAhead = at + 1;
        const RowsReadAhead::Task &task = ahead.tasks[at];
        takeLineZero(task.first, task.zero, stored);
        run.passLines = std::span<const ReadLine>(ahead.lines).subspan(task.lines, task.linesEnd - task.lines);
        run.passInputs = std::span<const db::Value>(ahead.formulaInputs)
                             .subspan(task.lines * ahead.inputsPerLine, (task.linesEnd - task.lines) * ahead.inputsPerLine);
        run.linesRead = true;
        return task.first;
    }
    std::optional<FirstRowRead> first;
    LineZeroRead zero;
    onTaskLines(run, taskCode, [&] {
        run.input.database.readRows(taskRowsQueryOf(run), {taskCode, kLastOrdinaryLine}, [&](const db::RowValues &row) {
            takeTaskRow(row, unitColumn, inputCount, first, zero, run.lineBuffer, run.formulaInputs);
        });
    });
    takeLineZero(first, zero, stored);
    run.passLines = run.lineBuffer;
    run.passInputs = run.formulaInputs;
    run.linesRead = first.has_value();
    return first;
}

void onTaskLines(RecalcRun &run, const QString &taskCode, const std::function<void()> &statements,
                 bool ownWritesFirst)
{
    HeldLineWrites *held = run.input.heldLines;
    if (!held)
        statements();
    else if (ownWritesFirst)
        held->runPastHeld(run.input.database, taskCode, statements);
    else
        held->runPastHeld(statements);
}

bool followsAnotherTask(const db::Value &followed, const db::Value &linkMark, const QString &taskCode)
{
    return linkMark.toString() == QLatin1String("LINKED") && !followed.isNull() && followed.toString() != taskCode;
}

QString shortPathText(const QString &path)
{
    return path.size() > 45 ? QStringLiteral("...") + path.right(42) : path;
}

bool storedAs(const db::Value &stored, const db::Value &written)
{
    if (written.isNumber())
        return stored.isNumber() && stored.toDouble() == written.toDouble();
    if (written.kind() == db::Value::Kind::Text)
        return stored.kind() == db::Value::Kind::Text && stored.toString() == written.toString();
    return false;
}

PassEnd passTask(RecalcRun &run, const QString &taskCode, int position, std::optional<bool> followsAnother,
                 const StoredTotals *stored)
{
    if (taskCode.size() != 16) {
        run.message({QStringLiteral("The passed task shoud be 16 char length !"),
                               QStringLiteral("RORADER Debugging"), MessageIcon::Exclamation, MessageButtons::Ok, 1});
        return PassEnd::BadCode;
    }
    Pass pass{run, taskCode, position, stored, TaskSums{}, false, false};
    if (!run.silent() && run.input.progress->due()) {
        const int caption = run.mode == RunMode::DispatchSellingPrices ? 2281
                            : run.input.rules.PVMode != 0             ? 5650
                                                                      : 5652;
        run.input.progress->setTaskText(msg(caption) + QLatin1Char(' ') + pass.path());
    }
    if (run.input.specialColumns)
        run.input.specialColumns->reset();
    if (run.input.EnvirWord & 0x800)
        followsAnother = false;
    if (followsAnother ? *followsAnother : readFollowsAnotherTask(run, taskCode))
        return PassEnd::Linked;

    walkLines(pass);
    // Every sheet of the task recomputed without a message: they are up to
    // date. A task marked for its sheets (0) that has none is up to date too,
    // so that the quick test of the next run passes it by again. When the
    // walk read line 0's mark, it is written only when it changes, and along
    // with line 0's totals when they are written too.
    std::optional<double> sheetsMark;
    if (!pass.sheetMessage && !pass.failed && !pass.cancelled) {
        if (stored && stored->lineZero) {
            const db::Value &mark = stored->lineZeroSheets;
            const bool markedUpToDate = mark.isNumber() && mark.toDouble() == -1;
            const bool markedStale = mark.isNumber() && mark.toDouble() == 0;
            if (!markedUpToDate && (pass.sheetRecomputed || markedStale))
                sheetsMark = -1;
        } else {
            try {
                onTaskLines(run, taskCode, [&] {
                run.input.database.execute(
                    pass.sheetRecomputed
                        ? QStringLiteral("UPDATE Minute SET FreeDouble2 = -1 WHERE TaskIndex = ? AND LineNumber = 0")
                        : QStringLiteral("UPDATE Minute SET FreeDouble2 = -1 WHERE TaskIndex = ? AND LineNumber = 0 "
                                         "AND FreeDouble2 = 0"),
                    {taskCode});
                }, false);
            } catch (const db::Error &) {
            }
        }
    }
    if (run.input.rules.groupPricing)
        run.lines.closeGroup(pass.sums);
    try {
        if (!pass.failed)
            writeTaskRecord(pass);
        // Line 0 is held by this write only: the lines just held are not its.
        onTaskLines(run, taskCode, [&] { writeLineZero(pass, sheetsMark); }, false);
    } catch (const db::Error &error) {
        reportFailure(pass, 0, error);
        abandonTotals(pass);
        return PassEnd::Cancelled;
    }
    // The mark not written with the totals.
    if (sheetsMark) {
        try {
            onTaskLines(run, taskCode, [&] {
                run.input.database.execute(
                    QStringLiteral("UPDATE Minute SET FreeDouble2 = ? WHERE TaskIndex = ? AND LineNumber = 0"),
                    {*sheetsMark, taskCode});
            }, false);
        } catch (const db::Error &) {
        }
    }
    return run.state.GlobalCancel == -1 ? PassEnd::Cancelled : PassEnd::Complete;
}

QStringList selectedColumns(const QString &sql)
{
    const qsizetype from = sql.indexOf(QLatin1String("SELECT ")) + 7;
    const qsizetype to = sql.indexOf(QLatin1String(" FROM "));
    QStringList columns;
    if (from < 7 || to < from)
        return columns;
    for (const QString &column : sql.mid(from, to - from).split(QLatin1Char(',')))
        columns << column.trimmed();
    return columns;
}

} // namespace kz
