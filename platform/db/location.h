#pragma once
// Where the databases of the suite live. A location is a file path (SQLite,
// the default) or a database of a PostgreSQL server:
//   postgresql://host[:port]/folder[/name][?option=value...]
// The host, port and options are read by the server's client library itself
// (user and password come from its own files or environment: ~/.pgpass,
// PGSERVICE, PGUSER...), never from the suite's settings. The path names the
// database: a database folder of the settings may name a server location, and
// each database "of that folder" is the server's database "folder/name".
//
// The folder operations below are the only way the suite lists, copies,
// renames, deletes or compacts the databases of a folder, whatever its engine.

#include "error.h"
#include "schema.h"

#include <QString>
#include <QStringList>
#include <optional>

namespace kz::db {

// True for a server location ("postgresql://..." or "postgres://...",
// without regard to case; also with one slash, as a cleaned path leaves it).
bool isServerLocation(const QString &location);

// The location of the database `name` of a folder (a directory, or a server
// location).
QString databaseLocation(const QString &folder, const QString &name);

// The databases of a folder whose names match one of the wildcard patterns
// ("*.mdb"; without regard to case), sorted by name.
QStringList listDatabases(const QString &folder, const QStringList &nameFilters = {});
bool databaseExists(const QString &location);
// Copies the complete database at `source` to `target` (replacing it).
void copyDatabase(const QString &source, const QString &target);
// Copies the database at `source` to `target` (replacing it) as it stood at
// one moment, while other users keep it open and go on writing: the copy
// holds what was committed then, never part of a transaction. On a server the
// copy is read in one snapshot of the source; a file is copied page by page
// under one read lock.
void snapshotDatabase(const QString &source, const QString &target);
// Renames the database at `source` to `target` (replacing it).
void renameDatabase(const QString &source, const QString &target);
// Deletes the database at `location`; a missing one is no error.
void removeDatabase(const QString &location);
// Compacts the database at `location` in place (Workspace::compactInPlace).
void compactDatabase(const QString &location);

// What a user may do with a database, as the suite's rights file says.
enum class DatabaseAccess { ReadOnly, ReadWrite };

// On a server, gives the server's role `role` (an existing login) exactly
// this access to the database at `location`, to its present tables and to
// those made later, so that a client that ignores the rights file still
// cannot write where it says no (writes then fail with 3027). A file
// location has no roles: its rights are the rights file's alone, and this
// does nothing. Needs the rights of the database's owner.
void grantDatabaseAccess(const QString &location, const QString &role, DatabaseAccess access);

// The write test of a database folder: a directory takes a file "Check.tmp"
// (created, closed and deleted at once); a server location answers. False
// for an empty folder text.
bool folderAcceptsWrites(const QString &folder);

// The rights file "KZRIGHTS.RGT" of a folder: its bytes, or nothing when the
// folder has none. On a server the file is the one row of the database of
// that name. An unreadable file raises an error.
std::optional<QByteArray> readRightsFile(const QString &folder);
// Replaces the rights file of a folder whole (written beside, then renamed
// over the old one, so a failure leaves the old file); nothing removes it.
void writeRightsFile(const QString &folder, const std::optional<QByteArray> &bytes);

// The small files named after a database, beside it ("Base.kz3" beside
// "Base.kzc"): its markers and settings. The location of such a file is the
// database's location with its last characters replaced by `extension`; on a
// server the file is the one row of the small database of that name, so a
// server folder keeps them as a directory does.
QString besideFileLocation(const QString &databaseLocation, const QString &extension);
bool besideFileExists(const QString &location);
// Its bytes, or nothing when there is none. An unreadable file raises an error.
std::optional<QByteArray> readBesideFile(const QString &location);
// Replaces it whole (written beside, then renamed over the old one);
// nothing removes it.
void writeBesideFile(const QString &location, const std::optional<QByteArray> &bytes);

// True when the database at `location` is open anywhere (in this process or
// another, on this machine or another), so that renaming or deleting it would
// pull it from under its user: the exclusive open that checks it is refused.
bool databaseInUse(const QString &location);

} // namespace kz::db
