#include "bill_to_minutes.h"

#include "task_deletion.h"

#include "estimating/estimate/estimate_context.h"
#include "estimating/estimate/quotation_layout.h"
#include "estimating/recalc/recalc_entry_points.h"
#include "common/estimatefile/task_codes.h"
#include "platform/db/database.h"
#include "platform/db/error.h"
#include "platform/sheet/workbook.h"
#include "platform/tree/tree_model.h"

#include <QApplication>

namespace kz {

namespace {

// Double quotes become apostrophes, so 2" pipe is stored as 2' pipe.
QString quotesToApostrophes(QString text)
{
    return text.replace(QLatin1Char('"'), QLatin1Char('\'')).trimmed();
}

} // namespace

int TransferBillTextsToMinutes(EstimateContext &estimate, bool onlyEmptyLines,
                               const std::function<void(const QString &)> &progress)
{
    const sheet::Workbook &book = estimate.quotation();
    const TreeTask current = currentTask(estimate);
    const QString code = book.text(kTreeSheet, current.position + kFirstTaskRow, TreeColumn::Code).trimmed();
    const int level = ReturnIndent(code);
    if (code.size() != kTaskCodeLength || level >= kMaxTaskLevel) {
        QApplication::beep();
        return -1;
    }
    // The total line stands for the whole estimate.
    const QString prefix = current.position == 0 ? QString() : code.left(2 * level);
    tree::TreeModel &catalog = estimate.Catalog();
    db::Database &database = estimate.WPRObject();
    int written = 0;
    // The first row without a full-length code ends the list.
    for (int row = kFirstTaskRow; row <= 65536; ++row) {
        const QString task = book.text(kTreeSheet, row, TreeColumn::Code).trimmed();
        if (task.size() != kTaskCodeLength)
            break;
        const tree::Node node = catalog.find(nodeKeyOfPosition(row - kFirstTaskRow));
        // An empty prefix matches every code, which is how the total line reaches the whole
        // estimate. For a task on level 2 the prefix is four characters, such as "0102".
        if (!task.startsWith(prefix) || (node && catalog.childCount(node) > 0))
            continue;
        if (progress)
            progress(book.text(kTreeSheet, row, TreeColumn::Label) + QStringLiteral(" - ")
                     + book.text(kTreeSheet, row, TreeColumn::Description));
        // Null, blank and zero all count as empty. A line filled here gets quantity 1, so a second
        // run with `onlyEmptyLines` leaves it alone.
        const QString condition = onlyEmptyLines
                                      ? QStringLiteral(" AND (Description IS NULL OR TRIM(Description) = '') AND (Unit IS "
                                                       "NULL OR TRIM(Unit) = '') AND (Quantity IS NULL OR Quantity = 0)")
                                      : QString();
        try {
            const int changed = database.execute(
                QStringLiteral("UPDATE Minute SET Description = ?, Unit = ?, Quantity = 1 WHERE TaskIndex = ? AND "
                               "LineNumber = 1")
                    + condition,
                {quotesToApostrophes(book.text(kTreeSheet, row, TreeColumn::Description)),
                 quotesToApostrophes(book.text(kTreeSheet, row, TreeColumn::Unit)), task});
            if (changed > 0) {
                ++written;
                // The line's quantity changed: the task's minute is to be calculated again.
                database.execute(QStringLiteral("UPDATE Minute SET Unit = 'RECALC!' WHERE TaskIndex = ? AND LineNumber = 0"),
                                 {task});
            }
        } catch (const db::Error &) {
            // That line stays as it was; the next one is written.
        }
    }
    // Without a written line the estimate is not flagged as changed.
    if (written > 0) {
        estimate.SetNeedToSave();
        SetGlobalPVIsWrong(estimate, true);
    }
    return written;
}

} // namespace kz
