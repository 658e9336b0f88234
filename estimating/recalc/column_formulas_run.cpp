/*
 * Turns the user columns' formulas into a ready evaluator and runs it over the stored minute
 * lines. The layout, the hourly rates, the kind names and the environment's list sheets are
 * gathered first into one formulas object. A single query then reads just the fields those
 * formulas need, each line is evaluated in memory, and the values that differ are written back by
 * row id. The estimate-wide entry point wraps this in a transaction, while the lower function
 * leaves the transaction to its caller.
 */
#include "column_formulas_run.h"

#include "estimate_rates.h"

#include "common/message_table.h"
#include "common/user_prompts.h"
#include "estimating/estimate/estimate_context.h"
#include "estimating/minutecolumns/column_plan.h"
#include "estimating/minutecolumns/minute_column_descriptor.h"
#include "platform/sheet/workbook.h"

namespace kz {

std::shared_ptr<const ColumnFormulas> MinuteColumnFormulas(EstimateContext &estimate)
{
    const ColumnLayouts &layouts = columnLayouts(estimate);
    const EstimateRates &rates = estimateRates(estimate);
    auto formulas = std::make_shared<ColumnFormulas>(layouts, rates.HoursRateInBasis);
    if (formulas->empty())
        return nullptr;
    KindTexts texts;
    texts.nameFirst = estimate.window().ThirdEnvirWord & 0x4000;
    texts.currency = rates.CurrencyCode;
    texts.supplyKind = rates.SupplyKindName;
    texts.hoursKind = rates.HoursRateName;
    formulas->setKindTexts(texts);
    // The user columns picked from a list sheet of the environment: its
    // entries, column B of rows 4 (entry 0) to 503.
    const sheet::Workbook &environment = estimate.workbook(1);
    for (int field = 36; field <= 95; ++field) {
        // Only a shown column without its own list box, bound to one of sheets 20 to 37 that the
        // environment really has, gets entries. Entry n comes from row n + 4, so entry 7 is read
        // from row 11.
        const MinuteColumnDescriptor &column = layouts.MinuteColumns[size_t(field)];
        if (column.PositionOfField < 1 || column.PositionOfField > 255 || column.ListBox != -1
            || column.SummarySheet < 20 || column.SummarySheet > 37 || column.SummarySheet > environment.sheetCount())
            continue;
        std::vector<QString> entries;
        entries.reserve(500);
        for (int row = 4; row <= 503; ++row)
            entries.push_back(environment.text(column.SummarySheet, row, 2));
        formulas->setListEntries(field, std::move(entries));
    }
    return formulas;
}

int applyColumnFormulas(db::Database &database, const ColumnFormulas &formulas)
{
    const std::vector<int> &read = formulas.fieldsRead();
    // The kinds come last when the kind groups' columns are read.
    QString sql = QStringLiteral("SELECT rowid");
    for (int field : read)
        sql += QStringLiteral(", ") + MinuteFieldName(field);
    const bool kinds = formulas.readsKindColumns();
    if (kinds)
        sql += QStringLiteral(", SupplyKind, TimeKind");
    sql += QStringLiteral(" FROM Minute WHERE LineNumber <> 0");
    // Maps a field back to its place in the query. A field that was not read would keep slot 0 and
    // be compared with the first read column, so each field that yields a result must also be in
    // fieldsRead().
    std::vector<size_t> slotOf(96, 0);
    for (size_t i = 0; i < read.size(); ++i)
        slotOf[size_t(read[i])] = i;

    // The results to write are gathered while the lines are read (the reading
    // statement is live meanwhile), then written.
    struct Write
    {
        qint64 row;
        int field;
        double value;
    };
    std::vector<Write> writes;
    std::array<sheet::Value, 96> fields;
    std::vector<std::pair<int, double>> results;
    database.readRows(sql, {}, [&](const db::RowValues &row) {
        // Column 0 is the rowid, so read field i sits at i + 1. With two fields read, the supply
        // kind is column 3 and the time kind column 4.
        for (size_t i = 0; i < read.size(); ++i)
            fields[size_t(read[i])] = formulas.shownValue(read[i], row.value(int(i + 1)));
        LineKinds lineKinds;
        if (kinds) {
            lineKinds.supplyKind = row.value(int(read.size() + 1)).toInt();
            lineKinds.hoursKind = row.value(int(read.size() + 2)).toInt();
        }
        // A list-bound value outside the list's 500 entries is held to it.
        for (size_t i = 0; i < read.size(); ++i)
            if (const std::optional<double> held = formulas.heldValue(read[i], row.value(int(i + 1))))
                writes.push_back({row.value(0).toLongLong(), read[i], *held});
        formulas.evaluate(fields, lineKinds, results);
        for (const auto &[field, value] : results) {
            const db::Value stored = row.value(int(slotOf[size_t(field)] + 1));
            // The comparison is exact, and an empty stored value is not a number, so it is written
            // even when the result is 0.
            if (stored.isNumber() && stored.toDouble() == value)
                continue;
            writes.push_back({row.value(0).toLongLong(), field, value});
        }
    });
    std::array<QString, 96> updates;
    for (const Write &write : writes) {
        QString &update = updates[size_t(write.field)];
        // The statement text is built once per field, on its first write, and reused for the
        // following lines.
        if (update.isEmpty())
            update = QStringLiteral("UPDATE Minute SET ") + MinuteFieldName(write.field)
                     + QStringLiteral(" = ? WHERE rowid = ?");
        database.execute(update, {write.value, write.row});
    }
    // This counts values, not lines: one line with three changed results adds 3.
    return int(writes.size());
}

bool ApplyColumnFormulasToLines(EstimateContext &estimate)
{
    const std::shared_ptr<const ColumnFormulas> formulas = MinuteColumnFormulas(estimate);
    if (!formulas)
        return true;
    db::Workspace &workspace = estimate.MyWorkspace();
    try {
        // The guard lives inside the try block, so on an error it is destroyed, and the
        // transaction ended, before the message below waits for the user.
        db::TransactionGuard writes(workspace);
        applyColumnFormulas(estimate.WPRObject(), *formulas);
        writes.commit();
    } catch (const db::Error &error) {
        // The guard has rolled the lines back: none keeps a half-run's result.
        MessageRequest request;
        request.text = msg(3221) + QStringLiteral(" :\n\n") + msg(2537) + QLatin1Char(' ')
                       + QStringLiteral("%1").arg(error.number(), 6, 10, QLatin1Char('0')) + QLatin1Char('\n')
                       + error.description();
        request.icon = MessageIcon::Critical;
        prompts().message(request);
        return false;
    }
    return true;
}

} // namespace kz
