/*
 * Tests automatic links on two levels. The grouping tests feed hand-made rows to groupAutoLinks
 * and need no window or file. The AutoLinksRun tests build an estimate file, plant an old link
 * group in it, open it in a window and run RunAutoLinks, then compare the link column and the
 * database records with what a successful or a refused run should leave.
 */
#include "auto_links.h"

#include "estimating/estimate/estimate_context.h"
#include "estimating/estimate/quotation_layout.h"
#include "estimating/estimate/window_registry.h"
#include "estimating/estimatewindow/estimate_window_test_support.h"
#include "estimating/estimatewindow/poste.h"
#include "platform/db/database.h"
#include "platform/sheet/workbook.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

namespace kz {
namespace {

// The key is given ready-made, unit included, because groupAutoLinks does not build keys itself.
AutoLinkRow leaf(const char *key, bool byTotal = false)
{
    AutoLinkRow row;
    row.key = QString::fromUtf8(key);
    row.byTotal = byTotal;
    return row;
}

// Carries a parent text but no key: a parent row sets the context of the leaves after it and stays
// in group 0.
AutoLinkRow parentRow(const char *text)
{
    AutoLinkRow row;
    row.parent = true;
    row.parentText = QString::fromUtf8(text);
    return row;
}

// Each case gives the group and leader flag expected for every row, parent rows included, so the
// lists are as long as `rows`.
TEST(AutoLinksGrouping, EqualKeysMakeGroupsLedByTheirFirstTask)
{
    AutoLinkOptions caseBlind;
    AutoLinkOptions matchCase;
    matchCase.matchCase = true;
    // In the case that uses this, "Enduit" stands under "Murs", "Plafonds" and "Murs" again. The
    // first and third link across the one between, which has the same key but another parent text.
    AutoLinkOptions sameParent;
    sameParent.sameParent = true;
    const struct
    {
        const char *story;
        std::vector<AutoLinkRow> rows;
        AutoLinkOptions options;
        // The floor for new numbers: with 4, the first group formed is 5.
        int firstGroup;
        std::vector<int> groups;
        std::vector<bool> leaders;
    } cases[] = {
        {"three equal keys, one group", {leaf("Enduit/\\m2"), leaf("Enduit/\\m2"), leaf("Enduit/\\m2")}, caseBlind, 0,
         {1, 1, 1}, {true, false, false}},
        {"case ignored", {leaf("Enduit"), leaf("ENDUIT")}, caseBlind, 0, {1, 1}, {true, false}},
        {"case kept", {leaf("Enduit"), leaf("ENDUIT")}, matchCase, 0, {0, 0}, {false, false}},
        {"other units stay apart", {leaf("Enduit/\\m2"), leaf("Enduit/\\m3")}, caseBlind, 0, {0, 0}, {false, false}},
        {"empty keys never link", {leaf("/\\"), leaf("/\\"), leaf(""), leaf("")}, caseBlind, 0, {0, 0, 0, 0},
         {false, false, false, false}},
        {"a task priced by total never joins", {leaf("Enduit"), leaf("Enduit", true)}, caseBlind, 0, {0, 0},
         {false, false}},
        {"groups numbered as their second member comes, above the branch's floor",
         {leaf("A"), leaf("B"), leaf("B"), leaf("A")}, caseBlind, 4, {6, 5, 5, 6}, {true, true, false, false}},
        {"parents' texts must agree",
         {parentRow("Murs"), leaf("Enduit"), parentRow("Plafonds"), leaf("Enduit"), parentRow("Murs"), leaf("Enduit")},
         sameParent, 0, {0, 1, 0, 0, 0, 1}, {false, true, false, false, false, false}},
    };
    for (const auto &c : cases) {
        // Names the failing case, as the loop runs on after a failed EXPECT.
        SCOPED_TRACE(c.story);
        const AutoLinkGroups groups = groupAutoLinks(c.rows, c.options, c.firstGroup);
        EXPECT_EQ(groups.group, c.groups);
        EXPECT_EQ(groups.leader, c.leaders);
    }
}

// Cuts whole pairs, not single zeros: the "0" that begins "01" stays.
TEST(AutoLinksGrouping, TheBranchPrefixIsTheCodesUsedPairs)
{
    EXPECT_EQ(branchPrefixOf(QStringLiteral("0102000000000000")), QStringLiteral("0102"));
    EXPECT_EQ(branchPrefixOf(QStringLiteral("0102030000000000")), QStringLiteral("010203"));
}

// Two walls alike and a painting that follows a rendering it no longer
// matches: a run links the walls and parts the other two.
const std::vector<FixtureTask> kWallsTree = {
    {"0100000000000000", 0, "", "", 1, 0},
    {"0101000000000000", 1, "Gros oeuvre", "", 1, 0},
    {"0101010000000000", 2, "Murs", "m2", 1, 50},
    {"0101020000000000", 3, "Murs", "m2", 2, 60},
    {"0101030000000000", 4, "Enduits", "m2", 1, 20},
    {"0101040000000000", 5, "Peinture", "m2", 1, 10},
};

class AutoLinksRun : public ::testing::Test
{
protected:
    // The old group is planted before the window opens, so that the window loads it like any saved
    // link.
    void SetUp() override
    {
        const QString path = bed.makePricedEstimate(QStringLiteral("AutoLinks.DEV"), kWallsTree);
        {
            // This scope ends the separate connection before the window opens the same file.
            db::Workspace workspace;
            db::Database database = workspace.openDatabase(path);
            // Both records name the rendering as leader, so it leads itself and the painting
            // follows it in group 1.
            for (const char *code : {"0101030000000000", "0101040000000000"})
                database.execute(QStringLiteral("UPDATE WordProc SET WPRBordText01 = '0101030000000000', "
                                                "WPRBordText02 = 'LINKED', WPRBordValue01 = 1 WHERE WPRIndex = ?"),
                                 {QString::fromLatin1(code)});
            // A follower has an emptied minute, so the painting's price of 10 becomes 0 here,
            // before any run.
            database.execute(QStringLiteral("UPDATE Minute SET PricePerUnit = 0, Quantity = 0 WHERE LineNumber = 1 "
                                            "AND TaskIndex = '0101040000000000'"));
            database.close();
        }
        window = bed.openWindow(path);
        // A failed ASSERT in SetUp keeps the test body from running on a window that did not load.
        ASSERT_FALSE(window->loadingFailed());
        context = &window->estimate();
        // The designations, typed on the bill, are the tasks' texts the run compares.
        sheet::Workbook &book = context->quotation();
        for (const FixtureTask &task : kWallsTree) {
            const int bill = int(book.number(kTreeSheet, kFirstTaskRow + task.position, TreeColumn::FirstBillRow));
            if (task.position > 0 && bill > 0)
                book.setText(kBillSheet, bill, BillColumn::Text, QString::fromUtf8(task.label));
        }
    }
    void TearDown() override
    {
        FreeEstimateWindowSlot(0);
        delete window;
    }
    // The link column as the window shows it, header included.
    QStringList linkColumn()
    {
        QStringList shown;
        // Starts at row 1 because a run also writes the header, which a refused run has to put
        // back.
        for (int row = 1; row <= kFirstTaskRow + int(kWallsTree.size()); ++row)
            shown << context->quotation().text(kTreeSheet, row, TreeColumn::LinkGroup);
        return shown;
    }
    // Each task's link fields and its first minute line's price, as the file holds them.
    QStringList records()
    {
        QStringList held;
        context->WPRObject().readRows(
            QStringLiteral("SELECT w.WPRIndex, w.WPRBordText01, w.WPRBordValue01, w.WPRBordText02, m.PricePerUnit "
                           "FROM WordProc w LEFT JOIN Minute m ON m.TaskIndex = w.WPRIndex AND m.LineNumber = 1 "
                           "ORDER BY w.WPRIndex"),
            {}, [&held](const db::RowValues &row) {
                QStringList fields;
                for (int n = 0; n < 5; ++n)
                    fields << row.value(n).toString();
                held << fields.join(QLatin1Char('|'));
            });
        return held;
    }

