// A contractor prices the bathroom of an estimate from a supplier's price
// list: in the minute he opens the list from the bar, picks two articles
// with their quantities and transfers them; the lines come in at the cursor
// with their texts, units, quantities and prices, the task recalculated. One
// undo takes them out, a new transfer puts them back; saved, closed and
// reopened, they are in the file.

#include "story.h"

#include "common/folders.h"
#include "common/message_table.h"
#include "common/number_text.h"
#include "common/pricedb/windows/list_art_matrix.h"
#include "common/pricedb/article_attachments.h"
#include "common/pricedb/browser_requests.h"
#include "common/pricedb/transfer_buffer.h"
#include "common/pricedb/windows/database_chooser.h"
#include "common/pricedb/windows/small_dialogs.h"
#include "estimating/estimate/estimate_context.h"
#include "estimating/minute/line_edit.h"
#include "estimating/minute/minute_grid.h"
#include "estimating/minutecolumns/line_attachments.h"
#include "estimating/minutecolumns/minute_column_descriptor.h"
#include "estimating/estimatewindow/estimate_update_command.h"
#include "estimating/estimatewindow/poste.h"
#include "platform/db/database.h"
#include "platform/sheet/workbook.h"
#include "tests/support/article_databases.h"

#include <QFile>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>
#include <QTest>
#include <algorithm>

