// A contractor checks what a chapter of his estimate is made of: on the task
// manager he puts the cursor on "Gros œuvre" (2 × 3 m3 of concrete at 120 €,
// 10 h of "Maçon" at 45 €) and opens the statistics from the bar: the recap
// reads 720 € of supplies, 450 € of labour, 1 170 € in all. Saved, closed
// and opened again, the recap of the chapter still reads the same, and the
// recap of the concrete alone reads one unit of it.

#include "story.h"

#include "common/folders.h"
#include "common/message_table.h"
#include "common/scripted_prompts.h"
#include "estimating/estimatewindow/poste.h"
#include "estimating/estimatewindow/recaps_window.h"
#include "estimating/estimate/quotation_layout.h"
#include "platform/db/database.h"
#include "platform/sheet/workbook.h"
#include "platform/sheetview/sheet_view.h"

#include <QApplication>
#include <QFile>
#include <QWheelEvent>
#include <QPushButton>
#include <QTest>

using namespace kz;

namespace {

// A task code holds two digits per level, padded with zeros to sixteen. The root is 01, the
// chapter 0101, and its tasks 010101 and 010102, so a child starts with the digits of its parent.
constexpr const char *kStructure = "0101000000000000";
constexpr const char *kConcrete = "0101010000000000";
constexpr const char *kMasonry = "0101020000000000";

// structureEstimate() writes the data file the tests open, and recapOfCursor() drives the modal
// recap window and brings its figures back. The tests place the cursor themselves between the two.
class RecapStory : public Story
{
protected:
    // Tasks come from estimateFile(), then their quantities, minute lines and the hourly rate are
    // written straight into the tables. The expected figures of all the tests derive from the
    // numbers set here.
    QString structureEstimate()
    {
        const QString path = estimateFile(QStringLiteral("Maison.DEV"), {{"0100000000000000", 0, ""},
                                                                          {kStructure, 1, "Gros œuvre"},
                                                                          {kConcrete, 2, "Béton"},
                                                                          {kMasonry, 3, "Maçonnerie"}});
        db::Workspace workspace;
        db::Database database = workspace.openDatabase(path);
        // Only the concrete is counted twice. This tells a task's own recap (one unit, 3 × 120 =
        // 360) from its share in the chapter (2 × 360 = 720).
        database.execute(QStringLiteral("UPDATE WordProc SET WPRQuantity = 2 WHERE WPRIndex = ?"),
                         {QString::fromLatin1(kConcrete)});
        // The nine bound values are, in order: task code, line number, description, whole-minute
        // index, quantity, unit price, supply kind, time per unit and time kind. The coefficients
        // are fixed at 1, so they don't alter the products.
        const QString insert = QStringLiteral(
            "INSERT INTO Minute (TaskIndex, LineNumber, Description, Unit, TimeUnit, Supplier, Reference, Familly, "
            "UserDefinedField, DatabaseSource, FreeField, IndexForWholeMinute, Quantity, PricePerUnit, LocalDouble, "
            "SupplyKind, CoeffOnPrice, TimePerUnit, TimeKind, CoeffOnTime) "
            "VALUES (?, ?, ?, 'u', '', '', '', '', '', '', '', ?, ?, ?, 1, ?, 1, ?, ?, 1)");
        database.execute(insert, {QString::fromLatin1(kConcrete), 0, QString(), 0, 0, 0, 0, 0, 0});
        database.execute(insert, {QString::fromLatin1(kConcrete), 1, QStringLiteral("Béton C25"), 1, 3, 120, 1, 0, 0});
        database.execute(insert, {QString::fromLatin1(kMasonry), 0, QString(), 2, 0, 0, 0, 0, 0});
        database.execute(insert, {QString::fromLatin1(kMasonry), 1, QStringLiteral("Pose"), 3, 10, 0, 0, 1, 2});
        database.execute(QStringLiteral("UPDATE HoursRates SET HoursRatesDescription = ?, HoursRatesValue = 45, "
                                        "HoursRatesUnit = ?, HoursRatesMoney = 1, UnitPerHour = 1, "
                                        "HoursRatesInBasisDouble = 45 WHERE LineNumberHoursRates = 2"),
                         {QString::fromUtf8("Maçon"), msg(3079)});
        // The database is closed before the path is handed to the program, which then opens the
        // same file.
        database.close();
        return path;
    }

