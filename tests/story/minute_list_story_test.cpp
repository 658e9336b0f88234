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
#include "estimating/estimatewindow/minute_view.h"
#include "estimating/estimatewindow/poste.h"
#include "platform/db/database.h"
#include "platform/sheet/workbook.h"
#include "platform/sheetview/sheet_view.h"
#include "platform/zip/archive.h"

#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

using namespace kz;

namespace {

const char kFondations[] = "0101000000000000";
constexpr int kLot = MinuteField::FirstAddedField;

class MinuteListStory : public Story
{
protected:
    // The estimate "Lots.DVZ": "Fondations" with three lines, a "Lot" column
    // picked from the environment's list sheet 20, its reference column
    // locked by the user; `lots` are the lines' list numbers.
    QString lotsEstimate(std::initializer_list<double> lots, bool lockReference = false)
    {
        const QString path = estimateFile(QStringLiteral("Lots.DEV"),
                                          {{"0100000000000000", 0, ""}, {kFondations, 1, "Fondations"}});
        addMinuteLines(path, {{kFondations, 0, "", "", 0, 0},
                              {kFondations, 1, "Semelle filante", "S1", 12, 85},
                              {kFondations, 2, "Longrine", "L1", 6, 70},
                              {kFondations, 3, "Regard", "R1", 1, 140}});
        // Saved once by the program, the estimate is an archive holding its column layout.
        m_prompts->queueFile(path);
        click("ID_Open...");
        EXPECT_EQ(openWindows(), 1) << m_prompts->messageTexts().join('|').toStdString();
        click("ID_Save");
        click("ID_Fermerdevis");
        EXPECT_EQ(openWindows(), 0);
        const QString archive = dataFile(QStringLiteral("Lots.DVZ"));
        // The layout as a colleague's program left it.
        QList<zip::Entry> entries;
        EXPECT_EQ(zip::listEntries(archive, &entries), zip::ReadResult::Ok);
        QTemporaryDir aside;
        const QString inside = aside.filePath(entries.first().name);
        EXPECT_EQ(zip::extractEntry(archive, 0, inside), zip::ReadResult::Ok);
        {
            db::Workspace workspace;
            db::Database database = workspace.openDatabase(inside);
            db::Recordset last = database.openRecordset(
                QStringLiteral("SELECT MAX(PositionOfField) FROM MinColsDefinition WHERE HardColumn < 100"), {},
                db::RecordsetType::Snapshot);
            const int position = last.value(0).toInt() + 1;
            database.execute(QStringLiteral("UPDATE MinColsDefinition SET ShownFieldName = 'Lot', PositionOfField = ?, "
                                            "Width = 1500, ListBox = 1, SummarySheet = 20 WHERE HardColumn = ?"),
                             {position, kLot});
            if (lockReference)
                database.execute(QStringLiteral("UPDATE MinColsDefinition SET AllowEntry = 2 WHERE HardColumn = ?"),
                                 {MinuteField::Reference});
            int line = 1;
            for (const double lot : lots)
                database.execute(QStringLiteral("UPDATE Minute SET %1 = ? WHERE TaskIndex = ? AND LineNumber = ?")
                                     .arg(minuteFieldName(kLot)),
                                 {lot, QString::fromLatin1(kFondations), line++});
            database.close();
        }
        EXPECT_EQ(zip::addFile(archive, inside), zip::WriteResult::Ok);
        return archive;
    }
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

// In the minute the "Lot" column is picked from its list: F2 on a lot opens
// the list over the cell with that lot chosen (the used lots first, then the
// free numbers), a letter typed opens it too, a digit types the number
// itself; Enter takes the lot picked. A column the user locked, or one the
// program computes, says why it takes nothing. Saved, closed and reopened,
// the lots are as picked.
TEST_F(MinuteListStory, APickListOpensOverItsCellAndClosedColumnsSayWhy)
{
    startProgram();
    const QString archive = lotsEstimate({1, 2, 0}, true);
    m_prompts->queueFile(archive);
    click("ID_Open...");
    ASSERT_EQ(openWindows(), 1) << m_prompts->messageTexts().join('|').toStdString();
    // The lots as the environment's list sheet names them.
    sheet::Workbook &environment = estimate().workbook(1);
    ASSERT_GE(environment.sheetCount(), 20);
    environment.setText(20, 4 + 1, 2, QStringLiteral("Lot gros oeuvre"));
    environment.setText(20, 4 + 2, 2, QStringLiteral("Lot VRD"));
    clickTask(QStringLiteral("Fondations"));
    click("ID_Minutes");
    ASSERT_EQ(window().TheWhereAmI(), View::M);
    const int lot = columnHeaded(QStringLiteral("Lot"));
    ASSERT_GT(lot, 0);
    const int first = minuteRowShowing(QStringLiteral("Semelle filante"));
    ASSERT_GT(first, 0);
    MinuteView &minute = window().minuteView();
    QListWidget &list = minute.list();

    // F2 opens the list over the cell, inside the grid, with the cell's lot chosen.
    clickCell(first, lot);
    pressKey(Qt::Key_F2);
    ASSERT_TRUE(minute.listOpen()) << m_prompts->messageTexts().join('|').toStdString();
    EXPECT_FALSE(grid().isEditing());
    EXPECT_EQ(list.count(), 500);
    EXPECT_EQ(list.item(0)->text(), "001 - Lot gros oeuvre");
    EXPECT_EQ(list.item(1)->text(), "002 - Lot VRD");
    EXPECT_EQ(list.item(2)->text(), "000 - ");
    EXPECT_EQ(list.currentItem()->text(), "001 - Lot gros oeuvre");
    const QRect inGrid(grid().viewport()->mapTo(&minute, QPoint(0, 0)), grid().viewport()->size());
    EXPECT_TRUE(inGrid.contains(list.geometry())) << "the list stays inside the grid";
    EXPECT_EQ(list.height(), 1500 / 15);
    QPushButton *edit = minute.findChild<QPushButton *>(QStringLiteral("EditButton"));
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->geometry().top(), list.geometry().bottom() + 1);
    snapshot("list-2-opened-by-f2");
    list.setCurrentRow(1);
    QTest::keyClick(&list, Qt::Key_Return);
    EXPECT_FALSE(minute.listOpen());
    settle();
    EXPECT_TRUE(shown(first, lot).startsWith(QStringLiteral("002"))) << shown(first, lot).toStdString();

