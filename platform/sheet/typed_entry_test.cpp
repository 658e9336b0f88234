// What a text typed into a cell becomes: its value, its type and the format a
// general cell takes.

#include "date_serial.h"
#include "workbook.h"

#include <QDate>
#include <QLocale>
#include <QRegularExpression>
#include <gtest/gtest.h>

using namespace kz::sheet;

// Types each entry of a table into its own row of a new workbook, so that every cell starts in
// General, then checks type, value and the format the cell has taken. Going through
// Workbook::setEntry covers the storing of the result as well as the reading of the text.
TEST(TypedEntry, ReadAsAFrenchSpreadsheetReadsIt)
{
    const struct
    {
        const char *typed;
        CellType type;
        // Dates are day serials and times are fractions of a day: 1 January 2024 is 45292, so the
        // 15th is 45306, and 8:30 is 8.5 / 24.
        double number;       // for numbers and booleans (1 true)
        // Compared for text cases alone; it differs from the typed string where a leading
        // apostrophe is dropped.
        const char *text;    // for texts
        // "General" here means that the entry brought no format of its own, as for "12" or "1
        // 5/4".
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
        {"(12)", CellType::Number, -12, "", "General"},
        {"( 12 )", CellType::Number, -12, "", "General"},
        {"(1 234,50)", CellType::Number, -1234.5, "", "#,##0.00"},
        {"(12 %)", CellType::Number, -0.12, "", "0%"},
        {"(1 234,50 €)", CellType::Number, -1234.5, "", "#,##0.00 \"€\";-#,##0.00 \"€\""},
        {"(1 1/2)", CellType::Number, -1.5, "", "# ?/?"},
        {"0 1/2", CellType::Number, 0.5, "", "# ?/?"},
        {"1 3/4", CellType::Number, 1.75, "", "# ?/?"},
        {"-2 1/8", CellType::Number, -2.125, "", "# ?/?"},
        {"12\u00a05/16", CellType::Number, 12.3125, "", "# ?\?/?\?"},
        {"15 janvier 2024", CellType::Number, 45306, "", "d mmmm yyyy"},
        {"15 Janvier 2024", CellType::Number, 45306, "", "d mmmm yyyy"},
        {"15 janv. 2024", CellType::Number, 45306, "", "d mmm yyyy"},
        {"15 janv 24", CellType::Number, 45306, "", "d mmm yyyy"},
        {"15-janv.-2024", CellType::Number, 45306, "", "d mmm yyyy"},
        {"1er février 2024", CellType::Number, 45323, "", "d mmmm yyyy"},
        {"1 fevrier 2024", CellType::Number, 45323, "", "d mmmm yyyy"},
        {"15 août 2024", CellType::Number, 45519, "", "d mmmm yyyy"},
        {"15 aout 2024", CellType::Number, 45519, "", "d mmmm yyyy"},
        {"2 déc. 2024", CellType::Number, 45628, "", "d mmm yyyy"},
        {"janvier 2024", CellType::Number, 45292, "", "mmmm yyyy"},
        {"déc. 2024", CellType::Number, 45627, "", "mmm yyyy"},
        {"(note)", CellType::Text, 0, "(note)", "General"},
        {"(-12)", CellType::Text, 0, "(-12)", "General"},
        {"()", CellType::Text, 0, "()", "General"},
        {"(12", CellType::Text, 0, "(12", "General"},
        {"(15/01/2024)", CellType::Text, 0, "(15/01/2024)", "General"},
        {"1/2 journée", CellType::Text, 0, "1/2 journée", "General"},
        {"1 5/4", CellType::Text, 0, "1 5/4", "General"},
        {"1 1/0", CellType::Text, 0, "1 1/0", "General"},
        {"31/02", CellType::Text, 0, "31/02", "General"},
        {"15/13", CellType::Text, 0, "15/13", "General"},
        {"janvier", CellType::Text, 0, "janvier", "General"},
        {"janvier 24", CellType::Text, 0, "janvier 24", "General"},
        {"31 février 2024", CellType::Text, 0, "31 février 2024", "General"},
        {"15 jui 2024", CellType::Text, 0, "15 jui 2024", "General"},
        {"7 jours", CellType::Text, 0, "7 jours", "General"},
        {"2 maisons", CellType::Text, 0, "2 maisons", "General"},
        {"lot 2024", CellType::Text, 0, "lot 2024", "General"},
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
    // One workbook serves all the cases and keeps its rows, because the display checks after the
    // loop read the same cells again.
    Workbook book;
    int row = 1;
    for (const auto &c : cases) {
        // The assertions are shared by all cases, so the trace is what names the failing entry.
        SCOPED_TRACE(c.typed);
        // The arguments after the first are row and column: row 3, column 1 is the cell a formula
        // calls A3. The table holds UTF-8 bytes (accents, the euro sign, narrow blanks), hence
        // fromUtf8.
        ASSERT_EQ(book.setEntry(1, row, 1, QString::fromUtf8(c.typed)), SheetError::None);
        EXPECT_EQ(book.cellType(1, row, 1), c.type);
        // Booleans take the numeric branch, where VRAI must read as 1 and FAUX as 0.
        // EXPECT_DOUBLE_EQ allows for the last bits of quotients such as 8.5 / 24.
        if (c.type == CellType::Text)
            EXPECT_EQ(book.text(1, row, 1), QString::fromUtf8(c.text));
        else
            EXPECT_DOUBLE_EQ(book.number(1, row, 1), c.number);
        EXPECT_EQ(book.format(1, row, 1).numberFormat, QString::fromUtf8(c.format));
        ++row;
    }
    // What the general cells show.
    const auto shownAfter = [&book, &cases](const char *typed) {
        // Rows count from 1 and the table from 0, so row r holds cases[r - 1]. QByteArray makes
        // this a comparison of contents and not of pointers.
        for (int r = 1; r <= int(std::size(cases)); ++r)
            if (QByteArray(cases[r - 1].typed) == typed)
                return book.text(1, r, 1);
        // An entry that is not in the table gives an empty string, which fails the expectations
        // below instead of passing unnoticed.
        return QString();
    };
    EXPECT_EQ(shownAfter("12%"), QStringLiteral("12%"));
    EXPECT_EQ(shownAfter("15/01/2024"), QStringLiteral("15/01/2024"));
    // The separators typed are not kept: dots come back as slashes because the cell shows the
    // value through "dd/mm/yyyy".
    EXPECT_EQ(shownAfter("15.01.2024"), QStringLiteral("15/01/2024"));
    EXPECT_EQ(shownAfter("8:30"), QStringLiteral("08:30"));
    EXPECT_EQ(shownAfter("08:30:15"), QStringLiteral("08:30:15"));
    // The brackets in "[h]:mm" let the hours run past 24; "hh:mm" would show the same value as
    // 01:00.
    EXPECT_EQ(shownAfter("25:00"), QStringLiteral("25:00"));
    EXPECT_EQ(shownAfter("15/01/2024 8:30"), QStringLiteral("15/01/2024 08:30"));
    // All three kinds of blank are removed, so the check does not depend on which one the display
    // puts between the groups.
    EXPECT_EQ(shownAfter("1\u00a0234\u00a0567,25").remove(QChar(0xa0)).remove(QChar(0x202f)).remove(u' '),
              QStringLiteral("1234567,25"));
    // Any single non-digit may stand between the groups, but there must be one; "1234" would fail.
    // The shown text is printed on failure.
    EXPECT_TRUE(shownAfter("1\u202f234").contains(QRegularExpression(QStringLiteral("^1\\D234$"))))
        << shownAfter("1\u202f234").toStdString();
}

// A cell formatted as text keeps what is typed as typed, as spreadsheets do:
// codes with their leading zeros, references that look like dates or
// numbers. The apostrophe still marks a text; a formula is still computed.
TEST(TypedEntry, ACellFormattedAsTextKeepsWhatIsTyped)
{
    // In a General cell most of these would change: "0123" would become the number 123 and lose
    // its zero, "15.01.2024" would become a date and "12%" would become 0.12.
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
    // The text format has to be in place before anything is typed, since it decides how the entry
    // is read. The range covers one row per case in column 1.
    book.changeFormat(1, {1, 1, int(std::size(cases)), 1}, [](CellFormat &f) { f.numberFormat = QStringLiteral("@"); });
    for (int row = 1; row <= int(std::size(cases)); ++row) {
        const auto &c = cases[row - 1];
        SCOPED_TRACE(c.typed);
        ASSERT_EQ(book.setEntry(1, row, 1, QString::fromUtf8(c.typed)), SheetError::None);
        EXPECT_EQ(book.cellType(1, row, 1), c.type);
        // Compared for the formula as well: "=1+1" is a number, and the text its cell shows is
        // "2".
        EXPECT_EQ(book.text(1, row, 1), QString::fromUtf8(c.text));
        // No entry replaces the text format, not even "12%", which gives "0%" to a General cell.
        EXPECT_EQ(book.format(1, row, 1).numberFormat, QStringLiteral("@"));
    }
}

// The cells of column 1 build on one another: A1 holds the percent, A3 the amount and A4 the date
// that the formula in A5 combines, so the order of the entries matters.
TEST(TypedEntry, AFormattedCellKeepsItsFormatAndFormulasComputeOnTypedValues)
{
    Workbook book;
    book.changeFormat(1, {1, 1, 1, 1}, [](CellFormat &f) { f.numberFormat = QStringLiteral("0.00"); });
    ASSERT_EQ(book.setEntry(1, 1, 1, QStringLiteral("12%")), SheetError::None);
    // A typed format is taken by a cell still in General. This one already has "0.00", so the
    // value 0.12 arrives without the "0%".
    EXPECT_EQ(book.format(1, 1, 1).numberFormat, QStringLiteral("0.00"));
    EXPECT_DOUBLE_EQ(book.number(1, 1, 1), 0.12);
    // A percent typed again over a percent cell stays a percent.
    ASSERT_EQ(book.setEntry(1, 2, 1, QStringLiteral("5%")), SheetError::None);
    // "7,5%" would bring "0.00%" to a General cell, but "5%" has already set this one to "0%",
    // which stays. The stored value keeps its decimals.
    ASSERT_EQ(book.setEntry(1, 2, 1, QStringLiteral("7,5%")), SheetError::None);
    EXPECT_EQ(book.format(1, 2, 1).numberFormat, QStringLiteral("0%"));
    EXPECT_DOUBLE_EQ(book.number(1, 2, 1), 0.075);

    ASSERT_EQ(book.setEntry(1, 3, 1, QStringLiteral("1 000")), SheetError::None);
    ASSERT_EQ(book.setEntry(1, 4, 1, QStringLiteral("15/01/2024")), SheetError::None);
    // A3 is 1000 although it was typed with a blank, and A4 is the serial 45306. The formula gives
    // 1000 * 1.12 + 45306 - 45292 = 1134.
    ASSERT_EQ(book.setEntry(1, 5, 1, QStringLiteral("=A3*(1+A1)+A4-DATE(2024;1;1)")), SheetError::None);
    EXPECT_DOUBLE_EQ(book.number(1, 5, 1), 1000 * 1.12 + 14);
    // Clearing still empties the cell.
    ASSERT_EQ(book.setEntry(1, 3, 1, QString()), SheetError::None);
    // An empty entry is not an empty text: readEntry returns its default kind, Empty, for it.
    EXPECT_EQ(book.cellType(1, 3, 1), CellType::Empty);
}

// A day and a month alone, or a day and a month named, are a date of the
// current year where the cell may show a date; three quarters where the cell
// shows numbers. A number typed into a percent cell counts percent, below 1
// as above; what carries its own sign or is no number keeps its reading.
TEST(TypedEntry, WhatTheCellShowsChangesAFewReadings)
{
    const int year = QDate::currentDate().year();
    // The optional is dereferenced without a check, which holds because 3 April and 15 January
    // exist in every year.
    const auto day = [year](int month, int d) { return *serialFromDate(year, month, d); };
    // In the "0.00%" cells, "1/2" is 0.5 and then divided by 100, giving 0.005, while "0,5%"
    // reaches the same value through its own sign. A date and a formula skip that division:
    // "15/01/2024" stays 45306 and "=10/100" stays 0.1. "12/0" in a number cell is neither a
    // fraction nor a day, so it remains a text.
    const struct
    {
        const char *cellFormat;
        const char *typed;
        CellType type;
        double number;
        // A date format appears for the General cells alone; the other cells must end with the
        // format they started with.
        const char *format;  // afterwards
        // Left empty for the day and month cases, among others, since what those show depends on
        // the current year or on the language.
        const char *shown;   // the text the cell shows; "" not checked
    } cases[] = {
        {"General", "3/4", CellType::Number, day(4, 3), "dd/mm/yyyy", ""},
        {"General", "15/01", CellType::Number, day(1, 15), "dd/mm/yyyy", ""},
        {"General", "15-01", CellType::Number, day(1, 15), "dd/mm/yyyy", ""},
        {"General", "3 avril", CellType::Number, day(4, 3), "d mmmm", ""},
        {"General", "3 avr.", CellType::Number, day(4, 3), "d mmm", ""},
        {"dd/mm/yyyy", "3/4", CellType::Number, day(4, 3), "dd/mm/yyyy", ""},
        {"# ?/?", "3/4", CellType::Number, 0.75, "# ?/?", " 3/4"},
        {"# ?/?", "1 3/4", CellType::Number, 1.75, "# ?/?", "1 3/4"},
        {"# ?/?", "1,75", CellType::Number, 1.75, "# ?/?", "1 3/4"},
        {"0.00", "3/4", CellType::Number, 0.75, "0.00", "0,75"},
        {"0.00", "(3/4)", CellType::Number, -0.75, "0.00", "-0,75"},
        {"0.00", "12/0", CellType::Text, 0, "0.00", "12/0"},
        {"#,##0.00", "(1 234,5)", CellType::Number, -1234.5, "#,##0.00", ""},
        {"0%", "20", CellType::Number, 0.2, "0%", "20%"},
        {"0%", "20%", CellType::Number, 0.2, "0%", "20%"},
        {"0%", "20 %", CellType::Number, 0.2, "0%", "20%"},
        {"0%", "(20)", CellType::Number, -0.2, "0%", "-20%"},
        {"0%", "-5", CellType::Number, -0.05, "0%", "-5%"},
        {"0.00%", "0,5", CellType::Number, 0.005, "0.00%", "0,50%"},
        {"0.00%", "0", CellType::Number, 0, "0.00%", "0,00%"},
        {"0.00%", "100", CellType::Number, 1, "0.00%", "100,00%"},
        {"0.00%", "1 250", CellType::Number, 12.5, "0.00%", ""},
        {"0.00%", "1/2", CellType::Number, 0.005, "0.00%", "0,50%"},
        {"0.00%", "0,5%", CellType::Number, 0.005, "0.00%", "0,50%"},
        {"0.00%", "15/01/2024", CellType::Number, 45306, "0.00%", ""},
        {"0.00%", "=10/100", CellType::Number, 0.1, "0.00%", "10,00%"},
        {"0.00%", "remise", CellType::Text, 0, "0.00%", "remise"},
        {"@", "3/4", CellType::Text, 0, "@", "3/4"},
        {"@", "(12)", CellType::Text, 0, "@", "(12)"},
        {"@", "15 janvier 2024", CellType::Text, 0, "@", "15 janvier 2024"},
    };
    Workbook book;
    int row = 1;
    for (const auto &c : cases) {
        // The same entry, such as "3/4", occurs under several formats, so the trace names both.
        SCOPED_TRACE(std::string(c.cellFormat) + " | " + c.typed);
        const QString code = QString::fromUtf8(c.cellFormat);
        // The format is set before the entry is typed, because the reading depends on it.
        book.changeFormat(1, {row, 1, row, 1}, [&code](CellFormat &f) { f.numberFormat = code; });
        ASSERT_EQ(book.setEntry(1, row, 1, QString::fromUtf8(c.typed)), SheetError::None);
        EXPECT_EQ(book.cellType(1, row, 1), c.type);
        // Text cases have no column of their own for the expected text: they must come back
        // exactly as typed. Numbers are compared with a small tolerance because the percent cases
        // divide by 100.
        if (c.type == CellType::Text)
            EXPECT_EQ(book.text(1, row, 1), QString::fromUtf8(c.typed));
        else
            EXPECT_NEAR(book.number(1, row, 1), c.number, 1e-12);
        EXPECT_EQ(book.format(1, row, 1).numberFormat, QString::fromUtf8(c.format));
        if (*c.shown) {
            EXPECT_EQ(book.text(1, row, 1), QString::fromUtf8(c.shown));
        }
        ++row;
    }
}

// A date naming its month shows it as typed, in full or short, in the
// user's language.
TEST(TypedEntry, ADateNamingItsMonthShowsItAsTyped)
{
    // A default-constructed QLocale copies the current default, which is put back at the end so
    // that other tests in the process keep their language.
    const QLocale former;
    // Set before the workbook is created, so that French month names are in force for everything
    // the test does.
    QLocale::setDefault(QLocale(QLocale::French, QLocale::France));
    Workbook book;
    // The text is rebuilt from the serial and the format, not stored: "1er fevrier 2024" loses its
    // "er" and gains the accent, and "Déc." comes back in lower case.
    const struct
    {
        const char *typed, *shown;
    } cases[] = {
        {"15 janvier 2024", "15 janvier 2024"},
        {"15 janv. 2024", "15 janv. 2024"},
        {"1er fevrier 2024", "1 février 2024"},
        {"janvier 2024", "janvier 2024"},
        {"Déc. 2024", "déc. 2024"},
    };
    int row = 1;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed);
        ASSERT_EQ(book.setEntry(1, row, 1, QString::fromUtf8(c.typed)), SheetError::None);
        EXPECT_EQ(book.text(1, row, 1), QString::fromUtf8(c.shown));
        ++row;
    }
    QLocale::setDefault(former);
}
