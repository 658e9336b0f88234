// A contractor takes articles from a supplier's price list into a task's
// minute: a quantity of 0,05 typed in the list comes in as 0,05; an article
// priced in a currency the estimate does not know is refused with a word,
// and no line of it comes in to be priced 0. Saved, closed and reopened,
// the file holds what he saw.

#include "story.h"

#include "common/message_table.h"
#include "common/number_text.h"
#include "common/pricedb/windows/list_art_matrix.h"
#include "estimating/estimatewindow/poste.h"
#include "platform/db/database.h"
#include "platform/sheet/workbook.h"
#include "platform/sheetview/sheet_view.h"

#include <QLineEdit>
#include <QApplication>
#include <QTest>

namespace kz {
namespace {

const char kBathroom[] = "0101000000000000";

class ArticleCurrencyStory : public Story
{
protected:
    QString bathroomEstimate()
    {
        const QString path = estimateFile(QStringLiteral("Salle de bains.DEV"),
                                          {{"0100000000000000", 0, ""}, {kBathroom, 1, "Salle de bains"}});
        addMinuteLines(path, {{kBathroom, 0, "", "", 0, 0}, {kBathroom, 1, "Faïence murale", "FAI", 12, 35}});
        return path;
    }
    // Finds the article by typing its start in the search box, then types
    // its quantity with Ctrl and each key, as the user does.
    static void pick(ListArtMatrix &browser, const QString &start, std::initializer_list<Qt::Key> keys)
    {
        browser.searchBox().setFocus();
        browser.searchBox().clear();
        QTest::keyClicks(&browser.searchBox(), start);
        for (Qt::Key key : keys)
            QTest::keyClick(QApplication::focusWidget(), key, Qt::ControlModifier);
    }
    int quantityColumn() { return columnHeaded(QStringLiteral("Quantité")); }
};

TEST_F(ArticleCurrencyStory, AQuantityOfFiveHundredthsTypedAndConfirmedComesInAsTyped)
{
    startProgram();
    plumbingPriceList();
    const QString path = bathroomEstimate();
    ASSERT_NO_FATAL_FAILURE(openMinuteOf(path, QStringLiteral("Salle de bains")));
    clickCell(minuteRowShowing(QStringLiteral("Faïence murale")), 4);

    // 0,05 m of tube typed, then Enter as one confirms what one typed: the
    // article stays picked with its quantity.
    ListArtMatrix &browser = openArticleDatabase(1, QStringLiteral("Tarif Plomberie.kzb"));
    pick(browser, QStringLiteral("Tube"), {Qt::Key_0, Qt::Key_Comma, Qt::Key_0, Qt::Key_5});
    const QString typed = DotToDecimalSeparator(QStringLiteral("0.05"));
    EXPECT_EQ(browser.shown(browser.currentRow(), 1), typed);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_EQ(browser.shown(browser.currentRow(), 1), typed);
    ASSERT_EQ(browser.core().selection().count(), 1);
    clickTool(browser, "ID_InsertSelection");
    settle();
    const int tube = minuteRowShowing(QStringLiteral("Tube cuivre 12"));
    ASSERT_GT(tube, 0) << m_prompts->messageTexts().join('|').toStdString();
    EXPECT_DOUBLE_EQ(TextToDouble(shown(tube, quantityColumn())), 0.05);
    snapshot("article-quantity-1-in");

    // Saved, closed, reopened: the line holds 0,05.
    const QString archive = dataFile(QStringLiteral("Salle de bains.DVZ"));
    ASSERT_NO_FATAL_FAILURE(saveCloseAndReopen(archive));
    const QList<QStringList> saved = archiveRows(
        archive, QStringLiteral("SELECT Quantity FROM Minute WHERE Description = 'Tube cuivre 12'"));
    ASSERT_EQ(saved.size(), 1);
    EXPECT_DOUBLE_EQ(saved.first().value(0).toDouble(), 0.05);
    clickTask(QStringLiteral("Salle de bains"));
    click("ID_Minutes");
    EXPECT_DOUBLE_EQ(TextToDouble(shown(minuteRowShowing(QStringLiteral("Tube cuivre 12")), quantityColumn())), 0.05);
    quitProgram();
}

TEST_F(ArticleCurrencyStory, AnArticleInACurrencyTheEstimateDoesNotHaveIsRefused)
{
    startProgram();
    plumbingPriceList();
    {
        // The tube is priced in dollars, which the estimate does not know.
        db::Workspace workspace;
        db::Database list = workspace.openDatabase(dataFile(QStringLiteral("Bases/Tarif Plomberie.kzb")));
        list.execute(QStringLiteral("UPDATE Articles SET Currencies = 'USD' WHERE Reference = 'CU-012'"));
        list.close();
    }
    const QString path = bathroomEstimate();
    ASSERT_NO_FATAL_FAILURE(openMinuteOf(path, QStringLiteral("Salle de bains")));
    clickCell(minuteRowShowing(QStringLiteral("Faïence murale")), 4);

    // The tap and the tube picked together: refused whole, with a word.
    ListArtMatrix &browser = openArticleDatabase(1, QStringLiteral("Tarif Plomberie.kzb"));
    pick(browser, QStringLiteral("Robinet"), {Qt::Key_1});
    pick(browser, QStringLiteral("Tube"), {Qt::Key_3});
    ASSERT_EQ(browser.core().selection().count(), 2);
    m_prompts->clear();
    clickTool(browser, "ID_InsertSelection");
    settle();
    EXPECT_EQ(m_prompts->messageTexts(), QStringList({msg(3915) + QStringLiteral(" USD ") + msg(527)}));
    EXPECT_EQ(minuteRowShowing(QStringLiteral("Tube cuivre 12")), 0);
    EXPECT_EQ(minuteRowShowing(QStringLiteral("Robinet mitigeur")), 0);
    snapshot("article-currency-1-refused");

    // The tap alone goes in.
    clickTool(browser, "ID_CancelSelection");
    pick(browser, QStringLiteral("Robinet"), {Qt::Key_1});
    clickTool(browser, "ID_InsertSelection");
    settle();
    ASSERT_GT(minuteRowShowing(QStringLiteral("Robinet mitigeur")), 0)
        << m_prompts->messageTexts().join('|').toStdString();

    // Saved, closed, reopened: no line of the tube, the tap priced.
    const QString archive = dataFile(QStringLiteral("Salle de bains.DVZ"));
    ASSERT_NO_FATAL_FAILURE(saveCloseAndReopen(archive));
    EXPECT_EQ(archiveRows(archive, QStringLiteral("SELECT Description, PricePerUnit FROM Minute WHERE LineNumber > 0 "
                                                  "AND Description <> '' ORDER BY LineNumber")),
              QList<QStringList>({{"Robinet mitigeur", "79.9"}, {"Faïence murale", "35"}}));
    quitProgram();
}

} // namespace
} // namespace kz
