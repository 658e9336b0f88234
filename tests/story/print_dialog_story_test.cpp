// A contractor prints his estimate "Ecole" from the bill: the bill with every
// price to a PDF file, a look at the client's layout in the preview, then the
// decomposition of the foundations' price. He gives the labour 40 % in the
// second column of its group and moves a supply kind to group 1, keeps these
// settings as "Standard.DCP", and prints the framed decomposition of the task
// to a PDF file. Saved, closed and reopened, the estimate's prices are as
// they were.

#include "story.h"

#include "common/message_table.h"
#include "common/number_text.h"
#include "estimating/estimatewindow/decomposition_dialog.h"
#include "estimating/estimatewindow/frame_print_dialog.h"
#include "estimating/estimatewindow/poste.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>

namespace kz {
namespace {

QString pdfText(const QString &path)
{
    QProcess text;
    text.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")});
    text.waitForFinished(30000);
    return QString::fromUtf8(text.readAllStandardOutput());
}

int pdfPages(const QString &path)
{
    QProcess info;
    info.start(QStringLiteral("pdfinfo"), {path});
    info.waitForFinished(30000);
    static const QRegularExpression pages(QStringLiteral("Pages:\\s+(\\d+)"));
    return pages.match(QString::fromUtf8(info.readAllStandardOutput())).captured(1).toInt();
}

// The amounts printed on the line of `text` that starts with `start`.
QList<double> amountsOnLine(const QString &text, const QString &start)
{
    QList<double> amounts;
    static const QRegularExpression number(QStringLiteral("-?\\d+[.,]\\d\\d(?!\\d)"));
    for (const QString &line : text.split(QLatin1Char('\n'))) {
        if (!line.trimmed().startsWith(start))
            continue;
        for (auto match = number.globalMatch(line); match.hasNext();)
            amounts << TextToDouble(match.next().captured(0).replace(QLatin1Char(','), QLatin1Char('.')));
        break;
    }
    return amounts;
}

class PrintDialogStory : public Story
{
protected:
    // The print dialog sends the job to `pdf`.
    static void printToFile(QWidget &dialog, const QString &pdf)
    {
        auto *printers = dialog.findChild<QComboBox *>(QStringLiteral("printers"));
        ASSERT_NE(printers, nullptr);
        printers->setCurrentIndex(printers->count() - 1); // "Print to File (PDF)"
        dialog.findChild<QLineEdit *>(QStringLiteral("filename"))->setText(pdf);
        QTest::keyClick(&dialog, Qt::Key_Return);
    }
    static void clickEntry(QListWidget &list, int row)
    {
        QListWidgetItem *item = list.item(row);
        ASSERT_NE(item, nullptr) << row;
        list.scrollToItem(item);
        QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, list.visualItemRect(item).center());
        ASSERT_EQ(list.currentRow(), row);
    }
    static bool visibleAndEnabled(QWidget &dialog, const char *name)
    {
        auto *button = dialog.findChild<QPushButton *>(QString::fromLatin1(name));
        return button && button->isVisible() && button->isEnabled();
    }
};

TEST_F(PrintDialogStory, TheBillIsPrintedInItsLayoutsAndTheTaskPriceDecomposedInAFrame)
{
    startProgram();
    const QString path = masonsEstimate(QStringLiteral("Ecole.DEV"), 15);
    m_prompts->queueFile(path);
    click("ID_Open...");
    ASSERT_EQ(openWindows(), 1) << m_prompts->messageTexts().join('|').toStdString();
    clickTask(QStringLiteral("Fondations"));
    click("ID_Bordereau");
    ASSERT_EQ(window().TheWhereAmI(), View::B);

    const QString billPdf = dataFile(QStringLiteral("bordereau-prix.pdf"));
    const QString framedPdf = dataFile(QStringLiteral("decomposition.pdf"));
    const QString settingsFile = dataFile(QStringLiteral("Standard.DCP"));
    bool previewShown = false, dialogDone = false;
    inNextModalWindow(
        [&](QWidget &shown) {
            auto &dialog = dynamic_cast<FramePrint &>(shown);
            QListWidget &list = dialog.choices();
            // The bill's four layouts, then the framed print.
            ASSERT_TRUE(waitUntil([&list] { return list.count() == 5 && list.isEnabled(); }));
            EXPECT_EQ(list.item(0)->text(), msg(1283));
            EXPECT_EQ(list.item(4)->text(), msg(1977));
            // Only the first layout offers the page set-up.
            EXPECT_TRUE(visibleAndEnabled(dialog, "Command4"));
            ASSERT_NO_FATAL_FAILURE(clickEntry(list, 1));
            EXPECT_FALSE(visibleAndEnabled(dialog, "Command4"));

            // Layout 2, every price, to a PDF file.
            inNextModalWindow([billPdf](QWidget &printDialog) { printToFile(printDialog, billPdf); }, "QPrintDialog");
            clickButton(dialog, "Button0");
            ASSERT_TRUE(waitUntil([&] { return QFileInfo(billPdf).size() > 0 && list.isEnabled(); }));

            // Layout 4, the client's, in the preview.
            ASSERT_NO_FATAL_FAILURE(clickEntry(list, 3));
            inNextModalWindow(
                [&previewShown](QWidget &preview) {
                    previewShown = true;
                    snapshotOf(preview, "print-dialog-preview");
                    static_cast<QDialog &>(preview).reject();
                },
                "kz::sheet::PrintPreview");
            clickButton(dialog, "Button2");
            ASSERT_TRUE(waitUntil([&] { return previewShown && list.isEnabled(); }));

            // The framed print: no preview, its settings instead of the page set-up.
            ASSERT_NO_FATAL_FAILURE(clickEntry(list, 4));
            EXPECT_FALSE(visibleAndEnabled(dialog, "Button2"));
            EXPECT_TRUE(visibleAndEnabled(dialog, "Command3"));
            snapshotOf(dialog, "print-dialog");
            inNextModalWindow(
                [&](QWidget &settingsWindow) {
                    auto &settings = dynamic_cast<Decompo &>(settingsWindow);
                    // Without saved settings: every labour kind in group 0,
                    // the supply kinds in group 3, 45, 10, 5 and 7.
                    EXPECT_EQ(settings.list(0).count(), 99);
                    EXPECT_EQ(settings.list(3).count(), 100);
                    EXPECT_EQ(settings.percent(0).text(), QStringLiteral("45"));
                    // 40 % of the labour in the second column.
                    QTest::mouseDClick(&settings.percent(0), Qt::LeftButton);
                    settings.percent(0).selectAll();
                    QTest::keyClicks(&settings.percent(0), QStringLiteral("4x0"));
                    EXPECT_EQ(settings.percent(0).text(), QStringLiteral("40"));
                    // Supply kind 3 dragged from group 3 to group 1.
                    QListWidget &from = settings.list(3);
                    QListWidget &to = settings.list(1);
                    const auto found = from.findItems(kindCode(false, 3), Qt::MatchStartsWith);
                    ASSERT_EQ(found.size(), 1);
                    from.scrollToItem(found[0]);
                    QTest::mousePress(from.viewport(), Qt::LeftButton, {}, from.visualItemRect(found[0]).center());
                    ASSERT_TRUE(waitUntil([&settings] { return settings.dragging(); }));
                    const QPoint over = from.viewport()->mapFromGlobal(to.viewport()->mapToGlobal(to.viewport()->rect().center()));
                    QTest::mouseRelease(from.viewport(), Qt::LeftButton, {}, over);
                    EXPECT_EQ(to.count(), 1);
                    EXPECT_EQ(from.count(), 99);
                    // Kept as "Standard.DCP", then OK.
                    m_prompts->queueFile(settingsFile);
                    clickButton(settings, "Command1_1");
                    EXPECT_EQ(settings.fileLabel().text(), settingsFile);
                    snapshotOf(settings, "decomposition-settings");
                    clickButton(settings, "Command1_5");
                },
                "kz::Decompo");
            clickButton(dialog, "Command3");
            ASSERT_TRUE(QFileInfo::exists(settingsFile));

            // The framed print of the current task alone, to a PDF file.
            inNextModalWindow([framedPdf](QWidget &printDialog) { printToFile(printDialog, framedPdf); },
                              "QPrintDialog");
            // Asked whether every task is printed, he keeps the proposed
            // answer: the current task alone.
            clickButton(dialog, "Button0");
            ASSERT_TRUE(waitUntil([&] { return QFileInfo(framedPdf).size() > 0 && list.isEnabled(); }));
            clickButton(dialog, "Command2");
            dialogDone = true;
        },
        "kz::FramePrint");
    click("ID_Imprimer");
    ASSERT_TRUE(waitUntil([&dialogDone] { return dialogDone; }));
    ASSERT_TRUE(waitUntil([] { return QApplication::activeModalWidget() == nullptr; }));
    const QStringList asked = m_prompts->messageTexts().filter(msg(6776));
    EXPECT_EQ(asked.size(), 1) << m_prompts->messageTexts().join('|').toStdString();
    click("ID_Gestionnairedeposte");
    const QStringList before = pricesShown(QStringLiteral("Fondations"));

    // The bill with every price: the cost prices and the coefficient are there.
    const QString bill = pdfText(billPdf);
    EXPECT_TRUE(bill.contains(msg(1961))) << bill.toStdString();
    EXPECT_TRUE(bill.contains(QStringLiteral("Fondations"))) << bill.toStdString();

    // The settings file: the dragged kind in group 1 and the four numbers.
    QFile saved(settingsFile);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    const QByteArray settingsText = saved.readAll();
    EXPECT_TRUE(settingsText.contains("1#FO 03\r\n")) << settingsText.toStdString();
    EXPECT_TRUE(settingsText.endsWith("# 40\r\n# 10\r\n# 5\r\n# 7\r\n#0\r\n#0\r\n")) << settingsText.toStdString();

    // One framed page: the task, its line, labour split 60 / 40, and the
    // shares adding up to the row's price.
    EXPECT_EQ(pdfPages(framedPdf), 1);
    const QString framed = pdfText(framedPdf);
    EXPECT_TRUE(framed.contains(msg(1978))) << framed.toStdString();
    EXPECT_TRUE(framed.contains(QStringLiteral("Fondations"))) << framed.toStdString();
    const QList<double> row = amountsOnLine(framed, QStringLiteral("Semelle"));
    // Quantity, labour (two parts), group 1 (the supply), the add-ons, the markup, the price.
    ASSERT_EQ(row.size(), 8) << framed.toStdString();
    EXPECT_DOUBLE_EQ(row[0], 3);
    EXPECT_NEAR(row[2] / (row[1] + row[2]), 0.40, 0.001);
    const double price = row[7];
    EXPECT_GT(price, 0);
    EXPECT_NEAR(row[1] + row[2] + row[3] + row[4] + row[5] + row[6], price, 0.02);
    EXPECT_NEAR(row[6], price * (115 * 0.07) / 123.05, 0.01); // the markup

    ASSERT_NO_FATAL_FAILURE(saveCloseAndReopen(dataFile(QStringLiteral("Ecole.DVZ"))));
    EXPECT_EQ(pricesShown(QStringLiteral("Fondations")), before);
}

} // namespace
} // namespace kz
