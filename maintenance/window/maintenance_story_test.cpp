// The contractor's stories of the database maintenance program, through its
// real windows: the main window and its buttons, the exchange window with
// its sheet, the kind dialog, and at the end the price-database browsers the
// main program shows. He acts only as a user does (clicks, keys in the
// sheet, answers to the questions) and reads back what the windows show and
// what the databases hold.

#include "maintenance/core/maintenance_start.h"
#include "maintenance/window/exchange_window.h"
#include "maintenance/window/maintenance_window.h"

#include "common/folders.h"
#include "common/hand_off.h"
#include "common/message_table.h"
#include "common/pricedb/article_browser_core.h"
#include "common/pricedb/exchange_sheet_layout.h"
#include "common/pricedb/exchange_templates.h"
#include "common/pricedb/windows/list_art_matrix.h"
#include "common/pricedb/windows/list_group_matrix.h"
#include "common/scripted_prompts.h"
#include "platform/db/database.h"
#include "platform/db/location.h"
#include "platform/sheetview/sheet_view.h"
#include "tests/support/article_databases.h"
#include "tests/support/language_file.h"
#include "tests/support/test_folders.h"
#include "tests/support/window_story.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <memory>

namespace kz::maint {
namespace {

using story::snapshot;
using story::whenModal;
using story::whenTrue;

namespace acol = exchange::article;
namespace gcol = exchange::group;

// Gives each story its own folders, a fixed user, ten database folders, scripted answers to the
// questions and a small script in place of the spreadsheet program. A window opened by a click
// holds that click in its own event loop, so the stories schedule with whenModal what happens
// inside it before they click.
class MaintenanceStory : public ::testing::Test
{
protected:
    void SetUp() override
    {
        loadLanguageFileForTests();
        DataPath = m_folders.data();
        TempPath = m_folders.temp();
        ProgramPath = m_folders.program();
        CurrentUser = QStringLiteral("BERNARD");
        // Eleven entries so that folder numbers 1 to 10 index it directly; entry 0 stays empty.
        PathTable = QStringList(11);
        for (int n = 1; n <= 10; ++n) {
            PathTable[n] = m_folders.data() + QStringLiteral("bases%1/").arg(n);
            QDir().mkpath(PathTable[n]);
        }
        // The previous prompts are kept for TearDown, because m_prompts dies with the fixture and
        // must not stay installed after it.
        m_previous = setPrompts(&m_prompts);
        ASSERT_TRUE(writeExchangeTemplates(ProgramPath));
        // The spreadsheet program the user pointed at once: it notes the
        // file it was given.
        const QString program = m_folders.program() + QStringLiteral("tableur");
        // The script writes its first argument into ouvert.txt, so that file's appearance proves
        // the program was started and its line tells with which workbook.
        TestFolders::writeLines(program, {"#!/bin/sh", "echo \"$1\" > \"" + m_folders.temp() + "ouvert.txt\""});
        QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        TestFolders::writeLines(DataPath + QStringLiteral("KZAPPPaths.INI"), {"MS EXCEL", program});
    }

    // Windows go first, while the scripted prompts are still installed to answer anything they
    // ask. The QPointer is null if the main window is already gone, and deleting null does
    // nothing.
    void TearDown() override
    {
        for (QWidget *window : QApplication::topLevelWidgets())
            if (qobject_cast<ListArtMatrix *>(window) || qobject_cast<ListGroupMatrix *>(window))
                window->deleteLater();
        delete m_window.data();
        QCoreApplication::processEvents();
        setPrompts(m_previous);
    }

