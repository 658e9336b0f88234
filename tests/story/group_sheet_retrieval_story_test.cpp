// A contractor brings back the calculation sheet a group line of the minute
// keeps: "Trouver l'article courant" on the line asks whether to take the
// sheet back; Yes selects the group's rows in the minute and shows the group
// in its library as that sheet computes it, even after the library's own
// sheet has changed; opened in its editor, the sheet takes one more rail for
// this estimate only, and F8 puts the group computed again in place of the
// selected rows. A stored sheet that cannot be read is told and nothing
// changes; a library being edited refuses the sheet; No only shows the group.

#include "story.h"

#include "common/folders.h"
#include "common/message_table.h"
#include "common/number_text.h"
#include "common/scripted_prompts.h"
#include "estimating/environment/environment_variables.h"
#include "estimating/estimatewindow/poste.h"
#include "common/pricedb/windows/list_group_matrix.h"
#include "common/pricedb/intelligroup.h"
#include "estimating/minutecolumns/line_attachments.h"
#include "platform/bar/command_bar.h"
#include "platform/db/database.h"
#include "platform/sheet/cell_address.h"
#include "platform/sheet/workbook.h"
#include "platform/sheetview/sheet_view.h"
#include "tests/support/article_databases.h"
#include "tests/support/group_databases.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QScopeGuard>
#include <QTableWidget>
#include <QTest>

