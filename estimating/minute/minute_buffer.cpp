#include "minute_buffer.h"

#include "line_clipboard.h"

#include "common/message_table.h"
#include "common/user_prompts.h"
#include "estimating/estimate/estimate_context.h"
#include "estimating/tasktree/task_codes.h"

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
    if (ZZSourceIndexInBuffer.size() != kTaskCodeLength || TargetIndexInSource.size() != kTaskCodeLength) {
        showMessage(msg(6211));
        return false;
    }
    db::Workspace workspace;
    db::Database buffer = workspace.openDatabase(bufferDatabasePath());
    // The rows take the target's code in the buffer (committed, so that the
    // estimate's copy reads them) and their key back afterwards, whatever happens.
    deleteRows(buffer, TargetIndexInSource);
    rekey(buffer, ZZSourceIndexInBuffer, TargetIndexInSource);
    try {
        estimate.WPRObject().copyRowsFrom(QStringLiteral("Minute"), bufferDatabasePath(), QStringLiteral("Minute"),
                                          QStringLiteral("TaskIndex = ?"), {TargetIndexInSource});
    } catch (const db::Error &) {
        rekey(buffer, TargetIndexInSource, ZZSourceIndexInBuffer);
        throw;
    }
    rekey(buffer, TargetIndexInSource, ZZSourceIndexInBuffer);
    return true;
}

} // namespace kz
