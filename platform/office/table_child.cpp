/*
 * Fetches tables and name lists from foreign sources by running a separate reader program and
 * opening the answer file it leaves. A call checks the source, makes a private temporary folder,
 * waits for the reader to finish and then hands the file to a TableAnswerReader. A listing copies
 * its names out before its folder goes, while a ForeignTable keeps folder, file and reader as
 * members, because rows are fetched after read() has returned. The wall time is shared by all runs
 * through one variable.
 */
#include "table_child.h"

#include "reader_process.h"

#include <QDir>
#include <QFileInfo>

namespace kz::office {

namespace {

int wallMilliseconds = 180 * 1000;
// The cast comes before the shift: 4 << 30 is 4294967296, which an int cannot hold. An answer of
// exactly this size still passes, since the checks use >.
constexpr qint64 kLargestAnswer = qint64(4) << 30;

// These words are compared literally in the reader's main(), so a change here needs the same
// change there.
const char *kindArgument(ForeignSource kind)
{
    switch (kind) {
    case ForeignSource::Paradox: return "paradox";
    case ForeignSource::Access: return "access";
    case ForeignSource::Odbc: return "odbc";
    }
    return "";
}

// A file source as an absolute path, so that no argument passes for
// anything else; a data source's name as it is.
std::optional<QString> sourceArgument(ForeignSource kind, const QString &source, FileResult *error)
{
    // A data source name has no file to check. Between 1 and 256 characters pass, and whether the
    // source exists shows when the reader connects.
    if (kind == ForeignSource::Odbc) {
        if (source.isEmpty() || source.size() > 256) {
            *error = {FileError::CannotOpen, QStringLiteral("no data source")};
            return std::nullopt;
        }
        return source;
    }
    const QFileInfo file(source);
    if (!file.isFile() || !file.isReadable()) {
        *error = {FileError::CannotOpen, QStringLiteral("%1 cannot be read").arg(source)};
        return std::nullopt;
    }
    return file.absoluteFilePath();
}

// Runs the reader with `arguments` and the answer path last; the answer is
// then at `answerPath`.
FileResult runReader(QStringList arguments, const QString &answerPath, const CancelCheck &cancelled,
                     bool *wasCancelled)
{
    *wasCancelled = false;
    const QString program = tableReaderProgram();
    if (program.isEmpty())
        return {FileError::CannotOpen, QStringLiteral("the table reader kz-table-reader is not installed")};
    arguments.append(answerPath);
    const ReaderRun run = runReaderProgram(QStringLiteral("the table reader"), program, arguments, wallMilliseconds,
                                           cancelled);
    *wasCancelled = run.cancelled;
    return run.result;
}

ForeignListing listing(const QStringList &arguments, const CancelCheck &cancelled)
{
    ForeignListing result;
    // The folder and the answer in it are deleted on return, so the names must be in `result` by
    // then.
    QTemporaryDir scratch(QDir::tempPath() + QStringLiteral("/kz-table-XXXXXX"));
    if (!scratch.isValid()) {
        result.result = {FileError::CannotOpen, QStringLiteral("no temporary folder for the table reader")};
        return result;
    }
    const QString answerPath = scratch.filePath(QStringLiteral("answer"));
    result.result = runReader(arguments, answerPath, cancelled, &result.cancelled);
    if (!result.result.ok())
        return result;
    QFile answer(answerPath);
    if (!answer.open(QIODevice::ReadOnly) || answer.size() > kLargestAnswer) {
        result.result = {FileError::Damaged, QStringLiteral("the table reader gave no answer")};
        return result;
    }
    TableAnswerReader reader;
    result.result = reader.open(answer);
    // Set even when open() failed, so callers look at `result` before using the names.
    result.names = reader.names();
    return result;
}

} // namespace

QString tableReaderProgram()
{
    return readerProgram(QStringLiteral("kz-table-reader"));
}

void setTableReaderWallTime(int milliseconds)
{
    wallMilliseconds = milliseconds;
}

ForeignListing listOdbcSources(const CancelCheck &cancelled)
{
    return listing({QStringLiteral("sources")}, cancelled);
}

ForeignListing listForeignTables(ForeignSource kind, const QString &source, const CancelCheck &cancelled)
{
    FileResult error;
    const std::optional<QString> argument = sourceArgument(kind, source, &error);
    if (!argument) {
        ForeignListing result;
        result.result = error;
        return result;
    }
    return listing({QStringLiteral("tables"), QString::fromLatin1(kindArgument(kind)), *argument}, cancelled);
}

FileResult ForeignTable::read(ForeignSource kind, const QString &source, const QString &table,
                              const CancelCheck &cancelled)
{
    m_cancelled = false;
    // Closed first, because an earlier answer lies in the folder that the new m_scratch replaces
    // and deletes, and setFileName() below needs a closed file.
    m_answer.close();
    FileResult error;
    const std::optional<QString> argument = sourceArgument(kind, source, &error);
    if (!argument)
        return error;
    m_scratch = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/kz-table-XXXXXX"));
    if (!m_scratch->isValid())
        return {FileError::CannotOpen, QStringLiteral("no temporary folder for the table reader")};
    const QString answerPath = m_scratch->filePath(QStringLiteral("answer"));
    const FileResult ran = runReader({QStringLiteral("rows"), QString::fromLatin1(kindArgument(kind)), *argument, table},
                                     answerPath, cancelled, &m_cancelled);
    if (!ran.ok())
        return ran;
    m_answer.setFileName(answerPath);
    if (!m_answer.open(QIODevice::ReadOnly) || m_answer.size() > kLargestAnswer)
        return {FileError::Damaged, QStringLiteral("the table reader gave no answer")};
    // Success here does not vouch for the rows: when next() returns false, error() tells a proper
    // end from a broken answer.
    return m_reader.open(m_answer);
}

} // namespace kz::office
