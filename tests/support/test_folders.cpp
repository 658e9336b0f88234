#include "test_folders.h"

#include "common/folders.h"
#include "common/secrets.h"
#include "common/settings_file.h"

#include <QDir>
#include <QFile>
#include <QTextStream>

namespace kz {

namespace {
const char *const kVariables[][2] = {
    {"KZ_PROGRAM_DIR", "program/"}, {"KZ_DATA_DIR", "data/"},    {"KZ_TEMP_DIR", "temp/"},
    {"KZ_SYSTEM_DIR", "system/"},   {"KZ_WINDOWS_DIR", "windows/"},
};
} // namespace

TestFolders::TestFolders()
{
    // A refused password waits before the next try; tests do not wait.
    setSecretWait({});
    secretAccepted();
    for (const auto &variable : kVariables) {
        m_savedEnvironment.append({variable[0], qgetenv(variable[0])});
        QDir().mkpath(path(variable[1]));
        qputenv(variable[0], path(variable[1]).toUtf8());
    }
    // The maker's site is a closed port of this machine: no test reaches the
    // internet (the release check of the main program reads its page).
    m_savedEnvironment.append({"KZ_MAKER_SITE", qgetenv("KZ_MAKER_SITE")});
    qputenv("KZ_MAKER_SITE", "http://127.0.0.1:9/");
    SystemPath.clear();
    TempPath.clear();
    WindowsPath.clear();
    DataPath.clear();
    ProgramPath.clear();
    SecondPath.clear();
    PathTable = QStringList(11);
    PathIndex = 1;
    EstimatesRoot.clear();
    CitrixMode = false;
    Settings = SharedSettings();
}

TestFolders::~TestFolders()
{
    for (const auto &[name, value] : m_savedEnvironment) {
        if (value.isNull())
            qunsetenv(name.constData());
        else
            qputenv(name.constData(), value);
    }
    DataPath.clear();
}

QString TestFolders::path(const char *child) const
{
    return m_root.path() + QLatin1Char('/') + QString::fromLatin1(child);
}

void TestFolders::writeLines(const QString &path, const QStringList &lines)
{
    QFile file(path);
    file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    for (const QString &line : lines)
        file.write(line.toUtf8() + '\n');
}

QStringList TestFolders::readLines(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

void TestFolders::writeLanguageFile(const QString &name, const QString &version, const QStringList &messages) const
{
    QStringList lines{QStringLiteral("Vazuziv"), version};
    while (lines.size() < 31)
        lines << QString();
    lines << messages;
    writeLines(program() + name, lines);
}

} // namespace kz
