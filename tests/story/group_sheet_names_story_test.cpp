// A joiner's door group computes its lines by its calculation sheet.
//
// He names the cell C4 of the sheet after the estimate's thickness
// ("ENV_Epaisseur") and pastes that name into a formula the plates' quantity
// reads; the lines grid shows the plates computed. Closed and reopened, the
// library still offers the name; inserted into the minute, the plates come
// with the quantity the sheet computes, priced.
//
// A mason's line calculation sheet takes the same names: the estimate's
// thickness pasted into a cell, a drop-down list placed beside it; kept with
// the line, closed and reopened.
//
// In the sheet's editor he also prepares the block where the inserted group
// takes its unit, quantity and designation from the sheet, writes the door's
// name there, sets the size the sheet is shown at outside edit mode, and
// places a check box for the glazed version, which ticks a
// cell the plates' quantity reads. Saved, the library keeps the block and the
// box; inserted into the minute, the group's head line bears the designation
// of the sheet, and the glazed door comes with its plates.

#include "story.h"

#include "common/folders.h"
#include "common/message_table.h"
#include "common/number_text.h"
#include "common/scripted_prompts.h"
#include "estimating/environment/environment_tabs.h"
#include "estimating/environment/environment_variables.h"
#include "common/pricedb/windows/list_group_matrix.h"
#include "platform/bar/command_bar.h"
#include "platform/db/database.h"
#include "platform/sheet/workbook.h"
#include "platform/sheetview/sheet_view.h"
#include "tests/support/article_databases.h"
#include "tests/support/group_databases.h"

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <QScopeGuard>
#include <QTabBar>
#include <QTest>

