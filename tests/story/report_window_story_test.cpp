// A contractor's report of "Dupont.DVZ" (three tasks, 12 480,00 in all). From
// the estimate window "Générateur d'états" starts the report program, which
// shows the bill and, asked to close, keeps its layout for the next start.
// In its window he picks the detailed report, masks the zeros, zooms in
// twice and closes; at the next start all of it is there again. Back in the
// estimate he changes a price: the report asks for a recalculation, he
// answers Yes and the program hands back with the recalculation request
// alone. He prints the report to a PDF file, which holds the three tasks and
// the total.

#include "story.h"

#include "common/folders.h"
#include "common/message_table.h"
#include "common/report_hand_off_format.h"
#include "estimating/estimate/estimate_context.h"
#include "estimating/estimatewindow/companion_wait.h"
#include "estimating/estimatewindow/poste.h"
#include "platform/office/word_package.h"
#include "platform/sheet/workbook.h"
#include "platform/sheetview/print_preview.h"
#include "platform/sheetview/sheet_geometry.h"
#include "platform/sheetview/sheet_view.h"
#include "platform/sys/processes.h"
#include "reports/engine/running_marker.h"
#include "reports/window/report_gen.h"
#include "reports/window/select_tree.h"

#include <QCheckBox>
#include <QComboBox>
#include <QRadioButton>
#include <QSpinBox>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QTreeWidget>
#include <QDir>
#include <QPointer>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QUrl>
#include <QTest>

namespace kz {
namespace {

class ReportWindowStory : public Story
{
protected:
    void openDupont()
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
        // The selling prices calculated.
        click("ID_SommePV");
        ASSERT_TRUE(waitForWindow());
    }

    // "Générateur d'états": a total sold at its cost (within 1 %) is asked
    // about first; he answers Yes.
    void clickReportTool()
    {
        const sheet::Workbook &book = estimate().quotation();
        const double cost = book.number(1, 3, 6), selling = book.number(1, 3, 9);
        if (selling != 0 && cost > selling * 0.99 && cost < selling * 1.01)
            m_prompts->queueAnswer(MessageAnswer::Yes);
        click("ID_Generateuretats");
    }

    // The real report program in the program folder, where the main program
    // looks for it.
    static void installReportProgram()
    {
        const QString target = ProgramPath + QStringLiteral("KZ6RGN");
        QFile::remove(target);
        ASSERT_TRUE(QFile::copy(QCoreApplication::applicationDirPath() + QStringLiteral("/../bin/KZ6RGN"), target));
        QFile::setPermissions(target, QFile::permissions(target) | QFileDevice::ExeOwner);
    }

    // The report window started as its program starts it.
    report::ReportGen *startReport()
    {
        QString failure;
        EXPECT_TRUE(report::runningMarker().take(failure)) << failure.toStdString();
        auto *report = new report::ReportGen;
        report->setAttribute(Qt::WA_DeleteOnClose);
        report->showMaximized();
        return report;
    }

    // "Générateur d'états" without the report program installed leaves the
    // hand-off; the report window is then started on it, as its program does.
    report::ReportGen *reportOnTheHandOff()
    {
        QFile::remove(ProgramPath + QStringLiteral("KZ6RGN"));
        clickReportTool();
        EXPECT_TRUE(waitUntil([&] { return !CompanionWait::of(window()).waiting(); }, 30000));
        return startReport();
    }

    static bool settled(report::ReportGen *report) { return report && report->isBuilt() && report->Timer4IsOver; }

    static QString pdfText(const QString &path)
    {
        QProcess text;
        text.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")});
        text.waitForFinished(30000);
        return QString::fromUtf8(text.readAllStandardOutput());
    }

