// The contractor's story of the file converter, through the real windows of
// kz6bases: a supplier's price list (";"-separated, DOS characters) becomes
// an article database, its definition is saved and loaded again for next
// month's list, which is merged into the same database; a third run
// cancelled midway leaves the database as it was. He acts as a user does:
// clicks, keys, the mouse in the preview, answers to the questions.

#include "maintenance/core/maintenance_start.h"
#include "maintenance/window/converter_window.h"
#include "maintenance/window/import_window.h"
#include "maintenance/window/maintenance_window.h"

#include "common/folders.h"
#include "common/message_table.h"
#include "common/scripted_prompts.h"
#include "common/separators.h"
#include "platform/db/database.h"
#include "platform/db/location.h"
#include "platform/office/spreadsheet_files.h"
#include "tests/support/language_file.h"
#include "tests/support/test_folders.h"
#include "tests/support/window_story.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <algorithm>
#include <tuple>

namespace kz::maint {
namespace {

using story::snapshot;
using story::whenModal;
using story::whenTrue;

// Stands on the program's global settings: paths, separators and prompts are process-wide, so each
// test sets them anew in SetUp and puts the prompts back in TearDown. A dialog opened with exec()
// blocks the click that opens it, so a test registers what to do in it with whenModal, and queues
// files and answers, before that click.
class ConverterStory : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The expected texts are taken from msg(), so the language file is loaded before a window
        // is made.
        loadLanguageFileForTests();
        DataPath = m_folders.data();
        TempPath = m_folders.temp();
        ProgramPath = m_folders.program();
        // The converter writes this mark into the factor cell for both "," and ".", so the
        // expected "1,5" depends on it.
        DecimalSeparator = QStringLiteral(",");
        DateSeparator = QStringLiteral("/");
        // Eleven entries let slots 1 to 10 be used by their own numbers; entry 0 stays empty.
        PathTable = QStringList(11);
        for (int n = 1; n <= 10; ++n) {
            PathTable[n] = m_folders.data() + QStringLiteral("bases%1/").arg(n);
            QDir().mkpath(PathTable[n]);
        }
        // setPrompts returns the prompts in use until now, and TearDown needs them. From here on
        // the queued files and answers stand in for the user.
        m_previous = setPrompts(&m_prompts);
        MaintenanceHandOff handOff;
        handOff.folderIndex = 1;
        handOff.currencyCodes[0] = QStringLiteral("EUR");
        // The converter lists kinds 1 to 99 by number and reads a name for each, so all of them
        // are filled.
        for (int n = 1; n <= 99; ++n) {
            handOff.supplyKindNames[n] = QStringLiteral("Fourniture %1").arg(n);
            handOff.labourKindNames[n] = QStringLiteral("Pose %1").arg(n);
        }
        // Written before start(), which takes it with takeHandOff() when it makes the main window.
        ASSERT_TRUE(writeMaintenanceHandOff(maintenanceHandOffPath(), handOff));
        // The tests type this name without its ending, so the ".KZB" here has to agree with the
        // one the converter adds.
        m_target = PathTable[1] + QStringLiteral("Tarif [0326].KZB");
    }

    // The window goes first, while the scripted prompts are still installed, and pending events
    // run before the old prompts return. A message asked while closing therefore still meets the
    // scripted ones.
    void TearDown() override
    {
        delete m_window.data();
        QCoreApplication::processEvents();
        setPrompts(m_previous);
    }

    // Each test calls this once, after its paths are set, because the windows read the global
    // tables while they are built. The reference stays valid until TearDown deletes the window.
    MaintenanceWindow &start()
    {
        m_window = new MaintenanceWindow(takeHandOff());
        m_window->show();
        QCoreApplication::processEvents();
        return *m_window;
    }

    // Finds a control by its type and object name. The names are those the windows give with
    // setObjectName, so renaming a control there breaks the stories here.
    template <typename T>
    static T &child(QWidget &window, const QString &name)
    {
        T *found = window.findChild<T *>(name);
        EXPECT_TRUE(found) << name.toStdString();
        return *found;
    }

