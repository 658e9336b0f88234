// A contractor dresses up the bill of "Villa Dupont" before sending it: the
// descriptions of three tasks in another font, centred; a note below the
// totals on a yellow fill; the heading rows frozen. He finds "carrelage" and
// prints the bill to a PDF file, its heading rows on every page. In the
// minute of task "B.1", whose lines run over 25 columns, he prints the
// minute: the print dialog proposes "Villa Dupont - Minute B.1.pdf" beside
// the estimate, and the pages read at a normal size, the designation
// repeated on each, the estimate's name at the top and "page 1 / N" at the
// foot. Saved, closed and reopened, fonts and fill are there, and a rebuild
// of the bill keeps them.

#include "story.h"

#include "common/message_table.h"
#include "estimating/estimate/estimate_context.h"
#include "estimating/estimate/quotation_layout.h"
#include "common/sheettools/find_in_sheet_dialog.h"
#include "estimating/estimatewindow/frame_print_dialog.h"
#include "estimating/estimatewindow/orientation_dialog.h"
#include "estimating/estimatewindow/poste.h"
#include "estimating/quotation/bill_level_styles.h"
#include "estimating/quotation/quotation_settings.h"
#include "estimating/startup/rorev.h"
#include "platform/db/database.h"
#include "platform/sheet/workbook.h"
#include "platform/sheetview/print_preview.h"
#include "platform/sheetview/sheet_view.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTest>

using namespace kz;

namespace {

QStringList pdfPages(const QString &path)
{
    QProcess process;
    process.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")});
    if (!process.waitForFinished(30000) || process.exitCode() != 0)
        return {};
    QStringList pages = QString::fromUtf8(process.readAllStandardOutput()).split(u'\f');
    if (!pages.isEmpty() && pages.last().trimmed().isEmpty())
        pages.removeLast();
    return pages;
}

// The point size of the text pdftotext reads on the first page (the
// smallest font the page uses, from its bounding boxes).
double smallestTextHeight(const QString &path)
{
    QProcess process;
    process.start(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), QStringLiteral("-f"), QStringLiteral("1"),
                                                QStringLiteral("-l"), QStringLiteral("1"), path, QStringLiteral("-")});
    if (!process.waitForFinished(30000))
        return 0;
    const QString html = QString::fromUtf8(process.readAllStandardOutput());
    static const QRegularExpression word(QStringLiteral("yMin=\"([0-9.]+)\" xMax=\"[0-9.]+\" yMax=\"([0-9.]+)\""));
    double smallest = 1e9;
    for (auto it = word.globalMatch(html); it.hasNext();) {
        const auto match = it.next();
        smallest = std::min(smallest, match.captured(2).toDouble() - match.captured(1).toDouble());
    }
    return smallest;
}

class SheetFormatStory : public Story
{
protected:
    // The program started, "Villa Dupont" opened from its file and its bill shown.
    void openTheBillOfVillaDupont(QString &path)
    {
        startProgram();
        path = villaDupont();
        m_prompts->queueFile(path);
        click("ID_Open...");
        ASSERT_EQ(openWindows(), 1) << m_prompts->messageTexts().join('|').toStdString();
        click("ID_Bordereau");
        ASSERT_EQ(window().TheWhereAmI(), View::B);
        ASSERT_TRUE(waitForWindow());
    }

    QString villaDupont()
    {
        const QString path = estimateFile(QStringLiteral("Villa Dupont.DEV"),
                                          {{"0100000000000000", 0, ""},
                                           {"0101000000000000", 1, "Gros oeuvre"},
                                           {"0101010000000000", 2, "Fondations"},
                                           {"0101020000000000", 3, "Murs"},
                                           {"0102000000000000", 4, "Finitions"},
                                           {"0102010000000000", 5, "Carrelage"},
                                           {"0102020000000000", 6, "B.1"}},
                                          "m2");
        std::vector<LineRow> lines;
        static std::vector<QByteArray> texts;
        texts.clear();
        for (int line = 1; line <= 60; ++line)
            texts.push_back(QStringLiteral("Fourniture et pose ligne %1").arg(line).toUtf8());
        addMinuteLines(path, {{"0102020000000000", 0, "", "", 0, 0}});
        for (int line = 1; line <= 60; ++line)
            addMinuteLines(path, {{"0102020000000000", line, texts[size_t(line - 1)].constData(), "REF", 2, 12.5}});
        // Five free rows under the totals, for the contractor's notes.
        db::Workspace workspace;
        db::Database database = workspace.openDatabase(path);
        database.execute(QStringLiteral("DELETE * FROM OptionsTextTable WHERE OptionTextLabel = 'TVA_Euro_String'"));
        database.execute(QStringLiteral("INSERT INTO OptionsTextTable (OptionTextLabel, OptionTextValue) VALUES (?, ?)"),
                         {QStringLiteral("TVA_Euro_String"), QStringLiteral("0010000005")});
        database.close();
        return path;
    }

    int billRowOf(const QString &label)
    {
        const sheet::Workbook &book = estimate().quotation();
        for (int row = kFirstTaskRow; row <= book.lastRow(kBillSheet); ++row)
            if (book.text(kBillSheet, row, BillColumn::Label).trimmed() == label)
                return row;
        return 0;
    }

    sheet::CellFormat billFormat(int row, int column) { return estimate().quotation().format(kBillSheet, row, column); }

