#pragma once
// The generation of an estimate from an ordinary conversion sheet, without any
// window: the outline check of the generate command, then the passes that turn
// the sheet's rows into the estimate's tasks (one task per row marked in
// columns A to G, its text taken from the rows below it as the user chose) and
// give every leaf task its first minute lines.
//
// The sheet is only read: the row keys the tasks get ("2x00015") come back in
// the outcome, for the caller to write into column H once the estimate is in
// place, so a refused or cancelled run leaves the sheet as it was.

#include "platform/db/database.h"
#include "platform/sheet/workbook.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

namespace kz::conversion {

// A fault of the outline markers: the sheet row of the "T" and the number of
// the message that explains it.
struct OutlineFault
{
    int row = 0;
    int message = 0;
    bool operator==(const OutlineFault &) const = default;
};

// The check of the outline markers of columns A to G (a "T" must close a task
// that has sub-tasks; a minute sheet takes no "T"), from the last row upward.
std::optional<OutlineFault> checkOutline(const sheet::Workbook &book, int sheet, bool minuteSheet);

// Which sheet rows make the text of a task (the answer of the question put
// before a generation).
enum class LinesPerTask {
    UpToNextMarker = 0,       // the task's row and the rows up to the next marked row
    UpToBlankDescription = 1, // ... and stopping before a blank description
    OneRow = 2,               // the task's row alone
};

// One detail line of a task read from a minute sheet (a row marked "X" in
// column H under the task's row), its fields within the estimate's limits.
struct DetailLine
{
    int sheetRow = 0;
    QString description, unit, supplier, reference, family, userField;
    double quantity = 0, pricePerUnit = 0, priceOff = 0, coeffOnPrice = 1, coeffOnTime = 1, timePerUnit = 0,
           freeDouble2 = 0;
    int localDouble = 0, supplyKind = 0, timeKind = 0;
    QString styleLetters = QString(10, QLatin1Char(' ')); // FreeField: bold, italic, underline marks
};

// One task of the generated estimate.
struct GeneratedTask
{
    QString code;          // WPRIndex
    int position = 0;      // WPRPosOnScreen
    int level = 0;         // 0 the root, 1 to 7
    int sheetRow = 0;      // the row it came from; 0 for an inserted root
    int lineInSheet = 0;   // WPRLineInExcel: level * 100000 + line number
    QString key;           // the row key for column H ("" for an inserted root)
    QString label, unit;
    double quantity = 0;
    int option = 0;        // WPRIsAnOption: 0, 1 first of a run, 3 further
    bool leaf = false;     // WPRIsAMinute
    double wholeMinuteIndex = 0;
    QString thirdLines;    // WPRThirdLines
    QString memo;          // WPRDataMemo, as its text
    // Taken over from the task of the estimate being updated.
    bool byTotal = false;
    QString linkText01, linkText02; // WPRBordText01, WPRBordText02
    double linkValue01 = 0;          // WPRBordValue01
    QString oldCode;                 // the old task whose minute lines it takes
    std::vector<DetailLine> details; // a leaf of a minute sheet: its lines from the sheet
};

// One row of the text of the task being written, as the generation window
// shows it.
struct BlockRow
{
    QString reference, description, unit;
    double quantity = 0;
};

struct GenerationSettings
{
    LinesPerTask linesPerTask = LinesPerTask::UpToNextMarker;
    // Told the progress of the passes ("Lecture de la ligne 12/40").
    std::function<void(const QString &)> progress;
    // Shown the rows of each task's text before the task is written.
    std::function<void(const std::vector<BlockRow> &)> showingBlock;
    // Asked between rows: true stops the run as cancelled.
    std::function<bool()> cancelled;
    // The update of an estimate: the keys of column H are kept, rows without
    // key numbered after `largestRowKey`.
    bool update = false;
    int largestRowKey = 0;
    // A minute sheet: every task is its row alone, and each leaf takes the
    // detail lines marked "X" in column H below it.
    bool minuteSheet = false;
};

struct GenerationOutcome
{
    enum Status { Done, Cancelled, Refused } status = Done;
    QString message;                  // the refusal, as the user reads it
    std::vector<GeneratedTask> tasks; // in sheet order
    // A minute sheet: the rows marked "X" in column H that no leaf took (under
    // a branch, above the first task); they stay red on the sheet.
    std::vector<int> unattachedRows;
};

// The detail line of sheet row `row` as the minute sheet's headings give its
// fields (exact headings, from column I to the last heading).
DetailLine readDetailLine(const sheet::Workbook &book, int sheet, int row);

// The tasks an ordinary sheet makes: refused rows and the cancel stop the pass.
GenerationOutcome planTasks(const sheet::Workbook &book, int sheet, const GenerationSettings &settings);

// Writes the planned tasks into a new estimate database as its creation left
// it (root and first task rows present), with lines 0 and 1 of every leaf, in
// one transaction. In an update every task is written again and the minute
// lines are left as they are, for mergeOldEstimate to keep, move or remove:
// no leaf gets empty lines. Database errors reach the caller as kz::db::Error.
void writeTasks(db::Database &database, const std::vector<GeneratedTask> &tasks, bool update = false);

// A task of the estimate being updated.
struct OldTask
{
    QString code;
    QString label;
    int position = 0;
    int lineInSheet = 0;
    QString thirdLines;
    int option = 0;
    bool byTotal = false;
    bool leaf = false;
    db::Value linkText01, linkText02, linkValue01;
};
// The tasks of an estimate database in screen order.
std::vector<OldTask> readOldTasks(db::Database &database);

// What the sheet still holds of an estimate's tasks.
struct SheetMatch
{
    QStringList lost;           // one line per task whose row went, or moved to another level
    int largestKey = 0;         // the greatest line number of the tasks' keys
    QString firstWithoutKey;    // the warning for the first task that came from no row
    std::vector<int> newRows;   // rows marked "X" without key
};
// `showing` (when given) is told each task before its row is looked for.
SheetMatch matchSheet(const sheet::Workbook &book, int sheet, const std::vector<OldTask> &old,
                      const std::function<void(const OldTask &)> &showing = {});
// Columns A to G of the new rows in red.
void colourNewRows(sheet::Workbook &book, int sheet, const std::vector<int> &rows);
// Columns A to G of every data row back to the sheet's light colour.
void colourOutline(sheet::Workbook &book, int sheet);

// The old estimate's options, link data and minute lines taken over by the
// tasks that kept their key, in one transaction. `database` is a copy of the
// old database at `oldPath` as writeTasks left it in an update: the lines of
// a task that kept its code stay in place, the others are read from the old
// database, which is not changed; lines no task takes are removed.
void mergeOldEstimate(db::Database &database, const QString &oldPath, std::vector<GeneratedTask> &tasks,
                      const std::vector<OldTask> &old);

// The options of a generated estimate: its "Error_In_File" mark, and the lock
// of its structure as the user answered.
void setGeneratedOptions(db::Database &database, bool lockStructure);

// The row keys of the tasks written into column H of the user's sheet (its
// other rows' keys emptied from row 3) and the estimate's path into H1 in red.
void writeKeysAndPath(sheet::Workbook &book, int sheet, const std::vector<GeneratedTask> &tasks,
                      const QString &estimatePath);
// After a generation from a minute sheet: H1 emptied in the red font of a
// generated sheet, the detail marks of column H light again but for the rows
// no task took, which are red.
void markMinuteSheet(sheet::Workbook &book, int sheet, const std::vector<int> &unattachedRows);

} // namespace kz::conversion
