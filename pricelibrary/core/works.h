#pragma once
// The library's works turned into one group database per trade: a group per
// work with its material lines and its workshop and site labour, the
// component works of a composite work added as lines pointing to the group
// database where each landed, and the macro-works of the trades "R1" to
// "R5" as groups of works. Each database is written under a working name
// that the caller renames into place.

#include "pricelibrary/core/materials.h"

#include <QHash>
#include <QList>
#include <QString>

namespace kz::pricelib {

// A group database made: its working name and its final name in the folder.
struct MadeDatabase
{
    QString workingName;
    QString finalName;
};

struct WorksResult
{
    bool ok = false;
    QString error;
    QList<MadeDatabase> databases;
    int groups = 0;
};

// The file name of a trade's group database: the name in proper case, cut to
// 30 characters, with the trade code so that two trades never share a file,
// and the characters a file name cannot hold replaced.
QString groupDatabaseName(const QString &tradeName, const QString &tradeCode);

// The final names of the group databases the library's trades will get
// (empty when "ce.Seq" cannot be read: the conversion then says why).
QStringList groupDatabaseNames(const QString &workFolder);

// Makes the group databases in `folder` (database folder `folderNumber`)
// from the files of `workFolder`; `articles` by library identifier (material
// identifiers, "ATELIER-" and "CHANTIER-" + trade code). On a failure the
// databases made so far are listed for the caller to remove.
WorksResult buildGroupDatabases(const QString &workFolder, const QString &folder, int folderNumber,
                                const QHash<QString, ArticleLineData> &articles, const ConversionReport &report);

} // namespace kz::pricelib
