/*
 * Checks the generation of an estimate by building small sheets in an in-memory workbook and
 * comparing what the passes return, or what they leave in a database, with hand-worked results.
 * Rows go through ordinarySheet into the fixture's workbook, planTasks turns them into tasks, and
 * the database cases hand those tasks to writeTasks and read the tables back with SQL. The update
 * cases also build an old estimate, read its tasks, work on a copy of its file and call
 * mergeOldEstimate after writeTasks. The workbook is shared within a test, so a loop over cases
 * has to empty it before it fills it again.
 */
#include "estimate_generation.h"

#include "conversion_sheet.h"

#include "common/estimatefile/estimate_database.h"
#include "common/estimatefile/option_rows.h"
#include "common/estimatefile/row_memo.h"
#include "common/message_table.h"
#include "tests/support/language_file.h"

#include <QFile>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>

namespace kz::conversion {
namespace {

constexpr int kReferenceColumn = 9, kDescriptionColumn = 10, kUnitColumn = 11, kQuantityColumn = 12;

// A row of a test sheet: the marker `mark` in outline column `column` (0:
// none), then reference, description, unit and quantity.
struct Row
{
    int column = 0;
    // Counts only when `column` is above 0: a row of column 0 gets no marker although the default
    // here is "X".
    const char *mark = "X";
    const char *description = "";
    // 0 stands for an empty cell, because ordinarySheet writes no number for it. A sheet cell that
    // really holds 0 can't be described with this struct.
    double quantity = 0;
    const char *reference = "";
    const char *unit = "";
};

class EstimateGenerationTest : public ::testing::Test
{
protected:
    // The headings put on the sheets and the expected refusals both come from msg(), so the
    // language file has to be loaded before a test body runs.
    void SetUp() override { loadLanguageFileForTests(); }

    // Lays out a complete ordinary sheet: the identity in A1, the sheet's kind in H2, the headings
    // in row 2, then `rows` from row 3 down. It writes over what is there and removes nothing, so
    // a longer sheet laid out before would leave its last rows behind; callers that loop clear the
    // workbook first.
    void ordinarySheet(const std::vector<Row> &rows)
    {
        book.setText(1, 1, 1, msg(text::Identity));
        book.setText(1, 2, kKeyColumn, msg(text::OrdinaryKind));
        book.setText(1, 2, kReferenceColumn, msg(text::Reference));
        book.setText(1, 2, kDescriptionColumn, msg(text::Description));
        book.setText(1, 2, kUnitColumn, msg(text::Unit));
        book.setText(1, 2, kQuantityColumn, msg(text::Quantity));
        int row = kFirstDataRow;
        for (const Row &r : rows) {
            if (r.column > 0)
                book.setText(1, row, r.column, QString::fromUtf8(r.mark));
            book.setText(1, row, kReferenceColumn, QString::fromUtf8(r.reference));
            book.setText(1, row, kDescriptionColumn, QString::fromUtf8(r.description));
            book.setText(1, row, kUnitColumn, QString::fromUtf8(r.unit));
            // Skipping the zero keeps the cell empty, which is how a user's row without quantity
            // looks to the pass.
            if (r.quantity != 0)
                book.setNumber(1, row, kQuantityColumn, r.quantity);
            ++row;
        }
    }

    // Runs the pass as a first generation from an ordinary sheet: the update and minute-sheet
    // switches keep their false defaults and the callbacks stay empty, so planTasks has to manage
    // without a progress, block or cancel function.
    GenerationOutcome plan(LinesPerTask lines = LinesPerTask::UpToNextMarker)
    {
        GenerationSettings settings;
        settings.linesPerTask = lines;
        return planTasks(book, 1, settings);
    }

