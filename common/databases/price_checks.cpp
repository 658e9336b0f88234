/*
 * Decides whether an article or group database may be shown, and tells the user why when it may
 * not. Engine error numbers are first reduced to a few classes, and the gravest class met chooses
 * the message. CheckArticleBase runs a silent test opening and, for a filled database with narrow
 * fields, goes on to UpgradeArticleBase. That one converts an older file format if needed and then
 * rebuilds the table Articles. Each step closes the database before the next opens it, since the
 * upgrade needs it exclusively.
 */
#include "price_checks.h"

#include "common/error_text.h"
#include "common/databases/price_databases.h"
#include "common/message_table.h"
#include "common/user_prompts.h"
#include "platform/db/database.h"
#include "platform/db/location.h"

#include <QFileInfo>

namespace kz {

using namespace db;

namespace {

constexpr QChar kCR = QChar(13);
const QString kCRLF = QStringLiteral("\r\n");

// The first class met, by precedence: in use, cannot lock, other.
struct ClassesMet
{
    bool inUse = false, cannotLock = false, other = false;
    // Meant for a caught error: number 0 would fall into the default and count as other. With
    // noteReadOnly false a read-only error sets no flag, which leaves the caller free to retry.
    void note(int engineNumber, bool noteReadOnly)
    {
        switch (priceDatabaseErrorOf(engineNumber)) {
        case PriceDatabaseError::InUse: inUse = true; break;
        case PriceDatabaseError::CannotLock: cannotLock = true; break;
        case PriceDatabaseError::ReadOnly: other = other || noteReadOnly; break;
        default: other = true; break;
        }
    }
};

// A title number of 0 gives an empty title instead of looking up a message.
void warn(const QString &text, int titleMessage)
{
    showMessage(text, MessageIcon::Exclamation, titleMessage ? msg(titleMessage) : QString());
}

// With "Copie de" as message 984, "/x/old.kzb" becomes "/x/Copie de old.kzb", in the same folder
// as the original.
QString backupPathOf(const QString &path)
{
    const QFileInfo info(path);
    return info.path() + QLatin1Char('/') + msg(984) + QLatin1Char(' ') + info.fileName();
}

// Converts a file of the older engine format into the current one, keeping
// the original beside it under the backup name. False when a file step failed
// (the box has been shown).
bool convertToCurrentFormat(const QString &path)
{
    const QString backup = backupPathOf(path);
    try {
        // An earlier backup of the same name gives way to the new one. A failure here ends in the
        // same box as a failed compaction.
        removeDatabase(backup);
        Workspace::compactInPlace(path, backup, FormatVersion::Jet3);
    } catch (const Error &error) {
        // The file stays as it was unless the compacted one replaced it.
        showMessage(msg(3389) + QLatin1Char(' ') + path + kCRLF + kCRLF + msg(1087) + kCRLF + kCRLF + engineErrorText(error.number()),
                    MessageIcon::Critical, msg(1783));
        return false;
    }
    return true;
}

// Rebuilds Articles with the current sizes, in one transaction: a failure
// leaves the table as it was.
void rebuildArticles(Workspace &workspace, Database &database)
{
    TransactionGuard guard(workspace);
    // Frees the name Articles for the new table while the rows wait under the other name.
    database.renameTable(QStringLiteral("Articles"), QStringLiteral("ArticlesBefore"));
    // Starting from the old definition keeps the order, names and sizes of the other fields; only
    // the indexes, the required flags and two sizes are replaced.
    TableDef table = database.tableDef(QStringLiteral("ArticlesBefore"));
    table.name = QStringLiteral("Articles");
    table.indexes = articleIndexes();
    for (FieldDef &field : table.fields) {
        // Lets rows with Null in any field be copied; a required field would refuse them.
        field.required = false;
        if (field.name.compare(QLatin1String("Description"), Qt::CaseInsensitive) == 0)
            field.size = 255;
        else if (field.name.compare(QLatin1String("Reference"), Qt::CaseInsensitive) == 0)
            field.size = 50;
    }
    database.createTable(table);
    QStringList columns;
    for (const FieldDef &field : table.fields)
        columns << field.name;
    // The same list serves both sides of the INSERT, as arg() replaces both %1, so each value
    // lands in the column of its own name.
    const QString list = columns.join(QStringLiteral(", "));
    database.execute(QStringLiteral("INSERT INTO Articles (%1) SELECT %1 FROM ArticlesBefore").arg(list));
    database.deleteTable(QStringLiteral("ArticlesBefore"));
    // Leaving the function by an exception skips this, and the guard then undoes the rename, the
    // new table and the copy together.
    guard.commit();
}

} // namespace

PriceDatabaseError priceDatabaseErrorOf(int engineNumber)
{
    switch (engineNumber) {
    case 0: return PriceDatabaseError::None;
    case engine::kCannotOpenForWriting: return PriceDatabaseError::ReadOnly;
    case engine::kOpenedExclusively:
    // A file that is no database is classed as in use, so the user sees the same message for both.
    case engine::kNotADatabase:
    case engine::kFileInUse: return PriceDatabaseError::InUse;
    case engine::kCannotLock: return PriceDatabaseError::CannotLock;
    default: return PriceDatabaseError::Other;
    }
}

void ShowBaseUpgradeError()
{
    showMessage(msg(4027), MessageIcon::Critical);
}

// Tries to open for writing first and falls back to read-only only when that was the obstacle.
// Errors are collected rather than shown, and the result holds the gravest one.
ArticleBaseTest testArticleBase(const QString &path)
{
    Workspace &workspace = Workspace::defaultWorkspace();
    ClassesMet met;
    Database database;
    ArticleBaseTest test;
    try {
        database = workspace.openDatabase(path);
    } catch (const Error &error) {
        met.note(error.number(), false);
        if (priceDatabaseErrorOf(error.number()) == PriceDatabaseError::ReadOnly) {
            try {
                database = workspace.openDatabase(path, {false, true, {}});
            } catch (const Error &again) {
                met.note(again.number(), false);
            }
        }
    }
    if (database.isOpen()) {
        try {
            Recordset articles = database.openTable(QStringLiteral("Articles"));
            test.empty = articles.recordCount() == 0;
            // Tests the first two fields by position. The limit for the first is 250 although the
            // rebuild sets 255, so a table with 250 is accepted unchanged.
            test.narrow = articles.field(0).size < 250 || articles.field(1).size < 50;
        } catch (const Error &error) {
            met.note(error.number(), false);
        }
        // Runs whether or not the table could be read. The upgrade that may follow opens the file
        // exclusively and would fail on a handle still open here.
        database.close();
    } else if (!met.inUse && !met.cannotLock) {
        // Reached for instance when the read-only attempt again ends in a read-only error, which
        // note() leaves unflagged.
        met.other = true; // nothing could be read
    }
    test.failure = met.inUse        ? PriceDatabaseError::InUse
                   : met.cannotLock ? PriceDatabaseError::CannotLock
                   : met.other      ? PriceDatabaseError::Other
                                    : PriceDatabaseError::None;
    return test;
}

bool CheckArticleBase(const QString &path)
{
    const ArticleBaseTest test = testArticleBase(path);
    switch (test.failure) {
    case PriceDatabaseError::InUse: warn(msg(3759), 1228); return false;
    case PriceDatabaseError::CannotLock: warn(msg(3761) + kCR + msg(1731), 5807); return false;
    case PriceDatabaseError::None: break;
    default: warn(msg(4181), 2939); return false;
    }
    const bool empty = test.empty, narrow = test.narrow;
    // An empty table passes even with narrow fields, so the upgrade runs only where there are rows
    // to keep.
    if (empty || !narrow)
        return true;
    bool failed = false;
    UpgradeArticleBase(path, failed);
    return !failed;
}

// Opens exclusively, converts the file when its major version is below 3 ("2.0" gives 2), then
// rebuilds Articles in either case. The user is told beforehand by one of two messages, and each
// failure shows its own box.
void UpgradeArticleBase(const QString &path, bool &failed)
{
    failed = false;
    Workspace &workspace = Workspace::defaultWorkspace();
    const OpenOptions exclusive{true, false, {}};
    Database database;
    try {
        database = workspace.openDatabase(path, exclusive);
    } catch (const Error &) {
        ShowBaseUpgradeError();
        failed = true;
        return;
    }
    const QString version = database.version();
    // The major version is the first character; an empty version reads 0.
    const int major = version.isEmpty() ? 0 : version.left(1).toInt();
    if (major < 3) {
        warn(msg(3782) + QLatin1Char(' ') + version + QLatin1Char(' ') + msg(5969), 6700);
        // Set ahead of the conversion so that both early returns below report a failure; cleared
        // once the converted file has opened again.
        failed = true;
        // The conversion replaces the file on disk, so this handle must be released first.
        database.close();
        // The conversion has already shown its own box, so nothing is added here.
        if (!convertToCurrentFormat(path))
            return;
        try {
            database = workspace.openDatabase(path, exclusive);
        } catch (const Error &) {
            ShowBaseUpgradeError();
            return;
        }
        failed = false;
    } else {
        warn(msg(3799), 0);
    }
    try {
        rebuildArticles(workspace, database);
    } catch (const Error &) {
        ShowBaseUpgradeError();
        failed = true;
    }
    database.close();
}

bool CheckGroupBase(const QString &path)
{
    ClassesMet met;
    try {
        Database database = Workspace::defaultWorkspace().openDatabase(path, {false, true, {}});
        // The table is opened only to see whether it can be; the result is dropped.
        database.openTable(QStringLiteral("Groups"));
        database.close();
    } catch (const Error &error) {
        met.note(error.number(), false);
    }
    if (met.inUse) {
        warn(msg(3775) + QLatin1Char(' ') + path + QLatin1Char(' ') + msg(2576) + kCR + kCR + msg(5717), 1219);
        return false;
    }
    if (met.cannotLock) {
        warn(msg(3777) + kCR + msg(1731), 5807);
        return false;
    }
    if (met.other) {
        warn(msg(4183), 2939);
        return false;
    }
    return true;
}

} // namespace kz
