// A contractor reads his nomenclature by supplier. On the second "Brique"
// row (the walls' bricks, not the foundations' ones, same article) he
// switches the grid lines on: the nomenclature is drawn again with its lines
// and he is still on the walls' bricks, in the same column. He goes to the
// minute: the cursor is on that very line of the walls. He moves to the
// roof's tiles in the minute and goes back to the nomenclature: the cursor
// is on the tiles there. Every row of the nomenclature is lined down to its
// last line. Saved, closed and opened again, the nomenclature keeps its grid
// lines.

#include "story.h"

#include "common/message_table.h"
#include "estimating/estimate/estimate_context.h"
#include "estimating/estimate/interface_state.h"
#include "estimating/estimatewindow/poste.h"
#include "estimating/minute/minute_grid.h"
#include "platform/db/database.h"
#include "platform/sheet/workbook.h"
#include "platform/sheetview/sheet_view.h"

#include <cmath>

using namespace kz;

namespace {

constexpr const char *kFondations = "0101010000000000";
constexpr const char *kMurs = "0101020000000000";
constexpr const char *kToiture = "0102000000000000";

class NomenclaturePlaceStory : public Story
{
protected:
    QString contractorsEstimate()
    {
        const QString path = estimateFile(QStringLiteral("Chantier.DEV"),
                                          {{"0100000000000000", 0, ""},
                                           {"0101000000000000", 1, "Gros oeuvre"},
                                           {kFondations, 2, "Fondations"},
                                           {kMurs, 3, "Murs"},
                                           {kToiture, 4, "Toiture"}});
        addMinuteLines(path, {{kFondations, 0, "", "", 0, 0},
                              {kFondations, 1, "Béton C25", "BET25", 10, 90},
                              {kFondations, 2, "Brique", "BR20", 50, 2},
                              {kMurs, 0, "", "", 0, 0},
                              {kMurs, 1, "Brique", "BR20", 200, 2},
                              {kMurs, 2, "Mortier", "MOR", 20, 6},
                              {kToiture, 0, "", "", 0, 0},
                              {kToiture, 1, "Tuile", "TU", 300, 1.5},
                              {kToiture, 2, "Liteau", "LI", 80, 0.5}});
        db::Workspace workspace;
        db::Database database = workspace.openDatabase(path);
        const struct { const char *description, *supplier; } articles[] = {
            {"Béton C25", "Béton Est"}, {"Brique", "Terres cuites"}, {"Mortier", "Béton Est"},
            {"Tuile", "Terres cuites"}, {"Liteau", "Bois du Nord"},
        };
        for (const auto &a : articles)
            database.execute(QStringLiteral("UPDATE Minute SET Supplier = ? WHERE Description = ?"),
                             {QString::fromUtf8(a.supplier), QString::fromUtf8(a.description)});
        database.close();
        return path;
    }

    const sheet::Workbook &book() { return *grid().workbook(); }
    // The row of the grid shown (minute or nomenclature) that holds line
    // `line` of task `task`; 0 when none.
    int rowOfLine(const char *task, int line)
    {
        for (int row = 1; row <= book().lastRow(kMinuteSheet); ++row) {
            if (book().text(kMinuteSheet, row, 2) == QLatin1String(task)
                && std::lround(book().number(kMinuteSheet, row, 3)) == line)
                return row;
        }
        return 0;
    }
    // What the row under the cursor shows in the description column.
    QString descriptionUnderCursor() { return shown(grid().activeRow(), columnHeaded(msg(4441))); }
    // The task and line under the cursor, as "task/line".
    QString lineUnderCursor()
    {
        const int row = grid().activeRow();
        return book().text(kMinuteSheet, row, 2) + QLatin1Char('/')
               + QString::number(std::lround(book().number(kMinuteSheet, row, 3)));
    }
    static QString lineName(const char *task, int line) { return QLatin1String(task) + QLatin1Char('/') + QString::number(line); }
};

} // namespace

