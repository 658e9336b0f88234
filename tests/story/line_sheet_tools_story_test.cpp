// A mason lays out the calculation sheet of the line "Dalle béton" as he
// does the quotation sheet: a bold 12-point heading with a border under it, a
// price with two decimals; he replaces a word everywhere it is written, turns
// the page to landscape and prints the sheet to a PDF file that names the
// estimate and the line. Saved, closed and reopened, the sheet keeps its
// formats.

#include "story.h"

#include "common/message_table.h"
#include "estimating/estimatewindow/poste.h"
#include "estimating/minutecolumns/line_attachments.h"
#include "platform/db/database.h"
#include "platform/sheet/workbook.h"
#include "platform/sheetview/sheet_view.h"

#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QTest>

using namespace kz;

namespace {

// Works through the tools of a line's sheet window one after another and checks each effect on the
// live workbook, then on the printed PDF, on the bytes stored in the line and on the window opened
// again. The tools' own dialogs open while the sheet window's callback is still running, so their
// callbacks are nested in it, each registered just before the click on its tool. The sheet must be
// saved inside that callback, before the window closes, for the later checks to find anything in
// the line.
class LineSheetToolsStory : public Story
{
protected:
    // Reads one column of the slab's first line straight from the database. The callback copies
    // the value out, since the row is only at hand while it runs.
    db::Value lineValue(const char *field)
    {
        db::Value value;
        estimate().WPRObject().readRows(
            QStringLiteral("SELECT %1 FROM Minute WHERE TaskIndex = ? AND LineNumber = 1").arg(QLatin1String(field)),
            {QString::fromLatin1(kSlab)}, [&value](const db::RowValues &row) { value = row.value(0); });
        return value;
    }

    // Used both before the sheet exists and after the estimate is reopened, because reopening
    // loses the task and cell selection. A failed ASSERT leaves only this helper; the caller
    // carries on.
    void openSlabLine()
    {
        clickTask(QStringLiteral("Dalle"));
        click("ID_Minutes");
        ASSERT_EQ(window().TheWhereAmI(), View::M);
        const int slab = minuteRowShowing(QString::fromUtf8("Dalle béton"));
        ASSERT_GT(slab, 0);
        clickCell(slab, columnHeaded(msg(4441)));
        waitForLineTools();
    }

    // Types into the combo box as a user would and confirms with Return, so the text passes
    // through the box's own handling. The combo box must be editable, as lineEdit() is null
    // otherwise.
    static void chooseInCombo(QWidget &window, const char *id, const QString &text)
    {
        auto *combo = window.findChild<QComboBox *>(QString::fromLatin1(id));
        ASSERT_NE(combo, nullptr) << id;
        ASSERT_TRUE(combo->isEnabled()) << id;
        combo->setFocus();
        combo->lineEdit()->selectAll();
        QTest::keyClicks(combo->lineEdit(), text);
        QTest::keyClick(combo->lineEdit(), Qt::Key_Return);
    }

    // Runs pdftotext, where "-" as the output name sends the text to standard output. If the tool
    // cannot be started, the result is an empty string and the checks on the printed words fail.
    static QString pdfText(const QString &path)
    {
        QProcess text;
        text.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")});
        text.waitForFinished(60000);
        return QString::fromUtf8(text.readAllStandardOutput());
    }
};

} // namespace