    // The main program's hand-off for an estimate with three supply kinds.
    void handOffFromTheEstimate()
    {
        // Folder index 1 is what the story later finds in PathIndex, and the three supply kind
        // names match the kinds 1 to 3 given to its articles.
        MaintenanceHandOff handOff;
        handOff.folderIndex = 1;
        handOff.currencyCodes[0] = QStringLiteral("EUR");
        handOff.masterMoney = QStringLiteral("Euro");
        handOff.supplyKindNames[1] = QStringLiteral("Matériaux");
        handOff.supplyKindNames[2] = QStringLiteral("Location");
        handOff.supplyKindNames[3] = QStringLiteral("Sous-traitance");
        ASSERT_TRUE(writeMaintenanceHandOff(maintenanceHandOffPath(), handOff));
    }

    // takeHandOff looks for what handOffFromTheEstimate wrote, so that must come first; without it
    // the window starts as if run alone and m_splash is true.
    MaintenanceWindow &start()
    {
        const MaintenanceHandOff handOff = takeHandOff();
        m_splash = showsSplash(handOff, {});
        m_window = new MaintenanceWindow(handOff);
        m_window->show();
        QCoreApplication::processEvents();
        return *m_window;
    }

    // The exchange window, once it shows the workbook.
    static ExchangeWindow &exchange(QWidget &window) { return static_cast<ExchangeWindow &>(window); }

    // Types through key events as a user would, so the grid's own editing is exercised. Each
    // character is narrowed to char, so the text should be plain ASCII; Return ends the entry.
    static void typeInCell(ExchangeWindow &window, int row, int column, const QString &text)
    {
        sheet::SheetView &grid = window.grid();
        grid.setFocus();
        grid.setActiveCell(row, column);
        grid.showActiveCell();
        for (const QChar c : text)
            QTest::keyClick(&grid, char(c.unicode()));
        QTest::keyClick(&grid, Qt::Key_Return);
        QCoreApplication::processEvents();
    }