namespace kz {
namespace {

class ArticleTransferStory : public Story
{
protected:
    // Ticks the nomenclature replacement's field boxes `bits` and unticks the others.
    static void tickOnly(NomArt &choice, std::initializer_list<int> bits)
    {
        for (int bit = 0; bit < 15; ++bit)
            if (choice.box(bit).isChecked() != (std::find(bits.begin(), bits.end(), bit) != bits.end()))
                choice.box(bit).click();
    }
    QString bathroomEstimate()
    {
        const QString path = estimateFile(QStringLiteral("Maison Dupont.DEV"),
                                          {{"0100000000000000", 0, ""}, {"0101000000000000", 1, "Salle de bains"}},
                                          "u", true);
        addMinuteLines(path, {{"0101000000000000", 0, "", "", 0, 0},
                              {"0101000000000000", 1, "Dépose ancienne baignoire", "DEP", 1, 150},
                              {"0101000000000000", 2, "Faïence murale", "FAI", 12, 35}});
        return path;
    }
    // The bathroom estimate opened from disk, on the minute of "Salle de bains".
    void openBathroomMinute()
    {
        ASSERT_NO_FATAL_FAILURE(openMinuteOf(bathroomEstimate(), QStringLiteral("Salle de bains")));
    }
    // In the plumber's price list: a fitting note `note` as the text of the
    // article `textReference`, and a drawing sheet for the basin (LV-060).
    static void attachToPriceList(const char *textReference, const char *note)
    {
        db::Workspace workspace;
        db::Database list = workspace.openDatabase(PathTable.value(1) + QStringLiteral("Tarif Plomberie.kzb"));
        list.execute(QStringLiteral("UPDATE Articles SET DataTextString = ? WHERE Reference = ?"),
                     {db::Value(*zippedArticleAttachment(QStringLiteral("KZArtDocument.docx"), note)),
                      QString::fromLatin1(textReference)});
        list.execute(QStringLiteral("UPDATE Articles SET SpreadSheet = ?, RealDotHeight = -1 WHERE Reference = ?"),
                     {db::Value(*zippedArticleAttachment(QStringLiteral("XLMINFILE.VTS"), "plan du lavabo, cotes")),
                      QStringLiteral("LV-060")});
    }
    // "Accès aux bases" of the bar, choosing the price list in the chooser.
    ListArtMatrix &openPriceList() { return openArticleDatabase(1, QStringLiteral("Tarif Plomberie.kzb")); }
    // Finds the article by typing its start in the search box, then types
    // its quantity with Ctrl and the digit, as the user does.
    static void pick(ListArtMatrix &browser, const QString &start, Qt::Key digit)
    {
        browser.searchBox().setFocus();
        browser.searchBox().clear();
        QTest::keyClicks(&browser.searchBox(), start);
        QTest::keyClick(&browser.searchBox(), digit, Qt::ControlModifier);
    }
    int column(int caption) { return columnHeaded(msg(caption)); }
    int unitColumn() { return columnHeaded(QStringLiteral("Unité")); }
    int quantityColumn() { return columnHeaded(QStringLiteral("Quantité")); }
    // Description, unit, quantity and unit price of the minute rows shown.
    QList<QStringList> minuteShown()
    {
        QList<QStringList> rows;
        for (const char *description : {"Dépose ancienne baignoire", "Robinet mitigeur", "Lavabo 60 cm",
                                        "Faïence murale"}) {
            const int row = minuteRowShowing(QString::fromUtf8(description));
            if (row > 0)
                rows << QStringList{shown(row, unitColumn()), shown(row, quantityColumn()), shown(row, column(5487))};
        }
        return rows;
    }
};

TEST_F(ArticleTransferStory, PickedArticlesGoIntoTheMinuteAtTheCursorAndOneUndoTakesThemOut)
{
    startProgram();
    plumbingPriceList();
    ASSERT_NO_FATAL_FAILURE(openBathroomMinute());
    // The cursor on the tiling line: the articles go in before it.
    clickCell(minuteRowShowing(QStringLiteral("Faïence murale")), 2);

    ListArtMatrix &browser = openPriceList();
    pick(browser, QStringLiteral("Robinet"), Qt::Key_2);
    pick(browser, QStringLiteral("Lavabo"), Qt::Key_1);
    ASSERT_EQ(browser.core().selection().count(), 2);
    clickTool(browser, "ID_InsertSelection");
    settle();

    EXPECT_EQ(minuteRowShowing(QStringLiteral("Robinet mitigeur")) + 1, minuteRowShowing(QStringLiteral("Lavabo 60 cm")));
    EXPECT_EQ(minuteRowShowing(QStringLiteral("Lavabo 60 cm")) + 1, minuteRowShowing(QStringLiteral("Faïence murale")));
    const int mixer = minuteRowShowing(QStringLiteral("Robinet mitigeur"));
    ASSERT_GT(mixer, 0) << m_prompts->messageTexts().join('|').toStdString();
    EXPECT_EQ(shown(mixer, unitColumn()), "pce");
    EXPECT_EQ(TextToDouble(shown(mixer, quantityColumn())), 2);
    EXPECT_EQ(TextToDouble(shown(mixer, column(5487))), 79.9);
    const int basin = minuteRowShowing(QStringLiteral("Lavabo 60 cm"));
    EXPECT_EQ(TextToDouble(shown(basin, quantityColumn())), 1);
    EXPECT_EQ(TextToDouble(shown(basin, column(5487))), 145);
    // The selection is cleared after the transfer.
    EXPECT_EQ(browser.core().selection().count(), 0);
    snapshot("transfer-1-lines");

    // One undo takes both lines out.
    click("ID_Annuler");
    EXPECT_EQ(minuteRowShowing(QStringLiteral("Robinet mitigeur")), 0);
    EXPECT_EQ(minuteRowShowing(QStringLiteral("Lavabo 60 cm")), 0);
    EXPECT_GT(minuteRowShowing(QStringLiteral("Faïence murale")), 0);

    // Picked again and transferred after the first line.
    clickCell(minuteRowShowing(QStringLiteral("Faïence murale")), 2);
    pick(browser, QStringLiteral("Robinet"), Qt::Key_2);
    pick(browser, QStringLiteral("Lavabo"), Qt::Key_1);
    clickTool(browser, "ID_InsertSelection");
    settle();
    EXPECT_GT(minuteRowShowing(QStringLiteral("Robinet mitigeur")), 0);
    EXPECT_EQ(minuteShown().size(), 4);
    // The task is recalculated: 150 + 2 x 79.90 + 145 + 12 x 35.
    click("ID_Gestionnairedeposte");
    EXPECT_NEAR(estimate().quotation().number(1, rowOfTask(QStringLiteral("Salle de bains")), 6), 874.8, 1e-6);

    // The buffer keeps its layout for the configuration tools.
    QList<TransferRecord> records;
    ASSERT_TRUE(readTransferBuffer(transferBufferPath(), records));
    ASSERT_EQ(records.size(), 2);
    EXPECT_EQ(records[0][kTransferDescription], "Robinet mitigeur");
    EXPECT_EQ(records[1][kTransferUnit], "pce");

    clickTool(browser, "ID_Quitter");
    click("ID_Save");
    click("ID_Fermerdevis");
    ASSERT_EQ(openWindows(), 0);
    EXPECT_EQ(archiveRows(dataFile(QStringLiteral("Maison Dupont.DVZ")),
                          QStringLiteral("SELECT LineNumber, Description, Unit, Quantity, PricePerUnit, DatabaseSource "
                                         "FROM Minute WHERE LineNumber > 0 ORDER BY LineNumber")),
              (QList<QStringList>{{"1", "Dépose ancienne baignoire", "u", "1", "150", ""},
                                  {"2", "Robinet mitigeur", "pce", "2", "79.9", "01 - Tarif Plomberie.kzb"},
                                  {"3", "Lavabo 60 cm", "pce", "1", "145", "01 - Tarif Plomberie.kzb"},
                                  {"4", "Faïence murale", "u", "12", "35", ""}}));

    // Reopened, the minute shows the lines.
    ASSERT_NO_FATAL_FAILURE(openMinuteOf(dataFile(QStringLiteral("Maison Dupont.DVZ")), QStringLiteral("Salle de bains")));
    EXPECT_EQ(minuteShown().size(), 4);
    EXPECT_EQ(minuteRowShowing(QStringLiteral("Robinet mitigeur")) + 1, minuteRowShowing(QStringLiteral("Lavabo 60 cm")));
}

// On a further line of a configuration block the articles are refused with
// the reason: the block stays whole and the selection stays for another try.
TEST_F(ArticleTransferStory, ArticlesAreNotTransferredIntoAConfigurationBlock)
{
    startProgram();
    plumbingPriceList();
    const QString path = bathroomEstimate();
    {
        db::Workspace workspace;
        db::Database file = workspace.openDatabase(path);
        file.execute(QStringLiteral("UPDATE Minute SET FreeField = ? WHERE LineNumber = ?"), {QStringLiteral("   T"), 1});
        file.execute(QStringLiteral("UPDATE Minute SET FreeField = ? WHERE LineNumber = ?"), {QStringLiteral("   S"), 2});
    }
    ASSERT_NO_FATAL_FAILURE(openMinuteOf(path, QStringLiteral("Salle de bains")));
    clickCell(minuteRowShowing(QStringLiteral("Faïence murale")), 2);
    ListArtMatrix &browser = openPriceList();
    pick(browser, QStringLiteral("Robinet"), Qt::Key_2);
    clickTool(browser, "ID_InsertSelection");
    settle();
    EXPECT_TRUE(m_prompts->messageTexts().join('|').contains(msg(3343)));
    EXPECT_EQ(minuteRowShowing(QStringLiteral("Robinet mitigeur")), 0);
    EXPECT_EQ(browser.core().selection().count(), 1);
    // On the block's first line they go in before the block.
    clickCell(minuteRowShowing(QStringLiteral("Dépose ancienne baignoire")), 2);
    clickTool(browser, "ID_InsertSelection");
    settle();
    EXPECT_EQ(minuteRowShowing(QStringLiteral("Robinet mitigeur")) + 1,
              minuteRowShowing(QStringLiteral("Dépose ancienne baignoire")));
}

// The contractor swaps articles: the tiling line gives way to the copper
// tube the list stands on, keeping its quantity; after an undo, two lines
// give way to two picked articles, and he agrees to keep the quantities of
// the lines they replace. Saved and reopened, the new lines are there.
TEST_F(ArticleTransferStory, PickedArticlesReplaceTheSelectedLines)
{
    startProgram();
    plumbingPriceList();
    ASSERT_NO_FATAL_FAILURE(openBathroomMinute());
    clickRowHeading(minuteRowShowing(QStringLiteral("Faïence murale")));

    // One article picked with quantity 1 takes the line's place and its
    // quantity 12 without a question.
    ListArtMatrix &browser = openPriceList();
    pick(browser, QStringLiteral("Tube"), Qt::Key_1);
    clickTool(browser, "ID_InsertOneOnly");
    settle();
    EXPECT_EQ(m_prompts->messageTexts().filter(msg(6059)).size(), 0);
    EXPECT_EQ(minuteRowShowing(QStringLiteral("Faïence murale")), 0);
    const int tube = minuteRowShowing(QStringLiteral("Tube cuivre 12"));
    ASSERT_GT(tube, 0) << m_prompts->messageTexts().join('|').toStdString();
    EXPECT_EQ(tube, minuteRowShowing(QStringLiteral("Dépose ancienne baignoire")) + 1);
    EXPECT_EQ(shown(tube, unitColumn()), "ml");
    EXPECT_EQ(TextToDouble(shown(tube, quantityColumn())), 12);
    EXPECT_EQ(TextToDouble(shown(tube, column(5487))), 8.75);
    snapshot("replace-1-tube");

    // One undo brings the tiling back.
    click("ID_Annuler");
    EXPECT_EQ(minuteRowShowing(QStringLiteral("Tube cuivre 12")), 0);
    EXPECT_GT(minuteRowShowing(QStringLiteral("Faïence murale")), 0);

    // Both lines selected, two articles picked: asked, he keeps the quantities.
    clickRowHeading(minuteRowShowing(QStringLiteral("Dépose ancienne baignoire")));
    clickRowHeading(minuteRowShowing(QStringLiteral("Faïence murale")), true);
    pick(browser, QStringLiteral("Robinet"), Qt::Key_2);
    pick(browser, QStringLiteral("Lavabo"), Qt::Key_1);
    m_prompts->queueAnswer(MessageAnswer::Yes);
    clickTool(browser, "ID_InsertOneOnly");
    settle();
    EXPECT_EQ(m_prompts->messageTexts().filter(msg(6059)).size(), 1);
    EXPECT_EQ(minuteRowShowing(QStringLiteral("Dépose ancienne baignoire")), 0);
    EXPECT_EQ(minuteRowShowing(QStringLiteral("Faïence murale")), 0);
    const int mixer = minuteRowShowing(QStringLiteral("Robinet mitigeur"));
    ASSERT_GT(mixer, 0);
    EXPECT_EQ(minuteRowShowing(QStringLiteral("Lavabo 60 cm")), mixer + 1);
    EXPECT_EQ(TextToDouble(shown(mixer, quantityColumn())), 1);
    EXPECT_EQ(TextToDouble(shown(mixer + 1, quantityColumn())), 12);
    // The task follows: 1 x 79.90 + 12 x 145.
    click("ID_Gestionnairedeposte");
    EXPECT_NEAR(estimate().quotation().number(1, rowOfTask(QStringLiteral("Salle de bains")), 6), 1819.9, 1e-6);

    clickTool(browser, "ID_Quitter");
    click("ID_Save");
    click("ID_Fermerdevis");
    ASSERT_EQ(openWindows(), 0);
    // The last line replaced leaves a blank line after the new ones.
    EXPECT_EQ(archiveRows(dataFile(QStringLiteral("Maison Dupont.DVZ")),
                          QStringLiteral("SELECT LineNumber, Description, Quantity, PricePerUnit, DatabaseSource "
                                         "FROM Minute WHERE LineNumber > 0 AND Description <> '' ORDER BY LineNumber")),
              (QList<QStringList>{{"1", "Robinet mitigeur", "1", "79.9", "01 - Tarif Plomberie.kzb"},
                                  {"2", "Lavabo 60 cm", "12", "145", "01 - Tarif Plomberie.kzb"}}));
    EXPECT_EQ(archiveRows(dataFile(QStringLiteral("Maison Dupont.DVZ")),
                          QStringLiteral("SELECT LineNumber, Description FROM Minute WHERE LineNumber = 3")),
              (QList<QStringList>{{"3", ""}}));

    ASSERT_NO_FATAL_FAILURE(openMinuteOf(dataFile(QStringLiteral("Maison Dupont.DVZ")), QStringLiteral("Salle de bains")));
    EXPECT_EQ(minuteRowShowing(QStringLiteral("Robinet mitigeur")) + 1, minuteRowShowing(QStringLiteral("Lavabo 60 cm")));
}

// The supplier's list changes the mixer's price after it went into the
// estimate. The contractor selects the mixer's line and updates it from its
// database with the options he ticks: the price follows, the task with it;
// one undo puts the old price back. The other line is left as it was.
TEST_F(ArticleTransferStory, TheSelectedLinesAreUpdatedFromTheirDatabase)
{
    startProgram();
    plumbingPriceList();
    ASSERT_NO_FATAL_FAILURE(openBathroomMinute());
    clickCell(minuteRowShowing(QStringLiteral("Faïence murale")), 2);
    ListArtMatrix &browser = openPriceList();
    pick(browser, QStringLiteral("Robinet"), Qt::Key_2);
    clickTool(browser, "ID_InsertSelection");
    settle();
    clickTool(browser, "ID_Quitter");
    settle();
    ASSERT_GT(minuteRowShowing(QStringLiteral("Robinet mitigeur")), 0);

    // The price list is brought up to date: the mixer costs 89,00 now, and
    // the tiling line's description is no article of it.
    {
        db::Workspace workspace;
        db::Database list = workspace.openDatabase(PathTable.value(1) + QStringLiteral("Tarif Plomberie.kzb"));
        list.execute(QStringLiteral("UPDATE Articles SET HardPrice = ? WHERE Reference = ?"), {89.0, QStringLiteral("RM-200")});
    }

    // The mixer's line selected, the update with the dialog's first choice
    // (price and discount, matched on the five keys).
    clickRowHeading(minuteRowShowing(QStringLiteral("Robinet mitigeur")));
    bool dialogSeen = false;
    inNextModalWindow(
        [&dialogSeen](QWidget &dialog) {
            dialogSeen = true;
            pressOk(dialog);
        },
        "kz::SUdtLines");
    click("ID_Mettreàjourligne(s)");
    settle();
    EXPECT_TRUE(dialogSeen);
    const int mixer = minuteRowShowing(QStringLiteral("Robinet mitigeur"));
    ASSERT_GT(mixer, 0);
    EXPECT_EQ(TextToDouble(shown(mixer, column(5487))), 89) << m_prompts->messageTexts().join('|').toStdString();
    EXPECT_EQ(TextToDouble(shown(mixer, quantityColumn())), 2);
    EXPECT_EQ(m_prompts->messageTexts().size(), 0) << m_prompts->messageTexts().join('|').toStdString();
    snapshot("update-1-selected-line");

    // One undo: the former price again.
    click("ID_Annuler");
    EXPECT_EQ(TextToDouble(shown(minuteRowShowing(QStringLiteral("Robinet mitigeur")), column(5487))), 79.9);

    // Again, then the task follows: 150 + 2 x 89 + 12 x 35.
    clickRowHeading(minuteRowShowing(QStringLiteral("Robinet mitigeur")));
    inNextModalWindow([](QWidget &dialog) { pressOk(dialog); }, "kz::SUdtLines");
    click("ID_Mettreàjourligne(s)");
    settle();
    click("ID_Gestionnairedeposte");
    EXPECT_NEAR(estimate().quotation().number(1, rowOfTask(QStringLiteral("Salle de bains")), 6), 748, 1e-6);

    click("ID_Save");
    click("ID_Fermerdevis");
    ASSERT_EQ(openWindows(), 0);
    EXPECT_EQ(archiveRows(dataFile(QStringLiteral("Maison Dupont.DVZ")),
                          QStringLiteral("SELECT LineNumber, Description, Quantity, PricePerUnit, DatabaseSource "
                                         "FROM Minute WHERE LineNumber > 0 ORDER BY LineNumber")),
              (QList<QStringList>{{"1", "Dépose ancienne baignoire", "1", "150", ""},
                                  {"2", "Robinet mitigeur", "2", "89", "01 - Tarif Plomberie.kzb"},
                                  {"3", "Faïence murale", "12", "35", ""}}));
}

// The whole estimate brought up to date from the price list: the contractor
// chooses the list among the databases there are, keeps the first choice of
// keys and options (prices ticked), and gets one line updated and a log with
// nothing to report; the calculation gives the new total, which the file
// keeps.
TEST_F(ArticleTransferStory, TheWholeEstimateIsUpdatedFromTheChosenDatabase)
{
    startProgram();
    plumbingPriceList();
    ASSERT_NO_FATAL_FAILURE(openBathroomMinute());
    clickCell(minuteRowShowing(QStringLiteral("Faïence murale")), 2);
    ListArtMatrix &browser = openPriceList();
    pick(browser, QStringLiteral("Robinet"), Qt::Key_2);
    clickTool(browser, "ID_InsertSelection");
    settle();
    clickTool(browser, "ID_Quitter");
    settle();
    {
        db::Workspace workspace;
        db::Database list = workspace.openDatabase(PathTable.value(1) + QStringLiteral("Tarif Plomberie.kzb"));
        list.execute(QStringLiteral("UPDATE Articles SET HardPrice = ? WHERE Reference = ?"), {89.0, QStringLiteral("RM-200")});
    }
    click("ID_Gestionnairedeposte");
    m_prompts->clear();

    QStringList offered;
    QString logText;
    // The log window comes after the dialog: the user reads it and closes it.
    auto waitForLog = std::make_shared<std::function<void()>>();
    *waitForLog = [&logText, waitForLog] {
        QWidget *window = QApplication::activeModalWidget();
        if (window && window->objectName() == QLatin1String("UpdateLog")) {
            logText = window->findChild<QPlainTextEdit *>()->toPlainText();
            snapshotOf(*window, "update-3-log");
            window->close();
            *waitForLog = {};
        } else {
            QTimer::singleShot(10, *waitForLog);
        }
    };
    inNextModalWindow(
        [&offered, waitForLog](QWidget &dialog) {
            auto &transfer = static_cast<Transfer &>(dialog);
            for (int k = 0; k < transfer.available().topLevelItemCount(); ++k)
                offered << transfer.available().topLevelItem(k)->text(0);
            const QList<QTreeWidgetItem *> found =
                transfer.available().findItems(QStringLiteral("01 - Tarif Plomberie.kzb"), Qt::MatchExactly);
            ASSERT_EQ(found.size(), 1);
            transfer.available().setCurrentItem(found.first());
            found.first()->setSelected(true);
            QTest::mouseClick(&transfer.button(0), Qt::LeftButton);
            snapshotOf(transfer, "update-2-transfer-dialog");
            QTimer::singleShot(0, *waitForLog);
            QTest::mouseClick(&transfer.button(4), Qt::LeftButton);
        },
        "kz::Transfer");
    click("ID_Actualisertoutledevis");
    settle();
    EXPECT_EQ(offered, QStringList{QStringLiteral("01 - Tarif Plomberie.kzb")});
    EXPECT_EQ(m_prompts->messageTexts(), QStringList{QStringLiteral("1 ") + msg(4493)});
    EXPECT_EQ(logText.trimmed(), msg(1168)) << "nothing to report";
    // The log stays in the TEMP folder for the user to read again.
    QFile logFile(updateLogPath());
    ASSERT_TRUE(logFile.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(logFile.readAll()), QStringLiteral("\r\n") + msg(1168) + QStringLiteral("\r\n"));

    // The calculation: 150 + 2 x 89 + 12 x 35.
    click("ID_SommePR");
    settle();
    EXPECT_NEAR(estimate().quotation().number(1, rowOfTask(QStringLiteral("Salle de bains")), 6), 748, 1e-6);

    click("ID_Save");
    click("ID_Fermerdevis");
    ASSERT_EQ(openWindows(), 0);
    EXPECT_EQ(archiveRows(dataFile(QStringLiteral("Maison Dupont.DVZ")),
                          QStringLiteral("SELECT LineNumber, Description, PricePerUnit, DatabaseSource FROM Minute "
                                         "WHERE LineNumber = 2")),
              (QList<QStringList>{{"2", "Robinet mitigeur", "89", "01 - Tarif Plomberie.kzb"}}));
}

// The mixer has a fitting note as its text and the basin a drawing sheet:
// with both transfer boxes of the list ticked, they go into the new lines,
// and stay with them in the file.
TEST_F(ArticleTransferStory, TheArticlesTextsAndSheetsGoWithThemWhenAsked)
{
    startProgram();
    plumbingPriceList();
    attachToPriceList("RM-200", "notice de pose du mitigeur");
    ASSERT_NO_FATAL_FAILURE(openBathroomMinute());
    clickCell(minuteRowShowing(QStringLiteral("Faïence murale")), 2);
    ListArtMatrix &browser = openPriceList();
    auto *texts = browser.findChild<QCheckBox *>(QStringLiteral("SSCheck3"));
    auto *sheets = browser.findChild<QCheckBox *>(QStringLiteral("SSCheck1"));
    ASSERT_TRUE(texts && sheets);
    ASSERT_TRUE(texts->isVisible() && sheets->isVisible());
    QTest::mouseClick(texts, Qt::LeftButton, {}, QPoint(8, texts->height() / 2));
    QTest::mouseClick(sheets, Qt::LeftButton, {}, QPoint(8, sheets->height() / 2));
    ASSERT_TRUE(texts->isChecked() && sheets->isChecked());
    snapshotOf(browser, "attach-1-browser-boxes");
    pick(browser, QStringLiteral("Robinet"), Qt::Key_1);
    pick(browser, QStringLiteral("Lavabo"), Qt::Key_1);
    clickTool(browser, "ID_InsertSelection");
    settle();
    ASSERT_GT(minuteRowShowing(QStringLiteral("Lavabo 60 cm")), 0) << m_prompts->messageTexts().join('|').toStdString();
    {
        QList<TransferRecord> records;
        ASSERT_TRUE(readTransferBuffer(transferBufferPath(), records));
        ASSERT_EQ(records.size(), 2);
        EXPECT_EQ(records[0][kTransferTextFile], "KZDumpBlob0001.DOC");
        EXPECT_EQ(records[1][kTransferSheetFile], "{NOCALC}KZDumpBlobSheet0002.VTS");
    }
    clickTool(browser, "ID_Quitter");
    click("ID_Save");
    click("ID_Fermerdevis");
    ASSERT_EQ(openWindows(), 0);
    // The text is the line's document ("W"); the sheet, which does not price
    // the basin, is its sheet without feeding it ("X").
    const QList<QStringList> rows = archiveRows(
        dataFile(QStringLiteral("Maison Dupont.DVZ")),
        QStringLiteral("SELECT Description, FreeField FROM Minute WHERE Description IN ('Robinet mitigeur', 'Lavabo 60 cm') "
                       "ORDER BY LineNumber"));
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0][1].leftJustified(10).mid(8, 1), "W");
    EXPECT_EQ(rows[1][1].leftJustified(10).mid(8, 2), "X ");
    // Reopened, the mixer's line gives its note back.
    m_prompts->queueFile(dataFile(QStringLiteral("Maison Dupont.DVZ")));
    click("ID_Open...");
    ASSERT_EQ(openWindows(), 1);
    db::Recordset line = estimate().WPRObject().openRecordset(
        QStringLiteral("SELECT DataTextString, FreeField FROM Minute WHERE Description = 'Robinet mitigeur'"));
    ASSERT_FALSE(line.eof());
    EXPECT_EQ(ExtractLineAttachment(line.value(0), line.value(1).toString(), AttachmentKind::Document).value_or(QByteArray()),
              "notice de pose du mitigeur");
    // The browser remembers the boxes for that list.
    ListArtMatrix &again = openPriceList();
    EXPECT_TRUE(again.findChild<QCheckBox *>(QStringLiteral("SSCheck3"))->isChecked());
}

