/*
 * Tests the recording, reading, deleting and numbering of statements on a real register, once per
 * database engine. The fixture creates the register and keeps one handle open for the whole test,
 * which the calls and the checks share. Tests add quotations through a helper that returns their
 * keys, record statements under those keys, and compare the numbers found afterwards. One test
 * swaps the statements table for one without numbers, to start from the state numberStatements is
 * meant for.
 */
#include "management/core/column_set.h"
#include "management/core/register_settings.h"
#include "management/core/statements.h"

#include "common/databases/price_databases.h"
#include "common/register/management_register.h"
#include "common/secrets.h"
#include "platform/db/test_support.h"
#include "tests/support/language_file.h"

#include <gtest/gtest.h>

namespace kz::mgt {
namespace {

using db::EngineTest;

class StatementsTest : public EngineTest
{
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        if (IsSkipped())
            return;
        loadLanguageFileForTests();
        setSecretWait([](int) {});
        m_location = path(QStringLiteral("Entreprise.kzc"));
        CreateManagementDatabase(m_location);
        m_register = std::make_unique<reg::ManagementRegister>(m_location);
        layOutRegister(workspace(), base(),
                       defaultColumnSet({QStringLiteral("Type"), QStringLiteral("Chiffreur"), QStringLiteral("Responsable")}));
        addProgramTables(workspace(), base(), 100);
    }
    void TearDown() override
    {
        // The register closes before the base cleans up. After a skipped SetUp the pointer is null
        // and this does nothing.
        m_register.reset();
        EngineTest::TearDown();
    }
    db::Database &base() { return m_register->database(); }
    db::Workspace &workspace() { return m_register->workspace(); }
    double quotation(const QString &number)
    {
        reg::QuotationInput input;
        input.quotationNumber = number;
        input.clientNumber = QStringLiteral("C1");
        input.title = QStringLiteral("Devis ") + number;
        input.boundDate = QStringLiteral("05.01.2026");
        // The first call finds no client C1 and creates it; later calls keep it, so a test can add
        // several quotations.
        return m_register->recordQuotation(input, {QStringLiteral("C1"), QStringLiteral("Martin"), {}, {}, {}, {}, {}},
                                           m_register->client(QStringLiteral("C1")) ? reg::ClientWrite::Keep
                                                                                    : reg::ClientWrite::Create);
    }
    QList<int> numbers(double virtualNumber)
    {
        QList<int> found;
        for (const StatementHeading &heading : statementHeadings(base(), virtualNumber))
            found << heading.number;
        return found;
    }

