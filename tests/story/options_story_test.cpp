// A mason prices his estimates to the ten and his quantities to one decimal.
// He sets it on the rounding tab of the options, protects his environment
// with a password, chooses which sheets the lock protects, names a sheet of
// his own, saves, closes and reopens: everything holds, and a wrong password
// is refused. Then he takes the hourly rates, the price rounding and the
// environment workbook of a colleague's estimate: his totals follow, the
// colleague's file is untouched, and after a save and a reopening the values
// are his.

#include "story.h"

#include "common/message_table.h"
#include "common/secrets.h"
#include "common/folders.h"
#include "estimating/environment/environment_tabs.h"
#include "estimating/estimate/estimate_context.h"
#include "estimating/estimate/quotation_layout.h"
#include "estimating/estimatewindow/poste.h"
#include "estimating/options/option_form.h"
#include "estimating/minutecolumns/minute_column_descriptor.h"
#include "estimating/recalc/estimate_rates.h"
#include "platform/db/database.h"
#include "platform/sheet/workbook.h"
#include "platform/sheetview/sheet_view.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>
#include <sqlite3.h>

using namespace kz;

namespace {

// Drives the running program through its options and parameter-loading dialogs, then checks the
// open estimate, the messages shown and the saved archive. A handler for each modal window is
// queued before the click that opens it; it works the controls by object name and closes the
// window, and the checks follow once the click returns. File choices and message answers likewise
// wait in m_prompts before the step that asks for them. Estimates start as .DEV files and are read
// back from the .DVZ written on saving, so a value is checked both in memory and after a round
// trip.
class OptionsStory : public Story
{
protected:
    // Counts on no estimate being open beforehand, since exactly one window must remain
    // afterwards. The messages shown so far are printed on failure because a refused file leaves
    // its reason there.
    void open(const QString &path)
    {
        m_prompts->queueFile(path);
        click("ID_Open...");
        ASSERT_EQ(openWindows(), 1) << m_prompts->messageTexts().join('|').toStdString();
    }

    // Brings the window count back to zero, the state open() starts from.
    void saveAndClose()
    {
        click("ID_Save");
        click("ID_Fermerdevis");
        ASSERT_EQ(openWindows(), 0) << m_prompts->messageTexts().join('|').toStdString();
    }

    // What the user does in the options dialog once the tool opens it.
    void inOptions(std::function<void(QDialog &)> act)
    {
        // The action is captured by value because it runs later, when the window appears. The
        // static_cast has no run-time check, so the class named here must be a QDialog.
        inNextModalWindow([act](QWidget &window) { act(static_cast<QDialog &>(window)); }, "kz::OptionForm");
    }

    template <class T>
    static T *control(QWidget &dialog, const QString &name)
    {
        // The search goes through all nested children, so a control is found whichever tab page
        // holds it. A missing one is reported by name and returned as null, which press() and
        // typeIn() skip.
        T *found = dialog.findChild<T *>(name);
        EXPECT_TRUE(found) << name.toStdString();
        return found;
    }
    static void press(QWidget &dialog, const char *name)
    {
        // Looking for QAbstractButton lets the same helper serve push buttons, radio buttons and
        // check boxes. On a check box a click toggles, so the result depends on the state before
        // it.
        if (auto *button = control<QAbstractButton>(dialog, QString::fromLatin1(name)))
            button->click();
    }
    static void typeIn(QWidget &dialog, const char *name, const QString &text)
    {
        if (auto *line = control<QLineEdit>(dialog, QString::fromLatin1(name))) {
            // Key clicks insert into the text already there, so the line is emptied first. Real
            // key events also raise the signals of user typing, which setText would not.
            line->clear();
            QTest::keyClicks(line, text);
        }
    }

    // Reads the options of the estimate now open, in memory. After a reopening the same call
    // therefore tells what the file gave back.
    double option(const char *label) { return estimate().document().options.number(QString::fromLatin1(label)); }
    QString textOption(const char *label) { return estimate().document().options.text(QString::fromLatin1(label)); }
    // Takes the third text of the row. If the row is shorter or the text is not a plain number the
    // result is 0, which none of the expected prices equals.
    double fondationsSellingPrice() { return pricesShown(QStringLiteral("Fondations")).value(2).toDouble(); }