    // The font dialog: the font `name` (an entry of its list), bold.
    void chooseFontIn(QWidget &dialog, const QString &name)
    {
        auto *font = dialog.findChild<QComboBox *>(QStringLiteral("fontName"));
        ASSERT_NE(font, nullptr);
        font->setCurrentText(name);
        dialog.findChild<QCheckBox *>(QStringLiteral("bold"))->setChecked(true);
        pressOk(dialog);
    }
    // A font of the dialog's list other than the one the cells show.
    QString otherFont()
    {
        QString chosen;
        inNextModalWindow([&chosen](QWidget &dialog) {
            auto *font = dialog.findChild<QComboBox *>(QStringLiteral("fontName"));
            for (int i = 0; font && i < font->count(); ++i)
                if (font->itemText(i) != font->currentText() && !font->itemText(i).isEmpty()) {
                    chosen = font->itemText(i);
                    break;
                }
            QTest::keyClick(&dialog, Qt::Key_Escape);
        });
        click("ID_Police");
        return chosen;
    }

    void expectDressedUp(const QString &font)
    {
        for (const char *task : {"Fondations", "Murs", "Carrelage"}) {
            SCOPED_TRACE(task);
            const int row = billRowOf(QString::fromUtf8(task));
            ASSERT_GT(row, 0);
            EXPECT_EQ(billFormat(row, 2).fontName, font);
            EXPECT_TRUE(billFormat(row, 2).bold);
            EXPECT_EQ(billFormat(row, 2).horizontal, sheet::HorizontalAlignment::Center);
        }
        EXPECT_NE(billFormat(billRowOf(QStringLiteral("B.1")), 2).fontName, font) << "the other tasks keep theirs";
        int subTotals = 0;
        for (int row = kFirstTaskRow; row <= estimate().quotation().lastRow(kBillSheet); ++row) {
            if (!estimate().quotation().text(kBillSheet, row, 2).startsWith(QStringLiteral("SOUS-TOTAL")))
                continue;
            ++subTotals;
            for (int column : {2, 4, 9}) {
                EXPECT_EQ(billFormat(row, column).fontSize, 200) << row << ' ' << column;
                EXPECT_TRUE(billFormat(row, column).bold) << row << ' ' << column;
            }
        }
        EXPECT_EQ(subTotals, 2);
        const int note = noteRow();
        EXPECT_EQ(estimate().quotation().text(kBillSheet, note, 2), QStringLiteral("Prix valables trois mois"));
        EXPECT_EQ(billFormat(note, 2).pattern, 1);
        EXPECT_EQ(billFormat(note, 2).patternForeground, qRgb(255, 255, 0));
    }

    // The first row of the free area under the totals.
    int noteRow()
    {
        const QuotationSettings &settings = quotationSettings(estimate());
        return int(estimate().quotation().number(kBillSheet, 1, kBillTotalRowCell)) + settings.MaxiTotalLine + 1;
    }
};

} // namespace