namespace kz {
namespace {

// Drives the program's windows by scripted clicks and answers, then checks the outcome in the open
// workbook, in the sheet bytes read back from the library, and in the rows of the minute. The
// group tests run startProgram(), then libraries(), open the estimate and click a minute row
// before they open the library, because an inserted group lands at that row. PathTable[1] is the
// folder shared by the database builders, openGroupLibrary() and storedSheet(). A callback given
// to inNextModalWindow() must be registered before the click that opens its window, so its body
// runs during a click written further down. An ASSERT inside a callback or helper leaves just that
// function, so results come out through captured variables that the test checks afterwards.
class GroupSheetNamesStory : public Story
{
protected:
    void libraries()
    {
        // The trailing slash matters: the file names are appended to this path by plain
        // concatenation, here and in storedSheet().
        PathTable[1] = dataFile(QStringLiteral("Bases/"));
        QDir().mkpath(PathTable.value(1));
        makeArticleDatabase(PathTable.value(1), QStringLiteral("Tarif.KZB"),
                            {{"Rail 48", "R48", "PL", "", "Placo", 3.1, "ml"},
                             {"Plaque BA13", "BA13", "PL", "", "Placo", 6.9, "m²"}});
        // The group line built here gives Porte 83 one rail and no plates. The sheet written
        // further down gives two rails and a line of plates, so a minute showing "Rail 48", 2 took
        // its lines from the sheet and not from this table.
        makeGroupDatabase(PathTable.value(1), QStringLiteral("Menuiserie.GRP"),
                          {{QStringLiteral("Bandes"), QStringLiteral("ZB"), QStringLiteral("ml"), 0,
                            {{QStringLiteral("Rail 48"), QStringLiteral("R48"), 3, QStringLiteral("Tarif.KZB")}}},
                           {QStringLiteral("Porte 83"), QStringLiteral("PO83"), QStringLiteral("u"), 0,
                            {{QStringLiteral("Rail 48"), QStringLiteral("R48"), 1, QStringLiteral("Tarif.KZB")}}}});
        db::Workspace workspace;
        db::Database library = workspace.openDatabase(PathTable.value(1) + QStringLiteral("Menuiserie.GRP"));
        // Bandes is left without this sheet; it serves as the other group to select. The "2"
        // passed here is the rail quantity expected in the minute after insertion.
        library.execute(QStringLiteral("UPDATE Groups SET XtendedCalc = ? WHERE GroupName = ?"),
                        {db::Value(doorGroupSheet(QStringLiteral("2"))), QStringLiteral("Porte 83")});
    }
    // Writes an estimate with one task, Portes, and one minute line priced 90. The minute line
    // carries the same code as the task, 0101000000000000, which ties it to Portes. Returns the
    // path, to be queued as the answer to the open dialog.
    QString doorsEstimate()
    {
        const QString path = estimateFile(QStringLiteral("Maison Dupont.DEV"),
                                          {{"0100000000000000", 0, ""}, {"0101000000000000", 1, "Portes"}}, "u", true);
        addMinuteLines(path, {{"0101000000000000", 0, "", "", 0, 0},
                              {"0101000000000000", 1, "Dépose porte existante", "DEP", 1, 90}});
        return path;
    }
    // Opens the library anew at each call and reads the sheet column of Porte 83, so a check on it
    // cannot be met by what an editor still holds in memory. An empty array means that the group
    // was not found.
    QByteArray storedSheet()
    {
        db::Workspace workspace;
        db::Database library = workspace.openDatabase(PathTable.value(1) + QStringLiteral("Menuiserie.GRP"));
        db::Recordset row = library.openRecordset(QStringLiteral("SELECT XtendedCalc FROM Groups WHERE GroupName = ?"),
                                                  {QStringLiteral("Porte 83")});
        return row.eof() ? QByteArray() : row.value(0).toByteArray();
    }
    // The descriptions of the minute rows shown, top down.
    QStringList minuteDescriptions()
    {
        QStringList rows;
        const int text = columnHeaded(msg(4441));
        // The scan ends at the minute's total row, or after row 59 if no total is shown. Empty
        // descriptions are skipped, so the list index is not the grid row.
        for (int row = 1; row < 60; ++row) {
            const QString description = shown(row, text);
            if (description.startsWith(QStringLiteral("Total de la minute")))
                break;
            if (!description.isEmpty())
                rows << description;
        }
        return rows;
    }
    // The estimate's thickness variable, as the variables dialog keeps it.
    void useThickness(const char *thickness)
    {
        EnvironmentVariables &variables = environmentVariables(estimate());
        variables.EnvVarNames[0] = QStringLiteral("ENV_Epaisseur");
        variables.EnvVarValues[0] = DotToDecimalSeparator(QString::fromLatin1(thickness));
        LoadENVVar(estimate());
    }
    // Description, quantity and unit price of the minute rows shown, top down.
    QList<QStringList> minuteLines()
    {
        QList<QStringList> rows;
        const int quantity = columnHeaded(QStringLiteral("Quantité"));
        const int text = columnHeaded(msg(4441));
        const int price = columnHeaded(msg(5487));
        for (int row = 1; row < 60; ++row) {
            const QString description = shown(row, text);
            if (description.startsWith(QStringLiteral("Total de la minute")))
                break;
            // Numbers go through TextToDouble() and back to text, so a price compares as "6.9"
            // however many decimals the grid shows. The expected rows in the tests must be written
            // in that short form.
            if (!description.isEmpty())
                rows << QStringList{description, QString::number(TextToDouble(shown(row, quantity))),
                                    QString::number(TextToDouble(shown(row, price)))};
        }
        return rows;
    }
    // The name dialog's list, then `name` chosen in it and confirmed.
    static QStringList chooseName(QWidget &dialog, const QString &name)
    {
        // The entries are copied before the button is pressed, so the result does not depend on
        // the dialog remaining open. Without a list the function returns empty and confirms
        // nothing. If the name is absent, Command1 is still pressed with the list's current row,
        // so callers must check the returned entries or the cell.
        auto *list = dialog.findChild<QListWidget *>(QStringLiteral("List1"));
        QStringList offered;
        if (!list)
            return offered;
        for (int row = 0; row < list->count(); ++row)
            offered << list->item(row)->text();
        const QList<QListWidgetItem *> found = list->findItems(name, Qt::MatchExactly);
        if (!found.isEmpty())
            list->setCurrentItem(found.first());
        QTest::mouseClick(dialog.findChild<QPushButton *>(QStringLiteral("Command1")), Qt::LeftButton);
        return offered;
    }
    // Leaves the minute of Portes open with its existing line clicked. A group inserted afterwards
    // comes above that line, which is why the tests find the group's head line first and "Dépose
    // porte existante" last.
    void openDoorsMinute()
    {
        clickTask(QStringLiteral("Portes"));
        click("ID_Minutes");
        ASSERT_TRUE(waitForWindow());
        clickCell(minuteRowShowing(QStringLiteral("Dépose porte existante")), 2);
        ASSERT_TRUE(waitForWindow());
    }
    static void clickAction(QWidget &window, const char *id)
    {
        // The action is looked up and checked before the click, so a missing or disabled tool
        // fails with its id in the message instead of as a click without effect.
        auto *action = window.findChild<QAction *>(QString::fromLatin1(id));
        ASSERT_NE(action, nullptr) << id;
        ASSERT_TRUE(action->isEnabled()) << id;
        clickBandTool(window, id);
    }
};

TEST_F(GroupSheetNamesStory, TheSheetGivesTheInsertedGroupItsDesignationAndKeepsItsCheckBox)
{
    startProgram();
    libraries();
    m_prompts->queueFile(doorsEstimate());
    click("ID_Open...");
    ASSERT_EQ(openWindows(), 1);
    openDoorsMinute();

    ListGroupMatrix &browser = openGroupLibrary(1, QStringLiteral("Menuiserie.GRP"));
    clickTool(browser, "ID_EditMode");
    ASSERT_EQ(browser.SharedModeEdit, 1);
    selectGroup(browser, QStringLiteral("Porte 83"));
    bool edited = false;
    inNextModalWindow([&](QWidget &editor) {
        // If an ASSERT below returns early, the guard still closes the editor. Otherwise the modal
        // window would stay open and the click that opened it would not return.
        const auto closeLeft = qScopeGuard([&editor] { editor.close(); });
        auto *grid = editor.findChild<sheet::SheetView *>(QStringLiteral("groupSheet"));
        ASSERT_TRUE(grid);
        edited = true;
        const sheet::Workbook &book = *grid->workbook();
        grid->setFocus();

        // The block of the shown unit, quantity and designation, told.
        m_prompts->clear();
        // The tool fills a block on the calculation page: captions in column 26 (Z), values in
        // column 27 (AA), with the cursor left on AA1. Row 3 holds the designation, so the text
        // typed into AA3 is the one expected on the group's head line in the minute.
        clickAction(editor, "ID_UnitQtyShown");
        EXPECT_EQ(m_prompts->messageTexts(), QStringList{msg(5361) + QLatin1Char(' ') + msg(1725)});
        EXPECT_EQ(grid->sheet(), 1);
        EXPECT_EQ(grid->activeRow(), 1);
        EXPECT_EQ(grid->activeColumn(), 27);
        EXPECT_EQ(book.text(1, 1, 26).trimmed(), msg(6608));
        EXPECT_EQ(book.text(1, 3, 26).trimmed(), msg(4446));
        EXPECT_NE(book.format(1, 2, 27).top.style, 0);
        typeAt(*grid, 3, 27, QStringLiteral("Porte isoplane 83"));

        // A check box for the glazed door, placed on B6.
        grid->setTopLeft(1, 1); // scrolled back to the sheet's start
        // Ranges are given as top row, left column, bottom row, right column: {6, 2, 6, 2} is the
        // single cell B6.
        grid->setSelection({6, 2, 6, 2});
        m_prompts->clear();
        clickAction(editor, "ID_InsertCheckBox");
        ASSERT_EQ(book.objects(1).size(), 1u);
        EXPECT_EQ(book.objects(1)[0].kind, sheet::DrawnObjectKind::CheckBox);
        EXPECT_EQ(grid->selectedObject(), book.objects(1)[0].id);
        ASSERT_EQ(m_prompts->messageTexts().size(), 1);
        EXPECT_TRUE(m_prompts->messageTexts()[0].startsWith(msg(1558)));

        // Set up by a right click: its caption, the cell it ticks; the plates'
        // quantity reads that cell.
        const sheet::RangeRect box = grid->rangeToTwips({6, 2, 6, 2});
        ASSERT_TRUE(box.shown);
        // The rectangle is in twips and the mouse needs pixels: at 96 dots per inch a pixel is
        // 1440 / 96 = 15 twips, so a left edge of 960 twips is pixel 64. The added 10 and 6 pixels
        // move the point from the corner to inside the box.
        const QPoint onBox(box.left / 15 + 10, box.top / 15 + 6);
        inNextModalWindow(
            [](QWidget &dialog) {
                auto *caption = dialog.findChild<QLineEdit *>(QStringLiteral("caption"));
                auto *linked = dialog.findChild<QLineEdit *>(QStringLiteral("linkedCell"));
                ASSERT_TRUE(caption && linked);
                caption->setFocus();
                caption->insert(QStringLiteral("Porte vitrée")); // typed with the keyboard's accented é
                QTest::keyClicks(linked, QStringLiteral("C6"));
                pressOk(dialog);
            },
            "kz::sheet::ObjectPropertiesDialog");
        QTest::mouseClick(grid->viewport(), Qt::RightButton, Qt::NoModifier, onBox);
        EXPECT_EQ(book.objects(1)[0].text, QStringLiteral("Porte vitrée"));
        grid->setSheet(2);
        // Row 4 of the second page is the plates' line and column 1 its quantity. C6 is still
        // empty, so the formula gives 0 * 3 = 0; ticking the box writes 1 into C6 and the quantity
        // becomes 1 * 3 = 3.
        typeAt(*grid, 4, 1, QStringLiteral("=") + msg(2805) + QStringLiteral("!C6*3"));
        EXPECT_EQ(book.number(2, 4, 1), 0);
        // The box is drawn on the calculation page, so that page must be shown again before the
        // click at the box's position can tick it.
        grid->setSheet(1);
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, onBox);
        EXPECT_EQ(book.objects(1)[0].state, 1);
        EXPECT_EQ(book.number(1, 6, 3), 1);
        EXPECT_EQ(book.number(2, 4, 1), 3);
        // Shown outside edit mode on 25 rows and 10 columns (it was 20): the
        // sheet itself stays whole for editing.
        const int rowsBefore = book.maxRow(1);
        inNextModalWindow(
            [](QWidget &dialog) {
                auto *rows = dialog.findChild<QLineEdit *>(QStringLiteral("rows"));
                ASSERT_TRUE(rows);
                // Selecting the old text makes the typed 25 replace the 20; without it the digits
                // would be added to those already there.
                rows->selectAll();
                EXPECT_EQ(rows->text(), QStringLiteral("20"));
                QTest::keyClicks(rows, QStringLiteral("25"));
                // The list index counts from 0, so index 9 is the tenth entry. The dialog's
                // choices are kept in the sheet itself, in column 256: the 25 rows in row 1, the
                // 10 columns in row 2.
                dialog.findChild<QComboBox *>(QStringLiteral("columns"))->setCurrentIndex(9);
                pressOk(dialog);
            },
            "kz::SheetGridDialog");
        clickAction(editor, "ID_GridSettings");
        EXPECT_EQ(book.number(1, 1, 256), 25);
        EXPECT_EQ(book.number(1, 2, 256), 10);
        EXPECT_EQ(book.maxRow(1), rowsBefore);
        snapshotOf(editor, "group_sheet_shown_unit");
        // OK is what hands the edited sheet back to the browser. The guard's close then comes
        // after the window has been accepted.
        QTest::mouseClick(editor.findChild<QPushButton *>(QStringLiteral("okButton")), Qt::LeftButton);
    });
    // This click opens the editor and returns once it is closed, so the whole callback above has
    // run by the next line. The flag is set after the grid is found; it stays false if the editor
    // did not open or had no grid.
    clickTool(browser, "ID_CalcEditor");
    ASSERT_TRUE(edited);
    EXPECT_FALSE(m_prompts->messageTexts().join('|').contains(QStringLiteral("pas encore disponible")))
        << m_prompts->messageTexts().join('|').toStdString();

