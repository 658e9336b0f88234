// Prints of the quotation sheets read back from their PDF files: pages,
// header and footer texts, the job's title and name; the columns and the
// page set-up changed for a print come back after a print, a failed one and
// a cancelled one.
#include "sheet_print_commands.h"

#include "estimating/estimate/estimate_context.h"
#include "estimating/estimate/quotation_layout.h"
#include "estimating/estimatewindow/estimate_loading.h"
#include "estimating/estimatewindow/estimate_window_test_support.h"
#include "estimating/quotation/quotation_settings.h"
#include "platform/sheet/workbook.h"
#include "platform/sheetview/sheet_printer.h"

#include <QApplication>
#include <QImage>
#include <QPrintDialog>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

namespace kz {
namespace {

QStringList pdfPages(const QString &path)
{
    QProcess process;
    process.start(QStringLiteral("pdftotext"), {path, QStringLiteral("-")});
    if (!process.waitForFinished(30000) || process.exitCode() != 0)
        return {};
    QStringList pages = QString::fromUtf8(process.readAllStandardOutput()).split(u'\f');
    if (!pages.isEmpty() && pages.last().trimmed().isEmpty())
        pages.removeLast();
    return pages;
}

QString pdfInfo(const QString &path)
{
    QProcess process;
    process.start(QStringLiteral("pdfinfo"), {path});
    process.waitForFinished(30000);
    return QString::fromUtf8(process.readAllStandardOutput());
}

// Sixty tasks under one heading: a bill of several pages.
std::vector<FixtureTask> manyTasks()
{
    static std::vector<QByteArray> codes, labels;
    codes.clear();
    labels.clear();
    std::vector<FixtureTask> tasks = {{"0100000000000000", 0, "", "", 1, 0}, {"0101000000000000", 1, "Lot", "", 1, 0}};
    for (int k = 1; k <= 60; ++k) {
        codes.push_back((QStringLiteral("0101") + QStringLiteral("%1").arg(k, 2, 16, QLatin1Char('0')).toUpper()
                         + QString(10, QLatin1Char('0'))).toLatin1());
        labels.push_back(QStringLiteral("Ouvrage %1").arg(k).toLatin1());
    }
    for (int k = 0; k < 60; ++k)
        tasks.push_back({codes[size_t(k)].constData(), k + 2, labels[size_t(k)].constData(), "u", 1, 10});
    return tasks;
}

class SheetPrints : public ::testing::Test
{
protected:
    void SetUp() override
    {
        path = bed.makeEstimate(QStringLiteral("Villa Dupont.DVZ"), manyTasks());
        const int slot = bed.registerEstimate(path);
        estimate = std::make_unique<EstimateContext>(slot);
        EmulateFormLoading(*estimate);
    }

    struct Shape
    {
        std::vector<double> widths;
        std::vector<bool> hidden;
        sheet::PageSetup setup;
        bool operator==(const Shape &) const = default;
    };
    Shape shapeOf(int sheetNumber)
    {
        const sheet::Workbook &book = estimate->quotation();
        Shape shape;
        for (int column = 1; column <= 9; ++column) {
            shape.widths.push_back(book.columnWidth(sheetNumber, column));
            shape.hidden.push_back(book.isColumnHidden(sheetNumber, column));
        }
        shape.setup = book.pageSetup(sheetNumber);
        return shape;
    }