// A line taken from the price list leads back to it: on the mixer's line
// the database access offers the plumber's list and opens it on the mixer.
TEST_F(ArticleTransferStory, ALineOpensThePriceListOnItsArticle)
{
    startProgram();
    plumbingPriceList();
    ASSERT_NO_FATAL_FAILURE(openBathroomMinute());
    clickCell(minuteRowShowing(QStringLiteral("Faïence murale")), 2);
    ListArtMatrix &browser = openPriceList();
    pick(browser, QStringLiteral("Tube"), Qt::Key_3);
    clickTool(browser, "ID_InsertSelection");
    settle();
    clickTool(browser, "ID_Quitter");
    settle();

    clickCell(minuteRowShowing(QStringLiteral("Tube cuivre 12")), 2);
    QString preselected;
    inNextModalWindow(
        [&preselected](QWidget &window) {
            auto &chooser = dynamic_cast<GetDataF &>(window);
            preselected = HandOverText;
            chooser.accept();
        },
        "kz::GetDataF");
    click("ID_AccessData");
    settle();
    EXPECT_EQ(preselected, "01 - Tarif Plomberie.kzb");
    ListArtMatrix *opened = nullptr;
    for (QWidget *window : QApplication::topLevelWidgets())
        if (auto *candidate = qobject_cast<ListArtMatrix *>(window); candidate && candidate->isVisible())
            opened = candidate;
    ASSERT_NE(opened, nullptr);
    EXPECT_EQ(opened->core().currentValue(0).toString(), "Tube cuivre 12");
}