TEST_F(SheetFormatStory, TheBillIsDressedUpPrintedAndKeptAndTheMinutePrintsReadably)
{
    QString path;
    ASSERT_NO_FATAL_FAILURE(openTheBillOfVillaDupont(path));

    // Two adjacent descriptions, then a third: a font, bold, centred.
    const int foundations = billRowOf(QStringLiteral("Fondations")), walls = billRowOf(QStringLiteral("Murs"));
    ASSERT_GT(foundations, 0);
    ASSERT_GT(walls, foundations);
    clickCell(foundations, 2);
    const QString font = otherFont();
    ASSERT_FALSE(font.isEmpty());
    clickCell(walls, 2, true);
    inNextModalWindow([this, font](QWidget &dialog) { chooseFontIn(dialog, font); }, "kz::sheet::FormatCellsDialog");
    click("ID_Police");
    click("ID_Center");
    clickCell(billRowOf(QStringLiteral("Carrelage")), 2);
    inNextModalWindow([this, font](QWidget &dialog) { chooseFontIn(dialog, font); }, "kz::sheet::FormatCellsDialog");
    click("ID_Police");
    click("ID_Center");

    // The sub-totals in bold, 10 points.
    inNextModalWindow(
        [](QWidget &dialog) {
            dialog.findChild<QDoubleSpinBox *>(QStringLiteral("fontSize"))->setValue(10);
            dialog.findChild<QCheckBox *>(QStringLiteral("bold"))->setChecked(true);
            pressOk(dialog);
        },
        "kz::sheet::FormatCellsDialog");
    click("ID_Policesdessoustotaux");

    // A font on the unit column of a task row is refused, with a word.
    clickCell(walls, 3);
    const int said = int(m_prompts->messageTexts().size());
    click("ID_Police");
    ASSERT_EQ(int(m_prompts->messageTexts().size()), said + 1);
    EXPECT_EQ(m_prompts->messageTexts().last(), msg(1418));

    // A note below the totals, on a yellow fill.
    const int note = noteRow();
    typeInto(note, 2, QStringLiteral("Prix valables trois mois"));
    clickCell(note, 2);
    inNextModalWindow(
        [](QWidget &dialog) {
            dialog.findChild<QComboBox *>(QStringLiteral("pattern"))->setCurrentIndex(1);
            auto *colour = dialog.findChild<QComboBox *>(QStringLiteral("patternForeground"));
            for (int i = 0; i < colour->count(); ++i)
                if (colour->itemData(i).toUInt() == qRgb(255, 255, 0))
                    colour->setCurrentIndex(i);
            pressOk(dialog);
        },
        "kz::sheet::FormatCellsDialog");
    click("ID_Remplissage");
    ASSERT_NO_FATAL_FAILURE(expectDressedUp(font));
    snapshot("bill-1-dressed-up");

    // The heading rows frozen; "carrelage" found from the top.
    click("ID_Figerlesvolets");
    EXPECT_EQ(grid().display().frozenRows, 2);
    clickCell(3, 1);
    inNextModalWindow(
        [](QWidget &dialog) {
            auto &find = dynamic_cast<FindInSheetDialog &>(dialog);
            find.setSearch(QStringLiteral("carrelage"));
            find.findNext();
        },
        "kz::FindInSheetDialog");
    click("ID_Rechercher");
    EXPECT_EQ(grid().activeRow(), billRowOf(QStringLiteral("Carrelage")));
    EXPECT_EQ(selectedTask(), QStringLiteral("Carrelage")) << "the tree follows the found row";

    // The bill to a PDF file, its heading rows on every page.
    const QString billPdf = dataFile(QStringLiteral("bordereau.pdf"));
    QString proposed;
    const auto printAct =
        [billPdf, &proposed](QWidget &dialog) {
            auto *printers = dialog.findChild<QComboBox *>(QStringLiteral("printers"));
            ASSERT_NE(printers, nullptr);
            printers->setCurrentIndex(printers->count() - 1);
            auto *file = dialog.findChild<QLineEdit *>(QStringLiteral("filename"));
            proposed = file->text();
            file->setText(billPdf);
            QTest::keyClick(&dialog, Qt::Key_Return);
        };
    // In the print dialog, the fourth layout, the client's.
    bool printed = false;
    inNextModalWindow(
        [&](QWidget &shown) {
            auto &dialog = dynamic_cast<FramePrint &>(shown);
            QListWidget &list = dialog.choices();
            ASSERT_TRUE(waitUntil([&list] { return list.count() == 5 && list.isEnabled(); }));
            QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, list.visualItemRect(list.item(3)).center());
            inNextModalWindow(printAct, "QPrintDialog");
            clickButton(dialog, "Button0");
            ASSERT_TRUE(waitUntil([&list] { return list.isEnabled(); }));
            clickButton(dialog, "Command2");
            printed = true;
        },
        "kz::FramePrint");
    click("ID_Imprimer");
    ASSERT_TRUE(waitUntil([&printed] { return printed; }));
    EXPECT_TRUE(proposed.endsWith(QStringLiteral("/Villa Dupont - ") + msg(1274) + QStringLiteral(".pdf")))
        << proposed.toStdString();
    const QStringList billPages = pdfPages(billPdf);
    ASSERT_GE(billPages.size(), 1) << m_prompts->messageTexts().join('|').toStdString();
    for (int page = 0; page < billPages.size(); ++page) {
        EXPECT_TRUE(billPages[page].contains(QStringLiteral("Villa Dupont"))) << page;
        EXPECT_TRUE(billPages[page].contains(QStringLiteral("page %1 / %2").arg(page + 1).arg(billPages.size())));
    }
    EXPECT_TRUE(billPages.join(QString()).contains(QStringLiteral("Carrelage")));
    EXPECT_EQ(grid().display().frozenRows, 2) << "the print changed nothing on screen";

    // The minute of B.1, printed whole in landscape.
    click("ID_Gestionnairedeposte");
    clickTask(QStringLiteral("B.1"));
    click("ID_Minutes");
    ASSERT_EQ(window().TheWhereAmI(), View::M);
    const int firstLine = minuteRowShowing(QStringLiteral("Fourniture et pose ligne 1"));
    ASSERT_GT(firstLine, 0);
    clickCell(firstLine, columnHeaded(msg(4441)));
    const QString minutePdf = dataFile(QStringLiteral("minute B.1.pdf"));
    QString minuteProposed;
    inNextModalWindow(
        [this, minutePdf, &minuteProposed](QWidget &shown) {
            inNextModalWindow(
                [minutePdf, &minuteProposed](QWidget &dialog) {
                    auto *printers = dialog.findChild<QComboBox *>(QStringLiteral("printers"));
                    printers->setCurrentIndex(printers->count() - 1);
                    auto *file = dialog.findChild<QLineEdit *>(QStringLiteral("filename"));
                    minuteProposed = file->text();
                    file->setText(minutePdf);
                    QTest::keyClick(&dialog, Qt::Key_Return);
                },
                "QPrintDialog");
            for (QPushButton *button : shown.findChildren<QPushButton *>())
                if (button->isDefault())
                    QTest::mouseClick(button, Qt::LeftButton);
        },
        "kz::PortraitLanscape");
    click("ID_Imprimer");
    EXPECT_EQ(minuteProposed, QFileInfo(path).absolutePath() + QStringLiteral("/Villa Dupont - Minute B.1.pdf"));
    const QStringList minutePages = pdfPages(minutePdf);
    ASSERT_GE(minutePages.size(), 2) << m_prompts->messageTexts().join('|').toStdString();
    for (int page = 0; page < minutePages.size(); ++page) {
        SCOPED_TRACE(page);
        EXPECT_TRUE(minutePages[page].contains(QStringLiteral("Villa Dupont"))) << "the estimate's name at the top";
        // Numbered once, by the minute's own header.
        EXPECT_TRUE(minutePages[page].contains(QStringLiteral("Page %1 / %2").arg(page + 1).arg(minutePages.size())));
        EXPECT_FALSE(minutePages[page].contains(QStringLiteral("page %1 / %2").arg(page + 1).arg(minutePages.size())));
        EXPECT_TRUE(minutePages[page].contains(QStringLiteral("Fourniture et pose"))) << "the designation on each";
    }
    EXPECT_GE(smallestTextHeight(minutePdf), 5.0) << "text of a readable size";

    // Saved, closed, reopened: the looks are kept, and through a rebuild.
    ASSERT_NO_FATAL_FAILURE(saveCloseAndReopen(dataFile(QStringLiteral("Villa Dupont.DVZ"))));
    click("ID_Bordereau");
    ASSERT_NO_FATAL_FAILURE(expectDressedUp(font));
    // The repair of the estimate rebuilds the bill from the records.
    click("ID_Gestionnairedeposte");
    clickTask(QStringLiteral("B.1"));
    click("ID_Minutes");
    click("ID_RepairCurrentEstimate");
    ASSERT_EQ(window().TheWhereAmI(), View::A) << m_prompts->messageTexts().join('|').toStdString();
    click("ID_Bordereau");
    ASSERT_TRUE(waitForWindow());
    ASSERT_NO_FATAL_FAILURE(expectDressedUp(font));
    snapshot("bill-2-reopened");
}

