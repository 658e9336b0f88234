// A contractor builds a group from his price list: with the group library in
// edit mode he picks three articles in the article browser and drops them on
// the group's lines (refused while the library is only browsed), types their
// quantities, and finds them in the file after closing. From a line he then
// goes back to its article in its database: the browser already open on it
// moves to the article; a line of a dated price list opens its newest edition
// on the article.

#include "story.h"

#include "common/folders.h"
#include "common/message_table.h"
#include "common/number_text.h"
#include "common/pricedb/windows/list_art_matrix.h"
#include "estimating/estimate/window_registry.h"
#include "common/pricedb/windows/list_group_matrix.h"
#include "common/pricedb/intelligroup.h"
#include "platform/db/database.h"
#include "platform/office/xls_child.h"
#include "platform/sheet/workbook.h"
#include "platform/sheetview/sheet_view.h"
#include "platform/sheetview/control_drag.h"
#include "platform/zip/memory_archive.h"
#include "tests/support/article_databases.h"
#include "tests/support/group_databases.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QDropEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QTableWidget>
#include <QScopeGuard>
#include <QTest>
#include <QTextEdit>
#include <QTreeWidget>

#include <memory>

namespace kz {
namespace {

class GroupLinesFromArticlesStory : public Story
{
protected:
    QString libraries()
    {
        PathTable[1] = dataFile(QStringLiteral("Bases/"));
        PathTable[9] = dataFile(QStringLiteral("Internet/"));
        QDir().mkpath(PathTable.value(1));
        QDir().mkpath(PathTable.value(9));
        makeArticleDatabase(PathTable.value(1), QStringLiteral("Tarif.KZB"),
                            {{"Montant 48", "M48", "PL", "", "Placo", 4.2, "ml"},
                             {"Plaque BA13", "BA13", "PL", "", "Placo", 6.9, "m²"},
                             {"Rail 48", "R48", "PL", "", "Placo", 3.1, "ml"},
                             {"Vis TTPC 25", "VT25", "PL", "", "Placo", 0.02, "u"}});
        // Only the June edition of the downloaded steel list is on this machine.
        makeArticleDatabase(PathTable.value(9), QStringLiteral("Aciers [0624].KZB"),
                            {{"Acier HA10", "HA10", "AC", "", "Sidero", 1.4, "ml"},
                             {"Acier HA8", "HA8", "AC", "", "Sidero", 0.9, "ml"}});
        return makeGroupDatabase(PathTable.value(1), QStringLiteral("Cloisons.GRP"),
                                 {{QStringLiteral("Chaînage"), QStringLiteral("CH"), QStringLiteral("ml"), 12,
                                   {{QStringLiteral("Acier HA8"), QStringLiteral("HA8"), 4,
                                     QStringLiteral("Aciers [0324].KZB"), 9}}},
                                  {QStringLiteral("Cloison 72/48"), QStringLiteral("CL72"), QStringLiteral("m²"), 38.5}});
    }
    // Space on an article of the browser's grid picks it.
    static void pick(ListArtMatrix &browser, const QString &description)
    {
        const int row = browserRowShowing(browser, description);
        ASSERT_GT(row, 0) << description.toStdString();
        browser.grid().setFocus();
        browser.grid().setCurrentCell(row - 1, 1);
        QTest::keyClick(&browser.grid(), Qt::Key_Space);
    }
    // The article browser's grid dragged onto the first line of the group's lines.
    static bool dropOnLines(ListArtMatrix &articles, ListGroupMatrix &group)
    {
        QWidget *viewport = group.linesBook().viewport();
        const QPoint onFirstLine = group.linesBook().visualItemRect(group.linesBook().item(0, 1)).center();
        std::unique_ptr<QMimeData> data(sheet::controlDragData(&articles.grid()));
        QDragEnterEvent enter(onFirstLine, Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(viewport, &enter);
        if (!enter.isAccepted())
            return false;
        QDropEvent drop(onFirstLine, Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(viewport, &drop);
        QCoreApplication::processEvents();
        return true;
    }
    QString lastMessage() { return m_prompts->messageTexts().value(m_prompts->messageTexts().size() - 1); }
};

TEST_F(GroupLinesFromArticlesStory, ArticlesDroppedOnAGroupBecomeItsLinesAndALineLeadsBackToItsArticle)
{
    startProgram();
    const QString library = libraries();
    ListArtMatrix &prices = openArticleDatabase(1, QStringLiteral("Tarif.KZB"));
    ListGroupMatrix &groups = openGroupLibrary(1, QStringLiteral("Cloisons.GRP"));
    selectGroup(groups, QStringLiteral("Cloison 72/48"));

    pick(prices, QStringLiteral("Rail 48"));
    pick(prices, QStringLiteral("Montant 48"));
    pick(prices, QStringLiteral("Plaque BA13"));
    // Browsing only: the library refuses the articles and says why.
    ASSERT_TRUE(dropOnLines(prices, groups));
    EXPECT_EQ(lastMessage(), msg(5314));
    EXPECT_EQ(groups.lineText(1, 2), QString());

    clickTool(groups, "ID_EditMode");
    ASSERT_EQ(groups.SharedModeEdit, 1);
    selectGroup(groups, QStringLiteral("Cloison 72/48"));
    ASSERT_TRUE(dropOnLines(prices, groups));
    const QStringList expected[] = {{"1", "Rail 48", "R48", "PL", "Placo", "", "01", "Tarif.KZB", msg(5171)},
                                    {"1", "Montant 48", "M48", "PL", "Placo", "", "01", "Tarif.KZB", msg(5171)},
                                    {"1", "Plaque BA13", "BA13", "PL", "Placo", "", "01", "Tarif.KZB", msg(5171)}};
    for (int row = 1; row <= 3; ++row) {
        QStringList cells;
        for (int column = 1; column <= 9; ++column)
            cells << groups.lineText(row, column);
        EXPECT_EQ(cells, expected[row - 1]) << "line " << row;
    }
    EXPECT_EQ(prices.core().selection().count(), 0) << "the picks are spent";
    typeInCell(groups.linesBook(), 1, 1, QStringLiteral("1,05"));
    typeInCell(groups.linesBook(), 2, 1, QStringLiteral("2,1"));
    typeInCell(groups.linesBook(), 3, 1, QStringLiteral("0,8"));
    snapshotOf(groups, "group_lines_from_articles");

    // From the second line back to its article: the browser open on the list moves to it.
    groups.linesBook().setCurrentCell(1, 2);
    clickTool(groups, "ID_FromBaseToGroup");
    settle();
    EXPECT_EQ(prices.shown(prices.currentRow(), 2), QStringLiteral("Montant 48"));
    // The empty row after the lines names no database.
    groups.linesBook().setCurrentCell(3, 2);
    clickTool(groups, "ID_FromBaseToGroup");
    EXPECT_EQ(lastMessage(), msg(3780));

    // The steel of the tie beam comes from the March list: its June edition opens on the bar.
    selectGroup(groups, QStringLiteral("Chaînage"));
    groups.linesBook().setCurrentCell(0, 2);
    clickTool(groups, "ID_FromBaseToGroup");
    settle();
    ListArtMatrix *steel = articleBrowserOn(QStringLiteral("Aciers [0624].KZB"));
    ASSERT_TRUE(steel) << m_prompts->messageTexts().join('|').toStdString();
    EXPECT_EQ(steel->shown(steel->currentRow(), 2), QStringLiteral("Acier HA8"));

    // Closed, the library holds the new lines with their quantities.
    groups.close();
    settle();
    EXPECT_EQ(databaseRows(library, QStringLiteral("SELECT a.ArticleOrder, a.ArticleDescription, a.ArticleQuantity, "
                                                   "a.ArticlePath, a.ArticleDatabase, a.ArticleFutureUse "
                                                   "FROM ArticlesInGroup a, Groups g WHERE a.AuxGroupIndex = "
                                                   "g.MasterGroupIndex AND g.GroupName = 'Cloison 72/48' "
                                                   "ORDER BY a.ArticleOrder")),
              (QList<QStringList>{{"1", "Rail 48", "1.05", "1", "Tarif.KZB", "O"},
                                  {"2", "Montant 48", "2.1", "1", "Tarif.KZB", "O"},
                                  {"3", "Plaque BA13", "0.8", "1", "Tarif.KZB", "O"}}));
    ListGroupMatrix &again = openGroupLibrary(1, QStringLiteral("Cloisons.GRP"));
    selectGroup(again, QStringLiteral("Cloison 72/48"));
    EXPECT_EQ(again.lineText(3, 2), QStringLiteral("Plaque BA13"));
    EXPECT_EQ(again.lineText(3, 1), DotToDecimalSeparator(QStringLiteral("0.8")));
    // Browsing, a line leads back to its article just the same.
    ASSERT_EQ(again.SharedModeEdit, 0);
    again.linesBook().setCurrentCell(0, 2);
    ASSERT_TRUE(again.commandBar().tool(QStringLiteral("ID_FromBaseToGroup"))->isEnabled());
    clickTool(again, "ID_FromBaseToGroup");
    settle();
    EXPECT_EQ(prices.shown(prices.currentRow(), 2), QStringLiteral("Rail 48"));
}

// The written description of a group (its text document): kept in the library,
// reopened as written, removed on request.
TEST_F(GroupLinesFromArticlesStory, AGroupKeepsTheTextWrittenForIt)
{
    startProgram();
    const QString library = libraries();
    ListGroupMatrix *groups = &openGroupLibrary(1, QStringLiteral("Cloisons.GRP"));
    EXPECT_FALSE(groups->commandBar().tool(QStringLiteral("ID_Word"))->isEnabled()) << "browsing only";
    clickTool(*groups, "ID_EditMode");
    selectGroup(*groups, QStringLiteral("Cloison 72/48"));
    ASSERT_TRUE(groups->commandBar().tool(QStringLiteral("ID_Word"))->isEnabled());

    bool shown = false;
    inNextModalWindow([&](QWidget &textWindow) {
        const auto closeLeft = qScopeGuard([&textWindow] { textWindow.close(); });
        auto *editor = textWindow.findChild<QTextEdit *>(QStringLiteral("rowText"));
        ASSERT_TRUE(editor);
        shown = textWindow.windowTitle().contains(QStringLiteral("Cloison 72/48"));
        editor->setFocus();
        QTest::keyClicks(editor, QStringLiteral("Cloison de distribution 72 mm, plaques BA13 sur ossature."));
        snapshotOf(textWindow, "group_word_text");
        clickBandTool(textWindow, "ID_Save");
    });
    clickTool(*groups, "ID_Word");
    EXPECT_TRUE(shown);
    EXPECT_TRUE(groups->hasWordText());

    // Closed and reopened: the text is there as written.
    groups->close();
    settle();
    EXPECT_EQ(databaseRows(library, QStringLiteral("SELECT GroupName FROM Groups WHERE WinWord IS NOT NULL AND "
                                                   "WinWord <> '' ORDER BY GroupName")),
              (QList<QStringList>{{"Cloison 72/48"}}));
    groups = &openGroupLibrary(1, QStringLiteral("Cloisons.GRP"));
    clickTool(*groups, "ID_EditMode");
    selectGroup(*groups, QStringLiteral("Cloison 72/48"));
    QString seen;
    inNextModalWindow([&](QWidget &textWindow) {
        const auto closeLeft = qScopeGuard([&textWindow] { textWindow.close(); });
        if (auto *editor = textWindow.findChild<QTextEdit *>(QStringLiteral("rowText")))
            seen = editor->toPlainText();
    });
    clickTool(*groups, "ID_Word");
    EXPECT_EQ(seen, QStringLiteral("Cloison de distribution 72 mm, plaques BA13 sur ossature."));

    // Removed after the question: no text left.
    m_prompts->queueAnswer(MessageAnswer::Yes);
    clickTool(*groups, "ID_KillWord");
    EXPECT_EQ(lastMessage(), msg(2130));
    EXPECT_FALSE(groups->hasWordText());
    groups->close();
    settle();
    EXPECT_EQ(databaseRows(library, QStringLiteral("SELECT GroupName FROM Groups WHERE WinWord IS NOT NULL AND "
                                                   "WinWord <> ''")),
              (QList<QStringList>{}));
}

// A library written by an older version (its groups without calculation
// sheet, Word text or lock) is rebuilt when it is opened: the user is told,
// the old file stays beside it under a dated name, the groups are all there.
TEST_F(GroupLinesFromArticlesStory, AnOlderLibraryIsRebuiltWhenOpenedAndItsOldFileKept)
{
    startProgram();
    const QString library = libraries();
    {
        db::Workspace workspace;
        db::Database database = workspace.openDatabase(library);
        for (const char *field : {"FreeTwo", "FreeOne", "LockTheGroup", "WinWord", "XtendedCalc"})
            database.deleteField(QStringLiteral("Groups"), QString::fromLatin1(field));
        database.close();
    }
    ListGroupMatrix &groups = openGroupLibrary(1, QStringLiteral("Cloisons.GRP"));
    const QStringList told = m_prompts->messageTexts();
    ASSERT_GE(told.size(), 2);
    EXPECT_EQ(told.value(told.size() - 2), msg(3768));
    EXPECT_TRUE(told.last().startsWith(msg(6727))) << told.last().toStdString();
    const QStringList kept = QDir(PathTable.value(1)).entryList({QStringLiteral("Cloisons.GRP *.GRP")});
    ASSERT_EQ(kept.size(), 1);
    EXPECT_TRUE(told.last().endsWith(kept.front()));
    EXPECT_EQ(groups.groupList().rowCount(), 2);
    selectGroup(groups, QStringLiteral("Chaînage"));
    EXPECT_EQ(groups.lineText(1, 2), QStringLiteral("Acier HA8"));
    // In edit mode the rebuilt library takes a Word text, which the old layout could not hold.
    clickTool(groups, "ID_EditMode");
    ASSERT_EQ(groups.SharedModeEdit, 1);
    selectGroup(groups, QStringLiteral("Chaînage"));
    EXPECT_TRUE(groups.commandBar().tool(QStringLiteral("ID_Word"))->isEnabled());
    groups.close();
    settle();
    EXPECT_EQ(databaseRows(library, QStringLiteral("SELECT GroupName, GroupReference, GroupUnit FROM Groups "
                                                   "ORDER BY GroupName")),
              (QList<QStringList>{{"Chaînage", "CH", "ml"}, {"Cloison 72/48", "CL72", "m²"}}));
}

// A group computed from a sheet: the tie beam's steel follows its length.
// The sheet is made in edit mode from the group's lines, its length typed on
// the calculation page and the steel's quantity made a formula over it; the
// library keeps the workbook, which computes the line as an insertion will.
TEST_F(GroupLinesFromArticlesStory, AGroupGetsACalculationSheetWhoseFormulasGiveItsQuantities)
{
    startProgram();
    const QString library = libraries();
    ListGroupMatrix &groups = openGroupLibrary(1, QStringLiteral("Cloisons.GRP"));
    clickTool(groups, "ID_EditMode");
    selectGroup(groups, QStringLiteral("Chaînage"));
    EXPECT_FALSE(groups.commandBar().tool(QStringLiteral("ID_CalcEditor"))->isEnabled());
    bool shown = false;
    inNextModalWindow([&](QWidget &editor) {
        const auto closeLeft = qScopeGuard([&editor] { editor.close(); });
        auto *grid = editor.findChild<sheet::SheetView *>(QStringLiteral("groupSheet"));
        ASSERT_TRUE(grid);
        shown = true;
        const sheet::Workbook &book = *grid->workbook();
        EXPECT_EQ(book.sheetCount(), 2);
        EXPECT_EQ(book.text(2, 3, 2), QStringLiteral("Acier HA8")) << "the lines on the second page";
        grid->setFocus();
        typeAt(*grid, 1, 1, QStringLiteral("Longueur"));
        typeAt(*grid, 1, 2, QStringLiteral("12"));
        grid->setSheet(2);
        typeAt(*grid, 3, 1, QStringLiteral("=%1!B1*2").arg(msg(2805)));
        EXPECT_EQ(book.number(2, 3, 1), 24);
        snapshotOf(editor, "group_calculation_sheet");
        QTest::mouseClick(editor.findChild<QPushButton *>(QStringLiteral("okButton")), Qt::LeftButton);
    });
    clickTool(groups, "ID_CreateCalcul");
    ASSERT_TRUE(shown);
    EXPECT_TRUE(groups.hasCalculationSheet());
    // The lines grid shows the sheet's lines: the steel as computed.
    EXPECT_EQ(groups.lineText(1, 2), QStringLiteral("Acier HA8"));
    EXPECT_EQ(TextToDouble(groups.lineText(1, 1)), 24);
    EXPECT_TRUE(groups.commandBar().tool(QStringLiteral("ID_CalcEditor"))->isEnabled());
    EXPECT_FALSE(groups.commandBar().tool(QStringLiteral("ID_CreateCalcul"))->isEnabled());
    groups.close();
    settle();

    // The library holds the workbook: computed, the steel line takes 24.
    QByteArray stored;
    {
        db::Workspace workspace;
        db::Database database = workspace.openDatabase(library, {false, true, {}});
        database.readRows(QStringLiteral("SELECT XtendedCalc FROM Groups WHERE GroupName = ?"),
                          {QStringLiteral("Chaînage")}, [&stored](const db::RowValues &row) {
                              stored = row.value(0).toByteArray();
                          });
    }
    const std::optional<IntelliGroupSheet> computed = readIntelliGroup(stored, {}, true);
    ASSERT_TRUE(computed);
    ASSERT_EQ(computed->lines.size(), 1);
    EXPECT_EQ(computed->lines.front().description, QStringLiteral("Acier HA8"));
    EXPECT_EQ(computed->lines.front().quantity, 24);

    // Removed after the question: a plain group again.
    ListGroupMatrix &again = openGroupLibrary(1, QStringLiteral("Cloisons.GRP"));
    clickTool(again, "ID_EditMode");
    selectGroup(again, QStringLiteral("Chaînage"));
    ASSERT_TRUE(again.hasCalculationSheet());
    m_prompts->queueAnswer(MessageAnswer::Yes);
    clickTool(again, "ID_KillCalcul");
    EXPECT_EQ(lastMessage(), msg(2653));
    EXPECT_FALSE(again.hasCalculationSheet());
}

// The contractor prepared the steel of a group in the spreadsheet program: its
// calculation page and its lines come into the group from the workbook, first
// the calculation alone (the group keeps its lines), then with the lines.
TEST_F(GroupLinesFromArticlesStory, AGroupsCalculationAndLinesComeFromAWorkbook)
{
    startProgram();
    const QString library = libraries();
    const QString xlsx = dataFile(QStringLiteral("Chaînage acier.xlsx"));
    {
        sheet::Workbook book;
        book.insertSheets(1, 2); // a third page, which the group does not keep
        book.setSheetName(1, QStringLiteral("Feuil1"));
        book.setText(1, 1, 1, QStringLiteral("Longueur"));
        book.setNumber(1, 1, 2, 15);
        book.setFormula(2, 3, 1, QStringLiteral("Feuil1!B1*2"));
        const QStringList first = {"Acier HA10", "HA10", "AC", "Sidero", "", "9", "Aciers [0624].KZB", "Non"};
        const QStringList second = {"Treillis ST25", "ST25", "AC", "Sidero", "TS", "9", "Aciers [0624].KZB", "Oui"};
        for (int column = 2; column <= 9; ++column) {
            book.setEntry(2, 3, column, first[column - 2]);
            book.setEntry(2, 4, column, second[column - 2]);
        }
        book.setNumber(2, 4, 1, 6.5);
        book.setText(2, 3, 15, QStringLiteral("ad"));
        book.setText(2, 3, 16, QStringLiteral("B"));
        book.setText(2, 4, 15, QStringLiteral("AB"));
        book.setText(2, 4, 16, QStringLiteral("AE"));
        book.setNumber(2, 6, 1, 99); // after the first empty line: not a line
        book.setText(2, 6, 2, QStringLiteral("Oublié"));
        ASSERT_EQ(book.write(xlsx, sheet::FileType::ExcelWorkbook), sheet::SheetError::None);
    }
    ListGroupMatrix &groups = openGroupLibrary(1, QStringLiteral("Cloisons.GRP"));
    selectGroup(groups, QStringLiteral("Chaînage"));
    EXPECT_FALSE(groups.commandBar().tool(QStringLiteral("ID_ImportExcel"))->isEnabled()) << "browsing";
    clickTool(groups, "ID_EditMode");
    selectGroup(groups, QStringLiteral("Chaînage"));
    // A group without a calculation sheet takes one from a workbook too, but
    // not from a workbook without its page of lines: the group stays as it was.
    ASSERT_TRUE(groups.commandBar().tool(QStringLiteral("ID_ImportExcel"))->isEnabled()) << "no calculation sheet";
    const QString onePage = dataFile(QStringLiteral("Une feuille.xlsx"));
    {
        sheet::Workbook book;
        book.setText(1, 1, 1, QStringLiteral("Longueur"));
        ASSERT_EQ(book.write(onePage, sheet::FileType::ExcelWorkbook), sheet::SheetError::None);
    }
    m_prompts->queueAnswer(MessageAnswer::Ok);
    m_prompts->queueFile(onePage);
    clickTool(groups, "ID_ImportExcel");
    EXPECT_EQ(lastMessage(), msg(9436).arg(onePage));
    EXPECT_FALSE(groups.hasCalculationSheet());
    EXPECT_EQ(groups.lineText(1, 2), QStringLiteral("Acier HA8"));
    inNextModalWindow([](QWidget &editor) {
        QTest::mouseClick(editor.findChild<QPushButton *>(QStringLiteral("okButton")), Qt::LeftButton);
    });
    clickTool(groups, "ID_CreateCalcul");
    ASSERT_TRUE(groups.commandBar().tool(QStringLiteral("ID_ImportExcel"))->isEnabled());

    // A file that is no workbook: said, and the group's sheet stays.
    const QString broken = dataFile(QStringLiteral("Pas un classeur.xlsx"));
    {
        QFile file(broken);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray("PK\x03\x04", 4) + QByteArray(64, '\x7f'));
    }
    m_prompts->queueAnswer(MessageAnswer::Ok);
    m_prompts->queueFile(broken);
    clickTool(groups, "ID_ImportExcel");
    EXPECT_EQ(lastMessage(), msg(3458) + QLatin1Char(' ') + broken);
    EXPECT_TRUE(groups.hasCalculationSheet());

    // The workbook cut short inside one of its parts (a download broken off):
    // said the same way, and nothing else happens.
    const QString cut = dataFile(QStringLiteral("Classeur coupé.xlsx"));
    {
        QFile whole(xlsx);
        ASSERT_TRUE(whole.open(QIODevice::ReadOnly));
        std::optional<QList<zip::MemoryEntry>> entries = zip::unzipInMemory(whole.readAll());
        ASSERT_TRUE(entries);
        for (zip::MemoryEntry &entry : *entries)
            if (entry.name == QLatin1String("xl/workbook.xml"))
                entry.data.truncate(entry.data.indexOf("</sheets>") + 9);
        const std::optional<QByteArray> bytes = zip::zipInMemory(*entries);
        ASSERT_TRUE(bytes);
        QFile file(cut);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(*bytes);
    }
    m_prompts->queueAnswer(MessageAnswer::Ok);
    m_prompts->queueFile(cut);
    clickTool(groups, "ID_ImportExcel");
    EXPECT_EQ(lastMessage(), msg(3458) + QLatin1Char(' ') + cut);
    EXPECT_TRUE(groups.hasCalculationSheet());

    // An old binary .xls its reader gives up on (read in a process of its
    // own): said the same way, and the program goes on.
    const QString oldBroken = dataFile(QStringLiteral("Ancien abîmé.xls"));
    {
        QFile file(oldBroken);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + QByteArray(600, '\x07'));
    }
    m_prompts->queueAnswer(MessageAnswer::Ok);
    m_prompts->queueFile(oldBroken);
    clickTool(groups, "ID_ImportExcel");
    EXPECT_EQ(lastMessage(), msg(3458) + QLatin1Char(' ') + oldBroken);
    EXPECT_TRUE(groups.hasCalculationSheet());