// In the nomenclature the contractor swaps the mixer for the basin the
// list stands on: he ticks the description and the price, and every line of
// the estimate that showed the mixer now shows the basin at its price, its
// quantity kept; the task follows.
TEST_F(ArticleTransferStory, TheArticleBehindANomenclatureLineIsReplaced)
{
    startProgram();
    plumbingPriceList();
    ASSERT_NO_FATAL_FAILURE(openBathroomMinute());
    clickCell(minuteRowShowing(QStringLiteral("Faïence murale")), 2);
    ListArtMatrix &browser = openPriceList();
    pick(browser, QStringLiteral("Robinet"), Qt::Key_2);
    clickTool(browser, "ID_InsertSelection");
    settle();
    // The basin is the article the list stands on.
    pick(browser, QStringLiteral("Lavabo"), Qt::Key_1);

    click("ID_Nomenclatures");
    settle();
    ASSERT_EQ(window().TheWhereAmI(), View::N);
    const int mixer = minuteRowShowing(QStringLiteral("Robinet mitigeur"));
    ASSERT_GT(mixer, 0);
    clickCell(mixer, columnHeaded(msg(4441)));
    QString asked;
    inNextModalWindow(
        [&asked](QWidget &dialog) {
            auto &choice = dynamic_cast<NomArt &>(dialog);
            asked = ExchangeText;
            tickOnly(choice, {0, 2});
            snapshotOf(dialog, "nomenclature-1-fields");
            pressOk(dialog);
        },
        "kz::NomArt");
    clickTool(browser, "ID_InsertOneOnly");
    settle();
    EXPECT_TRUE(asked.contains(QStringLiteral("Robinet mitigeur"))) << asked.toStdString();
    EXPECT_TRUE(asked.contains(QStringLiteral("Lavabo 60 cm")));
    EXPECT_EQ(minuteRowShowing(QStringLiteral("Robinet mitigeur")), 0) << m_prompts->messageTexts().join('|').toStdString();
    EXPECT_GT(minuteRowShowing(QStringLiteral("Lavabo 60 cm")), 0);
    snapshot("nomenclature-2-replaced");

    clickTool(browser, "ID_Quitter");
    click("ID_Gestionnairedeposte");
    // 150 + 2 x 145 + 12 x 35.
    EXPECT_NEAR(estimate().quotation().number(1, rowOfTask(QStringLiteral("Salle de bains")), 6), 860, 1e-6);
    click("ID_Save");
    click("ID_Fermerdevis");
    ASSERT_EQ(openWindows(), 0);
    EXPECT_EQ(archiveRows(dataFile(QStringLiteral("Maison Dupont.DVZ")),
                          QStringLiteral("SELECT LineNumber, Description, Reference, Quantity, PricePerUnit, DatabaseSource "
                                         "FROM Minute WHERE LineNumber = 2")),
              (QList<QStringList>{{"2", "Lavabo 60 cm", "RM-200", "2", "145", "01 - Tarif Plomberie.kzb"}}));
}

