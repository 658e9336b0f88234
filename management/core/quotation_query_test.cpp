/*
 * Runs the built queries against real databases, once for each engine that db::engines() gives.
 * The fixture creates a register, fills the lookup lists and inserts the six quotations of kRows.
 * The helper numbers() then builds a query, runs it and returns the quotation numbers in the order
 * found. Most tests change one thing in a filter that lets all six through and compare that list.
 */
#include "management/core/column_set.h"
#include "management/core/quotation_query.h"

#include "common/databases/price_databases.h"
#include "common/register/management_register.h"
#include "platform/db/test_support.h"
#include "tests/support/language_file.h"

#include <QDateTime>
#include <gtest/gtest.h>

namespace kz::mgt {
namespace {

using db::EngineTest;

// One quotation as SetUp inserts it. The moment of creation becomes its virtual number, by which
// the grid is ordered when no key is given.
struct Row
{
    const char *number, *client;
    QDateTime created;
    QDate delayed;
    int result;
    double amount;
    const char *currency;
    double kind, whoQuotes, whoManages;
};

// The hour gives the virtual number a fraction, so the day ranges are tested with times inside a
// day and not only at midnight.
QDateTime at(int y, int m, int d, int h = 9)
{
    return QDateTime(QDate(y, m, d), QTime(h, 0));
}

// Each odd row serves a case. 50%_A and 50XYA would both match "50%_" if its signs worked as
// wildcards, and OXBR stands against O'BR in the same way. 25-001 was made in the afternoon of a
// last day, "eur  " has small letters and spaces, and result 7 is none of the known ones. *26 has
// lookup numbers of 0, which no list holds.
const Row kRows[] = {
    {"26-001", "DUP01", at(2026, 3, 1), QDate(2026, 4, 1), 1, 1000, "EUR", 1, 1, 1},
    {"26-002", "DUP02", at(2026, 5, 1), QDate(2026, 6, 1), 2, 3000, "EUR", 2, 2, 1},
    {"25-001", "MAR01", at(2025, 12, 31, 15), QDate(2026, 1, 15), 0, 0, "CHF", 1, 2, 2},
    {"50%_A", "O'BR", at(2024, 6, 1), QDate(2024, 7, 1), 0, 500, "eur  ", 2, 1, 2},
    {"50XYA", "OXBR", at(2024, 6, 2), QDate(2024, 7, 2), 7, 200, "EUR", 2, 1, 2},
    {"*26", "STAR", at(2024, 6, 3), QDate(2024, 7, 3), 0, 100, "EUR", 0, 0, 0},
};

class QuotationQueryTest : public EngineTest
{
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        // A skip in the base class leaves only its own SetUp, so without this return the code
        // below would run without an engine.
        if (IsSkipped())
            return;
        loadLanguageFileForTests();
        const QString location = path(QStringLiteral("Entreprise.kzc"));
        CreateManagementDatabase(location);
        m_register = std::make_unique<reg::ManagementRegister>(location);
        m_set = defaultColumnSet({QStringLiteral("Type"), QStringLiteral("Chiffreur"), QStringLiteral("Responsable")});
        // Must come before the inserts below, which need the tables and fields of the register.
        layOutRegister(m_register->workspace(), db(), m_set);
        auto lookup = [this](const char *table, const char *number, const char *text, double n, const char *name) {
            db().execute(QStringLiteral("INSERT INTO %1 ([%2], [%3]) VALUES (?, ?)")
                             .arg(QString::fromLatin1(table), QString::fromLatin1(number), QString::fromLatin1(text)),
                         {n, QString::fromUtf8(name)});
        };
        lookup("ProjectKindTable", "ProjectKindNumber", "ProjectKindString", 1, "Toiture");
        lookup("ProjectKindTable", "ProjectKindNumber", "ProjectKindString", 2, "Façade");
        lookup("WhoQuoteTable", "WhoQuoteNumber", "WhoQuoteString", 1, "Zoé");
        lookup("WhoQuoteTable", "WhoQuoteNumber", "WhoQuoteString", 2, "Jean");
        lookup("WhoManageTable", "WhoManageNumber", "WhoManageString", 1, "Paul");
        lookup("WhoManageTable", "WhoManageNumber", "WhoManageString", 2, "Anne");
        // No client is inserted at all, so the company of every quotation is null; a test below
        // relies on that.
        for (const Row &r : kRows)
            db().execute(QStringLiteral("INSERT INTO Quotation ([QUO-QuotationNumber], [QUO-ClientNumber], [QUO-VirtualNumber], "
                                        "[QUO-DelayedDate], [QUO-LastResult], [QUO-LastAmount], [QUO-LastCurrency], "
                                        "[QUO-ProjectKindNumber], [QUO-LastQuoteNumber], [QUO-LastManageNumber]) "
                                        "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                         {QString::fromUtf8(r.number), QString::fromUtf8(r.client), db::dateSerial(r.created),
                          db::dateSerial(r.delayed), r.result, r.amount, QString::fromLatin1(r.currency), r.kind,
                          r.whoQuotes, r.whoManages});
    }
    void TearDown() override
    {
        // The register is let go before the base class clears up, so its database is no longer in
        // use then. After a skip the pointer is null and reset() does nothing.
        m_register.reset();
        EngineTest::TearDown();
    }
    // Usable only once SetUp has made the register.
    db::Database &db() { return m_register->database(); }

