// The calculation sheets of lines gathered into one workbook keep computing
// with their own line's values there, and in the file written from it.

#include "line_sheets_export.h"

#include "line_attachments.h"

#include "common/estimatefile/estimate_database.h"
#include "common/field_catalogue.h"
#include "tests/support/language_file.h"
#include "platform/db/database.h"
#include "platform/sheet/workbook.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace kz;

namespace {

// Each level of the tree takes two more digits of the sixteen-character code. kWalls and kSlab
// therefore lie under kStructure, while kFinishes lies beside it, directly under the root, and is
// a leaf itself.
constexpr const char *kRoot = "0100000000000000";
constexpr const char *kStructure = "0101000000000000";
constexpr const char *kWalls = "0101010000000000";
constexpr const char *kSlab = "0101020000000000";
constexpr const char *kFinishes = "0102000000000000";

// The name a sheet reads its line's quantity by.
QString quantityName()
{
    // The name is found by its value instead of being spelled out: a quantity of 7.25 is defined
    // in an empty workbook and the name whose definition reads 7.25, with or without trailing
    // zeros, is returned. An empty result means that no name held it.
    sheet::Workbook book;
    LineFieldValues values;
    values.quantity = QStringLiteral("7.250000");
    defineLineFieldNames(book, &values);
    for (int n = 1; n <= book.nameCount(); ++n)
        if (book.nameDefinition(book.nameAt(n)) == u"7.25" || book.nameDefinition(book.nameAt(n)) == u"7.250000")
            return book.nameAt(n);
    return {};
}

// A line's sheet: A1 twice its quantity, B1 the variable "TVA"; its print
// area set. A second sheet without print area is not exported.
QByteArray lineSheet()
{
    sheet::Workbook book;
    // Neither name is defined in this workbook yet, and entering the formulas is still expected to
    // succeed: the names get their values when the lines are gathered.
    EXPECT_EQ(book.setFormula(1, 1, 1, QStringLiteral("=") + quantityName() + QStringLiteral("*2")),
              sheet::SheetError::None);
    EXPECT_EQ(book.setFormula(1, 1, 2, QStringLiteral("=TVA")), sheet::SheetError::None);
    sheet::PageSetup setup = book.pageSetup(1);
    // Two rows by two columns, so the area is more than the single first cell, which would keep
    // the sheet from being exported.
    setup.printAreas = {sheet::Area{1, 1, 2, 2}};
    book.setPageSetup(1, setup);
    book.insertSheets(2, 1);
    book.setText(2, 1, 1, QStringLiteral("brouillon"));
    return book.toBytes();
}

class LineSheetsExportTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The line's names are the captions of its fields.
        loadLanguageFileForTests();
        BuildFieldCatalogue();
        ASSERT_TRUE(m_dir.isValid());
        const QString path = m_dir.filePath(QStringLiteral("export.dev"));
        CreateEstimateDatabase(path, true, false, false);
        m_database = db::Workspace::defaultWorkspace().openDatabase(path);
        // Both tables are emptied first, so that the rows added below are the only tasks and lines
        // the tests count.
        m_database.execute(QStringLiteral("DELETE * FROM WordProc"));
        m_database.execute(QStringLiteral("DELETE * FROM Minute"));
        // The order of the array is the screen order, 0 to 4, and the expected order of the leaves
        // rests on it.
        int position = 0;
        for (const char *code : {kRoot, kStructure, kWalls, kSlab, kFinishes})
            m_database.execute(QStringLiteral("INSERT INTO WordProc (WPRIndex, WPRPosOnScreen, WPRLabel, WPRUnit, "
                                              "WPRQuantity) VALUES (?, ?, 'tâche', 'u', 1)"),
                               {QString::fromLatin1(code), position++});
        addLine(kWalls, 1, 12.5, true);
        addLine(kWalls, 2, 4, false);
        addLine(kSlab, 1, 3, true);
        addLine(kFinishes, 1, 100, true);
    }

    // An attachment is kept in two columns, the data and the ten-character free field.
    // StoreLineAttachment returns both, and both have to be written into the same record. A line
    // without a sheet keeps ten blanks.
    void addLine(const char *task, int line, double quantity, bool withSheet)
    {
        db::Value field;
        QString freeField(10, QLatin1Char(' '));
        if (withSheet) {
            const std::optional<StoredAttachments> stored =
                StoreLineAttachment(field, freeField, AttachmentKind::Sheet, lineSheet(), false);
            ASSERT_TRUE(stored);
            field = stored->field;
            freeField = stored->freeField;
        }
        m_database.execute(QStringLiteral("INSERT INTO Minute (TaskIndex, LineNumber, Description, Quantity, "
                                          "FreeField, DataTextString) VALUES (?, ?, 'ligne', ?, ?, ?)"),
                           {QString::fromLatin1(task), line, quantity, freeField, field});
    }

    // Members are destroyed in reverse order, so the database handle goes before the directory
    // that holds its file is removed.
    QTemporaryDir m_dir;
    db::Database m_database;
    // The value is a text with a decimal comma; the test on B1 expects it to reach the sheet as
    // the number 20.5.
    const EstimateVariableList m_variables{{QStringLiteral("TVA"), QStringLiteral("20,5")}};
};

} // namespace

