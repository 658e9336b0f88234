#include "sheet_printer.h"

#include "header_footer.h"
#include "object_painter.h"
#include "platform/sheet/cell_address.h"
#include "region_painter.h"
#include "sheet_geometry.h"

#include <QDateTime>
#include <QDir>
#include <QLineEdit>
#include <QFileInfo>
#include <QPainter>
#include <QPageLayout>
#include <QPrintDialog>
#include <QPrinter>

#include <algorithm>
#include <optional>

namespace kz::sheet {

namespace {

const QColor kPrintedGrid(0x80, 0x80, 0x80);
constexpr int kHeaderPointSize = 10;
// The gap kept between the header or the footer and the cells, in inches.
constexpr double kHeaderGapInches = 0.05;
// The space left between two bands of columns stacked on one sheet of paper.
constexpr int kStackedBandGapTwips = 240;

// The set-up of one job: the margins grow where the job's title and page
// numbers need a line of their own beside the header and the footer.
// The page is numbered once: by the sheet's own header or footer when it
// carries the number, else by the job's line.
PrintOptions optionsForJob(PrintOptions options, const PageSetup &setup)
{
    options.pageNumbers = options.pageNumbers && !numbersPages(setup.header) && !numbersPages(setup.footer);
    return options;
}

// The height of one line of a header or footer code: room for its largest
// font, the usual size at least.
double headerLineInches(const QString &code)
{
    int points = kHeaderPointSize;
    if (!code.isEmpty()) {
        const HeaderSections sections = expandHeader(code, HeaderContext());
        for (const std::vector<TextRun> *runs : {&sections.left, &sections.center, &sections.right})
            for (const TextRun &run : *runs)
                points = std::max(points, run.pointSize);
    }
    return points * 1.6 / 72;
}

PageSetup setupForJob(PageSetup setup, const PrintOptions &options)
{
    if (options.printerPaper) {
        const QPrinter printer(QPrinter::HighResolution);
        const QPageLayout layout = printer.pageLayout();
        setup.paper = paperCodeOf(layout.pageSize().size(QPageSize::Point));
        setup.landscape = layout.orientation() == QPageLayout::Landscape;
    }
    // The cells start below the header and its job line and end above the
    // footer and its page number: a margin too small for them grows.
    const int headerLines = (setup.header.isEmpty() ? 0 : 1) + (options.title.isEmpty() ? 0 : 1);
    if (headerLines > 0)
        setup.topMargin = std::max(setup.topMargin, setup.headerMargin + headerLines * headerLineInches(setup.header)
                                                        + kHeaderGapInches);
    const int footerLines = (setup.footer.isEmpty() ? 0 : 1) + (options.pageNumbers ? 1 : 0);
    if (footerLines > 0)
        setup.bottomMargin = std::max(setup.bottomMargin, setup.footerMargin
                                                              + footerLines * headerLineInches(setup.footer)
                                                              + kHeaderGapInches);
    return setup;
}

bool runsAcross(const PrintLayout &layout)
{
    return std::any_of(layout.pages.begin(), layout.pages.end(), [](const PrintedPage &page) { return page.across > 1; });
}

// One page's frame in device pixels.
struct PageFrame
{
    double dotsPerInch;
    double pixelsPerTwip;      // at the print scale
    QSizeF paper;
    QRectF printable;          // inside the margins
};

std::vector<Band> bandsOf(const Workbook &workbook, int sheet, int first, int last, double origin,
                          double pixelsPerTwip, bool rows)
{
    return rows ? rowBands(workbook, sheet, first, last, origin, 1e12, pixelsPerTwip)
                : columnBands(workbook, sheet, first, last, origin, 1e12, pixelsPerTwip);
}

std::optional<double> positionIn(const std::vector<Band> &bands, double fractional)
{
    const int whole = int(fractional);
    for (const Band &band : bands)
        if (band.index == whole)
            return band.start + (fractional - whole) * band.size;
    if (!bands.empty() && whole == bands.back().index + 1 && fractional == whole)
        return bands.back().end();
    return std::nullopt;
}

} // namespace

struct SheetPrinter::Impl
{
    const Workbook &workbook;
    int sheet;
    PrintOptions options;
    PageSetup setup;
    PrintLayout layout;
    // The layout's pages on each sheet of paper when bands are stacked;
    // empty: one page a sheet.
    std::vector<std::vector<int>> papers;

