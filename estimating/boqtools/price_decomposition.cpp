/*
 * Turns the settings dialog's choices into file text and back, and breaks a task's selling price
 * down into printed rows. Settings go from bytes to DecompositionFile, which keeps the numbers as
 * texts, and then to DecompositionSettings, which holds values and a group for each kind.
 * decompositionTasks and decompositionLines copy the open estimate into plain structs, and
 * decomposeTask works from such structs, so it needs no database. It runs in two passes: the first
 * gathers lines into blocks, and the second fills the rows once the sum of the block prices has
 * given the adjustment.
 */
#include "price_decomposition.h"

#include "common/folders.h"
#include "common/message_table.h"
#include "common/number_text.h"
#include "estimating/estimate/estimate_context.h"
#include "platform/sys/durable_files.h"

#include <QFile>
#include <QSaveFile>

#include <algorithm>
#include <cmath>

namespace kz {

namespace {

constexpr int kLabourLettersMessage = 4713;
constexpr int kSupplyLettersMessage = 2904;
constexpr int kLastLine = 9999;

// Kind numbers index arrays of 100 entries, so a number outside 0 to 99 counts as kind 0 instead
// of reaching past the end.
int kindIndex(int kind)
{
    return kind >= 0 && kind <= 99 ? kind : 0;
}

// A number as the file holds it: a blank or "-", "." as decimal point, no
// thousands separator.
QString fileNumber(const QString &typed)
{
    const double value = TextToDouble(typed.trimmed());
    const QString digits = NumberTextNoTrailingZeros(std::fabs(value));
    // The sign has a column of its own: 45 gives " 45" and -3 gives "-3". After the leading "#"
    // the second character is thus a blank or "-", which is how the reader tells a number line
    // from a kind line.
    return (value < 0 ? QStringLiteral("-") : QStringLiteral(" ")) + digits;
}

// A number line's value as the dialog shows it: from its second character,
// at most 20, with the local decimal separator.
QString numberOfLine(const QString &line)
{
    QString text = line.mid(1, 20).trimmed();
    // Both marks are accepted whatever the local one is: "12,5" first becomes "12.5" and then
    // takes the local separator. Only the first mark found is replaced.
    for (const QChar mark : {QLatin1Char(','), QLatin1Char('.')})
        if (const qsizetype at = text.indexOf(mark); at >= 0) {
            text = DotToDecimalSeparator(text.left(at) + QLatin1Char('.') + text.mid(at + 1));
            break;
        }
    return text;
}

double valueOf(const QString &typed)
{
    return TextToDouble(typed.trimmed());
}

bool isBlank(const QString &text)
{
    return text.trimmed().isEmpty();
}

QChar charAt(const QString &freeField, int position)
{
    // Positions count from 1. Padding to 10 keeps at() in range for a short or empty field, and a
    // position beyond the text then reads as a blank, that is, no mark.
    const QString field = freeField.leftJustified(10, QLatin1Char(' '));
    return field.at(position - 1);
}

QString twoDecimals(double value)
{
    return DotToDecimalSeparator(QString::number(value, 'f', 2));
}

} // namespace

DecompositionSettings defaultDecompositionSettings()
{
    DecompositionSettings settings;
    // Only the supply groups need filling: the labour groups are already 0 and the percentages
    // have their defaults in the struct.
    settings.SupplyKindGroup.fill(3);
    return settings;
}

QString labourKindLetters()
{
    return msg(kLabourLettersMessage);
}

QString supplyKindLetters()
{
    return msg(kSupplyLettersMessage);
}

QString kindCode(bool labour, int kind)
{
    return (labour ? labourKindLetters() : supplyKindLetters()) + QLatin1Char(' ')
           + QStringLiteral("%1").arg(kind, 2, 10, QLatin1Char('0'));
}

std::optional<DecompositionFile> readDecompositionText(const QByteArray &bytes)
{
    QStringList lines = QString::fromLatin1(bytes).split(QLatin1Char('\n'));
    for (QString &line : lines)
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
    DecompositionFile file;
    qsizetype at = 0;
    // Kind lines are recognised by "#" as their second character, and the first line without it
    // starts the numbers. A list digit from 4 to 9 refuses the whole file, since there are four
    // lists.
    for (; at < lines.size() && lines[at].size() >= 2 && lines[at].at(1) == QLatin1Char('#'); ++at) {
        const int list = lines[at].left(1).toInt();
        if (list < 0 || list > 3)
            return std::nullopt;
        file.lists[size_t(list)] << lines[at].mid(2, 5);
    }
    // The reads below take six lines without checking again, so this test must stay ahead of them.
    if (lines.size() - at < 6)
        return std::nullopt;
    for (size_t n = 0; n < 4; ++n)
        file.numbers[n] = numberOfLine(lines[at++]);
    for (size_t n = 0; n < 2; ++n)
        file.switches[n] = lines[at++].mid(1, 5).trimmed() == u"1";
    return file;
}

QByteArray decompositionText(const DecompositionFile &file)
{
    QString text;
    const QString end = QStringLiteral("\r\n");
    for (int list = 0; list < 4; ++list)
        for (const QString &entry : file.lists[size_t(list)])
            text += QString::number(list) + QLatin1Char('#') + entry.left(5) + end;
    // Numbers and switches carry no name in the file. Their place alone says what they are, so
    // this order must match the one in readDecompositionText and the indexes in
    // decompositionSettings.
    for (const QString &number : file.numbers)
        text += QLatin1Char('#') + fileNumber(number) + end;
    for (bool set : file.switches)
        text += QLatin1String(set ? "#1" : "#0") + end;
    return text.toLatin1();
}

DecompositionSettings decompositionSettings(const DecompositionFile &file)
{
    // Starts from the struct's own values, not from defaultDecompositionSettings: a supply kind
    // the file leaves out lands in group 0, not 3.
    DecompositionSettings settings;
    const QString labour = labourKindLetters();
    for (int list = 0; list < 4; ++list)
        for (const QString &entry : file.lists[size_t(list)]) {
            // "FO 04" in list 1 gives kind 4, so supply kind 4 goes to group 1. Letters other than
            // the labour ones count as supply, and a kind listed twice keeps the later list.
            const int kind = kindIndex(entry.mid(3, 2).toInt());
            (entry.left(2) == labour ? settings.LabourKindGroup : settings.SupplyKindGroup)[size_t(kind)] = list;
        }
    settings.LabourSplitPercent = valueOf(file.numbers[0]);
    settings.AddOnPercent1 = valueOf(file.numbers[1]);
    settings.AddOnPercent2 = valueOf(file.numbers[2]);
    settings.MarkupPercent = valueOf(file.numbers[3]);
    settings.UseLineSellingPrices = file.switches[0];
    settings.AdjustToForcedPrice = file.switches[1];
    return settings;
}

QString decompositionWorkFile()
{
    return TempPath + QStringLiteral("Decomp.TMP");
}

std::optional<DecompositionFile> readDecompositionFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return readDecompositionText(file.readAll());
}

