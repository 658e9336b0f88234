/*
 * Splits a database location into folder and name, builds the temporary name and the rights check
 * on that split, and puts a finished database in place by a rename.
 */
#include "transfer_target.h"

#include "common/databases/rights_and_discounts.h"
#include "platform/db/error.h"
#include "platform/db/location.h"

namespace kz::maint {

QString folderOfLocation(const QString &location)
{
    // Whichever separator comes last wins, so mixed paths work; with neither, both searches give
    // -1 and the folder is empty.
    const qsizetype slash = std::max(location.lastIndexOf(QLatin1Char('/')), location.lastIndexOf(QLatin1Char('\\')));
    return slash < 0 ? QString() : location.left(slash + 1);
}

QString nameOfLocation(const QString &location)
{
    return location.mid(folderOfLocation(location).size());
}

QString temporaryLocationBeside(const QString &target)
{
    // "D:/data/Tarif.KZB" gives "D:/data/~new-Tarif.KZB": the same folder, so installing it is a
    // rename.
    return folderOfLocation(target) + QStringLiteral("~new-") + nameOfLocation(target);
}

bool mayWriteDatabases(const QString &target, DatabaseKind kind)
{
    const QString rights = GetUserRights(folderOfLocation(target),
                                         kind == DatabaseKind::Articles ? QStringLiteral("ARTICLES")
                                                                        : QStringLiteral("GROUPS"));
    return rights.compare(QLatin1String("RW"), Qt::CaseInsensitive) == 0;
}

bool installNewDatabase(const QString &temporary, const QString &target)
{
    try {
        db::renameDatabase(temporary, target);
        return true;
    } catch (const db::Error &) {
        return false;
    }
}

} // namespace kz::maint
