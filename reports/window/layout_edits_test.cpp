// The edits of the layout's pages on a profile workbook: report columns
// added and removed with a typed formula that follows its column, typing
// allowed and refused, rows of the page sheets, hidden columns, the back
// page's separators, the window's clipboard that never reaches a settings
// cell, and fonts applied cell by cell.

#include "reports/window/layout_edits.h"

#include "common/message_table.h"
#include "platform/sheet/cell_address.h"
#include "platform/sheetview/sheet_geometry.h"
#include "reports/engine/minutes_report.h"
#include "tests/support/language_file.h"

#include <gtest/gtest.h>

namespace kz::report::layout {
namespace {

using sheet::Area;
using sheet::Workbook;

constexpr int kMaxRows = sheet::kMaxRows;

// A selection counts as whole columns when it spans every row of the sheet, so the area runs from
// row 1 to the sheet's last row and not to the page's row limit.
Area column(int c)
{
    return Area{1, c, kMaxRows, c};
}

Area rows(int first, int last)
{
    return Area{first, 1, last, sheet::kMaxColumns};
}

// The test framework builds a new fixture for each test, so every test starts from its own
// profile. A test that loops over cases has to put the shared profile back itself.
class LayoutEdits : public ::testing::Test
{
public:
    void SetUp() override
    {
        // The language file comes first because the loop below writes the texts that msg() looks
        // up.
        loadLanguageFileForTests();
        // Four sheets inserted from position 2 give the numbers 2 to 5 that the settings, header,
        // end and back page constants rely on.
        profile.insertSheets(2, 4);
        // Columns 10 to 50 all start as empty report columns. Column 51 is left blank, so a test
        // can tell whether a shift has pushed something past the fiftieth.
        for (int c = kFirstReportColumn; c <= kLastReportColumn; ++c) {
            profile.setText(kLayoutSheet, 2, c, msg(kEmptyColumnCode));
            profile.setNumber(kLayoutSheet, 4, c, kFormatSample);
            profile.setText(kLayoutSheet, 5, c, msg(kNotTotalled));
        }
        // A text in a fixed column, below the fixed block: report columns may move, this cell may
        // not.
        profile.setText(kLayoutSheet, 8, 2, QStringLiteral("Désignation"));
        // The limit of the layout sheet includes the six fixed rows, so 10 leaves four rows for
        // the page itself.
        profile.setMaxRow(kLayoutSheet, 10);
        profile.setMaxRow(kHeaderSheet, 2);
        profile.setMaxRow(kEndSheet, 3);
        profile.setMaxRow(kBackSheet, 1);
    }

    // Column 12 a typed column whose formula reads column 14 of the page.
    void typeFormulaColumn()
    {
        profile.setText(kLayoutSheet, 2, 12, msg(kTypedColumnCode));
        // The blank before the equals sign keeps the entry as text. N is the letter of column 14,
        // so the reference has to be rewritten whenever that column moves.
        profile.setText(kLayoutSheet, 3, 12, QStringLiteral(" =N8*2"));
        profile.setText(kLayoutSheet, 2, 14, QStringLiteral("Quantité"));
    }

