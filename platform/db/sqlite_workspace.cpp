// The SQLite engine: opening, creating and compacting files, the
// cross-process open locks, and the transaction levels of a connection.
//
// Invariants:
// - Every SqliteConnection of a workspace carries `level` == the workspace level
//   (databases opened inside a transaction join it at the current level).
// - A file's open lock fd is never closed while the process runs: closing any
//   descriptor of a file would drop the POSIX locks SQLite holds on it.
#include "sqlite_p.h"
#include "database_files.h"
#include "text_functions_p.h"
#include "platform/sys/durable_files.h"

#include <QAbstractEventDispatcher>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QThread>

#include <algorithm>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kz::db {

namespace {

// The byte the layer locks to mark opens; far from SQLite's own lock bytes.
constexpr off_t kOpenLockOffset = 0x50000000;
constexpr int kLayerFormat = 1;

// --- Open locks ----------------------------------------------------------------

struct OpenLock
{
    int fd = -1;
    bool writableFd = false;
    int shared = 0;
    int exclusive = 0;
    short held = F_UNLCK;
    std::vector<SqliteConnection *> connections; // this process's open connections to the file
};

// Never destroyed: databases held in static storage close after every other
// static of the program.
QHash<QString, OpenLock> &openLocks()
{
    static auto *locks = new QHash<QString, OpenLock>;
    return *locks;
}

bool setOfdLock(int fd, short type)
{
    struct flock lock = {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    lock.l_start = kOpenLockOffset;
    lock.l_len = 1;
    return fcntl(fd, F_OFD_SETLK, &lock) == 0;
}

short lockHeldElsewhere(int fd, short wanted)
{
    struct flock lock = {};
    lock.l_type = wanted;
    lock.l_whence = SEEK_SET;
    lock.l_start = kOpenLockOffset;
    lock.l_len = 1;
    if (fcntl(fd, F_OFD_GETLK, &lock) != 0)
        return F_WRLCK;
    return lock.l_type;
}

void applyLock(OpenLock &entry)
{
    const short wanted = entry.exclusive > 0 ? F_WRLCK : entry.shared > 0 ? F_RDLCK : F_UNLCK;
    if (wanted != entry.held && entry.fd >= 0 && setOfdLock(entry.fd, wanted))
        entry.held = wanted;
}

QString fileOf(const QString &key)
{
    return key.left(key.lastIndexOf(QLatin1Char('#')));
}

void registerOpen(const QString &key, bool exclusive);

// Registers one open of the file; throws 3045, 3356 or 3051 when refused (a
// refused first open holds nothing of the file).
void acquireOpen(const QString &key, bool exclusive)
{
    try {
        registerOpen(key, exclusive);
    } catch (...) {
        auto it = openLocks().find(key);
        if (it != openLocks().end() && it->shared <= 0 && it->exclusive <= 0 && it->connections.empty()) {
            if (it->fd >= 0)
                ::close(it->fd);
            openLocks().erase(it);
        }
        throw;
    }
}

void registerOpen(const QString &key, bool exclusive)
{
    OpenLock &entry = openLocks()[key];
    if (entry.fd < 0) {
        const QByteArray native = QFile::encodeName(fileOf(key));
        entry.fd = ::open(native.constData(), O_RDWR | O_CLOEXEC);
        entry.writableFd = entry.fd >= 0;
        if (entry.fd < 0)
            entry.fd = ::open(native.constData(), O_RDONLY | O_CLOEXEC);
        if (entry.fd < 0)
            throw Error(engine::kFileNotFound, QStringLiteral("Could not find file '%1'").arg(fileOf(key)));
    }
    if (entry.exclusive > 0)
        throw Error(engine::kOpenedExclusively, QStringLiteral("'%1' is opened exclusively").arg(fileOf(key)));
    if (exclusive && entry.shared > 0)
        throw Error(engine::kFileInUse, QStringLiteral("'%1' is already in use").arg(fileOf(key)));
    if (exclusive && !entry.writableFd)
        throw Error(engine::kCannotOpenForWriting, QStringLiteral("'%1' cannot be opened for writing").arg(fileOf(key)));
    const short wanted = exclusive ? F_WRLCK : F_RDLCK;
    if (entry.held != F_WRLCK && entry.held != wanted) {
        if (!setOfdLock(entry.fd, wanted)) {
            const short other = lockHeldElsewhere(entry.fd, wanted);
            if (other == F_WRLCK)
                throw Error(engine::kOpenedExclusively, QStringLiteral("'%1' is opened exclusively by another user").arg(fileOf(key)));
            throw Error(engine::kFileInUse, QStringLiteral("'%1' is already in use").arg(fileOf(key)));
        }
        entry.held = wanted;
    }
    ++(exclusive ? entry.exclusive : entry.shared);
}

// Unregisters one open; the last one lets the file go (its descriptor is
// closed), so that no file is held open, nor a deleted one kept on disk,
// once the program no longer uses it.
void releaseOpen(const QString &key, bool exclusive)
{
    auto it = openLocks().find(key);
    if (it == openLocks().end())
        return;
    --(exclusive ? it->exclusive : it->shared);
    applyLock(*it);
    if (it->shared <= 0 && it->exclusive <= 0 && it->connections.empty()) {
        if (it->fd >= 0)
            ::close(it->fd);
        openLocks().erase(it);
    }
}

// A read-only open of a file kept with a log makes the log and its shared
// memory beside the file, and cannot remove them as it closes. The last open
// of all, when the log is empty (a read writes nothing into it), removes
// them: a file only read is left as it was found, with nothing beside it.
// The open byte is taken whole first, so that no other open, here or in
// another process, is using them.
void removeReadOnlyLeftovers(const QString &key, const QString &path)
{
    auto it = openLocks().find(key);
    if (it == openLocks().end() || it->fd < 0 || !it->connections.empty() || it->shared + it->exclusive != 1)
        return;
    const QString log = path + QStringLiteral("-wal");
    const QFileInfo logInfo(log);
    if (!logInfo.exists() || logInfo.size() != 0 || !setOfdLock(it->fd, F_WRLCK))
        return;
    it->held = F_WRLCK;
    QFile::remove(path + QStringLiteral("-shm"));
    QFile::remove(log);
}

void forgetConnection(const QString &key, SqliteConnection *state)
{
    auto it = openLocks().find(key);
    if (it == openLocks().end())
        return;
    auto &list = it->connections;
    list.erase(std::remove(list.begin(), list.end(), state), list.end());
}

// The registry key of a file: its path and inode, so that a file deleted and
// created again under the same name is a new entry.
QString lockKeyOf(const QString &path)
{
    const QString canonical = QFileInfo(path).canonicalFilePath();
    const QString name = canonical.isEmpty() ? QFileInfo(path).absoluteFilePath() : canonical;
    struct stat info = {};
    const QByteArray native = QFile::encodeName(name);
    const qulonglong inode = ::stat(native.constData(), &info) == 0 ? qulonglong(info.st_ino) : 0;
    return name + QLatin1Char('#') + QString::number(inode);
}

// Holds one registered open for the life of a scope (compaction).
class ScopedOpen
{
public:
    ScopedOpen(const QString &key, bool exclusive) : m_key(key), m_exclusive(exclusive)
    {
        acquireOpen(key, exclusive);
    }
    ~ScopedOpen() { releaseOpen(m_key, m_exclusive); }

private:
    QString m_key;
    bool m_exclusive;
};

QString readVersion(sqlite3 *db)
{
    sqlite3_stmt *stmt = nullptr;
    int rc = sqlite3_prepare_v2(db, "SELECT value FROM kz_meta WHERE key = 'format'", -1, &stmt, nullptr);
    if (rc != SQLITE_OK) {
        const int extended = sqlite3_extended_errcode(db);
        if ((extended & 0xFF) == SQLITE_ERROR) // no kz_meta: a file of somebody else
            throw Error(engine::kNotADatabase, QStringLiteral("Not a database of the suite"));
        throwSqlite(db, rc);
    }
    QString version = QStringLiteral("3.0");
    rc = sqlite3_step(stmt);
    if (rc == SQLITE_ROW)
        version = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, 0)));
    sqlite3_finalize(stmt);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE)
        throwSqlite(db, rc);
    return version;
}

