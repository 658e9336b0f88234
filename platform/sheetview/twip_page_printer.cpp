#include "twip_page_printer.h"

#include <QDir>
#include <algorithm>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QLineEdit>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>

namespace kz::sheet {

namespace {

// A line is cut at a blank only from this character on, so that a first
// long word is not left alone on its line.
constexpr int kFirstCutCharacter = 20;

QString rightTrimmed(const QString &text)
{
    qsizetype end = text.size();
    while (end > 0 && text.at(end - 1).isSpace() && text.at(end - 1) != QLatin1Char('\n'))
        --end;
    return text.left(end);
}

} // namespace

QStringList wrapTextLines(const QString &text, double maxWidth, int maxLines,
                          const std::function<double(const QString &)> &width)
{
    QString rest = text;
    rest.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    rest.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    // Trailing blanks of each line are never printed.
    QStringList pieces = rest.split(QLatin1Char('\n'));
    for (QString &piece : pieces)
        piece = rightTrimmed(piece);
    while (!pieces.isEmpty() && pieces.last().isEmpty())
        pieces.removeLast();
    rest = pieces.join(QLatin1Char('\n')) + QLatin1Char('\n');

    QStringList lines;
    while (rest.contains(QLatin1Char('\n'))) {
        if (maxLines > 0 && lines.size() >= maxLines)
            break;
        QString line = rest.left(rest.indexOf(QLatin1Char('\n')));
        qsizetype separator = 1; // the line feed after the line
        while (line.size() > 1 && width(line) > maxWidth) {
            const qsizetype blank = line.lastIndexOf(QLatin1Char(' '));
            if (blank >= kFirstCutCharacter - 1) {
                line = line.left(blank);
                separator = 1; // the blank
            } else {
                line.chop(1);
                separator = 0; // cut inside a word: the next line goes on from here
            }
        }
        lines.append(rightTrimmed(line));
        rest = rest.mid(line.size() + separator);
        // What follows a cut starts the next line; its leading blank went with the cut.
        if (const qsizetype feed = rest.indexOf(QLatin1Char('\n')); feed >= 0)
            rest = rightTrimmed(rest.left(feed)) + rest.mid(feed);
    }
    return lines;
}

struct TwipPagePrinter::Impl
{
    QPrinter printer{QPrinter::HighResolution};
    QPainter painter;
    TwipFont font;
    QFont qfont;
    QColor color = Qt::black;
    bool prepared = false;
    bool started = false;
    bool failed = false;
    int pages = 0;

    double scale() const { return printer.resolution() / double(kTwipsPerInch); }
    double device(double twips) const { return twips * scale(); }
    bool drawing() const { return started && !failed; }

    void applyFont()
    {
        qfont = QFont(font.family);
        qfont.setPointSizeF(font.pointSize);
        qfont.setBold(font.bold);
        qfont.setItalic(font.italic);
        qfont.setUnderline(font.underline);
        qfont.setStrikeOut(font.strikeOut);
        if (painter.isActive())
            painter.setFont(qfont);
    }

    double ascent() const { return QFontMetricsF(qfont, &printer).ascent(); }
};

TwipPagePrinter::TwipPagePrinter() : d(std::make_unique<Impl>())
{
    d->applyFont();
}

TwipPagePrinter::~TwipPagePrinter()
{
    if (d->painter.isActive())
        d->painter.end();
}

bool TwipPagePrinter::prepare(const PageJob &job, bool askPrinter, QWidget *parent)
{
    QPrinter &printer = d->printer;
    if (!job.pdfPath.isEmpty()) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(job.pdfPath);
    } else if (!job.printerName.isEmpty()) {
        printer.setPrinterName(job.printerName);
    }
    printer.setFullPage(true);
    printer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4),
                                      job.orientation == PageOrientation::Landscape ? QPageLayout::Landscape
                                                                                    : QPageLayout::Portrait,
                                      QMarginsF(0, 0, 0, 0)));
    printer.setDocName(job.documentName);
    printer.setCopyCount(1);
    if (askPrinter && job.pdfPath.isEmpty()) {
        QPrintDialog dialog(&printer, parent);
        dialog.setOption(QAbstractPrintDialog::PrintPageRange, false);
        dialog.setOption(QAbstractPrintDialog::PrintSelection, false);
        if (!job.proposedFile.isEmpty()) {
            if (auto *file = dialog.findChild<QLineEdit *>(QStringLiteral("filename")))
                file->setText(QDir::toNativeSeparators(job.proposedFile));
        }
        if (dialog.exec() != QDialog::Accepted)
            return false;
        // The dialog may have changed the paper: the form is laid out on A4.
        printer.setFullPage(true);
        printer.setPageSize(QPageSize(QPageSize::A4));
    }
    d->prepared = true;
    return true;
}

