// The report generator KZ6RGN on the hand-off the main program leaves in the
// data folder: while it runs the main program sees it running; its report
// shows the estimate's bill; asking for a recalculation of the selling prices
// or for the rounding options hands back to the main program (request files,
// the running marker freed) and ends it; its close tool ends it with no
// request; a hand-off cut short stops it with one message.

#include "story.h"

#include "common/folders.h"
#include "common/message_table.h"
#include "common/program_end.h"
#include "common/separators.h"
#include "estimating/estimate/window_registry.h"
#include "estimating/estimatewindow/poste.h"
#include "common/report_hand_off_format.h"
#include "platform/sheet/workbook.h"
#include "platform/sheetview/sheet_view.h"
#include "reports/engine/running_marker.h"
#include "reports/window/report_gen.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QPointer>
#include <QProcess>

namespace kz {
namespace {

class ReportProgramStory : public Story
{
protected:
    // What the estimate window leaves before it starts the generator: the
    // working copy of "Villa" in the cache folder, its quotation workbook
    // with the bill on sheet 2, and the hand-off file.
    void leaveHandOff(bool pricesOutOfDate, int lines = kReportHandOffLines)
    {
        const QString database = EstimateWindows[window().QuotationID()].WindowFilePath;
        sheet::Workbook quotation;
        quotation.insertSheets(2, 1);
        quotation.setText(2, 3, 1, QStringLiteral("1.1"));
        quotation.setText(2, 3, 2, QStringLiteral("Maçonnerie"));
        quotation.setText(2, 3, 3, QStringLiteral("m2"));
        quotation.setNumber(2, 3, 4, 12);
        quotation.setNumber(2, 3, 8, 45.5);
        quotation.setFormula(2, 3, 9, QStringLiteral("D3*H3"));
        quotation.setText(2, 3, 10, QStringLiteral("0101000000000000"));
        quotation.setNumber(2, 1, 13, 5); // the total row
        quotation.setText(2, 5, 2, QStringLiteral("MONTANT TOTAL H.T."));
        quotation.setFormula(2, 5, 9, QStringLiteral("I3"));
        quotation.setMaxRow(2, 20);
        ASSERT_EQ(quotation.write(reportWorkbookPath()), sheet::SheetError::None);
        QStringList handOff{QString(), database, handOffFlag(pricesOutOfDate), DecimalSeparator};
        while (handOff.size() < 24)
            handOff << handOffWhole(0);
        handOff[8] = QStringLiteral("euro"); // the estimate's currency and cent words
        handOff[9] = QStringLiteral("euros");
        handOff[10] = QStringLiteral("centime");
        handOff[11] = QStringLiteral("centimes");
        handOff[22] = QStringLiteral("Français (Standard)");
        handOff << DataPath + QStringLiteral("Villa.DVZ"); // the estimate as the user knows it
        while (handOff.size() < lines)
            handOff << (handOff.size() >= 932 && handOff.size() < 1832 ? handOffReal(1) : handOffWhole(0));
        ASSERT_TRUE(writeHandOffLines(reportHandOffPath(), handOff).isEmpty());
    }

    // The contractor's estimate "Villa", open in the main program.
    void openVilla()
    {
        startProgram();
        const QString path = estimateFile(QStringLiteral("Villa.DEV"), {{"0100000000000000", 0, "Villa"},
                                                                        {"0101000000000000", 1, "Maçonnerie"}});
        m_prompts->queueFile(path);
        click("ID_Open...");
        ASSERT_EQ(openWindows(), 1) << m_prompts->messageTexts().join('|').toStdString();
    }

    // The generator started in this process as its program starts it.
    report::ReportGen *startGenerator()
    {
        QString failure;
        EXPECT_TRUE(report::runningMarker().take(failure)) << failure.toStdString();
        auto *window = new report::ReportGen;
        window->setAttribute(Qt::WA_DeleteOnClose);
        window->showMaximized();
        return window;
    }

    bool requestFileHolds(const QString &path, const QByteArray &line)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) && file.readAll() == line + "\r\n";
    }

    void forgetRequests()
    {
        for (const QString &path : {requestRecalcPath(), requestOptionsPath(), requestMinuteModePath(),
                                    requestNoCompensationPath()})
            QFile::remove(path);
    }
};

TEST_F(ReportProgramStory, TheMainProgramSeesTheGeneratorRunAsLongAsItLives)
{
    openVilla();
    leaveHandOff(false);
    QProcess generator;
    generator.setProgram(QCoreApplication::applicationDirPath() + QStringLiteral("/../bin/KZ6RGN"));
    generator.start();
    ASSERT_TRUE(generator.waitForStarted(30000)) << generator.errorString().toStdString();
    EXPECT_TRUE(waitUntil([] { return reportGeneratorIsRunning(); }, 60000));
    EXPECT_EQ(generator.state(), QProcess::Running);
    // The process gone, whatever way, the marker is free.
    generator.kill();
    ASSERT_TRUE(generator.waitForFinished(30000));
    EXPECT_FALSE(reportGeneratorIsRunning());
}

