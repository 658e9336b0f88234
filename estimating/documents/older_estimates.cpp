/*
 * Brings an estimate file of an older version to the current layout. The version stored in the
 * file selects a run of numbered steps, which always ends with step 7; each step works in its own
 * transaction and records the version it reaches. The steps run on a scratch copy that is renamed
 * over the user's file at the very end, so a refusal or a failure before that leaves the file as
 * it was. Steps turn engine errors into a StepFailure, which ConvertOldEstimate reports before it
 * deletes the scratch files.
 */
#include "older_estimates.h"

#include "document_host.h"
#include "estimate_opening.h"
#include "common/estimatefile/estimate_paths.h"
#include "common/estimatefile/loading_upgrades.h"
#include "common/estimatefile/option_rows.h"

#include "common/estimatefile/estimate_database.h"
#include "common/error_text.h"
#include "common/message_table.h"
#include "common/path_helpers.h"
#include "common/text_helpers.h"
#include "common/user_prompts.h"
#include "estimating/recalc/task_path_text.h"
#include "common/estimatefile/row_memo.h"
#include "platform/db/database.h"
#include "platform/db/database_files.h"
#include "platform/office/rich_text.h"
#include "common/estimatefile/estimate_file_info.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMap>
#include <QSet>

#include <algorithm>

