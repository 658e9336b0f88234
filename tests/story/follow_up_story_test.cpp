// A contractor follows the work on site of his estimate "Ecole": from the
// estimate window "Exports de suivi" hands the estimate to the follow-up
// program, whose window shows the bill with costs, margins and selling
// prices worked out by the workbook; he applies a selling coefficient, zooms
// and exports the workbook to his spreadsheet program. The estimate is
// never written by the follow-up.

#include "story.h"

#include "common/folders.h"
#include "common/follow_up_hand_off.h"
#include "common/message_table.h"
#include "estimating/estimatewindow/companion_wait.h"
#include "estimating/estimatewindow/poste.h"
#include "followup/window/follow_work.h"
#include "platform/sheetview/sheet_view.h"
#include "tests/support/test_folders.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QCheckBox>
#include <QLineEdit>
#include <QSignalSpy>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTabBar>
#include <QUrl>
#include <QTest>

#include <cmath>

namespace kz {
namespace {

QByteArray digestOf(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
}

int rowOf(const sheet::Workbook &book, const QString &label)
{
    for (int row = 3; row <= book.lastRow(1); ++row)
        if (book.text(1, row, 1).trimmed() == label)
            return row;
    return 0;
}

// The row of the estimate's total: the last row whose selling total is its
// own sum of the first-level tasks.
int totalRowOf(const sheet::Workbook &book)
{
    for (int row = 3; row <= book.lastRow(1); ++row)
        if (book.text(1, row, 2).startsWith(msg(4796)) || book.text(1, row, 2).startsWith(msg(4800)))
            return row;
    return 0;
}

class FollowUpStory : public Story
{
protected:
    void handOverEcole()
    {
        startProgram();
        const QString path = estimateFile(QStringLiteral("Ecole.DEV"), {{"0100000000000000", 0, "Ecole"},
                                                                        {"0101000000000000", 1, "Charpente"},
                                                                        {"0102000000000000", 2, "Couverture"}});
        m_prompts->queueFile(path);
        click("ID_Open...");
        ASSERT_EQ(openWindows(), 1) << m_prompts->messageTexts().join('|').toStdString();
        priceByMinute(QStringLiteral("Charpente"), "Poutre", "2", "50");
        priceByMinute(QStringLiteral("Couverture"), "Tuiles", "40", "12,5");
        click("ID_SommePV");
        ASSERT_TRUE(waitForWindow());
        // The follow-up program, as the main program starts it (a stand-in
        // that ends at once: its window is shown below on the files left).
        const QString program = ProgramPath + QStringLiteral("KZXport");
        QFile::remove(program);
        ASSERT_TRUE(QFile::copy(QStringLiteral(KZ_COMPANION_STUB), program));
        QFile::setPermissions(program, QFile::permissions(program) | QFileDevice::ExeOwner);
        click("ID_ExportsSuivi");
        ASSERT_TRUE(waitUntil([&] { return !CompanionWait::of(window()).waiting(); }, 30000));
        ASSERT_TRUE(QFileInfo::exists(followUpHandOffPath()));
        ASSERT_TRUE(QFileInfo::exists(followUpWorkbookPath()));
    }
};

TEST_F(FollowUpStory, TheBillIsFollowedWithItsMarginsACoefficientAndAnExport)
{
    handOverEcole();
    const QString workingCopy = EstimateWindows[window().QuotationID()].WindowFilePath;
    const QByteArray before = digestOf(workingCopy);

    followup::FollowWork follow;
    follow.resize(1280, 720);
    follow.show();
    follow.start();
    ASSERT_TRUE(follow.isReady());
    EXPECT_EQ(follow.windowTitle(), msg(2633));
    snapshotOf(follow, "follow-up-1-bill");
    const sheet::Workbook &book = follow.shownBook();
    const int charpente = rowOf(book, QStringLiteral("Charpente"));
    const int couverture = rowOf(book, QStringLiteral("Couverture"));
    const int total = totalRowOf(book);
    ASSERT_GT(charpente, 0);
    ASSERT_GT(couverture, charpente);
    ASSERT_GT(total, couverture);
    // Costs from the minutes; margins on the selling prices.
    EXPECT_DOUBLE_EQ(book.number(1, charpente, 5), 100);
    EXPECT_DOUBLE_EQ(book.number(1, couverture, 6), 500);
    for (int row : {charpente, couverture}) {
        const double cost = book.number(1, row, 6), selling = book.number(1, row, 9);
        ASSERT_GT(selling, 0);
        EXPECT_NEAR(book.number(1, row, 7), std::round((selling - cost) / selling * 10000) / 100, 1e-9);
    }
    EXPECT_DOUBLE_EQ(book.number(1, total, 6), 600);
    const double sellingTotal = book.number(1, total, 9);
    EXPECT_NEAR(sellingTotal, book.number(1, charpente, 9) + book.number(1, couverture, 9), 1e-6);
    // What he sees: the bill's columns, the roll-up out of sight.
    EXPECT_FALSE(book.isColumnHidden(1, 9));
    EXPECT_TRUE(book.isColumnHidden(1, 10));
    EXPECT_FALSE(follow.commandBar().tool(QStringLiteral("ID_Bordereau"))->isEnabled());

    // A selling coefficient of 1,1 over every price.
    QSignalSpy shown(&follow, &followup::FollowWork::viewShown);
    clickBandTool(follow, "ID_PVCoeff");
    ASSERT_TRUE(waitUntil([&] { return shown.count() == 1; }));
    EXPECT_TRUE(follow.commandBar().tool(QStringLiteral("ID_PVCoeff"))->isChecked());
    EXPECT_DOUBLE_EQ(book.number(1, 2, followup::BillViewColumn::Coefficient), 1);
    typeAt(follow.view(), 2, followup::BillViewColumn::Coefficient, QStringLiteral("1,1"));
    EXPECT_DOUBLE_EQ(book.number(1, 2, followup::BillViewColumn::Coefficient), 1.1);
    EXPECT_NEAR(book.number(1, total, 9), sellingTotal * 1.1, 0.02);
    // A price of the bill itself cannot be typed over.
    const double price = book.number(1, charpente, 8);
    typeAt(follow.view(), charpente, 8, QStringLiteral("1"));
    EXPECT_DOUBLE_EQ(book.number(1, charpente, 8), price);
    snapshotOf(follow, "follow-up-2-coefficient");

    // The minutes under the bill: asked first about the rounded prices.
    m_prompts->queueAnswer(MessageAnswer::Yes);
    clickBandTool(follow, "ID_Minutes");
    ASSERT_TRUE(waitUntil([&] { return shown.count() == 2; }));
    EXPECT_TRUE(follow.minutesShown());
    EXPECT_TRUE(follow.commandBar().tool(QStringLiteral("ID_Minutes"))->isChecked());
    EXPECT_TRUE(follow.commandBar().tool(QStringLiteral("ID_Bordereau"))->isEnabled());
    snapshotOf(follow, "follow-up-3-minutes");
    {
        int line = 0, taskTotal = 0;
        for (int row = 3; row <= book.lastRow(1); ++row) {
            if (book.text(1, row, 2) == QStringLiteral("Poutre"))
                line = row;
            if (book.text(1, row, 2) == msg(6130) + QStringLiteral(" Charpente"))
                taskTotal = row;
        }
        ASSERT_GT(line, 0);
        ASSERT_GT(taskTotal, line);
        EXPECT_DOUBLE_EQ(book.number(1, line, 4), 2);
        EXPECT_DOUBLE_EQ(book.number(1, line, 5), 50);
        EXPECT_DOUBLE_EQ(book.number(1, taskTotal, 6), 100);
        // The coefficient still drives the lines' selling prices.
        EXPECT_NEAR(book.number(1, taskTotal, 9), book.number(1, line, 9), 1e-9);
    }
    // Back to the bill, built again from the estimate: the coefficient
    // starts at 1 again and he types it once more.
    clickBandTool(follow, "ID_Bordereau");
    ASSERT_TRUE(waitUntil([&] { return shown.count() == 3; }));
    EXPECT_FALSE(follow.minutesShown());
    EXPECT_DOUBLE_EQ(book.number(1, total, 9), sellingTotal);
    typeAt(follow.view(), 2, followup::BillViewColumn::Coefficient, QStringLiteral("1,1"));

    // A tool whose part of the suite is not there yet says so.
    const int messages = int(m_prompts->messageTexts().size());
    clickBandTool(follow, "ID_Help");
    ASSERT_EQ(int(m_prompts->messageTexts().size()), messages + 1);

    clickBandTool(follow, "ID_ZoomAvant");
    EXPECT_EQ(follow.view().viewScale(), 110);
    clickBandTool(follow, "ID_ZoomArrière");
    EXPECT_EQ(follow.view().viewScale(), 100);

    // Exported: the spreadsheet program he named once receives the workbook.
    const QString called = recordingSpreadsheetProgram();
    clickBandTool(follow, "ID_Export");
    ASSERT_TRUE(waitUntil([&] { return QFileInfo::exists(called); }, 30000))
        << m_prompts->messageTexts().join('|').toStdString();
    EXPECT_EQ(TestFolders::readLines(called), QStringList{followup::followUpExportPath()});
    sheet::Workbook exported;
    ASSERT_EQ(exported.read(followup::followUpExportPath()), sheet::SheetError::None);
    EXPECT_EQ(exported.text(1, charpente, 1).trimmed(), QStringLiteral("Charpente"));
    EXPECT_NEAR(exported.number(1, total, 9), sellingTotal * 1.1, 0.02);
    // The spreadsheet program of the desktop reads the same cells.
    if (!QStandardPaths::findExecutable(QStringLiteral("soffice")).isEmpty()) {
        const QString profile = QUrl::fromLocalFile(dataFile(QStringLiteral("office-profile"))).toString();
        const QString xlsx = dataFile(QStringLiteral("Suivi.xlsx"));
        QFile::copy(followup::followUpExportPath(), xlsx);
        QProcess office;
        office.start(QStringLiteral("soffice"), {QStringLiteral("-env:UserInstallation=") + profile,
                                                  QStringLiteral("--headless"), QStringLiteral("--convert-to"),
                                                  QStringLiteral("csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,true"),
                                                  QStringLiteral("--outdir"), dataFile(QStringLiteral("csv")), xlsx});
        ASSERT_TRUE(office.waitForFinished(120000));
        const QStringList lines = TestFolders::readLines(dataFile(QStringLiteral("csv/Suivi.csv")));
        ASSERT_GT(lines.size(), total - 1);
        EXPECT_TRUE(lines.at(charpente - 1).startsWith(QStringLiteral("Charpente"))) << lines.at(charpente - 1).toStdString();
        QString shownTotal = lines.at(total - 1).section(u',', 8, 8);
        shownTotal.remove(QRegularExpression(QStringLiteral("[^0-9]")));
        EXPECT_EQ(shownTotal.toLongLong(), qRound64(book.number(1, total, 9) * 100)) << lines.at(total - 1).toStdString();
    }

    // The follow-up in two weeks; 300 periods are refused first.
    inNextModalWindow(
        [&](QWidget &dialog) {
            auto *count = dialog.findChild<QLineEdit *>(QStringLiteral("Text1"));
            ASSERT_NE(count, nullptr);
            count->selectAll();
            QTest::keyClicks(count, QStringLiteral("300"));
            clickButton(dialog, "Command1");
            EXPECT_TRUE(dialog.isVisible());
            EXPECT_EQ(m_prompts->messageTexts().last(), msg(9991));
            count->selectAll();
            QTest::keyClicks(count, QStringLiteral("2"));
            snapshotOf(dialog, "follow-up-4-periods");
            clickButton(dialog, "Command1");
        },
        "kz::followup::PeriodDialog");
    clickBandTool(follow, "ID_Suivi");
    ASSERT_TRUE(waitUntil([&] { return follow.followUpShown(); }));
    ASSERT_EQ(book.sheetCount(), 3);
    EXPECT_FALSE(follow.commandBar().tool(QStringLiteral("ID_PVCoeff"))->isEnabled());
    auto *tabs = follow.view().findChild<QTabBar *>();
    ASSERT_NE(tabs, nullptr);
    ASSERT_TRUE(tabs->isVisible());
    const QString first = msg(5947) + QStringLiteral(" 1"), second = msg(5947) + QStringLiteral(" 2");
    EXPECT_EQ(follow.view().sheet(), 2);
    const auto clickTab = [&](const QString &name) {
        for (int index = 0; index < tabs->count(); ++index)
            if (tabs->tabText(index) == name) {
                QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(index).center());
                QCoreApplication::processEvents();
                return;
            }
        ADD_FAILURE() << "no tab " << name.toStdString();
    };
    int period = 0;
    for (int row = 4; row <= book.lastRow(2); ++row)
        if (book.text(2, row, 1).trimmed() == QStringLiteral("Charpente"))
            period = row;
    ASSERT_GT(period, 0);
    typeAt(follow.view(), period, 7, QStringLiteral("40"));
    snapshotOf(follow, "follow-up-5-first-period");
    clickTab(second);
    ASSERT_EQ(follow.view().sheet(), 3);
    typeAt(follow.view(), period, 7, QStringLiteral("30"));
    EXPECT_DOUBLE_EQ(book.number(3, period, 8), 70);
    EXPECT_NEAR(book.number(3, period, 12), book.number(3, period, 6) * 0.7, 0.01);
    clickTab(msg(7349));
    snapshotOf(follow, "follow-up-6-summary");
    EXPECT_NEAR(book.number(1, 6, 3), book.number(3, period, 12), 0.01);
    Q_UNUSED(first);
    // Off again: the bill.
    clickBandTool(follow, "ID_Suivi");
    ASSERT_TRUE(waitUntil([&] { return !follow.followUpShown(); }));
    EXPECT_EQ(book.sheetCount(), 1);

