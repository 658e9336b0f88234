/*
 * Exercises the link commands on a small estimate file, then checks the geometry of the marks as
 * pure arithmetic without a window. The fixture writes the link records into the file before the
 * window opens, so loading has to carry the group numbers to the tree sheet. A command test puts
 * the cursor on a tree row, runs the command and reads back both the sheet (group) and the tables
 * (field, linePrice), because the two must agree. The tasks of kLinkedTree stand on sheet rows 3
 * to 8 in their order, so the linked ones are on rows 5, 7 and 8.
 */
#include "task_links.h"

#include "estimating/estimate/estimate_context.h"
#include "estimating/estimate/quotation_layout.h"
#include "estimating/estimate/window_registry.h"
#include "estimating/estimatewindow/poste.h"
#include "estimating/estimatewindow/estimate_window_test_support.h"
#include "platform/db/database.h"
#include "platform/sheet/workbook.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

namespace kz {
namespace {

// "Gros oeuvre" (Fondations, Murs, Enduits) and "Peinture": Fondations,
// Enduits and Peinture follow one another in group 1.
const std::vector<FixtureTask> kLinkedTree = {
    {"0100000000000000", 0, "", "", 1, 0},
    {"0101000000000000", 1, "Gros oeuvre", "", 1, 0},
    {"0101010000000000", 2, "Fondations", "m3", 2, 100},
    {"0101020000000000", 3, "Murs", "m2", 1, 50},
    {"0101030000000000", 4, "Enduits", "m2", 1, 100},
    {"0102000000000000", 5, "Peinture", "m2", 3, 100},
};

class TaskLinks : public ::testing::Test
{
protected:
    // The records have to be changed before openWindow, which builds the tree sheet from them.
    void SetUp() override
    {
        const QString path = bed.makePricedEstimate(QStringLiteral("Links.DEV"), kLinkedTree);
        {
            // The inner block ends this connection before the window opens the same file.
            db::Workspace workspace;
            db::Database database = workspace.openDatabase(path);
            // The master's own record carries the link too and names itself, so all three records
            // hold the code of Fondations.
            for (const char *code : {"0101010000000000", "0101030000000000", "0102000000000000"})
                database.execute(QStringLiteral("UPDATE WordProc SET WPRBordText01 = '0101010000000000', "
                                                "WPRBordText02 = 'LINKED', WPRBordValue01 = 1 WHERE WPRIndex = ?"),
                                 {QString::fromLatin1(code)});
            // The followers keep an empty line 1.
            database.execute(QStringLiteral("UPDATE Minute SET PricePerUnit = 0, Quantity = 0 WHERE LineNumber = 1 "
                                            "AND TaskIndex IN ('0101030000000000', '0102000000000000')"));
            database.close();
        }
        window = bed.openWindow(path);
        ASSERT_FALSE(window->loadingFailed());
        context = &window->estimate();
    }
    void TearDown() override
    {
        // TearDown also runs when an ASSERT in SetUp has failed; window may then still be null,
        // and deleting null does nothing. context points into the window and dies with it.
        FreeEstimateWindowSlot(0);
        delete window;
    }
    // Reads the sheet and not the record, so a test sees whether the mirror column followed the
    // table.
    int group(int row) { return int(context->quotation().number(kTreeSheet, row, TreeColumn::LinkGroup)); }
    // The column name is pasted into the text because SQL cannot bind an identifier; the tests
    // pass literals. "?" stands for a missing record, which keeps it apart from a field that is
    // empty or null.
    QString field(const char *code, const char *name)
    {
        db::Recordset rows = context->WPRObject().openRecordset(
            QStringLiteral("SELECT %1 FROM WordProc WHERE WPRIndex = ?").arg(QString::fromLatin1(name)),
            {QString::fromLatin1(code)}, db::RecordsetType::Snapshot);
        return rows.eof() ? QStringLiteral("?") : rows.value(0).toString();
    }
    double linePrice(const char *code)
    {
        db::Recordset rows = context->WPRObject().openRecordset(
            QStringLiteral("SELECT PricePerUnit FROM Minute WHERE TaskIndex = ? AND LineNumber = 1"),
            {QString::fromLatin1(code)}, db::RecordsetType::Snapshot);
        return rows.eof() ? -1 : rows.value(0).toDouble();
    }
    void onRow(int row)
    {
        context->setQuotationCursor({kTreeSheet, row, 1});
    }

