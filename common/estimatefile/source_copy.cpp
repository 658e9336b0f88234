/*
 * Makes a private copy of an estimate, checks it and upgrades it, all within the constructor, and
 * deletes it in the destructor. The route depends on the chosen file: a .DVZ archive is copied
 * first and that copy unzipped, anything else is copied as a database. The copy is then read for
 * release and language, and opened for the upgrade. Because m_path is set last, a non-empty path()
 * means that each step succeeded.
 */
#include "source_copy.h"

#include "estimate_archive.h"
#include "estimate_file_info.h"
#include "estimate_paths.h"
#include "loading_upgrades.h"

#include "common/folders.h"
#include "common/message_table.h"
#include "common/user_prompts.h"
#include "platform/db/database.h"
#include "platform/db/error.h"

#include <QFile>
#include <QFileInfo>
#include <QUuid>

namespace kz {

namespace {

QString privateName(const QString &extension)
{
    // "LP", twelve upper-case hexadecimal digits of a fresh UUID, then the extension, so that
    // copies made side by side do not collide.
    return QStringLiteral("LP") + QUuid::createUuid().toString(QUuid::Id128).left(12).toUpper() + extension;
}

} // namespace

SourceCopy::SourceCopy(const QString &chosen, const QString &folder) : m_chosen(chosen)
{
    const QString privateCopy = (folder.isEmpty() ? cacheFolder() : withSlash(folder)) + privateName(QStringLiteral(".DEV"));
    if (!folder.isEmpty() && hasExtension(chosen, QStringLiteral(".DVZ"))) {
        // A copy of the archive in the folder is unzipped there and goes.
        const QString archive = withSlash(folder) + QFileInfo(privateCopy).completeBaseName() + QStringLiteral(".DVZ");
        if (!QFile::copy(chosen, archive)) {
            showMessage(msg(9949), MessageIcon::Critical);
            return;
        }
        const bool unzipped = ZipOrUnzipEstimate(QString(), archive, ArchiveMode::KillArchive);
        // The archive's copy goes whether or not the unzip worked, before the result is looked at.
        QFile::remove(archive);
        if (!unzipped)
            return;
    } else if (hasExtension(chosen, QStringLiteral(".DVZ"))) {
        // The archive is unzipped from a private copy, under a private name.
        const QString archive = TempPath + QFileInfo(privateCopy).completeBaseName() + QStringLiteral(".DVZ");
        if (!QFile::copy(chosen, archive)) {
            showMessage(msg(9949), MessageIcon::Critical);
            return;
        }
        const bool unzipped = ZipOrUnzipEstimate(QString(), archive, ArchiveMode::DezipInCache);
        QFile::remove(archive);
        if (!unzipped)
            return;
    } else if (!copyEstimateDatabase(chosen, privateCopy)) {
        showMessage(msg(9949), MessageIcon::Critical);
        return;
    }
    const EstimateFileInfo info = ReadEstimateFileInfo(privateCopy, true, chosen);
    const QString language = msg(7002);
    // A file marked "Français" also passes when message 7002 reads "French".
    const bool sameLanguage = info.language == language
                              || (info.language == QStringLiteral("Français") && language == QStringLiteral("French"));
    if (info.cannotOpen || info.version == 0 || info.version > 607 || !sameLanguage) {
        // ReadEstimateFileInfo has already told the user about a file it cannot open.
        if (!info.cannotOpen)
            showMessage(msg(9949), MessageIcon::Exclamation);
        removeEstimateDatabase(privateCopy);
        return;
    }
    try {
        db::Database database = db::Workspace::defaultWorkspace().openDatabase(privateCopy, {true, false, {}});
        // A failed upgrade is thrown so that it shares the handler below; `database` is destroyed
        // before that handler removes the file.
        if (upgradeEstimateWhileLoading(database).failed)
            throw db::Error(0, msg(9949));
    } catch (const db::Error &error) {
        ReportEstimateOpenError(chosen, error);
        removeEstimateDatabase(privateCopy);
        return;
    }
    m_path = privateCopy;
}

SourceCopy::~SourceCopy()
{
    if (!m_path.isEmpty())
        removeEstimateDatabase(m_path);
}

} // namespace kz
