// A contractor prints his estimate "Ecole" through the report generator and
// hands it to the work follow-up program. The estimate window writes the
// hand-off files, starts the program and waits behind its waiting panel,
// every window out of reach, until the program ends; when the generator
// hands work back (a recalculation, the rounding options, the minute
// rounding) the estimate is recalculated and the generator started again.
// Without the generator installed, the files are written and one message
// says so.

#include "story.h"

#include "common/folders.h"
#include "common/message_table.h"
#include "estimating/estimate/estimate_context.h"
#include "estimating/estimate/interface_state.h"
#include "estimating/estimatewindow/companion_wait.h"
#include "estimating/estimatewindow/poste.h"
#include "estimating/estimatewindow/report_hand_off.h"
#include "platform/sheet/workbook.h"

#include <QDialog>
#include <QFile>
#include <QFileInfo>
#include <QLabel>

namespace kz {
namespace {

class ReportGeneratorStory : public Story
{
protected:
    QString openEcole()
    {
        startProgram();
        const QString path = estimateFile(QStringLiteral("Ecole.DEV"), {{"0100000000000000", 0, "Ecole"},
                                                                        {"0101000000000000", 1, "Charpente"},
                                                                        {"0102000000000000", 2, "Couverture"}});
        m_prompts->queueFile(path);
        click("ID_Open...");
        EXPECT_EQ(openWindows(), 1) << m_prompts->messageTexts().join('|').toStdString();
        priceByMinute(QStringLiteral("Charpente"), "Poutre", "2", "50");
        return path;
    }

    // The companion stand-in installed as the program `name` of the program folder.
    static void install(const QString &name)
    {
        const QString target = ProgramPath + name;
        QFile::remove(target);
        ASSERT_TRUE(QFile::copy(QStringLiteral(KZ_COMPANION_STUB), target));
        QFile::setPermissions(target, QFile::permissions(target) | QFileDevice::ExeOwner);
    }

