// A contractor keeps his own price list in a spreadsheet of his office. He
// exports it as delimited text, selects a range of the first sheet of the
// estimate's environment and imports the file there with the File menu of
// the environment; the import refuses a sheet of the program's own and a
// single cell. He saves, closes, reopens: the prices are in the range.

#include "story.h"

#include "common/message_table.h"
#include "common/settings_file.h"
#include "estimating/estimate/estimate_context.h"
#include "estimating/estimatewindow/poste.h"
#include "platform/sheet/workbook.h"
#include "platform/sheetview/sheet_view.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QFile>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTest>
#include <QTimer>

using namespace kz;

namespace {

constexpr int kEnvironmentWorkbook = 1;

class EnvironmentImportStory : public Story
{
protected:
    QString priceList()
    {
        const QString path = dataFile(QStringLiteral("Tarif.csv"));
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write("Parpaing;1,25;u\nCiment;8,40;sac\nSable;32;t\n");
        return path;
    }

    // Clicks the tab of environment sheet `sheetNumber`.
    void clickSheetNumber(int sheetNumber)
    {
        QTabBar &tabs = window().sheetTabs();
        for (int index = 0; index < tabs.count(); ++index) {
            if (tabs.tabData(index).toString() == QStringLiteral("A%1").arg(sheetNumber)) {
                QTest::mouseClick(&tabs, Qt::LeftButton, {}, tabs.tabRect(index).center());
                QCoreApplication::processEvents();
                return;
            }
        }
        FAIL() << "no tab for sheet " << sheetNumber;
    }

    // What the user does in the import dialog once it shows: opens the file
    // box (the file chooser answers `file`), picks the semicolon, clicks OK
    // and agrees.
    void answerImportDialog(const QString &file)
    {
        QTimer::singleShot(0, [this, file] {
            auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
            if (!dialog || dialog->objectName() != QLatin1String("ImportCSV"))
                return;
            m_dialogShown = true;
            m_prompts->queueFile(file);
            auto *box = dialog->findChild<QComboBox *>(QStringLiteral("Combo1"));
            QTest::mouseClick(box, Qt::LeftButton);
            m_fileShown = box->currentText();
            QTest::mouseClick(dialog->findChild<QRadioButton *>(QStringLiteral("Option1_1")), Qt::LeftButton);
            m_prompts->queueAnswer(MessageAnswer::Yes);
            QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("Command1")), Qt::LeftButton);
        });
    }

    QString cell(int sheetNumber, int row, int column)
    {
        return estimate().workbook(kEnvironmentWorkbook).text(sheetNumber, row, column);
    }

    bool m_dialogShown = false;
    QString m_fileShown;
};

} // namespace

TEST_F(EnvironmentImportStory, APriceListImportedIntoTheEnvironmentIsSavedWithTheEstimate)
{
    startProgram();
    m_prompts->queueFile(estimateFile(QStringLiteral("Tarif.DEV"), {{"0100000000000000", 0, ""},
                                                                   {"0101000000000000", 1, "Murs"}}));
    click("ID_Open...");
    ASSERT_EQ(openWindows(), 1) << m_prompts->messageTexts().join('|').toStdString();
    click("ID_Feuilled'environnement");
    ASSERT_EQ(window().TheWhereAmI(), View::E);

    // A sheet of the program's own takes no import.
    clickSheetNumber(3);
    clickCell(5, 2);
    clickCell(7, 4, true);
    click("ID_ImportCSV");
    ASSERT_FALSE(m_prompts->messageTexts().isEmpty());
    EXPECT_EQ(m_prompts->messageTexts().last(), msg(7523));

    // The first sheet: one cell is not a range.
    clickSheetNumber(1);
    ASSERT_EQ(estimate().workbook(kEnvironmentWorkbook).currentSheet(), 1);
    clickCell(20, 2);
    click("ID_ImportCSV");
    EXPECT_EQ(m_prompts->messageTexts().last(), msg(7524));

    // B20:D22, below the sheet's own amounts, drawn from its bottom-right corner.
    clickCell(22, 4);
    clickCell(20, 2, true);
    const int asked = int(m_prompts->messageTexts().size());
    answerImportDialog(priceList());
    click("ID_ImportCSV");
    ASSERT_TRUE(m_dialogShown) << m_prompts->messageTexts().join('|').toStdString();
    EXPECT_EQ(m_fileShown, QStringLiteral("...") + priceList().right(27)) << "a long path shows its end";
    ASSERT_EQ(int(m_prompts->messageTexts().size()), asked + 1) << m_prompts->messageTexts().join('|').toStdString();
    EXPECT_TRUE(m_prompts->messageTexts().last().startsWith(msg(7531)));
    EXPECT_EQ(shown(20, 2), QStringLiteral("Parpaing"));
    EXPECT_EQ(shown(21, 4), QStringLiteral("sac"));
    EXPECT_EQ(shown(22, 2), QStringLiteral("Sable"));
    EXPECT_EQ(estimate().workbook(kEnvironmentWorkbook).number(1, 21, 3), 8.4);
    EXPECT_EQ(grid().selection().firstRow, 20) << "the selection is given back";
    EXPECT_EQ(Settings.csvImportEntry, priceList());
    EXPECT_EQ(Settings.csvImportChoice, 2) << "the semicolon is remembered";
    snapshot("environment-price-list-imported");

    ASSERT_NO_FATAL_FAILURE(saveCloseAndReopen(dataFile(QStringLiteral("Tarif.DVZ"))));
    EXPECT_EQ(cell(1, 20, 2), QStringLiteral("Parpaing"));
    EXPECT_EQ(cell(1, 22, 4), QStringLiteral("t"));
}
