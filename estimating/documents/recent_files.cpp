#include "recent_files.h"

#include "common/estimatefile/estimate_paths.h"
#include "document_host.h"

#include "common/folders.h"
#include "common/ini_file.h"
#include "common/message_table.h"
#include "common/settings_file.h"
#include "estimating/estimate/window_registry.h"
#include "window_file_names.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <algorithm>

namespace kz {

namespace {

const QString kRecentSection = QStringLiteral("Vazuziv");
constexpr int kRecentCount = 4;

QString kzvPath() { return DataPath + QStringLiteral("KZV.INI"); }
QString recentKey(int n) { return QStringLiteral("RecentFile%1").arg(n); }

// The section AddToRecentFiles writes is named by a message; the readers use
// the literal, so an empty message falls back on it.
QString writtenSection()
{
    const QString section = msg(5588);
    return section.isEmpty() ? kRecentSection : section;
}

struct PrunedKind
{
    PrunedFolder kind;
    QString (*folder)();
    const char *pattern;
    const char *otherPattern; // the recovery copies of plain estimates are ".DEV"
    int copyWord;             // the message between an estimate's name and the date of its copy; 0: none
};

const PrunedKind kPrunedKinds[] = {
    {PrunedFolder::Cache, &cacheFolder, "*.DEV", nullptr, 0},
    {PrunedFolder::Recovery, &recoveryFolder, "*.DVZ", "*.DEV", 2519},
    {PrunedFolder::LastSave, &lastSaveFolder, "*.DVZ", nullptr, 5904},
};

// The estimate a dated copy was made of: the name before the word that
// introduces its date. Empty for any other name.
QString estimateOfCopy(const QString &fileName, int copyWord)
{
    if (copyWord == 0)
        return {};
    const qsizetype at = fileName.lastIndexOf(QLatin1Char(' ') + msg(copyWord) + QLatin1Char(' '));
    return at > 0 ? fileName.left(at).toCaseFolded() : QString();
}

int clampedKeepCount()
{
    Settings.CacheKeepCount = std::clamp(Settings.CacheKeepCount, 20, 99);
    return Settings.CacheKeepCount;
}

} // namespace

void addPathToRecentFiles(const QString &path)
{
    if (path.isEmpty())
        return;
    IniFile kzv(kzvPath());
    const QString section = writtenSection();
    QStringList entries;
    for (int n = 1; n <= kRecentCount; ++n)
        entries.append(kzv.value(section, recentKey(n)));
    if (entries.at(0) == path)
        return;
    // The entries above the path's old place move down one; the last is
    // dropped when the path is new.
    qsizetype oldPlace = entries.indexOf(path);
    if (oldPlace < 0)
        oldPlace = kRecentCount - 1;
    for (qsizetype n = oldPlace; n > 0; --n)
        kzv.setValue(section, recentKey(int(n) + 1), entries.at(n - 1));
    kzv.setValue(section, recentKey(1), path);
    kzv.save();
}

void AddToRecentFiles()
{
    const int slot = CurrentWindowIndex;
    if (slot < 0 || slot > EstimateWindows.upperBound() || IsEstimateInTempFolder())
        return;
    // The archive or database as it is named on disk: file names are
    // case-sensitive here, so no extension is re-cased.
    addPathToRecentFiles(GetWindowFileName(slot));
}

void LoadRecentFilesMenu()
{
    IniFile kzv(kzvPath());
    // An entry whose file is gone is dropped and the later ones move up: a
    // click on it could only say that the estimate is missing.
    QStringList entries;
    bool dropped = false;
    for (int n = 1; n <= kRecentCount; ++n) {
        const QString path = kzv.value(kRecentSection, recentKey(n)).left(255);
        if (path.isEmpty())
            continue;
        if (QFileInfo::exists(path))
            entries.append(path);
        else
            dropped = true;
    }
    if (dropped) {
        for (int n = 1; n <= kRecentCount; ++n)
            kzv.setValue(kRecentSection, recentKey(n), entries.value(n - 1));
        kzv.save();
    }
    for (int n = 1; n <= kRecentCount; ++n) {
        const QString path = entries.value(n - 1);
        if (path.isEmpty()) {
            if (documentHost().hideRecentFileTool)
                documentHost().hideRecentFileTool(n);
            continue;
        }
        const QString shortened = ShortenPathForMenu(path);
        if (documentHost().showRecentFileTool)
            documentHost().showRecentFileTool(n, QStringLiteral("&%1 ").arg(n) + shortened,
                                              msg(5195) + QLatin1Char(' ') + shortened);
    }
}

QString ShortenPathForMenu(const QString &path)
{
    if (path.size() <= 50)
        return path;
    const qsizetype last = path.lastIndexOf(QLatin1Char('/'));
    if (last == path.size() - 1)
        return {};
    QString tail = last < 0 ? path : path.mid(last);
    if (tail.size() > 50)
        tail = tail.right(50);
    return path.left(53 - tail.size()) + QStringLiteral(" ...") + tail;
}

void PruneCacheFolder(PrunedFolder kind)
{
    const int keep = clampedKeepCount();
    const PrunedKind *pruned = &kPrunedKinds[2];
    for (const PrunedKind &candidate : kPrunedKinds) {
        if (candidate.kind == kind)
            pruned = &candidate;
    }
    const QString folder = pruned->folder();
    QFileInfoList files = QDir(folder).entryInfoList(QDir::Files, QDir::Unsorted);
    // Extensions compare case-blind, as the folders hold both spellings.
    files.erase(std::remove_if(files.begin(), files.end(),
                               [&](const QFileInfo &file) {
                                   const auto matches = [&](const char *pattern) {
                                       return pattern
                                           && file.fileName().endsWith(QString::fromLatin1(pattern).mid(1),
                                                                       Qt::CaseInsensitive);
                                   };
                                   // The copy a plain file keeps for a close without
                                   // saving goes with its working copy, not by date.
                                   const bool untouched = file.fileName().endsWith(
                                       untouchedCopyName(QStringLiteral(".dev")), Qt::CaseInsensitive);
                                   return untouched || (!matches(pruned->pattern) && !matches(pruned->otherPattern));
                               }),
                files.end());
    if (files.size() > 251)
        files.resize(251);
    if (files.size() > keep) {
        std::stable_sort(files.begin(), files.end(), [](const QFileInfo &a, const QFileInfo &b) {
            return a.lastModified() > b.lastModified();
        });
        // The newest files stay, as many as the settings give (the number
        // the user chose, "Nombre de copies datées conservées"), and so does
        // the newest copy of every estimate, however many copies of another
        // estimate came after it: no estimate is ever left without its last
        // copy, and none keeps more than the folder's count.
        QSet<QString> estimatesSeen;
        for (qsizetype i = 0; i < files.size(); ++i) {
            const QString estimate = estimateOfCopy(files.at(i).fileName(), pruned->copyWord);
            const bool newestOfItsEstimate = !estimate.isEmpty() && !estimatesSeen.contains(estimate);
            if (!estimate.isEmpty())
                estimatesSeen.insert(estimate);
            if (i >= keep && !newestOfItsEstimate)
                QFile::remove(files.at(i).absoluteFilePath());
        }
    }
    const QStringList locks = QDir(folder).entryList({QStringLiteral("*.LDB"), QStringLiteral("*.ldb")}, QDir::Files);
    for (const QString &lock : locks)
        QFile::remove(folder + lock);
}

void ClearCacheOfEndedRuns()
{
    for (PrunedFolder kind : {PrunedFolder::Cache, PrunedFolder::Recovery, PrunedFolder::LastSave})
        PruneCacheFolder(kind);
    // After the pruning, which may have taken a working copy.
    const QString folder = cacheFolder();
    const QStringList names = QDir(folder).entryList(QDir::Files | QDir::Hidden);
    const QString untouched = untouchedCopyName(QStringLiteral(".dev"));
    for (const QString &name : names) {
        QString owner;
        if (name.endsWith(untouched, Qt::CaseInsensitive))
            owner = name.left(name.size() - untouched.size()) + QStringLiteral(".dev");
        else if (name.endsWith(QStringLiteral("-wal"), Qt::CaseInsensitive) ||
                 name.endsWith(QStringLiteral("-shm"), Qt::CaseInsensitive))
            owner = name.left(name.size() - 4);
        if (!owner.isEmpty() && !QFileInfo::exists(folder + owner))
            QFile::remove(folder + name);
    }
}

} // namespace kz