    Workbook profile;
};

TEST_F(LayoutEdits, AReportColumnAddedOrRemovedMovesTheOthersAndATypedFormulaFollowsItsColumn)
{
    // Each case shifts columns 12 and 14 by where the edit falls. Adding at 10 moves both, so 12
    // becomes 13, 14 becomes 15 and N turns into O. Adding at 13 moves column 14 alone, and adding
    // at 20 moves neither. Removing column 14 itself leaves the formula without a target, hence
    // #REF!.
    const struct
    {
        const char *name;
        bool add;
        int at;
        QString formula;       // row 3 of the typed column, after
        int typedColumn;       // where the typed column is, after
        // Zero stands for a quantity column that the edit removed; its check is then skipped.
        int quantityColumn;
    } cases[] = {
        {"added left of both", true, 10, QStringLiteral(" =O8*2"), 13, 15},
        {"added between them", true, 13, QStringLiteral(" =O8*2"), 12, 15},
        {"added right of both", true, 20, QStringLiteral(" =N8*2"), 12, 14},
        {"removed left of both", false, 10, QStringLiteral(" =M8*2"), 11, 13},
        {"removed between them", false, 13, QStringLiteral(" =M8*2"), 12, 13},
        {"the column read removed", false, 14, QStringLiteral(" =#REF!*2"), 12, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one fixture, so the workbook is emptied and set up again by hand.
        // Without this the shifts of one case would add to those of the next.
        profile.clear();
        SetUp();
        typeFormulaColumn();
        const Refusal refusal = c.add ? addReportColumn(profile, kLayoutSheet, column(c.at))
                                      : removeReportColumn(profile, kLayoutSheet, column(c.at));
        // A refusal converts to true when there is something to show, so false means that the
        // command was carried out.
        EXPECT_FALSE(refusal);
        EXPECT_EQ(profile.text(kLayoutSheet, 2, c.typedColumn), msg(kTypedColumnCode));
        // The shifted entry must remain text behind its blank; a rewrite that stored it as a live
        // formula would show here.
        EXPECT_FALSE(profile.hasFormula(kLayoutSheet, 3, c.typedColumn)) << "kept as text";
        EXPECT_EQ(profile.text(kLayoutSheet, 3, c.typedColumn), c.formula);
        if (c.quantityColumn) {
            EXPECT_EQ(profile.text(kLayoutSheet, 2, c.quantityColumn), QStringLiteral("Quantité"));
        }
        if (c.add) {
            // The inserted column gets the empty label and the sample, but its total marker is
            // blank, unlike the "NON" that the set-up writes into row 5.
            EXPECT_EQ(profile.text(kLayoutSheet, 2, c.at), msg(kEmptyColumnCode));
            EXPECT_EQ(profile.text(kLayoutSheet, 3, c.at), QString());
            EXPECT_DOUBLE_EQ(profile.number(kLayoutSheet, 4, c.at), kFormatSample);
            EXPECT_EQ(profile.text(kLayoutSheet, 5, c.at), QString());
            EXPECT_FALSE(profile.isColumnHidden(kLayoutSheet, c.at));
            // The tolerance leaves room for the conversion between twips and the width stored in
            // the sheet.
            EXPECT_NEAR(sheet::columnWidthTwips(profile, kLayoutSheet, c.at), 5000, 120);
        } else {
            // A removal pulls the columns on the right one place left, so a fresh empty column,
            // marker included, has to fill place 50.
            EXPECT_EQ(profile.text(kLayoutSheet, 2, kLastReportColumn), msg(kEmptyColumnCode));
            EXPECT_EQ(profile.text(kLayoutSheet, 5, kLastReportColumn), msg(kNotTotalled));
        }
        // An insertion pushes the old column 50 into 51, where it must be cleared. A removal must
        // not leave anything there either.
        EXPECT_EQ(profile.text(kLayoutSheet, 2, kSpareColumn), QString()) << "nothing right of the fifty";
        EXPECT_EQ(profile.text(kLayoutSheet, 8, 2), QStringLiteral("Désignation")) << "fixed columns stay";
    }
}

TEST_F(LayoutEdits, AColumnCommandOutsideOneWholeReportColumnIsRefusedAndChangesNothing)
{
    typeFormulaColumn();
    // The whole workbook is compared as bytes, so a change to a width, a format or another sheet
    // would be noticed as well as a changed text.
    const QByteArray before = profile.toBytes();
    // Adding and removing have their own messages for a wrong number of columns and for a fixed
    // column, and share one for a selection of cells. The last case selects a valid whole column,
    // so the sheet alone causes the beep.
    const struct
    {
        const char *name;
        int sheet;
        Area selection;
        Refusal::Kind kind;
        int addMessage, removeMessage;
    } cases[] = {
        {"columns 10 to 12", kLayoutSheet, Area{1, 10, kMaxRows, 12}, Refusal::Kind::Information, 4345, 4344},
        {"column 9", kLayoutSheet, column(9), Refusal::Kind::Information, 6909, 6908},
        {"cells, not columns", kLayoutSheet, Area{3, 10, 4, 10}, Refusal::Kind::Information, 3179, 3179},
        {"another sheet", kHeaderSheet, column(12), Refusal::Kind::Beep, 0, 0},
    };
    // The profile is not rebuilt between cases: each refused command must leave it equal to the
    // first snapshot.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const Refusal added = addReportColumn(profile, c.sheet, c.selection);
        EXPECT_EQ(added.kind, c.kind);
        EXPECT_EQ(added.message, c.addMessage);
        const Refusal removed = removeReportColumn(profile, c.sheet, c.selection);
        EXPECT_EQ(removed.kind, c.kind);
        EXPECT_EQ(removed.message, c.removeMessage);
        EXPECT_EQ(profile.toBytes(), before);
    }
}

TEST_F(LayoutEdits, TypingIsAllowedBelowTheFixedBlockAndInRowThreeOfTheReportColumnsOnly)
{
    // Typing and deleting differ in rows 4 and 5 of a report column alone. A selection from row 3
    // to row 8 starts in the fixed block and ends below it: it is accepted in column 11, a report
    // column, and refused in column 5.
    const struct
    {
        int sheet;
        Area selection;
        bool typing, deleting;
    } cases[] = {
        {1, Area{3, 12, 3, 12}, true, true},   {1, Area{2, 12, 2, 12}, false, false},
        {1, Area{4, 12, 4, 12}, false, true},  {1, Area{5, 12, 5, 12}, false, true},
        {1, Area{3, 5, 3, 5}, false, false},   {1, Area{1, 1, 1, 1}, false, false},
        {1, Area{6, 9, 6, 9}, false, false},   {1, Area{7, 1, 7, 1}, true, true},
        {1, Area{3, 11, 8, 11}, true, true},   {1, Area{3, 5, 8, 5}, false, false},
        {3, Area{1, 1, 1, 1}, true, true},     {5, Area{2, 3, 2, 3}, true, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "sheet " << c.sheet << " row " << c.selection.firstRow << " column "
                                        << c.selection.firstColumn);
        EXPECT_EQ(editAllowed(c.sheet, c.selection), c.typing);
        EXPECT_EQ(deleteAllowed(c.sheet, c.selection), c.deleting);
    }
    // The blanks around the formula are dropped and a single one is put in front, while an entry
    // that is not a formula passes unchanged.
    EXPECT_EQ(rowThreeEntry(QStringLiteral("  =L8*2 ")), QStringLiteral(" =L8*2"));
    EXPECT_EQ(rowThreeEntry(QStringLiteral("Observations")), QStringLiteral("Observations"));
    EXPECT_TRUE(rowThreeEntry(QStringLiteral("   ")).trimmed().isEmpty());
}

TEST_F(LayoutEdits, RowsOfThePageSheetsStayWithinTheirCounts)
{
    // The refusals for a full page are tried exactly at the upper limits: 50 rows on the first
    // page, 10 in the end block and 500 on the back page. At the lower end the first page keeps 7
    // rows, the six fixed ones and one more, and the header keeps 1.
    const struct
    {
        const char *name;
        bool add;
        int sheet;
        int count;
        Area selection;
        Refusal::Kind kind;
        int message;
        int countAfter;
    } cases[] = {
        {"first page full", true, 1, 50, Area{8, 2, 8, 2}, Refusal::Kind::Warning, 1445, 50},
        {"end block full", true, 4, 10, Area{1, 1, 1, 1}, Refusal::Kind::Warning, 1444, 10},
        {"back page full", true, 5, 500, Area{1, 1, 1, 1}, Refusal::Kind::Warning, 7756, 500},
        {"rows of the fixed block", true, 1, 10, rows(3, 4), Refusal::Kind::Warning, 7041, 10},
        {"a row inserted below the block", true, 1, 10, rows(8, 8), Refusal::Kind::None, 0, 11},
        {"a row added at the bottom", true, 3, 2, Area{1, 1, 1, 1}, Refusal::Kind::None, 0, 3},
        {"first page at its least", false, 1, 7, rows(7, 7), Refusal::Kind::Beep, 0, 7},
        {"page header at its least", false, 3, 1, Area{1, 1, 1, 1}, Refusal::Kind::Beep, 0, 1},
        {"rows 8 to 10 selected", false, 1, 12, rows(8, 10), Refusal::Kind::None, 0, 11},
        {"the fixed block selected", false, 1, 12, rows(2, 3), Refusal::Kind::Beep, 0, 12},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The count is set afresh for each case, so a row added or removed earlier does not carry
        // over into the next limit.
        profile.setMaxRow(c.sheet, c.count);
        // Earlier cases insert and delete rows of sheet 1, so the numbered texts are written again
        // to match their rows.
        for (int row = 7; row <= 12; ++row)
            profile.setText(kLayoutSheet, row, 1, QStringLiteral("ligne %1").arg(row));
        const Refusal refusal = c.add ? addPageRow(profile, c.sheet, c.selection)
                                      : removePageRow(profile, c.sheet, c.selection);
        EXPECT_EQ(refusal.kind, c.kind);
        EXPECT_EQ(refusal.message, c.message);
        EXPECT_EQ(profile.maxRow(c.sheet), c.countAfter);
        // The name is compared through a string view because comparing two character pointers
        // would compare addresses.
        if (std::string_view(c.name) == "rows 8 to 10 selected") {
            // Three rows are selected but one goes: "ligne 9" moves up into row 8 and the count
            // falls from 12 to 11.
            EXPECT_EQ(profile.text(kLayoutSheet, 8, 1), QStringLiteral("ligne 9")) << "row 8 alone deleted";
        }
    }
}

TEST_F(LayoutEdits, HidingColumnsThatWouldLeaveTheLayoutTooNarrowIsUndone)
{
    profile.setMaxColumn(kLayoutSheet, kLastReportColumn);
    for (int c = 1; c <= kLastReportColumn; ++c) {
        profile.setColumnWidth(kLayoutSheet, c, c, sheet::columnWidthFromTwips(1500));
        // Columns 10 to 50 start hidden, so the width in sight is exactly nine times 1,500, or
        // 13,500 twips.
        profile.setColumnsHidden(kLayoutSheet, c, c, c > 9);
    }
    // Nine columns of 1,500: hiding column 4 leaves 12,000, then 10,500.
    EXPECT_FALSE(hideOrShowColumns(profile, kLayoutSheet, 4, 4));
    EXPECT_TRUE(profile.isColumnHidden(kLayoutSheet, 4));
    EXPECT_FALSE(hideOrShowColumns(profile, kLayoutSheet, 5, 5));
    // The bounds are given in reverse on purpose. Hiding columns 6 and 7 would take 10,500 down to
    // 7,500, under the minimum of 10,000, so both must be in sight again after the refusal.
    const Refusal refused = hideOrShowColumns(profile, kLayoutSheet, 7, 6);
    EXPECT_EQ(refused.message, 6006);
    EXPECT_FALSE(profile.isColumnHidden(kLayoutSheet, 6));
    EXPECT_FALSE(profile.isColumnHidden(kLayoutSheet, 7));
    // A hidden column in the selection: all of it shown again.
    EXPECT_FALSE(hideOrShowColumns(profile, kLayoutSheet, 3, 5));
    for (int c = 3; c <= 5; ++c)
        EXPECT_FALSE(profile.isColumnHidden(kLayoutSheet, c));
    showAllColumns(profile, kLayoutSheet);
    EXPECT_FALSE(profile.isColumnHidden(kLayoutSheet, 30));
    // Clearing the hidden state is not enough for a column to be seen; it also needs some width.
    EXPECT_GE(sheet::columnWidthTwips(profile, kLayoutSheet, 30), 100);
}

TEST_F(LayoutEdits, TheBackPageSeparatorsAreInsertedAndRemovedEvenSideBySide)
{
    profile.setMaxRow(kBackSheet, 4);
    for (int row = 1; row <= 4; ++row)
        profile.setText(kBackSheet, row, 2, QStringLiteral("dos %1").arg(row));
    insertBackPageSeparator(profile, 2);
    // The second insertion at the same row pushes the first separator down to row 3, which puts
    // the two side by side.
    insertBackPageSeparator(profile, 2);
    EXPECT_EQ(profile.maxRow(kBackSheet), 6);
    EXPECT_EQ(profile.text(kBackSheet, 2, 1), kManualSeparator);
    EXPECT_EQ(profile.text(kBackSheet, 3, 1), kManualSeparator);
    // The separator's format must reach the last column of the page, not just the cell that holds
    // its marker text.
    EXPECT_EQ(profile.format(kBackSheet, 2, 50).pattern, 1);
    // Adjacent separators are the hard case: deleting row 2 brings the second one into row 2, and
    // a downward scan that then moved on to row 3 would miss it.
    removeBackPageSeparators(profile);
    EXPECT_EQ(profile.maxRow(kBackSheet), 4);
    for (int row = 1; row <= 4; ++row)
        EXPECT_EQ(profile.text(kBackSheet, row, 2), QStringLiteral("dos %1").arg(row));
}

TEST_F(LayoutEdits, TheRowCountOfAPageIsKeptWithinItsBounds)
{
    // The first page takes its six fixed rows off the limit: 60 is cut to 50 and gives 44, while 3
    // is raised to 5 and gives 0 rather than -1. The other pages return the limit itself, so 14 on
    // page 0 becomes 10 for both.
    const struct
    {
        int page, rows, limitAfter, countAfter;
    } cases[] = {{1, 3, 5, 0}, {1, 60, 50, 44}, {1, 12, 12, 6}, {0, 14, 10, 10}, {3, 0, 1, 1}, {4, 600, 500, 500}};
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "page " << c.page << " with " << c.rows << " rows");
        // The result is dereferenced unchecked because each page number in the table has a sheet;
        // page 2 has none and is checked after the loop.
        const PageSheet page = *pageSheet(c.page);
        profile.setMaxRow(page.sheet, c.rows);
        EXPECT_EQ(keepRowLimit(profile, page), c.countAfter);
        EXPECT_EQ(profile.maxRow(page.sheet), c.limitAfter);
    }
    EXPECT_FALSE(pageSheet(2).has_value());
}

