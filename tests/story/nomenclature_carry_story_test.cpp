// A contractor finds in the nomenclature, under one supplier, the same brick
// priced 2,00 in the foundations and 2,50 in the walls. On the walls' line
// he carries its values to its group: both lines show 2,50, each keeps its
// quantity, the mortar of the other supplier is untouched and the estimate's
// cost follows. He changes his mind and undoes it in one step; saved, closed
// and reopened, the estimate holds its prices as before.

#include "story.h"

#include "common/message_table.h"
#include "estimating/estimatewindow/poste.h"
#include "estimating/minute/minute_grid.h"
#include "platform/db/database.h"
#include "platform/sheet/workbook.h"
#include "platform/sheetview/sheet_view.h"

#include <QFileInfo>

#include <sqlite3.h>

using namespace kz;

namespace {

// Builds a small estimate directly in its database file, then drives the nomenclature by menu
// commands and reads the prices back from the grid, the totals, the saved archive and the working
// database. The fixture finds rows by what they show and columns by their headings, looking them
// up anew each time because commands redraw the grid. After a command that redraws, waitForWindow
// has to come before any reading. One test follows a carry, its undo and a reopening; the other
// makes the database refuse one line, to show that a group changes as a whole or not at all.
constexpr const char *kFondations = "0101010000000000";
constexpr const char *kMurs = "0101020000000000";
constexpr const char *kCloisons = "0101030000000000";
// Numbers of messages, not of columns: msg() turns them into heading texts, and columnHeaded finds
// the column under that heading.
constexpr int kDescription = 4441, kQuantity = 5546, kUnitPrice = 5487;

class NomenclatureCarryStory : public Story
{
protected:
    // With `partitions`, a third brick in the partitions, at 3,00.
    QString bricksEstimate(bool partitions = false)
    {
        const QString path = partitions ? estimateFile(QStringLiteral("Chantier.DEV"),
                                                       {{"0100000000000000", 0, ""},
                                                        {"0101000000000000", 1, "Gros oeuvre"},
                                                        {kFondations, 2, "Fondations"},
                                                        {kMurs, 3, "Murs"},
                                                        {kCloisons, 4, "Cloisons"}})
                                        : estimateFile(QStringLiteral("Chantier.DEV"),
                                                       {{"0100000000000000", 0, ""},
                                                        {"0101000000000000", 1, "Gros oeuvre"},
                                                        {kFondations, 2, "Fondations"},
                                                        {kMurs, 3, "Murs"}});
        addMinuteLines(path, {{kFondations, 0, "", "", 0, 0},
                              {kFondations, 1, "Brique", "BR20", 50, 2},
                              {kFondations, 2, "Mortier", "MOR", 20, 6},
                              {kMurs, 0, "", "", 0, 0},
                              {kMurs, 1, "Brique", "BR20", 200, 2.5}});
        if (partitions)
            addMinuteLines(path, {{kCloisons, 0, "", "", 0, 0}, {kCloisons, 1, "Brique", "BR20", 10, 3}});
        // The supplier is filled in afterwards by description, so that all bricks share one
        // supplier and the mortar has another.
        db::Workspace workspace;
        db::Database database = workspace.openDatabase(path);
        database.execute(QStringLiteral("UPDATE Minute SET Supplier = 'Terres cuites' WHERE Description = 'Brique'"));
        database.execute(QStringLiteral("UPDATE Minute SET Supplier = 'Béton Est' WHERE Description = 'Mortier'"));
        // Closed before the path is returned, as the program opens the same file next.
        database.close();
        return path;
    }

