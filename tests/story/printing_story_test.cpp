// A contractor prints his estimate for the site and for his client. The
// minute of a task goes to a PDF file: its columns print in bands that fill
// the pages at a size he can read, under the estimate's name (not the file's
// path). The bill goes to a PDF file for the client: it shows what the bill
// shows a client, the selling prices, without the cost prices, the
// coefficient or the yellow of the cells he types in.

#include "story.h"

#include "common/message_table.h"
#include "estimating/estimatewindow/frame_print_dialog.h"
#include "estimating/estimatewindow/orientation_dialog.h"
#include "estimating/estimatewindow/poste.h"
#include "platform/db/database.h"
#include "platform/sheet/workbook.h"
#include "platform/sheetview/sheet_view.h"

#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>

#include <algorithm>

namespace kz {
namespace {

// What a PDF reader finds in the file: its pages and its words with their height.
struct PdfWords
{
    int pages = 0;
    QStringList words;
    QList<double> heights; // points, one per word
    QList<double> rights;  // right edge of each word, points
    double pageWidth = 0;
};

PdfWords readPdf(const QString &path)
{
    PdfWords read;
    QProcess info;
    info.start(QStringLiteral("pdfinfo"), {path});
    info.waitForFinished(30000);
    const QString text = QString::fromUtf8(info.readAllStandardOutput());
    static const QRegularExpression pages(QStringLiteral("Pages:\\s+(\\d+)"));
    static const QRegularExpression size(QStringLiteral("Page size:\\s+([0-9.]+) x ([0-9.]+)"));
    read.pages = pages.match(text).captured(1).toInt();
    read.pageWidth = size.match(text).captured(1).toDouble();
    QProcess box;
    box.start(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), path, QStringLiteral("-")});
    box.waitForFinished(30000);
    static const QRegularExpression word(
        QStringLiteral("<word xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\" xMax=\"([0-9.]+)\" yMax=\"([0-9.]+)\">([^<]*)</word>"));
    const QString boxes = QString::fromUtf8(box.readAllStandardOutput());
    for (auto match = word.globalMatch(boxes); match.hasNext();) {
        const auto m = match.next();
        read.words << m.captured(5);
        read.heights << m.captured(4).toDouble() - m.captured(2).toDouble();
        read.rights << m.captured(3).toDouble();
    }
    return read;
}

double medianOf(QList<double> values)
{
    std::sort(values.begin(), values.end());
    return values.isEmpty() ? 0 : values[values.size() / 2];
}

double rightmostOf(const PdfWords &read)
{
    double right = 0;
    for (double edge : read.rights)
        right = std::max(right, edge);
    return right;
}

// The pixels of the first page, drawn at 50 dots per inch, that are yellow.
int yellowPixels(const QString &pdf)
{
    const QString image = pdf + QStringLiteral(".png");
    QProcess draw;
    draw.start(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("50"), QStringLiteral("-f"),
                                            QStringLiteral("1"), QStringLiteral("-l"), QStringLiteral("1"),
                                            QStringLiteral("-png"), QStringLiteral("-singlefile"), pdf, pdf});
    draw.waitForFinished(30000);
    const QImage page(image);
    if (page.isNull()) {
        ADD_FAILURE() << "the page could not be drawn";
        return -1;
    }
    int yellow = 0;
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x) {
            const QColor c = page.pixelColor(x, y);
            yellow += c.red() > 200 && c.green() > 200 && c.blue() < 190 ? 1 : 0;
        }
    return yellow;
}

class PrintingStory : public Story
{
protected:
    // "Villa Dupont.DEV": the task "Fondations" with eight lines.
    QString villa()
    {
        const QString path = estimateFile(QStringLiteral("Villa Dupont.DEV"),
                                          {{"0100000000000000", 0, ""}, {"0101000000000000", 1, "Fondations"}}, "m3");
        addMinuteLines(path, {{"0101000000000000", 0, "", "", 0, 0},
                              {"0101000000000000", 1, "Terrassement", "TER", 12, 18},
                              {"0101000000000000", 2, "Béton de propreté", "BP", 3, 95},
                              {"0101000000000000", 3, "Semelles filantes", "SF", 8, 120},
                              {"0101000000000000", 4, "Armatures", "HA", 250, 1.4},
                              {"0101000000000000", 5, "Coffrage", "COF", 20, 22},
                              {"0101000000000000", 6, "Hérisson", "HER", 10, 30},
                              {"0101000000000000", 7, "Drain", "DR", 25, 9.5},
                              {"0101000000000000", 8, "Remblai", "REM", 6, 14}});
        return path;
    }
    // The print dialog sends the job to `pdf`.
    static void printToFile(QWidget &dialog, const QString &pdf)
    {
        auto *printers = dialog.findChild<QComboBox *>(QStringLiteral("printers"));
        ASSERT_NE(printers, nullptr);
        printers->setCurrentIndex(printers->count() - 1); // "Print to File (PDF)"
        dialog.findChild<QLineEdit *>(QStringLiteral("filename"))->setText(pdf);
        QTest::keyClick(&dialog, Qt::Key_Return);
    }
};

