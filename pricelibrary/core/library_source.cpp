/*
 * Copies the library's text files from a delivery folder into a working folder under fixed names,
 * and creates, empties and removes that working folder. The working folder must be prepared before
 * the copy, because existing files are not overwritten. Failures of the copy come back as a code
 * with a message, not as exceptions.
 */
#include "library_source.h"

#include "common/folders.h"
#include "common/message_table.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>

namespace kz::pricelib {

namespace {

// "Le fichier requis « %1 » manque dans le dossier %2."
constexpr int kMissingFile = 9149;
// "Le fichier « %1 » dépasse la taille admise (%2 Mo)."
constexpr int kTooLarge = 9150;
// "Le fichier « %1 » n'a pas pu être copié dans le dossier de travail : %2"
constexpr int kCopyFailed = 9151;

} // namespace

const QStringList &libraryFileNames()
{
    static const QStringList names = {
        QStringLiteral("Mate.Seq"),          QStringLiteral("Mate_Fami.Seq"),  QStringLiteral("ce.Seq"),
        QStringLiteral("OUVR_LIST_MAT.Seq"), QStringLiteral("OUVR_COMPO.Seq"), QStringLiteral("ouvr_fami.Seq"),
        QStringLiteral("ouvr_ouvr.Seq"),     QStringLiteral("macr_macr.Seq"),  QStringLiteral("MACR_OUVR.Seq"),
    };
    return names;
}

bool isOptionalLibraryFile(const QString &name)
{
    return name.compare(QLatin1String("MACR_OUVR.Seq"), Qt::CaseInsensitive) == 0;
}

ExpandResult FolderLibrarySource::ExpandElements(const QString &source, const QString &workFolder)
{
    const QDir folder(source);
    // The folder's files by their upper-case names.
    QHash<QString, QFileInfo> present;
    // Where two names differ only by case, the later one in the listing replaces the earlier.
    for (const QFileInfo &info : folder.entryInfoList(QDir::Files | QDir::Readable))
        present.insert(info.fileName().toUpper(), info);
    // The copies are only planned in this loop, so a refusal for the last file still leaves the
    // working folder untouched.
    QList<std::pair<QFileInfo, QString>> copies;
    for (const QString &name : libraryFileNames()) {
        const auto found = present.constFind(name.toUpper());
        if (found == present.constEnd()) {
            if (isOptionalLibraryFile(name))
                continue;
            return {kExpandMissingFile, msg(kMissingFile).arg(name, QDir::toNativeSeparators(folder.absolutePath()))};
        }
        // A file of exactly the limit is accepted.
        if (found->size() > m_largestFile)
            return {kExpandTooLarge, msg(kTooLarge).arg(found->fileName()).arg(m_largestFile / (1024 * 1024))};
        copies.append({*found, name});
    }
    for (const auto &[from, name] : copies) {
        QFile file(from.absoluteFilePath());
        // QFile::copy fails when the target exists, and files copied before a failure stay in
        // place.
        if (!file.copy(workFolder + name))
            return {kExpandCopyFailed, msg(kCopyFailed).arg(from.fileName(), file.errorString())};
    }
    return {kExpandDone, {}};
}

QString libraryWorkFolder()
{
    return TempPath + QStringLiteral("Batiprix/");
}

bool prepareLibraryWorkFolder()
{
    QDir folder(libraryWorkFolder());
    if (!folder.mkpath(QStringLiteral(".")))
        return false;
    for (const QString &name : folder.entryList(QDir::Files | QDir::Hidden | QDir::System))
        folder.remove(name);
    // The results of the removals are not looked at, so the folder is listed again: a file that
    // could not be deleted gives false. Subfolders are neither removed nor counted.
    return folder.entryList(QDir::Files | QDir::Hidden | QDir::System).isEmpty();
}

void RemoveLibraryWorkFolder()
{
    QDir folder(libraryWorkFolder());
    if (!folder.exists())
        return;
    for (const QString &name : folder.entryList(QDir::Files | QDir::Hidden | QDir::System))
        folder.remove(name);
    // rmdir removes only an empty folder, so a file that resisted deletion or a subfolder keeps it
    // there.
    QDir().rmdir(libraryWorkFolder());
}

} // namespace kz::pricelib
