/*
 * Runs the estimate's record dialog against a real register file and checks three places: what the
 * dialog shows, what the register holds, and what the estimate keeps. The fixture opens an
 * estimate and creates a register, and a helper can bring both to a chosen state before a dialog
 * is opened. The dialog is then driven through load(), object names of its widgets, simulated keys
 * and record(). The register is read back through a second connection. Load has to succeed before
 * any widget is read, so each test asserts it first.
 */
#include "record_dialog.h"

#include "estimate_record.h"
#include "record_commands.h"
#include "common/register/record_grid_test_support.h"

#include "common/databases/price_databases.h"
#include "common/register/management_register.h"
#include "estimating/estimate/estimate_context.h"
#include "estimating/estimatewindow/estimate_loading.h"
#include "estimating/estimatewindow/estimate_window_test_support.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QDate>
#include <QLineEdit>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <gtest/gtest.h>

namespace kz {
namespace {

class RecordDialogTest : public ::testing::Test
{
protected:
    // The order matters: the bed hands out the slot, the context is built on that slot, and the
    // loading is emulated on the context. The register is created last, with no quotation in it,
    // so each test starts from number 26-0004 being free.
    void SetUp() override
    {
        const int slot = bed.registerEstimate(bed.makeEstimate(QStringLiteral("Ecole.DEV"), kSmallTree));
        estimate = std::make_unique<EstimateContext>(slot);
        EmulateFormLoading(*estimate);
        // A global, set to the same slot as the context so that code reading the current window
        // finds this estimate.
        CurrentWindowIndex = qint16(slot);
        firm = DataPath + QStringLiteral("Entreprise.kzc");
        CreateManagementDatabase(firm);
    }

    // An estimate whose record stands in the register in `state`.
    void recordIn(int state)
    {
        // Opened here and released when the helper returns, before the dialog opens the register
        // itself.
        reg::ManagementRegister reg(firm);
        reg::QuotationInput input;
        input.quotationNumber = QStringLiteral("26-0004");
        input.clientNumber = QStringLiteral("C0012");
        input.title = QStringLiteral("Toiture");
        input.boundDate = QStringLiteral("15.03.2026");
        EstimateRecord record;
        record.database = firm;
        record.quotationNumber = input.quotationNumber;
        record.clientNumber = input.clientNumber;
        record.title = input.title;
        // State 0 writes nothing into the register: the estimate names the register, the client
        // and the number, but its virtual number keeps the default.
        if (state > 0) {
            // The returned virtual number ties the estimate's record to its register row; the
            // versions and the result below are filed under it too.
            record.virtualNumber = reg.recordQuotation(input, {QStringLiteral("C0012"), QStringLiteral("Dupont SA"), {}, {}, {}, {}, {}},
                                                       reg::ClientWrite::Create);
            // One version fewer than the state, and never more than two: state 1 records none,
            // state 2 records version 1, states 3 and 9999 record versions 1 and 2.
            for (int version = 1; version < std::min(state, 3); ++version) {
                reg::VersionInput v;
                v.virtualNumber = record.virtualNumber;
                v.versionNumber = version;
                v.price = QStringLiteral("100");
                v.date = QStringLiteral("16.12.2026");
                reg.recordVersion(v);
            }
            // 9999 is the state of a record with a result, given here for version 2, the last one
            // the loop recorded.
            if (state == 9999)
                reg.recordResult({record.virtualNumber, 2, {}, {}, {}, {}});
        }
        record.state = state;
        // Written last, once the virtual number is known, so that the estimate and the register
        // agree when the dialog loads.
        writeEstimateRecord(estimate->MyWorkspace(), estimate->WPRObject(), record);
    }

