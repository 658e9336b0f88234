// A contractor keeps his environment (his rates and his own build-up) in a
// workbook he edits with his spreadsheet program, and takes it into an
// estimate: the estimate's environment becomes that workbook, completed
// with the sheets the program needs under their usual names, back in the
// first selling-price mode. A file that is no workbook is refused and the
// environment he had is given back.

#include "story.h"

#include "common/folders.h"
#include "common/message_table.h"
#include "estimating/estimate/estimate_context.h"
#include "estimating/estimatewindow/poste.h"
#include "estimating/startup/main_command_bar.h"
#include "estimating/startup/rorev.h"
#include "platform/bar/command_bar.h"
#include "platform/sheet/workbook.h"

#include <QFile>

namespace kz {
namespace {

constexpr int kEnvironment = 1, kBuildUpSheet = 1, kTotalsSheet = 2, kFullSheetCount = 37;

class EnvironmentWorkbookImportStory : public Story
{
};

TEST_F(EnvironmentWorkbookImportStory, AnEnvironmentWorkbookFromTheSpreadsheetProgramReplacesTheEstimatesOwn)
{
    startProgram();
    const QString path = newEstimate(QStringLiteral("Atelier.DVZ"));
    ASSERT_EQ(openWindows(), 1) << m_prompts->messageTexts().join('|').toStdString();
    click("ID_Feuilled'environnement");
    ASSERT_EQ(window().TheWhereAmI(), View::E);
    choose("ID_Mode", 1);
    ASSERT_EQ(estimate().window().PVMode, 1) << m_prompts->messageTexts().join('|').toStdString();

    // His workbook: two sheets, his build-up with a formula.
    const QString own = dataFile(QStringLiteral("Mon environnement.xlsx"));
    {
        sheet::Workbook book;
        book.insertSheets(2, 1);
        book.setText(kBuildUpSheet, 30, 1, QStringLiteral("Marge atelier"));
        book.setNumber(kBuildUpSheet, 30, 2, 12);
        book.setFormula(kBuildUpSheet, 30, 3, QStringLiteral("B30*2"));
        ASSERT_EQ(book.write(own, sheet::FileType::ExcelWorkbook), sheet::SheetError::None);
    }
    m_prompts->clear();
    m_prompts->queueFile(own);
    click("ID_ImportEnviron");
    // Told first what the import does.
    ASSERT_FALSE(m_prompts->messageTexts().isEmpty());
    EXPECT_TRUE(m_prompts->messageTexts().first().startsWith(msg(8678)));
    EXPECT_EQ(m_prompts->messageTexts().size(), 1) << m_prompts->messageTexts().join('|').toStdString();
    const sheet::Workbook &environment = estimate().workbook(kEnvironment);
    EXPECT_EQ(environment.text(kBuildUpSheet, 30, 1), QStringLiteral("Marge atelier"));
    EXPECT_EQ(environment.formula(kBuildUpSheet, 30, 3), QStringLiteral("B30*2"));
    EXPECT_DOUBLE_EQ(environment.number(kBuildUpSheet, 30, 3), 24);
    EXPECT_EQ(environment.sheetCount(), kFullSheetCount);
    EXPECT_EQ(environment.sheetName(kTotalsSheet), msg(1316));
    // Back in the first selling-price mode; the totals sheet open only in its global coefficient.
    EXPECT_EQ(estimate().window().PVMode, 0);
    EXPECT_EQ(program().commandBar().bar().tool(QStringLiteral("ID_Mode"))->listIndex(), 0);
    EXPECT_TRUE(environment.isSheetProtected(kTotalsSheet));
    EXPECT_FALSE(environment.format(kTotalsSheet, 7, 3).locked);
    EXPECT_TRUE(environment.format(kTotalsSheet, 7, 2).locked);
    EXPECT_TRUE(QFile::exists(TempPath + QStringLiteral("KZXPTXL.TMP")));
    snapshot("environment-imported");

    // A file that is no workbook: said, and his environment stays.
    const QString broken = dataFile(QStringLiteral("Pas un classeur.xlsx"));
    {
        QFile file(broken);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("ceci n'est pas un classeur");
    }
    m_prompts->clear();
    m_prompts->queueFile(broken);
    click("ID_ImportEnviron");
    ASSERT_EQ(m_prompts->messageTexts().size(), 2) << m_prompts->messageTexts().join('|').toStdString();
    EXPECT_TRUE(m_prompts->messageTexts().last().startsWith(msg(3458))) << m_prompts->messageTexts().last().toStdString();
    EXPECT_TRUE(m_prompts->messageTexts().last().contains(broken));
    EXPECT_EQ(estimate().workbook(kEnvironment).text(kBuildUpSheet, 30, 1), QStringLiteral("Marge atelier"));
    EXPECT_EQ(estimate().workbook(kEnvironment).sheetCount(), kFullSheetCount);

    // Kept with the estimate.
    ASSERT_NO_FATAL_FAILURE(saveCloseAndReopen(path));
    click("ID_Feuilled'environnement");
    EXPECT_EQ(estimate().workbook(kEnvironment).text(kBuildUpSheet, 30, 1), QStringLiteral("Marge atelier"));
    EXPECT_DOUBLE_EQ(estimate().workbook(kEnvironment).number(kBuildUpSheet, 30, 3), 24);
    EXPECT_EQ(estimate().window().PVMode, 0);
}

} // namespace
} // namespace kz