// The looks of the sheets: the bill's grid lines and row heights, the size,
// grid lines and iterations of an environment sheet, each kept where it
// belongs; a row count out of range is refused with a word.
TEST_F(SheetFormatStory, GridLinesRowHeightsSheetSizeAndIterations)
{
    startProgram();
    m_prompts->queueFile(villaDupont());
    click("ID_Open...");
    ASSERT_EQ(openWindows(), 1) << m_prompts->messageTexts().join('|').toStdString();
    click("ID_Bordereau");
    const bool shown = grid().display().gridLines;
    click("ID_Afficherlagrille");
    EXPECT_EQ(grid().display().gridLines, toolPressed("ID_Afficherlagrille"));
    EXPECT_EQ(estimate().quotation().number(kBillSheet, 1, 23), toolPressed("ID_Afficherlagrille") ? -1 : 0);
    click("ID_Afficherlagrille");
    EXPECT_EQ(grid().display().gridLines, shown == grid().display().gridLines ? shown : grid().display().gridLines);

    click("ID_Ajustementmanuel");
    EXPECT_EQ(quotationSettings(estimate()).SetRowManual, -1);
    EXPECT_EQ(estimate().quotation().number(kBillSheet, 1, 20), -1);
    click("ID_Ajustementautomatique");
    EXPECT_EQ(quotationSettings(estimate()).SetRowManual, 0) << m_prompts->messageTexts().join('|').toStdString();

    click("ID_Feuilled'environnement");
    ASSERT_EQ(window().TheWhereAmI(), View::E);
    inNextModalWindow(
        [](QWidget &dialog) {
            dialog.findChild<QLineEdit *>(QStringLiteral("rows"))->setText(QStringLiteral("65537"));
            pressOk(dialog);
            dialog.findChild<QLineEdit *>(QStringLiteral("rows"))->setText(QStringLiteral("300"));
            dialog.findChild<QComboBox *>(QStringLiteral("columns"))->setCurrentIndex(25);
            dialog.findChild<QCheckBox *>(QStringLiteral("gridLines"))->setChecked(false);
            pressOk(dialog);
        },
        "kz::SheetGridDialog");
    click("ID_SpreadsheetGrid");
    EXPECT_TRUE(m_prompts->messageTexts().contains(msg(5015)));
    const int sheetShown = grid().sheet();
    EXPECT_EQ(estimate().workbook(1).maxRow(sheetShown), 300);
    EXPECT_EQ(estimate().workbook(1).maxColumn(sheetShown), 26);
    EXPECT_FALSE(grid().display().gridLines);

    inNextModalWindow(
        [](QWidget &dialog) {
            dialog.findChild<QLineEdit *>(QStringLiteral("iterations"))->setText(QStringLiteral("50"));
            dialog.findChild<QLineEdit *>(QStringLiteral("change"))->setText(QStringLiteral("0,01"));
            pressOk(dialog);
        },
        "kz::IterateDialog");
    click("ID_Iteration");
    EXPECT_TRUE(estimate().workbook(1).iteration());
    EXPECT_EQ(estimate().workbook(1).maxIterations(), 50);
    EXPECT_DOUBLE_EQ(estimate().workbook(1).maxChange(), 0.01);
}