namespace kz {
namespace {

class GroupSheetRetrievalStory : public Story
{
protected:
    void libraries()
    {
        PathTable[1] = dataFile(QStringLiteral("Bases/"));
        QDir().mkpath(PathTable.value(1));
        makeArticleDatabase(PathTable.value(1), QStringLiteral("Tarif.KZB"),
                            {{"Rail 48", "R48", "PL", "", "Placo", 3.1, "ml"},
                             {"Plaque BA13", "BA13", "PL", "", "Placo", 6.9, "m²"},
                             {"Bande à joint", "BJ", "PL", "", "Placo", 0.4, "ml"}});
        makeGroupDatabase(PathTable.value(1), QStringLiteral("Cloisons.GRP"),
                          {{QStringLiteral("Bandes"), QStringLiteral("ZB"), QStringLiteral("ml"), 0,
                            {{QStringLiteral("Bande à joint"), QStringLiteral("BJ"), 3, QStringLiteral("Tarif.KZB")}}},
                           {QStringLiteral("Porte 83"), QStringLiteral("PO83"), QStringLiteral("u"), 0,
                            {{QStringLiteral("Rail 48"), QStringLiteral("R48"), 1, QStringLiteral("Tarif.KZB")},
                             {QStringLiteral("Plaque BA13"), QStringLiteral("BA13"), 1, QStringLiteral("Tarif.KZB")}}}});
        setLibrarySheet(QStringLiteral("=Hauteur*2"));
    }
    // The library's own sheet of the door group, as a colleague saves it.
    void setLibrarySheet(const QString &railFormula)
    {
        db::Workspace workspace;
        db::Database library = workspace.openDatabase(PathTable.value(1) + QStringLiteral("Cloisons.GRP"));
        library.execute(QStringLiteral("UPDATE Groups SET XtendedCalc = ? WHERE GroupName = ?"),
                        {db::Value(doorGroupSheet(railFormula)), QStringLiteral("Porte 83")});
    }
    QString partitionsEstimate()
    {
        const QString path = estimateFile(QStringLiteral("Maison Dupont.DEV"),
                                          {{"0100000000000000", 0, ""}, {"0101000000000000", 1, "Cloisons"}}, "u", true);
        addMinuteLines(path, {{"0101000000000000", 0, "", "", 0, 0},
                              {"0101000000000000", 1, "Dépose cloison existante", "DEP", 1, 150}});
        return path;
    }
    void useHeight(const char *height)
    {
        EnvironmentVariables &variables = environmentVariables(estimate());
        variables.EnvVarNames[0] = QStringLiteral("Hauteur");
        variables.EnvVarValues[0] = DotToDecimalSeparator(QString::fromLatin1(height));
        LoadENVVar(estimate());
    }
    // The group browser on screen, else null.
    static ListGroupMatrix *shownLibrary()
    {
        for (QWidget *window : QApplication::topLevelWidgets())
            if (auto *browser = qobject_cast<ListGroupMatrix *>(window); browser && browser->isVisible())
                return browser;
        return nullptr;
    }
    // Description and quantity of the minute rows shown, top down.
    QList<QStringList> minuteLines()
    {
        QList<QStringList> rows;
        const int quantity = columnHeaded(QStringLiteral("Quantité"));
        const int text = columnHeaded(msg(4441));
        for (int row = 1; row < 60; ++row) {
            const QString description = shown(row, text);
            if (description.startsWith(QStringLiteral("Total de la minute")))
                break;
            if (!description.isEmpty())
                rows << QStringList{description, QString::number(TextToDouble(shown(row, quantity)))};
        }
        return rows;
    }
    // The door group inserted into the minute above the existing line, its
    // sheet kept on its head line (the browser's option), the browser closed.
    void insertDoorGroup()
    {
        clickCell(minuteRowShowing(QStringLiteral("Dépose cloison existante")), 2);
        ASSERT_TRUE(waitForWindow());
        ListGroupMatrix &browser = openGroupLibrary(1, QStringLiteral("Cloisons.GRP"));
        auto *keepSheet = browser.findChild<QCheckBox *>(QStringLiteral("SSCheck5"));
        ASSERT_TRUE(keepSheet && keepSheet->isVisible());
        if (!keepSheet->isChecked())
            QTest::mouseClick(keepSheet, Qt::LeftButton, {}, QPoint(8, keepSheet->height() / 2));
        ASSERT_TRUE(keepSheet->isChecked());
        selectGroup(browser, QStringLiteral("Porte 83"));
        clickTool(browser, "ID_InsertGroup");
        ASSERT_TRUE(waitForWindow());
        browser.close();
        settle();
    }
    // The program started on the partitions estimate (height 2,5), its minute
    // shown with the door group inserted above its line.
    void partitionsWithTheDoor()
    {
        startProgram();
        libraries();
        m_prompts->queueFile(partitionsEstimate());
        click("ID_Open...");
        ASSERT_EQ(openWindows(), 1);
        useHeight("2.5");
        clickTask(QStringLiteral("Cloisons"));
        click("ID_Minutes");
        ASSERT_TRUE(waitForWindow());
        ASSERT_NO_FATAL_FAILURE(insertDoorGroup());
        ASSERT_EQ(minuteLines().size(), 4) << m_prompts->messageTexts().join('|').toStdString();
    }
    // The head line's stored sheet, read from the estimate's file: the
    // rail's quantity formula, or what is missing.
    QString storedRailFormula(const QString &head)
    {
        db::Recordset line = estimate().WPRObject().openRecordset(
            QStringLiteral("SELECT DataTextString, FreeField FROM Minute WHERE Description = ?"), {head});
        if (line.eof())
            return QStringLiteral("(no line)");
        const std::optional<QByteArray> bytes =
            ExtractLineAttachment(line.value(0), line.value(1).toString(), AttachmentKind::Sheet);
        sheet::Workbook book;
        if (!bytes || book.fromBytes(*bytes) != sheet::SheetError::None)
            return QStringLiteral("(no sheet)");
        return book.formula(2, 3, 1);
    }
    QString retrievalQuestion() const { return msg(7659) + QStringLiteral("\n\n") + msg(7660); }
};

TEST_F(GroupSheetRetrievalStory, TheSheetKeptOnAGroupLineComesBackAndTheGroupItComputesReplacesTheLinesGroup)
{
    ASSERT_NO_FATAL_FAILURE(partitionsWithTheDoor());
    const QList<QStringList> inserted = minuteLines();
    const QString head = inserted.first().first();
    EXPECT_EQ(inserted.mid(1), (QList<QStringList>{{"Rail 48", "5"}, {"Plaque BA13", "1"}, {"Dépose cloison existante", "1"}}));
    EXPECT_EQ(storedRailFormula(head), "Hauteur*2");

    // Since then the library's door computes its rail otherwise.
    setLibrarySheet(QStringLiteral("=Hauteur*3"));
    m_prompts->clear();
    const int headRow = minuteRowShowing(head);
    clickCell(headRow, 2);
    ASSERT_TRUE(waitForWindow());
    m_prompts->queueAnswer(MessageAnswer::Yes);
    click("ID_FindCurrentArticle");
    ASSERT_TRUE(waitForWindow());
    EXPECT_EQ(m_prompts->messageTexts(), QStringList{retrievalQuestion()});
    // The group's three rows are selected, whole, in the minute.
    EXPECT_EQ(grid().selection(), (sheet::Area{headRow, 1, headRow + 2, sheet::kMaxColumns}));
    ListGroupMatrix *library = shownLibrary();
    ASSERT_NE(library, nullptr);
    EXPECT_TRUE(library->holdsRetrievedSheet());
    EXPECT_EQ(library->linesTitle().text(), msg(7661) + QStringLiteral(" : Porte 83"));
    EXPECT_EQ(library->lineText(1, 2), "Rail 48");
    EXPECT_EQ(TextToDouble(library->lineText(1, 1)), 5.0);
    EXPECT_FALSE(library->commandBar().tool(QStringLiteral("ID_EditMode"))->isEnabled());
    EXPECT_FALSE(QFileInfo::exists(TempPath + kRetrievedGroupSheetFile));
    snapshot("group_sheet_retrieved_minute");
    snapshotOf(*library, "group_sheet_retrieved_library");

    // The sheet brought back opened in its editor: one more rail for this
    // partition, kept for the estimate only.
    ASSERT_TRUE(library->commandBar().tool(QStringLiteral("ID_CalcEditor"))->isEnabled());
    bool edited = false;
    inNextModalWindow([&](QWidget &editor) {
        const auto closeLeft = qScopeGuard([&editor] { editor.close(); });
        auto *sheetGrid = editor.findChild<sheet::SheetView *>(QStringLiteral("groupSheet"));
        ASSERT_TRUE(sheetGrid);
        edited = true;
        EXPECT_EQ(editor.windowTitle(), msg(7661) + QStringLiteral(" : Porte 83"));
        // Outside edit mode, at the size kept with the sheet.
        EXPECT_EQ(sheetGrid->workbook()->maxRow(1), 20);
        EXPECT_EQ(sheetGrid->workbook()->maxColumn(1), 10);
        sheetGrid->setFocus();
        sheetGrid->setSheet(2);
        typeAt(*sheetGrid, 3, 1, QStringLiteral("=Hauteur*2+1"));
        QTest::mouseClick(editor.findChild<QPushButton *>(QStringLiteral("okButton")), Qt::LeftButton);
    });
    clickTool(*library, "ID_CalcEditor");
    ASSERT_TRUE(edited);
    EXPECT_EQ(TextToDouble(library->lineText(1, 1)), 6.0);

    // F8: the group computed by the sheet brought back replaces the selected rows.
    clickTool(*library, "ID_InsertGroupAndReplace");
    ASSERT_TRUE(waitForWindow());
    EXPECT_EQ(minuteLines(), (QList<QStringList>{{head, "1"}, {"Rail 48", "6"}, {"Plaque BA13", "1"},
                                                 {"Dépose cloison existante", "1"}}))
        << m_prompts->messageTexts().join('|').toStdString();

    // Another group shown and the door again: the library's own lines and sheet.
    selectGroup(*library, QStringLiteral("Bandes"));
    selectGroup(*library, QStringLiteral("Porte 83"));
    EXPECT_FALSE(library->holdsRetrievedSheet());
    EXPECT_TRUE(library->commandBar().tool(QStringLiteral("ID_EditMode"))->isEnabled());
    EXPECT_NE(library->linesTitle().text(), msg(7661) + QStringLiteral(" : Porte 83"));
    library->close();
    settle();

    ASSERT_NO_FATAL_FAILURE(saveCloseAndReopen(dataFile(QStringLiteral("Maison Dupont.DVZ"))));
    clickTask(QStringLiteral("Cloisons"));
    click("ID_Minutes");
    ASSERT_TRUE(waitForWindow());
    EXPECT_EQ(minuteLines(), (QList<QStringList>{{head, "1"}, {"Rail 48", "6"}, {"Plaque BA13", "1"},
                                                 {"Dépose cloison existante", "1"}}));
    EXPECT_EQ(storedRailFormula(head), "Hauteur*2+1");
    // The library's own sheet is the colleague's.
    db::Workspace workspace;
    db::Database libraryFile = workspace.openDatabase(PathTable.value(1) + QStringLiteral("Cloisons.GRP"));
    db::Recordset own = libraryFile.openRecordset(QStringLiteral("SELECT XtendedCalc FROM Groups WHERE GroupName = ?"),
                                                  {QStringLiteral("Porte 83")});
    ASSERT_FALSE(own.eof());
    EXPECT_EQ(own.value(0).toByteArray(), doorGroupSheet(QStringLiteral("=Hauteur*3")));
}

// With the estimate marking the groups it takes, the group's rows are its
// marked lines, even one the user has renamed since.
TEST_F(GroupSheetRetrievalStory, AMarkedGroupsRowsAreItsMarkedLinesEvenRenamed)
{
    startProgram();
    libraries();
    m_prompts->queueFile(partitionsEstimate());
    click("ID_Open...");
    ASSERT_EQ(openWindows(), 1);
    useHeight("2.5");
    ASSERT_NO_FATAL_FAILURE(
        inEstimateOptions("ID_OPTData", [](QWidget &dialog) {
            auto *marks = dialog.findChild<QCheckBox *>(QStringLiteral("SSCheck11"));
            ASSERT_NE(marks, nullptr);
            QTest::mouseClick(marks, Qt::LeftButton, {}, QPoint(6, marks->height() / 2));
        }));
    clickTask(QStringLiteral("Cloisons"));
    click("ID_Minutes");
    ASSERT_TRUE(waitForWindow());
    ASSERT_NO_FATAL_FAILURE(insertDoorGroup());
    const QString head = minuteLines().first().first();
    const int headRow = minuteRowShowing(head);
    ASSERT_EQ(minuteRowShowing(QStringLiteral("Plaque BA13")), headRow + 2);
    // The plate becomes a water-resistant one, another reference.
    typeInto(headRow + 2, columnHeaded(msg(4441)), QStringLiteral("Plaque BA13 hydrofuge"));
    ASSERT_TRUE(waitForWindow());
    ASSERT_GT(columnHeaded(msg(5720)), 0);
    typeInto(headRow + 2, columnHeaded(msg(5720)), QStringLiteral("BA13H"));
    ASSERT_TRUE(waitForWindow());

    clickCell(headRow, 2);
    ASSERT_TRUE(waitForWindow());
    m_prompts->queueAnswer(MessageAnswer::Yes);
    click("ID_FindCurrentArticle");
    ASSERT_TRUE(waitForWindow());
    EXPECT_EQ(grid().selection(), (sheet::Area{headRow, 1, headRow + 2, sheet::kMaxColumns}));
    ListGroupMatrix *library = shownLibrary();
    ASSERT_NE(library, nullptr);
    clickTool(*library, "ID_InsertGroupAndReplace");
    ASSERT_TRUE(waitForWindow());
    EXPECT_EQ(minuteLines(), (QList<QStringList>{{head, "1"}, {"Rail 48", "5"}, {"Plaque BA13", "1"},
                                                 {"Dépose cloison existante", "1"}}))
        << m_prompts->messageTexts().join('|').toStdString();
    library->close();
    settle();
    db::Recordset marks = estimate().WPRObject().openRecordset(
        QStringLiteral("SELECT FreeField FROM Minute WHERE LineNumber > 0 ORDER BY LineNumber"));
    QStringList printGroups;
    for (; !marks.eof(); marks.moveNext())
        printGroups << marks.value(0).toString().leftJustified(3).mid(2, 1);
    EXPECT_EQ(printGroups, (QStringList{"F", "G", "G", " "}));
}

TEST_F(GroupSheetRetrievalStory, AnUnreadableSheetIsToldAnEditedLibraryRefusesItAndNoOnlyShowsTheGroup)
{
    ASSERT_NO_FATAL_FAILURE(partitionsWithTheDoor());
    const QList<QStringList> inserted = minuteLines();
    const QString head = inserted.first().first();
    const int headRow = minuteRowShowing(head);

    // The library open in edit mode: the sheet is refused, the group not sought.
    ListGroupMatrix &library = openGroupLibrary(1, QStringLiteral("Cloisons.GRP"));
    selectGroup(library, QStringLiteral("Bandes"));
    clickTool(library, "ID_EditMode");
    ASSERT_EQ(library.SharedModeEdit, 1);
    m_prompts->clear();
    clickCell(headRow, 2);
    ASSERT_TRUE(waitForWindow());
    m_prompts->queueAnswer(MessageAnswer::Yes);
    click("ID_FindCurrentArticle");
    ASSERT_TRUE(waitForWindow());
    EXPECT_EQ(m_prompts->messageTexts(), (QStringList{retrievalQuestion(), msg(7662)}));
    EXPECT_EQ(library.lineText(1, 2), "Bande à joint");
    EXPECT_FALSE(library.holdsRetrievedSheet());
    EXPECT_FALSE(QFileInfo::exists(TempPath + kRetrievedGroupSheetFile));
    clickTool(library, "ID_Large");
    ASSERT_EQ(library.SharedModeEdit, 0);

    // No: the library only shows the group, with its own lines.
    m_prompts->clear();
    clickCell(headRow, 2);
    ASSERT_TRUE(waitForWindow());
    m_prompts->queueAnswer(MessageAnswer::No);
    click("ID_FindCurrentArticle");
    ASSERT_TRUE(waitForWindow());
    EXPECT_EQ(m_prompts->messageTexts(), QStringList{retrievalQuestion()});
    EXPECT_EQ(library.lineText(1, 2), "Rail 48");
    EXPECT_FALSE(library.holdsRetrievedSheet());
    EXPECT_TRUE(library.commandBar().tool(QStringLiteral("ID_EditMode"))->isEnabled());

    // A sheet that is damaged: told, the library left as it is, the minute unchanged.
    selectGroup(library, QStringLiteral("Bandes"));
    {
        db::Database &database = estimate().WPRObject();
        db::Recordset line = database.openRecordset(
            QStringLiteral("SELECT DataTextString, FreeField FROM Minute WHERE Description = ?"), {head});
        ASSERT_FALSE(line.eof());
        const std::optional<StoredAttachments> damaged = StoreLineAttachment(
            line.value(0), line.value(1).toString(), AttachmentKind::Sheet, QByteArray("PK\x03\x04 plus rien"), false);
        ASSERT_TRUE(damaged);
        database.execute(QStringLiteral("UPDATE Minute SET DataTextString = ?, FreeField = ? WHERE Description = ?"),
                         {damaged->field, damaged->freeField, head});
    }
    m_prompts->clear();
    clickCell(headRow, 2);
    ASSERT_TRUE(waitForWindow());
    click("ID_FindCurrentArticle");
    ASSERT_TRUE(waitForWindow());
    EXPECT_EQ(m_prompts->messageTexts(), QStringList{msg(7532)});
    EXPECT_EQ(library.lineText(1, 2), "Bande à joint");
    EXPECT_EQ(minuteLines(), inserted);
    library.close();
    settle();
}

} // namespace
} // namespace kz