    // Plain copies of what the window showed, so the tests can check them once it is closed. If
    // the window was never read, the figures stay at 0 and the texts empty.
    struct Seen
    {
        QString title;
        double supplies = 0, labour = 0, total = 0, hours = 0;
        QString masonRow;
    };

    // Opens the recap of the task at the cursor from the bar and reads it
    // once built, then closes it with Escape.
    Seen recapOfCursor(const char *shot = "recap")
    {
        Seen seen;
        // The reader is registered before the click, because the click opens a modal window and
        // comes back only when that window closes. For the same reason the lambda can fill the
        // local by reference.
        inNextModalWindow(
            [this, &seen, shot](QWidget &window) {
                auto &recaps = static_cast<Recaps &>(window);
                // The recap is built after the window appears, hence the wait of up to 15 seconds.
                // The check is not fatal: even after a timeout the lambda goes on to Escape, and
                // the window does not stay open.
                EXPECT_TRUE(QTest::qWaitFor([&recaps] { return recaps.isBuilt(); }, 15000));
                snapshotOf(recaps, shot);
                EXPECT_TRUE(recaps.printButton()->isEnabled());
                const sheet::Workbook &book = recaps.book();
                seen.title = recaps.titleText();
                // Fixed cells of the recap sheet: column 2 holds the amounts, with supplies in row
                // 105, labour in row 209 and the grand total in row 211. Column 5 of the labour
                // row holds the hours.
                seen.supplies = book.number(1, 105, 2);
                seen.labour = book.number(1, 209, 2);
                seen.hours = book.number(1, 209, 5);
                seen.total = book.number(1, 211, 2);
                // A hidden row is read as an empty text, so comparing this field with a label also
                // proves that the row is visible.
                seen.masonRow = book.isRowHidden(1, 111) ? QString() : book.text(1, 111, 1);
                QTest::keyClick(&recaps, Qt::Key_Escape);
            },
            "kz::Recaps");
        click("ID_Statistiques");
        return seen;
    }
};

} // namespace

// The chapter must read 2 × 3 × 120 = 720 of supplies and 10 × 45 = 450 of labour, 1170 together.
// The same chapter is read again after a save, then each of its tasks alone, one from the tree and
// one from the bill.
TEST_F(RecapStory, TheRecapOfAChapterAddsItsTasksPerUnit)
{
    startProgram();
    // The file is queued before the click, since the open command asks for it while the click is
    // being handled.
    m_prompts->queueFile(structureEstimate());
    click("ID_Open...");
    ASSERT_EQ(openWindows(), 1) << m_prompts->messageTexts().join('|').toStdString();
    ASSERT_EQ(window().TheWhereAmI(), View::A);

    clickTask(QStringLiteral("Gros œuvre"));
    Seen seen = recapOfCursor("recap-chapter");
    EXPECT_EQ(seen.title, msg(5668) + QLatin1Char(' ') + msg(1488) + QStringLiteral(" : \\Gros œuvre"));
    EXPECT_DOUBLE_EQ(seen.supplies, 720);
    EXPECT_DOUBLE_EQ(seen.labour, 450);
    EXPECT_DOUBLE_EQ(seen.hours, 10);
    EXPECT_DOUBLE_EQ(seen.total, 1170);
    EXPECT_EQ(seen.masonRow, QStringLiteral("02 - Maçon"));
    EXPECT_TRUE(m_prompts->messageTexts().isEmpty()) << m_prompts->messageTexts().join('|').toStdString();
    EXPECT_TRUE(toolEnabled("ID_Statistiques")) << "the windows are enabled again";

    // A fatal failure inside a helper only leaves that helper. The wrapper stops the test as well,
    // so it does not go on with an estimate that failed to reopen.
    ASSERT_NO_FATAL_FAILURE(saveCloseAndReopen(dataFile(QStringLiteral("Maison.DVZ"))));
    clickTask(QStringLiteral("Gros œuvre"));
    seen = recapOfCursor();
    EXPECT_DOUBLE_EQ(seen.total, 1170);

    clickTask(QStringLiteral("Béton"));
    seen = recapOfCursor();
    // A task without sub-tasks has another wording than a chapter: message 5350 in place of 1488,
    // and message 505 after the path.
    EXPECT_EQ(seen.title, msg(5668) + QLatin1Char(' ') + msg(5350) + QStringLiteral(" : \\Gros œuvre\\Béton ") + msg(505));
    // One unit of concrete, 3 × 120 = 360: the task's own quantity of 2 is left out here, though
    // it counts in the chapter's 720.
    EXPECT_DOUBLE_EQ(seen.supplies, 360);
    EXPECT_DOUBLE_EQ(seen.total, 360);

    // In the bill, the recap of the task whose row holds the cursor.
    click("ID_Bordereau");
    ASSERT_EQ(window().TheWhereAmI(), View::B);
    const sheet::Workbook &bill = *grid().workbook();
    int masonryRow = 0;
    // The bill's row is found by task code. The loop stops at the first match, and 0 means that
    // none was found, which the assertion below catches before the click.
    for (int row = 3; row <= bill.lastRow(kBillSheet) && masonryRow == 0; ++row)
        if (bill.text(kBillSheet, row, BillColumn::Code) == QString::fromLatin1(kMasonry))
            masonryRow = row;
    ASSERT_GT(masonryRow, 0);
    clickCell(masonryRow, 4);
    seen = recapOfCursor();
    EXPECT_EQ(seen.title, msg(5668) + QLatin1Char(' ') + msg(5350) + QStringLiteral(" : \\Gros œuvre\\Maçonnerie ")
                              + msg(505));
    EXPECT_DOUBLE_EQ(seen.supplies, 0);
    EXPECT_DOUBLE_EQ(seen.labour, 450);
    EXPECT_DOUBLE_EQ(seen.total, 450);
    // Opening and closing the recap must leave the user in the view he came from.
    EXPECT_EQ(window().TheWhereAmI(), View::B);
}

