// In the report of "Dupont.DVZ" the contractor lists the detail lines only
// and sets their columns up: he adds the first free numeric column, calls it
// "Pose chantier", gives it 30 mm and confirms; the report is laid out again with
// the new column. Cancelling the dialog changes nothing. Closed and started
// again from the estimate, the report has the column, which the profile
// keeps.

#include "story.h"

#include "common/folders.h"
#include "common/message_table.h"
#include "estimating/estimatewindow/companion_wait.h"
#include "platform/sheet/workbook.h"
#include "platform/sheetview/sheet_geometry.h"
#include "platform/sheetview/sheet_view.h"
#include "reports/engine/running_marker.h"
#include "reports/window/report_gen.h"

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include <cmath>

namespace kz {
namespace {

const QString kColumnTitle = QStringLiteral("Pose chantier");
constexpr int kMinutesOnlyEntry = 7;
constexpr int kFirstFreeNumberField = 36;

class ReportColumnsStory : public Story
{
protected:
    void openDupontAndHandOver()
    {
        startProgram();
        const QString path = estimateFile(QStringLiteral("Dupont.DEV"), {{"0100000000000000", 0, "Dupont"},
                                                                         {"0101000000000000", 1, "Terrassement"},
                                                                         {"0102000000000000", 2, "Maçonnerie"},
                                                                         {"0103000000000000", 3, "Charpente"}});
        m_prompts->queueFile(path);
        click("ID_Open...");
        ASSERT_EQ(openWindows(), 1) << m_prompts->messageTexts().join('|').toStdString();
        for (const char *task : {"Terrassement", "Maçonnerie", "Charpente"})
            priceByMinute(QString::fromUtf8(task), "Ouvrage", "2", "2080");
        click("ID_SommePV");
        ASSERT_TRUE(waitForWindow());
        handOver();
    }

    // "Générateur d'états": the hand-off written; the report window is then
    // started here on it, as its program starts it.
    void handOver()
    {
        m_prompts->queueAnswer(MessageAnswer::Yes);
        click("ID_Generateuretats");
        ASSERT_TRUE(waitUntil([&] { return !CompanionWait::of(window()).waiting(); }, 30000));
    }

    report::ReportGen *startReport()
    {
        QString failure;
        EXPECT_TRUE(report::runningMarker().take(failure)) << failure.toStdString();
        auto *report = new report::ReportGen;
        report->setAttribute(Qt::WA_DeleteOnClose);
        report->showMaximized();
        return report;
    }

    static bool settled(report::ReportGen *report) { return report && report->isBuilt() && report->Timer4IsOver; }

    // The report column whose heading (in the layout shown above the
    // detail lines) reads `text`; 0 when none.
    static int columnHeaded(const sheet::Workbook &book, const QString &text)
    {
        for (int row = 1; row <= std::min(20, book.lastRow(1)); ++row)
            for (int column = 1; column <= book.lastColumn(1); ++column)
                if (book.text(1, row, column).trimmed() == text)
                    return column;
        return 0;
    }

    // The column set-up of the detail lines, driven by `act` once shown.
    void inColumnSetUp(report::ReportGen &report, const std::function<void(QDialog &)> &act)
    {
        bool seen = false;
        inNextModalWindow(
            [&](QWidget &window) {
                seen = true;
                ASSERT_EQ(window.objectName(), QStringLiteral("MinutesAttrib"));
                act(dynamic_cast<QDialog &>(window));
            },
            "QDialog");
        clickBandTool(report, "ID_FormatMinutes");
        EXPECT_TRUE(seen) << "the column set-up did not open";
    }

