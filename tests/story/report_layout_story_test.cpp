// In the report of "Dupont.DVZ" the contractor edits the first page: he
// types the title "DEVIS N° 2024-017" in row 7 in 14 points, bold, centred
// across the bill's columns, adds a report column at column 10 which he
// calls "Observations", hides column 4 and leaves the page: the report is
// built again with the new layout, column 4 hidden and the new column
// there. Typing into the fixed rows is refused. He looks at the spreadsheet
// edition, opens its workbook designer, keeps the first level, refreshes,
// and goes back to the bill. Closed and started again from the estimate,
// the report has the same layout, which "Generic.PFL" keeps, and printed to
// a PDF file it reads the title on page 1.
// He also puts his firm's logo on the first page: a file that is no picture
// is refused, the PNG is placed on the cell he chose and dragged one column
// to the right; the report shows it, a restart keeps it and the PDF holds it.

#include "story.h"

#include "common/folders.h"
#include "common/message_table.h"
#include "estimating/estimatewindow/companion_wait.h"
#include "platform/sheet/cell_address.h"
#include "platform/sheet/picture_objects.h"
#include "platform/sheet/workbook.h"
#include "platform/sheetview/sheet_geometry.h"
#include "platform/sheetview/sheet_view.h"
#include "platform/sheetview/workbook_designer.h"
#include "reports/engine/running_marker.h"
#include "reports/window/report_gen.h"

#include <QClipboard>
#include <QComboBox>
#include <QFileInfo>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QLineEdit>
#include <QPointer>
#include <QProcess>
#include <QTest>

namespace kz {
namespace {

const QString kTitle = QString::fromUtf8("DEVIS N° 2024-017");

class ReportLayoutStory : public Story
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
        // "Générateur d'états": the hand-off written; the report window is
        // then started here on it, as its program starts it.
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

    static QString pdfText(const QString &path)
    {
        QProcess text;
        text.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")});
        text.waitForFinished(30000);
        return QString::fromUtf8(text.readAllStandardOutput());
    }

    // A click on the heading of a column of a grid.
    static void clickColumnHeading(sheet::SheetView &grid, int column, Qt::KeyboardModifiers keys = {})
    {
        const sheet::RangeRect cell = grid.rangeToTwips({1, column, 1, column});
        const QPoint at((cell.left + cell.width / 2) / sheet::kTwipsPerPixel, cell.top / sheet::kTwipsPerPixel - 4);
        QTest::mouseClick(grid.viewport(), Qt::LeftButton, keys, at);
    }

    // A click on the heading of a row of a grid.
    static void clickRowHeading(sheet::SheetView &grid, int row)
    {
        const sheet::RangeRect cell = grid.rangeToTwips({row, 1, row, 1});
        const QPoint at(cell.left / sheet::kTwipsPerPixel - 8, (cell.top + cell.height / 2) / sheet::kTwipsPerPixel);
        QTest::mouseClick(grid.viewport(), Qt::LeftButton, Qt::NoModifier, at);
    }

    // A text typed into a combo of the window's bar, then Enter.
    static void typeInCombo(QWidget &window, const char *id, const QString &text)
    {
        auto *combo = window.findChild<QComboBox *>(QString::fromUtf8(id));
        ASSERT_NE(combo, nullptr) << id;
        combo->lineEdit()->selectAll();
        QTest::keyClicks(combo->lineEdit(), text);
        QTest::keyClick(combo->lineEdit(), Qt::Key_Return);
    }

