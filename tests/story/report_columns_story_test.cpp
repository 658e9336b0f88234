// In the report of "Dupont.DVZ" the contractor lists the detail lines only
// and sets their columns up: he adds the first free numeric column, calls it
// "Pose chantier", gives it 30 mm and, in the formula editor, ten times the
// quantity, and confirms; the report is laid out again with
// the new column. Cancelling the dialog changes nothing. Closed and started
// again from the estimate, the report has the column, which the profile
// keeps.

#include "story.h"

#include "common/estimatefile/column_layout_file.h"
#include "common/field_catalogue.h"
#include "common/folders.h"
#include "common/message_table.h"
#include "estimating/estimatewindow/companion_wait.h"
#include "platform/sheet/cell_address.h"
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
#include <QRadioButton>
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

    // "Minutes seules" in the report type, the bill's layout given up.
    void chooseMinutesOnly(report::ReportGen &report)
    {
        m_prompts->queueAnswer(MessageAnswer::Yes);
        auto *types = report.findChild<QComboBox *>(QStringLiteral("ID_Type"));
        ASSERT_NE(types, nullptr);
        types->setCurrentIndex(kMinutesOnlyEntry);
        emit types->activated(kMinutesOnlyEntry);
        ASSERT_TRUE(waitUntil([&] { return settled(&report) && report.reportType().ShowOnlyTheMinutes; }))
            << m_prompts->messageTexts().join('|').toStdString();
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

    // The letters of the shown column whose text starts with `text`.
    static QString lettersOf(const QListWidget &shown, const QString &text)
    {
        for (int row = 0; row < shown.count(); ++row) {
            const QString item = shown.item(row)->text();
            if (item.startsWith(text + QStringLiteral("   (")))
                return item.section(QStringLiteral("   ("), 1).chopped(1);
        }
        return {};
    }

    // A click on a cell, on the heading of a column, on the heading of a row.
    static void clickCell(sheet::SheetView &grid, int row, int column)
    {
        const sheet::RangeRect cell = grid.rangeToTwips({row, column, row, column});
        const QPoint at((cell.left + cell.width / 2) / sheet::kTwipsPerPixel,
                        (cell.top + cell.height / 2) / sheet::kTwipsPerPixel);
        QTest::mouseClick(grid.viewport(), Qt::LeftButton, Qt::NoModifier, at);
    }
    static void clickColumnHeading(sheet::SheetView &grid, int column)
    {
        const sheet::RangeRect cell = grid.rangeToTwips({1, column, 1, column});
        const QPoint at((cell.left + cell.width / 2) / sheet::kTwipsPerPixel, cell.top / sheet::kTwipsPerPixel - 4);
        QTest::mouseClick(grid.viewport(), Qt::LeftButton, Qt::NoModifier, at);
    }
    static void clickRowHeading(sheet::SheetView &grid, int row)
    {
        const sheet::RangeRect cell = grid.rangeToTwips({row, 1, row, 1});
        const QPoint at(cell.left / sheet::kTwipsPerPixel - 8, (cell.top + cell.height / 2) / sheet::kTwipsPerPixel);
        QTest::mouseClick(grid.viewport(), Qt::LeftButton, Qt::NoModifier, at);
    }

    // The row of the report's sheet showing `text` in some cell; 0 when none.
    static int rowShowing(const sheet::Workbook &book, const QString &text)
    {
        for (int row = 1; row <= book.lastRow(1); ++row)
            for (int column = 1; column <= 9; ++column)
                if (book.text(1, row, column) == text)
                    return row;
        return 0;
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
    ASSERT_NO_FATAL_FAILURE(chooseMinutesOnly(*report));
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

    // The first free numeric column added, "Pose chantier", 30 mm.
    QString formula;
    int quantityColumn = 0;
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
        // Its formula: ten times the quantity, typed under the report's
        // column letters, its values summed on the total rows.
        const QString quantity = lettersOf(*shown, msg(5546));
        ASSERT_FALSE(quantity.isEmpty());
        inNextModalWindow(
            [&](QWidget &editor) {
                auto *grid = editor.findChild<sheet::SheetView *>(QStringLiteral("formulaGrid"));
                ASSERT_TRUE(grid);
                ASSERT_TRUE(waitUntil([grid] { return grid->workbook()->text(1, 1, 1) == QStringLiteral("A"); }));
                EXPECT_EQ(sheet::columnName(grid->activeColumn()), lettersOf(*shown, kColumnTitle))
                    << "the edit cell is the column's own";
                EXPECT_EQ(grid->workbook()->nameCount(), 99) << "the environment's values are named";
                ASSERT_TRUE(grid->isEditing());
                QTest::keyClicks(grid, quantity + QStringLiteral("2*10"));
                QTest::keyClick(grid, Qt::Key_Return);
                QTest::mouseClick(editor.findChild<QRadioButton *>(QStringLiteral("sumMarker")), Qt::LeftButton);
                snapshotOf(editor, "report-columns-formula");
                clickButton(editor, "ok");
            },
            "QDialog");
        clickButton(dialog, "editFormula");
        formula = QStringLiteral("@") + quantity + QStringLiteral("2*10");
        EXPECT_EQ(dialog.findChild<QLineEdit *>(QStringLiteral("formula"))->text(), formula);
        for (int c = 1; c <= 255 && quantityColumn == 0; ++c)
            if (sheet::columnName(c) == quantity)
                quantityColumn = c;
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
    EXPECT_EQ(report->columnDefinitions().columns[kFirstFreeNumberField].ColumnFormula, formula);
    // Computed on the lines: ten times their quantity.
    const auto computed = [&](const sheet::Workbook &book, int at) {
        int lines = 0;
        for (int row = 1; row <= book.lastRow(1); ++row)
            if (book.text(1, row, 5) == QStringLiteral("Ouvrage")) {
                ++lines;
                EXPECT_GT(book.number(1, row, quantityColumn), 0) << row;
                EXPECT_DOUBLE_EQ(book.number(1, row, at), book.number(1, row, quantityColumn) * 10) << row;
            }
        return lines;
    };
    EXPECT_EQ(computed(report->Book(1), column), 3);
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
    EXPECT_EQ(computed(report->Book(1), kept), 3) << "the formula kept";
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

// He keeps his detail-line columns in a layout file: in the column set-up
// he adds "Pose chantier", previews the layout and saves it as
// "Dupont.PFM". Later he removes the column, previews again, opens
// "Dupont.PFM" there and applies it: the column is back in the set-up and,
// once confirmed, in the report, and still there after a restart.
TEST_F(ReportColumnsStory, TheColumnsSavedToALayoutFileFromThePreviewComeBackFromIt)
{
    ASSERT_NO_FATAL_FAILURE(openDupontAndHandOver());
    QPointer<report::ReportGen> report = startReport();
    ASSERT_TRUE(waitUntil([&] { return settled(report); })) << m_prompts->messageTexts().join('|').toStdString();
    ASSERT_NO_FATAL_FAILURE(chooseMinutesOnly(*report));

    const QString layoutFile = dataFile(QStringLiteral("Dupont.PFM"));
    const auto headings = [](QWidget &preview) {
        QStringList texts;
        auto *grid = preview.findChild<sheet::SheetView *>(QStringLiteral("previewGrid"));
        for (int column = 4; grid && column <= 60; ++column)
            texts << grid->workbook()->columnHeading(1, column).trimmed();
        return texts;
    };
    // Added, previewed, saved to "Dupont.PFM" (the ending added), confirmed.
    int builds = report->buildsEnded();
    QStringList previewed;
    inColumnSetUp(*report, [&](QDialog &dialog) {
        auto *available = dialog.findChild<QListWidget *>(QStringLiteral("available"));
        selectField(*available, kFirstFreeNumberField);
        clickButton(dialog, "add");
        auto *title = dialog.findChild<QLineEdit *>(QStringLiteral("title"));
        title->setFocus();
        title->selectAll();
        QTest::keyClicks(title, kColumnTitle);
        Q_EMIT title->editingFinished();
        inNextModalWindow(
            [&](QWidget &preview) {
                previewed = headings(preview);
                m_prompts->queueFile(dataFile(QStringLiteral("Dupont")));
                clickButton(preview, "Command6");
                snapshotOf(preview, "report-columns-preview");
                clickButton(preview, "cancel");
            },
            "kz::report::ColumnPreview");
        clickButton(dialog, "preview");
        clickButton(dialog, "ok");
    });
    EXPECT_TRUE(previewed.contains(kColumnTitle)) << previewed.join('|').toStdString();
    ASSERT_TRUE(waitUntil([&] { return report->buildsEnded() > builds && settled(report); }));
    ASSERT_GT(columnHeaded(report->Book(2), kColumnTitle), 0);
    {
        ColumnLayoutFile saved;
        ASSERT_TRUE(ReadColumnLayoutFile(layoutFile, saved)) << m_prompts->messageTexts().join('|').toStdString();
        EXPECT_EQ(saved.columns[kFirstFreeNumberField].ShownFieldName, kColumnTitle);
        EXPECT_GT(saved.columns[kFirstFreeNumberField].PositionOfField, 0);
        EXPECT_EQ(saved.fontName, report->columnDefinitions().MinuteFontNameWork);
    }

    // Removed; the preview opens "Dupont.PFM" and applies it: the set-up
    // lists the column again, and the report shows it once confirmed.
    builds = report->buildsEnded();
    inColumnSetUp(*report, [&](QDialog &dialog) {
        auto *shown = dialog.findChild<QListWidget *>(QStringLiteral("shown"));
        selectField(*shown, kFirstFreeNumberField);
        clickButton(dialog, "remove");
        inNextModalWindow(
            [&](QWidget &preview) {
                EXPECT_FALSE(headings(preview).contains(kColumnTitle));
                m_prompts->queueFile(layoutFile);
                clickButton(preview, "Command5");
                previewed = headings(preview);
                clickButton(preview, "ok");
            },
            "kz::report::ColumnPreview");
        clickButton(dialog, "preview");
        bool listed = false;
        for (int row = 0; row < shown->count(); ++row)
            listed = listed || shown->item(row)->text().startsWith(kColumnTitle);
        EXPECT_TRUE(listed);
        clickButton(dialog, "ok");
    });
    EXPECT_TRUE(previewed.contains(kColumnTitle)) << previewed.join('|').toStdString();
    ASSERT_TRUE(waitUntil([&] { return report->buildsEnded() > builds && settled(report); }));
    EXPECT_GT(columnHeaded(report->Book(2), kColumnTitle), 0);

    // Closed and started again: the profile keeps it.
    clickBandTool(*report, "ID_Fermer");
    ASSERT_TRUE(waitUntil([&] { return report.isNull(); }));
    ASSERT_NO_FATAL_FAILURE(handOver());
    report = startReport();
    ASSERT_TRUE(waitUntil([&] { return settled(report); })) << m_prompts->messageTexts().join('|').toStdString();
    EXPECT_GT(columnHeaded(report->Book(2), kColumnTitle), 0);
    clickBandTool(*report, "ID_Fermer");
    ASSERT_TRUE(waitUntil([&] { return report.isNull(); }));
}

// In the same report he edits the first page: a report column at column 10
// takes the total cost of each task's lines through the field list, and a
// title row takes the estimate's file name through the list of names. Left,
// the report shows both; closed and started again, they are still there.
TEST_F(ReportColumnsStory, AFieldAndANameInsertedInTheLayoutAreInTheReportAndStayThereAfterARestart)
{
    ASSERT_NO_FATAL_FAILURE(openDupontAndHandOver());
    QPointer<report::ReportGen> report = startReport();
    ASSERT_TRUE(waitUntil([&] { return settled(report); })) << m_prompts->messageTexts().join('|').toStdString();
    const int builds = report->buildsEnded();
    clickBandTool(*report, "ID_FirstPage");
    sheet::SheetView &layout = report->layoutView();
    ASSERT_TRUE(waitUntil([&] { return layout.isVisible(); }));
    sheet::Workbook &profile = report->Book(2);

    // Column 10: a report column, its code cell, the field list.
    clickBandTool(*report, "ID_SeeAllCols");
    clickColumnHeading(layout, 10);
    clickBandTool(*report, "ID_AddColumn");
    ASSERT_EQ(profile.text(1, 2, 10), msg(4463));
    EXPECT_FALSE(report->commandBar().tool(QStringLiteral("ID_SpecialField"))->isEnabled());
    clickCell(layout, 3, 10);
    ASSERT_TRUE(report->commandBar().tool(QStringLiteral("ID_SpecialField"))->isEnabled());
    constexpr int kTotalCost = 17;
    const QString costName = report->columnDefinitions().columns[kTotalCost].ShownFieldName.trimmed().isEmpty()
                                 ? MinuteFieldCatalogue[kTotalCost].Caption
                                 : report->columnDefinitions().columns[kTotalCost].ShownFieldName;
    ASSERT_FALSE(costName.trimmed().isEmpty());
    bool seen = false;
    inNextModalWindow(
        [&](QWidget &dialog) {
            seen = true;
            ASSERT_EQ(dialog.objectName(), QStringLiteral("InsertField"));
            auto *list = dialog.findChild<QListWidget *>(QStringLiteral("List1"));
            ASSERT_TRUE(waitUntil([list] { return list->count() == 82; }));
            EXPECT_EQ(list->currentRow(), 0) << "a free column names no field";
            for (int row = 0; row < list->count(); ++row)
                if (list->item(row)->text().startsWith(QStringLiteral("[17]")))
                    list->setCurrentRow(row);
            snapshotOf(dialog, "report-field-list");
            clickButton(dialog, "Command1");
        },
        "QDialog");
    clickBandTool(*report, "ID_SpecialField");
    ASSERT_TRUE(seen);
    EXPECT_EQ(profile.text(1, 2, 10), QStringLiteral("FIELD:17"));
    EXPECT_EQ(profile.text(1, 3, 10), costName.trimmed());
    typeAt(layout, 9, 10, QStringLiteral("Coût"));

    // A title row above the headings: the estimate's file name by its name.
    clickRowHeading(layout, 7);
    clickBandTool(*report, "ID_MoreLines");
    clickCell(layout, 7, 1);
    const QString fileNameName = msg(2427);
    seen = false;
    inNextModalWindow(
        [&](QWidget &dialog) {
            seen = true;
            ASSERT_EQ(dialog.objectName(), QStringLiteral("PasteNameGen"));
            auto *list = dialog.findChild<QListWidget *>(QStringLiteral("List1"));
            QStringList names;
            for (int row = 0; row < list->count(); ++row)
                names << list->item(row)->text();
            EXPECT_TRUE(names.contains(fileNameName)) << names.join('|').toStdString();
            QStringList sorted = names;
            sorted.sort(Qt::CaseInsensitive);
            EXPECT_EQ(names, sorted) << "the names sorted";
            list->setCurrentRow(int(names.indexOf(fileNameName)));
            snapshotOf(dialog, "report-paste-name");
            clickButton(dialog, "Command1");
        },
        "QDialog");
    clickBandTool(*report, "ID_Collerunnom");
    ASSERT_TRUE(seen);
    EXPECT_TRUE(profile.hasFormula(1, 7, 1));
    EXPECT_EQ(profile.formula(1, 7, 1), fileNameName);
    const QString fileName = profile.text(1, 7, 1);
    EXPECT_TRUE(fileName.startsWith(QStringLiteral("Dupont"))) << fileName.toStdString();
    snapshotOf(*report, "report-field-and-name-layout");

    // Left: the report built again shows both.
    clickBandTool(*report, "ID_FirstPage");
    ASSERT_TRUE(waitUntil([&] { return report->buildsEnded() > builds && settled(report); }))
        << m_prompts->messageTexts().join('|').toStdString();
    const auto expectBoth = [&](const sheet::Workbook &shown) {
        EXPECT_EQ(shown.text(1, 1, 1), fileName) << "the title row heads the report";
        for (const char *task : {"Terrassement", "Maçonnerie", "Charpente"}) {
            const int row = rowShowing(shown, QString::fromUtf8(task));
            ASSERT_GT(row, 0) << task;
            EXPECT_DOUBLE_EQ(shown.number(1, row, 10), 4160) << task << ": the total cost of its lines";
        }
    };
    expectBoth(report->Book(1));
    snapshotOf(*report, "report-field-and-name-rebuilt");

    // Closed and started again from the estimate.
    clickBandTool(*report, "ID_Fermer");
    ASSERT_TRUE(waitUntil([&] { return report.isNull(); }));
    ASSERT_NO_FATAL_FAILURE(handOver());
    report = startReport();
    ASSERT_TRUE(waitUntil([&] { return settled(report); })) << m_prompts->messageTexts().join('|').toStdString();
    EXPECT_EQ(report->Book(2).text(1, 2, 10), QStringLiteral("FIELD:17"));
    expectBoth(report->Book(1));
    clickBandTool(*report, "ID_Fermer");
    ASSERT_TRUE(waitUntil([&] { return report.isNull(); }));
}

// The rows of the bill closer together: "no blank row" chosen in the
// spacing dialog takes the blank rows between the tasks away at once and in
// the report built again; closed and started again, the dialog shows the
// spacing kept.
TEST_F(ReportColumnsStory, TheSpacingOfTheBillsRowsIsAppliedAndKeptAfterARestart)
{
    ASSERT_NO_FATAL_FAILURE(openDupontAndHandOver());
    QPointer<report::ReportGen> report = startReport();
    ASSERT_TRUE(waitUntil([&] { return settled(report); })) << m_prompts->messageTexts().join('|').toStdString();
    const auto blankRowHeight = [](const sheet::Workbook &shown) {
        const int row = rowShowing(shown, QStringLiteral("Terrassement"));
        EXPECT_GT(row, 0);
        EXPECT_TRUE(shown.text(1, row + 1, 1).isEmpty());
        return shown.isRowHidden(1, row + 1) ? 0 : sheet::rowHeightTwips(shown, 1, row + 1);
    };
    ASSERT_GT(blankRowHeight(report->Book(1)), 0);
    const int builds = report->buildsEnded();
    const auto inSpacing = [&](const std::function<void(QDialog &)> &act) {
        bool seen = false;
        inNextModalWindow(
            [&](QWidget &window) {
                seen = true;
                ASSERT_EQ(window.objectName(), QStringLiteral("Interligne"));
                act(dynamic_cast<QDialog &>(window));
            },
            "QDialog");
        clickBandTool(*report, "ID_Interligne");
        EXPECT_TRUE(seen);
    };
    inSpacing([&](QDialog &dialog) {
        EXPECT_TRUE(dialog.findChild<QRadioButton *>(QStringLiteral("Option0"))->isChecked());
        dialog.findChild<QRadioButton *>(QStringLiteral("Option4"))->click();
        EXPECT_TRUE(dialog.findChild<QRadioButton *>(QStringLiteral("Option4"))->isChecked());
        snapshotOf(dialog, "report-spacing");
        dialog.accept();
    });
    ASSERT_TRUE(waitUntil([&] { return report->buildsEnded() > builds && settled(report); }))
        << m_prompts->messageTexts().join('|').toStdString();
    EXPECT_EQ(blankRowHeight(report->Book(1)), 0) << "the blank row between the tasks taken away";
    EXPECT_EQ(report->Book(2).number(2, report::settingsRow::kInterligne, 1), 4);

    clickBandTool(*report, "ID_Fermer");
    ASSERT_TRUE(waitUntil([&] { return report.isNull(); }));
    ASSERT_NO_FATAL_FAILURE(handOver());
    report = startReport();
    ASSERT_TRUE(waitUntil([&] { return settled(report); })) << m_prompts->messageTexts().join('|').toStdString();
    EXPECT_EQ(blankRowHeight(report->Book(1)), 0);
    inSpacing([&](QDialog &dialog) {
        EXPECT_TRUE(dialog.findChild<QRadioButton *>(QStringLiteral("Option4"))->isChecked());
        dialog.reject();
    });
    clickBandTool(*report, "ID_Fermer");
    ASSERT_TRUE(waitUntil([&] { return report.isNull(); }));
}

} // namespace
} // namespace kz
