// A contractor works on the minute of his foundations with the minute's
// calculation and file menus: he looks at the statistics of the whole minute
// and of two selected lines (his grid shows no selling price, so neither
// does the statistics window), prints the minute
// into a PDF file in portrait, and repairs the estimate, which saves it
// compacted and shows him the task tree again.

#include "story.h"

#include "common/message_table.h"
#include "common/workbook_files.h"
#include "estimating/estimate/estimate_context.h"
#include "estimating/estimatewindow/orientation_dialog.h"
#include "estimating/estimatewindow/poste.h"
#include "estimating/estimatewindow/recaps_window.h"
#include "platform/db/database.h"
#include "platform/sheet/workbook.h"
#include "platform/sheetview/sheet_view.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

using namespace kz;

namespace {

class MinuteMenusStory : public Story
{
protected:
    // "Fondations": an earthwork line, then a print group of a concrete head
    // line (quantity 2) and its formwork.
    QString foundations()
    {
        const QString path = estimateFile(QStringLiteral("Chantier.DEV"),
                                          {{"0100000000000000", 0, ""}, {"0101000000000000", 1, "Fondations"}}, "m3");
        db::Workspace workspace;
        db::Database database = workspace.openDatabase(path);
        const struct { const char *description, *freeField; double quantity, price; } lines[] = {
            {"", "          ", 0, 0},
            {"Terrassement", "          ", 1, 100},
            {"Béton", "  F       ", 2, 25},
            {"Coffrage", "  G       ", 1, 30.333},
        };
        for (int line = 0; line < int(std::size(lines)); ++line)
            database.execute(QStringLiteral("INSERT INTO Minute (TaskIndex, LineNumber, Description, Unit, TimeUnit, "
                                            "Supplier, Reference, Familly, UserDefinedField, DatabaseSource, "
                                            "FreeField, IndexForWholeMinute, Quantity, PricePerUnit) "
                                            "VALUES ('0101000000000000', ?, ?, 'm3', '', '', '', '', '', '', ?, ?, "
                                            "?, ?)"),
                             {line, QString::fromUtf8(lines[line].description), QString::fromLatin1(lines[line].freeField),
                              line, lines[line].quantity, lines[line].price});
        database.close();
        return path;
    }

    int descriptionColumn() { return columnHeaded(msg(4441)); }
    int rowShowing(const QString &text)
    {
        const sheet::Workbook &book = *grid().workbook();
        for (int row = 1; row <= book.maxRow(book.currentSheet()); ++row) {
            if (book.text(book.currentSheet(), row, descriptionColumn()) == text)
                return row;
        }
        return 0;
    }
    void openFoundationsMinute()
    {
        startProgram();
        m_prompts->queueFile(foundations());
        click("ID_Open...");
        ASSERT_EQ(openWindows(), 1) << m_prompts->messageTexts().join('|').toStdString();
        clickTask(QStringLiteral("Fondations"));
        click("ID_Minutes");
        ASSERT_EQ(window().TheWhereAmI(), View::M);
    }
    // The statistics window's title and selling total, as the user reads them before closing it.
    QStringList statistics()
    {
        QStringList seen;
        inNextModalWindow([&seen](QWidget &shown) {
            auto &recaps = dynamic_cast<Recaps &>(shown);
            EXPECT_TRUE(QTest::qWaitFor([&recaps] { return recaps.isBuilt(); }, 15000));
            seen << recaps.titleText() << recaps.sellingTotalText();
            QTest::keyClick(&recaps, Qt::Key_Escape);
        });
        click("ID_Statistiques");
        return seen;
    }
};

} // namespace

TEST_F(MinuteMenusStory, StatisticsCoverTheWholeMinuteOrTheSelectedLines)
{
    openFoundationsMinute();
    const int earthwork = rowShowing(QStringLiteral("Terrassement"));
    ASSERT_GT(earthwork, 0);
    clickCell(earthwork, descriptionColumn());
    // The task's path in the tree (its root has no text here), a leaf counted per unit.
    const QString title = msg(5668) + QLatin1Char(' ') + msg(5350) + QStringLiteral(" : \\Fondations ") + msg(505);
    EXPECT_EQ(statistics(), QStringList({title, ""}));

    clickRowHeading(earthwork + 1);
    clickRowHeading(earthwork + 2, true);
    EXPECT_EQ(statistics(), QStringList({title + " [lignes 2 à 3]", ""}));
    EXPECT_EQ(window().TheWhereAmI(), View::M);
    EXPECT_TRUE(toolEnabled("ID_Statistiques")) << "the windows are enabled again";
}