    // The notice, then the workbook; answered No: the group keeps its line.
    m_prompts->queueAnswer(MessageAnswer::Ok);
    m_prompts->queueFile(xlsx);
    m_prompts->queueAnswer(MessageAnswer::No);
    clickTool(groups, "ID_ImportExcel");
    EXPECT_TRUE(lastMessage().startsWith(msg(6073))) << lastMessage().toStdString();
    ASSERT_EQ(groups.linesBook().item(0, 1)->text(), QStringLiteral("Acier HA8"));
    EXPECT_EQ(groups.lineText(2, 2), QString()) << "one line still";
    const auto storedSheet = [&library] {
        QByteArray stored;
        db::Workspace workspace;
        db::Database database = workspace.openDatabase(library, {false, true, {}});
        database.readRows(QStringLiteral("SELECT XtendedCalc FROM Groups WHERE GroupName = ?"),
                          {QStringLiteral("Chaînage")}, [&stored](const db::RowValues &row) {
                              stored = row.value(0).toByteArray();
                          });
        return stored;
    };
    // The sheet's editor shows the workbook's calculation page over the group's own line.
    bool shown = false;
    inNextModalWindow([&shown](QWidget &editor) {
        const auto closeLeft = qScopeGuard([&editor] { editor.close(); });
        auto *grid = editor.findChild<sheet::SheetView *>(QStringLiteral("groupSheet"));
        ASSERT_TRUE(grid);
        shown = true;
        const sheet::Workbook &kept = *grid->workbook();
        EXPECT_EQ(kept.sheetCount(), 2);
        EXPECT_EQ(kept.text(1, 1, 1), QStringLiteral("Longueur"));
        EXPECT_EQ(kept.sheetName(1), msg(2805));
        EXPECT_EQ(kept.text(2, 3, 2), QStringLiteral("Acier HA8"));
        EXPECT_EQ(kept.text(2, 4, 2), QString());
        snapshotOf(editor, "group_sheet_imported");
    });
    clickTool(groups, "ID_CalcEditor");
    EXPECT_TRUE(shown);

