/*
 * Keeps a text list of the report profiles used last and turns it into entries to show.
 * RememberProfile reads the old list through listLines, builds the new one in memory, writes it to
 * a temporary file and renames that over the list. recentProfiles reads the same file back, while
 * folderProfiles looks in the program folder and does not touch the list. Both pass names and
 * folders through properCase for display but leave the case of the path alone.
 */
#include "profile_list.h"

#include "common/folders.h"
#include "platform/sys/durable_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>

namespace kz::report {

namespace {

const QString kGeneric = QStringLiteral("GENERIC.PFL");

// Only white space starts a new word, not a dot or a slash: "Offre.PFL" becomes "Offre.pfl".
QString properCase(const QString &text)
{
    QString out = text.toLower();
    bool start = true;
    for (QChar &c : out) {
        if (start && c.isLetter())
            c = c.toUpper();
        start = c.isSpace();
    }
    return out;
}

QString shownFolder(QString folder)
{
    folder = folder.trimmed();
    // Three dots and 20 characters make 23, so a shortened folder is as long as the longest one
    // left whole.
    if (folder.size() > 23)
        folder = QStringLiteral("...") + folder.right(20);
    return properCase(folder);
}

// A list that cannot be opened reads as empty, so the first run needs no case of its own.
QStringList listLines()
{
    QStringList lines;
    QFile file(profileListPath());
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return lines;
    QTextStream in(&file);
    while (!in.atEnd())
        lines << in.readLine();
    return lines;
}

} // namespace

QString profileListPath()
{
    return DataPath + QStringLiteral("KZPFLList.INI");
}

bool RememberProfile(const QString &path)
{
    const QString line = QFileInfo(path).fileName() + QLatin1Char(';') + path;
    QStringList lines;
    if (!path.toUpper().contains(kGeneric))
        lines << line;
    for (const QString &old : listLines()) {
        if (lines.size() >= kRememberedProfiles)
            break;
        // Whole lines are compared, without regard to case: the same file name in another folder
        // stays as a separate entry.
        if (old.trimmed().toUpper() == line.trimmed().toUpper() || old.toUpper().contains(kGeneric))
            continue;
        lines << old;
    }
    const QString temporary = DataPath + QStringLiteral("KZPFLList.TMP");
    QFile file(temporary);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text))
        return false;
    QTextStream out(&file);
    for (const QString &kept : lines)
        out << kept << '\n';
    out.flush();
    file.close();
    // The rename comes after the close, so a failed write is seen while the old list is still in
    // place.
    if (file.error() != QFileDevice::NoError || !sys::renameDurably(temporary, profileListPath())) {
        QFile::remove(temporary);
        return false;
    }
    return true;
}

std::vector<ListedProfile> recentProfiles()
{
    std::vector<ListedProfile> profiles;
    for (const QString &line : listLines()) {
        const int semicolon = line.indexOf(QLatin1Char(';'));
        if (semicolon < 1)
            continue;
        const QString path = line.mid(semicolon + 1).left(255).trimmed();
        profiles.push_back({properCase(line.left(semicolon)), shownFolder(QFileInfo(path).absolutePath()), path});
    }
    return profiles;
}

std::vector<ListedProfile> folderProfiles()
{
    std::vector<ListedProfile> profiles;
    const QDir folder(ProgramPath);
    for (const QString &name : folder.entryList({QStringLiteral("*.PFL"), QStringLiteral("*.pfl")}, QDir::Files)) {
        if (name.trimmed().toUpper() == kGeneric)
            continue;
        profiles.push_back({properCase(name), shownFolder(ProgramPath), folder.filePath(name)});
    }
    return profiles;
}

} // namespace kz::report