    // -1 is no tab position, so a handler that never ran cannot pass for one that saw the right
    // tab.
    int m_tabShown = -1;
};

} // namespace

// The two estimates differ in every value that is to be taken over: 45 an hour and rounding 5 for
// the colleague, 31 and 4 for the mason. A value that failed to move would thus show in the
// checks.
TEST_F(OptionsStory, RoundingLocksAndNamesHoldAndAColleaguesParametersAreTakenWithoutTouchingHisFile)
{
    startProgram();

    // The colleague prices to the hundred, at 45 an hour.
    open(masonsEstimate(QStringLiteral("Collegue.DEV"), 45));
    inOptions([this](QDialog &dialog) {
        // Noted before anything is pressed, to learn which tab the command itself opened the
        // dialog on.
        m_tabShown = control<QTabWidget>(dialog, QStringLiteral("SSTab1"))->currentIndex();
        press(dialog, "Rounded_5");
        press(dialog, "Command1");
    });
    click("ID_OPTRound");
    EXPECT_EQ(m_tabShown, OptionTab::Rounding);
    // The number at the end of the pressed button's name is the stored value: Rounded_5 gives 5
    // here, Rounded_4 gives 4 further down.
    EXPECT_EQ(option("Arrondi_Word"), 5);
    saveAndClose();
    const QString colleague = dataFile(QStringLiteral("Collegue.DVZ"));
    ASSERT_TRUE(QFile::exists(colleague));
    // Read once the estimate is saved and closed, so these bytes are the finished file. They are
    // compared with the file again after the mason has loaded from it.
    QFile colleagueFile(colleague);
    ASSERT_TRUE(colleagueFile.open(QIODevice::ReadOnly));
    const QByteArray colleagueBytes = colleagueFile.readAll();
    colleagueFile.close();

    // His own estimate, at 31 an hour: 3 × (10 + 62) = 216.
    open(masonsEstimate(QStringLiteral("Macon.DEV"), 31));
    click("ID_SommePR");
    // The 62 is two hours at 31. The same two hours at 45 make the 90 of the later total.
    EXPECT_DOUBLE_EQ(fondationsSellingPrice(), 216);

    // Prices to the ten, quantities to one decimal (a coarser rounding: he confirms).
    QString quantitySample, priceSample;
    // Capturing the locals by reference works because the dialog opens and closes inside the click
    // below, while they still exist.
    inOptions([&](QDialog &dialog) {
        press(dialog, "Rounded_4");
        // A new estimate leaves its quantities unrounded: he rounds them.
        if (control<QCheckBox>(dialog, QStringLiteral("Check5"))->isChecked())
            press(dialog, "Check5");
        // The question comes up during the press itself, so its answer has to be waiting already.
        m_prompts->queueAnswer(MessageAnswer::Yes);
        press(dialog, "QteBord_1");
        auto *quantities = control<QComboBox>(dialog, QStringLiteral("ShowDecQty"));
        quantities->setCurrentIndex(quantities->findText(QStringLiteral("1")));
        // Qt emits activated only for a choice made by the user, not for setCurrentIndex, so the
        // signal is sent by hand to make the dialog react.
        emit quantities->activated(quantities->currentIndex());
        auto *prices = control<QComboBox>(dialog, QStringLiteral("ShowDecPrice"));
        prices->setCurrentIndex(prices->findText(QStringLiteral("0")));
        emit prices->activated(prices->currentIndex());
        // The sample texts are copied while the dialog is still open and checked after it has
        // closed.
        quantitySample = control<QLabel>(dialog, QStringLiteral("Label56"))->text();
        priceSample = control<QLabel>(dialog, QStringLiteral("Label54"))->text();
        Story::snapshotOf(dialog, "options-rounding");
        press(dialog, "Command1");
    });
    const int asked = int(m_prompts->messageTexts().size());
    click("ID_OPTRound");
    ASSERT_GE(int(m_prompts->messageTexts().size()), asked);
    EXPECT_TRUE(m_prompts->messageTexts().join('|').contains(msg(4113))) << "the coarser rounding was asked";
    EXPECT_TRUE(priceSample.endsWith(QStringLiteral("570"))) << priceSample.toStdString();
    EXPECT_TRUE(quantitySample.endsWith(QStringLiteral("3"))) << quantitySample.toStdString();
    // 216 to the nearest ten is 220. No calculation is asked for in between, so committing the
    // options must by itself bring the new price onto the bill.
    EXPECT_DOUBLE_EQ(fondationsSellingPrice(), 220) << "the bill's prices round to tens: "
                                                    << pricesShown(QStringLiteral("Fondations")).join('|').toStdString()
                                                    << " vat " << textOption("TVA_Euro_String").toStdString() << '|'
                                                    << estimate().window().GlobalPVIsWrong;

    // The environment password, the sheets the lock protects, a sheet of his own, the lock.
    QString rightsShown;
    inOptions([&](QDialog &dialog) {
        typeIn(dialog, "Password_2", QStringLiteral("chantier"));
        // The confirmation differs from the first entry in case and by a trailing space, and the
        // entry used for locking has yet another case. The lock further down must still succeed,
        // so these spellings have to count as the same password.
        typeIn(dialog, "Password_3", QStringLiteral("CHANTIER "));
        press(dialog, "Command4_1");
        typeIn(dialog, "Password_7", QStringLiteral("Chantier"));
        // A second modal window opens from inside the first, so its handler is queued here, within
        // the outer handler and before Command7 is pressed. That press returns once the inner
        // Command1 has closed the rights window.
        inNextModalWindow(
            [&](QWidget &rights) {
                rightsShown = rights.objectName();
                auto *sheetOne = control<QCheckBox>(rights, QStringLiteral("Envir_0"));
                // Clicked only when ticked, since a click on an empty box would tick it.
                if (sheetOne && sheetOne->isChecked())
                    sheetOne->click();
                EXPECT_TRUE(control<QCheckBox>(rights, QStringLiteral("Envir_2"))->isChecked());
                press(rights, "Command1");
            },
            "kz::EnvironRights");
        press(dialog, "Command7");
        control<QTabWidget>(dialog, QStringLiteral("SSTab1"))->setCurrentIndex(OptionTab::Environment);
        // The number in the button's name is the sheet's index: the name typed next is looked for
        // at sheetName(20) afterwards.
        press(dialog, "Envir_20");
        typeIn(dialog, "Text1", QStringLiteral("Transport"));
        press(dialog, "Command3");
        Story::snapshotOf(dialog, "options-environment-sheets");
        control<QTabWidget>(dialog, QStringLiteral("SSTab1"))->setCurrentIndex(OptionTab::Security);
        // The same button locks and unlocks, as its new caption shows. The wrong password is later
        // tried through it too.
        press(dialog, "Command4_2");
        // Locking disables the button that opens the rights window, so the choice of protected
        // sheets has to come before the lock.
        EXPECT_FALSE(control<QPushButton>(dialog, QStringLiteral("Command7"))->isEnabled());
        EXPECT_EQ(control<QPushButton>(dialog, QStringLiteral("Command4_2"))->text(), QStringLiteral("Déverrouiller"));
        EXPECT_EQ(control<QLabel>(dialog, QStringLiteral("Label22"))->text(),
                  QStringLiteral("L'environnement est verrouillé"));
        Story::snapshotOf(dialog, "options-security");
        press(dialog, "Command1");
    });
    click("ID_OPTSafety");
    EXPECT_EQ(rightsShown, QStringLiteral("EnvironRights"));
    // The locked state is stored as the number -1, not 1.
    EXPECT_EQ(option("EnvironIsLocked"), -1);
    EXPECT_TRUE(isHashedSecret(textOption("EnvironPassword"))) << "the password is never kept as typed";
    EXPECT_EQ(estimate().workbook(1).sheetName(20), QStringLiteral("Transport"));
    snapshot("options-committed");

    // At once, the hours sheet the lock holds takes no typing, and says why.
    click("ID_Feuilled'environnement");
    clickSheetTab(estimate().workbook(1).sheetName(3));
    const QString rateName = shown(6, 2);
    // Messages pile up over the story. Emptying them here lets the comparison below demand exactly
    // one message, the refusal.
    m_prompts->clear();
    clickCell(6, 2);
    type(QStringLiteral("C"));
    EXPECT_EQ(m_prompts->messageTexts(), QStringList{msg(3680)});
    EXPECT_EQ(shown(6, 2), rateName);
    EXPECT_FALSE(grid().isEditing());
    click("ID_Gestionnairedeposte");

    saveAndClose();
    open(dataFile(QStringLiteral("Macon.DVZ")));
    EXPECT_EQ(option("Arrondi_Word"), 4);
    EXPECT_EQ(option("Shared_RQtyInBord"), 1);
    EXPECT_EQ(option("EnvironIsLocked"), -1);
    // One character stands for each sheet: a blank for Envir_0, which was unticked in the rights
    // window, then an X for each of the next two.
    EXPECT_EQ(textOption("LockEnvironString").left(3), QStringLiteral(" XX"));
    EXPECT_EQ(estimate().workbook(1).sheetName(20), QStringLiteral("Transport"));
    // Queries the saved archive directly instead of the options in memory, so it shows what was
    // really written.
    const QList<QStringList> stored = archiveRows(dataFile(QStringLiteral("Macon.DVZ")),
                                                  QStringLiteral("SELECT OptionTextValue FROM OptionsTextTable "
                                                                 "WHERE OptionTextLabel = 'EnvironPassword'"));
    ASSERT_EQ(stored.size(), 1);
    EXPECT_FALSE(stored.first().first().contains(QStringLiteral("CHANTIER")));

    // A wrong password does not unlock the environment.
    inOptions([&](QDialog &dialog) {
        // One letter short of the real password. Command2 then leaves the dialog without
        // committing.
        typeIn(dialog, "Password_7", QStringLiteral("chantie"));
        press(dialog, "Command4_2");
        press(dialog, "Command2");
    });
    click("ID_OPTSafety");
    EXPECT_EQ(m_prompts->messageTexts().last(), msg(4214));
    EXPECT_EQ(option("EnvironIsLocked"), -1);

    // The colleague's rates, price rounding and environment workbook.
    QString shownFile;
    inNextModalWindow(
        [&](QWidget &dialog) {
            // The click on the list asks for a file, so the colleague's path must be queued first.
            m_prompts->queueFile(colleague);
            QTest::mouseClick(control<QComboBox>(dialog, QStringLiteral("Combo1")), Qt::LeftButton);
            shownFile = control<QComboBox>(dialog, QStringLiteral("Combo1"))->currentText();
            for (const char *box : {"SSCheck_1", "SSCheck_7", "SSCheck_12"})
                press(dialog, box);
            Story::snapshotOf(dialog, "parameter-load");
            press(dialog, "Command1");
        },
        "kz::LoadParam");
    click("ID_Chargerparamètres");
    EXPECT_FALSE(shownFile.isEmpty());
    EXPECT_EQ(option("Arrondi_Word"), 5);
    EXPECT_DOUBLE_EQ(estimateRates(estimate()).HoursRateValue[2], 45);
    // The loaded rate reaches the price through a calculation, so one is run before the price is
    // read.
    click("ID_SommePR");
    // 300 is already a multiple of a hundred, so the rounding does not alter it. With the old
    // rate, 216 would have become 200, so the figure shows that the rate was taken as well.
    EXPECT_DOUBLE_EQ(fondationsSellingPrice(), 300) << "3 × (10 + 90), to the hundred";
    QFile after(colleague);
    ASSERT_TRUE(after.open(QIODevice::ReadOnly));
    EXPECT_EQ(after.readAll(), colleagueBytes) << "the colleague's file is untouched";
    snapshot("parameters-loaded");

    saveAndClose();
    open(dataFile(QStringLiteral("Macon.DVZ")));
    EXPECT_EQ(option("Arrondi_Word"), 5);
    EXPECT_DOUBLE_EQ(estimateRates(estimate()).HoursRateValue[2], 45);
    // Read without a new calculation, so the price comes from what was saved.
    EXPECT_DOUBLE_EQ(fondationsSellingPrice(), 300);
    quitProgram();
}