TEST_F(ReportProgramStory, TheReportShowsTheBillAndHandsBackForTheSellingPricesAndTheOptions)
{
    openVilla();
    leaveHandOff(false);
    QPointer<report::ReportGen> window = startGenerator();
    ASSERT_TRUE(waitUntil([&] { return window && window->isBuilt(); }));
    EXPECT_TRUE(window->isMaximized());
    snapshotOf(*window, "report-bill");
    EXPECT_TRUE(window->windowTitle().contains(QStringLiteral("Villa.DVZ")));
    sheet::SheetView &shown = window->sheetView();
    ASSERT_NE(shown.workbook(), nullptr);
    // The bill as the estimate laid it out, its amounts as values.
    const sheet::Workbook &report = *shown.workbook();
    EXPECT_EQ(report.text(1, 3, 2), QStringLiteral("Maçonnerie"));
    EXPECT_EQ(report.text(1, 3, 3), QStringLiteral("m2"));
    EXPECT_EQ(report.number(1, 3, 9), 546);
    EXPECT_FALSE(report.hasFormula(1, 3, 9));
    EXPECT_EQ(report.text(1, 5, 2), QStringLiteral("MONTANT TOTAL H.T."));
    EXPECT_EQ(report.number(1, 5, 9), 546);
    // The total written in words under it.
    EXPECT_EQ(report.text(1, 6, 2), QStringLiteral("Cinq cent quarante six euros."));
    EXPECT_EQ(window->billSheet().LastBillRow, 6);
    // The headers name the estimate's file.
    EXPECT_EQ(report.nameDefinition(msg(2427)), QStringLiteral("\"Villa.DVZ\""));
    EXPECT_TRUE(reportGeneratorIsRunning());

    // "Recalculer les prix de vente": the request for the main program, the
    // marker freed, the generator gone.
    clickBandTool(*window, "ID_CalcPV");
    ASSERT_TRUE(waitUntil([&] { return window.isNull(); }));
    EXPECT_TRUE(requestFileHolds(requestRecalcPath(), "Should recalc selling prices"));
    EXPECT_FALSE(QFile::exists(requestOptionsPath()));
    EXPECT_FALSE(reportGeneratorIsRunning());

    // Started again by the main program, it is asked for the rounding options.
    forgetRequests();
    window = startGenerator();
    ASSERT_TRUE(waitUntil([&] { return window && window->isBuilt(); }));
    clickBandTool(*window, "ID_Formatnombre");
    ASSERT_TRUE(waitUntil([&] { return window.isNull(); }));
    EXPECT_TRUE(requestFileHolds(requestOptionsPath(), "Should call options"));
    EXPECT_TRUE(requestFileHolds(requestRecalcPath(), "Should recalc selling prices"));
    EXPECT_FALSE(reportGeneratorIsRunning());

    // Closed by its tool: no request at all.
    forgetRequests();
    window = startGenerator();
    ASSERT_TRUE(waitUntil([&] { return window && window->isBuilt(); }));
    clickBandTool(*window, "ID_Fermer");
    ASSERT_TRUE(waitUntil([&] { return window.isNull(); }));
    EXPECT_FALSE(QFile::exists(requestRecalcPath()));
    EXPECT_FALSE(reportGeneratorIsRunning());
}

TEST_F(ReportProgramStory, SellingPricesOutOfDateAreOfferedForRecalculation)
{
    openVilla();
    leaveHandOff(true);
    forgetRequests();
    m_prompts->queueAnswer(MessageAnswer::Yes);
    QPointer<report::ReportGen> window = startGenerator();
    ASSERT_TRUE(waitUntil([&] { return window.isNull(); }));
    EXPECT_TRUE(m_prompts->messageTexts().contains(msg(3684) + QStringLiteral("\r\r") + msg(6827)))
        << m_prompts->messageTexts().join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(requestFileHolds(requestRecalcPath(), "Should recalc selling prices"));
    EXPECT_FALSE(reportGeneratorIsRunning());
}

TEST_F(ReportProgramStory, AHandOffCutShortStopsTheGeneratorWithOneMessage)
{
    openVilla();
    leaveHandOff(false, 1200);
    QString failure;
    ASSERT_TRUE(report::runningMarker().take(failure));
    const int shown = int(m_prompts->messageTexts().size());
    try {
        report::ReportGen window;
        ADD_FAILURE() << "the generator started on a short hand-off";
    } catch (const ProgramEnd &) {
    }
    ASSERT_EQ(int(m_prompts->messageTexts().size()), shown + 1);
    EXPECT_EQ(m_prompts->messageTexts().last(), msg(9591).arg(reportHandOffPath()).arg(1200).arg(kReportHandOffLines));
    EXPECT_FALSE(reportGeneratorIsRunning());
}

} // namespace
} // namespace kz
