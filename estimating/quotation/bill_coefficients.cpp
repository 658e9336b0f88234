/*
 * Reads and writes the five label and value pairs of a task and carries their product to the tree
 * sheet. The SQL helpers and valuesOf all list the pairs in the same order, label before value,
 * and GetCoeffForBordereau relies on it to pick columns by index. WriteBordereauResult saves the
 * pairs through WriteCoeffForBordereau, copies them to every record when the set is shared, and
 * touches the sheet only after the commit. It ends by marking the estimate as unsaved and its
 * selling prices as wrong.
 */
#include "bill_coefficients.h"

#include "quotation_settings.h"

#include "estimating/estimate/estimate_context.h"
#include "estimating/estimate/quotation_layout.h"
#include "estimating/recalc/recalc_entry_points.h"
#include "estimating/tasktree/task_tree_view.h"
#include "platform/db/database.h"
#include "platform/sheet/workbook.h"

namespace kz {

namespace {

constexpr int kLabelLength = 40;
constexpr int kCoefficientColumn = 7;

// Numbers are padded to two digits, giving "WPRBordText01, WPRBordValue01, WPRBordText02" and so
// on to 05.
QString fieldsList()
{
    QStringList fields;
    for (int n = 1; n <= 5; ++n)
        fields << QStringLiteral("WPRBordText%1").arg(n, 2, 10, QLatin1Char('0'))
               << QStringLiteral("WPRBordValue%1").arg(n, 2, 10, QLatin1Char('0'));
    return fields.join(QStringLiteral(", "));
}

// Ten placeholders in the order of valuesOf; changing one without the other would bind labels to
// value columns.
QString assignments()
{
    QStringList fields;
    for (int n = 1; n <= 5; ++n)
        fields << QStringLiteral("WPRBordText%1 = ?").arg(n, 2, 10, QLatin1Char('0'))
               << QStringLiteral("WPRBordValue%1 = ?").arg(n, 2, 10, QLatin1Char('0'));
    return fields.join(QStringLiteral(", "));
}

QList<db::Value> valuesOf(const BillCoefficients &c)
{
    QList<db::Value> values;
    for (int n = 0; n < 5; ++n)
        values << db::Value(c.labels[size_t(n)]) << db::Value(c.values[size_t(n)]);
    return values;
}

} // namespace

// Values 1.1 and 1.2 with three left at 1 give 1.32; a single 0 makes the whole product 0.
double BillCoefficients::product() const
{
    double result = 1;
    for (double value : values)
        result *= value;
    return result;
}

BillCoefficients GetCoeffForBordereau(EstimateContext &estimate, const QString &taskCode)
{
    BillCoefficients coefficients;
    db::Recordset task = estimate.WPRObject().openRecordset(
        QStringLiteral("SELECT %1 FROM WordProc WHERE WPRIndex = ?").arg(fieldsList()), {taskCode},
        db::RecordsetType::Snapshot);
    // An unknown code gives the defaults, empty labels and values of 1, and so a product of 1.
    if (task.eof())
        return coefficients;
    for (int n = 0; n < 5; ++n) {
        const db::Value label = task.value(2 * n), value = task.value(2 * n + 1);
        coefficients.labels[size_t(n)] = label.isNull() ? QString() : label.toString().trimmed();
        // Null reads as 1, the factor that leaves the product unchanged; a stored 0 remains 0.
        coefficients.values[size_t(n)] = value.isNull() ? 1 : value.toDouble();
    }
    return coefficients;
}

void WriteCoeffForBordereau(EstimateContext &estimate, const QString &taskCode, int position, double value,
                            const QString &label)
{
    // Position 2 is coefficient 1 and position 6 is coefficient 5; any other position returns
    // without writing or reporting anything.
    const int n = position - 1;
    if (n < 1 || n > 5)
        return;
    // The single arg() fills both %1, so the label and the value go to the same pair.
    estimate.WPRObject().execute(QStringLiteral("UPDATE WordProc SET WPRBordText%1 = ?, WPRBordValue%1 = ? WHERE WPRIndex = ?")
                                     .arg(n, 2, 10, QLatin1Char('0')),
                                 {label.trimmed().left(kLabelLength), value, taskCode});
}

void WriteBordereauResult(EstimateContext &estimate, const QString &taskCode, BillCoefficients coefficients,
                          int *handled)
{
    // `coefficients` is a copy, so the caller's labels stay as they are. Cutting them here matters
    // for the shared update, which binds them without passing through WriteCoeffForBordereau.
    for (QString &label : coefficients.labels)
        label = label.trimmed().left(kLabelLength);
    const double product = coefficients.product();
    db::Database &database = estimate.WPRObject();
    sheet::Workbook &quotation = estimate.quotation();
    QuotationSettings &settings = quotationSettings(estimate);
    const bool shared = estimate.window().EnvirWord & 0x4000;
    {
        // The five pairs, and with the shared set every task, or nothing.
        db::TransactionGuard transaction(estimate.MyWorkspace());
        for (int n = 0; n < 5; ++n) {
            // Set before the write, so that if it throws the caller finds the number of the
            // coefficient that failed.
            if (handled)
                *handled = n + 1;
            WriteCoeffForBordereau(estimate, taskCode, n + 2, coefficients.values[size_t(n)],
                                   coefficients.labels[size_t(n)]);
        }
        if (handled)
            *handled = 0;
        // There is no WHERE clause: every record receives the set, including the one just written.
        if (shared)
            database.execute(QStringLiteral("UPDATE WordProc SET %1").arg(assignments()), valuesOf(coefficients));
        transaction.commit();
    }
    if (!shared) {
        db::Recordset task = database.openRecordset(QStringLiteral("SELECT WPRPosOnScreen FROM WordProc WHERE WPRIndex = ?"),
                                                    {taskCode}, db::RecordsetType::Snapshot);
        // Position + 3 is the tree row: position 3 is on row 6. Without a record for the code, the
        // sheet is left alone.
        if (!task.eof())
            quotation.setNumber(kTreeSheet, task.value(0).toInt() + 3, kCoefficientColumn, product);
        // Outside the shared set the setting is 0, not the product of this one task.
        settings.SharedBordereauCoeff = 0;
    } else {
        db::Recordset tasks = database.openRecordset(QStringLiteral("SELECT WPRPosOnScreen FROM WordProc ORDER BY WPRPosOnScreen"),
                                                     {}, db::RecordsetType::Snapshot);
        for (; !tasks.eof(); tasks.moveNext()) {
            const int position = tasks.value(0).toInt();
            // A task with sub-tasks shows 0 in place of the product.
            quotation.setNumber(kTreeSheet, position + 3, kCoefficientColumn,
                                positionHasSubTasks(estimate, position) ? 0 : product);
        }
        settings.SharedBordereauCoeff = product;
    }
    estimate.SetNeedToSave();
    SetGlobalPVIsWrong(estimate, true);
}

} // namespace kz