    // A cell of the settings sheet of the layout kept as "Generic.PFL".
    static double keptSetting(int row, int column)
    {
        sheet::Workbook profile;
        EXPECT_EQ(profile.read(DataPath + QStringLiteral("Generic.PFL")), sheet::SheetError::None);
        return profile.number(2, row, column);
    }
};

TEST_F(ReportWindowStory, TheReportKeepsItsLayoutHandsBackForThePricesAndPrints)
{
    ASSERT_NO_FATAL_FAILURE(openDupont());
    ASSERT_NO_FATAL_FAILURE(installReportProgram());

    // "Générateur d'états": the main program hands the estimate over and
    // starts the report program, which shows the bill; asked to close, it
    // keeps the bill's layout and frees the marker.
    clickReportTool();
    ASSERT_TRUE(waitUntil([] { return reportGeneratorIsRunning(); }, 60000))
        << m_prompts->messageTexts().join('|').toStdString();
    const qint64 started = CompanionWait::of(window()).CompanionProcessId;
    ASSERT_GT(started, 0);
    ASSERT_TRUE(sys::askProcessToClose(started));
    ASSERT_TRUE(waitUntil([] { return !reportGeneratorIsRunning(); }, 60000));
    ASSERT_TRUE(waitUntil([&] { return !CompanionWait::of(window()).waiting(); }, 30000));
    ASSERT_TRUE(QFileInfo::exists(DataPath + QStringLiteral("Generic.PFL")));
    EXPECT_EQ(keptSetting(1, 1), 0); // the bill, not the detail
    EXPECT_FALSE(QFileInfo::exists(requestRecalcPath()));

    // The same report window on the hand-off left: the bill with its total.
    QPointer<report::ReportGen> report = startReport();
    ASSERT_TRUE(waitUntil([&] { return settled(report); })) << m_prompts->messageTexts().join('|').toStdString();
    snapshotOf(*report, "report-window-bill");
    const sheet::Workbook &shown = *report->sheetView().workbook();
    const QString total = QString::fromUtf8("12 480,00");
    bool totalShown = false;
    for (int row = 1; row <= shown.lastRow(1); ++row)
        totalShown = totalShown || shown.text(1, row, 9).replace(QChar(0xA0), QLatin1Char(' ')) == total;
    EXPECT_TRUE(totalShown);

    // The detailed report, zeros masked, zoomed in twice.
    report->commandBar().notifyComboChange(QStringLiteral("ID_Type"), 0);
    ASSERT_TRUE(waitUntil([&] { return settled(report) && report->reportType().entry() == 0; }));
    clickBandTool(*report, "ID_NSZero");
    ASSERT_TRUE(waitUntil([&] { return settled(report) && report->commandBar().tool("ID_NSZero")->isChecked(); }));
    clickBandTool(*report, "ID_ZoomAvant");
    clickBandTool(*report, "ID_ZoomAvant");
    EXPECT_EQ(report->zoom(), 121);
    snapshotOf(*report, "report-window-detailed");
    clickBandTool(*report, "ID_Fermer");
    ASSERT_TRUE(waitUntil([&] { return report.isNull(); }));
    EXPECT_FALSE(reportGeneratorIsRunning());
    EXPECT_EQ(keptSetting(1, 1), -1);

    // Back in the estimate he changes a price; the report tool hands the
    // estimate over with its selling prices out of date.
    QFile::remove(ProgramPath + QStringLiteral("KZ6RGN"));
    priceByMinute(QStringLiteral("Charpente"), "Ouvrage", "2", "2100");
    clickReportTool();
    ASSERT_TRUE(waitUntil([&] { return !CompanionWait::of(window()).waiting(); }, 30000));

    // The report comes back detailed and zoomed; asked to have the prices
    // recalculated, he answers Yes: the recalculation request alone, the
    // layout kept, the marker freed.
    const int asked = int(m_prompts->messageTexts().size());
    m_prompts->queueAnswer(MessageAnswer::Yes);
    report = startReport();
    ASSERT_TRUE(waitUntil([&] { return report && report->isBuilt(); }));
    EXPECT_EQ(report->reportType().entry(), 0);
    EXPECT_EQ(report->zoom(), 121);
    ASSERT_TRUE(waitUntil([&] { return report.isNull(); }, 30000));
    ASSERT_GT(int(m_prompts->messageTexts().size()), asked);
    EXPECT_EQ(m_prompts->messageTexts().at(asked), msg(3684) + QStringLiteral("\r\r") + msg(6827));
    EXPECT_TRUE(QFileInfo::exists(requestRecalcPath()));
    for (const QString &other : {requestOptionsPath(), requestMinuteModePath(), requestNoCompensationPath()})
        EXPECT_FALSE(QFileInfo::exists(other)) << other.toStdString();
    EXPECT_FALSE(reportGeneratorIsRunning());
    QFile::remove(requestRecalcPath());

    // The estimate recalculated, the report printed to a PDF file.
    click("ID_SommePV");
    ASSERT_TRUE(waitForWindow());
    clickReportTool();
    ASSERT_TRUE(waitUntil([&] { return !CompanionWait::of(window()).waiting(); }, 30000));
    report = startReport();
    ASSERT_TRUE(waitUntil([&] { return settled(report); }));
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
    const QString text = pdfText(pdf);
    for (const char *task : {"Terrassement", "Maçonnerie", "Charpente"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(task))) << task;
    EXPECT_TRUE(text.contains(QString::fromUtf8("12 520,00"))) << text.toStdString();
    clickBandTool(*report, "ID_Fermer");
    ASSERT_TRUE(waitUntil([&] { return report.isNull(); }));
}

// He lays the report out on a landscape page with 15 mm margins and the page
// number in the footer, forces a page break before the second task, looks at
// the two pages in the preview and prints them to a PDF file.
TEST_F(ReportWindowStory, TheReportIsCutIntoPagesPreviewedAndPrintedToAPdfFile)
{
    ASSERT_NO_FATAL_FAILURE(openDupont());
    QPointer<report::ReportGen> report = reportOnTheHandOff();
    ASSERT_TRUE(waitUntil([&] { return settled(report); })) << m_prompts->messageTexts().join('|').toStdString();

    // The page set-up: landscape, margins of 15 mm, "Page &P" in the footer.
    const int builds = report->buildsEnded();
    inNextModalWindow(
        [](QWidget &dialog) {
            dialog.findChild<QRadioButton *>(QStringLiteral("Landscape"))->click();
            for (const char *margin : {"TopMargin", "BottomMargin", "LeftMargin", "RightMargin"}) {
                auto *box = dialog.findChild<QLineEdit *>(QString::fromUtf8(margin));
                box->clear();
                QTest::keyClicks(box, QStringLiteral("15"));
            }
            auto *footer = dialog.findChild<QLineEdit *>(QStringLiteral("Footer"));
            footer->setFocus();
            footer->clear();
            QTest::keyClicks(footer, QStringLiteral("Page"));
            clickButton(dialog, "ID_NbSheet");
            pressOk(dialog);
        },
        "kz::report::ConfigPrinter");
    clickBandTool(*report, "ID_ConfPrinter");
    ASSERT_TRUE(waitUntil([&] { return settled(report) && report->buildsEnded() > builds; }));
    EXPECT_TRUE(report->Book(1).pageSetup(1).landscape);
    EXPECT_NEAR(report->Book(1).pageSetup(1).leftMargin * 25.4, 15, 0.01);

    // A forced break before "Maçonnerie": a manual separator stands above it.
    sheet::SheetView &view = report->sheetView();
    const sheet::Workbook &shown = report->Book(1);
    const auto rowOf = [&](const QString &text) {
        for (int row = 1; row <= shown.lastRow(1); ++row)
            if (shown.text(1, row, 1) == text)
                return row;
        return 0;
    };
    const QString second = QString::fromUtf8("Maçonnerie");
    const int taskRow = rowOf(second);
    ASSERT_GT(taskRow, 0) << [&] {
        std::string rows;
        for (int row = 1; row <= shown.lastRow(1); ++row)
            for (int column = 1; column <= 4; ++column)
                rows += std::to_string(row) + ":" + std::to_string(column) + "=" + shown.text(1, row, column).toStdString() + " ";
        return rows;
    }();
    const sheet::RangeRect cell = view.rangeToTwips({taskRow, 1, taskRow, 1});
    clickOnScreen(*view.viewport(), {(cell.left + cell.width / 2) / 15, (cell.top + cell.height / 2) / 15});
    ASSERT_EQ(view.activeRow(), taskRow);
    clickBandTool(*report, "ID_InsertPageBreak");
    ASSERT_TRUE(waitUntil([&] { return rowOf(second) > taskRow; }));
    const int separator = taskRow;
    EXPECT_EQ(shown.text(1, separator, 1), report::kManualPageSep);
    EXPECT_EQ(report::pageOfRow(shown, rowOf(second)), 2);

    // The pointer over the separator brings its bar, which says the break is
    // forced; the right button on it gives the break back to the pagination,
    // which needs none there. He forces it again.
    const auto pointAt = [&](int row) {
        const sheet::RangeRect rect = view.rangeToTwips({row, 1, row, 1});
        const QPoint at((rect.left + rect.width / 2) / 15, (rect.top + rect.height / 2) / 15);
        QTest::mouseMove(view.window()->windowHandle(), view.viewport()->mapTo(view.window(), at));
        QCoreApplication::processEvents();
    };
    pointAt(separator);
    auto *bar = report->findChild<QLabel *>(QStringLiteral("SSFrame1"));
    ASSERT_TRUE(waitUntil([&] { return bar && bar->isVisible(); }));
    EXPECT_EQ(bar->text(), msg(5903));
    snapshotOf(*report, "report-pages-break-bar");
    QTest::mouseClick(bar, Qt::RightButton);
    ASSERT_TRUE(waitUntil([&] { return report::pageOfRow(shown, rowOf(second)) == 1; }));
    EXPECT_NE(shown.text(1, separator, 1), report::kManualPageSep);
    const sheet::RangeRect again = view.rangeToTwips({rowOf(second), 1, rowOf(second), 1});
    clickOnScreen(*view.viewport(), {(again.left + again.width / 2) / 15, (again.top + again.height / 2) / 15});
    clickBandTool(*report, "ID_InsertPageBreak");
    ASSERT_TRUE(waitUntil([&] { return report::pageOfRow(shown, rowOf(second)) == 2; }));
    snapshotOf(*report, "report-pages-forced-break");

    // Rebuilt with the current values, the breaks kept: the forced one stands.
    m_prompts->queueAnswer(MessageAnswer::Yes);
    const int rebuilt = report->buildsEnded();
    clickBandTool(*report, "ID_ApplyCurrentValues");
    ASSERT_TRUE(waitUntil([&] { return report->buildsEnded() > rebuilt && report->isBuilt(); }));
    EXPECT_EQ(report::pageOfRow(report->Book(1), rowOf(second)), 2);
    EXPECT_EQ(report->Book(1).text(1, rowOf(second) - 3, 1), report::kManualPageSep);

    // The preview shows two pages.
    int previewed = 0;
    inNextModalWindow(
        [&](QWidget &dialog) {
            auto &preview = static_cast<sheet::PrintPreview &>(dialog);
            previewed = preview.pageCount();
            preview.nextPage();
            snapshotOf(dialog, "report-pages-preview");
            preview.reject();
        },
        "kz::sheet::PrintPreview");
    clickBandTool(*report, "ID_PrintPreview");
    EXPECT_EQ(previewed, 2);

    // Pages 1 to 2 printed to "Dupont.pdf": the print panel takes the
    // range (the page shown is no choice without the preview), the print
    // dialog proposes it and takes the file.
    const QString pdf = dataFile(QStringLiteral("Dupont.pdf"));
    bool shownPageOffered = true;
    inNextModalWindow(
        [&](QWidget &panel) {
            shownPageOffered = panel.findChild<QRadioButton *>(QStringLiteral("Option1_1"))->isEnabled();
            QTest::keyClicks(panel.findChild<QLineEdit *>(QStringLiteral("Text1_0")), QStringLiteral("2"));
            QTest::keyClicks(panel.findChild<QLineEdit *>(QStringLiteral("Text1_1")), QStringLiteral("1"));
            snapshotOf(panel, "report-print-panel");
            clickButton(panel, "Command11");
        },
        "kz::report::PrintPanel");
    int proposedFrom = 0, proposedTo = 0;
    inNextModalWindow(
        [&, pdf](QWidget &dialog) {
            auto *printers = dialog.findChild<QComboBox *>(QStringLiteral("printers"));
            ASSERT_NE(printers, nullptr);
            printers->setCurrentIndex(printers->count() - 1);
            dialog.findChild<QLineEdit *>(QStringLiteral("filename"))->setText(pdf);
            if (dialog.findChild<QRadioButton *>(QStringLiteral("printRange"))->isChecked()) {
                proposedFrom = dialog.findChild<QSpinBox *>(QStringLiteral("from"))->value();
                proposedTo = dialog.findChild<QSpinBox *>(QStringLiteral("to"))->value();
            }
            QTest::keyClick(&dialog, Qt::Key_Return);
        },
        "QPrintDialog");
    clickBandTool(*report, "ID_Imprimer");
    EXPECT_FALSE(shownPageOffered);
    EXPECT_EQ(proposedFrom, 1);
    EXPECT_EQ(proposedTo, 2);
    ASSERT_TRUE(waitUntil([&] { return QFileInfo(pdf).size() > 0; }));
    const QStringList pages = pdfText(pdf).split(QLatin1Char('\f'), Qt::SkipEmptyParts);
    ASSERT_EQ(pages.size(), 2) << pdfText(pdf).toStdString();
    EXPECT_TRUE(pages[0].contains(QStringLiteral("Terrassement")));
    EXPECT_FALSE(pages[0].contains(second));
    EXPECT_TRUE(pages[1].contains(second)) << pages[1].toStdString();
    EXPECT_TRUE(pages[1].contains(QStringLiteral("Page 2"))) << pages[1].toStdString();
    EXPECT_TRUE(pages[0].contains(QStringLiteral("Page 1"))) << pages[0].toStdString();

    // From the preview, page 2 shown, the print panel's spreadsheet button
    // prints pages 2 to the end through the spreadsheet program: it receives
    // the workbook, landscape with the report's margins, whose print area is
    // the second page, at a scale that fits the page, zeros hidden.
    const QString called = recordingSpreadsheetProgram();
    const std::vector<std::pair<int, int>> pageRows = report::pageRowRanges(report->Book(1));
    ASSERT_EQ(pageRows.size(), 2u);
    bool jobShown = false;
    inNextModalWindow(
        [&](QWidget &dialog) {
            auto &preview = static_cast<sheet::PrintPreview &>(dialog);
            preview.nextPage();
            inNextModalWindow(
                [&](QWidget &panel) {
                    EXPECT_TRUE(panel.findChild<QRadioButton *>(QStringLiteral("Option1_1"))->isEnabled());
                    QTest::keyClicks(panel.findChild<QLineEdit *>(QStringLiteral("Text1_0")), QStringLiteral("2"));
                    QTest::keyClicks(panel.findChild<QLineEdit *>(QStringLiteral("Text1_1")), QStringLiteral("9"));
                    inNextModalWindow(
                        [&](QWidget &job) {
                            jobShown = true;
                            snapshotOf(job, "report-spreadsheet-job");
                        },
                        "kz::report::ShowViaExcel");
                    clickButton(panel, "Command7");
                },
                "kz::report::PrintPanel");
            clickButton(dialog, "Command7");
        },
        "kz::sheet::PrintPreview");
    clickBandTool(*report, "ID_PrintPreview");
    ASSERT_TRUE(waitUntil([&] { return QFileInfo::exists(called); }, 30000))
        << m_prompts->messageTexts().join('|').toStdString();
    EXPECT_TRUE(jobShown);
    const QString printed = TempPath + QStringLiteral("XLPtProc.XLS");
    EXPECT_EQ(TestFolders::readLines(called), QStringList{printed});
    {
        const auto part = [&](const char *name) {
            QProcess unzip;
            unzip.start(QStringLiteral("unzip"), {QStringLiteral("-p"), printed, QString::fromLatin1(name)});
            unzip.waitForFinished(30000);
            return QString::fromUtf8(unzip.readAllStandardOutput());
        };
        const QString sheetXml = part("xl/worksheets/sheet1.xml"), workbookXml = part("xl/workbook.xml");
        EXPECT_TRUE(sheetXml.contains(QStringLiteral("orientation=\"landscape\""))) << sheetXml.toStdString();
        EXPECT_TRUE(sheetXml.contains(QStringLiteral("showZeros=\"0\"")));
        EXPECT_FALSE(sheetXml.contains(QStringLiteral("fitToPage")));
        const QRegularExpression scale(QStringLiteral("scale=\"(\\d+)\""));
        const int zoom = scale.match(sheetXml).captured(1).toInt();
        EXPECT_GE(zoom, 10);
        EXPECT_LE(zoom, 400);
        const QRegularExpression left(QStringLiteral("<pageMargins left=\"([0-9.]+)\""));
        EXPECT_NEAR(left.match(sheetXml).captured(1).toDouble() * 25.4, 15, 0.01);
        const QRegularExpression area(QStringLiteral("\\$A\\$(\\d+):\\$[A-Z]+\\$(\\d+)"));
        const QRegularExpressionMatch rows = area.match(workbookXml);
        ASSERT_TRUE(rows.hasMatch()) << workbookXml.toStdString();
        EXPECT_EQ(rows.captured(1).toInt(), pageRows[1].first);
        EXPECT_EQ(rows.captured(2).toInt(), pageRows[1].second);
        sheet::Workbook handed;
        ASSERT_EQ(handed.read(printed), sheet::SheetError::None);
        int taskRow = 0;
        for (int row = 1; row <= handed.lastRow(1) && !taskRow; ++row)
            for (int column = 1; column <= handed.lastColumn(1); ++column)
                if (handed.text(1, row, column) == second)
                    taskRow = row;
        EXPECT_GE(taskRow, pageRows[1].first);
        EXPECT_LE(taskRow, pageRows[1].second);
    }

    // He gives the layout the password "chantier" and locks it: the report
    // type can no longer be changed.
    inNextModalWindow(
        [this](QWidget &lock) {
            inNextModalWindow(
                [](QWidget &change) {
                    change.findChild<QLineEdit *>(QStringLiteral("Text2"))->setText(QStringLiteral("chantier"));
                    change.findChild<QLineEdit *>(QStringLiteral("Text3"))->setText(QStringLiteral("chantier"));
                    clickButton(change, "Command1");
                },
                "kz::report::ChangePassword");
            clickButton(lock, "Command2");
            QTest::keyClicks(lock.findChild<QLineEdit *>(QStringLiteral("Text1")), QStringLiteral("chantier"));
            clickButton(lock, "Command1");
        },
        "kz::report::LockForm");
    clickBandTool(*report, "ID_Lock");
    ASSERT_TRUE(waitUntil([&] { return settled(report) && report->ReportIsLocked; }));
    EXPECT_FALSE(report->commandBar().tool(QStringLiteral("ID_Type"))->isEnabled());

    // The layout recorded as "Dupont.PFL": the password in it is hashed.
    const QString profiles = dataFile(QStringLiteral("Profils"));
    QDir().mkpath(profiles);
    const QString dupont = profiles + QStringLiteral("/Dupont.PFL");
    m_prompts->queueFile(dupont);
    clickBandTool(*report, "ID_RecordProfil");
    ASSERT_TRUE(QFileInfo::exists(dupont)) << m_prompts->messageTexts().join('|').toStdString();
    {
        sheet::Workbook recorded;
        ASSERT_EQ(recorded.read(dupont), sheet::SheetError::None);
        EXPECT_EQ(recorded.number(2, 127, 1), -1);
        EXPECT_FALSE(recorded.text(2, 126, 1).toUpper().contains(QStringLiteral("CHANTIER")));
        EXPECT_FALSE(recorded.text(2, 126, 1).isEmpty());
    }
    // A snapshot "Avant remise" of the report as it shows.
    const auto columnOne = [](const sheet::Workbook &book) {
        QStringList texts;
        for (int row = 1; row <= book.lastRow(1); ++row)
            texts << book.text(1, row, 1);
        return texts;
    };
    const QStringList taken = columnOne(report->Book(1));
    inNextModalWindow(
        [](QWidget &photo) {
            auto *name = photo.findChild<QLineEdit *>(QStringLiteral("Text2"));
            name->selectAll();
            QTest::keyClicks(name, QStringLiteral("Avant remise"));
            clickButton(photo, "Command2");
        },
        "kz::report::Photo");
    clickBandTool(*report, "ID_Photo");
    clickBandTool(*report, "ID_Fermer");
    ASSERT_TRUE(waitUntil([&] { return report.isNull(); }));

    // Started again: the lock holds, "Dupont.PFL" heads the recent profiles,
    // and the password opens the layout again.
    clickReportTool();
    ASSERT_TRUE(waitUntil([&] { return !CompanionWait::of(window()).waiting(); }, 30000));
    report = startReport();
    ASSERT_TRUE(waitUntil([&] { return settled(report); })) << m_prompts->messageTexts().join('|').toStdString();
    EXPECT_TRUE(report->ReportIsLocked);
    EXPECT_FALSE(report->commandBar().tool(QStringLiteral("ID_Type"))->isEnabled());
    QString firstListed;
    inNextModalWindow(
        [&](QWidget &list) {
            auto *items = list.findChild<QListWidget *>(QStringLiteral("List1"));
            if (items && items->count() > 0)
                firstListed = items->item(0)->text();
            snapshotOf(list, "report-profile-list");
            QTest::keyClick(&list, Qt::Key_Escape);
        },
        "kz::report::EmulateListBox");
    clickBandTool(*report, "ID_LoadProfil");
    EXPECT_TRUE(firstListed.startsWith(QStringLiteral("Dupont.pfl"), Qt::CaseInsensitive)) << firstListed.toStdString();
    inNextModalWindow(
        [](QWidget &lock) {
            QTest::keyClicks(lock.findChild<QLineEdit *>(QStringLiteral("Text1")), QStringLiteral("CHANTIER"));
            clickButton(lock, "Command1");
        },
        "kz::report::LockForm");
    clickBandTool(*report, "ID_Lock");
    ASSERT_TRUE(waitUntil([&] { return settled(report) && !report->ReportIsLocked; }));
    EXPECT_TRUE(report->commandBar().tool(QStringLiteral("ID_Type"))->isEnabled());
    snapshotOf(*report, "report-unlocked");

    // The album holds the snapshot, shown again as it was taken.
    QString albumName;
    inNextModalWindow(
        [&](QWidget &photo) {
            auto *list = photo.findChild<QTreeWidget *>(QStringLiteral("ListView1"));
            if (list && list->topLevelItemCount() > 0)
                albumName = list->topLevelItem(0)->text(1);
            snapshotOf(photo, "report-album");
            clickButton(photo, "Command2");
        },
        "kz::report::Photo");
    clickBandTool(*report, "ID_Album");
    EXPECT_EQ(albumName, QStringLiteral("Avant remise"));
    EXPECT_TRUE(report->windowTitle().contains(QStringLiteral("AVANT REMISE"))) << report->windowTitle().toStdString();
    const QStringList restored = columnOne(*report->sheetView().workbook());
    EXPECT_EQ(restored, taken);
    EXPECT_TRUE(restored.contains(second));
    snapshotOf(*report, "report-snapshot-shown");
    clickBandTool(*report, "ID_Fermer");
    ASSERT_TRUE(waitUntil([&] { return report.isNull(); }));
}

// "Gros œuvre" holds "Terrassement" and "Maçonnerie". In the bill tree of the
// report he folds it: the report shows the branch on one row with its total,
// without its tasks, and so again at the next start. Rebuilt with the
// current values, the breaks kept, it stays folded; the breaks dropped, it
// unfolds.
TEST_F(ReportWindowStory, ABranchFoldedInTheBillTreeShowsOnlyItsTotalAndStaysFolded)
{
    startProgram();
    const QString path = estimateFile(QStringLiteral("Dupont.DEV"), {{"0100000000000000", 0, "Dupont"},
                                                                     {"0101000000000000", 1, "Gros œuvre"},
                                                                     {"0101010000000000", 2, "Terrassement"},
                                                                     {"0101020000000000", 3, "Maçonnerie"},
                                                                     {"0102000000000000", 4, "Charpente"}});
    m_prompts->queueFile(path);
    click("ID_Open...");
    ASSERT_EQ(openWindows(), 1) << m_prompts->messageTexts().join('|').toStdString();
    for (const char *task : {"Terrassement", "Maçonnerie", "Charpente"})
        priceByMinute(QString::fromUtf8(task), "Ouvrage", "2", "2080");
    click("ID_SommePV");
    ASSERT_TRUE(waitForWindow());
    QPointer<report::ReportGen> report = reportOnTheHandOff();
    ASSERT_TRUE(waitUntil([&] { return settled(report); })) << m_prompts->messageTexts().join('|').toStdString();
    const auto rowOf = [&](const QString &text) {
        const sheet::Workbook &shown = report->Book(1);
        for (int row = 1; row <= shown.lastRow(1); ++row)
            for (int column = 1; column <= 2; ++column)
                if (shown.text(1, row, column) == text)
                    return row;
        return 0;
    };
    const QString branch = QString::fromUtf8("Gros œuvre"), first = QStringLiteral("Terrassement"),
                  second = QString::fromUtf8("Maçonnerie");
    ASSERT_GT(rowOf(first), 0);
    ASSERT_GT(rowOf(second), 0);
    const auto branchTotal = [&] {
        return report->Book(1).text(1, rowOf(branch), 9).replace(QChar(0xA0), QLatin1Char(' '));
    };

    // "Choisir les branches du bordereau": he folds "Gros œuvre" with the
    // left arrow and confirms.
    inNextModalWindow(
        [&](QWidget &dialog) {
            auto &tree = static_cast<report::SelectTree &>(dialog);
            ASSERT_TRUE(waitUntil([&] { return tree.built(); }));
            const auto found = tree.tree().findItems(branch, Qt::MatchStartsWith | Qt::MatchRecursive);
            ASSERT_EQ(found.size(), 1);
            const QRect at = tree.tree().visualItemRect(found.first());
            clickOnScreen(*tree.tree().viewport(), at.center());
            QTest::keyClick(tree.tree().viewport(), Qt::Key_Left);
            EXPECT_FALSE(found.first()->isExpanded());
            snapshotOf(dialog, "report-bill-tree-folded");
            clickButton(dialog, "Command1");
        },
        "kz::report::SelectTree");
    const int built = report->buildsEnded();
    clickBandTool(*report, "ID_MatchTree");
    ASSERT_TRUE(waitUntil([&] { return report->buildsEnded() > built && settled(report); }));
    EXPECT_EQ(rowOf(first), 0);
    EXPECT_EQ(rowOf(second), 0);
    ASSERT_GT(rowOf(branch), 0);
    EXPECT_EQ(branchTotal(), QStringLiteral("8 320,00"));
    EXPECT_GT(rowOf(QStringLiteral("Charpente")), 0);
    snapshotOf(*report, "report-branch-folded");

    // Closed and started again: the branch is still folded, the fold kept
    // with the layout.
    clickBandTool(*report, "ID_Fermer");
    ASSERT_TRUE(waitUntil([&] { return report.isNull(); }));
    EXPECT_EQ(keptSetting(4, 256), 0);
    {
        sheet::Workbook profile;
        ASSERT_EQ(profile.read(DataPath + QStringLiteral("Generic.PFL")), sheet::SheetError::None);
        EXPECT_EQ(profile.text(2, 4, 256), QStringLiteral("COLLAPSED"));
    }
    report = startReport();
    ASSERT_TRUE(waitUntil([&] { return settled(report); }));
    EXPECT_EQ(rowOf(first), 0);
    ASSERT_GT(rowOf(branch), 0);
    EXPECT_EQ(branchTotal(), QStringLiteral("8 320,00"));

    // Rebuilt with the current values, the breaks kept: the folds kept with
    // the layout stay.
    m_prompts->queueAnswer(MessageAnswer::Yes);
    const int kept = report->buildsEnded();
    clickBandTool(*report, "ID_ApplyCurrentValues");
    ASSERT_TRUE(waitUntil([&] { return report->buildsEnded() > kept && settled(report); }));
    EXPECT_EQ(rowOf(first), 0);
    EXPECT_EQ(branchTotal(), QStringLiteral("8 320,00"));

    // Rebuilt with the current values, the breaks not kept: the folds go too.
    m_prompts->queueAnswer(MessageAnswer::No);
    const int rebuilt = report->buildsEnded();
    clickBandTool(*report, "ID_ApplyCurrentValues");
    ASSERT_TRUE(waitUntil([&] { return report->buildsEnded() > rebuilt && settled(report); }));
    EXPECT_GT(rowOf(first), 0);
    EXPECT_GT(rowOf(second), 0);
    snapshotOf(*report, "report-branch-unfolded");
    clickBandTool(*report, "ID_Fermer");
    ASSERT_TRUE(waitUntil([&] { return report.isNull(); }));
}

TEST_F(ReportWindowStory, TheTotalIsWrittenInTheWordsChosenAndTheyStayWithTheLayout)
{
    ASSERT_NO_FATAL_FAILURE(openDupont());
    QPointer<report::ReportGen> report = reportOnTheHandOff();
    ASSERT_TRUE(waitUntil([&] { return settled(report); })) << m_prompts->messageTexts().join('|').toStdString();
    const auto wordsUnderTheTotal = [&]() -> QString {
        const sheet::Workbook &shown = *report->sheetView().workbook();
        for (int row = 1; row < shown.lastRow(1); ++row)
            if (shown.text(1, row, 2).startsWith(QStringLiteral("MONTANT TOTAL")))
                return shown.text(1, row + 1, 2);
        return QString();
    };
    EXPECT_TRUE(wordsUnderTheTotal().startsWith(QStringLiteral("Douze mille quatre cent quatre-vingt")))
        << wordsUnderTheTotal().toStdString();

    // "Montants en lettres": Swiss French, in francs; a column that does
    // not exist is refused first.
    inNextModalWindow(
        [&](QWidget &dialog) {
            auto *column = dialog.findChild<QLineEdit *>(QStringLiteral("Text1"));
            column->selectAll();
            QTest::keyClicks(column, QStringLiteral("IV"));
            clickButton(dialog, "Command1");
            EXPECT_EQ(m_prompts->messageTexts().last(), msg(4631));
            EXPECT_EQ(column->text(), QStringLiteral("I"));
            auto *language = dialog.findChild<QComboBox *>(QStringLiteral("Combo3"));
            language->setCurrentIndex(language->findText(QStringLiteral("Français (Suisse)")));
            for (const char *box : {"MonnaiePluriel", "MonnaieSingulier"}) {
                auto *word = dialog.findChild<QLineEdit *>(QString::fromLatin1(box));
                word->selectAll();
                QTest::keyClicks(word, QString::fromLatin1(box[7] == 'P' ? "francs" : "franc"));
            }
            snapshotOf(dialog, "report-letters-dialog");
            clickButton(dialog, "Command1");
        },
        "kz::report::LettersSums");
    const int built = report->buildsEnded();
    clickBandTool(*report, "ID_Letters");
    ASSERT_TRUE(waitUntil([&] { return report->buildsEnded() > built && settled(report); }));
    EXPECT_EQ(wordsUnderTheTotal(), QStringLiteral("Douze mille quatre cent octante francs."));
    snapshotOf(*report, "report-window-words");

    // Closed and started again: the words are those chosen.
    clickBandTool(*report, "ID_Fermer");
    ASSERT_TRUE(waitUntil([&] { return report.isNull(); }));
    report = startReport();
    ASSERT_TRUE(waitUntil([&] { return settled(report); }));
    EXPECT_EQ(wordsUnderTheTotal(), QStringLiteral("Douze mille quatre cent octante francs."));
    clickBandTool(*report, "ID_Fermer");
    ASSERT_TRUE(waitUntil([&] { return report.isNull(); }));
}

// He exports the report without its hidden columns to "Dupont.xlsx", saved
// where he says: the workbook holds the three tasks in the cells the report
// shows them (less the hidden columns) and the total. Exported again to be
// opened, the workbook goes to the spreadsheet program he named, as the one
// argument of its command. Mailed, it is zipped as "DEVIS.ZIP" and handed
// to the desktop's mail program.
TEST_F(ReportWindowStory, TheReportIsExportedToAWorkbookSavedOpenedInTheSpreadsheetProgramAndMailed)
{
    ASSERT_NO_FATAL_FAILURE(openDupont());
    QFile::remove(ProgramPath + QStringLiteral("KZ6RGN"));
    clickReportTool();
    ASSERT_TRUE(waitUntil([&] { return !CompanionWait::of(window()).waiting(); }, 30000));
    QPointer<report::ReportGen> report = startReport();
    ASSERT_TRUE(waitUntil([&] { return settled(report); })) << m_prompts->messageTexts().join('|').toStdString();

    const QStringList tasks{QStringLiteral("Terrassement"), QString::fromUtf8("Maçonnerie"),
                            QStringLiteral("Charpente")};
    const auto cellOf = [](const sheet::Workbook &book, const QString &text) {
        for (int row = 1; row <= book.lastRow(1); ++row)
            for (int column = 1; column <= book.lastColumn(1); ++column)
                if (book.text(1, row, column) == text)
                    return QPoint(column, row);
        return QPoint();
    };
    const auto numberCellOf = [](const sheet::Workbook &book, double number) {
        for (int row = 1; row <= book.lastRow(1); ++row)
            for (int column = 1; column <= book.lastColumn(1); ++column)
                if (!book.isColumnHidden(1, column) && book.cellType(1, row, column) == sheet::CellType::Number
                    && book.number(1, row, column) == number)
                    return QPoint(column, row);
        return QPoint();
    };
    // The report's columns hidden from him, left of each task's label.
    const sheet::Workbook &shown = report->Book(1);
    const auto hiddenLeftOf = [&](int column) {
        int hidden = 0;
        for (int left = 1; left < column; ++left)
            hidden += shown.isColumnHidden(1, left) ? 1 : 0;
        return hidden;
    };
    const auto tick = [](QWidget &dialog, const char *box, bool on) {
        auto *check = dialog.findChild<QCheckBox *>(QString::fromLatin1(box));
        ASSERT_NE(check, nullptr);
        if (check->isChecked() != on)
            check->click();
    };

    // Without the hidden columns, the title block kept, saved as "Dupont.xlsx".
    const QString saved = dataFile(QStringLiteral("Dupont.xlsx"));
    m_prompts->queueFile(saved);
    inNextModalWindow(
        [&](QWidget &dialog) {
            tick(dialog, "Check6", false);
            tick(dialog, "Check2", true);
            tick(dialog, "Check4", false);
            tick(dialog, "Check1", false);
            snapshotOf(dialog, "report-export-choices");
            clickButton(dialog, "Command4");
        },
        "kz::report::ExportWhat");
    clickBandTool(*report, "ID_Export");
    ASSERT_TRUE(QFileInfo::exists(saved)) << m_prompts->messageTexts().join('|').toStdString();
    {
        QFile file(saved);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.read(2), QByteArray("PK"));   // an .xlsx package
    }
    sheet::Workbook exported;
    ASSERT_EQ(exported.read(saved), sheet::SheetError::None);
    for (const QString &task : tasks) {
        const QPoint inReport = cellOf(shown, task), inFile = cellOf(exported, task);
        ASSERT_FALSE(inReport.isNull()) << task.toStdString();
        EXPECT_EQ(inFile, QPoint(inReport.x() - hiddenLeftOf(inReport.x()), inReport.y())) << task.toStdString();
    }
    // The total he sees, right of the hidden columns, moved left by their count.
    const QPoint total = numberCellOf(shown, 12480);
    ASSERT_FALSE(total.isNull());
    ASSERT_GT(hiddenLeftOf(total.x()), 0);
    EXPECT_EQ(numberCellOf(exported, 12480), QPoint(total.x() - hiddenLeftOf(total.x()), total.y()));
    // The spreadsheet program of the desktop reads the same cells.
    if (!QStandardPaths::findExecutable(QStringLiteral("soffice")).isEmpty()) {
        const QString profile = QUrl::fromLocalFile(dataFile(QStringLiteral("office-profile"))).toString();
        QProcess office;
        office.start(QStringLiteral("soffice"), {QStringLiteral("-env:UserInstallation=") + profile,
                                                  QStringLiteral("--headless"), QStringLiteral("--convert-to"),
                                                  // UTF-8, the cells as shown.
                                                  QStringLiteral("csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,true"),
                                                  QStringLiteral("--outdir"),
                                                  dataFile(QStringLiteral("csv")), saved});
        ASSERT_TRUE(office.waitForFinished(120000));
        const QStringList lines = TestFolders::readLines(dataFile(QStringLiteral("csv/Dupont.csv")));
        ASSERT_GT(lines.size(), total.y() - 1);
        for (const QString &task : tasks)
            EXPECT_TRUE(lines.at(cellOf(exported, task).y() - 1).startsWith(task)) << task.toStdString();
        // "12 480,00" in the separators of the desktop's language.
        QString shownTotal = lines.at(total.y() - 1).section(u'"', -2, -2);
        shownTotal.remove(QRegularExpression(QStringLiteral("[^0-9]")));
        EXPECT_EQ(shownTotal, QStringLiteral("1248000")) << lines.at(total.y() - 1).toStdString();
        EXPECT_FALSE(lines.at(total.y() - 1).contains(QStringLiteral("WAS")));
    }
    EXPECT_EQ(TestFolders::readLines(dataFile(QStringLiteral("KZXPRTWH.INI"))).join(u'|').remove(u' '),
              QStringLiteral("1|0|0|0"));
    // The page set-up goes with it: no grid printed, the report's area.
    QProcess unzip;
    unzip.start(QStringLiteral("unzip"), {QStringLiteral("-p"), saved, QStringLiteral("xl/worksheets/sheet1.xml")});
    unzip.waitForFinished(30000);
    const QString sheetXml = QString::fromUtf8(unzip.readAllStandardOutput());
    EXPECT_TRUE(sheetXml.contains(QStringLiteral("<pageMargins"))) << sheetXml.left(400).toStdString();

