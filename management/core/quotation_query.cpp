/*
 * Turns a filter and a sort order into the text of one SELECT and the list of its bound values.
 * The select list and the joins are fixed; each filter field that is set adds a condition and its
 * value together. The values are matched to the question marks by position, so both must grow in
 * the same order. Building a query reads the database only to find the numbers of lookup texts;
 * running the result is left to the caller.
 */
#include "quotation_query.h"

#include "common/register/management_register.h"
#include "platform/db/text_compare.h"

#include <cmath>

namespace kz::mgt {

namespace {

// Day 0 of the day numbers: 1 January 1900 is 2 and 1 January 1995 is 34700.
const QDate kDayZero(1899, 12, 30);

QString selectList()
{
    // Readers take the values by position, so the order is a contract: these 18 items fill places
    // 0 to 17. The last currency stands twice, and taking one out would shift every place after
    // it.
    QStringList items = {
        QStringLiteral("q.[QUO-ClientNumber]"),
        QStringLiteral("q.[QUO-QuotationNumber]"),
        QStringLiteral("q.[QUO-EstimatedPrice]"),
        QStringLiteral("q.[QUO-BoundDate]"),
        QStringLiteral("q.[QUO-DelayedDate]"),
        QStringLiteral("p.[ProjectKindString] AS MyField"),
        QStringLiteral("q.[QUO-Title]"),
        QStringLiteral("q.[QUO-StoredState]"),
        QStringLiteral("q.[QUO-VirtualNumber]"),
        QStringLiteral("q.[QUO-Comments]"),
        QStringLiteral("q.[QUO-LastCurrency]"),
        QStringLiteral("q.[QUO-LastResult]"),
        QStringLiteral("q.[QUO-LastAmount]"),
        QStringLiteral("q.[QUO-LastCurrency]"),
        QStringLiteral("q.[QUO-FreeField]"),
        QStringLiteral("c.[CLI-Company] AS COMPANY"),
        QStringLiteral("w.[WhoQuoteString] AS CIPHER"),
        QStringLiteral("m.[WhoManageString] AS MANAGER"),
    };
    // These names fill the places from 18 on, and the free text added after them comes last.
    for (const db::FieldDef &f : freeFieldDefs())
        items << QStringLiteral("q.[%1]").arg(f.name);
    items << QStringLiteral("q.[QUO-FreeField]");
    return items.join(QStringLiteral(", "));
}

// The left joins keep a quotation whose client or lookup number is found nowhere; its joined texts
// are then null. The text ends inside the WHERE clause, so whatever is appended must begin with
// AND or ORDER BY. A virtual number that is 0 or null is left out.
const QString kJoins = QStringLiteral(
    " FROM Quotation q"
    " LEFT JOIN Client c ON c.[CLI-Number] = q.[QUO-ClientNumber]"
    " LEFT JOIN ProjectKindTable p ON p.[ProjectKindNumber] = q.[QUO-ProjectKindNumber]"
    " LEFT JOIN WhoQuoteTable w ON w.[WhoQuoteNumber] = q.[QUO-LastQuoteNumber]"
    " LEFT JOIN WhoManageTable m ON m.[WhoManageNumber] = q.[QUO-LastManageNumber]"
    " WHERE q.[QUO-VirtualNumber] <> 0");

struct LookupTable
{
    // Table and column names that go into the SQL text itself, since names cannot be bound; they
    // must stay constants of the program.
    const char *table, *text, *number, *quotationField;
};

constexpr LookupTable kProjectKinds{"ProjectKindTable", "ProjectKindString", "ProjectKindNumber", "QUO-ProjectKindNumber"};
constexpr LookupTable kWhoQuote{"WhoQuoteTable", "WhoQuoteString", "WhoQuoteNumber", "QUO-LastQuoteNumber"};
constexpr LookupTable kWhoManage{"WhoManageTable", "WhoManageString", "WhoManageNumber", "QUO-LastManageNumber"};

QString s(const char *text)
{
    return QString::fromLatin1(text);
}

} // namespace

Filter Filter::defaults(const QDate &today)
{
    Filter f;
    f.createdFrom = f.delayedFrom = dayNumber(QDate(1995, 1, 1));
    f.createdTo = dayNumber(QDate(today.year(), 12, 31));
    // A quotation's follow-up lies ahead of it (a new one's a week after its
    // day): one made in the last days of the year is followed up in the next.
    f.delayedTo = dayNumber(QDate(today.year() + 1, 12, 31));
    return f;
}

int dayNumber(const QDate &date)
{
    // Negative before day zero; an invalid date gives 0, because daysTo does.
    return int(kDayZero.daysTo(date));
}

QDate dateOfDay(int dayNumber)
{
    return kDayZero.addDays(dayNumber);
}

QString sortField(const ColumnSet &set, int entry)
{
    // Must come before any use of set, as it keeps the index within the array.
    if (entry <= 0 || entry >= kColumnEntries || entry == 3)
        return {};
    switch (entry) {
    case 11:
        return QStringLiteral("QUO-ProjectKindNumber");
    case 12:
        return QStringLiteral("QUO-LastQuoteNumber");
    case 13:
        return QStringLiteral("QUO-LastManageNumber");
    default:
        break;
    }
    // A formula column has no field in the database that ORDER BY could name.
    if (entry >= 15 && set[size_t(entry)].isFormula())
        return {};
    return set[size_t(entry)].fieldName;
}

BuiltQuery buildQuotationQuery(db::Database &database, const Filter &filter, const ColumnSet &set,
                               const SortOrder &order, const LookupCaptions &lookupNames)
{
    BuiltQuery query;
    QString conditions;
    // Blank text adds nothing. Otherwise the condition and its pattern are added in one go, which
    // keeps the question marks and the values in step.
    auto beginsWith = [&](const QString &typed, const char *field) {
        if (typed.trimmed().isEmpty())
            return;
        conditions += QStringLiteral(" AND ") + db::jetLikeCondition(QStringLiteral("q.[%1]").arg(s(field)));
        query.params << reg::beginsWithPattern(typed.trimmed());
    };
    beginsWith(filter.quotationNumberStart, "QUO-QuotationNumber");
    beginsWith(filter.clientNumberStart, "QUO-ClientNumber");

    auto lookup = [&](const QString &text, const LookupTable &table, const QString &listName) {
        if (text.isEmpty())
            return;
        // Stays empty when no row has the text. If several have it, the first number read is kept.
        std::optional<double> number;
        database.readRows(QStringLiteral("SELECT [%1] FROM %2 WHERE [%3] = ?").arg(s(table.number), s(table.table), s(table.text)),
                          {text}, [&number](const db::RowValues &row) {
                              if (!number)
                                  number = row.number(0);
                          });
        if (!number) {
            query.missingLookups << listName + QLatin1Char(' ') + text;
            return;
        }
        conditions += QStringLiteral(" AND q.[%1] = ?").arg(s(table.quotationField));
        query.params << *number;
    };
    lookup(filter.projectKind, kProjectKinds, lookupNames.projectKind);
    lookup(filter.whoQuotes, kWhoQuote, lookupNames.whoQuotes);
    lookup(filter.whoManages, kWhoManage, lookupNames.whoManages);

    // The enum values are the stored numbers 0, 1 and 2, so renumbering them would change what is
    // found. All adds no condition and so also shows results outside these three.
    switch (filter.result) {
    case ResultChoice::Waiting:
    case ResultChoice::Won:
    case ResultChoice::Lost:
        conditions += QStringLiteral(" AND q.[QUO-LastResult] = ?");
        query.params << int(filter.result);
        break;
    case ResultChoice::All:
        break;
    }

    // Both sides are trimmed and put in capitals: a stored "eur  " is found by "EUR".
    if (!filter.currency.trimmed().isEmpty()) {
        conditions += QStringLiteral(" AND UPPER(TRIM(q.[QUO-LastCurrency])) = ?");
        query.params << filter.currency.trimmed().toUpper();
    }

    // Each range takes its last day whole: a quotation made in the
    // afternoon of the last day is inside.
    conditions += QStringLiteral(" AND q.[QUO-VirtualNumber] >= ? AND q.[QUO-VirtualNumber] < ?"
                                 " AND q.[QUO-DelayedDate] >= ? AND q.[QUO-DelayedDate] < ?");
    // The upper bounds are the start of the following day: 31 December 2025 is 46022, so 15:00 on
    // that day, 46022.625, is below 46023. The four values follow the order of the question marks
    // above. A null delayed date meets neither comparison, which leaves the quotation out.
    query.params << double(filter.createdFrom) << double(filter.createdTo) + 1 << double(filter.delayedFrom)
                 << double(filter.delayedTo) + 1;

    const QString direction = order.descending ? QStringLiteral(" DESC") : QStringLiteral(" ASC");
    QStringList keys;
    const QString first = sortField(set, order.firstEntry);
    keys << QStringLiteral("q.[%1]").arg(first.isEmpty() ? QStringLiteral("QUO-VirtualNumber") : first) + direction;
    const QString second = sortField(set, order.secondEntry);
    // The second key counts only beside a usable first one; without that the grid goes by virtual
    // number.
    if (!first.isEmpty() && !second.isEmpty() && second != first)
        keys << QStringLiteral("q.[%1]").arg(second) + direction;
    // Breaks ties, so that quotations with equal keys come in a settled order.
    if (first != QLatin1String("QUO-VirtualNumber"))
        keys << QStringLiteral("q.[QUO-VirtualNumber]") + direction;

    query.sql = QStringLiteral("SELECT ") + selectList() + kJoins + conditions + QStringLiteral(" ORDER BY ")
                + keys.join(QStringLiteral(", "));
    return query;
}

BuiltQuery quotationRowQuery(double virtualNumber)
{
    BuiltQuery query;
    query.sql = QStringLiteral("SELECT ") + selectList() + kJoins + QStringLiteral(" AND q.[QUO-VirtualNumber] = ?");
    // Doubles are compared exactly, so the caller must pass the number as it was read, not one
    // rounded or rebuilt from a date.
    query.params << virtualNumber;
    return query;
}

QStringList registerCurrencies(db::Database &database)
{
    QStringList codes;
    // The codes in capitals, used only to compare: "EUR" followed by "eur" keeps the first
    // spelling alone.
    QStringList upper;
    database.readRows(QStringLiteral("SELECT [QUO-LastCurrency] FROM Quotation"), {}, [&](const db::RowValues &row) {
        // Once the list is full, further rows are passed over.
        if (codes.size() >= 101)
            return;
        const db::Value value = row.value(0);
        if (value.isNull())
            return;
        const QString code = value.toString().trimmed();
        if (code.isEmpty() || code.contains(QLatin1Char('"')) || upper.contains(code.toUpper()))
            return;
        codes << code;
        upper << code.toUpper();
    });
    return codes;
}

} // namespace kz::mgt
