/*
 * Checks that what the options dialog chooses really reaches the estimate, its file, the open
 * window and the shared settings. The tests share one path: open an estimate in a window, read the
 * choices, change a copy of them, commit the copy against the unchanged original, then look at the
 * result. Results are taken from the window's memory, from a second read of the choices, or
 * straight from the file once the window is closed. The commit only sees differences between the
 * two sets, so the original must be read before the copy is changed. Each window opened has to be
 * closed through the fixture, which also writes its options to the file.
 */
#include "option_choices.h"

#include "common/secrets.h"
#include "common/settings_file.h"
#include "common/system_services.h"
#include "estimating/documents/estimate_options.h"
#include "estimating/estimatewindow/estimate_window_test_support.h"
#include "estimating/minute/minute_grid.h"
#include "estimating/quotation/quotation_settings.h"
#include "estimating/recalc/recalc_entry_points.h"
#include "platform/bar/command_bar.h"
#include "platform/db/recordset.h"
#include "platform/sheet/workbook.h"
#include "platform/tree/tree_model.h"

#include <QFile>
#include <functional>
#include <gtest/gtest.h>
#include <sqlite3.h>

namespace kz {
namespace {

// Stands in for the program around a window: it registers the estimate, builds the window, and
// later saves and frees it. The pointer returned by open is owned by the test until saveAndClose
// deletes it, so nothing taken from the window may be used after that call.
class OptionChoicesTest : public ::testing::Test
{
protected:
    // A window opened as the documents open one: its options read from the file first.
    Poste *open(const QString &path)
    {
        // The slot number ties everything together: the window is built with it, the table of
        // windows is indexed by it, and it becomes the current window. It must therefore exist
        // before the window does.
        const int slot = m_bed.registerEstimate(path);
        auto *window = new Poste(slot);
        EstimateWindows[slot].SlotWindow = window;
        LoadEstimateOptions(path, window->documentState().options, window->optionTargets());
        window->loadEstimate();
        EstimateWindows[slot].WindowInUse = -1;
        // Makes the new window the current one, so code that looks up the current window instead
        // of taking an estimate finds this one.
        CurrentWindowIndex = qint16(slot);
        return window;
    }

    // Saves the options into the working copy and closes the window.
    void saveAndClose(Poste *window)
    {
        // The options live in the window's memory until this point. They have to be written while
        // the database is still open, hence before closeDatabase.
        db::Database database = window->estimate().WPRObject();
        writeEstimateOptions(database, window->documentState().options, window->optionTargets());
        // Taken before the window is deleted, as the number is read from the window itself and is
        // needed to free its slot.
        const int slot = window->QuotationID();
        window->estimate().closeDatabase();
        FreeEstimateWindowSlot(slot);
        delete window;
    }

    // Reads one option by its label through a workspace and connection of its own, so the answer
    // comes from the file and not from the memory of a window. Call it after saveAndClose,
    // otherwise the options may not have been written yet.
    double stored(const QString &path, const char *label)
    {
        db::Workspace workspace;
        db::Database database = workspace.openDatabase(path);
        return ReadOptionValue(database, QString::fromLatin1(label));
    }