QString versionText(FormatVersion format)
{
    return format == FormatVersion::Jet3 ? QStringLiteral("3.0") : QStringLiteral("2.0");
}

void writeMeta(sqlite3 *db, const char *key, const QString &value)
{
    sqlite3_stmt *stmt = nullptr;
    if (sqlite3_prepare_v2(db, "INSERT OR REPLACE INTO kz_meta (key, value) VALUES (?, ?)", -1, &stmt, nullptr) != SQLITE_OK)
        throwSqlite(db, SQLITE_ERROR);
    sqlite3_bind_text(stmt, 1, key, -1, SQLITE_STATIC);
    const QByteArray utf8 = value.toUtf8();
    sqlite3_bind_text(stmt, 2, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
    const int rc = sqlite3_step(stmt);
    sqlite3_finalize(stmt);
    if (rc != SQLITE_DONE)
        throwSqlite(db, rc);
}

constexpr const char *kMetaSchema[] = {
    "PRAGMA journal_mode=WAL",
    "CREATE TABLE kz_meta (key TEXT PRIMARY KEY, value TEXT)",
    "CREATE TABLE kz_fields (table_name TEXT NOT NULL COLLATE NOCASE, position INTEGER NOT NULL,"
    " name TEXT NOT NULL, type INTEGER NOT NULL, size INTEGER NOT NULL, required INTEGER NOT NULL,"
    " allow_zero_length INTEGER NOT NULL, default_value ANY, attributes INTEGER NOT NULL,"
    " PRIMARY KEY (table_name, position))",
    "CREATE TABLE kz_indexes (table_name TEXT NOT NULL COLLATE NOCASE, position INTEGER NOT NULL,"
    " name TEXT NOT NULL, sqlite_name TEXT NOT NULL UNIQUE, fields TEXT NOT NULL, is_primary INTEGER NOT NULL,"
    " is_unique INTEGER NOT NULL, PRIMARY KEY (table_name, position))",
};

// Writes a compacted copy of the open `source` to the new file targetPath,
// marked with the format version and in WAL mode.
void vacuumInto(sqlite3 *source, const QString &targetPath, FormatVersion format)
{
    sqlite3_stmt *stmt = nullptr;
    int rc = sqlite3_prepare_v2(source, "VACUUM INTO ?", -1, &stmt, nullptr);
    if (rc == SQLITE_OK) {
        const QByteArray target = QFile::encodeName(targetPath);
        sqlite3_bind_text(stmt, 1, target.constData(), int(target.size()), SQLITE_TRANSIENT);
        rc = sqlite3_step(stmt);
    }
    sqlite3_finalize(stmt);
    if (rc != SQLITE_DONE)
        throwSqlite(source, rc);
    sqlite3 *target = openConnection(targetPath, SQLITE_OPEN_READWRITE);
    try {
        execSql(target, "PRAGMA journal_mode=WAL");
        writeMeta(target, "format", versionText(format));
    } catch (...) {
        sqlite3_close_v2(target);
        throw;
    }
    sqlite3_close_v2(target);
}

} // namespace