    sheet::Workbook book;
};

// Builds the refusals that share one ending: the message, a separator, message 2528, then the row
// and a full stop. The separator is a parameter because the refusals differ in it: one carriage
// return for the 255th task, two for the option faults.
QString atRow(int message, const char *between, int row)
{
    return msg(message) + QString::fromLatin1(between) + msg(2528) + QStringLiteral(" %1.").arg(row);
}

TEST_F(EstimateGenerationTest, TheOutlineCheckFindsTotalsThatCloseNoTask)
{
    struct Mark
    {
        int row, column;
        const char *text;
    };
    struct Case
    {
        const char *name;
        bool minute;
        std::vector<Mark> marks;
        std::optional<OutlineFault> fault;
    };
    // The expected row is that of the marker at fault. In the third case the walk up from the "t"
    // of row 6 meets the "T" of row 5 in the same column before any task, hence 7664 and not 7665.
    // In the level-7 case the next column to the right is H, so nothing there can count as a
    // sub-task. The minute sheet lists its marks out of order to show that the row number decides:
    // 8 is named, not 5.
    const Case cases[] = {
        {"a total closing a task with a sub-task", false, {{10, 3, "X"}, {11, 4, "X"}, {12, 3, "T"}}, std::nullopt},
        {"a total right under its task", false, {{10, 3, "X"}, {11, 3, "T"}}, OutlineFault{11, 7665}},
        {"two totals of a column without a task between", false,
         {{3, 2, "X"}, {4, 3, "X"}, {5, 2, "T"}, {6, 2, "t"}}, OutlineFault{6, 7664}},
        {"a level-7 total: column H holds keys, never a sub-task", false,
         {{3, 7, "X"}, {4, 7, "T"}}, OutlineFault{4, 7665}},
        {"a total without any task above it", false, {{5, 2, "T"}}, std::nullopt},
        {"a minute sheet takes no total: the lowest is named", true,
         {{5, 2, "T"}, {8, 4, "T"}, {6, 1, "X"}}, OutlineFault{8, 7663}},
        {"lower-case markers count", false, {{10, 3, "x"}, {11, 4, "x"}, {12, 3, "t"}}, std::nullopt},
    };
    for (const Case &c : cases) {
        // A new workbook for each case, without identity or headings: the outline check needs
        // nothing but the markers.
        sheet::Workbook marks;
        for (const Mark &m : c.marks)
            marks.setText(1, m.row, m.column, QString::fromLatin1(m.text));
        EXPECT_EQ(checkOutline(marks, 1, c.minute), c.fault) << c.name;
    }
}

TEST_F(EstimateGenerationTest, TheStructurePassRefusesWhatNoEstimateCanHold)
{
    struct Case
    {
        const char *name;
        std::vector<Row> rows;
        QString message;
    };
    // All are level-1 tasks in rows 3 to 257. The first 254 fit under the root and the 255th, in
    // row 3 + 254 = 257, is the one refused.
    std::vector<Row> many(255, Row{1, "X", "Ouvrage"});
    // Data starts in row 3, so the second row of a case is row 4 and the third is row 5, which are
    // the numbers the messages end with. The first case names no row because the fault is that of
    // the whole sheet. The option cases differ in one point from an accepted run: the first option
    // of a run may have no quantity, and the task after it may not be deeper than the option
    // itself.
    const Case cases[] = {
        {"no level-1 task", {{2, "X", "Sous-ouvrage"}}, msg(6507)},
        {"a jump of two levels right after the first task", {{1, "X", "Lot"}, {3, "X", "Trop profond"}},
         msg(6558) + QStringLiteral(" 4.")},
        {"a 255th task under one parent", many, atRow(6563, "\r", 257)},
        {"an option run opening with a quantity", {{1, "X", "Lot"}, {1, "O2", "Option", 3}},
         atRow(6539, "\r\r", 4)},
        {"a deeper task after an option", {{1, "X", "Lot"}, {1, "O2", "Option"}, {3, "X", "Sous"}},
         atRow(6538, "\r\r", 5)},
        {"an option of level 0", {{1, "X", "Lot"}, {1, "O0", "Option"}},
         msg(6505) + QLatin1Char('\r') + msg(1572) + QStringLiteral(" 4.")},
        {"a second root", {{1, "X", "Lot"}, {1, "0", "Racine"}},
         msg(2168) + QLatin1Char('\r') + msg(1571) + QStringLiteral(" 4.")},
        {"a marker of no meaning", {{1, "X", "Lot"}, {1, "Z9", "?"}},
         msg(4050) + QStringLiteral(" Z9 ") + msg(776) + QStringLiteral(" 4.")},
    };
    for (const Case &c : cases) {
        // Without this the 255 rows of the third case would stay below the shorter sheets that
        // follow it.
        book.clear();
        ordinarySheet(c.rows);
        const GenerationOutcome outcome = plan();
        EXPECT_EQ(outcome.status, GenerationOutcome::Refused) << c.name;
        EXPECT_EQ(outcome.message, c.message) << c.name;
    }
}

TEST_F(EstimateGenerationTest, TasksTakeCodesKeysOptionsAndLeavesFromTheOutline)
{
    // The options are marked "O2" in column A, and yet become level-2 tasks: the digit of the
    // marker sets the level, not the column. They therefore follow "Murs" under "Gros oeuvre" and
    // don't open a new level-1 task. The -2 of "Toiture" sits on a branch to show what becomes of
    // a quantity there.
    ordinarySheet({{1, "X", "Gros oeuvre", 0, "1"},
                   {2, "X", "Fondations", 12, "1.1", "m3"},
                   {2, "X", "Murs", 0, "1.2"},
                   {3, "X", "Parpaings", 40, "1.2.1", "m2"},
                   {1, "O2", "Option cave", 0, "O.1"},
                   {1, "O2", "Option garage", 5, "O.2"},
                   {1, "X", "Toiture", -2, "2"},
                   {2, "X", "Charpente", 1, "2.1", "ens"}});
    const GenerationOutcome outcome = plan();
    ASSERT_EQ(outcome.status, GenerationOutcome::Done) << outcome.message.toStdString();
    struct Expected
    {
        const char *code;
        int row;
        const char *key;
        int option;
        bool leaf;
        double quantity;
    };
    // A code is sixteen characters read in pairs: the root's 01, then one pair for each level with
    // the rank among the siblings, then zeros. "Parpaings" is 01 01 02 01: first level-1 task, its
    // second child, that one's first child. The number in a key is the task's position plus one,
    // so the task at position 2 has 2x00003. Branches come out with quantity 1, even "Toiture"
    // with its -2, while the leaf that opens the option run keeps 0.
    const Expected expected[] = {
        {"0100000000000000", 0, "", 0, false, 1},
        {"0101000000000000", 3, "1x00002", 0, false, 1},
        {"0101010000000000", 4, "2x00003", 0, true, 12},
        {"0101020000000000", 5, "2x00004", 0, false, 1},
        {"0101020100000000", 6, "3x00005", 0, true, 40},
        {"0101030000000000", 7, "2x00006", 1, true, 0},
        {"0101040000000000", 8, "2x00007", 3, true, 5},
        {"0102000000000000", 9, "1x00008", 0, false, 1},
        {"0102010000000000", 10, "2x00009", 0, true, 1},
    };
    // An assertion and not an expectation: the loop below indexes `expected` by the size of
    // `tasks`, so a longer result would read past the end of the array.
    ASSERT_EQ(outcome.tasks.size(), std::size(expected));
    for (std::size_t n = 0; n < outcome.tasks.size(); ++n) {
        const GeneratedTask &task = outcome.tasks[n];
        const Expected &e = expected[n];
        EXPECT_EQ(task.code, QString::fromLatin1(e.code)) << n;
        EXPECT_EQ(task.position, int(n));
        EXPECT_EQ(task.sheetRow, e.row) << n;
        EXPECT_EQ(task.key, QString::fromLatin1(e.key)) << n;
        EXPECT_EQ(task.option, e.option) << n;
        EXPECT_EQ(task.leaf, e.leaf) << n;
        EXPECT_EQ(task.quantity, e.quantity) << n;
        // The index grows by 10000 for each task, the root included: 10000 for the root, 20000 for
        // the first task. Branches use up a step as well, so the leaves' indexes have gaps.
        EXPECT_EQ(task.wholeMinuteIndex, 10000.0 * (n + 1)) << n;
        // The same number in two forms: "2x00003" is 2 * 100000 + 3 = 200003. The inserted root,
        // with its empty key, has 0 on both sides.
        EXPECT_EQ(task.lineInSheet, rowKeyValue(task.key)) << n;
    }
    // The label is taken from the reference column, not from the description.
    EXPECT_EQ(outcome.tasks[2].label, QStringLiteral("1.1"));
    EXPECT_EQ(outcome.tasks[2].unit, QStringLiteral("m3"));
    EXPECT_EQ(outcome.tasks[0].label, QString()) << "an inserted root has no label";
}

TEST_F(EstimateGenerationTest, TheTextOfATaskFollowsTheChoiceOfRows)
{
    // Rows 3 to 9. The blank description of row 5 lies inside the text and that of row 7 at its
    // end, which is what separates the three choices. The "T" of row 8 is a marker too, so it ends
    // the text of the first task although it makes no task itself.
    const std::vector<Row> rows{{1, "X", "Maçonnerie", 0, "1"},
                                {0, "", "en blocs de béton", 0, "a"},
                                {0, "", "", 0, ""},
                                {0, "", "jointoyés", 0, "b"},
                                {0, "", "", 0, ""},
                                {2, "T", "Total maçonnerie"},
                                {1, "X", "Enduits"}};
    struct Case
    {
        LinesPerTask lines;
        const char *third;
        int memoRows;
    };
    // Up to the next marker, the inner blank stays as an empty line and the blank before the total
    // is dropped: rows 3 to 6, four memo rows. Stopping at a blank description leaves rows 3 and
    // 4. Each row ends with CR LF, the last one too.
    const Case cases[] = {
        {LinesPerTask::UpToNextMarker, "Maçonnerie\r\nen blocs de béton\r\n\r\njointoyés\r\n", 4},
        {LinesPerTask::UpToBlankDescription, "Maçonnerie\r\nen blocs de béton\r\n", 2},
        {LinesPerTask::OneRow, "Maçonnerie\r\n", 1},
    };
    for (const Case &c : cases) {
        book.clear();
        ordinarySheet(rows);
        const GenerationOutcome outcome = plan(c.lines);
        ASSERT_EQ(outcome.status, GenerationOutcome::Done) << outcome.message.toStdString();
        ASSERT_EQ(outcome.tasks.size(), 3u) << "the total row makes no task";
        // Position 0 is the root, which the pass inserts here because the first row has a marker.
        const GeneratedTask &task = outcome.tasks[1];
        EXPECT_EQ(task.thirdLines, QString::fromUtf8(c.third)) << int(c.lines);
        const RowMemo memo = parseRowMemo(task.memo);
        ASSERT_EQ(int(memo.rows.size()), c.memoRows) << int(c.lines);
        EXPECT_EQ(memo.rows[0].text, QString::fromUtf8("Maçonnerie"));
        if (c.memoRows > 1) {
            // Entry 0 belongs to the second row of the text, whose reference is "a". The task's
            // own reference "1" is not counted among these.
            EXPECT_EQ(memo.firstColumnTexts.value(0), QStringLiteral("a"));
        }
    }
    // A first row without marker is the root, whose text it gives.
    book.clear();
    ordinarySheet({{0, "", "Chantier de l'école", 0, "R", "u"}, {1, "X", "Lot"}});
    const GenerationOutcome rooted = plan();
    ASSERT_EQ(rooted.tasks.size(), 2u);
    // A root that comes from a row has that row and a key of its own, unlike an inserted one. Its
    // number is 1 because it is the first task, and the "Lot" below it would still be number 2.
    // Its reference "R" doesn't become a label: the root's label stays empty in both cases.
    EXPECT_EQ(rooted.tasks[0].sheetRow, 3);
    EXPECT_EQ(rooted.tasks[0].key, QStringLiteral("0x00001"));
    EXPECT_EQ(rooted.tasks[0].label, QString());
    EXPECT_EQ(rooted.tasks[0].thirdLines, QStringLiteral("Chantier de l'école\r\n"));
    // Third lines keep 210 characters of a long text.
    book.clear();
    const QByteArray longText(300, 'a');
    ordinarySheet({{1, "X", longText.constData()}});
    // The limit takes in the line end: 300 letters and CR LF are cut to 210 characters, so the CR
    // LF is lost here.
    EXPECT_EQ(plan().tasks[1].thirdLines.size(), 210);
}

TEST_F(EstimateGenerationTest, ACancelStopsThePassBetweenRows)
{
    ordinarySheet({{1, "X", "Lot"}, {2, "X", "Sous-lot"}, {2, "X", "Autre"}});
    GenerationSettings settings;
    int asked = 0;
    // Answers true at the third question and false before and after it. The pass must stop at that
    // answer: if it went on, later questions would let it finish as done.
    settings.cancelled = [&] { return ++asked == 3; };
    EXPECT_EQ(planTasks(book, 1, settings).status, GenerationOutcome::Cancelled);
}

TEST_F(EstimateGenerationTest, TheTasksAndTheirFirstLinesAreWrittenIntoANewEstimate)
{
    QTemporaryDir folder;
    // The file lies in a temporary folder that QTemporaryDir removes with its contents when the
    // test ends, so nothing is left over for another run.
    const QString path = folder.filePath(QStringLiteral("Ecole.DEV"));
    CreateEstimateDatabase(path, true, false, false);
    ordinarySheet({{1, "X", "Gros oeuvre", 0, "1"}, {2, "X", "Fondations", 12, "1.1", "m3"}, {2, "X", "Murs", 8}});
    const GenerationOutcome outcome = plan();
    ASSERT_EQ(outcome.status, GenerationOutcome::Done);
    {
        // The exclusive connection lives in a block of its own and is closed before the file is
        // opened again, so the checks read what was stored and not the state of the writing
        // connection.
        db::Database database = db::Workspace::defaultWorkspace().openDatabase(path, {.exclusive = true, .readOnly = false, .connect = {}});
        writeTasks(database, outcome.tasks);
        setGeneratedOptions(database, true);
        database.close();
    }
    db::Database database = db::Workspace::defaultWorkspace().openDatabase(path, {.exclusive = false, .readOnly = true, .connect = {}});
    QStringList tasks;
    database.readRows(QStringLiteral("SELECT WPRIndex, WPRPosOnScreen, WPRLabel, WPRQuantity, WPRIsAMinute, "
                                     "WPRLineInExcel, WPRWholeMinuteIndex FROM WordProc ORDER BY WPRIndex"),
                      {}, [&](const db::RowValues &row) {
                          tasks << QStringLiteral("%1 %2 %3 %4 %5 %6 %7")
                                       .arg(row.value(0).toString())
                                       .arg(row.number(1))
                                       .arg(row.value(2).toString())
                                       .arg(row.number(3))
                                       .arg(row.number(4))
                                       .arg(row.number(5))
                                       .arg(row.number(6));
                      });
    // The columns are code, position, label, quantity, leaf, line number and whole-minute index.
    // An empty label shows as two spaces in a row, and true is stored as -1. The root and the
    // first task were already in the new file; each appears once here, so writing them replaces
    // those rows and adds no second one.
    EXPECT_EQ(tasks, (QStringList{"0100000000000000 0  1 0 0 10000", "0101000000000000 1 1 1 0 100002 20000",
                                  "0101010000000000 2 1.1 12 -1 200003 30000",
                                  "0101020000000000 3  8 -1 200004 40000"}));
    QStringList lines;
    database.readRows(QStringLiteral("SELECT TaskIndex, LineNumber, IndexForWholeMinute FROM Minute "
                                     "ORDER BY TaskIndex, LineNumber"),
                      {}, [&](const db::RowValues &row) {
                          lines << QStringLiteral("%1 %2 %3").arg(row.value(0).toString()).arg(row.number(1)).arg(
                                       row.number(2));
                      });
    // Two lines for each leaf, none for the root or the branch. Both lines carry their task's
    // whole-minute index: "Fondations" is the third task, so 30000.
    EXPECT_EQ(lines, (QStringList{"0101010000000000 0 30000", "0101010000000000 1 30000",
                                  "0101020000000000 0 40000", "0101020000000000 1 40000"}));
    // The lock was asked for with true, and a true option reads back as the number -1.
    EXPECT_EQ(readNumberOption(database, QStringLiteral("Lock_Structure")), -1.0);
}

TEST_F(EstimateGenerationTest, ADetailRowOfAMinuteSheetBecomesALineWithinTheEstimatesLimits)
{
    // Headings beside the minute sheet's own (columns I to L): price, discount,
    // coefficients, time, free number, local value, kinds, texts.
    const int price = 13, off = 14, coeffPrice = 15, coeffTime = 16, time = 17, free2 = 18, local = 19, supply = 20,
              timeKind = 21, supplier = 22, reference = 23, family = 24, user = 25;
    // Pairs of a column and the message that is its heading. Reading goes by these headings and
    // not by the column numbers, which are free choices of this test.
    const std::pair<int, int> headings[] = {{price, 670},   {off, 678},      {coeffPrice, 674}, {coeffTime, 673},
                                            {time, 679},    {free2, 676},    {local, 675},      {supply, 680},
                                            {timeKind, 681}, {supplier, 671}, {reference, 677}, {family, 672},
                                            {user, 669}};
    struct Case
    {
        const char *name;
        // Runs after the headings are written, so a case may also change or add a heading, as the
        // last two do.
        std::function<void(sheet::Workbook &)> cells; // row 4
        std::function<void(const DetailLine &)> check;
    };
    const Case cases[] = {
        {"plain values are kept",
         [&](sheet::Workbook &b) {
             // Carries the two clean-ups of a text at once: the outer blanks are trimmed, and
             // double quotes become single ones.
             b.setText(1, 4, kDescriptionColumn, QStringLiteral("  Béton \"C25\"  "));
             b.setText(1, 4, kUnitColumn, QStringLiteral("m3"));
             b.setNumber(1, 4, kQuantityColumn, 12.5);
             b.setNumber(1, 4, price, 95);
             b.setNumber(1, 4, off, 10);
             b.setNumber(1, 4, coeffPrice, 1.2);
             b.setNumber(1, 4, time, 0.75);
             // With the 3.5 of the supply kind this tells the rounding apart from the usual one:
             // half up would give 3 and 4, half to even gives 2 and 4.
             b.setNumber(1, 4, local, 2.5);
             b.setNumber(1, 4, supply, 3.5);
             b.setText(1, 4, supplier, QStringLiteral("Négoce"));
         },
         [](const DetailLine &d) {
             EXPECT_EQ(d.description, QStringLiteral("Béton 'C25'"));
             EXPECT_EQ(d.unit, QStringLiteral("m3"));
             EXPECT_EQ(d.quantity, 12.5);
             EXPECT_EQ(d.pricePerUnit, 95);
             EXPECT_EQ(d.priceOff, 10);
             EXPECT_EQ(d.coeffOnPrice, 1.2);
             EXPECT_EQ(d.coeffOnTime, 1) << "an empty coefficient is 1";
             EXPECT_EQ(d.timePerUnit, 0.75);
             EXPECT_EQ(d.localDouble, 2) << "a half goes to the even whole number";
             EXPECT_EQ(d.supplyKind, 4);
             EXPECT_EQ(d.supplier, QStringLiteral("Négoce"));
         }},
        {"values out of their range are replaced",
         [&](sheet::Workbook &b) {
             // Each value lies just or far outside what its field takes, and the result is the
             // field's default and not the nearest bound: a discount of 100 becomes 0, and a
             // coefficient of 7 or 0.05 becomes 1. The exception is the free number, where -1 is a
             // value in its own right.
             b.setNumber(1, 4, kQuantityColumn, 2e9);
             b.setNumber(1, 4, price, -5);
             b.setNumber(1, 4, off, 100);
             b.setNumber(1, 4, coeffPrice, 7);
             b.setNumber(1, 4, coeffTime, 0.05);
             b.setNumber(1, 4, free2, -1);
             b.setNumber(1, 4, timeKind, 120);
             b.setText(1, 4, time, QStringLiteral("12"));
         },
         [](const DetailLine &d) {
             EXPECT_EQ(d.quantity, 0);
             EXPECT_EQ(d.pricePerUnit, 0);
             EXPECT_EQ(d.priceOff, 0);
             EXPECT_EQ(d.coeffOnPrice, 1);
             EXPECT_EQ(d.coeffOnTime, 1);
             EXPECT_EQ(d.freeDouble2, -1) << "-1 stays -1";
             EXPECT_EQ(d.timeKind, 0);
             EXPECT_EQ(d.timePerUnit, 0) << "a text is no number";
         }},
        {"texts are cut to their field",
         [&](sheet::Workbook &b) {
             // The limits count characters and not bytes: ten of them reach "mètres car", which
             // would be cut one letter earlier if the accented letter counted twice. The other two
             // fields take 20 and 50.
             b.setText(1, 4, kUnitColumn, QStringLiteral("mètres carrés"));
             b.setText(1, 4, family, QString(30, QLatin1Char('F')));
             b.setText(1, 4, reference, QString(60, QLatin1Char('R')));
         },
         [](const DetailLine &d) {
             EXPECT_EQ(d.unit, QStringLiteral("mètres car"));
             EXPECT_EQ(d.family, QString(20, QLatin1Char('F')));
             EXPECT_EQ(d.reference, QString(50, QLatin1Char('R')));
         }},
        {"bold and underlined texts leave their marks",
         [&](sheet::Workbook &b) {
             // Formats on two fields, to fill neighbouring places of the ten style letters: bold
             // and underline here and italic on the user field give three marks at places 4 to 6,
             // counted from 0.
             b.setText(1, 4, kDescriptionColumn, QStringLiteral("Gras souligné"));
             b.changeFormat(1, {4, kDescriptionColumn, 4, kDescriptionColumn}, [](sheet::CellFormat &f) {
                 f.bold = true;
                 f.underline = true;
             });
             b.setText(1, 4, user, QStringLiteral("Italique"));
             b.changeFormat(1, {4, user, 4, user}, [](sheet::CellFormat &f) { f.italic = true; });
         },
         [](const DetailLine &d) { EXPECT_EQ(d.styleLetters, QStringLiteral("    XXX   ")); }},
        {"the last quantity column wins",
         [&](sheet::Workbook &b) {
             // A second quantity heading to the right of the one in column 12. Both hold a number,
             // so the result tells which column was read last: 9 and not 3.
             b.setText(1, 2, 26, msg(text::Quantity));
             b.setNumber(1, 4, kQuantityColumn, 3);
             b.setNumber(1, 4, 26, 9);
         },
         [](const DetailLine &d) { EXPECT_EQ(d.quantity, 9); }},
        {"a heading in another case is no field",
         [&](sheet::Workbook &b) {
             // Replaces the good heading written just before. The price below it is then under an
             // unknown heading and the field keeps its default of 0.
             b.setText(1, 2, price, msg(670).toUpper());
             b.setNumber(1, 4, price, 95);
         },
         [](const DetailLine &d) { EXPECT_EQ(d.pricePerUnit, 0); }},
    };
    for (const Case &c : cases) {
        // Clears values and formats alike over an area that includes column 26, so neither the
        // bold and underlined cells nor the extra quantity heading reach the next case.
        book.clearRange(1, {1, 1, 40, 40}, sheet::ClearKind::All);
        // Fills row 3 alone, which leaves row 4 empty for the cells of the case.
        ordinarySheet({{1, "X", "Lot"}});
        for (const auto &[column, message] : headings)
            book.setText(1, 2, column, msg(message));
        c.cells(book);
        SCOPED_TRACE(c.name);
        c.check(readDetailLine(book, 1, 4));
    }
}

TEST_F(EstimateGenerationTest, AMinuteSheetGivesEachLeafTheDetailRowsMarkedBelowIt)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("Ecole.DEV"));
    CreateEstimateDatabase(path, true, false, false);
    // Rows 3 to 12: a level-1 task with two leaves under it; marked rows
    // under the branch, under the leaves (one in lower case), and without any.
    ordinarySheet({{0, "", "Chantier"},
                   {1, "X", "Gros oeuvre"},
                   {0, "", "Sous la branche"},
                   {2, "X", "Fondations", 12},
                   {0, "", "Béton", 8},
                   {0, "", "Ferraillage", 120},
                   {0, "", "Non marqué"},
                   {0, "", "Minuscule", 3},
                   {2, "X", "Murs", 30},
                   {0, "", "Parpaings", 300}});
    // Replaces the ordinary kind that ordinarySheet wrote into H2. From here on, column H holds
    // detail marks instead of row keys.
    book.setText(1, 2, kKeyColumn, msg(text::MinuteKind));
    for (int row : {5, 7, 8, 12})
        book.setText(1, row, kKeyColumn, QStringLiteral("X"));
    // Row 10 shows that the detail mark is case-sensitive, unlike the outline markers: the row
    // becomes no line of "Fondations", and it isn't reported as unattached either.
    book.setText(1, 10, kKeyColumn, QStringLiteral("x"));
    GenerationSettings settings;
    settings.minuteSheet = true;
    settings.linesPerTask = LinesPerTask::UpToNextMarker; // a minute sheet takes each row alone anyway
    const GenerationOutcome outcome = planTasks(book, 1, settings);
    ASSERT_EQ(outcome.status, GenerationOutcome::Done) << outcome.message.toStdString();
    // The root from row 3, one branch and two leaves. Detail rows make no tasks, marked or not.
    ASSERT_EQ(outcome.tasks.size(), 4u);
    EXPECT_EQ(outcome.tasks[2].thirdLines, QStringLiteral("Fondations\r\n")) << "the task's row alone";
    EXPECT_EQ(outcome.unattachedRows, std::vector<int>{5}) << "the row under the branch";
    {
        db::Database database =
            db::Workspace::defaultWorkspace().openDatabase(path, {.exclusive = true, .readOnly = false, .connect = {}});
        writeTasks(database, outcome.tasks);
        database.close();
    }
    db::Database database =
        db::Workspace::defaultWorkspace().openDatabase(path, {.exclusive = false, .readOnly = true, .connect = {}});
    QStringList lines;
    database.readRows(QStringLiteral("SELECT TaskIndex, LineNumber, Description, Quantity, IndexForWholeMinute "
                                     "FROM Minute ORDER BY TaskIndex, LineNumber"),
                      {}, [&](const db::RowValues &row) {
                          lines << QStringLiteral("%1 %2 %3 %4 %5")
                                       .arg(row.value(0).toString())
                                       .arg(row.number(1))
                                       .arg(row.value(2).toString())
                                       .arg(row.number(3))
                                       .arg(row.number(4));
                      });
    EXPECT_EQ(lines, (QStringList{"0101010000000000 0  0 30000", "0101010000000000 1 Béton 8 30000",
                                  "0101010000000000 2 Ferraillage 120 30000", "0101020000000000 0  0 40000",
                                  "0101020000000000 1 Parpaings 300 40000"}));