TEST_F(LayoutEdits, TheLargestBlockCopiedAndPastedLeavesEverySettingsCellAsItWas)
{
    // Every settings cell filled: column 1 to row 127, row 1, columns 30 to
    // 65 of the column definitions, 200 to 202 the families, 256 the folds.
    for (int row = 1; row <= 127; ++row)
        if (row != kClipboardRowsCell && row != kClipboardColumnsCell)
            profile.setText(kSettingsSheet, row, 1, QStringLiteral("s%1").arg(row));
    for (int c = 2; c <= 20; ++c)
        profile.setNumber(kSettingsSheet, 1, c, c);
    // The rows go to 700 because the largest block ends at row 629 (130 + 500 - 1). Its columns
    // run from 66 to 115, between the filled columns 65 and 200. Each number combines its row and
    // column, so a misplaced value would show.
    for (int row = 1; row <= 700; ++row)
        for (int c : {30, 36, 53, 65, 200, 201, 202, 256})
            profile.setNumber(kSettingsSheet, row, c, row * 1000 + c);
    // The largest block: the whole back page, 500 rows of 50 columns, and
    // a whole-column selection of the first page cut at its limits.
    profile.setMaxRow(kBackSheet, 500);
    profile.setMaxColumn(kBackSheet, 50);
    // Steps of 7 and 3 keep the filling light, and each text names its own cell. The last one
    // filled is row 498, column 49, which is the cell checked after the paste.
    for (int row = 1; row <= 500; row += 7)
        for (int c = 1; c <= 50; c += 3)
            profile.setText(kBackSheet, row, c, QStringLiteral("%1-%2").arg(row).arg(c));
    profile.setMaxColumn(kLayoutSheet, 50);
    // The two count cells are left out of the list because each copy writes to them.
    const auto settings = [&] {
        QStringList cells;
        for (int row = 1; row <= 127; ++row)
            if (row != kClipboardRowsCell && row != kClipboardColumnsCell)
                cells << profile.text(kSettingsSheet, row, 1);
        for (int c = 2; c <= 20; ++c)
            cells << profile.text(kSettingsSheet, 1, c);
        for (int row = 1; row <= 700; ++row)
            for (int c : {30, 36, 53, 65, 200, 201, 202, 256})
                cells << profile.text(kSettingsSheet, row, c);
        return cells;
    };
    const QStringList before = settings();
    // The first selection covers the whole sheet and must be cut to the same 500 by 50 block that
    // the second one names exactly.
    for (const Area &selection : {Area{1, 1, kMaxRows, sheet::kMaxColumns}, Area{1, 1, 500, 50}}) {
        copyToPrivateClipboard(profile, kBackSheet, selection);
        EXPECT_EQ(profile.number(kSettingsSheet, kClipboardRowsCell, 1), 500);
        EXPECT_EQ(profile.number(kSettingsSheet, kClipboardColumnsCell, 1), 50);
        EXPECT_EQ(settings(), before);
    }
    // A whole column of the first page is cut at that sheet's limit of 10 rows, not at the 500 a
    // block may hold.
    copyToPrivateClipboard(profile, kLayoutSheet, column(12));
    EXPECT_EQ(profile.number(kSettingsSheet, kClipboardRowsCell, 1), 10);
    EXPECT_EQ(settings(), before);
    // Pasted at the last places a page offers.
    copyToPrivateClipboard(profile, kBackSheet, Area{1, 1, 500, 50});
    EXPECT_FALSE(pasteFromPrivateClipboard(profile, kBackSheet, 1, 1));
    EXPECT_EQ(profile.text(kBackSheet, 498, 49), QStringLiteral("498-49"));
    EXPECT_EQ(settings(), before);
}