TEST_F(PrintingStory, TheMinutePrintsInReadableBandsUnderTheEstimatesName)
{
    startProgram();
    const QString path = villa();
    ASSERT_NO_FATAL_FAILURE(openMinuteOf(path, QStringLiteral("Fondations")));
    const int earthwork = minuteRowShowing(QStringLiteral("Terrassement"));
    ASSERT_GT(earthwork, 0);
    clickCell(earthwork, columnHeaded(msg(4441)));
    const QString pdf = dataFile(QStringLiteral("minute.pdf"));
    inNextModalWindow(
        [&](QWidget &shown) {
            auto &orientation = dynamic_cast<PortraitLanscape &>(shown);
            inNextModalWindow([pdf](QWidget &dialog) { printToFile(dialog, pdf); }, "QPrintDialog");
            for (QPushButton *button : orientation.findChildren<QPushButton *>())
                if (button->isDefault())
                    QTest::mouseClick(button, Qt::LeftButton);
        },
        "kz::PortraitLanscape");
    click("ID_Imprimer");
    settle();
    ASSERT_TRUE(waitUntil([&pdf] { return QFileInfo(pdf).size() > 0; }));
    const PdfWords read = readPdf(pdf);
    const QString text = read.words.join(QLatin1Char(' '));
    // Eight lines over many columns: the bands share the paper, at a size
    // read without a magnifier (8 points or more: a word's box is about 1.15
    // times its size), and they fill the width of the page.
    EXPECT_LE(read.pages, 2) << text.toStdString();
    EXPECT_GE(medianOf(read.heights), 8 * 1.15) << text.toStdString();
    EXPECT_GT(rightmostOf(read), read.pageWidth * 0.7);
    // Every band starts with the line numbers and the designations.
    EXPECT_GE(read.words.count(QStringLiteral("Terrassement")), 2);
    for (const char *column : {"Quantité", "Référence", "Coef.", "Fournisseur"})
        EXPECT_TRUE(read.words.contains(QString::fromUtf8(column))) << column;
    // Under the estimate's name and the task, not the file's path.
    EXPECT_TRUE(text.contains(msg(4672) + QStringLiteral(" Villa Dupont - ")));
    EXPECT_FALSE(text.contains(dataFile(QString()))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral(".DEV"))) << text.toStdString();
}

TEST_F(PrintingStory, TheBillPrintsWhatTheClientIsShown)
{
    startProgram();
    m_prompts->queueFile(villa());
    click("ID_Open...");
    ASSERT_EQ(openWindows(), 1) << m_prompts->messageTexts().join('|').toStdString();
    click("ID_Bordereau");
    ASSERT_EQ(window().TheWhereAmI(), View::B);
    const QString pdf = dataFile(QStringLiteral("bordereau.pdf"));
    // The print dialog's fourth layout is the client's.
    bool printed = false;
    inNextModalWindow(
        [&](QWidget &shown) {
            auto &dialog = dynamic_cast<FramePrint &>(shown);
            QListWidget &list = dialog.choices();
            ASSERT_TRUE(waitUntil([&list] { return list.count() == 5 && list.isEnabled(); }));
            QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, list.visualItemRect(list.item(3)).center());
            ASSERT_EQ(list.currentItem()->text(), msg(1278));
            inNextModalWindow([pdf](QWidget &printDialog) { printToFile(printDialog, pdf); }, "QPrintDialog");
            clickButton(dialog, "Button0");
            ASSERT_TRUE(waitUntil([&] { return QFileInfo(pdf).size() > 0 && list.isEnabled(); }));
            clickButton(dialog, "Command2");
            printed = true;
        },
        "kz::FramePrint");
    click("ID_Imprimer");
    settle();
    ASSERT_TRUE(waitUntil([&printed] { return printed; }));
    const PdfWords read = readPdf(pdf);
    const QString text = read.words.join(QLatin1Char(' '));
    // The selling prices on one page, under the estimate's name.
    EXPECT_EQ(read.pages, 1) << text.toStdString();
    EXPECT_TRUE(text.contains(msg(5457))) << text.toStdString();
    EXPECT_TRUE(text.contains(msg(1274) + QStringLiteral(" - Villa Dupont"))) << text.toStdString();
    // Neither the cost prices nor the coefficient.
    EXPECT_FALSE(text.contains(msg(1961))) << text.toStdString();
    EXPECT_FALSE(read.words.contains(msg(3551))) << text.toStdString();
    // Nothing printed yellow.
    EXPECT_EQ(yellowPixels(pdf), 0);
    // The bill on screen keeps its columns and the cells to type in their yellow.
    EXPECT_FALSE(grid().workbook()->isColumnHidden(grid().sheet(), 7));
    EXPECT_GT(grid().workbook()->columnWidth(grid().sheet(), 5), 0);
}

} // namespace
} // namespace kz