bool writeDecompositionFile(const QString &path, const DecompositionFile &contents, QString &error)
{
    return sys::writeFileWhole(path, decompositionText(contents), sys::FolderFlush::Yes, &error);
}

DecomposedTask decomposeTask(const DecomposedTaskInput &task, const std::vector<DecomposedLineInput> &lines,
                             const DecompositionSettings &settings, const std::array<double, 100> &supplyKindCoeff,
                             const std::array<double, 100> &timeKindCoeff)
{
    DecomposedTask result;
    // Trailing empty lines are not printed.
    size_t printed = lines.size();
    // Cuts from the end only: an empty line between two filled ones still gets its row. A
    // description alone is enough to keep a line.
    while (printed > 0) {
        const DecomposedLineInput &line = lines[printed - 1];
        if (line.quantity != 0 || line.totalCost != 0 || !isBlank(line.description))
            break;
        --printed;
    }
    struct Block
    {
        size_t first, last;
        double supply = 0, labour = 0, selling = 0;
        std::array<double, 4> groups{};
    };
    std::vector<Block> blocks;
    for (size_t at = 0; at < printed;) {
        Block block{at, at};
        const QChar mark = charAt(lines[at].freeField, 3);
        // An "F" or a stray "G" opens a block and the "G" lines right after it join, so a second
        // "F" starts a new one. The bound is lines.size(), not printed: a "G" line among the
        // trailing empty ones still belongs to its group.
        if (mark == QLatin1Char('F') || mark == QLatin1Char('G'))
            while (block.last + 1 < lines.size() && charAt(lines[block.last + 1].freeField, 3) == QLatin1Char('G'))
                ++block.last;
        for (size_t l = block.first; l <= block.last; ++l) {
            const DecomposedLineInput &line = lines[l];
            const int supplyKind = kindIndex(line.supplyKind), timeKind = kindIndex(line.timeKind);
            const double supply = line.totalSupply * supplyKindCoeff[size_t(supplyKind)];
            const double labour = line.totalAmountForTime * timeKindCoeff[size_t(timeKind)];
            block.supply += supply;
            block.labour += labour;
            block.selling += line.lineSellingPrice;
            // The clamp keeps a group number outside 0 to 3 from indexing past the four sums.
            block.groups[size_t(std::clamp(settings.SupplyKindGroup[size_t(supplyKind)], 0, 3))] += supply;
            block.groups[size_t(std::clamp(settings.LabourKindGroup[size_t(timeKind)], 0, 3))] += labour;
        }
        // Only the first line of a block is tested. The result then has no rows and an adjustment
        // of 1, so callers must look at refusedLine before using the rest.
        if (lines[block.first].freeDouble2 != 0) {
            result.refusedLine = lines[block.first].lineNumber;
            return result;
        }
        blocks.push_back(block);
        at = block.last + 1;
    }
    // With a quantity of 0 the amounts stay undivided, which avoids a division by zero.
    const bool perUnit = task.quantity != 0 && task.byTotal;
    const auto rowPrice = [&](const Block &block) {
        // The cost sum is rounded to cents for the whole block, before any division by the
        // quantity or scaling.
        return settings.UseLineSellingPrices ? block.selling : RoundValue(block.supply + block.labour, 2);
    };
    double computed = 0;
    for (const Block &block : blocks)
        computed += rowPrice(block);
    if (perUnit)
        computed /= task.quantity;
    result.computedPricePerUnit = computed;
    // Both sides are per unit here, so this must follow the division above. With 30 computed and
    // 60 forced the factor is 2. A computed price of 0 leaves it at 1.
    if (settings.AdjustToForcedPrice && !settings.UseLineSellingPrices && computed != 0)
        result.adjustment = RoundValue(task.forcedSellingPricePerUnit, 2) / computed;

    // Shares are taken back out of the selling price. With 10, 5 and 7, the cost is 115 and the
    // selling price 115 x 1.07 = 123.05, so the shares are 10, 5 and 8.05 out of 123.05, which
    // leaves 100 of dry cost.
    const double costPercent = 100 + settings.AddOnPercent1 + settings.AddOnPercent2;
    const double sellingPercent = costPercent * (1 + settings.MarkupPercent / 100);
    const double share1 = settings.AddOnPercent1 / sellingPercent;
    const double share2 = settings.AddOnPercent2 / sellingPercent;
    const double shareMarkup = (sellingPercent - costPercent) / sellingPercent;
    for (const Block &block : blocks) {
        const DecomposedLineInput &first = lines[block.first];
        DecomposedRow row;
        row.description = first.description;
        row.italic = charAt(first.freeField, 5) != QLatin1Char(' ');
        row.bold = charAt(first.freeField, 6) != QLatin1Char(' ');
        row.underline = charAt(first.freeField, 7) != QLatin1Char(' ');
        const bool grouped = block.last > block.first || charAt(first.freeField, 3) != QLatin1Char(' ');
        row.unit = grouped && first.unit.isEmpty() ? msg(2410) : first.unit;
        row.quantity = grouped && first.quantity == 0 ? twoDecimals(1) : twoDecimals(first.quantity);
        double price = settings.UseLineSellingPrices ? block.selling : rowPrice(block) * result.adjustment;
        std::array<double, 4> groups = block.groups;
        // Computed is already per unit, but the block sums still stand for the whole quantity, so
        // price and groups are divided here.
        if (perUnit) {
            price /= task.quantity;
            for (double &group : groups)
                group /= task.quantity;
        }
        const double markup = price * shareMarkup, add2 = price * share2, add1 = price * share1;
        const double dry = price - markup - add2 - add1;
        const double groupSum = groups[0] + groups[1] + groups[2] + groups[3];
        DecompositionValues &v = row.values;
        // The group sums only give proportions: r scales them so that the first five columns add
        // up to the dry cost, whatever rounding, adjustment or line selling price went into the
        // price. Without any cost they stay 0, and r is not computed.
        if (groupSum != 0) {
            const double r = dry / groupSum;
            // Group 0 fills two columns: a dry cost of 100 split at 45 gives 55 here and 45 in the
            // next.
            v[0] = groups[0] * r * (1 - settings.LabourSplitPercent / 100);
            v[1] = groups[0] * r * settings.LabourSplitPercent / 100;
            v[2] = groups[1] * r;
            v[3] = groups[2] * r;
            v[4] = groups[3] * r;
        }
        v[5] = add1;
        v[6] = add2;
        v[7] = markup;
        v[8] = price;
        result.rows.push_back(row);
    }
    return result;
}