namespace kz {

namespace {

const QString kBlank = QStringLiteral(" ");
// The option that holds the file's version. The steps write it inside their own transaction, so
// the number and the layout it stands for are committed together.
const QString kVersionLabel = QStringLiteral("VersionIdentifier");

// A step that cannot do its work: the message it reports under, and the
// engine's error.
struct StepFailure
{
    int message;
    db::Error error;
};

// Opens in the shared default workspace. Callers keep the result in a short scope, because the
// file must be closed before it is opened elsewhere or renamed.
db::Database openExclusively(const QString &path)
{
    return db::Workspace::defaultWorkspace().openDatabase(path, {true, false, {}});
}

// A step's work on the file: opened exclusively in a workspace of its own,
// in one transaction that commit() ends (left uncommitted, it rolls back).
class StepFile
{
public:
    explicit StepFile(const QString &path)
        : m_database(m_workspace.openDatabase(path, {true, false, {}})), m_guard(m_workspace)
    {
    }
    db::Database &database() { return m_database; }
    void commit() { m_guard.commit(); }

private:
    // The order of these three members matters. The database is opened in the workspace and the
    // guard starts on it, and destruction runs the other way: the guard rolls back first, then the
    // database closes, then the workspace goes.
    db::Workspace m_workspace;
    db::Database m_database;
    db::TransactionGuard m_guard;
};

// A file without the option counts as version 0, so raiseVersion writes the number there too.
int versionOf(db::Database &database)
{
    return int(readNumberOption(database, kVersionLabel).value_or(0));
}

// Raises the version when it is lower.
void raiseVersion(db::Database &database, int version)
{
    // A later number is kept. A file that starts at 512 is raised to 600 by step 6 and to 603 by
    // step 7, but after step 5 has written 603 both calls leave it alone.
    if (versionOf(database) < version)
        writeNumberOption(database, kVersionLabel, version);
}

// The definition comes from the layout new estimates are made with. An unknown name gives an empty
// definition, without name or fields, so callers must pass a table of that layout.
db::TableDef currentTable(const QString &name)
{
    for (const db::TableDef &table : estimateTables(false))
        if (table.name == name)
            return table;
    return {};
}

// Pads with zeros on the left: 3022 becomes 003022.
QString sixDigits(int number)
{
    return QStringLiteral("%1").arg(number, 6, 10, QLatin1Char('0'));
}

void reportStepFailure(const StepFailure &failure)
{
    showMessage(msg(failure.message) + QStringLiteral("\r\r") + msg(2537) + kBlank + sixDigits(failure.error.number()) +
                    QLatin1Char('\r') + failure.error.description(),
                MessageIcon::Critical);
}

// The steps run on the thread of the user interface, so events are processed here to let the new
// text be painted during a long loop.
void status(const QString &text)
{
    showDocumentStatus(text);
    QCoreApplication::processEvents();
}

// --- The table copies ------------------------------------------------------------------

QString quoted(const QString &name)
{
    return QLatin1Char('"') + name + QLatin1Char('"');
}

// Copies the rows of `from` into `to` of the same database, field by name:
// the fields `to` has and `from` lacks take their defaults.
void copyByName(db::Database &database, const QString &from, const QString &to, const QStringList &dropped = {})
{
    const db::TableDef source = database.tableDef(from);
    const db::TableDef target = database.tableDef(to);
    // Only names that both tables hold get into the list. Reading and writing use the same list,
    // so a value cannot land in another column even when the two tables order their fields
    // differently.
    QStringList columns;
    for (const db::FieldDef &field : source.fields)
        if (target.fieldIndex(field.name) >= 0 && !dropped.contains(field.name, Qt::CaseInsensitive))
            columns << quoted(target.fields.at(target.fieldIndex(field.name)).name);
    const QString list = columns.join(QStringLiteral(", "));
    // The three texts are put in by one call to arg(), which replaces the markers in a single
    // pass: a percent sign inside a name is not taken for a marker.
    database.execute(QStringLiteral("INSERT INTO %1 (%2) SELECT %2 FROM %3").arg(to, list, from));
}

// Rebuilds `table` in the current layout with the indexes named, its rows
// carried over by field name.
void rebuildTable(db::Database &database, const QString &table, const QStringList &indexes,
                  const QStringList &dropped = {})
{
    // The new table is made under a temporary name, "SecondMinute" for "Minute", and filled while
    // the old one still exists. Only then is the old one deleted and its name given to the new
    // one. Fields named in `dropped` lose their contents even where the current layout has a field
    // of that name.
    db::TableDef rebuilt = currentTable(table);
    const QList<db::IndexDef> all = rebuilt.indexes;
    rebuilt.name = QStringLiteral("Second") + table;
    rebuilt.indexes.clear();
    // Indexes of the current layout that the caller did not name are left out of the rebuilt
    // table.
    for (const db::IndexDef &index : all)
        if (indexes.contains(index.name))
            rebuilt.indexes.append(index);
    for (const QString &name : indexes) {
        if (name == QLatin1String("WholeMinuteIndex"))
            rebuilt.indexes.append({name, {QStringLiteral("IndexForWholeMinute"), QStringLiteral("LineNumber")}, false, false});
    }
    database.createTable(rebuilt);
    copyByName(database, table, rebuilt.name, dropped);
    database.deleteTable(table);
    database.renameTable(rebuilt.name, table);
}

// --- Step 0 -------------------------------------------------------------------------------

void compactBeforeConversion(const QString &path)
{
    try {
        // Compacting is a help, not a condition, so an engine error here does not stop the
        // conversion.
        db::Workspace::compactInPlace(path);
    } catch (const db::Error &) {
        // The conversion goes on with the file as it is.
    }
}

// --- Step 1: the oldest layout, copied into the current schema -------------------------------

void copyTableByPosition(db::Database &old, db::Database &current, const QString &table, int message)
{
    // Fields are matched by their position, not their name: the value at position j goes to the
    // target's field j. With 30 fields in the old table and 34 in the current one, the first 30
    // are filled and the last four are left to the engine. A table the old file lacks is skipped.
    if (!old.hasTable(table))
        return;
    const db::TableDef source = old.tableDef(table);
    const db::TableDef target = current.tableDef(table);
    const int count = std::min(int(source.fields.size()), int(target.fields.size()));
    if (count == 0)
        return;
    QStringList columns, marks;
    for (int j = 0; j < count; ++j) {
        columns << quoted(target.fields.at(j).name);
        marks << QStringLiteral("?");
    }
    const QString insert = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                               .arg(table, columns.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")));
    const bool tasks = table == QLatin1String("WordProc");
    // The rows are all read into memory before the first insert, which also gives the total that
    // the progress text shows.
    QList<db::Params> rows;
    old.readRows(QStringLiteral("SELECT * FROM %1").arg(quoted(source.name)), {}, [&](const db::RowValues &row) {
        db::Params values;
        values.reserve(count);
        for (int j = 0; j < count; ++j) {
            // Positions count from 0. In WordProc the fields 10 to 12 keep their Null, since a
            // default there would look like a price that somebody had set.
            db::Value value = row.value(j);
            // A Null takes the field's default; the forced prices of a task stay unset.
            if (value.isNull() && !(tasks && j >= 10 && j <= 12))
                value = target.fields.at(j).defaultValue;
            values.append(value);
        }
        rows.append(values);
    });
    const int total = int(rows.size());
    int copied = 0;
    for (const db::Params &values : rows) {
        current.execute(insert, values);
        // Progress is shown every 500 rows and at the last one: for 1200 rows at 500, 1000 and
        // 1200.
        if (++copied % 500 == 0 || copied == total)
            status(msg(message) + kBlank + QString::number(copied) + QLatin1Char('/') + QString::number(total));
    }
}

// Builds a new database, Convert.TMP, in the folder of the file, fills it from the file and
// renames it over the file. The later steps can then count on the tables of the current schema.
void copyIntoCurrentSchema(const QString &path)
{
    status(msg(1779));
    const QString target = FolderOfPath(path) + QStringLiteral("Convert.TMP");
    try {
        // Removes what an interrupted run may have left under this name. When that fails the user
        // sees two messages: the one below names the file, and the StepFailure is reported by
        // ConvertOldEstimate.
        db::removeDatabaseFile(target);
    } catch (const db::Error &error) {
        showMessage(msg(4121) + kBlank + target + kBlank + msg(4927), MessageIcon::Critical);
        throw StepFailure{6582, error};
    }
    try {
        bool jet3 = true;
        {
            db::Database old = openExclusively(path);
            // An engine version that starts with 2 clears the flag, any other leaves it set. The
            // block closes the file again before the new database is made.
            jet3 = !old.version().startsWith(QLatin1Char('2'));
        }
        CreateEstimateDatabase(target, jet3, true, false);
        {
            db::Workspace workspace;
            db::Database current = workspace.openDatabase(target, {true, false, {}});
            db::TransactionGuard guard(workspace);
            status(msg(1760));
            // This table is copied by the engine from the path, before the old file is opened
            // exclusively below.
            current.copyRowsFrom(QStringLiteral("EnvironTable"), path, QStringLiteral("EnvironTable"));
            db::Database old = workspace.openDatabase(path, {true, false, {}});
            static const QList<QPair<const char *, int>> kTables = {
                {"WordProc", 1774}, {"Minute", 1766},     {"CurrencyTable", 1767},
                {"HoursRates", 1769}, {"SupplyKind", 1773}, {"OptionsTextTable", 1765},
                {"OptionsTable", 1764},
            };
            for (const auto &[table, message] : kTables)
                copyTableByPosition(old, current, QString::fromLatin1(table), message);
            // Tested after the options have been copied, so a version the old file had is kept.
            // Without one the file is given 420, the lowest version that needs no step 1.
            if (!readNumberOption(current, kVersionLabel))
                writeNumberOption(current, kVersionLabel, 420);
            guard.commit();
        }
        // Both databases were closed at the end of the block above, which the rename needs.
        db::renameDatabaseFile(target, path);
    } catch (const db::Error &error) {
        throw StepFailure{6582, error};
    }
}

// --- Step 2: which tasks carry a minute, and their lines 0 and 1 --------------------------------

struct TaskRow
{
    QString code;
    QString label;
    db::Value thirdLines;
};

// A task code is eight pairs of characters, and the level is the number of pairs before the first
// "00": "0102000000000000" is at level 2. The code must have its full sixteen characters, because
// a pair that is absent is not "00" and would be counted.
int levelOf(const QString &code)
{
    int level = 0;
    for (int pair = 0; pair < 8; ++pair) {
        if (code.mid(pair * 2, 2) == QLatin1String("00"))
            break;
        ++level;
    }
    return level;
}

// With the parent "0102" and zeros, of level 2, the code "010203" and zeros is below it: the first
// four characters agree and its level is 3. "0103" and zeros is not, as the fourth character
// differs.
bool isBelow(const QString &code, const QString &parent, int parentLevel)
{
    return code != parent && code.left(parentLevel * 2) == parent.left(parentLevel * 2) &&
           levelOf(code) > parentLevel;
}

// The text fields are given empty strings rather than Null. The fields not named here are left to
// the defaults of the table.
void insertLine(db::Database &database, const QString &task, int line, double whole)
{
    database.execute(QStringLiteral("INSERT INTO Minute (TaskIndex, LineNumber, Description, Unit, TimeUnit, Supplier, "
                                    "Reference, Familly, UserDefinedField, DatabaseSource, FreeField, IndexForWholeMinute) "
                                    "VALUES (?, ?, '', '', '', '', '', '', '', '', '', ?)"),
                     {task, line, whole});
}

void rebuildMinuteStructure(const QString &path)
{
    try {
        StepFile file(path);
        db::Database &database = file.database();
        status(msg(1780));
        // Every task is first marked as having a minute, -1 being the engine's value for true. The
        // loop below clears the mark of the parents only.
        database.execute(QStringLiteral("UPDATE WordProc SET WPRIsAMinute = -1"));
        QList<QString> codes;
        {
            db::Recordset tasks = database.openRecordset(QStringLiteral("SELECT WPRIndex FROM WordProc ORDER BY WPRIndex"),
                                                         {}, db::RecordsetType::Snapshot);
            for (; !tasks.eof(); tasks.moveNext())
                codes << tasks.value(0).toString();
        }
        // A task with a task below it carries no minute; the total line keeps
        // its own. In code order a task's sub-tasks follow it.
        std::sort(codes.begin(), codes.end());
        // The sort puts a parent directly before its first sub-task, so comparing neighbours is
        // enough. In 0100, 0101, 0200 the first loses its mark because 0101 is below it, while
        // 0101 keeps its own.
        for (qsizetype i = 0; i + 1 < codes.size(); ++i) {
            const QString &code = codes.at(i);
            if (code.startsWith(QLatin1String("FF")))
                continue;
            const QString &next = codes.at(i + 1);
            if (!next.startsWith(QLatin1String("FF")) && isBelow(next, code, levelOf(code)))
                database.execute(QStringLiteral("UPDATE WordProc SET WPRIsAMinute = 0 WHERE WPRIndex = ?"), {code});
        }
        status(msg(4692));
        struct Walked
        {
            QString code, label;
            db::Value thirdLines;
            bool minute;
        };
        // The list is read completely before any update. It is in screen order, because the
        // numbers given below follow the place on the sheet and not the code.
        QList<Walked> walk;
        {
            db::Recordset tasks = database.openRecordset(
                QStringLiteral("SELECT WPRIndex, WPRLabel, WPRThirdLines, WPRIsAMinute FROM WordProc "
                               "ORDER BY WPRPosOnScreen, WPRIndex"),
                {}, db::RecordsetType::Snapshot);
            for (; !tasks.eof(); tasks.moveNext()) {
                const QString code = tasks.value(0).toString();
                // The first code with FF or ZZ ends the list: tasks placed after it on the screen
                // get no number and their minutes are not touched.
                if (code.startsWith(QLatin1String("FF")) || code.startsWith(QLatin1String("ZZ")))
                    break;
                walk.append({code, tasks.value(1).toString(), tasks.value(2), tasks.value(3).toBool()});
            }
        }
        // The lines 0 and 1 there are, and the old descriptions of the lines 0.
        QSet<QString> lineZero, lineOne;
        QHash<QString, QString> oldDescriptions;
        database.readRows(QStringLiteral("SELECT TaskIndex, LineNumber, Description FROM Minute WHERE LineNumber <= 1"), {},
                          [&](const db::RowValues &row) {
                              const QString task = row.value(0).toString();
                              if (row.value(1).toInt() == 0) {
                                  lineZero.insert(task);
                                  if (!row.value(2).isNull())
                                      oldDescriptions.insert(task, row.value(2).toString());
                              } else if (row.value(1).toInt() == 1) {
                                  lineOne.insert(task);
                              }
                          });
        int k = 0;
        for (const Walked &task : walk) {
            ++k;
            if (k % 100 == 1)
                status(msg(4691) + kBlank + QString::number(k));
            // The numbers are 10000 apart: the third task gets 30000. Tasks without a minute take
            // a number too, so the numbers found in the Minute table can have gaps.
            const double whole = k * 10000.0;
            database.execute(QStringLiteral("UPDATE WordProc SET WPRWholeMinuteIndex = ? WHERE WPRIndex = ?"),
                             {whole, task.code});
            QString description = task.label.trimmed();
            // A blank description adds nothing after the label.
            if (!task.thirdLines.isNull() && !task.thirdLines.toString().trimmed().isEmpty()) {
                QString text = task.thirdLines.toString();
                // The room left depends on the label: one of 10 characters leaves a width of 36.
                // The three characters of the separator are not counted.
                description += QStringLiteral(" - ") + CutTextToWidth(text, 46 - int(description.size()));
            }
            if (!task.minute) {
                database.execute(QStringLiteral("DELETE FROM Minute WHERE TaskIndex = ?"), {task.code});
                continue;
            }
            const bool line0 = lineZero.contains(task.code), line1 = lineOne.contains(task.code);
            if (!line0 && line1)
                throw db::Error(db::engine::kDuplicateKey, QStringLiteral("line 1 of %1 without its line 0").arg(task.code));
            if (!line0)
                insertLine(database, task.code, 0, whole);
            if (!line1)
                insertLine(database, task.code, 1, whole);
            // Lines numbered above 10000 keep the index they had.
            database.execute(QStringLiteral("UPDATE Minute SET IndexForWholeMinute = ? WHERE TaskIndex = ? AND LineNumber <= 10000"),
                             {whole, task.code});
            const QString old = oldDescriptions.value(task.code);
            database.execute(QStringLiteral("UPDATE Minute SET Familly = ?, Description = ? WHERE TaskIndex = ? AND LineNumber = 0"),
                             {old.left(20), QuotesToApostrophes(description), task.code});
        }
        // When there are two tasks or more, the first on the screen ends without any line, those
        // made in the loop included. A single task keeps its lines.
        if (k >= 2)
            database.execute(QStringLiteral("DELETE FROM Minute WHERE TaskIndex = ?"), {walk.first().code});
        raiseVersion(database, 422);
        file.commit();
    } catch (const db::Error &error) {
        throw StepFailure{6570, error};
    }
}

// --- Steps 3, 4 ------------------------------------------------------------------------------

void rewriteEnvironWorkbook(const QString &path)
{
    try {
        StepFile file(path);
        db::Database &database = file.database();
        status(msg(1781));
        // The stored workbook is read as it is by this version: only its version changes.
        status(msg(861));
        // A plain write is enough to raise the number, since planFor includes this step only for
        // versions up to 423.
        writeNumberOption(database, kVersionLabel, 424);
        file.commit();
    } catch (const db::Error &error) {
        throw StepFailure{6570, error};
    }
}

// A table that already has 241 fields or more is left as it is, and only the version is raised.
void widenTaskTable(const QString &path)
{
    try {
        StepFile file(path);
        db::Database &database = file.database();
        status(msg(1787));
        if (database.tableDef(QStringLiteral("WordProc")).fields.size() <= 240) {
            status(msg(927));
            db::TableDef wide = currentTable(QStringLiteral("WordProc"));
            // Keeps positions 0 to 240 of the current layout. Unlike rebuildTable, this leaves the
            // definition all its indexes.
            wide.fields = wide.fields.mid(0, 241);
            wide.name = QStringLiteral("SecondWordProc");
            database.createTable(wide);
            copyByName(database, QStringLiteral("WordProc"), wide.name);
            database.deleteTable(QStringLiteral("WordProc"));
            database.renameTable(wide.name, QStringLiteral("WordProc"));
        }
        raiseVersion(database, 425);
        file.commit();
    } catch (const db::Error &error) {
        throw StepFailure{6569, error};
    }
}

// --- Step 5: the texts of the tasks -------------------------------------------------------------

constexpr int kLongestLine = 255;
// Characters after this many are not read, which bounds the work on a very long text.
constexpr int kLongestScan = 99999;

// The lines of a text: each ends after its line feed, or is cut after the
// last blank of its last 101 characters once it reaches 255.
QStringList cutIntoLines(const QString &text)
{
    // Joined together, the lines give back the start of the text without a gap, line feeds
    // included. rowMemoOfDocument relies on this to find the look of each line by its offset.
    QStringList lines;
    const QString scanned = text.left(kLongestScan);
    QString line;
    for (qsizetype at = 0; at < scanned.size(); ++at) {
        line += scanned.at(at);
        if (scanned.at(at) == QLatin1Char('\n')) {
            lines << line;
            line.clear();
        } else if (line.size() >= kLongestLine) {
            // At 255 characters a blank counts from index 154 on. One at 200 gives a line of 201
            // characters, and the other 54 begin the next line. One at 150 is too far back, and
            // the line is cut at 255.
            const qsizetype blank = line.lastIndexOf(QLatin1Char(' '));
            if (blank >= line.size() - 101 && blank >= 0) {
                lines << line.left(blank + 1);
                line = line.mid(blank + 1);
            } else {
                lines << line;
                line.clear();
            }
        }
    }
    // A text longer than the scan keeps what was cut before it.
    if (!line.isEmpty() && text.size() <= kLongestScan)
        lines << line;
    return lines;
}

// The result is the number a row of the memo stores. An alignment outside the four cases gives 0.
int memoAlignment(office::ParagraphAlignment alignment)
{
    switch (alignment) {
    case office::ParagraphAlignment::Left: return 2;
    case office::ParagraphAlignment::Right: return 4;
    case office::ParagraphAlignment::Centred: return 3;
    case office::ParagraphAlignment::Justified: return 6;
    }
    return 0;
}

// Turns the rich text of a task into rows, one for each cut line. A row has a single look, that of
// its first character, so a change of font or weight inside a line is lost.
QString rowMemoOfDocument(const QByteArray &document)
{
    const office::RichText rich = office::readRichText(document);
    RowMemo memo;
    // Rows that a new RowMemo may start with must not come before those of the text.
    memo.rows.clear();
    qsizetype start = 0;
    for (const QString &line : cutIntoLines(rich.text)) {
        // `start` is the offset of the line in the text. Where no look is known for it, the row
        // takes the default look.
        const office::CharacterLook look =
            start < rich.looks.size() ? rich.looks.at(start) : office::CharacterLook();
        BillRowLook row;
        row.text = line;
        row.horizontalAlignment = memoAlignment(look.alignment);
        row.wordWrap = -1;
        row.verticalAlignment = 3;
        row.orientation = 0;
        row.fontName = look.fontName;
        // The size is stored in twentieths of a point: 11 points become 220. Fractions of a
        // twentieth are cut off.
        row.fontSize = int(look.pointSize * 20);
        row.bold = look.bold ? -1 : 0;
        row.italic = look.italic ? -1 : 0;
        row.underline = look.underline ? -1 : 0;
        row.strikeOut = look.strikeOut ? -1 : 0;
        memo.rows.push_back(row);
        // The size includes the line feed, which keeps the offset in step with the looks.
        start += line.size();
    }
    // Blank lines at the end of the text are no rows of the task; a text
    // without any line (an empty memo too) is one empty row.
    while (memo.rows.size() > 1 && memo.rows.back().text.trimmed().isEmpty())
        memo.rows.pop_back();
    if (memo.rows.empty()) {
        BillRowLook row;
        row.text.clear();
        memo.rows.push_back(row);
    }
    // The list has one entry fewer than there are rows: three rows give two empty texts.
    for (size_t i = 1; i < memo.rows.size(); ++i)
        memo.firstColumnTexts << QString();
    return formatRowMemo(memo);
}

} // namespace

// Runs in the transaction of the caller, who also sets the version. The texts are read into a list
// first, so that no query is open on WordProc while its rows are updated.
void ConvertTaskTexts(db::Database &database, const std::function<void(int task)> &progress)
{
    // Every task in the order of the quotation sheet; one without a text
    // gets the memo of one empty line.
    QList<QPair<QString, QString>> texts;
    database.readRows(QStringLiteral("SELECT WPRIndex, WPRDataMemo FROM WordProc ORDER BY WPRPosOnScreen, WPRIndex"), {},
                      [&](const db::RowValues &row) {
                          const db::Value stored = row.value(1);
                          texts.append({row.value(0).toString(), stored.isNull() ? QString() : stored.toString().trimmed()});
                      });
    int done = 0;
    for (const auto &[code, old] : texts) {
        // Called at the tasks 1, 26, 51 and so on, and at the last: for 60 tasks at 1, 26, 51 and
        // 60. The callback may be empty, and then nothing is counted.
        if (progress && (++done % 25 == 1 || done == int(texts.size())))
            progress(done);
        const QString memo = rowMemoOfDocument(old.toUtf8());
        QString pieces;
        if (!memo.isEmpty())
            for (const QString &piece : rowMemoPieces(memo))
                pieces += piece;
        // An empty memo is stored as Null, not as an empty string.
        database.execute(QStringLiteral("UPDATE WordProc SET WPRDataMemo = ? WHERE WPRIndex = ?"),
                         {memo.isEmpty() ? db::Value() : db::Value(pieces), code});
    }
}

namespace {

// The progress line of the text conversion panel, when the program shows one.
void textProgress(const QString &text)
{
    // The host may leave this callback unset; the events are processed all the same.
    if (documentHost().showTextConversion)
        documentHost().showTextConversion(text);
    QCoreApplication::processEvents();
}

void convertTaskTexts(const QString &path)
{
    struct ClosePanel
    {
        // The destructor runs on a normal end and on a throw alike. As the object is declared
        // outside the try block, the step's file is already closed by then.
        ~ClosePanel() { textProgress({}); }
    } closePanel;
    try {
        textProgress(msg(1782));
        StepFile file(path);
        db::Database &database = file.database();
        textProgress(msg(1772) + kBlank);
        ConvertTaskTexts(database, [](int task) { textProgress(msg(1770) + kBlank + QString::number(task)); });
        // This is already the number of the last step, so steps 6 and 7 do not change it when they
        // follow. A scratch file stopped between them is deleted, so the number does not reach the
        // user's file too early.
        writeNumberOption(database, kVersionLabel, 603);
        file.commit();
    } catch (const db::Error &error) {
        throw StepFailure{6573, error};
    }
}

// --- Steps 6, 7 ---------------------------------------------------------------------------------

void rebuildMinuteTable(const QString &path)
{
    try {
        StepFile file(path);
        db::Database &database = file.database();
        status(msg(1787));
        // The fields of the old layout between the free numbers and the
        // encoding fields go, with their contents.
        status(msg(2312));
        const db::TableDef old = database.tableDef(QStringLiteral("Minute"));
        QStringList dropped;
        // The fields are chosen by their position in the old table, then dropped by name. A table
        // of 40 fields gives the eight names at positions 39 down to 32; one of 32 fields or fewer
        // gives none.
        for (int position = 41; position >= 32; --position)
            if (position < old.fields.size())
                dropped << old.fields.at(position).name;
        status(msg(930));
        // One rebuild leaves those fields behind; the whole-minute index of
        // the older layout, which the next step removes, is not made again.
        rebuildTable(database, QStringLiteral("Minute"), {QStringLiteral("IndexOnTaskAndLine")}, dropped);
        raiseVersion(database, 600);
        file.commit();
    } catch (const db::Error &error) {
        throw StepFailure{6568, error};
    }
}

// The name must match exactly, case included.
bool hasIndex(const db::TableDef &table, const QString &name)
{
    return std::any_of(table.indexes.begin(), table.indexes.end(),
                       [&](const db::IndexDef &index) { return index.name == name; });
}

void widenMinuteReference(const QString &path)
{
    try {
        StepFile file(path);
        db::Database &database = file.database();
        const db::TableDef minute = database.tableDef(QStringLiteral("Minute"));
        // Position 19 is the field to widen. The test on the number of fields comes first because
        // at() must not be called past the end.
        const bool narrow = minute.fields.size() > 19 && minute.fields.at(19).size < 50;
        // The whole-minute index of the older layout goes with the rebuild.
        if (narrow || hasIndex(minute, QStringLiteral("WholeMinuteIndex"))) {
            status(msg(2753));
            rebuildTable(database, QStringLiteral("Minute"), {QStringLiteral("IndexOnTaskAndLine")});
        }
        status(msg(6175));
        raiseVersion(database, 603);
        file.commit();
    } catch (const db::Error &error) {
        throw StepFailure{6578, error};
    }
}

// --- The chain ------------------------------------------------------------------------------------

enum class Question { None, A, B, BAfterCompaction };

// Without steps and without `refused`, the file is left as it is and the opening goes on.
struct Plan
{
    Question question = Question::None;
    QList<int> steps;
    bool refused = false;
};

// Each test relies on the ones before it having returned: 421 starts at step 2 and 423 at step 3.
// Versions that fall in no range, such as 603 to 607, get an empty plan; from 608 on the file is
// refused.
Plan planFor(int version)
{
    if (version <= 419)
        return {Question::A, {1, 2, 3, 4, 5, 6, 7}};
    if (version <= 421)
        return {Question::A, {2, 3, 4, 5, 6, 7}};
    if (version <= 423)
        return {Question::A, {3, 4, 5, 6, 7}};
    if (version == 424)
        return {Question::A, {4, 5, 6, 7}};
    if (version == 425)
        return {Question::B, {5, 6, 7}};
    if (version >= 500 && version <= 512)
        return {Question::B, {6, 7}};
    if (version >= 600 && version <= 602)
        return {Question::BAfterCompaction, {7}};
    if (version >= 608)
        return {Question::None, {}, true};
    return {};
}

// The questions of kind B add a paragraph to the text. Any answer but Yes counts as a refusal.
bool askConversion(Question question)
{
    QString text = msg(4095) + QLatin1Char('\r');
    if (question != Question::A)
        text += msg(5621) + QStringLiteral("\r\r");
    text += msg(5998) + QStringLiteral("\r\r") + msg(6089);
    QCoreApplication::processEvents();
    return showMessage(text, MessageIcon::Question, {}, MessageButtons::YesNo) == MessageAnswer::Yes;
}

void runStep(int step, const QString &path)
{
    switch (step) {
    case 1: copyIntoCurrentSchema(path); break;
    case 2: rebuildMinuteStructure(path); break;
    case 3: rewriteEnvironWorkbook(path); break;
    case 4: widenTaskTable(path); break;
    case 5: convertTaskTexts(path); break;
    case 6: rebuildMinuteTable(path); break;
    case 7: widenMinuteReference(path); break;
    default: break;
    }
}

bool holdsEveryReleasesTables(const QString &path)
{
    static const QStringList kTables = {QStringLiteral("WordProc"),     QStringLiteral("Minute"),
                                        QStringLiteral("CurrencyTable"), QStringLiteral("HoursRates"),
                                        QStringLiteral("SupplyKind"),    QStringLiteral("OptionsTable"),
                                        QStringLiteral("OptionsTextTable"), QStringLiteral("EnvironTable")};
    try {
        // Opened for reading only, as this test comes before any copy has been made. An engine
        // error gives the same answer as a missing table.
        db::Database database = db::Workspace::defaultWorkspace().openDatabase(path, {false, true, {}});
        for (const QString &table : kTables)
            if (!database.hasTable(table))
                return false;
        return true;
    } catch (const db::Error &) {
        return false;
    }
}

QString replicaPathOf(const QString &source)
{
    QString name = FileNameOfPath(source);
    // A long name keeps its last 200 characters, so its extension survives: of 230 characters the
    // first 30 are replaced by three commas.
    if (name.size() > 200)
        name = QStringLiteral(",,,") + name.right(200).trimmed();
    return FolderOfPath(source) + msg(984) + kBlank + name;
}

} // namespace

// Gives false when the user keeps an existing replica as well as when the copy fails. The caller
// stops in both cases, so the conversion does not go on without the replica.
bool MakeReplicaBeforeConversion(const QString &source)
{
    const QString replica = replicaPathOf(source);
    if (QFileInfo::exists(replica)) {
        if (showMessage(msg(6488) + kBlank + replica + kBlank + msg(5587) + QStringLiteral("\r\r") + msg(6069),
                        MessageIcon::Question, msg(6487), MessageButtons::YesNo, 2) != MessageAnswer::Yes)
            return false;
        if (!removeEstimateDatabase(replica)) {
            showMessage(msg(3481) + kBlank + replica + msg(566), MessageIcon::Critical);
            return false;
        }
    }
    bool copied = false;
    {
        // The block ends the hold before a message is shown.
        StatusAndTimerHold hold(msg(2259));
        copied = copyEstimateDatabase(source, replica);
    }
    if (!copied) {
        showMessage(msg(3481) + kBlank + replica + msg(566), MessageIcon::Critical);
        return false;
    }
    showMessage(msg(3686) + kBlank + replica, MessageIcon::Information, msg(4079));
    return true;
}

// The result has three outcomes: `converted` when the file was replaced, `failed` when the opening
// must stop, and neither when there was nothing to convert.
ConversionResult ConvertOldEstimate(const ConversionRequest &request)
{
    ConversionResult result;
    // A failure names the user's own file, not the working copy it was unzipped to.
    const EstimateFileInfo info = ReadEstimateFileInfo(request.path, true, request.replicaSource);
    if (info.cannotOpen) {
        result.failed = true;
        return result;
    }
    if (request.checkLanguage) {
        QString language = info.language.trimmed();
        // An empty language and "Français" both count as "French" before the comparison with the
        // program's own language.
        if (language.isEmpty() || language == QStringLiteral("Français"))
            language = QStringLiteral("French");
        if (language != msg(7002).trimmed()) {
            showMessage(msg(4170) + QStringLiteral(")\r\n\r\n") + msg(1519), MessageIcon::Exclamation, msg(4002));
            result.failed = true;
            return result;
        }
    }
    // A file that lacks a table every release wrote is damaged, not old:
    // the opening refuses it with its own message, the file untouched.
    if (!holdsEveryReleasesTables(request.path))
        return result;
    const Plan plan = planFor(info.version);
    if (plan.refused) {
        // Writes the version with two decimals: 608 is shown as 6.08 and 612 as 6.12.
        const QString shown = QString::number(info.version / 100) + QLatin1Char('.') +
                              QStringLiteral("%1").arg(info.version % 100, 2, 10, QLatin1Char('0'));
        showMessage(msg(4096) + kBlank + shown + QStringLiteral("\r\r") + msg(6929), MessageIcon::Exclamation);
        result.failed = true;
        return result;
    }
    if (plan.steps.isEmpty())
        return result;

    // A private copy or a file opened for reading only is converted without a question and without
    // a replica. Failures are still reported.
    const bool silent = request.privateCopy || request.readOnly;
    // The work is done on a scratch copy, which takes the file's place only
    // when every step has succeeded.
    const QString scratch = request.path + QStringLiteral(".kzconvert");
    try {
        db::removeDatabaseFile(scratch);
        db::copyDatabaseFile(request.path, scratch);
    } catch (const db::Error &error) {
        reportStepFailure({6582, error});
        result.failed = true;
        return result;
    }
    // The common way out once the scratch copy exists. Convert.TMP is removed too, since step 1
    // may have stopped before renaming it. A user who answers No also ends here, with `failed`
    // set.
    auto giveUp = [&] {
        removeEstimateDatabase(scratch);
        removeEstimateDatabase(FolderOfPath(request.path) + QStringLiteral("Convert.TMP"));
        result.failed = true;
        return result;
    };
    // Each plan compacts the scratch copy once. For versions 600 to 602 this comes before the
    // question; for the others it waits for the answer, and the layout is then marked for a reset.
    if (plan.question == Question::BAfterCompaction)
        compactBeforeConversion(scratch);
    if (plan.question != Question::None && !silent && !askConversion(plan.question))
        return giveUp();
    if (plan.question != Question::BAfterCompaction) {
        compactBeforeConversion(scratch);
        result.resetLayout = true;
    }
    // The file itself is still untouched here, so the replica is a true copy of it. Where a
    // replica source is given, the replica is made from that file and placed beside it.
    if (!silent && !MakeReplicaBeforeConversion(request.replicaSource.isEmpty() ? request.path : request.replicaSource))
        return giveUp();
    {
        StatusAndTimerHold hold;
        try {
            for (int step : plan.steps) {
                // Each step commits on its own, so a failure in step 5 leaves the work of the
                // earlier steps in the scratch copy, which giveUp() deletes.
                runStep(step, scratch);
                QCoreApplication::processEvents();
            }
            // Opened only after the last step has closed the file, and closed again at the end of
            // the try block, before the rename below.
            db::Database database = openExclusively(scratch);
            // What the loading of a window adds to an older estimate is added here once.
            if (upgradeEstimateWhileLoading(database).failed)
                throw StepFailure{6578, db::Error(db::engine::kOperationNotSupported, QStringLiteral("WordProc"))};
        } catch (const StepFailure &failure) {
            reportStepFailure(failure);
            return giveUp();
        }
    }
    // Up to this line the user's file has not been written to. If the rename fails, the failure is
    // reported and the scratch copy is removed.
    if (!renameEstimateDatabase(scratch, request.path)) {
        reportStepFailure({6582, db::Error(db::engine::kCannotOpenForWriting, request.path)});
        return giveUp();
    }
    // Set only after the rename has succeeded, with -1 for true as in the file's own flags.
    EstimateWasConverted = -1;
    result.converted = true;
    return result;
}

} // namespace kz