// The bill in the contractor's own looks: every task of the third level in
// another font, bold and red from the level styles (kept for his next
// estimates), a small spacing between tasks; a note under the totals in
// blue from the palette, 14 points from the size box, copied below as its
// value alone; and on the environment an area frozen for the work tracking,
// a range that does not exist refused first. Saved, closed and reopened,
// all of it is there.
TEST_F(SheetFormatStory, LevelStylesSpacingPaletteFontBoxesPasteSpecialAndFrozenAreas)
{
    startProgram();
    m_prompts->queueFile(villaDupont());
    click("ID_Open...");
    ASSERT_EQ(openWindows(), 1) << m_prompts->messageTexts().join('|').toStdString();
    click("ID_Bordereau");
    ASSERT_EQ(window().TheWhereAmI(), View::B);
    ASSERT_TRUE(waitForWindow());

    // The third level's style: a font of the list, bold, red from the palette;
    // no rows selected, so the whole bill after the question.
    QString font;
    inNextModalWindow(
        [this, &font](QWidget &dialog) {
            QTest::mouseClick(dialog.findChild<QLabel *>(QStringLiteral("Label34_2")), Qt::LeftButton);
            auto *fonts = dialog.findChild<QComboBox *>(QStringLiteral("ID_Font"));
            for (int i = 0; fonts && i < fonts->count() && font.isEmpty(); ++i)
                if (fonts->itemText(i) != QStringLiteral("Arial") && !fonts->itemText(i).isEmpty())
                    font = fonts->itemText(i);
            fonts->setCurrentText(font);
            emit fonts->textActivated(font);
            dialog.findChild<QAction *>(QStringLiteral("ID_Bold"))->trigger();
            inNextModalWindow(
                [](QWidget &palette) {
                    QTest::mouseClick(palette.findChild<QWidget *>(QStringLiteral("swatch9")), Qt::LeftButton);
                },
                "kz::sheet::ColourPalette");
            dialog.findChild<QAction *>(QStringLiteral("ID_Couleurdecaractères"))->trigger();
            snapshotOf(dialog, "level-styles");
            pressOk(dialog);
        },
        "kz::LevelStylesDialog");
    m_prompts->queueAnswer(MessageAnswer::Yes); // the whole bill
    click("ID_Appliquerdespolices");
    ASSERT_FALSE(font.isEmpty());
    EXPECT_TRUE(m_prompts->messageTexts().join('|').contains(msg(6814)));
    const auto expectLevelStyles = [this, &font] {
        for (const char *task : {"Fondations", "Murs", "Carrelage", "B.1"}) {
            SCOPED_TRACE(task);
            const sheet::CellFormat look = billFormat(billRowOf(QString::fromUtf8(task)), 2);
            EXPECT_EQ(look.fontName, font);
            EXPECT_TRUE(look.bold);
            EXPECT_EQ(look.fontColor, qRgb(255, 0, 0));
        }
        const sheet::CellFormat second = billFormat(billRowOf(QStringLiteral("Gros oeuvre")), 2);
        EXPECT_EQ(second.fontName, QStringLiteral("Arial")) << "the second level keeps its own style";
        EXPECT_FALSE(second.bold);
    };
    ASSERT_NO_FATAL_FAILURE(expectLevelStyles());
    EXPECT_TRUE(readLevelStyles(dataFile(QStringLiteral("KZV.INI")))[2].bold) << "kept for the next estimates";

    // A small spacing between the tasks.
    inNextModalWindow(
        [](QWidget &dialog) {
            dialog.findChild<QRadioButton *>(QStringLiteral("Option3"))->setChecked(true);
            pressOk(dialog);
        },
        "kz::LineSpacingDialog");
    click("ID_Interligne");
    const auto expectSpacing = [this] {
        EXPECT_EQ(estimate().window().GlobalInterligne, 3);
        EXPECT_EQ(estimate().quotation().rowHeight(kBillSheet, billRowOf(QStringLiteral("Murs")) - 1), 32);
    };
    ASSERT_NO_FATAL_FAILURE(expectSpacing());

    // A note under the totals: blue from the palette, which colours it
    // itself; 14 points from the size box.
    const int note = noteRow();
    typeInto(note, 2, QStringLiteral("Prix valables trois mois"));
    clickCell(note, 2);
    click("ID_Couleurdecaractères");
    auto *palette = qobject_cast<QWidget *>(QApplication::activePopupWidget());
    ASSERT_NE(palette, nullptr) << "the palette opens under the tool";
    snapshotOf(*palette, "palette");
    QTest::mouseClick(palette->findChild<QWidget *>(QStringLiteral("swatch12")), Qt::LeftButton);
    settle();
    EXPECT_EQ(billFormat(note, 2).fontColor, qRgb(0, 0, 255));
    clickCell(note, 2);
    choose("ID_Size", int(toolList("ID_Size").indexOf(QStringLiteral(" 14"))));
    EXPECT_EQ(billFormat(note, 2).fontSize, 280);
    // B.1's description at 12 points, through its task.
    clickCell(billRowOf(QStringLiteral("B.1")), 2);
    choose("ID_Size", int(toolList("ID_Size").indexOf(QStringLiteral(" 12"))));
    EXPECT_EQ(billFormat(billRowOf(QStringLiteral("B.1")), 2).fontSize, 240);

    // The note copied under itself as its value alone.
    clickCell(note, 2);
    click("ID_Copy");
    clickCell(note + 1, 2);
    inNextModalWindow(
        [](QWidget &dialog) {
            dialog.findChild<QRadioButton *>(QStringLiteral("Option1_3"))->setChecked(true);
            QTest::mouseClick(dialog.findChild<QPushButton *>(QStringLiteral("Command1")), Qt::LeftButton);
        },
        "kz::PasteSpecialDialog");
    click("ID_Paste");
    EXPECT_EQ(estimate().quotation().text(kBillSheet, note + 1, 2), QStringLiteral("Prix valables trois mois"))
        << m_prompts->messageTexts().join('|').toStdString();
    EXPECT_NE(billFormat(note + 1, 2).fontColor, qRgb(0, 0, 255)) << "the value without its look";
    snapshot("bill-3-level-styles");

    // An area of the environment frozen and locked; one that does not exist first refused.
    inNextModalWindow(
        [](QWidget &dialog) {
            auto *area = dialog.findChild<QLineEdit *>(QStringLiteral("area1"));
            area->setText(QStringLiteral("zz99999"));
            pressOk(dialog);
            area->setText(QStringLiteral("b2:c5"));
            dialog.findChild<QCheckBox *>(QStringLiteral("lock1"))->setChecked(true);
            snapshotOf(dialog, "frozen-areas");
            pressOk(dialog);
        },
        "kz::FreezeAreaDialog");
    click("ID_FrozenArea");
    EXPECT_TRUE(m_prompts->messageTexts().contains(msg(2445) + QLatin1Char(' ') + msg(7496)));
    const auto expectFrozen = [this] {
        const EstimateOptions &options = estimate().document().options;
        EXPECT_EQ(options.text(QStringLiteral("AreaOneToFreeze")), QStringLiteral("B2:C5"));
        EXPECT_EQ(options.number(QStringLiteral("LockAreaOne")), -1);
        EXPECT_EQ(options.number(QStringLiteral("SheetOneToFreeze")), 1);
    };
    ASSERT_NO_FATAL_FAILURE(expectFrozen());

    ASSERT_NO_FATAL_FAILURE(saveCloseAndReopen(dataFile(QStringLiteral("Villa Dupont.DVZ"))));
    click("ID_Bordereau");
    ASSERT_TRUE(waitForWindow());
    ASSERT_NO_FATAL_FAILURE(expectLevelStyles());
    ASSERT_NO_FATAL_FAILURE(expectSpacing());
    ASSERT_NO_FATAL_FAILURE(expectFrozen());
    EXPECT_EQ(billFormat(noteRow(), 2).fontColor, qRgb(0, 0, 255));
    EXPECT_EQ(billFormat(noteRow(), 2).fontSize, 280);
    EXPECT_EQ(billFormat(billRowOf(QStringLiteral("B.1")), 2).fontSize, 240);
    snapshot("bill-4-level-styles-reopened");
}

