#pragma once
// The five bill coefficients of a task (bill-coefficient mode, EnvirWord
// 0x800): a label of at most 40 characters and a value each, in the task's
// record (WPRBordText01/WPRBordValue01 to WPRBordText05/WPRBordValue05),
// applied one after the other by the roll-up. With EnvirWord 0x4000 one set
// serves the whole estimate: it is kept on the first record (the total line)
// and copied into every task.

#include <QString>

#include <array>

namespace kz {

class EstimateContext;

struct BillCoefficients
{
    std::array<QString, 5> labels;
    std::array<double, 5> values{1, 1, 1, 1, 1};
    // The product of the five values.
    double product() const;
};

// The coefficients of the task `taskCode` (an empty label for none, 1 for a
// value never set).
BillCoefficients GetCoeffForBordereau(EstimateContext &estimate, const QString &taskCode);

// Writes coefficient `position` - 1 (position 2 to 6, as the rows of the
// coefficient dialog's grid) of the task `taskCode`: its label, trimmed and
// cut to 40 characters, and its value. Engine errors reach the caller as
// db::Error.
void WriteCoeffForBordereau(EstimateContext &estimate, const QString &taskCode, int position, double value,
                            const QString &label);

// Writes the coefficients through WriteCoeffForBordereau, one after the
// other, and shows their product in the tree sheet's coefficient column:
// for the one task `taskCode`, or with the shared set (kept on `taskCode`,
// the first record) for every task (0 on the tasks with sub-tasks), in one
// transaction: a failure writes nothing (the database error goes to the
// caller, `handled` telling the coefficient 1 to 5 being written, 0 after
// them). The selling prices are then out of date.
void WriteBordereauResult(EstimateContext &estimate, const QString &taskCode, BillCoefficients coefficients,
                          int *handled = nullptr);

} // namespace kz
