// A contractor consults a supplier's price list beside an estimate: opens it
// from the bar, searches while typing, sorts, filters, picks articles with
// quantities, changes a price in edit mode and adds an article; the idle
// browser shrinks, lets go of its file and comes back on its article; closed
// and reopened it is where it was left; a colleague with read rights only
// cannot change it; accented families and units are kept as typed; a
// colleague editing the same list at the same time keeps
// his changes, and a price he changed first is not overwritten.

#include "story.h"

#include "common/folders.h"
#include "common/message_table.h"
#include "common/number_text.h"
#include "common/path_helpers.h"
#include "common/pricedb/windows/list_art_matrix.h"
#include "common/pricedb/browser_files.h"
#include "common/pricedb/browser_requests.h"
#include "estimating/estimate/estimate_context.h"
#include "estimating/estimate/estimate_document_state.h"
#include "common/pricedb/windows/database_chooser.h"
#include "common/pricedb/article_attachments.h"
#include "estimating/minutecolumns/line_sheets.h"
#include "estimating/estimatewindow/poste.h"
#include "estimating/estimatewindow/row_text_window.h"
#include "platform/sheetview/sheet_view.h"
#include "platform/sheet/workbook.h"
#include "platform/zip/memory_archive.h"
#include "platform/db/database.h"
#include "tests/support/article_databases.h"

#include <QApplication>
#include <QCheckBox>
#include <QPushButton>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QScopeGuard>
#include <QScrollBar>
#include <QTest>
#include <QTextEdit>
#include <QToolBar>
#include <QTreeWidget>

