#include "modification_run.h"

#include "line_edit.h"
#include "minute_grid.h"
#include "minute_row_kinds.h"

#include "estimating/estimate/estimate_context.h"
#include "estimating/estimate/view.h"
#include "estimating/recalc/recalc_entry_points.h"
#include "estimating/recalc/task_path_text.h"
#include "platform/db/database.h"
#include "platform/db/error.h"
#include "platform/db/recordset.h"

#include <QDateTime>
#include <functional>
#include <set>

namespace kz {

namespace {

// The prefix of the branch's codes: the code without its trailing "00" pairs.
QString branchPrefix(QString code)
{
    code = code.trimmed();
    while (code.endsWith(QLatin1String("00")))
        code.chop(2);
    return code;
}

QString shortPath(const QString &path)
{
    return path.size() > 25 ? QStringLiteral("...") + path.right(22) : path;
}

// The fields a delete clause empties, with what they take; the others
// (the key, FreeField, IndexForWholeMinute, the encoding and user fields)
// stay.
void emptyLine(RequestLine &line, std::set<int> &changed)
{
    static const int texts[] = {MinuteField::Description, MinuteField::Unit, MinuteField::TimeUnit,
                                MinuteField::Supplier, MinuteField::Reference, MinuteField::Familly,
                                MinuteField::UserDefinedField, MinuteField::DatabaseSource};
    static const int zeros[] = {MinuteField::Quantity, MinuteField::PricePerUnit, MinuteField::LocalDouble,
                                MinuteField::SupplyKind, MinuteField::PriceOff, MinuteField::TotalSupply,
                                MinuteField::TimePerUnit, MinuteField::TimeKind, MinuteField::TotalTime,
                                MinuteField::TotalAmountForTime, MinuteField::TotalCost, MinuteField::ArticleDate,
                                MinuteField::AlterDate, MinuteField::KSPForSupply, MinuteField::KSPForTime,
                                MinuteField::LineSellingPrice, MinuteField::FreeDouble1, MinuteField::FreeDouble2};
    for (int field : texts) {
        line[field] = QString();
        changed.insert(field);
    }
    for (int field : zeros) {
        line[field] = 0.0;
        changed.insert(field);
    }
    line[MinuteField::CoeffOnPrice] = line[MinuteField::CoeffOnTime] = 1.0;
    changed.insert(MinuteField::CoeffOnPrice);
    changed.insert(MinuteField::CoeffOnTime);
}

// The fields of `line` listed in `changed` written into its record; an
// empty value is written as "" into a text field and as 0 elsewhere.
void writeLine(db::Database &database, const RequestLine &line, const std::set<int> &changed)
{
    QString assignments;
    db::Params params;
    for (int field : changed) {
        if (field == MinuteField::TaskIndex || field == MinuteField::LineNumber
            || field == MinuteField::IndexForWholeMinute)
            continue;
        assignments += (assignments.isEmpty() ? QString() : QStringLiteral(", ")) + minuteFieldName(field)
                       + QStringLiteral(" = ?");
        const db::Value &value = line[field];
        const bool text = isMinuteTextField(field) || field == MinuteField::FreeField;
        params << (value.isNull() ? (text ? db::Value(QString()) : db::Value(0.0)) : value);
    }
    if (assignments.isEmpty())
        return;
    params << line[MinuteField::TaskIndex] << line[MinuteField::LineNumber];
    database.execute(QStringLiteral("UPDATE Minute SET ") + assignments
                         + QStringLiteral(" WHERE TaskIndex = ? AND LineNumber = ?"),
                     params);
}

bool drivesPrice(int field)
{
    return field == MinuteField::PricePerUnit || field == MinuteField::PriceOff || field == MinuteField::TimePerUnit;
}

struct LineLocks
{
    bool locked = false;        // a configuration block's line
    bool sheetDriven = false;   // its attached sheet gives its price
};

LineLocks locksOf(const db::Value &freeField, bool groupChangeIsLocked)
{
    const QString marks = freeField.toString().leftJustified(10, QLatin1Char(' '));
    const QChar block = marks[3], sheet = marks[8];
    return {block == QLatin1Char('T') || block == QLatin1Char('S')
                || (groupChangeIsLocked && (block == QLatin1Char('V') || block == QLatin1Char('U')
                                            || block == QLatin1Char('W'))),
            sheet == QLatin1Char('V') || sheet == QLatin1Char('Y')};
}

} // namespace

ModificationRequestState &modificationRequestState(EstimateContext &estimate)
{
    return estimate.subsystemState<ModificationRequestState>();
}

namespace {

// The minute lines of the branch of `targetCode` (every task for the root's
// code or an empty one), task by task in the order of the quotation sheet,
// each handed to `visit`; the display told of each task and of the lines
// examined, the stop button heard between lines. With `markStale` every
// task of the branch is marked stale and the selling prices out of date.
void walkBranchLines(EstimateContext &estimate, const QString &targetCode, bool markStale,
                     ModificationRunDisplay &display, ModificationRunResult &result,
                     const std::function<void(RequestLine &)> &visit)
{
    db::Database database = estimate.WPRObject();
    const QString prefix = branchPrefix(targetCode);
    QList<std::pair<QString, int>> tasks;
    {
        db::Recordset rows = database.openRecordset(
            QStringLiteral("SELECT WPRIndex, WPRPosOnScreen FROM WordProc ORDER BY WPRPosOnScreen, WPRIndex"), {},
            db::RecordsetType::Snapshot);
        for (; !rows.eof(); rows.moveNext())
            tasks.append({rows.value(0).toString(), rows.value(1).toInt()});
    }
    for (const auto &[code, position] : tasks) {
        if (!code.startsWith(prefix))
            continue;
        if (markStale) {
            database.execute(QStringLiteral("UPDATE WordProc SET WPRDataIsWrong = -1 WHERE WPRIndex = ?"), {code});
            SetGlobalPVIsWrong(estimate, true);
        }
        display.showTask(shortPath(GetTaskPathText(estimate, position)));
        if (result.stopped || display.stopRequested()) {
            result.stopped = true;
            break;
        }
        // The total line ends the walk.
        if (code.startsWith(QLatin1String("FF")))
            break;
        QList<RequestLine> lines;
        {
            db::Recordset rows = database.openRecordset(
                QStringLiteral("SELECT * FROM Minute WHERE TaskIndex = ? AND LineNumber >= 1 ORDER BY LineNumber"),
                {code}, db::RecordsetType::Snapshot);
            for (; !rows.eof(); rows.moveNext()) {
                RequestLine line;
                for (int field = 0; field < rows.fieldCount(); ++field)
                    line << rows.value(field);
                lines << line;
            }
        }
        // A task without a line 1 is passed over.
        if (lines.isEmpty() || lines.first().value(MinuteField::LineNumber).toInt() != 1)
            continue;
        for (RequestLine &line : lines) {
            visit(line);
            if (++result.examined % 15 == 0)
                display.showExamined(result.examined);
            if (result.stopped || display.stopRequested()) {
                result.stopped = true;
                break;
            }
        }
        if (result.stopped)
            break;
    }
    display.showExamined(result.examined);
}

} // namespace

ModificationRunResult RunModifRequest(EstimateContext &estimate, const CompiledRequest &request,
                                             const QString &targetCode, ModificationRunDisplay &display)
{
    ModificationRunResult result;
    estimate.SetNeedToSave();
    db::Database database = estimate.WPRObject();
    const bool groupChangeIsLocked = minuteGridState(estimate).GroupChangeIsLocked == -1;
    walkBranchLines(estimate, targetCode, true, display, result, [&](RequestLine &line) {
        const LineLocks locks = locksOf(line.value(MinuteField::FreeField), groupChangeIsLocked);
        std::set<int> changed;
        for (const RequestClause &clause : request.clauses) {
            if (!EvaluateClause(clause, line))
                continue;
            if (locks.locked) {
                result.lockedLines = true;
                continue;
            }
            if (locks.sheetDriven && !clause.erase && drivesPrice(clause.target))
                continue;
            if (clause.erase) {
                emptyLine(line, changed);
            } else {
                line[clause.target] = ComputeNewValue(clause, line);
                changed.insert(clause.target);
            }
            if (clause.number >= 1 && clause.number <= 21) {
                int &count = result.changedByClause[size_t(clause.number - 1)];
                display.showClauseCount(clause.number, ++count);
            }
        }
        writeLine(database, line, changed);
    });
    return result;
}

ModificationRunResult RunSelectionIntoDatabase(EstimateContext &estimate, const CompiledRequest &request,
                                               const QString &targetCode, const QString &targetPath,
                                               const QString &designation, const std::array<QString, 100> &currencyCodes,
                                               ModificationRunDisplay &display)
{
    ModificationRunResult result;
    db::Database database = estimate.WPRObject();
    const bool groupChangeIsLocked = minuteGridState(estimate).GroupChangeIsLocked == -1;
    // The new database alone, in a workspace of its own: its articles are
    // written in one transaction, apart from the estimate's own.
    db::Workspace workspace;
    db::Database target = workspace.openDatabase(targetPath, {true, false, {}});
    db::TransactionGuard transaction(workspace);
    // The lines to link once the articles are committed: per task, their numbers.
    QList<std::pair<QString, QList<int>>> linked;
    db::Recordset articles = target.openTable(QStringLiteral("Articles"));
    const int currencies = articles.fieldIndex(u"Currencies");
    const bool currencyText = currencies >= 0 && (articles.field(currencies).type == db::FieldType::Text
                                                   || articles.field(currencies).type == db::FieldType::Memo);
    const bool hasForced = articles.fieldIndex(u"SellingPriceForced") >= 0;
    const bool hasSource = articles.fieldIndex(u"DatabaseSourcePath") >= 0;
    const double now = db::dateSerial(QDateTime::currentDateTime());
    auto text = [](const RequestLine &line, int field) { return line.value(field).toString().trimmed(); };
    walkBranchLines(estimate, targetCode, false, display, result, [&](RequestLine &line) {
        const LineLocks locks = locksOf(line.value(MinuteField::FreeField), groupChangeIsLocked);
        bool written = false;
        for (const RequestClause &clause : request.clauses) {
            if (!EvaluateClause(clause, line))
                continue;
            if (locks.locked) {
                result.lockedLines = true;
                continue;
            }
            if (!written) {
                const QString keys[5] = {text(line, MinuteField::Description), text(line, MinuteField::Reference),
                                         text(line, MinuteField::Familly), text(line, MinuteField::UserDefinedField),
                                         text(line, MinuteField::Supplier)};
                // The same article is written once: its five keys exactly as the line's.
                bool exists = false;
                target.readRows(QStringLiteral("SELECT Description, Reference, Familly, UserDefinedField, Supplier "
                                               "FROM Articles WHERE Description = ?"),
                                {keys[0]}, [&](const db::RowValues &row) {
                                    bool same = true;
                                    for (int n = 0; n < 5; ++n)
                                        same = same && row.value(n).toString().trimmed() == keys[n];
                                    exists = exists || same;
                                });
                if (!exists) {
                    articles.addNew();
                    articles.setValue(u"Description", line.value(MinuteField::Description));
                    articles.setValue(u"Reference", line.value(MinuteField::Reference));
                    articles.setValue(u"Familly", line.value(MinuteField::Familly));
                    articles.setValue(u"UserDefinedField", line.value(MinuteField::UserDefinedField));
                    articles.setValue(u"Supplier", line.value(MinuteField::Supplier));
                    articles.setValue(u"Unit", line.value(MinuteField::Unit));
                    const int currency = line.value(MinuteField::LocalDouble).toInt();
                    if (currencies >= 0)
                        articles.setValue(currencies, currencyText ? db::Value(currency >= 1 && currency <= 99
                                                                                   ? currencyCodes[size_t(currency)].left(3).trimmed()
                                                                                   : QString())
                                                                   : line.value(MinuteField::LocalDouble));
                    articles.setValue(u"SupplyKind", line.value(MinuteField::SupplyKind));
                    articles.setValue(u"KindOfWork", line.value(MinuteField::TimeKind));
                    articles.setValue(u"WorkTime", line.value(MinuteField::TimePerUnit));
                    articles.setValue(u"HardPrice", line.value(MinuteField::PricePerUnit));
                    articles.setValue(u"PriceOff", line.value(MinuteField::PriceOff));
                    articles.setValue(u"BaseDate", now);
                    articles.setValue(u"AlterDate", now);
                    if (hasForced)
                        articles.setValue(u"SellingPriceForced", line.value(MinuteField::FreeDouble2));
                    const QString source = text(line, MinuteField::DatabaseSource);
                    if (hasSource && source.size() > 2)
                        articles.setValue(u"DatabaseSourcePath", source.left(2).toInt());
                    if (hasSource && source.size() > 5)
                        articles.setValue(u"DatabaseSourceName", source.mid(4).trimmed());
                    articles.update();
                }
                written = true;
            }
            const QString task = line.value(MinuteField::TaskIndex).toString();
            const int number = line.value(MinuteField::LineNumber).toInt();
            if (linked.isEmpty() || linked.last().first != task)
                linked.append({task, {}});
            if (linked.last().second.isEmpty() || linked.last().second.last() != number)
                linked.last().second << number;
            if (clause.number >= 1 && clause.number <= 21) {
                int &count = result.changedByClause[size_t(clause.number - 1)];
                display.showClauseCount(clause.number, ++count);
            }
        }
    });
    articles.close();
    transaction.commit();
    target.close();
    // The lines name the new database now: one statement per run of
    // consecutive lines of a task.
    for (const auto &[task, numbers] : linked) {
        for (qsizetype first = 0; first < numbers.size();) {
            qsizetype last = first;
            while (last + 1 < numbers.size() && numbers[last + 1] == numbers[last] + 1)
                ++last;
            database.execute(QStringLiteral("UPDATE Minute SET DatabaseSource = ? WHERE TaskIndex = ? AND LineNumber >= ? "
                                            "AND LineNumber <= ?"),
                             {designation, task, numbers[first], numbers[last]});
            first = last + 1;
        }
    }
    return result;
}

void followModificationRun(EstimateContext &estimate)
{
    if (estimate.view() != View::N && minuteGridState(estimate).ThereAreRowInColsShown == -1) {
        try {
            DefineIfRowsShouldBeShown(estimate, false);
        } catch (const db::Error &) {
            // The rows keep their roles; the grid shows them as stored.
        }
    }
    MarkAllTasksForRecalc(estimate);
    estimate.window().NeedEnvirRefresh = -1;
}

DatabaseRunOutcome RunRequestOverDatabase(const QString &path, const QString &requestText, const QString &targetText,
                                          bool priceRestricted, const QString &userMark,
                                          ModificationRunDisplay &display)
{
    DatabaseRunOutcome outcome;
    try {
        db::Workspace workspace;
        db::Database database = workspace.openDatabase(path, {true, false, {}});
        db::Recordset articles = database.openTable(QStringLiteral("Articles"));
        const int fieldCount = articles.fieldCount();
        const int currency = articles.fieldIndex(u"Currencies");
        const bool currencyAsText = currency >= 0 && (articles.field(currency).type == db::FieldType::Text
                                                      || articles.field(currency).type == db::FieldType::Memo);
        outcome.currencyAsText = currencyAsText;
        articles.close();
        bool restricted = priceRestricted;
        if (path.trimmed().toUpper().endsWith(QLatin1String("].KZB"))) {
            // A dated database: its prices are the supplier's when it has a header.
            restricted = false;
            if (database.hasTable(QStringLiteral("Header"))) {
                db::Recordset header = database.openTable(QStringLiteral("Header"));
                restricted = !header.eof();
            }
        }
        const CompileResult compiled =
            CompileRequest(requestText, targetText, articleRequestFields(currencyAsText), RequestRunMode::Articles);
        std::optional<QString> refusal;
        if (!compiled.request)
            refusal = compiled.refusal.message;
        else
            refusal = refuseForArticleDatabase(*compiled.request, restricted, fieldCount, path, currencyAsText);
        if (refusal) {
            database.close();
            outcome.kind = DatabaseRunOutcome::Kind::Refused;
            outcome.message = *refusal;
            return outcome;
        }
        outcome.result = RunRequestOverArticles(workspace, database, *compiled.request, currencyAsText, userMark, display);
        database.close();
    } catch (const db::Error &error) {
        outcome.kind = DatabaseRunOutcome::Kind::Failed;
        outcome.errorNumber = error.number();
        outcome.message = error.description();
    }
    return outcome;
}

ModificationRunResult RunRequestOverArticles(db::Workspace &workspace, db::Database &database,
                                             const CompiledRequest &request, bool currencyAsText,
                                             const QString &userMark, ModificationRunDisplay &display)
{
    ModificationRunResult result;
    db::TransactionGuard transaction(workspace);
    db::Recordset articles = database.openTable(QStringLiteral("Articles"));
    // The fields a request reads: the article's columns at their minute places.
    struct Column
    {
        int field;
        int ordinal;
    };
    QList<Column> columns;
    for (int field = 0; field < MinuteField::FirstAddedField; ++field) {
        const QString column = articleColumnOfField(field, currencyAsText);
        if (column.isEmpty())
            continue;
        const int ordinal = articles.fieldIndex(column);
        if (ordinal >= 0)
            columns << Column{field, ordinal};
    }
    const int userColumn = articles.fieldIndex(u"LastUserInformation");
    // Every article is judged as it was when the run began, walking the table
    // once; the changes are written afterwards, so an article whose keys
    // change is not met twice.
    struct Change
    {
        QString bookmark;
        bool erase = false;
        QList<std::pair<int, db::Value>> values; // ordinal, value
    };
    QList<Change> changes;
    for (articles.moveFirst(); !articles.eof(); articles.moveNext()) {
        RequestLine line(MinuteField::FirstAddedField);
        for (const Column &column : columns)
            line[column.field] = articles.value(column.ordinal);
        Change change;
        for (const RequestClause &clause : request.clauses) {
            if (change.erase || !EvaluateClause(clause, line))
                continue;
            if (clause.erase) {
                change.erase = true;
            } else {
                db::Value value = ComputeNewValue(clause, line);
                line[clause.target] = value;
                for (const Column &column : columns)
                    if (column.field == clause.target) {
                        if (currencyAsText && articleColumnOfField(column.field, true) == QLatin1String("Currencies"))
                            value = value.toString().left(3).trimmed().toUpper();
                        change.values.append({column.ordinal, value});
                    }
            }
            const int counter = std::min(clause.number, int(result.changedByClause.size())) - 1;
            if (counter >= 0)
                display.showClauseCount(clause.number, ++result.changedByClause[size_t(counter)]);
        }
        if (change.erase || !change.values.isEmpty()) {
            change.bookmark = articles.bookmark();
            changes << change;
        }
        ++result.examined;
        if (result.examined % 15 == 0)
            display.showExamined(result.examined);
        if (display.stopRequested()) {
            result.stopped = true;
            break;
        }
    }
    for (const Change &change : changes) {
        articles.setBookmark(change.bookmark);
        if (change.erase) {
            articles.deleteRecord();
            continue;
        }
        articles.edit();
        for (const auto &[ordinal, value] : change.values)
            articles.setValue(ordinal, value);
        if (userColumn >= 0)
            articles.setValue(userColumn, userMark);
        articles.update();
    }
    display.showExamined(result.examined);
    articles.close();
    transaction.commit();
    return result;
}

} // namespace kz
