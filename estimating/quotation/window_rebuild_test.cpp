/*
 * Checks that rebuilding an estimate window repairs the minute lines in the database and refills
 * the tree sheet and the bill without losing what the user put there. A test first calls load(),
 * which makes a small priced estimate, registers it and runs the form loading, itself already a
 * rebuild. The test then disturbs the database, the settings or the workbook, usually rebuilds,
 * and reads the result back. Row numbers in the expectations follow from the fixture trees, so
 * changing a tree means recounting them. The later tests compare sheets as lists of strings, one
 * per cell, row or column.
 */
#include "quotation_settings.h"
#include "window_rebuild.h"

#include "estimating/estimate/estimate_context.h"
#include "estimating/estimatewindow/estimate_loading.h"
#include "estimating/estimatewindow/estimate_window_test_support.h"
#include "quotation_build.h"
#include "quotation_templates.h"
#include "common/folders.h"
#include "task_record.h"
#include "estimating/estimate/quotation_layout.h"
#include "platform/sheet/workbook.h"
#include "platform/tree/tree_model.h"
#include "common/estimatefile/row_memo.h"
#include "estimating/tasktree/row_memo_records.h"
#include "estimating/estimatewindow/sheet_format_commands.h"

#include <QFile>

#include <gtest/gtest.h>

namespace kz {
namespace {

// Holds the one estimate a test works on. A test calls load() before anything else, since
// minuteLines() goes through the estimate pointer, which is empty until then.
class WindowRebuild : public ::testing::Test
{
protected:
    // Goes through the same stages as opening a window: the priced file is made, registered, then
    // loaded. The reference returned stays good until the estimate is reset or load() is called
    // again.
    EstimateContext &load(const std::vector<FixtureTask> &tasks = kSmallTree)
    {
        path = bed.makePricedEstimate(QStringLiteral("Rebuild.DEV"), tasks);
        estimate = std::make_unique<EstimateContext>(bed.registerEstimate(path));
        EmulateFormLoading(*estimate);
        return *estimate;
    }
    QStringList minuteLines()
    {
        db::Recordset rs = estimate->WPRObject().openRecordset(
            QStringLiteral("SELECT TaskIndex, LineNumber FROM Minute ORDER BY TaskIndex, LineNumber"));
        QStringList lines;
        for (; !rs.eof(); rs.moveNext())
            lines << rs.value(u"TaskIndex").toString().left(6) + QLatin1Char('/') + rs.value(u"LineNumber").toString();
        return lines;
    }

