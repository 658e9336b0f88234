/*
 * Checks the settings file and the price breakdown, with no estimate open. The file tests go from
 * a DecompositionFile or raw bytes to text, back again and on to settings, once through a real
 * file in a temporary folder. The breakdown tests build minute lines with the helpers below, pass
 * them to decomposeTask with coefficients of 1 unless a test changes one, and compare the rows
 * with amounts that can be worked out by hand.
 */
#include "price_decomposition.h"

#include "common/number_text.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace kz;

namespace {

// Builds a line of quantity 1 whose total cost is supply plus labour. The quantity alone keeps it
// from being cut as a trailing empty line, even when both amounts are 0.
DecomposedLineInput line(int number, const char *description, double supply, double labour, int supplyKind = 1,
                         int timeKind = 1, const char *freeField = "")
{
    DecomposedLineInput l;
    l.lineNumber = number;
    l.description = QString::fromUtf8(description);
    l.quantity = 1;
    l.totalSupply = supply;
    l.totalAmountForTime = labour;
    l.totalCost = supply + labour;
    l.supplyKind = supplyKind;
    l.timeKind = timeKind;
    l.freeField = QString::fromLatin1(freeField);
    return l;
}

DecomposedLineInput emptyLine(int number)
{
    DecomposedLineInput l = line(number, "", 0, 0);
    // The helper above sets the quantity to 1, which would keep the line. With 0, no cost and no
    // description, it counts as empty.
    l.quantity = 0;
    return l;
}

// Coefficients of 1 leave the amounts as given. A value-initialised array would hold zeros and
// wipe out every cost.
std::array<double, 100> ones()
{
    std::array<double, 100> coefficients{};
    coefficients.fill(1);
    return coefficients;
}

// Shares such as 10 / 123.05 are not exact in binary, so amounts are compared after rounding to
// cents.
double cents(double value)
{
    return RoundValue(value, 2);
}

} // namespace

TEST(DecompositionFile, TheDefaultsAreWrittenAsTheNumbersAndSwitchesTheDialogOffers)
{
    DecompositionFile file;
    // Entries carry their label, as in "MO 01 - Maçon", to show that only the five-character code
    // reaches the file.
    file.lists[0] << QStringLiteral("MO 01 - Maçon") << QStringLiteral("MO 02 - ");
    file.lists[3] << QStringLiteral("FO 00 - Fournitures sans type") << QStringLiteral("FO 01 - Béton");
    file.numbers = {QStringLiteral("45"), QStringLiteral("10"), QStringLiteral("5"), QStringLiteral("7")};
    const QByteArray text = decompositionText(file);
    // The exact bytes are compared because the order and the column of the sign are part of the
    // format, and reading back alone would not notice a change made on both sides.
    EXPECT_EQ(text, QByteArray("0#MO 01\r\n0#MO 02\r\n3#FO 00\r\n3#FO 01\r\n# 45\r\n# 10\r\n# 5\r\n# 7\r\n#0\r\n#0\r\n"));

    const std::optional<DecompositionFile> read = readDecompositionText(text);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->lists[0], (QStringList{QStringLiteral("MO 01"), QStringLiteral("MO 02")}));
    EXPECT_EQ(read->lists[3], (QStringList{QStringLiteral("FO 00"), QStringLiteral("FO 01")}));
    const DecompositionSettings settings = decompositionSettings(*read);
    EXPECT_EQ(settings.LabourKindGroup[1], 0);
    EXPECT_EQ(settings.SupplyKindGroup[1], 3);
    EXPECT_EQ(settings.SupplyKindGroup[0], 3);
    EXPECT_DOUBLE_EQ(settings.LabourSplitPercent, 45);
    EXPECT_DOUBLE_EQ(settings.MarkupPercent, 7);
    EXPECT_FALSE(settings.UseLineSellingPrices);
    EXPECT_FALSE(settings.AdjustToForcedPrice);
}

TEST(DecompositionFile, NumbersAndSwitchesReadBackWhateverTheirDecimalMark)
{
    struct Case
    {
        const char *line;
        double value;
    } cases[] = {{"# 12.5", 12.5}, {"# 12,5", 12.5}, {"#-3", -3}, {"# 0", 0}};
    for (const Case &c : cases) {
        // Only the first number line varies; the rest is a complete file, so a failure points to
        // that line. "1#FO 02" must put supply kind 2 in group 1.
        const QByteArray text = QByteArray("1#FO 02\r\n") + c.line + "\r\n# 10\r\n# 5\r\n# 7\r\n#1\r\n#0\r\n";
        const std::optional<DecompositionFile> read = readDecompositionText(text);
        ASSERT_TRUE(read) << c.line;
        const DecompositionSettings settings = decompositionSettings(*read);
        EXPECT_DOUBLE_EQ(settings.LabourSplitPercent, c.value) << c.line;
        EXPECT_TRUE(settings.UseLineSellingPrices);
        EXPECT_EQ(settings.SupplyKindGroup[2], 1);
    }
    // A file that ends before its numbers and switches is not taken.
    EXPECT_FALSE(readDecompositionText("0#MO 01\r\n# 45\r\n# 10\r\n"));
}