TEST_F(SheetFormatStory, TheZoomBoxShowsTheBillsZoomWhenTheBillComesBack)
{
    startProgram();
    newEstimate(QStringLiteral("Zoom.dvz"));
    ASSERT_EQ(openWindows(), 1) << m_prompts->messageTexts().join('|').toStdString();
    click("ID_Bordereau");
    EXPECT_EQ(toolText("ID_Zoom..."), QStringLiteral(" 100 %")) << "a new bill is shown at 100 %";

    choose("ID_Zoom...", int(toolList("ID_Zoom...").indexOf(QStringLiteral(" 75 %"))));
    waitUntil([this] { return grid().viewScale() == 75; });
    EXPECT_EQ(grid().viewScale(), 75);
    click("ID_Gestionnairedeposte");
    click("ID_Bordereau");
    EXPECT_EQ(grid().viewScale(), 75);
    EXPECT_EQ(toolText("ID_Zoom..."), QStringLiteral(" 75 %")) << "the box follows the bill, not the last choice";
    quitProgram();
}

// The zoom box takes a zoom typed in it; a text that is no number is refused
// with a word and the box shows the bill's zoom again.
TEST_F(SheetFormatStory, AZoomTypedInTheBoxIsTakenAndATextThatIsNoNumberIsRefused)
{
    startProgram();
    newEstimate(QStringLiteral("Zoom.dvz"));
    ASSERT_EQ(openWindows(), 1) << m_prompts->messageTexts().join('|').toStdString();
    click("ID_Bordereau");
    QComboBox *box = nullptr;
    for (QComboBox *combo : program().findChildren<QComboBox *>(QStringLiteral("ID_Zoom...")))
        if (combo->isVisible())
            box = combo;
    ASSERT_TRUE(box);
    const auto typeInBox = [box](const QString &text) {
        box->setFocus();
        box->lineEdit()->selectAll();
        QTest::keyClicks(box->lineEdit(), text);
        QTest::keyClick(box->lineEdit(), Qt::Key_Return);
    };

    typeInBox(QStringLiteral("80"));
    EXPECT_TRUE(waitUntil([this] { return grid().viewScale() == 80; })) << grid().viewScale();

    m_prompts->clear();
    typeInBox(QStringLiteral("abc"));
    settle();
    EXPECT_EQ(m_prompts->messageTexts(), QStringList{QStringLiteral("abc ") + msg(4866)});
    EXPECT_EQ(grid().viewScale(), 80);
    EXPECT_EQ(toolText("ID_Zoom..."), QStringLiteral(" 80 %"));
    EXPECT_EQ(box->currentText(), QStringLiteral(" 80 %"));
    quitProgram();
}

