#pragma once
// The statements of quotations (time tracking): a statement freezes a
// quotation's row as it stood at a moment, with the values the user saw, a
// name and the moment. They live in TrackFollowTable, whose first fields are
// those of Quotation in their order, then RecordingDate and StatementName;
// StatementNumber numbers the statements of one quotation from 1 in the
// order they were recorded, so two statements of the same second stay two.
// Statements are only added and deleted, never changed.

#include "platform/db/database.h"

#include <QList>
#include <QString>
#include <optional>
#include <utility>
#include <vector>

namespace kz::mgt {

// The fields of a quotation a statement copies (ordinals 0 to 107).
inline constexpr int kStatementQuotationFields = 108;

struct StatementHeading
{
    int number = 0;
    double recordingDate = 0;
    QString name;
};

struct Statement
{
    StatementHeading heading;
    std::vector<db::Value> fields; // the quotation's fields, by ordinal
};

// What one quotation's statement holds besides its row: values that replace
// the row's fields (by ordinal), as the user saw them.
struct StatementRequest
{
    double virtualNumber = 0;
    QList<std::pair<int, db::Value>> values;
};

struct StatementRecording
{
    int recorded = 0;
    // The first quotation found gone: nothing was recorded from it on.
    std::optional<double> missing;
};

// Gives a table of statements its numbers when it has none (the statements
// of each quotation numbered in the order of their recording); nothing when
// they are there. One transaction.
void numberStatements(db::Workspace &workspace, db::Database &database);

// Records a statement of each quotation of `requests`, in order, named `name`
// (trimmed, its first 250 characters), at `moment`, in one transaction.
// Stops at the first quotation that is gone; what came before it is kept.
StatementRecording recordStatements(db::Workspace &workspace, db::Database &database,
                                    const QList<StatementRequest> &requests, const QString &name, double moment);

// The statements of a quotation, the oldest first.
QList<StatementHeading> statementHeadings(db::Database &database, double virtualNumber);
std::optional<Statement> readStatement(db::Database &database, double virtualNumber, int number);
// The statement recorded last; nothing when there is none.
std::optional<Statement> latestStatement(db::Database &database, double virtualNumber);
// False when the statement is not there.
bool deleteStatement(db::Workspace &workspace, db::Database &database, double virtualNumber, int number);

// The text of a value cut to a stored text's size, then trimmed.
QString statementText(const QString &text, int size);

} // namespace kz::mgt