    // Exported again, to be opened: the spreadsheet program he named once
    // ("KZAPPPaths.INI") receives the workbook as its argument.
    const QString called = recordingSpreadsheetProgram();
    inNextModalWindow(
        [&](QWidget &dialog) {
            EXPECT_FALSE(dialog.findChild<QCheckBox *>(QStringLiteral("Check1"))->isChecked());
            tick(dialog, "Check1", true);
            clickButton(dialog, "Command4");
        },
        "kz::report::ExportWhat");
    clickBandTool(*report, "ID_Export");
    ASSERT_TRUE(waitUntil([&] { return QFileInfo::exists(called); }, 30000))
        << m_prompts->messageTexts().join('|').toStdString();
    const QString opened = TempPath + QStringLiteral("KZXLTEMP.XLS");
    EXPECT_EQ(TestFolders::readLines(called), QStringList{opened});
    sheet::Workbook handed;
    ASSERT_EQ(handed.read(opened), sheet::SheetError::None);
    for (const QString &task : tasks)
        EXPECT_EQ(cellOf(handed, task), cellOf(exported, task)) << task.toStdString();
    snapshotOf(*report, "report-exported");

    // He mails it, zipped: the mail program of the desktop composes a
    // message with "DEVIS.ZIP", which holds the workbook.
    const QString tools = dataFile(QStringLiteral("bin"));
    QDir().mkpath(tools);
    const QString mailed = dataFile(QStringLiteral("mail.args"));
    {
        QFile script(tools + QStringLiteral("/xdg-email"));
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        script.write(QStringLiteral("#!/bin/sh\nprintf '%s\\n' \"$@\" > '%1.part' && mv '%1.part' '%1'\n")
                         .arg(mailed).toUtf8());
        script.close();
        script.setPermissions(script.permissions() | QFileDevice::ExeOwner);
    }
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", tools.toLocal8Bit() + ':' + path);
    m_prompts->queueAnswer(MessageAnswer::Yes);
    clickBandTool(*report, "ID_SendMail");
    ASSERT_TRUE(waitUntil([&] { return QFileInfo::exists(mailed); }, 30000))
        << m_prompts->messageTexts().join('|').toStdString();
    qputenv("PATH", path);
    const QStringList mail = TestFolders::readLines(mailed);
    const QString archive = TempPath + QStringLiteral("DEVIS.ZIP");
    ASSERT_GE(mail.size(), 6) << mail.join('|').toStdString();
    EXPECT_EQ(mail.mid(0, 2), (QStringList{QStringLiteral("--subject"), msg(2175)}));
    EXPECT_EQ(mail.mid(mail.size() - 2), (QStringList{QStringLiteral("--attach"), archive}));
    QProcess listing;
    listing.start(QStringLiteral("unzip"), {QStringLiteral("-l"), archive});
    listing.waitForFinished(30000);
    EXPECT_TRUE(QString::fromUtf8(listing.readAllStandardOutput()).contains(QStringLiteral("DEVIS.XLS")));
    clickBandTool(*report, "ID_Fermer");
    ASSERT_TRUE(waitUntil([&] { return report.isNull(); }));
}