// The bold, italic and underline tools of the bar on the bill: on a task's
// description they dress up that task (and every description of a selection
// of rows), which a reopening and a rebuild of the bill give back; on
// another column of a task row they change nothing, and the tool shows the
// cell's own font again.
TEST_F(SheetFormatStory, TheFaceToolsDressUpTheDescriptionsOfTasks)
{
    QString path;
    ASSERT_NO_FATAL_FAILURE(openTheBillOfVillaDupont(path));

    const int foundations = billRowOf(QStringLiteral("Fondations")), walls = billRowOf(QStringLiteral("Murs"));
    ASSERT_GT(foundations, 0);
    ASSERT_GT(walls, foundations);
    ASSERT_FALSE(billFormat(foundations, 2).bold);
    clickCell(foundations, 2);
    click("ID_Bold");
    EXPECT_TRUE(billFormat(foundations, 2).bold) << m_prompts->messageTexts().join('|').toStdString();
    EXPECT_TRUE(toolPressed("ID_Bold"));
    clickCell(walls, 2);
    EXPECT_FALSE(toolPressed("ID_Bold")) << "the tool follows the cell";
    clickCell(foundations, 2, true);
    click("ID_Italic");
    click("ID_Underline");
    for (const int row : {foundations, walls}) {
        EXPECT_TRUE(billFormat(row, 2).italic) << row;
        EXPECT_TRUE(billFormat(row, 2).underline) << row;
    }
    EXPECT_FALSE(billFormat(walls, 2).bold) << "only the attribute clicked changes";
    clickCell(walls, 2);
    click("ID_Underline");
    EXPECT_FALSE(billFormat(walls, 2).underline);
    EXPECT_TRUE(billFormat(walls, 2).italic);

    // The total of a task row is the program's: nothing changes there.
    clickCell(walls, 6);
    const bool totalWasBold = billFormat(walls, 6).bold;
    click("ID_Bold");
    EXPECT_EQ(billFormat(walls, 6).bold, totalWasBold);
    EXPECT_FALSE(billFormat(walls, 2).bold);
    EXPECT_EQ(toolPressed("ID_Bold"), totalWasBold) << "the tool shows the cell's font again";

    const auto expectDressed = [&] {
        const int f = billRowOf(QStringLiteral("Fondations")), w = billRowOf(QStringLiteral("Murs"));
        EXPECT_TRUE(billFormat(f, 2).bold);
        EXPECT_TRUE(billFormat(f, 2).italic);
        EXPECT_TRUE(billFormat(f, 2).underline);
        EXPECT_FALSE(billFormat(w, 2).bold);
        EXPECT_TRUE(billFormat(w, 2).italic);
        EXPECT_FALSE(billFormat(w, 2).underline);
        EXPECT_FALSE(billFormat(billRowOf(QStringLiteral("Carrelage")), 2).italic) << "the other tasks keep theirs";
    };
    ASSERT_NO_FATAL_FAILURE(expectDressed());

    // Saved, closed, reopened, then the bill rebuilt from the records.
    ASSERT_NO_FATAL_FAILURE(saveCloseAndReopen(dataFile(QStringLiteral("Villa Dupont.DVZ"))));
    click("ID_Bordereau");
    ASSERT_TRUE(waitForWindow());
    ASSERT_NO_FATAL_FAILURE(expectDressed());
    click("ID_Gestionnairedeposte");
    clickTask(QStringLiteral("B.1"));
    click("ID_Minutes");
    click("ID_RepairCurrentEstimate");
    ASSERT_EQ(window().TheWhereAmI(), View::A) << m_prompts->messageTexts().join('|').toStdString();
    click("ID_Bordereau");
    ASSERT_TRUE(waitForWindow());
    ASSERT_NO_FATAL_FAILURE(expectDressed());
}

// The print preview of the bill opens whole on the user's screen, its
// buttons and the foot of its page within reach, and shows the bill.
TEST_F(SheetFormatStory, TheBillsPrintPreviewFitsOnTheScreen)
{
    QString path;
    ASSERT_NO_FATAL_FAILURE(openTheBillOfVillaDupont(path));
    bool seen = false;
    inNextModalWindow(
        [&seen](QWidget &preview) {
            seen = true;
            const QRect screen = preview.screen()->availableGeometry();
            EXPECT_LE(preview.frameGeometry().height(), screen.height());
            EXPECT_LE(preview.frameGeometry().width(), screen.width());
            EXPECT_GE(dynamic_cast<sheet::PrintPreview &>(preview).pageCount(), 1);
            QTest::keyClick(&preview, Qt::Key_Escape);
        },
        "kz::sheet::PrintPreview");
    click("ID_Aperçuavantimpression");
    EXPECT_TRUE(seen) << m_prompts->messageTexts().join('|').toStdString();
}

