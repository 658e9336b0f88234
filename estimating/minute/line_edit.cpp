/*
 * Checks and writes single field entries of a minute line, and keeps a snapshot from which the
 * whole line can be put back. Fields are addressed by their ordinal in the Minute table
 * definition, and isMinuteTextField decides for each whether it is handled as text or as number.
 * Writing and reading use the task code and line number set for editing in the minute state, so
 * these must be set beforehand. ReadMinuteLineValues also remembers which line it read and the
 * totals of that moment; RestoreMinuteLine relies on both and must come after it.
 */
#include "line_edit.h"

#include "minute_state.h"

#include "common/estimatefile/estimate_database.h"
#include "common/message_table.h"
#include "common/number_text.h"
#include "common/separators.h"
#include "common/user_prompts.h"
#include "estimating/estimate/window_registry.h"
#include "estimating/estimate/estimate_context.h"

#include <algorithm>

namespace kz {

namespace {

// Ordinals of the text fields; an ordinal not listed is treated as numeric everywhere in this
// code. The list must change along with the table definition, or values would land in the wrong
// snapshot array.
constexpr int kTextFields[] = {2, 3, 12, 18, 19, 20, 21, 24, 25, 32, 34};
constexpr int kDataTextString = 35;
constexpr int kIndexForWholeMinute = 29;
// The snapshot reads up to kLastField, but only fields up to this one are written back.
constexpr int kLastRestoredField = 33;
constexpr int kLastField = 95;

// Looked up once, on first use, then kept for the life of the program. The position in this list
// is the ordinal used throughout; if the table were not found the list would be empty.
const QList<db::FieldDef> &minuteFields()
{
    static const QList<db::FieldDef> fields = [] {
        for (const db::TableDef &table : estimateTables(true))
            if (table.name == QLatin1String("Minute"))
                return table.fields;
        return QList<db::FieldDef>();
    }();
    return fields;
}

// A text is read as a number when, once its decimal separator is ".", it is
// a whole number text with an optional sign and fraction.
std::optional<double> numberOfText(const QString &text)
{
    // With a decimal comma, "12,5" becomes "12.5" and reads as 12.5. An empty text or one with two
    // separators gives no number.
    QString dotted = text.trimmed();
    if (DecimalSeparator != QLatin1String("."))
        dotted.replace(DecimalSeparator, QStringLiteral("."));
    bool ok = false;
    const double value = dotted.toDouble(&ok);
    return ok ? std::optional<double>(value) : std::nullopt;
}

// Pads with zeros, so 42 reads "000042"; a longer number is not cut.
QString sixDigits(int number)
{
    return QStringLiteral("%1").arg(number, 6, 10, QLatin1Char('0'));
}

} // namespace

bool isMinuteTextField(int ordinal)
{
    return std::find(std::begin(kTextFields), std::end(kTextFields), ordinal) != std::end(kTextFields);
}

QString minuteFieldName(int ordinal)
{
    // QList::value returns a default entry for an ordinal out of range, so the result is then an
    // empty name.
    return minuteFields().value(ordinal).name;
}

// Turns the other common mark into the separator in use: with a decimal comma, " 3.5 " becomes
// "3,5". If the separator is neither point nor comma, the text is only trimmed.
void NormaliseDecimalSeparator(QString &text)
{
    if (DecimalSeparator == QLatin1String("."))
        text.replace(QLatin1Char(','), QLatin1Char('.'));
    else if (DecimalSeparator == QLatin1String(","))
        text.replace(QLatin1Char('.'), QLatin1Char(','));
    text = text.trimmed();
}

bool CheckNumericEntry(QString &text)
{
    text.replace(QLatin1Char(','), QLatin1Char('.'));
    QString work = text;
    // A blank entry is accepted as zero, and the caller gets "0" back.
    if (text.trimmed().isEmpty()) {
        text.clear();
        work = QStringLiteral("0");
    }
    // Only the first mark of each sort is replaced. With a decimal comma, "12.5" becomes "12,5",
    // while "1,234.5" keeps two separators and is refused below, so grouped thousands are not
    // accepted.
    for (QChar mark : {QLatin1Char('.'), QLatin1Char(',')}) {
        const qsizetype first = work.indexOf(mark);
        if (first >= 0)
            work.replace(first, 1, DecimalSeparator);
    }
    if (!numberOfText(work)) {
        showMessage(text + QLatin1Char(' ') + msg(4866), MessageIcon::Exclamation);
        return false;
    }
    // On success the caller receives the text with the separator in use; after a refusal it keeps
    // the form with points made at the start.
    text = work;
    return true;
}

// Stores `text` in one field of the line being edited. The caller's string is adapted in place,
// even when nothing is written afterwards.
void WriteMinuteFieldFromText(EstimateContext &estimate, int fieldNumber, QString &text)
{
    const bool isText = isMinuteTextField(fieldNumber);
    if (isText) {
        text.replace(QLatin1Char('"'), QLatin1Char('\''));
    } else {
        text.replace(QLatin1Char('.'), DecimalSeparator);
        text.replace(QLatin1Char(','), DecimalSeparator);
    }
    const MinuteState &state = minuteState(estimate);
    const db::FieldDef field = minuteFields().value(fieldNumber);
    db::Value value;
    if (isText) {
        // A size of 0 means that no length limit applies.
        if (field.size > 0 && text.size() > field.size)
            return; // refused by the field: it keeps its value
        value = text;
    } else {
        const std::optional<double> number = numberOfText(text);
        // Text that is not a number, an empty one included, leaves the field unchanged and shows
        // no message.
        if (!number)
            return;
        value = *number;
    }
    int written = 0;
    QString errorText;
    int errorNumber = 0;
    try {
        // A placeholder cannot stand for a column name, so the name comes from the table
        // definition and is put into the statement; the value and the key are bound as parameters.
        written = estimate.WPRObject().execute(
            QStringLiteral("UPDATE Minute SET %1 = ? WHERE TaskIndex = ? AND LineNumber = ?").arg(field.name),
            {value, state.EditTaskCode, state.EditLineNumber});
    } catch (const db::Error &error) {
        errorNumber = error.number();
        errorText = error.description();
    }
    // Covers both an engine error and a line that does not exist; in the second case the number
    // shown is 000000 and the error text is empty.
    if (written == 0)
        showMessage(msg(3306) + QStringLiteral("\r\r") + msg(2538) + sixDigits(errorNumber) + QStringLiteral("  ")
                        + errorText,
                    MessageIcon::Critical);
}

void SetMinuteWrong(EstimateContext &estimate)
{
    minuteState(estimate).MinuteInErrorCalc = -1;
}

void ReadMinuteLineValues(EstimateContext &estimate)
{
    MinuteState &state = minuteState(estimate);
    MinuteState &slot = state;
    try {
        db::Recordset line = estimate.WPRObject().openRecordset(
            QStringLiteral("SELECT * FROM Minute WHERE TaskIndex = ? AND LineNumber = ?"),
            {state.EditTaskCode, state.EditLineNumber}, db::RecordsetType::Snapshot);
        // Thrown so that a missing line takes the same way out as a failed read: the catch below,
        // which marks the minute.
        if (line.eof())
            throw db::Error(db::engine::kNoCurrentRecord, QStringLiteral("No current record"));
        // The snapshot keeps its own key, so a later restore reaches this line even if editing has
        // moved to another.
        state.snapshotTaskCode = state.EditTaskCode;
        state.snapshotLineNumber = state.EditLineNumber;
        // The second bound allows for a table with fewer columns than kLastField expects.
        for (int i = 2; i <= kLastField && i < line.fieldCount(); ++i) {
            if (i == kDataTextString)
                continue;
            const db::Value value = line.value(i);
            // Both arrays are indexed by ordinal, and each field fills its place in just one of
            // them; the restore makes the same choice.
            if (isMinuteTextField(i))
                slot.MinuteLineBufferTexts[size_t(i)] = value.isNull() ? QString() : value.toString();
            else
                slot.MinuteLineBufferNumbers[size_t(i)] = value.toDouble();
        }
        state.TaskTotalsAtSnapshot[0] = state.PxTotalFo;
        state.TaskTotalsAtSnapshot[1] = state.NbHrsTotal;
        state.TaskTotalsAtSnapshot[2] = state.PxTotalMo;
        state.TaskTotalsAtSnapshot[3] = state.PRtotal;
        const int totals[] = {10, 15, 16, 17}; // TotalSupply, TotalTime, TotalAmountForTime, TotalCost
        for (int k = 0; k < 4; ++k)
            state.LineTotalsAtSnapshot[k] = slot.MinuteLineBufferNumbers[size_t(totals[k])];
    } catch (const db::Error &) {
        // No message is shown here; the failure is recorded only as the -1 mark on the minute.
        state.MinuteInErrorCalc = -1;
    }
}

void RestoreMinuteLine(EstimateContext &estimate)
{
    MinuteState &state = minuteState(estimate);
    const MinuteState &slot = state;
    state.LineWasRestored = -1;
    QStringList assignments;
    db::Params params;
    // Assignments and parameters grow in step, as they are bound by position, and the two key
    // values follow last. The range must stay within what ReadMinuteLineValues fills. The field
    // skipped here keeps the value it has in the record.
    for (int i = 2; i <= kLastRestoredField; ++i) {
        if (i == kIndexForWholeMinute)
            continue;
        assignments << minuteFieldName(i) + QStringLiteral(" = ?");
        if (isMinuteTextField(i))
            params << slot.MinuteLineBufferTexts[size_t(i)];
        else
            params << slot.MinuteLineBufferNumbers[size_t(i)];
    }
    params << state.snapshotTaskCode << state.snapshotLineNumber;
    const int written = estimate.WPRObject().execute(QStringLiteral("UPDATE Minute SET ") + assignments.join(QStringLiteral(", "))
                                                         + QStringLiteral(" WHERE TaskIndex = ? AND LineNumber = ?"),
                                                     params);
    // The line is no longer there, so the running totals are left alone.
    if (written == 0) {
        prompts().message({msg(2460), msg(2440), MessageIcon::Exclamation, MessageButtons::Ok, 1});
        return;
    }
    // The totals go back only once the line itself has, so that they match its restored values.
    state.PxTotalFo = state.TaskTotalsAtSnapshot[0];
    state.NbHrsTotal = state.TaskTotalsAtSnapshot[1];
    state.PxTotalMo = state.TaskTotalsAtSnapshot[2];
    state.PRtotal = state.TaskTotalsAtSnapshot[3];
}

} // namespace kz
