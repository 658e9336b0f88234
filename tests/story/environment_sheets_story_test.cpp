// An estimator lays out his own environment sheets. On the build-up sheet he
// inserts five cells in column B, which pushes its formulas down; a single
// cell, the totals sheet's fixed block and the hours sheet refuse an
// insertion, each with its word. He adds a page break before row 20 and a
// chart of his figures, cuts nothing from the hours sheet's descriptions,
// and, in the distribution mode, Delete on a kind's coefficient gives it back
// its share. Saved, closed and reopened, his layout is there.

#include "story.h"

#include "common/message_table.h"
#include "estimating/estimate/estimate_context.h"
#include "estimating/estimatewindow/poste.h"
#include "platform/sheet/formula.h"
#include "platform/sheet/workbook.h"
#include "platform/sheetview/sheet_view.h"

#include "platform/db/database.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTest>

using namespace kz;

namespace {

constexpr int kBuildUpSheet = 1, kTotalsSheet = 2, kHoursSheet = 3;

class EnvironmentSheetsStory : public Story
{
protected:
    sheet::Workbook &environment() { return estimate().workbook(1); }
    QString lastMessage() { return m_prompts->messageTexts().isEmpty() ? QString() : m_prompts->messageTexts().last(); }
    void toSheet(int sheetNumber)
    {
        clickSheetTab(environment().sheetName(sheetNumber));
        ASSERT_EQ(environment().currentSheet(), sheetNumber);
    }
    // What he sees of his layout, before and after reopening.
    void expectLayout()
    {
        EXPECT_TRUE(environment().formula(kBuildUpSheet, 5, 2).isEmpty()) << "B5 left empty by the insertion";
        EXPECT_TRUE(environment().formula(kBuildUpSheet, 10, 2).contains(QStringLiteral("C106")))
            << environment().formula(kBuildUpSheet, 10, 2).toStdString();
        const sheet::PageSetup setup = environment().pageSetup(kBuildUpSheet);
        EXPECT_EQ(setup.rowBreaks, std::vector<int>{20});
        ASSERT_EQ(environment().objects(kBuildUpSheet).size(), 1u);
        EXPECT_EQ(environment().objects(kBuildUpSheet).front().kind, sheet::DrawnObjectKind::Chart);
    }
};

} // namespace