    // A price list written by a DOS program: ";" between the fields, its
    // letters in code page 437 ("è" is byte 0x8A).
    void writePriceList(const QString &name, const QList<QByteArray> &lines)
    {
        // WriteOnly empties a file that exists already. The file is closed when this helper
        // returns, so the converter reads it complete.
        QFile file(m_folders.data() + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        for (const QByteArray &line : lines)
            file.write(line + "\r\n");
    }

    // He picks the source file and its format: separated by ";", DOS text.
    void chooseSourceAndFormat(ConverterWindow &converter, const QString &name)
    {
        // Queued before the click because chooseSource asks for the file while the click is still
        // being handled.
        m_prompts.queueFile(m_folders.data() + name);
        converter.fileButton(0).click();
        // A new source clears the format label, so a format chosen for an earlier file never
        // passes for this one.
        EXPECT_EQ(converter.formatLabel().text(), QString());
        // Registered before the click on file button 1, which does not return until the format
        // dialog is closed.
        whenModal(QStringLiteral("TabFormat"), [](QWidget &format) {
            child<QCheckBox>(format, QStringLiteral("SSCheck_1")).click();
            child<QCheckBox>(format, QStringLiteral("SSCheck3_0")).click();
            child<QCheckBox>(format, QStringLiteral("SSCheck1_3")).click();
            child<QPushButton>(format, QStringLiteral("Command_0")).click();
        });
        converter.fileButton(1).click();
        // Confirming the format also builds the stage. The preview holds a record only after that,
        // and marking zones needs one.
        QTRY_VERIFY(converter.asciiStageReady());
    }

    // Marks characters `from` to `to` of the record shown, with the mouse,
    // as the zone of row `row` of the text grid.
    static void markZone(ConverterWindow &converter, QTableWidget &grid, int row, int from, int to)
    {
        // The focus makes this grid the converter's last used grid, and the click in column 1
        // chooses the first zone of the row. The selection made later in the preview is written to
        // that row and grid.
        grid.setFocus();
        const QRect cell = grid.visualItemRect(grid.item(row, 1));
        QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, cell.center());
        QPlainTextEdit &preview = converter.preview();
        QTextCursor cursor(preview.document());
        // Positions lie between characters, so character `from` begins at position from - 1 and
        // character `to` ends at position `to`. The zone 51 to 100 runs from position 50 to
        // position 100.
        cursor.setPosition(from - 1);
        // One pixel inside the zone at both ends, so that the mouse falls nearest to the wanted
        // gap and not to its neighbour.
        const QPoint start = preview.cursorRect(cursor).center() + QPoint(1, 0);
        cursor.setPosition(to);
        const QPoint end = preview.cursorRect(cursor).center() - QPoint(1, 0);
        QTest::mousePress(preview.viewport(), Qt::LeftButton, {}, start);
        QTest::mouseMove(preview.viewport(), end);
        // The release is what makes the converter read the selection and write both cells.
        QTest::mouseRelease(preview.viewport(), Qt::LeftButton, {}, end);
        QTRY_COMPARE(grid.item(row, 1)->text(), QString::number(from));
        QTRY_COMPARE(grid.item(row, 3)->text(), QString::number(to));
    }

    // Reference, description and price of a ";"-separated list, marked in
    // the preview; the target named "Tarif [0326]".
    static void markReferenceDescriptionAndPrice(ConverterWindow &converter)
    {
        // Each field takes a slot of 50 characters: the first is 1 to 50, the second 51 to 100,
        // the fourth 151 to 200. The third slot, 101 to 150, is the unit and stays unmarked.
        markZone(converter, converter.textGrid(), Reference, 1, 50);
        markZone(converter, converter.textGrid(), Description, 51, 100);
        markZone(converter, converter.numberGrid(), CostPrice, 151, 200);
        QTest::keyClicks(&converter.targetFile(), QStringLiteral("Tarif [0326]"));
    }

    // The cells have no editor, so the keys are sent to the grid itself, one by one. With empty
    // `keys` the cell only becomes the current one, which is how a test prepares a Backspace.
    static void typeInCell(QTableWidget &grid, int row, int column, const QString &keys)
    {
        grid.setFocus();
        grid.setCurrentCell(row, column);
        for (const QChar c : keys)
            QTest::keyClick(&grid, char(c.unicode()));
    }

