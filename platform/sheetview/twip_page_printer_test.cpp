// Wrapping as a table of cases (one unit of width a character), and pages
// printed to PDF read back with pdftotext and pdfinfo.
#include "test_printers.h"
#include "twip_page_printer.h"

#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace kz::sheet {
namespace {

double characters(const QString &text)
{
    return double(text.size());
}

TEST(TwipTextWrapping, LinesAreCutAtBlanksAfterTheTwentiethCharacterOrInsideAWord)
{
    const QString twentyFive = QStringLiteral("abcdefghijklmnopqrstuvwxy");
    const struct
    {
        const char *name;
        QString text;
        double width;
        int maxLines;
        QStringList lines;
    } cases[] = {
        {"short text", QStringLiteral("Toiture"), 30, 3, {QStringLiteral("Toiture")}},
        {"line breaks of every kind", QStringLiteral("un\r\ndeux\rtrois\nquatre"), 30, 0,
         {QStringLiteral("un"), QStringLiteral("deux"), QStringLiteral("trois"), QStringLiteral("quatre")}},
        {"trailing blanks and empty lines at the end", QStringLiteral("un   \r\n\r\n  \r\n"), 30, 0,
         {QStringLiteral("un")}},
        {"an empty line inside counts", QStringLiteral("un\n\ndeux"), 30, 0,
         {QStringLiteral("un"), QString(), QStringLiteral("deux")}},
        {"cut at the last blank that fits", QStringLiteral("aaaaaaaaaa bbbbbbbbbb cccccccccc dddd"), 30, 0,
         {QStringLiteral("aaaaaaaaaa bbbbbbbbbb"), QStringLiteral("cccccccccc dddd")}},
        {"a blank before the 20th character is no cut: the word is cut", QStringLiteral("aaaa bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb"), 30,
         0, {QStringLiteral("aaaa bbbbbbbbbbbbbbbbbbbbbbbbb"), QStringLiteral("bbbbbbbbb")}},
        {"a word wider than the line loses no character", twentyFive + twentyFive, 30, 0,
         {twentyFive + QStringLiteral("abcde"), QStringLiteral("fghijklmnopqrstuvwxy")}},
        {"the line limit leaves the rest out", QStringLiteral("un\ndeux\ntrois\nquatre"), 30, 3,
         {QStringLiteral("un"), QStringLiteral("deux"), QStringLiteral("trois")}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(wrapTextLines(c.text, c.width, c.maxLines, characters), c.lines) << c.name;
}

TEST(TwipTextWrapping, ALongTitleWithoutBreaksFillsAtMostItsLinesNoneTooWide)
{
    QString title;
    while (title.size() < 400)
        title += QStringLiteral("chantier de la maison ");
    title.truncate(400);
    const QStringList lines = wrapTextLines(title, 60, 3, characters);
    ASSERT_EQ(lines.size(), 3);
    for (const QString &line : lines) {
        EXPECT_LE(line.size(), 60);
        EXPECT_FALSE(line.endsWith(QLatin1Char(' ')));
    }
    // Cut at blanks: every line ends with a whole word.
    EXPECT_TRUE(title.startsWith(lines.at(0) + QLatin1Char(' ') + lines.at(1) + QLatin1Char(' ') + lines.at(2)));
}

QString run(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(30000) || process.exitCode() != 0)
        return {};
    return QString::fromUtf8(process.readAllStandardOutput());
}

int pdfPageCount(const QString &path)
{
    static const QRegularExpression pages(QStringLiteral("Pages:\\s+(\\d+)"));
    return pages.match(run(QStringLiteral("pdfinfo"), {path})).captured(1).toInt();
}

TEST(TwipPagePrinterTest, PagesGoToAPdfFileInPortraitOrLandscape)
{
    QTemporaryDir folder;
    for (const PageOrientation orientation : {PageOrientation::Portrait, PageOrientation::Landscape}) {
        const QString pdf = folder.filePath(QStringLiteral("pages%1.pdf").arg(int(orientation)));
        TwipPagePrinter printer;
        PageJob job;
        job.documentName = QStringLiteral("Fiche");
        job.orientation = orientation;
        job.pdfPath = pdf;
        ASSERT_TRUE(printer.prepare(job));
        const bool portrait = orientation == PageOrientation::Portrait;
        // A4 is 11906 by 16838 twips.
        EXPECT_NEAR(printer.pageWidth(), portrait ? 11906 : 16838, 2);
        EXPECT_NEAR(printer.pageHeight(), portrait ? 16838 : 11906, 2);
        ASSERT_TRUE(printer.begin());
        printer.frame(800, 800, 11000, 15000);
        printer.setFont({QStringLiteral("Arial"), 12, true});
        printer.textCentred(800, 11000, 300, QStringLiteral("Titre centré"));
        printer.setFont({});
        printer.textRight(3000, 1000, QStringLiteral("Libellé"));
        printer.text(3120, 1000, QStringLiteral("Valeur à gauche"));
        EXPECT_EQ(printer.wrappedText(3120, 1400, QStringLiteral("première ligne\r\nseconde ligne"), 8000, 275, 3), 2);
        ASSERT_TRUE(printer.newPage());
        printer.line(800, 800, 11000, 800);
        printer.text(1000, 1000, QStringLiteral("Deuxième page"));
        EXPECT_EQ(printer.pagesStarted(), 2);
        ASSERT_TRUE(printer.end());
        EXPECT_EQ(printer.destination(), pdf);

        EXPECT_EQ(pdfPageCount(pdf), 2);
        const QStringList pages = run(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")})
                                      .split(QLatin1Char('\f'));
        ASSERT_GE(pages.size(), 2);
        for (const char *text : {"Titre centré", "Libellé", "Valeur à gauche", "première ligne", "seconde ligne"})
            EXPECT_TRUE(pages.at(0).contains(QString::fromUtf8(text))) << text << pages.at(0).toStdString();
        EXPECT_TRUE(pages.at(1).contains(QStringLiteral("Deuxième page")));
        // The label ends where the value begins: on one printed line.
        EXPECT_TRUE(pages.at(0).contains(QRegularExpression(QStringLiteral("Libellé\\s+Valeur à gauche"))));
    }
}

TEST(TwipPagePrinterTest, APdfThatCannotBeWrittenFailsTheJob)
{
    TwipPagePrinter printer;
    PageJob job;
    job.pdfPath = QStringLiteral("/no/such/folder/fiche.pdf");
    ASSERT_TRUE(printer.prepare(job));
    printer.begin();
    printer.text(1000, 1000, QStringLiteral("perdu"));
    EXPECT_FALSE(printer.end());
    EXPECT_TRUE(printer.failed());
}

TEST(TwipPagePrinterTest, TextWidthFollowsTheFont)
{
    TwipPagePrinter printer;
    printer.prepare({});
    const QString text = QStringLiteral("Devis numéro 26-0001");
    const double ten = printer.textWidth(text);
    printer.setFont({QStringLiteral("Arial"), 20});
    EXPECT_NEAR(printer.textWidth(text), 2 * ten, ten * 0.15);
    // A 10-point text is about 1.4 inch wide for 20 characters.
    EXPECT_GT(ten, 1000);
    EXPECT_LT(ten, 2500);
}

} // namespace
} // namespace kz::sheet