TEST_F(EnvironmentSheetsStory, TheUsersSheetsTakeInsertionsPageBreaksAndChartsTheProgramsSheetsRefuseThem)
{
    startProgram();
    const QString path = newEstimate(QStringLiteral("Mise en page.DVZ"));
    ASSERT_EQ(openWindows(), 1) << m_prompts->messageTexts().join('|').toStdString();
    click("ID_Feuilled'environnement");
    ASSERT_EQ(window().TheWhereAmI(), View::E);
    toSheet(kBuildUpSheet);
    const QString supplies = environment().formula(kBuildUpSheet, 5, 2);
    ASSERT_FALSE(supplies.isEmpty());

    // Five cells of column B: the formulas below them move down.
    clickCell(5, 2);
    clickCell(9, 2, true);
    click("ID_Insérer");
    EXPECT_TRUE(environment().formula(kBuildUpSheet, 5, 2).isEmpty());
    EXPECT_EQ(environment().formula(kBuildUpSheet, 10, 2), supplies);
    EXPECT_FALSE(environment().format(kBuildUpSheet, 5, 2).locked) << "the inserted cells are his";
    // One cell says nothing of the way to shift: refused with a word.
    clickCell(30, 3);
    click("ID_Insérer");
    EXPECT_EQ(lastMessage(), msg(6150));

    // A page break before row 20, then a chart of B3:C12.
    clickRowHeading(20);
    click("ID_InsertPageBreak");
    clickCell(3, 1);
    clickCell(12, 2, true);
    const int before = int(m_prompts->messageTexts().size());
    click("ID_Chart");
    ASSERT_EQ(m_prompts->messageTexts().size(), before + 1);
    EXPECT_TRUE(lastMessage().startsWith(msg(5405)));
    // A chart of one column is refused.
    clickCell(3, 10);
    clickCell(12, 10, true);
    click("ID_Chart");
    EXPECT_EQ(lastMessage(), msg(5936));
    ASSERT_NO_FATAL_FAILURE(expectLayout());
    snapshot("sheets-1-build-up");

    // The totals sheet's fixed block and the program's sheets keep their layout.
    toSheet(kTotalsSheet);
    clickCell(11, 8);
    click("ID_Insérer");
    EXPECT_EQ(lastMessage(), msg(3137));
    toSheet(kHoursSheet);
    // The hint under the grid: a computed cell cannot be typed into, a rate shows what it holds.
    auto *hint = window().findChild<QLabel *>(QStringLiteral("Label5"));
    ASSERT_NE(hint, nullptr);
    clickCell(20, 23);
    EXPECT_FALSE(hint->isHidden());
    EXPECT_EQ(hint->text(), msg(2305));
    clickCell(20, 20);
    EXPECT_EQ(hint->text(), environment().text(kHoursSheet, 20, 20));
    clickCell(20, 2);
    EXPECT_TRUE(hint->isHidden()) << "a description is typed in place";
    click("ID_Insérer");
    EXPECT_EQ(lastMessage(), msg(3136));
    click("ID_Détruire");
    EXPECT_EQ(lastMessage(), msg(3155));
    click("ID_Cut");
    EXPECT_EQ(lastMessage(), msg(3408));

    // In the distribution mode, Delete on a kind's coefficient gives back its share.
    choose("ID_Mode", 1);
    ASSERT_EQ(estimate().window().PVMode, 1) << m_prompts->messageTexts().join('|').toStdString();
    toSheet(kHoursSheet);
    typeInto(57, 9, QStringLiteral("7"));
    EXPECT_DOUBLE_EQ(environment().number(kHoursSheet, 57, 9), 7);
    clickCell(57, 10);
    click("ID_Effacer");
    EXPECT_DOUBLE_EQ(environment().number(kHoursSheet, 57, 9), 100);
    EXPECT_TRUE(environment().formula(kHoursSheet, 57, 10).startsWith(QStringLiteral("IF(C57<>0,K57/C57,")))
        << environment().formula(kHoursSheet, 57, 10).toStdString();
    snapshot("sheets-2-hours-mode-1");

    ASSERT_NO_FATAL_FAILURE(saveCloseAndReopen(path));
    click("ID_Feuilled'environnement");
    ASSERT_NO_FATAL_FAILURE(expectLayout());
    EXPECT_DOUBLE_EQ(environment().number(kHoursSheet, 57, 9), 100);
    toSheet(kBuildUpSheet);
    snapshot("sheets-3-reopened");
}

