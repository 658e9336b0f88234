// What a text typed into a cell becomes: its value, its type and the format a
// general cell takes.

#include "workbook.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

using namespace kz::sheet;

TEST(TypedEntry, ReadAsAFrenchSpreadsheetReadsIt)
{
    const struct
    {
        const char *typed;
        CellType type;
        double number;       // for numbers and booleans (1 true)
        const char *text;    // for texts
        const char *format;  // the cell's number format afterwards
    } cases[] = {
        {"12", CellType::Number, 12, "", "General"},
        {"-5", CellType::Number, -5, "", "General"},
        {"+5", CellType::Number, 5, "", "General"},
        {"1e3", CellType::Number, 1000, "", "General"},
        {"1,5", CellType::Number, 1.5, "", "General"},
        {"1.5", CellType::Number, 1.5, "", "General"},
        {"  7  ", CellType::Number, 7, "", "General"},
        {"12%", CellType::Number, 0.12, "", "0%"},
        {"12 %", CellType::Number, 0.12, "", "0%"},
        {"-12,5%", CellType::Number, -0.125, "", "0.00%"},
        {"1 234,5", CellType::Number, 1234.5, "", "#,##0.00"},
        {"1\u00a0234\u00a0567,25", CellType::Number, 1234567.25, "", "#,##0.00"},
        {"1\u202f234", CellType::Number, 1234, "", "#,##0"},
        {"1 234,50 €", CellType::Number, 1234.5, "", "#,##0.00 \"€\";-#,##0.00 \"€\""},
        {"12€", CellType::Number, 12, "", "#,##0.00 \"€\";-#,##0.00 \"€\""},
        {"15/01/2024", CellType::Number, 45306, "", "dd/mm/yyyy"},
        {"15/01/24", CellType::Number, 45306, "", "dd/mm/yyyy"},
        {"15/1/2024", CellType::Number, 45306, "", "dd/mm/yyyy"},
        {"15-01-2024", CellType::Number, 45306, "", "dd/mm/yyyy"},
        {"15.01.2024", CellType::Number, 45306, "", "dd/mm/yyyy"},
        {"15.1.24", CellType::Number, 45306, "", "dd/mm/yyyy"},
        {"2024-01-15", CellType::Number, 45306, "", "dd/mm/yyyy"},
        {"8:30", CellType::Number, 8.5 / 24, "", "hh:mm"},
        {"08:30:15", CellType::Number, (8.5 * 3600 + 15) / 86400, "", "hh:mm:ss"},
        {"25:00", CellType::Number, 25.0 / 24, "", "[h]:mm"},
        {"15/01/2024 8:30", CellType::Number, 45306 + 8.5 / 24, "", "dd/mm/yyyy hh:mm"},
        {"15.01", CellType::Number, 15.01, "", "General"},
        {"VRAI", CellType::Boolean, 1, "", "General"},
        {"faux", CellType::Boolean, 0, "", "General"},
        {"'123", CellType::Text, 0, "123", "General"},
        {"'12%", CellType::Text, 0, "12%", "General"},
        {"''abc", CellType::Text, 0, "'abc", "General"},
        {"31/02/2024", CellType::Text, 0, "31/02/2024", "General"},
        {"15/01", CellType::Text, 0, "15/01", "General"},
        {"15-01", CellType::Text, 0, "15-01", "General"},
        {"15/01-2024", CellType::Text, 0, "15/01-2024", "General"},
        {"8:60", CellType::Text, 0, "8:60", "General"},
        {"8h30", CellType::Text, 0, "8h30", "General"},
        {"15/01/2024 midi", CellType::Text, 0, "15/01/2024 midi", "General"},
        {"12 34", CellType::Text, 0, "12 34", "General"},
        {"1 2345", CellType::Text, 0, "1 2345", "General"},
        {"12%%", CellType::Text, 0, "12%%", "General"},
        {"%", CellType::Text, 0, "%", "General"},
        {"€ 12", CellType::Text, 0, "€ 12", "General"},
        {"2 x 3", CellType::Text, 0, "2 x 3", "General"},
        {"=", CellType::Text, 0, "=", "General"},
        {"abc", CellType::Text, 0, "abc", "General"},
    };
    Workbook book;
    int row = 1;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed);
        ASSERT_EQ(book.setEntry(1, row, 1, QString::fromUtf8(c.typed)), SheetError::None);
        EXPECT_EQ(book.cellType(1, row, 1), c.type);
        if (c.type == CellType::Text)
            EXPECT_EQ(book.text(1, row, 1), QString::fromUtf8(c.text));
        else
            EXPECT_DOUBLE_EQ(book.number(1, row, 1), c.number);
        EXPECT_EQ(book.format(1, row, 1).numberFormat, QString::fromUtf8(c.format));
        ++row;
    }
    // What the general cells show.
    const auto shownAfter = [&book, &cases](const char *typed) {
        for (int r = 1; r <= int(std::size(cases)); ++r)
            if (QByteArray(cases[r - 1].typed) == typed)
                return book.text(1, r, 1);
        return QString();
    };
    EXPECT_EQ(shownAfter("12%"), QStringLiteral("12%"));
    EXPECT_EQ(shownAfter("15/01/2024"), QStringLiteral("15/01/2024"));
    EXPECT_EQ(shownAfter("15.01.2024"), QStringLiteral("15/01/2024"));
    EXPECT_EQ(shownAfter("8:30"), QStringLiteral("08:30"));
    EXPECT_EQ(shownAfter("08:30:15"), QStringLiteral("08:30:15"));
    EXPECT_EQ(shownAfter("25:00"), QStringLiteral("25:00"));
    EXPECT_EQ(shownAfter("15/01/2024 8:30"), QStringLiteral("15/01/2024 08:30"));
    EXPECT_EQ(shownAfter("1\u00a0234\u00a0567,25").remove(QChar(0xa0)).remove(QChar(0x202f)).remove(u' '),
              QStringLiteral("1234567,25"));
    EXPECT_TRUE(shownAfter("1\u202f234").contains(QRegularExpression(QStringLiteral("^1\\D234$"))))
        << shownAfter("1\u202f234").toStdString();
}

