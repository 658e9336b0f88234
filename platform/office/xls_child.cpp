#include "xls_child.h"

#include "xls_transfer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

namespace kz::office {

namespace {

int wallMilliseconds = 180 * 1000;               // the reader limits its processor time itself
constexpr qint64 kLargestAnswer = qint64(1) << 31; // far above the largest sheets FreeXL gives

QString runningProgramFolder()
{
    return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath().section(QLatin1Char('/'), 0, -2);
}

} // namespace

void setXlsReaderWallTime(int milliseconds)
{
    wallMilliseconds = milliseconds;
}

QString xlsReaderProgram()
{
    const QString folder = runningProgramFolder();
    if (folder.isEmpty())
        return {};
    for (const QString &candidate : {folder + QStringLiteral("/kz-xls-reader"),
                                     folder + QStringLiteral("/../bin/kz-xls-reader")}) {
        const QFileInfo program(candidate);
        if (program.isFile() && program.isExecutable())
            return program.canonicalFilePath();
    }
    return {};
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
    QProcess reader;
    reader.setProgram(program);
    reader.setArguments({file.absoluteFilePath(), answerPath});
    reader.setStandardInputFile(QProcess::nullDevice());
    reader.setStandardOutputFile(QProcess::nullDevice());
    reader.setStandardErrorFile(QProcess::nullDevice());
    reader.start();
    if (!reader.waitForStarted())
        return {FileError::CannotOpen, QStringLiteral("the .xls reader did not start: %1").arg(reader.errorString())};
    if (!reader.waitForFinished(wallMilliseconds)) {
        reader.kill();
        reader.waitForFinished();
        return {FileError::TookTooLong, QStringLiteral("the .xls reader took too long")};
    }
    if (reader.exitStatus() != QProcess::NormalExit || reader.exitCode() != 0)
        return {FileError::Damaged,
                QStringLiteral("the .xls reader stopped (%1 %2)")
                    .arg(reader.exitStatus() == QProcess::NormalExit ? QStringLiteral("exit code")
                                                                     : QStringLiteral("crash"))
                    .arg(reader.exitCode())};
    QFile answer(answerPath);
    if (!answer.open(QIODevice::ReadOnly) || answer.size() > kLargestAnswer)
        return {FileError::Damaged, QStringLiteral("the .xls reader gave no answer")};
    return xlsFromTransferBytes(answer.readAll(), document);
}

} // namespace kz::office