// The colleague's data is written straight into his open estimate, saved, then loaded into the
// mason's through the dialog. One set of checks runs after the load and again after a reopening.
TEST_F(OptionsStory, AColleaguesColumnsVariablesAndDiscountContextAreTakenAndKept)
{
    startProgram();
    // The firm's discounts know the colleague's project.
    const QStringList folders = PathTable;
    // Pads the table so that entry 9 exists before it is assigned.
    while (PathTable.size() < 11)
        PathTable << QString();
    PathTable[9] = dataFile(QStringLiteral("remises/"));
    QDir().mkpath(PathTable[9]);
    {
        db::Workspace workspace;
        db::Database discounts = workspace.createDatabase(QDir(PathTable[9]).filePath(QStringLiteral("remises.rem")));
        db::TableDef projects;
        projects.name = QStringLiteral("listofprojects");
        projects.fields = {db::textField(QStringLiteral("projectname"), 50)};
        projects.indexes = {{QStringLiteral("projectlistindex"), {QStringLiteral("projectname")}, true, true}};
        discounts.createTable(projects);
        // The project name must match the discount context given to the colleague's estimate
        // below.
        discounts.execute(QStringLiteral("INSERT INTO listofprojects (projectname) VALUES ('CHANTIER NORD')"));
    }

    // The colleague's estimate, as his program left it: a wider "Unité"
    // column in his minutes, a cost column on his bill summed on its total
    // row, a variable of his own and his project's discounts.
    open(masonsEstimate(QStringLiteral("Collegue.DEV"), 45));
    {
        // This reference holds only while the estimate is open, so the block ends before it is
        // saved and closed.
        EstimateContext &colleague = estimate();
        columnLayouts(colleague).StoredMinuteColumns[3].Width = 1777;
        sheet::Workbook &bill = colleague.quotation();
        const bool wasProtected = bill.isSheetProtected(kBillSheet);
        // The bill's protection is lifted for the direct writes, then put back as it was found.
        bill.setSheetProtected(kBillSheet, false);
        bill.setText(kBillSheet, 1, 27, QStringLiteral("FO-PR"));
        bill.setText(kBillSheet, 2, 27, QStringLiteral("ID:01"));
        // The bill itself records the row of its total, so the formula lands there however many
        // rows it has.
        const int total = int(bill.number(kBillSheet, 1, kBillTotalRowCell));
        // Column 27 is AA, the first after Z, which is why the sum names AA cells.
        bill.setFormula(kBillSheet, total, 27, QStringLiteral("SUM(AA3:AA4)"));
        bill.setSheetProtected(kBillSheet, wasProtected);
        environmentVariables(colleague).EnvVarNames[0] = QStringLiteral("TAUX_ZONE");
        environmentVariables(colleague).EnvVarValues[0] = QStringLiteral("1.5");
        colleague.document().options.texts.insert(QStringLiteral("String_Discount_Context"),
                                                  QStringLiteral("CHANTIER NORD"));
        colleague.document().options.numbers.insert(QStringLiteral("Date_Discount_Context"), 46000);
        // Writes made directly in memory bypass the commands, so the estimate is marked as changed
        // before saving.
        colleague.SetNeedToSave();
    }
    saveAndClose();
    const QString colleague = dataFile(QStringLiteral("Collegue.DVZ"));
    ASSERT_TRUE(QFile::exists(colleague));

    open(masonsEstimate(QStringLiteral("Macon.DEV"), 31));
    inNextModalWindow(
        [&](QWidget &dialog) {
            m_prompts->queueFile(colleague);
            QTest::mouseClick(control<QComboBox>(dialog, QStringLiteral("Combo1")), Qt::LeftButton);
            for (const char *box : {"SSCheck_0", "SSCheck_4", "SSCheck_10", "SSCheck_13"})
                press(dialog, box);
            m_prompts->queueAnswer(MessageAnswer::Yes); // the special columns spread down the bill
            Story::snapshotOf(dialog, "parameter-load-columns");
            press(dialog, "Command1");
        },
        "kz::LoadParam");
    click("ID_Chargerparamètres");
    ASSERT_EQ(openWindows(), 1);
    EXPECT_TRUE(m_prompts->messageTexts().join('|').contains(msg(915))) << m_prompts->messageTexts().join('|').toStdString();
    // The estimate is fetched anew on each call, because the reopened one is another object than
    // the one loaded into. The label tells which of the two passes failed.
    auto check = [this](const char *when) {
        EstimateContext &mason = estimate();
        EXPECT_EQ(columnLayouts(mason).StoredMinuteColumns[3].Width, 1777) << when;
        const sheet::Workbook &bill = mason.quotation();
        EXPECT_EQ(bill.text(kBillSheet, 1, 27), QStringLiteral("FO-PR")) << when;
        // Read from the mason's own bill, whose total may sit on another row than the colleague's.
        const int total = int(bill.number(kBillSheet, 1, kBillTotalRowCell));
        // The sum must have been fitted to this bill, running from row 3 to the row above the
        // total. With the total on row 7, for instance, the range would be AA3:AA6.
        EXPECT_TRUE(bill.formula(kBillSheet, total, 27).contains(QStringLiteral("AA3:AA%1").arg(total - 1)))
            << when << ' ' << bill.formula(kBillSheet, total, 27).toStdString();
        EXPECT_EQ(environmentVariables(mason).EnvVarNames[0], QStringLiteral("TAUX_ZONE")) << when;
        // The variable must also be a defined name in the environment workbook, where formulas can
        // use it.
        EXPECT_EQ(mason.workbook(1).nameDefinition(QStringLiteral("TAUX_ZONE")), QStringLiteral("1.5")) << when;
        EXPECT_EQ(textOption("String_Discount_Context"), QStringLiteral("CHANTIER NORD")) << when;
        EXPECT_EQ(option("Date_Discount_Context"), 46000) << when;
    };
    check("loaded");
    click("ID_Bordereau");
    snapshot("parameters-columns-loaded");
    saveAndClose();
    open(dataFile(QStringLiteral("Macon.DVZ")));
    check("reopened");

    // He looks through every tab of the options and leaves them as they were.
    int tabsSeen = 0;
    inOptions([&](QDialog &dialog) {
        auto *tabs = control<QTabWidget>(dialog, QStringLiteral("SSTab1"));
        for (int tab = 0; tab < tabs->count(); ++tab) {
            if (!tabs->isTabVisible(tab))
                continue;
            tabs->setCurrentIndex(tab);
            // The temporary byte array lives until the end of the full expression, so the pointer
            // stays valid during the call.
            Story::snapshotOf(dialog, QStringLiteral("options-tab-%1").arg(tab).toLatin1().constData());
            ++tabsSeen;
        }
        press(dialog, "Command2");
    });
    click("ID_OPTCalcs");
    // count() includes hidden tabs, so this figure stands for the visible ones alone.
    EXPECT_EQ(tabsSeen, 11);
    EXPECT_EQ(option("Date_Discount_Context"), 46000) << "cancelled: nothing changes";
    quitProgram();
    PathTable = folders;
}