TEST(DecompositionFile, WrittenBesideAndRenamedAndReadBack)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Standard.DCP"));
    DecompositionFile file;
    file.lists[1] << QStringLiteral("FO 04");
    file.numbers = {QStringLiteral("40"), QStringLiteral("10"), QStringLiteral("5"), QStringLiteral("")};
    // The two switches differ so that swapping them on the way through the file would show.
    file.switches = {false, true};
    QString error;
    ASSERT_TRUE(writeDecompositionFile(path, file, error)) << error.toStdString();
    const std::optional<DecompositionFile> read = readDecompositionFile(path);
    ASSERT_TRUE(read);
    EXPECT_EQ(decompositionSettings(*read).SupplyKindGroup[4], 1);
    EXPECT_EQ(read->numbers[3], QStringLiteral("0")); // an empty box is written as 0
    EXPECT_TRUE(read->switches[1]);
    // A folder that does not exist: nothing written, the system's reason given.
    EXPECT_FALSE(writeDecompositionFile(dir.filePath(QStringLiteral("none/x.DCP")), file, error));
    EXPECT_FALSE(error.isEmpty());
}

TEST(PriceDecomposition, TheDefaultSharesSplitARowPriceOf12305)
{
    // Labour only, every labour kind in group 0: 45 % of the dry cost in the
    // second column.
    const DecompositionSettings settings = defaultDecompositionSettings();
    DecomposedTaskInput task;
    task.quantity = 1;
    // With the defaults 123.05 is 100 x 1.15 x 1.07, so the shares come out as whole or
    // two-decimal amounts: 10 and 5 of add-ons, 8.05 of markup and 100 of dry cost, split into 55
    // and 45.
    const DecomposedTask decomposed = decomposeTask(task, {line(1, "Pose", 0, 123.05)}, settings, ones(), ones());
    ASSERT_EQ(decomposed.rows.size(), 1u);
    const DecompositionValues &v = decomposed.rows[0].values;
    EXPECT_DOUBLE_EQ(cents(v[kDecompositionPrice]), 123.05);
    EXPECT_DOUBLE_EQ(cents(v[7]), 8.05);  // markup
    EXPECT_DOUBLE_EQ(cents(v[6]), 5.00);  // add-on 2
    EXPECT_DOUBLE_EQ(cents(v[5]), 10.00); // add-on 1
    EXPECT_DOUBLE_EQ(cents(v[0]), 55.00);
    EXPECT_DOUBLE_EQ(cents(v[1]), 45.00);
    for (int group : {2, 3, 4})
        EXPECT_DOUBLE_EQ(v[size_t(group)], 0);
    EXPECT_DOUBLE_EQ(cents(decomposed.computedPricePerUnit), 123.05);
}

TEST(PriceDecomposition, AMinuteOfTheWholeQuantityIsPrintedPerUnit)
{
    DecompositionSettings settings = defaultDecompositionSettings();
    DecomposedTaskInput task;
    task.quantity = 4;
    task.byTotal = true;
    std::array<double, 100> supplyCoefficients = ones();
    // Lines are of supply kind 1 unless told otherwise, so this doubles the 100 of supply to 200
    // and leaves the 60 of labour alone. Over a quantity of 4 that gives 50 and 15.
    supplyCoefficients[1] = 2;
    const DecomposedTask decomposed =
        decomposeTask(task, {line(1, "Béton", 100, 0), line(2, "Coffrage", 0, 60)}, settings, supplyCoefficients, ones());
    ASSERT_EQ(decomposed.rows.size(), 2u);
    EXPECT_DOUBLE_EQ(decomposed.rows[0].values[kDecompositionPrice], 50);  // 100 x 2 / 4
    EXPECT_DOUBLE_EQ(decomposed.rows[1].values[kDecompositionPrice], 15);  // 60 / 4
    EXPECT_DOUBLE_EQ(decomposed.computedPricePerUnit, 65);
    // The supply stands in group 3, the labour in group 0.
    EXPECT_GT(decomposed.rows[0].values[4], 0);
    EXPECT_DOUBLE_EQ(decomposed.rows[0].values[0] + decomposed.rows[0].values[1], 0);
}

TEST(PriceDecomposition, GroupsTrailingLinesAndTheForcedPrice)
{
    DecompositionSettings settings = defaultDecompositionSettings();
    settings.AdjustToForcedPrice = true;
    DecomposedTaskInput task;
    task.quantity = 1;
    task.forcedSellingPricePerUnit = 60;
    // Character 3 holds "F" or "G" and character 5 the italic mark, so "Lot" opens the group in
    // italics and the next two lines join it. The rows cost 10 + 5 + 5 = 20 and 10, 30 in all, and
    // the forced 60 doubles them to 40 and 20.
    const std::vector<DecomposedLineInput> lines = {line(1, "Lot", 10, 0, 1, 1, "  F X     "),
                                                    line(2, "vis", 5, 0, 1, 1, "  G       "),
                                                    line(3, "chevilles", 5, 0, 1, 1, "  G       "),
                                                    line(4, "Main d'œuvre", 0, 10), emptyLine(5)};
    const DecomposedTask decomposed = decomposeTask(task, lines, settings, ones(), ones());
    // The group is one row of its sums with its first line's style; the
    // empty last line is not printed.
    ASSERT_EQ(decomposed.rows.size(), 2u);
    EXPECT_EQ(decomposed.rows[0].description, QStringLiteral("Lot"));
    EXPECT_TRUE(decomposed.rows[0].italic);
    EXPECT_FALSE(decomposed.rows[0].bold);
    // Rows scaled to the forced price: 30 computed, 60 forced.
    EXPECT_DOUBLE_EQ(decomposed.adjustment, 2);
    EXPECT_DOUBLE_EQ(decomposed.rows[0].values[kDecompositionPrice], 40);
    EXPECT_DOUBLE_EQ(decomposed.rows[1].values[kDecompositionPrice], 20);

    // A row whose first line carries a forced selling price stops the print.
    std::vector<DecomposedLineInput> refused = lines;
    refused[3].freeDouble2 = 1;
    EXPECT_EQ(decomposeTask(task, refused, settings, ones(), ones()).refusedLine, 4);
}
