#pragma once
// Moving database files. A file in WAL mode holds its latest committed
// changes in the "-wal" log beside it for as long as a connection has it open
// (and after a run that ended without closing it): a copy, zip or rename of
// the file alone would lose them, and a log left behind under a name would be
// replayed onto the next file given that name. Every place that copies, zips,
// renames, compacts or deletes a database file goes through these, so that
// the file moved is the whole database and no log stays behind.
//
// Each one throws kz::db::Error when it cannot do its work; the files are
// then as they were, except that this process's connections to the source
// may have been closed.

#include "error.h"

#include <QString>

namespace kz::db {

// Brings the database file at `path` to a complete state: every connection of
// this process to it is closed (their recordsets detached; their owners open
// the file again when they need it), the write-ahead log is checkpointed into
// the file and the "-wal" and "-shm" files beside it are removed. A
// connection holding changes not yet committed refuses (3045) instead of
// losing them; so does another program reading an older state of the file
// (3260). A missing file, or one that is not a database, is left as it is.
void completeDatabaseFile(const QString &path);

// Copies the complete database at `source` to `target`, replacing a file
// there (and whatever log it left). The copy is readable and writable by its
// owner, whatever the permissions of the source.
void copyDatabaseFile(const QString &source, const QString &target);
// Copies the database at `source` to `target` as it stands at one moment,
// while other connections (of this process or others) keep it open and go on
// writing: the copy holds what was committed then. Written beside the target
// and renamed over it. A file that is no SQLite database is copied whole.
void snapshotDatabaseFile(const QString &source, const QString &target);
// Renames the complete database at `source` to `target` in one step,
// replacing a file there; flushed to the disk before and after the rename.
void renameDatabaseFile(const QString &source, const QString &target);
// Deletes the database at `path` with its log and shared-memory files; a
// missing file is no error.
void removeDatabaseFile(const QString &path);

} // namespace kz::db
