// A plasterer prices his first estimate, "Villa Dupont": one task,
// "Plâtrerie", 120 m². In the environment he names hour kind 1 "Plâtrier" at
// 40,00 an hour and sets the global coefficient to 1,25; a cell the program
// computes refuses his entry and says why. The task's minute holds one line:
// 8,00 of supplies and 0,45 h of kind 1, a unit cost of 26,00. The whole
// estimate calculated (Ctrl+Shift+F9) sells it at 32,50 a m², 3 900,00 in
// all; the hours sheet counts 54 h and 2 160,00 of labour and the totals
// sheet sells at 3 900,00. He keeps the selling total in a variable of the
// estimate, "Vente totale", written by the totals sheet's C7: the calculation
// sets it to 3 900. Saved, closed and reopened, all is as he left it.

#include "story.h"

#include "common/message_table.h"
#include "estimating/estimate/estimate_context.h"
#include "estimating/environment/environment_tabs.h"
#include "estimating/estimatewindow/environment_variables_dialog.h"
#include "common/sheettools/paste_name_dialog.h"
#include "estimating/estimatewindow/poste.h"
#include "platform/sheet/workbook.h"
#include "platform/sheetview/sheet_view.h"

#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

using namespace kz;

namespace {

constexpr int kLabel = 1, kUnit = 3, kQuantity = 4;
constexpr int kTotalsSheetName = 1316, kHoursSheetName = 5304;
constexpr int kKindOneRow = 5, kDescription = 2, kLabour = 3, kHours = 4, kRate = 20, kRateInBasis = 23;
constexpr int kSellingTotalRow = 7, kSellingTotalColumn = 3, kCoefficientRow = 10, kCoefficientColumn = 3;
const QString kTask = QString::fromUtf8("Plâtrerie");

// Types `text` into the cell (row, column) of a dialog's grid, as a user
// double-clicks it, types and presses Enter.
void typeInGrid(QTableWidget &grid, int row, int column, const QString &text)
{
    grid.setCurrentCell(row, column);
    grid.editItem(grid.item(row, column));
    auto *editor = grid.findChild<QLineEdit *>();
    ASSERT_NE(editor, nullptr);
    editor->selectAll();
    QTest::keyClicks(editor, text);
    QTest::keyClick(editor, Qt::Key_Return);
}

class VillaDupontStory : public Story
{
protected:
    // The estimate's variables as their dialog lists them: name and value of
    // the first row; the dialog left with Cancel.
    QStringList firstVariableShown()
    {
        QStringList shownRow;
        inNextModalWindow([&shownRow](QWidget &shown) {
            auto &dialog = dynamic_cast<GlobalEnvir &>(shown);
            shownRow << dialog.grid().item(0, 0)->text() << dialog.grid().item(0, 1)->text();
            QTest::mouseClick(&dialog.cancelButton(), Qt::LeftButton);
        });
        click("ID_Variablesd'environnement");
        return shownRow;
    }

    int minuteColumn(int caption) { return columnHeaded(msg(caption)); }

    void toEnvironmentSheet(int nameMessage)
    {
        click("ID_Feuilled'environnement");
        ASSERT_EQ(window().TheWhereAmI(), View::E);
        clickSheetTab(msg(nameMessage));
    }

    double environmentNumber(int sheet, int row, int column) { return estimate().workbook(1).number(sheet, row, column); }