    void script(int run, const QByteArray &orders)
    {
        QFile file(dataFile(QStringLiteral("companion-stub-%1.txt").arg(run)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(orders);
    }

    int runs()
    {
        QFile file(dataFile(QStringLiteral("companion-runs.txt")));
        return file.open(QIODevice::ReadOnly) ? int(file.readAll().count('\n')) : 0;
    }

    bool waitingPanelShown() { return waitPanelOf(window())->isVisible(); }

    // The wait is over: no panel, the windows in reach again.
    bool waitEnded()
    {
        return !CompanionWait::of(window()).waiting() && !waitingPanelShown() && KeepWindowsDisabled == 0
               && WindowsDisabled == 0;
    }

    QStringList handOffLines()
    {
        QFile file(reportHandOffPath());
        if (!file.open(QIODevice::ReadOnly))
            return {};
        QString text = QString::fromUtf8(file.readAll());
        text.chop(2);
        return text.split(QStringLiteral("\r\n"));
    }
};

TEST_F(ReportGeneratorStory, WithoutTheGeneratorTheFilesAreWrittenAndOneMessageSaysSo)
{
    openEcole();
    const int shown = int(m_prompts->messageTexts().size());
    click("ID_Generateuretats");
    ASSERT_EQ(int(m_prompts->messageTexts().size()), shown + 1) << m_prompts->messageTexts().join('|').toStdString();
    EXPECT_EQ(m_prompts->messageTexts().last(), msg(9562).arg(ProgramPath + QStringLiteral("KZ6RGN"), DataPath));
    EXPECT_TRUE(waitEnded());

    const QStringList lines = handOffLines();
    ASSERT_EQ(lines.size(), kReportHandOffLines);
    EXPECT_EQ(lines.at(1), EstimateWindows[window().QuotationID()].WindowFilePath);
    EXPECT_TRUE(lines.at(24).endsWith(QStringLiteral("Ecole.DEV"), Qt::CaseInsensitive)) << lines.at(24).toStdString();
    sheet::Workbook report;
    ASSERT_EQ(report.read(reportWorkbookPath()), sheet::SheetError::None);
    // The leaf tasks marked for the generator, the estimate itself not.
    EXPECT_EQ(report.number(1, 3, 253), 0);
    EXPECT_EQ(report.number(1, 4, 253), -1);
    EXPECT_EQ(report.number(1, 5, 253), -1);
    EXPECT_EQ(report.text(1, 4, 1).trimmed(), QStringLiteral("Charpente"));
    sheet::Workbook environment;
    EXPECT_EQ(environment.read(reportEnvironmentWorkbookPath()), sheet::SheetError::None);

    // Everything is in reach again: he saves.
    click("ID_Save");
}

TEST_F(ReportGeneratorStory, TheWaitLastsAsLongAsTheGeneratorAndFollowsItsRequests)
{
    openEcole();
    install(QStringLiteral("KZ6RGN"));
    enum class Options { None, Validate, Cancel };
    const struct Case
    {
        const char *name;
        QByteArray firstRun;
        Options options;
        int runs;
    } cases[] = {
        {"ends", "hold\nwaitfor release\n", Options::None, 1},
        {"asks for a recalculation", "hold\ntouch PVCalc.TMP\n", Options::None, 2},
        {"asks for the rounding options, validated", "touch COption.TMP\ntouch PVCalc.TMP\n", Options::Validate, 2},
        {"asks for the rounding options, cancelled", "touch COption.TMP\ntouch PVCalc.TMP\n", Options::Cancel, 2},
        {"asks for the minute rounding", "touch ModeChg.TMP\ntouch PVCalc.TMP\n", Options::None, 2},
        {"crashes", "hold\ncrash\n", Options::None, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(dataFile(QStringLiteral("companion-runs.txt")));
        QFile::remove(dataFile(QStringLiteral("release")));
        script(1, c.firstRun);
        script(2, "hold\n");
        if (c.options != Options::None)
            inNextModalWindow(
                [&](QWidget &dialog) {
                    if (c.options == Options::Validate)
                        clickButton(dialog, "Command1");
                    else
                        static_cast<QDialog &>(dialog).reject();
                },
                "kz::OptionForm");
        // A total sold at cost (within 1 %) is asked about first; he answers Yes.
        const sheet::Workbook &book = estimate().quotation();
        const double cost = book.number(1, 3, 6), selling = book.number(1, 3, 9);
        const bool asked = selling != 0 && cost > selling * 0.99 && cost < selling * 1.01;
        if (asked)
            m_prompts->queueAnswer(MessageAnswer::Yes);
        const int shown = int(m_prompts->messageTexts().size()) + (asked ? 1 : 0);
        click("ID_Generateuretats");
        if (c.runs == 1 && QByteArray(c.firstRun).contains("waitfor")) {
            // While it runs: the panel says so and nothing else can be reached.
            ASSERT_TRUE(waitUntil([&] { return runs() == 1; }));
            EXPECT_TRUE(waitingPanelShown());
            EXPECT_EQ(WindowsDisabled, -1);
            ASSERT_TRUE(waitUntil([&] { return waitPanelOf(window())->text().startsWith(msg(4192)); }));
            QFile(dataFile(QStringLiteral("release"))).open(QIODevice::WriteOnly);
        }
        ASSERT_TRUE(waitUntil([&] { return waitEnded(); }, 30000));
        EXPECT_EQ(runs(), c.runs);
        EXPECT_EQ(int(m_prompts->messageTexts().size()), shown) << m_prompts->messageTexts().join('|').toStdString();
        for (const char *request : {"PVCalc.TMP", "COption.TMP", "ModeChg.TMP"})
            EXPECT_FALSE(QFileInfo::exists(dataFile(QString::fromLatin1(request)))) << request;
        if (QByteArray(c.firstRun).contains("ModeChg")) {
            const QStringList lines = handOffLines();
            ASSERT_EQ(lines.size(), kReportHandOffLines);
            EXPECT_EQ(lines.at(13).toInt() & 0x2000, 0x2000);
        }
    }
    // The generator, ended, left nothing that keeps him from going on.
    click("ID_Save");
}

TEST_F(ReportGeneratorStory, TheFollowUpProgramGetsItsFilesAndTheWaitEndsWithIt)
{
    openEcole();
    click("ID_SommePV");
    ASSERT_TRUE(waitForWindow());
    ASSERT_EQ(estimate().window().GlobalPVIsWrong, 0);

    // Not installed: the folder is named and nothing waits.
    int shown = int(m_prompts->messageTexts().size());
    click("ID_ExportsSuivi");
    ASSERT_EQ(int(m_prompts->messageTexts().size()), shown + 1);
    EXPECT_EQ(m_prompts->messageTexts().last(), msg(4155) + QLatin1Char(' ') + ProgramPath + QStringLiteral(" !"));
    EXPECT_TRUE(waitEnded());

    install(QStringLiteral("KZXport"));
    script(1, "waitfor release\n");
    shown = int(m_prompts->messageTexts().size());
    click("ID_ExportsSuivi");
    ASSERT_TRUE(waitUntil([&] { return runs() == 1; }));
    EXPECT_TRUE(waitingPanelShown());
    QFile first(TempPath + QStringLiteral("KZXport1.tmp"));
    ASSERT_TRUE(first.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = first.readAll().split('\n');
    ASSERT_EQ(lines.size(), kFollowUpHandOffLines + 1);
    EXPECT_EQ(lines.at(0), EstimateWindows[window().QuotationID()].WindowFilePath.toUtf8() + '\r');
    EXPECT_EQ(lines.at(1), lines.at(17));
    sheet::Workbook quotation;
    EXPECT_EQ(quotation.read(TempPath + QStringLiteral("KZXport2.tmp")), sheet::SheetError::None);
    EXPECT_EQ(handOffLines().size(), kReportHandOffLines);
    QFile(dataFile(QStringLiteral("release"))).open(QIODevice::WriteOnly);
    ASSERT_TRUE(waitUntil([&] { return waitEnded(); }, 30000));
    EXPECT_EQ(int(m_prompts->messageTexts().size()), shown) << m_prompts->messageTexts().join('|').toStdString();
    click("ID_Save");
}

} // namespace
} // namespace kz