// --- Connections ------------------------------------------------------------------

static bool hasSqliteHeader(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return true; // let SQLite report what it finds
    return file.read(16) == QByteArray("SQLite format 3\0", 16);
}

// The helper threads a large sort may use: one that outgrows its memory
// sorts its parts on them while the rows are still being read, instead of
// after the last one (the order is the same).
int sortThreads()
{
    return std::clamp(QThread::idealThreadCount() - 1, 1, 3);
}

SqliteConnection *idleConnectionOf(const QString &path, const SqliteConnection *except)
{
    const auto entry = openLocks().constFind(lockKeyOf(path));
    if (entry == openLocks().cend())
        return nullptr;
    for (SqliteConnection *connection : entry->connections) {
        if (connection == except || !connection->db || connection->thread != QThread::currentThread()
            || connection->level != 0 || connection->readingRows || connection->deferredWrites
            || connection->editTransactionOwner || !sqlite3_get_autocommit(connection->db))
            continue;
        connection->releaseCursors();
        if (sqlite3_txn_state(connection->db, nullptr) == SQLITE_TXN_NONE)
            return connection;
    }
    return nullptr;
}

sqlite3 *openConnection(const QString &path, int flags)
{
    sqlite3 *db = nullptr;
    const int rc = sqlite3_open_v2(QFile::encodeName(path).constData(), &db, flags | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        const int extended = db ? sqlite3_extended_errcode(db) : rc;
        const QString message = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString();
        sqlite3_close_v2(db);
        throw Error(engineNumberFor(extended, message), message + QLatin1String(": ") + path);
    }
    sqlite3_extended_result_codes(db, 1);
    sqlite3_busy_timeout(db, busyTimeout());
    sqlite3_limit(db, SQLITE_LIMIT_WORKER_THREADS, sortThreads());
    registerTextFunctions(db);
    return db;
}