// A cell formatted as text keeps what is typed as typed, as spreadsheets do:
// codes with their leading zeros, references that look like dates or
// numbers. The apostrophe still marks a text; a formula is still computed.
TEST(TypedEntry, ACellFormattedAsTextKeepsWhatIsTyped)
{
    const struct
    {
        const char *typed;
        CellType type;
        const char *text;
    } cases[] = {
        {"0123", CellType::Text, "0123"},
        {"15.01", CellType::Text, "15.01"},
        {"15.01.2024", CellType::Text, "15.01.2024"},
        {"8:30", CellType::Text, "8:30"},
        {"12%", CellType::Text, "12%"},
        {"1 234,5", CellType::Text, "1 234,5"},
        {"VRAI", CellType::Text, "VRAI"},
        {"'abc", CellType::Text, "abc"},
        {"abc", CellType::Text, "abc"},
        {"=1+1", CellType::Number, "2"},
    };
    Workbook book;
    book.changeFormat(1, {1, 1, int(std::size(cases)), 1}, [](CellFormat &f) { f.numberFormat = QStringLiteral("@"); });
    for (int row = 1; row <= int(std::size(cases)); ++row) {
        const auto &c = cases[row - 1];
        SCOPED_TRACE(c.typed);
        ASSERT_EQ(book.setEntry(1, row, 1, QString::fromUtf8(c.typed)), SheetError::None);
        EXPECT_EQ(book.cellType(1, row, 1), c.type);
        EXPECT_EQ(book.text(1, row, 1), QString::fromUtf8(c.text));
        EXPECT_EQ(book.format(1, row, 1).numberFormat, QStringLiteral("@"));
    }
}

TEST(TypedEntry, AFormattedCellKeepsItsFormatAndFormulasComputeOnTypedValues)
{
    Workbook book;
    book.changeFormat(1, {1, 1, 1, 1}, [](CellFormat &f) { f.numberFormat = QStringLiteral("0.00"); });
    ASSERT_EQ(book.setEntry(1, 1, 1, QStringLiteral("12%")), SheetError::None);
    EXPECT_EQ(book.format(1, 1, 1).numberFormat, QStringLiteral("0.00"));
    EXPECT_DOUBLE_EQ(book.number(1, 1, 1), 0.12);
    // A percent typed again over a percent cell stays a percent.
    ASSERT_EQ(book.setEntry(1, 2, 1, QStringLiteral("5%")), SheetError::None);
    ASSERT_EQ(book.setEntry(1, 2, 1, QStringLiteral("7,5%")), SheetError::None);
    EXPECT_EQ(book.format(1, 2, 1).numberFormat, QStringLiteral("0%"));
    EXPECT_DOUBLE_EQ(book.number(1, 2, 1), 0.075);

    ASSERT_EQ(book.setEntry(1, 3, 1, QStringLiteral("1 000")), SheetError::None);
    ASSERT_EQ(book.setEntry(1, 4, 1, QStringLiteral("15/01/2024")), SheetError::None);
    ASSERT_EQ(book.setEntry(1, 5, 1, QStringLiteral("=A3*(1+A1)+A4-DATE(2024;1;1)")), SheetError::None);
    EXPECT_DOUBLE_EQ(book.number(1, 5, 1), 1000 * 1.12 + 14);
    // Clearing still empties the cell.
    ASSERT_EQ(book.setEntry(1, 3, 1, QString()), SheetError::None);
    EXPECT_EQ(book.cellType(1, 3, 1), CellType::Empty);
}