TEST_F(LayoutEdits, ABlockCopiedIsPastedWhereverTheSelectionIsAndNothingBelowIt)
{
    for (int row = 7; row <= 9; ++row)
        for (int c = 2; c <= 3; ++c)
            profile.setText(kLayoutSheet, row, c, QStringLiteral("%1:%2").arg(row).arg(c));
    // The block has three rows, so a paste at row 10 fills rows 10 to 12. This text in row 13
    // would be lost if the paste ran one row too far.
    profile.setText(kLayoutSheet, 13, 12, QStringLiteral("en dessous"));
    EXPECT_EQ(pasteFromPrivateClipboard(profile, kLayoutSheet, 10, 12).message, 1817) << "nothing stored yet";
    copyToPrivateClipboard(profile, kLayoutSheet, Area{7, 2, 9, 3});
    EXPECT_FALSE(pasteFromPrivateClipboard(profile, kLayoutSheet, 10, 12));
    // Cells keep their offset from the block's corner: (7, 2) lands on (10, 12), and (9, 3), two
    // rows and one column further, lands on (12, 13).
    EXPECT_EQ(profile.text(kLayoutSheet, 10, 12), QStringLiteral("7:2"));
    EXPECT_EQ(profile.text(kLayoutSheet, 12, 13), QStringLiteral("9:3"));
    EXPECT_EQ(profile.text(kLayoutSheet, 13, 12), QStringLiteral("en dessous"));
    EXPECT_FALSE(pasteFromPrivateClipboard(profile, kHeaderSheet, 1, 1)) << "a Paste may be repeated";
    // The header sheet was limited to two rows, yet the third row of the block is there after the
    // paste.
    EXPECT_EQ(profile.text(kHeaderSheet, 3, 2), QStringLiteral("9:3"));
    EXPECT_FALSE(cutToPrivateClipboard(profile, kLayoutSheet, Area{7, 2, 7, 2}));
    EXPECT_EQ(profile.text(kLayoutSheet, 7, 2), QString());
    // A cut replaces the stored block as a copy does, so the count falls from 3 rows to 1.
    EXPECT_EQ(profile.number(kSettingsSheet, kClipboardRowsCell, 1), 1);
}