    markMinuteSheet(book, 1, outcome.unattachedRows);
    EXPECT_EQ(book.text(1, 1, kKeyColumn), QString()) << "a minute sheet keeps no estimate path";
    // The red is the cell's fill and not its font. Row 5 is the one that planTasks returned as
    // unattached; row 7 was taken by a leaf and goes back to the light colour.
    EXPECT_EQ(book.format(1, 5, kKeyColumn).patternForeground, 0xffff0000) << "left over: red";
    EXPECT_EQ(book.format(1, 7, kKeyColumn).patternForeground, kHeaderBeige);
    EXPECT_EQ(book.text(1, 7, kKeyColumn), QStringLiteral("X")) << "the marks stay";
}

TEST_F(EstimateGenerationTest, KeysGoIntoColumnHAndThePathIntoH1)
{
    ordinarySheet({{1, "X", "Lot"}, {0, "", "suite"}, {2, "X", "Sous-lot"}});
    // A key left from an earlier generation, on a row that is only text this time. If it stayed, a
    // later update could take the row for that of a task.
    book.setText(1, 4, kKeyColumn, QStringLiteral("9x99999"));
    const GenerationOutcome outcome = plan();
    writeKeysAndPath(book, 1, outcome.tasks, QStringLiteral("/chantiers/Ecole.DEV"));
    EXPECT_EQ(book.text(1, 3, kKeyColumn), QStringLiteral("1x00002"));
    EXPECT_EQ(book.text(1, 4, kKeyColumn), QString()) << "an old key of a row without task goes";
    // The number counts tasks and not rows: the text row 4 between the two takes none, so row 5
    // has 3.
    EXPECT_EQ(book.text(1, 5, kKeyColumn), QStringLiteral("2x00003"));
    EXPECT_EQ(book.text(1, 1, kKeyColumn), QStringLiteral("/chantiers/Ecole.DEV"));
    EXPECT_EQ(book.format(1, 1, kKeyColumn).fontColor, 0xffff0000);
}

} // namespace
} // namespace kz::conversion

