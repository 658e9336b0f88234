// The report generator KZ6RGN on the hand-off the main program leaves in the
// data folder: while it runs the main program sees it running; its report
// shows the estimate's bill; asking for a recalculation of the selling prices
// or for the rounding options hands back to the main program (request files,
// the running marker freed) and ends it; its close tool ends it with no
// request; a hand-off cut short stops it with one message. Started by the
// report tool of the main program itself, the real generator shows the bill,
// hands back for a recalculation and comes back with the recalculated total.

#include "story.h"

#include "common/folders.h"
#include "common/message_table.h"
#include "common/program_end.h"
#include "common/separators.h"
#include "common/report_hand_off_format.h"
#include "estimating/environment/environment_tabs.h"
#include "estimating/estimate/estimate_context.h"
#include "estimating/estimate/interface_state.h"
#include "estimating/estimate/window_registry.h"
#include "estimating/estimatewindow/companion_wait.h"
#include "estimating/estimatewindow/poste.h"
#include "estimating/estimatewindow/report_hand_off.h"
#include "estimating/quotation/quotation_settings.h"
#include "estimating/recalc/estimate_rates.h"
#include "platform/db/database.h"
#include "reports/engine/hand_off.h"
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

    bool anyRequestLeft()
    {
        for (const QString &path : {requestRecalcPath(), requestOptionsPath(), requestMinuteModePath(),
                                    requestNoCompensationPath()})
            if (QFile::exists(path))
                return true;
        return false;
    }

    // The generator built beside the tests, installed in the program folder.
    void installGenerator()
    {
        const QString target = ProgramPath + QStringLiteral("KZ6RGN");
        QFile::remove(target);
        // A copy of its own: the main program refuses to start a generator whose program file
        // runs, and stories beside this one run the build's generator.
        ASSERT_TRUE(QFile::copy(QCoreApplication::applicationDirPath() + QStringLiteral("/../bin/KZ6RGN"), target));
    }

    // "Villa" open in the main program, its masonry priced in the minute
    // (12 x 45.5) and its selling prices not yet calculated; `client` goes
    // into its management record first when given. A total sold at its cost
    // is asked about at the report tool: the answer Yes is queued.
    void openVillaPricedByMinute(const QString &client = {})
    {
        startProgram();
        const QString path = estimateFile(QStringLiteral("Villa.DEV"), {{"0100000000000000", 0, "Villa"},
                                                                        {"0101000000000000", 1, "Maçonnerie"}},
                                          "m2");
        if (!client.isEmpty()) {
            db::Workspace workspace;
            db::Database database = workspace.openDatabase(path);
            database.execute(QStringLiteral("DELETE FROM ManagementQuotationTable"));
            database.execute(QStringLiteral("INSERT INTO ManagementQuotationTable ([QUO-ClientNumber], [QUO-Company]) "
                                            "VALUES (?, ?)"),
                             {db::Value(QStringLiteral("C042")), db::Value(client)});
            database.close();
        }
        m_prompts->queueFile(path);
        click("ID_Open...");
        ASSERT_EQ(openWindows(), 1) << m_prompts->messageTexts().join('|').toStdString();
        priceByMinute(QStringLiteral("Maçonnerie"), "Parpaings", "12", "45.5");
    }
    void answerYesWhenSoldAtCost()
    {
        const sheet::Workbook &book = estimate().quotation();
        const double cost = book.number(1, 3, 6), selling = book.number(1, 3, 9);
        if (selling != 0 && cost > selling * 0.99 && cost < selling * 1.01)
            m_prompts->queueAnswer(MessageAnswer::Yes);
    }

    // The main program's wait for its generator is over: no panel, every
    // window in reach again.
    bool waitEnded()
    {
        return !CompanionWait::of(window()).waiting() && !waitPanelOf(window())->isVisible()
               && KeepWindowsDisabled == 0 && WindowsDisabled == 0;
    }
};