// A contractor starts a new estimate and writes his own calculation on the
// environment's build-up sheet, below and beside the amounts the sheet reads
// from the others, and notes a remark on the totals sheet. The program
// protects these sheets while his pointer is over their cells: his cells take
// what he types, the amounts refuse it with their word. The coefficient he
// sells with is typed on the totals sheet. Saved, closed and reopened, his
// entries are there and the sheet still takes his typing.
TEST_F(EnvironmentSheetsStory, ANewEstimatesBuildUpAndTotalsSheetsTakeTheUsersEntriesAroundTheComputedAmounts)
{
    startProgram();
    newEstimate(QStringLiteral("Calcul.DEV"));
    ASSERT_EQ(openWindows(), 1) << m_prompts->messageTexts().join('|').toStdString();
    click("ID_Feuilled'environnement");
    ASSERT_EQ(window().TheWhereAmI(), View::E);
    toSheet(kBuildUpSheet);

    typeInto(20, 4, QString::fromUtf8("Frais généraux"));
    typeInto(20, 12, QStringLiteral("12,5"));
    typeInto(21, 1, QStringLiteral("Aléas"));
    EXPECT_TRUE(environment().isSheetProtected(kBuildUpSheet)) << "the pointer over the cells protects the sheet";
    EXPECT_TRUE(m_prompts->messageTexts().isEmpty()) << m_prompts->messageTexts().join('|').toStdString();
    EXPECT_EQ(shown(20, 4), QString::fromUtf8("Frais généraux"));
    EXPECT_DOUBLE_EQ(environment().number(kBuildUpSheet, 20, 12), 12.5);
    EXPECT_EQ(shown(21, 1), QString::fromUtf8("Aléas"));
    // The coefficient shown here is read from the totals sheet.
    typeInto(8, 2, QStringLiteral("2"));
    ASSERT_EQ(m_prompts->messageTexts().size(), 1);
    EXPECT_EQ(lastMessage(), msg(4335));
    EXPECT_DOUBLE_EQ(environment().number(kBuildUpSheet, 8, 2), 1);

    toSheet(kTotalsSheet);
    typeInto(10, 3, QStringLiteral("1,25"));
    typeInto(20, 5, QStringLiteral("Prix valables 3 mois"));
    typeInto(7, 8, QStringLiteral("5"));
    ASSERT_EQ(m_prompts->messageTexts().size(), 2) << m_prompts->messageTexts().join('|').toStdString();
    EXPECT_EQ(lastMessage(), msg(4335)) << "the cost total is computed";
    EXPECT_EQ(shown(20, 5), QStringLiteral("Prix valables 3 mois"));
    toSheet(kBuildUpSheet);
    EXPECT_DOUBLE_EQ(environment().number(kBuildUpSheet, 8, 2), 1.25) << "the build-up sheet follows the coefficient";
    snapshot("sheets-4-build-up-typed");

    // A new estimate is saved compressed.
    ASSERT_NO_FATAL_FAILURE(saveCloseAndReopen(dataFile(QStringLiteral("Calcul.DVZ"))));
    click("ID_Feuilled'environnement");
    toSheet(kBuildUpSheet);
    EXPECT_EQ(shown(20, 4), QString::fromUtf8("Frais généraux"));
    EXPECT_DOUBLE_EQ(environment().number(kBuildUpSheet, 20, 12), 12.5);
    EXPECT_DOUBLE_EQ(environment().number(kBuildUpSheet, 8, 2), 1.25);
    typeInto(22, 12, QStringLiteral("3"));
    EXPECT_DOUBLE_EQ(environment().number(kBuildUpSheet, 22, 12), 3) << "the reopened sheet still takes his typing";
    EXPECT_EQ(m_prompts->messageTexts().size(), 2) << m_prompts->messageTexts().join('|').toStdString();
    toSheet(kTotalsSheet);
    EXPECT_EQ(shown(20, 5), QStringLiteral("Prix valables 3 mois"));
    EXPECT_DOUBLE_EQ(environment().number(kTotalsSheet, 10, 3), 1.25);
}