    bool titleRowsOn(const PrintedPage &page) const
    {
        return setup.titleFirstRow >= 1 && page.cells.firstRow > setup.titleLastRow;
    }

    // The height a page's block of cells takes, in twips at 100 %.
    double blockHeightTwips(const PrintedPage &page) const
    {
        double height = 0;
        for (int r = page.cells.firstRow; r <= page.cells.lastRow; ++r)
            height += rowHeightTwips(workbook, sheet, r);
        return height + (titleRowsOn(page) ? titleRowsTwips(workbook, sheet, setup) : 0)
               + (setup.headings ? kPrintedColumnHeadingTwips : 0);
    }

    // The pages of `pages` one under another while the paper has room for
    // them at `scale`, in the layout's order (down, then across).
    std::vector<std::vector<int>> stacked(const std::vector<PrintedPage> &pages, int scale) const
    {
        const double toTwips = kTwipsPerPoint * 100.0 / scale;
        const double room =
            (layout.paper.height() - (setup.topMargin + setup.bottomMargin) * 72) * toTwips;
        std::vector<std::vector<int>> sheets;
        double used = 0;
        for (int index = 0; index < int(pages.size()); ++index) {
            const double height = blockHeightTwips(pages[size_t(index)]);
            if (!sheets.empty() && used + kStackedBandGapTwips + height <= room) {
                sheets.back().push_back(index);
                used += kStackedBandGapTwips + height;
            } else {
                sheets.push_back({index});
                used = height;
            }
        }
        return sheets;
    }

    // Bands share the paper. A fit to pages then takes, from the floor up,
    // the scale that needs the fewest sheets of paper (the largest of equals):
    // wider bands at a smaller scale often fill the paper better.
    void stackBands(int minimumScale)
    {
        papers = stacked(layout.pages, layout.scale);
        if (!setup.fitToPages)
            return;
        PageSetup fixed = setup;
        fixed.fitToPages = false;
        for (int scale = std::clamp(minimumScale, kSmallestPrintScale, 100); scale <= 100; ++scale) {
            fixed.scale = scale;
            PrintLayout candidate = layOutPages(workbook, sheet, fixed, minimumScale);
            std::vector<std::vector<int>> sheets = stacked(candidate.pages, candidate.scale);
            if (sheets.size() <= papers.size()) {
                layout = std::move(candidate);
                papers = std::move(sheets);
            }
        }
    }

    int paperCount() const { return papers.empty() ? int(layout.pages.size()) : int(papers.size()); }

    PageFrame frameFor(double dotsPerInch) const
    {
        PageFrame frame;
        frame.dotsPerInch = dotsPerInch;
        frame.pixelsPerTwip = pixelsPerTwip(dotsPerInch, layout.scale);
        frame.paper = layout.paper * (dotsPerInch / 72.0);
        frame.printable = QRectF(QPointF(setup.leftMargin * dotsPerInch, setup.topMargin * dotsPerInch),
                                 QPointF(frame.paper.width() - setup.rightMargin * dotsPerInch,
                                         frame.paper.height() - setup.bottomMargin * dotsPerInch));
        return frame;
    }

    void paintSection(QPainter &painter, const std::vector<TextRun> &runs, const QRectF &line, Qt::Alignment side,
                      double dotsPerInch) const
    {
        // Lay the runs side by side, then shift them to the section's side.
        double width = 0;
        std::vector<std::pair<QFont, double>> fonts;
        for (const TextRun &run : runs) {
            QFont font(run.fontName.isEmpty() ? workbook.defaultFont().name : run.fontName);
            font.setPixelSize(std::max(1, int((run.pointSize > 0 ? run.pointSize : kHeaderPointSize) * dotsPerInch / 72)));
            font.setBold(run.bold);
            font.setItalic(run.italic);
            font.setUnderline(run.underline);
            font.setStrikeOut(run.strikeOut);
            const double advance = QFontMetricsF(font, painter.device()).horizontalAdvance(run.text);
            fonts.push_back({font, advance});
            width += advance;
        }
        double x = line.left();
        if (side == Qt::AlignHCenter)
            x = line.center().x() - width / 2;
        else if (side == Qt::AlignRight)
            x = line.right() - width;
        painter.setPen(Qt::black);
        for (size_t i = 0; i < runs.size(); ++i) {
            painter.setFont(fonts[i].first);
            painter.drawText(QRectF(x, line.top(), fonts[i].second + 1, line.height()),
                             int(Qt::AlignLeft | Qt::AlignVCenter) | Qt::TextDontClip, runs[i].text);
            x += fonts[i].second;
        }
    }