    EstimateWindowTestBed bed;
    std::unique_ptr<EstimateContext> estimate;
    QString path;
    QTemporaryDir folder;
};

TEST_F(SheetPrints, TheBillPrintsWithItsTitlesOnEveryPage)
{
    sheet::Workbook &book = estimate->quotation();
    book.setColumnWidth(kBillSheet, 7, 7, 14);
    const Shape before = shapeOf(kBillSheet);
    const QString pdf = folder.filePath(QStringLiteral("bill.pdf"));
    ASSERT_TRUE(PrintSpreadSheet(*estimate, kBillSheet, 2, PrintOutput::Pdf, path, pdf));
    const QStringList pages = pdfPages(pdf);
    ASSERT_GE(pages.size(), 2);
    const QString heading = book.text(kBillSheet, 1, 2).simplified();
    for (int page = 0; page < pages.size(); ++page) {
        SCOPED_TRACE(page);
        EXPECT_TRUE(pages[page].contains(QStringLiteral("Villa Dupont.DVZ"))) << "the header names the file";
        EXPECT_TRUE(pages[page].contains(QStringLiteral("<1274> - Villa Dupont"))) << pages[page].toStdString();
        EXPECT_TRUE(pages[page].contains(QStringLiteral("page %1 / %2").arg(page + 1).arg(pages.size())));
        if (!heading.isEmpty()) {
            EXPECT_TRUE(pages[page].simplified().contains(heading)) << "the heading rows repeat";
        }
    }
    EXPECT_TRUE(pages.last().contains(QStringLiteral("Ouvrage 60")));
    const sheet::PrintOptions options = sheetPrintOptions(path, QStringLiteral("<1274>"), {});
    EXPECT_TRUE(pdfInfo(pdf).contains(options.documentName)) << pdfInfo(pdf).toStdString();
    EXPECT_EQ(options.proposedFile, QFileInfo(path).absolutePath() + QStringLiteral("/") + options.documentName + ".pdf");
    EXPECT_TRUE(shapeOf(kBillSheet) == before) << "the columns and the set-up are back";
}

TEST_F(SheetPrints, TheTreeSheetPrintsItsLayoutsHeader)
{
    const QString pdf = folder.filePath(QStringLiteral("tree.pdf"));
    const Shape before = shapeOf(kTreeSheet);
    ASSERT_TRUE(PrintSpreadSheet(*estimate, kTreeSheet, 3, PrintOutput::Pdf, path, pdf));
    const QStringList pages = pdfPages(pdf);
    ASSERT_GE(pages.size(), 1);
    EXPECT_TRUE(pages[0].contains(QStringLiteral("<2293> Villa Dupont.DVZ"))) << pages[0].toStdString();
    EXPECT_TRUE(shapeOf(kTreeSheet) == before);
}

// The cells to type in are yellow on screen (and forced prices in their own
// colour); a print shows neither, whatever its layout, and the sheet keeps
// both afterwards.
TEST_F(SheetPrints, TheEntryColoursAreNotPrintedAndStayOnScreen)
{
    sheet::Workbook &book = estimate->quotation();
    const QuotationSettings &settings = quotationSettings(*estimate);
    const struct
    {
        int row, column;
        quint32 colour;
    } marked[] = {{4, 4, rgbOfStoredColour(settings.UnForcedCellsColor)},
                  {5, 8, rgbOfStoredColour(settings.ForcedCellsColor)},
                  {6, 9, rgbOfStoredColour(settings.UnForcedCellsColor)}};
    for (const auto &cell : marked)
        book.changeFormat(kBillSheet, {cell.row, cell.column, cell.row, cell.column}, [&cell](sheet::CellFormat &f) {
            f.pattern = 1;
            f.patternForeground = cell.colour;
        });
    for (const int layout : {1, 2, 4}) {
        SCOPED_TRACE(layout);
        const QString pdf = folder.filePath(QStringLiteral("bill-%1.pdf").arg(layout));
        ASSERT_TRUE(PrintSpreadSheet(*estimate, kBillSheet, layout, PrintOutput::Pdf, path, pdf));
        QProcess draw;
        draw.start(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("40"), QStringLiteral("-png"),
                                                QStringLiteral("-singlefile"), QStringLiteral("-f"), QStringLiteral("1"),
                                                QStringLiteral("-l"), QStringLiteral("1"), pdf, pdf});
        ASSERT_TRUE(draw.waitForFinished(30000));
        const QImage page(pdf + QStringLiteral(".png"));
        ASSERT_FALSE(page.isNull());
        int coloured = 0;
        for (int y = 0; y < page.height(); ++y)
            for (int x = 0; x < page.width(); ++x)
                for (const auto &cell : marked) {
                    const QColor c = page.pixelColor(x, y);
                    coloured += qAbs(c.red() - qRed(cell.colour)) < 8 && qAbs(c.green() - qGreen(cell.colour)) < 8
                                        && qAbs(c.blue() - qBlue(cell.colour)) < 8 && c != Qt::white
                                    ? 1
                                    : 0;
                }
        EXPECT_EQ(coloured, 0);
        for (const auto &cell : marked) {
            const sheet::CellFormat kept = book.format(kBillSheet, cell.row, cell.column);
            EXPECT_EQ(kept.pattern, 1) << "the screen keeps them";
            EXPECT_EQ(kept.patternForeground & 0xffffff, cell.colour & 0xffffff);
        }
    }
}

TEST_F(SheetPrints, AFailedOrCancelledPrintPutsTheSheetBack)
{
    sheet::Workbook &book = estimate->quotation();
    sheet::PageSetup setup = book.pageSetup(kBillSheet);
    setup.header = QStringLiteral("mine");
    setup.rowBreaks = {30};
    book.setPageSetup(kBillSheet, setup);
    const Shape before = shapeOf(kBillSheet);

    // No: the manual break is left out of the print, then back.
    bed.prompts().queueAnswer(MessageAnswer::No);
    EXPECT_FALSE(PrintSpreadSheet(*estimate, kBillSheet, 3, PrintOutput::Pdf, path,
                                  QStringLiteral("/no/such/folder/bill.pdf")));
    EXPECT_TRUE(bed.prompts().messageTexts().contains(QStringLiteral("<6819>\r<502>")));
    EXPECT_TRUE(shapeOf(kBillSheet) == before) << "after a failed print";

    QTimer timer;
    timer.setInterval(20);
    bool asked = false;
    QObject::connect(&timer, &QTimer::timeout, [&asked] {
        if (auto *dialog = qobject_cast<QPrintDialog *>(QApplication::activeModalWidget())) {
            asked = true;
            dialog->reject();
        }
    });
    timer.start();
    bed.prompts().queueAnswer(MessageAnswer::Yes);
    EXPECT_FALSE(PrintSpreadSheet(*estimate, kBillSheet, 4, PrintOutput::Dialog, path));
    EXPECT_TRUE(asked);
    EXPECT_TRUE(shapeOf(kBillSheet) == before) << "after a cancelled print";
}

} // namespace
} // namespace kz
