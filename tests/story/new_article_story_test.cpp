// A contractor starts his own price list: the empty list's panel shows no
// price nor date (there is no article); he adds an article, which bears the
// new-article mark only in the column the list is sorted on, and the panel
// shows its prices and dates; he types its description, reference and
// price. Closed and opened again, the article holds what he typed and no
// mark is left in a field he never retyped.

#include "story.h"

#include "common/folders.h"
#include "common/message_table.h"
#include "common/number_text.h"
#include "common/pricedb/windows/list_art_matrix.h"
#include "platform/db/database.h"
#include "tests/support/article_databases.h"

#include <QDir>
#include <QTableWidget>

namespace kz {
namespace {

class NewArticleStory : public Story
{
protected:
    // The five texts of the panel: list price, discount, net price, price date, last change.
    static QStringList panel(const ListArtMatrix &browser)
    {
        QStringList texts;
        for (int label = 0; label < 5; ++label)
            texts << browser.panelText(label);
        return texts;
    }
    // The key columns of the current row: description, reference, family, user field, supplier.
    static QStringList keys(const ListArtMatrix &browser)
    {
        QStringList texts;
        for (int column = 2; column <= 6; ++column)
            texts << browser.shown(browser.currentRow(), column);
        return texts;
    }
};

TEST_F(NewArticleStory, ANewArticleIsMarkedWhereTheListIsSortedAndThePanelShowsItsPricesAndDates)
{
    startProgram();
    newEstimate(QStringLiteral("Maison Dupont.DVZ"));
    PathTable[1] = dataFile(QStringLiteral("Bases/"));
    QDir().mkpath(PathTable.value(1));
    const QString path = makeArticleDatabase(PathTable.value(1), QStringLiteral("Ma base.kzb"), {});
    ListArtMatrix &browser = openArticleDatabase(1, QStringLiteral("Ma base.kzb"));
    // No article yet: nothing to show, and nothing that reads as an error.
    EXPECT_EQ(panel(browser), QStringList({"", "", "", "", ""}));

    clickTool(browser, "ID_EditMode");
    clickTool(browser, "ID_AddArticle");
    settle();
    EXPECT_EQ(keys(browser), QStringList({msg(5071), "", "", "", ""}));
    const QList<QStringList> dates =
        databaseRows(path, QStringLiteral("SELECT BaseDate, AlterDate FROM Articles"));
    ASSERT_EQ(dates.size(), 1);
    const QDate today = db::dateTimeFromSerial(dates.first().value(0).toDouble()).date();
    EXPECT_EQ(panel(browser), QStringList({DotToDecimalSeparator("0.00") + " EUR", DotToDecimalSeparator("0.000") + " %",
                                           DotToDecimalSeparator("0.00") + " EUR",
                                           today.toString(QStringLiteral("dd/MM/yyyy")) + QStringLiteral(" - 00:00:00"),
                                           today.toString(QStringLiteral("dd/MM/yyyy"))}));
    snapshot("new-article-1-added");

    // He types its description, reference and price.
    typeInCell(browser.grid(), browser.currentRow(), 2, QStringLiteral("Plaque BA13 13 mm"));
    settle();
    typeInCell(browser.grid(), browser.currentRow(), 3, QStringLiteral("PP13"));
    settle();
    typeInCell(browser.grid(), browser.currentRow(), 8, DotToDecimalSeparator("6.5"));
    settle();
    EXPECT_EQ(keys(browser), QStringList({"Plaque BA13 13 mm", "PP13", "", "", ""}));
    EXPECT_EQ(browser.panelText(0), DotToDecimalSeparator("6.50") + " EUR");
    clickTool(browser, "ID_Quitter");
    settle();

    // The file holds the article as typed, without the mark anywhere.
    EXPECT_EQ(databaseRows(path, QStringLiteral("SELECT Description, Reference, Familly, UserDefinedField, Supplier, "
                                                "HardPrice FROM Articles")),
              QList<QStringList>({{"Plaque BA13 13 mm", "PP13", "", "", "", "6.5"}}));
    ListArtMatrix &again = openArticleDatabase(1, QStringLiteral("Ma base.kzb"));
    EXPECT_EQ(keys(again), QStringList({"Plaque BA13 13 mm", "PP13", "", "", ""}));
    EXPECT_EQ(again.panelText(0), DotToDecimalSeparator("6.50") + " EUR");
    clickTool(again, "ID_Quitter");
    settle();
    quitProgram();
}

} // namespace
} // namespace kz