bool TwipPagePrinter::begin()
{
    if (!d->prepared)
        prepare({});
    if (!d->painter.begin(&d->printer)) {
        d->failed = true;
        return false;
    }
    d->started = true;
    d->pages = 1;
    d->painter.setFont(d->qfont);
    return true;
}

bool TwipPagePrinter::newPage()
{
    if (!d->drawing())
        return false;
    if (!d->printer.newPage()) {
        d->failed = true;
        return false;
    }
    ++d->pages;
    return true;
}

bool TwipPagePrinter::end()
{
    if (d->painter.isActive() && !d->painter.end())
        d->failed = true;
    d->started = false;
    if (!d->failed && d->printer.outputFormat() == QPrinter::PdfFormat
        && QFileInfo(d->printer.outputFileName()).size() <= 0)
        d->failed = true;
    return !d->failed;
}

bool TwipPagePrinter::failed() const
{
    return d->failed || d->printer.printerState() == QPrinter::Error;
}

QString TwipPagePrinter::destination() const
{
    return d->printer.outputFormat() == QPrinter::PdfFormat ? d->printer.outputFileName() : d->printer.printerName();
}

int TwipPagePrinter::pagesStarted() const
{
    return d->pages;
}

int TwipPagePrinter::pageWidth() const
{
    return qRound(d->printer.pageLayout().fullRect(QPageLayout::Millimeter).width() / 25.4 * kTwipsPerInch);
}

int TwipPagePrinter::pageHeight() const
{
    return qRound(d->printer.pageLayout().fullRect(QPageLayout::Millimeter).height() / 25.4 * kTwipsPerInch);
}

void TwipPagePrinter::setFont(const TwipFont &font)
{
    d->font = font;
    d->applyFont();
}

const TwipFont &TwipPagePrinter::font() const
{
    return d->font;
}

void TwipPagePrinter::setColor(const QColor &color)
{
    d->color = color;
}

double TwipPagePrinter::textWidth(const QString &text) const
{
    return QFontMetricsF(d->qfont, &d->printer).horizontalAdvance(text) / d->scale();
}

double TwipPagePrinter::textHeight() const
{
    return QFontMetricsF(d->qfont, &d->printer).height() / d->scale();
}

void TwipPagePrinter::text(int x, int y, const QString &text)
{
    if (!d->drawing() || text.isEmpty())
        return;
    d->painter.setPen(d->color);
    d->painter.drawText(QPointF(d->device(x), d->device(y) + d->ascent()), text);
}

void TwipPagePrinter::textRight(int right, int y, const QString &text)
{
    this->text(qRound(right - textWidth(text)), y, text);
}

void TwipPagePrinter::textCentred(int left, int right, int y, const QString &text)
{
    this->text(qRound(left + (right - left - textWidth(text)) / 2), y, text);
}

int TwipPagePrinter::wrappedText(int x, int y, const QString &text, int maxWidth, int lineStep, int maxLines)
{
    const QStringList lines =
        wrapTextLines(text, maxWidth, maxLines, [this](const QString &line) { return textWidth(line); });
    for (int i = 0; i < lines.size(); ++i)
        this->text(x, y + i * lineStep, lines.at(i));
    return int(lines.size());
}

void TwipPagePrinter::fillBox(int x1, int y1, int x2, int y2, const QColor &color)
{
    if (!d->drawing())
        return;
    const QRectF box(QPointF(d->device(std::min(x1, x2)), d->device(std::min(y1, y2))),
                     QPointF(d->device(std::max(x1, x2)), d->device(std::max(y1, y2))));
    d->painter.fillRect(box, color);
}

void TwipPagePrinter::line(int x1, int y1, int x2, int y2, int thickness)
{
    if (!d->drawing())
        return;
    QPen pen(d->color);
    pen.setWidthF(std::max(1.0, d->device(thickness)));
    pen.setCapStyle(Qt::SquareCap);
    d->painter.setPen(pen);
    d->painter.drawLine(QPointF(d->device(x1), d->device(y1)), QPointF(d->device(x2), d->device(y2)));
}

void TwipPagePrinter::frame(int x1, int y1, int x2, int y2, int thickness)
{
    const int left = std::min(x1, x2), right = std::max(x1, x2);
    const int top = std::min(y1, y2), bottom = std::max(y1, y2);
    fillBox(left, top, right, top + thickness, d->color);
    fillBox(left, bottom - thickness, right, bottom, d->color);
    fillBox(left, top, left + thickness, bottom, d->color);
    fillBox(right - thickness, top, right, bottom, d->color);
}

int TwipPagePrinter::copies() const
{
    return d->printer.copyCount();
}

QPrinter &TwipPagePrinter::printer()
{
    return d->printer;
}

} // namespace kz::sheet