// A colleague's estimate holds a veranda as an option. The estimator asks,
// in the options, for the options' totals apart: the global calculation
// then shows them in the grey "Options" columns of the environment's hours,
// supply-kind and currency sheets, beside the estimate's own totals. Saved,
// closed and reopened, they are there.
TEST_F(EnvironmentSheetsStory, OptionTotalsAreShownApartInGreyColumns)
{
    startProgram();
    const QString file = estimateFile(QStringLiteral("Veranda.DEV"),
                                      {{"0100000000000000", 0, ""},
                                       {"0101000000000000", 1, "Maison"},
                                       {"0102000000000000", 2, "Véranda"}},
                                      "u", true);
    {
        db::Workspace workspace;
        db::Database database = workspace.openDatabase(file);
        const struct
        {
            const char *task;
            int line, index;
            const char *description;
            double quantity, price;
        } lines[] = {{"0101000000000000", 0, 10, "", 0, 0},
                     {"0101000000000000", 1, 11, "Parpaings", 10, 100},
                     {"0102000000000000", 0, 20, "", 0, 0},
                     {"0102000000000000", 1, 21, "Vitrages", 2, 250}};
        for (const auto &l : lines)
            database.execute(QStringLiteral("INSERT INTO Minute (TaskIndex, LineNumber, Description, Unit, TimeUnit, "
                                            "Supplier, Reference, Familly, UserDefinedField, DatabaseSource, "
                                            "FreeField, IndexForWholeMinute, Quantity, PricePerUnit) "
                                            "VALUES (?, ?, ?, 'u', '', '', '', '', '', '', '', ?, ?, ?)"),
                             {QString::fromLatin1(l.task), l.line, QString::fromUtf8(l.description), l.index,
                              l.quantity, l.price});
        database.execute(QStringLiteral("UPDATE WordProc SET WPRIsAnOption = 1 WHERE WPRIndex = ?"),
                         {QStringLiteral("0102000000000000")});
        database.close();
    }
    m_prompts->queueFile(file);
    click("ID_Open...");
    ASSERT_EQ(openWindows(), 1) << m_prompts->messageTexts().join('|').toStdString();

    inNextModalWindow(
        [](QWidget &dialog) {
            auto *box = dialog.findChild<QAbstractButton *>(QStringLiteral("RefreshOptions"));
            ASSERT_NE(box, nullptr);
            EXPECT_TRUE(box->isEnabled());
            if (!box->isChecked())
                box->click();
            dialog.findChild<QAbstractButton *>(QStringLiteral("Command1"))->click();
        },
        "kz::OptionForm");
    click("ID_OPTEnv");
    ASSERT_TRUE(estimate().window().ThirdEnvirWord & 0x800);

    pressKey(Qt::Key_F9, Qt::ControlModifier | Qt::ShiftModifier);
    click("ID_Feuilled'environnement");
    ASSERT_EQ(window().TheWhereAmI(), View::E);
    constexpr int kSupplySheet = 4, kCurrencySheet = 8;
    auto expectOptions = [this] {
        sheet::Workbook &book = environment();
        EXPECT_DOUBLE_EQ(book.number(kSupplySheet, 4, 18), 500) << "the veranda's glazing, apart";
        EXPECT_DOUBLE_EQ(book.number(kSupplySheet, 104, 18), 500);
        EXPECT_EQ(book.text(kSupplySheet, 2, 18), msg(7246));
        EXPECT_FALSE(book.isColumnHidden(kSupplySheet, 18));
        EXPECT_FALSE(book.isColumnHidden(kHoursSheet, 31));
        EXPECT_EQ(book.text(kHoursSheet, 2, 31), msg(7246));
        EXPECT_FALSE(book.isColumnHidden(kCurrencySheet, 8));
        EXPECT_DOUBLE_EQ(book.number(kCurrencySheet, 4, 8) + book.number(kCurrencySheet, 5, 8), 500);
    };
    expectOptions();
    toSheet(kSupplySheet);
    clickCell(4, 18);
    snapshot("sheets-4-option-totals");

    ASSERT_NO_FATAL_FAILURE(saveCloseAndReopen(dataFile(QStringLiteral("Veranda.DVZ"))));
    EXPECT_TRUE(estimate().window().ThirdEnvirWord & 0x800);
    click("ID_Feuilled'environnement");
    expectOptions();
}