std::vector<DecomposedTaskInput> decompositionTasks(EstimateContext &estimate)
{
    std::vector<DecomposedTaskInput> tasks;
    // Values are read by column number below, so the SELECT list and the indexes must change
    // together. WPRIndex settles the order of tasks at the same screen position.
    db::Recordset rows = estimate.WPRObject().openRecordset(
        QStringLiteral("SELECT WPRIndex, WPRLabel, WPRThirdLines, WPRUnit, WPRInternalQuantity, WPRQuantity, "
                       "WPRByTotal, WPRForcedMode, WPRForcedSellingPricePerUnit, WPRPosOnScreen FROM WordProc "
                       "ORDER BY WPRPosOnScreen, WPRIndex"),
        {}, db::RecordsetType::Snapshot);
    for (; !rows.eof(); rows.moveNext()) {
        DecomposedTaskInput task;
        task.code = rows.value(0).toString();
        task.label = rows.value(1).toString();
        task.thirdLines = rows.value(2).toString();
        task.unit = rows.value(3).toString();
        task.internalQuantity = rows.value(4).toDouble();
        task.quantity = rows.value(5).toDouble();
        task.byTotal = rows.value(6).toDouble() != 0;
        task.forcedMode = int(rows.value(7).toDouble());
        task.forcedSellingPricePerUnit = rows.value(8).toDouble();
        task.position = rows.value(9).toDouble();
        tasks.push_back(task);
    }
    return tasks;
}