TEST_F(LayoutEdits, AFontAttributeIsAppliedCellByCellEachCellKeepingItsOthers)
{
    // Sizes are stored in twentieths of a point, so 210 is 10.5 points. The colour is set because
    // no font command names it, and it must therefore survive them.
    const auto font = [&](int row, const char *name, int twentieths, bool italic) {
        profile.changeFormat(kLayoutSheet, Area{row, 2, row, 2}, [&](sheet::CellFormat &f) {
            f.fontName = QString::fromLatin1(name);
            f.fontSize = twentieths;
            f.italic = italic;
            f.fontColor = qRgb(200, 0, 0);
        });
        profile.setText(kLayoutSheet, row, 2, QStringLiteral("x"));
    };
    font(7, "Arial", 210, true);     // 10.5 points
    font(8, "Courier", 230, false);  // 11.5 points
    font(9, "Times", 200, false);
    // The choice carries an empty name and a size of 0. In bold mode both must be ignored, or the
    // cells would lose their font.
    applyFontAttribute(profile, kLayoutSheet, column(2), FontApplyMode::Bold, FontChoice{QString(), 0, true});
    const sheet::CellFormat a = profile.format(kLayoutSheet, 7, 2), b = profile.format(kLayoutSheet, 8, 2);
    EXPECT_TRUE(a.bold && b.bold);
    EXPECT_EQ(a.fontName, QStringLiteral("Arial"));
    EXPECT_EQ(b.fontName, QStringLiteral("Courier"));
    EXPECT_TRUE(a.italic);
    EXPECT_FALSE(b.italic);
    EXPECT_EQ(a.fontColor, qRgb(200, 0, 0));
    EXPECT_EQ(a.fontSize, 200) << "10.5 points to the even 10";
    EXPECT_EQ(b.fontSize, 240) << "11.5 points to the even 12";
    // Row 10 is within the sheet's row limit but empty, and the last text stands in row 9; the
    // formatting must stop at the latter.
    EXPECT_FALSE(profile.format(kLayoutSheet, 10, 2).bold) << "a whole column stops at the last used row";
    applyFontAttribute(profile, kLayoutSheet, Area{7, 2, 9, 2}, FontApplyMode::Size, FontChoice{QString(), 14});
    EXPECT_EQ(profile.format(kLayoutSheet, 9, 2).fontSize, 280);
    // Row heights are in twips, twenty to the point, so a 14 point font needs at least 280.
    EXPECT_GE(profile.rowHeight(kLayoutSheet, 9), 14 * 20) << "the row shows the larger font";
    // The choice for the size leaves bold at false, yet the bold applied before must remain.
    EXPECT_TRUE(profile.format(kLayoutSheet, 9, 2).bold);

    using sheet::HorizontalAlignment;
    EXPECT_EQ(applyHorizontalAlignment(profile, kLayoutSheet, Area{7, 2, 7, 8}, 7, 2, 3),
              HorizontalAlignment::CenterAcrossSelection);
    EXPECT_EQ(profile.format(kLayoutSheet, 7, 8).horizontal, HorizontalAlignment::CenterAcrossSelection);
}

} // namespace
} // namespace kz::report::layout