    static Filter everything()
    {
        // The year 2030 makes the ranges run from 1995 to the end of 2030 for creation and 2031
        // for follow-up, so all six quotations are inside.
        Filter f = Filter::defaults(QDate(2030, 1, 1));
        return f;
    }

    // The quotation numbers the query gives, in its order.
    QStringList numbers(const Filter &filter, const SortOrder &order = {}, QStringList *missing = nullptr)
    {
        // The captions are the singular names that begin the message about a missing lookup text.
        const BuiltQuery query = buildQuotationQuery(db(), filter, m_set, order,
                                                     {QStringLiteral("Type"), QStringLiteral("Chiffreur"), QStringLiteral("Responsable")});
        if (missing)
            *missing = query.missingLookups;
        QStringList found;
        // Place 1 of the select list is the quotation number.
        db().readRows(query.sql, query.params, [&found](const db::RowValues &row) { found << row.value(1).toString(); });
        return found;
    }

    std::unique_ptr<reg::ManagementRegister> m_register;
    ColumnSet m_set;
};

struct FilterCase
{
    const char *name;
    // Changes a fresh filter from everything(), so no case sees the settings of another.
    std::function<void(Filter &)> set;
    QStringList expected; // in creation order
};

TEST_P(QuotationQueryTest, EachFieldNarrowsTheQuotationsAloneAndTogether)
{
    // The typed " 26-" is found without its space, and "o'" finds O'BR in spite of the case.
    // Waiting leaves out 50XYA, because its result 7 is not 0, although "nothing" shows it.
    const std::vector<FilterCase> cases = {
        {"nothing", [](Filter &) {}, {"50%_A", "50XYA", "*26", "25-001", "26-001", "26-002"}},
        {"number start", [](Filter &f) { f.quotationNumberStart = QStringLiteral(" 26-"); }, {"26-001", "26-002"}},
        {"percent is itself", [](Filter &f) { f.quotationNumberStart = QStringLiteral("50%"); }, {"50%_A"}},
        {"underscore is itself", [](Filter &f) { f.quotationNumberStart = QStringLiteral("50%_"); }, {"50%_A"}},
        {"star is itself", [](Filter &f) { f.quotationNumberStart = QStringLiteral("*"); }, {"*26"}},
        {"quote in a client", [](Filter &f) { f.clientNumberStart = QStringLiteral("o'"); }, {"50%_A"}},
        {"client start", [](Filter &f) { f.clientNumberStart = QStringLiteral("DUP"); }, {"26-001", "26-002"}},
        {"currency in any case", [](Filter &f) { f.currency = QStringLiteral("eur"); },
         {"50%_A", "50XYA", "*26", "26-001", "26-002"}},
        {"other currency", [](Filter &f) { f.currency = QStringLiteral("CHF"); }, {"25-001"}},
        {"won", [](Filter &f) { f.result = ResultChoice::Won; }, {"26-001"}},
        {"lost", [](Filter &f) { f.result = ResultChoice::Lost; }, {"26-002"}},
        {"waiting", [](Filter &f) { f.result = ResultChoice::Waiting; }, {"50%_A", "*26", "25-001"}},
        {"made until the last day, its afternoon included",
         [](Filter &f) { f.createdTo = dayNumber(QDate(2025, 12, 31)); }, {"50%_A", "50XYA", "*26", "25-001"}},
        {"made from a day",
         [](Filter &f) { f.createdFrom = dayNumber(QDate(2026, 3, 1)); }, {"26-001", "26-002"}},
        {"answer expected within a range",
         [](Filter &f) {
             // Both ends count: 25-001 is expected on the first day of the range and 26-001 on the
             // last, while 26-002, in June, is past it.
             f.delayedFrom = dayNumber(QDate(2026, 1, 15));
             f.delayedTo = dayNumber(QDate(2026, 4, 1));
         },
         {"25-001", "26-001"}},
        {"project kind", [](Filter &f) { f.projectKind = QStringLiteral("Toiture"); }, {"25-001", "26-001"}},
        {"who quotes", [](Filter &f) { f.whoQuotes = QStringLiteral("Jean"); }, {"25-001", "26-002"}},
        {"who manages", [](Filter &f) { f.whoManages = QStringLiteral("Anne"); }, {"50%_A", "50XYA", "25-001"}},
        {"together",
         [](Filter &f) {
             // The client's start leaves 26-001 and 26-002, and the result then drops 26-002.
             // Currency and date fit the one that remains, which shows that the conditions are
             // joined by AND.
             f.clientNumberStart = QStringLiteral("DUP");
             f.result = ResultChoice::Won;
             f.currency = QStringLiteral("EUR");
             f.createdFrom = dayNumber(QDate(2026, 1, 1));
         },
         {"26-001"}},
    };
    for (const FilterCase &c : cases) {
        Filter filter = everything();
        c.set(filter);
        EXPECT_EQ(numbers(filter), c.expected) << c.name;
    }
}

// The creation range ends with 2025, which leaves out both quotations of 2026. The follow-up range
// runs on to the end of 2026; if it ended with 2025 too, 25-001 would be missing.
TEST_P(QuotationQueryTest, TheResetPanelOfTheYearsLastDayShowsTheQuotationsFollowedUpInTheNext)
{
    // 25-001 was made on the afternoon of 31 December 2025, to be followed up
    // on 15 January.
    EXPECT_EQ(numbers(Filter::defaults(QDate(2025, 12, 31))), (QStringList{"50%_A", "50XYA", "*26", "25-001"}));
}

TEST_P(QuotationQueryTest, ALookupTextNoLongerInItsListIsToldAndLeftOut)
{
    Filter filter = everything();
    filter.whoQuotes = QStringLiteral("Parti");
    QStringList missing;
    // All six come back, as the unknown text narrows nothing.
    EXPECT_EQ(numbers(filter, {}, &missing).size(), 6);
    EXPECT_EQ(missing, QStringList{QStringLiteral("Chiffreur Parti")});
}

TEST_P(QuotationQueryTest, TheLookupsSortByTheirNumberAndBothKeysTakeTheDirection)
{
    SortOrder order;
    // By number *26 has 0, then 26-001, 50%_A and 50XYA have 1, and 25-001 and 26-002 have 2; the
    // second key orders those that are equal. Sorted by name, Jean's two would come before Zoé's
    // three.
    order.firstEntry = 12; // who quotes: Zoé is 1, Jean 2
    order.secondEntry = 4; // quotation number
    EXPECT_EQ(numbers(everything(), order), (QStringList{"*26", "26-001", "50%_A", "50XYA", "25-001", "26-002"}));
    order.descending = true;
    // The exact reverse of the list above, which holds only if the second key turns round as well.
    EXPECT_EQ(numbers(everything(), order), (QStringList{"26-002", "25-001", "50XYA", "50%_A", "26-001", "*26"}));
    EXPECT_TRUE(sortField(m_set, 3).isEmpty()); // the company
}

TEST_P(QuotationQueryTest, TheRowCarriesEachColumnAtItsPlaceWithTheJoinedTexts)
{
    Filter filter = everything();
    filter.quotationNumberStart = QStringLiteral("26-001");
    // No lookup text is set, so the captions can stay empty.
    const BuiltQuery query = buildQuotationQuery(db(), filter, m_set, {}, {});
    int rows = 0;
    db().readRows(query.sql, query.params, [&](const db::RowValues &row) {
        ++rows;
        // 18 fixed places, 91 from the free field definitions and the free text at the end.
        EXPECT_EQ(row.count(), 110);
        EXPECT_EQ(row.value(m_set[5].queryColumn).toString().isEmpty(), true); // no title
        EXPECT_EQ(row.value(m_set[11].queryColumn).toString(), QStringLiteral("Toiture"));
        EXPECT_EQ(row.value(m_set[12].queryColumn).toString(), QStringLiteral("Zoé"));
        EXPECT_EQ(row.value(m_set[13].queryColumn).toString(), QStringLiteral("Paul"));
        EXPECT_EQ(row.number(m_set[7].queryColumn), 1000);
        // The left join keeps the quotation and gives null for the company.
        EXPECT_TRUE(row.value(m_set[3].queryColumn).isNull()); // no such client
    });
    // Without this the test would pass even if no row came and none of the checks above ran.
    EXPECT_EQ(rows, 1);
}

TEST_P(QuotationQueryTest, TheCurrencyListHoldsEachCodeOnce)
{
    // The "eur  " of the fourth row falls together with the "EUR" met before it. The query has no
    // ORDER BY, so the expected order is that of the insertions.
    EXPECT_EQ(registerCurrencies(db()), (QStringList{QStringLiteral("EUR"), QStringLiteral("CHF")}));
}

// Parameterised tests run only through this line: each one above is repeated for every engine and
// bears its name.
INSTANTIATE_TEST_SUITE_P(Engines, QuotationQueryTest, db::engines(), db::engineName);

} // namespace
} // namespace kz::mgt