    void paintHeaderFooter(QPainter &painter, const QString &code, int index, const PageFrame &frame,
                           bool isHeader) const
    {
        if (code.isEmpty())
            return;
        HeaderContext context;
        context.page = setup.firstPageNumber + index;
        context.pages = paperCount();
        context.date = QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy"));
        context.time = QTime::currentTime().toString(QStringLiteral("HH:mm"));
        context.fileName = options.fileName.isEmpty() ? workbook.name() : QFileInfo(options.fileName).fileName();
        context.sheetName = workbook.sheetName(sheet);
        const HeaderSections sections = expandHeader(code, context);
        const QRectF line = lineOf(frame, isHeader, 0);
        paintSection(painter, sections.left, line, Qt::AlignLeft, frame.dotsPerInch);
        paintSection(painter, sections.center, line, Qt::AlignHCenter, frame.dotsPerInch);
        paintSection(painter, sections.right, line, Qt::AlignRight, frame.dotsPerInch);
    }

    // Line `index` of the header (from its top) or of the footer (from its bottom).
    QRectF lineOf(const PageFrame &frame, bool isHeader, int index) const
    {
        const double height = headerLineInches(isHeader ? setup.header : setup.footer) * frame.dotsPerInch;
        const double left = setup.leftMargin * frame.dotsPerInch;
        const double right = frame.paper.width() - setup.rightMargin * frame.dotsPerInch;
        const double top = isHeader ? setup.headerMargin * frame.dotsPerInch + index * height
                                    : frame.paper.height() - setup.footerMargin * frame.dotsPerInch - (index + 1) * height;
        return QRectF(QPointF(left, top), QPointF(right, top + height));
    }

    // The job's title under the header and "page n / N" over the footer.
    void paintJobLines(QPainter &painter, int index, const PageFrame &frame) const
    {
        if (!options.title.isEmpty()) {
            TextRun run;
            run.text = options.title;
            run.bold = true;
            paintSection(painter, {run}, lineOf(frame, true, setup.header.isEmpty() ? 0 : 1), Qt::AlignLeft,
                         frame.dotsPerInch);
        }
        if (options.pageNumbers) {
            TextRun run;
            run.text = QStringLiteral("page %1 / %2").arg(setup.firstPageNumber + index).arg(paperCount());
            paintSection(painter, {run}, lineOf(frame, false, setup.footer.isEmpty() ? 0 : 1), Qt::AlignRight,
                         frame.dotsPerInch);
        }
    }

    void paintHeadings(QPainter &painter, const std::vector<Band> &rows, const std::vector<Band> &columns,
                       const QPointF &corner, const PageFrame &frame) const
    {
        QFont font(workbook.defaultFont().name);
        font.setPixelSize(std::max(1, int(workbook.defaultFont().size * frame.pixelsPerTwip)));
        painter.setFont(font);
        painter.setPen(QPen(kPrintedGrid, 0));
        const double width = kPrintedRowHeadingTwips * frame.pixelsPerTwip;
        const double height = kPrintedColumnHeadingTwips * frame.pixelsPerTwip;
        for (const Band &column : columns) {
            const QRectF box(column.start, corner.y(), column.size, height);
            painter.drawRect(box);
            painter.drawText(box, Qt::AlignCenter, columnName(column.index));
        }
        for (const Band &row : rows) {
            const QRectF box(corner.x(), row.start, width, row.size);
            painter.drawRect(box);
            painter.drawText(box, Qt::AlignCenter, QString::number(row.index));
        }
    }

    void paintObjects(QPainter &painter, const std::vector<Band> &rows, const std::vector<Band> &columns,
                      const PageFrame &frame) const
    {
        for (const DrawnObject &object : workbook.objects(sheet)) {
            const auto x1 = positionIn(columns, object.column1), x2 = positionIn(columns, object.column2);
            const auto y1 = positionIn(rows, object.row1), y2 = positionIn(rows, object.row2);
            if (x1 && x2 && y1 && y2)
                paintDrawnObject(painter, object, QRectF(QPointF(*x1, *y1), QPointF(*x2, *y2)), workbook, sheet,
                                 frame.pixelsPerTwip);
        }
    }