    QString m_location;
    std::unique_ptr<reg::ManagementRegister> m_register;
};

// Ordinals in the Quotation row, which index both the request values and Statement::fields; they
// have to follow the table's layout.
constexpr int kTitle = 6, kFirstNumber = 17, kFirstText10 = 67;

TEST_P(StatementsTest, StatementsOfOneSecondStayTwoAndAreReadDeletedAndGoWithTheirQuotation)
{
    const double school = quotation(QStringLiteral("26-0001"));
    const double town = quotation(QStringLiteral("26-0002"));
    const double moment = 46400.5;
    // The values as the grid showed them replace the row's own.
    const StatementRecording first = recordStatements(
        workspace(), base(), {{school, {{kFirstNumber, 12.5}, {kFirstText10, QStringLiteral("zinc")}}}, {town, {}}},
        QStringLiteral("  Janvier  "), moment);
    EXPECT_EQ(first.recorded, 2);
    EXPECT_FALSE(first.missing);
    // Same moment as before, so the number has to tell the two statements of this quotation apart.
    recordStatements(workspace(), base(), {{school, {{kFirstNumber, 20.0}}}}, QStringLiteral("Janvier bis"), moment);
    EXPECT_EQ(numbers(school), (QList<int>{1, 2}));
    EXPECT_EQ(numbers(town), (QList<int>{1}));

    const std::optional<Statement> older = readStatement(base(), school, 1);
    ASSERT_TRUE(older);
    EXPECT_EQ(older->heading.name, QStringLiteral("Janvier"));
    EXPECT_EQ(older->heading.recordingDate, moment);
    // Not among the replaced values, so this comes from the quotation's row.
    EXPECT_EQ(older->fields[size_t(kTitle)].toString(), QStringLiteral("Devis 26-0001"));
    EXPECT_EQ(older->fields[size_t(kFirstNumber)].toDouble(), 12.5);
    EXPECT_EQ(older->fields[size_t(kFirstText10)].toString(), QStringLiteral("zinc"));
    // Both dates are equal, so the choice has to rest on the number.
    const std::optional<Statement> latest = latestStatement(base(), school);
    ASSERT_TRUE(latest);
    EXPECT_EQ(latest->heading.name, QStringLiteral("Janvier bis"));
    EXPECT_EQ(latest->fields[size_t(kFirstNumber)].toDouble(), 20.0);

    EXPECT_TRUE(deleteStatement(workspace(), base(), school, 1));
    // The second deletion finds no row, which is reported as false and is no error.
    EXPECT_FALSE(deleteStatement(workspace(), base(), school, 1));
    EXPECT_EQ(numbers(school), (QList<int>{2}));
    // A new statement never takes the number of one deleted before the last.
    recordStatements(workspace(), base(), {{school, {}}}, QStringLiteral("Février"), moment + 30);
    // The highest number left was 2, so 3 follows and the gap at 1 stays.
    EXPECT_EQ(numbers(school), (QList<int>{2, 3}));

    m_register->removeQuotation(school);
    EXPECT_TRUE(numbers(school).isEmpty());
    // Only the statements of the removed quotation go.
    EXPECT_EQ(numbers(town), (QList<int>{1}));
}

TEST_P(StatementsTest, AQuotationGoneStopsTheRecordingAndWhatCameBeforeIsKept)
{
    const double school = quotation(QStringLiteral("26-0001"));
    const double town = quotation(QStringLiteral("26-0002"));
    // The middle key belongs to no quotation. `town` exists, but it comes after the break and gets
    // nothing.
    const StatementRecording done =
        recordStatements(workspace(), base(), {{school, {}}, {12345.0, {}}, {town, {}}}, QStringLiteral("Mars"), 46400);
    EXPECT_EQ(done.recorded, 1);
    ASSERT_TRUE(done.missing);
    EXPECT_EQ(*done.missing, 12345.0);
    EXPECT_EQ(numbers(school), (QList<int>{1}));
    EXPECT_TRUE(numbers(town).isEmpty());
    // A name is kept to its first 250 characters.
    recordStatements(workspace(), base(), {{town, {}}}, QString(300, QLatin1Char('n')), 46401);
    EXPECT_EQ(latestStatement(base(), town)->heading.name.size(), 250);
}

TEST_P(StatementsTest, StatementsOfAnOlderRegisterAreNumberedInTheOrderOfTheirRecording)
{
    const double school = quotation(QStringLiteral("26-0001"));
    // An older register: its statements have no numbers.
    db::TableDef older = base().tableDef(QStringLiteral("TrackFollowTable"));
    // numberStatements returns at once when the column exists, so it has to go for the test to
    // reach the numbering.
    older.fields.removeIf([](const db::FieldDef &f) { return f.name == QLatin1String("StatementNumber"); });
    // IndexOnEstimateAndNumber names the removed column, so the table could not be created with
    // it.
    older.indexes.removeIf([](const db::IndexDef &i) { return i.name != QLatin1String("IndexOnEstimateAndTime"); });
    base().deleteTable(older.name);
    base().createTable(older);
    // Stored out of date order: numbering by order of insertion would give "1Trois" and fail
    // below.
    for (const auto &[date, name] : {std::pair{46402.0, "Trois"}, std::pair{46400.0, "Un"}, std::pair{46401.0, "Deux"}}) {
        db::Recordset rows = base().openTable(QStringLiteral("TrackFollowTable"));
        rows.addNew();
        rows.setValue(u"QUO-VirtualNumber", school);
        rows.setValue(u"RecordingDate", date);
        rows.setValue(u"StatementName", QString::fromLatin1(name));
        rows.update();
    }
    numberStatements(workspace(), base());
    QStringList names;
    // Number and name are joined so that one comparison checks both the numbers and the order.
    for (const StatementHeading &heading : statementHeadings(base(), school))
        names << QString::number(heading.number) + heading.name;
    EXPECT_EQ(names, (QStringList{QStringLiteral("1Un"), QStringLiteral("2Deux"), QStringLiteral("3Trois")}));
}

INSTANTIATE_TEST_SUITE_P(Engines, StatementsTest, db::engines(), db::engineName);

} // namespace
} // namespace kz::mgt
