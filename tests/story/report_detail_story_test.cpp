// The contractor prints the report of "Villa" with the detail of the tasks:
// he chooses the report type in the report generator's list, sees the minute
// lines under "1.1 Fondations" with the task's total, then the lines merged
// and grouped under their family, then the minutes alone with their
// sub-totals. The estimate the main program holds is never written by the
// report: its working copy keeps its contents and time, and once the report
// is closed the main program saves and reopens it with the same totals.

#include "story.h"

#include "common/folders.h"
#include "common/message_table.h"
#include "common/report_hand_off_format.h"
#include "estimating/estimate/window_registry.h"
#include "estimating/estimatewindow/poste.h"
#include "platform/db/database.h"
#include "platform/sheet/workbook.h"
#include "platform/sheetview/sheet_view.h"
#include "reports/engine/running_marker.h"
#include "reports/window/report_gen.h"
#include "tests/support/article_databases.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QRadioButton>
#include <QTest>

namespace kz {
namespace {

class ReportDetailStory : public Story
{
protected:
    // "Villa.DEV": the task "Fondations" holds two lines of the same
    // concrete (1 and 2 m3 at 120, family "BET" of the price list
    // "Materiaux.kzb") and the mason's 10 hours at 45; "Murs" 20 blocks at 5.
    QString villa()
    {
        PathTable[1] = dataFile(QStringLiteral("Bases/"));
        QDir().mkpath(PathTable.value(1));
        const QString prices = makeArticleDatabase(PathTable.value(1), QStringLiteral("Materiaux.kzb"),
                                                   {{"Béton C25", "B25", "BET", "", "Unibeton", 120, "m3"}});
        addFamilyTree(prices, {{QStringLiteral("BET"), QStringLiteral("Bétons")}}, 1);
        const QString path = estimateFile(QStringLiteral("Villa.DEV"), {{"0100000000000000", 0, "Villa"},
                                                                        {"0101000000000000", 1, "Fondations"},
                                                                        {"0102000000000000", 2, "Murs"}});
        addMinuteLines(path, {{"0101000000000000", 0, "", "", 0, 0},
                              {"0101000000000000", 1, "Béton C25", "B25", 1, 120},
                              {"0101000000000000", 2, "Béton C25", "B25", 2, 120},
                              {"0101000000000000", 3, "Maçon", "", 10, 45},
                              {"0102000000000000", 0, "", "", 0, 0},
                              {"0102000000000000", 1, "Parpaing", "P20", 20, 5}});
        db::Workspace workspace;
        db::Database database = workspace.openDatabase(path);
        database.execute(QStringLiteral("UPDATE Minute SET Unit = 'm3', Familly = 'BET', DatabaseSource = "
                                        "'01 - Materiaux.kzb' WHERE Description = ?"),
                         {QStringLiteral("Béton C25")});
        database.execute(QStringLiteral("UPDATE Minute SET Unit = 'h' WHERE Description = ?"), {QStringLiteral("Maçon")});
        database.close();
        return path;
    }

    report::ReportGen *startGenerator()
    {
        QString failure;
        EXPECT_TRUE(report::runningMarker().take(failure)) << failure.toStdString();
        auto *generator = new report::ReportGen;
        generator->setAttribute(Qt::WA_DeleteOnClose);
        generator->showMaximized();
        return generator;
    }

    // Chooses the entry `caption` of the report type list as the user does:
    // the list opened, the entry clicked.
    static void chooseReportType(report::ReportGen &generator, int caption)
    {
        QComboBox *types = generator.findChild<QComboBox *>(QStringLiteral("ID_Type"));
        ASSERT_NE(types, nullptr);
        ASSERT_TRUE(types->isVisible());
        const int entry = types->findText(msg(caption));
        ASSERT_GE(entry, 0) << msg(caption).toStdString();
        types->showPopup();
        QAbstractItemView *list = types->view();
        ASSERT_TRUE(QTest::qWaitFor([&] { return list->isVisible(); }));
        const QRect place = list->visualRect(list->model()->index(entry, 0));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, place.center());
    }

    // Clicks the tool `id` of the report's bar and waits for the report it
    // builds again.
    bool rebuiltBy(report::ReportGen &generator, const char *id)
    {
        const int builds = generator.buildsEnded();
        clickBandTool(generator, id);
        return waitUntil([&] { return generator.buildsEnded() > builds && generator.isBuilt(); });
    }

    static int rowShowing(const sheet::Workbook &book, int column, const QString &text)
    {
        for (int row = 1; row <= book.lastRow(1); ++row)
            if (book.text(1, row, column) == text)
                return row;
        return 0;
    }

    static QByteArray digestOf(const QString &path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256)
                                              : QByteArray();
    }
};

