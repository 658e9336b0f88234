// A contractor orders groups from a workbook: he sends his group library to
// his spreadsheet program, writes the quantities of the groups he needs next
// to them, and brings the workbook back with the group browser's import: he
// names the columns (name, reference, quantity), picks the rows, and the
// groups come back marked with their quantities, a row naming a group the
// library lacks being said. F7 puts them into the minute; saved, closed and
// reopened, the lines are there.

#include "story.h"

#include "common/folders.h"
#include "common/message_table.h"
#include "common/number_text.h"
#include "common/pricedb/group_choice_file.h"
#include "estimating/estimate/window_registry.h"
#include "estimating/estimatewindow/poste.h"
#include "common/pricedb/windows/list_group_matrix.h"
#include "platform/sheet/workbook.h"
#include "platform/sheetview/sheet_view.h"
#include "tests/support/article_databases.h"
#include "tests/support/group_databases.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

namespace kz {
namespace {

class GroupListImportStory : public Story
{
protected:
    void libraries()
    {
        PathTable[1] = dataFile(QStringLiteral("Bases/"));
        QDir().mkpath(PathTable.value(1));
        makeArticleDatabase(PathTable.value(1), QStringLiteral("Tarif.KZB"),
                            {{"Rail 48", "R48", "PL", "", "Placo", 3.1, "ml"},
                             {"Montant 48", "M48", "PL", "", "Placo", 4.2, "ml"},
                             {"Bloc-porte 83", "BP83", "ME", "", "Menuiz", 120, "u"}});
        makeGroupDatabase(PathTable.value(1), QStringLiteral("Cloisons.GRP"),
                          {{QStringLiteral("Cloison 72/48"), QStringLiteral("CL72"), QStringLiteral("m²"), 38.5,
                            {{QStringLiteral("Rail 48"), QStringLiteral("R48"), 1.05, QStringLiteral("Tarif.KZB")},
                             {QStringLiteral("Montant 48"), QStringLiteral("M48"), 2.1, QStringLiteral("Tarif.KZB")}}},
                           {QStringLiteral("Bandes"), QStringLiteral("ZB"), QStringLiteral("ml"), 0, {}},
                           {QStringLiteral("Porte 83"), QStringLiteral("PO83"), QStringLiteral("u"), 0,
                            {{QStringLiteral("Bloc-porte 83"), QStringLiteral("BP83"), 1, QStringLiteral("Tarif.KZB")}}}});
    }
    QString partitionsEstimate()
    {
        const QString path = estimateFile(QStringLiteral("Maison Dupont.DEV"),
                                          {{"0100000000000000", 0, ""}, {"0101000000000000", 1, "Cloisons"}}, "u", true);
        addMinuteLines(path, {{"0101000000000000", 0, "", "", 0, 0},
                              {"0101000000000000", 1, "Dépose cloison existante", "DEP", 1, 150}});
        return path;
    }
    // The group browser's export of every group to the spreadsheet program.
    void exportAllGroups(ListGroupMatrix &browser)
    {
        inNextModalWindow(
            [](QWidget &dialog) {
                auto *every = dialog.findChild<QRadioButton *>(QStringLiteral("Option1_1"));
                auto *start = dialog.findChild<QPushButton *>(QStringLiteral("Command2"));
                if (!every || !start) {
                    ADD_FAILURE() << "no export choice";
                    dialog.close();
                    return;
                }
                every->click();
                start->click();
            },
            "kz::SheetExportDialog");
        clickTool(browser, "ID_WholeExport");
        settle();
    }
    static int rowNamed(const sheet::Workbook &book, const QString &name)
    {
        for (int row = 1; row <= book.maxRow(1); ++row)
            if (book.text(1, row, 1) == name)
                return row;
        return 0;
    }
    static void clickIn(sheet::SheetView &view, int row, int column, Qt::KeyboardModifiers modifiers = {})
    {
        view.setFocus();
        const sheet::RangeRect rect = view.rangeToTwips({row, column, row, column});
        QTest::mouseClick(view.viewport(), Qt::LeftButton, modifiers,
                          QPoint((rect.left + rect.width / 2) / 15, (rect.top + rect.height / 2) / 15));
        QCoreApplication::processEvents();
    }
    // Picks `heading` in the pick list for the active column of the import grid.
    static void pickHeading(QWidget &importWindow, const QString &heading)
    {
        bool picked = false;
        auto poll = std::make_shared<std::function<void()>>();
        *poll = [&picked, heading, poll] {
            QWidget *list = QApplication::activeModalWidget();
            if (!list || list->objectName() != QLatin1String("GroupsList")) {
                QTimer::singleShot(10, *poll);
                return;
            }
            *poll = {};
            auto *fields = list->findChild<QListWidget *>(QStringLiteral("fields"));
            const QList<QListWidgetItem *> found = fields->findItems(heading, Qt::MatchExactly);
            if (found.size() == 1) {
                fields->setCurrentItem(found.front());
                picked = true;
            }
            QTest::mouseClick(list->findChild<QPushButton *>(QStringLiteral("okButton")), Qt::LeftButton);
        };
        QTimer::singleShot(0, *poll);
        QTest::mouseClick(importWindow.findChild<QPushButton *>(QStringLiteral("Command3")), Qt::LeftButton);
        EXPECT_TRUE(picked) << heading.toStdString();
    }
    QString markOf(ListGroupMatrix &browser, const QString &name)
    {
        for (int row = 0; row < browser.groupList().rowCount(); ++row)
            if (browser.listText(row + 1, 2) == name)
                return browser.listText(row + 1, 1);
        return QStringLiteral("(absent)");
    }
};

TEST_F(GroupListImportStory, GroupsWrittenInAWorkbookComeBackMarkedWithTheirQuantitiesAndGoIntoTheMinute)
{
    startProgram();
    // No spreadsheet program is started: the desktop is asked to open the workbook.
    ASSERT_NO_FATAL_FAILURE(noSpreadsheetProgram());
    libraries();
    ASSERT_NO_FATAL_FAILURE(openMinuteOf(partitionsEstimate(), QStringLiteral("Cloisons")));
    clickCell(minuteRowShowing(QStringLiteral("Dépose cloison existante")), 2);

    OpenedFiles desktop;
    ListGroupMatrix &browser = openGroupLibrary(1, QStringLiteral("Cloisons.GRP"));
    exportAllGroups(browser);
    ASSERT_EQ(desktop.opened.size(), 1);

    // In his spreadsheet program he writes the quantities in column J and
    // adds a group his library lacks; he saves the workbook as his order.
    sheet::Workbook order;
    ASSERT_EQ(order.read(desktop.opened.front()), sheet::SheetError::None);
    const int partition = rowNamed(order, QStringLiteral("Cloison 72/48"));
    const int door = rowNamed(order, QStringLiteral("Porte 83"));
    ASSERT_GT(partition, 0);
    ASSERT_GT(door, 0);
    order.setNumber(1, partition, 10, 12.5);
    order.setNumber(1, door, 10, 2);
    order.insertRows(1, door + 1, 1);
    order.setText(1, door + 1, 1, QStringLiteral("Doublage 13+40"));
    order.setText(1, door + 1, 2, QStringLiteral("DB40"));
    order.setNumber(1, door + 1, 10, 30);
    const QString orderFile = dataFile(QStringLiteral("Commande Dupont.xlsx"));
    ASSERT_EQ(order.write(orderFile, sheet::FileType::ExcelWorkbook), sheet::SheetError::None);

    // A group marked by hand: the import clears the marks after asking.
    QTest::keyClick(&browser.groupList(), Qt::Key_Space);
    ASSERT_EQ(browser.markCount(), 1);
    m_prompts->queueAnswer(MessageAnswer::Yes);

    bool imported = false;
    QStringList headingsSeen;
    inNextModalWindow([&](QWidget &importWindow) {
        const auto closeLeft = qScopeGuard([&importWindow] { importWindow.close(); });
        ASSERT_EQ(importWindow.objectName(), QStringLiteral("GetXLGroups"));
        EXPECT_EQ(importWindow.windowTitle(), msg(3224));
        auto *grid = importWindow.findChild<sheet::SheetView *>(QStringLiteral("importGrid"));
        ASSERT_TRUE(grid);
        const sheet::Workbook &book = *grid->workbook();
        for (int column = 1; column <= 4; ++column)
            headingsSeen << book.text(1, 1, column);
        EXPECT_EQ(book.text(1, partition + 1, 1), QStringLiteral("Cloison 72/48")) << "the rows under the headings";
        // Column A holds the names, B the references, C nothing to import, J the quantities.
        clickIn(*grid, 1, 1);
        pickHeading(importWindow, msg(691));
        clickIn(*grid, 1, 2);
        pickHeading(importWindow, msg(703));
        clickIn(*grid, 1, 3);
        QTest::keyClick(grid, Qt::Key_Delete);
        for (int step = 3; step < 10; ++step)
            QTest::keyClick(grid, Qt::Key_Right);
        ASSERT_EQ(grid->activeColumn(), 10);
        pickHeading(importWindow, msg(700));
        EXPECT_EQ(book.text(1, 1, 1), msg(691));
        EXPECT_EQ(book.text(1, 1, 2), msg(703));
        EXPECT_EQ(book.text(1, 1, 3), QString()) << "the quantity left the column that had it";
        EXPECT_EQ(book.text(1, 1, 10), msg(700));
        // The heading row is no group: refused, the window stays.
        QPushButton *mark = importWindow.findChild<QPushButton *>(QStringLiteral("Command1"));
        EXPECT_EQ(mark->text(), msg(281));
        grid->setFocus();
        const sheet::RangeRect headingRow = grid->rangeToTwips({1, 1, 1, 1});
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, QPoint(2, (headingRow.top + headingRow.height / 2) / 15));
        QTest::mouseClick(mark, Qt::LeftButton);
        EXPECT_EQ(m_prompts->messageTexts().value(m_prompts->messageTexts().size() - 1), msg(3895));
        ASSERT_TRUE(importWindow.isVisible());
        // The partition's row, and with Ctrl the door's and the lining's.
        clickIn(*grid, partition + 1, 2);
        clickIn(*grid, door + 1, 2, Qt::ControlModifier);
        clickIn(*grid, door + 2, 2, Qt::ControlModifier);
        snapshotOf(importWindow, "group_list_import_window");
        // The lining is not in the library: he goes on reading the list.
        m_prompts->queueAnswer(MessageAnswer::Yes);
        QTest::mouseClick(mark, Qt::LeftButton);
        imported = !importWindow.isVisible();
    });
    m_prompts->queueFile(orderFile);
    clickTool(browser, "ID_ImportXLFrame");
    settle();
    ASSERT_TRUE(imported) << m_prompts->messageTexts().join('|').toStdString();
    EXPECT_EQ(headingsSeen, (QStringList{msg(703), msg(691), msg(700), msg(614)}));
    EXPECT_TRUE(m_prompts->messageTexts().join('|').contains(msg(3687))) << "the marks were about to go";
    EXPECT_TRUE(m_prompts->messageTexts().join('|').contains(QStringLiteral("Doublage 13+40 / DB40")));
    EXPECT_EQ(m_prompts->messageTexts().value(m_prompts->messageTexts().size() - 1), msg(4375));

