// Rows of a workbook become lines of the open task: areas read from the
// selection text, values taken within the bounds of their fields, texts cut
// and cleaned, the looks of the source cells marked, locked columns left
// alone and told once.

#include "workbook_lines.h"

#include "line_insertion.h"
#include "minute_opening.h"

#include "common/field_catalogue.h"
#include "estimating/estimate/estimate_context.h"
#include "estimating/estimatewindow/estimate_loading.h"
#include "estimating/estimatewindow/estimate_window_test_support.h"
#include "estimating/minutecolumns/minute_column_descriptor.h"
#include "platform/db/database.h"
#include "platform/sheet/workbook.h"

#include <gtest/gtest.h>

namespace kz {
namespace {

// The task whose lines every import test replaces, opens and reads back.
const QString kFondations = QStringLiteral("0101010000000000");

TEST(WholeRowSelectionTest, AreasAreReadUpToTheFirstThatIsNoBlockOfWholeRows)
{
    // In the third case the area of columns A to C ends the reading, so row 9 is lost although it
    // is a whole row. In the last case the rows run backwards, from 8 to 4, and give no area. The
    // second shows that column letters may be in lower case.
    const struct
    {
        const char *text;
        std::vector<WholeRowArea> areas;
    } cases[] = {
        {"$A$3:$IV$5,$A$9:$IV$9", {{3, 5}, {9, 9}}},
        {"$a$2:$iv$2", {{2, 2}}},
        {"$A$3:$IV$5,$A$7:$C$7,$A$9:$IV$9", {{3, 5}}},
        {"A3:B4", {}},
        {"$A$:$IV$", {}},
        {"", {}},
        {"$A$8:$IV$4", {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(parseWholeRowSelection(QString::fromLatin1(c.text)), c.areas);
    }
    // The same row 1200 times: repeated areas are not merged, so the limit on their number is what
    // leaves 1000.
    std::vector<WholeRowArea> many(1200, {2, 2});
    EXPECT_EQ(parseWholeRowSelection(wholeRowSelectionText(many)).size(), 1000u) << "at most 1000 areas";
}

// Opens an estimate whose current task holds L1 and L2, beside a workbook that has its headings
// but no rows yet. Each test writes its rows with row(), imports them and compares the stored
// lines through line().
class WorkbookLinesTest : public ::testing::Test
{
protected:
    // Declared first and so destroyed last, after the estimate registered in it.
    EstimateWindowTestBed bed;
    std::unique_ptr<EstimateContext> estimate;
    sheet::Workbook book;

    void SetUp() override
    {
        // The import takes the column names of its UPDATE from this catalogue, so it must be built
        // before any import.
        BuildFieldCatalogue();
        const int slot = bed.registerEstimate(bed.makeEstimate(QStringLiteral("Import.DEV"), kSmallTree));
        estimate = std::make_unique<EstimateContext>(slot);
        EmulateFormLoading(*estimate);
        db::Database &database = estimate->WPRObject();
        database.execute(QStringLiteral("DELETE FROM Minute WHERE TaskIndex = ?"), {kFondations});
        for (int line = 0; line <= 2; ++line)
            database.execute(
                QStringLiteral("INSERT INTO Minute (TaskIndex, LineNumber, Description) VALUES (?, ?, ?)"),
                {kFondations, line, line ? QStringLiteral("L%1").arg(line) : QString()});
        estimate->document().TaskCurrentlyOpen = kFondations;
        // The import writes to the open task, so the task is opened after its lines have been
        // replaced.
        ASSERT_TRUE(OpenQuotation(*estimate, kFondations, false));
        // Headings in row 1, as the import window writes them.
        const char *headings[] = {"<654>", "<716>", "<700>", "<665>", "<684>", "<659>", "<698>"};
        for (int column = 1; column <= int(std::size(headings)); ++column)
            book.setText(1, 1, column, QString::fromLatin1(headings[column - 1]).toUpper());
    }

    // Fills one workbook row: the texts go to columns 1, 2 and 6, the numbers to the others.
    void row(int r, const QString &description, const QString &unit, double quantity, double coefficient,
             double currency, const QString &family, double forced)
    {
        book.setText(1, r, 1, description);
        book.setText(1, r, 2, unit);
        book.setNumber(1, r, 3, quantity);
        book.setNumber(1, r, 4, coefficient);
        book.setNumber(1, r, 5, currency);
        book.setText(1, r, 6, family);
        book.setNumber(1, r, 7, forced);
    }

    // The eight stored fields as texts, in the order the expected lists use; an empty list when
    // the line does not exist.
    QStringList line(int number)
    {
        QStringList values;
        estimate->WPRObject().readRows(
            QStringLiteral("SELECT Description, Unit, Quantity, CoeffOnPrice, LocalDouble, Familly, FreeDouble2, "
                           "FreeField FROM Minute WHERE TaskIndex = ? AND LineNumber = ?"),
            {kFondations, number}, [&values](const db::RowValues &r) {
                for (int k = 0; k < 8; ++k)
                    values << r.value(k).toString();
            });
        return values;
    }
};

TEST_F(WorkbookLinesTest, SelectedRowsBecomeLinesAtTheCursorWithinTheBoundsOfTheirFields)
{
    // Three special values that are not reported: coefficient 0 becomes 1, currency 2.5 rounds to
    // the even 2, and forced price -1 is kept. The unit is cut after ten characters to unités-pal.
    row(3, QStringLiteral("Parpaing \"creux\" 20"), QStringLiteral("unités-palette"), 12.5, 0, 2.5,
        QStringLiteral("Maçonnerie"), -1);
    // 1.5e9 is above 999999999 and becomes 0, coefficient 7 becomes 1, and 3.5 rounds to the even
    // 4.
    row(4, QStringLiteral("  Mortier  "), QStringLiteral("sac"), 1.5e9, 7, 3.5, QStringLiteral("Liants"), 120);
    // Currency 150 is above 99 and forced price -5 is below 0; both become 0.
    row(5, QStringLiteral("Linteau"), QStringLiteral("m"), 4, 1.2, 150, QStringLiteral("Béton"), -5);
    row(9, QStringLiteral("Enduit"), QStringLiteral("m2"), 30, 0.05, 1, QString(), 0);
    // Bold on the description of row 3 gives the X at position 5 of the expected FreeField,
    // counted from 0.
    book.changeFormat(1, {3, 1, 3, 1}, [](sheet::CellFormat &f) { f.bold = true; });
    // The looks are set on the family cell, column 6, to show that any text column counts, not
    // just the description. They give the X at positions 4 and 6.
    book.changeFormat(1, {9, 6, 9, 6}, [](sheet::CellFormat &f) { f.italic = f.underline = true; });

    ASSERT_TRUE(InsertXLLinesInMinute(*estimate, book, 1, QStringLiteral("$A$3:$IV$5,$A$9:$IV$9"), 2));

    const struct
    {
        int line;
        QStringList values;
    } expected[] = {
        {1, {"L1", "", "", "", "", "", "", ""}},
        {2, {"Parpaing 'creux' 20", "unités-pal", "12.5", "1", "2", "Maçonnerie", "-1", "     X    "}},
        {3, {"Mortier", "sac", "0", "1", "4", "Liants", "120", "          "}},
        {4, {"Linteau", "m", "4", "1.2", "0", "Béton", "0", "          "}},
        {5, {"Enduit", "m2", "30", "1", "1", "", "0", "    X X   "}},
        {6, {"L2", "", "", "", "", "", "", ""}},
    };
    for (const auto &e : expected) {
        SCOPED_TRACE(e.line);
        QStringList got = line(e.line);
        // L1 and L2 were not imported, so their description alone is compared; the seven other
        // values are blanked first.
        if (e.values[1].isEmpty())
            got = got.mid(0, 1) + QStringList(7, QString());
        EXPECT_EQ(got, e.values);
    }
    // Values replaced (1.5e9, a coefficient of 7 and of 0.05, currency 150, -5) are told once at the end.
    EXPECT_EQ(bed.prompts().messageTexts(), QStringList({"<1383>"}));
}

TEST_F(WorkbookLinesTest, ALockedColumnIsLeftAloneAndToldOnce)
{
    columnLayouts(*estimate).MinuteColumns[20].AllowEntry = 2; // Familly
    row(2, QStringLiteral("Bloc"), QStringLiteral("u"), 1, 1, 0, QStringLiteral("Maçonnerie"), 0);
    row(3, QStringLiteral("Sable"), QStringLiteral("t"), 2, 1, 0, QStringLiteral("Granulats"), 0);
    // Imports two rows, so the locked column is met twice while a single message is expected.
    ASSERT_TRUE(InsertXLLinesInMinute(*estimate, book, 1, QStringLiteral("$A$2:$IV$3"), 1));
    // The fields beside the locked one are still filled from the same row.
    EXPECT_EQ(line(1).mid(0, 3), QStringList({"Bloc", "u", "1"}));
    EXPECT_EQ(line(1).at(5), QString());
    EXPECT_EQ(line(2).at(5), QString());
    EXPECT_EQ(bed.prompts().messageTexts(), QStringList({"<7309> <659> <7310>"}));
}

TEST_F(WorkbookLinesTest, ASelectionThatCannotBeInsertedChangesNothing)
{
    // A blank selection is refused silently, one without whole rows with message 5271. The last
    // case asks for nine rows when the last line is already 9990, which leaves too little room.
    const struct
    {
        const char *selection;
        int lastLine;
        QStringList told;
    } cases[] = {
        {"  ", 2, {}},
        {"$A$3:$C$5", 2, {"<5271>"}},
        {"$A$2:$IV$10", 9990, {"<6851>"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.selection);
        bed.prompts().clear();
        // L2 is found by its description because its line number changes from case to case. Moving
        // it sets the task's last line without having to create thousands of lines.
        estimate->WPRObject().execute(
            QStringLiteral("UPDATE Minute SET LineNumber = ? WHERE TaskIndex = ? AND Description = 'L2'"),
            {c.lastLine, kFondations});
        EXPECT_FALSE(InsertXLLinesInMinute(*estimate, book, 1, QString::fromLatin1(c.selection), 1));
        EXPECT_EQ(bed.prompts().messageTexts(), c.told);
        EXPECT_EQ(SeekLastLine(*estimate), c.lastLine) << "no line inserted";
    }
}

} // namespace
} // namespace kz