    // Cancelled: nothing changes. Then Yes: the workbook's lines are the group's.
    m_prompts->queueAnswer(MessageAnswer::Ok);
    m_prompts->queueFile(xlsx);
    m_prompts->queueAnswer(MessageAnswer::Cancel);
    clickTool(groups, "ID_ImportExcel");
    EXPECT_EQ(groups.lineText(1, 2), QStringLiteral("Acier HA8"));
    m_prompts->queueAnswer(MessageAnswer::Ok);
    m_prompts->queueFile(xlsx);
    m_prompts->queueAnswer(MessageAnswer::Yes);
    clickTool(groups, "ID_ImportExcel");
    EXPECT_EQ(groups.lineText(1, 2), QStringLiteral("Acier HA10"));
    EXPECT_EQ(groups.lineText(2, 2), QStringLiteral("Treillis ST25"));
    snapshotOf(groups, "group_lines_imported");
    groups.close();
    settle();

    // The library after closing, then the group seen again.
    QStringList rows;
    {
        db::Workspace workspace;
        db::Database database = workspace.openDatabase(library, {false, true, {}});
        database.readRows(QStringLiteral("SELECT ArticleOrder, ArticleQuantity, ArticleDescription, ArticleUserField, "
                                         "ArticlePath, ArticleDatabase, ArticleFutureUse FROM ArticlesInGroup "
                                         "WHERE AuxGroupIndex = (SELECT MasterGroupIndex FROM Groups WHERE GroupName = ?) "
                                         "ORDER BY ArticleOrder"),
                          {QStringLiteral("Chaînage")}, [&rows](const db::RowValues &row) {
                              QStringList fields;
                              for (int field = 0; field < 7; ++field)
                                  fields << row.value(field).toString();
                              rows << fields.join(QLatin1Char(';'));
                          });
    }
    EXPECT_EQ(rows, QStringList({QStringLiteral("1;30;Acier HA10;;9;Aciers [0624].KZB;N|AD|00"),
                                 QStringLiteral("2;6.5;Treillis ST25;TS;9;Aciers [0624].KZB;O|00|AE")}));
    const std::optional<IntelliGroupSheet> computed = readIntelliGroup(storedSheet(), {}, true);
    ASSERT_TRUE(computed);
    ASSERT_EQ(computed->lines.size(), 2);
    EXPECT_EQ(computed->lines.front().quantity, 30) << "the formula over the calculation page";
    ListGroupMatrix &again = openGroupLibrary(1, QStringLiteral("Cloisons.GRP"));
    selectGroup(again, QStringLiteral("Chaînage"));
    EXPECT_EQ(again.lineText(1, 2), QStringLiteral("Acier HA10"));
    EXPECT_EQ(again.lineText(2, 2), QStringLiteral("Treillis ST25"));
    EXPECT_EQ(again.lineText(3, 2), QString());
}

// An old .xls is read by a program of its own. When that reader crashes on
// the file (as FreeXL does on some crafted ones), the user is told the file
// cannot be read and goes on with the group; when it hangs, it is stopped
// once, told the same way, and not started a second time.
TEST_F(GroupLinesFromArticlesStory, AnOldWorkbookWhoseReaderCrashesOrHangsIsToldAndTheGroupGoesOn)
{
    startProgram();
    libraries();
    ListGroupMatrix &groups = openGroupLibrary(1, QStringLiteral("Cloisons.GRP"));
    clickTool(groups, "ID_EditMode");
    selectGroup(groups, QStringLiteral("Chaînage"));
    inNextModalWindow([](QWidget &editor) {
        QTest::mouseClick(editor.findChild<QPushButton *>(QStringLiteral("okButton")), Qt::LeftButton);
    });
    clickTool(groups, "ID_CreateCalcul");
    ASSERT_TRUE(groups.hasCalculationSheet());

    const QString old = dataFile(QStringLiteral("Ancien tarif.xls"));
    {
        QFile file(old);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + QByteArray(600, '\0'));
    }
    const QString starts = dataFile(QStringLiteral("lecteur.log"));
    qputenv("KZ_XLS_READER_STARTS", QFile::encodeName(starts));
    const auto hooksOff = qScopeGuard([] {
        qunsetenv("KZ_XLS_READER_TEST");
        qunsetenv("KZ_XLS_READER_STARTS");
        office::setXlsReaderWallTime(180 * 1000);
    });
    const auto readerStarts = [&starts] {
        QFile log(starts);
        return log.open(QIODevice::ReadOnly) ? log.readAll().count('\n') : 0;
    };

