/*
 * Checks the register of quotations by recording through ManagementRegister and then comparing
 * what the tables hold, so that both the outcome and the absence of side effects are tested. A
 * fixture gives each parameterised test a newly made management database and one register opened
 * on it; the suite runs once for each engine listed by db::engines(). Expected failures arrive as
 * a Refusal, whose message number is compared, or as a db::Error from the engine. Several tests
 * open a second register or workspace on the same location to play another program, and one starts
 * two copies of this test program as real competitors. Most case tables are sequences: a row
 * expects the state its predecessors left, so rows can't be reordered or dropped alone.
 */
#include "common/register/management_register.h"

#include "common/databases/price_databases.h"
#include "common/message_table.h"

#include "platform/db/database.h"
#include "platform/db/database_p.h"
#include "platform/db/error.h"
#include "platform/db/location.h"
#include "platform/db/test_support.h"
#include "tests/support/language_file.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QDir>
#include <QElapsedTimer>
#include <QScopeGuard>
#include <QProcess>
#include <QSet>
#include <cstdio>
#include <functional>
#include <tuple>
#include <gtest/gtest.h>

namespace kz::reg {
namespace {

using db::EngineTest;

// What the register holds, as the checks compare it.
struct Holdings
{
    // The state stays -1 when no quotation has the key asked for, which tells a missing row from a
    // placeholder row, whose stored state is 0.
    int quotations = 0, versions = 0, clients = 0, state = -1;
    // Compared exactly by the defaulted operator==, so the expected amounts are whole numbers that
    // a double holds without rounding.
    double lastAmount = 0;
    QString title;
    bool operator==(const Holdings &) const = default;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// Holdings; without it a failed comparison would print the object's raw bytes.
void PrintTo(const Holdings &h, std::ostream *out)
{
    *out << "{quotations " << h.quotations << ", versions " << h.versions << ", clients " << h.clients << ", state "
         << h.state << ", last amount " << h.lastAmount << ", title " << h.title.toStdString() << "}";
}

// The number must stay the one school() puts in its clientNumber, because tests pair the two in
// one recording. Telefax and e-mail are left empty.
ClientRow dupont()
{
    return {QStringLiteral("C0012"), QStringLiteral("Dupont SA"), QStringLiteral("3 rue Haute | 69003 | Lyon"),
            QStringLiteral("Monsieur Dupont"), QStringLiteral("04 78 00 00 00"), QString(), QString()};
}

// A complete, valid quotation. Tests change one field of a copy, so a refusal can be put down to
// that field alone; its virtual number stays 0, which makes a new quotation unless the test sets a
// key.
QuotationInput school()
{
    QuotationInput input;
    input.clientNumber = QStringLiteral("C0012");
    input.quotationNumber = QStringLiteral("26-0004");
    input.title = QStringLiteral("Réfection toiture école");
    input.boundDate = QStringLiteral("15.03.2026");
    input.boundTime = QStringLiteral("10:30");
    // The untouched input masks stand for "no date typed": the recording accepts them and the row
    // then reads back a delayed date of 0.
    input.delayedDate = QString::fromLatin1(kEmptyDateMask);
    input.delayedTime = QString::fromLatin1(kEmptyTimeMask);
    input.currency = QStringLiteral("EUR");
    // An odd length just past 128, read back unchanged by the first test to show that nothing is
    // padded or cut.
    input.comments = QString(129, QLatin1Char('c'));
    return input;
}

class RegisterTest : public EngineTest
{
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        // A skip raised in the base SetUp only leaves that function, so the skip has to be looked
        // for here before a database is made for an engine that isn't there.
        if (IsSkipped())
            return;
        // The refusal checks ask msg() for the text of each message number, which needs the
        // language file loaded.
        loadLanguageFileForTests();
        m_location = path(QStringLiteral("Entreprise.kzc"));
        // The database has to exist before the register is opened, since the constructor opens a
        // register and reports a missing one as an engine error.
        CreateManagementDatabase(m_location);
        m_register = std::make_unique<ManagementRegister>(m_location);
    }
    void TearDown() override
    {
        // Destroys the register, and with it its database and workspace, before the base fixture
        // takes down its own part.
        m_register.reset();
        EngineTest::TearDown();
    }

    // Reads by plain SQL instead of the register's own readers, so a fault in a reader can't hide
    // one in a writer. The counts cover whole tables; state, amount and title belong to the one
    // quotation asked for and keep their defaults when there is none.
    Holdings holdings(double virtualNumber = 0)
    {
        Holdings h;
        db::Database &d = m_register->database();
        d.readRows(QStringLiteral("SELECT count(*) FROM Quotation"), {}, [&h](const db::RowValues &r) { h.quotations = int(r.number(0)); });
        d.readRows(QStringLiteral("SELECT count(*) FROM VersionTable"), {}, [&h](const db::RowValues &r) { h.versions = int(r.number(0)); });
        d.readRows(QStringLiteral("SELECT count(*) FROM Client"), {}, [&h](const db::RowValues &r) { h.clients = int(r.number(0)); });
        // The key is bound as a double and compared for equality, which works because it is the
        // very value recordQuotation returned.
        d.readRows(QStringLiteral("SELECT [QUO-StoredState], [QUO-LastAmount], [QUO-Title] FROM Quotation WHERE [QUO-VirtualNumber] = ?"),
                   {virtualNumber}, [&h](const db::RowValues &r) {
                       h.state = int(r.number(0));
                       h.lastAmount = r.number(1);
                       h.title = r.value(2).toString();
                   });
        return h;
    }