// The basin has a fitting note and a drawing sheet: with the list's two
// transfer boxes ticked, the mixer's line swapped for the basin in the
// nomenclature takes them too, and keeps them in the file.
TEST_F(ArticleTransferStory, ANomenclatureReplacementBringsTheArticlesTextAndSheet)
{
    startProgram();
    plumbingPriceList();
    attachToPriceList("LV-060", "notice de pose du lavabo");
    ASSERT_NO_FATAL_FAILURE(openBathroomMinute());
    clickCell(minuteRowShowing(QStringLiteral("Faïence murale")), 2);
    ListArtMatrix &browser = openPriceList();
    pick(browser, QStringLiteral("Robinet"), Qt::Key_2);
    clickTool(browser, "ID_InsertSelection");
    settle();
    auto *texts = browser.findChild<QCheckBox *>(QStringLiteral("SSCheck3"));
    auto *sheets = browser.findChild<QCheckBox *>(QStringLiteral("SSCheck1"));
    ASSERT_TRUE(texts && sheets);
    QTest::mouseClick(texts, Qt::LeftButton, {}, QPoint(8, texts->height() / 2));
    QTest::mouseClick(sheets, Qt::LeftButton, {}, QPoint(8, sheets->height() / 2));
    ASSERT_TRUE(texts->isChecked() && sheets->isChecked());
    pick(browser, QStringLiteral("Lavabo"), Qt::Key_1);

    click("ID_Nomenclatures");
    settle();
    ASSERT_EQ(window().TheWhereAmI(), View::N);
    const int mixer = minuteRowShowing(QStringLiteral("Robinet mitigeur"));
    ASSERT_GT(mixer, 0);
    clickCell(mixer, columnHeaded(msg(4441)));
    inNextModalWindow(
        [](QWidget &dialog) {
            auto &choice = dynamic_cast<NomArt &>(dialog);
            // The description alone: the price stays, the sheet prices nothing.
            tickOnly(choice, {0});
            pressOk(dialog);
        },
        "kz::NomArt");
    clickTool(browser, "ID_InsertOneOnly");
    settle();
    ASSERT_GT(minuteRowShowing(QStringLiteral("Lavabo 60 cm")), 0) << m_prompts->messageTexts().join('|').toStdString();
    snapshot("nomenclature-3-attachments");

    clickTool(browser, "ID_Quitter");
    click("ID_Save");
    click("ID_Fermerdevis");
    ASSERT_EQ(openWindows(), 0);
    // The line holds the note and a sheet that does not feed it ("Z": the
    // sheet prices nothing); the mixer's price stays.
    EXPECT_EQ(archiveRows(dataFile(QStringLiteral("Maison Dupont.DVZ")),
                          QStringLiteral("SELECT Description, PricePerUnit, substr(FreeField, 9, 2) FROM Minute "
                                         "WHERE LineNumber = 2")),
              (QList<QStringList>{{"Lavabo 60 cm", "79.9", "Z "}}));
    m_prompts->queueFile(dataFile(QStringLiteral("Maison Dupont.DVZ")));
    click("ID_Open...");
    ASSERT_EQ(openWindows(), 1);
    db::Recordset line = estimate().WPRObject().openRecordset(
        QStringLiteral("SELECT DataTextString, FreeField FROM Minute WHERE Description = 'Lavabo 60 cm'"));
    ASSERT_FALSE(line.eof());
    EXPECT_EQ(ExtractLineAttachment(line.value(0), line.value(1).toString(), AttachmentKind::Document).value_or(QByteArray()),
              "notice de pose du lavabo");
    EXPECT_EQ(ExtractLineAttachment(line.value(0), line.value(1).toString(), AttachmentKind::Sheet).value_or(QByteArray()),
              "plan du lavabo, cotes");
}

