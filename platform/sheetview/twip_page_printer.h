#pragma once
// Pages drawn at fixed positions in twips (1/1440 inch), the unit the suite's
// printed forms are laid out in: A4 portrait or landscape, texts placed by the
// top-left of their line and left, right or centre aligned, texts wrapped one
// line every N twips, filled boxes, lines and frames. The pages go to a
// printer (the print dialog may choose one, or a PDF file) or straight to a
// PDF file; no screen is needed for a PDF.
//
// A print is one job: begin(), the pages (newPage() between them), end().
// Every drawing call is ignored once the device failed; failed() tells, and
// end() returns false, so a caller checks once, at the end.

#include <QColor>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class QPrinter;
class QWidget;

namespace kz::sheet {

inline constexpr int kTwipsPerInch = 1440;

struct TwipFont
{
    QString family = QStringLiteral("Arial");
    double pointSize = 10;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strikeOut = false;
};

enum class PageOrientation { Portrait, Landscape };

// Where a print job goes.
struct PageJob
{
    QString documentName;            // the printer queue's entry and the PDF's title
    PageOrientation orientation = PageOrientation::Portrait;
    QString pdfPath;                 // not empty: straight to that PDF file, no dialog
    QString printerName;             // empty: the default printer
    QString proposedFile;            // the PDF file the print dialog proposes
};

// Cuts `text` into printed lines no wider than `maxWidth` (in the unit of
// `width`): line breaks (CR LF, CR or LF) end a line; a longer line is cut
// before its last blank at or after its 20th character, else a character at
// a time (the next line then starts at the next character, none is lost).
// The blank or line break at a cut is dropped and each line right-trimmed.
// At most `maxLines` lines (0: no limit); the rest is left out.
QStringList wrapTextLines(const QString &text, double maxWidth, int maxLines,
                          const std::function<double(const QString &)> &width);

class TwipPagePrinter
{
public:
    TwipPagePrinter();
    ~TwipPagePrinter();
    TwipPagePrinter(const TwipPagePrinter &) = delete;
    TwipPagePrinter &operator=(const TwipPagePrinter &) = delete;

    // Prepares the job: to the PDF file it names, else to a printer. With
    // `askPrinter` the print dialog (which offers printing to a PDF file)
    // chooses; false when the user cancelled it.
    bool prepare(const PageJob &job, bool askPrinter = false, QWidget *parent = nullptr);
    // Starts drawing the first page; false when the device refused.
    bool begin();
    // Ends the page drawn and starts the next one.
    bool newPage();
    // Ends the job; false when anything failed on the way.
    bool end();
    bool failed() const;
    // Where the job went: the PDF file, or the printer's name.
    QString destination() const;
    int pagesStarted() const;

    // The paper, in twips.
    int pageWidth() const;
    int pageHeight() const;

    void setFont(const TwipFont &font);
    const TwipFont &font() const;
    void setColor(const QColor &color);
    // Printed width and line height of a text in the current font, in twips.
    double textWidth(const QString &text) const;
    double textHeight() const;

    // A text whose line's top-left corner is at (x, y).
    void text(int x, int y, const QString &text);
    // A text ending at `right`.
    void textRight(int right, int y, const QString &text);
    // A text centred between `left` and `right`.
    void textCentred(int left, int right, int y, const QString &text);
    // `text` wrapped to `maxWidth` (wrapTextLines), its lines `lineStep` apart
    // from `y` down; the number of lines printed.
    int wrappedText(int x, int y, const QString &text, int maxWidth, int lineStep, int maxLines);

    // A filled box between two corners.
    void fillBox(int x1, int y1, int x2, int y2, const QColor &color = Qt::black);
    // A line `thickness` twips wide.
    void line(int x1, int y1, int x2, int y2, int thickness = 15);
    // The outline of a box, its lines `thickness` twips wide, inside it.
    void frame(int x1, int y1, int x2, int y2, int thickness = 15);

    // The number of copies the print dialog asked for.
    int copies() const;
    // The printer, for what this class does not cover.
    QPrinter &printer();

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace kz::sheet