    QString m_location;
    std::unique_ptr<ManagementRegister> m_register;
};

TEST_P(RegisterTest, RecordingsWriteRowsAndSummariesOrRefuseLeavingTheRegisterAsItWas)
{
    // Filled by the first step and captured by reference everywhere below, so each later step sees
    // the real key at the time it runs, not the 0 present when the table is built.
    double quotation = 0;
    // A client that isn't in the register. Refused recordings bring it along with
    // ClientWrite::Create, so a client count still at 1 afterwards proves that its row was not
    // left behind.
    const ClientRow stranger = {QStringLiteral("C0099"), QStringLiteral("Autre SARL"), QString(), QString(), QString(), QString(), QString()};
    // Builds a version whose other fields are all valid, so that only the number or the price
    // given decides the outcome.
    auto version = [&](int number, const char *price) {
        VersionInput input;
        input.virtualNumber = quotation;
        input.versionNumber = number;
        input.price = QString::fromUtf8(price);
        // Typed with a blank between the thousands and a decimal comma; the end of the test
        // expects 51000 in the row.
        input.variantPrices[0] = QStringLiteral("51 000,00");
        input.variantTexts[0] = QStringLiteral("Option zinc");
        input.date = QStringLiteral("16.12.2026");
        input.time = QStringLiteral("09:15");
        // Leading zeros are accepted and lost: the row holds the number 7.
        input.qualityNumber = QStringLiteral("007");
        input.currency = QStringLiteral("EUR");
        return input;
    };
    // The states follow the versions: 1 for a quotation without version, version number + 1 after
    // a version (A gives 2, B gives 3), 9999 once a result is recorded. Removal walks the same way
    // back: 9999, 3, 2, 1.
    const struct
    {
        const char *step;
        std::function<void()> record;
        // Any other positive value is the message number expected of a Refusal; -1 stands for an
        // engine error, whose number differs by engine and is not compared.
        int refusal; // 0: recorded
        Field field;
        // In the order quotations, versions, clients, state, last amount, title. A refused step
        // repeats the holdings of the step before it, which is how "nothing was written" is
        // checked.
        Holdings after;
    } steps[] = {
        {"create with a new client",
         [&] { quotation = m_register->recordQuotation(school(), dupont(), ClientWrite::Create); }, 0, Field::None,
         {1, 0, 1, 1, 0, QStringLiteral("Réfection toiture école")}},
        {"the same number again, another case and blanks, with another new client",
         [&] {
             // The blanks around the number must not make it a different one: the check compares
             // it trimmed. The client differs too, so the refusal can only come from the quotation
             // number.
             QuotationInput again = school();
             again.quotationNumber = QStringLiteral(" 26-0004 ").toLower();
             again.clientNumber = stranger.number;
             m_register->recordQuotation(again, stranger, ClientWrite::Create);
         },
         4232, Field::QuotationNumber, {1, 0, 1, 1, 0, QStringLiteral("Réfection toiture école")}},
        {"an impossible bound date",
         [&] {
             // From here on the refused new quotations use 26-0005, which is free, so the
             // duplicate check can't answer in place of the check being tested.
             QuotationInput input = school();
             input.quotationNumber = QStringLiteral("26-0005");
             input.boundDate = QStringLiteral("31.02.2026");
             m_register->recordQuotation(input, stranger, ClientWrite::Create);
         },
         4186, Field::BoundDate, {1, 0, 1, 1, 0, QStringLiteral("Réfection toiture école")}},
        {"an impossible delayed time",
         [&] {
             QuotationInput input = school();
             input.quotationNumber = QStringLiteral("26-0005");
             // The date itself is possible, so the refusal comes from the time; it is still
             // reported on the date's box.
             input.delayedDate = QStringLiteral("20.03.2026");
             input.delayedTime = QStringLiteral("24:60");
             m_register->recordQuotation(input, stranger, ClientWrite::Create);
         },
         4187, Field::DelayedDate, {1, 0, 1, 1, 0, QStringLiteral("Réfection toiture école")}},
        {"an estimated price that is not a number",
         [&] {
             QuotationInput input = school();
             input.quotationNumber = QStringLiteral("26-0005");
             // Two decimal commas make the text unreadable as a number. It is refused, not read as
             // far as it goes.
             input.estimatedPrice = QStringLiteral("12,5,0");
             m_register->recordQuotation(input, stranger, ClientWrite::Create);
         },
         9200, Field::EstimatedPrice, {1, 0, 1, 1, 0, QStringLiteral("Réfection toiture école")}},
        {"the engine refuses the row after the client was written (title too long)",
         [&] {
             QuotationInput input = school();
             input.quotationNumber = QStringLiteral("26-0005");
             // One character more than the title column takes, as the error shows. No strict
             // reading catches this, so the engine stops the recording midway; the client count of
             // 1 then proves that the transaction took the client row back as well.
             input.title = QString(151, QLatin1Char('t'));
             m_register->recordQuotation(input, stranger, ClientWrite::Create);
         },
         -1, Field::None, {1, 0, 1, 1, 0, QStringLiteral("Réfection toiture école")}},
        {"update keeps the key and the state",
         [&] {
             // A key other than 0 turns the recording into an update of that row. Its number is
             // unchanged, so the duplicate check must not mistake the quotation's own row for
             // another one.
             QuotationInput input = school();
             input.virtualNumber = quotation;
             input.title = QStringLiteral("Réfection toiture école (2)");
             // With no version recorded yet, the estimated price is also the last amount, so the
             // holdings expect 50000.
             input.estimatedPrice = QStringLiteral("50 000");
             EXPECT_EQ(m_register->recordQuotation(input, dupont(), ClientWrite::Keep), quotation);
         },
         0, Field::None, {1, 0, 1, 1, 50000, QStringLiteral("Réfection toiture école (2)")}},
        {"version A", [&] { m_register->recordVersion(version(1, "48 250,00")); }, 0, Field::None,
         {1, 1, 1, 2, 48250, QStringLiteral("Réfection toiture école (2)")}},
        {"a version whose price is not a number", [&] { m_register->recordVersion(version(2, "47 9OO")); }, 9200,
         Field::SellingPrice, {1, 1, 1, 2, 48250, QStringLiteral("Réfection toiture école (2)")}},
        {"a quality number beyond 32 bits",
         [&] {
             // The price is valid here, so the refusal can only concern the quality number.
             // 9999999999 lies above 2147483647, the largest value of the 32-bit field, and must
             // not wrap round.
             VersionInput input = version(2, "47 900,00");
             input.qualityNumber = QStringLiteral("9999999999");
             m_register->recordVersion(input);
         },
         9200, Field::QualityNumber, {1, 1, 1, 2, 48250, QStringLiteral("Réfection toiture école (2)")}},
        {"version B", [&] { m_register->recordVersion(version(2, "47 900,00")); }, 0, Field::None,
         {1, 2, 1, 3, 47900, QStringLiteral("Réfection toiture école (2)")}},
        {"the identification stored again keeps the amount of version B",
         [&] {
             // Once a version exists, the estimated price no longer feeds the last amount: it
             // stays 47900 although 50 000 is typed again, and the state stays 3.
             QuotationInput input = school();
             input.virtualNumber = quotation;
             input.title = QStringLiteral("Réfection toiture école (2)");
             input.estimatedPrice = QStringLiteral("50 000");
             m_register->recordQuotation(input, dupont(), ClientWrite::Keep);
         },
         0, Field::None, {1, 2, 1, 3, 47900, QStringLiteral("Réfection toiture école (2)")}},
        {"version 701", [&] { m_register->recordVersion(version(701, "1")); }, 6839, Field::SellingPrice,
         {1, 2, 1, 3, 47900, QStringLiteral("Réfection toiture école (2)")}},
        {"won without an award date",
         [&] { m_register->recordResult({quotation, 1, QStringLiteral("47 900,00"), QString::fromLatin1(kEmptyDateMask), {}, {}}); },
         3839, Field::AwardDate, {1, 2, 1, 3, 47900, QStringLiteral("Réfection toiture école (2)")}},
        {"won at 47 900,00",
         [&] { m_register->recordResult({quotation, 1, QStringLiteral("47 900,00"), QStringLiteral("16.12.2026"), {}, QStringLiteral("EUR")}); },
         0, Field::None, {1, 3, 1, 9999, 47900, QStringLiteral("Réfection toiture école (2)")}},
        {"a version after the result", [&] { m_register->recordVersion(version(3, "1")); }, 4263, Field::None,
         {1, 3, 1, 9999, 47900, QStringLiteral("Réfection toiture école (2)")}},
        {"reopened: the result goes, version C is prepared",
         [&] { EXPECT_EQ(m_register->removeLastVersion(quotation), 3); }, 0, Field::None,
         {1, 2, 1, 3, 47900, QStringLiteral("Réfection toiture école (2)")}},
        {"version B removed: the amount is version A's",
         [&] { EXPECT_EQ(m_register->removeLastVersion(quotation), 2); }, 0, Field::None,
         {1, 1, 1, 2, 48250, QStringLiteral("Réfection toiture école (2)")}},
        {"version A removed: the amount is the estimated price",
         [&] { EXPECT_EQ(m_register->removeLastVersion(quotation), 1); }, 0, Field::None,
         {1, 0, 1, 1, 50000, QStringLiteral("Réfection toiture école (2)")}},
        {"no version left to remove", [&] { m_register->removeLastVersion(quotation); }, 1177, Field::None,
         {1, 0, 1, 1, 50000, QStringLiteral("Réfection toiture école (2)")}},
    };
    // Steps run in order on one register. A failed EXPECT does not stop the loop, so one wrong
    // step may make the following ones fail as well; look at the first trace reported.
    for (const auto &step : steps) {
        SCOPED_TRACE(step.step);
        try {
            step.record();
            // Reached only when nothing was thrown, so a step that should have been refused fails
            // here.
            EXPECT_EQ(step.refusal, 0) << "recorded";
        } catch (const Refusal &refusal) {
            EXPECT_EQ(refusal.message(), step.refusal);
            EXPECT_EQ(refusal.field(), step.field);
            // Every number a refusal carries must have a text in the language file, otherwise the
            // user would be shown an empty message.
            EXPECT_FALSE(msg(refusal.message()).isEmpty());
        } catch (const db::Error &error) {
            // Only the step marked -1 may end in an engine error; an error met where a refusal
            // with its own number is expected is a failure.
            EXPECT_EQ(step.refusal, -1) << error.what();
        }
        // Compared whether the step was recorded or refused, since a refusal has to leave the same
        // holdings as before.
        EXPECT_EQ(holdings(quotation), step.after);
    }

    const std::optional<QuotationRow> row = m_register->quotation(quotation);
    ASSERT_TRUE(row);
    EXPECT_EQ(row->quotationNumber, QStringLiteral("26-0004"));
    EXPECT_EQ(row->comments, QString(129, QLatin1Char('c'))); // as typed, never padded
    // Date and time typed in two boxes are kept in one number, from which both texts are made
    // again.
    EXPECT_EQ(dateText(row->boundDate), QStringLiteral("15.03.2026"));
    EXPECT_EQ(timeText(row->boundDate), QStringLiteral("10:30"));
    EXPECT_EQ(row->delayedDate, 0);
    // A closed record of versions A and B, as it was before the removals.
    m_register->recordVersion(version(1, "48 250,00"));
    // All versions were removed by the last steps, so A and B are recorded anew before the
    // quotation is closed.
    m_register->recordVersion(version(2, "47 900,00"));
    m_register->recordResult({quotation, 1, QStringLiteral("47 900,00"), QStringLiteral("16.12.2026"), {}, QStringLiteral("EUR")});
    const QList<VersionRow> versions = m_register->versions(quotation);
    // The two versions and the result: a result is stored as a row of the version table under
    // number 9999, and so comes last in the order of the numbers.
    ASSERT_EQ(versions.size(), 3);
    EXPECT_EQ(versions[0].price, 48250);
    EXPECT_EQ(versions[0].variantPrices[0], 51000);
    EXPECT_EQ(versions[0].variantTexts[0], QStringLiteral("Option zinc"));
    EXPECT_EQ(versions[0].qualityNumber, 7);
    EXPECT_EQ(versions[1].price, 47900);
    EXPECT_EQ(versions[2].versionNumber, 9999);
    EXPECT_EQ(versions[2].result, 1);
    // The row of the result holds the winning price in the field of a version's price, and the
    // award date in its date.
    EXPECT_EQ(versions[2].price, 47900);
    EXPECT_EQ(dateText(versions[2].date), QStringLiteral("16.12.2026"));
}

TEST_P(RegisterTest, CommentsAreKeptAsTypedWhateverTheirLengthAndAClosedRecordWithoutVersionReopensAtA)
{
    const double quotation = m_register->recordQuotation(school(), dupont(), ClientWrite::Create);
    // Lengths on both sides of 128 and 256 and one far beyond, where a fixed or padded buffer
    // would show.
    for (const int length : {0, 127, 128, 129, 256, 1500}) {
        SCOPED_TRACE(length);
        // The ending makes a cut visible and keeps the blank inside the text. It adds four
        // characters: 127 becomes 131, 1500 becomes 1504; length 0 stays an empty comment.
        const QString typed = QString(length, QLatin1Char('x')) + (length ? QStringLiteral(" fin") : QString());
        QuotationInput input = school();
        input.virtualNumber = quotation;
        input.comments = typed;
        m_register->recordQuotation(input, dupont(), ClientWrite::Keep);
        VersionInput version;
        version.virtualNumber = quotation;
        // Number 1 can be used in each round because the round ends by removing the version again.
        version.versionNumber = 1;
        version.price = QStringLiteral("100");
        version.date = QStringLiteral("16.12.2026");
        version.comments = typed;
        m_register->recordVersion(version);
        EXPECT_EQ(m_register->quotation(quotation)->comments, typed);
        // value(0) gives an empty VersionRow when the list is empty, so a missing version shows as
        // a failed comparison and not as an access outside the list.
        EXPECT_EQ(m_register->versions(quotation).value(0).comments, typed);
        // Back to no version for the next length.
        m_register->removeLastVersion(quotation);
    }
    // Lost without any version: reopening prepares version A.
    m_register->recordResult({quotation, 2, {}, {}, QStringLiteral("Trop cher"), QStringLiteral("EUR")});
    // A result needs no version before it: a lost quotation goes straight from state 1 to 9999,
    // with neither price nor date given.
    EXPECT_EQ(m_register->quotation(quotation)->storedState, 9999);
    EXPECT_EQ(m_register->removeLastVersion(quotation), 1);
    // The result's own row has gone too; none is left under 9999.
    EXPECT_TRUE(m_register->versions(quotation).isEmpty());
}

TEST_P(RegisterTest, ADelayedDateIsWrittenAloneOrRefused)
{
    // The cases below run in order on this one row. After a refusal the stored text expected is
    // that of the last accepted case, so 20.03.2026 08:45 has to survive both refusals.
    const double quotation = m_register->recordQuotation(school(), dupont(), ClientWrite::Create);
    const struct
    {
        const char *date, *time;
        int refusal;
        // The last case types nothing but the masks, which clears the date stored earlier instead
        // of being refused.
        const char *stored; // dd.mm.yyyy hh:nn, or "" for none
    } cases[] = {
        {"20.03.2026", "08:45", 0, "20.03.2026 08:45"},
        {"31.02.2026", "08:45", 4187, "20.03.2026 08:45"},
        {"21.03.2026", "24:00", 4187, "20.03.2026 08:45"},
        {kEmptyDateMask, kEmptyTimeMask, 0, ""},
    };
    // 24:00 is refused like 31.02.: the last minute of a day is 23:59, and the date must not slip
    // to the next day.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.date);
        try {
            m_register->writeDelayedDate(quotation, QString::fromLatin1(c.date), QString::fromLatin1(c.time));
            EXPECT_EQ(c.refusal, 0);
        } catch (const Refusal &refusal) {
            EXPECT_EQ(refusal.message(), c.refusal);
        }
        const double delayed = m_register->quotation(quotation)->delayedDate;
        // The number 0 means no date; it is turned into an empty text here so that it isn't shown
        // as a calendar day.
        EXPECT_EQ(delayed == 0 ? QString() : dateText(delayed) + QLatin1Char(' ') + timeText(delayed), QString::fromLatin1(c.stored));
    }
    try {
        // The register holds one quotation, so the next key surely names none. The refusal proves
        // that the row is sought exactly and that a missing one is not passed over in silence.
        m_register->writeDelayedDate(quotation + 1, QStringLiteral("20.03.2026"), QString());
        ADD_FAILURE() << "a missing quotation was written";
    } catch (const Refusal &refusal) {
        EXPECT_EQ(refusal.message(), 9203);
    }
}

TEST_P(RegisterTest, KeysMadeInOneInstantDifferEvenAcrossRegisters)
{
    const QString other = path(QStringLiteral("Autre.kzc"));
    CreateManagementDatabase(other);
    // A second database, so neither register can see the other's rows; distinct keys can't come
    // from looking at the table alone.
    ManagementRegister second(other);
    // A set keeps equal keys once, so any repeated key would leave fewer than the 10 expected from
    // 5 rounds in 2 registers.
    QSet<double> keys;
    for (int n = 0; n < 5; ++n) {
        QuotationInput input = school();
        input.quotationNumber = QStringLiteral("26-%1").arg(n);
        // Each register needs the client once; it is created in the first round and kept in the
        // later ones. The quotation numbers differ from round to round, so none is refused as a
        // duplicate.
        keys << m_register->recordQuotation(input, dupont(), n == 0 ? ClientWrite::Create : ClientWrite::Keep);
        keys << second.recordQuotation(input, dupont(), n == 0 ? ClientWrite::Create : ClientWrite::Keep);
    }
    EXPECT_EQ(keys.size(), 10);
}

TEST_P(RegisterTest, ExtendedValuesReachTheRowOnItsFirstRecording)
{
    // A register laid out by the management program: the extended columns
    // behind the 17 standard fields.
    db::Database &d = m_register->database();
    // The numbers are padded to two digits, FN01 to FN50, and take the variables 1 to 50. The
    // texts of the next loop, TX1001 to TX1025, follow as variables 51 to 75.
    for (int n = 1; n <= 50; ++n)
        d.appendField(QStringLiteral("Quotation"), db::numberField(QStringLiteral("FN%1").arg(n, 2, 10, QLatin1Char('0')), db::FieldType::Double, 0));
    for (int n = 1; n <= 25; ++n)
        d.appendField(QStringLiteral("Quotation"), db::textField(QStringLiteral("TX10%1").arg(n, 2, 10, QLatin1Char('0')), 10));
    // Variable 51 is thus the first text column, TX1001, which is 10 characters wide: of the 12
    // letters given the first 10 are stored, and the recording is not refused.
    const double quotation = m_register->recordQuotation(school(), dupont(), ClientWrite::Create,
                                                         {{1, 12.5}, {51, QStringLiteral("ABCDEFGHIJKL")}});
    d.readRows(QStringLiteral("SELECT FN01, TX1001 FROM Quotation WHERE [QUO-VirtualNumber] = ?"), {quotation},
               [](const db::RowValues &r) {
                   EXPECT_EQ(r.number(0), 12.5);
                   EXPECT_EQ(r.value(1).toString(), QStringLiteral("ABCDEFGHIJ"));
               });
}

// Needs no database, so it is a plain TEST and runs once, outside the engine suite.
TEST(EstimateVariables, ValuesReadAsNumbersWithEitherDecimalMark)
{
    const struct
    {
        const char *value;
        // Nothing stands for "not a number". An empty text counts as 0, while a text with both
        // marks is refused whichever comes first, so thousands separators are not guessed; 1e999
        // is refused because it exceeds what a double can hold.
        std::optional<double> number;
    } cases[] = {
        {"12.5", 12.5}, {"12,5", 12.5}, {" 3 ", 3.0}, {"", 0.0}, {"-0,25", -0.25},
        {"1.234,5", std::nullopt}, {"1,234.5", std::nullopt}, {"douze", std::nullopt}, {"1e999", std::nullopt},
    };
    for (const auto &c : cases)
        EXPECT_EQ(variableNumber(QString::fromUtf8(c.value)), c.number) << c.value;
}

// A register laid out by the management program: the 90 extended columns and
// the file path behind the 17 standard fields, and the names that feed them.
void layOutRegister(db::Database &d, const QStringList &varNames)
{
    // The columns take the variables in turn: FN01 to FN50 are 1 to 50, TX1001 to TX1025 are 51 to
    // 75, TX5001 to TX5010 are 76 to 85, and TX25501 to TX25505 are 86 to 90. The digits after TX
    // begin with the column's width.
    for (int n = 1; n <= 50; ++n)
        d.appendField(QStringLiteral("Quotation"), db::numberField(QStringLiteral("FN%1").arg(n, 2, 10, QLatin1Char('0')), db::FieldType::Double, 0));
    for (int n = 1; n <= 25; ++n)
        d.appendField(QStringLiteral("Quotation"), db::textField(QStringLiteral("TX10%1").arg(n, 2, 10, QLatin1Char('0')), 10));
    for (int n = 1; n <= 10; ++n)
        d.appendField(QStringLiteral("Quotation"), db::textField(QStringLiteral("TX50%1").arg(n, 2, 10, QLatin1Char('0')), 50));
    for (int n = 1; n <= 5; ++n)
        d.appendField(QStringLiteral("Quotation"), db::textField(QStringLiteral("TX2550%1").arg(n), 255));
    d.appendField(QStringLiteral("Quotation"), db::textField(QStringLiteral("FilePath"), 255));
    // Holds one name per row and no number: the place of a row decides which variable it feeds.
    d.createTable({QStringLiteral("ColNames"), {db::textField(QStringLiteral("VarName"), 30)}, {}});
    // An unset name is written as NULL and not left out, for a skipped row would move every later
    // name to the wrong variable.
    for (const QString &name : varNames)
        d.execute(QStringLiteral("INSERT INTO ColNames (VarName) VALUES (?)"),
                  {name.isNull() ? db::Value() : db::Value(name)});
}

TEST_P(RegisterTest, AnEstimatesStateReachesItsOpenRowOnly)
{
    const double quotation = m_register->recordQuotation(school(), dupont(), ClientWrite::Create);
    db::Database &d = m_register->database();
    // A known amount, different from the one of the state, so that a write and the lack of one can
    // be told apart.
    d.execute(QStringLiteral("UPDATE Quotation SET [QUO-LastAmount] = ? WHERE [QUO-VirtualNumber] = ?"), {100.0, quotation});
    EstimateState state;
    state.amount = 12480.0;
    // Blanks and small letters on purpose: the register stores currencies trimmed and in capitals,
    // as the "usd" below shows by coming back as USD.
    state.currency = QStringLiteral(" eur ");
    state.filePath = QStringLiteral("/home/Jean/Devis/Toiture Durand.DVZ");
    // Joins both columns in one text such as "100 EUR", so a single comparison covers them.
    auto amountAndCurrency = [&] {
        QString shown;
        d.readRows(QStringLiteral("SELECT [QUO-LastAmount], [QUO-Currency] FROM Quotation WHERE [QUO-VirtualNumber] = ?"),
                   {quotation}, [&shown](const db::RowValues &r) {
                       shown = QString::number(r.number(0)) + QLatin1Char(' ') + r.value(1).toString();
                   });
        return shown;
    };
    // The rows work on one quotation, one after the other: "prices stale" leaves 100 and changes
    // the currency, and the last row starts from there. 9998 is the highest state still open, 9999
    // the first closed one.
    const struct
    {
        const char *name;
        double virtualNumber;
        int storedState;
        bool pricesStale;
        bool written;
        const char *after;
    } cases[] = {
        {"unregistered", 0, 1, false, false, "100 EUR"},
        {"another quotation", quotation + 1, 1, false, false, "100 EUR"},
        {"closed record", quotation, 9999, false, false, "100 EUR"},
        {"prices stale", quotation, 1, true, true, "100 USD"},
        {"open record, no extended columns", quotation, 9998, false, true, "12480 USD"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Sets the state of the real quotation even when the case aims at another key, so a write
        // that strayed to it would find it open and change the amount.
        d.execute(QStringLiteral("UPDATE Quotation SET [QUO-StoredState] = ? WHERE [QUO-VirtualNumber] = ?"),
                  {c.storedState, quotation});
        EstimateState s = state;
        // Without an amount the stored one has to stay, while the currency is still written.
        if (c.pricesStale)
            s.amount.reset();
        // The closed case gets a new currency as well, so a wrong write would show in either
        // column. The two cases without a row keep " eur ".
        if (std::string(c.name) != "unregistered" && std::string(c.name) != "another quotation")
            s.currency = QStringLiteral("usd");
        EXPECT_EQ(m_register->recordEstimateState(c.virtualNumber, s).written, c.written);
        EXPECT_EQ(amountAndCurrency(), QString::fromUtf8(c.after));
    }
}

TEST_P(RegisterTest, AnEstimatesVariablesReachTheColumnsTheirNamesFeed)
{
    db::Database &d = m_register->database();
    // Ninety null names, one per variable. Index n - 1 feeds variable n, so names[10] is variable
    // 11 and fills FN11.
    QStringList names(90);
    names[10] = QStringLiteral("surface");  // variable 11, a number
    names[11] = QStringLiteral("MOT");      // variable 12, a number fed a text
    names[12] = QStringLiteral("TVA");      // variable 13, a value that is no number
    names[13] = QStringLiteral("DEUX");     // variable 14, the first of two of that name
    names[50] = QStringLiteral("LONG");     // variable 51, text of 10
    names[60] = QStringLiteral("MOT");      // variable 61, text of 10
    names[61] = QStringLiteral("SURFACE");  // variable 62, text fed a number
    names[75] = QStringLiteral("LONG");     // variable 76, text of 50
    names[85] = QStringLiteral("ABSENTE");  // variable 86: no such variable in the estimate
    names[1] = QString();                   // a name of nothing
    layOutRegister(d, names);
    // Variables 13 and 86 get values beforehand. Only then can "left as it was" be told from a
    // column that was emptied or never written.
    const double quotation = m_register->recordQuotation(school(), dupont(), ClientWrite::Create,
                                                         {{13, 7.0}, {86, QStringLiteral("gardée")}});
    EstimateState state;
    state.amount = 12480.0;
    state.currency = QStringLiteral("EUR");
    state.filePath = QStringLiteral("/home/Jean/Devis/Toiture Durand.DVZ");
    // Names are matched without regard to case or outer blanks: " Surface " feeds "surface". Of
    // two variables of one name the first counts, so FN14 gets 2 and not 3.
    state.variables = {{QStringLiteral(" Surface "), QStringLiteral("12.5")},
                       {QStringLiteral("mot"), QStringLiteral("\"ardoise\"")},
                       {QStringLiteral("TVA"), QStringLiteral("1.234,5")},
                       {QStringLiteral("DEUX"), QStringLiteral("2")},
                       {QStringLiteral("deux"), QStringLiteral("3")},
                       {QStringLiteral("LONG"), QStringLiteral("\"") + QString(30, QLatin1Char('x')) + QStringLiteral("\"")}};
    const EstimateStateWrite outcome = m_register->recordEstimateState(quotation, state);
    EXPECT_TRUE(outcome.written);
    // Only a number that can't be read is reported. "ardoise" offered to the numeric FN12 is a
    // text by its quotes: it gives 0 there and is not listed.
    EXPECT_EQ(outcome.unconverted, QStringList{QStringLiteral("TVA")});
    // LONG feeds two columns and is cut to each one's width: 10 characters in TX1001, all 30 in
    // TX5001. A number offered to a text column, as in TX1012, leaves an empty text.
    const struct
    {
        const char *field;
        QVariant expected;
    } fields[] = {
        {"FN11", 12.5},
        {"FN12", 0.0},
        {"FN13", 7.0}, // left as it was
        {"FN14", 2.0},
        {"TX1001", QStringLiteral("xxxxxxxxxx")},
        {"TX1011", QStringLiteral("ardoise")},
        {"TX1012", QString()},
        {"TX5001", QString(30, QLatin1Char('x'))},
        {"TX25501", QString::fromUtf8("gardée")},
        {"FilePath", state.filePath},
        {"[QUO-LastAmount]", 12480.0},
    };
    for (const auto &f : fields) {
        // The column name is put into the statement because a parameter can stand for a value
        // only; the names come from the table above. The key is still bound.
        d.readRows(QStringLiteral("SELECT %1 FROM Quotation WHERE [QUO-VirtualNumber] = ?").arg(QString::fromLatin1(f.field)),
                   {quotation}, [&f](const db::RowValues &r) {
                       // The type of the expected value chooses the comparison. As texts, a NULL
                       // column and an empty one compare equal, so TX1012 may be either.
                       if (f.expected.typeId() == QMetaType::Double) {
                           EXPECT_EQ(r.number(0), f.expected.toDouble()) << f.field;
                       } else {
                           EXPECT_EQ(r.value(0).toString(), f.expected.toString()) << f.field;
                       }
                   });
    }
}

// Another user editing the row (on a server its lock, on a file the file's
// write lock): the recording waits the layer's busy timeout, then fails as a
// lock, writing nothing; the row freed, the next recording goes through.
TEST_P(RegisterTest, ALockedRowMakesTheRecordingWaitThenFailWithoutWriting)
{
    const double quotation = m_register->recordQuotation(school(), dupont(), ClientWrite::Create);
    // In milliseconds, short enough to keep the test quick and long enough to be told from a
    // failure at once.
    constexpr int kWait = 400;
    db::setBusyTimeout(kWait);
    // The timeout is set for the whole process, so it is put back even when an ASSERT leaves the
    // test early; otherwise the tests after this one would give up too soon.
    const auto restore = qScopeGuard([] { db::setBusyTimeout(10000); });
    db::Workspace theirs;
    // A workspace and connection of their own, so the engine sees a different user from the
    // register's.
    db::Database theirBase = theirs.openDatabase(m_location);
    // The register holds that one quotation: the table's first row is its row.
    db::Recordset held = theirBase.openTable(QStringLiteral("Quotation"));
    ASSERT_FALSE(held.eof());
    // Starting the edit takes the lock, which stays held until the update is cancelled below.
    held.edit();

    ManagementRegister mine(m_location);
    EstimateState state;
    state.amount = 12480.0;
    state.currency = QStringLiteral("EUR");
    QElapsedTimer waited;
    waited.start();
    // Stays 0 when nothing is thrown, so a recording that went through despite the lock fails the
    // comparison.
    int number = 0;
    try {
        mine.recordEstimateState(quotation, state);
    } catch (const db::Error &error) {
        number = error.number();
    }
    EXPECT_EQ(number, db::engine::kLockedByUser);
    // The 50 ms allow for the coarseness of timers. The lower bound is what shows that the
    // recording waited instead of failing straight away.
    EXPECT_GE(waited.elapsed(), kWait - 50) << "the recording gave up before the busy timeout";

    // Ends the edit without writing, so the next recording finds the row free and unchanged. It
    // uses the same register, which shows that the failed transaction left no trace in it.
    held.cancelUpdate();
    EXPECT_TRUE(mine.recordEstimateState(quotation, state).written);
    double amount = 0;
    // Read through a third connection, so the amount seen is one that was committed.
    m_register->database().readRows(QStringLiteral("SELECT [QUO-LastAmount] FROM Quotation WHERE [QUO-VirtualNumber] = ?"),
                                    {quotation}, [&amount](const db::RowValues &r) { amount = r.number(0); });
    EXPECT_EQ(amount, 12480.0);
}

TEST_P(RegisterTest, ClientsAreSearchedAsTypedKeptWhileQuotedAndGuardedByTheirLock)
{
    // Names holding the pattern characters of SQL and of Jet, with near neighbours: if "_" or "*"
    // matched anything, a search could not tell "A_B" from "AxB" or "O*Star" from "Oxstar".
    const QStringList companies = {QStringLiteral("50% Bâti"), QStringLiteral("A_B Toiture"), QStringLiteral("AxB Toiture"),
                                   QStringLiteral("L'Atelier"), QStringLiteral("O*Star"), QStringLiteral("Oxstar"),
                                   QStringLiteral("[Zinc]")};
    // The number K0 to K6 follows the place in the list, which the searches below rely on.
    for (int i = 0; i < companies.size(); ++i)
        m_register->saveClient({QStringLiteral("K%1").arg(i), companies[i], QString(), QString(), QString(), QString(), QString()});
    const struct
    {
        const char *typed;
        // "%" must find nothing, since no company begins with that sign; taken as a pattern it
        // would match the first client. Case is ignored: "AX" finds "AxB Toiture" and "l'a" finds
        // "L'Atelier".
        std::optional<QString> number;
    } searches[] = {
        {"50%", QStringLiteral("K0")}, {"A_", QStringLiteral("K1")}, {"AX", QStringLiteral("K2")},
        {"l'a", QStringLiteral("K3")}, {"O*", QStringLiteral("K4")}, {"Ox", QStringLiteral("K5")},
        {"[Z", QStringLiteral("K6")},  {"%", std::nullopt},          {"Zed", std::nullopt},
    };
    for (const auto &c : searches)
        EXPECT_EQ(m_register->findClient(ClientOrder::Company, QString::fromUtf8(c.typed)), c.number) << c.typed;
    EXPECT_EQ(m_register->findClient(ClientOrder::Number, QStringLiteral("k4")), QStringLiteral("K4"));
    EXPECT_EQ(m_register->clients(ClientOrder::Company).size(), companies.size());

    // A duplicate number is refused; exact seeks only.
    try {
        // Without a previous number the row counts as a new client, so the existing K1 is refused
        // and not overwritten.
        m_register->saveClient({QStringLiteral("K1"), QStringLiteral("Autre"), {}, {}, {}, {}, {}});
        ADD_FAILURE() << "a second K1";
    } catch (const Refusal &refusal) {
        EXPECT_EQ(refusal.message(), 7594);
    }
    // "K" begins every number here, so a seek that settled for the nearest row would return one.
    EXPECT_FALSE(m_register->client(QStringLiteral("K")).has_value());

    // A client that quotations name stays, and says how many name it.
    QuotationInput input = school();
    // Makes K3 the one client a quotation names; the refusal then carries the count 1 as its
    // detail.
    input.clientNumber = QStringLiteral("K3");
    m_register->recordQuotation(input, *m_register->client(QStringLiteral("K3")), ClientWrite::Keep);
    try {
        m_register->deleteClient(QStringLiteral("K3"));
        ADD_FAILURE() << "K3 deleted";
    } catch (const Refusal &refusal) {
        EXPECT_EQ(refusal.message(), 9202);
        EXPECT_EQ(refusal.detail(), QStringLiteral("1"));
    }
    // No quotation names K0, so it can be deleted; the last count of clients is therefore one less
    // than the list of companies.
    m_register->deleteClient(QStringLiteral("K0"));
    EXPECT_FALSE(m_register->client(QStringLiteral("K0")).has_value());

    // The client lock beside the register refuses every change of a client.
    db::writeBesideFile(db::besideFileLocation(m_location, QStringLiteral("kz4")), QByteArray());
    EXPECT_FALSE(m_register->canManageCustomers());
    // The element type is written out because each lambda has a type of its own, and a bare braced
    // list would have none in common. The three changes are independent, and each must be refused.
    for (const std::function<void()> &change : std::initializer_list<std::function<void()>>{
             [&] { m_register->saveClient({QStringLiteral("K9"), QStringLiteral("Neuf"), {}, {}, {}, {}, {}}); },
             [&] { m_register->deleteClient(QStringLiteral("K1")); },
             [&] {
                 // The lock covers the indirect way too: a quotation that would create its client
                 // is refused as a whole, so the count of quotations at the end is still 1.
                 QuotationInput other = school();
                 other.quotationNumber = QStringLiteral("26-0009");
                 other.clientNumber = QStringLiteral("K9");
                 m_register->recordQuotation(other, {QStringLiteral("K9"), QStringLiteral("Neuf"), {}, {}, {}, {}, {}},
                                             ClientWrite::Create);
             }}) {
        try {
            change();
            ADD_FAILURE() << "a client changed despite the lock";
        } catch (const Refusal &refusal) {
            EXPECT_EQ(refusal.message(), 9201);
        }
    }
    EXPECT_EQ(m_register->clients(ClientOrder::Number).size(), companies.size() - 1);
    EXPECT_EQ(m_register->quotations().size(), 1);
}

TEST_P(RegisterTest, RemovingAQuotationRemovesItsVersionsAndTheNumberIsFreeAgain)
{
    const double quotation = m_register->recordQuotation(school(), dupont(), ClientWrite::Create);
    VersionInput version;
    version.virtualNumber = quotation;
    version.price = QStringLiteral("100");
    version.date = QStringLiteral("16.12.2026");
    m_register->recordVersion(version);
    EXPECT_EQ(holdings(quotation).versions, 1);
    m_register->removeQuotation(quotation);
    // The client outlives its quotation, and the state of -1 says that no row has the key any
    // more.
    EXPECT_EQ(holdings(quotation), (Holdings{0, 0, 1, -1, 0, QString()}));
    EXPECT_FALSE(m_register->quotation(quotation).has_value());
    // school() uses the number just removed, so a version or quotation row left behind would show
    // as a refusal. The client is still there and is kept.
    EXPECT_NE(m_register->recordQuotation(school(), dupont(), ClientWrite::Keep), 0);
}

TEST_P(RegisterTest, TheNumberProposedFollowsTheNumberingBesideTheRegister)
{
    // Without a numbering file beside the register, and with no fallback folder given, there are
    // no settings at all.
    EXPECT_FALSE(m_register->numbering().has_value());
    NumberingSettings settings;
    settings.pattern = QStringLiteral("\\YY\\-");
    settings.digits = 4;
    // Written as the bytes numberingBytes() makes and read back by numbering(), so the test covers
    // the whole way through the file and not just the settings object.
    db::writeBesideFile(db::besideFileLocation(m_location, QStringLiteral("kz2")), numberingBytes(settings));
    const std::optional<NumberingSettings> numbering = m_register->numbering();
    ASSERT_TRUE(numbering.has_value());
    for (const char *number : {"26-0001", "26-0002", "26-0003"}) {
        QuotationInput input = school();
        input.quotationNumber = QString::fromLatin1(number);
        m_register->recordQuotation(input, dupont(), ClientWrite::Create);
    }
    // The day is passed in, so the result doesn't depend on the clock: for 2026 the prefix is
    // "26-", the highest number recorded is 0003, and four digits make the next one 26-0004.
    EXPECT_EQ(m_register->proposeQuotationNumber(*numbering, QDate(2026, 12, 16), QStringLiteral("marie")),
              QStringLiteral("26-0004"));
}

TEST_P(RegisterTest, ListEntriesAreAddedOnceWhateverTheirCase)
{
    // Stored without its outer blanks, which is why TOITURE is then found to be the same text.
    m_register->addListEntry(LookupList::ProjectKinds, QStringLiteral("  Toiture "));
    try {
        m_register->addListEntry(LookupList::ProjectKinds, QStringLiteral("TOITURE"));
        ADD_FAILURE() << "added twice";
    } catch (const Refusal &refusal) {
        EXPECT_EQ(refusal.message(), 2714);
    }
    // Longer than an entry may be: it is cut from 60 to 50 characters, not refused.
    m_register->addListEntry(LookupList::WhoQuote, QString(60, QLatin1Char('q')));
    EXPECT_EQ(m_register->listEntries(LookupList::ProjectKinds), QStringList{QStringLiteral("Toiture")});
    EXPECT_EQ(m_register->listEntries(LookupList::WhoQuote), QStringList{QString(50, QLatin1Char('q'))});

    QuotationInput input = school();
    // Written in small letters, it finds the entry already there. The quotation stores that
    // entry's number, so it shows the spelling of the list and no second entry is made.
    input.projectKind = QStringLiteral("toiture");
    const double quotation = m_register->recordQuotation(input, dupont(), ClientWrite::Create);
    EXPECT_EQ(m_register->quotation(quotation)->projectKind, QStringLiteral("Toiture"));
}

TEST_P(RegisterTest, ListEntriesMadeInOneSecondKeepTheirOwnNumbersThroughRenameAndDelete)
{
    const double first = m_register->addListEntry(LookupList::ProjectKinds, QStringLiteral("Toiture"));
    // Made right after the first, so its number, a moment, has to move on to a free one. The
    // apostrophe would end the text early if it were pasted into a statement.
    const double second = m_register->addListEntry(LookupList::ProjectKinds, QStringLiteral("Charpente l'été"));
    ASSERT_NE(first, second);
    QuotationInput input = school();
    input.projectKind = QStringLiteral("Toiture");
    const double quotation = m_register->recordQuotation(input, dupont(), ClientWrite::Create);

    m_register->renameListEntry(LookupList::ProjectKinds, first, QStringLiteral("  Couverture "));
    m_register->renameListEntry(LookupList::ProjectKinds, second, QStringLiteral("   ")); // nothing typed: nothing changes
    // The rows come in the order of their texts, so Charpente stands before Couverture although it
    // was added second.
    const QList<std::pair<double, QString>> rows = m_register->listRows(LookupList::ProjectKinds);
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0], std::make_pair(second, QStringLiteral("Charpente l'été")));
    EXPECT_EQ(rows[1], std::make_pair(first, QStringLiteral("Couverture")));
    // The quotation holds the number of the entry and not its text, so the new name shows without
    // the quotation being written.
    EXPECT_EQ(m_register->quotation(quotation)->projectKind, QStringLiteral("Couverture")) << "the quotation follows the rename";

