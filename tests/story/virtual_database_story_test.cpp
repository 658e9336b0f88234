// A contractor keeps his usual articles in a virtual database, "Favoris.vdb":
// each row a copy of an article of a supplier's price list. The supplier
// raises the mixer's price; when the contractor transfers the mixer from his
// favourites into the minute, the line takes the list's new price and names
// the list as its source, and the favourite row is brought up to date. A row
// whose list is gone is asked about: he takes it as stored. Saved, closed and
// reopened, the lines and the favourites keep what the transfer wrote.

#include "story.h"

#include "common/folders.h"
#include "common/message_table.h"
#include "common/number_text.h"
#include "estimating/articlebrowser/list_art_matrix.h"
#include "estimating/estimate/estimate_context.h"
#include "estimating/estimatewindow/poste.h"
#include "platform/db/database.h"
#include "tests/support/article_databases.h"

#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QTest>

namespace kz {
namespace {

class VirtualDatabaseStory : public Story
{
protected:
    QString favourites() const { return PathTable.value(1) + QStringLiteral("Favoris.vdb"); }
    void databases()
    {
        PathTable[1] = dataFile(QStringLiteral("Bases/"));
        QDir().mkpath(PathTable.value(1));
        makeArticleDatabase(PathTable.value(1), QStringLiteral("Tarif Plomberie.kzb"),
                            {{"Robinet mitigeur", "RM-200", "PL", "", "Sanitec", 79.9, "pce"},
                             {"Lavabo 60 cm", "LV-060", "PL", "", "Sanitec", 145, "pce"}});
        makeArticleDatabase(PathTable.value(1), QStringLiteral("Favoris.vdb"),
                            {{"Robinet mitigeur", "RM-200", "PL", "", "Sanitec", 79.9, "pce"},
                             {"Siphon", "SI-040", "PL", "", "Sanitec", 12.5, "pce"}},
                            {false, false, false, true});
        for (const char *description : {"Robinet mitigeur", "Siphon"})
            setArticleField(favourites(), QString::fromUtf8(description), QStringLiteral("DatabaseSourcePath"), 1);
        setArticleField(favourites(), QStringLiteral("Robinet mitigeur"), QStringLiteral("DatabaseSourceName"),
                        QStringLiteral("Tarif Plomberie.kzb"));
        setArticleField(favourites(), QStringLiteral("Siphon"), QStringLiteral("DatabaseSourceName"),
                        QStringLiteral("Ancien Tarif.kzb"));
        // The supplier's new price.
        setArticleField(PathTable.value(1) + QStringLiteral("Tarif Plomberie.kzb"), QStringLiteral("Robinet mitigeur"),
                        QStringLiteral("HardPrice"), 89.0);
    }
    static void pick(ListArtMatrix &browser, const QString &start, Qt::Key digit)
    {
        browser.searchBox().setFocus();
        browser.searchBox().clear();
        QTest::keyClicks(&browser.searchBox(), start);
        QTest::keyClick(&browser.searchBox(), digit, Qt::ControlModifier);
    }
};

TEST_F(VirtualDatabaseStory, AFavouriteIsTransferredAtItsListsPriceAndRefreshed)
{
    startProgram();
    databases();
    newEstimate(QStringLiteral("Maison Dupont.DEV"));
    ASSERT_EQ(openWindows(), 1);
    click("ID_Minutes");
    ASSERT_EQ(window().TheWhereAmI(), View::M);

    ListArtMatrix &browser = openArticleDatabase(1, QStringLiteral("Favoris.vdb"));
    ASSERT_TRUE(browser.core().isVirtual());
    EXPECT_TRUE(browser.refreshModeList().isVisible());
    EXPECT_EQ(browser.refreshModeList().count(), 8);

    // The mixer, two of them, from the favourites.
    pick(browser, QStringLiteral("Robinet"), Qt::Key_2);
    clickTool(browser, "ID_InsertSelection");
    settle();
    EXPECT_EQ(m_prompts->messageTexts().size(), 0) << m_prompts->messageTexts().join('|').toStdString();
    const int mixer = minuteRowShowing(QStringLiteral("Robinet mitigeur"));
    ASSERT_GT(mixer, 0) << m_prompts->messageTexts().join('|').toStdString();
    EXPECT_EQ(TextToDouble(shown(mixer, columnHeaded(msg(5487)))), 89);
    EXPECT_EQ(TextToDouble(shown(mixer, columnHeaded(QStringLiteral("Quantité")))), 2);
    // The favourite row follows its list.
    EXPECT_EQ(databaseRows(favourites(), QStringLiteral("SELECT HardPrice FROM Articles WHERE Reference = 'RM-200'")),
              (QList<QStringList>{{"89"}}));
    snapshotOf(browser, "virtual-1-favourites");

    // The siphon's list is gone: asked, he takes the row as stored.
    m_prompts->clear();
    m_prompts->queueAnswer(MessageAnswer::Yes);
    pick(browser, QStringLiteral("Siphon"), Qt::Key_1);
    clickTool(browser, "ID_InsertSelection");
    settle();
    const QStringList told = m_prompts->messageTexts();
    ASSERT_EQ(told.size(), 1) << told.join('|').toStdString();
    EXPECT_TRUE(told.first().startsWith(msg(4121))) << told.first().toStdString();
    const int siphon = minuteRowShowing(QStringLiteral("Siphon"));
    ASSERT_GT(siphon, 0);
    EXPECT_EQ(TextToDouble(shown(siphon, columnHeaded(msg(5487)))), 12.5);
    clickTool(browser, "ID_Quitter");
    settle();

    click("ID_Save");
    click("ID_Fermerdevis");
    ASSERT_EQ(openWindows(), 0);
    EXPECT_EQ(archiveRows(dataFile(QStringLiteral("Maison Dupont.DVZ")),
                          QStringLiteral("SELECT Description, Quantity, PricePerUnit, DatabaseSource FROM Minute "
                                         "WHERE LineNumber > 0 AND Description <> '' ORDER BY Description")),
              (QList<QStringList>{{"Robinet mitigeur", "2", "89", "01 - Tarif Plomberie.kzb"},
                                  {"Siphon", "1", "12.5", "01 - Ancien Tarif.kzb"}}));

    // Reopened, the favourites keep their refresh mode and the new price.
    ListArtMatrix &again = openArticleDatabase(1, QStringLiteral("Favoris.vdb"));
    EXPECT_EQ(again.refreshModeList().currentIndex(), 0);
    EXPECT_EQ(databaseRows(favourites(), QStringLiteral("SELECT DatabaseSourceName, HardPrice FROM Articles "
                                                        "ORDER BY Description")),
              (QList<QStringList>{{"Tarif Plomberie.kzb", "89"}, {"Ancien Tarif.kzb", "12.5"}}));
}

} // namespace
} // namespace kz
