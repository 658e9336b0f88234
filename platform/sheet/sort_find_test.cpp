// Sorting rows on several keys; finding and replacing text in entries.

#include "sheet_test_support.h"
#include "workbook.h"

#include <gtest/gtest.h>

using namespace kz::sheet;

namespace {

// Rows 2..7 of columns A (family), B (price), C (label), D = B*2.
void fill(Workbook &book)
{
    const struct
    {
        const char *family;
        double price;
        const char *label;
    } rows[] = {
        {"b", 3, "r2"}, {"a", 5, "r3"}, {"B", 1, "r4"}, {"a", 5, "r5"}, {"", 9, "r6"}, {"c", 2, "r7"},
    };
    book.setText(1, 1, 1, QStringLiteral("Family"));
    int r = 2;
    for (const auto &row : rows) {
        book.setText(1, r, 1, QString::fromUtf8(row.family));
        book.setNumber(1, r, 2, row.price);
        book.setText(1, r, 3, QString::fromUtf8(row.label));
        book.setFormula(1, r, 4, QStringLiteral("B%1*2").arg(r));
        ++r;
    }
    book.setFormula(1, 10, 4, QStringLiteral("D2"));
}

QString labels(const Workbook &book)
{
    QStringList all;
    for (int r = 2; r <= 7; ++r)
        all << book.text(1, r, 3);
    return all.join(u' ');
}

} // namespace

TEST(Sort, SeveralKeys)
{
    const struct
    {
        const char *story;
        std::vector<SortKey> keys;
        const char *expected;
    } cases[] = {
        {"family then price down", {{1, true}, {2, false}}, "r3 r5 r2 r4 r7 r6"},
        {"price, ties keep their order", {{2, true}}, "r4 r7 r2 r3 r5 r6"},
        {"family down: blanks stay last", {{1, false}, {3, true}}, "r7 r2 r4 r3 r5 r6"},
        {"three keys", {{1, true}, {2, true}, {3, false}}, "r5 r3 r4 r2 r7 r6"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.story);
        Workbook book;
        fill(book);
        ASSERT_EQ(book.sortRows(1, {2, 1, 7, 4}, c.keys), SheetError::None);
        EXPECT_EQ(labels(book), QString::fromUtf8(c.expected));
        // Each row's formula moved with its row and still reads its own row.
        for (int r = 2; r <= 7; ++r)
            EXPECT_EQ(book.number(1, r, 4), book.number(1, r, 2) * 2);
        EXPECT_EQ(book.number(1, 10, 4), book.number(1, 2, 4));
    }
    Workbook book;
    EXPECT_EQ(book.sortRows(1, {1, 1, 5, 2}, {{3, true}}), SheetError::BadArgument);
    EXPECT_EQ(book.sortRows(1, {1, 1, 5, 2}, std::vector<SortKey>(6, {1, true})), SheetError::BadArgument);
}

TEST(Find, FindAndReplace)
{
    Workbook book;
    book.insertSheets(2, 1);
    book.setSheetName(2, QStringLiteral("Totaux"));
    book.setText(1, 1, 1, QStringLiteral("Prix unitaire"));
    book.setText(1, 3, 2, QStringLiteral("prix total"));
    book.setFormula(1, 5, 1, QStringLiteral("SUM(Totaux!A1:A3)"));
    book.setNumber(1, 6, 1, 12);
    EXPECT_EQ(book.findText(1, {1, 1, 10, 10}, QStringLiteral("PRIX")), (CellPosition{1, 1}));
    EXPECT_EQ(book.findText(1, {1, 1, 10, 10}, QStringLiteral("PRIX"), {1, 2}), (CellPosition{3, 2}));
    EXPECT_EQ(book.findText(1, {1, 1, 10, 10}, QStringLiteral("PRIX"), {}, true), std::nullopt);
    EXPECT_EQ(book.findText(1, {1, 1, 10, 10}, QStringLiteral("Totaux!")), (CellPosition{5, 1}));

    EXPECT_EQ(book.replaceText(1, {1, 1, 10, 10}, QStringLiteral("prix"), QStringLiteral("Coût")), 2);
    EXPECT_EQ(book.text(1, 1, 1), QStringLiteral("Coût unitaire"));
    EXPECT_EQ(book.text(1, 3, 2), QStringLiteral("Coût total"));
    // A formula broken by a replace becomes its text; mended, a formula again.
    EXPECT_EQ(book.replaceText(1, {1, 1, 10, 10}, QStringLiteral("=SUM"), QStringLiteral("~F~")), 1);
    EXPECT_FALSE(book.hasFormula(1, 5, 1));
    EXPECT_EQ(book.text(1, 5, 1), QStringLiteral("~F~(Totaux!A1:A3)"));
    EXPECT_EQ(book.replaceText(1, {1, 1, 10, 10}, QStringLiteral("~F~"), QStringLiteral("=SUM")), 1);
    EXPECT_EQ(book.formula(1, 5, 1), QStringLiteral("SUM(Totaux!A1:A3)"));
    EXPECT_EQ(book.number(1, 6, 1), 12);
}
