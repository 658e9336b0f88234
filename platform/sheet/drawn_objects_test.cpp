/*
 * Checks both halves of the link between a control and a cell: resolving the reference text of an
 * object to a sheet, row and column, and writing the control's state there. The first test runs a
 * table of references against a two-sheet workbook, the second a table of states, each on a fresh
 * workbook. It also checks that a formula reading the linked cell is up to date after the write.
 */
#include "drawn_objects.h"
#include "workbook.h"

#include <gtest/gtest.h>

using namespace kz::sheet;

namespace {

struct LinkCase
{
    const char *reference;
    DrawnObjectKind kind;
    std::optional<LinkedCell> cell;
};

} // namespace

TEST(DrawnObjects, AControlsLinkedCellIsOnItsSheetUnlessTheReferenceNamesAnother)
{
    Workbook book;
    book.insertSheets(2, 1);
    book.setSheetName(1, QStringLiteral("Feuil1"));
    book.setSheetName(2, QStringLiteral("Prix de vente"));
    // LinkedCell lists sheet, row, column, so "C8" seen from sheet 1 is {1, 8, 3}. An unknown
    // sheet, a range, an empty reference and an object that is no control all give no cell.
    const LinkCase cases[] = {
        {"C8", DrawnObjectKind::CheckBox, LinkedCell{1, 8, 3}},
        {" $D$2 ", DrawnObjectKind::ListBox, LinkedCell{1, 2, 4}},
        {"'Prix de vente'!$C$8", DrawnObjectKind::CheckBox, LinkedCell{2, 8, 3}},
        {"Feuil1!B3", DrawnObjectKind::CheckBox, LinkedCell{1, 3, 2}},
        {"Inconnue!B3", DrawnObjectKind::CheckBox, std::nullopt},
        {"C8:D9", DrawnObjectKind::CheckBox, std::nullopt},
        {"", DrawnObjectKind::CheckBox, std::nullopt},
        {"C8", DrawnObjectKind::Chart, std::nullopt},
    };
    for (const LinkCase &c : cases) {
        DrawnObject object;
        object.kind = c.kind;
        object.sourceRange = QString::fromUtf8(c.reference);
        EXPECT_EQ(linkedCellOf(book, 1, object), c.cell) << c.reference;
    }
}

TEST(DrawnObjects, ACheckBoxWritesOneOrZeroAndAListTheNumberOfItsEntry)
{
    struct StateCase
    {
        DrawnObjectKind kind;
        int state;
        double written;
    };
    const StateCase cases[] = {{DrawnObjectKind::CheckBox, 1, 1},
                               {DrawnObjectKind::CheckBox, 0, 0},
                               {DrawnObjectKind::ListBox, 0, 1},
                               {DrawnObjectKind::ListBox, 2, 3}};
    for (const StateCase &c : cases) {
        Workbook book;
        book.setFormula(1, 1, 1, QStringLiteral("B2*10"));
        DrawnObject object;
        object.kind = c.kind;
        object.state = c.state;
        object.sourceRange = QStringLiteral("B2");
        // The 99 makes a written 0 distinguishable from a cell never written to.
        book.setNumber(1, 2, 2, 99);
        ASSERT_TRUE(writeLinkedCell(book, 1, object));
        EXPECT_EQ(book.number(1, 2, 2), c.written);
        EXPECT_EQ(book.number(1, 1, 1), c.written * 10) << "the formulas that read it follow";
    }
    // sourceRange stays empty here, so even a check box has nowhere to write.
    Workbook book;
    DrawnObject unlinked;
    unlinked.kind = DrawnObjectKind::CheckBox;
    EXPECT_FALSE(writeLinkedCell(book, 1, unlinked));
}