namespace kz::report::layout {
namespace {

TEST(MinuteWidths, TheWidthsDraggedInTheMinutesOnlyReportGoIntoTheWorkingColumnsWithinTheirBounds)
{
    sheet::Workbook book;
    MinutesReport minutes;
    // A value of -1 marks a report column as unused; the lines below assign the few that are in
    // use.
    minutes.ReportColumnField.fill(-1);
    const auto width = [&](int column, int twips) {
        book.setColumnWidth(1, column, column, sheet::columnWidthFromTwips(twips));
    };
    for (int field : {5, 6, 7, 8})
        minutes.columns[size_t(field)].Width = 1000;
    minutes.summarySlots[0].values[0] = 3;
    minutes.summarySlots[0].widths = {900, 900, 900, 900};
    // The index is the sheet column and the value the field it shows: column 4 shows field 5, so a
    // width dragged in column 4 goes to columns[5].
    minutes.ReportColumnField[4] = 5;
    minutes.ReportColumnField[5] = 6;
    minutes.ReportColumnField[6] = 7;
    minutes.ReportColumnField[7] = 8;
    // The value 1003 goes with the 3 stored in the summary slot above. Its two neighbouring
    // columns, 9 and 10, stand for the first and second width of that slot.
    minutes.ReportColumnField[9] = 1003;
    minutes.ReportColumnField[10] = 1003;
    for (int column = 1; column <= 12; ++column)
        width(column, 1000);
    // The sub-columns are set to the 900 already held in their slot; left at 1,000 they would
    // count as dragged in the first call.
    width(9, 900);
    width(10, 900);
    // Nothing dragged: nothing changes.
    EXPECT_FALSE(captureMinuteWidths(book, 1, minutes));
    width(4, 100);      // narrower than a field column may be
    width(5, 40000);    // wider
    // Hiding column 6 stands for dragging it shut. Field 7 must keep its 1,000, because taking
    // over a width of nothing would lose the one to restore.
    book.setColumnsHidden(1, 6, 6, true);   // dragged shut
    width(7, 3000);
    width(9, 2000);
    EXPECT_TRUE(captureMinuteWidths(book, 1, minutes));
    EXPECT_EQ(minutes.columns[5].Width, 200);
    // The bound is applied to the sheet as well as to the definition, so column 4 is widened from
    // 100 to about 200 twips on screen.
    EXPECT_NEAR(sheet::columnWidthTwips(book, 1, 4), 200, 60) << "the column shows the width kept";
    EXPECT_EQ(minutes.columns[6].Width, 25000);
    EXPECT_EQ(minutes.columns[7].Width, 1000) << "a column dragged shut keeps its width";
    // Widths within the bounds are taken as the sheet reports them, so conversion may shift them
    // slightly; the forced values 200 and 25,000 are compared exactly.
    EXPECT_NEAR(minutes.columns[8].Width, 3000, 60);
    EXPECT_NEAR(minutes.summarySlots[0].widths[0], 2000, 60);
    // Column 10 was not dragged, so the second width of the slot stays as it was although the
    // first one changed.
    EXPECT_EQ(minutes.summarySlots[0].widths[1], 900);
    EXPECT_TRUE(book.isColumnHidden(1, 2)) << "the first three columns stay hidden";
    EXPECT_TRUE(book.isColumnHidden(1, 8)) << "an unused column is hidden";
}

} // namespace
} // namespace kz::report::layout