// The contractor switches the estimate to the unit-price contract mode,
// which clears every task's coefficients; the estimate's file refuses that
// half-way. He is told, the estimate stays out of the contract mode (the
// dialog shows it off again) and its tasks keep their coefficients, in the
// window and in the saved file.
TEST_F(OptionsStory, TheContractModeIsNotTakenWhenItsTasksCannotBeCleared)
{
    startProgram();
    const QString path = masonsEstimate(QStringLiteral("Marche.DEV"), 30);
    {
        db::Workspace workspace;
        db::Database database = workspace.openDatabase(path);
        // A coefficient other than 0 makes a clearing visible, and gives the trigger below a
        // change to recognise.
        database.execute(QStringLiteral("UPDATE WordProc SET WPRBordValue01 = 1.5 WHERE WPRLabel = 'Fondations'"));
        database.close();
    }
    open(path);
    // The file refuses the recalculation mark of the foundations once their
    // coefficient is cleared (and only then).
    const auto onWorkingFile = [this](const char *sql) {
        sqlite3 *file = nullptr;
        // The path is asked of the open estimate, so the trigger goes into the file it is working
        // on. sqlite3_open expects the name in UTF-8.
        ASSERT_EQ(sqlite3_open(estimate().WPRObject().path().toUtf8().constData(), &file), SQLITE_OK);
        EXPECT_EQ(sqlite3_exec(file, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(file);
        sqlite3_close(file);
    };
    // The marks are set to 0 before the trigger exists. Clearing the coefficient from 1.5 to 0
    // then passes, but setting the mark to -1 afterwards finds the old coefficient at 0 and is
    // aborted, so the failure comes after a change was already made. Comparing through hex() keeps
    // the column's own collation out of it.
    onWorkingFile("UPDATE WordProc SET WPRDataIsWrong = 0; "
                  "CREATE TRIGGER refused_mark BEFORE UPDATE OF WPRDataIsWrong ON WordProc "
                  "WHEN NEW.WPRDataIsWrong = -1 AND OLD.WPRBordValue01 = 0 "
                  "AND hex(OLD.WPRLabel) = hex('Fondations') BEGIN SELECT RAISE(ABORT, 'refused'); END");
    // Leaves only the messages raised by the coming attempt for the counts below.
    m_prompts->clear();
    inOptions([](QDialog &dialog) {
        auto *contract = control<QCheckBox>(dialog, QStringLiteral("SSCheck12"));
        ASSERT_TRUE(contract);
        ASSERT_FALSE(contract->isChecked());
        contract->click();
        press(dialog, "Command1");
    });
    click("ID_OPTRound");
    // The notices of the mode as it is ticked, then the refusal, once.
    const QStringList told = m_prompts->messageTexts();
    EXPECT_EQ(told.filter(msg(9945)).size(), 1) << told.join('|').toStdString();
    ASSERT_FALSE(told.isEmpty());
    // Only the beginning is compared, as the message may go on with details.
    EXPECT_TRUE(told.last().startsWith(msg(9945))) << told.join('|').toStdString();
    // The option is a number holding several flags, converted to an integer because a double has
    // no bitwise operators. Only bit 0x800 counts: 0x801 would mean the mode is on, 0x001 that it
    // is off.
    EXPECT_EQ(qint32(option("Envir_Word")) & 0x800, 0) << "no contract mode";
    // Starts at true, so the check fails if the dialog never opens or the box is missing.
    bool shownOn = true;
    inOptions([&shownOn](QDialog &dialog) {
        if (auto *contract = control<QCheckBox>(dialog, QStringLiteral("SSCheck12")))
            shownOn = contract->isChecked();
        dialog.reject();
    });
    click("ID_OPTRound");
    EXPECT_FALSE(shownOn) << "the dialog shows the mode off";
    saveAndClose();
    const QString saved = dataFile(QStringLiteral("Marche.DVZ"));
    // The archive must still hold 1.5, which shows that the clearing made before the refusal was
    // undone.
    EXPECT_EQ(archiveRows(saved, QStringLiteral("SELECT WPRBordValue01 FROM WordProc WHERE WPRLabel = 'Fondations'")),
              (QList<QStringList>{{"1.5"}}));
    const QList<QStringList> envir =
        archiveRows(saved, QStringLiteral("SELECT OptionValue FROM OptionsTable WHERE OptionLabel = 'Envir_Word'"));
    ASSERT_EQ(envir.size(), 1);
    EXPECT_EQ(envir[0][0].toInt() & 0x800, 0) << "the file holds no contract mode";
}

// No estimate is opened, so the dialog has only machine settings to offer. The tab states are
// collected inside the handler and judged after it has closed.
TEST_F(OptionsStory, WithoutAnEstimateOnlyTheMachineTabsOpen)
{
    startProgram();
    std::vector<bool> enabled;
    int shown = -1;
    inOptions([&](QDialog &dialog) {
        auto *tabs = control<QTabWidget>(dialog, QStringLiteral("SSTab1"));
        for (int tab = 0; tab < tabs->count(); ++tab)
            enabled.push_back(tabs->isTabEnabled(tab));
        shown = tabs->currentIndex();
        press(dialog, "Command2");
    });
    click("ID_OPTUpgrade");
    // Must hold before the loop below indexes twelve entries. A dialog that never opened would
    // leave the list empty and stop here.
    ASSERT_EQ(enabled.size(), 12u) << m_prompts->messageTexts().join('|').toStdString();
    EXPECT_EQ(shown, OptionTab::Upgrade);
    for (int tab = 0; tab < 12; ++tab)
        EXPECT_EQ(enabled[size_t(tab)], tab == 2 || tab == 6 || tab == 7) << tab;
    quitProgram();
}