// What the person at the generator's screen does, run after run (see
// reports/window/scripted_user.h); gone with the story.
class GeneratorUser
{
public:
    explicit GeneratorUser(const QString &script, QStringList goFiles)
        : m_script(script), m_goFiles(std::move(goFiles))
    {
        qputenv("KZ_REPORT_USER", script.toUtf8());
    }
    // A story that stopped half way leaves no generator waiting behind it.
    ~GeneratorUser()
    {
        qunsetenv("KZ_REPORT_USER");
        QFile::remove(m_script);
        for (const QString &go : m_goFiles)
            QFile(go).open(QIODevice::WriteOnly);
    }
    void plan(const QStringList &runs)
    {
        QFile file(m_script);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(runs.join(QStringLiteral("\n\n")).toUtf8() + "\n");
    }

private:
    QString m_script;
    QStringList m_goFiles;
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
    // Prices out of date: "Recalculer les prix de vente" is offered only
    // then. The question after the build is answered No.
    leaveHandOff(true);
    m_prompts->queueAnswer(MessageAnswer::No);
    QPointer<report::ReportGen> window = startGenerator();
    ASSERT_TRUE(waitUntil([&] { return window && window->isBuilt() && window->Timer4IsOver; }));
    EXPECT_TRUE(window->isMaximized());
    snapshotOf(*window, "report-bill");
    EXPECT_TRUE(window->windowTitle().contains(QStringLiteral("Villa.DVZ")));
    sheet::SheetView &shown = window->sheetView();
    ASSERT_NE(shown.workbook(), nullptr);
    // The bill as the estimate laid it out, its amounts as values.
    const sheet::Workbook &report = *shown.workbook();
    // Its heading rows are the pages' headers: the report starts with the task.
    EXPECT_EQ(report.text(1, 1, 2), QStringLiteral("Maçonnerie"));
    EXPECT_EQ(report.text(1, 1, 3), QStringLiteral("m2"));
    EXPECT_EQ(report.number(1, 1, 9), 546);
    EXPECT_FALSE(report.hasFormula(1, 1, 9));
    EXPECT_EQ(report.text(1, 3, 2), QStringLiteral("MONTANT TOTAL H.T."));
    EXPECT_EQ(report.number(1, 3, 9), 546);
    // The total written in words under it.
    EXPECT_EQ(report.text(1, 4, 2), QStringLiteral("Cinq cent quarante six euros."));
    EXPECT_EQ(window->billSheet().LastBillRow, 4);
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
    leaveHandOff(false);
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

TEST_F(ReportProgramStory, TheReportToolStartsTheGeneratorWhichHandsBackForARecalculationAndComesBack)
{
    // "Villa", its client in its management record; the contractor prices
    // its masonry in the minute.
    ASSERT_NO_FATAL_FAILURE(openVillaPricedByMinute(QStringLiteral("Dupont et fils")));
    const QString totalBefore = pricesShown(QString()).value(2);
    answerYesWhenSoldAtCost();
    installGenerator();

    const QString shots = qEnvironmentVariable("KZ_STORY_SHOTS");
    const auto shot = [&](const char *name) {
        return shots.isEmpty() ? QString() : QStringLiteral("shot ") + shots + QLatin1Char('/') + QLatin1String(name);
    };
    // What he does at the generator's screen, run after run: looks at the
    // report, then clicks a tool or answers the question it asks.
    const auto run = [&](int n, const QString &then, const char *picture) {
        QStringList orders{QStringLiteral("shown ") + dataFile(QStringLiteral("shown-%1.vts").arg(n))};
        if (!shot(picture).isEmpty())
            orders << shot(picture);
        orders << QStringLiteral("waitfor ") + dataFile(QStringLiteral("go-%1").arg(n)) << then;
        return orders.join(QLatin1Char('\n'));
    };
    GeneratorUser user(dataFile(QStringLiteral("generator-user.txt")),
                       {dataFile(QStringLiteral("go-1")), dataFile(QStringLiteral("go-2")), dataFile(QStringLiteral("go-3"))});
    const QString question = dataFile(QStringLiteral("question-1.txt"));
    user.plan({run(1, QStringLiteral("answer yes ") + question, "report-program-first.png"),
               run(2, QStringLiteral("click ID_Fermer"), "report-program-again.png"),
               run(3, QStringLiteral("click ID_Fermer"), "report-program-third.png")});
    const auto shownReport = [&](int n, sheet::Workbook &report) {
        const QString file = dataFile(QStringLiteral("shown-%1.vts").arg(n));
        return waitUntil([&] { return QFile::exists(file); }, 120000) && report.read(file) == sheet::SheetError::None;
    };
    const auto go = [&](int n) { QFile(dataFile(QStringLiteral("go-%1").arg(n))).open(QIODevice::WriteOnly); };
    const auto rowOf = [](const sheet::Workbook &report, const QString &start) {
        for (int row = 1; row <= report.lastRow(1); ++row)
            if (report.text(1, row, 1).trimmed().startsWith(start) || report.text(1, row, 2).startsWith(start))
                return row;
        return 0;
    };
    const auto totalOf = [&](const sheet::Workbook &report) { return rowOf(report, QStringLiteral("MONTANT TOTAL")); };

    // The report tool of the estimate window: the generator starts and shows
    // the bill while the main program waits for it.
    click("ID_Generateuretats");
    sheet::Workbook first;
    ASSERT_TRUE(shownReport(1, first)) << m_prompts->messageTexts().join('|').toStdString();
    EXPECT_TRUE(reportGeneratorIsRunning());
    EXPECT_TRUE(waitPanelOf(window())->isVisible());
    const int task = rowOf(first, QStringLiteral("Maçonnerie"));
    ASSERT_GT(task, 0);
    EXPECT_EQ(first.text(1, task, 3), QStringLiteral("m2"));
    const int total = totalOf(first);
    ASSERT_GT(total, 1);
    // Its selling prices out of date, the main program's total is no number.
    EXPECT_EQ(totalBefore, QStringLiteral("#N/A"));
    EXPECT_EQ(first.text(1, total, 9), QStringLiteral("#N/A"));
    // No words for an amount that cannot be trusted.
    EXPECT_EQ(first.text(1, total + 1, 2), QString());
    // The client of the management record, for the report's header.
    EXPECT_EQ(first.nameDefinition(msg(7085) + msg(6037).replace(QLatin1Char(' '), QLatin1Char('_'))),
              QStringLiteral("\"Dupont et fils\""));
    EXPECT_EQ(first.nameDefinition(msg(2427)), QStringLiteral("\"Villa.DEV\""));

    // The generator offers the recalculation of the selling prices; he
    // answers Yes: it hands back and ends, the main program recalculates
    // and starts it again on the new totals.
    go(1);
    ASSERT_TRUE(waitUntil([&] { return QFile::exists(question); }, 60000));
    QFile asked(question);
    ASSERT_TRUE(asked.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(asked.readAll()), msg(3684) + QStringLiteral("\r\r") + msg(6827));
    sheet::Workbook again;
    ASSERT_TRUE(shownReport(2, again)) << m_prompts->messageTexts().join('|').toStdString();
    EXPECT_TRUE(reportGeneratorIsRunning());
    EXPECT_FALSE(anyRequestLeft());
    const int totalAgain = totalOf(again);
    ASSERT_GT(totalAgain, 1);
    EXPECT_EQ(QString::number(again.number(1, totalAgain, 9)), pricesShown(QString()).value(2));
    EXPECT_EQ(again.number(1, totalAgain, 9), 546);
    // The total written in words under it.
    EXPECT_EQ(again.text(1, totalAgain + 1, 2), QStringLiteral("Cinq cent quarante six euros."));

    // Closed: the main program runs on, nothing left behind but the
    // report's profile, recorded for the next time.
    go(2);
    ASSERT_TRUE(waitUntil([&] { return waitEnded(); }, 60000));
    EXPECT_FALSE(reportGeneratorIsRunning());
    EXPECT_FALSE(QFile::exists(reportRunningMarkerPath()));
    EXPECT_FALSE(anyRequestLeft());
    sheet::Workbook profile;
    ASSERT_EQ(profile.read(dataFile(QStringLiteral("Generic.PFL"))), sheet::SheetError::None);
    EXPECT_EQ(profile.text(2, 112, 1), msg(7009));

    // A second click of the report tool opens it again (the total sold at
    // its cost is asked about first; he answers Yes).
    m_prompts->queueAnswer(MessageAnswer::Yes);
    click("ID_Generateuretats");
    sheet::Workbook third;
    ASSERT_TRUE(shownReport(3, third)) << m_prompts->messageTexts().join('|').toStdString();
    EXPECT_EQ(QString::number(third.number(1, totalOf(third), 9)), pricesShown(QString()).value(2));
    go(3);
    ASSERT_TRUE(waitUntil([&] { return waitEnded(); }, 60000));
    EXPECT_FALSE(reportGeneratorIsRunning());
    click("ID_Save");
}

TEST_F(ReportProgramStory, TheRecalculationToolOfTheReportHandsBackAndTheMainProgramStartsItAgain)
{
    // "Villa", its masonry priced in the minute and not yet calculated.
    ASSERT_NO_FATAL_FAILURE(openVillaPricedByMinute());
    answerYesWhenSoldAtCost();
    installGenerator();

    // At the generator's screen, run after run: he looks at the report; in
    // the first run he answers No to the question of the prices, then asks
    // for the recalculation with the report's own tool.
    const QString shots = qEnvironmentVariable("KZ_STORY_SHOTS");
    const auto look = [&](int n, const char *picture) {
        QStringList orders{QStringLiteral("shown ") + dataFile(QStringLiteral("shown-%1.vts").arg(n))};
        if (!shots.isEmpty())
            orders << QStringLiteral("shot ") + shots + QLatin1Char('/') + QLatin1String(picture);
        orders << QStringLiteral("waitfor ") + dataFile(QStringLiteral("go-%1").arg(n));
        return orders;
    };
    const QString question = dataFile(QStringLiteral("question-1.txt"));
    const QStringList goFiles{dataFile(QStringLiteral("go-1")), dataFile(QStringLiteral("go-tool")),
                              dataFile(QStringLiteral("go-2")), dataFile(QStringLiteral("go-3"))};
    GeneratorUser user(dataFile(QStringLiteral("generator-user.txt")), goFiles);
    user.plan({(look(1, "report-tool-first.png")
                << QStringLiteral("answer no ") + question << QStringLiteral("waitfor ") + goFiles.at(1)
                << QStringLiteral("click ID_CalcPV"))
                   .join(QLatin1Char('\n')),
               (look(2, "report-tool-recalculated.png") << QStringLiteral("click ID_Fermer")).join(QLatin1Char('\n')),
               (look(3, "report-tool-reopened.png") << QStringLiteral("click ID_Fermer")).join(QLatin1Char('\n'))});
    const auto shownReport = [&](int n, sheet::Workbook &report) {
        const QString file = dataFile(QStringLiteral("shown-%1.vts").arg(n));
        return waitUntil([&] { return QFile::exists(file); }, 120000) && report.read(file) == sheet::SheetError::None;
    };
    const auto go = [&](const QString &file) { QFile(file).open(QIODevice::WriteOnly); };
    const auto totalRow = [](const sheet::Workbook &report) {
        for (int row = 1; row <= report.lastRow(1); ++row)
            if (report.text(1, row, 2).startsWith(QStringLiteral("MONTANT TOTAL")))
                return row;
        return 0;
    };

    // The report tool: the bill, its total no number while the prices wait.
    click("ID_Generateuretats");
    sheet::Workbook first;
    ASSERT_TRUE(shownReport(1, first)) << m_prompts->messageTexts().join('|').toStdString();
    ASSERT_GT(totalRow(first), 0);
    EXPECT_EQ(first.text(1, totalRow(first), 9), QStringLiteral("#N/A"));
    // The first page opens with the bill's headings, from the layout.
    EXPECT_EQ(first.text(1, 1, 2), QStringLiteral("Désignation"));

    // No to the question: the report stays as it is; then its tool
    // "Recalculer les prix de vente": it hands back and ends, the main
    // program recalculates and starts it again.
    go(goFiles.at(0));
    ASSERT_TRUE(waitUntil([&] { return QFile::exists(question); }, 60000));
    EXPECT_TRUE(reportGeneratorIsRunning());
    go(goFiles.at(1));
    sheet::Workbook again;
    ASSERT_TRUE(shownReport(2, again)) << m_prompts->messageTexts().join('|').toStdString();
    EXPECT_TRUE(reportGeneratorIsRunning());
    EXPECT_FALSE(anyRequestLeft()) << "the main program took the request";
    const int total = totalRow(again);
    ASSERT_GT(total, 0);
    EXPECT_EQ(again.number(1, total, 9), 546);
    EXPECT_EQ(QString::number(again.number(1, total, 9)), pricesShown(QString()).value(2));
    EXPECT_EQ(again.text(1, total + 1, 2), QStringLiteral("Cinq cent quarante six euros."));

    // He closes it: the main program is his again, its total calculated.
    go(goFiles.at(2));
    ASSERT_TRUE(waitUntil([&] { return waitEnded(); }, 60000));
    EXPECT_FALSE(reportGeneratorIsRunning());
    EXPECT_FALSE(anyRequestLeft());
    EXPECT_EQ(pricesShown(QString()).value(2), QStringLiteral("546"));
    EXPECT_TRUE(QFile::exists(dataFile(QStringLiteral("Generic.PFL"))));

    // A second click of the report tool opens the report again, with the
    // same total and no question.
    m_prompts->queueAnswer(MessageAnswer::Yes);
    click("ID_Generateuretats");
    sheet::Workbook third;
    ASSERT_TRUE(shownReport(3, third)) << m_prompts->messageTexts().join('|').toStdString();
    EXPECT_EQ(third.number(1, totalRow(third), 9), 546);
    go(goFiles.at(3));
    ASSERT_TRUE(waitUntil([&] { return waitEnded(); }, 60000));
    EXPECT_FALSE(reportGeneratorIsRunning());
    click("ID_Save");
}

TEST_F(ReportProgramStory, InBillCoefficientModeTheReportShowsHowEachSellingPriceIsBuilt)
{
    // "Villa" priced with bill coefficients: its masonry sells at its cost
    // times the overheads' 1.1 and the margin's 1.05.
    startProgram();
    const QString path = estimateFile(QStringLiteral("Villa.DEV"), {{"0100000000000000", 0, "Villa"},
                                                                    {"0101000000000000", 1, "Maçonnerie"}},
                                      "m2");
    {
        db::Workspace workspace;
        db::Database database = workspace.openDatabase(path);
        database.execute(QStringLiteral("UPDATE OptionsTable SET OptionValue = ? WHERE OptionLabel = 'Envir_Word'"),
                         {db::Value(0x800)});
        database.execute(QStringLiteral("UPDATE WordProc SET WPRBordText01 = ?, WPRBordValue01 = ?, "
                                        "WPRBordText02 = ?, WPRBordValue02 = ? WHERE WPRIndex = ?"),
                         {db::Value(QStringLiteral("Frais généraux")), db::Value(1.1), db::Value(QStringLiteral("Marge")),
                          db::Value(1.05), db::Value(QStringLiteral("0101000000000000"))});
        database.close();
    }
    m_prompts->queueFile(path);
    click("ID_Open...");
    ASSERT_EQ(openWindows(), 1) << m_prompts->messageTexts().join('|').toStdString();
    priceByMinute(QStringLiteral("Maçonnerie"), "Parpaings", "12", "50");
    click("ID_SommePV");
    const sheet::Workbook &book = estimate().quotation();
    const double cost = book.number(1, 3, 6), selling = book.number(1, 3, 9);
    if (selling != 0 && cost > selling * 0.99 && cost < selling * 1.01)
        m_prompts->queueAnswer(MessageAnswer::Yes);
    installGenerator();
    const QString shown = dataFile(QStringLiteral("shown-1.vts"));
    QStringList orders{QStringLiteral("shown ") + shown};
    if (const QString shots = qEnvironmentVariable("KZ_STORY_SHOTS"); !shots.isEmpty())
        orders << QStringLiteral("shot ") + shots + QStringLiteral("/report-program-coefficients.png");
    orders << QStringLiteral("waitfor ") + dataFile(QStringLiteral("go-1")) << QStringLiteral("click ID_Fermer");
    GeneratorUser user(dataFile(QStringLiteral("generator-user.txt")), {dataFile(QStringLiteral("go-1"))});
    user.plan({orders.join(QLatin1Char('\n'))});

    click("ID_Generateuretats");
    ASSERT_TRUE(waitUntil([&] { return QFile::exists(shown); }, 120000)) << m_prompts->messageTexts().join('|').toStdString();
    sheet::Workbook report;
    ASSERT_EQ(report.read(shown), sheet::SheetError::None);
    QFile(dataFile(QStringLiteral("go-1"))).open(QIODevice::WriteOnly);
    int task = 0;
    for (int row = 1; row <= report.lastRow(1) && !task; ++row)
        if (report.text(1, row, 1).trimmed() == QStringLiteral("Maçonnerie"))
            task = row;
    ASSERT_GT(task, 0);
    QStringList rows;
    for (int row = task; row <= task + 6; ++row)
        rows << report.text(1, row, 2) + QLatin1Char('|') + report.text(1, row, 4) + QLatin1Char('|')
                    + QString::number(report.number(1, row, 8)) + QLatin1Char('|') + QString::number(report.number(1, row, 9));
    const QString seen = rows.join(QStringLiteral(" / "));
    // The task's base price, then each coefficient with the price it gives,
    // then the task's selling total.
    EXPECT_EQ(report.number(1, task, 8), 600) << seen.toStdString();
    int overheads = 0;
    for (int row = task + 1; row <= task + 6 && !overheads; ++row)
        if (report.text(1, row, 2) == QStringLiteral("Frais généraux"))
            overheads = row;
    ASSERT_GT(overheads, 0) << seen.toStdString();
    EXPECT_EQ(report.number(1, overheads, 4), 1.1);
    EXPECT_EQ(report.number(1, overheads, 9), 660);
    EXPECT_EQ(report.text(1, overheads + 1, 2), QStringLiteral("Marge"));
    EXPECT_EQ(report.number(1, overheads + 1, 9), 693);
    EXPECT_EQ(report.number(1, overheads + 3, 9), 693) << seen.toStdString();
    EXPECT_TRUE(report.text(1, overheads + 3, 2).startsWith(msg(6130))) << seen.toStdString();
    ASSERT_TRUE(waitUntil([&] { return waitEnded(); }, 60000));
    click("ID_Save");
}

TEST_F(ReportProgramStory, AGeneratorAlreadyRunningKeepsItsMarkerAndTheReportToolSaysSo)
{
    openVilla();
    leaveHandOff(false);
    // A generator started by hand on the hand-off left earlier.
    QProcess generator;
    generator.setProgram(QCoreApplication::applicationDirPath() + QStringLiteral("/../bin/KZ6RGN"));
    generator.start();
    ASSERT_TRUE(generator.waitForStarted(30000));
    ASSERT_TRUE(waitUntil([] { return reportGeneratorIsRunning(); }, 60000));
    installGenerator();
    const int shown = int(m_prompts->messageTexts().size());
    click("ID_Generateuretats");
    ASSERT_TRUE(waitUntil([&] { return int(m_prompts->messageTexts().size()) > shown; }, 30000));
    EXPECT_EQ(m_prompts->messageTexts().last(), msg(4191));
    // Its marker is still there and still held.
    EXPECT_TRUE(QFile::exists(reportRunningMarkerPath()));
    EXPECT_TRUE(reportGeneratorIsRunning());
    EXPECT_TRUE(waitEnded());
    generator.kill();
    ASSERT_TRUE(generator.waitForFinished(30000));
    EXPECT_FALSE(reportGeneratorIsRunning());
}

TEST_F(ReportProgramStory, WhatTheMainProgramHandsOffIsWhatTheGeneratorReads)
{
    openVilla();
    EstimateContext &villa = estimate();
    EnvironmentVariables &variables = environmentState(villa).variables;
    variables.EnvVarNames[0] = QStringLiteral("Surface\nhabitable");
    variables.EnvVarValues[0] = QStringLiteral("120,5");
    EstimateRates &rates = estimateRates(villa);
    rates.CurrencyCode[1] = QStringLiteral("EURO");
    rates.CurrencyCode[2] = QStringLiteral("F");
    rates.CurrencyRate[1] = 1.25;
    rates.CurrencyRate[2] = 0;
    rates.SupplyKindName[3] = QStringLiteral("Béton\r\nprêt");
    ASSERT_TRUE(WriteReportHandOff(villa).isEmpty());

    report::ReportHandOff read;
    sheet::Workbook quotation;
    QString failure;
    report::emptyHandOffNumberWarned() = false;
    ASSERT_TRUE(report::ReadHandOffFile(read, quotation, failure)) << failure.toStdString();
    EXPECT_EQ(read.EstimateDatabasePath, EstimateWindows[window().QuotationID()].WindowFilePath);
    EXPECT_EQ(read.DecimalSeparator, DecimalSeparator);
    EXPECT_EQ(read.MaxiTotalLine, quotationSettings(villa).MaxiTotalLine);
    EXPECT_EQ(read.FreeBottomLines, quotationSettings(villa).FreeBottomLines);
    EXPECT_EQ(read.EnvirWord, qint16(villa.window().EnvirWord));
    EXPECT_EQ(read.MasterMoney, villa.window().MasterMoney);
    EXPECT_TRUE(read.DisplayFileName.endsWith(QStringLiteral("Villa.DEV"), Qt::CaseInsensitive));
    // Line breaks become blanks, every later line in its place.
    EXPECT_EQ(read.EnvVarNames[0], QStringLiteral("Surface habitable"));
    EXPECT_EQ(read.EnvVarValues[0], QStringLiteral("120,5"));
    EXPECT_EQ(read.SupplyKindName[3], QStringLiteral("Béton  prêt"));
    // Codes of three characters, cut or padded.
    EXPECT_EQ(read.CurrencyCode[1], QStringLiteral("EUR"));
    EXPECT_EQ(read.CurrencyCode[2], QStringLiteral("F  "));
    EXPECT_EQ(read.CurrencyRate[1], 1.25);
    EXPECT_EQ(read.CurrencyRate[2], 0);
    EXPECT_EQ(read.emptyRealLines, 0);
    for (int entry = 1; entry <= 56; ++entry)
        EXPECT_EQ(report::paletteEntryColour(read.Palette[size_t(entry - 1)]) & 0xffffff,
                  villa.quotation().paletteColor(entry) & 0xffffff)
            << entry;
    // The quotation workbook as the window holds it.
    EXPECT_EQ(quotation.text(1, 4, 10), villa.quotation().text(1, 4, 10));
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
