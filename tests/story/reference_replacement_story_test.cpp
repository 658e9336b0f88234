// A contractor received the parts of a bathroom as bare codes: "TPLRM-200"
// is reference RM-200 of the price list he gave the prefix TPL, "TPL Lavabo
// 60 cm" an article of that list by its description. In the minute he
// selects the lines and replaces them by their references: asked first, he
// gives the list its prefix; then the two lines become the articles of the
// list, with their prices, keeping their quantities, while a code of no
// known prefix is asked about and left. A code with a wildcard opens the
// list narrowed to it; a reference the list lacks opens it there. Saved,
// closed and reopened, the lines are those of the list.

#include "story.h"

#include "common/pricedb/windows/browser_windows.h"
#include "common/folders.h"
#include "common/message_table.h"
#include "common/number_text.h"
#include "common/pricedb/windows/list_art_matrix.h"
#include "common/pricedb/database_prefixes.h"
#include "common/pricedb/windows/prefix_dialog.h"
#include "estimating/estimate/estimate_context.h"
#include "estimating/estimate/window_registry.h"
#include "estimating/estimatewindow/poste.h"
#include "platform/sheet/workbook.h"
#include "tests/support/article_databases.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QTreeWidget>
#include <QTest>

namespace kz {
namespace {

class ReferenceReplacementStory : public Story
{
protected:
    QString partsEstimate()
    {
        const QString path = estimateFile(QStringLiteral("Maison Dupont.DEV"),
                                          {{"0100000000000000", 0, ""}, {"0101000000000000", 1, "Salle de bains"}},
                                          "u", true);
        addMinuteLines(path, {{"0101000000000000", 0, "", "", 0, 0},
                              {"0101000000000000", 1, "TPLRM-200", "", 2, 0},
                              {"0101000000000000", 2, "TPL Lavabo 60 cm", "", 1, 0},
                              {"0101000000000000", 3, "XYZ9", "", 3, 10},
                              {"0101000000000000", 4, "TPLCU*", "", 5, 0},
                              {"0101000000000000", 5, "TPLRM-999", "", 1, 0}});
        return path;
    }
    void openBathroomMinute()
    {
        ASSERT_NO_FATAL_FAILURE(openMinuteOf(partsEstimate(), QStringLiteral("Salle de bains")));
    }
    // The article browser open on the price list, or null.
    static ListArtMatrix *priceListBrowser()
    {
        for (int slot = 0; slot <= ArticleWindowRegistry.upperBound(); ++slot)
            if (ListArtMatrix *browser = articleBrowser(slot); browser && browser->isVisible())
                return browser;
        return nullptr;
    }
    int descriptionColumn() { return columnHeaded(msg(4441)); }
    int quantityColumn() { return columnHeaded(QStringLiteral("Quantité")); }
    int priceColumn() { return columnHeaded(msg(5487)); }
    // The lines of the estimate file: number, description, reference, quantity, price, source.
    QList<QStringList> savedLines()
    {
        return archiveRows(dataFile(QStringLiteral("Maison Dupont.DVZ")),
                           QStringLiteral("SELECT LineNumber, Description, Reference, Quantity, PricePerUnit, "
                                          "DatabaseSource FROM Minute WHERE LineNumber > 0 ORDER BY LineNumber"));
    }
};

TEST_F(ReferenceReplacementStory, CodedLinesBecomeTheArticlesTheirPrefixesName)
{
    startProgram();
    plumbingPriceList();
    ASSERT_NO_FATAL_FAILURE(openBathroomMinute());
    const int first = minuteRowShowing(QStringLiteral("TPLRM-200"));
    ASSERT_GT(first, 0);

    // No prefix yet: asked, he defines TPL for the price list.
    clickRowHeading(first);
    clickRowHeading(minuteRowShowing(QStringLiteral("XYZ9")), true);
    m_prompts->queueAnswer(MessageAnswer::Yes);
    bool prefixesShown = false;
    inNextModalWindow(
        [&prefixesShown](QWidget &window) {
            prefixesShown = true;
            auto &prefixes = dynamic_cast<Prefix &>(window);
            ASSERT_NO_FATAL_FAILURE(typePrefix(prefixes, QStringLiteral("01 - Tarif Plomberie.kzb"), QStringLiteral("tpl")));
            clickButton(prefixes, "SaveButton");
        },
        "kz::Prefix");
    click("ID_ReplaceByReference");
    settle();
    ASSERT_TRUE(prefixesShown);
    EXPECT_EQ(m_prompts->messageTexts().filter(msg(6877)).size(), 1);
    EXPECT_GT(minuteRowShowing(QStringLiteral("TPLRM-200")), 0) << "nothing replaced while defining the prefixes";

    // Now the three lines: the two of the list are replaced, XYZ is asked
    // about and left (No: the next line).
    clickRowHeading(minuteRowShowing(QStringLiteral("TPLRM-200")));
    clickRowHeading(minuteRowShowing(QStringLiteral("XYZ9")), true);
    m_prompts->clear();
    m_prompts->queueAnswer(MessageAnswer::No);
    click("ID_ReplaceByReference");
    settle();
    const QStringList told = m_prompts->messageTexts();
    ASSERT_EQ(told.size(), 1) << told.join('|').toStdString();
    EXPECT_TRUE(told.first().startsWith(msg(4246) + QStringLiteral(" XYZ ") + msg(4836))) << told.first().toStdString();
    const int mixer = minuteRowShowing(QStringLiteral("Robinet mitigeur"));
    const int basin = minuteRowShowing(QStringLiteral("Lavabo 60 cm"));
    ASSERT_GT(mixer, 0);
    ASSERT_EQ(basin, mixer + 1);
    EXPECT_EQ(TextToDouble(shown(mixer, quantityColumn())), 2);
    EXPECT_EQ(TextToDouble(shown(mixer, priceColumn())), 79.9);
    EXPECT_EQ(TextToDouble(shown(basin, quantityColumn())), 1);
    EXPECT_EQ(TextToDouble(shown(basin, priceColumn())), 145);
    EXPECT_EQ(minuteRowShowing(QStringLiteral("XYZ9")), basin + 1);
    snapshot("reference-1-replaced");

    // One undo puts the codes back; the command again replaces them again.
    click("ID_Annuler");
    EXPECT_GT(minuteRowShowing(QStringLiteral("TPLRM-200")), 0);
    EXPECT_EQ(minuteRowShowing(QStringLiteral("Robinet mitigeur")), 0);
    clickRowHeading(minuteRowShowing(QStringLiteral("TPLRM-200")));
    clickRowHeading(minuteRowShowing(QStringLiteral("XYZ9")), true);
    m_prompts->queueAnswer(MessageAnswer::No);
    click("ID_ReplaceByReference");
    settle();
    ASSERT_GT(minuteRowShowing(QStringLiteral("Robinet mitigeur")), 0);

    // A wildcard: the price list opens narrowed to the references CU*, the
    // tube in it; he chooses there, the line stays as it was meanwhile.
    clickCell(minuteRowShowing(QStringLiteral("TPLCU*")), descriptionColumn());
    waitForLineTools();
    click("ID_ReplaceByReference");
    settle();
    ListArtMatrix *browser = priceListBrowser();
    ASSERT_TRUE(browser) << m_prompts->messageTexts().join('|').toStdString();
    EXPECT_EQ(browser->core().pattern(), "CU*");
    EXPECT_EQ(browser->core().rowCount(), 1);
    EXPECT_EQ(browser->shown(1, 2), "Tube cuivre 12");
    EXPECT_GT(minuteRowShowing(QStringLiteral("TPLCU*")), 0);
    snapshotOf(*browser, "reference-2-filtered");
    clickTool(*browser, "ID_Quitter");
    settle();

    // A reference the list lacks: no message, the list opens for him to look.
    m_prompts->clear();
    clickCell(minuteRowShowing(QStringLiteral("TPLRM-999")), descriptionColumn());
    waitForLineTools();
    click("ID_ReplaceByReference");
    settle();
    EXPECT_EQ(m_prompts->messageTexts().size(), 0) << m_prompts->messageTexts().join('|').toStdString();
    browser = priceListBrowser();
    ASSERT_TRUE(browser);
    EXPECT_GT(minuteRowShowing(QStringLiteral("TPLRM-999")), 0);
    clickTool(*browser, "ID_Quitter");
    settle();

    // The task follows: 2 x 79.90 + 145 + 3 x 10.
    click("ID_Gestionnairedeposte");
    EXPECT_NEAR(estimate().quotation().number(1, rowOfTask(QStringLiteral("Salle de bains")), 6), 334.8, 1e-6);
    click("ID_Save");
    click("ID_Fermerdevis");
    ASSERT_EQ(openWindows(), 0);
    EXPECT_EQ(savedLines(), (QList<QStringList>{{"1", "Robinet mitigeur", "RM-200", "2", "79.9", "01 - Tarif Plomberie.kzb"},
                                                {"2", "Lavabo 60 cm", "LV-060", "1", "145", "01 - Tarif Plomberie.kzb"},
                                                {"3", "XYZ9", "", "3", "10", ""},
                                                {"4", "TPLCU*", "", "5", "0", ""},
                                                {"5", "TPLRM-999", "", "1", "0", ""}}));

    // Reopened, the minute shows them.
    ASSERT_NO_FATAL_FAILURE(openMinuteOf(dataFile(QStringLiteral("Maison Dupont.DVZ")), QStringLiteral("Salle de bains")));
    EXPECT_EQ(minuteRowShowing(QStringLiteral("Robinet mitigeur")) + 1, minuteRowShowing(QStringLiteral("Lavabo 60 cm")));
}

} // namespace
} // namespace kz