// Pasting in view E always asks what to bring. On the build-up sheet the
// estimator copies two of his figures and pastes their values only; he
// pastes a column of rates from a mail through the general clipboard. On
// the hours sheet, under coefficients per kind, the dialog keeps formats
// out; the program's sheets take no paste at all. Reopened, his cells are
// there.
TEST_F(EnvironmentSheetsStory, PastesGoThroughThePasteSpecialDialog)
{
    startProgram();
    const QString path = newEstimate(QStringLiteral("Collages.DVZ"));
    ASSERT_EQ(openWindows(), 1) << m_prompts->messageTexts().join('|').toStdString();
    click("ID_Feuilled'environnement");
    toSheet(kBuildUpSheet);
    typeInto(30, 2, QStringLiteral("12,5"));
    typeInto(31, 2, QStringLiteral("=B30*2"));
    clickCell(30, 2);
    clickCell(31, 2, true);
    click("ID_Copy");

    // Values only: the formula's result, not the formula.
    auto answer = [this](const char *option, bool *formatsOffered = nullptr) {
        inNextModalWindow(
            [option, formatsOffered](QWidget &dialog) {
                if (formatsOffered)
                    *formatsOffered = dialog.findChild<QAbstractButton *>(QStringLiteral("Option1_1"))->isEnabled();
                dialog.findChild<QAbstractButton *>(QString::fromLatin1(option))->click();
                dialog.findChild<QAbstractButton *>(QStringLiteral("Command1"))->click();
            },
            "kz::PasteSpecialDialog");
    };
    clickCell(30, 5);
    bool formatsOffered = false;
    answer("Option1_3", &formatsOffered);
    click("ID_Paste");
    EXPECT_TRUE(formatsOffered);
    EXPECT_DOUBLE_EQ(environment().number(kBuildUpSheet, 31, 5), 25);
    EXPECT_FALSE(environment().hasFormula(kBuildUpSheet, 31, 5));

    // The general clipboard: a line of two figures from a mail.
    QGuiApplication::clipboard()->setText(QStringLiteral("7,25\t3\n"));
    clickCell(33, 2);
    answer("Option1_4");
    click("ID_Paste");
    EXPECT_DOUBLE_EQ(environment().number(kBuildUpSheet, 33, 2), 7.25);
    EXPECT_DOUBLE_EQ(environment().number(kBuildUpSheet, 33, 3), 3);

    // Under coefficients per kind the hours sheet keeps its formats.
    choose("ID_Mode", 2);
    ASSERT_EQ(estimate().window().PVMode, 2) << m_prompts->messageTexts().join('|').toStdString();
    toSheet(kBuildUpSheet);
    clickCell(30, 2);
    click("ID_Copy");
    toSheet(kHoursSheet);
    clickCell(6, 9);
    const sheet::CellFormat before = environment().format(kHoursSheet, 6, 9);
    answer("Option1_0", &formatsOffered);
    click("ID_Paste");
    EXPECT_FALSE(formatsOffered);
    EXPECT_DOUBLE_EQ(environment().number(kHoursSheet, 6, 9), 12.5);
    EXPECT_EQ(environment().format(kHoursSheet, 6, 9).numberFormat, before.numberFormat);
    // The user columns' totals take nothing, and say nothing.
    toSheet(9);
    const int messages = int(m_prompts->messageTexts().size());
    const QString caption = environment().text(9, 10, 2);
    clickCell(10, 2);
    click("ID_Paste");
    EXPECT_EQ(m_prompts->messageTexts().size(), messages);
    EXPECT_EQ(environment().text(9, 10, 2), caption);

    ASSERT_NO_FATAL_FAILURE(saveCloseAndReopen(path));
    EXPECT_DOUBLE_EQ(environment().number(kBuildUpSheet, 31, 5), 25);
    EXPECT_DOUBLE_EQ(environment().number(kBuildUpSheet, 33, 2), 7.25);
    EXPECT_DOUBLE_EQ(environment().number(kHoursSheet, 6, 9), 12.5);
}