    // Asks the grid for its workbook at each call, so a reference kept from an earlier view is
    // never read.
    const sheet::Workbook &book() { return *grid().workbook(); }
    double amount(int row, int message) { return book().number(kMinuteSheet, row, columnHeaded(msg(message))); }
    // Returns the visible rows whose description matches exactly, from top to bottom. Hidden rows
    // are skipped because the user doesn't see them.
    std::vector<int> rowsShowing(const QString &text)
    {
        std::vector<int> rows;
        const int description = columnHeaded(msg(kDescription));
        for (int row = 1; row <= book().maxRow(kMinuteSheet); ++row)
            if (!book().isRowHidden(kMinuteSheet, row) && book().text(kMinuteSheet, row, description) == text)
                rows.push_back(row);
        return rows;
    }
    // The unit prices of the bricks, by their quantity.
    std::map<double, double> brickPrices()
    {
        // Quantity serves as the key because it differs for each brick line: 50, 200 and 10. Two
        // lines of equal quantity would fall into one entry.
        std::map<double, double> prices;
        for (int row : rowsShowing(QStringLiteral("Brique")))
            prices[amount(row, kQuantity)] = amount(row, kUnitPrice);
        return prices;
    }
    // Returns 0 when the line isn't shown, which can't be mistaken for a row since rows count from
    // 1.
    int wallsRow()
    {
        for (int row : rowsShowing(QStringLiteral("Brique")))
            if (amount(row, kQuantity) == 200)
                return row;
        return 0;
    }
    // Reads the cost in the other view and comes back, so call it from the nomenclature. The check
    // is an EXPECT because ASSERT can't be used in a function that returns a value.
    double estimateCost()
    {
        click("ID_Gestionnairedeposte");
        const double cost = pricesShown(QString()).value(0).toDouble();
        click("ID_Nomenclatures");
        EXPECT_TRUE(waitForWindow());
        return cost;
    }
};

} // namespace

TEST_F(NomenclatureCarryStory, AGroupTakesItsLinesValuesAndGivesThemBackInOneUndo)
{
    startProgram();
    const QString path = bricksEstimate();
    m_prompts->queueFile(path);
    click("ID_Open...");
    ASSERT_EQ(openWindows(), 1) << m_prompts->messageTexts().join('|').toStdString();
    click("ID_SommePR");
    const double cost = pricesShown(QString()).value(0).toDouble();
    // Bricks 50 x 2, mortar 20 x 6 and wall bricks 200 x 2.5 make 720.
    ASSERT_DOUBLE_EQ(cost, 100 + 120 + 500);

    click("ID_Nomenclatures");
    ASSERT_EQ(window().TheWhereAmI(), View::N);
    ASSERT_TRUE(waitForWindow());
    ASSERT_EQ(brickPrices(), (std::map<double, double>{{50, 2}, {200, 2.5}}));

    // The walls' brick carried to its group.
    int walls = 0;
    for (int row : rowsShowing(QStringLiteral("Brique")))
        if (amount(row, kQuantity) == 200)
            walls = row;
    ASSERT_GT(walls, 0);
    // The cursor's line is the source of the values, so the click has to land on the walls' row
    // and not on the foundations' brick of the same name.
    clickCell(walls, columnHeaded(msg(kUnitPrice)));
    click("ID_Reporterlesvaleurs");
    ASSERT_TRUE(waitForWindow());
    snapshot("nomenclature-carried");
    // Only the price of the 50 changes. The keys are the quantities, so this also shows that both
    // lines kept theirs.
    EXPECT_EQ(brickPrices(), (std::map<double, double>{{50, 2.5}, {200, 2.5}}))
        << m_prompts->messageTexts().join('|').toStdString();
    ASSERT_EQ(rowsShowing(QStringLiteral("Mortier")).size(), 1u);
    EXPECT_DOUBLE_EQ(amount(rowsShowing(QStringLiteral("Mortier")).front(), kUnitPrice), 6);
    ASSERT_EQ(rowsShowing(msg(6327)).size(), 1u);
    // The 50 foundation bricks go up by 0.5 each, which adds 25: from 720 to 745.
    EXPECT_DOUBLE_EQ(amount(rowsShowing(msg(6327)).front(), 1846), cost + 25) << "the grand total follows";

    // Undone in one step, there and then.
    click("ID_Annuler");
    ASSERT_TRUE(waitForWindow());
    EXPECT_EQ(brickPrices(), (std::map<double, double>{{50, 2}, {200, 2.5}}));
    EXPECT_DOUBLE_EQ(amount(rowsShowing(msg(6327)).front(), 1846), cost);
    EXPECT_DOUBLE_EQ(estimateCost(), cost) << "the quotation follows";

    // Saved, closed, reopened: the prices as before.
    const QString archive = dataFile(QStringLiteral("Chantier.DVZ"));
    // A fatal failure inside a helper leaves only that helper; the wrapper stops the test as well.
    ASSERT_NO_FATAL_FAILURE(saveCloseAndReopen(archive));
    // Sorted by quantity, so the first row is the foundations' 50 and the second the walls' 200.
    const QList<QStringList> stored = archiveRows(
        archive,
        QStringLiteral("SELECT Quantity, PricePerUnit FROM Minute WHERE Description = 'Brique' ORDER BY Quantity"));
    ASSERT_EQ(stored.size(), 2);
    EXPECT_DOUBLE_EQ(stored[0].value(1).toDouble(), 2);
    EXPECT_DOUBLE_EQ(stored[1].value(1).toDouble(), 2.5);
    click("ID_SommePR");
    EXPECT_DOUBLE_EQ(pricesShown(QString()).value(0).toDouble(), cost);
}

