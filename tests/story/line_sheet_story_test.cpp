// A mason gives the line "Dalle béton" a calculation sheet: the slab's
// length times its width times the estimate's thickness variable as the
// quantity, and a price. The line shows both and its marker. He changes the
// thickness: after "Calcul global" the quantity follows. Saved, closed and
// reopened, the line keeps its sheet, its values and its marker.

#include "story.h"

#include "common/message_table.h"
#include "estimating/estimate/estimate_context.h"
#include "estimating/environment/environment_tabs.h"
#include "estimating/estimatewindow/environment_variables_dialog.h"
#include "estimating/estimatewindow/poste.h"
#include "estimating/minutecolumns/line_attachments.h"
#include "platform/db/database.h"
#include "platform/sheet/workbook.h"
#include "platform/sheetview/sheet_view.h"

#include <QAction>
#include <QScopeGuard>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

using namespace kz;

namespace {

// Drives the program's windows with simulated mouse and keyboard input, then checks the outcome in
// the estimate's database, in the grid and in the reopened file. Work inside a modal window is
// done by a callback, registered before the click that opens the window; it passes what it saw to
// the test through captured variables. The thickness has to be set before the formula naming it is
// typed, and again before the global calculation. Stored fields are read with SQL, so those checks
// do not depend on what the grid shows.
class LineSheetStory : public Story
{
protected:
    // The estimate's variable "Epaisseur", typed in its dialog.
    void setThickness(const QString &value)
    {
        inNextModalWindow([value](QWidget &shown) {
            // A failed ASSERT only returns from this callback, so the guard is what closes the
            // dialog on that path; left open, it would block the click that opened it.
            const auto closeLeft = qScopeGuard([&shown] { shown.close(); });
            auto &dialog = dynamic_cast<GlobalEnvir &>(shown);
            // Column 0 takes the name and column 1 the value, both in row 0. A second call
            // therefore overwrites the same variable instead of adding another.
            for (const auto &[column, text] : {std::pair{0, QStringLiteral("Epaisseur")}, std::pair{1, value}}) {
                dialog.grid().setCurrentCell(0, column);
                dialog.grid().editItem(dialog.grid().item(0, column));
                // The editor the grid opened now (a closed one may wait to go).
                QLineEdit *editor = nullptr;
                const bool opened = QTest::qWaitFor([&] {
                    for (QLineEdit *open : dialog.grid().findChildren<QLineEdit *>())
                        if (open->isVisible())
                            editor = open;
                    return editor != nullptr;
                }, 15000);
                ASSERT_TRUE(opened);
                ASSERT_NE(editor, nullptr);
                editor->selectAll();
                QTest::keyClicks(editor, text);
                QTest::keyClick(editor, Qt::Key_Return);
                // The grid takes the text and closes its editor (which then goes).
                const QPointer<QLineEdit> closing(editor);
                // The QPointer turns null when the editor is deleted, so the wait ends whether the
                // editor is hidden or already gone. Without the wait, the next pass could pick up
                // this editor instead of the one for column 1.
                ASSERT_TRUE(QTest::qWaitFor([&closing] { return !closing || !closing->isVisible(); }, 15000));
            }
            QTest::mouseClick(&dialog.okButton(), Qt::LeftButton);
        });
        click("ID_Variablesd'environnement");
        const EnvironmentVariables &variables = environmentVariables(estimate());
        // The value is compared as the text typed, decimal comma included ("0,2"), not as a
        // number.
        ASSERT_EQ(variables.EnvVarValues[0], value) << variables.EnvVarNames[0].toStdString();
    }


    // The column name is pasted into the SQL because a placeholder can stand only for a value, so
    // pass column names written in the test. If no row matches, the default-constructed value
    // comes back.
    db::Value lineValue(const char *field)
    {
        db::Value value;
        estimate().WPRObject().readRows(
            QStringLiteral("SELECT %1 FROM Minute WHERE TaskIndex = ? AND LineNumber = 1").arg(QLatin1String(field)),
            {QString::fromLatin1(kSlab)}, [&value](const db::RowValues &row) { value = row.value(0); });
        return value;
    }
};

} // namespace