    m_register->deleteListEntry(LookupList::ProjectKinds, first);
    EXPECT_EQ(m_register->listEntries(LookupList::ProjectKinds), QStringList{QStringLiteral("Charpente l'été")});
    try {
        // An entry that is gone is reported and not ignored; only the refusal itself is expected
        // here, not a particular number.
        m_register->deleteListEntry(LookupList::ProjectKinds, first);
        ADD_FAILURE() << "a gone entry deleted";
    } catch (const Refusal &) {
    }
}

TEST_P(RegisterTest, AnEmptyQuotationIsOpenedByItsFirstRecordingAndImportedRowsTooLongAreNamed)
{
    const double empty = m_register->addPlaceholderQuotation(QStringLiteral("Créer un nouveau devis"), QStringLiteral("EUR"));
    EXPECT_EQ(m_register->quotation(empty)->storedState, 0);
    QuotationInput input = school();
    // Recording on the placeholder's key fills that row instead of adding one, and moves its state
    // from 0 to 1.
    input.virtualNumber = empty;
    m_register->recordQuotation(input, dupont(), ClientWrite::Create);
    EXPECT_EQ(m_register->quotation(empty)->storedState, 1);
    EXPECT_EQ(m_register->quotation(empty)->quotationNumber, input.quotationNumber.trimmed());

    const ImportCounts counts = m_register->importClients(
        {ClientRow{QStringLiteral("a1"), QStringLiteral("Alpha")}, ClientRow{QStringLiteral("LONG"), QString(51, QLatin1Char('x'))},
         ClientRow{QStringLiteral("A1"), QStringLiteral("Alpha SA")}, ClientRow{QStringLiteral(" "), QStringLiteral("Sans numéro")}});
    // "a1" is stored as A1 and added; the later "A1" then finds it and counts as an update. The
    // row with a blank number appears in no count, and the one with a company of 51 characters is
    // refused without undoing the others.
    EXPECT_EQ(counts.added, 1);
    EXPECT_EQ(counts.updated, 1);
    EXPECT_EQ(counts.refused, QStringList{QStringLiteral("LONG")});
    EXPECT_EQ(m_register->client(QStringLiteral("A1"))->company, QStringLiteral("Alpha SA"));
    EXPECT_FALSE(m_register->client(QStringLiteral("LONG")));

    // Imported again: a number written as it stands keeps it, one written
    // otherwise takes the workbook's spelling; either gets the new details.
    m_register->saveClient({QStringLiteral("b2"), QStringLiteral("Beta")});
    const ImportCounts again = m_register->importClients(
        {ClientRow{QStringLiteral("A1"), QStringLiteral("Alpha SARL")}, ClientRow{QStringLiteral("B2"), QStringLiteral("Beta SA")}});
    EXPECT_EQ(again.added, 0);
    // A row counts as updated even where only the spelling of its number changes, as b2 does here
    // to B2.
    EXPECT_EQ(again.updated, 2);
    // The table also holds Dupont from the recording above, so the two clients are looked for in
    // the list instead of comparing the whole of it.
    QStringList numbers;
    for (const ClientRow &client : m_register->clients(ClientOrder::Number))
        numbers << client.number + QLatin1Char('=') + client.company;
    EXPECT_TRUE(numbers.contains(QStringLiteral("A1=Alpha SARL"))) << numbers.join(QLatin1Char(' ')).toStdString();
    EXPECT_TRUE(numbers.contains(QStringLiteral("B2=Beta SA"))) << numbers.join(QLatin1Char(' ')).toStdString();

    // Imported once more, one client as it stands, the other with a new
    // address and over an e-mail the register holds as missing: each ends as
    // the sheet holds it, the missing e-mail stored as an empty text.
    m_register->database().execute(QStringLiteral("UPDATE Client SET [CLI-Email] = NULL WHERE [CLI-Number] = ?"),
                                   {QStringLiteral("B2")});
    const ImportCounts third = m_register->importClients(
        {ClientRow{QStringLiteral("A1"), QStringLiteral("Alpha SARL")},
         ClientRow{QStringLiteral("B2"), QStringLiteral("Beta SA"), QStringLiteral("1 rue Neuve")},
         ClientRow{QStringLiteral("A1"), QStringLiteral("Alpha SARL")}});
    EXPECT_EQ(third.added, 0);
    // Counts rows of the sheet, not changes: A1 comes twice, unchanged both times, and B2 once,
    // which makes 3.
    EXPECT_EQ(third.updated, 3);
    EXPECT_EQ(m_register->client(QStringLiteral("A1"))->company, QStringLiteral("Alpha SARL"));
    EXPECT_EQ(m_register->client(QStringLiteral("B2"))->address, QStringLiteral("1 rue Neuve"));
    // Counts the rows read. Without it the checks inside the callback would pass unnoticed if no
    // row came at all.
    int emails = 0;
    m_register->database().readRows(QStringLiteral("SELECT [CLI-Email] FROM Client WHERE [CLI-Number] = ?"), {QStringLiteral("B2")},
                                    [&emails](const db::RowValues &row) {
                                        // A NULL and an empty text would look alike in the next
                                        // check, so the NULL is tested on its own.
                                        EXPECT_FALSE(row.value(0).isNull());
                                        EXPECT_EQ(row.value(0).toString(), QString());
                                        ++emails;
                                    });
    EXPECT_EQ(emails, 1);
}