    // Paints a page's block of cells `offset` pixels below the top of the
    // printable area; answers the height it took.
    double paintCells(QPainter &painter, const PrintedPage &page, const PageFrame &frame, double offset = 0) const
    {
        const double ppt = frame.pixelsPerTwip;
        const bool titleRows = titleRowsOn(page);
        const bool titleColumns = setup.titleFirstColumn >= 1 && page.cells.firstColumn > setup.titleLastColumn;
        double blockWidth = 0, blockHeight = 0;
        for (int c = page.cells.firstColumn; c <= page.cells.lastColumn; ++c)
            blockWidth += columnWidthTwips(workbook, sheet, c);
        for (int r = page.cells.firstRow; r <= page.cells.lastRow; ++r)
            blockHeight += rowHeightTwips(workbook, sheet, r);
        blockWidth += (titleColumns ? titleColumnsTwips(workbook, sheet, setup) : 0)
                    + (setup.headings ? kPrintedRowHeadingTwips : 0);
        blockHeight += (titleRows ? titleRowsTwips(workbook, sheet, setup) : 0)
                     + (setup.headings ? kPrintedColumnHeadingTwips : 0);
        QPointF corner = frame.printable.topLeft() + QPointF(0, offset);
        if (setup.centerHorizontally)
            corner.rx() += std::max(0.0, (frame.printable.width() - blockWidth * ppt) / 2);
        if (setup.centerVertically && papers.empty())
            corner.ry() += std::max(0.0, (frame.printable.height() - blockHeight * ppt) / 2);
        const double cellsLeft = corner.x() + (setup.headings ? kPrintedRowHeadingTwips * ppt : 0);
        const double cellsTop = corner.y() + (setup.headings ? kPrintedColumnHeadingTwips * ppt : 0);

        std::vector<Band> rows, columns;
        if (titleRows)
            rows = bandsOf(workbook, sheet, setup.titleFirstRow, setup.titleLastRow, cellsTop, ppt, true);
        const std::vector<Band> bodyRows = bandsOf(workbook, sheet, page.cells.firstRow, page.cells.lastRow,
                                                   rows.empty() ? cellsTop : rows.back().end(), ppt, true);
        rows.insert(rows.end(), bodyRows.begin(), bodyRows.end());
        if (titleColumns)
            columns = bandsOf(workbook, sheet, setup.titleFirstColumn, setup.titleLastColumn, cellsLeft, ppt, false);
        const std::vector<Band> bodyColumns =
            bandsOf(workbook, sheet, page.cells.firstColumn, page.cells.lastColumn,
                    columns.empty() ? cellsLeft : columns.back().end(), ppt, false);
        columns.insert(columns.end(), bodyColumns.begin(), bodyColumns.end());

        RegionOptions region;
        region.cell.pixelsPerTwip = ppt;
        region.cell.blackAndWhite = setup.blackAndWhite;
        region.cell.showZeroValues = setup.zeroValues;
        region.gridLines = setup.gridLines;
        region.gridColour = kPrintedGrid;
        paintRegion(painter, workbook, sheet, rows, columns, region);
        paintObjects(painter, bodyRows, bodyColumns, frame);
        if (setup.headings)
            paintHeadings(painter, rows, columns, corner, frame);
        return blockHeight * ppt;
    }
};

int paperCodeOf(const QSizeF &points)
{
    for (int code = 1; isKnownPaper(code); ++code) {
        const QSizeF paper = paperSize(code);
        if (std::abs(paper.width() - points.width()) < 2 && std::abs(paper.height() - points.height()) < 2)
            return code;
    }
    return 9;
}

SheetPrinter::SheetPrinter(const Workbook &workbook, int sheet, const PrintOptions &options)
    : d(new Impl{workbook, sheet, optionsForJob(options, workbook.pageSetup(sheet)), {}, {}, {}})
{
    d->setup = setupForJob(workbook.pageSetup(sheet), d->options);
    d->layout = layOutPages(workbook, sheet, d->setup, options.minimumScale);
    if (options.repeatedFirstColumn >= 1 && options.repeatedLastColumn >= options.repeatedFirstColumn
        && d->setup.titleFirstColumn < 1 && runsAcross(d->layout)) {
        d->setup.titleFirstColumn = options.repeatedFirstColumn;
        d->setup.titleLastColumn = options.repeatedLastColumn;
        d->layout = layOutPages(workbook, sheet, d->setup, options.minimumScale);
    }
    if (options.stackedBands && runsAcross(d->layout))
        d->stackBands(options.minimumScale);
}

SheetPrinter::~SheetPrinter() = default;

const PrintLayout &SheetPrinter::layout() const { return d->layout; }
int SheetPrinter::pageCount() const { return d->paperCount(); }

std::vector<int> SheetPrinter::pagesOnPaper(int index) const
{
    if (index < 0 || index >= pageCount())
        return {};
    return d->papers.empty() ? std::vector<int>{index} : d->papers[size_t(index)];
}

void SheetPrinter::paintPage(QPainter &painter, int index, double dotsPerInch) const
{
    if (index < 0 || index >= pageCount())
        return;
    const PageFrame frame = d->frameFor(dotsPerInch);
    painter.save();
    double offset = 0;
    for (const int page : pagesOnPaper(index))
        offset += d->paintCells(painter, d->layout.pages[size_t(page)], frame, offset)
                  + kStackedBandGapTwips * frame.pixelsPerTwip;
    d->paintHeaderFooter(painter, d->setup.header, index, frame, true);
    d->paintHeaderFooter(painter, d->setup.footer, index, frame, false);
    d->paintJobLines(painter, index, frame);
    painter.restore();
}

void SheetPrinter::preparePrinter(QPrinter &printer) const
{
    QSizeF portrait = paperSize(d->setup.paper);
    const QPageSize size(portrait, QPageSize::Point, QString(), QPageSize::FuzzyMatch);
    printer.setFullPage(true);
    printer.setPageLayout(QPageLayout(size, d->setup.landscape ? QPageLayout::Landscape : QPageLayout::Portrait,
                                      QMarginsF(0, 0, 0, 0)));
    printer.setColorMode(d->setup.blackAndWhite ? QPrinter::GrayScale : QPrinter::Color);
    printer.setDocName(d->options.documentName.isEmpty() ? d->workbook.sheetName(d->sheet) : d->options.documentName);
}

bool SheetPrinter::print(QPrinter &printer) const
{
    QPainter painter;
    if (!painter.begin(&printer))
        return false;
    const double dotsPerInch = printer.resolution();
    int first = 0, last = pageCount() - 1;
    if (printer.printRange() == QPrinter::PageRange && printer.fromPage() >= 1) {
        first = std::min(printer.fromPage(), pageCount()) - 1;
        last = std::min(std::max(printer.toPage(), printer.fromPage()), pageCount()) - 1;
    } else if (printer.printRange() == QPrinter::CurrentPage && d->options.currentPage >= 1) {
        first = last = std::min(d->options.currentPage, pageCount()) - 1;
    }
    for (int index = first; index <= last; ++index) {
        if (index > first && !printer.newPage())
            return false;
        paintPage(painter, index, dotsPerInch);
    }
    return painter.end();
}

bool printSheetToPdf(const Workbook &workbook, int sheet, const QString &path, const PrintOptions &options)
{
    const SheetPrinter printer(workbook, sheet, options);
    QPrinter device(QPrinter::HighResolution);
    device.setOutputFormat(QPrinter::PdfFormat);
    device.setOutputFileName(path);
    printer.preparePrinter(device);
    return printer.print(device) && QFileInfo(path).size() > 0;
}

bool printSheet(const Workbook &workbook, int sheet, bool withDialog, QWidget *parent, const PrintOptions &options)
{
    const SheetPrinter printer(workbook, sheet, options);
    QPrinter device(QPrinter::HighResolution);
    if (!options.printerName.isEmpty())
        device.setPrinterName(options.printerName);
    printer.preparePrinter(device);
    if (withDialog) {
        QPrintDialog dialog(&device, parent);
        dialog.setMinMax(1, std::max(1, printer.pageCount()));
        if (options.currentPage >= 1)
            dialog.setOption(QAbstractPrintDialog::PrintCurrentPage);
        if (options.fromPage >= 1) {
            dialog.setPrintRange(QAbstractPrintDialog::PageRange);
            dialog.setFromTo(options.fromPage, std::max(options.fromPage, options.toPage));
        }
        // The dialog's own file proposal is the job's name in the working
        // folder; the caller's proposal takes its place.
        if (!options.proposedFile.isEmpty()) {
            if (auto *file = dialog.findChild<QLineEdit *>(QStringLiteral("filename")))
                file->setText(QDir::toNativeSeparators(options.proposedFile));
        }
        if (dialog.exec() != QDialog::Accepted)
            return false;
    }
    return printer.print(device);
}

} // namespace kz::sheet