TEST_F(LineSheetsExportTest, ALeafExportsItselfABranchItsLeavesInTreeOrder)
{
    const QString walls = QString::fromLatin1(kWalls), slab = QString::fromLatin1(kSlab),
                  finishes = QString::fromLatin1(kFinishes);
    EXPECT_EQ(lineSheetExportTasks(m_database, walls), QStringList{walls});
    EXPECT_EQ(lineSheetExportTasks(m_database, QString::fromLatin1(kStructure)), (QStringList{walls, slab}));
    EXPECT_EQ(lineSheetExportTasks(m_database, QString::fromLatin1(kRoot)), (QStringList{walls, slab, finishes}));
}

// Both sheets are made by the same lineSheet(), so their formulas start out identical. The results
// 25 and 6 can differ only if each copy reads the quantity of its own line.
TEST_F(LineSheetsExportTest, EachCopiedSheetComputesWithItsOwnLineInTheWorkbookAndItsFile)
{
    const LineSheetExport exported = gatherLineSheets(
        m_database, lineSheetExportTasks(m_database, QString::fromLatin1(kStructure)), m_variables);
    EXPECT_TRUE(exported.errors.isEmpty()) << exported.errors.join('|').toStdString();
    ASSERT_EQ(exported.parts.size(), 1u);
    ASSERT_EQ(exported.sheets, 2);
    sheet::Workbook &book = *exported.parts.front();
    ASSERT_EQ(book.sheetCount(), 2);
    book.recalcAll();
    EXPECT_DOUBLE_EQ(book.number(1, 1, 1), 25); // 12.5 x 2
    EXPECT_DOUBLE_EQ(book.number(2, 1, 1), 6);  // 3 x 2
    EXPECT_DOUBLE_EQ(book.number(1, 1, 2), 20.5);
    EXPECT_EQ(book.pageSetup(2).printAreas.size(), 1u);

    // Written as the spreadsheet program reads it, and read back.
    const QString path = m_dir.filePath(QStringLiteral("XL-Vazuziv.xlsx"));
    ASSERT_EQ(book.write(path, sheet::FileType::ExcelWorkbook), sheet::SheetError::None);
    // A fresh workbook is read and recalculated, so the values come from the formulas and names
    // kept in the file and not from the workbook in memory.
    sheet::Workbook read;
    ASSERT_EQ(read.read(path), sheet::SheetError::None);
    read.recalcAll();
    EXPECT_DOUBLE_EQ(read.number(1, 1, 1), 25);
    EXPECT_DOUBLE_EQ(read.number(2, 1, 1), 6);
}

// With room for two sheets, the lines of the walls and the slab fill the first part and the
// finishes open the second. Its 200 is 100 x 2, which shows that the names follow a sheet into a
// later part.
TEST_F(LineSheetsExportTest, AFullWorkbookStartsTheNextPart)
{
    const LineSheetExport exported = gatherLineSheets(
        m_database, lineSheetExportTasks(m_database, QString::fromLatin1(kRoot)), m_variables, 2);
    ASSERT_EQ(exported.sheets, 3);
    ASSERT_EQ(exported.parts.size(), 2u);
    EXPECT_EQ(exported.parts[0]->sheetCount(), 2);
    EXPECT_EQ(exported.parts[1]->sheetCount(), 1);
    exported.parts[1]->recalcAll();
    EXPECT_DOUBLE_EQ(exported.parts[1]->number(1, 1, 1), 200);
}

TEST(LineSheetsExport, OnlySheetsWithARealPrintAreaAreExported)
{
    // In order: no print area, the first cell alone, three columns over their whole height, and an
    // ordinary block of 20 rows by 4 columns, which alone is exported.
    const struct
    {
        std::vector<sheet::Area> areas;
        bool exported;
    } cases[] = {{{}, false},
                 {{sheet::Area{1, 1, 1, 1}}, false},
                 {{sheet::Area{1, 1, 65536, 3}}, false},
                 {{sheet::Area{1, 1, 20, 4}}, true}};
    for (const auto &c : cases) {
        sheet::Workbook book;
        sheet::PageSetup setup = book.pageSetup(1);
        setup.printAreas = c.areas;
        book.setPageSetup(1, setup);
        EXPECT_EQ(exportsSheet(book, 1), c.exported) << c.areas.size();
    }
}