    // Closed: the estimate is as the main program left it.
    clickBandTool(follow, "ID_Fermer");
    ASSERT_TRUE(waitUntil([&] { return !follow.isVisible(); }));
    EXPECT_EQ(digestOf(workingCopy), before);

    // Started again on the same files, it shows the bill as first built.
    followup::FollowWork again;
    again.show();
    again.start();
    EXPECT_DOUBLE_EQ(again.shownBook().number(1, total, 9), sellingTotal);
    EXPECT_FALSE(again.commandBar().tool(QStringLiteral("ID_PVCoeff"))->isChecked());
    again.close();
    click("ID_Save");
}

// He records a macro on the minutes view: kept in the data folder with the
// view, shown on the bar, it saves the minutes as a workbook and opens the
// copy of his macro workbook in the spreadsheet program.
TEST_F(FollowUpStory, AMacroRecordedOnTheMinutesSavesThemAndOpensTheCopyOfItsWorkbook)
{
    handOverEcole();
    followup::FollowWork follow;
    follow.resize(1280, 720);
    follow.show();
    follow.start();
    m_prompts->queueAnswer(MessageAnswer::Yes);
    clickBandTool(follow, "ID_Minutes");
    ASSERT_TRUE(waitUntil([&] { return follow.minutesShown(); }));

    const QString macroBook = dataFile(QStringLiteral("Avancement.xlsx"));
    {
        sheet::Workbook book;
        book.setText(1, 1, 1, QStringLiteral("Avancement"));
        ASSERT_EQ(book.write(macroBook, sheet::FileType::ExcelWorkbook), sheet::SheetError::None);
    }
    const QString called = recordingSpreadsheetProgram();
    const QString saved = dataFile(QStringLiteral("Minutes Ecole.xlsx"));
    const QString copy = dataFile(QStringLiteral("Avancement copie.xlsx"));
    const QString title = QStringLiteral("Minutes du chantier");
    inNextModalWindow(
        [&](QWidget &macros) {
            inNextModalWindow(
                [&](QWidget &parms) {
                    auto *text = parms.findChild<QLineEdit *>(QStringLiteral("Text1"));
                    ASSERT_NE(text, nullptr);
                    text->setFocus();
                    text->selectAll();
                    QTest::keyClicks(text, title);
                    for (const auto &[button, file] : {std::pair{"Command1", saved}, std::pair{"Command2", macroBook},
                                                       std::pair{"Command3", copy}}) {
                        m_prompts->queueFile(file);
                        clickButton(parms, button);
                    }
                    m_prompts->queueAnswer(MessageAnswer::Yes);
                    clickButton(parms, "Command4");
                },
                "kz::MacroParms");
            clickButton(macros, "Command2_0");
            auto *onBar = macros.findChild<QCheckBox *>(QStringLiteral("Check1_0"));
            ASSERT_NE(onBar, nullptr);
            onBar->click();
            clickButton(macros, "Command3");
        },
        "kz::MacroDialog");
    clickBandTool(follow, "ID_Macro");
    // The macro's list holds the view it records.
    const QStringList entry = TestFolders::readLines(DataPath + QStringLiteral("KZXLMacrTrack.INI")).mid(0, 9);
    EXPECT_EQ(entry.mid(0, 6), (QStringList{QStringLiteral("0"), title, saved, macroBook, copy, QStringLiteral("-1")}));
    ASSERT_TRUE(follow.commandBar().tool(QStringLiteral("ID_Macro1"))->isVisible());
    EXPECT_EQ(follow.commandBar().tool(QStringLiteral("ID_Macro1"))->toolTip(), title);

    // Back on the bill, he runs it from the bar: the minutes are built again and saved.
    clickBandTool(follow, "ID_Bordereau");
    ASSERT_TRUE(waitUntil([&] { return !follow.minutesShown(); }));
    clickBandTool(follow, "ID_Macro1");
    ASSERT_TRUE(waitUntil([&] { return QFileInfo::exists(called); }, 30000))
        << m_prompts->messageTexts().join('|').toStdString();
    EXPECT_TRUE(follow.minutesShown());
    EXPECT_EQ(TestFolders::readLines(called), QStringList{copy});
    EXPECT_TRUE(QFileInfo::exists(copy));
    sheet::Workbook written;
    ASSERT_EQ(written.read(saved), sheet::SheetError::None);
    bool hasLine = false;
    for (int row = 1; row <= written.lastRow(1); ++row)
        hasLine = hasLine || written.text(1, row, 2) == QStringLiteral("Poutre");
    EXPECT_TRUE(hasLine);
    follow.close();
    click("ID_Save");
}

} // namespace
} // namespace kz
