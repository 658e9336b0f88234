#include "xls_child.h"

#include "reader_process.h"
#include "xls_transfer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

namespace kz::office {

namespace {

int wallMilliseconds = 180 * 1000;               // the reader limits its processor time itself
constexpr qint64 kLargestAnswer = qint64(1) << 31; // far above the largest sheets FreeXL gives

} // namespace

void setXlsReaderWallTime(int milliseconds)
{
    wallMilliseconds = milliseconds;
}

QString xlsReaderProgram()
{
    return readerProgram(QStringLiteral("kz-xls-reader"));
}

FileResult readXlsInChild(const QString &path, SpreadsheetDocument *document)
{
    // The file as an absolute path: no argument can pass for an option.
    const QFileInfo file(path);
    if (!file.isFile() || !file.isReadable())
        return {FileError::CannotOpen, QStringLiteral("%1 cannot be read").arg(path)};
    const QString program = xlsReaderProgram();
    if (program.isEmpty())
        return {FileError::CannotOpen, QStringLiteral("the .xls reader kz-xls-reader is not installed")};
    QTemporaryDir scratch(QDir::tempPath() + QStringLiteral("/kz-xls-XXXXXX"));
    if (!scratch.isValid())
        return {FileError::CannotOpen, QStringLiteral("no temporary folder for the .xls reader")};
    const QString answerPath = scratch.filePath(QStringLiteral("answer"));
    const ReaderRun run = runReaderProgram(QStringLiteral("the .xls reader"), program,
                                           {file.absoluteFilePath(), answerPath}, wallMilliseconds);
    if (!run.result.ok())
        return run.result;
    QFile answer(answerPath);
    if (!answer.open(QIODevice::ReadOnly) || answer.size() > kLargestAnswer)
        return {FileError::Damaged, QStringLiteral("the .xls reader gave no answer")};
    return xlsFromTransferBytes(answer.readAll(), document);
}

} // namespace kz::office
