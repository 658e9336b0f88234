#include "parameter_load.h"

#include "common/folders.h"
#include "estimating/documents/estimate_options.h"
#include "estimating/documents/option_rows.h"
#include "estimating/estimatewindow/estimate_window_test_support.h"
#include "estimating/recalc/estimate_rates.h"
#include "platform/db/recordset.h"
#include "platform/sheet/workbook.h"

#include <QFile>
#include <gtest/gtest.h>

namespace kz {
namespace {

class ParameterLoadTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QDir().mkpath(cacheFolder());
        m_target = m_bed.makeEstimate(QStringLiteral("Cible.DEV"), kSmallTree);
        m_source = m_bed.makeEstimate(QStringLiteral("Source.DEV"), kSmallTree);
        db::Workspace workspace;
        db::Database source = workspace.openDatabase(m_source);
        writeNumberOption(source, QStringLiteral("Arrondi_Word"), 5);
        writeNumberOption(source, QStringLiteral("Shared_NbDecQty"), 6);
        writeNumberOption(source, QStringLiteral("Shared_RQtyInBord"), 1);
        writeNumberOption(source, QStringLiteral("TVA_Double"), 150);
        writeNumberOption(source, QStringLiteral("Write_The_PVs"), 5);
        writeNumberOption(source, QStringLiteral("Envir_Mode"), 2);
        writeTextOption(source, QStringLiteral("MasterMoneyIn"), QStringLiteral("€"));
        writeTextOption(source, QStringLiteral("Double_Cur"), QStringLiteral("écu"));
        writeTextOption(source, QStringLiteral("LockEnvironString"), QStringLiteral("X"));
        source.execute(QStringLiteral("UPDATE HoursRates SET HoursRatesDescription = 'Chef', HoursRatesValue = 45, "
                                      "HoursRatesUnit = 'Heure', UnitPerHour = 8 WHERE LineNumberHoursRates = 2"));
        source.execute(QStringLiteral("UPDATE SupplyKind SET SupplyKindDescription = ? WHERE LineNumberSupplyKind = 3"),
                       {QStringLiteral("  Béton armé  ")});
        source.execute(QStringLiteral("UPDATE CurrencyTable SET MoneyDescription = 'ffr' WHERE LineNumberDouble = 1"));
        // The stored environment workbook: three sheets, the third named.
        sheet::Workbook environment;
        environment.insertSheets(1, 3);
        environment.setSheetName(3, QStringLiteral("Heures du collègue"));
        source.execute(QStringLiteral("UPDATE EnvironTable SET DataString = ?, CurrentSheet = 3"), {bytesOf(environment)});
        source.close();
        m_sourceBytes = contentOf(m_source);
    }

    static QByteArray bytesOf(const sheet::Workbook &book)
    {
        const QString file = TempPath + QStringLiteral("book.tmp");
        book.write(file);
        const QByteArray bytes = contentOf(file);
        QFile::remove(file);
        return bytes;
    }

    static QByteArray contentOf(const QString &path)
    {
        QFile file(path);
        file.open(QIODevice::ReadOnly);
        return file.readAll();
    }

    Poste *openTarget()
    {
        const int slot = m_bed.registerEstimate(m_target);
        auto *window = new Poste(slot);
        EstimateWindows[slot].SlotWindow = window;
        LoadEstimateOptions(m_target, window->documentState().options, window->optionTargets());
        window->loadEstimate();
        EstimateWindows[slot].WindowInUse = -1;
        CurrentWindowIndex = qint16(slot);
        m_window = window;
        return window;
    }

    void TearDown() override
    {
        if (m_window) {
            const int slot = m_window->QuotationID();
            m_window->estimate().closeDatabase();
            FreeEstimateWindowSlot(slot);
            delete m_window;
        }
    }

    LoadOutcome load(std::initializer_list<int> boxes)
    {
        LoadGroups groups{};
        for (int box : boxes)
            groups[size_t(box)] = true;
        const SourceCopy copy(m_source);
        EXPECT_FALSE(copy.path().isEmpty());
        return LoadDataEffective(m_window->estimate(), copy, groups);
    }

    double option(const char *label) { return m_window->documentState().options.number(QString::fromLatin1(label)); }
    QString text(const char *label) { return m_window->documentState().options.text(QString::fromLatin1(label)); }

    EstimateWindowTestBed m_bed;
    QString m_target, m_source;
    QByteArray m_sourceBytes;
    Poste *m_window = nullptr;
};