// The clients listed, and those an import compares the workbook with,
// follow every change of the table wherever it comes from: this register's
// own writes, a statement of its connection, another program's writes.
TEST_P(RegisterTest, TheClientsListedAndComparedFollowEveryWriteOfTheTable)
{
    const auto client = [](const char *number, const char *company) {
        return ClientRow{QString::fromUtf8(number), QString::fromUtf8(company)};
    };
    // Listing also makes the register read or reuse the table it keeps, so each call sets up the
    // next case: a kept table that missed a write would show its old rows.
    const auto listed = [this] {
        QStringList numbers;
        for (const ClientRow &row : m_register->clients(ClientOrder::Number))
            numbers << row.number + QLatin1Char('=') + row.company;
        return numbers.join(QLatin1Char(' '));
    };
    m_register->importClients({client("C1", "Un"), client("C2", "Deux")});
    EXPECT_EQ(listed(), QStringLiteral("C1=Un C2=Deux"));
    // Stands for the other program: its writes reach the same database over another connection, so
    // this register can't count them as its own.
    ManagementRegister other(m_location);
    const auto setCompany = [](ManagementRegister &r, const char *company) {
        // Goes past the register's methods, so no method has a chance to note the change; it must
        // be noticed from the connection itself.
        r.database().execute(QStringLiteral("UPDATE Client SET [CLI-Company] = ? WHERE [CLI-Number] = 'C1'"),
                             {QString::fromUtf8(company)});
    };
    // Each expected list builds on the one before. An imported "c0" becomes C0 and sorts first,
    // until the next case deletes it.
    const std::tuple<const char *, std::function<void()>, const char *> writes[] = {
        {"an import of details", [&] { m_register->importClients({client("C1", "Uno")}); }, "C1=Uno C2=Deux"},
        {"a client saved by another program", [&] { other.saveClient(client("C2", "Dos"), QStringLiteral("C2")); },
         "C1=Uno C2=Dos"},
        {"a statement of its own connection", [&] { setCompany(*m_register, "One"); }, "C1=One C2=Dos"},
        {"another program's import", [&] { other.importClients({client("c0", "Zéro")}); }, "C0=Zéro C1=One C2=Dos"},
        {"a client deleted", [&] { m_register->deleteClient(QStringLiteral("C0")); }, "C1=One C2=Dos"},
        {"another program's write undone", [&] {
             // A write that is rolled back must not reach the list, even if it made the register
             // read the table again.
             other.workspace().beginTrans();
             setCompany(other, "Annulé");
             other.workspace().rollback();
         }, "C1=One C2=Dos"},
        {"a company changed by another program", [&] { setCompany(other, "Autre"); }, "C1=Autre C2=Dos"},
    };
    for (const auto &[what, write, expected] : writes) {
        SCOPED_TRACE(what);
        write();
        EXPECT_EQ(listed(), QString::fromUtf8(expected));
    }
    // The import compares the workbook with the table as it now is: the
    // company another program changed is written back.
    const ImportCounts counts = m_register->importClients({client("C1", "One"), client("C2", "Dos")});
    EXPECT_EQ(counts.updated, 2);
    // Asked of the other register, so the import has to have written the row to the table and not
    // only to its own kept copy.
    EXPECT_EQ(other.client(QStringLiteral("C1"))->company, QStringLiteral("One"));
    EXPECT_EQ(listed(), QStringLiteral("C1=One C2=Dos"));
}