    // The library keeps the block and the box.
    clickTool(browser, "ID_Large");
    ASSERT_EQ(browser.SharedModeEdit, 0);
    {
        sheet::Workbook kept;
        // The bytes are loaded into a fresh workbook, so these checks cover what was written and
        // can be read again, including the drawn box and the display size in column 256.
        ASSERT_EQ(kept.fromBytes(storedSheet()), sheet::SheetError::None);
        EXPECT_EQ(kept.text(1, 2, 26).trimmed(), msg(5561));
        EXPECT_EQ(kept.text(1, 3, 27), QStringLiteral("Porte isoplane 83"));
        EXPECT_EQ(kept.objects(1).size(), 1u);
        EXPECT_EQ(kept.number(1, 1, 256), 25);
    }

    // Inserted into the minute: the head line is the sheet's designation.
    selectGroup(browser, QStringLiteral("Bandes"));
    // Selecting Bandes first makes this a real change of group rather than a click on the one
    // already current.
    selectGroup(browser, QStringLiteral("Porte 83"));
    m_prompts->clear();
    clickTool(browser, "ID_InsertGroup");
    ASSERT_TRUE(waitForWindow());
    browser.close();
    settle();
    const QStringList inserted = minuteDescriptions();
    ASSERT_FALSE(inserted.isEmpty()) << m_prompts->messageTexts().join('|').toStdString();
    EXPECT_EQ(inserted.first(), QStringLiteral("Porte isoplane 83")) << inserted.join('|').toStdString();
    EXPECT_TRUE(inserted.contains(QStringLiteral("Rail 48"))) << inserted.join('|').toStdString();
    const QList<QStringList> lines = minuteLines();
    // The 3 is the ticked cell times three and 6.9 is the article's price in Tarif.KZB. Neither
    // figure is in the group's own line table, which has no plates at all.
    EXPECT_TRUE(lines.contains(QStringList{"Plaque BA13", "3", "6.9"})) << "the glazed door's plates";
}

TEST_F(GroupSheetNamesStory, ACellNamedAfterAnEstimateVariableFeedsTheLinesInsertedAndStaysNamed)
{
    startProgram();
    libraries();
    m_prompts->queueFile(doorsEstimate());
    click("ID_Open...");
    ASSERT_EQ(openWindows(), 1);
    // Comes after the opening, because the variables belong to the open estimate.
    useThickness("0.072");
    openDoorsMinute();

    ListGroupMatrix &browser = openGroupLibrary(1, QStringLiteral("Menuiserie.GRP"));
    clickTool(browser, "ID_EditMode");
    ASSERT_EQ(browser.SharedModeEdit, 1);
    selectGroup(browser, QStringLiteral("Porte 83"));
    // The tool for writing a variable offers its name with WRITE_ in front. This is a separate
    // name from ENV_Epaisseur, which the slab test pastes to read the estimate's own value.
    const QString writeName = QStringLiteral("WRITE_ENV_Epaisseur");
    bool edited = false;
    inNextModalWindow([&](QWidget &editor) {
        const auto closeLeft = qScopeGuard([&editor] { editor.close(); });
        auto *grid = editor.findChild<sheet::SheetView *>(QStringLiteral("groupSheet"));
        ASSERT_TRUE(grid);
        edited = true;
        const sheet::Workbook &book = *grid->workbook();
        grid->setFocus();
        grid->setSheet(1);
        typeAt(*grid, 4, 2, QStringLiteral("Epaisseur"));
        // Typed with a decimal comma and read as 0.25. It differs on purpose from the estimate's
        // 0.072: a formula on the WRITE_ name must give the cell's 0.25, and mixing up the two
        // names would show in every figure below.
        typeAt(*grid, 4, 3, QStringLiteral("0,25"));

        // C4 named after the estimate's thickness: the only variable offered.
        grid->setSelection({4, 3, 4, 3});
        QStringList offered;
        inNextModalWindow([&](QWidget &dialog) { offered = chooseName(dialog, writeName); }, "kz::PasteNameDialog");
        clickAction(editor, "ID_WriteVar");
        EXPECT_EQ(offered, QStringList{writeName});
        EXPECT_EQ(book.nameDefinition(writeName), msg(2805) + QStringLiteral("!$C$4"));

        // The name pasted into C6, which the plates' quantity reads.
        grid->setSelection({6, 3, 6, 3});
        // Emptied so that the list from the previous dialog cannot satisfy the check if this
        // dialog does not open.
        offered.clear();
        inNextModalWindow([&](QWidget &dialog) { offered = chooseName(dialog, writeName); }, "kz::PasteNameDialog");
        clickAction(editor, "ID_PasteName");
        EXPECT_TRUE(offered.contains(writeName)) << offered.join('|').toStdString();
        EXPECT_EQ(book.formula(1, 6, 3), writeName);
        EXPECT_EQ(book.number(1, 6, 3), 0.25);
        grid->setSheet(2);
        // The plates' quantity becomes 0.25 * 20 = 5, through C6, which reads C4 by its name. The
        // same 5 is expected in the lines grid, in the minute and after the estimate is reopened.
        typeAt(*grid, 4, 1, QStringLiteral("=") + msg(2805) + QStringLiteral("!C6*20"));
        EXPECT_EQ(book.number(2, 4, 1), 5);
        // Names are given on the calculation page only.
        grid->setSelection({5, 1, 5, 1});
        m_prompts->clear();
        clickAction(editor, "ID_PasteName");
        EXPECT_TRUE(book.formula(2, 5, 1).isEmpty());
        snapshotOf(editor, "group_sheet_named_cell");
        QTest::mouseClick(editor.findChild<QPushButton *>(QStringLiteral("okButton")), Qt::LeftButton);
    });
    clickTool(browser, "ID_CalcEditor");
    ASSERT_TRUE(edited);
    EXPECT_FALSE(m_prompts->messageTexts().join('|').contains(QStringLiteral("pas encore disponible")))
        << m_prompts->messageTexts().join('|').toStdString();
    // The lines grid shows the plates as the sheet computes them.
    ASSERT_TRUE(waitUntil([&browser] { return browser.lineText(2, 2) == QStringLiteral("Plaque BA13"); }));
    EXPECT_EQ(TextToDouble(browser.lineText(2, 1)), 5);
    clickTool(browser, "ID_Large");
    ASSERT_EQ(browser.SharedModeEdit, 0);
    browser.close();
    settle();

    // Closed and opened again: the library still names the cell.
    {
        sheet::Workbook kept;
        ASSERT_EQ(kept.fromBytes(storedSheet()), sheet::SheetError::None);
        EXPECT_EQ(kept.nameDefinition(writeName), msg(2805) + QStringLiteral("!$C$4"));
        EXPECT_EQ(kept.formula(1, 6, 3), writeName);
    }
    // The first browser has been closed, so a new reference is taken and the old one is not used
    // again.
    ListGroupMatrix &again = openGroupLibrary(1, QStringLiteral("Menuiserie.GRP"));
    clickTool(again, "ID_EditMode");
    selectGroup(again, QStringLiteral("Porte 83"));
    QStringList offeredAgain;
    inNextModalWindow([&](QWidget &editor) {
        const auto closeLeft = qScopeGuard([&editor] { editor.close(); });
        auto *grid = editor.findChild<sheet::SheetView *>(QStringLiteral("groupSheet"));
        ASSERT_TRUE(grid);
        grid->setSheet(1);
        grid->setSelection({8, 3, 8, 3});
        inNextModalWindow(
            [&](QWidget &dialog) {
                auto *list = dialog.findChild<QListWidget *>(QStringLiteral("List1"));
                for (int row = 0; list && row < list->count(); ++row)
                    offeredAgain << list->item(row)->text();
                // The dialog is closed without Command1, since this visit is meant to read the
                // names offered and leave C8 alone.
                dialog.close();
            },
            "kz::PasteNameDialog");
        clickAction(editor, "ID_PasteName");
        QTest::mouseClick(editor.findChild<QPushButton *>(QStringLiteral("okButton")), Qt::LeftButton);
    });
    clickTool(again, "ID_CalcEditor");
    EXPECT_TRUE(offeredAgain.contains(writeName)) << offeredAgain.join('|').toStdString();
    clickTool(again, "ID_Large");

    // Inserted into the minute: the plates come as the sheet computes them.
    selectGroup(again, QStringLiteral("Bandes"));
    selectGroup(again, QStringLiteral("Porte 83"));
    m_prompts->clear();
    clickTool(again, "ID_InsertGroup");
    ASSERT_TRUE(waitForWindow());
    again.close();
    settle();
    QList<QStringList> inserted = minuteLines();
    ASSERT_FALSE(inserted.isEmpty()) << m_prompts->messageTexts().join('|').toStdString();
    // takeFirst() must not be called on an empty list, hence the ASSERT just before it. The head
    // line is left out because the expected rows cover the articles.
    inserted.takeFirst(); // the group's head line
    // Rail 48 has the 2 given to the sheet in libraries(), the plates 0.25 * 20 = 5, and the line
    // that was there before follows unchanged.
    const QList<QStringList> expected = {{"Rail 48", "2", "3.1"},
                                         {"Plaque BA13", "5", "6.9"},
                                         {"Dépose porte existante", "1", "90"}};
    EXPECT_EQ(inserted, expected) << m_prompts->messageTexts().join('|').toStdString();

    // The wrapper ends the test if the helper fails; otherwise the checks below would run against
    // an estimate that was not reopened.
    ASSERT_NO_FATAL_FAILURE(saveCloseAndReopen(dataFile(QStringLiteral("Maison Dupont.DVZ"))));
    clickTask(QStringLiteral("Portes"));
    click("ID_Minutes");
    ASSERT_TRUE(waitForWindow());
    inserted = minuteLines();
    ASSERT_FALSE(inserted.isEmpty());
    inserted.takeFirst();
    EXPECT_EQ(inserted, expected);
}

TEST_F(GroupSheetNamesStory, ALineSheetTakesTheEstimatesNamesAndAList)
{
    startProgram();
    const QString path = slabEstimate();
    m_prompts->queueFile(path);
    click("ID_Open...");
    ASSERT_EQ(openWindows(), 1) << m_prompts->messageTexts().join('|').toStdString();
    useThickness("0.2");
    // Used twice, before and after the estimate is reopened, because the line must be current
    // before its sheet can be created or edited.
    const auto openSlabLine = [this] {
        clickTask(QStringLiteral("Dalle"));
        click("ID_Minutes");
        ASSERT_TRUE(waitForWindow());
        clickCell(minuteRowShowing(QString::fromUtf8("Dalle béton")), columnHeaded(msg(4441)));
        waitForLineTools();
        ASSERT_TRUE(waitForWindow());
    };
    openSlabLine();
    bool shown = false;
    inNextModalWindow([&](QWidget &sheetWindow) {
        const auto closeLeft = qScopeGuard([&sheetWindow] { sheetWindow.close(); });
        ASSERT_TRUE(waitForSheetWindow(sheetWindow));
        auto *grid = sheetWindow.findChild<sheet::SheetView *>(QStringLiteral("sheetGrid"));
        ASSERT_TRUE(grid);
        shown = true;
        const sheet::Workbook &book = *grid->workbook();
        EXPECT_EQ(sheetWindow.findChild<QAction *>(QStringLiteral("ID_WriteVar")), nullptr)
            << "the estimate's variables are written from the estimate's sheets";
        // The sheet window is put into edit mode before a name is pasted or a list placed.
        clickBandTool(sheetWindow, "ID_Edit");
        grid->setSelection({6, 2, 6, 2});
        QStringList offered;
        inNextModalWindow([&](QWidget &dialog) { offered = chooseName(dialog, QStringLiteral("ENV_Epaisseur")); },
                          "kz::PasteNameDialog");
        clickAction(sheetWindow, "ID_PasteName");
        EXPECT_TRUE(offered.contains(QStringLiteral("ENV_Epaisseur"))) << offered.join('|').toStdString();
        EXPECT_EQ(book.formula(1, 6, 2), QStringLiteral("ENV_Epaisseur"));
        // ENV_Epaisseur without WRITE_ reads the estimate's variable, so B6 shows the 0.2 set by
        // useThickness() although no cell of the sheet was given that value.
        EXPECT_DOUBLE_EQ(book.number(1, 6, 2), 0.2);
        grid->setSelection({6, 4, 6, 4});
        clickAction(sheetWindow, "ID_InsertListBox");
        ASSERT_EQ(book.objects(1).size(), 1u);
        EXPECT_EQ(book.objects(1)[0].kind, sheet::DrawnObjectKind::ListBox);
        // Saves the sheet to its line before the guard closes the window. The estimate itself is
        // saved separately, after the callback has ended.
        clickBandTool(sheetWindow, "ID_Save");
    });
    click("ID_CreateArray");
    ASSERT_TRUE(shown);
    EXPECT_FALSE(m_prompts->messageTexts().join('|').contains(QStringLiteral("pas encore disponible")))
        << m_prompts->messageTexts().join('|').toStdString();

    click("ID_Save");
    click("ID_Fermerdevis");
    ASSERT_EQ(openWindows(), 0) << m_prompts->messageTexts().join('|').toStdString();
    const QString savedFile = QFileInfo(path).path() + QStringLiteral("/Dalle.DVZ");
    // The saved estimate may be a .DVZ beside the file that was opened. That file is reopened if
    // it exists, otherwise the original path.
    m_prompts->queueFile(QFile::exists(savedFile) ? savedFile : path);
    click("ID_Open...");
    ASSERT_EQ(openWindows(), 1) << m_prompts->messageTexts().join('|').toStdString();
    openSlabLine();
    // Both start at values that fail the checks below, so a sheet window that does not open cannot
    // pass unnoticed.
    QString formula;
    size_t objects = 0;
    inNextModalWindow([&](QWidget &sheetWindow) {
        const auto closeLeft = qScopeGuard([&sheetWindow] { sheetWindow.close(); });
        ASSERT_TRUE(waitForSheetWindow(sheetWindow));
        auto *grid = sheetWindow.findChild<sheet::SheetView *>(QStringLiteral("sheetGrid"));
        ASSERT_TRUE(grid);
        formula = grid->workbook()->formula(1, 6, 2);
        objects = grid->workbook()->objects(1).size();
    });
    // A sheet that returns nothing to its line is opened for editing.
    click("ID_EditArray");
    EXPECT_EQ(formula, QStringLiteral("ENV_Epaisseur"));
    EXPECT_EQ(objects, 1u);
}

TEST_F(GroupSheetNamesStory, TheBrowsersCalculationPageNamesACellAndPreparesTheShownUnit)
{
    startProgram();
    libraries();
    m_prompts->queueFile(doorsEstimate());
    click("ID_Open...");
    ASSERT_EQ(openWindows(), 1);
    useThickness("0.072");
    openDoorsMinute();
    ListGroupMatrix &browser = openGroupLibrary(1, QStringLiteral("Menuiserie.GRP"));
    clickTool(browser, "ID_EditMode");
    selectGroup(browser, QStringLiteral("Porte 83"));
    auto *pages = browser.findChild<QTabBar *>(QStringLiteral("BookPages"));
    ASSERT_NE(pages, nullptr);
    ASSERT_TRUE(waitUntil([pages] { return pages->isVisible(); }));
    // Tab 0 is the calculation page and tab 1 the lines. Here the page is edited inside the
    // browser, without the editor window, so its tools are clicked on the browser's bar.
    QTest::mouseClick(pages, Qt::LeftButton, {}, pages->tabRect(0).center());
    auto *page = browser.findChild<sheet::SheetView *>(QStringLiteral("CalculationSheet"));
    ASSERT_NE(page, nullptr);
    // The page must be both visible and supplied with a workbook before it is dereferenced on the
    // next line.
    ASSERT_TRUE(waitUntil([page] { return page->isVisible() && page->workbook(); }));
    const sheet::Workbook &book = *page->workbook();
    page->setFocus();
    typeAt(*page, 4, 3, QStringLiteral("0,25"));
    page->setSelection({4, 3, 4, 3});
    const QString writeName = QStringLiteral("WRITE_ENV_Epaisseur");
    QStringList offered;
    inNextModalWindow([&](QWidget &dialog) { offered = chooseName(dialog, writeName); }, "kz::PasteNameDialog");
    clickTool(browser, "ID_WriteVar");
    EXPECT_EQ(offered, QStringList{writeName});
    EXPECT_EQ(book.nameDefinition(writeName), msg(2805) + QStringLiteral("!$C$4"));
    page->setSelection({6, 3, 6, 3});
    // The offered list is ignored this time; the formula found in C6 shows whether the name was
    // chosen.
    inNextModalWindow([&](QWidget &dialog) { chooseName(dialog, writeName); }, "kz::PasteNameDialog");
    clickTool(browser, "ID_PasteName");
    EXPECT_EQ(book.formula(1, 6, 3), writeName);
    // The message list is compared as a whole below, so earlier messages have to be cleared first.
    m_prompts->clear();
    clickTool(browser, "ID_UnitQtyShown");
    EXPECT_EQ(m_prompts->messageTexts(), QStringList{msg(5361) + QLatin1Char(' ') + msg(1725)});
    EXPECT_EQ(book.text(1, 2, 26).trimmed(), msg(5561));

    // Back to the lines: the sheet is kept with the group.
    QTest::mouseClick(pages, Qt::LeftButton, {}, pages->tabRect(1).center());
    ASSERT_TRUE(waitUntil([&browser] { return browser.linesBook().isVisible(); }));
    // No OK is pressed and edit mode is not left by ID_Large: going back to the lines and closing
    // the browser must be enough for the library to hold the name, the formula and the block.
    browser.close();
    settle();
    sheet::Workbook kept;
    ASSERT_EQ(kept.fromBytes(storedSheet()), sheet::SheetError::None);
    EXPECT_EQ(kept.nameDefinition(writeName), msg(2805) + QStringLiteral("!$C$4"));
    EXPECT_EQ(kept.formula(1, 6, 3), writeName);
    EXPECT_EQ(kept.text(1, 1, 26).trimmed(), msg(6608));
}

} // namespace
} // namespace kz
