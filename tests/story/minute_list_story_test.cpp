// A contractor gets back an estimate that another program wrote: its "Lot"
// column, a pick list of the environment, holds numbers beyond the list's
// 500 entries. The minute opens all the same, shows the last entry for a
// number above it, and the estimate saved holds the corrected numbers.

#include "story.h"

#include "common/field_catalogue.h"
#include "estimating/minute/line_edit.h"
#include "estimating/minute/minute_grid.h"
#include "common/message_table.h"
#include "estimating/estimate/estimate_context.h"
#include "estimating/estimatewindow/poste.h"
#include "platform/db/database.h"
#include "platform/sheet/workbook.h"
#include "platform/sheetview/sheet_view.h"
#include "platform/zip/archive.h"

#include <QTemporaryDir>

using namespace kz;

namespace {

const char kFondations[] = "0101000000000000";
constexpr int kLot = MinuteField::FirstAddedField;

class MinuteListStory : public Story
{
};

} // namespace

TEST_F(MinuteListStory, AMinuteWithListNumbersOutOfRangeOpensAndKeepsThemCorrected)
{
    startProgram();
    const QString path = estimateFile(QStringLiteral("Lots.DEV"),
                                      {{"0100000000000000", 0, ""}, {kFondations, 1, "Fondations"}});
    addMinuteLines(path, {{kFondations, 0, "", "", 0, 0},
                          {kFondations, 1, "Semelle filante", "S1", 12, 85},
                          {kFondations, 2, "Longrine", "L1", 6, 70},
                          {kFondations, 3, "Regard", "R1", 1, 140}});
    // Saved once by the program, the estimate is an archive holding its column layout.
    m_prompts->queueFile(path);
    click("ID_Open...");
    ASSERT_EQ(openWindows(), 1) << m_prompts->messageTexts().join('|').toStdString();
    click("ID_Save");
    click("ID_Fermerdevis");
    ASSERT_EQ(openWindows(), 0);
    const QString archive = dataFile(QStringLiteral("Lots.DVZ"));
    {
        // The other program's doing: a "Lot" list column and numbers beyond the list.
        QList<zip::Entry> entries;
        ASSERT_EQ(zip::listEntries(archive, &entries), zip::ReadResult::Ok);
        ASSERT_EQ(entries.size(), 1);
        QTemporaryDir aside;
        const QString inside = aside.filePath(entries.first().name);
        ASSERT_EQ(zip::extractEntry(archive, 0, inside), zip::ReadResult::Ok);
        {
            db::Workspace workspace;
            db::Database database = workspace.openDatabase(inside);
            db::Recordset last = database.openRecordset(
                QStringLiteral("SELECT MAX(PositionOfField) FROM MinColsDefinition WHERE HardColumn < 100"), {},
                db::RecordsetType::Snapshot);
            ASSERT_FALSE(last.eof());
            const int position = last.value(0).toInt() + 1;
            ASSERT_EQ(database.execute(QStringLiteral("UPDATE MinColsDefinition SET ShownFieldName = 'Lot', "
                                                      "PositionOfField = ?, Width = 1500, ListBox = 1, "
                                                      "SummarySheet = 20 WHERE HardColumn = ?"),
                                       {position, kLot}),
                      1);
            const double lots[] = {612, -3, 7};
            for (int line = 1; line <= 3; ++line)
                database.execute(QStringLiteral("UPDATE Minute SET %1 = ? WHERE TaskIndex = ? AND LineNumber = ?")
                                     .arg(minuteFieldName(kLot)),
                                 {lots[line - 1], QString::fromLatin1(kFondations), line});
            database.close();
        }
        ASSERT_EQ(zip::addFile(archive, inside), zip::WriteResult::Ok);
    }

    m_prompts->queueFile(archive);
    click("ID_Open...");
    ASSERT_EQ(openWindows(), 1) << m_prompts->messageTexts().join('|').toStdString();
    clickTask(QStringLiteral("Fondations"));
    click("ID_Minutes");
    ASSERT_EQ(window().TheWhereAmI(), View::M);
    const int lot = columnHeaded(QStringLiteral("Lot"));
    ASSERT_GT(lot, 0) << "the list column shows";
    const int first = minuteRowShowing(QStringLiteral("Semelle filante"));
    ASSERT_GT(first, 0) << "the minute opened";
    EXPECT_TRUE(shown(first, lot).startsWith(QStringLiteral("499"))) << shown(first, lot).toStdString();
    EXPECT_TRUE(shown(first + 2, lot).startsWith(QStringLiteral("007"))) << shown(first + 2, lot).toStdString();
    snapshot("list-1-minute-opened");

    // A change of his own, saved: the estimate holds the corrected numbers.
    const int quantity = columnHeaded(QStringLiteral("Quantit"));
    ASSERT_GT(quantity, 0);
    typeInto(first + 2, quantity, QStringLiteral("2"));
    click("ID_Save");
    click("ID_Fermerdevis");
    ASSERT_EQ(openWindows(), 0);
    QStringList lots;
    for (const QStringList &row : archiveRows(archive,
                                              QStringLiteral("SELECT %1 FROM Minute WHERE TaskIndex = '%2' AND "
                                                             "LineNumber > 0 ORDER BY LineNumber")
                                                  .arg(minuteFieldName(kLot), QLatin1String(kFondations))))
        lots << row.value(0);
    EXPECT_EQ(lots, QStringList({"499", "0", "7"}));
}