    EstimateWindowTestBed m_bed;
};

// One control of the catalogue: what the user sets, where the file keeps it,
// and what the dialog shows again after reopening.
struct CatalogueRow
{
    // Rows that set the same field or label to different values need different passes. QteBord_1
    // expects Shared_RQtyInBord to be 1 and Check5 expects 3, so the first runs in pass 0 and the
    // second in pass 1.
    int pass; // the rows of one pass are set together
    const char *control;
    std::function<void(OptionChoices &)> set;
    const char *label;
    // The number expected in the file, which can differ from what the control holds: a quantity
    // shown with 5 is stored as 6, and a ticked box is often stored as -1. For labels ending in
    // "Word" a positive value is a bit mask, not the whole number.
    double storedValue;
    // Judges the choices read after reopening. It can differ from what was set, since the VAT rate
    // entered as "5,5" is stored as 5.5 and comes back as "5,50".
    std::function<bool(const OptionChoices &)> shownAgain;
};

// Takes every row through the whole round trip: set, commit, save, close, reopen, read. Both ends
// are checked, the stored number and the reread choice, so two mistakes that cancel out between
// writing and reading still show.
TEST_F(OptionChoicesTest, EachControlIsCommittedSavedAndShownAgainAfterReopening)
{
    // Some controls are stored the other way round: switching groupHeader off sets bit 0x40 of
    // Envir_Word, and hiding sheet box 0 sets bit 0x1 of SecondEnvir_Word, whereas showing box 20
    // sets bit 0x20 of that same word.
    const CatalogueRow rows[] = {
        {0, "SSCheck5", [](OptionChoices &c) { c.forcedCompensated = true; }, "FCATBCompensated", -1,
         [](const OptionChoices &c) { return c.forcedCompensated; }},
        {0, "SSCheck4", [](OptionChoices &c) { c.precisionAsDisplayed = false; }, "Not_PrecisionDisplayed", -1,
         [](const OptionChoices &c) { return !c.precisionAsDisplayed; }},
        {0, "SSCheck6", [](OptionChoices &c) { c.automaticMinutes = false; }, "Min_DoNotCalcAuto", -1,
         [](const OptionChoices &c) { return !c.automaticMinutes; }},
        {0, "SSCheck7", [](OptionChoices &c) { c.fourthWord4 = true; }, "FourthEnvir_Word", 0x4,
         [](const OptionChoices &c) { return c.fourthWord4; }},
        {0, "Option1_0", [](OptionChoices &c) { c.writeThePVs = 2; }, "Write_The_PVs", 2,
         [](const OptionChoices &c) { return c.writeThePVs == 2; }},
        {0, "TVA", [](OptionChoices &c) { c.vatRate = QStringLiteral("5,5"); }, "TVA_Double", 5.5,
         [](const OptionChoices &c) { return c.vatRate == QStringLiteral("5,50"); }},
        {0, "Option8_1", [](OptionChoices &c) { c.listsByName = true; }, "ThirdEnvir_Word", 0x4000,
         [](const OptionChoices &c) { return c.listsByName; }},
        {0, "MTList", [](OptionChoices &c) { c.defaultMaterialKind = 7; }, "TheDefaultMaterialKind", 7,
         [](const OptionChoices &c) { return c.defaultMaterialKind == 7; }},
        {0, "ForcedBackColor", [](OptionChoices &c) { c.forcedColour = 0x123456; }, "Forced_Cells_Color", 0x123456,
         [](const OptionChoices &c) { return c.forcedColour == 0x123456; }},
        {0, "Rounded_4", [](OptionChoices &c) { c.rounded = 4; }, "Arrondi_Word", 4,
         [](const OptionChoices &c) { return c.rounded == 4; }},
        {0, "QteBord_1", [](OptionChoices &c) { c.notRounded = false; c.billQuantityButton = 1; }, "Shared_RQtyInBord", 1,
         [](const OptionChoices &c) { return c.billQuantityButton == 1 && !c.notRounded; }},
        {1, "Check5", [](OptionChoices &c) { c.notRounded = true; }, "Shared_RQtyInBord", 3,
         [](const OptionChoices &c) { return c.notRounded; }},
        {0, "ShowDecQty 5", [](OptionChoices &c) { c.shownQuantity = QStringLiteral("5"); }, "Shared_NbDecQty", 6,
         [](const OptionChoices &c) { return c.shownQuantity == QStringLiteral("5"); }},
        {1, "ShowDecQty 6", [](OptionChoices &c) { c.shownQuantity = QStringLiteral("6"); }, "Shared_NbDecQty", 7,
         [](const OptionChoices &c) { return c.shownQuantity == QStringLiteral("6"); }},
        {0, "Image1_0", [](OptionChoices &c) { c.alignQuantity = 1; }, "Shared_AlignTheQuantity", 1,
         [](const OptionChoices &c) { return c.alignQuantity == 1; }},
        {2, "Option4_1", [](OptionChoices &c) { c.minuteMethod = true; c.roundedMinute = 2; c.minuteQuantityButton = 2; },
         "Envir_Word", 0x2000, [](const OptionChoices &c) { return c.minuteMethod && c.roundedMinute == 2; }},
        {0, "SSOption1_2", [](OptionChoices &c) { c.arbore = 2; }, "THEArbore", 2,
         [](const OptionChoices &c) { return c.arbore == 2; }},
        {0, "SSCheck14", [](OptionChoices &c) { c.lockStructure = true; }, "Lock_Structure", -1,
         [](const OptionChoices &c) { return c.lockStructure; }},
        {1, "GroupHeaderCheck", [](OptionChoices &c) { c.groupHeader = false; }, "Envir_Word", 0x40,
         [](const OptionChoices &c) { return !c.groupHeader; }},
        {0, "SSCheck13", [](OptionChoices &c) { c.newData20 = true; }, "NewData_Options", 0x21,
         [](const OptionChoices &c) { return c.newData20; }},
        {0, "Option7_5", [](OptionChoices &c) { c.surlinedPVLines = 5; }, "Surlined_PV_Lines", 5,
         [](const OptionChoices &c) { return c.surlinedPVLines == 5; }},
        {0, "Option6_0", [](OptionChoices &c) { c.printWithPrices = true; }, "EHPrint_Word", 0x200,
         [](const OptionChoices &c) { return c.printWithPrices; }},
        {0, "Option9_1", [](OptionChoices &c) { c.transferToRecord = 1; }, "Tra_Gestion_MAB", 1,
         [](const OptionChoices &c) { return c.transferToRecord == 1; }},
        {0, "Envir_20", [](OptionChoices &c) { c.sheetShown[20] = true; }, "SecondEnvir_Word", 0x20,
         [](const OptionChoices &c) { return c.sheetShown[20]; }},
        {1, "Envir_0", [](OptionChoices &c) { c.sheetShown[0] = false; }, "SecondEnvir_Word", 0x1,
         [](const OptionChoices &c) { return !c.sheetShown[0]; }},
        {0, "PlaceFOMO", [](OptionChoices &c) { c.placeFOMO = true; }, "FourthEnvir_Word", 0x2,
         [](const OptionChoices &c) { return c.placeFOMO; }},
        {0, "Command4_2", [](OptionChoices &c) { c.environLocked = true; }, "EnvironIsLocked", -1,
         [](const OptionChoices &c) { return c.environLocked; }},
    };
    // Passes run from 0 to 2. A row given a higher number would be skipped without any failure, so
    // raise this bound when adding a pass.
    for (int pass = 0; pass < 3; ++pass) {
        SCOPED_TRACE(pass);
        // A new estimate for each pass keeps the values committed by one pass out of the next.
        const QString path = m_bed.makeEstimate(QStringLiteral("Catalogue%1.DEV").arg(pass), kSmallTree);
        Poste *window = open(path);
        const OptionChoices opened = readOptionChoices(&window->estimate());
        OptionChoices chosen = opened;
        for (const CatalogueRow &row : rows)
            if (row.pass == pass)
                row.set(chosen);
        commitOptionChoices(&window->estimate(), opened, chosen);
        EXPECT_EQ(window->documentState().NeedToSave, -1);
        saveAndClose(window);
        // The reread goes through a second window that loads its options from the file, so a value
        // that only survived in the first window's memory is caught.
        Poste *again = open(path);
        const OptionChoices reread = readOptionChoices(&again->estimate());
        saveAndClose(again);
        for (const CatalogueRow &row : rows) {
            if (row.pass != pass)
                continue;
            SCOPED_TRACE(row.control);
            const double value = stored(path, row.label);
            // Rows of one pass can share a word: in pass 0, SSCheck7 sets 0x4 and PlaceFOMO sets
            // 0x2 in FourthEnvir_Word, giving at least 6, which equals neither. Hence the bit
            // test. Arrondi_Word falls under it too, and its exact value is confirmed by
            // shownAgain.
            if (QByteArray(row.label).endsWith("Word") && row.storedValue > 0) {
                EXPECT_TRUE(qint64(value) & qint64(row.storedValue)) << value;
            } else {
                EXPECT_EQ(value, row.storedValue);
            }
            EXPECT_TRUE(row.shownAgain(reread));
        }
    }
}

// Looks at the open window straight after the commit, without saving or reopening, to prove that
// its working copies follow the new options.
TEST_F(OptionChoicesTest, ANewRoundingReachesTheWindowAndTheTreeStyleShowsAtOnce)
{
    Poste *window = open(m_bed.makeEstimate(QStringLiteral("Rounding.DEV"), kSmallTree));
    EstimateContext &estimate = window->estimate();
    const OptionChoices opened = readOptionChoices(&estimate);
    OptionChoices chosen = opened;
    chosen.rounded = 4;
    chosen.notRounded = false;
    chosen.billQuantityButton = 1;
    chosen.shownQuantity = QStringLiteral("1");
    chosen.shownPrice = QStringLiteral("0");
    chosen.arbore = 3;
    commitOptionChoices(&estimate, opened, chosen);
    EXPECT_EQ(quotationSettings(estimate).ArrondiWord, 4);
    // The shown quantity "1" is held as 2, one more than the text, just as "5" is stored as 6 in
    // the catalogue.
    EXPECT_EQ(quotationSettings(estimate).NbDecQty, 2);
    EXPECT_EQ(quotationSettings(estimate).RoundedQtyInBordereau, 1);
    // The tree style is numbered one below the choice: arbore 3 gives style number 2.
    EXPECT_EQ(estimate.Catalog().style(), tree::TreeStyle::fromNumber(2));
    saveAndClose(window);
}

// The pen is released only when both conditions hold: the minute view is active and a line colour
// other than 0 is chosen. The other two cases each lack one of them and must leave the pen and its
// band alone.
TEST_F(OptionChoicesTest, LinesMarkedInColourInTheMinutePutTheMarkerPenDown)
{
    Poste *window = open(m_bed.makeEstimate(QStringLiteral("Marker.DEV"), kSmallTree));
    EstimateContext &estimate = window->estimate();
    bar::CommandBar &bar = m_bed.commandBar();
    bar::Tool *pen = bar.tool(QStringLiteral("ID_MarquageauStabilo"));
    bar::Band *markers = bar.band(QStringLiteral("Marqueurs"));
    // Stops here if either is missing, because both pointers are used in the loop below.
    ASSERT_TRUE(pen && markers);
    struct Case
    {
        View view;
        int colour;
        bool penDown;
    } cases[] = {{View::A, 3, false}, {View::M, 0, false}, {View::M, 3, true}};
    for (const Case &c : cases) {
        window->MenuStrip(c.view);
        ASSERT_EQ(window->TheWhereAmI(), c.view);
        // Pen and band are switched on again in every round, so that finding them off can only
        // come from this round's commit.
        pen->setChecked(true);
        markers->setVisible(true);
        // Read afresh each round because the previous commit left its own colour behind: the last
        // case goes from 0 to 3, which is a real change.
        const OptionChoices opened = readOptionChoices(&estimate);
        OptionChoices chosen = opened;
        chosen.surlinedPVLines = c.colour;
        commitOptionChoices(&estimate, opened, chosen);
        EXPECT_EQ(pen->isChecked(), !c.penDown) << int(c.view) << ' ' << c.colour;
        EXPECT_EQ(markers->isVisible(), !c.penDown) << int(c.view) << ' ' << c.colour;
    }
    saveAndClose(window);
}

TEST_F(OptionChoicesTest, TheContractModeClearsTheLinksAndCoefficientsOfEveryTask)
{
    const QString path = m_bed.makeEstimate(QStringLiteral("Contract.DEV"), kSmallTree);
    {
        // The block closes this connection before the window opens the same file.
        db::Workspace workspace;
        db::Database database = workspace.openDatabase(path);
        // Gives every task a link, a coefficient and a forced mode first, so that a count of zero
        // afterwards proves they were cleared.
        database.execute(QStringLiteral("UPDATE WordProc SET WPRBordValue01 = 1.5, WPRBordText01 = 'L1', "
                                        "WPRForcedMode = -1"));
    }
    Poste *window = open(path);
    const OptionChoices opened = readOptionChoices(&window->estimate());
    OptionChoices chosen = opened;
    chosen.contractMode = true;
    chosen.windowRebuildNeeded = true;
    commitOptionChoices(&window->estimate(), opened, chosen);
    // Starts at -1, a value no count can give, so a query that delivers no row fails the check
    // instead of passing as zero.
    int left = -1;
    window->estimate().WPRObject().readRows(
        QStringLiteral("SELECT COUNT(*) FROM WordProc WHERE WPRBordValue01 <> 0 OR WPRBordText01 <> '' "
                       "OR WPRForcedMode <> 0"),
        {}, [&left](const db::RowValues &row) { left = row.value(0).toInt(); });
    EXPECT_EQ(left, 0);
    EXPECT_EQ(window->estimate().window().GlobalPVIsWrong, -1);
    EXPECT_EQ(window->estimate().MyWorkspace().transactionLevel(), 0) << "the undo point is closed";
    saveAndClose(window);
}

// The counterpart of the test above: the clearing fails part of the way, and both the tasks and
// the contract choice must end up as they were before the commit.
TEST_F(OptionChoicesTest, TheContractModeStaysOffWhenItsTasksCannotBeCleared)
{
    const QString path = m_bed.makeEstimate(QStringLiteral("Contract.DEV"), kSmallTree);
    {
        db::Workspace workspace;
        db::Database database = workspace.openDatabase(path);
        database.execute(QStringLiteral("UPDATE WordProc SET WPRBordValue01 = 1.5, WPRBordText01 = 'L1', "
                                        "WPRForcedMode = -1"));
    }
    Poste *window = open(path);
    // The file refuses the recalculation marks that follow the cleared links
    // and coefficients: the clearing fails half-way.
    sqlite3 *file = nullptr;
    ASSERT_EQ(sqlite3_open(window->estimate().WPRObject().path().toUtf8().constData(), &file), SQLITE_OK);
    // The marks are set to 0, then the trigger refuses any update that sets one to -1. In SQLite,
    // ABORT undoes only the refused statement and leaves the transaction open with its earlier
    // changes, so the cleared links come back only if the commit rolls back its own undo point.
    ASSERT_EQ(sqlite3_exec(file,
                           "UPDATE WordProc SET WPRDataIsWrong = 0; "
                           "CREATE TRIGGER refused_mark BEFORE UPDATE OF WPRDataIsWrong ON WordProc "
                           "WHEN NEW.WPRDataIsWrong = -1 BEGIN SELECT RAISE(ABORT, 'refused'); END",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(file);
    const OptionChoices opened = readOptionChoices(&window->estimate());
    // The contract mode must be off at the start, otherwise choosing it would be no change and the
    // clearing would not be put to the test.
    ASSERT_FALSE(opened.contractMode);
    OptionChoices chosen = opened;
    chosen.contractMode = true;
    // Empties the recorded messages so that the count below covers this commit alone.
    m_bed.prompts().clear();
    commitOptionChoices(&window->estimate(), opened, chosen);
    EXPECT_EQ(m_bed.prompts().messageTexts().size(), 1) << "the failure is told";
    EXPECT_FALSE(readOptionChoices(&window->estimate()).contractMode) << "no contract mode without its cleared tasks";
    int kept = -1;
    window->estimate().WPRObject().readRows(
        QStringLiteral("SELECT COUNT(*) FROM WordProc WHERE WPRBordValue01 = 1.5 AND WPRBordText01 = 'L1' "
                       "AND WPRForcedMode <> 0"),
        {}, [&kept](const db::RowValues &row) { kept = row.value(0).toInt(); });
    // Compares with the number of tasks the estimate was built from, so a single task left cleared
    // makes the count too small.
    EXPECT_EQ(kept, int(kSmallTree.size())) << "every task as it was";
    saveAndClose(window);
    // Only bit 0x800 is tested, as the other bits of this word belong to other options and may be
    // set.
    EXPECT_EQ(qint32(stored(path, "Envir_Word")) & 0x800, 0) << "the file holds no contract mode either";
}

// A window stays open during the commit although null is passed, to show that the machine mode
// does not reach it through the current window.
TEST_F(OptionChoicesTest, TheMachineModeWritesOnlyTheSettingsAndTheRegistryStore)
{
    Poste *window = open(m_bed.makeEstimate(QStringLiteral("Machine.DEV"), kSmallTree));
    // A copy, not a reference: a reference would follow any change and the comparison at the end
    // would prove nothing.
    const EstimateOptions before = window->documentState().options;
    const qint16 needToSave = window->documentState().NeedToSave;
    const OptionChoices opened = readOptionChoices(nullptr);
    OptionChoices chosen = opened;
    chosen.folders[0] = QStringLiteral("/tmp/devis/");
    // Inverted from the value read, so it is a change whatever the settings held before.
    chosen.blankEstimateAllowed = !opened.blankEstimateAllowed;
    chosen.adminDisplay = 2;
    chosen.rounded = 7; // not the machine's: ignored
    commitOptionChoices(nullptr, opened, chosen);
    EXPECT_EQ(Settings.estimateDialogFolder, QStringLiteral("/tmp/devis/"));
    EXPECT_EQ(Settings.AllowBlankEstimate, chosen.blankEstimateAllowed);
    // The registry value is checked only when the user running the test is an administrator; for
    // others this part is passed over.
    if (UserIsAdministrator()) {
        EXPECT_EQ(ReadRegistryDword(HKEY_CLASSES_ROOT, QStringLiteral("adminkz\\locking"), QStringLiteral("DISPLAY"), -1), 2);
    }
    EXPECT_EQ(window->documentState().options.numbers, before.numbers);
    EXPECT_EQ(window->documentState().NeedToSave, needToSave);
    saveAndClose(window);
}

// Checks that the locks and the string of sheet rights travel in one commit, and that the group
// lock also reaches the state of the minute grid.
TEST_F(OptionChoicesTest, LocksAndSheetRightsAreCommittedTogether)
{
    Poste *window = open(m_bed.makeEstimate(QStringLiteral("Locks.DEV"), kSmallTree));
    const OptionChoices opened = readOptionChoices(&window->estimate());
    EXPECT_EQ(opened.lockEnvirString, QString(50, QLatin1Char('X'))) << "a new estimate protects every sheet";
    OptionChoices chosen = opened;
    chosen.environLocked = true;
    chosen.groupLocked = true;
    // Two spaces, one X and 47 spaces make 50 characters, the same length as the string read at
    // opening, with only the third position marked.
    chosen.lockEnvirString = QStringLiteral("  X") + QString(47, QLatin1Char(' '));
    commitOptionChoices(&window->estimate(), opened, chosen);
    // Refers into the window's own data, so it is valid only until saveAndClose deletes the
    // window.
    const EstimateOptions &options = window->documentState().options;
    EXPECT_EQ(options.number(QStringLiteral("EnvironIsLocked")), -1);
    EXPECT_EQ(options.text(QStringLiteral("LockEnvironString")), chosen.lockEnvirString);
    EXPECT_EQ(minuteGridState(window->estimate()).GroupChangeIsLocked, -1);
    saveAndClose(window);
}

} // namespace
} // namespace kz
