// Prints a fixture sheet to PDF and reads the pages back with pdftotext.
#include "header_footer.h"
#include "sheet_printer.h"
#include "test_printers.h"

#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <map>

namespace kz::sheet {
namespace {

// 200 rows by 12 columns of "R<row>C<column>", default sizes: at 100 % on A4
// with the default margins a page holds 54 rows and 10 columns.
void fillFixture(Workbook &workbook)
{
    // Rows, columns and the sheet all count from 1, the sheet being the first argument of setText.
    // Every cell names its own place, so finding "R54C10" in a page's text proves that cell was
    // printed there.
    for (int row = 1; row <= 200; ++row)
        for (int column = 1; column <= 12; ++column)
            workbook.setText(1, row, column, QStringLiteral("R%1C%2").arg(row).arg(column));
}

// The text of each page of a PDF file.
QStringList pdfPages(const QString &path)
{
    // Runs the pdftotext command, where "-" sends the text to standard output. A tool that cannot
    // start, takes over 30 seconds or reports an error gives an empty list, which the callers'
    // page count checks then catch.
    QProcess process;
    process.start(QStringLiteral("pdftotext"), {path, QStringLiteral("-")});
    if (!process.waitForFinished(30000) || process.exitCode() != 0)
        return {};
    // pdftotext ends each page with a form feed, so two pages split into three pieces, the last
    // one empty. Just that one piece is dropped: a blank page at the end of the print still counts
    // as a page.
    QStringList pages = QString::fromUtf8(process.readAllStandardOutput()).split(u'\f');
    if (!pages.isEmpty() && pages.last().trimmed().isEmpty())
        pages.removeLast();
    return pages;
}

// GoogleTest builds a new fixture object for each test, so a page set-up stored by one test never
// reaches the next. Within a test every print goes to the same path and replaces the one before:
// read the pages back before printing again.
class SheetPrinterTest : public ::testing::Test
{
protected:
    Workbook workbook;
    QTemporaryDir folder;