// On the estimate's root he asks for one sheet per sub-task: "Gros œuvre"
// gets its sheet, its own recap followed by one block for each of its tasks;
// he saves them as a workbook, then comes back to the recap of the root.
TEST_F(RecapStory, OneSheetPerSubTaskAndTheirWorkbook)
{
    startProgram();
    m_prompts->queueFile(structureEstimate());
    click("ID_Open...");
    ASSERT_EQ(openWindows(), 1) << m_prompts->messageTexts().join('|').toStdString();
    // The root has an empty label, so it is reached through its row instead of clickTask().
    clickCell(kFirstTaskRow, TreeColumn::Label);
    // A workbook left by an earlier run would let the reading at the end succeed even if this
    // export wrote nothing.
    QFile::remove(recapWorkbookPath());

    // Filled by position further down, so the order of the fields must match title, supplies,
    // labour, total.
    struct Block
    {
        QString title;
        double supplies = 0, labour = 0, total = 0;
    };
    QStringList sheetNames;
    std::vector<Block> blocks;
    QString rootTitle, backTitle;
    int sheetsAfterSwitchBack = 0;
    bool perSubTaskEnabled = false;
    std::vector<sheet::Area> printAreas;
    inNextModalWindow(
        [&](QWidget &window) {
            auto &recaps = static_cast<Recaps &>(window);
            ASSERT_TRUE(QTest::qWaitFor([&recaps] { return recaps.isBuilt(); }, 15000));
            rootTitle = recaps.titleText();
            perSubTaskEnabled = recaps.perSubTaskButton()->isEnabled();
            // The same button switches to one sheet per sub-task and, on the second click, back to
            // the root's recap. After each click, the export button being enabled is taken as the
            // sign that the sheets are ready.
            recaps.perSubTaskButton()->click();
            ASSERT_TRUE(QTest::qWaitFor([&recaps] { return recaps.exportButton()->isEnabled(); }, 15000));
            snapshotOf(recaps, "recap-per-sub-task");
            const sheet::Workbook &book = recaps.book();
            for (int s = 1; s <= book.sheetCount(); ++s)
                sheetNames << book.sheetName(s);
            // Each block repeats the layout of a single recap 317 rows further down. The supplies
            // of the second block, the concrete, are thus in row 317 + 105 = 422.
            for (int offset : {0, 317, 634})
                blocks.push_back({book.text(1, offset + 1, 1), book.number(1, offset + 105, 2),
                                  book.number(1, offset + 209, 2), book.number(1, offset + 211, 2)});
            printAreas = book.pageSetup(1).printAreas;
            // The export comes before the switch back, while the book still holds the sheets per
            // sub-task that the saved file is checked for.
            recaps.exportButton()->click();
            recaps.perSubTaskButton()->click();
            ASSERT_TRUE(QTest::qWaitFor([&recaps] { return recaps.exportButton()->isEnabled(); }, 15000));
            sheetsAfterSwitchBack = recaps.book().sheetCount();
            backTitle = recaps.titleText();
            QTest::keyClick(&recaps, Qt::Key_Escape);
        },
        "kz::Recaps");
    click("ID_Statistiques");

    EXPECT_EQ(rootTitle, msg(5668) + QLatin1Char(' ') + msg(2177));
    EXPECT_TRUE(perSubTaskEnabled);
    // Only the root's direct sub-tasks get a sheet. The concrete and the masonry lie one level
    // deeper and appear as blocks on the chapter's sheet.
    EXPECT_EQ(sheetNames, QStringList({QStringLiteral("0-Gros œuvre")}));
    ASSERT_EQ(blocks.size(), 3u);
    EXPECT_EQ(blocks[0].title, msg(5668) + QLatin1Char(' ') + msg(1488) + QStringLiteral(" : \\Gros œuvre"));
    EXPECT_DOUBLE_EQ(blocks[0].total, 1170);
    EXPECT_EQ(blocks[1].title, msg(5668) + QLatin1Char(' ') + msg(5350) + QStringLiteral(" : \\Gros œuvre\\Béton ") + msg(505));
    EXPECT_DOUBLE_EQ(blocks[1].supplies, 360);
    EXPECT_DOUBLE_EQ(blocks[2].labour, 450);
    EXPECT_DOUBLE_EQ(blocks[2].total, 450);
    // A single print area must take in all the blocks: the total of the third stands in row 634 +
    // 211 = 845, and the area runs on to row 954.
    ASSERT_EQ(printAreas.size(), 1u);
    EXPECT_EQ(printAreas.front().lastRow, 954);
    EXPECT_EQ(sheetsAfterSwitchBack, 1);
    // Both displays have one sheet here, so the count alone would not show the return to the root;
    // the title does.
    EXPECT_EQ(backTitle, rootTitle);
    EXPECT_TRUE(m_prompts->messageTexts().isEmpty()) << m_prompts->messageTexts().join('|').toStdString();

    // The workbook written holds the sheet as shown.
    sheet::Workbook saved;
    ASSERT_EQ(saved.read(recapWorkbookPath()), sheet::SheetError::None);
    EXPECT_EQ(saved.sheetName(1), QStringLiteral("0-Gros œuvre"));
    EXPECT_DOUBLE_EQ(saved.number(1, 211, 2), 1170);
    // Row 422 lies in the second block, so this checks that the file holds more than the chapter's
    // own recap.
    EXPECT_DOUBLE_EQ(saved.number(1, 317 + 105, 2), 360);
}