std::vector<DecomposedLineInput> decompositionLines(EstimateContext &estimate, const QString &taskCode)
{
    std::vector<DecomposedLineInput> lines;
    // The order matters to decomposeTask, which finds groups by neighbouring lines and trims empty
    // ones from the end. Lines numbered below 1 or above kLastLine are left out.
    db::Recordset rows = estimate.WPRObject().openRecordset(
        QStringLiteral("SELECT LineNumber, Description, Unit, FreeField, Quantity, TotalCost, TotalSupply, "
                       "TotalAmountForTime, LineSellingPrice, FreeDouble2, SupplyKind, TimeKind FROM Minute "
                       "WHERE TaskIndex = ? AND LineNumber >= 1 AND LineNumber <= ? ORDER BY LineNumber"),
        {taskCode, kLastLine}, db::RecordsetType::Snapshot);
    for (; !rows.eof(); rows.moveNext()) {
        DecomposedLineInput line;
        line.lineNumber = int(rows.value(0).toDouble());
        line.description = rows.value(1).toString();
        line.unit = rows.value(2).toString();
        line.freeField = rows.value(3).toString();
        line.quantity = rows.value(4).toDouble();
        line.totalCost = rows.value(5).toDouble();
        line.totalSupply = rows.value(6).toDouble();
        line.totalAmountForTime = rows.value(7).toDouble();
        line.lineSellingPrice = rows.value(8).toDouble();
        line.freeDouble2 = rows.value(9).toDouble();
        line.supplyKind = int(rows.value(10).toDouble());
        line.timeKind = int(rows.value(11).toDouble());
        lines.push_back(line);
    }
    return lines;
}

} // namespace kz