TEST_F(ReportDetailStory, TheDetailOfTheTasksIsChosenInTheReportAndTheEstimateStaysUntouched)
{
    startProgram();
    m_prompts->queueFile(villa());
    click("ID_Open...");
    ASSERT_EQ(openWindows(), 1) << m_prompts->messageTexts().join('|').toStdString();
    click("ID_SommePV");
    const QStringList totals = pricesShown(QString());
    // The prices are sold at cost: he prints all the same.
    m_prompts->queueAnswer(MessageAnswer::Yes);
    click("ID_Generateuretats");
    ASSERT_EQ(m_prompts->messageTexts().last(), msg(9562).arg(ProgramPath + QStringLiteral("KZ6RGN"), DataPath));
    const QString workingCopy = EstimateWindows[window().QuotationID()].WindowFilePath;
    const QByteArray before = digestOf(workingCopy);
    const QDateTime modified = QFileInfo(workingCopy).lastModified();

    QPointer<report::ReportGen> generator = startGenerator();
    ASSERT_TRUE(waitUntil([&] { return generator && generator->isBuilt(); }));
    const sheet::Workbook *report = generator->sheetView().workbook();
    ASSERT_NE(report, nullptr);
    EXPECT_EQ(rowShowing(*report, 2, QStringLiteral("Béton C25")), 0) << "the bill alone at first";

    // No space between the bill's tasks: its blank rows shrink away.
    const int murs = rowShowing(*report, 1, QStringLiteral("Murs"));
    ASSERT_GT(murs, 0);
    ASSERT_EQ(report->text(1, murs - 1, 1), QString());
    EXPECT_FALSE(report->isRowHidden(1, murs - 1));
    inNextModalWindow(
        [](QWidget &dialog) {
            EXPECT_EQ(dialog.objectName(), QStringLiteral("Interligne"));
            dialog.findChild<QRadioButton *>(QStringLiteral("Option4"))->setChecked(true);
            pressOk(dialog);
        },
        "kz::LineSpacingDialog");
    ASSERT_TRUE(rebuiltBy(*generator, "ID_Interligne"));
    report = generator->sheetView().workbook();
    EXPECT_TRUE(report->isRowHidden(1, rowShowing(*report, 1, QStringLiteral("Murs")) - 1));
    snapshotOf(*generator, "report-bill-spacing");

    // The report with the detail of every line.
    chooseReportType(*generator, 1275);
    ASSERT_TRUE(waitUntil([&] { return generator->isBuilt() && generator->sheetView().workbook(); }));
    report = generator->sheetView().workbook();
    // The bill names the task in its first column.
    const int task = rowShowing(*report, 1, QStringLiteral("Fondations"));
    if (task == 0 || report->number(1, task + 6, 9) != 810)
        for (int row = 1; row <= report->lastRow(1); ++row)
            std::fprintf(stderr, "%d: %s [%s]\n", row, qPrintable(workbookRow(*report, 1, row, 9).join('|')),
                         qPrintable(report->text(1, row, 110)));
    ASSERT_GT(task, 0);
    snapshotOf(*generator, "report-detail");
    EXPECT_EQ(report->text(1, task + 2, 2), QStringLiteral("Béton C25"));
    EXPECT_EQ(report->number(1, task + 2, 4), 1);
    EXPECT_EQ(report->text(1, task + 3, 2), QStringLiteral("Béton C25"));
    EXPECT_EQ(report->number(1, task + 3, 4), 2);
    EXPECT_EQ(report->text(1, task + 4, 2), QStringLiteral("Maçon"));
    EXPECT_EQ(report->text(1, task + 4, 3), QStringLiteral("h"));
    EXPECT_EQ(report->number(1, task + 4, 4), 10);
    // At first the detail is masked: the lines' own selling prices are not
    // shown, the task's total is.
    EXPECT_EQ(report->number(1, task + 4, 8), 0);
    const int total = task + 6;
    EXPECT_TRUE(report->text(1, total, 2).startsWith(msg(6130))) << report->text(1, total, 2).toStdString();
    EXPECT_EQ(report->number(1, total, 9), 810);
    EXPECT_TRUE(waitUntil([&] { return !generator->columnTotalsPending(); }));

    // He unmasks the detail; asked whether its prices may be shown, brought
    // into line with the task's price: Yes.
    m_prompts->queueAnswer(MessageAnswer::Yes);
    ASSERT_TRUE(rebuiltBy(*generator, "ID_MaskDetail"));
    ASSERT_FALSE(m_prompts->messageTexts().isEmpty());
    EXPECT_TRUE(m_prompts->messageTexts().last().contains(msg(6783))) << m_prompts->messageTexts().last().toStdString();
    report = generator->sheetView().workbook();
    ASSERT_EQ(rowShowing(*report, 1, QStringLiteral("Fondations")), task);
    EXPECT_EQ(report->number(1, task + 4, 8), 45);
    EXPECT_EQ(report->number(1, task + 4, 9), 450);
    EXPECT_EQ(report->number(1, total, 9), 810);
    EXPECT_TRUE(waitUntil([&] { return !generator->columnTotalsPending(); }));

    // The references of the lines in the first column (the detail's prices
    // asked for again with the new build: Yes).
    m_prompts->queueAnswer(MessageAnswer::Yes);
    ASSERT_TRUE(rebuiltBy(*generator, "ID_DisplayRef"));
    report = generator->sheetView().workbook();
    EXPECT_EQ(report->text(1, task + 2, 1), QStringLiteral("B25"));
    EXPECT_EQ(report->text(1, task + 4, 2), QStringLiteral("Maçon"));
    EXPECT_EQ(report->number(1, task + 4, 9), 450);
    EXPECT_EQ(report->number(1, total, 9), 810);
    EXPECT_TRUE(waitUntil([&] { return !generator->columnTotalsPending(); }));

    // More room between the detail lines: the largest spacing.
    const double lineHeight = report->rowHeight(1, task + 4);
    inNextModalWindow(
        [](QWidget &dialog) {
            EXPECT_EQ(dialog.objectName(), QStringLiteral("InterlMinute"));
            dialog.findChild<QRadioButton *>(QStringLiteral("Option1"))->setChecked(true);
            pressOk(dialog);
        },
        "kz::LineSpacingDialog");
    m_prompts->queueAnswer(MessageAnswer::Yes);
    ASSERT_TRUE(rebuiltBy(*generator, "ID_Interligne"));
    report = generator->sheetView().workbook();
    EXPECT_GT(report->rowHeight(1, task + 4), lineHeight);
    EXPECT_EQ(report->number(1, task + 4, 9), 450);
    EXPECT_EQ(generator->Book(2).number(2, 108, 1), 1) << "kept with the report's layout";
    snapshotOf(*generator, "report-detail-tools");
    EXPECT_TRUE(waitUntil([&] { return !generator->columnTotalsPending(); }));
    // The column totals follow.
    EXPECT_TRUE(waitUntil([&] { return !generator->columnTotalsPending(); }));

    // Merged lines grouped by the families of the price lists.
    chooseReportType(*generator, 4570);
    ASSERT_TRUE(waitUntil([&] { return generator->isBuilt() && generator->sheetView().workbook(); }));
    report = generator->sheetView().workbook();
    snapshotOf(*generator, "report-families");
    const int family = rowShowing(*report, 2, QStringLiteral("Bétons"));
    ASSERT_GT(family, 0);
    EXPECT_EQ(report->text(1, family, 1), QStringLiteral("BET"));
    EXPECT_EQ(report->text(1, family + 1, 2), QStringLiteral("Béton C25"));
    EXPECT_EQ(report->number(1, family + 1, 4), 3);
    // Lines merged from the detail come masked: the amounts are the task's.
    EXPECT_EQ(report->number(1, family + 1, 9), 0);
    EXPECT_EQ(report->text(1, family + 2, 2), msg(6124) + QStringLiteral(" BET"));
    EXPECT_EQ(rowShowing(*report, 2, QStringLiteral("Maçon")), family + 4);

    // The minutes alone: every line, the task's total and the sub-totals.
    // Asked whether the bill's layout may give way to the minutes' own: Yes.
    m_prompts->queueAnswer(MessageAnswer::Yes);
    chooseReportType(*generator, 4674);
    ASSERT_TRUE(waitUntil([&] { return generator->isBuilt() && generator->sheetView().workbook(); }));
    report = generator->sheetView().workbook();
    snapshotOf(*generator, "report-minutes");
    EXPECT_GT(generator->Book(4).sheetCount(), 1) << "the environment workbook of the lists is loaded";
    const int description = 5; // the minute's layout: line number, then description
    const int macon = rowShowing(*report, description, QStringLiteral("Maçon"));
    ASSERT_GT(macon, 0);
    EXPECT_EQ(report->text(1, macon, 2), QStringLiteral("0101000000000000"));
    EXPECT_EQ(rowShowing(*report, description, msg(6325)), macon + 2);
    const int estimateTotal = rowShowing(*report, description, msg(6338) + QLatin1Char(' '));
    ASSERT_GT(estimateTotal, macon);

    // Nothing of the estimate was written.
    EXPECT_EQ(digestOf(workingCopy), before);
    EXPECT_EQ(QFileInfo(workingCopy).lastModified(), modified);

    clickBandTool(*generator, "ID_Fermer");
    ASSERT_TRUE(waitUntil([&] { return generator.isNull(); }));
    click("ID_Save");
    click("ID_Fermerdevis");
    ASSERT_EQ(openWindows(), 0);
    // Saved, the estimate is the archive "Villa.DVZ".
    m_prompts->queueFile(dataFile(QStringLiteral("Villa.DVZ")));
    click("ID_Open...");
    ASSERT_EQ(openWindows(), 1) << m_prompts->messageTexts().join('|').toStdString();
    EXPECT_EQ(pricesShown(QString()), totals);
}

} // namespace
} // namespace kz
