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
#include "common/pricedb/windows/list_art_matrix.h"
#include "estimating/estimate/estimate_context.h"
#include "estimating/estimate/window_registry.h"
#include "estimating/estimatewindow/poste.h"
#include "platform/db/database.h"
#include "platform/sheetview/control_drag.h"
#include "tests/support/article_databases.h"

#include <QApplication>
#include <QComboBox>
#include <QDragEnterEvent>
#include <QMimeData>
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
    // The open browser of the database file `name`.
    static ListArtMatrix *browserOn(const QString &name)
    {
        if (ListArtMatrix *browser = articleBrowserOn(name))
            return browser;
        throw std::runtime_error("no browser on that database");
    }
    // The grid of `from` dragged onto the first row of the grid of `onto`.
    static bool dropOnGrid(ListArtMatrix &from, ListArtMatrix &onto)
    {
        QWidget *viewport = onto.grid().viewport();
        const QPoint onFirstRow = onto.grid().visualRect(onto.grid().model()->index(0, 1)).center();
        std::unique_ptr<QMimeData> data(sheet::controlDragData(&from.grid()));
        QDragEnterEvent enter(onFirstRow, Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(viewport, &enter);
        if (!enter.isAccepted())
            return false;
        // The marker under the row the articles go before, while the drag lasts.
        EXPECT_TRUE(dropMarkerShown(onto));
        QDropEvent drop(onFirstRow, Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(viewport, &drop);
        QCoreApplication::processEvents();
        EXPECT_FALSE(dropMarkerShown(onto));
        return drop.isAccepted();
    }
    static bool dropMarkerShown(ListArtMatrix &browser)
    {
        const QWidget *marker = browser.grid().viewport()->findChild<QWidget *>(QStringLiteral("Frame2"));
        return marker && marker->isVisible();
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

    // The basin dragged from the price list into the favourites.
    ListArtMatrix &list = openArticleDatabase(1, QStringLiteral("Tarif Plomberie.kzb"));
    openArticleDatabase(1, QStringLiteral("Favoris.vdb"));
    ListArtMatrix &browser = *browserOn(QStringLiteral("Favoris.vdb"));
    ASSERT_NE(&list, &browser);
    ASSERT_TRUE(browser.core().isVirtual());
    EXPECT_TRUE(browser.refreshModeList().isVisible());
    EXPECT_EQ(browser.refreshModeList().count(), 8);
    pick(list, QStringLiteral("Lavabo"), Qt::Key_1);
    // While the favourites keep their own descriptions, nothing can be added.
    browser.refreshModeList().setCurrentIndex(4);
    ASSERT_TRUE(dropOnGrid(list, browser));
    settle();
    EXPECT_EQ(m_prompts->messageTexts(), QStringList{msg(3140)});
    EXPECT_EQ(browser.core().rowCount(), 2);
    m_prompts->clear();
    browser.refreshModeList().setCurrentIndex(0);
    ASSERT_TRUE(dropOnGrid(list, browser));
    settle();
    EXPECT_EQ(m_prompts->messageTexts().size(), 0) << m_prompts->messageTexts().join('|').toStdString();
    EXPECT_EQ(databaseRows(favourites(), QStringLiteral("SELECT Description, HardPrice, DatabaseSourcePath, "
                                                        "DatabaseSourceName FROM Articles WHERE Reference = 'LV-060'")),
              (QList<QStringList>{{"Lavabo 60 cm", "145", "1", "Tarif Plomberie.kzb"}}));
    EXPECT_EQ(browser.core().rowCount(), 3);
    clickTool(list, "ID_Quitter");
    settle();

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
    openArticleDatabase(1, QStringLiteral("Favoris.vdb"));
    ListArtMatrix &again = *browserOn(QStringLiteral("Favoris.vdb"));
    EXPECT_EQ(again.refreshModeList().currentIndex(), 0);
    EXPECT_EQ(databaseRows(favourites(), QStringLiteral("SELECT DatabaseSourceName, HardPrice FROM Articles "
                                                        "ORDER BY Description")),
              (QList<QStringList>{{"Tarif Plomberie.kzb", "145"}, {"Tarif Plomberie.kzb", "89"},
                                  {"Ancien Tarif.kzb", "12.5"}}));
}

} // namespace
} // namespace kz
