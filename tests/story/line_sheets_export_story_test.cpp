// A contractor priced the walls and the slab of his estimate with the
// calculation sheets of their lines. From the task manager he exports the
// sheets of the whole structure: one workbook opens in his spreadsheet
// program, a sheet for each line, each computing with its own line's
// quantity and the estimate's VAT. A task whose lines carry no sheet says
// there is nothing to export.

#include "story.h"

#include "common/folders.h"
#include "common/message_table.h"
#include "estimating/estimatewindow/line_sheets_export_command.h"
#include "estimating/estimatewindow/poste.h"
#include "estimating/minutecolumns/line_attachments.h"
#include "estimating/minutecolumns/line_sheets.h"
#include "platform/db/database.h"
#include "platform/sheet/workbook.h"

using namespace kz;

namespace {

constexpr const char *kWalls = "0101010000000000";
constexpr const char *kSlabTask = "0101020000000000";
constexpr const char *kPaint = "0102000000000000";

class LineSheetsExportStory : public Story
{
protected:
    // The name a sheet reads its line's quantity by.
    static QString quantityName()
    {
        sheet::Workbook book;
        LineFieldValues values;
        values.quantity = QStringLiteral("7.250000");
        defineLineFieldNames(book, &values);
        for (int n = 1; n <= book.nameCount(); ++n)
            if (book.nameDefinition(book.nameAt(n)).startsWith(QStringLiteral("7.25")))
                return book.nameAt(n);
        return {};
    }
    // A sheet pricing its line: twice its quantity, with its print area.
    static QByteArray lineSheet()
    {
        sheet::Workbook book;
        book.setText(1, 1, 1, QStringLiteral("Surface"));
        book.setFormula(1, 2, 1, QStringLiteral("=") + quantityName() + QStringLiteral("*2"));
        sheet::PageSetup setup = book.pageSetup(1);
        setup.printAreas = {sheet::Area{1, 1, 2, 1}};
        book.setPageSetup(1, setup);
        return book.toBytes();
    }
    QString structureEstimate()
    {
        const QString path = estimateFile(QStringLiteral("Gymnase.DEV"), {{"0100000000000000", 0, ""},
                                                                          {"0101000000000000", 1, "Structure"},
                                                                          {kWalls, 2, "Murs"},
                                                                          {kSlabTask, 3, "Dalle"},
                                                                          {kPaint, 4, "Peinture"}});
        addMinuteLines(path, {{kWalls, 0, "", "", 0, 0},
                              {kWalls, 1, "Voile béton", "VB", 12.5, 80},
                              {kSlabTask, 0, "", "", 0, 0},
                              {kSlabTask, 1, "Dalle pleine", "DP", 3, 95},
                              {kPaint, 0, "", "", 0, 0},
                              {kPaint, 1, "Peinture", "PE", 40, 8}});
        db::Workspace workspace;
        db::Database database = workspace.openDatabase(path);
        for (const char *task : {kWalls, kSlabTask}) {
            const std::optional<StoredAttachments> stored = StoreLineAttachment(
                db::Value(), QString(10, QLatin1Char(' ')), AttachmentKind::Sheet, lineSheet(), false);
            EXPECT_TRUE(stored);
            database.execute(QStringLiteral("UPDATE Minute SET DataTextString = ?, FreeField = ? "
                                            "WHERE TaskIndex = ? AND LineNumber = 1"),
                             {stored->field, stored->freeField, QString::fromLatin1(task)});
        }
        database.close();
        return path;
    }
};

} // namespace

TEST_F(LineSheetsExportStory, TheSheetsOfABranchOpenInOneWorkbookEachWithItsLine)
{
    startProgram();
    const QString path = structureEstimate();
    m_prompts->queueFile(path);
    click("ID_Open...");
    ASSERT_EQ(openWindows(), 1) << m_prompts->messageTexts().join('|').toStdString();
    OpenedFiles desktop;

    // The structure: its two lines' sheets in one workbook.
    clickTask(QStringLiteral("Structure"));
    click("ID_ExportArrays");
    ASSERT_TRUE(waitUntil([&] { return desktop.opened.size() == 1; }))
        << m_prompts->messageTexts().join('|').toStdString();
    EXPECT_EQ(desktop.opened.last(), lineSheetsWorkbookPath());
    sheet::Workbook exported;
    ASSERT_EQ(exported.read(desktop.opened.last()), sheet::SheetError::None);
    exported.recalcAll();
    ASSERT_EQ(exported.sheetCount(), 2);
    EXPECT_EQ(exported.text(1, 1, 1), QStringLiteral("Surface"));
    EXPECT_DOUBLE_EQ(exported.number(1, 2, 1), 25); // the walls: 12.5 x 2
    EXPECT_DOUBLE_EQ(exported.number(2, 2, 1), 6);  // the slab: 3 x 2

    // The painting has no sheet: nothing to export, and the user is told.
    clickTask(QStringLiteral("Peinture"));
    m_prompts->clear();
    click("ID_ExportArrays");
    EXPECT_EQ(m_prompts->messageTexts(), QStringList{msg(7402)});
    EXPECT_EQ(desktop.opened.size(), 1);
}