// On the hours sheet a floating panel chooses what the sheet shows. The
// estimator names kind 2 "Maçon", keeps only the kinds filled in and only
// the columns he fills in; on the build-up sheet the panel goes away. His
// rate cleared with "Effacer", the hint under the grid says what the cell
// now holds. Reopened, the sheet shows what he chose.
TEST_F(EnvironmentSheetsStory, TheFloatingPanelChoosesTheKindRowsAndColumnsShown)
{
    startProgram();
    const QString path = newEstimate(QStringLiteral("Affichage.DVZ"));
    ASSERT_EQ(openWindows(), 1) << m_prompts->messageTexts().join('|').toStdString();
    click("ID_Feuilled'environnement");
    toSheet(kHoursSheet);
    auto *panel = window().findChild<QWidget *>(QStringLiteral("SSPanel6"));
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(panel->isVisible());
    auto press = [this](int button) {
        auto *found = window().findChild<QAbstractButton *>(QStringLiteral("CommandX%1").arg(button));
        ASSERT_NE(found, nullptr);
        found->click();
    };

    typeInto(6, 2, QStringLiteral("Maçon"));
    typeInto(6, 20, QStringLiteral("40"));
    // The hint follows the cell's content, also once "Effacer" cleared it.
    auto *hint = window().findChild<QLabel *>(QStringLiteral("Label5"));
    clickCell(6, 20);
    EXPECT_EQ(hint->text(), environment().text(kHoursSheet, 6, 20));
    const QString typed = hint->text();
    click("ID_Effacer");
    EXPECT_DOUBLE_EQ(environment().number(kHoursSheet, 6, 20), 0);
    EXPECT_EQ(hint->text(), environment().text(kHoursSheet, 6, 20));
    EXPECT_NE(hint->text(), typed);
    typeInto(6, 20, QStringLiteral("40"));

    press(1); // the kinds with a description or amounts
    auto expectChosen = [this] {
        EXPECT_FALSE(environment().isRowHidden(kHoursSheet, 6)) << "kind 2 is named";
        EXPECT_TRUE(environment().isRowHidden(kHoursSheet, 50)) << "kind 46 is not";
        EXPECT_FALSE(environment().isRowHidden(kHoursSheet, 4));
        EXPECT_TRUE(environment().isColumnHidden(kHoursSheet, 3)) << "labour is computed";
        EXPECT_FALSE(environment().isColumnHidden(kHoursSheet, 20)) << "the rate is his";
        EXPECT_EQ(environment().text(kHoursSheet, 120, 1), QStringLiteral("L"));
        EXPECT_EQ(environment().text(kHoursSheet, 121, 1), QStringLiteral("E"));
    };
    press(3); // the columns he fills in: all the rows again
    EXPECT_FALSE(environment().isRowHidden(kHoursSheet, 50));
    press(1);
    expectChosen();
    snapshot("sheets-5-display-panel");
    toSheet(kBuildUpSheet);
    EXPECT_FALSE(panel->isVisible()) << "no display modes on the build-up sheet";

    ASSERT_NO_FATAL_FAILURE(saveCloseAndReopen(path));
    click("ID_Feuilled'environnement");
    expectChosen();
    EXPECT_DOUBLE_EQ(environment().number(kHoursSheet, 6, 20), 40);
    toSheet(kHoursSheet);
    press(2);
    EXPECT_FALSE(environment().isRowHidden(kHoursSheet, 50));
    press(4);
    EXPECT_FALSE(environment().isColumnHidden(kHoursSheet, 3));
}