    TestFolders m_folders;
    ScriptedPrompts m_prompts;
    UserPrompts *m_previous = nullptr;
    QPointer<MaintenanceWindow> m_window;
    bool m_splash = true;
};

// Follows a refused article row, its correction and a second transfer, then a group sheet that
// refers to the new articles, and the browsers. The parts build on each other: the group line
// needs the PA20 written by the first transfer, and the final count needs both transfers.
TEST_F(MaintenanceStory, AContractorTurnsHisArticleAndGroupSheetsIntoPriceDatabases)
{
    handOffFromTheEstimate();
    MaintenanceWindow &window = start();
    EXPECT_FALSE(m_splash) << "started by the main program: no splash";
    EXPECT_EQ(window.handOff().supplyKindNames[3], QStringLiteral("Sous-traitance"));
    EXPECT_EQ(PathIndex, 1);
    EXPECT_FALSE(window.button(3).isEnabled());
    snapshot(window, "maintenance-main-window");

    // The article template opens in his spreadsheet program, as a copy.
    window.button(2).click();
    const QString copy = TempPath + QStringLiteral("KZXLXPORT.XLS");
    // The program runs on its own, so the file it writes is waited for.
    QTRY_VERIFY(QFile::exists(TempPath + QStringLiteral("ouvert.txt")));
    EXPECT_EQ(TestFolders::readLines(TempPath + QStringLiteral("ouvert.txt")), QStringList{copy});

    // He fills it with three articles, one with a discount of 100.
    sheet::Workbook filled;
    ASSERT_EQ(filled.read(copy), sheet::SheetError::None);
    // Ciment, with its discount of 100, is the row the transfer is expected to refuse.
    const struct
    {
        const char *description, *reference;
        double price, discount;
    } articles[] = {{"Parpaing 20", "PA20", 1.85, 10}, {"Ciment 35 kg", "CI35", 9.4, 100}, {"Sable 0/4", "SA04", 42, 0}};
    // Two rows added at row 6 make room, with row 5, for three articles in rows 5 to 7.
    filled.insertRows(1, 6, 2);
    for (int i = 0; i < 3; ++i) {
        const int row = 5 + i;
        filled.setText(1, row, acol::kDescription, QString::fromUtf8(articles[i].description));
        filled.setText(1, row, acol::kReference, QString::fromUtf8(articles[i].reference));
        filled.setText(1, row, acol::kUnit, QStringLiteral("u"));
        filled.setNumber(1, row, acol::kCostPrice, articles[i].price);
        filled.setNumber(1, row, acol::kDiscount, articles[i].discount);
        filled.setText(1, row, acol::kCurrency, QStringLiteral("EUR"));
        filled.setNumber(1, row, acol::kSupplyKind, i + 1);
        filled.setText(1, row, acol::kSupplier, QStringLiteral("Négoce Martin"));
    }
    const QString articleSheet = m_folders.data() + QStringLiteral("Mes articles.xlsx");
    ASSERT_EQ(filled.write(articleSheet, sheet::FileType::ExcelWorkbook), sheet::SheetError::None);

    // He loads it and transfers it into a new "Tarifs maison.kzb".
    const QString target = PathTable[1] + QStringLiteral("Tarifs maison.kzb");
    // Set as the last step inside the window and checked after the click; an XLData that never
    // appeared would otherwise pass unnoticed.
    bool exchanged = false;
    // Scheduled now, since the button(5) click further down does not return until the window has
    // closed.
    whenModal(QStringLiteral("XLData"), [&](QWidget &shown) {
        ExchangeWindow &xl = exchange(shown);
        // Closes the window on every way out of the lambda, a failed check included; otherwise the
        // click that opened it would never return.
        const auto closeLeft = qScopeGuard([&xl] { xl.closeButton().click(); });
        // The workbook is loaded 250 ms after opening, so the kind is waited for.
        QTRY_COMPARE(xl.sheetKind(), SheetKind::Articles);
        EXPECT_EQ(xl.grid().activeRow(), 5);
        // The target does not exist yet, so the transfer goes straight to the kind dialog. It
        // offers the five kinds with the second, message 1892, preselected.
        whenModal(QStringLiteral("AnyDatafile"), [](QWidget &kinds) {
            auto *list = kinds.findChild<QListWidget *>(QStringLiteral("KindsList"));
            ASSERT_TRUE(list);
            EXPECT_EQ(list->count(), 5);
            EXPECT_EQ(list->currentItem()->text(), msg(1892));
            ASSERT_TRUE(kinds.findChild<QCheckBox *>(QStringLiteral("Check1")));
            for (QPushButton *button : kinds.findChildren<QPushButton *>())
                if (button->text() == msg(340))
                    button->click();
        });
        m_prompts.queueFile(target);
        xl.transferButton().click();
        QTRY_VERIFY(!xl.transferRunning());
        EXPECT_EQ(xl.workbook().text(1, 5, acol::kStatus), QString());
        // Row 6 holds the discount of 100. The rows around it were written, and their empty status
        // is the mark of that.
        EXPECT_EQ(xl.workbook().text(1, 6, acol::kStatus), msg(5760));
        EXPECT_EQ(xl.workbook().text(1, 7, acol::kStatus), QString());
        // The blank line and message 7136 appear only with refused rows; without any the text ends
        // after one line break, as the second transfer shows.
        EXPECT_EQ(m_prompts.messageTexts().constLast(), msg(3833) + "\n\n" + msg(7136));
        xl.grid().setTopLeft(1, 10);
        snapshot(xl, "maintenance-refused-row");

        // He corrects the discount to 20 in the sheet and transfers again,
        // adding to the database he just made.
        typeInCell(xl, 6, acol::kDiscount, QStringLiteral("20"));
        EXPECT_EQ(xl.workbook().number(1, 6, acol::kDiscount), 20);
        m_prompts.queueFile(target);
        // No means add to the existing database, so no kind dialog comes this time.
        m_prompts.queueAnswer(MessageAnswer::No);
        xl.transferButton().click();
        QTRY_VERIFY(!xl.transferRunning());
        // PA20 is already in the database from the first transfer, so its row now carries a
        // message, while the corrected row 6 goes in and its old refusal is cleared.
        EXPECT_EQ(xl.workbook().text(1, 5, acol::kStatus), msg(3707));
        EXPECT_EQ(xl.workbook().text(1, 6, acol::kStatus), QString());
        EXPECT_EQ(m_prompts.messageTexts().constLast(), msg(3833) + "\n");
        xl.grid().setTopLeft(1, 10);
        snapshot(xl, "maintenance-articles-transferred");

        // The corrected sheet opens in his spreadsheet program too, as a copy.
        QFile::remove(TempPath + QStringLiteral("ouvert.txt"));
        // The note left by the first opening had to go, or the wait below would be met at once by
        // the old file.
        xl.spreadsheetButton().click();
        QTRY_VERIFY(QFile::exists(TempPath + QStringLiteral("ouvert.txt")));
        sheet::Workbook opened;
        ASSERT_EQ(opened.read(copy), sheet::SheetError::None);
        EXPECT_EQ(opened.number(1, 6, acol::kDiscount), 20);
        exchanged = true;
    });
    m_prompts.queueFile(articleSheet);
    window.button(5).click();
    EXPECT_TRUE(exchanged);
    // The new database was built under this ~new- name beside the target; nothing may remain of it
    // after the rename.
    EXPECT_FALSE(db::databaseExists(PathTable[1] + QStringLiteral("~new-Tarifs maison.kzb")));

    // His group sheet: one group whose lines name an article of "Tarifs
    // maison.kzb" and one missing from it.
    sheet::Workbook groups;
    makeGroupSheetTemplate(groups);
    groups.insertRows(1, 6, 1);
    groups.setText(1, 5, gcol::kName, QStringLiteral("Mur parpaing 20"));
    groups.setText(1, 5, gcol::kReference, QStringLiteral("MP20"));
    groups.setText(1, 5, gcol::kUnit, QStringLiteral("m2"));
    // Both rows are lines of the one group named on row 5. They give the database without its
    // extension and folder 1, which is PathTable[1], where the article target lies; PA20 is in it,
    // XX99 is not.
    for (int row : {5, 6}) {
        groups.setText(1, row, gcol::kLineReference, row == 5 ? QStringLiteral("PA20") : QStringLiteral("XX99"));
        groups.setNumber(1, row, gcol::kQuantity, 10);
        groups.setText(1, row, gcol::kDatabase, QStringLiteral("Tarifs maison"));
        groups.setNumber(1, row, gcol::kFolder, 1);
        groups.setText(1, row, gcol::kNormalLine, QStringLiteral("X"));
    }
    const QString groupSheet = m_folders.data() + QStringLiteral("Mes groupes.xlsx");
    ASSERT_EQ(groups.write(groupSheet, sheet::FileType::ExcelWorkbook), sheet::SheetError::None);
    const QString groupTarget = PathTable[1] + QStringLiteral("Ouvrages.grp");
    exchanged = false;
    whenModal(QStringLiteral("XLData"), [&](QWidget &shown) {
        ExchangeWindow &xl = exchange(shown);
        const auto closeLeft = qScopeGuard([&xl] { xl.closeButton().click(); });
        QTRY_COMPARE(xl.sheetKind(), SheetKind::Groups);
        m_prompts.queueFile(groupTarget);
        xl.transferButton().click();
        QTRY_VERIFY(!xl.transferRunning());
        EXPECT_EQ(xl.workbook().text(1, 5, gcol::kStatus), QStringLiteral("Ok"));
        EXPECT_EQ(xl.workbook().text(1, 6, gcol::kStatus), msg(5729));
        EXPECT_EQ(m_prompts.messageTexts().constLast(), msg(2063));
        xl.grid().setTopLeft(1, 4);
        snapshot(xl, "maintenance-groups-transferred");
        exchanged = true;
    });
    m_prompts.queueFile(groupSheet);
    window.button(5).click();
    EXPECT_TRUE(exchanged);

    // The browsers the main program shows: the three articles, and the group.
    ArticleBrowserCore articlesShown;
    ASSERT_TRUE(articlesShown.open(target, 1));
    // Two articles from the first transfer and the corrected one from the second; the repeated
    // rows were not added twice.
    EXPECT_EQ(articlesShown.recordCount(), 3);
    articlesShown.close();
    ListGroupMatrix *groupBrowser = OpenGroupDatabaseWindow(groupTarget, 1, nullptr);
    ASSERT_TRUE(groupBrowser);
    QTRY_VERIFY(groupBrowser->groupList().rowCount() >= 1);
    EXPECT_EQ(groupBrowser->groupList().item(0, 1)->text(), QStringLiteral("Mur parpaing 20"));
    snapshot(*groupBrowser, "maintenance-group-browser");

    // Quitting deletes the hand-off: the next start runs as started alone.
    window.button(4).click();
    EXPECT_FALSE(QFile::exists(maintenanceHandOffPath()));
    // With the hand-off gone a start counts as standalone: the splash is shown and PathIndex is 0,
    // where it was 1 at the beginning.
    EXPECT_TRUE(showsSplash(takeHandOff(), {}));
    EXPECT_EQ(PathIndex, 0);
}

// Covers the ways out: a replacement given up, a close during a transfer, a sheet refused for its
// title, a second start and the converter's quit button.
TEST_F(MaintenanceStory, ACancelledReplacementKeepsTheOldDatabase)
{
    const QString target = makeArticleDatabase(PathTable[1], QStringLiteral("Ancien.kzb"),
                                               {{"Brique", "B1", "", "", "", 2}, {"Tuile", "T1", "", "", "", 3}});
    sheet::Workbook book;
    makeArticleSheetTemplate(book);
    book.setText(1, 5, acol::kDescription, QStringLiteral("Nouveau"));
    book.setText(1, 5, acol::kCurrency, QStringLiteral("EUR"));
    const QString sheetPath = m_folders.data() + QStringLiteral("Remplacement.xlsx");
    ASSERT_EQ(book.write(sheetPath, sheet::FileType::ExcelWorkbook), sheet::SheetError::None);
    MaintenanceWindow &window = start();
    EXPECT_TRUE(m_splash) << "no hand-off: started alone";
    bool asked = false;
    whenModal(QStringLiteral("XLData"), [&](QWidget &shown) {
        ExchangeWindow &xl = exchange(shown);
        const auto closeLeft = qScopeGuard([&xl] { xl.closeButton().click(); });
        QTRY_COMPARE(xl.sheetKind(), SheetKind::Articles);
        // Replace, yes, and yes again; then the kind dialog is cancelled.
        whenModal(QStringLiteral("AnyDatafile"), [&asked](QWidget &kinds) {
            asked = true;
            // transferArticles makes its temporary database only after this dialog is accepted, so
            // nothing has been created yet.
            static_cast<QDialog &>(kinds).reject();
        });
        // The answers follow the order of the questions: the target, Yes to replacing, Yes to the
        // second confirmation.
        m_prompts.queueFile(target);
        m_prompts.queueAnswer(MessageAnswer::Yes);
        m_prompts.queueAnswer(MessageAnswer::Yes);
        xl.transferButton().click();
    });
    m_prompts.queueFile(sheetPath);
    window.button(5).click();
    EXPECT_TRUE(asked);
    ArticleBrowserCore kept;
    ASSERT_TRUE(kept.open(target, 1));
    EXPECT_EQ(kept.recordCount(), 2);
    EXPECT_FALSE(db::databaseExists(PathTable[1] + QStringLiteral("~new-Ancien.kzb")));

    // Closing the window while a transfer runs stops it after the row under
    // way; the new database keeps what was written.
    sheet::Workbook longSheet;
    makeArticleSheetTemplate(longSheet);
    // With row 5 this gives 3000 data rows, 5 to 3004, so that the close can arrive while rows
    // remain.
    longSheet.insertRows(1, 6, 2999);
    for (int row = 5; row < 3005; ++row) {
        longSheet.setText(1, row, acol::kDescription, QStringLiteral("Article %1").arg(row));
        longSheet.setText(1, row, acol::kCurrency, QStringLiteral("EUR"));
    }
    const QString longPath = m_folders.data() + QStringLiteral("Long.xlsx");
    ASSERT_EQ(longSheet.write(longPath, sheet::FileType::ExcelWorkbook), sheet::SheetError::None);
    const QString stopped = PathTable[1] + QStringLiteral("Interrompue.kzb");
    bool closedDuring = false;
    whenModal(QStringLiteral("XLData"), [&](QWidget &shown) {
        ExchangeWindow &xl = exchange(shown);
        QTRY_COMPARE(xl.sheetKind(), SheetKind::Articles);
        // The zero timer is started before accept() and fires when events are next processed,
        // which setRunning does just after setting m_running. close() then only raises the flags,
        // and the window goes after the transfer has returned.
        whenModal(QStringLiteral("AnyDatafile"), [&xl, &closedDuring](QWidget &kinds) {
            // He closes the window as soon as the transfer has begun.
            QTimer::singleShot(0, &xl, [&xl, &closedDuring] {
                closedDuring = xl.transferRunning();
                xl.close();
            });
            static_cast<QDialog &>(kinds).accept();
        });
        m_prompts.queueFile(stopped);
        xl.transferButton().click();
    });
    m_prompts.queueFile(longPath);
    window.button(5).click();
    EXPECT_TRUE(closedDuring);
    EXPECT_EQ(window.exchangeWindow(), nullptr);
    ArticleBrowserCore partial;
    // The database was renamed into place although the transfer was stopped; a count strictly
    // between 0 and 3000 shows that it ended midway.
    ASSERT_TRUE(partial.open(stopped, 1));
    EXPECT_GT(partial.recordCount(), 0);
    EXPECT_LT(partial.recordCount(), 3000);
    partial.close();

    // A workbook that is no exchange sheet is refused and the window closes.
    sheet::Workbook other;
    // loadWorkbook upper-cases the title but does not trim it, so the trailing blank is enough to
    // have it refused.
    other.setText(1, 2, 1, QStringLiteral("ARTICLES "));
    const QString otherPath = m_folders.data() + QStringLiteral("Autre.xlsx");
    ASSERT_EQ(other.write(otherPath, sheet::FileType::ExcelWorkbook), sheet::SheetError::None);
    // Earlier messages are dropped, because the whole list is compared below.
    m_prompts.clear();
    m_prompts.queueFile(otherPath);
    window.button(5).click();
    EXPECT_EQ(m_prompts.messageTexts(), QStringList{msg(2936)});

    // One program per user: a second start finds the lock taken.
    InstanceLock running(kMaintenanceLockName);
    ASSERT_TRUE(running.acquire());
    InstanceLock second(kMaintenanceLockName);
    EXPECT_FALSE(second.acquire());

    // The file converter opens, and its quit button closes it.
    m_prompts.clear();
    bool converterShown = false;
    whenModal(QStringLiteral("GetDataF"), [&converterShown](QWidget &converter) {
        converterShown = true;
        converter.findChild<QPushButton *>(QStringLiteral("Button_5"))->click();
    });
    window.button(6).click();
    EXPECT_TRUE(converterShown);
    EXPECT_EQ(window.converterWindow(), nullptr);
    // Opening the converter and quitting it untouched must ask and report nothing.
    EXPECT_TRUE(m_prompts.messageTexts().isEmpty());
}

} // namespace
} // namespace kz::maint
