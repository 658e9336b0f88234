/*
 * Prints the price decomposition of one task or of every task as framed landscape pages.
 * PrintFramedDecomposition asks for the printer, the scope and the settings, picks the tasks and
 * packs all this into a FramedPrintRun; a refusal up to that point returns before the print job
 * begins. FramedRun then goes through tasks, copies and rows and draws on a FramedPageSink, to
 * which the sheet printer is one possible end. Task lines and stop requests come through callbacks
 * in the run, so the drawing code itself knows neither the database nor the dialog.
 */
#include "framed_print.h"

#include "frame_print_dialog.h"
#include "poste.h"

#include "common/message_table.h"
#include "common/number_text.h"
#include "common/user_prompts.h"
#include "estimating/documents/window_file_names.h"
#include "estimating/estimate/estimate_context.h"
#include "estimating/recalc/estimate_rates.h"
#include "estimating/recalc/recalc_entry_points.h"
#include "platform/db/error.h"

#include <QApplication>
#include <QFile>
#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QPrinter>

#include <algorithm>
#include <cmath>
#include <set>

namespace kz {

namespace {

// All positions are in twips from the frame's top left corner. The 35th row starts at 2400 + 34 *
// 200 = 9200, which keeps the rows above the totals rule at 9580 and the totals at 9705; more rows
// or a larger step must still fit there.
constexpr int kFrameWidth = 15000, kFrameHeight = 10000;
constexpr int kFirstRowY = 2400, kRowStep = 200, kRowsPerPage = 35, kTotalsY = 9705;
constexpr int kThirdLinesWidth = 4000, kDescriptionWidth = 3400;
constexpr int kLongestFooterPath = 60;
// When this bit is set in EHPrintWord, the banner line is left out.
constexpr int kNoBannerBit = 64;
// The right edges of the nine value columns.
constexpr int kValueEdges[9] = {5800, 6930, 8050, 9150, 10260, 11390, 12485, 13610, 14930};

sheet::TwipFont arial(double size, bool bold = false, bool italic = false, bool underline = false)
{
    sheet::TwipFont font;
    font.pointSize = size;
    font.bold = bold;
    font.italic = italic;
    font.underline = underline;
    return font;
}

QString twoDecimals(double value)
{
    return DotToDecimalSeparator(QString::number(RoundValue(value, 2), 'f', 2));
}

// "### #,##0.00": thousands apart by a blank.
QString amount(double value)
{
    // The digits are taken without their sign, so that the grouping below counts digits only.
    QString digits = QString::number(std::fabs(RoundValue(value, 2)), 'f', 2);
    const qsizetype point = digits.indexOf(QLatin1Char('.'));
    QString whole = digits.left(point);
    // Blanks go in from the right, so the positions still to come stay valid: 1234567 becomes
    // "1234 567", then "1 234 567".
    for (qsizetype at = whole.size() - 3; at > 0; at -= 3)
        whole.insert(at, QLatin1Char(' '));
    // The sign depends on the rounded value too: -0.001 prints as 0.00 without a minus.
    return (value < 0 && RoundValue(value, 2) != 0 ? QStringLiteral("-") : QString()) + whole
           + DotToDecimalSeparator(QStringLiteral(".")) + digits.mid(point + 1);
}

// A text cut to `width` twips: "..." after what is left of it.
QString shortened(QString text, int width, const FramedPageSink &sink)
{
    // Each pass takes off the old dots and one more character, then puts the dots back: "Bolt M8"
    // gives "Bolt M...", then "Bolt...". `width` must leave room for the dots themselves, as a
    // shortened text never gets below them.
    while (sink.textWidth(text) > width && text.size() > 1) {
        if (text.endsWith(QStringLiteral("...")))
            text.chop(3);
        text.chop(1);
        text = text.trimmed() + QStringLiteral("...");
    }
    return text;
}

QString thirdLinesShown(const QString &thirdLines, const FramedPageSink &sink)
{
    QString text = thirdLines.trimmed();
    if (text.isEmpty())
        return text;
    text += QStringLiteral("...");
    for (const QChar end : {QLatin1Char('\r'), QLatin1Char('\n')})
        if (const qsizetype at = text.indexOf(end); at >= 0)
            text = text.left(at);
    // Tabs and other control characters become blanks, as the text is drawn on a single line.
    for (QChar &c : text)
        if (c.unicode() < 32)
            c = QLatin1Char(' ');
    return shortened(text.trimmed(), kThirdLinesWidth, sink);
}

// Draws one whole run. It keeps references to the run and the sink, so both must outlive it. run()
// drives it: page() must come before any row or totals, since it sets the origin that all the
// drawing methods add to their positions.
class FramedRun
{
public:
    FramedRun(const FramedPrintRun &run, FramedPageSink &sink) : m_run(run), m_sink(sink)
    {
        const DecompositionSettings &s = run.settings;
        m_cost = 100 + s.AddOnPercent1 + s.AddOnPercent2;
        m_selling = m_cost * (1 + s.MarkupPercent / 100);
    }

