// The lookup functions, as tables of cases, and a long sorted column searched
// many times.

#include "functions_test_context.h"

using namespace kz::sheet;
using namespace kz::sheet::testing;

namespace {

// A price table: A2:A6 codes sorted (10, 20, 30, 40, 50), B2:B6 names, C2:C6
// prices; E1:I1 a sorted row (1..5) over E2:I2 letters; K1:K4 descending.
FakeSheets lookupSheet()
{
    FakeSheets sheet;
    sheet.setColumn("A1", {text("Code"), Value(10), Value(20), Value(30), Value(40), Value(50)});
    sheet.setColumn("B1", {text("Name"), text("Béton"), text("Acier"), text("Bois"), text("Plâtre"), text("Verre")});
    sheet.setColumn("C1", {text("Price"), Value(95.5), Value(1.2), Value(), Value(12), Value(30)});
    const char *letters[] = {"a", "b", "c", "d", "e"};
    for (int i = 0; i < 5; ++i) {
        const char top[] = {char('E' + i), '1', 0}, bottom[] = {char('E' + i), '2', 0};
        sheet.set(top, Value(i + 1));
        sheet.set(bottom, text(letters[i]));
    }
    sheet.setColumn("K1", {Value(100), Value(50), Value(20), Value(5)});
    sheet.setColumn("M1", {text("apple"), text("banana"), text("cherry"), text("date")});
    return sheet;
}

} // namespace

// Run with and without the sheets' versions: exact searches through the
// column's index and by reading the column give the same answers.
class FunctionLookup : public ::testing::TestWithParam<bool>
{
};

INSTANTIATE_TEST_SUITE_P(WithAndWithoutIndex, FunctionLookup, ::testing::Bool());

TEST_P(FunctionLookup, Cases)
{
    FakeSheets sheet = lookupSheet();
    sheet.setVersionsKnown(GetParam());
    sheet.setCaller(7, 4);
    sheet.set("B7", text("row seven"));
    const FunctionCase cases[] = {
        {"VLOOKUP", {n(30), r("A2:C6"), n(2), b(false)}, text("Bois")},
        {"VLOOKUP", {s("30"), r("A2:C6"), n(2), b(false)}, ErrorCode::NA},
        {"VLOOKUP", {n(35), r("A2:C6"), n(2), b(false)}, ErrorCode::NA},
        {"VLOOKUP", {n(35), r("A2:C6"), n(2)}, text("Bois")},
        {"VLOOKUP", {n(35), r("A2:C6"), n(2), b(true)}, text("Bois")},
        {"VLOOKUP", {n(5), r("A2:C6"), n(2)}, ErrorCode::NA},
        {"VLOOKUP", {n(999), r("A2:C6"), n(3)}, 30},
        {"VLOOKUP", {n(30), r("A2:C6"), n(3), b(false)}, 0},  // a blank cell reads 0
        {"VLOOKUP", {n(30), r("A2:C6"), n(4), b(false)}, ErrorCode::Ref},
        {"VLOOKUP", {n(30), r("A2:C6"), n(0), b(false)}, ErrorCode::Value},
        {"VLOOKUP", {e(ErrorCode::Div0), r("A2:C6"), n(2)}, ErrorCode::Div0},
        {"VLOOKUP", {n(35), r("A2:C100"), n(2)}, text("Bois")},  // past the table's end
        {"VLOOKUP", {n(35), r("A1:C65536"), n(2)}, text("Bois")}, // a text heading sorts after numbers
        {"VLOOKUP", {s("pl*"), r("B2:C6"), n(2), b(false)}, 12},
        {"VLOOKUP", {s("BOIS"), r("B2:C6"), n(2), b(false)}, 0},
        {"VLOOKUP", {s("b?is"), r("B2:C6"), n(1), b(false)}, text("Bois")},
        {"HLOOKUP", {n(3), r("E1:I2"), n(2), b(false)}, text("c")},
        {"HLOOKUP", {n(3.5), r("E1:I2"), n(2)}, text("c")},
        {"HLOOKUP", {n(3), r("E1:I2"), n(3)}, ErrorCode::Ref},
        {"MATCH", {n(30), r("A2:A6"), n(0)}, 3},
        {"MATCH", {n(31), r("A2:A6")}, 3},
        {"MATCH", {n(31), r("A2:A6"), n(1)}, 3},
        {"MATCH", {n(9), r("A2:A6"), n(1)}, ErrorCode::NA},
        {"MATCH", {n(30), r("K1:K4"), n(-1)}, 2},
        {"MATCH", {n(200), r("K1:K4"), n(-1)}, ErrorCode::NA},
        {"MATCH", {s("c*"), r("M1:M4"), n(0)}, 3},
        {"MATCH", {s("BANANA"), r("M1:M4"), n(0)}, 2},
        {"MATCH", {s("coconut"), r("M1:M4")}, 3},
        {"MATCH", {n(3), r("E1:I1"), n(0)}, 3},
        {"MATCH", {n(3), r("E1:I2"), n(0)}, ErrorCode::NA},
        {"LOOKUP", {n(42), r("A2:A6"), r("C2:C6")}, 12},
        {"LOOKUP", {n(42), r("A2:C6")}, 12},
        {"LOOKUP", {n(4.5), r("E1:I2")}, text("d")},
        {"LOOKUP", {n(1), r("A2:A6"), r("B2:B6")}, ErrorCode::NA},
        {"INDEX", {r("A2:C6"), n(2), n(2)}, text("Acier")},
        {"INDEX", {r("A2:A6"), n(4)}, 40},
        {"INDEX", {r("E2:I2"), n(4)}, text("d")},
        {"INDEX", {r("A2:A6"), n(4), n(0)}, 40},
        {"INDEX", {r("A2:C6"), n(6), n(1)}, ErrorCode::Ref},
        {"INDEX", {r("A2:C6"), n(0), n(1)}, ErrorCode::Value}, // the caller's row 7 is outside
        {"INDEX", {r("A1:C9"), n(0), n(2)}, text("row seven")},
        {"INDEX", {r("A2:C6"), n(0), n(0)}, ErrorCode::Value},
        {"INDEX", {r("A2:C6"), n(3), n(3)}, 0},
        {"CHOOSE", {n(2), s("a"), s("b"), s("c")}, text("b")},
        {"CHOOSE", {n(2.9), s("a"), s("b")}, text("b")},
        {"CHOOSE", {n(4), s("a"), s("b"), s("c")}, ErrorCode::Value},
        {"CHOOSE", {n(0), s("a")}, ErrorCode::Value},
        {"CHOOSE", {n(1), s("a"), e(ErrorCode::Div0)}, text("a")},
        {"ROW", {}, 7},
        {"ROW", {r("B3:C9")}, 3},
        {"ROW", {n(1)}, ErrorCode::Value},
        {"COLUMN", {}, 4},
        {"COLUMN", {r("C3:E9")}, 3},
        {"ROWS", {r("B3:C9")}, 7},
        {"COLUMNS", {r("B3:C9")}, 2},
        {"ROWS", {n(5)}, 1},
        // A reference to deleted cells arrives as #REF!, which the result keeps.
        {"VLOOKUP", {n(30), e(ErrorCode::Ref), n(2)}, ErrorCode::Ref},
        {"MATCH", {n(30), e(ErrorCode::Ref), n(0)}, ErrorCode::Ref},
        {"LOOKUP", {n(30), r("A2:A6"), e(ErrorCode::Ref)}, ErrorCode::Ref},
        {"ROW", {e(ErrorCode::Ref)}, ErrorCode::Ref},
        {"COLUMNS", {e(ErrorCode::Ref)}, ErrorCode::Ref},
        {"INDEX", {e(ErrorCode::Ref), n(1)}, ErrorCode::Ref},
        {"ADDRESS", {n(3), n(28)}, text("$AB$3")},
        {"ADDRESS", {n(3), n(2), n(2)}, text("B$3")},
        {"ADDRESS", {n(3), n(2), n(3)}, text("$B3")},
        {"ADDRESS", {n(3), n(2), n(4), b(true), s("Feuil1")}, text("Feuil1!B3")},
        {"ADDRESS", {n(3), n(2), n(1), b(true), s("Prix d'achat")}, text("'Prix d''achat'!$B$3")},
        {"ADDRESS", {n(3), n(2), n(4), b(false)}, text("R[3]C[2]")},
        {"ADDRESS", {n(3), n(2), n(1), b(false)}, text("R3C2")},
        {"ADDRESS", {n(0), n(2)}, ErrorCode::Value},
        {"ADDRESS", {n(1), n(257)}, ErrorCode::Value},
    };
    expectCases(sheet, cases);
}