// A list with extended columns gives its basin a fire class and a comment:
// the contractor's estimate has an added column "Classe feu"; swapping the
// mixer for that basin with the extended values ticked fills the column and
// the line's comment, kept in the file.
TEST_F(ArticleTransferStory, ANomenclatureReplacementBringsTheExtendedValues)
{
    startProgram();
    plumbingPriceList();
    {
        ArticleDatabaseKind kind;
        kind.extended = true;
        const QString path = makeArticleDatabase(PathTable.value(1), QStringLiteral("Tarif Etendu.kzb"),
                                                 {{"Vasque céramique", "VC-100", "PL", "", "Sanitec", 210, "pce"}}, kind);
        db::Workspace workspace;
        db::Database list = workspace.openDatabase(path);
        list.execute(QStringLiteral("UPDATE XtendedFields SET FieldName = 'Classe feu' WHERE FieldPosition = 28"));
        list.execute(QStringLiteral("UPDATE Articles SET Extended01 = 3, Comment = 'Pose sur plan' WHERE Reference = 'VC-100'"));
    }
    const QString estimatePath = bathroomEstimate();
    ASSERT_NO_FATAL_FAILURE(openMinuteOf(estimatePath, QStringLiteral("Salle de bains")));
    clickCell(minuteRowShowing(QStringLiteral("Faïence murale")), 2);
    ListArtMatrix &plumbing = openPriceList();
    pick(plumbing, QStringLiteral("Robinet"), Qt::Key_2);
    clickTool(plumbing, "ID_InsertSelection");
    settle();
    clickTool(plumbing, "ID_Quitter");
    settle();
    ListArtMatrix &browser = openArticleDatabase(1, QStringLiteral("Tarif Etendu.kzb"));
    pick(browser, QStringLiteral("Vasque"), Qt::Key_1);

    click("ID_Nomenclatures");
    settle();
    ASSERT_EQ(window().TheWhereAmI(), View::N);
    {
        // The estimate's own added column, shown after the others.
        MinuteColumnLayout &columns = columnLayouts(window().estimate()).MinuteColumns;
        qint16 last = 0;
        for (const MinuteColumnDescriptor &column : columns)
            last = std::max(last, column.PositionOfField);
        MinuteColumnDescriptor &fire = columns[size_t(MinuteField::FirstAddedField)];
        fire.ShownFieldName = QStringLiteral("Classe feu");
        fire.PositionOfField = qint16(last + 1);
        fire.Width = 900;
    }
    const int mixer = minuteRowShowing(QStringLiteral("Robinet mitigeur"));
    ASSERT_GT(mixer, 0);
    clickCell(mixer, columnHeaded(msg(4441)));
    inNextModalWindow(
        [](QWidget &dialog) {
            auto &choice = dynamic_cast<NomArt &>(dialog);
            tickOnly(choice, {0, 14});
            pressOk(dialog);
        },
        "kz::NomArt");
    clickTool(browser, "ID_InsertOneOnly");
    settle();
    ASSERT_GT(minuteRowShowing(QStringLiteral("Vasque céramique")), 0) << m_prompts->messageTexts().join('|').toStdString();
    snapshot("nomenclature-4-extended");

    clickTool(browser, "ID_Quitter");
    click("ID_Save");
    click("ID_Fermerdevis");
    ASSERT_EQ(openWindows(), 0);
    EXPECT_EQ(archiveRows(dataFile(QStringLiteral("Maison Dupont.DVZ")),
                          QStringLiteral("SELECT Description, %1, FreeUSERTextField, DatabaseSource FROM Minute "
                                         "WHERE LineNumber = 2")
                              .arg(minuteFieldName(MinuteField::FirstAddedField))),
              (QList<QStringList>{{"Vasque céramique", "3", "Pose sur plan", "01 - Tarif Etendu.kzb"}}));
}

} // namespace
} // namespace kz