void checkFileToOpen(const QString &path, bool writable)
{
    const QFileInfo info(path);
    if (!info.exists())
        throw Error(engine::kFileNotFound, QStringLiteral("Could not find file '%1'").arg(path));
    if (!hasSqliteHeader(path))
        throw Error(engine::kNotADatabase, QStringLiteral("'%1' is not a database").arg(path));
    if (writable && !info.isWritable())
        throw Error(engine::kCannotOpenForWriting, QStringLiteral("'%1' cannot be opened for writing").arg(path));
}

// --- SqliteConnection --------------------------------------------------------------------

SqliteConnection::~SqliteConnection()
{
    closeConnection();
}

void SqliteConnection::closeConnection()
{
    if (!db)
        return;
    closeKeptWrite();
    for (RecordsetState *recordset : recordsets)
        recordset->releaseStatements();
    closeRecordsets();
    finalizeStatements();
    sqlite3_close_v2(db); // rolls back what is pending; the last connection merges the log
    db = nullptr;
    hooksInstalled = false;
    rowWatches.clear();
    writesPending = false;
    editTransactionOwner = nullptr;
    ++lockEpoch;
    forgetConnection(lockPath, this);
    if (readOnly)
        removeReadOnlyLeftovers(lockPath, path);
    releaseOpen(lockPath, exclusive);
    if (workspace) {
        auto &list = workspace->databases;
        list.erase(std::remove(list.begin(), list.end(), this), list.end());
    }
    tables.clear();
}

void SqliteConnection::enterLevel(int target)
{
    closeKeptWrite();
    if (level == 0 && target > 0 && editTransactionOwner) {
        // The edit transaction open outside any becomes the first level.
        editTransactionOwner = nullptr;
        level = 1;
    }
    while (level < target) {
        const int next = level + 1;
        const QByteArray sql = next == 1 ? QByteArray("BEGIN DEFERRED") : "SAVEPOINT kz" + QByteArray::number(next);
        execSql(db, sql.constData());
        level = next;
    }
}

void SqliteConnection::commitLevel()
{
    releaseCursors();
    const QByteArray sql = level == 1 ? QByteArray("COMMIT") : "RELEASE kz" + QByteArray::number(level);
    execSql(db, sql.constData());
    --level;
    if (level == 0)
        ++lockEpoch;
}

void SqliteConnection::rollbackLevel()
{
    releaseCursors();
    if (level == 1) {
        execSql(db, "ROLLBACK");
    } else {
        const QByteArray name = "kz" + QByteArray::number(level);
        execSql(db, ("ROLLBACK TO " + name).constData());
        execSql(db, ("RELEASE " + name).constData());
    }
    --level;
    if (level == 0)
        ++lockEpoch;
    ++generation;
    rowsUnknown();
    forgetSchema();
}