// Thousands of lookups into a long sorted column: the binary search and the
// exact search both find the right rows.
TEST_P(FunctionLookup, LongSortedColumn)
{
    FakeSheets sheet;
    sheet.setVersionsKnown(GetParam());
    constexpr int kRows = 10000;
    for (int row = 1; row <= kRows; ++row) {
        sheet.setCell(row, 1, Value(row * 2));
        sheet.setCell(row, 2, Value(row));
    }
    for (int i = 1; i <= 1000; ++i) {
        const int row = i * 9;
        const double between = row * 2 + 1; // between the keys of this row and the next
        const Value approximate = callFunction(sheet, "VLOOKUP", {n(between), r("A1:B65536"), n(2)});
        ASSERT_EQ(approximate, Value(row)) << between;
        const Value position = callFunction(sheet, "MATCH", {n(row * 2), r("A1:A10000"), n(0)});
        ASSERT_EQ(position, Value(row)) << row;
    }
}

// While the sheet is unchanged, exact lookups search the column's index and do
// not read the column again; a change of a cell is seen at once.
TEST(FunctionLookupIndex, FollowsChangesWithoutReadingAgain)
{
    FakeSheets sheet = lookupSheet();
    EXPECT_EQ(callFunction(sheet, "VLOOKUP", {s("bois"), r("B2:C6"), n(1), b(false)}), text("Bois"));
    const long visitedOnce = sheet.visitedCells();
    for (int i = 0; i < 100; ++i) {
        EXPECT_EQ(callFunction(sheet, "MATCH", {s("VERRE"), r("B2:B6"), n(0)}), Value(5));
        EXPECT_EQ(callFunction(sheet, "VLOOKUP", {n(40), r("A2:C6"), n(3), b(false)}), Value(12));
    }
    EXPECT_LE(sheet.visitedCells(), 2 * visitedOnce);

    sheet.set("B3", text("Verre"));
    EXPECT_EQ(callFunction(sheet, "MATCH", {s("VERRE"), r("B2:B6"), n(0)}), Value(2));
    sheet.set("B3", text("Acier"));
    sheet.set("B6", Value(5));
    EXPECT_EQ(callFunction(sheet, "MATCH", {s("VERRE"), r("B2:B6"), n(0)}), Value(ErrorCode::NA));
    EXPECT_EQ(callFunction(sheet, "MATCH", {s("5"), r("B2:B6"), n(0)}), Value(ErrorCode::NA));
    EXPECT_EQ(callFunction(sheet, "MATCH", {n(5), r("B2:B6"), n(0)}), Value(5));
}