    // Declared before the context so that it is destroyed after it: the estimate's slot outlives
    // the context that uses it.
    EstimateWindowTestBed bed;
    std::unique_ptr<EstimateContext> estimate;
    QString firm;
};

// Works on the estimate's copy alone, without opening a dialog: write, read back, then clear.
TEST_F(RecordDialogTest, TheEstimateKeepsItsRecordWholeAndForgetsItOnRequest)
{
    EXPECT_FALSE(estimateHasManagementBase(estimate->WPRObject()));
    EstimateRecord record;
    record.clientNumber = QStringLiteral("C0012");
    // The length does not survive the round trip: 129 characters come back as 256, so stored
    // comments must not be compared with the typed ones by size.
    record.comments = QString(129, QLatin1Char('c'));
    record.database = QStringLiteral("   ");
    record.state = 2;
    record.versions[1].price = QStringLiteral("48 250,00");
    // The result sits in the same container as the versions under its own key, which is why two
    // entries are expected below: version 1 and the result.
    record.versions[kResultVersion].result = 1;
    writeEstimateRecord(estimate->MyWorkspace(), estimate->WPRObject(), record);
    EXPECT_FALSE(estimateHasManagementBase(estimate->WPRObject())) << "blanks name no register";
    record.database = firm;
    writeEstimateRecord(estimate->MyWorkspace(), estimate->WPRObject(), record);
    const EstimateRecord read = readEstimateRecord(estimate->WPRObject());
    EXPECT_EQ(read.clientNumber, QStringLiteral("C0012"));
    EXPECT_EQ(read.comments.size(), 256);
    EXPECT_EQ(read.state, 2);
    ASSERT_EQ(read.versions.size(), 2u);
    EXPECT_EQ(read.versions.at(1).price, QStringLiteral("48 250,00"));
    EXPECT_EQ(read.versions.at(kResultVersion).result, 1);
    EXPECT_TRUE(estimateHasManagementBase(estimate->WPRObject()));
    clearEstimateRecord(estimate->MyWorkspace(), estimate->WPRObject());
    EXPECT_FALSE(estimateHasManagementBase(estimate->WPRObject()));
    EXPECT_TRUE(readEstimateRecord(estimate->WPRObject()).versions.empty());
}

TEST_F(RecordDialogTest, TheButtonsFollowTheStateAndTheTab)
{
    // Per state, per tab: record shown and enabled, update shown and enabled, "<<" and ">>" enabled.
    struct Buttons
    {
        // An enabled flag counts only for a visible button, so a hidden button is expected as
        // false in both of its columns.
        bool record, recordEnabled, update, updateEnabled, stepping;
        bool operator==(const Buttons &) const = default;
    };
    // The empty entries of state 0 stand for tabs 1 and 2, which are disabled there and skipped by
    // the loop, so they are never compared. State 9999 opens on the result tab and still shows the
    // record button on tabs 1 and 2, but disabled.
    const struct
    {
        int state;
        int firstTab;
        bool tabsEnabled;
        Buttons tabs[3];
    } cases[] = {
        {0, 0, false, {{true, true, false, false, false}, {}, {}}},
        {1, 1, true, {{false, false, true, true, false}, {true, true, false, false, true}, {true, true, false, false, false}}},
        {3, 1, true, {{false, false, true, true, false}, {true, true, false, false, true}, {true, true, false, false, false}}},
        {9999, 2, true, {{false, false, true, true, false}, {true, false, false, false, true}, {true, false, false, false, false}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.state);
        // The register file is shared by all the cases, so the previous case's quotation has to go
        // from both places before 26-0004 can be recorded again; a number already taken is
        // refused.
        clearEstimateRecord(estimate->MyWorkspace(), estimate->WPRObject());
        {
            reg::ManagementRegister reg(firm);
            for (const reg::QuotationRow &row : reg.quotations())
                reg.removeQuotation(row.virtualNumber);
        }
        recordIn(c.state);
        GestionForm form(*estimate);
        ASSERT_TRUE(form.load()) << bed.prompts().messageTexts().join('|').toStdString();
        // isVisible() is false for the children of a window that was not shown, so the button
        // checks need this.
        form.show();
        auto *tabs = form.findChild<QTabWidget *>(QStringLiteral("SSTab1"));
        EXPECT_EQ(tabs->currentIndex(), c.firstTab);
        EXPECT_EQ(tabs->isTabEnabled(1), c.tabsEnabled);
        EXPECT_EQ(tabs->isTabEnabled(2), c.tabsEnabled);
        EXPECT_EQ(form.state(), c.state);
        for (int tab = 0; tab < 3; ++tab) {
            if (!tabs->isTabEnabled(tab))
                continue;
            SCOPED_TRACE(tab);
            tabs->setCurrentIndex(tab);
            auto *record = form.findChild<QAbstractButton *>(QStringLiteral("Record"));
            auto *update = form.findChild<QAbstractButton *>(QStringLiteral("Update"));
            auto *previous = form.findChild<QAbstractButton *>(QStringLiteral("Command7"));
            const Buttons shown{record->isVisible(), record->isVisible() && record->isEnabled(), update->isVisible(),
                                update->isVisible() && update->isEnabled(), previous->isEnabled()};
            EXPECT_EQ(shown, c.tabs[tab]);
        }
        form.close();
    }
}

TEST_F(RecordDialogTest, ANewRecordStartsTodayAndARegisteredOneOffersTheForcedSellingTotal)
{
    EstimateRecord record;
    record.database = firm;
    writeEstimateRecord(estimate->MyWorkspace(), estimate->WPRObject(), record);
    // Leaves the estimate without a record, so the register can only come from the settings set
    // below.
    clearEstimateRecord(estimate->MyWorkspace(), estimate->WPRObject());
    {
        // No row yet, the settings name the register.
        Settings.ManagementDatabasePath = firm;
        GestionForm form(*estimate);
        ASSERT_TRUE(form.load());
        EXPECT_EQ(form.findChild<QLineEdit *>(QStringLiteral("MaskEdBox1"))->text(), QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy")));
        EXPECT_EQ(form.findChild<QLineEdit *>(QStringLiteral("DateEmission"))->text(), QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy")));
        form.close();
        // The settings are global; cleared so that the second half finds the register through the
        // estimate's own record.
        Settings.ManagementDatabasePath.clear();
    }
    // State 1 has a quotation and no version yet, so the price box is free to receive the forced
    // total of 48250 as an offer.
    recordIn(1);
    estimate->WPRObject().execute(QStringLiteral("UPDATE WordProc SET WPRForcedSellingTotalPrice = ?"), {48250.0});
    estimate->window().GlobalPVIsWrong = 0; // prices up to date
    GestionForm form(*estimate);
    ASSERT_TRUE(form.load());
    EXPECT_EQ(form.findChild<QLineEdit *>(QStringLiteral("PrixVente"))->text(), reg::priceText(48250));
    form.close();
}

// The accepted marks depend on the box: "d 26/4!" becomes "D26/4" in Devis2, losing its space,
// while "c 12" becomes "C 12" in Client6 and keeps it.
TEST_F(RecordDialogTest, NumbersTakeLettersDigitsAndAFewMarksInCapitals)
{
    EstimateRecord record;
    record.database = firm;
    writeEstimateRecord(estimate->MyWorkspace(), estimate->WPRObject(), record);
    GestionForm form(*estimate);
    ASSERT_TRUE(form.load());
    form.show();
    const struct
    {
        const char *box, *typed, *shown;
    } cases[] = {
        {"Devis2", "26-0004", "26-0004"},
        {"Devis2", "d 26/4!", "D26/4"},
        {"Devis2", "a:b;c@", "ABC"},
        {"Client6", "c 12", "C 12"},
        {"Client6", "c#1,2", "C12"},
        {"Client3", "04 78.00", "04 78.00"},
    };
    for (const auto &c : cases) {
        auto *box = form.findChild<QLineEdit *>(QString::fromLatin1(c.box));
        // A disabled box takes no keys, whatever state the dialog left it in.
        box->setEnabled(true);
        box->clear();
        // Real key events, because setText() would bypass the filtering of typed characters.
        QTest::keyClicks(box, QString::fromLatin1(c.typed));
        EXPECT_EQ(box->text(), QString::fromLatin1(c.shown)) << c.box << ' ' << c.typed;
    }
    form.close();
}

TEST_F(RecordDialogTest, ARefusedRecordingLeavesTheDialogAndTheRegisterAsTheyWere)
{
    recordIn(1);
    // The register keeps 26-0004 while the estimate forgets it, so the dialog opens as a new
    // record at state 0 and meets the number as a duplicate.
    clearEstimateRecord(estimate->MyWorkspace(), estimate->WPRObject());
    // A new record of the same register that types the number already taken.
    EstimateRecord record;
    record.database = firm;
    writeEstimateRecord(estimate->MyWorkspace(), estimate->WPRObject(), record);
    GestionForm form(*estimate);
    ASSERT_TRUE(form.load());
    form.show();
    auto set = [&form](const char *name, const QString &text) {
        form.findChild<QLineEdit *>(QString::fromLatin1(name))->setText(text);
    };
    set("Client6", QStringLiteral("C0099"));
    set("Client0", QStringLiteral("Autre SARL"));
    set("Devis2", QStringLiteral("26-0004"));
    set("Devis0", QStringLiteral("Gymnase"));
    set("MaskEdBox1", QStringLiteral("20.03.2026"));
    form.record(false);
    EXPECT_EQ(form.state(), 0);
    EXPECT_EQ(form.virtualNumber(), 0);
    // value() yields an empty string for an index of -1, so a missing message fails the comparison
    // instead of reading out of range.
    EXPECT_EQ(bed.prompts().messageTexts().value(bed.prompts().messageTexts().size() - 1),
              QStringLiteral("<4232> ") + firm + QLatin1Char('.'));
    reg::ManagementRegister reg(firm);
    // Client and quotation are recorded as one unit: a refused quotation must not leave its new
    // client behind.
    EXPECT_FALSE(reg.client(QStringLiteral("C0099")).has_value()) << "the new client went with the refused quotation";
    EXPECT_EQ(reg.quotations().size(), 1);
    form.close();
}

// Follows one typed value, 12,5, from the grid to the computed row, the register's column and the
// estimate's copy.
TEST_F(RecordDialogTest, TheExtendedVariablesOfALaidOutRegisterAreTypedAndReachItsRowFromTheFirstRecording)
{
    {
        // The block closes this connection before the dialog opens the same file, and the layout
        // must be there by then, as load() decides whether the fourth tab is shown.
        db::Workspace workspace;
        db::Database reg = workspace.openDatabase(firm);
        layOutRegister(reg, sampleDefinitions());
    }
    EstimateRecord record;
    record.database = firm;
    writeEstimateRecord(estimate->MyWorkspace(), estimate->WPRObject(), record);
    GestionForm form(*estimate);
    ASSERT_TRUE(form.load()) << bed.prompts().messageTexts().join('|').toStdString();
    form.show();
    auto *tabs = form.findChild<QTabWidget *>(QStringLiteral("SSTab1"));
    ASSERT_TRUE(tabs->isTabVisible(3)) << "the register lays out typed variables";
    auto *grid = form.findChild<QTableWidget *>(QStringLiteral("F1Book1"));
    ASSERT_EQ(grid->rowCount(), 4) << "hidden variables stay out of sight";
    EXPECT_EQ(grid->item(0, 0)->text(), QStringLiteral("Surface"));
    EXPECT_TRUE(grid->item(0, 2)->flags() & Qt::ItemIsEditable);
    EXPECT_FALSE(grid->item(1, 2)->flags() & Qt::ItemIsEditable) << "a computed variable";
    // Typed with a decimal comma; the value column is 2, the name column 0. The computed row below
    // follows with 25, twice 12.5.
    grid->item(0, 2)->setText(QStringLiteral("12,5"));
    // Lets pending events run so that a recalculation queued by the edit is done before the
    // computed cell is read.
    QCoreApplication::processEvents();
    EXPECT_EQ(grid->item(1, 2)->text().toDouble(), 25) << grid->item(1, 2)->text().toStdString();

    auto set = [&form](const char *name, const QString &text) {
        form.findChild<QLineEdit *>(QString::fromLatin1(name))->setText(text);
    };
    set("Client6", QStringLiteral("C0012"));
    set("Client0", QStringLiteral("Dupont SA"));
    set("Devis2", QStringLiteral("26-0007"));
    set("Devis0", QStringLiteral("Toiture"));
    set("MaskEdBox1", QStringLiteral("20.03.2026"));
    // The client and the quotation are on tab 0, so the first recording is made from there.
    tabs->setCurrentIndex(0);
    form.record(false);
    ASSERT_EQ(form.state(), 1) << bed.prompts().messageTexts().join('|').toStdString();
    reg::ManagementRegister reg(firm);
    // Reads the column directly, past the dialog, to show that the value went in with the first
    // recording and needed no later update.
    reg.database().readRows(QStringLiteral("SELECT FN01 FROM Quotation WHERE [QUO-VirtualNumber] = ?"), {form.virtualNumber()},
                            [](const db::RowValues &row) { EXPECT_EQ(row.number(0), 12.5); });
    form.close();
    // The estimate keeps the definitions and the typed value.
    const std::optional<VariableValues> kept = readLocalValues(estimate->WPRObject());
    ASSERT_TRUE(kept.has_value());
    EXPECT_EQ(kept->numbers[1], 12.5);
}

} // namespace
} // namespace kz