// He selects the bill's rows, from the first task to the total, and sends
// them to a document: saved as "Dupont.docx", its table holds the three
// tasks without the totals; sent again, the word processor he named once
// receives the document.
TEST_F(ReportWindowStory, TheSelectedBillRowsGoToADocumentSavedThenOpenedInTheWordProcessor)
{
    ASSERT_NO_FATAL_FAILURE(openDupont());
    QPointer<report::ReportGen> report = reportOnTheHandOff();
    ASSERT_TRUE(waitUntil([&] { return settled(report); })) << m_prompts->messageTexts().join('|').toStdString();
    const sheet::Workbook &shown = report->Book(1);
    const auto rowOf = [&](const QString &text) {
        for (int row = 1; row <= shown.lastRow(1); ++row)
            for (int column = 1; column <= shown.lastColumn(1); ++column)
                if (shown.text(1, row, column) == text)
                    return row;
        return 0;
    };
    const QStringList tasks{QStringLiteral("Terrassement"), QString::fromUtf8("Maçonnerie"),
                            QStringLiteral("Charpente")};
    const int first = rowOf(tasks.front());
    ASSERT_GT(first, 0);
    int last = first;
    for (int row = first; row <= shown.lastRow(1); ++row)
        for (int column = 1; column <= shown.lastColumn(1); ++column)
            if (shown.cellType(1, row, column) == sheet::CellType::Number && shown.number(1, row, column) == 12480)
                last = std::max(last, row);
    ASSERT_GT(last, rowOf(tasks.back()));
    int lastColumn = 1;
    for (int column = 1; column <= report->LastColumn; ++column)
        if (!shown.isColumnHidden(1, column))
            lastColumn = column;

    // Two cells are not enough.
    m_prompts->clear();
    clickCellOf(report->sheetView(), first, 2);
    clickCellOf(report->sheetView(), first, 3, true);
    clickBandTool(*report, "ID_Word");
    EXPECT_EQ(m_prompts->messageTexts(), QStringList{msg(5946)});
    m_prompts->clear();

    clickCellOf(report->sheetView(), first, 1);
    clickCellOf(report->sheetView(), last, lastColumn, true);
    const QString saved = dataFile(QStringLiteral("Dupont.docx"));
    m_prompts->queueFile(saved);
    inNextModalWindow(
        [&](QWidget &dialog) {
            auto *open = dialog.findChild<QCheckBox *>(QStringLiteral("Check3"));
            ASSERT_NE(open, nullptr);
            EXPECT_TRUE(dialog.findChild<QCheckBox *>(QStringLiteral("Check2"))->isChecked());
            open->click();
            snapshotOf(dialog, "report-document-choices");
            clickButton(dialog, "Command4");
        },
        "kz::report::ExportWord");
    clickBandTool(*report, "ID_Word");
    ASSERT_TRUE(QFileInfo::exists(saved)) << m_prompts->messageTexts().join('|').toStdString();
    office::WordPackage document;
    ASSERT_TRUE(document.open(saved).ok());
    int table = -1;
    for (int block = 0; block < document.blockCount(); ++block)
        if (document.blockKind(block) == office::BlockKind::Table)
            table = block;
    ASSERT_GE(table, 0);
    const QString text = document.blockText(table);
    for (const QString &task : tasks)
        EXPECT_TRUE(text.contains(task)) << text.toStdString();
    // The totals left out: the task rows and the empty rows between them.
    EXPECT_FALSE(text.contains(QStringLiteral("12 480,00"))) << text.toStdString();
    int filled = 0;
    for (int row = 0; row < document.tableRowCount(table); ++row) {
        QString cells;
        for (const office::TableCell &cell : document.tableRow(table, row))
            cells += cell.text;
        filled += cells.trimmed().isEmpty() ? 0 : 1;
    }
    EXPECT_EQ(filled, 3) << text.toStdString();
    // The package's own text: one table holding the labels.
    QProcess unzip;
    unzip.start(QStringLiteral("unzip"), {QStringLiteral("-p"), saved, QStringLiteral("word/document.xml")});
    unzip.waitForFinished(30000);
    const QString xml = QString::fromUtf8(unzip.readAllStandardOutput());
    EXPECT_EQ(xml.count(QStringLiteral("<w:tbl>")), 1);
    for (const QString &task : tasks)
        EXPECT_TRUE(xml.contains(QStringLiteral(">") + task + QStringLiteral("<"))) << task.toStdString();

    // Sent again, to be opened: the word processor he named once
    // ("KZAPPPaths.INI") receives the document as its argument.
    const QString called = dataFile(QStringLiteral("texte.args"));
    const QString program = dataFile(QStringLiteral("texte.sh"));
    {
        QFile script(program);
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        script.write(QStringLiteral("#!/bin/sh\nprintf '%s\\n' \"$@\" > '%1.part' && mv '%1.part' '%1'\n")
                         .arg(called).toUtf8());
        script.close();
        script.setPermissions(script.permissions() | QFileDevice::ExeOwner);
        QFile paths(dataFile(QStringLiteral("KZAPPPaths.INI")));
        ASSERT_TRUE(paths.open(QIODevice::WriteOnly));
        paths.write((QStringLiteral("MS WORD\n") + program + QLatin1Char('\n')).toUtf8());
    }
    inNextModalWindow(
        [&](QWidget &dialog) {
            EXPECT_FALSE(dialog.findChild<QCheckBox *>(QStringLiteral("Check3"))->isChecked());
            dialog.findChild<QCheckBox *>(QStringLiteral("Check3"))->click();
            clickButton(dialog, "Command4");
        },
        "kz::report::ExportWord");
    clickBandTool(*report, "ID_Word");
    ASSERT_TRUE(waitUntil([&] { return QFileInfo::exists(called); }, 30000))
        << m_prompts->messageTexts().join('|').toStdString();
    const QString opened = TempPath + QStringLiteral("KZWDTEMP.DOC");
    EXPECT_EQ(TestFolders::readLines(called), QStringList{opened});
    ASSERT_TRUE(document.open(opened).ok());
    snapshotOf(*report, "report-sent-to-document");
    clickBandTool(*report, "ID_Fermer");
    ASSERT_TRUE(waitUntil([&] { return report.isNull(); }));
}