// On the recap of "Gros œuvre" the wheel steps over the hidden kinds, three
// rows a notch. No spreadsheet program is known: the first export asks where
// it is, remembers it and opens the workbook with it; the second asks nothing.
TEST_F(RecapStory, TheWheelStepsOverHiddenRowsAndTheSpreadsheetProgramIsAskedOnce)
{
    startProgram();
    noSpreadsheetProgram();
    m_prompts->queueFile(structureEstimate());
    click("ID_Open...");
    ASSERT_EQ(openWindows(), 1) << m_prompts->messageTexts().join('|').toStdString();
    clickTask(QStringLiteral("Gros œuvre"));
    // Forgets the prompts met while opening the estimate, so that the count at the end covers the
    // exports alone.
    m_prompts->clear();

    // The program the user points at: a script that notes the file it was given.
    const QString opened = dataFile(QStringLiteral("opened.txt"));
    const QString program = dataFile(QStringLiteral("tableur.sh"));
    {
        // The inner block closes the script, and so writes it out fully, before it is made
        // executable and run.
        QFile script(program);
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        // The script writes its first argument to the note. The redirection replaces the content
        // each time, so two exports still leave a single path, and the quotes keep a folder name
        // with spaces in one piece.
        script.write(QStringLiteral("#!/bin/sh\necho \"$1\" > '%1'\n").arg(opened).toUtf8());
    }
    QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // One answer is queued for two exports: the second must manage without asking.
    m_prompts->queueFile(program);

    std::vector<int> rowsSeen;
    std::vector<int> expected;
    inNextModalWindow(
        [&](QWidget &window) {
            auto &recaps = static_cast<Recaps &>(window);
            ASSERT_TRUE(QTest::qWaitFor([&recaps] { return recaps.isBuilt(); }, 15000));
            const sheet::Workbook &book = recaps.book();
            sheet::SheetView &view = recaps.view();
            // The rows the user sees below the cursor, three a notch.
            int row = view.activeRow();
            rowsSeen.push_back(row);
            for (int notch = 0; notch < 2; ++notch) {
                for (int step = 0; step < 3; ++step) {
                    // The row moves before it is tested, so the current row never counts as a
                    // step, and hidden rows are passed without using one up. From row 4, three
                    // steps with nothing hidden would end on row 7; the check for more than 7
                    // below shows that rows were really skipped.
                    do
                        ++row;
                    while (book.isRowHidden(1, row));
                }
                expected.push_back(row);
            }
            for (int notch = 0; notch < 2; ++notch) {
                const QPoint at(view.viewport()->width() / 2, view.viewport()->height() / 2);
                // In Qt an angle of 120 is one notch of a common wheel, and a negative value
                // scrolls down. The event is delivered before sendEvent() returns, so the active
                // row can be read at once.
                QWheelEvent wheel(at, view.viewport()->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton,
                                  Qt::NoModifier, Qt::NoScrollPhase, false);
                QApplication::sendEvent(view.viewport(), &wheel);
                rowsSeen.push_back(view.activeRow());
            }
            const QPoint at(view.viewport()->width() / 2, view.viewport()->height() / 2);
            QWheelEvent up(at, view.viewport()->mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton,
                           Qt::NoModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(view.viewport(), &up);
            rowsSeen.push_back(view.activeRow());
            // The first click uses up the queued program; the second has to find it among the
            // remembered paths.
            recaps.exportButton()->click();
            recaps.exportButton()->click();
            QTest::keyClick(&recaps, Qt::Key_Escape);
        },
        "kz::Recaps");
    click("ID_Statistiques");

    ASSERT_EQ(rowsSeen.size(), 4u);
    ASSERT_EQ(expected.size(), 2u);
    EXPECT_EQ(rowsSeen[0], 4);
    EXPECT_EQ(rowsSeen[1], expected[0]);
    EXPECT_EQ(rowsSeen[2], expected[1]);
    EXPECT_EQ(rowsSeen[3], expected[0]) << "a notch up comes back";
    EXPECT_GT(expected[0], 7) << "hidden kinds are stepped over";

    int asked = 0;
    for (const ScriptedPrompts::Call &call : m_prompts->calls())
        asked += call.kind == ScriptedPrompts::Call::OpenFile ? 1 : 0;
    EXPECT_EQ(asked, 1) << "the program is asked for once";
    // The remembered program takes two lines, its key and then its path. Only these are compared,
    // so further entries don't matter.
    QFile paths(DataPath + QStringLiteral("KZAPPPaths.INI"));
    ASSERT_TRUE(paths.open(QIODevice::ReadOnly | QIODevice::Text));
    EXPECT_EQ(QString::fromLocal8Bit(paths.readAll()).split(QLatin1Char('\n')).mid(0, 2),
              QStringList({QStringLiteral("MS EXCEL"), program}));
    // The program runs as a separate process, so its note may appear some time after the export
    // has returned.
    ASSERT_TRUE(waitUntil([&opened] { return QFile::exists(opened); })) << "the program was started";
    QFile note(opened);
    ASSERT_TRUE(waitUntil([&note] {
        return note.open(QIODevice::ReadOnly | QIODevice::Text) && !note.readAll().trimmed().isEmpty();
    }));
    // The wait has already read the note to its end, so it is opened again to read the path from
    // the start.
    note.close();
    ASSERT_TRUE(note.open(QIODevice::ReadOnly | QIODevice::Text));
    EXPECT_EQ(QString::fromLocal8Bit(note.readAll()).trimmed(), recapWorkbookPath());
}
