#include "hand_off.h"
#include "platform/sys/durable_files.h"

#include "common/folders.h"
#include "common/message_table.h"
#include "common/user_prompts.h"

#include <QFile>
#include <QTextStream>

#include <cstdio>

namespace kz {

namespace {
const QString kHandOffName = QStringLiteral("MoreEstimate.TMP");
const QString kRequestMark = QStringLiteral("{SIS}");
constexpr int kMaxOpenWindows = 25;
constexpr int kMaxRequestLength = 255;

} // namespace

bool InstanceLock::acquire()
{
    m_lock = std::make_unique<QLockFile>(DataPath + m_fileName);
    m_lock->setStaleLockTime(0); // a lock of a crashed run is taken over
    return m_lock->tryLock(0);
}

void InstanceLock::release()
{
    m_lock.reset();
}

QString handOffFilePath()
{
    return DataPath + kHandOffName;
}

bool writeHandOffFile(const QString &line)
{
    const QString path = handOffFilePath();
    const QString partial = path + QStringLiteral(".part");
    QFile file(partial);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    const QByteArray bytes = line.toUtf8() + '\n';
    const bool written = file.write(bytes) == bytes.size() && file.flush();
    file.close();
    if (!written || !sys::renameDurably(partial, path)) {
        QFile::remove(partial);
        return false;
    }
    return true;
}

CommandLineRequest parseCommandLineRequest(const QString &line)
{
    const qsizetype mark = line.indexOf(kRequestMark, 0, Qt::CaseInsensitive);
    if (mark >= 0)
        return {true, line.mid(mark + kRequestMark.size()).left(kMaxRequestLength).trimmed()};
    QString path = line;
    path.replace(QLatin1Char('"'), QLatin1Char(' '));
    return {false, path.trimmed()};
}

void pollHandOffFile(const HandOffTarget &target)
{
    const QString path = handOffFilePath();
    if (!QFile::exists(path))
        return;
    target.setMainWindowOnTop(true);

    auto finish = [&] {
        QFile::remove(path);
        target.setMainWindowOnTop(false);
    };

    if (target.openWindowCount() > kMaxOpenWindows) {
        showMessage(msg(3190) + QStringLiteral("\n\n") + msg(2799), MessageIcon::Critical, msg(6432));
        finish();
        return;
    }

    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        showMessage(msg(3449) + QLatin1Char(' ') + DataPath + kHandOffName, MessageIcon::Critical, msg(4318));
        finish();
        return;
    }
    QTextStream in(&file);
    in.setEncoding(QStringConverter::Utf8);
    QString line = in.readLine();
    if (line.endsWith(QLatin1Char('\r')))
        line.chop(1);
    file.close();

    if (!target.readyForHandOff()) {
        showMessage(msg(3678) + QLatin1Char('\n') + msg(3354) + QLatin1Char(' ') + line + msg(560),
                    MessageIcon::Critical, msg(5189));
        finish();
        return;
    }
    // The file goes before the command runs: opening an estimate processes
    // events, and the next tick must not see the same request again.
    finish();
    const CommandLineRequest request = parseCommandLineRequest(line);
    if (request.isConfigurationRequest)
        target.createForConfigurationRequest(request.text);
    else
        target.openEstimate(request.text); // the case of a path is kept: file names are case-sensitive here
}

} // namespace kz
