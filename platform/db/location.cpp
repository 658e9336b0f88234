// Locations and the folder operations, handed to the engine of the location.
#include "location.h"

#include "database.h"
#include "database_files.h"
#include "server_p.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

namespace kz::db {

// Every choice of engine in the folder operations rests on this test of the text alone; nothing is
// opened. The pattern is anchored at the start, so a file path that merely contains "postgres:/"
// further on stays a file path.
bool isServerLocation(const QString &location)
{
    static const QRegularExpression scheme(QStringLiteral("^postgres(ql)?:/"), QRegularExpression::CaseInsensitiveOption);
    return scheme.match(location).hasMatch();
}

QString databaseLocation(const QString &folder, const QString &name)
{
    if (isServerLocation(folder)) {
        ServerLocation location = ServerLocation::parse(folder);
        // A server has no directories, so the folder becomes a prefix of the database name: folder
        // "data" and name "Base.KZB" give "data/Base.KZB". Without a folder the name stands alone,
        // with no leading slash.
        location.database = location.database.isEmpty() ? name : location.database + QLatin1Char('/') + name;
        return location.text();
    }
    return QDir(folder).filePath(name);
}

QStringList listDatabases(const QString &folder, const QStringList &nameFilters)
{
    if (isServerLocation(folder))
        return listServerDatabases(folder, nameFilters);
    QDir dir(folder);
    // With no filters every file of the directory is listed, whether or not it is a database.
    // Subdirectories are left out.
    QStringList names = dir.entryList(nameFilters, QDir::Files, QDir::Name | QDir::IgnoreCase);
    return names;
}

bool databaseExists(const QString &location)
{
    if (isServerLocation(location))
        return serverDatabaseExists(location);
    // Tells only that a regular file is there, not that it holds a database.
    return QFileInfo(location).isFile();
}

void copyDatabase(const QString &source, const QString &target)
{
    // A mixed pair is refused before either side is touched, because each engine's copy takes two
    // locations of its own kind. The error number, 3044, falls in the class Other.
    if (isServerLocation(source) != isServerLocation(target))
        throw Error(engine::kInvalidPath, QStringLiteral("'%1' and '%2' are not of one engine").arg(source, target));
    if (isServerLocation(source))
        copyServerDatabase(source, target);
    else
        copyDatabaseFile(source, target);
}

void snapshotDatabase(const QString &source, const QString &target)
{
    // The same check as in copyDatabase; only the engine's function differs, the one that copies a
    // single moment of a database in use.
    if (isServerLocation(source) != isServerLocation(target))
        throw Error(engine::kInvalidPath, QStringLiteral("'%1' and '%2' are not of one engine").arg(source, target));
    if (isServerLocation(source))
        snapshotServerDatabase(source, target);
    else
        snapshotDatabaseFile(source, target);
}

void renameDatabase(const QString &source, const QString &target)
{
    // A rename across engines would have to be a copy and a delete, so it is refused like a mixed
    // copy.
    if (isServerLocation(source) != isServerLocation(target))
        throw Error(engine::kInvalidPath, QStringLiteral("'%1' and '%2' are not of one engine").arg(source, target));
    if (isServerLocation(source))
        renameServerDatabase(source, target);
    else
        renameDatabaseFile(source, target);
}

void removeDatabase(const QString &location)
{
    if (isServerLocation(location))
        removeServerDatabase(location);
    else
        removeDatabaseFile(location);
}

void compactDatabase(const QString &location)
{
    // Handed on for both kinds of location; no engine is chosen here.
    Workspace::compactInPlace(location);
}

void grantDatabaseAccess(const QString &location, const QString &role, DatabaseAccess access)
{
    // The server function takes a flag: true for ReadWrite, false for ReadOnly. For a file
    // location the call returns without an error, so callers need not test the engine first.
    if (isServerLocation(location))
        grantServerDatabaseAccess(location, role, access == DatabaseAccess::ReadWrite);
}

} // namespace kz::db