namespace kz {
namespace {

class ArticleBrowserStory : public Story
{
protected:
    // The plumber's price list in database folder 01, which the user's
    // settings name.
    // Database folder 01 of the user's settings, made.
    QString databaseFolder()
    {
        PathTable[1] = dataFile(QStringLiteral("Bases/"));
        QDir().mkpath(PathTable.value(1));
        return PathTable.value(1);
    }
    QString priceList()
    {
        const QString folder = databaseFolder();
        const QString path = makeArticleDatabase(folder, QStringLiteral("Tarif Plomberie.kzb"),
                                                 {{"Robinet mitigeur", "RM-200", "PL", "", "Sanitec", 79.9},
                                                  {"Robinet simple", "RM-100", "PL", "", "Sanitec", 31.5},
                                                  {"Robinet thermostatique", "RT-300", "PL", "", "Sanitec", 120},
                                                  {"Coude cuivre 90", "CU-090", "CU", "", "Cuprum", 2.4},
                                                  {"Tube cuivre 12", "CU-012", "CU", "", "Cuprum", 8.75}});
        addArticles(path, numberedArticles(120));
        addFamilyTree(path, {{"CU", "cuivre"}, {"PL", "plomberie"}}, 1);
        return path;
    }
    // "Accès aux bases" of the bar, choosing the price list in the chooser.
    ListArtMatrix &openPriceList() { return openArticleDatabase(1, QStringLiteral("Tarif Plomberie.kzb")); }
    static void clickRow(ListArtMatrix &browser, int row, int column = 2)
    {
        QTableWidget &grid = browser.grid();
        grid.scrollToItem(grid.item(row - 1, column - 1));
        const QRect cell = grid.visualItemRect(grid.item(row - 1, column - 1));
        QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, cell.center());
    }
    // Types `text` into a cell of the grid as a user does: F2, the text, Enter.
    static void typeInCell(ListArtMatrix &browser, int row, int column, const QString &text)
    {
        clickRow(browser, row, column);
        QTest::keyClick(&browser.grid(), Qt::Key_F2);
        auto *editor = browser.grid().viewport()->findChild<QLineEdit *>();
        if (!editor || !editor->isVisible())
            return; // the edit did not start
        editor->selectAll();
        QTest::keyClicks(editor, text);
        QTest::keyClick(editor, Qt::Key_Return);
        QCoreApplication::processEvents();
    }
    // Types `text` on the grid's current cell as a French keyboard does: the
    // first key opens the cell's editor, each key carries its character.
    static void typeOnCell(ListArtMatrix &browser, int row, int column, const QString &text)
    {
        clickRow(browser, row, column);
        for (const QChar c : text) {
            QWidget *target = QApplication::focusWidget() ? QApplication::focusWidget() : &browser.grid();
            if (c.unicode() < 128)
                QTest::keyClick(target, char(c.unicode()));
            else
                QTest::sendKeyEvent(QTest::Click, target, Qt::Key_unknown, QString(c), Qt::NoModifier);
        }
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    }
    static db::Value storedField(const QString &path, const QString &description, const QString &field)
    {
        db::Workspace workspace;
        db::Database database = workspace.openDatabase(path, {false, true, {}});
        db::Recordset rows = database.openRecordset(
            QStringLiteral("SELECT %1 FROM Articles WHERE Description = ?").arg(field), {description});
        return rows.eof() ? db::Value() : rows.value(0);
    }
    // The text of an article's stored document: the archive's one file, a ".docx".
    static QString storedText(const db::Value &field)
    {
        const std::optional<QList<zip::MemoryEntry>> entries = zip::unzipInMemory(field.toByteArray());
        if (!entries || entries->size() != 1)
            return QStringLiteral("(no archive of one file)");
        const std::optional<office::WordDocument> document = readStoredDocument(entries->front().data);
        return document ? document->plainText() : QStringLiteral("(unreadable)");
    }
    // The mixer, found by its reference through the search box.
    static void onMixer(ListArtMatrix &browser)
    {
        browser.searchBox().setFocus();
        QTest::keyClick(&browser.searchBox(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(&browser.searchBox(), QStringLiteral("RM-2"));
    }
    static double storedPrice(const QString &path, const QString &description)
    {
        db::Workspace workspace;
        db::Database database = workspace.openDatabase(path, {false, true, {}});
        db::Recordset rows =
            database.openRecordset(QStringLiteral("SELECT HardPrice FROM Articles WHERE Description = ?"), {description});
        return rows.eof() ? -1 : rows.value(0).toDouble();
    }
};

TEST_F(ArticleBrowserStory, AContractorSearchesSortsPicksEditsAndFindsTheBrowserAsLeft)
{
    startProgram();
    newEstimate(QStringLiteral("Maison Dupont.DVZ"));
    const QString path = priceList();
    InactivityDelay = 30;

    ListArtMatrix &browser = openPriceList();
    EXPECT_EQ(browser.shown(1, 2), "Article 001"); // the first page, sorted by description
    EXPECT_EQ(browser.grid().rowCount(), 50);

    // Typing "rob" finds the mixer while typing.
    browser.searchBox().setFocus();
    QTest::keyClick(&browser.searchBox(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(&browser.searchBox(), QStringLiteral("rob"));
    EXPECT_EQ(browser.shown(browser.currentRow(), 2), "Robinet mitigeur");

    // Right arrow in the grid: sorted by reference, the mixer still current.
    browser.grid().setFocus();
    QTest::keyClick(&browser.grid(), Qt::Key_Right);
    EXPECT_EQ(browser.grid().horizontalHeaderItem(2)->text(), msg(5725));
    EXPECT_EQ(browser.shown(browser.currentRow(), 2), "Robinet mitigeur");

    // The pattern "RM*" on references leaves the two RM articles.
    QLineEdit *filterText = browser.filterList().lineEdit();
    filterText->selectAll();
    QTest::keyClicks(filterText, QStringLiteral("RM*"));
    QTest::keyClick(filterText, Qt::Key_Return);
    ASSERT_EQ(browser.grid().rowCount(), 2);
    EXPECT_EQ(browser.shown(1, 3), "RM-100");
    EXPECT_EQ(browser.shown(2, 3), "RM-200");
    // Back to every article through the list's first entry.
    browser.filterList().setCurrentIndex(0);
    emit browser.filterList().activated(0);
    EXPECT_EQ(browser.grid().rowCount(), 50);

    // The family tree: a right click on "[PL] Plomberie" keeps the plumbing.
    clickTool(browser, "ID_Tree");
    QTreeWidget &tree = browser.familyTree();
    ASSERT_TRUE(tree.isVisible());
    const auto nodes = tree.findItems(QStringLiteral("[PL] Plomberie"), Qt::MatchExactly);
    ASSERT_EQ(nodes.size(), 1);
    QTest::mouseClick(tree.viewport(), Qt::RightButton, {}, tree.visualItemRect(nodes[0]).center());
    ASSERT_EQ(browser.grid().rowCount(), 3);
    for (int row = 1; row <= 3; ++row)
        EXPECT_EQ(browser.shown(row, 4), "PL");
    EXPECT_EQ(browser.grid().horizontalHeaderItem(2)->text(), msg(5725)); // still by reference
    browser.filterList().setCurrentIndex(0);
    emit browser.filterList().activated(0);
    clickTool(browser, "ID_Tree");
    EXPECT_FALSE(tree.isVisible());

    // Three articles picked with Ctrl+2 from the search box.
    browser.searchBox().setFocus();
    browser.searchBox().clear();
    QTest::keyClicks(&browser.searchBox(), QStringLiteral("RM-1"));
    for (int i = 0; i < 3; ++i) {
        browser.searchBox().setFocus();
        QTest::keyClick(&browser.searchBox(), Qt::Key_2, Qt::ControlModifier);
        QTest::keyClick(&browser.grid(), Qt::Key_Down);
    }
    EXPECT_EQ(browser.core().selection().count(), 3);
    EXPECT_EQ(browser.shown(browserRowShowing(browser, "Robinet simple"), 1), "2");
    EXPECT_EQ(browser.shown(browserRowShowing(browser, "Robinet mitigeur"), 1), "2");
    // The panel shows the mixer's list price, discount and net price.
    clickRow(browser, browserRowShowing(browser, "Robinet mitigeur"));
    EXPECT_EQ(browser.panelText(0), DotToDecimalSeparator("79.90") + " EUR");
    EXPECT_EQ(browser.panelText(1), DotToDecimalSeparator("0.000") + " %");
    EXPECT_EQ(browser.panelText(2), DotToDecimalSeparator("79.90") + " EUR");

    // Edit mode, on the mixer: it costs 84,50; a new article is added.
    clickTool(browser, "ID_EditMode");
    int mixer = browserRowShowing(browser, "Robinet mitigeur");
    ASSERT_GT(mixer, 0);
    const QString dayBefore = QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy"));
    typeInCell(browser, mixer, 8, QStringLiteral("84,50"));
    settle();
    const QString dayAfter = QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy"));
    EXPECT_EQ(browser.shown(mixer, 8), DotToDecimalSeparator("84.500"));
    EXPECT_DOUBLE_EQ(storedPrice(path, "Robinet mitigeur"), 84.5);
    // The panel dates the change of the article to the day of the edit.
    clickRow(browser, mixer);
    EXPECT_TRUE(browser.panelText(4) == dayBefore || browser.panelText(4) == dayAfter) << browser.panelText(4).toStdString();
    // A page down and back, then the sort by description and back: each row
    // shows its own article whole, the mixer's too (its cells were written
    // afresh by the edit).
    {
        QHash<QString, QString> descriptionOf;
        for (const QStringList &article : databaseRows(path, QStringLiteral("SELECT Reference, Description FROM Articles")))
            descriptionOf.insert(article.value(0), article.value(1));
        const auto eachRowItsArticle = [&] {
            for (int row = 1; row <= browser.grid().rowCount(); ++row)
                if (descriptionOf.value(browser.shown(row, 3)) != browser.shown(row, 2))
                    return false;
            return true;
        };
        // Page Down until the grid holds another page, then Page Up back.
        const auto pageAway = [&](Qt::Key key) {
            const QString first = browser.shown(1, 3);
            for (int press = 0; press < 20 && browser.shown(1, 3) == first; ++press)
                QTest::keyClick(&browser.grid(), key);
            return browser.shown(1, 3) != first;
        };
        browser.grid().setFocus();
        EXPECT_TRUE(pageAway(Qt::Key_PageDown));
        EXPECT_TRUE(eachRowItsArticle());
        EXPECT_TRUE(pageAway(Qt::Key_PageUp));
        EXPECT_TRUE(eachRowItsArticle());
        clickTool(browser, "ID_Large");
        browser.grid().setFocus();
        QTest::keyClick(&browser.grid(), Qt::Key_Left);
        EXPECT_TRUE(eachRowItsArticle());
        QTest::keyClick(&browser.grid(), Qt::Key_Right);
        EXPECT_TRUE(eachRowItsArticle());
        browser.searchBox().setFocus();
        QTest::keyClick(&browser.searchBox(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(&browser.searchBox(), QStringLiteral("RM-2"));
        clickTool(browser, "ID_EditMode");
        EXPECT_TRUE(eachRowItsArticle());
        EXPECT_EQ(browser.shown(browser.currentRow(), 2), "Robinet mitigeur");
        EXPECT_EQ(browser.shown(browser.currentRow(), 8), DotToDecimalSeparator("84.500"));
    }
    clickTool(browser, "ID_AddArticle");
    // Sorted by reference: the new article's mark stands in its reference.
    EXPECT_EQ(browser.shown(browser.currentRow(), 3), msg(5071));
    EXPECT_EQ(browser.shown(browser.currentRow(), 2), QString());

    // Back to consultation on the mixer; idle, it shrinks, then lets go of its file.
    clickTool(browser, "ID_Large");
    browser.searchBox().setFocus();
    QTest::keyClick(&browser.searchBox(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(&browser.searchBox(), QStringLiteral("RM-2"));
    ASSERT_EQ(browser.shown(browser.currentRow(), 2), "Robinet mitigeur");
    browser.Timer10_Timer();
    EXPECT_TRUE(browser.isReducedStrip());
    browser.Timer10_Timer();
    EXPECT_TRUE(browser.isDisconnected());
    {
        // Nothing of the file is held: another program may take it alone.
        db::Workspace other;
        EXPECT_NO_THROW(other.openDatabase(path, {true, false, {}}).close());
    }
    clickTool(browser, "ID_Disconnected");
    EXPECT_FALSE(browser.isDisconnected());
    ASSERT_FALSE(browser.loadFailed());
    ASSERT_TRUE(browser.core().isOpen());
    EXPECT_EQ(browser.shown(browser.currentRow(), 2), "Robinet mitigeur");

    // Closed and reopened: sorted by reference, at its place, the price kept.
    const QPoint place = browser.pos();
    clickTool(browser, "ID_Quitter");
    settle();
    ListArtMatrix &again = openPriceList();
    EXPECT_EQ(again.grid().horizontalHeaderItem(2)->text(), msg(5725));
    EXPECT_EQ(again.pos(), place);
    again.searchBox().setFocus();
    QTest::keyClick(&again.searchBox(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(&again.searchBox(), QStringLiteral("RM-2"));
    EXPECT_EQ(again.shown(again.currentRow(), 2), "Robinet mitigeur");
    clickTool(again, "ID_EditMode");
    EXPECT_EQ(again.shown(again.currentRow(), 8), DotToDecimalSeparator("84.500"));
    clickTool(again, "ID_Quitter");
    settle();

    // A colleague listed "RO" in the folder's rights file cannot change a price.
    QFile rights(withSlash(PathTable.value(1)) + QStringLiteral("KZRIGHTS.RGT"));
    ASSERT_TRUE(rights.open(QIODevice::WriteOnly));
    rights.write(CurrentUser.toUpper().leftJustified(50).toUtf8() + "RW   RO   RW   RW   ");
    rights.close();
    ListArtMatrix &readOnly = openPriceList();
    EXPECT_TRUE(readOnly.windowTitle().endsWith(msg(498)));
    clickTool(readOnly, "ID_EditMode");
    m_prompts->clear();
    typeInCell(readOnly, readOnly.currentRow(), 8, QStringLiteral("1"));
    EXPECT_EQ(m_prompts->messageTexts(), QStringList({msg(6918)}));
    clickTool(readOnly, "ID_AddArticle");
    EXPECT_EQ(m_prompts->messageTexts().value(1), msg(6930));
    EXPECT_DOUBLE_EQ(storedPrice(path, "Robinet mitigeur"), 84.5);
    clickTool(readOnly, "ID_Quitter");
    settle();
    InactivityDelay = 0;

    // The database maintenance receives the estimate's lists, even when it
    // is not installed (which one message says).
    m_prompts->clear();
    click("ID_Conversionenbased'articles");
    const QStringList handOff = TestFolders::readLines(TempPath + QStringLiteral("BaseTemp.Tmp"));
    EXPECT_EQ(handOff.size(), 302);
    EXPECT_EQ(m_prompts->messageTexts().size(), 1);
    quitProgram();
}

TEST_F(ArticleBrowserStory, AnArticlesTextAndSheetAreWrittenInTheBrowserAndReopenAsLeft)
{
    startProgram();
    newEstimate(QStringLiteral("Maison Dupont.DVZ"));
    const QString path = priceList();
    const QString mixer = QStringLiteral("Robinet mitigeur");

    ListArtMatrix &browser = openPriceList();
    onMixer(browser);
    ASSERT_EQ(browser.shown(browser.currentRow(), 2), mixer);
    clickTool(browser, "ID_EditMode");

    // The article's text, written in the text window and saved.
    QString caption;
    inNextModalWindow([&](QWidget &textWindow) {
        const auto closeLeft = qScopeGuard([&textWindow] { textWindow.close(); });
        ASSERT_EQ(textWindow.objectName(), QStringLiteral("RowText"));
        caption = textWindow.windowTitle();
        auto *editor = textWindow.findChild<QTextEdit *>(QStringLiteral("rowText"));
        ASSERT_TRUE(editor);
        editor->setFocus();
        QTest::keyClicks(editor, QStringLiteral("Cartouche ceramique 35 mm"));
        QTest::keyClick(editor, Qt::Key_Return);
        QTest::keyClicks(editor, QStringLiteral("Garantie 5 ans"));
        clickBandTool(textWindow, "ID_Save");
    });
    clickTool(browser, "ID_Text");
    EXPECT_EQ(caption, QStringLiteral("VAZUZIV V6 ") + msg(547) + QStringLiteral(" ") + mixer);
    const db::Value text = storedField(path, mixer, QStringLiteral("DataTextString"));
    EXPECT_EQ(storedText(text), QStringLiteral("Cartouche ceramique 35 mm\nGarantie 5 ans\n"));
    EXPECT_EQ(storedField(path, QStringLiteral("Robinet simple"), QStringLiteral("DataTextString")).toByteArray(),
              QByteArray())
        << "only the current article takes the text";

    // Its calculation sheet: price, discount and labour time returned by the sheet.
    bool sheetShown = false;
    inNextModalWindow([&](QWidget &sheetWindow) {
        const auto closeLeft = qScopeGuard([&sheetWindow] { sheetWindow.close(); });
        sheetShown = sheetWindow.objectName() == QStringLiteral("SpreadMinutes");
        ASSERT_TRUE(sheetShown);
        ASSERT_TRUE(waitForSheetWindow(sheetWindow));
        auto *grid = sheetWindow.findChild<sheet::SheetView *>(QStringLiteral("sheetGrid"));
        ASSERT_TRUE(grid);
        clickBandTool(sheetWindow, "ID_Edit");
        clickBandTool(sheetWindow, "ID_ReturnCells");
        typeAt(*grid, 5, 1, QStringLiteral("Corps"));
        typeAt(*grid, 5, 2, QStringLiteral("60"));
        typeAt(*grid, 6, 1, QStringLiteral("Cartouche"));
        typeAt(*grid, 6, 2, QStringLiteral("35"));
        typeAt(*grid, 2, 1, QStringLiteral("=B5+B6"));
        typeAt(*grid, 2, 2, QStringLiteral("=15/100"));
        typeAt(*grid, 2, 3, QStringLiteral("=3/4"));
        clickBandTool(sheetWindow, "ID_Save");
    });
    clickTool(browser, "ID_Calcul");
    ASSERT_TRUE(sheetShown) << m_prompts->messageTexts().join('|').toStdString();
    EXPECT_DOUBLE_EQ(storedPrice(path, mixer), 95);
    EXPECT_DOUBLE_EQ(storedField(path, mixer, QStringLiteral("PriceOff")).toDouble(), 15);
    EXPECT_DOUBLE_EQ(storedField(path, mixer, QStringLiteral("WorkTime")).toDouble(), 0.75);
    EXPECT_EQ(storedField(path, mixer, QStringLiteral("RealDotHeight")).toInt(), 0) << "a calculation sheet";
    EXPECT_EQ(browser.shown(browser.currentRow(), 8), DotToDecimalSeparator("95.000")) << "the grid follows";

    // Closed and reopened: the text comes back as written; closed unchanged, nothing is stored.
    clickTool(browser, "ID_Quitter");
    settle();
    ListArtMatrix &again = openPriceList();
    onMixer(again);
    ASSERT_EQ(again.shown(again.currentRow(), 2), mixer);
    clickTool(again, "ID_EditMode");
    QString seen;
    inNextModalWindow([&](QWidget &textWindow) {
        const auto closeLeft = qScopeGuard([&textWindow] { textWindow.close(); });
        auto *editor = textWindow.findChild<QTextEdit *>(QStringLiteral("rowText"));
        ASSERT_TRUE(editor);
        seen = editor->toPlainText();
    });
    clickTool(again, "ID_Text");
    EXPECT_EQ(seen, QStringLiteral("Cartouche ceramique 35 mm\nGarantie 5 ans"));
    EXPECT_EQ(storedField(path, mixer, QStringLiteral("DataTextString")).toByteArray(), text.toByteArray());

    // In consultation the sheet is shown as it was kept, and nothing it does is stored.
    clickTool(again, "ID_Large");
    double priceShown = -1;
    inNextModalWindow([&](QWidget &sheetWindow) {
        const auto closeLeft = qScopeGuard([&sheetWindow] { sheetWindow.close(); });
        auto *grid = sheetWindow.findChild<sheet::SheetView *>(QStringLiteral("sheetGrid"));
        ASSERT_TRUE(grid);
        // The window loads the sheet once shown: wait for its cells, not for a delay.
        EXPECT_TRUE(waitUntil([grid] { return grid->workbook()->lastRow(1) >= 2; }));
        priceShown = grid->workbook()->number(1, 2, 1);
    });
    clickTool(again, "ID_Calcul");
    EXPECT_DOUBLE_EQ(priceShown, 95);
    clickTool(again, "ID_Quitter");
    settle();
    quitProgram();
}

TEST_F(ArticleBrowserStory, AnExtendedPriceListShowsItsNamedColumnsAndKeepsTheirOptions)
{
    startProgram();
    newEstimate(QStringLiteral("Maison Dupont.DVZ"));
    const QString path = makeArticleDatabase(databaseFolder(), QStringLiteral("Tarif Etendu.kzb"),
                                             {{"Tube inox 20", "TI-020", "IN", "", "Inoxa", 12.4},
                                              {"Tube inox 25", "TI-025", "IN", "", "Inoxa", 15.1}},
                                             {false, false, false, false, true});
    {
        db::Workspace workspace;
        db::Database database = workspace.openDatabase(path);
        database.execute(QStringLiteral("UPDATE XtendedFields SET FieldName = 'Poids' WHERE FieldPosition = 29"));
    }
    const auto heading = [](ListArtMatrix &browser, int column) {
        const QTableWidgetItem *item = browser.grid().horizontalHeaderItem(column - 1);
        return item ? item->text() : QString();
    };
    const auto hidden = [](ListArtMatrix &browser, int column) {
        return column > browser.grid().columnCount() || browser.grid().isColumnHidden(column - 1);
    };

    ListArtMatrix &browser = openArticleDatabase(1, QStringLiteral("Tarif Etendu.kzb"));
    EXPECT_TRUE(browser.findChild<QLabel *>(QStringLiteral("SSPanel2"))->isHidden()); // loaded: no cover
    const QLabel *ext = browser.findChild<QLabel *>(QStringLiteral("Label5"));
    ASSERT_TRUE(ext);
    EXPECT_TRUE(ext->isVisible());
    EXPECT_TRUE(hidden(browser, 29)); // consultation shows the keys only
    clickTool(browser, "ID_EditMode");
    ASSERT_EQ(browser.grid().columnCount(), 87);
    EXPECT_EQ(heading(browser, 27), msg(1656));
    EXPECT_EQ(heading(browser, 29), "Poids");
    EXPECT_EQ(heading(browser, 40), "Numeric Field 13");
    EXPECT_FALSE(hidden(browser, 29));
    EXPECT_TRUE(hidden(browser, 25)); // the coefficients until asked for
    EXPECT_TRUE(hidden(browser, 20));

    // The weight of the first tube is typed into its column and stored.
    const int tube = browserRowShowing(browser, "Tube inox 20");
    typeInCell(browser, tube, 29, QStringLiteral("3,75"));
    settle();
    EXPECT_EQ(browser.shown(tube, 29), DotToDecimalSeparator("3.75"));
    EXPECT_DOUBLE_EQ(storedField(path, "Tube inox 20", "Extended02").toDouble(), 3.75);
    typeInCell(browser, tube, 27, QStringLiteral("Nuance 316L"));
    settle();
    EXPECT_EQ(storedField(path, "Tube inox 20", "Comment").toString(), "Nuance 316L");

    // The material coefficient is shown; column 30 is named; unnamed columns hidden.
    clickTool(browser, "ID_KMT");
    EXPECT_FALSE(hidden(browser, 25));
    EXPECT_TRUE(hidden(browser, 26));
    typeInCell(browser, tube, 25, QStringLiteral("7"));
    settle();
    EXPECT_DOUBLE_EQ(storedField(path, "Tube inox 20", "CoeffMT").toDouble(), 5); // at most 5
    clickRow(browser, tube, 30);
    ASSERT_TRUE(browser.commandBar().tool(QStringLiteral("ID_ChangeName"))->isEnabled());
    EXPECT_FALSE(browser.commandBar().tool(QStringLiteral("ID_RemoveName"))->isEnabled());
    m_prompts->queueInput(QStringLiteral("Longueur; mm"));
    clickTool(browser, "ID_ChangeName");
    EXPECT_EQ(heading(browser, 30), "Longueur  mm");
    EXPECT_TRUE(browser.commandBar().tool(QStringLiteral("ID_RemoveName"))->isEnabled());
    clickTool(browser, "ID_HideShowCols");
    EXPECT_FALSE(hidden(browser, 29));
    EXPECT_FALSE(hidden(browser, 30));
    EXPECT_TRUE(hidden(browser, 31));
    clickTool(browser, "ID_Quitter");
    settle();

    // Reopened: the names and the options are the database's.
    ListArtMatrix &again = openArticleDatabase(1, QStringLiteral("Tarif Etendu.kzb"));
    clickTool(again, "ID_EditMode");
    EXPECT_EQ(heading(again, 30), "Longueur  mm");
    EXPECT_FALSE(hidden(again, 25));
    EXPECT_TRUE(hidden(again, 31));
    EXPECT_TRUE(again.commandBar().tool(QStringLiteral("ID_KMT"))->isChecked());
    EXPECT_EQ(again.shown(browserRowShowing(again, "Tube inox 20"), 29), DotToDecimalSeparator("3.75"));
    clickTool(again, "ID_Quitter");
    settle();
    quitProgram();
}

TEST_F(ArticleBrowserStory, ADiscountCodePriceListShowsTheSuppliersDiscountsAndFamilies)
{
    startProgram();
    newEstimate(QStringLiteral("Maison Dupont.DVZ"));
    PathTable[9] = dataFile(QStringLiteral("Internet/"));
    QDir().mkpath(PathTable.value(9));
    makeDiscountDatabase(PathTable.value(9), QStringLiteral("SA@"), QStringLiteral("SANITEC [0126]"),
                         {{"CU", "cuivre", QVariant()}, {"PL", "plomberie sanitaire", 12}, {"PLR", "robinetterie", 20}});
    const QString path = makeArticleDatabase(PathTable.value(9), QStringLiteral("Sanitec [0126].kzb"),
                                             {{"Mitigeur évier", "M-100", "PL", "SA@PL01", "Sanitec", 100},
                                              {"Robinet d'arrêt", "R-200", "PLR", "SA@PLR01", "Sanitec", 20},
                                              {"Coude cuivre", "C-300", "CU", "SA@CU01", "Sanitec", 10}},
                                             {false, false, true});
    setArticleHeader(path, QStringLiteral("CODE REMISE"), QStringLiteral("SA@"), QStringLiteral("Sanitec [0126]"));

    ListArtMatrix &browser = openArticleDatabase(9, QStringLiteral("Sanitec [0126].kzb"));
    ASSERT_FALSE(browser.loadFailed());
    EXPECT_TRUE(m_prompts->messageTexts().isEmpty());
    // The panel: the family's discount and the net price.
    clickRow(browser, browserRowShowing(browser, "Mitigeur évier"));
    EXPECT_EQ(browser.panelText(0), DotToDecimalSeparator("100.00") + " EUR");
    EXPECT_EQ(browser.panelText(1), DotToDecimalSeparator("12.000") + " %");
    EXPECT_EQ(browser.panelText(2), DotToDecimalSeparator("88.00") + " EUR");
    clickRow(browser, browserRowShowing(browser, "Coude cuivre"));
    EXPECT_EQ(browser.panelText(1), msg(5042));
    EXPECT_EQ(browser.panelText(2), DotToDecimalSeparator("10.00") + " EUR");

    // The tree is the supplier's families, nested by code.
    clickTool(browser, "ID_Tree");
    QTreeWidget &tree = browser.familyTree();
    ASSERT_TRUE(tree.isVisible());
    ASSERT_EQ(tree.topLevelItemCount(), 2);
    EXPECT_EQ(tree.topLevelItem(1)->text(0), "[PL] Plomberie Sanitaire");
    ASSERT_EQ(tree.topLevelItem(1)->childCount(), 1);
    QTreeWidgetItem *taps = tree.topLevelItem(1)->child(0);
    EXPECT_EQ(taps->text(0), "[PLR] Robinetterie");
    EXPECT_FALSE(browser.commandBar().tool(QStringLiteral("ID_EditTree"))->isEnabled());
    // A left click sorts by the user key and goes to the family.
    tree.expandAll();
    QTest::mouseClick(tree.viewport(), Qt::LeftButton, {}, tree.visualItemRect(taps).center());
    EXPECT_EQ(browser.shown(browser.currentRow(), 5), "SA@PLR01");
    EXPECT_EQ(browser.grid().horizontalHeaderItem(4)->text(), msg(1458));
    EXPECT_EQ(browser.panelText(1), DotToDecimalSeparator("20.000") + " %");
    // A right click keeps the family and its subfamilies.
    QTest::mouseClick(tree.viewport(), Qt::RightButton, {}, tree.visualItemRect(tree.topLevelItem(1)).center());
    ASSERT_EQ(browser.grid().rowCount(), 2);
    EXPECT_EQ(browser.shown(1, 5), "SA@PL01");
    EXPECT_EQ(browser.shown(2, 5), "SA@PLR01");
    clickTool(browser, "ID_Tree");

    // In edit mode the supplier code is set; the discounts column is not shown.
    m_prompts->queueAnswer(MessageAnswer::Yes); // writing into a downloaded database
    clickTool(browser, "ID_EditMode");
    EXPECT_TRUE(browser.grid().isColumnHidden(10));
    ASSERT_TRUE(browser.commandBar().tool(QStringLiteral("ID_Code"))->isVisible());
    m_prompts->queueInput(QStringLiteral("sb"));
    clickTool(browser, "ID_Code");
    EXPECT_EQ(browser.core().supplierCode(), "SB@");
    clickTool(browser, "ID_Quitter");
    settle();
    db::Workspace workspace;
    db::Database database = workspace.openDatabase(path, {false, true, {}});
    EXPECT_EQ(database.openRecordset(QStringLiteral("SELECT SupplierCode FROM Header")).value(0).toString(), "SB@");
    database.close();
    quitProgram();
}

TEST_F(ArticleBrowserStory, AnArticlesCalculationSheetPricesItOnScreenAndInTheDatabaseOnlyInEditMode)
{
    startProgram();
    newEstimate(QStringLiteral("Maison Dupont.DVZ"));
    const QString path = priceList();
    {
        // The simple tap is priced by its sheet: 40 + 2, 10 %, half an hour.
        sheet::Workbook book;
        writeReturnCells(book, true, false);
        book.setFormula(1, 2, 1, QStringLiteral("=40+2"));
        book.setNumber(1, 2, 2, 0.1);
        book.setNumber(1, 2, 3, 0.5);
        const std::optional<QByteArray> sheet = zippedArticleAttachment(QStringLiteral("XLMINFILE.VTS"), book.toBytes());
        ASSERT_TRUE(sheet);
        db::Workspace workspace;
        db::Database database = workspace.openDatabase(path);
        database.execute(QStringLiteral("UPDATE Articles SET SpreadSheet = ?, RealDotHeight = 0 WHERE Description = ?"),
                         {*sheet, QStringLiteral("Robinet simple")});
        database.execute(QStringLiteral("UPDATE Articles SET DataTextString = ? WHERE Description = ?"),
                         {QByteArray("a stored text, zipped or not"), QStringLiteral("Robinet mitigeur")});
    }
    const auto on = [](ListArtMatrix &browser, const char *reference) {
        browser.searchBox().setFocus();
        QTest::keyClick(&browser.searchBox(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(&browser.searchBox(), QString::fromLatin1(reference));
        browser.RefreshArticleAttachments(); // the moment after the article became current
    };
    const auto tool = [](ListArtMatrix &browser, const char *id) { return browser.commandBar().tool(QString::fromLatin1(id)); };

    ListArtMatrix &browser = openPriceList();
    on(browser, "Robinet s");
    ASSERT_EQ(browser.shown(browser.currentRow(), 2), "Robinet simple");
    EXPECT_TRUE(browser.sheetIndicatorShown());
    EXPECT_FALSE(browser.textIndicatorShown());
    EXPECT_EQ(browser.panelText(0), DotToDecimalSeparator("42.00") + " EUR");
    EXPECT_EQ(browser.panelText(1), DotToDecimalSeparator("10.000") + " %");
    EXPECT_EQ(browser.panelText(2), DotToDecimalSeparator("37.80") + " EUR");
    EXPECT_DOUBLE_EQ(storedPrice(path, "Robinet simple"), 31.5); // consultation writes nothing
    on(browser, "Robinet m");
    EXPECT_TRUE(browser.textIndicatorShown());
    EXPECT_FALSE(browser.sheetIndicatorShown());
    EXPECT_EQ(browser.panelText(0), DotToDecimalSeparator("79.90") + " EUR");

    // In edit mode the article takes what its sheet computes.
    clickTool(browser, "ID_EditMode");
    browser.RefreshArticleAttachments();
    EXPECT_TRUE(tool(browser, "ID_KillText")->isEnabled());
    EXPECT_FALSE(tool(browser, "ID_KillCalcul")->isEnabled());
    int simple = browserRowShowing(browser, "Robinet simple");
    ASSERT_GT(simple, 0);
    clickRow(browser, simple);
    browser.RefreshArticleAttachments();
    EXPECT_FALSE(tool(browser, "ID_KillText")->isEnabled());
    EXPECT_TRUE(tool(browser, "ID_KillCalcul")->isEnabled());
    EXPECT_DOUBLE_EQ(storedPrice(path, "Robinet simple"), 42);
    EXPECT_DOUBLE_EQ(storedField(path, "Robinet simple", "PriceOff").toDouble(), 10);
    EXPECT_DOUBLE_EQ(storedField(path, "Robinet simple", "WorkTime").toDouble(), 0.5);
    EXPECT_EQ(browser.shown(simple, 8), DotToDecimalSeparator("42.000"));
    clickTool(browser, "ID_Quitter");
    settle();

    // A colleague whose right protects the prices sees the sheet's price but writes nothing.
    setArticleField(path, QStringLiteral("Robinet simple"), QStringLiteral("HardPrice"), 31.5);
    QFile rights(withSlash(PathTable.value(1)) + QStringLiteral("KZRIGHTS.RGT"));
    ASSERT_TRUE(rights.open(QIODevice::WriteOnly));
    rights.write(CurrentUser.toUpper().leftJustified(50).toUtf8() + "RW   RWEP RW   RW   ");
    rights.close();
    ListArtMatrix &colleague = openPriceList();
    on(colleague, "Robinet s");
    clickTool(colleague, "ID_EditMode");
    simple = browserRowShowing(colleague, "Robinet simple");
    ASSERT_GT(simple, 0);
    clickRow(colleague, simple);
    colleague.RefreshArticleAttachments();
    EXPECT_EQ(colleague.panelText(0), DotToDecimalSeparator("42.00") + " EUR");
    EXPECT_DOUBLE_EQ(storedPrice(path, "Robinet simple"), 31.5);
    clickTool(colleague, "ID_Quitter");
    settle();
    quitProgram();
}

TEST_F(ArticleBrowserStory, AnEstimateWorkingWithItsOwnPriceListOpensItAtOnceFromTheMinute)
{
    startProgram();
    newEstimate(QStringLiteral("Maison Dupont.DVZ"));
    priceList();
    // The options: the plumber's price list is the estimate's own database.
    inNextModalWindow(
        [this](QWidget &options) {
            inNextModalWindow(
                [](QWidget &window) {
                    auto &chooser = dynamic_cast<GetDataF &>(window);
                    chooser.choose(1, QStringLiteral("Tarif Plomberie.kzb"));
                    chooser.accept();
                },
                "kz::GetDataF");
            options.findChild<QPushButton *>(QStringLiteral("BaseChoose"))->click();
            EXPECT_EQ(options.findChild<QLineEdit *>(QStringLiteral("BaseNameText"))->text(), "Tarif Plomberie.kzb");
            EXPECT_TRUE(options.findChild<QLineEdit *>(QStringLiteral("BasePathText"))->text().startsWith("01 - "));
            auto *own = options.findChild<QCheckBox *>(QStringLiteral("MonoBaseSSCheck"));
            if (!own->isChecked())
                own->click();
            options.findChild<QPushButton *>(QStringLiteral("Command1"))->click();
        },
        "kz::OptionForm");
    click("ID_OPTData");
    settle();
    EXPECT_EQ(estimate().document().options.number(QStringLiteral("Path_One_Database")), 1);
    EXPECT_EQ(estimate().document().options.text(QStringLiteral("Name_One_Database")), "Tarif Plomberie.kzb");

    // From the minute the database access opens it without the chooser.
    click("ID_Minutes");
    ASSERT_EQ(window().TheWhereAmI(), View::M);
    bool chooserShown = false;
    inNextModalWindow(
        [&chooserShown](QWidget &window) {
            chooserShown = true;
            static_cast<QDialog &>(window).reject();
        },
        "kz::GetDataF");
    click("ID_AccessData");
    settle();
    EXPECT_FALSE(chooserShown);
    ListArtMatrix *browser = nullptr;
    for (QWidget *window : QApplication::topLevelWidgets())
        if (auto *found = qobject_cast<ListArtMatrix *>(window); found && found->isVisible())
            browser = found;
    ASSERT_TRUE(browser);
    EXPECT_EQ(FileNameOfPath(browser->core().path()), "Tarif Plomberie.kzb");
    // Opened beside the minute, it offers to insert; beside the bill, not.
    const auto tool = [browser](const char *id) { return browser->commandBar().tool(QString::fromLatin1(id)); };
    EXPECT_TRUE(tool("ID_InsertSelection")->isVisible());
    EXPECT_TRUE(tool("ID_InsertOneOnly")->isEnabled());
    EXPECT_FALSE(tool("ID_CancelSelection")->isEnabled());
    click("ID_Bordereau");
    ASSERT_NE(window().TheWhereAmI(), View::M);
    // The insertion tools follow the estimate's view a moment later.
    waitUntil([&] { return !tool("ID_InsertSelection")->isVisible() && !tool("ID_InsertOneOnly")->isVisible(); });
    EXPECT_FALSE(tool("ID_InsertSelection")->isVisible());
    EXPECT_FALSE(tool("ID_InsertOneOnly")->isVisible());
    clickTool(*browser, "ID_Quitter");
    settle();

    // The file gone, the user is told and chooses another way.
    QFile::rename(withSlash(PathTable.value(1)) + "Tarif Plomberie.kzb", withSlash(PathTable.value(1)) + "Ancien.kzb");
    click("ID_Minutes");
    m_prompts->clear();
    click("ID_AccessData");
    settle();
    EXPECT_TRUE(chooserShown);
    ASSERT_EQ(m_prompts->messageTexts().size(), 1);
    EXPECT_TRUE(m_prompts->messageTexts()[0].startsWith(msg(3801)));
    quitProgram();
}

TEST_F(ArticleBrowserStory, TheThumbShowsTheArticleUnderItAndTheCompactModeShowsTheQuantityPicked)
{
    startProgram();
    newEstimate(QStringLiteral("Maison Dupont.DVZ"));
    priceList();
    ListArtMatrix &browser = openPriceList();
    QScrollBar &bar = browser.scrollBar();
    snapshotOf(browser, "article_browser_opened");
    // The scroll bar spans the 125 articles of the price list.
    ASSERT_EQ(bar.maximum(), 125);

    // Dragging the thumb to the middle shows the article there; released, the page goes to it.
    bar.setSliderDown(true);
    bar.setSliderPosition(bar.maximum() / 2);
    const QString middle = browser.thumbPanelText();
    EXPECT_TRUE(middle.startsWith(QStringLiteral("Article 0"))) << middle.toStdString();
    bar.setSliderDown(false);
    settle();
    EXPECT_TRUE(browser.thumbPanelText().isEmpty());
    EXPECT_EQ(browser.shown(browser.currentRow(), 2), middle);
    EXPECT_GT(browser.currentRow(), 1);
    // A click on the reference heading sorts by reference on the same article.
    QHeaderView *headings = browser.grid().horizontalHeader();
    QTest::mouseClick(headings->viewport(), Qt::LeftButton, {},
                      QPoint(headings->sectionViewportPosition(2) + 5, headings->height() / 2));
    settle();
    EXPECT_EQ(browser.grid().horizontalHeaderItem(2)->text(), msg(5725));
    EXPECT_EQ(browser.shown(browser.currentRow(), 2), middle);

    // Compact mode: only the sort column; the badge shows the quantity of a picked article.
    clickTool(browser, "ID_Reduced");
    EXPECT_TRUE(browser.grid().isColumnHidden(0));
    EXPECT_TRUE(browser.grid().isColumnHidden(1));
    EXPECT_FALSE(browser.grid().isColumnHidden(2)); // the sort column, the reference
    EXPECT_TRUE(browser.quantityBadgeText().isEmpty());
    browser.searchBox().setFocus();
    QTest::keyClick(&browser.searchBox(), Qt::Key_3, Qt::ControlModifier);
    EXPECT_EQ(browser.quantityBadgeText(), "3");
    QTest::keyClick(&browser.grid(), Qt::Key_Down);
    EXPECT_TRUE(browser.quantityBadgeText().isEmpty());
    QTest::keyClick(&browser.grid(), Qt::Key_Up);
    EXPECT_EQ(browser.quantityBadgeText(), "3");
    clickTool(browser, "ID_Large");
    EXPECT_TRUE(browser.quantityBadgeText().isEmpty());
    clickTool(browser, "ID_Quitter");
    settle();
    quitProgram();
}

TEST_F(ArticleBrowserStory, ASortChosenIsOnDiskOnceTheUserPausesAndTheBrowserReopensSortedSo)
{
    startProgram();
    newEstimate(QStringLiteral("Maison Dupont.DVZ"));
    const QString path = priceList();
    const QString stateFile = browserStateFileName(path, 1);
    ListArtMatrix &browser = openPriceList();

    // Right, Right, Left: sorted by reference; with the window still open the
    // file says so once the user stops a moment.
    browser.grid().setFocus();
    QTest::keyClick(&browser.grid(), Qt::Key_Right);
    QTest::keyClick(&browser.grid(), Qt::Key_Right);
    QTest::keyClick(&browser.grid(), Qt::Key_Left);
    EXPECT_EQ(browser.grid().horizontalHeaderItem(2)->text(), msg(5725));
    EXPECT_EQ(browser.shown(browser.currentRow(), 2), "Article 001"); // still on the same article
    EXPECT_TRUE(waitUntil([&] { return readBrowserState(stateFile, 15360, 11520).activeIndex == 1; }));
    EXPECT_EQ(browser.grid().horizontalHeaderItem(2)->text(), msg(5725));

    // Back to the description and closed at once: written at the close.
    QTest::keyClick(&browser.grid(), Qt::Key_Left);
    clickTool(browser, "ID_Quitter");
    settle();
    EXPECT_EQ(readBrowserState(stateFile, 15360, 11520).activeIndex, 0);
    ListArtMatrix &again = openPriceList();
    EXPECT_EQ(again.shown(1, 2), "Article 001");
    EXPECT_NE(again.grid().horizontalHeaderItem(2)->text(), msg(5725));
    clickTool(again, "ID_Quitter");
    settle();
    quitProgram();
}

// After each sort change the sorted column is tinted, a picked article's row
// grey across, every other cell white.
TEST_F(ArticleBrowserStory, EachSortChangeTintsItsColumnAndKeepsThePickedRowGrey)
{
    startProgram();
    newEstimate(QStringLiteral("Maison Dupont.DVZ"));
    priceList();
    ListArtMatrix &browser = openPriceList();
    browser.searchBox().setFocus();
    browser.searchBox().clear();
    QTest::keyClicks(&browser.searchBox(), QStringLiteral("Robinet m"));
    QTest::keyClick(&browser.searchBox(), Qt::Key_2, Qt::ControlModifier);
    ASSERT_EQ(browser.core().selection().count(), 1);
    const QColor sortTint(255, 224, 192), pickedGrey(187, 187, 187);
    const auto checkColours = [&](int sortedColumn) {
        const int picked = browserRowShowing(browser, "Robinet mitigeur");
        ASSERT_GT(picked, 0);
        for (int row = 1; row <= browser.core().rowCount(); ++row)
            for (int column = 1; column <= browser.grid().columnCount(); ++column) {
                const QTableWidgetItem *item = browser.grid().item(row - 1, column - 1);
                ASSERT_TRUE(item) << row << " " << column;
                const QColor expected = row == picked ? pickedGrey : column == sortedColumn ? sortTint : QColor(Qt::white);
                EXPECT_EQ(item->background().color(), expected) << sortedColumn << ": " << row << " " << column;
            }
    };
    checkColours(2);
    browser.grid().setFocus();
    for (int sortedColumn : {3, 4, 3, 2}) {
        const bool left = sortedColumn < browser.core().activeIndex() + 2;
        QTest::keyClick(&browser.grid(), left ? Qt::Key_Left : Qt::Key_Right);
        ASSERT_EQ(browser.core().activeIndex() + 2, sortedColumn);
        checkColours(sortedColumn);
        if (sortedColumn == 4)
            snapshotOf(browser, "article_browser_sorted_by_family");
    }
    clickTool(browser, "ID_Quitter");
    settle();
    quitProgram();
}

// Every heading of the browser reads whole at the default sizes, the
// user field's included, whichever column the user sorts on and after the
// browser is closed and reopened with the widths it saved.
TEST_F(ArticleBrowserStory, EveryColumnHeadingReadsWholeSortedOrNotAndOnReopening)
{
    startProgram();
    newEstimate(QStringLiteral("Maison Dupont.DVZ"));
    priceList();
    const auto cutHeadings = [](ListArtMatrix &browser) {
        QStringList cut;
        const QTableWidget &grid = browser.grid();
        const QHeaderView &header = *grid.horizontalHeader();
        for (int column = 0; column < grid.columnCount(); ++column) {
            const QTableWidgetItem *item = grid.horizontalHeaderItem(column);
            if (grid.isColumnHidden(column) || !item || item->text().isEmpty())
                continue;
            if (header.sectionSize(column) <= header.fontMetrics().horizontalAdvance(item->text()))
                cut << item->text();
        }
        return cut;
    };
    ListArtMatrix &browser = openPriceList();
    const auto shownHeadings = [](ListArtMatrix &browser) {
        QStringList shown;
        for (int column = 0; column < browser.grid().columnCount(); ++column)
            if (!browser.grid().isColumnHidden(column) && browser.grid().horizontalHeaderItem(column))
                shown << browser.grid().horizontalHeaderItem(column)->text();
        return shown;
    };
    ASSERT_TRUE(waitUntil([&] { return shownHeadings(browser).contains(msg(1456)); }));
    EXPECT_EQ(cutHeadings(browser), QStringList());

    // Right, Right, Right, Right: sorted on the user field, whose heading grows.
    browser.grid().setFocus();
    for (int i = 0; i < 4; ++i) {
        QTest::keyClick(&browser.grid(), Qt::Key_Right);
        settle();
        EXPECT_EQ(cutHeadings(browser), QStringList()) << "after " << i + 1 << " Right";
    }
    clickTool(browser, "ID_Quitter");
    settle();

    ListArtMatrix &again = openPriceList();
    EXPECT_EQ(cutHeadings(again), QStringList());
    clickTool(again, "ID_Quitter");
    settle();
    quitProgram();
}

TEST_F(ArticleBrowserStory, APriceLibraryShowsItsOwnPriceInThePanel)
{
    startProgram();
    newEstimate(QStringLiteral("Maison Dupont.DVZ"));
    const QString path = makeArticleDatabase(databaseFolder(), QStringLiteral("Bibliotheque.kzb"),
                                             {{"Enduit de facade", "EF-01", "MA", "", "Lib", 18}}, {true});
    setArticleField(path, QStringLiteral("Enduit de facade"), QStringLiteral("BatiPrixPrice"), 21.5);
    ListArtMatrix &browser = openArticleDatabase(1, QStringLiteral("Bibliotheque.kzb"));
    ASSERT_TRUE(browser.core().isPriceLibrary());
    const QLabel *price = browser.findChild<QLabel *>(QStringLiteral("ShowInfo3"));
    ASSERT_TRUE(price);
    EXPECT_EQ(price->text(), DotToDecimalSeparator("21.50") + " EUR");
    EXPECT_EQ(browser.panelText(0), DotToDecimalSeparator("18.00") + " EUR");
    clickTool(browser, "ID_Quitter");
    settle();
    quitProgram();
}

// A price list made by another program ends its table before the price
// fields: its articles are listed all the same, with their price columns
// empty, and a price typed there is refused with a message, the file left
// as it was.
TEST_F(ArticleBrowserStory, APriceListLackingThePriceFieldsListsItsArticlesAndRefusesAPrice)
{
    startProgram();
    newEstimate(QStringLiteral("Maison Dupont.DVZ"));
    const QString path = makeArticleDatabase(databaseFolder(), QStringLiteral("Liste courte.kzb"),
                                             {{"Vanne d'arret", "VA-15", "PL", "", "Sanitec", 12},
                                              {"Siphon", "SI-40", "PL", "", "Sanitec", 6}});
    {
        db::Workspace workspace;
        db::Database database = workspace.openDatabase(path);
        const db::TableDef table = database.tableDef(QStringLiteral("Articles"));
        for (qsizetype field = table.fields.size() - 1; field >= 6; --field)
            database.deleteField(QStringLiteral("Articles"), table.fields[field].name);
    }
    const QList<QStringList> stored = databaseRows(path, QStringLiteral("SELECT * FROM Articles ORDER BY Description"));
    ListArtMatrix &browser = openArticleDatabase(1, QStringLiteral("Liste courte.kzb"));
    ASSERT_EQ(browser.grid().rowCount(), 2);
    EXPECT_EQ(browser.shown(1, 2), "Siphon");
    EXPECT_EQ(browser.shown(2, 2), "Vanne d'arret");
    EXPECT_EQ(browser.shown(2, 3), "VA-15");
    EXPECT_EQ(browser.shown(2, 6), "Sanitec");
    for (int column = 8; column <= 13; ++column)
        EXPECT_TRUE(browser.shown(2, column).isEmpty()) << column;
    for (int label = 0; label <= 2; ++label)
        EXPECT_TRUE(browser.panelText(label).isEmpty()) << browser.panelText(label).toStdString();
    snapshotOf(browser, "article_browser_short_table");
    m_prompts->clear();
    clickTool(browser, "ID_EditMode");
    typeInCell(browser, 2, 8, QStringLiteral("15"));
    ASSERT_TRUE(waitUntil([&] { return !m_prompts->messageTexts().isEmpty(); }));
    EXPECT_TRUE(browser.shown(2, 8).isEmpty());
    clickTool(browser, "ID_Quitter");
    settle();
    EXPECT_EQ(databaseRows(path, QStringLiteral("SELECT * FROM Articles ORDER BY Description")), stored);
    quitProgram();
}

// A price list without any article sorts like any other: the heading of
// the new sort shows at once over the one empty row, and the sort is there
// again when the list is reopened; the first article added then shows on
// it, its mark in the reference the list is sorted on.
TEST_F(ArticleBrowserStory, AnEmptyPriceListSortsAndReopensSorted)
{
    startProgram();
    newEstimate(QStringLiteral("Maison Dupont.DVZ"));
    const QString path = makeArticleDatabase(databaseFolder(), QStringLiteral("Base vide.kzb"), {});
    ListArtMatrix &browser = openArticleDatabase(1, QStringLiteral("Base vide.kzb"));
    ASSERT_EQ(browser.grid().rowCount(), 1);
    m_prompts->clear();
    browser.grid().setFocus();
    QTest::keyClick(&browser.grid(), Qt::Key_Right);
    EXPECT_EQ(browser.grid().horizontalHeaderItem(2)->text(), msg(5725));
    EXPECT_EQ(browser.grid().rowCount(), 1);
    for (int column = 1; column <= 6; ++column)
        EXPECT_TRUE(browser.shown(1, column).isEmpty()) << column;
    EXPECT_EQ(m_prompts->messageTexts(), QStringList());
    clickTool(browser, "ID_Quitter");
    settle();

    ListArtMatrix &again = openArticleDatabase(1, QStringLiteral("Base vide.kzb"));
    EXPECT_EQ(again.grid().horizontalHeaderItem(2)->text(), msg(5725));
    ASSERT_EQ(again.grid().rowCount(), 1);
    clickTool(again, "ID_EditMode");
    clickTool(again, "ID_AddArticle");
    ASSERT_TRUE(waitUntil([&] { return again.shown(again.currentRow(), 3) == msg(5071); }));
    EXPECT_EQ(again.grid().rowCount(), 1);
    EXPECT_EQ(databaseRows(path, QStringLiteral("SELECT COUNT(*) FROM Articles")), QList<QStringList>{{"1"}});
    clickTool(again, "ID_Quitter");
    settle();
    quitProgram();
}

// A new price list holds no article yet. What the user types on its empty
// row in edit mode is not shown as if kept: one message tells him to add the
// article first, then what he types on the new article's row is stored.
TEST_F(ArticleBrowserStory, AnEmptyPriceListSaysHowToAddItsFirstArticle)
{
    startProgram();
    newEstimate(QStringLiteral("Maison Dupont.DVZ"));
    const QString path = makeArticleDatabase(databaseFolder(), QStringLiteral("Nouvelle base.kzb"), {});
    ListArtMatrix &browser = openArticleDatabase(1, QStringLiteral("Nouvelle base.kzb"));
    clickTool(browser, "ID_EditMode");
    m_prompts->clear();
    clickRow(browser, 1, 2);
    QTest::keyClicks(&browser.grid(), QStringLiteral("Parpaing"));
    if (auto *editor = browser.grid().viewport()->findChild<QLineEdit *>(); editor && editor->isVisible())
        QTest::keyClick(editor, Qt::Key_Return);
    settle();
    ASSERT_FALSE(m_prompts->messageTexts().isEmpty()) << "the typing is told";
    EXPECT_EQ(m_prompts->messageTexts().first(), msg(2693));
    EXPECT_EQ(m_prompts->messageTexts().filter(msg(3288)), QStringList()) << "no write-back of a row without article";
    EXPECT_TRUE(browser.shown(1, 2).isEmpty()) << "nothing shown as if kept";
    EXPECT_EQ(databaseRows(path, QStringLiteral("SELECT COUNT(*) FROM Articles")), QList<QStringList>{{"0"}});

    // The article added, then typed on its row.
    m_prompts->clear();
    clickTool(browser, "ID_AddArticle");
    ASSERT_EQ(browser.shown(browser.currentRow(), 2), msg(5071));
    typeInCell(browser, browser.currentRow(), 2, QStringLiteral("Parpaing creux 20x20x50"));
    settle();
    EXPECT_EQ(m_prompts->messageTexts(), QStringList());
    EXPECT_EQ(browser.shown(browser.currentRow(), 2), QStringLiteral("Parpaing creux 20x20x50"));
    EXPECT_EQ(databaseRows(path, QStringLiteral("SELECT Description FROM Articles")),
              QList<QStringList>{{"Parpaing creux 20x20x50"}});
    clickTool(browser, "ID_Quitter");
    settle();
    quitProgram();
}

// A colleague works on the same price list from his own computer while the
// contractor's browser shows it: he raises the mixer's price and changes the
// simple tap's labour time. The contractor changes the simple tap's
// description: the colleague's time stays. He then types a price on the
// mixer as his row still shows it: he is told that the colleague changed it,
// and the row shows the colleague's price; typed again, his price is stored.
// Closed and reopened, the browser shows every change of both.
TEST_F(ArticleBrowserStory, AColleaguesChangesToTheSameListAreKeptOrTheUserIsToldOfThem)
{
    startProgram();
    newEstimate(QStringLiteral("Maison Dupont.DVZ"));
    const QString path = priceList();
    ListArtMatrix &browser = openPriceList();
    onMixer(browser);
    clickTool(browser, "ID_EditMode");
    const int mixer = browserRowShowing(browser, "Robinet mitigeur");
    const int tap = browserRowShowing(browser, "Robinet simple");
    ASSERT_GT(mixer, 0);
    ASSERT_GT(tap, 0);
    EXPECT_EQ(browser.shown(mixer, 8), DotToDecimalSeparator("79.900"));

    // The colleague's two changes, through his own connection.
    setArticleField(path, "Robinet mitigeur", "HardPrice", 82.0);
    setArticleField(path, "Robinet simple", "WorkTime", 0.75);

    m_prompts->clear();
    typeInCell(browser, tap, 2, QStringLiteral("Robinet simple chrome"));
    ASSERT_TRUE(waitUntil([&] { return !storedField(path, "Robinet simple chrome", "WorkTime").isNull(); }));
    EXPECT_TRUE(m_prompts->messageTexts().isEmpty()) << m_prompts->messageTexts().join('|').toStdString();
    EXPECT_EQ(storedField(path, "Robinet simple chrome", "WorkTime").toDouble(), 0.75);
    EXPECT_EQ(browser.shown(tap, 12), DotToDecimalSeparator("0.7500"));

    typeInCell(browser, mixer, 8, QStringLiteral("84,50"));
    ASSERT_TRUE(waitUntil([&] { return !m_prompts->messageTexts().isEmpty(); }));
    EXPECT_EQ(m_prompts->messageTexts(), QStringList{msg(3197)});
    EXPECT_EQ(browser.shown(mixer, 8), DotToDecimalSeparator("82.000"));
    EXPECT_DOUBLE_EQ(storedPrice(path, "Robinet mitigeur"), 82);

    m_prompts->clear();
    typeInCell(browser, mixer, 8, QStringLiteral("84,50"));
    ASSERT_TRUE(waitUntil([&] { return storedPrice(path, "Robinet mitigeur") != 82; }));
    EXPECT_TRUE(m_prompts->messageTexts().isEmpty()) << m_prompts->messageTexts().join('|').toStdString();
    EXPECT_DOUBLE_EQ(storedPrice(path, "Robinet mitigeur"), 84.5);
    clickTool(browser, "ID_Quitter");
    settle();

    ListArtMatrix &again = openPriceList();
    onMixer(again);
    clickTool(again, "ID_EditMode");
    const int mixerAgain = browserRowShowing(again, "Robinet mitigeur");
    const int tapAgain = browserRowShowing(again, "Robinet simple chrome");
    ASSERT_GT(mixerAgain, 0);
    ASSERT_GT(tapAgain, 0);
    EXPECT_EQ(again.shown(mixerAgain, 8), DotToDecimalSeparator("84.500"));
    EXPECT_EQ(again.shown(tapAgain, 12), DotToDecimalSeparator("0.7500"));
    EXPECT_EQ(again.shown(tapAgain, 8), DotToDecimalSeparator("31.500"));
    clickTool(again, "ID_Quitter");
    settle();
    quitProgram();
}

// The contractor types French words into his price list: the family
// "Plâtrerie", a unit "m²", a description with "œ" and "€". Closed and
// reopened, the browser shows them as typed, and the file holds them.
TEST_F(ArticleBrowserStory, AccentedTextsTypedIntoThePriceListComeBackAsTyped)
{
    startProgram();
    newEstimate(QStringLiteral("Maison Dupont.DVZ"));
    const QString path = priceList();
    ListArtMatrix &browser = openPriceList();
    onMixer(browser);
    clickTool(browser, "ID_EditMode");
    const int mixer = browserRowShowing(browser, "Robinet mitigeur");
    ASSERT_GT(mixer, 0);
    const QString description = QString::fromUtf8("Robinet mitigeur chromé – cœur céramique, 5 €");
    typeOnCell(browser, mixer, 4, QString::fromUtf8("Plâtrerie"));
    ASSERT_TRUE(waitUntil([&] { return storedField(path, "Robinet mitigeur", "Familly").toString() != "PL"; }));
    typeOnCell(browser, mixer, 7, QString::fromUtf8("m²"));
    ASSERT_TRUE(waitUntil([&] { return storedField(path, "Robinet mitigeur", "Unit").toString() != "u"; }));
    typeOnCell(browser, mixer, 2, description);
    ASSERT_TRUE(waitUntil([&] { return !storedField(path, description, "Familly").isNull(); }));
    EXPECT_EQ(storedField(path, description, "Familly").toString(), QString::fromUtf8("Plâtrerie"));
    EXPECT_EQ(storedField(path, description, "Unit").toString(), QString::fromUtf8("m²"));
    EXPECT_TRUE(m_prompts->messageTexts().isEmpty()) << m_prompts->messageTexts().join('|').toStdString();
    clickTool(browser, "ID_Quitter");
    settle();

    ListArtMatrix &again = openPriceList();
    onMixer(again);
    const int shown = browserRowShowing(again, description);
    ASSERT_GT(shown, 0);
    EXPECT_EQ(again.shown(shown, 4), QString::fromUtf8("Plâtrerie"));
    EXPECT_EQ(again.shown(shown, 7), QString::fromUtf8("m²"));
    clickTool(again, "ID_Quitter");
    settle();
    quitProgram();
}

} // namespace
} // namespace kz