    // The two groups are marked with their quantities, and no other.
    EXPECT_EQ(markOf(browser, QStringLiteral("Cloison 72/48")), DotToDecimalSeparator(QStringLiteral("12.5")));
    EXPECT_EQ(markOf(browser, QStringLiteral("Porte 83")), QStringLiteral("2"));
    EXPECT_EQ(browser.markCount(), 2);
    EXPECT_EQ(browser.listText(browser.groupList().currentRow() + 1, 2), QStringLiteral("Porte 83"))
        << "the last group found is the current one";
    EXPECT_EQ(browser.searchBox().text(), QStringLiteral("Porte 83"));
    snapshotOf(browser, "group_list_import_marks");

    // The choice file and the headings kept for the next workbook.
    QFile choice(groupChoiceFileName());
    ASSERT_TRUE(choice.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(choice.readAll()).count(QStringLiteral("---END GROUP---")), 3);
    QFile remembered(dataFile(QStringLiteral("XLGroupsOrder.TMP")));
    ASSERT_TRUE(remembered.open(QIODevice::ReadOnly));
    const QStringList headings = QString::fromUtf8(remembered.readAll()).split(QLatin1Char('\n'));
    EXPECT_EQ(headings.mid(0, 3), (QStringList{msg(691), msg(703), QString()}));
    EXPECT_EQ(headings.value(9), msg(700));

