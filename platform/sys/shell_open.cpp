#include "shell_open.h"

#include <QDesktopServices>
#include <QGuiApplication>
#include <QProcess>
#include <QUrl>

namespace kz::sys {

namespace {

QUrl urlOf(const QString &target)
{
    QString text = target.trimmed();
    if (text.size() >= 2 && text.startsWith(u'"') && text.endsWith(u'"'))
        text = text.mid(1, text.size() - 2);
    if (text.startsWith(u'/'))
        return QUrl::fromLocalFile(text);
    return QUrl::fromUserInput(text, QString(), QUrl::AssumeLocalFile);
}

} // namespace

bool openWithDesktop(const QString &target)
{
    const QUrl url = urlOf(target);
    if (!url.isValid() || url.isEmpty())
        return false;
    // The desktop services need a GUI application; programs without one (the
    // batch tools) hand the address to the desktop's opener themselves.
    if (qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return QDesktopServices::openUrl(url);
    return QProcess::startDetached(QStringLiteral("xdg-open"), {url.toString()});
}

} // namespace kz::sys