    // A letter opens it as well; a digit types the number.
    clickCell(first + 1, lot);
    type(QStringLiteral("l"), 0);
    ASSERT_TRUE(minute.listOpen());
    QTest::keyClick(&list, Qt::Key_Escape);
    EXPECT_FALSE(minute.listOpen());
    typeInto(first + 2, lot, QStringLiteral("1"));
    EXPECT_FALSE(minute.listOpen());
    EXPECT_TRUE(shown(first + 2, lot).startsWith(QStringLiteral("001"))) << shown(first + 2, lot).toStdString();

    // The reference column the user locked, and the computed total, say why.
    const int reference = columnHeaded(msg(5720));
    ASSERT_GT(reference, 0);
    qsizetype told = m_prompts->messageTexts().size();
    clickCell(first, reference);
    pressKey(Qt::Key_F2);
    EXPECT_FALSE(grid().isEditing());
    EXPECT_EQ(m_prompts->messageTexts().mid(told), QStringList{msg(7250)});
    const int total = columnHeaded(msg(6326));
    ASSERT_GT(total, 0);
    told = m_prompts->messageTexts().size();
    clickCell(first, total);
    type(QStringLiteral("x"), 0);
    EXPECT_FALSE(grid().isEditing());
    EXPECT_EQ(m_prompts->messageTexts().mid(told), QStringList{msg(2304)});

    click("ID_Save");
    click("ID_Fermerdevis");
    ASSERT_EQ(openWindows(), 0);
    QStringList lots;
    for (const QStringList &row : archiveRows(archive,
                                              QStringLiteral("SELECT %1, Reference FROM Minute WHERE TaskIndex = '%2' AND "
                                                             "LineNumber > 0 ORDER BY LineNumber")
                                                  .arg(minuteFieldName(kLot), QLatin1String(kFondations))))
        lots << row.join(QLatin1Char('/'));
    EXPECT_EQ(lots, QStringList({"2/S1", "2/L1", "1/R1"}));
}