// Two programs record the same number in one register at the same moment:
// the child processes are this test program, run on one test below.
constexpr char kRaceVariable[] = "KZ_REGISTER_RACE";

// Does its work only in a process started by the race test, which passes the register's location
// in the environment; in an ordinary run it is skipped.
TEST(RegisterRaceChild, RecordsTheSchoolQuotation)
{
    const QString location = qEnvironmentVariable(kRaceVariable);
    if (location.isEmpty())
        GTEST_SKIP() << "run by RegisterTest.TwoProgramsRecordingOneNumber";
    loadLanguageFileForTests();
    ManagementRegister reg(location);
    try {
        reg.recordQuotation(school(), dupont(), ClientWrite::Create);
        // The outcome goes to the parent by standard output, and a refusal is no failure of this
        // test. An engine error is not caught, so neither word is printed and the parent reports
        // the whole output.
        std::printf("RECORDED\n");
    } catch (const Refusal &refusal) {
        std::printf("REFUSED %d\n", refusal.message());
    }
    std::fflush(stdout);
}

TEST_P(RegisterTest, TwoProgramsRecordingOneNumberOneWins)
{
    // The first round is the race itself. In the later ones the number is already taken, so both
    // children have to be refused.
    for (int round = 0; round < 3; ++round) {
        std::vector<std::unique_ptr<QProcess>> children;
        // Both are started before either is waited for, otherwise they would run one after the
        // other and never meet.
        for (int i = 0; i < 2; ++i) {
            auto child = std::make_unique<QProcess>();
            QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
            environment.insert(QString::fromLatin1(kRaceVariable), m_location);
            child->setProcessEnvironment(environment);
            // Runs this same executable with a filter that admits the child test alone, so a child
            // can't start children of its own.
            child->start(QCoreApplication::applicationFilePath(),
                         {QStringLiteral("--gtest_filter=RegisterRaceChild.*")});
            children.push_back(std::move(child));
        }
        int recorded = 0, refused = 0;
        for (auto &child : children) {
            // A child that hangs fails the test after a minute; the QProcess objects end a process
            // still running when they are destroyed.
            ASSERT_TRUE(child->waitForFinished(60000));
            const QString out = QString::fromUtf8(child->readAllStandardOutput());
            // The search heeds case, so the child test's own name, which GoogleTest prints as
            // "Records...", isn't taken for the outcome. The loser may have seen the winner's row
            // (4232) or been turned away by the engine (6711).
            if (out.contains(QStringLiteral("RECORDED")))
                ++recorded;
            else if (out.contains(QStringLiteral("REFUSED 4232")) || out.contains(QStringLiteral("REFUSED 6711")))
                ++refused;
            else
                ADD_FAILURE() << out.toStdString();
        }
        EXPECT_EQ(recorded, round == 0 ? 1 : 0);
        EXPECT_EQ(refused, round == 0 ? 1 : 2);
        // Whatever the children reported, the table itself must hold the number once.
        EXPECT_EQ(m_register->quotations().size(), 1);
    }
}

