// The model estimate: the top families' names from supply-kind line 10 on,
// the trades' site and workshop rates from hourly-rate line 10 on, the other
// lines as the template has them; a template too short is refused.

#include "pricelibrary/core/conversion_test_support.h"
#include "pricelibrary/core/model_estimate.h"

#include "common/estimatefile/estimate_database.h"
#include "platform/db/database.h"
#include "tests/support/language_file.h"
#include "tests/support/test_folders.h"

#include <gtest/gtest.h>

namespace kz::pricelib {
namespace {

class ModelEstimateTest : public ConversionTest
{
protected:
    // The conversion runs first because it writes the rates file that `makeModelEstimate` reads
    // from the same folder. If it fails, the ASSERT keeps the test body from running.
    void SetUp() override
    {
        ConversionTest::SetUp();
        const MaterialsResult materials = convert();
        ASSERT_TRUE(materials.ok) << materials.error.toStdString();
        m_names = materials.topFamilyNames;
    }
    // Line number: text of the table's rows, in line order.
    QStringList rows(const QString &path, const QString &sql)
    {
        // Reads exactly three columns, so a query with only two of interest selects a constant 0
        // as the third; that is the "|0" ending some expected texts.
        QStringList texts;
        db::Workspace workspace;
        db::Database database = workspace.openDatabase(path);
        database.readRows(sql, {}, [&texts](const db::RowValues &row) {
            texts << row.value(0).toString() + QLatin1Char('|') + row.value(1).toString() + QLatin1Char('|') + row.value(2).toString();
        });
        database.close();
        return texts;
    }
    QStringList m_names;
};

TEST_F(ModelEstimateTest, KindsAndRatesFillTheLinesFromTen)
{
    const QString path = m_target + QStringLiteral("modele.dev");
    // The empty template path takes the branch that creates a new estimate database.
    const ModelResult result = makeModelEstimate(m_library, QString(), path, m_names, m_report);
    ASSERT_TRUE(result.ok) << result.error.toStdString();
    const QStringList kinds = rows(path, QStringLiteral("SELECT LineNumberSupplyKind, SupplyKindDescription, 0 FROM "
                                                        "SupplyKind ORDER BY LineNumberSupplyKind"));
    // Index n holds line n + 1, so the last line looked at, 12, needs twelve rows. An ASSERT,
    // since indexing a shorter list would be invalid.
    ASSERT_GE(kinds.size(), 12);
    EXPECT_EQ(kinds[8], QStringLiteral("9||0"));
    EXPECT_EQ(kinds[9], QStringLiteral("10|Materiaux De Gros Oeuvre|0"));
    EXPECT_EQ(kinds[10], QStringLiteral("11|Finitions|0"));
    EXPECT_EQ(kinds[11], QStringLiteral("12||0"));
    const QStringList hours = rows(path, QStringLiteral("SELECT LineNumberHoursRates, HoursRatesDescription, HoursRatesValue "
                                                        "FROM HoursRates ORDER BY LineNumberHoursRates"));
    ASSERT_GE(hours.size(), 19);
    EXPECT_EQ(hours[8], QStringLiteral("9||0"));
    EXPECT_EQ(hours[9], QStringLiteral("10|Chantier Corps D'état N°1|41.25"));
    EXPECT_EQ(hours[10], QStringLiteral("11|Atelier Corps D'état N°1|31.5"));
    // The third trade's workshop rate: 10 + 2 × 2 + 1 = 15, at index 14. Rates are stored as
    // numbers, so "31.50" in the file reads back as 31.5.
    EXPECT_EQ(hours[14], QStringLiteral("15|Atelier Corps D'état N°3|33.5"));
    EXPECT_EQ(hours[17], QStringLiteral("18||0")) << "four trades: lines 10 to 17";
}

TEST_F(ModelEstimateTest, TheTemplateIsCopiedAndATooShortOneRefused)
{
    const QString model = m_folders.program() + kModelTemplateName;
    CreateEstimateDatabase(model, true, false, false);
    {
        db::Workspace workspace;
        db::Database database = workspace.openDatabase(model);
        database.execute(QStringLiteral("UPDATE HoursRates SET HoursRatesDescription = 'Compagnon' WHERE LineNumberHoursRates = 1"));
        database.close();
    }
    const QString path = m_target + QStringLiteral("modele.dev");
    ASSERT_TRUE(makeModelEstimate(m_library, model, path, m_names, m_report).ok);
    EXPECT_EQ(rows(path, QStringLiteral("SELECT LineNumberHoursRates, HoursRatesDescription, 0 FROM HoursRates WHERE "
                                        "LineNumberHoursRates = 1")),
              QStringList{QStringLiteral("1|Compagnon|0")});

    {
        db::Workspace workspace;
        db::Database database = workspace.openDatabase(model);
        // At most five supply kinds remain while the hourly rates keep their rows: one short table
        // is enough for a refusal.
        database.execute(QStringLiteral("DELETE FROM SupplyKind WHERE LineNumberSupplyKind > 5"));
        database.close();
    }
    // Another file name, because "modele.dev" exists from the first call and the location must be
    // free.
    const ModelResult refused = makeModelEstimate(m_library, model, m_target + QStringLiteral("autre.dev"), m_names, m_report);
    EXPECT_FALSE(refused.ok);
    EXPECT_TRUE(refused.error.contains(kModelTemplateName)) << refused.error.toStdString();
}

TEST(ModelEstimateName, DateAndTimeOnTheTwentyFourHourClock)
{
    // Day before month, both padded to two digits, and 14 rather than 02 for the hour. The
    // single-digit minute and second would show a missing zero.
    EXPECT_EQ(modelEstimateName(QDateTime(QDate(2026, 3, 5), QTime(14, 7, 9))),
              QStringLiteral("Modèle Batiprix suite conversion du 05-03-2026 à 14.07.09.dev"));
}

} // namespace
} // namespace kz::pricelib