TEST_F(LineSheetToolsStory, ALinesSheetIsFormattedSearchedPrintedAndKeepsItsFormats)
{
    startProgram();
    const QString path = slabEstimate();
    m_prompts->queueFile(path);
    click("ID_Open...");
    ASSERT_EQ(openWindows(), 1) << m_prompts->messageTexts().join('|').toStdString();
    openSlabLine();
    ASSERT_TRUE(toolEnabled("ID_CreateArray")) << "the line has no sheet yet";

    const QString pdf = dataFile(QStringLiteral("feuille-dalle.pdf"));
    bool shown = false;
    inNextModalWindow([&](QWidget &sheetWindow) {
        const auto closeLeft = qScopeGuard([&sheetWindow] { sheetWindow.close(); });
        shown = sheetWindow.objectName() == QStringLiteral("SpreadMinutes");
        ASSERT_TRUE(shown);
        ASSERT_TRUE(waitForSheetWindow(sheetWindow));
        auto *grid = sheetWindow.findChild<sheet::SheetView *>(QStringLiteral("sheetGrid"));
        ASSERT_TRUE(grid);
        // A reference to the grid's own workbook, so each check below sees the effect of the tool
        // just used.
        sheet::Workbook &book = *grid->workbook();
        clickBandTool(sheetWindow, "ID_Edit");
        clickBandTool(sheetWindow, "ID_ReturnCells");
        typeAt(*grid, 5, 1, QStringLiteral("Beton dose"));
        typeAt(*grid, 6, 1, QStringLiteral("Beton arme"));
        typeAt(*grid, 2, 1, QStringLiteral("85,5"));

        // The heading: bold, 12 points, a border under it.
        grid->setSelection({5, 1, 5, 2});
        clickBandTool(sheetWindow, "ID_Bold");
        chooseInCombo(sheetWindow, "ID_Size", QStringLiteral("12"));
        // Font sizes are held in twentieths of a point: 12 x 20 = 240. Checking before the border
        // is applied tells a failing size tool from a border dialog that resets the font.
        EXPECT_EQ(book.format(1, 5, 1).fontSize, 240) << "before the border";
        EXPECT_EQ(book.format(1, 5, 2).fontSize, 240) << "before the border";
        // The class name limits this callback to the format dialog. The same dialog class serves
        // the border tool here and the number format tool below.
        inNextModalWindow(
            [](QWidget &dialog) {
                dialog.findChild<QComboBox *>(QStringLiteral("borderBottom"))->setCurrentIndex(2); // "Fine"
                pressOk(dialog);
            },
            "kz::sheet::FormatCellsDialog");
        clickBandTool(sheetWindow, "ID_Border");
        EXPECT_TRUE(book.format(1, 5, 1).bold);
        EXPECT_EQ(book.format(1, 5, 2).fontSize, 240);
        EXPECT_NE(book.format(1, 5, 1).bottom.style, 0);

        // The price with two decimals.
        grid->setSelection({2, 1, 2, 1});
        inNextModalWindow(
            [](QWidget &dialog) {
                auto *code = dialog.findChild<QLineEdit *>(QStringLiteral("numberFormat"));
                // The field may already hold a format; selecting it makes the typed code replace
                // it instead of being added to it.
                code->selectAll();
                QTest::keyClicks(code, QStringLiteral("0.00"));
                pressOk(dialog);
            },
            "kz::sheet::FormatCellsDialog");
        clickBandTool(sheetWindow, "ID_NumberFormat");
        EXPECT_EQ(book.format(1, 2, 1).numberFormat, QStringLiteral("0.00"));

        // "Beton" becomes "Béton" wherever it is written.
        grid->setSelection({1, 1, 1, 1});
        inNextModalWindow(
            [](QWidget &dialog) {
                // The two fields are told apart only by their order among the dialog's children:
                // first the text sought, then its replacement. A field added before them would
                // break this step.
                const QList<QLineEdit *> texts = dialog.findChildren<QLineEdit *>();
                ASSERT_GE(texts.size(), 2);
                QTest::keyClicks(texts[0], QStringLiteral("Beton"));
                texts[1]->setFocus();
                texts[1]->insert(QString::fromUtf8("Béton")); // typed with the keyboard's accented é
                QTest::mouseClick(dialog.findChild<QPushButton *>(QStringLiteral("replaceAll")), Qt::LeftButton);
                QTest::mouseClick(dialog.findChild<QPushButton *>(QStringLiteral("close")), Qt::LeftButton);
            },
            "kz::sheet::FindReplaceDialog");
        clickBandTool(sheetWindow, "ID_FindReplace");
        // Both cells have changed after one click on "replaceAll", and the words after "Beton" are
        // untouched.
        EXPECT_EQ(book.text(1, 5, 1), QString::fromUtf8("Béton dose"));
        EXPECT_EQ(book.text(1, 6, 1), QString::fromUtf8("Béton arme"));

        // The sheet's visible size: 80 rows.
        inNextModalWindow(
            [](QWidget &dialog) {
                auto *rows = dialog.findChild<QLineEdit *>(QStringLiteral("rows"));
                rows->selectAll();
                QTest::keyClicks(rows, QStringLiteral("80"));
                pressOk(dialog);
            },
            "kz::SheetGridDialog");
        clickBandTool(sheetWindow, "ID_GridSettings");
        EXPECT_EQ(book.maxRow(1), 80);

        // Landscape, then printed to a PDF file.
        inNextModalWindow(
            [](QWidget &dialog) {
                // The orientation is found by its French label. If no button carries it, nothing
                // is clicked and the landscape check after the dialog fails.
                for (QRadioButton *choice : dialog.findChildren<QRadioButton *>())
                    if (choice->text() == QStringLiteral("Paysage"))
                        choice->click();
                pressOk(dialog);
            },
            "kz::sheet::PageSetupDialog");
        clickBandTool(sheetWindow, "ID_PageSetup");
        EXPECT_TRUE(book.pageSetup(1).landscape);
        inNextModalWindow(
            [pdf](QWidget &dialog) {
                auto *printers = dialog.findChild<QComboBox *>(QStringLiteral("printers"));
                ASSERT_NE(printers, nullptr);
                // The last entry of the printer list is taken as the one that prints to a file. It
                // is chosen before the file name is filled in, since the name only matters for
                // that entry.
                printers->setCurrentIndex(printers->count() - 1);
                dialog.findChild<QLineEdit *>(QStringLiteral("filename"))->setText(pdf);
                QTest::keyClick(&dialog, Qt::Key_Return);
            },
            "QPrintDialog");
        clickBandTool(sheetWindow, "ID_Print");
        snapshotOf(sheetWindow, "line-sheet-tools");
        clickBandTool(sheetWindow, "ID_Save");
    });
    click("ID_CreateArray");
    ASSERT_TRUE(shown) << m_prompts->messageTexts().join('|').toStdString();
    EXPECT_FALSE(m_prompts->messageTexts().join('|').contains(QStringLiteral("pas encore disponible")))
        << m_prompts->messageTexts().join('|').toStdString();

    // The PDF: readable, naming the estimate's line and sheet.
    ASSERT_TRUE(waitUntil([&pdf] { return QFileInfo(pdf).size() > 0; }));
    const QString printed = pdfText(pdf);
    EXPECT_TRUE(printed.contains(QString::fromUtf8("Béton dose"))) << printed.toStdString();
    EXPECT_TRUE(printed.contains(msg(7391))) << printed.toStdString();
    // The decimal separator depends on the locale, so both spellings are accepted. What counts is
    // the second decimal, which comes from the "0.00" format: 85,5 prints as 85,50.
    EXPECT_TRUE(printed.contains(QStringLiteral("85,50")) || printed.contains(QStringLiteral("85.50")))
        << printed.toStdString();
    // The format changes only how the price is shown; the line still receives 85.5.
    EXPECT_DOUBLE_EQ(lineValue("PricePerUnit").toDouble(), 85.5);

    // Saved, closed, reopened: the sheet's formats are there.
    click("ID_Save");
    click("ID_Fermerdevis");
    ASSERT_EQ(openWindows(), 0) << m_prompts->messageTexts().join('|').toStdString();
    const QString savedFile = QFileInfo(path).path() + QStringLiteral("/Dalle.DVZ");
    m_prompts->queueFile(QFile::exists(savedFile) ? savedFile : path);
    click("ID_Open...");
    ASSERT_EQ(openWindows(), 1) << m_prompts->messageTexts().join('|').toStdString();
    const std::optional<LineAttachments> kept = readLineAttachments(lineValue("DataTextString"));
    ASSERT_TRUE(kept);
    // Filled only from the stored bytes, so a format that lived just in the closed window would be
    // missing here.
    sheet::Workbook stored;
    ASSERT_EQ(stored.fromBytes(kept->sheet), sheet::SheetError::None);
    EXPECT_TRUE(stored.format(1, 5, 1).bold);
    EXPECT_EQ(stored.format(1, 5, 1).fontSize, 240);
    // The border is checked on B5 here and on A5 before saving, which together cover both cells of
    // the heading.
    EXPECT_NE(stored.format(1, 5, 2).bottom.style, 0);
    EXPECT_EQ(stored.format(1, 2, 1).numberFormat, QStringLiteral("0.00"));
    EXPECT_TRUE(stored.pageSetup(1).landscape);
    EXPECT_EQ(stored.maxRow(1), 80);

    // And the window shows them when the sheet is opened again.
    openSlabLine();
    bool boldSeen = false;
    QString shownPrice;
    inNextModalWindow([&](QWidget &sheetWindow) {
        const auto closeLeft = qScopeGuard([&sheetWindow] { sheetWindow.close(); });
        ASSERT_TRUE(waitForSheetWindow(sheetWindow));
        auto *grid = sheetWindow.findChild<sheet::SheetView *>(QStringLiteral("sheetGrid"));
        ASSERT_TRUE(grid);
        // The bold tool shows the state of the selected cell, so the heading has to be selected
        // before the tool is read.
        grid->setSelection({5, 1, 5, 1});
        boldSeen = sheetWindow.findChild<QAction *>(QStringLiteral("ID_Bold"))->isChecked();
        // Taken as displayed text, not as a number, so that it shows whether the reopened sheet
        // applies the two decimals.
        shownPrice = grid->workbook()->text(1, 2, 1);
    });
    click("ID_EditArrayCalc");
    EXPECT_TRUE(boldSeen) << "the bold tool shows the heading's font";
    EXPECT_TRUE(shownPrice == QStringLiteral("85,50") || shownPrice == QStringLiteral("85.50")) << shownPrice.toStdString();
}