    // reference -> "description|unit|price|discount", by reference.
    QStringList articles() const
    {
        // Opens the database anew at each call, so the tests compare what is stored and not what a
        // window still holds.
        QStringList rows;
        db::Workspace workspace;
        db::Database database = workspace.openDatabase(m_target, {false, true, {}});
        // The order by reference makes the lists comparable whatever order the rows were written
        // in.
        database.readRows(
            QStringLiteral("SELECT Reference, Description, Unit, HardPrice, PriceOff FROM Articles ORDER BY Reference"),
            {}, [&rows](const db::RowValues &row) {
                // Numbers are written in their shortest form with a point, whatever
                // DecimalSeparator says: 4.80 becomes "4.8" and no discount becomes "0".
                rows << QStringLiteral("%1|%2|%3|%4|%5")
                            .arg(row.value(0).toString(), row.value(1).toString(), row.value(2).toString())
                            .arg(row.number(3))
                            .arg(row.number(4));
            });
        return rows;
    }

    TestFolders m_folders;
    ScriptedPrompts m_prompts;
    // The prompts that were installed before SetUp, kept only to be put back.
    UserPrompts *m_previous = nullptr;
    // A QPointer turns null if the window is deleted elsewhere, so the delete in TearDown does no
    // harm then.
    QPointer<MaintenanceWindow> m_window;
    // The database articles() reads. A test that writes to another file changes it first.
    QString m_target;
};

