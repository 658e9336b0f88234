#pragma once
// Modification requests: a short text in which the user states, once,
// conditional changes that RunModifRequest applies to every minute
// line of a task and of the tasks below it (or of the whole estimate).
//
// A request is a list of clauses, each ended by ";":
//   IF <field> <comparison> <value> [AND|OR <condition>]... THEN <action> ;
// with one to four conditions and an action that is the erase verb alone or
// "<target> = <value> [<operator> <operand>]". The keywords and the field
// names are words of the message table (one word each, a user column's
// name with its blanks and brackets made "_"), matched exactly; texts and
// dates are written between double quotes, numbers bare with the user's
// decimal separator, dates with the user's date separator (day, month,
// year). AND binds before OR; there are no parentheses.
//
// CompileRequest checks the whole request before anything changes: the
// first faulty clause is refused with its message and its place in the
// text, so the dialog selects it.

#include "platform/db/value.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace kz {

struct MinuteGridState;

/* The vocabulary */
enum class RequestFieldKind { Number, Text, Date };

struct RequestField
{
    QString word;            // as the field list inserts it: the name between two blanks
    RequestFieldKind kind;
    int field;               // ordinal of the field in `Minute`
};

// The field list of a request over minute lines: the 25 fixed fields, then
// the user numeric columns the grid shows, in field order.
QList<RequestField> minuteRequestFields(const MinuteGridState &grid);

// The field list of a request over the articles of price databases (15
// fields). Each article field resolves to the minute field of the same
// meaning (HardPrice to PricePerUnit, WorkTime to TimePerUnit...), so one
// evaluator serves lines and articles; the currency is a text field of three
// letters when the database keeps currency codes, else a number.
QList<RequestField> articleRequestFields(bool currencyAsText);
// The column of Articles a resolved field reads and writes; empty for none.
QString articleColumnOfField(int field, bool currencyAsText);
// A clause this database refuses: price, currency and discount targets in a
// restricted database, the forced selling price where Articles has fewer
// than 25 fields. The warning, or nothing.
std::optional<QString> refuseForArticleDatabase(const struct CompiledRequest &request, bool restricted,
                                                int articleFieldCount, const QString &path, bool currencyAsText);

// The texts that the condition list, the verb list and the operator
// buttons insert, in their order (each word between two blanks), and the
// operator buttons' captions.
QStringList requestConditionWords();
QStringList requestVerbs();
QStringList requestOperatorCaptions();
QStringList requestOperatorTexts();

/* The compiled request */
enum class RequestComparison { Equal = 1, Greater, Less, Contains, BeginsWith, EndsWith, Different };

struct RequestOperand
{
    int field = -1;          // a field of the line, or -1 for the constant
    db::Value constant;      // a number (dates as day numbers) or a text
};

struct RequestCondition
{
    int field = 0;
    RequestComparison comparison = RequestComparison::Equal;
    db::Value value;
    bool orBefore = false;   // joined to the previous condition by OR (else AND)
};

struct RequestClause
{
    int number = 0;          // the clause's place in the request, from 1
    QList<RequestCondition> conditions;
    bool erase = false;
    int target = -1;
    RequestOperand value;
    QChar arithmetic;        // '+', '-', '*', '/' or none
    RequestOperand operand;
};

struct CompiledRequest
{
    QList<RequestClause> clauses;   // the modification clauses, in order
    // The update verb, a clause of its own: the estimate's lines are updated
    // from their price databases before the clauses (it was the first
    // clause) and/or after them (the last one).
    bool updateBefore = false, updateAfter = false;
};

// Why a request was refused: the message, and the characters of the
// request text to select (the faulty clause), or the caret at the end.
struct RequestRefusal
{
    QString message;
    int selectionStart = -1;
    int selectionLength = 0;
    bool caretAtEnd = false;
    bool beepOnly = false;   // an empty request
    bool noTarget = false;   // no target was chosen: the target button takes the focus
    bool error = false;      // shown with the error icon (the update verb misplaced)
    bool declined = false;   // the user declined the update of the whole estimate: nothing to say
};

struct CompileResult
{
    std::optional<CompiledRequest> request;
    RequestRefusal refusal;
};

// What a request runs over: the minute lines of a task branch, the
// articles of price databases, or a selection of lines written into a new
// database (its clauses are conditions alone, joined by AND or OR, without
// THEN and action).
enum class RequestRunMode { Lines, Articles, Selection };

// The update verb updates every line of the estimate whatever the target:
// unless the target is the whole estimate, `confirmWholeUpdate` asks the
// user first (none: taken as agreed). Over articles the verb is refused.
CompileResult CompileRequest(const QString &request, const QString &target, const QList<RequestField> &fields,
                             RequestRunMode mode = RequestRunMode::Lines,
                             const std::function<bool()> &confirmWholeUpdate = {});

/* Evaluation on one line */
// The line's fields by ordinal.
using RequestLine = QList<db::Value>;

// Whether the conditions of `clause` hold on `line` (empty fields read as
// their defaults).
bool EvaluateClause(const RequestClause &clause, const RequestLine &line);
// The new value of the clause's target, bounded to what the field takes.
db::Value ComputeNewValue(const RequestClause &clause, const RequestLine &line);

/* Request files (".REQ") */
struct RequestFile
{
    QString target, request, targetCode;
};
// Writes the four lines; false when the file cannot be written.
bool writeRequestFile(const QString &path, const RequestFile &file);
std::optional<RequestFile> readRequestFile(const QString &path);
// The same from the file's bytes.
std::optional<RequestFile> parseRequestFile(const QByteArray &bytes);

} // namespace kz