// GoogleTest pairs tests and parameters when the program starts, so the RegisterTest defined
// further down in this source is run for each engine as well.
INSTANTIATE_TEST_SUITE_P(Engines, RegisterTest, db::engines(), db::engineName);

} // namespace
} // namespace kz::reg

namespace kz::reg {
namespace {

// The unnamed namespace reopened here is the same one as above, which is why the fixture is known.
// The two questions have opposite senses: a marker makes baseLocked() true but
// canManageCustomers() false.
TEST_P(RegisterTest, MarkersAreSetBesideTheRegisterAndRemoved)
{
    EXPECT_FALSE(m_register->baseLocked());
    EXPECT_TRUE(m_register->canManageCustomers());
    setMarker(m_location, Marker::Identification, true);
    setMarker(m_location, Marker::Clients, true);
    EXPECT_TRUE(m_register->baseLocked());
    EXPECT_FALSE(m_register->canManageCustomers());
    // The exact bytes matter, line end included, since the marker is one line shared with other
    // programs.
    EXPECT_EQ(db::readBesideFile(db::besideFileLocation(m_location, QStringLiteral("kz3"))), QByteArray("Locker\r\n"));
    // On a server the marker is a small database and not a file, so its place on disk can be
    // checked only for a file register.
    if (!db::isServerLocation(m_location)) {
        EXPECT_TRUE(QFileInfo::exists(path(QStringLiteral("Entreprise.kz4"))));
    }
    // Set again: still one marker; removed: gone, twice without error.
    setMarker(m_location, Marker::Clients, true);
    EXPECT_TRUE(markerSet(m_location, Marker::Clients));
    setMarker(m_location, Marker::Identification, false);
    // Removing a marker that isn't there is no error, so a caller needn't ask first.
    setMarker(m_location, Marker::Identification, false);
    setMarker(m_location, Marker::Clients, false);
    EXPECT_FALSE(m_register->baseLocked());
    EXPECT_TRUE(m_register->canManageCustomers());
    if (!db::isServerLocation(m_location)) {
        // A place that cannot take the marker (a folder of its name): told, the state stays.
        ASSERT_TRUE(QDir().mkpath(path(QStringLiteral("Entreprise.kz3"))));
        // The failure reaches the caller as an engine error, and the folder that stands in the way
        // must not itself be taken for a marker.
        EXPECT_THROW(setMarker(m_location, Marker::Identification, true), db::Error);
        EXPECT_FALSE(m_register->baseLocked());
    }
}

} // namespace
} // namespace kz::reg
