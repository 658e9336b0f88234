#pragma once
// The run of a compiled modification request over the minute lines of a
// task branch (or of the whole estimate): every task of the branch in the
// order of the quotation sheet, every line of its minute from line 1, every
// clause on every line, a clause seeing what the clauses before it wrote.
//
// Every task of the branch is marked stale and the selling prices out of
// date, whether a line of it changes or not. A line of a configuration
// block ("T" or "S" at character 4 of FreeField, or "V", "U", "W" while
// group changes are locked) is never changed; a line whose attached sheet
// drives its price ("V" or "Y" at character 9) keeps its unit price,
// discount and time per unit. The lines are written as they are met, so a
// stopped run keeps what it wrote; the command's undo point takes it back.

#include "modification_request.h"

#include <array>

namespace kz::db {
class Database;
class Workspace;
}

namespace kz {

class EstimateContext;

// What the run shows while it goes, and the stop button it listens to.
// The task and the count of lines examined (every 15th line) are shown with
// the pending events let run, so the stop button is heard.
class ModificationRunDisplay
{
public:
    virtual ~ModificationRunDisplay() = default;
    virtual void showTask(const QString &path) = 0;
    virtual void showExamined(int lines) = 0;
    // The number of lines clause `clause` (from 1) changed.
    virtual void showClauseCount(int clause, int count) = 0;
    // True when the user asked the run to stop.
    virtual bool stopRequested() = 0;
};

struct ModificationRunResult
{
    int examined = 0;
    std::array<int, 21> changedByClause{};
    bool stopped = false;
    bool lockedLines = false; // a locked line met a clause that held
};

// Runs `request` over the branch of the task `targetCode` (all tasks for the
// root's code or an empty one). Throws db::Error when a line cannot be written.
ModificationRunResult RunModifRequest(EstimateContext &estimate, const CompiledRequest &request,
                                             const QString &targetCode, ModificationRunDisplay &display);

// Runs `request` over every article of the price database `database` (its
// Articles table), in one transaction of `workspace`: a delete clause
// deletes the article, another writes its target and `userMark` into
// LastUserInformation. The articles are walked in the order they were when
// the run began, so one whose keys change is met once. A stop commits the
// articles done. Throws db::Error when an article cannot be written (the
// database is then as it was).
ModificationRunResult RunRequestOverArticles(db::Workspace &workspace, db::Database &database,
                                             const CompiledRequest &request, bool currencyAsText,
                                             const QString &userMark, ModificationRunDisplay &display);

// One database of a run over article databases (the file `path`): opened
// alone, so that nobody else (a browser of another user, another run) has it
// open until the run ends, and nobody else's edit is lost; the request
// compiled again with this database's fields and checks (its currencies as
// codes or numbers, a dated database with a header or `priceRestricted`
// keeping prices, currencies and discounts out of reach, the forced selling
// price only where Articles has it); then RunRequestOverArticles.
struct DatabaseRunOutcome
{
    enum class Kind { Done, Refused, Failed };
    Kind kind = Kind::Done;
    QString message;            // the refusal, or the failure as told to the user
    int errorNumber = 0;        // the engine's number of a failure
    bool currencyAsText = false; // the database keeps currency codes
    ModificationRunResult result;
};
DatabaseRunOutcome RunRequestOverDatabase(const QString &path, const QString &requestText, const QString &targetText,
                                          bool priceRestricted, const QString &userMark,
                                          ModificationRunDisplay &display);

// Writes every minute line of the branch that meets a clause of the
// conditions-only `request` as an article of the new article database at
// `targetPath` (opened alone), once per set of keys, all in one transaction;
// once it is committed, the lines written are linked to the database
// (`designation` into their DatabaseSource). A stop commits and links what
// was met. Locked lines are left alone. Throws db::Error when an article
// cannot be written: the database then holds none of the run's articles
// and no line is linked.
ModificationRunResult RunSelectionIntoDatabase(EstimateContext &estimate, const CompiledRequest &request,
                                               const QString &targetCode, const QString &targetPath,
                                               const QString &designation, const std::array<QString, 100> &currencyCodes,
                                               ModificationRunDisplay &display);

// After a run, the estimate window's minute follows: the rows of kinds
// shown again, every task marked for recalculation, the environment to be
// refreshed (the end of ModifAutomatique).
void followModificationRun(EstimateContext &estimate);

// The request file last opened or saved in the window ("" when none).
struct ModificationRequestState
{
    QString SharedREQFile;
};
ModificationRequestState &modificationRequestState(EstimateContext &estimate);

} // namespace kz