// He records the report's layout as "Dupont.PFL" and sets macro 1 on it:
// run from the macro list, the report is exported to the macro's workbook
// file and the macro workbook, copied to its working copy, is opened in the
// spreadsheet program. Put on the bar, the macro's tool is there again when
// the report is opened again, and runs the macro once more.
TEST_F(ReportWindowStory, AMacroOnAProfileExportsTheReportOpensItsWorkingCopyAndStaysOnTheBar)
{
    ASSERT_NO_FATAL_FAILURE(openDupont());
    QPointer<report::ReportGen> report = reportOnTheHandOff();
    ASSERT_TRUE(waitUntil([&] { return settled(report); })) << m_prompts->messageTexts().join('|').toStdString();
    // Profiles are kept beside the estimates, not in the data folder.
    QDir().mkpath(dataFile(QStringLiteral("profils")));
    const QString profile = dataFile(QStringLiteral("profils/Dupont.PFL"));
    m_prompts->queueFile(profile);
    clickBandTool(*report, "ID_RecordProfil");
    ASSERT_TRUE(QFileInfo::exists(profile)) << m_prompts->messageTexts().join('|').toStdString();

    const QString macroBook = dataFile(QStringLiteral("Totaux.xlsx"));
    {
        sheet::Workbook book;
        book.setText(1, 1, 1, QStringLiteral("Totaux par lot"));
        ASSERT_EQ(book.write(macroBook, sheet::FileType::ExcelWorkbook), sheet::SheetError::None);
    }
    const QString called = recordingSpreadsheetProgram();
    const QString exported = dataFile(QStringLiteral("Dupont export.xlsx"));
    const QString copy = dataFile(QStringLiteral("Totaux copie.xlsx"));
    const QString title = QStringLiteral("Totaux par lot");
    inNextModalWindow(
        [&](QWidget &macros) {
            inNextModalWindow(
                [&](QWidget &parms) {
                    auto *text = parms.findChild<QLineEdit *>(QStringLiteral("Text1"));
                    ASSERT_NE(text, nullptr);
                    text->setFocus();
                    text->selectAll();
                    QTest::keyClicks(text, title);
                    for (const auto &[button, file] : {std::pair{"Command1", exported}, std::pair{"Command2", macroBook},
                                                       std::pair{"Command3", copy}, std::pair{"Command6", profile}}) {
                        m_prompts->queueFile(file);
                        clickButton(parms, button);
                    }
                    snapshotOf(parms, "report-macro-parameters");
                    clickButton(parms, "Command4");
                },
                "kz::MacroParms");
            clickButton(macros, "Command2_0");
            auto *onBar = macros.findChild<QCheckBox *>(QStringLiteral("Check1_0"));
            ASSERT_NE(onBar, nullptr);
            onBar->click();
            clickButton(macros, "Command1_0");
            EXPECT_TRUE(waitUntil([&] { return QFileInfo::exists(called); }, 30000))
                << m_prompts->messageTexts().join('|').toStdString();
            snapshotOf(macros, "report-macros");
            clickButton(macros, "Command3");
        },
        "kz::MacroDialog");
    clickBandTool(*report, "ID_Macro");
    ASSERT_TRUE(QFileInfo::exists(called)) << m_prompts->messageTexts().join('|').toStdString();
    EXPECT_EQ(TestFolders::readLines(called), QStringList{copy});
    EXPECT_EQ(TestFolders::readLines(DataPath + QStringLiteral("KZXLMacr.INI")).mid(0, 5),
              (QStringList{QStringLiteral("0"), title, exported, macroBook, copy}));
    sheet::Workbook written;
    ASSERT_EQ(written.read(exported), sheet::SheetError::None);
    const auto holds = [](const sheet::Workbook &book, const QString &text) {
        for (int row = 1; row <= book.lastRow(1); ++row)
            for (int column = 1; column <= book.lastColumn(1); ++column)
                if (book.text(1, row, column) == text)
                    return true;
        return false;
    };
    for (const char *task : {"Terrassement", "Maçonnerie", "Charpente"})
        EXPECT_TRUE(holds(written, QString::fromUtf8(task))) << task;
    sheet::Workbook working;
    ASSERT_EQ(working.read(copy), sheet::SheetError::None);
    EXPECT_EQ(working.text(1, 1, 1), title);
    bar::Tool *tool = report->commandBar().tool(QStringLiteral("ID_Macro1"));
    EXPECT_TRUE(tool->isVisible());
    EXPECT_EQ(tool->caption(), title);

    // Closed and opened again: the tool is on the bar and runs the macro.
    clickBandTool(*report, "ID_Fermer");
    ASSERT_TRUE(waitUntil([&] { return report.isNull(); }));
    report = startReport();
    ASSERT_TRUE(waitUntil([&] { return settled(report); })) << m_prompts->messageTexts().join('|').toStdString();
    EXPECT_TRUE(report->commandBar().tool(QStringLiteral("ID_Macro1"))->isVisible());
    QFile::remove(called);
    QFile::remove(exported);
    clickBandTool(*report, "ID_Macro1");
    ASSERT_TRUE(waitUntil([&] { return QFileInfo::exists(called); }, 30000))
        << m_prompts->messageTexts().join('|').toStdString();
    EXPECT_TRUE(QFileInfo::exists(exported));
    snapshotOf(*report, "report-macro-tool");
    clickBandTool(*report, "ID_Fermer");
    ASSERT_TRUE(waitUntil([&] { return report.isNull(); }));
}