    // What the user reads of the priced task and of the environment.
    void expectPriced()
    {
        showView("ID_Gestionnairedeposte");
        ASSERT_EQ(window().TheWhereAmI(), View::A);
        ASSERT_TRUE(waitForWindow());
        EXPECT_EQ(pricesShown(kTask), (QStringList{"3120", "32.5", "3900"}));
        EXPECT_EQ(pricesShown({}), (QStringList{"3120", "3900", "3900"}));
        toEnvironmentSheet(kHoursSheetName);
        EXPECT_EQ(shown(kKindOneRow, kDescription), QString::fromUtf8("Plâtrier"));
        EXPECT_DOUBLE_EQ(environmentNumber(3, kKindOneRow, kHours), 54);
        EXPECT_DOUBLE_EQ(environmentNumber(3, kKindOneRow, kLabour), 2160);
        EXPECT_TRUE(shown(kKindOneRow, kLabour).endsWith(QStringLiteral("160,00"))) << shown(kKindOneRow, kLabour).toStdString();
        clickSheetTab(msg(kTotalsSheetName));
        EXPECT_DOUBLE_EQ(environmentNumber(2, kCoefficientRow, kCoefficientColumn), 1.25);
        EXPECT_DOUBLE_EQ(environmentNumber(2, kSellingTotalRow, kSellingTotalColumn), 3900);
        // The variable written by C7, as its dialog shows it.
        EXPECT_EQ(firstVariableShown(), (QStringList{"ENV_Vente_totale", "3900"}));
        EXPECT_TRUE(estimate().workbook(1).iteration()) << "the environment iterates";
        EXPECT_TRUE(estimate().quotation().iteration()) << "the quotation iterates";
        EXPECT_EQ(estimate().quotation().maxIterations(), 100);
    }
};

} // namespace

