#include "message_table.h"

#include "folders.h"
#include "program_end.h"
#include "user_prompts.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QLocale>
#include <QTextStream>
#include <QTranslator>
#include <memory>
#include <vector>

namespace kz {

namespace {

constexpr int kFirstMessage = 101;
constexpr int kLastMessage = 9999;
constexpr int kFirstMessageLine = 32; // line of message 101
constexpr int kMaxLayoutsDeleted = 11;

// Index = message number; only 101..9999 are ever filled.
std::vector<QString> &table()
{
    static std::vector<QString> messages(kLastMessage + 1);
    return messages;
}

// One line of a text file, without its line end (files may come with CRLF).
QString chopLineEnd(QString line)
{
    while (line.endsWith(QLatin1Char('\r')) || line.endsWith(QLatin1Char('\n')))
        line.chop(1);
    return line;
}

// Reads a version number as the file gives it: digits only, blanks around allowed.
std::optional<int> versionNumber(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    for (QChar c : trimmed)
        if (!c.isDigit())
            return std::nullopt;
    return trimmed.toInt();
}

[[noreturn]] void fail(const QString &text, const QString &title)
{
    endProgramWithMessage(text, title);
}

// Qt's own texts (the file dialogs, the Yes, No and Cancel buttons) in the
// language of the language file: "KZResFR.dll" takes Qt's "qtbase_fr". A
// missing translation leaves Qt's English texts.
void installQtTranslations(const QString &languageFileName)
{
    if (!QCoreApplication::instance())
        return;
    static QTranslator *installed = nullptr;
    if (installed) {
        QCoreApplication::removeTranslator(installed);
        delete installed;
        installed = nullptr;
    }
    const QString language = languageFileName.mid(5, languageFileName.size() - 9).toLower();
    auto translator = std::make_unique<QTranslator>();
    if (translator->load(QLocale(language), QStringLiteral("qtbase"), QStringLiteral("_"),
                         QLibraryInfo::path(QLibraryInfo::TranslationsPath))
        && QCoreApplication::installTranslator(translator.get()))
        installed = translator.release();
}

} // namespace

QString versionText()
{
    return QStringLiteral("%1.%2").arg(kVersionMajor).arg(kVersionMinor, 2, 10, QLatin1Char('0'));
}

QString installedVersionText()
{
    return QStringLiteral("%1.%2.%3").arg(kVersionMajor).arg(kVersionMinor).arg(kVersionRevision);
}

QString msg(int number)
{
    if (number < kFirstMessage || number > kLastMessage)
        return {};
    return table()[size_t(number)];
}

void setMessageForTests(int number, const QString &text)
{
    if (number >= kFirstMessage && number <= kLastMessage)
        table()[size_t(number)] = text;
}

void clearMessageTableForTests()
{
    for (QString &text : table())
        text.clear();
}

// Deletes the saved command-bar layouts "*.ATB" of the data folder (at most
// eleven, as many as the suite ever writes); errors are ignored.
static void deleteSavedLayouts()
{
    const QDir data(DataPath);
    const QStringList layouts = data.entryList({QStringLiteral("*.atb")}, QDir::Files);
    for (qsizetype i = 0; i < layouts.size() && i < kMaxLayoutsDeleted; ++i)
        QFile::remove(data.filePath(layouts[i]));
}

void LoadMessageTable(bool anyVersion)
{
    loadMessageTableFrom(runningProgramFolder(), anyVersion);
}

void loadMessageTableFrom(const QString &folder, bool anyVersion)
{
    const QDir dir(folder);
    const QStringList matches = dir.entryList({QStringLiteral("KZRes*.dll")}, QDir::Files);
    if (matches.isEmpty())
        fail(QStringLiteral("Cannot find any ressource file (KZRes*.dll) in ") + withSlash(folder),
             QStringLiteral("NO RESSOURCE FILE"));
    if (matches.size() > 1)
        fail(QStringLiteral("More than one ressource file (KZRes*.dll) was found in the installation path !"),
             QStringLiteral("TOO MANY RESSOURCE FILES"));

    const QString fileName = matches.first();
    QFile file(dir.filePath(fileName));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        fail(QStringLiteral("Cannot load ressource file ") + fileName, QStringLiteral("CANNOT LOAD RESSOURCE"));
    QTextStream in(&file);
    in.setEncoding(QStringConverter::Utf8);

    // What the failure names: the last line read, the file's name before any.
    QString lastLine = fileName;
    auto readLine = [&](QString *line) {
        if (in.atEnd())
            return false;
        *line = chopLineEnd(in.readLine());
        lastLine = *line;
        return true;
    };
    auto loadError = [&]() {
        fail(QStringLiteral("Cannot load ressource file ") + lastLine, QStringLiteral("CANNOT LOAD RESSOURCE"));
    };

    QString line;
    QString version;
    if (!readLine(&line) || !readLine(&version))
        loadError();

    if (!anyVersion) {
        const std::optional<int> major = versionNumber(version.left(1));
        const std::optional<int> minor = versionNumber(version.rightJustified(2, QLatin1Char(' ')).right(2));
        if (!major || !minor)
            loadError();
        if (*major != kVersionMajor || *minor != kVersionMinor)
            fail(QStringLiteral("The ressource file does not match the installed version %1.%2 vs %3")
                     .arg(kVersionMajor).arg(kVersionMinor).arg(version),
                 QStringLiteral("VERSION MISMATCH"));
    }

    for (int lineNumber = 3; lineNumber < kFirstMessageLine && readLine(&line); ++lineNumber) {
    }

    std::vector<QString> loaded(kLastMessage + 1);
    int number = kFirstMessage;
    while (readLine(&line)) {
        if (number > kLastMessage)
            fail(QStringLiteral("Too many rows in ressource file"), QStringLiteral("TOO MANY ROWS"));
        loaded[size_t(number++)] = line;
    }
    if (file.error() != QFileDevice::NoError)
        loadError();
    file.close();
    table() = std::move(loaded);
    installQtTranslations(fileName);

    // A new language file (another name or version) makes the saved layouts,
    // which hold captions of the old language, stale.
    // The folder step of the start-up, which comes next, reports a data folder
    // that cannot be made.
    if (DataPath.isEmpty()) {
        DataPath = dataFolderLocation();
        QDir().mkpath(DataPath);
    }
    const QString lastResPath = DataPath + QStringLiteral("LastRes.inf");
    QStringList lastRes{QString(), QString()};
    QFile lastResFile(lastResPath);
    if (lastResFile.open(QIODevice::ReadOnly | QIODevice::Text)) {
        QTextStream lastIn(&lastResFile);
        for (int i = 0; i < 2 && !lastIn.atEnd(); ++i)
            lastRes[i] = chopLineEnd(lastIn.readLine());
    }
    const QString upperName = fileName.toUpper();
    if (upperName != lastRes[0] || version != lastRes[1])
        deleteSavedLayouts();
    QFile out(lastResPath);
    if (out.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text)) {
        QTextStream stream(&out);
        stream << upperName << '\n' << version << '\n';
    }
}

void CheckInstalledVersion()
{
    const QString path = DataPath + QStringLiteral("VersionInstalled.ini");
    QFile file(path);
    if (file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        QTextStream in(&file);
        const QString recorded = chopLineEnd(in.readLine());
        if (file.error() == QFileDevice::NoError && recorded == installedVersionText())
            return;
        file.close();
    }
    QFile out(path);
    if (out.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text)) {
        QTextStream stream(&out);
        stream << installedVersionText() << '\n';
    }
    deleteSavedLayouts();
}

} // namespace kz
