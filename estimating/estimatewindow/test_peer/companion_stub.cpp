// A stand-in for the companion programs of the estimate window (the report
// generator, the work follow-up program, a configuration tool), built with
// the tests. It does what the script of the test says, one order a line:
//   hold             creates the running marker "Finished.tmp" of the data
//                    folder and keeps it open until the end
//   touch NAME       creates the file NAME of the data folder
//   waitfor NAME     waits until the file NAME of the data folder exists
//   write PATH TEXT  writes TEXT ("\t" and "\n" standing for a tab and a
//                    line break) into PATH
//   copy FROM TO     copies a file
//   args PATH        writes its arguments into PATH, one a line (the file
//                    appears whole)
//   crash            ends abnormally
// The script of run n (from 1) is "companion-stub-<n>.txt" of the data
// folder, else "companion-stub.txt"; every run appends "run" to
// "companion-runs.txt" there first.

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QTextStream>
#include <QThread>

#include <cstdlib>

namespace {

QString dataFolder()
{
    return QString::fromLocal8Bit(qgetenv("KZ_DATA_DIR"));
}

QString inData(const QString &name)
{
    return QDir(dataFolder()).filePath(name);
}

QStringList lines(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QString runs = inData(QStringLiteral("companion-runs.txt"));
    const int run = int(lines(runs).size()) + 1;
    {
        QFile file(runs);
        if (file.open(QIODevice::Append))
            file.write("run\n");
    }
    QString script = inData(QStringLiteral("companion-stub-%1.txt").arg(run));
    if (!QFileInfo::exists(script))
        script = inData(QStringLiteral("companion-stub.txt"));
    QFile marker(inData(QStringLiteral("Finished.tmp")));
    for (const QString &raw : lines(script)) {
        const QString line = raw.trimmed();
        const QString order = line.section(QLatin1Char(' '), 0, 0);
        const QString rest = line.section(QLatin1Char(' '), 1);
        if (order == QLatin1String("hold")) {
            marker.open(QIODevice::WriteOnly);
        } else if (order == QLatin1String("touch")) {
            QFile file(inData(rest));
            file.open(QIODevice::WriteOnly);
        } else if (order == QLatin1String("waitfor")) {
            for (int tries = 0; tries < 6000 && !QFileInfo::exists(inData(rest)); ++tries)
                QThread::msleep(10);
        } else if (order == QLatin1String("write")) {
            const QString path = rest.section(QLatin1Char(' '), 0, 0);
            QString text = rest.section(QLatin1Char(' '), 1);
            text.replace(QStringLiteral("\\t"), QStringLiteral("\t")).replace(QStringLiteral("\\n"), QStringLiteral("\n"));
            QFile file(path);
            if (file.open(QIODevice::WriteOnly))
                file.write(text.toUtf8());
        } else if (order == QLatin1String("copy")) {
            QFile::remove(rest.section(QLatin1Char(' '), 1));
            QFile::copy(rest.section(QLatin1Char(' '), 0, 0), rest.section(QLatin1Char(' '), 1));
        } else if (order == QLatin1String("args")) {
            // Written aside, then named: a test waits for the file, then reads it.
            QFile file(rest + QStringLiteral(".part"));
            if (file.open(QIODevice::WriteOnly)) {
                file.write(QCoreApplication::arguments().mid(1).join(QLatin1Char('\n')).toUtf8() + "\n");
                file.close();
                QFile::remove(rest);
                file.rename(rest);
            }
        } else if (order == QLatin1String("crash")) {
            std::abort();
        }
    }
    return 0;
}