// Three visits to the converter on one database. The later ones depend on what the earlier ones
// left: the saved definition, the discount set by hand and the merge options.
TEST_F(ConverterStory, ASuppliersPriceListBecomesAnArticleDatabaseAndNextMonthsListIsMergedIntoIt)
{
    // The escape \x8A ends before the "s" because "s" is no hex digit; a letter from a to f there
    // would be taken into the number.
    writePriceList(QStringLiteral("tarif.csv"), {"A100;Carrelage gr\x8As;M2;12,50", "A200;Plinthe;ML;3,20",
                                                "A300;Colle;KG;1,10"});
    MaintenanceWindow &window = start();
    const QString definitionFile = m_folders.data() + QStringLiteral("Fournisseur.CNV");

    // --- The first list becomes "Tarif [0326].kzb". ---
    whenModal(QStringLiteral("GetDataF"), [&](QWidget &shown) {
        // The cast rests on the object name alone: "GetDataF" is the name ConverterWindow gives
        // itself.
        auto &converter = static_cast<ConverterWindow &>(shown);
        // Clicks the close button however the handler ends, also after an early return. Otherwise
        // the modal converter would stay open and the click that opened it would never return.
        const auto quit = qScopeGuard([&converter] { converter.button(5).click(); });
        chooseSourceAndFormat(converter, QStringLiteral("tarif.csv"));
        EXPECT_EQ(converter.formatLabel().text(), sourceKindName(SeparatedLines));
        // The first record, its DOS letters put back; each field 50 wide.
        EXPECT_TRUE(converter.preview().toPlainText().startsWith(QStringLiteral("A100"))) << "preview";
        // Index 50 counts from 0 and is character 51, the start of the second slot; "Carrelage
        // grès" is 14 characters long.
        EXPECT_EQ(converter.preview().toPlainText().mid(50, 14), QString::fromUtf8("Carrelage grès"));

        // Reference, description and price marked in the preview.
        markZone(converter, converter.textGrid(), Reference, 1, 50);
        markZone(converter, converter.textGrid(), Description, 51, 100);
        // The price is the fourth field, so its slot is 151 to 200.
        markZone(converter, converter.numberGrid(), CostPrice, 151, 200);
        // A factor of 1,5.
        typeInCell(converter.numberGrid(), CostPrice, 5, QString());
        // Backspace on the single "1" leaves the factor empty. Without it, typing "1,5" behind the
        // default would give "11,5".
        QTest::keyClick(&converter.numberGrid(), Qt::Key_Backspace);
        typeInCell(converter.numberGrid(), CostPrice, 5, QStringLiteral("1,5"));
        EXPECT_EQ(converter.numberGrid().item(CostPrice, 5)->text(), QStringLiteral("1,5"));
        EXPECT_EQ(converter.combo(0).currentText(), QStringLiteral("EUR"));

        // The unit comes from its code through the unit table.
        whenModal(QStringLiteral("UnitsForm"), [](QWidget &units) {
            auto &grid = child<QTableWidget>(units, QStringLiteral("Grid1"));
            typeInCell(grid, 0, 1, QStringLiteral("M2"));
            typeInCell(grid, 0, 2, QStringLiteral("m2"));
            typeInCell(grid, 1, 1, QStringLiteral("ML"));
            typeInCell(grid, 1, 2, QStringLiteral("m"));
            // The code is looked for in characters 101 to 150, the third slot. KG is given no row
            // in the table, so A300 ends up without a unit.
            QTest::keyClicks(&child<QLineEdit>(units, QStringLiteral("MaskEdBox_0")), QStringLiteral("101"));
            QTest::keyClicks(&child<QLineEdit>(units, QStringLiteral("MaskEdBox_1")), QStringLiteral("150"));
            child<QPushButton>(units, QStringLiteral("Command_0")).click();
        });
        converter.button(1).click();

        QTest::keyClicks(&converter.targetFile(), QStringLiteral("Tarif [0326]"));
        snapshot(converter, "converter-zones-marked");

        // He saves the definition for next month.
        m_prompts.queueFile(definitionFile);
        converter.button(4).click();
        EXPECT_TRUE(QFile::exists(definitionFile));

        // The target does not exist yet, so neither the backup question nor the merge options come
        // up, and no answer is queued.
        converter.button(2).click();
        EXPECT_TRUE(m_prompts.messageTexts().constLast().contains(msg(774))) << "the summary";
    });
    // This click opens the converter and returns once the handler above has closed it, so the
    // database is finished when it is read.
    window.button(6).click();
    // The prices are multiplied by the factor 1,5: 12,50 gives 18.75, 3,20 gives 4.8 and 1,10
    // gives 1.65.
    EXPECT_EQ(articles(), (QStringList{QString::fromUtf8("A100|Carrelage grès|m2|18.75|0"), "A200|Plinthe|m|4.8|0",
                                       "A300|Colle||1.65|0"}));

    // In the main program he gives A100 a discount of 12 %.
    {
        // The block closes the database again before the converter opens it for the merge.
        db::Workspace workspace;
        db::Database database = workspace.openDatabase(m_target);
        database.execute(QStringLiteral("UPDATE Articles SET PriceOff = 12 WHERE Reference = ?"), {"A100"});
    }

    // --- Next month's list is merged: references match, discounts kept, vanished articles kept. ---
    writePriceList(QStringLiteral("tarif2.csv"), {"A100;Carrelage gr\x8As;M2;13,00", "A300;Colle;KG;1,20",
                                                 "A400;Joint;KG;2,00"});
    whenModal(QStringLiteral("GetDataF"), [&](QWidget &shown) {
        auto &converter = static_cast<ConverterWindow &>(shown);
        const auto quit = qScopeGuard([&converter] { converter.button(5).click(); });
        // He loads last month's definition; the stage is built again later.
        m_prompts.queueFile(definitionFile);
        // Answers whether to read the source again at once. No leaves the old list alone, as a new
        // one is chosen next.
        m_prompts.queueAnswer(MessageAnswer::No);
        converter.button(3).click();
        // The target name, the factor and a zone stand for the three groups of controls that
        // loading must fill again.
        EXPECT_EQ(converter.targetFile().text(), QStringLiteral("Tarif [0326]"));
        EXPECT_EQ(converter.numberGrid().item(CostPrice, 5)->text(), QStringLiteral("1,5"));
        EXPECT_EQ(converter.textGrid().item(Description, 1)->text(), QStringLiteral("51"));
        // Only the source changes; the loaded zones, factor and target stay in the controls.
        chooseSourceAndFormat(converter, QStringLiteral("tarif2.csv"));

        m_prompts.queueAnswer(MessageAnswer::No); // no backup copy
        whenModal(QStringLiteral("MixBase"), [this](QWidget &options) {
            // Every field must match at first; only the reference stays.
            for (int i : {0, 2, 3, 4})
                child<QCheckBox>(options, QStringLiteral("Check2_%1").arg(i)).click();
            child<QCheckBox>(options, QStringLiteral("Check1_0")).click();
            child<QCheckBox>(options, QStringLiteral("Check1_4")).click();
            snapshot(options, "converter-merge-options");
            child<QPushButton>(options, QStringLiteral("Command2")).click();
        });
        converter.button(2).click();
        // The whole text is compared, counts included. They fit the list: one new reference, A400,
        // and two known ones, A100 and A300.
        EXPECT_EQ(m_prompts.messageTexts().constLast(),
                  msg(4121) + " " + m_folders.data() + "tarif2.csv " + msg(774) + " " + m_target + ".\n\n" + msg(986)
                      + " 1\n" + msg(1057) + " 2");
        // The definition keeps the merge options for next month.
        m_prompts.queueFile(definitionFile);
        converter.button(4).click();
    });
    window.button(6).click();
    // 13,00 times 1,5 is 19.5 and the 12 % set by hand is still there. A200 keeps its row, A300
    // becomes 1.8, and A400 comes in at 3.
    EXPECT_EQ(articles(), (QStringList{QString::fromUtf8("A100|Carrelage grès|m2|19.5|12"), "A200|Plinthe|m|4.8|0",
                                       "A300|Colle||1.8|0", "A400|Joint||3|0"}));
    // A finished merge leaves no set-aside database behind in the folder.
    EXPECT_FALSE(db::databaseExists(PathTable[1] + kPreviousDatabaseName));

    // --- A third run cancelled midway leaves the database as it was. ---
    QList<QByteArray> long_list;
    // The list is long so that the run is still busy when the cancel arrives. None of the "B"
    // references is in the database, so a single leftover row would show in the comparison.
    for (int i = 0; i < 20000; ++i)
        long_list << QStringLiteral("B%1;Article %1;U;1,00").arg(i).toLatin1();
    writePriceList(QStringLiteral("tarif3.csv"), long_list);
    // Read before the run, to be compared with the state after the cancel.
    const QStringList before = articles();
    whenModal(QStringLiteral("GetDataF"), [&](QWidget &shown) {
        auto &converter = static_cast<ConverterWindow &>(shown);
        const auto quit = qScopeGuard([&converter] { converter.button(5).click(); });
        m_prompts.queueFile(definitionFile);
        m_prompts.queueAnswer(MessageAnswer::No);
        converter.button(3).click();
        chooseSourceAndFormat(converter, QStringLiteral("tarif3.csv"));
        // Answers the backup question of the run, which is the only message expected from it.
        m_prompts.queueAnswer(MessageAnswer::No);
        whenModal(QStringLiteral("MixBase"), [](QWidget &options) {
            // Last month's answers: the reference must match, discounts and vanished articles kept.
            EXPECT_FALSE(child<QCheckBox>(options, QStringLiteral("Check2_0")).isChecked());
            EXPECT_TRUE(child<QCheckBox>(options, QStringLiteral("Check2_1")).isChecked());
            EXPECT_TRUE(child<QCheckBox>(options, QStringLiteral("Check1_4")).isChecked());
            child<QPushButton>(options, QStringLiteral("Command2")).click();
        });
        // Registered beside the handler for the merge dialog, as both windows open one after the
        // other within the same click.
        whenModal(QStringLiteral("EvolConvertASCII"), [this](QWidget &run) {
            auto &importWindow = static_cast<ImportWindow &>(run);
            // Once records are counted, he cancels.
            whenTrue([&importWindow] { return importWindow.counter().text().section(QLatin1Char('/'), 0, 0).toInt() > 0; },
                     [this, &importWindow] {
                         snapshot(importWindow, "converter-import-window");
                         importWindow.cancelButton().click();
                     });
        });
        // Counted after the definition was loaded, so that only messages of the run itself are
        // compared.
        const int messages = int(m_prompts.messageTexts().size());
        converter.button(2).click();
        EXPECT_EQ(int(m_prompts.messageTexts().size()), messages + 1) << "the backup question, no summary after a cancel";
    });
    window.button(6).click();
    // The same articles, prices and discounts as before, and below it no set-aside database left
    // over.
    EXPECT_EQ(articles(), before);
    EXPECT_FALSE(db::databaseExists(PathTable[1] + kPreviousDatabaseName));
}