    int run();

private:
    // Starts a page (after the first one) and draws its frame and header.
    void page(const DecomposedTaskInput &task, double pricePerUnit);
    void frameAndCaptions();
    void header(const DecomposedTaskInput &task, double pricePerUnit);
    void row(const DecomposedRow &row, int y);
    void totals(const DecomposedTaskInput &task);
    QString currencyAfter(double value) const;

    const FramedPrintRun &m_run;
    FramedPageSink &m_sink;
    double m_cost = 0, m_selling = 0;
    int m_x0 = 0, m_y0 = 0;
    // False only until the first page, for which no new page is asked of the sink.
    bool m_pageUsed = false;
    // The number printed in the footer; it can start again at 1, unlike m_pagesDrawn, which counts
    // every page and is the result of run().
    int m_curPage = 0;
    int m_pagesDrawn = 0;
    // Sums of the shown values for one copy of one task. They are reset in run() and not in
    // page(), so they carry over from page to page.
    DecompositionValues m_totals{};
};

void FramedRun::frameAndCaptions()
{
    // Rules are drawn as thin filled boxes, 20 twips thick for the strong ones and 2 for the light
    // ones.
    const auto box = [this](int x1, int y1, int x2, int y2) { m_sink.fillBox(m_x0 + x1, m_y0 + y1, m_x0 + x2, m_y0 + y2); };
    box(0, 0, 20, kFrameHeight);
    box(14979, 0, 14999, kFrameHeight);
    box(0, 0, kFrameWidth, 20);
    box(0, 9980, kFrameWidth, kFrameHeight);
    // The light rules start at 1400, under the band of group captions; the strong ones below start
    // at 1000 and also divide that band.
    for (int x : {3500, 3983, 5848, 6963, 8078, 9193, 11423, 12538})
        box(x, 1400, x + 2, kFrameHeight);
    for (int x : {4733, 10308, 13653})
        box(x, 1000, x + 20, kFrameHeight);
    box(0, 980, kFrameWidth, 1000);
    box(0, 1380, 13653, 1400);
    box(0, 2180, kFrameWidth, 2200);

    const auto text = [this](int x, int y, const QString &t) { m_sink.text(m_x0 + x, m_y0 + y, t); };
    if (m_run.banner) {
        m_sink.setFont(arial(6, false, true));
        text(0, -160, QStringLiteral("Vazuziv Windows V6"));
    }
    m_sink.setFont(arial(12, true));
    m_sink.textCentred(m_x0, m_x0 + kFrameWidth, m_y0 - 450, msg(1978));
    m_sink.setFont(arial(10, true));
    text(500, 200, msg(4891));
    text(500, 600, msg(2083));
    text(6200, 200, msg(5572));
    text(6200, 600, msg(5532));
    text(11000, 200, msg(6610));
    text(11000, 600, msg(5531));

    m_sink.setFont(arial(8, false, true));
    // Each entry is a position in the frame and a message number; a caption of several lines takes
    // one entry per line.
    const struct
    {
        int x, y;
        int message;
    } captions[] = {{1137, 1110, 2325}, {1620, 1740, 4441}, {4160, 1740, 5546}, {4960, 1640, 5894},
                    {4950, 1810, 3554}, {6105, 1640, 1516}, {6115, 1810, 6033}, {7100, 1640, 4609},
                    {7000, 1810, 1722}, {8410, 1640, 6119}, {8300, 1810, 6380}, {9390, 1740, 4611},
                    {10540, 1410, 1205}, {10500, 1580, 2976}, {10700, 1980, 1943}, {11500, 1410, 1292},
                    {11450, 1580, 6241}, {11750, 1980, 1943}, {12650, 1410, 5883}, {12700, 1580, 1263},
                    {12700, 1980, 1944}, {14120, 1210, 5455}, {14190, 1510, 1941}, {14040, 1810, 6656},
                    {6050, 1110, 768}, {11400, 1110, 1610}};
    for (const auto &caption : captions)
        text(caption.x, caption.y, msg(caption.message));
    text(3635, 1740, QStringLiteral("U."));
    m_sink.setFont(arial(8, true, true));
    const auto percent = [](double value) {
        return DotToDecimalSeparator(QString::number(value, 'f', 3)) + QLatin1Char('%');
    };
    text(10660, 1780, percent(m_run.settings.AddOnPercent1));
    text(11710, 1780, percent(m_run.settings.AddOnPercent2));
    text(12800, 1780, percent(m_run.settings.MarkupPercent));
}

QString FramedRun::currencyAfter(double value) const
{
    return amount(value) + QLatin1Char(' ') + m_run.currency;
}

void FramedRun::header(const DecomposedTaskInput &task, double pricePerUnit)
{
    const auto text = [this](int x, int y, const QString &t) { m_sink.text(m_x0 + x, m_y0 + y, t); };
    m_sink.setFont(arial(10));
    text(1650, 200, task.label.trimmed());
    text(7900, 200, DotToDecimalSeparator(QString::number(task.internalQuantity, 'f', 2)));
    text(12420, 200, task.unit.trimmed());
    text(1900, 600, thirdLinesShown(task.thirdLines, m_sink));
    text(7405, 600, currencyAfter(pricePerUnit));
    // Price and quantity are rounded before they are multiplied, so the amount agrees with the
    // figures on paper: 2.004 times 3 gives 6.00, where the exact product would print 6.01.
    text(11925, 600, currencyAfter(RoundValue(pricePerUnit, 2) * RoundValue(task.internalQuantity, 2)));

    m_sink.setFont(arial(6, false, true));
    QString path = m_run.estimatePath.trimmed();
    // The end of the path is kept, since it holds the file name: the three dots and the last 57
    // characters make 60.
    if (path.size() > kLongestFooterPath)
        path = QStringLiteral("...") + path.right(kLongestFooterPath - 3);
    const QLocale locale;
    // The date and time are those of the start of the run, so all its pages carry the same ones.
    text(0, 10030, QStringList{msg(2302), locale.toString(m_run.started.date(), QLocale::ShortFormat), msg(767),
                               m_run.started.time().toString(QStringLiteral("HH:mm:ss")), msg(549), path}
                       .join(QLatin1Char(' ')));
    m_sink.textRight(m_x0 + kFrameWidth, m_y0 + 10030, msg(5200) + QLatin1Char(' ') + QString::number(m_curPage));
}

void FramedRun::page(const DecomposedTaskInput &task, double pricePerUnit)
{
    if (m_pageUsed)
        m_sink.newPage();
    m_pageUsed = true;
    ++m_pagesDrawn;
    // The frame is centred on the page, then shifted by fixed amounts. A page of 16000 by 11000
    // gives x = 500 + 100 - 290 = 310 and y = 430 - 150 = 280. Halves in y go to the even number.
    m_x0 = int(std::lround((m_sink.pageWidth() - kFrameWidth) / 2.0)) + 100 - 290;
    m_y0 = int(roundHalfEven((m_sink.pageHeight() - kFrameHeight) / 2.0 - 70)) - 150;
    frameAndCaptions();
    header(task, pricePerUnit);
}

void FramedRun::row(const DecomposedRow &row, int y)
{
    m_sink.setFont(arial(8, row.bold, row.italic, row.underline));
    QString description = row.description;
    if (m_sink.textWidth(description) > kDescriptionWidth)
        description = shortened(description, kDescriptionWidth, m_sink);
    m_sink.text(m_x0 + 50, m_y0 + y, description);
    // The row's bold, italic and underline apply to the description alone; the unit and the
    // figures are plain.
    m_sink.setFont(arial(8));
    // The unit is centred in a band of 500 twips from 3490: one that is 200 wide starts at 3640.
    const int unitX = 3490 + int((500 - m_sink.textWidth(row.unit)) / 2);
    m_sink.text(m_x0 + unitX, m_y0 + y, row.unit);
    m_sink.textRight(m_x0 + 4700, m_y0 + y, row.quantity);
    for (size_t c = 0; c < row.values.size(); ++c) {
        const double value = row.values[c];
        // A price is shown as soon as it is not zero, the other values only if they are not zero
        // at two decimals. A value of 0.004 prints as 0.00 in the price column and stays blank
        // elsewhere.
        const bool shown = c == kDecompositionPrice ? value != 0 : RoundValue(value, 2) != 0;
        if (!shown)
            continue;
        // Only shown values are added, and unrounded, so a total can differ by a cent from the sum
        // of the printed figures.
        m_totals[c] += value;
        m_sink.textRight(m_x0 + kValueEdges[c], m_y0 + y, twoDecimals(value));
    }
}

void FramedRun::totals(const DecomposedTaskInput &task)
{
    m_sink.setFont(arial(8));
    const auto printTotal = [this](size_t c, double value) {
        if (RoundValue(value, 2) != 0)
            m_sink.textRight(m_x0 + kValueEdges[c], m_y0 + kTotalsY, twoDecimals(value));
    };
    double price = m_totals[kDecompositionPrice];
    // With this setting the total printed is the forced price, whatever the rows add up to. A
    // difference of more than 1% is reported first, but the print goes on: for a forced price of
    // 200, a sum of 199 passes in silence and 197 brings the message.
    if (m_run.settings.AdjustToForcedPrice) {
        const double forced = task.forcedSellingPricePerUnit;
        if (price < 0.99 * forced || price > 1.01 * forced) {
            MessageRequest request;
            request.icon = MessageIcon::Critical;
            request.title = msg(2490);
            request.text = msg(3851) + QLatin1Char(' ') + task.label.trimmed() + QLatin1Char(' ') + msg(6508)
                           + QStringLiteral("\r\r") + msg(3880) + QStringLiteral("\r\r") + msg(4206) + QLatin1Char(' ')
                           + DotToDecimalSeparator(QString::number(price, 'f', 2));
            prompts().message(request);
        }
        price = forced;
    }
    printTotal(kDecompositionPrice, price);
    // The loop stops before the price column, whose total was printed above because it may have
    // been replaced.
    for (size_t c = 0; c < kDecompositionPrice; ++c)
        printTotal(c, m_totals[c]);
    m_sink.text(m_x0 + 1450, m_y0 + kTotalsY, msg(6329));
    m_sink.fillBox(m_x0, m_y0 + 9580, m_x0 + kFrameWidth, m_y0 + 9600);
}

int FramedRun::run()
{
    const DecompositionSettings &settings = m_run.settings;
    for (const DecomposedTaskInput &task : m_run.tasks) {
        const std::vector<DecomposedLineInput> lines = m_run.lines ? m_run.lines(task.code) : std::vector<DecomposedLineInput>{};
        // A forced task or one without lines is passed over in a run of every task; in a print of
        // one task it ends the run with a message.
        if (task.forcedMode != 0 || lines.empty()) {
            if (m_run.allTasks)
                continue;
            showMessage(msg(3154), MessageIcon::Exclamation, msg(1286));
            return m_pagesDrawn;
        }
        const DecomposedTask decomposed =
            decomposeTask(task, lines, settings, m_run.supplyKindCoeff, m_run.timeKindCoeff);
        // A refused line ends the whole run, also when every task is printed. The result is then
        // -1 rather than a page count, and pages of earlier tasks are already with the sink.
        if (decomposed.refusedLine != 0) {
            showMessage(msg(5372), MessageIcon::Critical);
            return -1;
        }
        const double pricePerUnit =
            settings.UseLineSellingPrices ? decomposed.computedPricePerUnit : task.forcedSellingPricePerUnit;
        for (int copy = 0; copy < std::max(1, m_run.copies); ++copy) {
            // Numbers run on through all tasks and copies, but a single task starts at 1 in each
            // copy. Two copies of a two-page task are numbered 1, 2, 3, 4 in the first case and 1,
            // 2, 1, 2 in the second.
            m_curPage = m_run.allTasks ? m_curPage + 1 : 1;
            m_totals = {};
            page(task, pricePerUnit);
            int y = kFirstRowY, onPage = 0;
            for (const DecomposedRow &printed : decomposed.rows) {
                row(printed, y);
                y += kRowStep;
                // The next page starts as soon as the 35th row is drawn, so totals() finds a page
                // with free rows: a task of 36 rows has one row and the totals on its second page.
                if (++onPage == kRowsPerPage) {
                    ++m_curPage;
                    page(task, pricePerUnit);
                    y = kFirstRowY;
                    onPage = 0;
                }
            }
            totals(task);
        }
        if (!m_run.allTasks)
            break;
        // Asked only after all copies of a task, so a stop leaves that task complete with its
        // totals.
        if (m_run.stopRequested && m_run.stopRequested())
            break;
    }
    return m_pagesDrawn;
}


// The tasks that own minute lines.
std::set<QString> tasksWithLines(EstimateContext &estimate)
{
    std::set<QString> codes;
    // One query for the whole estimate saves reading the lines of each task just to learn whether
    // it has some; only line numbers 1 to 9999 count.
    db::Recordset rows = estimate.WPRObject().openRecordset(
        QStringLiteral("SELECT DISTINCT TaskIndex FROM Minute WHERE LineNumber >= 1 AND LineNumber <= 9999"), {},
        db::RecordsetType::Snapshot);
    for (; !rows.eof(); rows.moveNext())
        codes.insert(rows.value(0).toString());
    return codes;
}

} // namespace

int drawFramedDecomposition(const FramedPrintRun &run, FramedPageSink &sink)
{
    FramedRun framed(run, sink);
    return framed.run();
}

void PrintFramedDecomposition(FramePrint &dialog, Poste &window)
{
    dialog.PrintAllTasks = 0;
    EstimateContext &estimate = window.estimate();
    const QString estimatePath = GetWindowFileName(estimate.QuotationID());
    sheet::TwipPagePrinter printer;
    sheet::PageJob job;
    job.orientation = sheet::PageOrientation::Landscape;
    job.documentName = QFileInfo(estimatePath).completeBaseName() + QStringLiteral(" - ") + msg(1978);
    job.proposedFile = QFileInfo(estimatePath).absoluteDir().filePath(job.documentName + QStringLiteral(".pdf"));
    if (!printer.prepare(job, true, &dialog))
        return;
    // The copies are printed task by task, each with its own totals.
    const int copies = std::max(1, printer.printer().copyCount());
    // The count was read just above and is now set to one, or the printer would multiply the
    // copies that run() already draws.
    printer.printer().setCopyCount(1);

    MessageRequest question;
    question.icon = MessageIcon::Question;
    question.buttons = MessageButtons::YesNoCancel;
    question.defaultButton = 2;
    question.title = msg(3548);
    question.text = msg(6776) + QStringLiteral("\r\r") + msg(6793);
    const MessageAnswer answer = prompts().message(question);
    if (answer == MessageAnswer::Cancel)
        return;
    const bool allTasks = answer == MessageAnswer::Yes;

    // Without saved settings the print takes those the settings dialog offers.
    DecompositionSettings settings = defaultDecompositionSettings();
    // A missing file means the default settings, but a file that cannot be read stops the print
    // rather than falling back on them.
    if (QFile::exists(decompositionWorkFile())) {
        const std::optional<DecompositionFile> file = readDecompositionFile(decompositionWorkFile());
        if (!file) {
            showMessage(msg(4171), MessageIcon::Critical);
            return;
        }
        settings = decompositionSettings(*file);
    }

    std::vector<DecomposedTaskInput> tasks = decompositionTasks(estimate);
    if (tasks.empty())
        return;
    FramedPrintRun run;
    run.allTasks = allTasks;
    if (allTasks) {
        // The first task is the estimate's totals line; a forced mode there refuses the print of
        // every task.
        if (tasks.front().forcedMode != 0) {
            showMessage(msg(6878), MessageIcon::Exclamation);
            return;
        }
        tasks.erase(tasks.begin()); // the estimate's totals line is never printed
        // Tasks without lines (parents among them) or forced are passed over.
        const std::set<QString> withLines = tasksWithLines(estimate);
        // run() would pass over these tasks too. Removing them here lets an estimate with nothing
        // to print return before a document is begun.
        std::erase_if(tasks, [&withLines](const DecomposedTaskInput &task) {
            return task.forcedMode != 0 || !withLines.contains(task.code);
        });
        if (tasks.empty())
            return;
        run.tasks = std::move(tasks);
    } else {
        // Takes the first task at or after the remembered row, so this relies on the list being in
        // the order of the positions.
        const auto current = std::find_if(tasks.begin(), tasks.end(), [&dialog](const DecomposedTaskInput &task) {
            return task.position >= dialog.StartRowPosition;
        });
        if (current == tasks.end())
            return;
        if (current->forcedMode != 0) {
            showMessage(msg(6878), MessageIcon::Exclamation);
            return;
        }
        if (!tasksWithLines(estimate).contains(current->code)) {
            showMessage(msg(3154), MessageIcon::Exclamation, msg(1286));
            return;
        }
        run.tasks = {*current};
    }
    const KindRates rates = kindRatesOf(estimate);
    run.supplyKindCoeff = rates.SupplyKindCoeff;
    run.timeKindCoeff = rates.TimeKindCoeff;
    run.settings = settings;
    run.copies = copies;
    run.currency = estimate.window().MasterMoney.trimmed();
    run.estimatePath = estimatePath;
    run.started = QDateTime::currentDateTime();
    run.banner = (estimate.window().EHPrintWord & kNoBannerBit) == 0;
    // The lines are read from the estimate task by task while pages are being drawn, which is why
    // a database error can still occur in the middle of the print.
    run.lines = [&estimate](const QString &code) { return decompositionLines(estimate, code); };
    run.stopRequested = [&dialog] {
        // Pending events are handled here, or a press of Escape would wait until the end of the
        // run; the dialog turns it into StopRequested.
        QApplication::processEvents();
        return dialog.StopRequested != 0;
    };

    // Set only once the questions are answered: from here until it is cleared, the dialog's cancel
    // means stop the run, not close.
    dialog.PrintAllTasks = allTasks ? -1 : 0;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    bool printed = printer.begin();
    QString failure;
    if (printed) {
        FramedPrinterSink sink(printer);
        // The error is kept as text instead of leaving the function, so that the document is
        // ended, the cursor restored and the dialog's flags cleared before it is shown.
        try {
            // The result is not needed: run() has already shown its own message for a refused
            // line, and the pages drawn so far still count as printed.
            drawFramedDecomposition(run, sink);
        } catch (const db::Error &error) {
            failure = error.description();
        }
        // Pages already drawn are ended as a document, whatever stopped the run.
        printed = printer.end() && failure.isEmpty();
    }
    QApplication::restoreOverrideCursor();
    dialog.PrintAllTasks = 0;
    // Cleared for the next print, which would otherwise stop after its first task.
    dialog.StopRequested = 0;
    if (!printed)
        showMessage(failure.isEmpty() ? msg(2469) : msg(2469) + QStringLiteral("\r\r") + failure,
                    MessageIcon::Critical);
}

} // namespace kz
