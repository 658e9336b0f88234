/*
 * Reads the version, flags, password and language out of an estimate database and marks damage in
 * the result. A file that cannot be opened, or that lacks both estimate tables, is reported and
 * returned at once with cannotOpen set. Otherwise the stored version is lowered when the Minute or
 * WordProc table contradicts it. Last, with the database closed, the backup of a flagged file is
 * moved to a dated name.
 */
#include "estimate_file_info.h"

#include "estimate_paths.h"
#include "option_rows.h"

#include "common/error_text.h"
#include "common/message_table.h"
#include "common/path_helpers.h"
#include "common/user_prompts.h"
#include "platform/db/error.h"

#include <QDateTime>
#include <QFileInfo>

namespace kz {

namespace {

const QString kBlank = QStringLiteral(" ");
const QString kNewLine = QStringLiteral("\n");

} // namespace

bool hasEstimateTables(db::Database &database)
{
    return database.hasTable(QStringLiteral("WordProc")) || database.hasTable(QString::fromLatin1(kOptionsTable));
}

EstimateFileInfo ReadEstimateFileInfo(const QString &path, bool readingAnotherEstimate, const QString &shownPath)
{
    EstimateFileInfo info;
    const QString shown = shownPath.isEmpty() ? path : shownPath;
    db::Database database;
    try {
        database = db::Workspace::defaultWorkspace().openDatabase(path, {true, false, {}});
        // Thrown so that a database without these tables takes the same path as one that cannot be
        // opened: message, cannotOpen, early return.
        if (!hasEstimateTables(database))
            throw db::Error(db::engine::kNotADatabase, QStringLiteral("Not an estimate"));
    } catch (const db::Error &error) {
        ReportEstimateOpenError(shown, error);
        info.cannotOpen = true;
        return info;
    }
    info.version = int(readNumberOption(database, QStringLiteral("VersionIdentifier")).value_or(0));
    info.fileErrorFlag = readNumberOption(database, QStringLiteral("Error_In_File")).value_or(0) != 0;
    try {
        // The table is looked up only for version 603: with 89 fields it becomes 501, with 90 it
        // stays 603, and a failed lookup also gives 501.
        if (info.version == 603 && database.tableDef(QStringLiteral("Minute")).fields.size() < 90)
            info.version = 501;
    } catch (const db::Error &) {
        info.version = 501;
    }
    info.password = readTextOption(database, QStringLiteral("QuotePassword")).value_or(QString()).trimmed();
    info.language = readTextOption(database, QStringLiteral("Last_Language_Used")).value_or(QStringLiteral("French"));
    // Version 0 results when the table or its index fails, holds no row or lacks the field. The
    // value read from the first row is discarded; reading it is the test.
    try {
        db::Recordset tasks = database.openTable(QStringLiteral("WordProc"));
        tasks.setIndex(QStringLiteral("ScreenIndex"));
        tasks.moveFirst();
        if (tasks.eof() || tasks.fieldIndex(u"WPRWholeMinuteIndex") < 0)
            info.version = 0;
        else
            tasks.value(u"WPRWholeMinuteIndex");
    } catch (const db::Error &) {
        info.version = 0;
    }
    database.close();
    // Cutting three characters keeps the dot: "Villa.DEV" gives "Villa.BAK".
    const QString bak = path.left(path.size() - 3) + QStringLiteral("BAK");
    if (info.fileErrorFlag && !readingAnotherEstimate && QFileInfo::exists(bak)) {
        const QDateTime now = QDateTime::currentDateTime();
        // Stays set even if the move below fails, so errorCopyFailed must be asked before this
        // name is used.
        info.errorCopy = FolderOfPath(path) + FileNameOfPath(path) + kBlank + msg(2253) + kBlank +
                         now.toString(QStringLiteral("dd.MM.yy")) + kBlank + msg(767) + kBlank +
                         now.toString(QStringLiteral("hh.mm.ss")) + QStringLiteral(".DEV");
        // A failure here fails this opening only: the other windows keep their work.
        if (!renameEstimateDatabase(bak, info.errorCopy)) {
            showMessage(msg(3476) + kNewLine + msg(5215) + kNewLine + msg(2558));
            info.errorCopyFailed = true;
        }
    }
    return info;
}

void ReportEstimateOpenError(const QString &path, const db::Error &error)
{
    // The engine's own text is for developers: the user reads what happened.
    const bool heldElsewhere = error.number() == db::engine::kOpenedExclusively;
    // The engine's text and message 4318 are added only when the file is not held elsewhere.
    showMessage(msg(4077) + QLatin1Char(' ') + path + QLatin1Char(' ') + msg(heldElsewhere ? 2607 : 4857)
                    + (heldElsewhere ? QString() : QStringLiteral("\r\r") + engineErrorText(error.number())),
                MessageIcon::Critical, heldElsewhere ? QString() : msg(4318));
}

} // namespace kz