// The estimator's foreman is paid half as much again as his mason: on the
// hours sheet he gives kind 3's rate as a formula of kind 2's. The rate
// follows the mason's and is told once what that means; a formula the sheet
// cannot read sets the rate to 0 and says so. The print tools stay off on
// the hours sheet, on on his build-up sheet. Saved, closed and reopened,
// the formula and the rate it gives are there, in the sheet and in the file.
TEST_F(EnvironmentSheetsStory, ARateGivenAsAFormulaFollowsTheCellsItReads)
{
    startProgram();
    const QString path = newEstimate(QStringLiteral("Chef.DVZ"));
    ASSERT_EQ(openWindows(), 1) << m_prompts->messageTexts().join('|').toStdString();
    click("ID_Feuilled'environnement");
    toSheet(kHoursSheet);
    EXPECT_FALSE(toolEnabled("ID_Miseenpage")) << "the hours sheet is the program's";
    EXPECT_FALSE(toolEnabled("ID_Zoned'impression"));
    // The captions name the estimate's basis currency, as the currency sheet holds it.
    const QString basis = environment().text(8, 4, 2);
    EXPECT_FALSE(basis.isEmpty());
    EXPECT_EQ(environment().text(kHoursSheet, 3, 23), msg(3724) + QLatin1Char(' ') + basis);
    EXPECT_EQ(environment().text(8, 3, 6), msg(4762) + QLatin1Char(' ') + basis);
    typeInto(6, 20, QStringLiteral("40"));
    typeInto(7, 20, QStringLiteral("=T6*1,5"));
    EXPECT_TRUE(environment().hasFormula(kHoursSheet, 7, 20)) << m_prompts->messageTexts().join('|').toStdString();
    EXPECT_DOUBLE_EQ(environment().number(kHoursSheet, 7, 20), 60);
    EXPECT_DOUBLE_EQ(environment().number(kHoursSheet, 7, 23), 60) << "the rate per hour in the basis currency";
    EXPECT_TRUE(lastMessage().startsWith(msg(4546))) << lastMessage().toStdString();
    auto notices = [this] {
        return int(m_prompts->messageTexts().filter(msg(4546)).size());
    };

    // The mason's rate changes: the foreman's follows, and the calculation takes it.
    typeInto(6, 20, QStringLiteral("50"));
    EXPECT_DOUBLE_EQ(environment().number(kHoursSheet, 7, 20), 75);
    pressKey(Qt::Key_F9, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_DOUBLE_EQ(environment().number(kHoursSheet, 7, 23), 75);
    EXPECT_TRUE(environment().hasFormula(kHoursSheet, 7, 20));

    // A formula the sheet cannot read: the rate is 0, and he is told.
    typeInto(8, 20, QStringLiteral("=T6*("));
    EXPECT_EQ(lastMessage(), msg(2948));
    EXPECT_DOUBLE_EQ(environment().number(kHoursSheet, 8, 20), 0);
    EXPECT_EQ(notices(), 1) << "the notice comes once";
    clickCell(7, 20);
    snapshot("sheets-6-rate-formula");
    toSheet(kBuildUpSheet);
    EXPECT_TRUE(toolEnabled("ID_Miseenpage")) << "his own sheet prints as he lays it out";
    EXPECT_TRUE(toolEnabled("ID_Zoned'impression"));

    click("ID_Save");
    click("ID_Fermerdevis");
    ASSERT_EQ(openWindows(), 0) << m_prompts->messageTexts().join('|').toStdString();
    EXPECT_EQ(archiveRows(path, QStringLiteral("SELECT HoursRatesValue, HoursRatesInBasisDouble FROM HoursRates "
                                               "WHERE LineNumberHoursRates = 3")),
              QList<QStringList>({{QStringLiteral("75"), QStringLiteral("75")}}));
    m_prompts->queueFile(path);
    click("ID_Open...");
    ASSERT_EQ(openWindows(), 1) << m_prompts->messageTexts().join('|').toStdString();
    click("ID_Feuilled'environnement");
    EXPECT_TRUE(environment().hasFormula(kHoursSheet, 7, 20));
    EXPECT_DOUBLE_EQ(environment().number(kHoursSheet, 7, 20), 75);
    EXPECT_DOUBLE_EQ(environment().number(kHoursSheet, 7, 23), 75);
}

// The estimator copies, from his last estimate's build-up sheet, a formula
// that reads the totals sheet, and pastes it into his new estimate's
// build-up sheet: it reads the new estimate's totals sheet, not the old
// one's, and the pasted cell is his to type into. Reopened, it is there.
TEST_F(EnvironmentSheetsStory, AFormulaPastedFromAnotherEstimateReadsThisEstimatesSheets)
{
    startProgram();
    newEstimate(QStringLiteral("Ancien.DVZ"));
    ASSERT_EQ(openWindows(), 1) << m_prompts->messageTexts().join('|').toStdString();
    click("ID_Feuilled'environnement");
    toSheet(kBuildUpSheet);
    const QString totals = sheet::quotedSheetName(environment().sheetName(kTotalsSheet));
    typeInto(30, 2, QLatin1Char('=') + totals + QStringLiteral("!C10*2"));
    ASSERT_DOUBLE_EQ(environment().number(kBuildUpSheet, 30, 2), 2) << "the old estimate sells at cost";
    clickCell(30, 2);
    click("ID_Copy");

    const QString path = newEstimate(QStringLiteral("Nouveau.DVZ"));
    ASSERT_EQ(openWindows(), 2) << m_prompts->messageTexts().join('|').toStdString();
    click("ID_Feuilled'environnement");
    toSheet(kTotalsSheet);
    typeInto(10, 3, QStringLiteral("1,25"));
    toSheet(kBuildUpSheet);
    clickCell(30, 2);
    inNextModalWindow(
        [](QWidget &dialog) {
            dialog.findChild<QAbstractButton *>(QStringLiteral("Option1_0"))->click(); // everything
            dialog.findChild<QAbstractButton *>(QStringLiteral("Command1"))->click();
        },
        "kz::PasteSpecialDialog");
    click("ID_Paste");
    auto expectPasted = [this, &totals] {
        EXPECT_EQ(environment().formula(kBuildUpSheet, 30, 2), totals + QStringLiteral("!C10*2"));
        EXPECT_DOUBLE_EQ(environment().number(kBuildUpSheet, 30, 2), 2.5);
    };
    expectPasted();
    EXPECT_FALSE(environment().format(kBuildUpSheet, 30, 2).locked);
    typeInto(30, 2, QStringLiteral("7"));
    EXPECT_DOUBLE_EQ(environment().number(kBuildUpSheet, 30, 2), 7) << "the pasted cell takes his entry";
    // Pasted again, the formula is back.
    clickCell(30, 2);
    inNextModalWindow(
        [](QWidget &dialog) {
            dialog.findChild<QAbstractButton *>(QStringLiteral("Option1_2"))->click(); // formulas
            dialog.findChild<QAbstractButton *>(QStringLiteral("Command1"))->click();
        },
        "kz::PasteSpecialDialog");
    click("ID_Paste");
    expectPasted();
    snapshot("sheets-7-pasted-from-another-estimate");

    click("ID_Save");
    click("ID_Fermerdevis");
    ASSERT_EQ(openWindows(), 1) << m_prompts->messageTexts().join('|').toStdString();
    m_prompts->queueFile(path);
    click("ID_Open...");
    ASSERT_EQ(openWindows(), 2) << m_prompts->messageTexts().join('|').toStdString();
    click("ID_Feuilled'environnement");
    expectPasted();
}

// The estimator widens a column of his build-up sheet, then heightens its
// rows: each dialog is wide enough for the window manager to write its whole
// title beside the window's icon and buttons, even in a bold font a quarter
// larger than the dialog's own, rather than "Largeur ...colonne".
TEST_F(EnvironmentSheetsStory, TheSizeDialogsAreWideEnoughForTheirWholeTitle)
{
    startProgram();
    newEstimate(QStringLiteral("Largeurs.DVZ"));
    ASSERT_EQ(openWindows(), 1) << m_prompts->messageTexts().join('|').toStdString();
    click("ID_Feuilled'environnement");
    ASSERT_EQ(window().TheWhereAmI(), View::E);
    toSheet(kBuildUpSheet);
    clickCell(30, 5);
    for (const char *tool : {"ID_Largeurdecolonne", "ID_Hauteurenviron"}) {
        QString title;
        int width = 0, needed = 0;
        inNextModalWindow(
            [&](QWidget &dialog) {
                title = dialog.windowTitle();
                QFont frameFont = dialog.font();
                frameFont.setBold(true);
                if (frameFont.pointSizeF() > 0)
                    frameFont.setPointSizeF(frameFont.pointSizeF() * 1.25);
                const QFontMetrics frame(frameFont);
                needed = frame.horizontalAdvance(title) + 4 * frame.height(); // the icon and three buttons
                width = dialog.width();
                snapshotOf(dialog, tool);
                auto *buttons = dialog.findChild<QDialogButtonBox *>();
                ASSERT_NE(buttons, nullptr);
                QTest::mouseClick(buttons->button(QDialogButtonBox::Cancel), Qt::LeftButton);
            },
            "kz::sheet::RowColumnSizeDialog");
        click(tool);
        EXPECT_FALSE(title.isEmpty()) << tool << ": no size dialog came";
        EXPECT_GE(width, needed) << title.toStdString();
        EXPECT_FALSE(QApplication::activeModalWidget()) << "the dialog stayed open";
    }
}
