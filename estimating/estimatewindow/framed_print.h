#pragma once
// The framed print of the price decomposition: one framed A4 landscape page
// (or more) per task, a frame of 15000 by 10000 twips with a header about
// the task, twelve columns, one row per minute line or group of lines, and
// a totals row. It is drawn at fixed positions in twips on whatever page
// sink it is given: the printer (or PDF file) the print dialog chose, or a
// recording of the pages for checks.

#include "estimating/boqtools/price_decomposition.h"
#include "platform/sheetview/twip_page_printer.h"

#include <QDateTime>
#include <functional>
#include <vector>

namespace kz {

class FramePrint;
class Poste;

// Where the framed print draws, in twips from the paper's top-left corner.
class FramedPageSink
{
public:
    virtual ~FramedPageSink() = default;
    virtual int pageWidth() const = 0;
    virtual int pageHeight() const = 0;
    virtual void setFont(const sheet::TwipFont &font) = 0;
    virtual double textWidth(const QString &text) const = 0;
    virtual void text(int x, int y, const QString &text) = 0;
    virtual void textRight(int right, int y, const QString &text) = 0;
    virtual void textCentred(int left, int right, int y, const QString &text) = 0;
    virtual void fillBox(int x1, int y1, int x2, int y2) = 0;
    // Ends the page drawn and starts the next.
    virtual bool newPage() = 0;
};

// The pages on a print job (a printer, or a PDF file).
class FramedPrinterSink : public FramedPageSink
{
public:
    explicit FramedPrinterSink(sheet::TwipPagePrinter &printer) : m_printer(printer) {}
    int pageWidth() const override { return m_printer.pageWidth(); }
    int pageHeight() const override { return m_printer.pageHeight(); }
    void setFont(const sheet::TwipFont &font) override { m_printer.setFont(font); }
    double textWidth(const QString &text) const override { return m_printer.textWidth(text); }
    void text(int x, int y, const QString &text) override { m_printer.text(x, y, text); }
    void textRight(int right, int y, const QString &text) override { m_printer.textRight(right, y, text); }
    void textCentred(int left, int right, int y, const QString &text) override
    {
        m_printer.textCentred(left, right, y, text);
    }
    void fillBox(int x1, int y1, int x2, int y2) override { m_printer.fillBox(x1, y1, x2, y2); }
    bool newPage() override { return m_printer.newPage(); }

private:
    sheet::TwipPagePrinter &m_printer;
};

// One framed print run: what it prints and how.
struct FramedPrintRun
{
    std::vector<DecomposedTaskInput> tasks; // in screen order; all tasks: the totals line first
    bool allTasks = false;
    int copies = 1;
    DecompositionSettings settings;
    std::array<double, 100> supplyKindCoeff{}, timeKindCoeff{};
    QString currency;     // the estimate's currency, after the amounts of the header
    QString estimatePath; // in the footer
    QDateTime started;
    bool banner = true;   // the product's name over the frame
    std::function<std::vector<DecomposedLineInput>(const QString &taskCode)> lines;
    // Runs pending events between tasks; true when a stop was asked.
    std::function<bool()> stopRequested;
};

// The pages of a run drawn on `sink` (its first page already started).
// Messages go to the user as the print meets them. The number of task
// pages drawn; -1 when the run stopped on an error before its end.
int drawFramedDecomposition(const FramedPrintRun &run, FramedPageSink &sink);

// PrintFramedDecomposition: the framed print from the print dialog: the
// printer and copies asked, then whether every task or the current one
// alone, then the pages.
void PrintFramedDecomposition(FramePrint &dialog, Poste &window);

} // namespace kz