    void SetUp() override { fillFixture(workbook); }
    QString pdfPath() const { return folder.filePath(QStringLiteral("sheet.pdf")); }
};

TEST_F(SheetPrinterTest, PagesAreCutByTheScaleOrTheFit)
{
    // At 100 % the 200 rows need 4 pages of 54 down and the 12 columns 2 pages of 10 across, hence
    // 8; page 2 starts at row 55, so pages run down before they run across. A fit height of 0 sets
    // no limit: at 84 % the 65 rows a page give 4 pages. A break at 30 makes row 30 start a page:
    // 1-29, 30-83, 84-137, 138-191 and 192-200, times 2 across, hence 10.
    const struct
    {
        const char *name;
        bool fit;
        int scale, fitWidth, fitHeight;
        std::vector<int> rowBreaks;
        int pages, foundScale;
        Area firstPage, secondPage;
    } cases[] = {
        {"100 %", false, 100, 1, 1, {}, 8, 100, {1, 1, 54, 10}, {55, 1, 108, 10}},
        {"50 %", false, 50, 1, 1, {}, 2, 50, {1, 1, 109, 12}, {110, 1, 200, 12}},
        {"fit to one page wide", true, 100, 1, 0, {}, 4, 84, {1, 1, 65, 12}, {66, 1, 130, 12}},
        {"fit to one page", true, 100, 1, 1, {}, 1, 27, {1, 1, 200, 12}, {}},
        {"manual break", false, 100, 1, 1, {30}, 10, 100, {1, 1, 29, 10}, {30, 1, 83, 10}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        PageSetup setup;
        setup.scale = c.scale;
        setup.fitToPages = c.fit;
        setup.fitWidth = c.fitWidth;
        setup.fitHeight = c.fitHeight;
        setup.rowBreaks = c.rowBreaks;
        workbook.setPageSetup(1, setup);
        const SheetPrinter printer(workbook, 1);
        // Stops the test on a wrong count, since the lines below index the pages and would read
        // past the end.
        ASSERT_EQ(printer.pageCount(), c.pages);
        EXPECT_EQ(printer.layout().scale, c.foundScale);
        EXPECT_EQ(printer.layout().pages[0].cells, c.firstPage);
        // The fit to a single page has no second page; its empty area in the table is never
        // compared.
        if (c.pages > 1) {
            EXPECT_EQ(printer.layout().pages[1].cells, c.secondPage);
        }

        // The same cuts are now checked in the printed file, so that the layout and the drawing
        // are known to agree.
        ASSERT_TRUE(printSheetToPdf(workbook, 1, pdfPath()));
        const QStringList pages = pdfPages(pdfPath());
        ASSERT_EQ(pages.size(), c.pages);
        const Area &first = c.firstPage;
        // The last cell must be followed by a line end or a space, so that a longer column number
        // starting with the same digits does not pass for it.
        EXPECT_TRUE(pages[0].contains(QStringLiteral("R%1C%2\n").arg(first.lastRow).arg(first.lastColumn))
                    || pages[0].contains(QStringLiteral("R%1C%2 ").arg(first.lastRow).arg(first.lastColumn)));
        // "R55C1" is also the start of R55C10 to R55C12, so this rules out four cells of the
        // following row at once.
        EXPECT_FALSE(pages[0].contains(QStringLiteral("R%1C1").arg(first.lastRow + 1)));
    }
}

TEST_F(SheetPrinterTest, HeaderAndFooterTextsArePrintedOnEveryPage)
{
    PageSetup setup;
    // At 50 % the fixture takes two pages, 109 rows and then 91, with all 12 columns on each.
    setup.scale = 50;
    setup.header = QStringLiteral("&LLeft side&CPage &P of &N&R&BRight side");
    setup.footer = QStringLiteral("&C&F on &A");
    // Shifts what &P prints but not &N: the two pages read "Page 3 of 2" and "Page 4 of 2".
    setup.firstPageNumber = 3;
    workbook.setPageSetup(1, setup);
    workbook.setSheetName(1, QStringLiteral("Bill"));
    PrintOptions options;
    // A full path is given, yet the footer is expected to show "devis.vts": &F prints the file's
    // name without its folder.
    options.fileName = QStringLiteral("/somewhere/devis.vts");
    ASSERT_TRUE(printSheetToPdf(workbook, 1, pdfPath(), options));
    const QStringList pages = pdfPages(pdfPath());
    ASSERT_EQ(pages.size(), 2);
    for (int page = 0; page < 2; ++page) {
        SCOPED_TRACE(page);
        EXPECT_TRUE(pages[page].contains(QStringLiteral("Page %1 of 2").arg(page + 3))) << pages[page].toStdString();
        EXPECT_TRUE(pages[page].contains(QStringLiteral("Left side")));
        EXPECT_TRUE(pages[page].contains(QStringLiteral("Right side")));
        EXPECT_TRUE(pages[page].contains(QStringLiteral("devis.vts on Bill"))) << pages[page].toStdString();
    }
}

// The boxes (top, bottom, in points) of the words of a PDF's first page.
std::map<QString, std::pair<double, double>> firstPageWordBoxes(const QString &path)
{
    // With -bbox pdftotext writes one element per word with its box, and -f 1 -l 1 keep it to the
    // first page. A failed run returns an empty map, so callers check that a word is there before
    // they ask for its box.
    QProcess process;
    process.start(QStringLiteral("pdftotext"),
                  {QStringLiteral("-bbox"), QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"),
                   QStringLiteral("1"), path, QStringLiteral("-")});
    std::map<QString, std::pair<double, double>> boxes;
    if (!process.waitForFinished(30000) || process.exitCode() != 0)
        return boxes;
    // Captures the top, the bottom and the word itself; the horizontal positions are matched but
    // not kept.
    static const QRegularExpression word(QStringLiteral(
        "<word xMin=\"[0-9.]+\" yMin=\"([0-9.]+)\" xMax=\"[0-9.]+\" yMax=\"([0-9.]+)\">([^<]*)</word>"));
    // emplace keeps the first box found when a word occurs more than once on the page.
    for (const QRegularExpressionMatch &match : word.globalMatch(QString::fromUtf8(process.readAllStandardOutput())))
        boxes.emplace(match.captured(3), std::pair{match.captured(1).toDouble(), match.captured(2).toDouble()});
    return boxes;
}

// With margins of 15 mm and the header and footer 10 mm from the paper's
// edge, the header's text ends above the first row's and the footer's
// starts below the last row's, whatever the size of their font.
TEST_F(SheetPrinterTest, TheHeaderAndFooterStayClearOfTheCells)
{
    for (const int points : {10, 12, 20}) {
        SCOPED_TRACE(points);
        PageSetup setup;
        // PageSetup holds margins in inches, hence the division: 15 mm is about 0.59 inch.
        setup.topMargin = setup.bottomMargin = 15 / 25.4;
        setup.headerMargin = setup.footerMargin = 10 / 25.4;
        // The number after "&" is the font size in points, so the three rounds give
        // "&10Entreprise", "&12Entreprise" and "&20Entreprise".
        setup.header = QStringLiteral("&L&%1Entreprise").arg(points);
        setup.footer = QStringLiteral("&R&%1Feuillet").arg(points);
        workbook.setPageSetup(1, setup);
        ASSERT_TRUE(printSheetToPdf(workbook, 1, pdfPath()));
        const auto boxes = firstPageWordBoxes(pdfPath());
        ASSERT_TRUE(boxes.count(QStringLiteral("Entreprise")) && boxes.count(QStringLiteral("R1C1"))
                    && boxes.count(QStringLiteral("Feuillet")));
        // Positions grow down the page from its top, so the header's bottom must not exceed the
        // top of the first row.
        EXPECT_LE(boxes.at(QStringLiteral("Entreprise")).second, boxes.at(QStringLiteral("R1C1")).first);
        // The last row of the first page.
        double lastRowBottom = 0;
        // The lowest word of the first column marks the last printed row, so the test need not
        // know how many rows these margins leave. Asking for the ending "C1" leaves out C10, C11
        // and C12.
        for (const auto &[text, box] : boxes)
            if (text.startsWith(QLatin1String("R")) && text.endsWith(QLatin1String("C1")))
                lastRowBottom = std::max(lastRowBottom, box.second);
        EXPECT_LE(lastRowBottom, boxes.at(QStringLiteral("Feuillet")).first);
        // The header starts where it is set, 10 mm down.
        EXPECT_GE(boxes.at(QStringLiteral("Entreprise")).first, 10 / 25.4 * 72 - 1);
    }
}

// The first page number is stored with the sheet: it survives the file and
// numbers the footers of a print.
TEST_F(SheetPrinterTest, FooterCountsFromTheStoredFirstPageNumber)
{
    PageSetup setup;
    setup.scale = 50;
    setup.footer = QStringLiteral("&CFolio &P");
    setup.firstPageNumber = 12;
    workbook.setPageSetup(1, setup);
    const QString file = folder.filePath(QStringLiteral("numbered.vts"));
    ASSERT_EQ(workbook.write(file), SheetError::None);
    // The print comes from a second workbook filled from the file alone, so a number 12 in its
    // footer can only have been stored there.
    Workbook read;
    ASSERT_EQ(read.read(file), SheetError::None);
    ASSERT_TRUE(printSheetToPdf(read, 1, pdfPath()));
    const QStringList pages = pdfPages(pdfPath());
    ASSERT_EQ(pages.size(), 2);
    // The two footers read "Folio 12" and "Folio 13".
    for (int page = 0; page < 2; ++page) {
        SCOPED_TRACE(page);
        EXPECT_TRUE(pages[page].contains(QStringLiteral("Folio %1").arg(12 + page))) << pages[page].toStdString();
    }
}

TEST_F(SheetPrinterTest, TitleRowsRepeatOnTheFollowingPages)
{
    PageSetup setup;
    setup.titleFirstRow = 1;
    setup.titleLastRow = 2;
    // Three columns fit across one page, so the second page continues the rows instead of showing
    // further columns.
    setup.printAreas = {Area{1, 1, 200, 3}};
    workbook.setPageSetup(1, setup);
    const SheetPrinter printer(workbook, 1);
    ASSERT_GE(printer.pageCount(), 2);
    // 52 rows instead of the usual 54: the room for the two title rows is taken off the first page
    // as well, although rows 1 and 2 are among its own cells.
    EXPECT_EQ(printer.layout().pages[0].cells, (Area{1, 1, 52, 3}));
    ASSERT_TRUE(printSheetToPdf(workbook, 1, pdfPath()));
    const QStringList pages = pdfPages(pdfPath());
    ASSERT_GE(pages.size(), 2);
    // The second page's own cells start at row 53, so R2C3 can only be there as a repeated title.
    EXPECT_TRUE(pages[1].contains(QStringLiteral("R2C3")));
    EXPECT_TRUE(pages[1].contains(QStringLiteral("R53C1")));
}

// A sheet far wider than a page, fitted to one page wide: the job's floor
// keeps its text readable, the print runs over more pages across and the
// repeated columns start every page.
TEST_F(SheetPrinterTest, AFitNeverShrinksBelowTheJobsFloor)
{
    Workbook wide;
    for (int row = 1; row <= 30; ++row)
        for (int column = 1; column <= 40; ++column)
            wide.setText(1, row, column, QStringLiteral("R%1C%2").arg(row).arg(column));
    PageSetup setup;
    setup.fitToPages = true;
    setup.fitWidth = 1;
    // With 30 rows a limit of 1000 pages down never applies: the width alone decides the scale.
    setup.fitHeight = 1000;
    wide.setPageSetup(1, setup);
    const SheetPrinter squeezed(wide, 1);
    EXPECT_LT(squeezed.layout().scale, kReadablePrintScale) << "without a floor the fit shrinks the text";
    EXPECT_EQ(squeezed.pageCount(), 1);

    PrintOptions options;
    options.minimumScale = kReadablePrintScale;
    options.repeatedFirstColumn = options.repeatedLastColumn = 1;
    const SheetPrinter readable(wide, 1, options);
    EXPECT_GE(readable.layout().scale, kReadablePrintScale) << "never below the floor";
    {
        // No more pages than at the floor, the text as large as that allows.
        PageSetup fixed = setup;
        fixed.fitToPages = false;
        fixed.scale = kReadablePrintScale;
        wide.setPageSetup(1, fixed);
        const SheetPrinter atFloor(wide, 1, options);
        fixed.scale = readable.layout().scale + 1;
        wide.setPageSetup(1, fixed);
        const SheetPrinter larger(wide, 1, options);
        // Puts the fitted set-up back for the PDF printed below. The page counts are compared
        // after this, so the test needs a printer to keep the layout it was built with.
        wide.setPageSetup(1, setup);
        EXPECT_EQ(readable.pageCount(), atFloor.pageCount());
        EXPECT_GT(larger.pageCount(), atFloor.pageCount());
    }
    ASSERT_GE(readable.pageCount(), 2);
    // The 30 rows fit on one page down, so the second page is the next one across; `across` counts
    // from 1.
    EXPECT_EQ(readable.layout().pages[1].across, 2);
    ASSERT_TRUE(printSheetToPdf(wide, 1, pdfPath(), options));
    const QStringList pages = pdfPages(pdfPath());
    ASSERT_EQ(pages.size(), readable.pageCount());
    // The page's cells start at its first new column: the repeated column is drawn beside them and
    // is not part of the range.
    const int second = readable.layout().pages[1].cells.firstColumn;
    EXPECT_TRUE(pages[1].contains(QStringLiteral("R1C1"))) << "the repeated column starts the page";
    EXPECT_TRUE(pages[1].contains(QStringLiteral("R1C%1").arg(second))) << pages[1].toStdString();
    EXPECT_FALSE(pages[1].contains(QStringLiteral("R1C%1 ").arg(second - 1)));
    // A sheet that fits keeps its scale and repeats nothing.
    EXPECT_EQ(SheetPrinter(workbook, 1, options).layout().scale, 100);
}

// A short sheet far wider than a page: with stacked bands its bands of
// columns follow one another down the paper instead of one band, mostly
// empty, a page; every band still starts with the repeated column, and the
// pages are counted as sheets of paper.
TEST_F(SheetPrinterTest, StackedBandsShareThePaper)
{
    Workbook wide;
    // Six rows fill only a small part of a page's height, which leaves room below for further
    // bands.
    for (int row = 1; row <= 6; ++row)
        for (int column = 1; column <= 40; ++column)
            wide.setText(1, row, column, QStringLiteral("R%1C%2").arg(row).arg(column));
    PageSetup setup;
    setup.fitToPages = true;
    setup.fitWidth = 1;
    setup.fitHeight = 1000;
    wide.setPageSetup(1, setup);
    PrintOptions options;
    options.minimumScale = kReadablePrintScale;
    options.repeatedFirstColumn = options.repeatedLastColumn = 1;
    options.pageNumbers = true;
    // Both printers share the floor, the repeated column and the page numbers, so a difference in
    // page count comes from the stacking alone.
    const SheetPrinter apart(wide, 1, options);
    options.stackedBands = true;
    const SheetPrinter stacked(wide, 1, options);
    ASSERT_GE(apart.pageCount(), 3);
    EXPECT_GE(stacked.layout().scale, kReadablePrintScale);
    EXPECT_LT(stacked.pageCount(), apart.pageCount());
    // These numbers are indexes into layout().pages, not sheets of paper; at least two are needed
    // for first[1] below.
    const std::vector<int> first = stacked.pagesOnPaper(0);
    ASSERT_GE(first.size(), 2u);
    // Adding up the bands of all sheets of paper must give the layout's own count: a lost band
    // would make the sum smaller, a repeated one larger.
    int bands = 0;
    for (int paper = 0; paper < stacked.pageCount(); ++paper)
        bands += int(stacked.pagesOnPaper(paper).size());
    EXPECT_EQ(bands, int(stacked.layout().pages.size())) << "every band printed once";

    ASSERT_TRUE(printSheetToPdf(wide, 1, pdfPath(), options));
    const QStringList pages = pdfPages(pdfPath());
    ASSERT_EQ(pages.size(), stacked.pageCount());
    // Looks for the second band's first column in row 6, the last row, so the band must be there
    // down to its end and not just begun.
    const int second = stacked.layout().pages[size_t(first[1])].cells.firstColumn;
    EXPECT_TRUE(pages[0].contains(QStringLiteral("R6C%1").arg(second))) << pages[0].toStdString();
    // The word boundaries keep R1C1 from being counted inside R1C10 to R1C19. The first band holds
    // the cell as its own, each later one as the repeated column, so the count equals the number
    // of bands.
    EXPECT_EQ(pages[0].count(QRegularExpression(QStringLiteral("\\bR1C1\\b"))), int(first.size()))
        << "the repeated column starts each band";
    // The total is that of the sheets of paper, which is smaller here than the number of pages in
    // the layout.
    EXPECT_TRUE(pages[0].contains(QStringLiteral("page 1 / %1").arg(stacked.pageCount()))) << pages[0].toStdString();
}

// The job's name titles the PDF; its title heads and "page n / N" ends
// every page, beside the sheet's own header and footer.
TEST_F(SheetPrinterTest, TheJobsTitlePageNumbersAndNameAreOnEveryPage)
{
    PageSetup setup;
    setup.scale = 50;
    setup.header = QStringLiteral("&CVazuziv V6");
    workbook.setPageSetup(1, setup);
    PrintOptions options;
    options.documentName = QStringLiteral("Villa Dupont - Minute B.1");
    options.title = QStringLiteral("Minute de Villa Dupont");
    options.pageNumbers = true;
    ASSERT_TRUE(printSheetToPdf(workbook, 1, pdfPath(), options));
    const QStringList pages = pdfPages(pdfPath());
    ASSERT_EQ(pages.size(), 2);
    // The job's numbers count from 1 and give the total after a slash: "page 1 / 2", then "page 2
    // / 2".
    for (int page = 0; page < 2; ++page) {
        SCOPED_TRACE(page);
        EXPECT_TRUE(pages[page].contains(QStringLiteral("Vazuziv V6")));
        EXPECT_TRUE(pages[page].contains(options.title)) << pages[page].toStdString();
        EXPECT_TRUE(pages[page].contains(QStringLiteral("page %1 / 2").arg(page + 1))) << pages[page].toStdString();
    }
    // The job's name is not printed on the pages; it is read from the PDF's document properties,
    // which pdfinfo lists.
    QProcess info;
    info.start(QStringLiteral("pdfinfo"), {pdfPath()});
    ASSERT_TRUE(info.waitForFinished(30000));
    EXPECT_TRUE(QString::fromUtf8(info.readAllStandardOutput()).contains(QStringLiteral("Villa Dupont - Minute B.1")));
    // The title and the page numbers take lines of their own: the cells keep
    // clear of them.
    const SheetPrinter printer(workbook, 1, options);
    // The same set-up without the job's texts: since they take height from the cells, the first
    // page may end at an earlier row but never at a later one.
    const SheetPrinter plain(workbook, 1);
    EXPECT_LE(printer.layout().pages[0].cells.lastRow, plain.layout().pages[0].cells.lastRow);
}

// A header that numbers the pages itself is not numbered a second time by
// the job; "&&P" is an ampersand and a letter, not a number.
TEST_F(SheetPrinterTest, APageIsNumberedOnceWhenItsHeaderNumbersIt)
{
    PageSetup setup;
    setup.scale = 50;
    PrintOptions options;
    options.pageNumbers = true;
    // The sheet's "Page 1 / 2" and the job's "page 1 / 2" differ only in the capital, and
    // contains() tells them apart. The third footer writes the code as "&p", which must count as
    // numbering too; it prints no total, so finding "page 1 / 2" would mean the job had added its
    // own. "&CR&&P" prints as "R&P", and the job still numbers the pages.
    const struct
    {
        const char *header, *footer;
        bool jobNumbers;
    } cases[] = {
        {"&CVazuziv V6", "", true},
        {"&LVazuziv V6&CPage &P / &N", "", false},
        {"", "&Rpage &p", false},
        {"&CR&&P", "", true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.header);
        setup.header = QString::fromUtf8(c.header);
        setup.footer = QString::fromUtf8(c.footer);
        workbook.setPageSetup(1, setup);
        ASSERT_TRUE(printSheetToPdf(workbook, 1, pdfPath(), options));
        const QStringList pages = pdfPages(pdfPath());
        ASSERT_EQ(pages.size(), 2);
        for (int page = 0; page < 2; ++page) {
            const QString text = pages[page];
            EXPECT_EQ(text.contains(QStringLiteral("page %1 / 2").arg(page + 1)), c.jobNumbers) << text.toStdString();
            // Only the second case gets here: the sheet's own number must be printed in place of
            // the job's. The third case has an empty header and its footer has no total to look
            // for.
            if (!c.jobNumbers && *c.header) {
                EXPECT_TRUE(text.contains(QStringLiteral("Page %1 / 2").arg(page + 1))) << text.toStdString();
            }
        }
    }
}

TEST(HeaderFooterTest, CodesExpandIntoSectionsAndFonts)
{
    // The date and time are handed in as finished texts, so the expansion gives the same result
    // whenever the test runs.
    HeaderContext context;
    context.page = 4;
    context.pages = 9;
    context.date = QStringLiteral("01/02/2026");
    context.time = QStringLiteral("10:30");
    context.fileName = QStringLiteral("devis.vts");
    // Text before any section code goes to the centre, and the sections may come in any order, as
    // with "&R" before "&C". Font, size and style codes leave no text behind: "&12Big" gives "Big"
    // and "&B&I&U&Sx" gives just "x".
    const struct
    {
        const char *code;
        const char *left, *center, *right;
    } cases[] = {
        {"&LPage &P/&N", "Page 4/9", "", ""},
        {"plain", "", "plain", ""},
        {"&R&D &T&C&F", "", "devis.vts", "01/02/2026 10:30"},
        {"&CA && B", "", "A & B", ""},
        {"&L&\"Arial,Bold\"&12Big&C&B&I&U&Sx", "Big", "x", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.code);
        const HeaderSections sections = expandHeader(QString::fromUtf8(c.code), context);
        EXPECT_EQ(sectionText(sections.left), QString::fromUtf8(c.left));
        EXPECT_EQ(sectionText(sections.center), QString::fromUtf8(c.center));
        EXPECT_EQ(sectionText(sections.right), QString::fromUtf8(c.right));
    }
    // A section is a list of pieces, each with its own font. Codes ahead of the text shape the
    // piece that follows instead of adding empty ones, so each section here has one piece;
    // "Times,Bold" is split into the font's name and its bold flag.
    const HeaderSections styled = expandHeader(QStringLiteral("&L&\"Times,Bold\"&14Big&C&B&Ux"), context);
    ASSERT_EQ(styled.left.size(), 1u);
    EXPECT_EQ(styled.left[0].fontName, QStringLiteral("Times"));
    EXPECT_EQ(styled.left[0].pointSize, 14);
    EXPECT_TRUE(styled.left[0].bold);
    ASSERT_EQ(styled.center.size(), 1u);
    EXPECT_TRUE(styled.center[0].bold && styled.center[0].underline);
}

TEST(PaperTest, PaperCodesGiveTheirSizes)
{
    // Sizes are in points, 72 to the inch, and upright: code 9 is A4, 210 mm / 25.4 * 72 = 595.3
    // wide. Codes 0 and 42 lie just outside the range of 1 to 41 and fall back to A4.
    const struct
    {
        int code;
        double width, height;
    } cases[] = {{1, 612, 792}, {5, 612, 1008}, {8, 841.9, 1190.6}, {9, 595.3, 841.9}, {11, 419.5, 595.3},
                 {41, 612, 936}, {0, 595.3, 841.9}, {42, 595.3, 841.9}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_NEAR(paperSize(c.code).width(), c.width, 0.1);
        EXPECT_NEAR(paperSize(c.code).height(), c.height, 0.1);
    }
}

TEST(PaperTest, APageSizeFindsItsCode)
{
    // From code to size and back: 11 gives 419.5 by 595.3 points, which must find 11 again.
    for (int code : {1, 5, 8, 9, 11})
        EXPECT_EQ(paperCodeOf(paperSize(code)), code == 9 || code == 10 ? 9 : code) << code;
    EXPECT_EQ(paperCodeOf(QSizeF(100, 100)), 9) << "a size no code has prints on A4";
}

// Printers left as they are set: a landscape A3 sheet prints on the
// printer's own paper, upright.
TEST_F(SheetPrinterTest, ThePrintersOwnPaperWhenAsked)
{
    PageSetup setup = workbook.pageSetup(1);
    setup.paper = 8;
    setup.landscape = true;
    workbook.setPageSetup(1, setup);
    PrintOptions options;
    options.printerPaper = true;
    const SheetPrinter printer(workbook, 1, options);
    // Starts with the defaults of the machine's printer, which preparePrinter must leave in place
    // here although the sheet asks for landscape.
    QPrinter device(QPrinter::HighResolution);
    printer.preparePrinter(device);
    // A second, untouched printer serves as the reference, so the test does not depend on which
    // paper the machine has as its default.
    const QPrinter defaults(QPrinter::HighResolution);
    EXPECT_EQ(device.pageLayout().orientation(), defaults.pageLayout().orientation());
    EXPECT_NEAR(device.pageLayout().pageSize().size(QPageSize::Point).width(),
                defaults.pageLayout().pageSize().size(QPageSize::Point).width(), 2);

    // The same device is prepared again without the option and must now turn to landscape. This
    // has to come after the checks above, as it changes the device they read.
    const SheetPrinter asSetUp(workbook, 1, PrintOptions{});
    asSetUp.preparePrinter(device);
    EXPECT_EQ(device.pageLayout().orientation(), QPageLayout::Landscape);
}

} // namespace
} // namespace kz::sheet

#include "print_preview.h"

namespace kz::sheet {
namespace {

TEST(PrintPreviewTest, PagesThroughThePrintedPages)
{
    Workbook workbook;
    fillFixture(workbook);
    // Pattern 1 fills A1 with its foreground colour, giving the pixel checks below an exact blue
    // to find.
    workbook.changeFormat(1, {1, 1, 1, 1}, [](CellFormat &f) {
        f.pattern = 1;
        f.patternForeground = qRgb(0, 0, 255);
    });
    PrintPreview preview(workbook, 1);
    ASSERT_EQ(preview.pageCount(), 8);
    // Pages count from 0 here. Going back from the first page stays on it, and asking for page 42
    // of 8 stops at the last, index 7.
    preview.previousPage();
    EXPECT_EQ(preview.currentPage(), 0);
    preview.nextPage();
    preview.showPage(42);
    EXPECT_EQ(preview.currentPage(), 7);
    // A1's fill sits just inside the top and left margins of the first page.
    const QImage first = preview.pageImage(0, 72);
    EXPECT_EQ(QColor(first.pixel(54 + 44, 72 + 6)), QColor(0, 0, 255));
    EXPECT_EQ(QColor(first.pixel(54 + 44, 72 + 20)), QColor(Qt::white));
    // The second page starts at row 55, so the same spot must not show A1's fill again.
    const QImage second = preview.pageImage(1, 72);
    EXPECT_EQ(QColor(second.pixel(54 + 44, 72 + 6)), QColor(Qt::white));
}

TEST(PrintPreviewTest, BlackAndWhiteDropsFills)
{
    Workbook workbook;
    workbook.setText(1, 1, 1, QStringLiteral("x"));
    workbook.changeFormat(1, {1, 1, 1, 1}, [](CellFormat &f) {
        f.pattern = 1;
        f.patternForeground = qRgb(0, 0, 255);
    });
    PageSetup setup;
    setup.blackAndWhite = true;
    workbook.setPageSetup(1, setup);
    // Nearly the same spot as in the test above, which is blue there with the same fill: only the
    // black and white setting makes it white.
    const PrintPreview preview(workbook, 1);
    EXPECT_EQ(QColor(preview.pageImage(0, 72).pixel(54 + 40, 72 + 6)), QColor(Qt::white));
}

} // namespace
} // namespace kz::sheet

#include <QApplication>
#include <QLineEdit>
#include <QPrintDialog>
#include <QTimer>

namespace kz::sheet {
namespace {

// The print dialog proposes the job's own file, and a cancelled dialog prints nothing.
TEST(PrintDialogTest, ProposesTheJobsFile)
{
    Workbook workbook;
    workbook.setText(1, 1, 1, QStringLiteral("x"));
    PrintOptions options;
    options.documentName = QStringLiteral("Villa Dupont - Minute B.1");
    options.proposedFile = QStringLiteral("/data/Villa Dupont - Minute B.1.pdf");
    QString proposed;
    // printSheet does not return while its dialog is open, so the timer must run before the call;
    // it then ticks inside the dialog's own event loop. Ticks that come before the dialog is shown
    // find no modal widget and do nothing.
    QTimer timer;
    timer.setInterval(20);
    QObject::connect(&timer, &QTimer::timeout, [&proposed] {
        if (auto *dialog = qobject_cast<QPrintDialog *>(QApplication::activeModalWidget())) {
            // "filename" is the object name of the file field within Qt's own print dialog. Were
            // the field not found, `proposed` would stay empty and the last check would fail.
            if (auto *file = dialog->findChild<QLineEdit *>(QStringLiteral("filename")))
                proposed = file->text();
            // Closes the dialog as a user's Cancel would, which lets printSheet return false;
            // without it the test would wait for ever.
            dialog->reject();
        }
    });
    timer.start();
    EXPECT_FALSE(printSheet(workbook, 1, true, nullptr, options));
    EXPECT_EQ(proposed, options.proposedFile);
}

} // namespace
} // namespace kz::sheet