    // A click on a cell of a grid, a drag from a point of it.
    static QPoint pointOf(sheet::SheetView &grid, int row, int column, QPoint inside = {6, 4})
    {
        const sheet::RangeRect cell = grid.rangeToTwips({row, column, row, column});
        return QPoint(cell.left / sheet::kTwipsPerPixel, cell.top / sheet::kTwipsPerPixel) + inside;
    }
    static void clickGridCell(sheet::SheetView &grid, int row, int column)
    {
        QTest::mouseClick(grid.viewport(), Qt::LeftButton, Qt::NoModifier, pointOf(grid, row, column));
    }
    static void drag(sheet::SheetView &grid, QPoint from, QPoint by)
    {
        QTest::mousePress(grid.viewport(), Qt::LeftButton, Qt::NoModifier, from);
        QMouseEvent move(QEvent::MouseMove, QPointF(from + by), grid.viewport()->mapToGlobal(QPointF(from + by)),
                         Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(grid.viewport(), &move);
        QTest::mouseRelease(grid.viewport(), Qt::LeftButton, Qt::NoModifier, from + by);
    }

    static QStringList pdfImages(const QString &path)
    {
        QProcess list;
        list.start(QStringLiteral("pdfimages"), {QStringLiteral("-list"), path});
        list.waitForFinished(30000);
        // Two heading lines, then one line an image.
        return QString::fromUtf8(list.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts).mid(2);
    }

    static std::vector<sheet::DrawnObject> picturesOf(const sheet::Workbook &book)
    {
        std::vector<sheet::DrawnObject> pictures;
        for (const sheet::DrawnObject &object : book.objects(1))
            if (sheet::isPicture(object))
                pictures.push_back(object);
        return pictures;
    }

    // The row of sheet 1 of a workbook whose column 1 shows `text`; 0 when none.
    static int rowShowing(const sheet::Workbook &book, const QString &text)
    {
        for (int row = 1; row <= book.lastRow(1); ++row)
            if (book.text(1, row, 1) == text)
                return row;
        return 0;
    }
};

TEST_F(ReportLayoutStory, TheFirstPageEditedIsTheReportsLayoutAfterLeavingAndAfterARestart)
{
    ASSERT_NO_FATAL_FAILURE(openDupontAndHandOver());
    QPointer<report::ReportGen> report = startReport();
    ASSERT_TRUE(waitUntil([&] { return settled(report); })) << m_prompts->messageTexts().join('|').toStdString();
    const int builds = report->buildsEnded();

    // "Première page": the layout shown in place of the report.
    clickBandTool(*report, "ID_FirstPage");
    sheet::SheetView &layout = report->layoutView();
    ASSERT_TRUE(waitUntil([&] { return layout.isVisible() && !report->sheetView().isVisible(); }));
    EXPECT_TRUE(report->commandBar().tool(QStringLiteral("ID_AddColumn"))->isEnabled());
    EXPECT_FALSE(report->commandBar().tool(QStringLiteral("ID_Imprimer"))->isEnabled());

    // The fixed rows refuse typing; the title goes in row 7.
    const int told = int(m_prompts->messageTexts().size());
    typeAt(layout, 2, 3, QStringLiteral("x"));
    ASSERT_GT(int(m_prompts->messageTexts().size()), told);
    EXPECT_EQ(m_prompts->messageTexts().at(told), msg(3296));
    QTest::keyClick(&layout, Qt::Key_Escape);
    // A row of its own for the title, above the column headings.
    const int rowsBefore = report->Book(2).maxRow(1);
    clickRowHeading(layout, 7);
    ASSERT_EQ(layout.selection(), (sheet::Area{7, 1, 7, sheet::kMaxColumns}));
    clickBandTool(*report, "ID_MoreLines");
    EXPECT_EQ(report->Book(2).maxRow(1), rowsBefore + 1);
    typeAt(layout, 7, 1, kTitle);
    EXPECT_EQ(report->Book(2).text(1, 7, 1), kTitle);

    // Row 7 across the bill's columns: 14 points, bold, centred across.
    layout.setActiveCell(7, 1);
    for (int step = 0; step < 5; ++step)
        QTest::keyClick(&layout, Qt::Key_Right, Qt::ShiftModifier);
    ASSERT_EQ(layout.selection(), (sheet::Area{7, 1, 7, 9}));
    typeInCombo(*report, "ID_Font", QStringLiteral("Arial"));
    typeInCombo(*report, "ID_Size", QStringLiteral("14"));
    clickBandTool(*report, "ID_Bold");
    clickBandTool(*report, "ID_Fusionneretcentrer");
    const sheet::CellFormat title = report->Book(2).format(1, 7, 1);
    EXPECT_EQ(title.fontName, QStringLiteral("Arial"));
    EXPECT_EQ(title.fontSize, 280);
    EXPECT_TRUE(title.bold);
    EXPECT_EQ(title.horizontal, sheet::HorizontalAlignment::CenterAcrossSelection);
    EXPECT_TRUE(report->commandBar().tool(QStringLiteral("ID_Fusionneretcentrer"))->isChecked());
    EXPECT_FALSE(report->commandBar().tool(QStringLiteral("ID_Center"))->isChecked());

    // Every column shown, a report column added at column 10,
    // "Observations"; column 4 hidden with the three the bill hides.
    clickBandTool(*report, "ID_SeeAllCols");
    clickColumnHeading(layout, 10);
    ASSERT_EQ(layout.selection(), (sheet::Area{1, 10, sheet::kMaxRows, 10}));
    clickBandTool(*report, "ID_AddColumn");
    EXPECT_EQ(report->Book(2).text(1, 2, 10), msg(4463));
    // Its content: an empty text on every row, typed as a formula, which
    // the layout keeps as text.
    typeAt(layout, 3, 10, QStringLiteral("=\"\""));
    EXPECT_EQ(report->Book(2).text(1, 2, 10), msg(2944)) << "a formula column";
    EXPECT_EQ(report->Book(2).text(1, 3, 10), QStringLiteral(" =\"\""));
    EXPECT_FALSE(report->Book(2).hasFormula(1, 3, 10));
    typeAt(layout, 9, 10, QStringLiteral("Observations"));
    clickColumnHeading(layout, 4);
    clickColumnHeading(layout, 7, Qt::ShiftModifier);
    ASSERT_EQ(layout.selection(), (sheet::Area{1, 4, sheet::kMaxRows, 7}));
    clickBandTool(*report, "ID_DisplayColumn");
    for (int column = 4; column <= 7; ++column)
        EXPECT_TRUE(report->Book(2).isColumnHidden(1, column)) << column;
    snapshotOf(*report, "report-layout-first-page");

    // Leaving the page builds the report again with the new layout.
    clickBandTool(*report, "ID_FirstPage");
    ASSERT_TRUE(waitUntil([&] { return report->buildsEnded() > builds && settled(report); }))
        << m_prompts->messageTexts().join('|').toStdString();
    EXPECT_FALSE(layout.isVisible());
    EXPECT_TRUE(report->sheetView().isVisible());
    const sheet::Workbook &shown = report->Book(1);
    EXPECT_TRUE(shown.isColumnHidden(1, 4));
    EXPECT_FALSE(shown.isColumnHidden(1, 10));
    EXPECT_GE(shown.maxColumn(1), 10) << "the new column is part of the report";
    for (int row = 1; row <= shown.lastRow(1); ++row)
        if (shown.text(1, row, 10) != QStringLiteral("Observations")) {
            EXPECT_EQ(shown.text(1, row, 10), QString()) << "the new column is empty, row " << row;
        }
    EXPECT_EQ(report->profileBlockSizes().titleRows, report->Book(2).maxRow(1) - 6);
    // The report begins with the first page as edited.
    EXPECT_EQ(shown.text(1, 1, 1), kTitle);
    EXPECT_EQ(shown.format(1, 1, 1).fontSize, 280);
    snapshotOf(*report, "report-layout-rebuilt");

    // The spreadsheet edition: the quotation as a workbook under the title,
    // cut to the first level, refreshed; then the bill again.
    const auto chooseInList = [&](const char *id, int entry) {
        auto *list = report->findChild<QComboBox *>(QString::fromUtf8(id));
        ASSERT_NE(list, nullptr) << id;
        list->setCurrentIndex(entry);
        emit list->activated(entry);
    };
    chooseInList("ID_Type", 8);
    ASSERT_TRUE(waitUntil([&] { return settled(report) && report->reportType().ShowSpreadSheetEdition; }))
        << m_prompts->messageTexts().join('|').toStdString();
    const report::SpreadsheetEdition &edition = report->spreadsheetEdition();
    EXPECT_EQ(report->Book(1).text(1, 1, 1), kTitle);
    EXPECT_GE(report->Book(1).sheetCount(), 9);
    EXPECT_GT(edition.DataEnd, edition.HeaderRows + 3);
    EXPECT_TRUE(report->commandBar().tool(QStringLiteral("ID_Level"))->isVisible());
    snapshotOf(*report, "report-layout-spreadsheet-edition");
    // The workbook designer: a sheet of the edition deleted there comes back.
    inNextModalWindow(
        [](QWidget &window) {
            auto &designer = dynamic_cast<sheet::WorkbookDesigner &>(window);
            designer.deleteSheet(3);
            designer.accept();
        },
        "kz::sheet::WorkbookDesigner");
    const int toldBefore = int(m_prompts->messageTexts().size());
    clickBandTool(*report, "ID_CalcEditor");
    ASSERT_TRUE(waitUntil([&] { return report->sheetView().isVisible() && report->Book(1).sheetCount() >= 9; }));
    ASSERT_GT(int(m_prompts->messageTexts().size()), toldBefore);
    EXPECT_EQ(m_prompts->messageTexts().at(toldBefore), msg(3189));
    chooseInList("ID_Level", 0);
    ASSERT_TRUE(waitUntil([&] { return edition.DataEnd == edition.HeaderRows + 1; }));
    clickBandTool(*report, "ID_Refresh");
    EXPECT_EQ(edition.DataEnd, edition.HeaderRows + 1) << "the level kept by the refresh";
    snapshotOf(*report, "report-layout-first-level");
    chooseInList("ID_Type", 1);
    ASSERT_TRUE(waitUntil([&] { return settled(report) && !report->reportType().spreadsheetType(); }));
    EXPECT_EQ(report->Book(1).text(1, 1, 1), kTitle);

    // Closed and started again: the layout as he left it.
    clickBandTool(*report, "ID_Fermer");
    ASSERT_TRUE(waitUntil([&] { return report.isNull(); }));
    sheet::Workbook kept;
    ASSERT_EQ(kept.read(DataPath + QStringLiteral("Generic.PFL")), sheet::SheetError::None);
    EXPECT_EQ(kept.text(1, 7, 1), kTitle);
    EXPECT_TRUE(kept.format(1, 7, 1).bold);
    EXPECT_TRUE(kept.isColumnHidden(1, 4));
    // From the estimate, "Générateur d'états" again.
    m_prompts->queueAnswer(MessageAnswer::Yes);
    click("ID_Generateuretats");
    ASSERT_TRUE(waitUntil([&] { return !CompanionWait::of(window()).waiting(); }, 30000));
    report = startReport();
    ASSERT_TRUE(waitUntil([&] { return settled(report); })) << m_prompts->messageTexts().join('|').toStdString();
    EXPECT_EQ(report->Book(2).text(1, 7, 1), kTitle);
    EXPECT_EQ(report->Book(2).format(1, 7, 1).fontSize, 280);
    EXPECT_TRUE(report->Book(1).isColumnHidden(1, 4));
    EXPECT_FALSE(report->Book(1).isColumnHidden(1, 10));
    clickBandTool(*report, "ID_FirstPage");
    ASSERT_TRUE(waitUntil([&] { return report->layoutView().isVisible(); }));
    EXPECT_EQ(report->Book(2).text(1, 3, 10), QStringLiteral(" =\"\""));
    snapshotOf(*report, "report-layout-after-restart");
    clickBandTool(*report, "ID_FirstPage");
    ASSERT_TRUE(waitUntil([&] { return settled(report) && report->sheetView().isVisible(); }));

    // Printed to a PDF file: the title heads page 1.
    const QString pdf = dataFile(QStringLiteral("Dupont.pdf"));
    // The print panel: all the pages, to the printer.
    inNextModalWindow([](QWidget &panel) { clickButton(panel, "Command11"); }, "kz::report::PrintPanel");
    inNextModalWindow(
        [pdf](QWidget &dialog) {
            auto *printers = dialog.findChild<QComboBox *>(QStringLiteral("printers"));
            ASSERT_NE(printers, nullptr);
            printers->setCurrentIndex(printers->count() - 1);
            dialog.findChild<QLineEdit *>(QStringLiteral("filename"))->setText(pdf);
            QTest::keyClick(&dialog, Qt::Key_Return);
        },
        "QPrintDialog");
    clickBandTool(*report, "ID_Imprimer");
    ASSERT_TRUE(waitUntil([&] { return QFileInfo(pdf).size() > 0; }));
    const QStringList pages = pdfText(pdf).split(QLatin1Char('\f'), Qt::SkipEmptyParts);
    ASSERT_FALSE(pages.isEmpty());
    EXPECT_TRUE(pages.first().contains(kTitle)) << pages.first().toStdString();
    EXPECT_TRUE(pages.first().contains(QStringLiteral("Observations"))) << pages.first().toStdString();
    clickBandTool(*report, "ID_Fermer");
    ASSERT_TRUE(waitUntil([&] { return report.isNull(); }));
}

TEST_F(ReportLayoutStory, APictureInsertedOnTheFirstPageIsInTheReportAfterARestartAndInItsPdf)
{
    ASSERT_NO_FATAL_FAILURE(openDupontAndHandOver());
    QApplication::clipboard()->clear();
    // His logo, and a picture saved in a format the report does not take.
    const QString logoPath = dataFile(QStringLiteral("Logo Dupont.png"));
    QImage logo(240, 80, QImage::Format_RGB32);
    logo.fill(Qt::white);
    {
        QPainter painter(&logo);
        painter.fillRect(QRect(0, 0, 120, 80), QColor(190, 30, 30));
        painter.fillRect(QRect(120, 20, 120, 40), QColor(30, 60, 160));
    }
    ASSERT_TRUE(logo.save(logoPath, "PNG"));
    const QString gifPath = dataFile(QStringLiteral("Logo.gif"));
    {
        QFile gif(gifPath);
        ASSERT_TRUE(gif.open(QIODevice::WriteOnly));
        gif.write(QByteArray::fromHex("47494638396101000100800000ffffff0000002c00000000010001000002024401003b"));
    }

    QPointer<report::ReportGen> report = startReport();
    ASSERT_TRUE(waitUntil([&] { return settled(report); })) << m_prompts->messageTexts().join('|').toStdString();
    const int builds = report->buildsEnded();
    clickBandTool(*report, "ID_FirstPage");
    sheet::SheetView &layout = report->layoutView();
    ASSERT_TRUE(waitUntil([&] { return layout.isVisible(); }));

    // Not over the fixed rows.
    clickGridCell(layout, 3, 2);
    int told = int(m_prompts->messageTexts().size());
    clickBandTool(*report, "ID_Importergraphique");
    ASSERT_EQ(int(m_prompts->messageTexts().size()), told + 1);
    EXPECT_EQ(m_prompts->messageTexts().at(told), msg(3299));
    EXPECT_TRUE(picturesOf(report->Book(2)).empty());

    // A GIF is refused with the formats taken; the hint comes first, once.
    clickGridCell(layout, 8, 2);
    told = int(m_prompts->messageTexts().size());
    m_prompts->queueFile(gifPath);
    clickBandTool(*report, "ID_Importergraphique");
    ASSERT_EQ(int(m_prompts->messageTexts().size()), told + 2) << m_prompts->messageTexts().join('|').toStdString();
    EXPECT_EQ(m_prompts->messageTexts().at(told), msg(2695));
    EXPECT_TRUE(m_prompts->messageTexts().at(told + 1).startsWith(msg(5601)));
    EXPECT_TRUE(m_prompts->messageTexts().at(told + 1).contains(msg(5382)));
    EXPECT_TRUE(picturesOf(report->Book(2)).empty());

    // The PNG: placed on B8 at its size.
    told = int(m_prompts->messageTexts().size());
    m_prompts->queueFile(logoPath);
    clickBandTool(*report, "ID_Importergraphique");
    EXPECT_EQ(int(m_prompts->messageTexts().size()), told) << m_prompts->messageTexts().join('|').toStdString();
    ASSERT_EQ(picturesOf(report->Book(2)).size(), 1u);
    sheet::DrawnObject placed = picturesOf(report->Book(2)).front();
    EXPECT_DOUBLE_EQ(placed.column1, 2);
    EXPECT_DOUBLE_EQ(placed.row1, 8);
    EXPECT_EQ(QImage::fromData(sheet::pictureImage(placed), "PNG").size(), QSize(240, 80));
    EXPECT_EQ(layout.selectedObject(), placed.id);

    // Dragged by its middle one column to the right, from B to C.
    const sheet::RangeRect columnB = layout.rangeToTwips({8, 2, 8, 2});
    drag(layout, pointOf(layout, 8, 2, {20, 10}), QPoint(columnB.width / sheet::kTwipsPerPixel, 0));
    placed = picturesOf(report->Book(2)).front();
    EXPECT_NEAR(placed.column1, 3, 0.05);
    EXPECT_NEAR(placed.row1, 8, 0.05);
    snapshotOf(*report, "report-layout-picture");

    // Leaving the page: the report shows it over its first page.
    clickBandTool(*report, "ID_FirstPage");
    ASSERT_TRUE(waitUntil([&] { return report->buildsEnded() > builds && settled(report); }))
        << m_prompts->messageTexts().join('|').toStdString();
    ASSERT_EQ(picturesOf(report->Book(1)).size(), 1u);
    EXPECT_EQ(sheet::pictureImage(picturesOf(report->Book(1)).front()), sheet::pictureImage(placed));
    EXPECT_NEAR(picturesOf(report->Book(1)).front().column1, 3, 0.05);
    snapshotOf(*report, "report-picture-shown");

    // Closed and started again from the estimate: still there.
    clickBandTool(*report, "ID_Fermer");
    ASSERT_TRUE(waitUntil([&] { return report.isNull(); }));
    sheet::Workbook kept;
    ASSERT_EQ(kept.read(DataPath + QStringLiteral("Generic.PFL")), sheet::SheetError::None);
    ASSERT_EQ(picturesOf(kept).size(), 1u);
    EXPECT_EQ(sheet::pictureImage(picturesOf(kept).front()), sheet::pictureImage(placed));
    m_prompts->queueAnswer(MessageAnswer::Yes);
    click("ID_Generateuretats");
    ASSERT_TRUE(waitUntil([&] { return !CompanionWait::of(window()).waiting(); }, 30000));
    report = startReport();
    ASSERT_TRUE(waitUntil([&] { return settled(report); })) << m_prompts->messageTexts().join('|').toStdString();
    ASSERT_EQ(picturesOf(report->Book(1)).size(), 1u);
    EXPECT_EQ(sheet::pictureImage(picturesOf(report->Book(1)).front()), sheet::pictureImage(placed));

    // Printed to a PDF file: the logo is an image of its first page.
    const QString pdf = dataFile(QStringLiteral("Dupont logo.pdf"));
    // The print panel: all the pages, to the printer.
    inNextModalWindow([](QWidget &panel) { clickButton(panel, "Command11"); }, "kz::report::PrintPanel");
    inNextModalWindow(
        [pdf](QWidget &dialog) {
            auto *printers = dialog.findChild<QComboBox *>(QStringLiteral("printers"));
            ASSERT_NE(printers, nullptr);
            printers->setCurrentIndex(printers->count() - 1);
            dialog.findChild<QLineEdit *>(QStringLiteral("filename"))->setText(pdf);
            QTest::keyClick(&dialog, Qt::Key_Return);
        },
        "QPrintDialog");
    clickBandTool(*report, "ID_Imprimer");
    ASSERT_TRUE(waitUntil([&] { return QFileInfo(pdf).size() > 0; }));
    const QStringList images = pdfImages(pdf);
    ASSERT_FALSE(images.isEmpty()) << "no image in the PDF";
    EXPECT_TRUE(images.first().simplified().startsWith(QStringLiteral("1 "))) << images.first().toStdString();
    clickBandTool(*report, "ID_Fermer");
    ASSERT_TRUE(waitUntil([&] { return report.isNull(); }));
}

} // namespace
} // namespace kz