// The database refuses the partitions' line half-way through the group: no
// line of the group is left changed, and the user is told.
TEST_F(NomenclatureCarryStory, ALineTheDatabaseRefusesLeavesTheWholeGroupAsItWas)
{
    startProgram();
    m_prompts->queueFile(bricksEstimate(true));
    click("ID_Open...");
    ASSERT_EQ(openWindows(), 1) << m_prompts->messageTexts().join('|').toStdString();
    click("ID_SommePR");
    click("ID_Nomenclatures");
    ASSERT_TRUE(waitForWindow());
    // Serves twice: as the state to start from, and as the state to find again after the refusal.
    const std::map<double, double> before{{10, 3}, {50, 2}, {200, 2.5}};
    ASSERT_EQ(brickPrices(), before);

    sqlite3 *file = nullptr;
    // A second connection to the working file of the open estimate. The trigger becomes part of
    // the database, so the program's own updates meet it too.
    ASSERT_EQ(sqlite3_open(window().estimate().WPRObject().path().toUtf8().constData(), &file), SQLITE_OK);
    // ABORT undoes just the statement that failed; updates made earlier in the same transaction
    // would stay. Getting those back is therefore up to the program, and that is what this test
    // checks. The task number in the condition has to match kCloisons.
    ASSERT_EQ(sqlite3_exec(file,
                           "CREATE TRIGGER refused BEFORE UPDATE OF PricePerUnit ON Minute "
                           "WHEN OLD.TaskIndex = '0101030000000000' BEGIN SELECT RAISE(ABORT, 'refused'); END",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(file);

    ASSERT_GT(wallsRow(), 0);
    clickCell(wallsRow(), columnHeaded(msg(kUnitPrice)));
    // Drops earlier messages, so that the count below covers the carry alone.
    m_prompts->clear();
    click("ID_Reporterlesvaleurs");
    ASSERT_TRUE(waitForWindow());
    const QStringList told = m_prompts->messageTexts();
    ASSERT_EQ(told.size(), 1) << told.join('|').toStdString();
    // Only the beginning is compared; the text that follows it is left open.
    EXPECT_TRUE(told.front().startsWith(msg(2512))) << told.front().toStdString();
    EXPECT_EQ(brickPrices(), before);
    db::Recordset stored = window().estimate().WPRObject().openRecordset(
        QStringLiteral("SELECT PricePerUnit FROM Minute WHERE TaskIndex = ? AND LineNumber = 1"),
        {QString::fromLatin1(kFondations)}, db::RecordsetType::Snapshot);
    ASSERT_FALSE(stored.eof());
    EXPECT_DOUBLE_EQ(stored.value(0).toDouble(), 2) << "the line written before the refused one is back";
}