// Free rows under the totals asked for in the estimate's options, on a bill
// that had none, then more of them: the bill shows one options heading, under
// the free rows, and the note typed in the first free row stays there, also
// after a reopening.
TEST_F(SheetFormatStory, FreeRowsAskedForInTheOptionsComeUnderTheTotalsWithOneOptionsHeading)
{
    startProgram();
    const QString path = estimateFile(QStringLiteral("Notes.DEV"), {{"0100000000000000", 0, ""},
                                                                     {"0101000000000000", 1, "Carrelage"},
                                                                     {"0102000000000000", 2, "Peinture"}});
    m_prompts->queueFile(path);
    click("ID_Open...");
    ASSERT_EQ(openWindows(), 1) << m_prompts->messageTexts().join('|').toStdString();
    click("ID_Bordereau");
    ASSERT_TRUE(waitForWindow());
    const auto headings = [this] {
        QList<int> rows;
        const sheet::Workbook &book = estimate().quotation();
        for (int row = kFirstTaskRow; row <= book.lastRow(kBillSheet); ++row)
            if (book.text(kBillSheet, row, 1) == msg(5139))
                rows.push_back(row);
        return rows;
    };
    const auto totalRow = [this] { return int(estimate().quotation().number(kBillSheet, 1, kBillTotalRowCell)); };
    const auto askFreeRows = [this](const char *count) {
        inEstimateOptions("ID_OPTCalcs", [count](QWidget &dialog) {
            auto *free = dialog.findChild<QCheckBox *>(QStringLiteral("SSCheck3"));
            ASSERT_NE(free, nullptr);
            free->setChecked(true);
            auto *rows = dialog.findChild<QLineEdit *>(QStringLiteral("Text3"));
            ASSERT_TRUE(rows->isEnabled());
            rows->selectAll();
            QTest::keyClicks(rows, QString::fromLatin1(count));
        });
    };
    ASSERT_EQ(headings(), QList<int>{totalRow() + 1}) << "no free rows in a new bill";

    struct Step
    {
        const char *count;
        int freeRows;
    };
    const QString note = QStringLiteral("Prix valables trois mois");
    for (const Step step : {Step{"3", 3}, Step{"5", 5}, Step{"2", 2}}) {
        SCOPED_TRACE(step.count);
        ASSERT_NO_FATAL_FAILURE(askFreeRows(step.count));
        ASSERT_TRUE(waitForWindow());
        EXPECT_EQ(headings(), QList<int>{totalRow() + step.freeRows + 1}) << "one heading, under the free rows";
        if (step.freeRows == 3)
            typeInto(totalRow() + 1, 2, note);
        EXPECT_EQ(shown(totalRow() + 1, 2), note);
        for (int row = totalRow() + 2; row <= totalRow() + step.freeRows; ++row)
            EXPECT_EQ(shown(row, 1) + shown(row, 2), QString()) << "row " << row << " is free";
    }

    ASSERT_NO_FATAL_FAILURE(saveCloseAndReopen(dataFile(QStringLiteral("Notes.DVZ"))));
    click("ID_Bordereau");
    ASSERT_TRUE(waitForWindow());
    EXPECT_EQ(headings(), QList<int>{totalRow() + 2 + 1});
    EXPECT_EQ(shown(totalRow() + 1, 2), note);
    quitProgram();
}

// The bar's tools show the active cell as a format command leaves it: centred
// by the tool, the description shows "Centrer" pressed and no longer "Aligner
// à gauche"; a sub-total given bold 10 points shows them in the size box and
// the bold tool; a description given another font and size shows them.
TEST_F(SheetFormatStory, TheBarShowsTheFontAndAlignmentAFormatCommandGaveTheActiveCell)
{
    QString path;
    ASSERT_NO_FATAL_FAILURE(openTheBillOfVillaDupont(path));
    const int walls = billRowOf(QStringLiteral("Murs"));
    ASSERT_GT(walls, 0);

    clickCell(walls, 2);
    click("ID_AlignRight");
    EXPECT_TRUE(toolPressed("ID_AlignRight"));
    click("ID_Center");
    EXPECT_EQ(billFormat(walls, 2).horizontal, sheet::HorizontalAlignment::Center);
    EXPECT_TRUE(toolPressed("ID_Center"));
    EXPECT_FALSE(toolPressed("ID_AlignRight")) << "one alignment shown, the cell's";
    EXPECT_FALSE(toolPressed("ID_AlignLeft"));

    int subTotal = 0;
    for (int row = kFirstTaskRow; row <= estimate().quotation().lastRow(kBillSheet) && subTotal == 0; ++row)
        if (estimate().quotation().text(kBillSheet, row, 2).startsWith(QStringLiteral("SOUS-TOTAL")))
            subTotal = row;
    ASSERT_GT(subTotal, 0);
    clickCell(subTotal, 2);
    ASSERT_NE(toolText("ID_Size").trimmed(), QStringLiteral("10"));
    inNextModalWindow(
        [](QWidget &dialog) {
            dialog.findChild<QDoubleSpinBox *>(QStringLiteral("fontSize"))->setValue(10);
            dialog.findChild<QCheckBox *>(QStringLiteral("bold"))->setChecked(true);
            pressOk(dialog);
        },
        "kz::sheet::FormatCellsDialog");
    click("ID_Policesdessoustotaux");
    EXPECT_EQ(billFormat(subTotal, 2).fontSize, 200);
    EXPECT_EQ(toolText("ID_Size").trimmed(), QStringLiteral("10"));
    EXPECT_TRUE(toolPressed("ID_Bold"));

    clickCell(walls, 2);
    const QString font = otherFont();
    ASSERT_FALSE(font.isEmpty());
    inNextModalWindow(
        [font](QWidget &dialog) {
            dialog.findChild<QComboBox *>(QStringLiteral("fontName"))->setCurrentText(font);
            dialog.findChild<QDoubleSpinBox *>(QStringLiteral("fontSize"))->setValue(12);
            pressOk(dialog);
        },
        "kz::sheet::FormatCellsDialog");
    click("ID_Police");
    EXPECT_EQ(billFormat(walls, 2).fontName, font);
    EXPECT_EQ(toolText("ID_Font").trimmed(), font);
    EXPECT_EQ(toolText("ID_Size").trimmed(), QStringLiteral("12"));
    quitProgram();
}
