#include "report_hand_off_format.h"

#include "common/folders.h"
#include "common/number_text.h"
#include "platform/sys/durable_files.h"

#include <QFile>
#include <QSaveFile>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>


namespace kz {

QString reportHandOffPath() { return DataPath + QStringLiteral("ForReports.INI"); }
QString reportWorkbookPath() { return DataPath + QStringLiteral("SpredRep.VTS"); }
QString reportEnvironmentWorkbookPath() { return DataPath + QStringLiteral("SpredShe.VTS"); }
QString reportRunningMarkerPath() { return DataPath + QStringLiteral("Finished.tmp"); }
QString requestRecalcPath() { return DataPath + QStringLiteral("PVCalc.TMP"); }
QString requestOptionsPath() { return DataPath + QStringLiteral("COption.TMP"); }
QString requestMinuteModePath() { return DataPath + QStringLiteral("ModeChg.TMP"); }
QString requestNoCompensationPath() { return DataPath + QStringLiteral("NoComp.TMP"); }

bool reportGeneratorIsRunning()
{
    const int fd = ::open(QFile::encodeName(reportRunningMarkerPath()).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    // A shared look, as for an estimate file: two looks at once never see
    // each other as the generator, and the generator taking its marker tries
    // again past a look.
    const bool held = ::flock(fd, LOCK_SH | LOCK_NB) != 0;
    ::close(fd);
    return held;
}

QString BlankLineBreaks(const QString &text)
{
    QString cleaned = text;
    for (QChar &c : cleaned)
        if (c == u'\r' || c == u'\n')
            c = u' ';
    return cleaned;
}

QString handOffCode(const QString &text)
{
    return BlankLineBreaks(text).left(3).leftJustified(3, QLatin1Char(' '));
}

QString handOffFlag(bool on)
{
    return on ? QStringLiteral("-1") : QStringLiteral("0");
}

QString handOffWhole(qint64 value)
{
    return QString::number(value);
}

QString handOffReal(double value)
{
    return DotToDecimalSeparator(QString::number(value, 'g', 15));
}

QString writeHandOffLines(const QString &path, const QStringList &lines)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return file.errorString();
    QByteArray bytes;
    for (const QString &line : lines)
        bytes += BlankLineBreaks(line).toUtf8() + "\r\n";
    if (file.write(bytes) != bytes.size()) {
        const QString reason = file.errorString();
        file.cancelWriting();
        return reason;
    }
    QString reason;
    if (!sys::commitDurably(file, &reason))
        return reason;
    return {};
}

bool readHandOffLines(const QString &path, QStringList &lines, QString &reason)
{
    lines.clear();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        reason = file.errorString();
        return false;
    }
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        reason = file.errorString();
        return false;
    }
    lines = QString::fromUtf8(bytes).split(QStringLiteral("\r\n"));
    // The last line's end leaves one empty piece behind it.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return true;
}

namespace {

qint64 wholeOf(const QString &line)
{
    const QString text = line.trimmed();
    bool ok = false;
    const qint64 value = text.toLongLong(&ok);
    if (ok)
        return value;
    // A number written as a real still gives its whole part.
    const double real = QString(text).replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok);
    return ok ? qint64(real) : 0;
}

} // namespace

qint16 handOffInteger(const QString &line)
{
    return qint16(wholeOf(line));
}

qint32 handOffLong(const QString &line)
{
    return qint32(wholeOf(line));
}

bool handOffFlagValue(const QString &line)
{
    return wholeOf(line) != 0;
}

std::optional<double> handOffRealValue(const QString &line)
{
    const QString text = line.trimmed();
    if (text.isEmpty())
        return std::nullopt;
    bool ok = false;
    const double value = QString(text).replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok);
    return ok ? value : 0.0;
}

} // namespace kz