TEST_F(ParameterLoadTest, EachGroupTakesItsOwnValuesWithTheirRangesAndTheSourceStaysAsItWas)
{
    openTarget();
    const double vatBefore = option("TVA_Double");
    const LoadOutcome outcome = load({LoadGroup::PriceRounding, LoadGroup::QuantityRounding, LoadGroup::VatRate,
                                      LoadGroup::EnvironmentSwitches, LoadGroup::Currencies});
    EXPECT_TRUE(outcome.loaded);
    EXPECT_EQ(option("Arrondi_Word"), 5);
    EXPECT_EQ(option("Shared_NbDecQty"), 6) << "five displayed decimals are kept";
    EXPECT_EQ(option("Shared_RQtyInBord"), 1);
    EXPECT_EQ(option("TVA_Double"), 19.6) << "a rate above 100 becomes 19.6, not " << vatBefore;
    EXPECT_EQ(option("Write_The_PVs"), 0);
    EXPECT_EQ(text("MasterMoneyIn"), QStringLiteral("EUR"));
    EXPECT_EQ(text("Double_Cur"), QStringLiteral("euro")) << "a basis in euros takes the euro's words";
    EXPECT_TRUE(outcome.rebuildNeeded);
    EXPECT_EQ(contentOf(m_source), m_sourceBytes);
}

TEST_F(ParameterLoadTest, RatesCurrenciesAndKindsAreWrittenInTheTargetWithTheirNamingRules)
{
    openTarget();
    load({LoadGroup::HoursRates, LoadGroup::Currencies, LoadGroup::SupplyKinds});
    const EstimateRates &rates = estimateRates(m_window->estimate());
    EXPECT_EQ(rates.HoursRateValue[2], 45);
    EXPECT_EQ(rates.HoursRateUnitName[2], msg(3654)) << "8 units an hour: a day";
    EXPECT_EQ(rates.SupplyKindName[3], QStringLiteral("Béton armé"));
    EXPECT_EQ(rates.CurrencyCode[1], QStringLiteral("FRF"));
    int stored = 0;
    m_window->estimate().WPRObject().readRows(
        QStringLiteral("SELECT HoursRatesValue FROM HoursRates WHERE LineNumberHoursRates = 2"), {},
        [&stored](const db::RowValues &row) { stored = row.value(0).toInt(); });
    EXPECT_EQ(stored, 45) << "written through the window's own database";
    EXPECT_EQ(m_window->estimate().MyWorkspace().transactionLevel(), 0);
    EXPECT_EQ(contentOf(m_source), m_sourceBytes);
}

TEST_F(ParameterLoadTest, TheEnvironmentWorkbookReplacesTheWindowsOnlyWhenItReads)
{
    openTarget();
    load({LoadGroup::EnvironmentWorkbook});
    sheet::Workbook &environment = m_window->estimate().workbook(1);
    EXPECT_EQ(environment.sheetName(3), QStringLiteral("Heures du collègue"));
    EXPECT_EQ(m_window->estimate().window().PVMode, 2);
    EXPECT_EQ(m_window->documentState().RecordEnvironSheet, -1);
    EXPECT_EQ(text("LockEnvironString"), QStringLiteral("X"));

    // A damaged stored workbook: the warning, and no template in the program
    // folder: the window keeps its own.
    {
        db::Workspace workspace;
        db::Database source = workspace.openDatabase(m_source);
        source.execute(QStringLiteral("UPDATE EnvironTable SET DataString = ?"), {QByteArray("not a workbook")});
    }
    m_bed.prompts().clear();
    load({LoadGroup::EnvironmentWorkbook});
    EXPECT_TRUE(m_bed.prompts().messageTexts().join('|').contains(QStringLiteral("<3874>")));
    EXPECT_EQ(environment.sheetName(3), QStringLiteral("Heures du collègue"));
}

TEST_F(ParameterLoadTest, AnEmptyStoredQuotationWorkbookIsSkippedAndTheLoadGoesOn)
{
    {
        db::Workspace workspace;
        db::Database source = workspace.openDatabase(m_source);
        source.execute(QStringLiteral("INSERT INTO EnvironTable (DataString, CurrentSheet) VALUES (?, 1)"), {QByteArray()});
    }
    openTarget();
    const LoadOutcome outcome = load({LoadGroup::Presentation, LoadGroup::PriceRounding});
    EXPECT_TRUE(outcome.loaded);
    EXPECT_TRUE(m_bed.prompts().messageTexts().join('|').contains(QStringLiteral("<9947>")));
    EXPECT_EQ(option("Arrondi_Word"), 5) << "the other groups are taken";
}

TEST_F(ParameterLoadTest, TheActiveEstimateAndOneOpenElsewhereAreRefused)
{
    openTarget();
    EXPECT_EQ(refusalOfSource(m_target, m_window->QuotationID()), 2571);
    EXPECT_EQ(refusalOfSource(m_target, m_window->QuotationID() + 1), 2580);
    EXPECT_EQ(refusalOfSource(m_source, m_window->QuotationID()), 0);
    // The same file named another way is still the same file.
    EXPECT_EQ(refusalOfSource(QFileInfo(m_target).absolutePath() + QStringLiteral("/./Cible.DEV"),
                              m_window->QuotationID()),
              2571);
}

} // namespace
} // namespace kz