TEST_F(MinuteMenusStory, TheMinutePrintsIntoAPdfFileInPortrait)
{
    openFoundationsMinute();
    const int earthwork = rowShowing(QStringLiteral("Terrassement"));
    clickRowHeading(earthwork);
    clickRowHeading(earthwork + 1, true);
    const QString pdf = dataFile(QStringLiteral("minute.pdf"));
    bool portraitOffered = false;
    QStringList printed; // what the sheet being printed holds, read while the print dialog is open
    bool landscape = true;
    // Yes: the selected lines only; portrait; the print dialog sends it to a file.
    m_prompts->queueAnswer(MessageAnswer::Yes);
    inNextModalWindow([&](QWidget &shown) {
        auto &orientation = dynamic_cast<PortraitLanscape &>(shown);
        portraitOffered = orientation.landscape().isChecked();
        QTest::mouseClick(&orientation.portrait(), Qt::LeftButton, {}, QPoint(8, orientation.portrait().height() / 2));
        inNextModalWindow(
            [pdf, &printed, &landscape](QWidget &dialog) {
                const sheet::Workbook &sheet = bufferWorkbook(1);
                for (int row = 1; row <= sheet.lastRow(1); ++row) {
                    QStringList cells;
                    for (int column = 1; column <= 2; ++column)
                        cells << sheet.text(1, row, column);
                    printed << cells.join(QLatin1Char('|'));
                }
                landscape = sheet.pageSetup(1).landscape;
                auto *printers = dialog.findChild<QComboBox *>(QStringLiteral("printers"));
                ASSERT_NE(printers, nullptr);
                printers->setCurrentIndex(printers->count() - 1); // "Print to File (PDF)"
                dialog.findChild<QLineEdit *>(QStringLiteral("filename"))->setText(pdf);
                QTest::keyClick(&dialog, Qt::Key_Return);
            },
            "QPrintDialog");
        for (QPushButton *button : orientation.findChildren<QPushButton *>()) {
            if (button->isDefault())
                QTest::mouseClick(button, Qt::LeftButton);
        }
    }, "kz::PortraitLanscape");
    click("ID_Imprimer");
    EXPECT_TRUE(portraitOffered) << "landscape is chosen at first";
    EXPECT_FALSE(landscape);
    ASSERT_EQ(printed.size(), 3) << printed.join('/').toStdString();
    EXPECT_TRUE(printed[1].contains(QStringLiteral("Terrassement"))) << printed.join('/').toStdString();
    EXPECT_TRUE(printed[2].contains(QStringLiteral("Béton"))) << printed.join('/').toStdString();
    EXPECT_TRUE(m_prompts->messageTexts().contains(msg(6082)));
    EXPECT_GT(QFileInfo(pdf).size(), 0) << m_prompts->messageTexts().join('|').toStdString();

    // Cancelled at the orientation: nothing printed.
    QFile::remove(pdf);
    clickCell(earthwork, descriptionColumn());
    inNextModalWindow([](QWidget &shown) { QTest::keyClick(&shown, Qt::Key_Escape); }, "kz::PortraitLanscape");
    click("ID_Imprimer");
    EXPECT_FALSE(QFile::exists(pdf));
    EXPECT_EQ(window().TheWhereAmI(), View::M);
}

TEST_F(MinuteMenusStory, RepairingTheEstimateSavesItAndShowsTheTree)
{
    openFoundationsMinute();
    const int earthwork = rowShowing(QStringLiteral("Terrassement"));
    typeInto(earthwork, descriptionColumn(), QStringLiteral("Terrassement en pleine masse"));
    click("ID_RepairCurrentEstimate");
    EXPECT_EQ(window().TheWhereAmI(), View::A);
    EXPECT_EQ(treeOutline().value(1).trimmed(), QStringLiteral("Fondations"));
    click("ID_Fermerdevis");
    ASSERT_EQ(openWindows(), 0) << "nothing left to save";
    // Saved as the estimate's archive.
    EXPECT_EQ(archiveRows(dataFile(QStringLiteral("Chantier.DVZ")),
                          QStringLiteral("SELECT Description FROM Minute WHERE TaskIndex = '0101000000000000' "
                                         "AND LineNumber = 1")),
              QList<QStringList>{{"Terrassement en pleine masse"}});
}

// The optimisation and the repair of the current estimate are in the Tools
// menu of every view: from the tree and from the environment they save too,
// the changes not saved yet once the user has agreed, and each says what it did.
TEST_F(MinuteMenusStory, TheEstimateIsOptimisedFromTheTreeAndRepairedFromTheEnvironment)
{
    openFoundationsMinute();
    const int earthwork = rowShowing(QStringLiteral("Terrassement"));
    typeInto(earthwork, descriptionColumn(), QStringLiteral("Terrassement en pleine masse"));
    click("ID_Gestionnairedeposte");
    ASSERT_EQ(window().TheWhereAmI(), View::A);
    m_prompts->clear();
    m_prompts->queueAnswer(MessageAnswer::Yes);
    click("ID_Optimiserledeviscourant");
    ASSERT_EQ(m_prompts->messageTexts().size(), 2) << m_prompts->messageTexts().join('|').toStdString();
    EXPECT_TRUE(m_prompts->messageTexts().at(0).contains(QStringLiteral("pas enregistrées")))
        << m_prompts->messageTexts().at(0).toStdString();
    EXPECT_TRUE(m_prompts->messageTexts().at(1).contains(QStringLiteral("optimisé")))
        << m_prompts->messageTexts().at(1).toStdString();
    EXPECT_EQ(estimate().document().NeedToSave, 0);
    EXPECT_EQ(archiveRows(dataFile(QStringLiteral("Chantier.DVZ")),
                          QStringLiteral("SELECT Description FROM Minute WHERE TaskIndex = '0101000000000000' "
                                         "AND LineNumber = 1")),
              QList<QStringList>{{"Terrassement en pleine masse"}});

    click("ID_Feuilled'environnement");
    ASSERT_EQ(window().TheWhereAmI(), View::E);
    m_prompts->clear();
    click("ID_RepairCurrentEstimate");
    ASSERT_EQ(m_prompts->messageTexts().size(), 1) << "saved already: only the report. "
                                                   << m_prompts->messageTexts().join('|').toStdString();
    EXPECT_TRUE(m_prompts->messageTexts().at(0).contains(QStringLiteral("réparé")))
        << m_prompts->messageTexts().at(0).toStdString();
    EXPECT_EQ(window().TheWhereAmI(), View::A);
    EXPECT_EQ(treeOutline().value(1).trimmed(), QStringLiteral("Fondations"));
    click("ID_Fermerdevis");
    EXPECT_EQ(openWindows(), 0) << "nothing left to save";
}
