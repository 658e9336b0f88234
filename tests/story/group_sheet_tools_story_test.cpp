// A contractor lays out the calculation sheet of his partition group with the
// tools he knows from the quotation sheet: a bold 12-point heading with a
// border, a thickness with two decimals; the title rows of the lines page are
// the group's and refuse a format; he prints the sheet to a PDF file that
// names the group. Saved, the library holds the formats. The browser's own
// band formats the same sheet on the book's calculation page.

#include "story.h"

#include "common/folders.h"
#include "common/message_table.h"
#include "common/scripted_prompts.h"
#include "common/pricedb/windows/list_group_matrix.h"
#include "platform/bar/command_bar.h"
#include "platform/db/database.h"
#include "platform/sheet/workbook.h"
#include "platform/sheetview/sheet_view.h"
#include "tests/support/article_databases.h"
#include "tests/support/group_databases.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QScopeGuard>
#include <QTabBar>
#include <QTest>

namespace kz {
namespace {

// Drives the group browser through its real widgets, then reads the group's saved bytes straight
// from the library file. The fixture builds the databases under the test's own data folder and
// gives the one group a sheet by SQL, so both tests start from a known state. One test works
// inside the modal sheet editor, the other on the calculation page within the browser. Each checks
// the live workbook first, closes the browser, and then loads the stored bytes into a fresh
// workbook. libraries() must run before a library is opened or storedSheet() is called, since both
// depend on the folder it sets up.
class GroupSheetToolsStory : public Story
{
protected:
    void libraries()
    {
        // Set first, because the paths below and the one in storedSheet() are built from this
        // entry.
        PathTable[1] = dataFile(QStringLiteral("Bases/"));
        QDir().mkpath(PathTable.value(1));
        makeArticleDatabase(PathTable.value(1), QStringLiteral("Tarif.KZB"),
                            {{"Rail 48", "R48", "PL", "", "Placo", 3.1, "ml"}});
        makeGroupDatabase(PathTable.value(1), QStringLiteral("Cloisons.GRP"),
                          {{QStringLiteral("Cloison 72/48"), QStringLiteral("CL72"), QStringLiteral("m²"), 38.5,
                            {{QStringLiteral("Rail 48"), QStringLiteral("R48"), 2, QStringLiteral("Tarif.KZB")}}}});
        db::Workspace workspace;
        db::Database library = workspace.openDatabase(PathTable.value(1) + QStringLiteral("Cloisons.GRP"));
        // The sheet's single line repeats the group's own: 2 of Rail 48, reference R48, from
        // Tarif.KZB. The WHERE must match the group name created above; another name would update
        // no row and leave the group without this sheet.
        library.execute(QStringLiteral("UPDATE Groups SET XtendedCalc = ? WHERE GroupName = ?"),
                        {db::Value(groupSheetBytes(
                             {}, {{"2", "Rail 48", "R48", "", "", "", "1", "Tarif.KZB", msg(5171)}})),
                         QStringLiteral("Cloison 72/48")});
    }
    // Reads the file through a workspace of its own, so the result is what was saved and not what
    // a window still holds. An empty array means that no group has this name.
    QByteArray storedSheet()
    {
        db::Workspace workspace;
        db::Database library = workspace.openDatabase(PathTable.value(1) + QStringLiteral("Cloisons.GRP"));
        db::Recordset row = library.openRecordset(QStringLiteral("SELECT XtendedCalc FROM Groups WHERE GroupName = ?"),
                                                  {QStringLiteral("Cloison 72/48")});
        return row.eof() ? QByteArray() : row.value(0).toByteArray();
    }
    // Checks that the action exists and is enabled before clicking, so a greyed tool fails here
    // with its id and not later as a missing format. The ASSERT macros leave this function alone:
    // the caller carries on after a failure.
    static void clickAction(QWidget &window, const char *id)
    {
        auto *action = window.findChild<QAction *>(QString::fromLatin1(id));
        ASSERT_NE(action, nullptr) << id;
        ASSERT_TRUE(action->isEnabled()) << id;
        clickBandTool(window, id);
    }
};

TEST_F(GroupSheetToolsStory, TheGroupsSheetIsFormattedWithTheSheetToolsAndPrinted)
{
    startProgram();
    libraries();
    ListGroupMatrix &groups = openGroupLibrary(1, QStringLiteral("Cloisons.GRP"));
    clickTool(groups, "ID_EditMode");
    selectGroup(groups, QStringLiteral("Cloison 72/48"));
    ASSERT_TRUE(groups.commandBar().tool(QStringLiteral("ID_CalcEditor"))->isEnabled());
    const QString pdf = dataFile(QStringLiteral("cloison.pdf"));
    // Set inside the callback once the grid is found. An ASSERT in the callback ends just the
    // callback, and an editor that never opens runs none of it; the check of this flag after the
    // click catches both cases.
    bool shown = false;
    // Queued before the click on ID_CalcEditor further down, because a modal window holds that
    // click until it closes. All the work in the editor therefore happens in this callback.
    inNextModalWindow([&](QWidget &editor) {
        // Closes the editor on every way out, including the early return of a failed ASSERT; a
        // modal window left open would keep the click from returning.
        const auto closeLeft = qScopeGuard([&editor] { editor.close(); });
        auto *grid = editor.findChild<sheet::SheetView *>(QStringLiteral("groupSheet"));
        ASSERT_TRUE(grid);
        shown = true;
        const sheet::Workbook &book = *grid->workbook();
        grid->setFocus();
        grid->setSheet(1);
        typeAt(*grid, 2, 2, QStringLiteral("Epaisseur"));
        // Typed with a decimal comma, while the format codes below are written with a point: 0,072
        // under 0.00 shows as 0,07.
        typeAt(*grid, 2, 3, QStringLiteral("0,072"));

        // An area is first row, first column, last row, last column: here row 2, columns 2 to 3,
        // the label and its figure.
        grid->setSelection({2, 2, 2, 3});
        clickAction(editor, "ID_Bold");
        auto *size = editor.findChild<QComboBox *>(QStringLiteral("ID_Size"));
        ASSERT_NE(size, nullptr);
        // The old size is selected so that the typed 12 replaces it instead of being added to it;
        // Return then commits the entry.
        size->lineEdit()->selectAll();
        QTest::keyClicks(size->lineEdit(), QStringLiteral("12"));
        QTest::keyClick(size->lineEdit(), Qt::Key_Return);
        // The editor is itself modal, so the callback for this second dialog names the class it is
        // meant for.
        inNextModalWindow(
            [](QWidget &dialog) {
                dialog.findChild<QComboBox *>(QStringLiteral("borderBottom"))->setCurrentIndex(2);
                pressOk(dialog);
            },
            "kz::sheet::FormatCellsDialog");
        clickAction(editor, "ID_Border");
        EXPECT_TRUE(book.format(1, 2, 2).bold);
        // Font sizes are held in twentieths of a point: 12 x 20 = 240.
        EXPECT_EQ(book.format(1, 2, 3).fontSize, 240);
        EXPECT_NE(book.format(1, 2, 2).bottom.style, 0);

        // Narrowed to the figure, so that the number format and its undo concern this one cell.
        grid->setSelection({2, 3, 2, 3});
        inNextModalWindow(
            [](QWidget &dialog) {
                auto *code = dialog.findChild<QLineEdit *>(QStringLiteral("numberFormat"));
                code->selectAll();
                QTest::keyClicks(code, QStringLiteral("0.00"));
                pressOk(dialog);
            },
            "kz::sheet::FormatCellsDialog");
        clickAction(editor, "ID_NumberFormat");
        EXPECT_EQ(book.format(1, 2, 3).numberFormat, QStringLiteral("0.00"));
        // The undo takes the number format back, once.
        clickAction(editor, "ID_Cancel");
        // The workbook is asked of the grid again after the undo, so this check does not rest on
        // the reference taken before it.
        EXPECT_EQ(grid->workbook()->format(1, 2, 3).numberFormat, QStringLiteral("General"));
        // Applied a second time because the undo removed it and the saved sheet is expected to
        // hold 0.00.
        inNextModalWindow(
            [](QWidget &dialog) {
                auto *code = dialog.findChild<QLineEdit *>(QStringLiteral("numberFormat"));
                code->selectAll();
                QTest::keyClicks(code, QStringLiteral("0.00"));
                pressOk(dialog);
            },
            "kz::sheet::FormatCellsDialog");
        clickAction(editor, "ID_NumberFormat");

        // The lines page's titles are the group's.
        grid->setSheet(2);
        grid->setSelection({1, 1, 1, 2});
        // Emptied so that the list compared below holds nothing but the refusal. The refusal has
        // two halves: the message is shown, and the cell stays unformatted.
        m_prompts->clear();
        clickAction(editor, "ID_Italic");
        EXPECT_EQ(m_prompts->messageTexts(), QStringList{msg(2304)});
        EXPECT_FALSE(grid->workbook()->format(2, 1, 1).italic);

        // Back to the calculation page before printing: the label and figure looked for in the PDF
        // were typed there.
        grid->setSheet(1);
        inNextModalWindow(
            [pdf](QWidget &dialog) {
                auto *printers = dialog.findChild<QComboBox *>(QStringLiteral("printers"));
                ASSERT_NE(printers, nullptr);
                // Qt's own print dialog on Unix lists printing to a PDF file last, after the real
                // printers, so the last entry works whatever printers the machine has.
                printers->setCurrentIndex(printers->count() - 1);
                dialog.findChild<QLineEdit *>(QStringLiteral("filename"))->setText(pdf);
                QTest::keyClick(&dialog, Qt::Key_Return);
            },
            "QPrintDialog");
        clickAction(editor, "ID_Print");
        snapshotOf(editor, "group_sheet_tools");
        QTest::mouseClick(editor.findChild<QPushButton *>(QStringLiteral("okButton")), Qt::LeftButton);
    });
    clickTool(groups, "ID_CalcEditor");
    ASSERT_TRUE(shown);
    groups.close();
    settle();

    // The file is waited for until it has content, as pdftotext needs something to read.
    ASSERT_TRUE(waitUntil([&pdf] { return QFileInfo(pdf).size() > 0; }));
    QProcess text;
    // Needs the pdftotext program on the machine; the final "-" sends the text to standard output.
    // If it cannot start, the output is empty and the checks below fail.
    text.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    text.waitForFinished(60000);
    const QString printed = QString::fromUtf8(text.readAllStandardOutput());
    EXPECT_TRUE(printed.contains(QStringLiteral("Cloison 72/48"))) << printed.toStdString();
    EXPECT_TRUE(printed.contains(QStringLiteral("Epaisseur"))) << printed.toStdString();
    // Either decimal separator is accepted.
    EXPECT_TRUE(printed.contains(QStringLiteral("0,07")) || printed.contains(QStringLiteral("0.07"))) << printed.toStdString();

    sheet::Workbook kept;
    // Loaded into a new workbook after the browser has closed, so these checks cover the round
    // trip through the library and not the editor's memory.
    ASSERT_EQ(kept.fromBytes(storedSheet()), sheet::SheetError::None);
    EXPECT_TRUE(kept.format(1, 2, 2).bold);
    EXPECT_EQ(kept.format(1, 2, 3).fontSize, 240);
    EXPECT_NE(kept.format(1, 2, 3).bottom.style, 0);
    EXPECT_EQ(kept.format(1, 2, 3).numberFormat, QStringLiteral("0.00"));
    EXPECT_EQ(kept.sheetCount(), 2);
}

// The browser's own band: in edit mode the book of the group shows its
// calculation page, whose sheet the band formats as the editor's does; going
// back to the lines keeps the sheet with the group, and the library holds
// it when the browser is opened again.
TEST_F(GroupSheetToolsStory, TheBrowsersBandFormatsTheCalculationPageAndTheGroupKeepsIt)
{
    startProgram();
    libraries();
    ListGroupMatrix &groups = openGroupLibrary(1, QStringLiteral("Cloisons.GRP"));
    clickTool(groups, "ID_EditMode");
    selectGroup(groups, QStringLiteral("Cloison 72/48"));
    auto *pages = groups.findChild<QTabBar *>(QStringLiteral("BookPages"));
    ASSERT_NE(pages, nullptr);
    // The tab bar can be found while still hidden, so its visibility is awaited before a tab is
    // clicked.
    ASSERT_TRUE(waitUntil([pages] { return pages->isVisible(); }));
    // On the lines the sheet's tools are greyed.
    expectDisabled(groups, "ID_Bold");
    expectDisabled(groups, "ID_GridSettings");

    // Tabs count from 0 and sheets from 1: tab 0 is the calculation page, sheet 1 of the workbook,
    // and tab 1 goes back to the lines.
    QTest::mouseClick(pages, Qt::LeftButton, {}, pages->tabRect(0).center());
    auto *page = groups.findChild<sheet::SheetView *>(QStringLiteral("CalculationSheet"));
    ASSERT_NE(page, nullptr);
    // Both conditions matter: the view exists before it is shown, and its workbook pointer is
    // dereferenced from here on.
    ASSERT_TRUE(waitUntil([page] { return page->isVisible() && page->workbook(); }));
    EXPECT_EQ(page->sheet(), 1);
    page->setFocus();
    typeAt(*page, 2, 2, QStringLiteral("Epaisseur"));
    typeAt(*page, 2, 3, QStringLiteral("0,072"));
    page->setSelection({2, 2, 2, 3});
    clickTool(groups, "ID_Bold");
    auto *size = groups.findChild<QComboBox *>(QStringLiteral("ID_Size"));
    ASSERT_NE(size, nullptr);
    ASSERT_TRUE(size->isEnabled());
    size->lineEdit()->selectAll();
    QTest::keyClicks(size->lineEdit(), QStringLiteral("12"));
    QTest::keyClick(size->lineEdit(), Qt::Key_Return);
    inNextModalWindow(
        [](QWidget &dialog) {
            dialog.findChild<QComboBox *>(QStringLiteral("borderBottom"))->setCurrentIndex(2);
            pressOk(dialog);
        },
        "kz::sheet::FormatCellsDialog");
    clickTool(groups, "ID_Border");
    page->setSelection({2, 3, 2, 3});
    inNextModalWindow(
        [](QWidget &dialog) {
            auto *code = dialog.findChild<QLineEdit *>(QStringLiteral("numberFormat"));
            code->selectAll();
            QTest::keyClicks(code, QStringLiteral("0.00"));
            pressOk(dialog);
        },
        "kz::sheet::FormatCellsDialog");
    clickTool(groups, "ID_NumberFormat");
    // The figure in blue: the palette stays open beside the browser and
    // colours the cell itself.
    clickTool(groups, "ID_CharColor");
    // The palette is a popup and not a modal dialog, so it is fetched after the click instead of
    // through a queued callback.
    auto *palette = qobject_cast<QWidget *>(QApplication::activePopupWidget());
    ASSERT_NE(palette, nullptr) << "the palette opens under the tool";
    QTest::mouseClick(palette->findChild<QWidget *>(QStringLiteral("swatch12")), Qt::LeftButton);
    // The selection is still the single figure cell, row 2, column 3, so that is where the colour
    // must arrive.
    ASSERT_TRUE(waitUntil([page] { return page->workbook()->format(1, 2, 3).fontColor == qRgb(0, 0, 255); }));
    // The sheet's visible size outside edit mode: 60 rows, kept with the
    // sheet; the sheet stays whole for editing.
    const int rowsBefore = page->workbook()->maxRow(1);
    inNextModalWindow(
        [](QWidget &dialog) {
            auto *rows = dialog.findChild<QLineEdit *>(QStringLiteral("rows"));
            rows->selectAll();
            QTest::keyClicks(rows, QStringLiteral("60"));
            pressOk(dialog);
        },
        "kz::SheetGridDialog");
    clickTool(groups, "ID_GridSettings");
    const sheet::Workbook &shown = *page->workbook();
    EXPECT_TRUE(shown.format(1, 2, 2).bold);
    EXPECT_EQ(shown.format(1, 2, 3).fontSize, 240);
    EXPECT_NE(shown.format(1, 2, 2).bottom.style, 0);
    EXPECT_EQ(shown.format(1, 2, 3).numberFormat, QStringLiteral("0.00"));
    // The chosen row count is kept in a cell of the sheet itself, row 1, column 256, and so
    // travels with the saved bytes. The workbook's own row limit must not move while editing.
    EXPECT_EQ(shown.number(1, 1, 256), 60);
    EXPECT_EQ(shown.maxRow(1), rowsBefore);
    EXPECT_TRUE(groups.commandBar().tool(QStringLiteral("ID_Bold"))->isChecked()) << "the tools show the cell";
    snapshotOf(groups, "group_browser_calculation_page");

    // Back to the lines: the sheet is kept with the group.
    QTest::mouseClick(pages, Qt::LeftButton, {}, pages->tabRect(1).center());
    ASSERT_TRUE(waitUntil([&groups] { return groups.linesBook().isVisible(); }));
    expectDisabled(groups, "ID_Bold");
    groups.close();
    settle();
    sheet::Workbook kept;
    ASSERT_EQ(kept.fromBytes(storedSheet()), sheet::SheetError::None);
    EXPECT_TRUE(kept.format(1, 2, 2).bold);
    EXPECT_EQ(kept.format(1, 2, 3).fontSize, 240);
    EXPECT_NE(kept.format(1, 2, 3).bottom.style, 0);
    EXPECT_EQ(kept.format(1, 2, 3).numberFormat, QStringLiteral("0.00"));
    // qRgb gives a fully opaque colour, 0xff0000ff, so the alpha part must survive saving as well.
    EXPECT_EQ(kept.format(1, 2, 3).fontColor, qRgb(0, 0, 255));
    EXPECT_EQ(kept.number(1, 1, 256), 60) << "the size shown outside edit mode";
    EXPECT_EQ(kept.text(1, 2, 2), QStringLiteral("Epaisseur"));
    EXPECT_EQ(kept.sheetCount(), 2);

    // Opened again, the page shows the sheet as it was left.
    ListGroupMatrix &again = openGroupLibrary(1, QStringLiteral("Cloisons.GRP"));
    // A newly opened browser has to be put in edit mode again, and its tab bar and view are looked
    // up afresh: the earlier pointers belong to the browser just closed.
    clickTool(again, "ID_EditMode");
    selectGroup(again, QStringLiteral("Cloison 72/48"));
    auto *pagesAgain = again.findChild<QTabBar *>(QStringLiteral("BookPages"));
    ASSERT_TRUE(waitUntil([pagesAgain] { return pagesAgain->isVisible(); }));
    QTest::mouseClick(pagesAgain, Qt::LeftButton, {}, pagesAgain->tabRect(0).center());
    auto *pageAgain = again.findChild<sheet::SheetView *>(QStringLiteral("CalculationSheet"));
    ASSERT_TRUE(waitUntil([pageAgain] { return pageAgain->isVisible() && pageAgain->workbook(); }));
    EXPECT_TRUE(pageAgain->workbook()->format(1, 2, 2).bold);
    EXPECT_EQ(pageAgain->workbook()->text(1, 2, 2), QStringLiteral("Epaisseur"));
    EXPECT_EQ(pageAgain->workbook()->format(1, 2, 3).numberFormat, QStringLiteral("0.00"));
    again.close();
    settle();
}

} // namespace
} // namespace kz
