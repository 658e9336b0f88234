// A contractor sends a supplier's price list to his spreadsheet program:
// from the article browser's "Excel" tool he exports the whole database (the
// articles in description order, the family tree on the second sheet), then
// the two articles he picked; without a filter the filter export is refused.
// Each time the workbook is written to the TEMP folder and handed to the
// desktop, and reads back as he would see it.

#include "story.h"

#include "common/folders.h"
#include "common/message_table.h"
#include "common/pricedb/windows/list_art_matrix.h"
#include "platform/sheet/workbook.h"
#include "tests/support/article_databases.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QUrl>

namespace kz {
namespace {

class ArticleExportStory : public Story
{
protected:
    QString priceList()
    {
        PathTable[1] = dataFile(QStringLiteral("Bases/"));
        QDir().mkpath(PathTable.value(1));
        const QString path = makeArticleDatabase(PathTable.value(1), QStringLiteral("Tarif Plomberie.kzb"),
                                                 {{"Robinet mitigeur", "RM-200", "PL", "", "Sanitec", 79.9},
                                                  {"Robinet simple", "RM-100", "PL", "", "Sanitec", 31.5},
                                                  {"Coude cuivre 90", "CU-090", "CU", "", "Cuprum", 2.4},
                                                  {"Tube cuivre 12", "CU-012", "CU", "", "Cuprum", 8.75}});
        addFamilyTree(path, {{"CU", "cuivre"}, {"PL", "plomberie"}}, 1);
        return path;
    }
    // The user's choice in the export dialog: option `option`, then the start button.
    void exportWith(ListArtMatrix &browser, int option)
    {
        inNextModalWindow(
            [option](QWidget &dialog) {
                auto *choice = dialog.findChild<QRadioButton *>(QStringLiteral("Option1_%1").arg(option));
                auto *start = dialog.findChild<QPushButton *>(QStringLiteral("Command2"));
                if (!choice || !start) {
                    ADD_FAILURE() << "no option " << option << " or start button";
                    dialog.close();
                    return;
                }
                choice->click();
                snapshotOf(dialog, "article_export_dialog");
                start->click();
            },
            "kz::SheetExportDialog");
        clickTool(browser, "ID_Excel");
        settle();
    }
};

TEST_F(ArticleExportStory, ExportsTheWholeListThenTheSelection)
{
    startProgram();
    ASSERT_NO_FATAL_FAILURE(noSpreadsheetProgram());
    priceList();
    OpenedFiles desktop;
    ListArtMatrix &browser = openArticleDatabase(1, QStringLiteral("Tarif Plomberie.kzb"));

    // The whole database: four rows from row 5 in description order.
    exportWith(browser, 0);
    const QString workbook = TempPath + QStringLiteral("XLHeadSh.XLS");
    ASSERT_EQ(desktop.opened, QStringList{workbook});
    sheet::Workbook book;
    ASSERT_EQ(book.read(workbook), sheet::SheetError::None);
    EXPECT_EQ(book.text(1, 2, 1), "ARTICLES");
    EXPECT_EQ(workbookRow(book, 1, 5, 3), (QStringList{"Coude cuivre 90", "CU-090", "u"}));
    EXPECT_EQ(book.number(1, 5, 4), 2.4);
    EXPECT_EQ(workbookRow(book, 1, 6, 2), (QStringList{"Robinet mitigeur", "RM-200"}));
    EXPECT_EQ(workbookRow(book, 1, 8, 2), (QStringList{"Tube cuivre 12", "CU-012"}));
    EXPECT_EQ(book.number(1, 8, 4), 8.75);
    EXPECT_EQ(workbookRow(book, 1, 8, 13).mid(10), (QStringList{"CU", "Cuprum", ""}));
    // The template's closing row follows the data.
    EXPECT_EQ(book.text(1, 9, 1), "");
    EXPECT_EQ(book.text(1, 10, 1), "Fin de la liste");
    // The family tree, with its mode (families) marked in E7.
    EXPECT_EQ(workbookRow(book, 2, 6, 2), (QStringList{"cuivre", "CU"}));
    EXPECT_EQ(workbookRow(book, 2, 7, 2), (QStringList{"plomberie", "PL"}));
    EXPECT_EQ(workbookRow(book, 2, 8, 2), (QStringList{"", ""}));
    EXPECT_EQ((QStringList{book.text(2, 6, 5), book.text(2, 7, 5), book.text(2, 8, 5)}),
              (QStringList{"", "X", ""}));

    // No filter: the filter export says so and the dialog closes.
    m_prompts->clear();
    exportWith(browser, 1);
    EXPECT_EQ(m_prompts->messageTexts(), QStringList{msg(5944)});
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);

    // Two articles picked with Ctrl+2: rows 5 and 6 only, in the order picked.
    browser.searchBox().setFocus();
    browser.searchBox().clear();
    QTest::keyClicks(&browser.searchBox(), QStringLiteral("Tube"));
    QTest::keyClick(&browser.searchBox(), Qt::Key_2, Qt::ControlModifier);
    browser.searchBox().setFocus();
    browser.searchBox().clear();
    QTest::keyClicks(&browser.searchBox(), QStringLiteral("Robinet s"));
    QTest::keyClick(&browser.searchBox(), Qt::Key_2, Qt::ControlModifier);
    ASSERT_EQ(browser.core().selection().count(), 2);
    exportWith(browser, 2);
    ASSERT_EQ(desktop.opened.size(), 2);
    ASSERT_EQ(book.read(workbook), sheet::SheetError::None);
    EXPECT_EQ(workbookRow(book, 1, 5, 2), (QStringList{"Tube cuivre 12", "CU-012"}));
    EXPECT_EQ(workbookRow(book, 1, 6, 2), (QStringList{"Robinet simple", "RM-100"}));
    EXPECT_EQ(book.number(1, 6, 4), 31.5);
    EXPECT_EQ(book.text(1, 8, 1), "Fin de la liste");
    // The browser still shows its database, the selection kept.
    EXPECT_EQ(browser.core().selection().count(), 2);
}

} // namespace
} // namespace kz