TEST_F(NomenclaturePlaceStory, TheUserStaysOnHisLineAcrossGridLinesAndViews)
{
    startProgram();
    const QString path = contractorsEstimate();
    m_prompts->queueFile(path);
    click("ID_Open...");
    ASSERT_EQ(openWindows(), 1) << m_prompts->messageTexts().join('|').toStdString();
    clickTask(QStringLiteral("Fondations"));

    click("ID_Nomenclatures");
    ASSERT_TRUE(waitForWindow());
    ASSERT_EQ(window().TheWhereAmI(), View::N);
    EXPECT_FALSE(toolPressed("ID_Afficherlagrille"));
    const int wallBricks = rowOfLine(kMurs, 1);
    const int foundationBricks = rowOfLine(kFondations, 2);
    ASSERT_GT(wallBricks, 0);
    ASSERT_GT(foundationBricks, 0);
    ASSERT_LT(foundationBricks, wallBricks) << "the same article, the foundations' line first";
    const int reference = columnHeaded(msg(4441));
    ASSERT_GT(reference, 0);
    clickCell(wallBricks, reference);
    ASSERT_EQ(lineUnderCursor(), lineName(kMurs, 1));

    // The grid lines: drawn again where he stands.
    click("ID_Afficherlagrille");
    ASSERT_TRUE(waitForWindow());
    EXPECT_TRUE(toolPressed("ID_Afficherlagrille"));
    snapshot("nomenclature-grid-lines");
    EXPECT_EQ(lineUnderCursor(), lineName(kMurs, 1)) << "still on the walls' bricks";
    EXPECT_EQ(grid().activeColumn(), reference);
    EXPECT_EQ(descriptionUnderCursor(), QStringLiteral("Brique"));
    EXPECT_NE(book().format(kMinuteSheet, rowOfLine(kMurs, 1), 4).bottom.style, 0) << "the rows are lined";
    EXPECT_NE(book().format(kMinuteSheet, rowOfLine(kToiture, 2), 4).bottom.style, 0) << "down to the last line";

    // On to the mortar of the walls, then to the minute: the same line.
    clickCell(rowOfLine(kMurs, 2), reference);
    ASSERT_EQ(lineUnderCursor(), lineName(kMurs, 2));
    click("ID_Minutes");
    ASSERT_TRUE(waitForWindow());
    ASSERT_EQ(window().TheWhereAmI(), View::M);
    EXPECT_EQ(lineUnderCursor(), lineName(kMurs, 2)) << m_prompts->messageTexts().join('|').toStdString();
    EXPECT_EQ(descriptionUnderCursor(), QStringLiteral("Mortier"));

    // In the minute to the roof's tiles, then back to the nomenclature.
    const int tiles = minuteRowShowing(QStringLiteral("Tuile"));
    ASSERT_GT(tiles, 0) << "the roof follows the walls in the minute";
    clickCell(tiles, columnHeaded(msg(4441)));
    ASSERT_TRUE(waitForWindow());
    ASSERT_EQ(lineUnderCursor(), lineName(kToiture, 1));
    click("ID_Nomenclatures");
    ASSERT_TRUE(waitForWindow());
    ASSERT_EQ(window().TheWhereAmI(), View::N);
    EXPECT_EQ(lineUnderCursor(), lineName(kToiture, 1));
    EXPECT_EQ(descriptionUnderCursor(), QStringLiteral("Tuile"));

    // The grid lines are the estimate's: kept in its file, shown on reopening.
    // The estimate is saved as the suite's archive beside the file it came from.
    const QString saved = dataFile(QStringLiteral("Chantier.DVZ"));
    ASSERT_NO_FATAL_FAILURE(saveCloseAndReopen(saved));
    EXPECT_EQ(archiveRows(saved, QStringLiteral("SELECT OptionValue FROM OptionsTable WHERE OptionLabel = 'Nom_Show_Grid'")),
              QList<QStringList>({{QStringLiteral("-1")}}));
    click("ID_Nomenclatures");
    ASSERT_TRUE(waitForWindow());
    EXPECT_TRUE(toolPressed("ID_Afficherlagrille"));
    EXPECT_NE(book().format(kMinuteSheet, rowOfLine(kMurs, 1), 4).bottom.style, 0);
}