// A supplier who sends a workbook: the converter asks which sheet to read,
// its first row names the columns, each column fills one slot of the
// preview; the articles come from the rows below. A table of an old dBase
// program is read the same way, its deleted rows left out.
TEST_F(ConverterStory, AWorkbookSheetOrADbaseTableBecomesAnArticleDatabase)
{
    office::SpreadsheetDocument book;
    // Two sheets, so that there is something to choose. The wanted one is second, which shows that
    // the choice is obeyed and not just the first sheet read.
    for (const char *name : {"Notes", "Prix"}) {
        office::Sheet sheet;
        sheet.name = QString::fromLatin1(name);
        auto cell = [](int row, int column, const QString &text, double number = 0) {
            office::Cell c;
            c.row = row;
            c.column = column;
            // A null text makes a number cell, so the price cells are given QString() together
            // with their number.
            c.kind = text.isNull() ? office::CellKind::Number : office::CellKind::Text;
            c.text = text;
            c.number = number;
            return c;
        };
        // Row 1 holds the column names and the articles begin in row 2.
        if (sheet.name == QLatin1String("Prix"))
            sheet.cells = {cell(1, 1, QStringLiteral("Réf")),      cell(1, 2, QStringLiteral("Désignation")),
                           cell(1, 3, QStringLiteral("Prix")),     cell(2, 1, QStringLiteral("C10")),
                           cell(2, 2, QStringLiteral("Cheville")), cell(2, 3, QString(), 0.35),
                           cell(3, 1, QStringLiteral("V20")),      cell(3, 2, QStringLiteral("Vis inox")),
                           cell(3, 3, QString(), 12.5)};
        else
            sheet.cells = {cell(1, 1, QStringLiteral("Tarif valable au 1er mars"))};
        book.sheets.push_back(sheet);
    }
    ASSERT_TRUE(office::writeXlsx(book, m_folders.data() + QStringLiteral("fournisseur.xlsx")).ok());
    MaintenanceWindow &window = start();

    whenModal(QStringLiteral("GetDataF"), [&](QWidget &shown) {
        auto &converter = static_cast<ConverterWindow &>(shown);
        const auto quit = qScopeGuard([&converter] { converter.button(5).click(); });
        m_prompts.queueFile(m_folders.data() + QStringLiteral("fournisseur.xlsx"));
        converter.fileButton(0).click();
        // Declared outside the handler that fills it, so that it can be compared after the chooser
        // is closed.
        QStringList offered;
        whenModal(QStringLiteral("TabFormat"), [](QWidget &format) {
            // The boxes of the format dialog are numbered by source kind, so the constant picks
            // the box.
            child<QCheckBox>(format, QStringLiteral("SSCheck_%1").arg(Spreadsheet)).click();
            child<QPushButton>(format, QStringLiteral("Command_0")).click();
        });
        // The sheet chooser opens within the same click as the format dialog, so both handlers are
        // waiting before it.
        whenModal(QStringLiteral("ListTables"), [this, &offered](QWidget &chooser) {
            auto &list = child<QListWidget>(chooser, QStringLiteral("List1"));
            for (int i = 0; i < list.count(); ++i)
                offered << list.item(i)->text();
            // Rows count from 0, so this is "Prix".
            list.setCurrentRow(1);
            snapshot(chooser, "converter-sheet-chooser");
            child<QPushButton>(chooser, QStringLiteral("Command1")).click();
        });
        converter.fileButton(1).click();
        QTRY_VERIFY(converter.asciiStageReady());
        EXPECT_EQ(offered, (QStringList{QStringLiteral("Notes"), QStringLiteral("Prix")}));
        EXPECT_EQ(converter.formatLabel().text(), sourceKindName(Spreadsheet));
        // Three columns of 50 characters make 150. The first record is row 2 of the sheet, and the
        // number 0.35 is shown with a decimal comma.
        EXPECT_EQ(converter.preview().toPlainText().left(150),
                  QStringLiteral("C10").leftJustified(50) + QStringLiteral("Cheville").leftJustified(50)
                      + QStringLiteral("0,35").leftJustified(50));

        markZone(converter, converter.textGrid(), Reference, 1, 50);
        markZone(converter, converter.textGrid(), Description, 51, 100);
        // This list has no unit column, so the price is in the third slot, 101 to 150.
        markZone(converter, converter.numberGrid(), CostPrice, 101, 150);
        QTest::keyClicks(&converter.targetFile(), QStringLiteral("Tarif [0326]"));
        snapshot(converter, "converter-workbook-preview");
        converter.button(2).click();
        EXPECT_TRUE(m_prompts.messageTexts().constLast().contains(msg(774))) << "the summary";
    });
    window.button(6).click();
    // The factor keeps its default of 1, so the prices arrive unchanged.
    EXPECT_EQ(articles(), (QStringList{"C10|Cheville||0.35|0", "V20|Vis inox||12.5|0"}));

    // --- A dBase table: the same zones, into another database. ---
    QByteArray table(32, '\0');
    table[0] = 0x03;
    // Bytes 1 to 3 are the date of the last change: the year counted from 1900, the month and the
    // day.
    table[1] = 125;
    table[2] = 6;
    table[3] = 1;
    table[4] = 3;                 // three rows
    // The length of the whole header: 32 bytes, two fields of 32 and the end mark make 97. It fits
    // in the low byte, so the high byte stays zero.
    table[8] = char(32 + 2 * 32 + 1);
    table[10] = char(1 + 10 + 8); // deletion flag, REF C(10), PRIX N(8,2)
    for (const auto &[name, type, length, decimals] :
         {std::tuple{"REF", 'C', 10, 0}, std::tuple{"PRIX", 'N', 8, 2}}) {
        QByteArray field(32, '\0');
        // Replaces as many bytes as the name has, so the field description keeps its 32 bytes and
        // the type, length and decimals below land in their places.
        field.replace(0, qsizetype(strlen(name)), name);
        field[11] = type;
        field[16] = char(length);
        field[17] = char(decimals);
        table += field;
    }
    // The end mark of the field list, the last of the 97 header bytes.
    table += '\x0D';
    // A row is its deletion flag, a blank or "*", then 10 characters of REF and 8 of PRIX: 19
    // bytes, as the header says.
    table += QByteArray(" D30       ") + "    4.00";
    table += QByteArray("*D31       ") + "    9.99"; // deleted
    table += QByteArray(" D32       ") + "   17.25";
    table += '\x1A';
    {
        // The block closes the file, and so writes it out, before the converter opens it.
        QFile file(m_folders.data() + QStringLiteral("ancien.dbf"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(table);
    }
    // From here on articles() reads the second database.
    m_target = PathTable[1] + QStringLiteral("Ancien.KZB");
    whenModal(QStringLiteral("GetDataF"), [&](QWidget &shown) {
        auto &converter = static_cast<ConverterWindow &>(shown);
        const auto quit = qScopeGuard([&converter] { converter.button(5).click(); });
        m_prompts.queueFile(m_folders.data() + QStringLiteral("ancien.dbf"));
        converter.fileButton(0).click();
        whenModal(QStringLiteral("TabFormat"), [](QWidget &format) {
            child<QCheckBox>(format, QStringLiteral("SSCheck_%1").arg(DBase)).click();
            child<QPushButton>(format, QStringLiteral("Command_0")).click();
        });
        converter.fileButton(1).click();
        QTRY_VERIFY(converter.asciiStageReady());
        // The scroll bar runs from 1 to the number of records: three rows, one of them deleted,
        // make 2.
        EXPECT_EQ(converter.recordScroll().maximum(), 2) << "the deleted row left out";
        markZone(converter, converter.textGrid(), Reference, 1, 50);
        // The table has no description column, so reference and description share the first slot,
        // hence "D30|D30" below.
        markZone(converter, converter.textGrid(), Description, 1, 50);
        markZone(converter, converter.numberGrid(), CostPrice, 51, 100);
        QTest::keyClicks(&converter.targetFile(), QStringLiteral("Ancien"));
        converter.button(2).click();
        EXPECT_TRUE(m_prompts.messageTexts().constLast().contains(msg(774))) << "the summary";
    });
    window.button(6).click();
    EXPECT_EQ(articles(), (QStringList{"D30|D30||4|0", "D32|D32||17.25|0"}));
}

// The field width is told once, when he picks the format. A run that reads
// the source again, after a definition was loaded, goes on without telling
// it a second time.
TEST_F(ConverterStory, ARunThatReadsTheSourceAgainDoesNotTellTheFieldWidthAgain)
{
    writePriceList(QStringLiteral("tarif.csv"), {"A100;Colle;KG;1,10", "A200;Joint;KG;2,00"});
    MaintenanceWindow &window = start();
    const QString definitionFile = m_folders.data() + QStringLiteral("Colles.CNV");
    // Counts the notes about the field width among all messages up to the moment of the call, so
    // it can be asked again after the run.
    const auto widthNotes = [this] {
        const QStringList texts = m_prompts.messageTexts();
        return std::count_if(texts.cbegin(), texts.cend(), [](const QString &text) { return text.contains(msg(3925)); });
    };
    whenModal(QStringLiteral("GetDataF"), [&](QWidget &shown) {
        auto &converter = static_cast<ConverterWindow &>(shown);
        const auto quit = qScopeGuard([&converter] { converter.button(5).click(); });
        chooseSourceAndFormat(converter, QStringLiteral("tarif.csv"));
        EXPECT_EQ(widthNotes(), 1) << "told when the format is chosen";
        markReferenceDescriptionAndPrice(converter);
        m_prompts.queueFile(definitionFile);
        converter.button(4).click();

        // He loads it again and leaves the source to the run.
        m_prompts.queueFile(definitionFile);
        // No leaves the stage unbuilt, so the run has to read the source itself, which is the case
        // tested here.
        m_prompts.queueAnswer(MessageAnswer::No);
        converter.button(3).click();
        // Loading a definition drops the stage even though the source is the same file.
        EXPECT_FALSE(converter.asciiStageReady());
        converter.button(2).click();
        EXPECT_TRUE(m_prompts.messageTexts().constLast().contains(msg(774))) << "the summary";
        EXPECT_EQ(widthNotes(), 1) << "not told again by the run";
    });
    window.button(6).click();
    EXPECT_EQ(articles(), (QStringList{"A100|Colle||1.1|0", "A200|Joint||2|0"}));
}

// A new user has never opened his database folders: his first conversion
// makes the folder the converter shows and puts the database in it.
TEST_F(ConverterStory, ANewUsersFirstConversionMakesHisDatabaseFolder)
{
    // Set before start(), as the converter shows the folder of the current slot while it is built.
    PathTable[1] = defaultDatabaseFolder(1);
    // The test proves something only when the folder is absent at the start.
    ASSERT_FALSE(QDir(PathTable[1]).exists());
    m_target = PathTable[1] + QStringLiteral("Tarif [0326].KZB");
    writePriceList(QStringLiteral("tarif.csv"), {"A100;Colle;KG;1,10"});
    MaintenanceWindow &window = start();
    whenModal(QStringLiteral("GetDataF"), [&](QWidget &shown) {
        auto &converter = static_cast<ConverterWindow &>(shown);
        const auto quit = qScopeGuard([&converter] { converter.button(5).click(); });
        // The label begins with the slot number, "01 - ", so only its end is compared.
        EXPECT_TRUE(child<QLabel>(converter, QStringLiteral("TFPathLabel")).text().endsWith(PathTable[1]));
        chooseSourceAndFormat(converter, QStringLiteral("tarif.csv"));
        // The folder shows whole beside the source and its format.
        const QLabel &folder = child<QLabel>(converter, QStringLiteral("TFPathLabel"));
        // The window grows on a later layout event, so the height is waited for and not read at
        // once.
        QTRY_VERIFY2(folder.height() >= folder.heightForWidth(folder.width()), "the folder is cut");
        markReferenceDescriptionAndPrice(converter);
        converter.button(2).click();
        EXPECT_TRUE(m_prompts.messageTexts().constLast().contains(msg(774))) << m_prompts.messageTexts().constLast().toStdString();
    });
    window.button(6).click();
    // The row can be read only if the run made the folder and put the database at the path shown.
    EXPECT_EQ(articles(), (QStringList{"A100|Colle||1.1|0"}));
}

} // namespace
} // namespace kz::maint