// In the report grouped by its own family table he lists his families, the
// code carried by the lines' supplier; on the first page a report column
// gets its special data: the supply cost of two kinds. The report is built
// on them; closed and started again, the layout keeps both.
TEST_F(ReportWindowStory, TheFamilyTableAndASpecialColumnScriptAreSetInTheirDialogsAndKeptWithTheLayout)
{
    ASSERT_NO_FATAL_FAILURE(openDupont());
    QPointer<report::ReportGen> report = reportOnTheHandOff();
    ASSERT_TRUE(waitUntil([&] { return settled(report); })) << m_prompts->messageTexts().join('|').toStdString();
    report->commandBar().notifyComboChange(QStringLiteral("ID_Type"), 6);
    ASSERT_TRUE(waitUntil([&] { return settled(report) && report->reportType().FamilyTree2Type; }))
        << m_prompts->messageTexts().join('|').toStdString();
    ASSERT_TRUE(report->commandBar().tool(QStringLiteral("ID_DefineFamilies"))->isVisible());

    bool seen = false;
    inNextModalWindow(
        [&](QWidget &dialog) {
            seen = true;
            auto *grid = dialog.findChild<sheet::SheetView *>(QStringLiteral("F1Book1"));
            ASSERT_NE(grid, nullptr);
            EXPECT_TRUE(dialog.findChild<QRadioButton *>(QStringLiteral("Option1_2"))->isChecked());
            typeAt(*grid, 3, 1, QStringLiteral(" b "));
            typeAt(*grid, 3, 2, QStringLiteral("Bois"));
            // Editing the last row offers the next one.
            ASSERT_TRUE(waitUntil([&] { return grid->workbook()->maxRow(1) == 4; }));
            typeAt(*grid, 4, 1, QStringLiteral("a"));
            typeAt(*grid, 4, 2, QStringLiteral("Acier "));
            dialog.findChild<QRadioButton *>(QStringLiteral("Option1_3"))->click();
            snapshotOf(dialog, "report-family-table");
            clickButton(dialog, "Command3");
        },
        "kz::report::EditTheTree");
    const int builds = report->buildsEnded();
    clickBandTool(*report, "ID_DefineFamilies");
    ASSERT_TRUE(seen);
    ASSERT_TRUE(waitUntil([&] { return report->buildsEnded() > builds && settled(report); }));
    const auto expectFamilies = [](const sheet::Workbook &profile) {
        EXPECT_EQ(profile.text(2, 1, 200), QStringLiteral("A"));
        EXPECT_EQ(profile.text(2, 1, 201), QStringLiteral("Acier"));
        EXPECT_EQ(profile.text(2, 2, 200), QStringLiteral("B"));
        EXPECT_EQ(profile.text(2, 1, 202), QStringLiteral("2"));
    };
    expectFamilies(report->Book(2));

    // The table opened in the spreadsheet program, then replaced by a
    // workbook of his own with a third family.
    const QString called = recordingSpreadsheetProgram();
    const QString own = dataFile(QStringLiteral("Familles.xlsx"));
    {
        sheet::Workbook families;
        families.setText(1, 1, 1, QStringLiteral("Familles"));
        const char *rows[3][2] = {{"c ", "Cuivre"}, {"a", "Acier"}, {"b", "Bois"}};
        for (int row = 0; row < 3; ++row)
            for (int column = 0; column < 2; ++column)
                families.setText(1, row + 3, column + 1, QString::fromUtf8(rows[row][column]));
        ASSERT_EQ(families.write(own, sheet::FileType::ExcelWorkbook), sheet::SheetError::None);
    }
    seen = false;
    int offeredRows = 0;
    inNextModalWindow(
        [&](QWidget &dialog) {
            seen = true;
            clickButton(dialog, "Command1");
            ASSERT_TRUE(waitUntil([&] { return QFileInfo::exists(called); }, 30000));
            m_prompts->queueFile(own);
            clickButton(dialog, "Command2");
            offeredRows = dialog.findChild<sheet::SheetView *>(QStringLiteral("F1Book1"))->workbook()->maxRow(1);
            clickButton(dialog, "Command3");
        },
        "kz::report::EditTheTree");
    const int exchanged = report->buildsEnded();
    clickBandTool(*report, "ID_DefineFamilies");
    ASSERT_TRUE(seen);
    const QString sent = TempPath + QStringLiteral("XLTreeBase.XLS");
    EXPECT_EQ(TestFolders::readLines(called), QStringList{sent});
    {
        sheet::Workbook opened;
        ASSERT_EQ(opened.read(sent), sheet::SheetError::None);
        EXPECT_EQ(opened.text(1, 3, 1), QStringLiteral("A"));
        EXPECT_EQ(opened.text(1, 3, 2), QStringLiteral("Acier"));
        EXPECT_EQ(opened.text(1, 4, 1), QStringLiteral("B"));
        EXPECT_TRUE(opened.text(1, 1, 3).isEmpty());
    }
    // Three families read, and the empty row for a fourth.
    EXPECT_EQ(offeredRows, 6);
    ASSERT_TRUE(waitUntil([&] { return report->buildsEnded() > exchanged && settled(report); }));
    expectFamilies(report->Book(2));
    EXPECT_EQ(report->Book(2).text(2, 3, 200), QStringLiteral("C"));
    EXPECT_EQ(report->Book(2).text(2, 3, 201), QStringLiteral("Cuivre"));

    // The first page: a report column at column 10 and its special data.
    clickBandTool(*report, "ID_FirstPage");
    sheet::SheetView &layout = report->layoutView();
    ASSERT_TRUE(waitUntil([&] { return layout.isVisible(); }));
    clickBandTool(*report, "ID_SeeAllCols");
    {
        const sheet::RangeRect cell = layout.rangeToTwips({1, 10, 1, 10});
        QTest::mouseClick(layout.viewport(), Qt::LeftButton, Qt::NoModifier,
                          QPoint((cell.left + cell.width / 2) / sheet::kTwipsPerPixel, cell.top / sheet::kTwipsPerPixel - 4));
    }
    clickBandTool(*report, "ID_AddColumn");
    clickCellOf(layout, 3, 10);
    ASSERT_TRUE(report->commandBar().tool(QStringLiteral("ID_SpecialData"))->isEnabled());
    seen = false;
    inNextModalWindow(
        [&](QWidget &dialog) {
            seen = true;
            EXPECT_TRUE(dialog.findChild<QRadioButton *>(QStringLiteral("Option1_0"))->isChecked());
            auto *entries = dialog.findChild<QListWidget *>(QStringLiteral("List1"));
            ASSERT_NE(entries, nullptr);
            entries->item(2)->setSelected(true);
            entries->item(1)->setSelected(true);
            clickButton(dialog, "Command5");
            EXPECT_EQ(dialog.findChild<QListWidget *>(QStringLiteral("List2"))->count(), 2);
            snapshotOf(dialog, "report-special-data");
            clickButton(dialog, "Command1");
        },
        "kz::ScriptInHeader");
    clickBandTool(*report, "ID_SpecialData");
    ASSERT_TRUE(seen);
    EXPECT_EQ(report->Book(2).text(1, 2, 10), msg(2915));
    EXPECT_EQ(report->Book(2).text(1, 3, 10), QStringLiteral("ID:0102"));
    // Opened again on its cell: the kind and the two entries chosen.
    seen = false;
    inNextModalWindow(
        [&](QWidget &dialog) {
            seen = true;
            EXPECT_EQ(dialog.findChild<QListWidget *>(QStringLiteral("List2"))->count(), 2);
            clickButton(dialog, "Command3");
        },
        "kz::ScriptInHeader");
    clickBandTool(*report, "ID_SpecialData");
    EXPECT_TRUE(seen);
    const int before = report->buildsEnded();
    clickBandTool(*report, "ID_FirstPage");
    ASSERT_TRUE(waitUntil([&] { return report->buildsEnded() > before && settled(report); }))
        << m_prompts->messageTexts().join('|').toStdString();
    snapshotOf(*report, "report-families-and-special-data");

    clickBandTool(*report, "ID_Fermer");
    ASSERT_TRUE(waitUntil([&] { return report.isNull(); }));
    report = startReport();
    ASSERT_TRUE(waitUntil([&] { return settled(report); })) << m_prompts->messageTexts().join('|').toStdString();
    expectFamilies(report->Book(2));
    EXPECT_EQ(report->Book(2).text(1, 2, 10), msg(2915));
    EXPECT_EQ(report->Book(2).text(1, 3, 10), QStringLiteral("ID:0102"));
    clickBandTool(*report, "ID_Fermer");
    ASSERT_TRUE(waitUntil([&] { return report.isNull(); }));
}

} // namespace
} // namespace kz