    EstimateWindowTestBed bed;
    Poste *window = nullptr;
    EstimateContext *context = nullptr;
};

TEST_F(TaskLinks, TheTreeSheetShowsEachMembersGroup)
{
    EXPECT_EQ(group(5), 1);
    EXPECT_EQ(group(6), 0);
    EXPECT_EQ(group(7), 1);
    EXPECT_EQ(group(8), 1);
}

TEST_F(TaskLinks, RemovingTheMasterHandsTheLinesToTheNextMember)
{
    // Row 5 is Fondations, the master. Two members remain after it leaves, so the group survives
    // and Enduits, the next one in the tree, must take over as master.
    onRow(5);
    RemoveLink(*context);
    EXPECT_EQ(group(5), 0);
    EXPECT_EQ(field("0101010000000000", "WPRBordText02"), QString());
    EXPECT_DOUBLE_EQ(linePrice("0101010000000000"), 100) << "the old master keeps its lines";
    EXPECT_DOUBLE_EQ(linePrice("0101030000000000"), 100) << "the new master receives a copy";
    EXPECT_EQ(field("0101030000000000", "WPRBordText01"), QStringLiteral("0101030000000000"));
    EXPECT_EQ(field("0102000000000000", "WPRBordText01"), QStringLiteral("0101030000000000"));
    // -1 is the stored form of true: the new master has just received other lines, so its figures
    // are marked as out of date.
    EXPECT_EQ(field("0101030000000000", "WPRDataIsWrong"), QStringLiteral("-1"));
    EXPECT_EQ(group(7), 1);
    EXPECT_EQ(group(8), 1);
}

TEST_F(TaskLinks, ARemovalFailingHalfWayLeavesTheGroupAndTheLinesAsTheyWere)
{
    // The file refuses the copy of the master's lines into "Enduits", after
    // its own lines went: the removal fails half-way.
    sqlite3 *file = nullptr;
    // A second, direct connection plants the trigger. It becomes part of the file's schema, so it
    // also fires for the window's own connection after this one is closed.
    ASSERT_EQ(sqlite3_open(context->WPRObject().path().toUtf8().constData(), &file), SQLITE_OK);
    // ABORT undoes the failing INSERT but leaves the transaction open, so the lines deleted
    // earlier come back only if RemoveLink rolls back. Comparing hex values matches the bytes of
    // the code, whatever the collation and whether it is stored as text or blob.
    ASSERT_EQ(sqlite3_exec(file,
                           "CREATE TRIGGER refused_copy AFTER INSERT ON Minute "
                           "WHEN hex(NEW.TaskIndex) = hex('0101030000000000') "
                           "BEGIN SELECT RAISE(ABORT, 'refused'); END",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(file);
    // Emptied so that the count below covers the messages of this removal alone.
    bed.prompts().clear();
    onRow(5);
    RemoveLink(*context);
    EXPECT_EQ(bed.prompts().messageTexts().size(), 1) << "the failure is told";
    for (int row : {5, 7, 8})
        EXPECT_EQ(group(row), 1);
    for (const char *code : {"0101010000000000", "0101030000000000", "0102000000000000"}) {
        SCOPED_TRACE(code);
        EXPECT_EQ(field(code, "WPRBordText01"), QStringLiteral("0101010000000000"));
        EXPECT_EQ(field(code, "WPRBordText02"), QStringLiteral("LINKED"));
    }
    // The value 0 proves that the line exists again; had its deletion been kept, linePrice would
    // give -1.
    EXPECT_DOUBLE_EQ(linePrice("0101030000000000"), 0) << "the follower's own line is back";
    EXPECT_DOUBLE_EQ(linePrice("0101010000000000"), 100);
}

TEST_F(TaskLinks, AGroupLeftWithOneMemberIsDissolved)
{
    // Taking out row 8 leaves rows 5 and 7 linked. Taking out row 7 then leaves row 5 alone, and
    // its record must be cleared although the cursor was never on it.
    onRow(8);
    RemoveLink(*context);
    onRow(7);
    RemoveLink(*context);
    for (const char *code : {"0101010000000000", "0101030000000000", "0102000000000000"}) {
        SCOPED_TRACE(code);
        EXPECT_EQ(field(code, "WPRBordText02"), QString());
        EXPECT_EQ(field(code, "WPRBordValue01"), QStringLiteral("0"));
        EXPECT_EQ(field(code, "WPRByTotal"), QStringLiteral("0"));
    }
    for (int row : {5, 7, 8})
        EXPECT_EQ(group(row), 0);
    EXPECT_DOUBLE_EQ(linePrice("0101030000000000"), 100) << "a follower leaving receives the master's lines";
    EXPECT_DOUBLE_EQ(linePrice("0102000000000000"), 100);
}

TEST_F(TaskLinks, RemovingAllLinksEmptiesEveryRecord)
{
    // The answer is queued first because the command asks for confirmation while it runs.
    bed.prompts().queueAnswer(MessageAnswer::Yes);
    RemoveAllLinks(*context);
    for (int row : {5, 7, 8})
        EXPECT_EQ(group(row), 0);
    EXPECT_EQ(field("0102000000000000", "WPRBordValue01"), QStringLiteral("0"));
}

TEST_F(TaskLinks, MarksAreRedLinesJoiningTheMembers)
{
    onRow(5);
    startLinkMarks(*context, 1, 5);
    // Called directly in place of waiting for the 500 ms timer; startLinkMarks has already stored
    // the group to draw.
    TimerLink_Timer(*context);
    const std::vector<sheet::DrawnObject> objects = context->quotation().objects(kTreeSheet);
    // A group of n members gives n ticks and n - 1 connectors between neighbours, here 3 + 2 = 5.
    ASSERT_EQ(objects.size(), 5u) << "three ticks, two connectors";
    for (const sheet::DrawnObject &object : objects)
        EXPECT_EQ(object.color, qRgb(255, 0, 0));
    // No forced deletion is needed, since the drawing has recorded that marks stand.
    DeleteLinkedLines(*context, false);
    EXPECT_TRUE(context->quotation().objects(kTreeSheet).empty());
}

// Each expected list is tick, connector, tick. A tick lies half a row above the member's number on
// the tree sheet (5 gives 4.5) and a quarter row above it on the bill (10 gives 9.75). Near rows
// are joined in full, 4.5 to 7.5; for rows 5 and 900 the connector is cut to 390 to 491, around
// top row 400 and current row 450.
TEST(LinkMarks, LongConnectorsAreCutToStubs)
{
    const struct
    {
        const char *story;
        std::vector<int> rows;
        int top, current;
        bool bill;
        std::vector<LinkMarkLine> lines;
    } cases[] = {
        {"two near rows", {5, 8}, 3, 5, false, {{4.08, 4.5, 4.25, 4.5}, {4.08, 4.5, 4.08, 7.5}, {4.08, 7.5, 4.25, 7.5}}},
        {"200 rows apart on the bill, the first in sight: a stub down",
         {10, 210},
         3,
         10,
         true,
         {{4.08, 9.75, 4.25, 9.75}, {4.08, 9.75, 4.08, 141}, {4.08, 209.75, 4.25, 209.75}}},
        {"both off screen around the window: one clipped connector",
         {5, 900},
         400,
         450,
         false,
         {{4.08, 4.5, 4.25, 4.5}, {4.08, 390, 4.08, 491}, {4.08, 899.5, 4.25, 899.5}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.story);
        const std::vector<LinkMarkLine> lines = linkMarkLines(c.rows, c.top, c.current, c.bill);
        // Must be an ASSERT: with differing sizes the loop below would index past the end of the
        // expected lines.
        ASSERT_EQ(lines.size(), c.lines.size());
        for (size_t k = 0; k < lines.size(); ++k) {
            EXPECT_DOUBLE_EQ(lines[k].column1, c.lines[k].column1) << k;
            EXPECT_DOUBLE_EQ(lines[k].row1, c.lines[k].row1) << k;
            EXPECT_DOUBLE_EQ(lines[k].column2, c.lines[k].column2) << k;
            EXPECT_DOUBLE_EQ(lines[k].row2, c.lines[k].row2) << k;
        }
    }
}

} // namespace
} // namespace kz