    // F7: both groups into the minute, in the order the list named them.
    clickTool(browser, "ID_InsertGroup");
    settle();
    EXPECT_EQ(browser.markCount(), 0);
    browser.close();
    settle();
    click("ID_Save");
    click("ID_Fermerdevis");
    ASSERT_EQ(openWindows(), 0);
    EXPECT_EQ(archiveRows(dataFile(QStringLiteral("Maison Dupont.DVZ")),
                          QStringLiteral("SELECT Description, Quantity, DatabaseSource FROM Minute "
                                         "WHERE LineNumber > 0 ORDER BY LineNumber")),
              (QList<QStringList>{{"Cloison 72/48", "12.5", "01 - Cloisons.GRP"},
                                  {"Rail 48", "13.125", "01 - Tarif.KZB"},
                                  {"Montant 48", "26.25", "01 - Tarif.KZB"},
                                  {"Porte 83", "2", "01 - Cloisons.GRP"},
                                  {"Bloc-porte 83", "2", "01 - Tarif.KZB"},
                                  {"Dépose cloison existante", "1", ""}}));
}

TEST_F(GroupListImportStory, AListNamingNoGroupOfTheLibraryMarksNothing)
{
    startProgram();
    libraries();
    ListGroupMatrix &browser = openGroupLibrary(1, QStringLiteral("Cloisons.GRP"));
    sheet::Workbook list;
    list.setText(1, 1, 1, QStringLiteral("PLA1"));
    list.setText(1, 1, 2, QStringLiteral("Plafond suspendu"));
    list.setNumber(1, 1, 3, 40);
    // First a file that only bears a workbook's name.
    const QString file = dataFile(QStringLiteral("Plafonds.xlsx"));
    {
        QFile damaged(file);
        ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
        damaged.write(QByteArray("PK\x03\x04", 4) + QByteArray(200, '\x7f'));
    }

    // Waits for a window that does not come: once the file is refused it
    // leaves the next window shown (if still waiting then) to the next step.
    const auto noWorkbook = std::make_shared<bool>(true);
    const auto noWorkbookShown = std::make_shared<bool>(false);
    inNextModalWindow([noWorkbook, noWorkbookShown](QWidget &importWindow) {
        if (!*noWorkbook)
            return;
        const auto closeLeft = qScopeGuard([&importWindow] { importWindow.close(); });
        *noWorkbookShown = true;
    });
    m_prompts->queueFile(file);
    clickTool(browser, "ID_ImportXLFrame");
    settle();
    EXPECT_FALSE(*noWorkbookShown) << "a file that is no workbook opens no window";
    EXPECT_TRUE(m_prompts->messageTexts().join('|').contains(msg(1083)));
    *noWorkbook = false;

    bool shown = false;
    const QString xlsx = dataFile(QStringLiteral("Plafonds 2.xlsx"));
    ASSERT_EQ(list.write(xlsx, sheet::FileType::ExcelWorkbook), sheet::SheetError::None);
    inNextModalWindow([&](QWidget &importWindow) {
        const auto closeLeft = qScopeGuard([&importWindow] { importWindow.close(); });
        auto *grid = importWindow.findChild<sheet::SheetView *>(QStringLiteral("importGrid"));
        ASSERT_TRUE(grid);
        // The default headings fit this list: reference, name, quantity.
        clickIn(*grid, 2, 1);
        m_prompts->queueAnswer(MessageAnswer::No);
        QTest::mouseClick(importWindow.findChild<QPushButton *>(QStringLiteral("Command1")), Qt::LeftButton);
        shown = !importWindow.isVisible();
    });
    m_prompts->queueFile(xlsx);
    clickTool(browser, "ID_ImportXLFrame");
    settle();
    EXPECT_TRUE(shown);
    EXPECT_EQ(m_prompts->messageTexts().value(m_prompts->messageTexts().size() - 1), msg(1156));
    EXPECT_EQ(browser.markCount(), 0);
}

} // namespace
} // namespace kz
