// The contractor reads his partitions estimate as a nomenclature and wants
// to see where a line comes from: "Trouver l'article courant" on the door's
// row opens the price list on the door leaf, on the group's heading the
// group library on that group, on a line he typed himself it says the line
// has no price database. With identical lines merged on one row the row
// still leads to its article; with the totals alone the tool asks for a view
// of lines. Nothing in the estimate changes: saved, closed and reopened it
// holds the same lines, and the tool works again in the reopened window.

#include "story.h"

#include "common/folders.h"
#include "common/message_table.h"
#include "common/pricedb/windows/list_art_matrix.h"
#include "estimating/estimate/estimate_context.h"
#include "estimating/estimate/interface_state.h"
#include "estimating/estimatewindow/poste.h"
#include "common/pricedb/windows/list_group_matrix.h"
#include "estimating/minute/minute_grid.h"
#include "estimating/nomenclature/nomenclature_state.h"
#include "platform/sheet/workbook.h"
#include "tests/support/article_databases.h"
#include "tests/support/group_databases.h"

#include <QApplication>
#include <QDir>
#include <QTableWidget>
#include <QTest>

namespace kz {
namespace {

class NomenclatureSourceStory : public Story
{
protected:
    void libraries()
    {
        PathTable[1] = dataFile(QStringLiteral("Bases/"));
        QDir().mkpath(PathTable.value(1));
        makeArticleDatabase(PathTable.value(1), QStringLiteral("Tarif.KZB"),
                            {{"Rail 48", "R48", "PL", "", "Placo", 3.1, "ml"},
                             {"Plaque BA13", "BA13", "PL", "", "Placo", 6.9, "m²"},
                             {"Bloc-porte 83", "BP83", "ME", "", "Menuiz", 120, "u"}});
        makeGroupDatabase(PathTable.value(1), QStringLiteral("Cloisons.GRP"),
                          {{QStringLiteral("Cloison 72/48"), QStringLiteral("CL72"), QStringLiteral("m²"), 38.5,
                            {{QStringLiteral("Rail 48"), QStringLiteral("R48"), 1.05, QStringLiteral("Tarif.KZB")},
                             {QStringLiteral("Plaque BA13"), QStringLiteral("BA13"), 2, QStringLiteral("Tarif.KZB")}}},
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
    static ListGroupMatrix *groupBrowserShown()
    {
        for (QWidget *window : QApplication::topLevelWidgets())
            if (auto *browser = qobject_cast<ListGroupMatrix *>(window); browser && browser->isVisible())
                return browser;
        return nullptr;
    }
    // The rows of the nomenclature shown whose description reads `text`.
    std::vector<int> rowsShowing(const QString &text)
    {
        std::vector<int> rows;
        const sheet::Workbook &book = estimate().workbook(kMinuteWorkbook);
        const int description = columnHeaded(msg(4441));
        for (int row = 1; row <= book.maxRow(kMinuteSheet); ++row)
            if (!book.isRowHidden(kMinuteSheet, row) && book.text(kMinuteSheet, row, description) == text)
                rows.push_back(row);
        return rows;
    }
    // The grouping of the bar's combo, the view rebuilt once it has run
    // (`done` tells the rebuilt view from the one before it).
    void regroup(int entry, const std::function<bool()> &done)
    {
        choose("ID_GroupedStatus", entry);
        ASSERT_TRUE(waitUntil([&] { return !nomenclatureState(estimate()).rebuilding && done(); }))
            << "grouping " << entry;
        settle();
    }
    // "Trouver l'article courant" on the row showing `text` (its last when several).
    void findSourceOf(const QString &text)
    {
        const std::vector<int> rows = rowsShowing(text);
        ASSERT_FALSE(rows.empty()) << text.toStdString();
        clickCell(rows.back(), columnHeaded(msg(4441)));
        click("ID_FindCurrentArticle");
        settle();
    }
    void closePriceLists()
    {
        while (ListArtMatrix *list = articleBrowserOn(QStringLiteral("Tarif.KZB"))) {
            clickTool(*list, "ID_Quitter");
            settle();
        }
    }
    // The price list opens on the door leaf.
    void expectPriceListOnTheDoorLeaf()
    {
        ListArtMatrix *priceList = articleBrowserOn(QStringLiteral("Tarif.KZB"));
        ASSERT_TRUE(priceList) << m_prompts->messageTexts().join('|').toStdString();
        EXPECT_EQ(priceList->shown(priceList->currentRow(), 2), "Bloc-porte 83");
        closePriceLists();
    }
};

TEST_F(NomenclatureSourceStory, ARowOfTheNomenclatureLeadsToItsArticleOrItsGroup)
{
    startProgram();
    libraries();
    ASSERT_NO_FATAL_FAILURE(openMinuteOf(partitionsEstimate(), QStringLiteral("Cloisons")));

    // Two doors and a partition from the library, above the line he typed.
    clickCell(minuteRowShowing(QStringLiteral("Dépose cloison existante")), 2);
    ListGroupMatrix &library = openGroupLibrary(1, QStringLiteral("Cloisons.GRP"));
    for (const char *group : {"Porte 83", "Porte 83", "Cloison 72/48"}) {
        ASSERT_NO_FATAL_FAILURE(selectGroup(library, QString::fromUtf8(group)));
        clickTool(library, "ID_InsertGroup");
        settle();
    }
    ASSERT_EQ(rowsShowing(QStringLiteral("Bloc-porte 83")).size(), 2u) << m_prompts->messageTexts().join('|').toStdString();
    library.close();
    settle();

    // The nomenclature, every line on its row.
    click("ID_Nomenclatures");
    ASSERT_EQ(window().TheWhereAmI(), View::N);
    ASSERT_EQ(rowsShowing(QStringLiteral("Bloc-porte 83")).size(), 2u);
    snapshot("nomenclature_source_1_lines");
    m_prompts->clear();
    ASSERT_NO_FATAL_FAILURE(findSourceOf(QStringLiteral("Bloc-porte 83")));
    EXPECT_TRUE(m_prompts->messageTexts().isEmpty()) << m_prompts->messageTexts().join('|').toStdString();
    ASSERT_NO_FATAL_FAILURE(expectPriceListOnTheDoorLeaf());

    // The partition's heading: the library opens on that group, nothing goes in.
    ASSERT_NO_FATAL_FAILURE(findSourceOf(QStringLiteral("Cloison 72/48")));
    EXPECT_TRUE(m_prompts->messageTexts().isEmpty()) << m_prompts->messageTexts().join('|').toStdString();
    ListGroupMatrix *groups = groupBrowserShown();
    ASSERT_TRUE(groups);
    EXPECT_EQ(groups->lineText(1, 2), "Rail 48");
    EXPECT_EQ(groups->lineText(2, 2), "Plaque BA13");
    snapshotOf(*groups, "nomenclature_source_2_group");
    // From the door's heading the same library goes to the door.
    ASSERT_NO_FATAL_FAILURE(findSourceOf(QStringLiteral("Porte 83")));
    EXPECT_EQ(groupBrowserShown(), groups) << "the open library is used";
    EXPECT_EQ(groups->lineText(1, 2), "Bloc-porte 83");
    groups->close();
    settle();
    ASSERT_EQ(window().TheWhereAmI(), View::N);
    EXPECT_EQ(rowsShowing(QStringLiteral("Bloc-porte 83")).size(), 2u) << "the estimate is as it was";

    // The line he typed has no database.
    ASSERT_NO_FATAL_FAILURE(findSourceOf(QStringLiteral("Dépose cloison existante")));
    EXPECT_EQ(m_prompts->messageTexts(), QStringList{msg(3899)});
    m_prompts->clear();

    // A row that stands for no line of a minute: he is told so.
    {
        const sheet::Workbook &book = estimate().workbook(kMinuteWorkbook);
        int other = 0;
        for (int row = 1; row <= book.lastRow(kMinuteSheet) && other == 0; ++row)
            if (!book.isRowHidden(kMinuteSheet, row) && book.text(kMinuteSheet, row, 2).isEmpty())
                other = row;
        ASSERT_GT(other, 0);
        clickCell(other, columnHeaded(msg(4441)));
        click("ID_FindCurrentArticle");
        settle();
        EXPECT_EQ(m_prompts->messageTexts(), QStringList{msg(1424) + QStringLiteral("\n\n") + msg(5315)});
        EXPECT_EQ(articleBrowserOn(QStringLiteral("Tarif.KZB")), nullptr);
        EXPECT_EQ(groupBrowserShown(), nullptr);
        m_prompts->clear();
    }

    // The two doors merged on one row: it still leads to the door leaf.
    ASSERT_NO_FATAL_FAILURE(regroup(1, [this] { return rowsShowing(QStringLiteral("Bloc-porte 83")).size() == 1; }));
    ASSERT_NO_FATAL_FAILURE(findSourceOf(QStringLiteral("Bloc-porte 83")));
    EXPECT_TRUE(m_prompts->messageTexts().isEmpty()) << m_prompts->messageTexts().join('|').toStdString();
    ASSERT_NO_FATAL_FAILURE(expectPriceListOnTheDoorLeaf());

    // The totals alone name no article: he is told to show the lines.
    ASSERT_NO_FATAL_FAILURE(regroup(2, [this] { return rowsShowing(QStringLiteral("Bloc-porte 83")).empty(); }));
    snapshot("nomenclature_source_3_totals");
    ASSERT_NO_FATAL_FAILURE(findSourceOf(msg(6327)));
    EXPECT_EQ(m_prompts->messageTexts(), QStringList{msg(1419)});
    EXPECT_EQ(articleBrowserOn(QStringLiteral("Tarif.KZB")), nullptr);
    EXPECT_EQ(groupBrowserShown(), nullptr);
    m_prompts->clear();
    ASSERT_NO_FATAL_FAILURE(regroup(0, [this] { return rowsShowing(QStringLiteral("Bloc-porte 83")).size() == 2; }));

    click("ID_Save");
    click("ID_Fermerdevis");
    ASSERT_EQ(openWindows(), 0);
    // Each group went in above the one before it, at the cursor.
    const QList<QStringList> lines = {{"Cloison 72/48", "01 - Cloisons.GRP"}, {"Rail 48", "01 - Tarif.KZB"},
                                      {"Plaque BA13", "01 - Tarif.KZB"},      {"Porte 83", "01 - Cloisons.GRP"},
                                      {"Bloc-porte 83", "01 - Tarif.KZB"},    {"Porte 83", "01 - Cloisons.GRP"},
                                      {"Bloc-porte 83", "01 - Tarif.KZB"},    {"Dépose cloison existante", ""}};
    EXPECT_EQ(archiveRows(dataFile(QStringLiteral("Maison Dupont.DVZ")),
                          QStringLiteral("SELECT Description, DatabaseSource FROM Minute WHERE LineNumber > 0 "
                                         "ORDER BY LineNumber")),
              lines);

    // Reopened, the nomenclature's rows lead to their sources again.
    ASSERT_NO_FATAL_FAILURE(openMinuteOf(dataFile(QStringLiteral("Maison Dupont.DVZ")), QStringLiteral("Cloisons")));
    click("ID_Nomenclatures");
    ASSERT_EQ(window().TheWhereAmI(), View::N);
    ASSERT_NO_FATAL_FAILURE(findSourceOf(QStringLiteral("Bloc-porte 83")));
    EXPECT_TRUE(m_prompts->messageTexts().isEmpty()) << m_prompts->messageTexts().join('|').toStdString();
    ASSERT_NO_FATAL_FAILURE(expectPriceListOnTheDoorLeaf());
}

} // namespace
} // namespace kz
