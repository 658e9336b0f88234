#include "toolbox/extension/calc_session.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>

namespace kz::toolbox::testing {

namespace {

// Debian's Python, which carries the uno module (a python3 of a version
// manager earlier on the PATH does not).
const QString kPython = QStringLiteral("/usr/bin/python3");

} // namespace

QString extensionFile()
{
    return QStringLiteral(KZ_EXTENSION_OXT);
}

QString builtPrograms()
{
    return QStringLiteral(KZ_PROGRAM_FOLDER "/");
}

QString calcUnavailableReason()
{
    if (extensionFile().isEmpty())
        return QStringLiteral("the LibreOffice SDK (libreoffice-dev) is not installed: the extension was not packed");
    const QString office = QStandardPaths::findExecutable(QStringLiteral("soffice"));
    if (office.isEmpty())
        return QStringLiteral("LibreOffice is not installed");
    const QDir program = QFileInfo(QFileInfo(office).canonicalFilePath()).dir();
    if (!program.exists(QStringLiteral("libsclo.so")))
        return QStringLiteral("LibreOffice Calc is not installed");
    if (!program.exists(QStringLiteral("pythonloader.py")))
        return QStringLiteral("LibreOffice's Python script provider (libreoffice-script-provider-python) is not "
                              "installed");
    QProcess python;
    python.start(kPython, {QStringLiteral("-c"), QStringLiteral("import uno")});
    if (!python.waitForFinished(30000) || python.exitStatus() != QProcess::NormalExit || python.exitCode() != 0)
        return QStringLiteral("Python-UNO is not installed for %1").arg(kPython);
    return {};
}

CalcRun runCalc(const QString &folder, const QJsonArray &actions, const QProcessEnvironment &environment)
{
    CalcRun run;
    const QString script = folder + QStringLiteral("/actions.json");
    QFile file(script);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        run.failure = QStringLiteral("cannot write ") + script;
        return run;
    }
    file.write(QJsonDocument(actions).toJson());
    file.close();

    QProcess driver;
    driver.setProcessEnvironment(environment);
    driver.start(kPython, {QStringLiteral(KZ_CALC_DRIVER), folder, script});
    if (!driver.waitForFinished(200000)) {
        driver.kill();
        driver.waitForFinished();
        run.failure = QStringLiteral("the Calc driver did not finish: ") + QString::fromUtf8(driver.readAllStandardError());
        return run;
    }
    const QByteArray out = driver.readAllStandardOutput();
    QJsonParseError error;
    const QJsonDocument answers = QJsonDocument::fromJson(out, &error);
    if (error.error != QJsonParseError::NoError || !answers.isArray()) {
        run.failure = QStringLiteral("unreadable answer of the Calc driver: ") + QString::fromUtf8(out) +
                      QString::fromUtf8(driver.readAllStandardError());
        return run;
    }
    run.answers = answers.array();
    if (!run.answers.isEmpty() && run.answers.last().toObject().contains(QStringLiteral("failed"))) {
        run.failure = run.answers.last().toObject().value(QStringLiteral("failed")).toString();
        run.answers.removeLast();
    }
    return run;
}

CalcSuiteFolders::CalcSuiteFolders()
{
    QStringList installed(15, QString());
    installed[12] = QStringLiteral(" 1");
    kz::TestFolders::writeLines(m_folders.system() + QStringLiteral("KZWINV6.INI"), installed);
    const QDir built(builtPrograms());
    for (const QString &name : built.entryList(QDir::Files)) {
        if (!QFile::link(built.filePath(name), programs() + name))
            m_failure = QStringLiteral("cannot link ") + name;
    }
    QFile marker(m_folders.data() + QStringLiteral("KZTBX.LCD"));
    if (!marker.open(QIODevice::WriteOnly) || !QDir().mkpath(calc()))
        m_failure = QStringLiteral("cannot prepare the data folder");
}

QProcessEnvironment CalcSuiteFolders::environment() const
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment(); // with the KZ_*_DIR folders
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    return environment;
}

bool CalcSuiteFolders::writeProgram(const QString &name, const QByteArray &script)
{
    QFile::remove(programs() + name);
    QFile file(programs() + name);
    if (!file.open(QIODevice::WriteOnly) || file.write(script) != script.size())
        return false;
    file.close();
    return file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

} // namespace kz::toolbox::testing
