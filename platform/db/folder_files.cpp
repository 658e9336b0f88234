// The files a database folder keeps beside its databases: the write test, the
// rights file and the small files named after a database (its markers and
// settings), in the folder itself or, for a server location, in a small
// database of the server named after the file.
#include "location.h"

#include "database.h"
#include "recordset.h"
#include "platform/sys/durable_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace kz::db {

namespace {

const QString kRightsFileName = QStringLiteral("KZRIGHTS.RGT");
const QString kRightsTable = QStringLiteral("RightsFile");

// The file `name` of a directory, its name compared without regard to case;
// the exact path when none exists.
QString fileOfFolder(const QString &folder, const QString &name)
{
    // The exact name wins. Otherwise the filter of entryList, which ignores case, finds for
    // example "kzrights.rgt" on a file system that tells case apart. When nothing matches, the
    // path returned is the one a new file will be created at.
    const QDir dir(folder);
    if (dir.exists(name))
        return dir.filePath(name);
    const QStringList matches = dir.entryList({name}, QDir::Files);
    return dir.filePath(matches.isEmpty() ? name : matches.first());
}

QString serverRightsLocation(const QString &folder)
{
    // The same search by name as fileOfFolder, so that a rights database stored in another case is
    // reused and no second one is made beside it.
    const QStringList found = listDatabases(folder, {kRightsFileName});
    return databaseLocation(folder, found.isEmpty() ? kRightsFileName : found.first());
}

// A file kept on a server: the one row of the one table of its database.
std::optional<QByteArray> readServerFile(const QString &location, const QString &table)
{
    if (!databaseExists(location))
        return std::nullopt;
    Database database = Workspace::defaultWorkspace().openDatabase(location, {false, true, {}});
    Recordset rows = database.openRecordset(QStringLiteral("SELECT Content FROM ") + table);
    // A database without a row is an existing but empty file: the caller gets an empty array,
    // which is not the same as nullopt for a missing one.
    if (rows.eof())
        return QByteArray();
    return rows.value(0).toByteArray();
}

void writeServerFile(const QString &location, const QString &table, const std::optional<QByteArray> &bytes)
{
    // No bytes means delete, as in writePlainFile; removeDatabase accepts a missing database, so
    // deleting twice is no error.
    if (!bytes) {
        removeDatabase(location);
        return;
    }
    Workspace &workspace = Workspace::defaultWorkspace();
    if (!databaseExists(location)) {
        // The handle that creates the table goes out of scope with this block, before the database
        // is opened again below.
        Database created = workspace.createDatabase(location);
        created.createTable({table, {FieldDef{QStringLiteral("Content"), FieldType::LongBinary}}, {}});
    }
    Database database = workspace.openDatabase(location);
    // Delete and insert are committed together, so the table keeps its single row and the old
    // content is not lost without the new one taking its place. The table name is joined in as
    // text because a parameter cannot stand for an identifier; the callers pass only the constants
    // of this file.
    TransactionGuard transaction(workspace);
    database.execute(QStringLiteral("DELETE FROM ") + table);
    database.execute(QStringLiteral("INSERT INTO ") + table + QStringLiteral(" (Content) VALUES (?)"), {Value(*bytes)});
    transaction.commit();
}

std::optional<QByteArray> readPlainFile(const QString &path)
{
    // A directory of that name counts as no file. A file that exists but cannot be opened raises
    // an error instead, so that it is not mistaken for a missing one.
    if (!QFileInfo(path).isFile())
        return std::nullopt;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw Error(engine::kCannotOpenForWriting, QStringLiteral("'%1' cannot be read").arg(path));
    return file.readAll();
}

void writePlainFile(const QString &path, const std::optional<QByteArray> &bytes)
{
    if (!bytes) {
        // Existence is tested first because QFile::remove also fails on a missing file, which is
        // no error here.
        if (QFileInfo::exists(path) && !QFile::remove(path))
            throw Error(engine::kCannotOpenForWriting, QStringLiteral("'%1' cannot be deleted").arg(path));
        return;
    }
    // Written beside and renamed over the old file: a failure leaves it whole.
    QSaveFile file(path);
    // The conditions run in order, and a short write stops before the commit. QSaveFile then drops
    // its temporary file when it is destroyed, and the old file stays.
    if (!file.open(QIODevice::WriteOnly) || file.write(*bytes) != bytes->size() || !sys::commitDurably(file))
        throw Error(engine::kCannotOpenForWriting, QStringLiteral("'%1' cannot be written").arg(path));
}

// Reading and writing must use the same table name. The table is created only along with a new
// database, so another name here would not be found in the databases that already exist.
const QString kBesideTable = QStringLiteral("FileContent");

} // namespace

bool folderAcceptsWrites(const QString &folder)
{
    // An empty path would make QDir stand for the current directory, and the probe would test that
    // one.
    if (folder.trimmed().isEmpty())
        return false;
    if (isServerLocation(folder)) {
        try {
            // The list itself is not used; what counts is whether the server answers or raises an
            // Error.
            listDatabases(folder);
            return true;
        } catch (const Error &) {
            return false;
        }
    }
    const QString probe = QDir(folder).filePath(QStringLiteral("Check.tmp"));
    QFile file(probe);
    // A missing folder is not created, so the open fails there. A "Check.tmp" left from before is
    // emptied and then deleted.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    file.close();
    // A folder that lets files be created but not deleted is reported as not accepting writes.
    return QFile::remove(probe);
}

std::optional<QByteArray> readRightsFile(const QString &folder)
{
    if (isServerLocation(folder))
        return readServerFile(serverRightsLocation(folder), kRightsTable);
    return readPlainFile(fileOfFolder(folder, kRightsFileName));
}

void writeRightsFile(const QString &folder, const std::optional<QByteArray> &bytes)
{
    if (isServerLocation(folder)) {
        writeServerFile(serverRightsLocation(folder), kRightsTable, bytes);
        return;
    }
    writePlainFile(fileOfFolder(folder, kRightsFileName), bytes);
}

QString besideFileLocation(const QString &location, const QString &extension)
{
    // Cuts as many characters as the extension has, without looking for a dot: "Base.kzc" with
    // "kz3" keeps "Base." and gives "Base.kz3". The extension is therefore passed without its dot
    // and as long as the one it replaces. qMin stops the count at the length of the location, so a
    // shorter location gives the extension alone.
    return location.left(location.size() - qMin<qsizetype>(location.size(), extension.size())) + extension;
}

std::optional<QByteArray> readBesideFile(const QString &location)
{
    // The location is used as given, with no search for another case as the rights file has.
    if (isServerLocation(location))
        return readServerFile(location, kBesideTable);
    return readPlainFile(location);
}

bool besideFileExists(const QString &location)
{
    if (isServerLocation(location))
        return databaseExists(location);
    return QFileInfo(location).isFile();
}

void writeBesideFile(const QString &location, const std::optional<QByteArray> &bytes)
{
    if (isServerLocation(location)) {
        writeServerFile(location, kBesideTable, bytes);
        return;
    }
    writePlainFile(location, bytes);
}

bool databaseInUse(const QString &location)
{
    try {
        // The first option asks for an exclusive open, which is refused while another handle has
        // the database open, one of this process included. The handle is closed at once so that
        // the check does not itself keep others out.
        Database database = Workspace::defaultWorkspace().openDatabase(location, {true, false, {}});
        database.close();
        return false;
    } catch (const Error &error) {
        // Only the Locked class means in use. Another failure, such as 3024 for a file not found,
        // gives false, so false does not promise that the database can be opened.
        return error.errorClass() == ErrorClass::Locked;
    }
}

} // namespace kz::db
