// The report's working copy of the detail-line columns: its fields read and
// written by name with their types, and its round trip through a profile.

#include "reports/engine/column_definitions.h"

#include "platform/sheet/workbook.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace kz::report {
namespace {

TEST(ColumnDefinitions, EachFieldIsReadWithItsTypeAndAnUnknownNameGivesNothing)
{
    ColumnDefinitions work;
    // The values follow the member order of HandOffColumn: position 3, alignment 4, width 1200,
    // then after the colour and formula the list box flag, sheet 37, the two data numbers and the
    // entry setting.
    work.columns[7] = {QStringLiteral("Remise"), 3, 4, QStringLiteral("0.00"), 1200, 0x00C0FFEE,
                       QStringLiteral("@E2*F2"), true, 37, 1, 2, 2};
    struct Case
    {
        const char *what;
        QMetaType::Type type;
        QVariant value;
    };
    // The expected numbers are written as int, so their own type says nothing; the middle column
    // states the type the reader must produce, Short for the 16-bit fields and Int for the colour
    // alone.
    const Case cases[] = {
        {"ShownFieldName", QMetaType::QString, QStringLiteral("Remise")},
        {"PositionOfField", QMetaType::Short, 3},
        {"HAlign", QMetaType::Short, 4},
        {"NumberFormat", QMetaType::QString, QStringLiteral("0.00")},
        {"Width", QMetaType::Short, 1200},
        {"BackColor", QMetaType::Int, 0x00C0FFEE},
        {"ColumnFormula", QMetaType::QString, QStringLiteral("@E2*F2")},
        {"ListBox", QMetaType::Bool, true},
        {"SummarySheet", QMetaType::Short, 37},
        {"SummaryDataOne", QMetaType::Short, 1},
        {"SummaryDataTwo", QMetaType::Short, 2},
        {"AllowEntry", QMetaType::Short, 2},
    };
    for (const Case &c : cases) {
        const QVariant read = work.RETURNColumnDefinerWorkArray(7, QString::fromLatin1(c.what));
        EXPECT_EQ(read.typeId(), int(c.type)) << c.what;
        // Compared as text, because the expected variant holds an int where the one read may hold
        // a short; the line above has already settled the type.
        EXPECT_EQ(read.toString(), c.value.toString()) << c.what;
    }
    EXPECT_FALSE(work.RETURNColumnDefinerWorkArray(7, QStringLiteral("width")).isValid()) << "case matters";
    // A refused name must leave its near namesake alone, hence the check that Width still holds
    // 1200 and not 10.
    EXPECT_FALSE(work.ASSIGNColumnDefinerWorkArray(7, QStringLiteral("width"), 10));
    EXPECT_EQ(work.columns[7].Width, 1200);
}

TEST(ColumnDefinitions, AValueIsConvertedToItsFieldOrRefusedWithNothingStored)
{
    struct Case
    {
        const char *what;
        QVariant value;
        bool stored;
        QString readBack;
    };
    // The numeric rows probe both sides of the limits: -32768 is the lowest 16-bit value and is
    // kept, 40000 exceeds 32767, and 5000000000 exceeds 2147483647. 2500.5 lies halfway and goes
    // to the even 2500. "Vrai" shows that letter case is ignored for the words, and the number 12
    // that a text field takes any value.
    const Case cases[] = {
        {"ListBox", 5, true, QStringLiteral("true")},
        {"ListBox", 0, true, QStringLiteral("false")},
        {"ListBox", QStringLiteral("Vrai"), true, QStringLiteral("true")},
        {"ListBox", QStringLiteral("peut-être"), false, QStringLiteral("false")},
        {"Width", QStringLiteral("1500"), true, QStringLiteral("1500")},
        {"Width", 2500.5, true, QStringLiteral("2500")},
        {"Width", QStringLiteral("large"), false, QStringLiteral("900")},
        {"Width", 40000, false, QStringLiteral("900")},
        {"Width", -32768, true, QStringLiteral("-32768")},
        {"BackColor", 16777215, true, QStringLiteral("16777215")},
        {"BackColor", 5000000000.0, false, QStringLiteral("255")},
        {"NumberFormat", 12, true, QStringLiteral("12")},
    };
    for (const Case &c : cases) {
        // A new copy for each case, so one stored value can't pass for the result of the next. 900
        // and 255 are the values a refused assignment must leave in place; the list box starts out
        // false.
        ColumnDefinitions work;
        work.columns[40].Width = 900;
        work.columns[40].BackColor = 255;
        const QString what = QString::fromLatin1(c.what);
        EXPECT_EQ(work.ASSIGNColumnDefinerWorkArray(40, what, c.value), c.stored) << c.what << " " << c.value.toString().toStdString();
        EXPECT_EQ(work.RETURNColumnDefinerWorkArray(40, what).toString(), c.readBack) << c.what;
    }
}

// Every field, slot, the colour and the font of a working copy given a
// value of its own.
ColumnDefinitions filledWorkingCopy()
{
    ColumnDefinitions work;
    for (int entry = 0; entry < 96; ++entry) {
        // Each field first gets entry + 1 through the assignment by name, so positions run from 1
        // to 96 and NumberFormat holds the number as text. The lines after the loop replace the
        // three fields that need something more telling.
        for (const char *what : kColumnDefinerFields)
            work.ASSIGNColumnDefinerWorkArray(entry, QString::fromLatin1(what), entry + 1);
        work.columns[size_t(entry)].ShownFieldName = QStringLiteral("Champ %1").arg(entry);
        work.columns[size_t(entry)].ColumnFormula = QStringLiteral("@E2*%1").arg(entry);
        // Any nonzero number would have set every list box; alternating them puts both states
        // through the round trips.
        work.columns[size_t(entry)].ListBox = entry % 2 == 0;
    }
    for (int slot = 0; slot < 10; ++slot) {
        // The numbers encode their place, so that a swapped row or column shows: slot 2 holds 20,
        // 21 and 22. Slot 0 gets kind 0.
        for (int i = 0; i < 3; ++i)
            work.ASSIGNDisplayInRowsWorkArray(slot, i, qint16(slot * 10 + i));
        for (int sub = 0; sub < 4; ++sub) {
            // The colours differ by sub-column: 0x010203 for the first, 0x04080C for the fourth.
            // Widths run from 500 to 503, and the formats end in the sub-column number.
            work.ASSIGNDisplayInRowsBackWorkArray(slot, sub, 0x010203 * (sub + 1));
            work.ASSIGNDisplayInRowsWidthWorkArray(slot, sub, qint16(500 + sub));
            work.ASSIGNDisplayInRowsFormatWorkArray(slot, sub, QStringLiteral("#,##0.%1").arg(sub));
        }
    }
    work.MinuteExtendColorWork = 0x00E0E0E0;
    work.MinuteFontNameWork = QStringLiteral("Tahoma");
    work.MinuteFontSizeWork = 10;
    return work;
}

TEST(ColumnDefinitions, TheProfileKeepsTheWholeWorkingCopyAndAProfileWithoutItChangesNothing)
{
    const ColumnDefinitions work = filledWorkingCopy();

    sheet::Workbook profile;
    profile.insertSheets(1, 4);
    ColumnDefinitions untouched;
    untouched.columns[3].Width = 777;
    // The refusal comes from the missing marker, not from a missing sheet: record writes to this
    // same sheet 2 further down and readBack then succeeds. The width of 777 shows that nothing
    // was changed on the way.
    EXPECT_FALSE(untouched.readBack(profile, 2));
    EXPECT_EQ(untouched.columns[3].Width, 777);

    work.record(profile, 2);
    // Going through a file on disk, not just the workbook in memory, also proves that the cells
    // survive being written and read again.
    const QString path = QDir::temp().filePath(QStringLiteral("column_definitions_test.PFL"));
    ASSERT_EQ(profile.write(path), sheet::SheetError::None);
    sheet::Workbook reread;
    ASSERT_EQ(reread.read(path), sheet::SheetError::None);
    QFile::remove(path);
    ColumnDefinitions back;
    ASSERT_TRUE(back.readBack(reread, 2));
    // Comparing the variants by name covers all twelve fields of each definition with one
    // expression, using the same table that placed them in the sheet.
    for (int entry = 0; entry < 96; ++entry)
        for (const char *what : kColumnDefinerFields)
            EXPECT_EQ(back.RETURNColumnDefinerWorkArray(entry, QString::fromLatin1(what)),
                      work.RETURNColumnDefinerWorkArray(entry, QString::fromLatin1(what)))
                << entry << " " << what;
    for (int slot = 0; slot < 10; ++slot) {
        // All three slot values are compared here, the carried one included; the layout file test
        // compares only the first two.
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(back.RETURNDisplayInRowsWorkArray(slot, i), work.RETURNDisplayInRowsWorkArray(slot, i));
        for (int sub = 0; sub < 4; ++sub) {
            EXPECT_EQ(back.RETURNDisplayInRowsBackWorkArray(slot, sub), work.RETURNDisplayInRowsBackWorkArray(slot, sub));
            EXPECT_EQ(back.RETURNDisplayInRowsWidthWorkArray(slot, sub), work.RETURNDisplayInRowsWidthWorkArray(slot, sub));
            EXPECT_EQ(back.RETURNDisplayInRowsFormatWorkArray(slot, sub), work.RETURNDisplayInRowsFormatWorkArray(slot, sub));
        }
    }
    EXPECT_EQ(back.MinuteExtendColorWork, 0x00E0E0E0);
    EXPECT_EQ(back.MinuteFontNameWork, QStringLiteral("Tahoma"));
    EXPECT_EQ(back.MinuteFontSizeWork, 10);
}

// Through a layout file (".PFM") the columns, the kind groups, the colour
// and the font come back as they were.
TEST(ColumnDefinitions, TheWorkingCopyComesBackFromALayoutFile)
{
    const ColumnDefinitions work = filledWorkingCopy();
    const QString path = QDir::temp().filePath(QStringLiteral("column_definitions_test.PFM"));
    ASSERT_TRUE(WriteColumnLayoutFile(path, work.toLayoutFile()));
    ColumnLayoutFile read;
    ASSERT_TRUE(ReadColumnLayoutFile(path, read));
    QFile::remove(path);
    ColumnDefinitions back;
    back.takeLayoutFile(read);
    // filledWorkingCopy assigns fields one by one and leaves this flag false, so the true seen
    // here comes from takeLayoutFile.
    EXPECT_TRUE(back.definitionsTaken);
    for (int entry = 0; entry < 96; ++entry) {
        const HandOffColumn &a = back.columns[size_t(entry)], &b = work.columns[size_t(entry)];
        EXPECT_EQ(a.ShownFieldName, b.ShownFieldName) << entry;
        EXPECT_EQ(a.PositionOfField, b.PositionOfField) << entry;
        EXPECT_EQ(a.HAlign, b.HAlign) << entry;
        EXPECT_EQ(a.NumberFormat, b.NumberFormat) << entry;
        EXPECT_EQ(a.Width, b.Width) << entry;
        EXPECT_EQ(a.BackColor, b.BackColor) << entry;
        // A free column filled from a pick list has no formula (the file
        // keeps pick lists for those columns alone).
        EXPECT_EQ(a.ColumnFormula, entry >= 36 && b.ListBox ? QString() : b.ColumnFormula) << entry;
        // Below entry 36 the list box and the three summary fields are left out of the comparison,
        // since these tests expect them back for the free columns alone.
        if (entry >= 36) {
            EXPECT_EQ(a.ListBox, b.ListBox) << entry;
            EXPECT_EQ(a.SummarySheet, b.SummarySheet) << entry;
            EXPECT_EQ(a.SummaryDataOne, b.SummaryDataOne) << entry;
            EXPECT_EQ(a.SummaryDataTwo, b.SummaryDataTwo) << entry;
        }
        // Entry 0 is excluded: its AllowEntry isn't expected to return through this file.
        if (entry >= 1) {
            EXPECT_EQ(a.AllowEntry, b.AllowEntry) << entry;
        }
    }
    for (int slot = 0; slot < 10; ++slot) {
        // Stops at 2, so kind and location are compared but not the carried value.
        for (int i = 0; i < 2; ++i)
            EXPECT_EQ(back.RETURNDisplayInRowsWorkArray(slot, i), work.RETURNDisplayInRowsWorkArray(slot, i));
        for (int sub = 0; sub < 4; ++sub) {
            EXPECT_EQ(back.RETURNDisplayInRowsBackWorkArray(slot, sub), work.RETURNDisplayInRowsBackWorkArray(slot, sub));
            EXPECT_EQ(back.RETURNDisplayInRowsWidthWorkArray(slot, sub), work.RETURNDisplayInRowsWidthWorkArray(slot, sub));
            EXPECT_EQ(back.RETURNDisplayInRowsFormatWorkArray(slot, sub), work.RETURNDisplayInRowsFormatWorkArray(slot, sub));
        }
    }
    EXPECT_EQ(back.MinuteExtendColorWork, 0x00E0E0E0);
    EXPECT_EQ(back.MinuteFontNameWork, QStringLiteral("Tahoma"));
    EXPECT_EQ(back.MinuteFontSizeWork, 10);
}

TEST(ColumnDefinitions, TheMainProgramsLayoutComesBackExactlyAfterTheUsersChanges)
{
    ReportHandOff handOff;
    // The layout varies by entry: positions cycle through 0 to 6, so every seventh field is
    // hidden, and entries from 36 on carry a formula and summary sheet 37 where the others have
    // neither.
    for (int entry = 0; entry < 96; ++entry)
        handOff.MinuteColumns[size_t(entry)] = {QStringLiteral("C%1").arg(entry), qint16(entry % 7), 3,
                                                QStringLiteral("0.00"), qint16(1000 + entry), entry * 3,
                                                entry > 35 ? QStringLiteral("@D2*2") : QString(), entry % 2 == 0,
                                                qint16(entry > 35 ? 37 : 0), 1, 2, 1};
    // Slot 2 gets kind 5, location 4 and carried 9, all nonzero, so that clearing its kind below
    // is a real change.
    handOff.SummarySlots[2].values = {5, 4, 9};
    handOff.SummarySlots[2].formats[1] = QStringLiteral("#,##0");
    handOff.MinuteExtendColor = 0x00D0D0D0;
    handOff.MinuteFontName = QStringLiteral("Verdana");
    handOff.MinuteFontSize = 9;
    ColumnDefinitions work;
    work.CopyColumnDefinitionsToWork(handOff);
    // Zero can be converted for every field, so no assignment is refused: numbers become 0, list
    // boxes false, and the texts "0".
    for (int entry = 0; entry < 96; ++entry)
        for (const char *what : kColumnDefinerFields)
            work.ASSIGNColumnDefinerWorkArray(entry, QString::fromLatin1(what), 0);
    work.ASSIGNDisplayInRowsWorkArray(2, 0, 0);
    work.ASSIGNDisplayInRowsFormatWorkArray(2, 1, QString());
    work.MinuteFontNameWork = QStringLiteral("Arial");
    // The second call has to undo the changes made since the first, including the slot and the
    // font name, because it replaces the whole copy.
    work.CopyColumnDefinitionsToWork(handOff);
    for (int entry = 0; entry < 96; ++entry) {
        const HandOffColumn &a = work.columns[size_t(entry)], &b = handOff.MinuteColumns[size_t(entry)];
        EXPECT_TRUE(a.ShownFieldName == b.ShownFieldName && a.PositionOfField == b.PositionOfField && a.HAlign == b.HAlign
                    && a.NumberFormat == b.NumberFormat && a.Width == b.Width && a.BackColor == b.BackColor
                    && a.ColumnFormula == b.ColumnFormula && a.ListBox == b.ListBox && a.SummarySheet == b.SummarySheet
                    && a.SummaryDataOne == b.SummaryDataOne && a.SummaryDataTwo == b.SummaryDataTwo
                    && a.AllowEntry == b.AllowEntry)
            << entry;
    }
    EXPECT_EQ(work.summarySlots[2].values, handOff.SummarySlots[2].values);
    EXPECT_EQ(work.summarySlots[2].formats, handOff.SummarySlots[2].formats);
    EXPECT_EQ(work.MinuteExtendColorWork, 0x00D0D0D0);
    EXPECT_EQ(work.MinuteFontNameWork, QStringLiteral("Verdana"));
    EXPECT_EQ(work.MinuteFontSizeWork, 9);
}

TEST(ColumnDefinitions, TheEnvironmentsValuesAreNamedWithAPointWhateverWasNamedBefore)
{
    // Elements 1, 2 and 99 cover the first and last names. The others stay empty and should be
    // defined as 0; element 1 has blanks around it as well as a comma.
    std::array<QString, 100> values;
    values[1] = QStringLiteral(" 12,5 ");
    values[2] = QStringLiteral("3");
    values[99] = QStringLiteral("-0,25");
    sheet::Workbook book;
    book.insertSheets(1, 1);
    ASSERT_EQ(book.defineName(QStringLiteral("Ancien"), QStringLiteral("1")), sheet::SheetError::None);
    DefineValueNames(book, values, QStringLiteral("MO"), true);
    // The earlier name is gone and 99 new ones exist; without the deletion the count would be 100.
    EXPECT_EQ(book.nameCount(), 99);
    EXPECT_TRUE(book.nameDefinition(QStringLiteral("Ancien")).isEmpty());
    ASSERT_EQ(book.setFormula(1, 1, 1, QStringLiteral("VALUEMO01+VALUEMO02+VALUEMO99+VALUEMO50")),
              sheet::SheetError::None);
    book.recalc();
    // 12.5 + 3 - 0.25 + 0 = 15.25. The last term is VALUEMO50, whose source text is empty, so the
    // sum also shows that such a name can be used in a formula.
    EXPECT_DOUBLE_EQ(book.number(1, 1, 1), 15.25);

    // Beside the names a report already has.
    sheet::Workbook report;
    report.insertSheets(1, 1);
    report.defineName(QStringLiteral("NomFichier"), QStringLiteral("\"Dupont\""));
    DefineValueNames(report, values, QStringLiteral("MO"), false);
    // One name kept plus 99 added. With `replaceAll` false, the text name defined beforehand
    // stays.
    EXPECT_EQ(report.nameCount(), 100);
}

} // namespace
} // namespace kz::report