TEST_F(LineSheetStory, ASlabsQuantityComesFromItsSheetAndFollowsTheThicknessVariable)
{
    startProgram();
    const QString path = slabEstimate();
    m_prompts->queueFile(path);
    click("ID_Open...");
    ASSERT_EQ(openWindows(), 1) << m_prompts->messageTexts().join('|').toStdString();
    setThickness(QStringLiteral("0,2"));

    clickTask(QStringLiteral("Dalle"));
    click("ID_Minutes");
    ASSERT_EQ(window().TheWhereAmI(), View::M);
    const int slab = minuteRowShowing(QString::fromUtf8("Dalle béton"));
    ASSERT_GT(slab, 0);
    clickCell(slab, columnHeaded(msg(4441)));
    waitForLineTools();
    ASSERT_TRUE(toolEnabled("ID_CreateArray")) << "the line has no sheet yet";

    bool shown = false;
    inNextModalWindow([&](QWidget &sheetWindow) {
        // A failed check leaves no window open behind it.
        const auto closeLeft = qScopeGuard([&sheetWindow] { sheetWindow.close(); });
        shown = sheetWindow.objectName() == QStringLiteral("SpreadMinutes");
        ASSERT_TRUE(shown);
        ASSERT_TRUE(waitForSheetWindow(sheetWindow));
        auto *grid = sheetWindow.findChild<sheet::SheetView *>(QStringLiteral("sheetGrid"));
        ASSERT_TRUE(grid);
        clickBandTool(sheetWindow, "ID_Edit");
        clickBandTool(sheetWindow, "ID_ReturnCells");
        clickBandTool(sheetWindow, "ID_ReturnQty");
        EXPECT_EQ(grid->workbook()->text(1, 1, 4), msg(5558));
        // Positions are row then column, counted from 1: (5, 2) is B5, (6, 2) is B6, (2, 4) is D2.
        // The price goes to A2 and the quantity to D2, the cells the line reads back.
        typeAt(*grid, 5, 1, QStringLiteral("Longueur"));
        typeAt(*grid, 5, 2, QStringLiteral("5"));
        typeAt(*grid, 6, 1, QStringLiteral("Largeur"));
        typeAt(*grid, 6, 2, QStringLiteral("4"));
        typeAt(*grid, 2, 1, QStringLiteral("85"));
        typeAt(*grid, 2, 4, QStringLiteral("=B5*B6*ENV_Epaisseur"));
        // 5 x 4 x 0.2 = 4. If this fails, the message prints how the sheet defines the variable's
        // name.
        EXPECT_DOUBLE_EQ(grid->workbook()->number(1, 2, 4), 4)
            << grid->workbook()->nameDefinition(QStringLiteral("ENV_Epaisseur")).toStdString();
        snapshotOf(sheetWindow, "sheet-1-window");
        clickBandTool(sheetWindow, "ID_Save");
    });
    click("ID_CreateArray");
    ASSERT_TRUE(shown) << m_prompts->messageTexts().join('|').toStdString();

    // The line takes the sheet's quantity and price, and shows its marker.
    EXPECT_DOUBLE_EQ(lineValue("Quantity").toDouble(), 4);
    EXPECT_DOUBLE_EQ(lineValue("PricePerUnit").toDouble(), 85);
    // 4 x 85 = 340.
    EXPECT_DOUBLE_EQ(lineValue("TotalSupply").toDouble(), 340);
    // The attachment marker starts at the ninth character of FreeField (index 8); "V" is what a
    // line with a sheet carries there.
    EXPECT_EQ(lineValue("FreeField").toString().mid(8, 2), QStringLiteral("V1"));
    const sheet::Workbook &book = *grid().workbook();
    EXPECT_DOUBLE_EQ(book.number(1, slab, columnHeaded(msg(5546))), 4);
    EXPECT_EQ(book.format(1, slab, columnHeaded(msg(4441))).bottom.color, qRgb(255, 0, 0)) << "the description is marked";
    snapshot("sheet-2-minute");

    // A thicker slab: the whole estimate calculated, the quantity follows.
    click("ID_Gestionnairedeposte");
    setThickness(QStringLiteral("0,25"));
    click("ID_SommePV");
    // The calculation may still be running when the click returns. The wait's own result is not
    // checked: on a timeout the next expectation fails and prints the quantity found. 5 x 4 x 0.25
    // is exactly 5, so comparing with == works here.
    waitUntil([this] { return lineValue("Quantity").toDouble() == 5; });
    EXPECT_DOUBLE_EQ(lineValue("Quantity").toDouble(), 5);
    // 5 x 85 = 425: the total follows the new quantity while the price stays.
    EXPECT_DOUBLE_EQ(lineValue("TotalSupply").toDouble(), 425);

    click("ID_Save");
    click("ID_Fermerdevis");
    ASSERT_EQ(openWindows(), 0) << m_prompts->messageTexts().join('|').toStdString();
    const QString savedFile = QFileInfo(path).path() + QStringLiteral("/Dalle.DVZ");
    // Saving may leave the estimate under the .DVZ name beside the original; that file is reopened
    // when it exists, otherwise the path first opened.
    m_prompts->queueFile(QFile::exists(savedFile) ? savedFile : path);
    click("ID_Open...");
    ASSERT_EQ(openWindows(), 1) << m_prompts->messageTexts().join('|').toStdString();
    EXPECT_DOUBLE_EQ(lineValue("Quantity").toDouble(), 5);
    EXPECT_EQ(lineValue("FreeField").toString().mid(8, 1), QStringLiteral("V"));
    const std::optional<LineAttachments> kept = readLineAttachments(lineValue("DataTextString"));
    ASSERT_TRUE(kept);
    // A separate workbook is filled from the stored bytes, so the formula checked next comes from
    // the file and not from a sheet window.
    sheet::Workbook sheetKept;
    ASSERT_EQ(sheetKept.fromBytes(kept->sheet), sheet::SheetError::None);
    // formula() gives the text without the leading "=" that was typed.
    EXPECT_EQ(sheetKept.formula(1, 2, 4), QStringLiteral("B5*B6*ENV_Epaisseur"));

    // The sheet opens again as it was written.
    clickTask(QStringLiteral("Dalle"));
    click("ID_Minutes");
    clickCell(minuteRowShowing(QString::fromUtf8("Dalle béton")), columnHeaded(msg(4441)));
    waitForLineTools();
    QString formulaSeen;
    inNextModalWindow([&](QWidget &sheetWindow) {
        const auto closeLeft = qScopeGuard([&sheetWindow] { sheetWindow.close(); });
        ASSERT_TRUE(waitForSheetWindow(sheetWindow));
        auto *grid = sheetWindow.findChild<sheet::SheetView *>(QStringLiteral("sheetGrid"));
        ASSERT_TRUE(grid);
        // Copied out because the grid belongs to the window, which is closed by the time the test
        // compares the formula.
        formulaSeen = grid->workbook()->formula(1, 2, 4);
        EXPECT_DOUBLE_EQ(grid->workbook()->number(1, 2, 4), 5) << "computed with the thickness now";
    });
    click("ID_EditArrayCalc"); // the tool a sheet feeding its line shows
    EXPECT_EQ(formulaSeen, QStringLiteral("B5*B6*ENV_Epaisseur"));
}
