#pragma once
// The quotations the grid shows: the filter panel's fields and the sort keys
// turned into one query over Quotation with its client and its three lookup
// texts joined. Every typed text reaches the database as a bound value; a
// typed start of a number matches the numbers that begin with it, whatever
// characters it holds.
//
// The select list fixes the place of each value in a row (the column
// catalogue's queryColumn): 0 client number, 1 quotation number, 2 estimated
// price, 3 bound date, 4 delayed date, 5 project kind (MyField), 6 title,
// 7 stored state, 8 virtual number, 9 comments, 10 last currency, 11 last
// result, 12 last amount, 13 last currency, 14 free text, 15 company
// (COMPANY), 16 who quotes (CIPHER), 17 who manages (MANAGER), 18 to 107 the
// free fields, 108 the estimate's path, 109 the free text again.

#include "column_set.h"

#include "platform/db/database.h"

#include <QDate>
#include <QString>
#include <QStringList>

namespace kz::mgt {

enum class ResultChoice { Waiting = 0, Won = 1, Lost = 2, All = 3 };

// The filter panel as the user set it.
struct Filter
{
    QString quotationNumberStart;
    QString clientNumberStart;
    QString currency;    // empty: any
    QString projectKind; // texts of the lookup lists; empty: any
    QString whoQuotes;
    QString whoManages;
    ResultChoice result = ResultChoice::All;
    // Day numbers (days since 30 December 1899); each range counts its last
    // day whole.
    int createdFrom = 0, createdTo = 0;
    int delayedFrom = 0, delayedTo = 0;

    // The reset panel: any value, made from 1 January 1995 to 31 December of
    // `today`'s year, followed up from 1 January 1995 to 31 December of the
    // year after.
    static Filter defaults(const QDate &today);
    bool operator==(const Filter &) const = default;
};

int dayNumber(const QDate &date);
QDate dateOfDay(int dayNumber);

// The order of the grid: the entries of the column catalogue of the first and
// second keys (0: none) and the direction of both.
struct SortOrder
{
    int firstEntry = 0;
    int secondEntry = 0;
    bool descending = false;
};

// The field a column of the catalogue sorts by ("QUO-LastQuoteNumber" for
// who quotes: the lookups sort by their number); empty when the column cannot
// be sorted on (the company, a formula column, entry 0).
QString sortField(const ColumnSet &set, int entry);

// The query text and its bound values.
struct BuiltQuery
{
    QString sql;
    db::Params params;
    // Lookup texts no longer in their list: each is told, its condition left out.
    QStringList missingLookups; // the list's singular name and the text
};

// Builds the query of `filter` in `order`. The lookup texts are found in
// `database`; `lookupNames` are the singular names of the three lists
// (project kinds, who quotes, who manages) that name a missing one.
BuiltQuery buildQuotationQuery(db::Database &database, const Filter &filter, const ColumnSet &set,
                               const SortOrder &order, const LookupCaptions &lookupNames);

// The one quotation `virtualNumber` with the same select list (a row of the
// grid rewritten after an edit); no row when it is gone.
BuiltQuery quotationRowQuery(double virtualNumber);

// The currencies of the register's quotations for the filter's list: each
// last currency (trimmed, without double quotes), first met first, compared
// without regard to case; at most 101.
QStringList registerCurrencies(db::Database &database);

} // namespace kz::mgt
