// A contractor makes his own price database from a spreadsheet: from his
// estimate "Conversion en base d'articles" hands the estimate's lists to the
// maintenance program, whose exchange window transfers his article and group
// sheets into new databases; back in the main program the article browser
// and the group browser show what he typed.

#include "story.h"

#include "maintenance/core/maintenance_start.h"
#include "maintenance/window/exchange_window.h"
#include "maintenance/window/maintenance_window.h"

#include "common/folders.h"
#include "common/message_table.h"
#include "common/pricedb/exchange_sheet_layout.h"
#include "common/pricedb/exchange_templates.h"
#include "common/pricedb/windows/list_art_matrix.h"
#include "common/pricedb/windows/list_group_matrix.h"
#include "estimating/estimate/window_registry.h"
#include "estimating/recalc/estimate_rates.h"
#include "platform/sheet/workbook.h"

#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>

namespace kz {
namespace {

// Each stage of this scenario feeds the next: the hand-off left by the estimate's command opens
// the maintenance window, the first transfer makes the database that the group sheet's lines name,
// and the browsers then read both results from folder 1. Modal windows are driven by callbacks
// registered before the click that opens them, and file choices are queued before they are asked
// for. Moving a click ahead of its callback or queued file breaks the run.
class PriceDatabaseMaintenanceStory : public Story
{
};

TEST_F(PriceDatabaseMaintenanceStory, SheetsTurnedIntoDatabasesShowInTheMainProgramsBrowsers)
{
    startProgram();
    newEstimate(QStringLiteral("Maison Durand.DVZ"));
    EstimateRates &rates = estimateRates(*activeEstimateContext());
    rates.SupplyKindName[1] = QStringLiteral("Matériaux");
    rates.SupplyKindName[2] = QStringLiteral("Location");
    rates.SupplyKindName[3] = QStringLiteral("Sous-traitance");
    // The maintenance program as the main program starts it (a stand-in
    // that ends at once: its windows are shown below on the hand-off left).
    const QString program = ProgramPath + QStringLiteral("kz6bases");
    // QFile::copy does not overwrite, so a program already at this path would make the assertion
    // below fail.
    QFile::remove(program);
    ASSERT_TRUE(QFile::copy(QStringLiteral(KZ_COMPANION_STUB), program));
    QFile::setPermissions(program, QFile::permissions(program) | QFileDevice::ExeOwner);
    m_prompts->clear();
    click("ID_Conversionenbased'articles");
    EXPECT_TRUE(m_prompts->messageTexts().isEmpty()) << m_prompts->messageTexts().join('|').toStdString();

    const MaintenanceHandOff handOff = maint::takeHandOff();
    EXPECT_FALSE(maint::showsSplash(handOff, {}));
    EXPECT_EQ(handOff.supplyKindNames[3], QStringLiteral("Sous-traitance"));
    EXPECT_EQ(PathIndex, handOff.folderIndex);
    // The templates are written when the article one is missing, and a failed write ends the test
    // here, before the reads that depend on them.
    if (!QFile::exists(ProgramPath + kArticleSheetTemplateName)) {
        ASSERT_TRUE(writeExchangeTemplates(ProgramPath));
    }
    maint::MaintenanceWindow maintenance(handOff);
    maintenance.show();

    // His article sheet: the template with three articles.
    sheet::Workbook articles;
    ASSERT_EQ(articles.read(ProgramPath + kArticleSheetTemplateName), sheet::SheetError::None);
    // One row fewer is inserted than there are articles, since the first article goes into
    // kFirstDataRow itself. The group sheet below does the same, with one inserted row for two
    // lines.
    articles.insertRows(1, 6, 2);
    const char *names[] = {"Parpaing 20", "Ciment 35 kg", "Sable 0/4"};
    // The first pass writes R1 at price 10 with supply kind 1, the last R3 at price 12 with kind
    // 3. The group sheet later finds the articles by these references.
    for (int i = 0; i < 3; ++i) {
        const int row = exchange::kFirstDataRow + i;
        articles.setText(1, row, exchange::article::kDescription, QString::fromUtf8(names[i]));
        articles.setText(1, row, exchange::article::kReference, QStringLiteral("R%1").arg(i + 1));
        articles.setNumber(1, row, exchange::article::kCostPrice, 10 + i);
        articles.setText(1, row, exchange::article::kCurrency, QStringLiteral("EUR"));
        articles.setNumber(1, row, exchange::article::kSupplyKind, i + 1);
    }
    const QString articleSheet = dataFile(QStringLiteral("Articles maison.xlsx"));
    ASSERT_EQ(articles.write(articleSheet, sheet::FileType::ExcelWorkbook), sheet::SheetError::None);
    const QString folder = withSlash(PathTable.value(1));
    QDir().mkpath(folder);
    // A failed ASSERT inside the callback returns from the callback alone, so this flag, set on
    // its last line, tells the test that it ran to the end.
    bool transferred = false;
    inNextModalWindow([&](QWidget &shown) {
        auto &xl = static_cast<maint::ExchangeWindow &>(shown);
        // The guard clicks the close button however the callback ends, even after a failed ASSERT.
        // Otherwise the modal window would stay open and the click that opened it would not
        // return.
        const auto closeLeft = qScopeGuard([&xl] { xl.closeButton().click(); });
        ASSERT_TRUE(waitUntil([&] { return xl.sheetKind() == maint::SheetKind::Articles; }));
        // The supply kind dialog opens during the transfer, so its callback and the name of the
        // new database must both be in place before the transfer button is clicked.
        inNextModalWindow(
            [](QWidget &kinds) {
                ASSERT_EQ(kinds.objectName(), QStringLiteral("AnyDatafile"));
                pressOk(kinds);
            },
            "kz::AnyDatafile");
        m_prompts->queueFile(folder + QStringLiteral("Tarifs maison.kzb"));
        xl.transferButton().click();
        ASSERT_TRUE(waitUntil([&] { return !xl.transferRunning(); }));
        snapshotOf(xl, "price-database-maintenance-articles");
        transferred = true;
    }, "kz::maint::ExchangeWindow");
    m_prompts->queueFile(articleSheet);
    maintenance.button(5).click();
    ASSERT_TRUE(transferred);

    // His group sheet: one group of two of these articles.
    sheet::Workbook groups;
    ASSERT_EQ(groups.read(ProgramPath + kGroupSheetTemplateName), sheet::SheetError::None);
    groups.insertRows(1, 6, 1);
    groups.setText(1, 5, exchange::group::kName, QStringLiteral("Mur parpaing"));
    groups.setText(1, 5, exchange::group::kReference, QStringLiteral("MP"));
    // Rows 5 and 6 take R1 and R2. The group's name stands on row 5 alone, so both lines belong to
    // one group, and folder 1 with "Tarifs maison" points at the database made by the first
    // transfer.
    for (int row : {5, 6}) {
        groups.setText(1, row, exchange::group::kLineReference, QStringLiteral("R%1").arg(row - 4));
        groups.setNumber(1, row, exchange::group::kQuantity, 10);
        groups.setText(1, row, exchange::group::kDatabase, QStringLiteral("Tarifs maison"));
        groups.setNumber(1, row, exchange::group::kFolder, 1);
        groups.setText(1, row, exchange::group::kNormalLine, QStringLiteral("X"));
    }
    const QString groupSheet = dataFile(QStringLiteral("Groupes maison.xlsx"));
    ASSERT_EQ(groups.write(groupSheet, sheet::FileType::ExcelWorkbook), sheet::SheetError::None);
    // Without this reset the true left by the article transfer would hide a group callback that
    // stopped early.
    transferred = false;
    inNextModalWindow([&](QWidget &shown) {
        auto &xl = static_cast<maint::ExchangeWindow &>(shown);
        const auto closeLeft = qScopeGuard([&xl] { xl.closeButton().click(); });
        ASSERT_TRUE(waitUntil([&] { return xl.sheetKind() == maint::SheetKind::Groups; }));
        m_prompts->queueFile(folder + QStringLiteral("Ouvrages maison.grp"));
        xl.transferButton().click();
        ASSERT_TRUE(waitUntil([&] { return !xl.transferRunning(); }));
        // The status is checked on the group's last line, and a failure also prints the status of
        // its first line and the messages shown.
        EXPECT_EQ(xl.workbook().text(1, 6, exchange::group::kStatus), QStringLiteral("Ok"))
            << xl.workbook().text(1, 5, exchange::group::kStatus).toStdString() << " / "
            << m_prompts->messageTexts().join('|').toStdString();
        transferred = true;
    }, "kz::maint::ExchangeWindow");
    m_prompts->queueFile(groupSheet);
    maintenance.button(5).click();
    ASSERT_TRUE(transferred);
    maintenance.button(4).click();
    EXPECT_FALSE(QFile::exists(maintenanceHandOffPath()));

    // In the main program: the article browser shows the three articles,
    // the group browser the group.
    ListArtMatrix &browser = openArticleDatabase(1, QStringLiteral("Tarifs maison.kzb"));
    for (const char *name : names)
        EXPECT_GT(browserRowShowing(browser, QString::fromUtf8(name)), 0) << name;
    snapshotOf(browser, "price-database-maintenance-browser");
    ListGroupMatrix &groupBrowser = openGroupLibrary(1, QStringLiteral("Ouvrages maison.grp"));
    // An empty table gives a null item, so the wait must succeed before the text of row 0 is read.
    ASSERT_TRUE(waitUntil([&] { return groupBrowser.groupList().rowCount() >= 1; }));
    EXPECT_EQ(groupBrowser.groupList().item(0, 1)->text(), QStringLiteral("Mur parpaing"));
    snapshotOf(groupBrowser, "price-database-maintenance-groups");
}

} // namespace
} // namespace kz
