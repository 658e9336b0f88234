#pragma once
// The server engine of the layer: every database of a location
// "postgresql://host[:port]/name" is a database of that PostgreSQL server.

#include "database_p.h"

#include <QStringList>

namespace kz::db {

// A server location taken apart: the text libpq reads (scheme, host, port,
// options, without the database) and the database name.
struct ServerLocation
{
    QString server;   // "postgresql://host:port?options", handed to libpq as it is
    QString database; // decoded; empty for the server itself
    static ServerLocation parse(const QString &location);
    QString text() const; // the location text again
};


// The folder operations (location.h) on a server.
QStringList listServerDatabases(const QString &folder, const QStringList &nameFilters);
bool serverDatabaseExists(const QString &location);
void copyServerDatabase(const QString &source, const QString &target);
// True when the server copied the source's files (nobody else had it open),
// false when its committed rows were copied from one snapshot.
bool snapshotServerDatabase(const QString &source, const QString &target);
void renameServerDatabase(const QString &source, const QString &target);
void removeServerDatabase(const QString &location);
void grantServerDatabaseAccess(const QString &location, const QString &role, bool write);

} // namespace kz::db