namespace kz::conversion {
namespace {

// Makes the old task that matchSheet and the messages need. The third lines are derived from the
// label ("Perdu" gives "Perdu", "suite", each with its CR LF), and the link fields and the
// by-total mark keep their defaults.
OldTask oldTask(const char *code, int position, int lineInSheet, const char *label, bool leaf, int option = 0)
{
    OldTask task;
    task.code = QString::fromLatin1(code);
    task.position = position;
    task.lineInSheet = lineInSheet;
    task.label = QString::fromLatin1(label);
    task.thirdLines = QStringLiteral("%1\r\nsuite\r\n").arg(QString::fromLatin1(label));
    task.leaf = leaf;
    task.option = option;
    return task;
}

TEST_F(EstimateGenerationTest, AnUpdateListsTheTasksWhoseRowsWentOrChangedLevelAndFindsTheNewRows)
{
    ordinarySheet({{1, "X", "Lot"}, {2, "X", "Nouveau"}, {2, "X", "Déplacé"}, {2, "X", "Reste"}});
    // Rows 3, 5 and 6 get keys and row 4 gets none, which makes it the new row. Old task 200003
    // has no row left, and 300004 is found by its number 4 but in a row marked at level 2.
    book.setText(1, 3, kKeyColumn, QStringLiteral("1x00002"));
    book.setText(1, 5, kKeyColumn, QStringLiteral("3x00004")); // was level 3, now level 2
    book.setText(1, 6, kKeyColumn, QStringLiteral("2x00005"));
    const std::vector<OldTask> old{oldTask("0100000000000000", 0, 0, "", false),
                                   oldTask("0101000000000000", 1, 100002, "1", false),
                                   oldTask("0101010000000000", 2, 200003, "Perdu", true),
                                   oldTask("0101010100000000", 3, 300004, "1.1.1", true),
                                   oldTask("0101020000000000", 4, 200005, "Reste", true),
                                   oldTask("0101030000000000", 5, 0, "Ajout", true)};
    const SheetMatch match = matchSheet(book, 1, old);
    // Each CR and each LF of the third lines becomes a blank, hence the double spaces. The label
    // is padded on the left. A task that changed level is listed like a lost one, with message
    // 9857 at the end to tell them apart.
    EXPECT_EQ(match.lost, (QStringList{QStringLiteral("[          Perdu] - [Perdu  suite  "),
                                       QStringLiteral("[          1.1.1] - [1.1.1  suite   ") + msg(9857)}));
    // Taken from the line number without the level: 200005 gives 5, and the level-3 task 300004
    // counts as 4, not as the greatest.
    EXPECT_EQ(match.largestKey, 5);
    EXPECT_EQ(match.newRows, std::vector<int>{4});
    // "Ajout" has line number 0, so it came from no row. The root has 0 as well, but is not named
    // in the warning.
    EXPECT_EQ(match.firstWithoutKey,
              msg(4238) + QStringLiteral(" Ajout ") + msg(5447) + QStringLiteral("\r\n\r\n") + msg(3202));
}

TEST_F(EstimateGenerationTest, AnUpdateKeepsTheKeysOfColumnHAndNumbersNewRowsAfterTheLargest)
{
    ordinarySheet({{1, "X", "Lot"}, {2, "X", "Nouveau"}, {2, "X", "Déplacé"}});
    book.setText(1, 3, kKeyColumn, QStringLiteral("1x00002"));
    book.setText(1, 5, kKeyColumn, QStringLiteral("3x00004"));
    GenerationSettings settings;
    settings.update = true;
    // Far above the keys in use, so that a number taken from the largest key can't be mistaken for
    // one taken from the task's position.
    settings.largestRowKey = 40;
    const GenerationOutcome outcome = planTasks(book, 1, settings);
    ASSERT_EQ(outcome.status, GenerationOutcome::Done) << outcome.message.toStdString();
    ASSERT_EQ(outcome.tasks.size(), 4u);
    EXPECT_EQ(outcome.tasks[1].key, QStringLiteral("1x00002"));
    // The new task is the third with the root counted, so its own number is 3, and 40 + 3 = 43.
    // Adding the largest key keeps it clear of the numbers that old tasks still hold.
    EXPECT_EQ(outcome.tasks[2].key, QStringLiteral("2x00043")) << "line 3 after the largest key 40";
    EXPECT_EQ(outcome.tasks[3].key, QStringLiteral("2x00004")) << "its level rewritten, its number kept";
    EXPECT_EQ(outcome.tasks[3].lineInSheet, 200004);

    struct Case
    {
        const char *key;
        int largest;
        QString message;
    };
    // The first two keys don't have the form of a level, an "x" and five digits, and the message
    // names the key and its row. In the third the cell is empty and the task, second after the
    // root, would get 99998 + 2 = 100000, which has one digit more than a key can hold.
    const Case refusals[] = {{"1y00002", 0, msg(9856).arg(QStringLiteral("1y00002")).arg(3)},
                             {"12", 0, msg(9856).arg(QStringLiteral("12")).arg(3)},
                             {"", 99998, msg(9850).arg(3)}};
    for (const Case &c : refusals) {
        book.setText(1, 3, kKeyColumn, QString::fromLatin1(c.key));
        settings.largestRowKey = c.largest;
        const GenerationOutcome refusedRun = planTasks(book, 1, settings);
        EXPECT_EQ(refusedRun.status, GenerationOutcome::Refused) << c.key;
        EXPECT_EQ(refusedRun.message, c.message) << c.key;
    }
}

// The minute lines of an estimate: "code description whole-minute index".
QStringList minuteLines(db::Database &database)
{
    QStringList lines;
    database.readRows(QStringLiteral("SELECT TaskIndex, Description, IndexForWholeMinute FROM Minute ORDER BY TaskIndex, LineNumber"),
                      {}, [&](const db::RowValues &row) {
                          lines << row.value(0).toString() + QLatin1Char(' ') + row.value(1).toString()
                                       + QLatin1Char(' ') + QString::number(row.number(2));
                      });
    return lines;
}

TEST_F(EstimateGenerationTest, TheMergeTakesOverTheLinesOptionsAndLinksOfTheTasksStillFound)
{
    QTemporaryDir folder;
    const QString oldPath = folder.filePath(QStringLiteral("Ancien.DEV"));
    CreateEstimateDatabase(oldPath, true, false, false);
    {
        db::Database old = db::Workspace::defaultWorkspace().openDatabase(oldPath);
        // Removes the lines that came with the new file, so that the ones inserted below are the
        // whole table and can be counted at the end.
        old.execute(QStringLiteral("DELETE FROM Minute"));
        old.execute(QStringLiteral("UPDATE WordProc SET WPRLineInExcel = 100002 WHERE WPRIndex = '0101000000000000'"));
        // The two tasks are linked: both name code 0102... in their first link text, which is the
        // first one's own code. This is the reference that has to follow when that task gets
        // another code.
        old.execute(QStringLiteral("INSERT INTO WordProc (WPRIndex, WPRPosOnScreen, WPRLineInExcel, WPRIsAMinute, "
                                   "WPRByTotal, WPRBordText01, WPRBordText02, WPRBordValue01) VALUES "
                                   "('0102000000000000', 2, 100003, -1, -1, '0102000000000000', 'LINKED', 2), "
                                   "('0103000000000000', 3, 100004, -1, 0, '0102000000000000', 'LINKED', 3)"));
        // The description holds the old code and line number, so a line still tells where it came
        // from after it has moved.
        for (const char *code : {"0102000000000000", "0103000000000000"})
            for (int line : {0, 1, 2})
                old.execute(QStringLiteral("INSERT INTO Minute (TaskIndex, LineNumber, Description) VALUES (?, ?, ?)"),
                            {QString::fromLatin1(code), line, QStringLiteral("%1/%2").arg(code).arg(line)});
        // The file is copied further down, so the connection must have finished with it first.
        old.close();
    }
    std::vector<OldTask> oldTasks;
    {
        db::Database old = db::Workspace::defaultWorkspace().openDatabase(oldPath, {.exclusive = false, .readOnly = true, .connect = {}});
        oldTasks = readOldTasks(old);
    }
    // The new sheet: a new task first, then the two old ones.
    ordinarySheet({{1, "X", "Lot"}, {1, "X", "Nouveau"}, {1, "X", "Maître"}, {1, "X", "Suiveur"}});
    book.setText(1, 3, kKeyColumn, QStringLiteral("1x00002"));
    book.setText(1, 5, kKeyColumn, QStringLiteral("1x00003"));
    book.setText(1, 6, kKeyColumn, QStringLiteral("1x00004"));
    GenerationSettings settings;
    settings.update = true;
    settings.largestRowKey = 4;
    GenerationOutcome outcome = planTasks(book, 1, settings);
    ASSERT_EQ(outcome.status, GenerationOutcome::Done);
    const QString newPath = folder.filePath(QStringLiteral("KZMIXED.DEV"));
    // The merge needs both files: the copy takes the changes, and the old file remains as the
    // source of the lines of tasks whose code changed.
    ASSERT_TRUE(QFile::copy(oldPath, newPath));
    db::Database database = db::Workspace::defaultWorkspace().openDatabase(newPath, {.exclusive = true, .readOnly = false, .connect = {}});
    // Must come before the merge: with true it writes the tasks and leaves the minute lines of the
    // old estimate in place, which mergeOldEstimate then sorts out.
    writeTasks(database, outcome.tasks, true);
    mergeOldEstimate(database, oldPath, outcome.tasks, oldTasks);
    const QStringList lines = minuteLines(database);
    // The code in front is the new one and the description shows the old one. The whole-minute
    // index is the new task's too: 40000 for the fourth task. "Nouveau" now has code 0102... and
    // is a leaf, but the lines that were under this code are gone and it gets none.
    EXPECT_EQ(lines, (QStringList{"0103000000000000 0102000000000000/0 40000",
                                  "0103000000000000 0102000000000000/1 40000",
                                  "0103000000000000 0102000000000000/2 40000",
                                  "0104000000000000 0103000000000000/0 50000",
                                  "0104000000000000 0103000000000000/1 50000",
                                  "0104000000000000 0103000000000000/2 50000"}));
    QStringList links;
    // The condition leaves out the root and "Lot". "Nouveau" passes it, with number 4 + 3 = 7,
    // thus 100007.
    database.readRows(QStringLiteral("SELECT WPRIndex, WPRByTotal, WPRBordText01, WPRBordText02, WPRBordValue01 "
                                     "FROM WordProc WHERE WPRLineInExcel > 100002 ORDER BY WPRIndex"),
                      {}, [&](const db::RowValues &row) {
                          links << QStringLiteral("%1 %2 %3 %4 %5")
                                       .arg(row.value(0).toString())
                                       .arg(row.number(1))
                                       .arg(row.value(2).toString(), row.value(3).toString())
                                       .arg(row.number(4));
                      });
    // The link text is rewritten to the new code 0103... in both tasks, so they still point to the
    // same one. The by-total mark and the link value move along unchanged. "Nouveau" must come out
    // empty, because its code belonged to the linked task in the copied file.
    EXPECT_EQ(links, (QStringList{"0102000000000000 0   0", "0103000000000000 -1 0103000000000000 LINKED 2",
                                  "0104000000000000 0 0103000000000000 LINKED 3"}))
        << links.join('|').toStdString();
    database.close();
    db::Database old = db::Workspace::defaultWorkspace().openDatabase(oldPath, {.exclusive = false, .readOnly = true, .connect = {}});
    int oldLines = 0;
    old.readRows(QStringLiteral("SELECT COUNT(*) FROM Minute"), {},
                 [&](const db::RowValues &row) { oldLines = int(row.number(0)); });
    EXPECT_EQ(oldLines, 6) << "the old estimate is only read";
}

TEST_F(EstimateGenerationTest, TheMergeKeepsMovesCopiesAndDropsTheOldLinesAsTheirTasksWent)
{
    // Old tasks A to D (keys 2 to 5), two lines each, the kept task's lines
    // with a stale whole-minute index, and a line under a code of no task.
    QTemporaryDir folder;
    const QString oldPath = folder.filePath(QStringLiteral("Ancien.DEV"));
    CreateEstimateDatabase(oldPath, true, false, false);
    const char *const names[] = {"A", "B", "C", "D"};
    // The code of the level-1 task of rank n + 1: code(1) is 0102 followed by twelve zeros.
    const auto code = [](int n) { return QStringLiteral("01%1").arg(n + 1, 2, 10, QLatin1Char('0')) + QString(12, QLatin1Char('0')); };
    {
        db::Database old = db::Workspace::defaultWorkspace().openDatabase(oldPath);
        old.execute(QStringLiteral("DELETE FROM Minute"));
        // The new file already has this first task, so it is changed into A, and the loop below
        // inserts from B on.
        old.execute(QStringLiteral("UPDATE WordProc SET WPRLineInExcel = 100002, WPRIsAMinute = -1 "
                                   "WHERE WPRIndex = '0101000000000000'"));
        for (int n = 1; n < 4; ++n)
            old.execute(QStringLiteral("INSERT INTO WordProc (WPRIndex, WPRPosOnScreen, WPRLineInExcel, WPRIsAMinute) "
                                       "VALUES (?, ?, ?, -1)"),
                        {code(n), n + 1, 100002 + n});
        // The index 7 fits no task, since the real ones are multiples of 10000. A line that stays
        // in place without having its index renewed shows up by it.
        for (int n = 0; n < 4; ++n)
            for (int line : {0, 1})
                old.execute(QStringLiteral("INSERT INTO Minute (TaskIndex, LineNumber, Description, IndexForWholeMinute) "
                                           "VALUES (?, ?, ?, 7)"),
                            {code(n), line,
                             QStringLiteral("%1/%2").arg(QLatin1String(names[n])).arg(line)});
        // No task has this code, neither old nor new. It must be gone after the merge, although no
        // lost task points to it.
        old.execute(QStringLiteral("INSERT INTO Minute (TaskIndex, LineNumber, Description) VALUES "
                                   "('0999000000000000', 0, 'orpheline')"));
        old.close();
    }
    std::vector<OldTask> oldTasks;
    {
        db::Database old = db::Workspace::defaultWorkspace().openDatabase(oldPath, {.exclusive = false, .readOnly = true, .connect = {}});
        oldTasks = readOldTasks(old);
    }
    // A stays first; C and B swap their places (and codes); B's row copied
    // with its key takes D's code, D's row went; a new row last.
    ordinarySheet({{1, "X", "A"}, {1, "X", "C"}, {1, "X", "B"}, {1, "X", "B bis"}, {1, "X", "Nouveau"}});
    // Key 3 appears twice, as when a user copies a row together with column H. The pass accepts it
    // and both tasks take B's lines. The fifth row gets no key, and D's key 5 is on no row.
    const char *const keys[] = {"1x00002", "1x00004", "1x00003", "1x00003"};
    for (int n = 0; n < 4; ++n)
        book.setText(1, kFirstDataRow + n, kKeyColumn, QString::fromLatin1(keys[n]));
    GenerationSettings settings;
    settings.update = true;
    settings.largestRowKey = 5;
    GenerationOutcome outcome = planTasks(book, 1, settings);
    ASSERT_EQ(outcome.status, GenerationOutcome::Done) << outcome.message.toStdString();
    ASSERT_EQ(outcome.tasks.size(), 6u);
    const QString newPath = folder.filePath(QStringLiteral("KZMIXED.DEV"));
    ASSERT_TRUE(QFile::copy(oldPath, newPath));
    // QFile::copy carries the permissions of the old file over to the copy, so the right to write
    // is set here before the copy is opened for writing.
    QFile::setPermissions(newPath, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    db::Database database = db::Workspace::defaultWorkspace().openDatabase(newPath, {.exclusive = true, .readOnly = false, .connect = {}});
    writeTasks(database, outcome.tasks, true);
    mergeOldEstimate(database, oldPath, outcome.tasks, oldTasks);
    const QStringList lines = minuteLines(database);
    database.close();
    QStringList expected;
    // The old task behind each of the first four new ones. A keeps its code. C and B exchange
    // 0102... and 0103..., so each has to get its lines from the old file and not from what the
    // other has just written. "B bis" sits on D's old code and must show B's lines, not D's.
    const char *const taken[] = {"A", "C", "B", "B"};
    for (int n = 0; n < 4; ++n) {
        // Plus one to pass over the root. The last task, "Nouveau", is outside the loop: it should
        // have no line, and a line of it would make the lists differ.
        const GeneratedTask &task = outcome.tasks[std::size_t(n + 1)];
        for (int line : {0, 1})
            expected << QStringLiteral("%1 %2/%3 %4").arg(task.code, QLatin1String(taken[n])).arg(line)
                            .arg(qint64(task.wholeMinuteIndex));
    }
    // Comparing the whole table also covers what must be absent: D's lines, the line without a
    // task, and doubled lines of A.
    EXPECT_EQ(lines, expected) << lines.join('|').toStdString();
}

} // namespace
} // namespace kz::conversion