TEST_F(VillaDupontStory, ANewEstimatePricesLabourAndSellsAtCostTimesTheCoefficient)
{
    startProgram();
    const QString path = newEstimate(QStringLiteral("Villa Dupont.DVZ"));
    ASSERT_EQ(openWindows(), 1) << m_prompts->messageTexts().join('|').toStdString();
    const QStringList outline = treeOutline();
    ASSERT_EQ(outline.size(), 2) << outline.join('|').toStdString();
    typeInto(rowOfTask(outline[1].trimmed()), kLabel, kTask);
    typeInto(rowOfTask(kTask), kUnit, QString::fromUtf8("m²"));
    typeInto(rowOfTask(kTask), kQuantity, QStringLiteral("120"));
    ASSERT_TRUE(m_prompts->messageTexts().isEmpty()) << m_prompts->messageTexts().join('|').toStdString();

    // The environment of a new estimate: its hours sheet in hours, its
    // global coefficient 1.
    toEnvironmentSheet(kHoursSheetName);
    EXPECT_EQ(estimate().workbook(1).sheetCount(), 37);
    EXPECT_EQ(shown(3, kRate), msg(6238)) << "the columns are titled";
    EXPECT_EQ(shown(kKindOneRow, 6), msg(3079)) << "kind 1 counts in hours";
    typeInto(kKindOneRow, kDescription, QString::fromUtf8("Plâtrier"));
    typeInto(kKindOneRow, kRate, QStringLiteral("40"));
    EXPECT_DOUBLE_EQ(environmentNumber(3, kKindOneRow, kRateInBasis), 40);
    // The rate in the basis currency is computed: typing there is refused with a word.
    const int before = int(m_prompts->messageTexts().size());
    typeInto(kKindOneRow, kRateInBasis, QStringLiteral("9"));
    ASSERT_EQ(m_prompts->messageTexts().size(), before + 1) << m_prompts->messageTexts().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(m_prompts->messageTexts().last(), msg(4335));
    EXPECT_DOUBLE_EQ(environmentNumber(3, kKindOneRow, kRateInBasis), 40);
    snapshot("villa-1-hours-sheet");

    clickSheetTab(msg(kTotalsSheetName));
    EXPECT_DOUBLE_EQ(environmentNumber(2, kCoefficientRow, kCoefficientColumn), 1);
    typeInto(kCoefficientRow, kCoefficientColumn, QStringLiteral("1,25"));
    EXPECT_DOUBLE_EQ(environmentNumber(2, kCoefficientRow, kCoefficientColumn), 1.25) << "the coefficient stays";
    snapshot("villa-2-totals-sheet");

    // A variable of the estimate for the selling total, written by C7.
    inNextModalWindow([](QWidget &shown) {
        auto &dialog = dynamic_cast<GlobalEnvir &>(shown);
        typeInGrid(dialog.grid(), 0, 0, QStringLiteral("Vente totale"));
        typeInGrid(dialog.grid(), 0, 1, QStringLiteral("0"));
        QTest::mouseClick(&dialog.okButton(), Qt::LeftButton);
    });
    click("ID_Variablesd'environnement");
    EXPECT_EQ(firstVariableShown(), (QStringList{"ENV_Vente_totale", "0"})) << "the name takes its prefix";
    // A range cannot write a variable; one cell can.
    clickCell(kSellingTotalRow, kSellingTotalColumn);
    clickCell(kSellingTotalRow + 1, kSellingTotalColumn, true);
    click("ID_WriteVar");
    EXPECT_EQ(m_prompts->messageTexts().last(), msg(1415));
    clickCell(kSellingTotalRow, kSellingTotalColumn);
    QStringList offered;
    inNextModalWindow([&offered](QWidget &shown) {
        auto &dialog = dynamic_cast<PasteNameDialog &>(shown);
        for (int k = 0; k < dialog.list().count(); ++k)
            offered << dialog.list().item(k)->text();
        dialog.list().setCurrentRow(0);
        QTest::mouseClick(&dialog.okButton(), Qt::LeftButton);
    });
    click("ID_WriteVar");
    EXPECT_EQ(offered, QStringList{"WRITE_ENV_Vente_totale"});
    const int messagesBefore = int(m_prompts->messageTexts().size());

    // The task's minute: 8,00 of supplies and 0,45 h of kind 1 a m².
    click("ID_Gestionnairedeposte");
    clickTask(kTask);
    click("ID_Minutes");
    ASSERT_EQ(window().TheWhereAmI(), View::M);
    const int line = grid().activeRow();
    typeInto(line, minuteColumn(4441), QStringLiteral("Cloison en plaques"));
    typeInto(line, minuteColumn(5546), QStringLiteral("1"));
    typeInto(line, minuteColumn(5487), QStringLiteral("8"));
    typeInto(line, minuteColumn(6277), QStringLiteral("0,45"));
    typeInto(line, minuteColumn(6458), QStringLiteral("01"));
    const sheet::Workbook &minute = *grid().workbook();
    EXPECT_DOUBLE_EQ(minute.number(1, line, minuteColumn(6276)), 0.45) << "0,45 h counted";
    EXPECT_DOUBLE_EQ(minute.number(1, line, minuteColumn(4803)), 18) << "priced at the kind's rate";
    snapshot("villa-3-minute");

    click("ID_Gestionnairedeposte");
    ASSERT_TRUE(waitForWindow());
    EXPECT_TRUE(toolEnabled("ID_SommePV"));

    // The whole estimate calculated, from the keyboard.
    pressKey(Qt::Key_F9, Qt::ControlModifier | Qt::ShiftModifier);
    ASSERT_NO_FATAL_FAILURE(expectPriced());
    EXPECT_TRUE(m_prompts->messageTexts().size() == messagesBefore) << m_prompts->messageTexts().join('|').toStdString();
    snapshot("villa-4-calculated");

    click("ID_Save");
    click("ID_Fermerdevis");
    ASSERT_EQ(openWindows(), 0) << m_prompts->messageTexts().join('|').toStdString();
    ASSERT_TRUE(QFile::exists(path));
    EXPECT_EQ(archiveRows(path, QStringLiteral("SELECT HoursRatesDescription, HoursRatesValue, UnitPerHour FROM "
                                               "HoursRates WHERE LineNumberHoursRates = 1")),
              (QList<QStringList>{{QString::fromUtf8("Plâtrier"), QStringLiteral("40"), QStringLiteral("1")}}));
    EXPECT_EQ(archiveRows(path, QStringLiteral("SELECT OptionTextValue FROM OptionsTextTable WHERE OptionTextLabel IN "
                                               "('NameENV00', 'ValueENV00') ORDER BY OptionTextLabel")),
              (QList<QStringList>{{"ENV_Vente_totale"}, {"3900"}}));

    m_prompts->queueFile(path);
    click("ID_Open...");
    ASSERT_EQ(openWindows(), 1) << m_prompts->messageTexts().join('|').toStdString();
    ASSERT_NO_FATAL_FAILURE(expectPriced());
    snapshot("villa-5-reopened");
}
