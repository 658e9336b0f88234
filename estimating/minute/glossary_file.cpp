/*
 * Opens a database file by path to test whether it can serve as a glossary and to read its image
 * rows. Each function opens its own workspace and turns a database error into an ordinary result:
 * false, or the rows gathered so far.
 */
#include "glossary_file.h"

#include "platform/db/database.h"

namespace kz {

namespace {

// A glossary file is an estimate-kind database: its task table has more
// fields than this.
constexpr int kFewestTaskFields = 246;

} // namespace

bool isGlossaryFile(const QString &path)
{
    try {
        db::Workspace workspace;
        db::Database database = workspace.openDatabase(path, {false, true, {}});
        return database.tableDef(QStringLiteral("WordProc")).fields.size() >= kFewestTaskFields
               && database.hasTable(QStringLiteral("Minute"));
    } catch (const db::Error &) {
        return false;
    }
}

QList<GlossaryImage> readGlossaryImages(const QString &path)
{
    QList<GlossaryImage> images;
    try {
        db::Workspace workspace;
        db::Database database = workspace.openDatabase(path, {false, true, {}});
        db::Recordset rows = database.openRecordset(
            QStringLiteral("SELECT LineNumber, Description, Reference FROM Minute WHERE TaskIndex = ? "
                           "ORDER BY LineNumber"),
            {kGlossaryImageKey}, db::RecordsetType::Snapshot);
        // The size test comes before each append, so extra rows are left out; `images` lives
        // outside the try block, so rows appended before an error are still returned.
        for (; !rows.eof() && images.size() < kGlossaryEntries; rows.moveNext())
            images.append({rows.value(0).toInt(), rows.value(1).toString(), rows.value(2).toString()});
    } catch (const db::Error &) {
        // The list shows what could be read.
    }
    return images;
}

} // namespace kz
