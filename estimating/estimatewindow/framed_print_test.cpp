/*
 * Runs the framed print against a sink that keeps every drawn text with its position, so pages can
 * be checked without a printer. Each test builds a one-task run with labour lines of equal amount,
 * hands it to drawFramedDecomposition and then looks for texts at known heights of the frame: 2400
 * for the first row, 9705 for the totals. Scripted prompts stand in for the user while the pages
 * are drawn. Between them the tests pin the split of a price, the page breaks and the repeat for
 * copies.
 */
#include "framed_print.h"

#include "common/message_table.h"
#include "common/number_text.h"
#include "common/scripted_prompts.h"

#include <gtest/gtest.h>

using namespace kz;

namespace {

// The pages as drawn: each text with where it stands.
struct DrawnText
{
    // x depends on the alignment: the left edge, the right edge, or for centred text the midpoint
    // of its two bounds.
    int x, y;
    QString text;
    enum Align { Left, Right, Centre } align;
};

// Newly started pages go at the back of the list and drawing touches only the last one. newPage
// answers true every time, so no run here meets a failed page.
class RecordingSink : public FramedPageSink
{
public:
    // Starts with one empty page, because drawFramedDecomposition expects its first page to be
    // started already.
    std::vector<std::vector<DrawnText>> pages = std::vector<std::vector<DrawnText>>(1);
    int boxes = 0;
    int pageWidth() const override { return 16838; } // A4 landscape
    int pageHeight() const override { return 11906; }
    void setFont(const sheet::TwipFont &) override {}
    // A fixed 90 twips a character keeps measurements the same whatever fonts the machine has.
    double textWidth(const QString &text) const override { return 90.0 * double(text.size()); }
    void text(int x, int y, const QString &text) override { pages.back().push_back({x, y, text, DrawnText::Left}); }
    void textRight(int right, int y, const QString &text) override
    {
        pages.back().push_back({right, y, text, DrawnText::Right});
    }
    void textCentred(int left, int right, int y, const QString &text) override
    {
        pages.back().push_back({(left + right) / 2, y, text, DrawnText::Centre});
    }
    void fillBox(int, int, int, int) override { ++boxes; }
    bool newPage() override
    {
        pages.emplace_back();
        return true;
    }
    // The texts of page `page` on the row at frame y `y`, left to right.
    QStringList rowTexts(size_t page, int frameY) const
    {
        // Nothing is sorted: the texts come in the order they were drawn, so comparing a whole row
        // also pins the drawing order. Heights must match exactly.
        QStringList texts;
        for (const DrawnText &t : pages[page])
            if (t.y == kY0 + frameY)
                texts << t.text;
        return texts;
    }
    bool holds(size_t page, const QString &text) const
    {
        for (const DrawnText &t : pages[page])
            if (t.text == text)
                return true;
        return false;
    }
    static constexpr int kY0 = 733; // the frame's top on A4 landscape
};

// Expected amounts are written with a dot and converted, so the tests hold under another decimal
// separator.
QString twoDecimals(const char *number)
{
    return DotToDecimalSeparator(QString::fromLatin1(number));
}

// The whole cost is time of kind 1 with no supply amount, so a row has figures in one group only.
DecomposedLineInput labourLine(int number, double amount)
{
    DecomposedLineInput line;
    line.lineNumber = number;
    line.description = QStringLiteral("Ligne %1").arg(number);
    line.quantity = 1;
    line.totalAmountForTime = amount;
    line.totalCost = amount;
    line.timeKind = 1;
    return line;
}

// One task priced at exactly the sum of its lines, for instance 36 lines of 10 give 360.
// stopRequested stays empty, so the drawing has to cope with a run that has no stop function.
FramedPrintRun runOf(int lineCount, double amount)
{
    FramedPrintRun run;
    DecomposedTaskInput task;
    task.code = QStringLiteral("0101000000000000");
    task.label = QStringLiteral("Cloisons");
    task.quantity = 1;
    task.internalQuantity = 1;
    task.forcedSellingPricePerUnit = amount * lineCount;
    run.tasks = {task};
    run.settings = defaultDecompositionSettings();
    run.supplyKindCoeff.fill(1);
    run.timeKindCoeff.fill(1);
    run.currency = QStringLiteral("EUR");
    run.estimatePath = QStringLiteral("/home/artisan/Devis/Ecole.DEV");
    // Captures by value, since the function is called after runOf has returned. The task code is
    // ignored: one task, one set of lines.
    run.lines = [lineCount, amount](const QString &) {
        std::vector<DecomposedLineInput> lines;
        for (int n = 1; n <= lineCount; ++n)
            lines.push_back(labourLine(n, amount));
        return lines;
    };
    return run;
}

} // namespace

