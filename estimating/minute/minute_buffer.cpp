#include "minute_buffer.h"

#include "line_clipboard.h"

#include "common/message_table.h"
#include "common/user_prompts.h"
#include "estimating/estimate/estimate_context.h"
#include "common/estimatefile/task_codes.h"

namespace kz {

namespace {

void deleteRows(db::Database &database, const QString &taskIndex)
{
    database.execute(QStringLiteral("DELETE FROM Minute WHERE TaskIndex = ?"), {taskIndex});
}

void rekey(db::Database &database, const QString &from, const QString &to)
{
    database.execute(QStringLiteral("UPDATE Minute SET TaskIndex = ? WHERE TaskIndex = ?"), {to, from});
}

} // namespace

QString BufferKey(const QString &taskCode)
{
    return QStringLiteral("FF") + taskCode.mid(2);
}

bool CopyFullMinuteToBuffer(EstimateContext &estimate, const QString &SourceIndex, bool DeleteSourceMinute)
{
    if (SourceIndex.size() != kTaskCodeLength) {
        showMessage(msg(6212));
        return false;
    }
    const QString key = BufferKey(SourceIndex);
    {
        db::Workspace workspace;
        db::Database buffer = workspace.openDatabase(bufferDatabasePath());
        db::TransactionGuard guard(workspace);
        deleteRows(buffer, key);
        deleteRows(buffer, SourceIndex);
        buffer.copyRowsFrom(QStringLiteral("Minute"), estimate.WPRObject().path(), QStringLiteral("Minute"),
                            QStringLiteral("TaskIndex = ?"), {SourceIndex});
        rekey(buffer, SourceIndex, key);
        guard.commit();
    }
    if (DeleteSourceMinute)
        deleteRows(estimate.WPRObject(), SourceIndex);
    return true;
}

bool MoveBufferToFullMinute(EstimateContext &estimate, const QString &ZZSourceIndexInBuffer,
                            const QString &TargetIndexInSource)
{
    // The root's key is the code of the estimate's total line: no task's minute travels under it.
    if (ZZSourceIndexInBuffer.size() != kTaskCodeLength || TargetIndexInSource.size() != kTaskCodeLength
        || ZZSourceIndexInBuffer.mid(2) == QString(kTaskCodeLength - 2, QLatin1Char('0'))) {
        showMessage(msg(6211));
        return false;
    }
    // Everything happens in the estimate, inside the window's transaction:
    // the buffer is only read, so it keeps its copy whatever happens, and an
    // undo takes the restore back whole. Rows a failed restore left under
    // the key go first.
    db::Database &database = estimate.WPRObject();
    deleteRows(database, ZZSourceIndexInBuffer);
    try {
        database.copyRowsFrom(QStringLiteral("Minute"), bufferDatabasePath(), QStringLiteral("Minute"),
                              QStringLiteral("TaskIndex = ?"), {ZZSourceIndexInBuffer});
        rekey(database, ZZSourceIndexInBuffer, TargetIndexInSource);
    } catch (const db::Error &) {
        deleteRows(database, ZZSourceIndexInBuffer);
        throw;
    }
    return true;
}

} // namespace kz