namespace {

// SQLite copies the log into the file at the commit that leaves it at 1000
// pages or more; the connections that wait for an idle moment do it then,
// unless the log reaches many times that first.
constexpr int kLogPagesToCopy = 1000;
constexpr int kMostLogPagesWaiting = 16 * kLogPagesToCopy;

int onLogCommit(void *context, sqlite3 *db, const char *name, int pages)
{
    if (pages >= kMostLogPagesWaiting)
        sqlite3_wal_checkpoint_v2(db, name, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
    else if (pages >= kLogPagesToCopy)
        static_cast<SqliteConnection *>(context)->copyLogWhenIdle();
    return SQLITE_OK;
}

} // namespace

void SqliteConnection::copyLogWhenIdle()
{
    if (logCopyWaits || !db)
        return;
    QAbstractEventDispatcher *loop = QAbstractEventDispatcher::instance(QThread::currentThread());
    if (!loop) {
        sqlite3_wal_checkpoint_v2(db, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
        return;
    }
    logCopyWaits = true;
    const std::weak_ptr<Connection> weak = weak_from_this();
    QObject::connect(
        loop, &QAbstractEventDispatcher::aboutToBlock, loop,
        [weak] {
            const std::shared_ptr<Connection> held = weak.lock();
            if (!held)
                return;
            auto &connection = static_cast<SqliteConnection &>(*held);
            connection.logCopyWaits = false;
            if (!connection.db)
                return;
            // A transaction still open (a question asked in its middle): later.
            if (!sqlite3_get_autocommit(connection.db) || connection.readingRows) {
                connection.copyLogWhenIdle();
                return;
            }
            sqlite3_wal_checkpoint_v2(connection.db, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
        },
        Qt::SingleShotConnection);
}

void SqliteConnection::keepFewPagesInMemory()
{
    // 2 MB in place of the 32 MB an open gives, as much as a connection
    // keeps by default: the upper pages of the indexes a browser walks again
    // and again (its families, its sort orders) stay, and a walk reaching
    // pages it never read soon reuses the memory of the oldest instead of
    // allocating and touching more at every page.
    execSql(db, "PRAGMA cache_size=-2048");
}

// --- Engine ------------------------------------------------------------------------------

namespace {

class SqliteEngine final : public Engine
{
public:
    std::shared_ptr<Connection> open(const QString &path, const OpenOptions &options) override;
    void create(const QString &path, FormatVersion format, const QString &locale) override;
    void compact(const QString &sourcePath, const QString &targetPath, FormatVersion format) override;
    void compactInPlace(const QString &path, const QString &keptCopyPath, FormatVersion format) override;
};

} // namespace

Engine &sqliteEngine()
{
    static SqliteEngine engine;
    return engine;
}

std::shared_ptr<Connection> SqliteEngine::open(const QString &path, const OpenOptions &options)
{
    checkFileToOpen(path, !options.readOnly);
    auto state = std::make_shared<SqliteConnection>();
    state->path = path;
    state->lockPath = lockKeyOf(path);
    state->thread = QThread::currentThread();
    state->readOnly = options.readOnly;
    acquireOpen(state->lockPath, options.exclusive);
    state->exclusive = options.exclusive;
    try {
        state->db = openConnection(path, options.readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE);
        execSql(state->db, "PRAGMA synchronous=NORMAL");
        // A calculation walks a whole estimate several times (its tasks, then
        // their lines): up to 32 MB of its pages stay in memory between the
        // walks instead of being read again from the file (2 MB by default,
        // less than an estimate of a few thousand tasks).
        // A connection that holds its database alone for writing does the
        // bulk runs (a price list read into a new database, an upgrade): up
        // to 128 MB, so that the pages of its indexes are written once at the
        // commit rather than spilled and read again while the rows go in.
        execSql(state->db, options.exclusive && !options.readOnly ? "PRAGMA cache_size=-131072"
                                                                  : "PRAGMA cache_size=-32768");
        // The bulk runs of a connection holding its database alone copy the
        // log as SQLite does; the others when their thread is idle.
        if (!options.exclusive && !options.readOnly)
            sqlite3_wal_hook(state->db, &onLogCommit, state.get());
        readVersion(state->db);
    } catch (...) {
        if (state->db)
            sqlite3_close_v2(state->db);
        state->db = nullptr;
        if (options.readOnly)
            removeReadOnlyLeftovers(state->lockPath, path);
        releaseOpen(state->lockPath, options.exclusive);
        throw;
    }
    openLocks()[state->lockPath].connections.push_back(state.get());
    return state;
}

void SqliteEngine::create(const QString &path, FormatVersion format, const QString &locale)
{
    const QFileInfo info(path);
    if (path.trimmed().isEmpty() || !info.absoluteDir().exists())
        throw Error(engine::kInvalidPath, QStringLiteral("'%1' is not a valid path").arg(path));
    if (info.exists())
        throw Error(engine::kDatabaseExists, QStringLiteral("Database '%1' already exists").arg(path));
    sqlite3 *db = openConnection(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_EXCLUSIVE);
    try {
        for (const char *sql : kMetaSchema)
            execSql(db, sql);
        writeMeta(db, "layer_format", QString::number(kLayerFormat));
        writeMeta(db, "format", versionText(format));
        writeMeta(db, "locale", locale);
    } catch (...) {
        sqlite3_close_v2(db);
        throw;
    }
    sqlite3_close_v2(db);
}

void SqliteEngine::compact(const QString &sourcePath, const QString &targetPath, FormatVersion format)
{
    if (QFileInfo::exists(targetPath))
        throw Error(engine::kDatabaseExists, QStringLiteral("Database '%1' already exists").arg(targetPath));
    checkFileToOpen(sourcePath, false);
    ScopedOpen hold(lockKeyOf(sourcePath), true);
    // Nothing is written into the source, but a read-only connection makes
    // the copy several times slower and larger: the new file's indexes then
    // take their keys one by one, each sought from the top, their pages
    // spilled and read again, instead of being filled in order. A source that
    // cannot be written is still read read-only.
    sqlite3 *source = openConnection(sourcePath, QFileInfo(sourcePath).isWritable() ? SQLITE_OPEN_READWRITE
                                                                                    : SQLITE_OPEN_READONLY);
    try {
        execSql(source, "PRAGMA cache_size=-131072"); // a bulk run, as a connection holding its database alone
        vacuumInto(source, targetPath, format);
    } catch (...) {
        sqlite3_close_v2(source);
        throw;
    }
    sqlite3_close_v2(source);
}

void SqliteEngine::compactInPlace(const QString &path, const QString &keptCopyPath, FormatVersion format)
{
    checkFileToOpen(path, true);
    if (!keptCopyPath.isEmpty() && QFileInfo::exists(keptCopyPath))
        throw Error(engine::kDatabaseExists, QStringLiteral("Database '%1' already exists").arg(keptCopyPath));
    ScopedOpen hold(lockKeyOf(path), true);
    const QString compacted = path + QStringLiteral(".kzcompact");
    QFile::remove(compacted);
    // The log goes into the file first; closing this last connection then
    // removes it, so no log of the old file stays beside the new one.
    sqlite3 *source = openConnection(path, SQLITE_OPEN_READWRITE);
    try {
        execSql(source, "PRAGMA wal_checkpoint(TRUNCATE)");
        vacuumInto(source, compacted, format);
    } catch (...) {
        sqlite3_close_v2(source);
        QFile::remove(compacted);
        throw;
    }
    sqlite3_close_v2(source);
    const QByteArray native = QFile::encodeName(path);
    if (!keptCopyPath.isEmpty() && ::link(native.constData(), QFile::encodeName(keptCopyPath).constData()) != 0
        && !QFile::copy(path, keptCopyPath)) {
        QFile::remove(compacted);
        throw Error(engine::kCannotOpenForWriting, QStringLiteral("'%1' cannot be written").arg(keptCopyPath));
    }
    if (!sys::renameDurably(compacted, path)) {
        QFile::remove(compacted);
        throw Error(engine::kCannotOpenForWriting, QStringLiteral("'%1' cannot be replaced").arg(path));
    }
}

bool snapshotSqliteFile(const QString &source, const QString &target)
{
    if (!QFileInfo(source).isFile() || !hasSqliteHeader(source))
        return false;
    sqlite3 *from = nullptr, *to = nullptr;
    const auto close = [&] {
        sqlite3_close(from);
        sqlite3_close(to);
    };
    const auto failed = [&](sqlite3 *db, const QString &path) {
        const int code = db ? sqlite3_extended_errcode(db) : SQLITE_CANTOPEN;
        const QString message = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QStringLiteral("cannot open");
        close();
        QFile::remove(target);
        throw Error(code == SQLITE_BUSY || code == SQLITE_LOCKED ? engine::kLockedByUser : engine::kCannotOpenForWriting,
                    QStringLiteral("'%1': %2").arg(path, message));
    };
    if (sqlite3_open_v2(QFile::encodeName(source).constData(), &from, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK)
        failed(from, source);
    sqlite3_busy_timeout(from, busyTimeout());
    if (sqlite3_open_v2(QFile::encodeName(target).constData(), &to, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                        nullptr) != SQLITE_OK)
        failed(to, target);
    // The copy is a new file renamed into place once complete (and flushed
    // then): it needs no journal of its own.
    sqlite3_exec(to, "PRAGMA journal_mode=OFF", nullptr, nullptr, nullptr);
    sqlite3_exec(to, "PRAGMA synchronous=OFF", nullptr, nullptr, nullptr);
    // All pages in one step, under one read lock of the source: what its
    // writers commit meanwhile waits for the next copy.
    sqlite3_backup *backup = sqlite3_backup_init(to, "main", from, "main");
    if (!backup)
        failed(to, target);
    int rc = SQLITE_OK;
    QElapsedTimer waited;
    waited.start();
    while ((rc = sqlite3_backup_step(backup, -1)) == SQLITE_BUSY || rc == SQLITE_LOCKED) {
        if (waited.elapsed() > busyTimeout())
            break;
        QThread::msleep(20);
    }
    sqlite3_backup_finish(backup);
    if (rc != SQLITE_DONE)
        failed(sqlite3_errcode(to) != SQLITE_OK ? to : from, source);
    close();
    return true;
}

void completeDatabaseFile(const QString &path)
{
    const QFileInfo info(path);
    if (!info.isFile() || !hasSqliteHeader(path))
        return;
    const QString key = lockKeyOf(path);
    std::vector<SqliteConnection *> connections;
    if (auto it = openLocks().find(key); it != openLocks().end())
        connections = it->connections;
    for (SqliteConnection *connection : connections) {
        // Closing rolls back: changes not yet committed are never dropped here.
        if (connection->db && sqlite3_txn_state(connection->db, nullptr) == SQLITE_TXN_WRITE)
            throw Error(engine::kFileInUse, QStringLiteral("'%1' holds changes not yet committed").arg(path));
    }
    for (SqliteConnection *connection : connections)
        connection->closeConnection();

    const QString log = path + QStringLiteral("-wal");
    const QString shared = path + QStringLiteral("-shm");
    if (!QFileInfo::exists(log) && !QFileInfo::exists(shared))
        return; // the file alone already holds everything
    if (!info.isWritable() || !QFileInfo(info.absolutePath()).isWritable()) {
        if (QFileInfo(log).size() == 0)
            return; // an empty log holds nothing
        throw Error(engine::kCannotOpenForWriting,
                    QStringLiteral("The log beside '%1' cannot be written into it").arg(path));
    }
    ScopedOpen hold(key, true);
    sqlite3 *db = openConnection(path, SQLITE_OPEN_READWRITE);
    int logFrames = 0;
    try {
        execSql(db, "PRAGMA schema_version"); // the first read finds the log and recovers it
    } catch (...) {
        sqlite3_close_v2(db);
        throw;
    }
    int copiedFrames = 0;
    const int rc = sqlite3_wal_checkpoint_v2(db, nullptr, SQLITE_CHECKPOINT_TRUNCATE, &logFrames, &copiedFrames);
    if (rc != SQLITE_OK) {
        try {
            throwSqlite(db, rc, path);
        } catch (...) {
            sqlite3_close_v2(db);
            throw;
        }
    }
    if (logFrames != copiedFrames) { // another process still reads an older state
        sqlite3_close_v2(db);
        throw Error(engine::kLockedByUser, QStringLiteral("'%1' is in use by another program").arg(path));
    }
    // The last connection of the file removes its log and shared memory.
    sqlite3_close_v2(db);
}

} // namespace kz::db