TEST(FramedPrint, ARowOf12305IsSplitIntoItsSharesAndTotalled)
{
    ScopedScriptedPrompts prompts;
    RecordingSink sink;
    EXPECT_EQ(drawFramedDecomposition(runOf(1, 123.05), sink), 1);
    ASSERT_EQ(sink.pages.size(), 1u);
    // The row: description, unit, quantity, group 0 in two parts, add-ons, markup, price.
    const QStringList row = sink.rowTexts(0, 2400);
    // The shares add up to the price: 55 + 45 + 10 + 5 + 8.05 = 123.05. The empty second text is
    // the unit, which is drawn even when blank.
    EXPECT_EQ(row, (QStringList{QStringLiteral("Ligne 1"), QString(), twoDecimals("1.00"), twoDecimals("55.00"),
                                twoDecimals("45.00"), twoDecimals("10.00"), twoDecimals("5.00"), twoDecimals("8.05"),
                                twoDecimals("123.05")}));
    // The totals row repeats them, under its caption.
    const QStringList totals = sink.rowTexts(0, 9705);
    EXPECT_TRUE(totals.contains(twoDecimals("123.05")));
    EXPECT_TRUE(totals.contains(msg(6329)));
    // The header: the task, its price per unit and total with the currency.
    EXPECT_TRUE(sink.holds(0, QStringLiteral("Cloisons")));
    EXPECT_TRUE(sink.holds(0, twoDecimals("123.05") + QStringLiteral(" EUR")));
    EXPECT_TRUE(sink.holds(0, msg(5200) + QStringLiteral(" 1")));
    EXPECT_TRUE(prompts->messageTexts().isEmpty());
}

TEST(FramedPrint, ThirtyFiveRowsFillAPageAndTheTotalsGoOnASecond)
{
    ScopedScriptedPrompts prompts;
    struct Case
    {
        // A page holds 35 rows, and a full page pushes the totals onto the next, so the count is
        // lines / 35 + 1: 34 gives 1, 35 gives 2, 70 gives 3.
        int lines, pages;
    } cases[] = {{34, 1}, {35, 2}, {36, 2}, {70, 3}};
    for (const Case &c : cases) {
        RecordingSink sink;
        drawFramedDecomposition(runOf(c.lines, 10), sink);
        ASSERT_EQ(int(sink.pages.size()), c.pages) << c.lines;
        const size_t last = sink.pages.size() - 1;
        // Every page carries its frame and header; the totals only the last.
        for (size_t page = 0; page <= last; ++page) {
            EXPECT_TRUE(sink.holds(page, QStringLiteral("Cloisons"))) << c.lines;
            EXPECT_TRUE(sink.holds(page, msg(5200) + QStringLiteral(" %1").arg(page + 1))) << c.lines;
            EXPECT_EQ(sink.rowTexts(page, 9705).contains(msg(6329)), page == last) << c.lines;
        }
        // Rows left for the last page: 36 - 35 = 1, but 70 - 2 * 35 = 0, where the totals stand on
        // a page without rows.
        const int rowsOnLast = c.lines - int(last) * 35;
        EXPECT_EQ(sink.rowTexts(last, 2400).isEmpty(), rowsOnLast == 0) << c.lines;
        EXPECT_TRUE(sink.rowTexts(last, 9705).contains(DotToDecimalSeparator(QString::number(10.0 * c.lines, 'f', 2))))
            << c.lines;
    }
}

TEST(FramedPrint, TwoCopiesPrintTheTaskTwiceEachWithItsTotals)
{
    ScopedScriptedPrompts prompts;
    FramedPrintRun run = runOf(2, 50);
    // Each copy must total 2 * 50 = 100 by itself; sums carried over from the first copy would
    // show 200 on the second page.
    run.copies = 2;
    RecordingSink sink;
    drawFramedDecomposition(run, sink);
    ASSERT_EQ(sink.pages.size(), 2u);
    for (size_t page = 0; page < 2; ++page)
        EXPECT_TRUE(sink.rowTexts(page, 9705).contains(twoDecimals("100.00"))) << page;
}