    EstimateWindowTestBed bed;
    // Owned by the fixture and deleted in TearDown; `context` points into it and is not deleted.
    Poste *window = nullptr;
    EstimateContext *context = nullptr;
};

// Runs with the default options: tree description plus unit, case ignored, whole estimate. Both
// walls give the key "MURS/\M2"; their quantities, 1 and 2, play no part.
TEST_F(AutoLinksRun, EqualTasksAreLinkedAndAnOldGroupWithoutEqualsIsParted)
{
    ASSERT_TRUE(RunAutoLinks(*context, AutoLinkOptions()));
    std::vector<int> groups;
    for (int position = 1; position <= 5; ++position)
        groups.push_back(int(context->quotation().number(kTreeSheet, kFirstTaskRow + position, TreeColumn::LinkGroup)));
    // Position 1 is a parent and stays at 0. The walls can take number 1 again because the old
    // group 1 was removed in the same run.
    EXPECT_EQ(groups, (std::vector<int>{0, 1, 1, 0, 0}));
    const QStringList held = records();
    // Stops here on a wrong count, since the checks below index the list directly.
    ASSERT_EQ(held.size(), 6) << held.join(QLatin1Char(' ')).toStdString();
    SCOPED_TRACE(held.join(QLatin1Char(' ')).toStdString());
    // The leader names itself and keeps its price of 50.
    EXPECT_EQ(held[2], QStringLiteral("0101010000000000|0101010000000000|1|LINKED|50"));
    // The follower names the first wall, and its price went from 60 to 0 with the emptied minute.
    EXPECT_EQ(held[3], QStringLiteral("0101020000000000|0101010000000000|1|LINKED|0"));
    EXPECT_EQ(held[4], QStringLiteral("0101030000000000||0||20"));
    // Parting clears the link fields but leaves the minute alone: the 0 is the one SetUp wrote.
    EXPECT_EQ(held[5], QStringLiteral("0101040000000000||0||0"));
}

TEST_F(AutoLinksRun, ARunFailingHalfWayLeavesTheSheetAndTheRecordsAsTheyWere)
{
    // The file refuses the emptied minute of the second wall, after the
    // old group was cleared and the first wall made its leader.
    sqlite3 *file = nullptr;
    ASSERT_EQ(sqlite3_open(context->WPRObject().path().toUtf8().constData(), &file), SQLITE_OK);
    // The trigger is stored in the file, so it also fires for the window's own connection after
    // this one is closed.
    ASSERT_EQ(sqlite3_exec(file,
                           "CREATE TRIGGER refused_minute AFTER INSERT ON Minute "
                           "WHEN hex(NEW.TaskIndex) = hex('0101020000000000') "
                           "BEGIN SELECT RAISE(ABORT, 'refused'); END",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(file);
    const QStringList shownBefore = linkColumn();
    const QStringList heldBefore = records();
    // An equal level afterwards shows that the failed run left no transaction open.
    const int level = context->MyWorkspace().transactionLevel();
    // Drops earlier messages so that the count below is this run's alone.
    bed.prompts().clear();
    EXPECT_FALSE(RunAutoLinks(*context, AutoLinkOptions()));
    EXPECT_EQ(bed.prompts().messageTexts().size(), 1) << "the failure is told once";
    EXPECT_EQ(linkColumn(), shownBefore) << "the link column and its header are back";
    EXPECT_EQ(records(), heldBefore) << "the records are rolled back";
    EXPECT_EQ(context->MyWorkspace().transactionLevel(), level);
}

} // namespace
} // namespace kz