    qputenv("KZ_XLS_READER_TEST", "abort");
    m_prompts->queueAnswer(MessageAnswer::Ok);
    m_prompts->queueFile(old);
    clickTool(groups, "ID_ImportExcel");
    EXPECT_EQ(lastMessage(), msg(3458) + QLatin1Char(' ') + old);
    EXPECT_TRUE(groups.hasCalculationSheet());
    EXPECT_GE(readerStarts(), 1);

    // A reader that never ends is stopped at its time (shortened here; it
    // never answers however long it is given) and not started again.
    QFile::remove(starts);
    qputenv("KZ_XLS_READER_TEST", "hang");
    office::setXlsReaderWallTime(1000);
    m_prompts->queueAnswer(MessageAnswer::Ok);
    m_prompts->queueFile(old);
    clickTool(groups, "ID_ImportExcel");
    EXPECT_EQ(lastMessage(), msg(3458) + QLatin1Char(' ') + old);
    EXPECT_EQ(readerStarts(), 1);
    EXPECT_TRUE(groups.hasCalculationSheet());
    EXPECT_EQ(groups.lineText(1, 2), QStringLiteral("Acier HA8")) << "the group's line kept";
}

// Groups are made in the list: from the tree, the browser asks to leave it.
TEST_F(GroupLinesFromArticlesStory, ANewGroupAskedFromTheTreeIsMadeInTheList)
{
    startProgram();
    const QString library = libraries();
    ListGroupMatrix &groups = openGroupLibrary(1, QStringLiteral("Cloisons.GRP"));
    clickTool(groups, "ID_EditMode");
    QTest::mouseClick(&groups.orderSwitch(), Qt::LeftButton);
    QTest::mouseClick(&groups.orderSwitch(), Qt::LeftButton);
    ASSERT_TRUE(groups.groupTree().isVisible());
    m_prompts->queueAnswer(MessageAnswer::No);
    clickTool(groups, "ID_NewGroup");
    EXPECT_TRUE(lastMessage().startsWith(msg(6870)));
    EXPECT_TRUE(groups.groupTree().isVisible());
    EXPECT_EQ(groups.groupList().rowCount(), 2) << "nothing made";
    m_prompts->queueAnswer(MessageAnswer::Yes);
    clickTool(groups, "ID_NewGroup");
    EXPECT_FALSE(groups.groupTree().isVisible());
    EXPECT_TRUE(groups.groupList().isVisible());
    EXPECT_EQ(groups.groupList().rowCount(), 3);
}

// A group without a calculation sheet takes the calculation and the lines of
// a workbook: its own lines are replaced only when the user says so.
TEST_F(GroupLinesFromArticlesStory, AGroupWithoutACalculationTakesAWorkbooksLinesOnlyWhenTheUserSaysSo)
{
    startProgram();
    const QString library = libraries();
    const QString xlsx = dataFile(QStringLiteral("Chaînage HA12.xlsx"));
    {
        sheet::Workbook book;
        book.insertSheets(2, 1);
        book.setText(1, 1, 1, QStringLiteral("Longueur"));
        book.setNumber(2, 3, 1, 8);
        book.setText(2, 3, 2, QStringLiteral("Acier HA12"));
        book.setText(2, 3, 3, QStringLiteral("HA12"));
        ASSERT_EQ(book.write(xlsx, sheet::FileType::ExcelWorkbook), sheet::SheetError::None);
    }
    ListGroupMatrix &groups = openGroupLibrary(1, QStringLiteral("Cloisons.GRP"));
    clickTool(groups, "ID_EditMode");
    selectGroup(groups, QStringLiteral("Chaînage"));
    ASSERT_FALSE(groups.hasCalculationSheet());

    // The notice says the group gets a calculation sheet; asked whether the
    // workbook's lines replace the group's, he cancels: nothing changes.
    m_prompts->queueAnswer(MessageAnswer::Ok);
    m_prompts->queueFile(xlsx);
    m_prompts->queueAnswer(MessageAnswer::Cancel);
    const int before = int(m_prompts->messageTexts().size());
    clickTool(groups, "ID_ImportExcel");
    const QStringList asked = m_prompts->messageTexts().mid(before);
    ASSERT_EQ(asked.size(), 2) << asked.join('|').toStdString();
    EXPECT_TRUE(asked[0].startsWith(msg(9435))) << asked[0].toStdString();
    EXPECT_TRUE(asked[1].contains(msg(6012))) << asked[1].toStdString();
    EXPECT_FALSE(groups.hasCalculationSheet());
    EXPECT_EQ(groups.lineText(1, 2), QStringLiteral("Acier HA8"));

    // Yes: the workbook's lines are the group's now, with its calculation sheet.
    m_prompts->queueAnswer(MessageAnswer::Ok);
    m_prompts->queueFile(xlsx);
    m_prompts->queueAnswer(MessageAnswer::Yes);
    clickTool(groups, "ID_ImportExcel");
    EXPECT_TRUE(groups.hasCalculationSheet());
    EXPECT_EQ(groups.lineText(1, 2), QStringLiteral("Acier HA12"));
    EXPECT_EQ(groups.lineText(2, 2), QString());
    groups.close();
    settle();

    // The library on disk, then the group seen again.
    EXPECT_EQ(databaseRows(library, QStringLiteral("SELECT ArticleDescription, ArticleQuantity FROM ArticlesInGroup "
                                                   "WHERE AuxGroupIndex = (SELECT MasterGroupIndex FROM Groups "
                                                   "WHERE GroupName = 'Chaînage') ORDER BY ArticleOrder")),
              QList<QStringList>({{QStringLiteral("Acier HA12"), QStringLiteral("8")}}));
    ListGroupMatrix &again = openGroupLibrary(1, QStringLiteral("Cloisons.GRP"));
    selectGroup(again, QStringLiteral("Chaînage"));
    EXPECT_TRUE(again.hasCalculationSheet());
    EXPECT_EQ(again.lineText(1, 2), QStringLiteral("Acier HA12"));
}

} // namespace
} // namespace kz
