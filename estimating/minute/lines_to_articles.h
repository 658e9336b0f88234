#pragma once
// Minute lines recorded as articles of a price database: an article
// database (".KZB") or a virtual one (".VDB", whose rows point to the
// articles of other databases). Each line becomes an article with its keys,
// unit, currency, kinds, prices and times, extended columns and
// attachments; an article already there with the same keys is replaced (or
// edited in place under "RWEP" rights) once the user agrees.
//
// Everything is decided first (the questions asked while the lines are
// read), then the database is written in one short transaction that finds
// each article again by its keys, and only after its commit are the lines
// stamped with the date and the database they now belong to: a failure
// leaves the database and the lines as they were.

#include "estimating/articles/line_update.h"

#include <QString>
#include <functional>

namespace kz {

class EstimateContext;

// The five keys of a line or an article, trimmed.
struct ArticleKeys
{
    QString description, reference, family, supplier, userField;
};

// The answer of the overwrite question of a range of several lines.
enum class OverwriteAnswer { Replace = 0, Leave = 1, ReplaceAll = 2, LeaveAll = 3 };

struct LinesToArticlesRun
{
    // In
    QString TaskCode;
    int FirstLine = 0, LastLine = 0;
    int folder = 1;        // the target's database folder (1 to 10)
    QString fileName;      // the target's file name
    QString path;          // its location
    bool editInPlace = false; // "RWEP" rights on an article database
    bool kindsAsColumns = false;
    LineUpdateEstimate estimate; // currencies and user-column captions
    // The questions; each answers true for Yes.
    std::function<bool()> confirmDatedTarget;
    std::function<bool()> replaceArticleWithSheet;
    std::function<bool()> replaceSingleArticle;
    std::function<OverwriteAnswer(const ArticleKeys &)> overwrite;
    std::function<bool()> confirmEditInPlace;
    std::function<bool()> transferDocument;
    std::function<bool()> transferSheet;
    std::function<bool()> recordLinesWithoutSource; // a virtual target, some lines from no database
    // Told of each line before it is written (the record panel).
    std::function<void(int line, const ArticleKeys &keys)> showing;

    // Out
    int Recorded = 0;    // articles written
    QString Message;     // what stopped the run (already composed), empty when none
    bool Warning = false; // Message is a warning (else an error)
};

enum class LinesToArticlesOutcome {
    Written,      // the lines decided were written and stamped (maybe none)
    NothingToDo,  // no line of the range can be recorded
    Cancelled,    // the user declined; nothing written
    Failed,       // Message says why; nothing written
};

// The target's designation: "NN - file name".
QString articleDatabaseDesignation(int folder, const QString &fileName);

LinesToArticlesOutcome RecordLinesAsArticles(EstimateContext &estimate, LinesToArticlesRun &run);

// The lines written back into the articles they came from: each line's
// DatabaseSource names its database ("NN - file name", folders 1 to 10), the
// article is found there by its keys and rewritten from the line; no article
// is added. Every question answers true to pass the line over and go on,
// false to end the run (what was decided before is written).
struct SourceUpdateRun
{
    // In
    QString TaskCode;
    int FirstLine = 0, LastLine = 0;
    LineUpdateEstimate estimate;
    std::function<QString(int folder)> folderPath; // the database folder n
    std::function<QString(const QString &folder)> rights; // "ARTICLES" rights on a folder
    std::function<bool(const QString &path, bool dated)> sourceMissing;
    std::function<bool(const QString &path)> sourceNotAllowed; // a source named outside the database folders
    std::function<bool(const QString &path, bool lastLine)> readOnly;
    std::function<bool(const QString &message)> openingFailed;
    std::function<bool()> articleNotFound;
    std::function<bool()> replaceArticleWithSheet;
    std::function<bool()> transferDocument;
    std::function<bool()> transferSheet;

    // Out
    int Updated = 0;
    QList<std::pair<QString, int>> refreshed; // file name and folder of each database written, once each
    QString Message;
    bool Warning = false;
};

LinesToArticlesOutcome UpdateSourceArticles(EstimateContext &estimate, SourceUpdateRun &run);

} // namespace kz