    // Declared before the estimate on purpose of lifetime: members are destroyed in reverse order,
    // so the estimate goes while the bed that registered it still exists.
    EstimateWindowTestBed bed;
    QString path;
    std::unique_ptr<EstimateContext> estimate;
};

TEST_F(WindowRebuild, OnlyTasksWithoutSubTasksOwnMinuteLines)
{
    EstimateContext &context = load();
    db::Database &database = context.WPRObject();
    for (const char *code : {"0101000000000000", "0999000000000000"})
        database.execute(QStringLiteral("INSERT INTO Minute (TaskIndex, LineNumber, Description) VALUES (?, 5, 'x')"),
                         {QString::fromLatin1(code)});
    database.execute(QStringLiteral("DELETE * FROM Minute WHERE TaskIndex = '0102000000000000'"));
    ReindexCurrentFile(context, true, true, true);
    // Neither 010100 nor 099900 appears, and 010200 is back with both its lines, though nothing
    // but the rebuild could have added them.
    EXPECT_EQ(minuteLines(), QStringList({"010101/0", "010101/1", "010102/0", "010102/1", "010200/0", "010200/1"}));
}

// The marks of whole minutes are cleared on the tasks and on the lines that
// stay; the lines of a vanished code go whatever the case it was written in.
TEST_F(WindowRebuild, WholeMinuteMarksAreClearedAndVanishedCodesGoInAnyCase)
{
    EstimateContext &context = load();
    db::Database &database = context.WPRObject();
    int line = 5;
    for (const char *code : {"0999AB0000000000", "0999ab0000000000"})
        database.execute(QStringLiteral("INSERT INTO Minute (TaskIndex, LineNumber, Description) VALUES (?, ?, 'x')"),
                         {QString::fromLatin1(code), line++});
    database.execute(QStringLiteral("INSERT INTO Minute (TaskIndex, LineNumber, Description, IndexForWholeMinute) "
                                    "VALUES ('0101010000000000', 5, 'kept', 3)"));
    // Marks are disturbed in two ways, a number and a NULL, on lines as well as on tasks, because
    // both have to end as 0.
    database.execute(QStringLiteral("UPDATE Minute SET IndexForWholeMinute = NULL "
                                    "WHERE TaskIndex = '0101020000000000' AND LineNumber = 1"));
    database.execute(QStringLiteral("UPDATE WordProc SET WPRWholeMinuteIndex = NULL WHERE WPRIndex = '0101000000000000'"));
    database.execute(QStringLiteral("UPDATE WordProc SET WPRWholeMinuteIndex = 7 WHERE WPRIndex = '0102000000000000'"));
    ReindexCurrentFile(context, true, true, true);
    EXPECT_EQ(minuteLines(), QStringList({"010101/0", "010101/1", "010101/5", "010102/0", "010102/1", "010200/0",
                                          "010200/1"}));
    // An aggregate query without grouping gives one row even when nothing matches, so the value is
    // read without testing for the end of the recordset.
    const auto count = [&database](const char *sql) {
        db::Recordset rs = database.openRecordset(QString::fromLatin1(sql));
        return rs.value(0).toInt();
    };
    // NULL is asked for by name because in SQL a comparison of NULL with 0 is not true: with the
    // second condition alone, a mark left NULL would go uncounted.
    EXPECT_EQ(count("SELECT COUNT(*) FROM Minute WHERE IndexForWholeMinute IS NULL OR IndexForWholeMinute <> 0"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM WordProc WHERE WPRWholeMinuteIndex IS NULL OR WPRWholeMinuteIndex <> 0"), 0);
}

// A leaf's lines written with its code in another case are its own: they
// stay, none is added, and line 0 gets the task's description.
TEST_F(WindowRebuild, ALeafsLinesAreFoundWhateverTheCaseOfTheirCode)
{
    // The tree is a root and one leaf whose code has a lower case letter. Its lines are then
    // rewritten with the upper case code while the task keeps its own spelling.
    EstimateContext &context = load({{"0100000000000000", 0, "", "", 1, 0}, {"01a1000000000000", 1, "Enduit", "m2", 2, 10}});
    db::Database &database = context.WPRObject();
    database.execute(QStringLiteral("UPDATE Minute SET TaskIndex = '01A1000000000000' WHERE TaskIndex = '01a1000000000000'"));
    database.execute(QStringLiteral("UPDATE Minute SET Description = 'ancien texte', Familly = 'x' "
                                    "WHERE TaskIndex = '01A1000000000000' AND LineNumber = 0"));
    ReindexCurrentFile(context, true, true, true);
    db::Recordset rs = database.openRecordset(
        QStringLiteral("SELECT TaskIndex, LineNumber, Description, Familly FROM Minute ORDER BY LineNumber"));
    QStringList lines;
    for (; !rs.eof(); rs.moveNext())
        lines << rs.value(0).toString() + QLatin1Char('/') + rs.value(1).toString() + QLatin1Char('/')
                     + (rs.value(1).toInt() == 0 ? rs.value(2).toString() + QLatin1Char('/') + rs.value(3).toString()
                                                 : QString());
    // Two entries and no more show that no second pair was added under the lower case code. The
    // former description is found in Familly once the new one has replaced it.
    EXPECT_EQ(lines, QStringList({"01A1000000000000/0/Enduit/ancien texte", "01A1000000000000/1/"}));
}

// The line 0 a leaf's code finds is written, in whatever case its code is,
// and that of a leaf whose lines the rebuild adds.
TEST_F(WindowRebuild, EveryLineZeroOfALeafIsDescribed)
{
    EstimateContext &context = load({{"0100000000000000", 0, "", "", 1, 0},
                                     {"01a1000000000000", 1, "Enduit", "m2", 2, 10},
                                     {"01B2000000000000", 2, "Peinture", "m2", 1, 5}});
    db::Database &database = context.WPRObject();
    database.execute(QStringLiteral("DELETE * FROM Minute"));
    database.execute(QStringLiteral("INSERT INTO Minute (TaskIndex, LineNumber, Description, Familly) VALUES "
                                    "('01A1000000000000', 0, 'ancien', 'x'), ('01a1000000000000', 1, 'ligne', 'z')"));
    ReindexCurrentFile(context, true, true, true);
    QStringList lines;
    // Ordering by rowid lists the line inserted by the test before the one the rebuild adds later.
    database.readRows(QStringLiteral("SELECT TaskIndex, LineNumber, Description, Familly FROM Minute "
                                     "WHERE LineNumber = 0 ORDER BY rowid"),
                      {}, [&lines](const db::RowValues &values) {
                          // Position 1, the line number, is left out since the query already
                          // limits it to 0.
                          lines << QStringList{values.value(0).toString(), values.value(2).toString(),
                                               values.value(3).toString()}.join(QLatin1Char('/'));
                      });
    // The line that was there keeps its old text "ancien" in Familly. The added one had no earlier
    // description, hence the empty end after "Peinture/".
    EXPECT_EQ(lines, QStringList({"01A1000000000000/Enduit/ancien", "01B2000000000000/Peinture/"}))
        << lines.join(QLatin1Char('|')).toStdString();
}

// Every line 0 leaves a rebuild marked for recalculation, whether the rebuild
// wrote its description or not, and a line 0 it adds as well; a mark written
// in another case is the mark and stays as it is.
TEST_F(WindowRebuild, EveryLineZeroLeavesTheRebuildMarkedForRecalculation)
{
    struct Case
    {
        const char *code;
        const char *unit; // nullptr: NULL
        // Whether Familly is spoiled in the first pass, which makes the rebuild write the
        // description of that line again.
        bool describedAgain;
        const char *expected;
    };
    // The cases cover a Unit that is NULL, an ordinary one, and the mark in lower case. The last
    // must come back as "recalc!", not rewritten in capitals. The leaf of the second case loses
    // its lines below, so what is checked there is an added line.
    const Case cases[] = {
        {"0101010000000000", nullptr, true, "RECALC!"},
        {"0101020000000000", "m2", true, "RECALC!"},
        {"0102000000000000", "recalc!", true, "recalc!"},
    };
    EstimateContext &context = load();
    db::Database &database = context.WPRObject();
    ReindexCurrentFile(context, true, true, true);
    // The first pass spoils Familly and so forces a description to be written; the second leaves
    // the texts alone. The mark must be set in both, which shows that it does not depend on the
    // description being written.
    for (const bool unchangedToo : {false, true}) {
        SCOPED_TRACE(unchangedToo ? "descriptions kept" : "descriptions written");
        for (const Case &c : cases) {
            // A null pointer in the table becomes an empty db::Value, which is stored as NULL and
            // not as an empty text.
            database.execute(QStringLiteral("UPDATE Minute SET Unit = ? WHERE TaskIndex = ? AND LineNumber = 0"),
                             {c.unit ? db::Value(QString::fromLatin1(c.unit)) : db::Value(), QString::fromLatin1(c.code)});
            if (c.describedAgain && !unchangedToo)
                database.execute(QStringLiteral("UPDATE Minute SET Familly = 'x' WHERE TaskIndex = ? AND LineNumber = 0"),
                                 {QString::fromLatin1(c.code)});
        }
        // A leaf without lines: both are added.
        database.execute(QStringLiteral("DELETE * FROM Minute WHERE TaskIndex = '0101020000000000'"));
        ReindexCurrentFile(context, true, true, true);
        for (const Case &c : cases) {
            db::Recordset rs = database.openRecordset(QStringLiteral(
                "SELECT Unit, Familly, Description FROM Minute WHERE TaskIndex = '%1' AND LineNumber = 0").arg(
                QString::fromLatin1(c.code)));
            // Stops here when the line is missing, as the values read next would have no row
            // behind them.
            ASSERT_FALSE(rs.eof()) << c.code;
            const bool added = QLatin1String(c.code) == QLatin1String("0101020000000000");
            EXPECT_EQ(rs.value(0).toString(), QString::fromLatin1(added ? "RECALC!" : c.expected)) << c.code;
            if (!added) {
                // Familly takes the description the line had before, cut to 20 characters; the
                // task's text has not changed, so it equals the start of the present description.
                // An added line had no earlier description and is left out of this check.
                EXPECT_EQ(rs.value(1).toString(), rs.value(2).toString().left(20)) << c.code;
            }
        }
    }
}

// Every line 0 that stays leaves a rebuild with its task's calculation sheets
// marked (FreeDouble2 = 0), whether the rebuild wrote it, added it or left
// it; other lines keep what they hold. So with a save offered first, and so
// when the rebuild fails (its template gone): its work goes back, the marks
// stay.
TEST_F(WindowRebuild, EveryLineZeroLeavesTheRebuildWithItsCalculationSheetsMarked)
{
    // Failed has to stay the last way tried: it removes the quotation template, which this test
    // does not put back, and the earlier rounds need it.
    enum class Way { Plain, SaveOffered, Failed };
    // One line of the Minute table with its FreeDouble2 before the rebuild and the text expected
    // afterwards, for a rebuild that succeeds and for one that throws.
    struct Line
    {
        const char *code;
        int line;
        // Empty stands for Null, kept apart from 0 because 0 is the mark itself.
        std::optional<double> before;
        const char *after, *afterFailure; // what the line holds: "-" no such line
    };
    // The last two rows tell success from failure. The parent's line is removed by a rebuild that
    // succeeds but is there again, marked, after a failed one; the line to be added exists only
    // when the rebuild succeeds.
    const Line lines[] = {
        {"0101010000000000", 0, 7, "0", "0"},       // described again by the rebuild
        {"0101020000000000", 0, {}, "0", "0"},      // left as it is (Null before)
        {"0101020000000000", 1, 5, "5", "5"},       // not a line 0
        {"0101010000000000", 1, {}, "Null", "Null"}, // not a line 0, Null
        {"0101000000000000", 0, 3, "-", "0"},       // of a parent task: goes
        {"0102000000000000", 0, {}, "0", "-"},      // added by the rebuild (deleted before)
    };
    for (Way way : {Way::Plain, Way::SaveOffered, Way::Failed}) {
        SCOPED_TRACE(int(way));
        // Lets go of the estimate of the previous round before the next file is made and
        // registered under its own name, Marked0, Marked1 or Marked2.
        estimate.reset();
        path = bed.makePricedEstimate(QStringLiteral("Marked%1.DEV").arg(int(way)), kSmallTree);
        estimate = std::make_unique<EstimateContext>(bed.registerEstimate(path));
        EmulateFormLoading(*estimate);
        EstimateContext &context = *estimate;
        db::Database &database = context.WPRObject();
        // Lines 0 as a rebuild leaves them: the next one writes only those that changed.
        ReindexCurrentFile(context, true, true, true);
        // These changes come after the first rebuild, which would otherwise have repaired them.
        // They leave one line to add, one to remove and one to describe again, beside lines with
        // nothing to write.
        database.execute(QStringLiteral("DELETE * FROM Minute WHERE TaskIndex = '0102000000000000'"));
        database.execute(QStringLiteral("INSERT INTO Minute (TaskIndex, LineNumber, Description) "
                                        "VALUES ('0101000000000000', 0, 'x')"));
        database.execute(QStringLiteral("UPDATE Minute SET Familly = 'x' WHERE TaskIndex = '0101010000000000' "
                                        "AND LineNumber = 0"));
        // For the line deleted just above, this update finds no row and does nothing; its mark can
        // come from the rebuild alone.
        for (const Line &l : lines)
            database.execute(QStringLiteral("UPDATE Minute SET FreeDouble2 = ? WHERE TaskIndex = ? AND LineNumber = ?"),
                             {l.before ? db::Value(*l.before) : db::Value(), QString::fromLatin1(l.code), l.line});
        if (way == Way::SaveOffered) {
            // Moves the last save far enough back for the rebuild to offer a save. The answer has
            // to be queued beforehand, as the question comes up during the call.
            context.window().LastSaveTime -= 0.01;
            bed.prompts().queueAnswer(MessageAnswer::No); // no save: the rebuild goes on
        }
        if (way == Way::Failed) {
            QFile::remove(ProgramPath + kQuotationTemplateName);
            EXPECT_THROW(ReindexCurrentFile(context, true, true, true), QuotationTemplateError);
            // The rebuild must close its transaction even when it throws, or later writes would
            // join work that was never finished.
            EXPECT_EQ(database.transactionLevel(), 0);
        } else {
            const int said = int(bed.prompts().messageTexts().size());
            ReindexCurrentFile(context, true, true, true);
            // Exactly one more message when a save is due and none in the plain way, which shows
            // that the second way really went through the offer.
            EXPECT_EQ(int(bed.prompts().messageTexts().size()), said + (way == Way::SaveOffered ? 1 : 0));
        }
        for (const Line &l : lines) {
            SCOPED_TRACE(QStringLiteral("%1/%2").arg(QString::fromLatin1(l.code)).arg(l.line).toStdString());
            // Stays "-" when the query finds no row, since the function that reads the values is
            // then not called.
            QString held = QStringLiteral("-");
            database.readRows(QStringLiteral("SELECT FreeDouble2 FROM Minute WHERE TaskIndex = ? AND LineNumber = ?"),
                              {QString::fromLatin1(l.code), l.line}, [&held](const db::RowValues &values) {
                                  // Null is tested before converting, as a Null turned into a
                                  // number would read as 0 and pass for a mark.
                                  held = values.value(0).isNull() ? QStringLiteral("Null")
                                                                  : QString::number(values.value(0).toDouble());
                              });
            EXPECT_EQ(held.toStdString(), way == Way::Failed ? l.afterFailure : l.after);
        }
    }
}

// Traced: the label "Murs." has 5 characters, leaving 41 for the description. Its 41st character
// falls inside "centimètres" (characters 40 to 50), so the cut goes back to the blank after
// "vingt", at 38 characters. With "Murs. - " in front, the whole makes 46.
TEST_F(WindowRebuild, LineZeroCarriesTheLabelAndTheStartOfTheDescription)
{
    EstimateContext &context = load();
    context.WPRObject().execute(QStringLiteral("UPDATE WordProc SET WPRLabel = 'Murs.', WPRThirdLines = ? "
                                               "WHERE WPRIndex = '0101020000000000'"),
                                {QStringLiteral("Maçonnerie de parpaings creux de vingt centimètres enduits")});
    ReindexCurrentFile(context, true, true, true);
    db::Recordset rs = context.WPRObject().openRecordset(QStringLiteral(
        "SELECT Description FROM Minute WHERE TaskIndex = '0101020000000000' AND LineNumber = 0"));
    // 46 - 5 = 41 characters at most, cut at a blank.
    EXPECT_EQ(rs.value(u"Description").toString(), QStringLiteral("Murs. - Maçonnerie de parpaings creux de vingt"));
}

TEST_F(WindowRebuild, SpecialColumnsAndWidthsSurviveAFullRebuild)
{
    EstimateContext &context = load();
    sheet::Workbook &book = context.quotation();
    // Column 30 is one of the special columns; rows 1 and 2 are caption rows, so this covers texts
    // that stand beside no task.
    book.setText(kBillSheet, 1, 30, QStringLiteral("FO-PR"));
    book.setText(kBillSheet, 2, 30, QStringLiteral("ID:01"));
    book.setColumnWidth(kBillSheet, 2, 2, 61);
    ReindexCurrentFile(context, true, true, true);
    EXPECT_EQ(book.text(kBillSheet, 1, 30), QStringLiteral("FO-PR"));
    EXPECT_EQ(book.text(kBillSheet, 2, 30), QStringLiteral("ID:01"));
    EXPECT_EQ(book.columnWidth(kBillSheet, 2), 61);
    // The same rebuild without keeping the layout drops the text, so its survival above is the
    // work of the first flag and not of cells left untouched.
    ReindexCurrentFile(context, false, true, true);
    EXPECT_TRUE(book.text(kBillSheet, 1, 30).isEmpty());
}

// The heading and the subtotal of a parent carry the same code, so the code alone cannot tell
// which of the two rows a note belongs to.
TEST_F(WindowRebuild, NotesBesideAParentsHeadingAndItsSubtotalStayOnTheirRows)
{
    EstimateContext &context = load();
    sheet::Workbook &book = context.quotation();
    // "Gros oeuvre": its heading row, then the subtotal row after its tasks;
    // both rows know the task by its code.
    const int treeRow = 4;
    ASSERT_EQ(book.text(kTreeSheet, treeRow, TreeColumn::Label).trimmed(), QStringLiteral("Gros oeuvre"));
    std::vector<int> rows;
    // Finds the rows by their content instead of fixed numbers: the bill column TreeRow must point
    // to the parent's tree row and the code must not be blank.
    for (int row = kFirstTaskRow; row <= book.maxRow(kBillSheet); ++row)
        if (int(book.number(kBillSheet, row, BillColumn::TreeRow)) == treeRow
            && !book.text(kBillSheet, row, BillColumn::Code).trimmed().isEmpty())
            rows.push_back(row);
    // Must stop the test here, since rows[0] and rows[1] are used without further checks.
    ASSERT_EQ(rows.size(), 2u);
    book.setText(kBillSheet, rows[0], 30, QStringLiteral("Gros oeuvre : lot 1"));
    // A note on the row just under the heading, in another special column, has to return to the
    // same place relative to that heading.
    book.setText(kBillSheet, rows[0] + 1, 31, QStringLiteral("sous la ligne du lot"));
    book.setText(kBillSheet, rows[1], 30, QStringLiteral("Sous-total revu"));
    ReindexCurrentFile(context, true, true, true);
    // The row numbers found before the rebuild are still right because the tree has not changed.
    EXPECT_EQ(book.text(kBillSheet, rows[0], 30), QStringLiteral("Gros oeuvre : lot 1"));
    EXPECT_EQ(book.text(kBillSheet, rows[0] + 1, 31), QStringLiteral("sous la ligne du lot"));
    EXPECT_EQ(book.text(kBillSheet, rows[1], 30), QStringLiteral("Sous-total revu"));
}

TEST_F(WindowRebuild, TheUsersWorkOnTheSheetsSurvivesAFullRebuild)
{
    EstimateContext &context = load();
    sheet::Workbook &book = context.quotation();
    quotationSettings(context).TVAEuroString = QStringLiteral("0010000003"); // three free rows
    ReindexCurrentFile(context, false, true, true);
    // Cell 1,13 of the bill holds the row number of the total, so the free rows are found from it:
    // total + 2 is the second row below.
    const int total = int(book.number(kBillSheet, 1, 13));
    book.setText(kBillSheet, total + 2, 2, QStringLiteral("Validité de l'offre : 3 mois"));
    book.defineName(QStringLiteral("WRITE_Total"), QStringLiteral("Edition!$F$%1").arg(total));
    book.changeFormat(kTreeSheet, {6, 1, 6, 1}, [](sheet::CellFormat &f) {
        f.pattern = 1;
        f.patternForeground = qRgb(255, 255, 0);
    });
    // The setup is changed in a local copy and takes effect when handed back to the workbook.
    sheet::PageSetup setup = book.pageSetup(kBillSheet);
    setup.header = QStringLiteral("&CDevis");
    book.setPageSetup(kBillSheet, setup);
    sheet::DrawnObject logo;
    logo.kind = sheet::DrawnObjectKind::Line;
    // Seven are added because the first objects count as the sheet's own and are not carried over;
    // just one is found after the rebuild.
    for (int k = 0; k < 7; ++k)
        book.addObject(kBillSheet, logo); // the first ones are the sheet's own
    ReindexCurrentFile(context, true, true, true);
    EXPECT_EQ(book.text(kBillSheet, total + 2, 2), QStringLiteral("Validité de l'offre : 3 mois"));
    EXPECT_FALSE(book.nameDefinition(QStringLiteral("WRITE_Total")).isEmpty());
    EXPECT_EQ(book.format(kTreeSheet, 6, 4).patternForeground, qRgb(255, 255, 0));
    EXPECT_EQ(book.pageSetup(kBillSheet).header, QStringLiteral("&CDevis"));
    EXPECT_EQ(book.objects(kBillSheet).size(), 1u);
}

TEST_F(WindowRebuild, HeaderTextsFollowTheBillMode)
{
    EstimateContext &context = load();
    sheet::Workbook &book = context.quotation();
    // The captions read as message numbers in angle brackets, so what is checked is which message
    // goes into which cell, not its wording.
    EXPECT_EQ(book.text(kBillSheet, 1, 2), QStringLiteral("<4441>"));
    EXPECT_EQ(book.text(kTreeSheet, 2, 9), QStringLiteral("<6316>"));
    context.window().EnvirWord = 0x800;
    // Writes the caption rows alone; the change of mode needs no rebuild to show in them.
    writeSheetCaptions(context);
    EXPECT_EQ(book.text(kTreeSheet, 1, 7), QStringLiteral("<1602>"));
    EXPECT_EQ(book.text(kBillSheet, 2, 7), QStringLiteral("<4572>"));
    EXPECT_EQ(book.text(kBillSheet, 1, 5), QStringLiteral("<5525>"));
}

TEST_F(WindowRebuild, OptionTasksStandUnderTheTotals)
{
    // A copy, because kSmallTree is shared with the other tests.
    std::vector<FixtureTask> tasks = kSmallTree;
    tasks[3].optionMode = 1; // "Murs" is an option, of quantity 0 as every option
    tasks[3].quantity = 0;
    EstimateContext &context = load(tasks);
    sheet::Workbook &book = context.quotation();
    EstimateWindowTestBed::calculate(context); // the loading rebuilt the window
    // Bill: root 3, "Gros oeuvre" 5, "Fondations" 7, subtotal 9, "Peinture" 11, total 13,
    // options heading 14, "Murs" 17, last row 19.
    EXPECT_EQ(book.number(kBillSheet, 1, 13), 13);
    EXPECT_EQ(book.text(kBillSheet, 14, 1), QStringLiteral("<5139>"));
    EXPECT_EQ(book.text(kBillSheet, 17, BillColumn::Code), QStringLiteral("0101020000000000"));
    // The option moves to the end of the bill but keeps its place in the tree, so bill row 17 has
    // to refer to tree row 6. The upper case makes the check independent of how the sheet name is
    // written in the formula.
    EXPECT_EQ(book.formula(kBillSheet, 17, 5).toUpper(), QStringLiteral("ARBORESCENCE!E6"));
    EXPECT_EQ(book.text(kTreeSheet, 6, TreeColumn::Code), QStringLiteral("0101020000000000"));
    EXPECT_EQ(book.text(kBillSheet, 19, BillColumn::Code), QStringLiteral("LAST ROW"));
    EXPECT_DOUBLE_EQ(book.number(kBillSheet, 13, 6), 230); // the option stays out of the total
}

TEST_F(WindowRebuild, LineSpacingAndNumberFormatsFollowTheOptions)
{
    EstimateContext &context = load();
    sheet::Workbook &book = context.quotation();
    // Two settings of the line spacing with the height a spacing row gets; a height of 0 makes the
    // row disappear from view.
    const struct { int spacing; double height; } spacings[] = {{1, 128}, {4, 0}};
    for (const auto &c : spacings) {
        context.window().GlobalInterligne = qint16(c.spacing);
        HideBlankRows(context, 3, book.maxRow(kBillSheet));
        EXPECT_EQ(book.rowHeight(kBillSheet, 8), c.height) << c.spacing; // spacing row above "Murs"
    }
    // The setting is not simply the number of decimals: 1 gives none, 2 gives one, and both 0 and
    // 3 give two.
    const struct { int decimals; const char *format; } prices[] = {
        {0, "#,##0.00"}, {1, "#,##0"}, {2, "#,##0.0"}, {3, "#,##0.00"},
    };
    for (const auto &c : prices) {
        quotationSettings(context).NbDecPrice = qint16(c.decimals);
        // Applies the formats to the sheets as they stand, so the settings can be tried one after
        // the other without a rebuild.
        FormatTheColsRounded(context);
        EXPECT_EQ(book.format(kBillSheet, 7, 5).numberFormat, QString::fromLatin1(c.format)) << c.decimals;
    }
    // The quantity's decimals are those its rounding setting gives.
    const struct { int rounding; const char *format; } quantities[] = {
        {0, "#,##0.00"}, {1, "#,##0.0"}, {2, "#,##0"}, {3, "General"}, {4, "#,##0.000"},
    };
    // The quantity of "Fondations" is read on both sheets, tree row 5 and bill row 7, as the two
    // must show the same decimals.
    for (const auto &c : quantities) {
        quotationSettings(context).RoundedQtyInBordereau = qint16(c.rounding);
        FormatTheColsRounded(context);
        EXPECT_EQ(book.format(kTreeSheet, 5, 4).numberFormat, QString::fromLatin1(c.format)) << c.rounding;
        EXPECT_EQ(book.format(kBillSheet, 7, 4).numberFormat, QString::fromLatin1(c.format)) << c.rounding;
    }
}

TEST_F(WindowRebuild, BillRowsAreFittedToTheirText)
{
    EstimateContext &context = load();
    sheet::Workbook &book = context.quotation();
    // Taken before the long text is written, as the measure of a row holding one line.
    const double oneLine = book.rowHeight(kBillSheet, 9); // "Murs"
    RowMemo memo;
    memo.rows = {BillRowLook()};
    // Forty times ten characters make 400, far more than one line of the column can hold.
    for (int k = 0; k < 40; ++k)
        memo.rows[0].text += QStringLiteral("parpaings ");
    db::Recordset &tasks = context.WPRCloneRecordset();
    // The index has to be chosen before seek(), which looks the code up in it.
    tasks.setIndex(QStringLiteral("MasterIndex"));
    ASSERT_TRUE(tasks.seek(db::SeekComparison::Equal, {QStringLiteral("0101020000000000")}));
    // The field is emptied and then filled within one edit; nothing reaches the record until
    // update().
    tasks.edit();
    tasks.setValue(u"WPRDataMemo", QString());
    WriteDataMemo(tasks, formatRowMemo(memo));
    tasks.update();
    ReindexCurrentFile(context, true, true, true);
    EXPECT_GT(book.rowHeight(kBillSheet, 9), 2 * oneLine) << "a long description takes several lines";

    // With heights set by hand, the rebuild must leave 300 in place although the text of the row
    // has not changed and would be fitted otherwise.
    quotationSettings(context).SetRowManual = -1;
    book.setRowHeight(kBillSheet, 9, 9, 300);
    ReindexCurrentFile(context, true, true, true);
    EXPECT_EQ(book.rowHeight(kBillSheet, 9), 300) << "heights set by hand stay";
}

// Every cell of the tree sheet and the bill as the user sees it: text and font.
QStringList shownSheets(const sheet::Workbook &book)
{
    QStringList cells;
    // Limited to columns 1 to 13, without the special columns, and to the font name among the
    // formats. Text and font go in through a single arg() call, so a percent sign followed by a
    // digit in a cell is not taken for a placeholder.
    for (int sheetNumber : {kTreeSheet, kBillSheet})
        for (int row = 1; row <= book.maxRow(sheetNumber); ++row)
            for (int column = 1; column <= 13; ++column)
                cells << QStringLiteral("%1!%2,%3 %4 [%5]")
                             .arg(sheetNumber)
                             .arg(row)
                             .arg(column)
                             .arg(book.text(sheetNumber, row, column), book.format(sheetNumber, row, column).fontName);
    return cells;
}

TEST_F(WindowRebuild, ATaskReadWhileTheBillIsBuiltLeavesTheBillWhole)
{
    EstimateContext &context = load();
    // Gives the reference from an undisturbed rebuild, to be compared with one during which a task
    // is read.
    ReindexCurrentFile(context, true, true, true);
    const QStringList whole = shownSheets(context.quotation());
    // While the build lets the window repaint (it does at its first task),
    // the window reads the task selected in the tree, as it does when it
    // finishes its opening or when the user clicks the tree.
    int reads = 0;
    // Runs in the middle of the next rebuild: it selects the last node of the tree and reads its
    // task, which could move or change state the build is still using.
    context.hooks().processEvents = [&context, &reads] {
        tree::TreeModel &catalog = context.Catalog();
        catalog.setSelectedNode(catalog.node(catalog.count()));
        ReadInformation(context, false);
        ++reads;
    };
    ReindexCurrentFile(context, true, true, true);
    // Without this the comparison would also succeed if the hook had never run, and would prove
    // nothing.
    ASSERT_GT(reads, 0);
    EXPECT_EQ(shownSheets(context.quotation()), whole);
}

// Everything the rebuild writes into the tree sheet and the bill, cell by
// cell: text, formula, value and the whole format; each row's height and
// hidden state; the sheets' sizes and column widths.
QString valueText(const sheet::Value &v)
{
    // Seventeen significant digits are enough to tell two different doubles apart, so a tiny
    // change in a calculated value still shows.
    if (v.isNumber())
        return QString::number(v.number(), 'g', 17);
    // The quotes separate the text 12 from the number 12, and an empty text from an empty cell,
    // which gives an empty string at the end.
    if (v.isText())
        return QLatin1Char('"') + v.text() + QLatin1Char('"');
    if (v.isBoolean())
        return v.boolean() ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
    if (v.isError())
        return QStringLiteral("#%1").arg(int(v.error()));
    return QString();
}

// Writes both sheets out so that two states can be compared with a single equality. A difference
// in size, width, height, hidden state or cell format changes at least one string.
QStringList wholeSheets(const sheet::Workbook &book)
{
    QStringList cells;
    const auto border = [](const sheet::Border &b) { return QStringLiteral("%1/%2").arg(b.style).arg(b.color, 0, 16); };
    for (int sheetNumber : {kTreeSheet, kBillSheet}) {
        const int lastRow = std::max(book.maxRow(sheetNumber), book.lastRow(sheetNumber));
        // At least 40 columns are read, so the special columns used by the tests, such as 28 and
        // 30, are compared even when the sheet ends sooner.
        const int lastColumn = std::max(book.lastColumn(sheetNumber), 40);
        cells << QStringLiteral("sheet %1: %2 rows, %3 columns").arg(sheetNumber).arg(book.maxRow(sheetNumber))
                     .arg(book.maxColumn(sheetNumber));
        for (int column = 1; column <= lastColumn; ++column)
            cells << QStringLiteral("%1 column %2 %3 %4").arg(sheetNumber).arg(column)
                         .arg(book.columnWidth(sheetNumber, column)).arg(book.isColumnHidden(sheetNumber, column));
        for (int row = 1; row <= lastRow; ++row) {
            cells << QStringLiteral("%1 row %2 %3 %4").arg(sheetNumber).arg(row).arg(book.rowHeight(sheetNumber, row))
                         .arg(book.isRowHidden(sheetNumber, row));
            for (int column = 1; column <= lastColumn; ++column) {
                const sheet::CellFormat f = book.format(sheetNumber, row, column);
                // Each argument fills the lowest numbered placeholder still free, so the order of
                // the calls has to follow the numbers in the pattern. A new field needs its own
                // number at the matching place, with the later ones moved up.
                cells << QStringLiteral("%1!%2,%3 %4 =%5 [%6] {%7 %8 %9%10%11%12 %13 | %14 %15 %16 %17 %18 | %19 %20 %21 "
                                        "| %22 %23 %24 %25 | %26 %27}")
                             .arg(sheetNumber).arg(row).arg(column)
                             .arg(book.text(sheetNumber, row, column),
                                  book.hasFormula(sheetNumber, row, column) ? book.formula(sheetNumber, row, column)
                                                                            : QString(),
                                  valueText(book.value(sheetNumber, row, column)), f.fontName)
                             .arg(f.fontSize).arg(f.bold).arg(f.italic).arg(f.underline).arg(f.strikeOut)
                             .arg(f.fontColor, 0, 16)
                             .arg(f.numberFormat).arg(int(f.horizontal)).arg(int(f.vertical)).arg(f.wrapText)
                             .arg(f.orientation)
                             .arg(f.pattern).arg(f.patternForeground, 0, 16).arg(f.patternBackground, 0, 16)
                             .arg(border(f.left), border(f.right), border(f.top), border(f.bottom))
                             .arg(f.locked).arg(f.hidden);
            }
        }
    }
    return cells;
}

// A tree of three levels with a forced price, an option task, descriptions
// given a font and an alignment, notes in the special columns and a row
// hidden by the user.
const std::vector<FixtureTask> kRichTree = {
    {"0100000000000000", 0, "", "", 1, 0},
    {"0101000000000000", 1, "Gros oeuvre", "", 1, 0},
    {"0101010000000000", 2, "Fondations", "", 1, 0},
    {"0101010100000000", 3, "Semelles", "m3", 2, 100},
    {"0101010200000000", 4, "Longrines", "ml", 12, 35},
    {"0101020000000000", 5, "Murs \"porteurs\"", "m2", 40, 50},
    {"0102000000000000", 6, "Peinture", "m2", 3, 10},
    {"0103000000000000", 7, "Clôture", "ml", 0, 20, 1},
};

// Proves two things about a rebuild: repeated, it changes nothing, and what it shows can be built
// again from the records alone once the notes and the hidden row are taken away.
TEST_F(WindowRebuild, ARebuildWritesEveryCellAsABuildFromTheSavedEstimate)
{
    EstimateContext &context = load(kRichTree);
    sheet::Workbook &book = context.quotation();
    context.WPRObject().execute(QStringLiteral("UPDATE WordProc SET WPRThirdLines = ? WHERE WPRIndex = ?"),
                                {QStringLiteral("Béton dosé à 350 kg, ferraillage compris"),
                                 QStringLiteral("0101010100000000")});
    context.WPRObject().execute(QStringLiteral("UPDATE WordProc SET WPRForcedMode = -1, WPRForcedPricePerUnit = 40 "
                                               "WHERE WPRIndex = '0101010200000000'"));
    // Two bill rows of description for "Murs", the second with a text in the first column.
    RowMemo memo;
    // Two looks give two description rows. The single entry of firstColumnTexts belongs to the
    // second row, so that list starts one row later than the rows themselves.
    memo.rows = {BillRowLook(), BillRowLook()};
    memo.rows[0].text = QStringLiteral("Maçonnerie de parpaings creux de vingt centimètres, enduits deux faces");
    memo.rows[1].text = QStringLiteral("Linteaux compris");
    memo.firstColumnTexts = {QStringLiteral("a)")};
    db::Recordset &tasks = context.WPRCloneRecordset();
    tasks.setIndex(QStringLiteral("MasterIndex"));
    ASSERT_TRUE(tasks.seek(db::SeekComparison::Equal, {QStringLiteral("0101020000000000")}));
    tasks.edit();
    tasks.setValue(u"WPRDataMemo", QString());
    WriteDataMemo(tasks, formatRowMemo(memo));
    tasks.update();
    // Brings the new description rows into the bill first; the last row number and the rows
    // formatted below depend on them.
    ReindexCurrentFile(context, true, true, true);
    sheet::CellFormat look;
    look.fontName = QStringLiteral("Courier New");
    look.fontSize = 220;
    look.horizontal = sheet::HorizontalAlignment::Center;
    look.wrapText = true;
    const int lastBillRow = book.maxRow(kBillSheet);
    AssignFonts(context, kFirstTaskRow, lastBillRow, look, FontPart::Whole);
    ApplyAlignmentToTaskRows(context, kFirstTaskRow, lastBillRow, look);
    book.setText(kBillSheet, 7, 30, QStringLiteral("note de la ligne 7"));
    book.setText(kBillSheet, 3, 28, QStringLiteral("lot"));
    // Row 8 is hidden in the workbook itself, not in a task's record, so it has to survive through
    // the kept layout.
    book.setRowsHidden(kBillSheet, 8, 8, true);
    ReindexCurrentFile(context, true, true, true);
    const QStringList rebuilt = wholeSheets(book);
    // Writes the strings to a file when the variable is set, for comparing two runs by hand. It
    // has no part in the checks, and a file that cannot be opened is passed over.
    if (const QString dump = qEnvironmentVariable("KZ_REBUILD_DUMP"); !dump.isEmpty()) {
        QFile file(dump);
        if (file.open(QIODevice::WriteOnly))
            file.write(rebuilt.join(QLatin1Char('\n')).toUtf8());
    }
    // Rebuilt again, nothing changes.
    ReindexCurrentFile(context, true, true, true);
    EXPECT_EQ(wholeSheets(book), rebuilt);
    // A window loaded from the records the rebuild left builds the same sheets
    // (the user's notes and hidden row aside, which live in the workbook).
    book.setText(kBillSheet, 7, 30, QString());
    book.setText(kBillSheet, 3, 28, QString());
    // The notes and the hidden row are removed before the next reference is taken, because a
    // rebuild that does not keep the layout would not bring them back.
    book.setRowsHidden(kBillSheet, 8, 8, false);
    const QStringList withoutNotes = wholeSheets(book);
    // With the flag false nothing is carried over from the old bill, so fonts, alignment and
    // description rows can match only if they were stored with the tasks.
    ReindexCurrentFile(context, false, true, true);
    EXPECT_EQ(wholeSheets(book), withoutNotes);
}

} // namespace
} // namespace kz