    static void selectField(QListWidget &list, int field)
    {
        for (int row = 0; row < list.count(); ++row)
            if (list.item(row)->data(Qt::UserRole).toInt() == field) {
                list.setCurrentRow(row);
                return;
            }
        ADD_FAILURE() << "field " << field << " not listed";
    }
};

TEST_F(ReportColumnsStory, ADetailColumnAddedInTheColumnSetUpIsInTheReportAndStaysThereAfterARestart)
{
    ASSERT_NO_FATAL_FAILURE(openDupontAndHandOver());
    QPointer<report::ReportGen> report = startReport();
    ASSERT_TRUE(waitUntil([&] { return settled(report); })) << m_prompts->messageTexts().join('|').toStdString();
    EXPECT_FALSE(report->commandBar().tool(QStringLiteral("ID_FormatMinutes"))->isVisible());

    // The detail lines only: the layout of the bill given up.
    m_prompts->queueAnswer(MessageAnswer::Yes);
    auto *types = report->findChild<QComboBox *>(QStringLiteral("ID_Type"));
    ASSERT_NE(types, nullptr);
    types->setCurrentIndex(kMinutesOnlyEntry);
    emit types->activated(kMinutesOnlyEntry);
    ASSERT_TRUE(waitUntil([&] { return settled(report) && report->reportType().ShowOnlyTheMinutes; }))
        << m_prompts->messageTexts().join('|').toStdString();
    ASSERT_TRUE(report->commandBar().tool(QStringLiteral("ID_FormatMinutes"))->isVisible());
    EXPECT_EQ(columnHeaded(report->Book(2), kColumnTitle), 0);

    // Cancelled: nothing changes, nothing is built again.
    int builds = report->buildsEnded();
    inColumnSetUp(*report, [&](QDialog &dialog) {
        auto *available = dialog.findChild<QListWidget *>(QStringLiteral("available"));
        selectField(*available, kFirstFreeNumberField);
        clickButton(dialog, "add");
        clickButton(dialog, "cancel");
    });
    EXPECT_EQ(report->columnDefinitions().columns[kFirstFreeNumberField].PositionOfField, 0);
    QTest::qWait(300);
    EXPECT_EQ(report->buildsEnded(), builds);

    // The first free numeric column added, "Remise", 30 mm.
    inColumnSetUp(*report, [&](QDialog &dialog) {
        auto *available = dialog.findChild<QListWidget *>(QStringLiteral("available"));
        auto *shown = dialog.findChild<QListWidget *>(QStringLiteral("shown"));
        selectField(*available, kFirstFreeNumberField);
        clickButton(dialog, "add");
        ASSERT_EQ(shown->currentItem()->data(Qt::UserRole).toInt(), kFirstFreeNumberField);
        auto *title = dialog.findChild<QLineEdit *>(QStringLiteral("title"));
        title->setFocus();
        title->selectAll();
        QTest::keyClicks(title, kColumnTitle);
        // The user leaves the box (the offscreen window gets no focus change).
        Q_EMIT title->editingFinished();
        EXPECT_TRUE(shown->currentItem()->text().startsWith(kColumnTitle)) << shown->currentItem()->text().toStdString();
        auto *width = dialog.findChild<QLineEdit *>(QStringLiteral("width"));
        width->selectAll();
        QTest::keyClicks(width, QStringLiteral("30"));
        snapshotOf(dialog, "report-columns-set-up");
        clickButton(dialog, "ok");
    });
    ASSERT_TRUE(waitUntil([&] { return report->buildsEnded() > builds && settled(report); }))
        << m_prompts->messageTexts().join('|').toStdString();
    const int column = columnHeaded(report->Book(2), kColumnTitle);
    ASSERT_GT(column, 0) << "the new column is in the report";
    EXPECT_NEAR(sheet::columnWidthTwips(report->Book(1), 1, column), std::lround(30 * 1440 / 25.4), 60);
    EXPECT_FALSE(report->Book(1).isColumnHidden(1, column));
    EXPECT_EQ(report->columnDefinitions().MinuteFontNameWork, report->handOff().MinuteFontName)
        << "the lines' font as it was";
    snapshotOf(*report, "report-columns-rebuilt");

    // Closed, and started again from the estimate: the column is there.
    clickBandTool(*report, "ID_Fermer");
    ASSERT_TRUE(waitUntil([&] { return report.isNull(); }));
    ASSERT_NO_FATAL_FAILURE(handOver());
    report = startReport();
    ASSERT_TRUE(waitUntil([&] { return settled(report); })) << m_prompts->messageTexts().join('|').toStdString();
    EXPECT_TRUE(report->reportType().ShowOnlyTheMinutes);
    const int kept = columnHeaded(report->Book(2), kColumnTitle);
    ASSERT_GT(kept, 0) << "the profile keeps the column";
    EXPECT_NEAR(sheet::columnWidthTwips(report->Book(1), 1, kept), std::lround(30 * 1440 / 25.4), 60);
    inColumnSetUp(*report, [&](QDialog &dialog) {
        auto *shown = dialog.findChild<QListWidget *>(QStringLiteral("shown"));
        bool listed = false;
        for (int row = 0; row < shown->count(); ++row)
            listed = listed || shown->item(row)->text().startsWith(kColumnTitle);
        EXPECT_TRUE(listed);
        EXPECT_FALSE(dialog.findChild<QWidget *>(QStringLiteral("LockCol"))->isVisible());
        clickButton(dialog, "cancel");
    });
    clickBandTool(*report, "ID_Fermer");
    ASSERT_TRUE(waitUntil([&] { return report.isNull(); }));
}

} // namespace
} // namespace kz
