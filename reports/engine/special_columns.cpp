/*
 * Fills the special columns of a report, which the profile describes in columns 10 to 50 of its
 * first sheet. ReadSpecialColumns turns the caption in row 2 and the list in row 3 into a kind of
 * sum for each column. ComputeSpecialColumns then loads the minute lines of the estimate by task,
 * adds up SpecialLineSum over the lines of each task row and writes the result into the report
 * sheet. SpecialColumnComputed decides between a sum and a plain zero. Fields are addressed by
 * their position in MinuteFieldCatalogue throughout.
 */
#include "special_columns.h"

#include "bill_sheet.h"
#include "hand_off.h"

#include "common/field_catalogue.h"
#include "common/message_table.h"
#include "common/text_helpers.h"
#include "common/user_prompts.h"
#include "platform/db/database.h"
#include "platform/db/error.h"
#include "platform/db/recordset.h"
#include "platform/sheet/workbook.h"

#include <QHash>

namespace kz::report {

namespace {

using Sum = SpecialColumn::Sum;

// Sheets, rows and columns are counted from 1 here.
constexpr int kLayout = 1;
// "Impossible de préparer la colonne spéciale" ... how its row 3 is written.
constexpr int kColumnInError = 2543;
constexpr int kColumnInErrorAfter = 5709;
// "Ligne de l'arborescence introuvable" ... 
constexpr int kNoTreeRow = 2482;
constexpr int kNoTreeRowAfter = 5740;

// Catalogue positions of the fields the sums read.
enum Position {
    // These positions index the catalogue and the arrays of a SpecialLine alike, so they must
    // follow any change in the catalogue's order.
    kQuantity = 4, kPricePerUnit = 5, kLocalDouble = 6, kSupplyKind = 7, kTotalSupply = 10, kTimeKind = 13,
    kTotalTime = 15, kTotalAmountForTime = 16,
};

// The cost codes: both texts of each kind in the message table, and the
// code itself as profiles write it.
constexpr struct
{
    // The third character must be the hyphen: sumOfCaption replaces it with "+" to get the second
    // form, "FO-PR" giving "FO+PR".
    const char *code;
    int first, second;
    Sum sum;
} kCodes[] = {
    {"FO-PR", 2915, 2910, Sum::FoPR}, {"FO-PV", 2916, 2911, Sum::FoPV}, {"FO-PF", 2913, 2908, Sum::FoPF},
    {"FO-PP", 2914, 2909, Sum::FoPP}, {"FO-QT", 2917, 2912, Sum::FoQT}, {"MO-PF", 4721, 4716, Sum::MoPF},
    {"MO-QT", 4724, 4719, Sum::MoQT}, {"MO-PR", 4722, 4717, Sum::MoPR}, {"MO-PV", 4723, 4718, Sum::MoPV},
    {"MO-HR", 4720, 4715, Sum::MoHR}, {"MN-PR", 4711, 4709, Sum::MnPR}, {"MN-PV", 4712, 4710, Sum::MnPV},
};

// Gives -1 for a name the catalogue lacks, which SpecialLineSum reads as the value 0.
int fieldIndex(const char *name)
{
    for (int position = 0; position < kMinuteFieldCount; ++position)
        if (MinuteFieldCatalogue[size_t(position)].FieldName == QLatin1String(name))
            return position;
    return -1;
}

// The kind a caption names; `perUnit` false for the second code text.
Sum sumOfCaption(const QString &caption, bool *perUnit = nullptr)
{
    for (const auto &code : kCodes) {
        const QString plus = QString::fromLatin1(code.code).replace(2, 1, QLatin1Char('+'));
        // An empty message text is passed over, so that a text missing from the table cannot match
        // a caption.
        const bool second = caption == plus || (!msg(code.second).isEmpty() && caption == msg(code.second).trimmed());
        const bool first = caption == QLatin1String(code.code)
                        || (!msg(code.first).isEmpty() && caption == msg(code.first).trimmed());
        if (first || second) {
            // When a caption fits both forms, the first one wins.
            if (perUnit)
                *perUnit = first;
            return code.sum;
        }
    }
    return Sum::None;
}

// A null kind is in no list, not even one that names kind 0, although its value is held as 0.
bool listed(const SpecialColumn &column, double kind, bool isNull)
{
    return !isNull && column.kinds.contains(int(kind));
}

// The positions whose values may be added over the lines of a task: 5, 10, 11, 15 to 17 and 36 to
// 95. For the others a field column gives 0.
bool summedField(int position)
{
    return position == 5 || position == 10 || position == 11 || (position >= 15 && position <= 17)
           || (position >= 36 && position <= 95);
}

} // namespace

// Columns without a caption, or with one that names no known sum, are passed over in silence.
// SpecialColumnsDefined becomes true with the first column accepted and lets ComputeSpecialColumns
// skip the whole work otherwise.
SpecialColumns ReadSpecialColumns(const sheet::Workbook &profile)
{
    SpecialColumns special;
    // One message a reading: the first column in error is named, later ones are not.
    bool told = false;
    const auto inError = [&](int column) {
        if (told)
            return;
        told = true;
        showMessage(msg(kColumnInError) + QLatin1Char(' ') + ColumnLetters(column) + QStringLiteral(".\r\r")
                        + msg(kColumnInErrorAfter),
                    MessageIcon::Critical);
    };
    if (profile.sheetCount() < 1)
        return special;
    for (int c = 10; c <= 50; ++c) {
        const QString caption = profile.text(kLayout, 2, c).trimmed();
        if (caption.isEmpty())
            continue;
        // Column 10 is kept at index 0 and column 50 at index 40.
        SpecialColumn &column = special.columns[size_t(c - 10)];
        if (caption.left(5).toUpper() == QLatin1String("FIELD")) {
            bool ok = false;
            // The character after "FIELD" is skipped and the next two are the position: "FIELD 15"
            // gives 15, and "FIELD 5" gives 5.
            const int position = caption.mid(6, 2).toInt(&ok);
            if (!ok) {
                inError(c);
                continue;
            }
            if (position < 1 || position > 95)
                inError(c);
            column.sum = Sum::Field;
            column.fieldPosition = position;
            special.SpecialColumnsDefined = true;
            continue;
        }
        bool perUnit = true;
        const Sum sum = sumOfCaption(caption, &perUnit);
        if (sum == Sum::None)
            continue;
        const QString list = profile.text(kLayout, 3, c).trimmed();
        QList<int> kinds;
        // The first three characters of the list are not read, so a list of three or fewer names
        // no kind and is an error.
        bool ok = list.size() > 3;
        // Two digits a kind: after the first three characters, "0102" gives kinds 1 and 2. A pair
        // that is not a number stops the loop and the column is refused.
        for (int at = 3; ok && at < list.size(); at += 2) {
            const int kind = list.mid(at, 2).toInt(&ok);
            kinds << kind;
        }
        if (!ok) {
            inError(c);
            continue;
        }
        // Set only once the whole list has been read, so a column in error is not left half
        // filled.
        column.sum = sum;
        column.kinds = kinds;
        column.perUnit = perUnit;
        special.SpecialColumnsDefined = true;
    }
    return special;
}

// A field column is summed only when the report does not show all detail lines and the field may
// be added up. A cost code column is computed in both cases.
bool SpecialColumnComputed(const SpecialColumn &column, bool withAllDetailLines)
{
    if (column.sum == Sum::None)
        return false;
    if (column.sum == Sum::Field)
        return !withAllDetailLines && summedField(column.fieldPosition);
    return true;
}

// What one minute line adds to a column. The FO sums need the line's supply kind in the column's
// list and the MO sums its time kind. The MN sums use the list for currencies instead.
double SpecialLineSum(const SpecialColumn &column, const SpecialLine &line, const ReportHandOff &handOff)
{
    // Looked up once for the whole run, since the catalogue is searched name by name.
    static const int kspSupply = fieldIndex("KSPForSupply");
    static const int kspTime = fieldIndex("KSPForTime");
    static const int forced = fieldIndex("FreeDouble2");
    // A field that was not found counts as 0, so a product with it is 0 as well.
    const auto value = [&](int position) { return position < 0 ? 0.0 : line.number(position); };
    const bool supply = listed(column, value(kSupplyKind), line.isNull[kSupplyKind]);
    const bool time = listed(column, value(kTimeKind), line.isNull[kTimeKind]);
    const auto positive = [](double v) { return v > 0 ? v : 0.0; };
    switch (column.sum) {
    case Sum::None:
        return 0;
    case Sum::FoPR: return supply ? value(kTotalSupply) : 0;
    case Sum::FoPV: return supply ? value(kspSupply) * value(kTotalSupply) : 0;
    // The quantity times the field "FreeDouble2", with a negative result counted as 0.
    case Sum::FoPF: return supply ? positive(value(kQuantity) * value(forced)) : 0;
    case Sum::FoPP: {
        if (!supply)
            return 0;
        double amount = value(kQuantity) * value(kPricePerUnit);
        const double currency = value(kLocalDouble);
        // Converted only for currency numbers 1 to 99, the bounds also keeping the index in range:
        // 3 units at 10 with a rate of 1.1 give 33. With a null or 0 currency the amount stays as
        // it is.
        if (!line.isNull[kLocalDouble] && currency > 0 && currency < 100)
            amount *= handOff.CurrencyRate[size_t(currency)];
        return positive(amount);
    }
    case Sum::FoQT: return supply ? value(kQuantity) : 0;
    case Sum::MoPF: return time ? positive(value(kQuantity) * value(forced)) : 0;
    case Sum::MoQT: return time ? value(kQuantity) : 0;
    case Sum::MoPR: return time ? value(kTotalAmountForTime) : 0;
    case Sum::MoPV: return time ? value(kspTime) * value(kTotalAmountForTime) : 0;
    case Sum::MoHR: return time ? value(kTotalTime) : 0;
    case Sum::MnPR:
    case Sum::MnPV: {
        // The two sums differ only in the factors: the selling one multiplies each part by its own
        // KSP field, the other by 1.
        const bool selling = column.sum == Sum::MnPV;
        double amount = 0;
        // The supply part counts by the line's own currency and the time part by the currency of
        // its hourly rate, each by itself. With currency 2 listed, supplies of 100 in currency 2
        // and time of 40 whose rate is in currency 2 give 140.
        if (listed(column, value(kLocalDouble), line.isNull[kLocalDouble]))
            amount += (selling ? value(kspSupply) : 1) * value(kTotalSupply);
        // The time kind is an index into HoursRateCurrency, so null and values outside 0 to 99 are
        // stopped before the lookup.
        const double hours = value(kTimeKind);
        if (!line.isNull[kTimeKind] && hours >= 0 && hours < 100
            && column.kinds.contains(int(handOff.HoursRateCurrency[size_t(hours)])))
            amount += (selling ? value(kspTime) : 1) * value(kTotalAmountForTime);
        return amount;
    }
    case Sum::Field:
        return summedField(column.fieldPosition) ? value(column.fieldPosition) : 0;
    }
    return 0;
}

// Reads the whole minute table before touching the report, so a database error leaves the cells
// unchanged.
void ComputeSpecialColumns(const SpecialColumns &special, sheet::Workbook &source,
                           const sheet::Workbook &handOffBook, const ReportHandOff &handOff,
                           const ReportSettings &settings, db::Database &estimate)
{
    if (settings.OnlyExpensesWorkbook || !special.SpecialColumnsDefined)
        return;
    // The minute lines from line 1 on, by task.
    QHash<QString, QList<SpecialLine>> lines;
    // A task is computed only if it has a line numbered 1, even when it has later lines.
    QHash<QString, bool> hasLineOne;
    try {
        db::Recordset minute = estimate.openRecordset(
            QStringLiteral("SELECT * FROM Minute WHERE LineNumber >= 1 ORDER BY TaskIndex, LineNumber"), {},
            db::RecordsetType::Snapshot);
        std::array<int, 96> ordinals{};
        for (int position = 0; position < kMinuteFieldCount; ++position)
            ordinals[size_t(position)] = -1;
        bool mapped = false;
        for (; !minute.eof(); minute.moveNext()) {
            // The place of each field in the records is looked up at the first record and reused,
            // which spares a search by name for each value of each line.
            if (!mapped) {
                for (int position = 0; position < kMinuteFieldCount; ++position)
                    ordinals[size_t(position)] = minute.fieldIndex(MinuteFieldCatalogue[size_t(position)].FieldName);
                mapped = true;
            }
            SpecialLine line;
            for (int position = 0; position < kMinuteFieldCount; ++position) {
                const int ordinal = ordinals[size_t(position)];
                // A catalogue field that the table lacks is treated as null: value 0, with its
                // null flag set.
                const db::Value value = ordinal < 0 ? db::Value() : minute.value(ordinal);
                line.isNull[size_t(position)] = value.isNull();
                line.values[size_t(position)] = value.isNull() ? 0 : value.toDouble();
            }
            // Tasks are keyed in capitals without outer spaces, and the rows of the report are
            // looked up in capitals too.
            const QString task = minute.value(QStringLiteral("TaskIndex")).toString().trimmed().toUpper();
            if (int(minute.value(QStringLiteral("LineNumber")).toDouble()) == 1)
                hasLineOne[task] = true;
            lines[task].append(line);
        }
    } catch (const db::Error &) {
        return;
    }
    const int last = source.lastRow(1);
    for (int row = 3; row <= last; ++row) {
        // A task row is known by a code of exactly 16 characters; other rows keep their cells.
        const QString code = source.text(1, row, kRowKindColumn);
        if (code.size() != 16 || !hasLineOne.value(code.toUpper()))
            continue;
        const QList<SpecialLine> &taskLines = lines[code.toUpper()];
        // The row of the hand-off workbook that belongs to this one, needed below to choose
        // between sum and quotient.
        int treeRow = int(source.number(1, row, kTreeRowColumn));
        for (int c = 10; c <= 50; ++c) {
            const SpecialColumn &column = special.column(c);
            if (column.sum == Sum::None)
                continue;
            if (!SpecialColumnComputed(column, settings.WithAllDetailLines)) {
                // A column that is not computed shows 0, except where the cell already has a
                // formula, which is kept.
                if (!source.hasFormula(1, row, c))
                    source.setNumber(1, row, c, 0);
                continue;
            }
            double sum = 0;
            for (const SpecialLine &line : taskLines)
                sum += SpecialLineSum(column, line, handOff);
            // The corrected value holds for the remaining columns, so the message comes at most
            // once for a report row.
            if (treeRow < 3) {
                showMessage(msg(kNoTreeRow) + QStringLiteral("\r\r") + msg(kNoTreeRowAfter), MessageIcon::Critical);
                treeRow = 3;
            }
            const double quantity = source.number(1, row, 4);
            // A -1 in column 14 of the hand-off row asks for the sum divided by the quantity in
            // column 4.
            const bool byTotal = handOffBook.number(1, treeRow, 14) == -1;
            // A sum of 120 with a quantity of 4 is written as 30. With a quantity of 0 the sum
            // itself is written, which avoids a division by zero.
            source.setNumber(1, row, c, !byTotal || quantity == 0 ? sum : sum / quantity);
        }
    }
}

} // namespace kz::report
