/*
 * Repairs or compacts a database file the user picks, by building a new file beside it and
 * swapping the two. The main routine refuses files that are in use, unzips an archive, applies the
 * repair options, compacts or salvages into the work file, renames the old file to a dated safety
 * name and then moves the new one into place. For an archive both results are zipped again. The
 * order matters: the chosen file keeps its name until the new one is finished, and the safety copy
 * is deleted only when the user answers No at the end.
 */
#include "file_repair.h"

#include "document_host.h"
#include "common/command_not_available.h"
#include "common/estimatefile/estimate_archive.h"
#include "estimate_copies.h"
#include "common/estimatefile/estimate_paths.h"

#include "common/field_transfer.h"
#include "common/message_table.h"
#include "common/path_helpers.h"
#include "common/settings_file.h"
#include "common/user_prompts.h"
#include "common/workbook_files.h"
#include "estimating/commandbar/command_dispatcher.h"
#include "estimating/estimate/interface_state.h"
#include "estimating/estimate/window_registry.h"
#include "platform/db/database.h"
#include "platform/db/database_files.h"
#include "platform/sheet/workbook.h"
#include "window_file_names.h"

#include <QApplication>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>

namespace kz {

// Set after an archive has been unzipped, so for "Chantier.DVZ" it holds the path of
// "Chantier.DEV". The file dialog uses just its folder.
QString LastToolFile;

namespace {

// An empty function stands for the real rename. Being a local static, it is built at first use and
// does not depend on the start-up order of other globals.
DatabaseRename &databaseRename()
{
    static DatabaseRename rename;
    return rename;
}

// Both renames of the swap go through here, so a test can make either of them fail.
bool renameDatabase(const QString &source, const QString &target)
{
    return databaseRename() ? databaseRename()(source, target) : renameEstimateDatabase(source, target);
}

const QString kBlank = QStringLiteral(" ");

// Numbers of the texts msg() looks up, grouped by the message they make up together.
constexpr int kToolFilter = 2869, kToolTitle = 5133;
constexpr int kAlreadyOpenTitle = 3562, kTheEstimate = 4077, kIsOpen = 2579, kOpenElsewhere = 2607;
constexpr int kReady = 5453;
constexpr int kOldFormatTitle = 983, kOldFormat1 = 1347, kOldFormat2 = 3211, kOldFormat3 = 6060;
constexpr int kDamaged = 2253, kAt = 767;
constexpr int kRepairing = 5794, kCompacting = 5129;
constexpr int kCompactionFailed = 2510, kFileUntouched = 6757, kError = 2538;
constexpr int kSafetyRenameFailed = 3479, kSafetyRenameDetails = 5603;
constexpr int kNewRenameFailed = 3480, kNewRenameDetails = 5786;
constexpr int kDoneTitle = 6394, kDone = 4259, kSafetyCopyIs = 6726, kKeepIt = 6782;
constexpr int kExportTitle = 2118, kExportCannotReplace = 3423, kExportFailed = 3470, kSavingEnvironment = 4313;
constexpr int kSalvaged = 9944;

// Pads with zeros on the left, so 42 gives "000042"; a longer number is not cut.
QString sixDigits(int number)
{
    return QStringLiteral("%1").arg(number, 6, 10, QLatin1Char('0'));
}

QString errorLines(const db::Error &error)
{
    return msg(kError) + kBlank + sixDigits(error.number()) + QLatin1Char('\r') + error.description();
}

// "<name> endommagé le dd.mm.yy à hh.nn.ss.<ext>" in the file's folder.
QString safetyCopyName(const QString &file, const QString &kind, const QDateTime &now)
{
    // The kind has to arrive in capitals, as the caller passes it. Whatever is neither KZB nor GRP
    // gets the estimate extension.
    const QString extension = kind == QLatin1String("KZB") ? QStringLiteral(".KZB")
                              : kind == QLatin1String("GRP") ? QStringLiteral(".GRP")
                                                             : QStringLiteral(".DEV");
    // The full old name stays in front, its extension included: "Abime.DEV" gives "Abime.DEV", the
    // text, the date such as 05.03.24, the second text and the time such as 14.07.09, then ".DEV".
    // Dots separate the time because Windows allows no colon in a file name.
    return file + kBlank + msg(kDamaged) + kBlank + now.toString(QStringLiteral("dd.MM.yy")) + kBlank + msg(kAt) +
           kBlank + now.toString(QStringLiteral("hh.mm.ss")) + extension;
}

// The archive the safety copy of an estimate from an archive becomes.
QString safetyArchiveName(const QString &archive, const QDateTime &now)
{
    // Here the old extension is dropped first, unlike in safetyCopyName, so "Chantier.DVZ" gives a
    // name that starts with "Chantier" and a blank.
    const QString base = baseOfPath(archive);
    QString tail = kBlank + msg(kDamaged) + kBlank + now.toString(QStringLiteral("dd.MM.yy")) + kBlank + msg(kAt) +
                   kBlank + now.toString(QStringLiteral("hh.mm.ss")) + QStringLiteral(".DVZ");
    return base + tail.left(255);
}

// Two paths that name the same estimate but for their extension.
bool sameEstimate(const QString &first, const QString &second)
{
    // Cuts the last three characters and ignores case, so "Ouvert.DVZ" and "ouvert.dev" both
    // become "OUVERT." and match. Paths of three characters or fewer match nothing. The extension
    // must therefore have three letters.
    return first.size() > 3 && second.size() > 3 &&
           first.left(first.size() - 3).toUpper() == second.left(second.size() - 3).toUpper();
}

// The dialog starts in the folder from the settings, else in that of the last tool file, else in
// the default estimate folder. The result is empty when no file was chosen.
std::optional<QString> chooseFile(int title)
{
    FileRequest request;
    request.title = msg(title);
    request.filter = msg(kToolFilter);
    if (!Settings.estimateDialogFolder.trimmed().isEmpty())
        request.folder = Settings.estimateDialogFolder;
    else if (!LastToolFile.isEmpty())
        request.folder = FolderOfPath(LastToolFile);
    else
        request.folder = estimateDialogFolder();
    return prompts().openFileName(request);
}

// True means that the user has been told and the caller must stop. The windows of this program are
// checked first, by name without the extension, so an archive open in a window also blocks the
// .DEV beside it.
bool refuseOpenFile(const QString &file)
{
    for (int slot : EstimateWindows.slotsInUse()) {
        const QString name = GetWindowFileName(slot);
        if (!name.isEmpty() && sameEstimate(file, name)) {
            showMessage(msg(kTheEstimate) + kBlank + file + kBlank + msg(kIsOpen), MessageIcon::Information,
                        msg(kAlreadyOpenTitle));
            return true;
        }
    }
    // Held by another program of the suite (an article or group base open in
    // a browser, an estimate of another run): it is never replaced under it.
    if (fileHeldByAnEstimate(file)) {
        showMessage(msg(kTheEstimate) + kBlank + file + kBlank + msg(kOpenElsewhere), MessageIcon::Information,
                    msg(kAlreadyOpenTitle));
        return true;
    }
    return false;
}

// Empties the data of the last row of EnvironTable, or of the first. The caller uses the last row
// for the quotation workbook and the first for the environment. The row itself stays, with an
// empty value, and a table without rows is left as it is.
void emptyStoredWorkbook(const QString &file, bool last)
{
    try {
        db::Database database = db::Workspace::defaultWorkspace().openDatabase(file, {true, false, {}});
        db::Recordset workbooks = database.openTable(QStringLiteral("EnvironTable"));
        if (workbooks.eof())
            return;
        if (last)
            workbooks.moveLast();
        workbooks.edit();
        workbooks.setValue(u"DataString", QByteArray());
        workbooks.update();
    } catch (const db::Error &) {
        // The repair goes on with the workbook as it is.
    }
}

// Saves the environment workbook as a spreadsheet beside the estimate; false
// when it failed (told to the user).
bool exportEnvironment(const QString &file)
{
    // Swaps the dot and three letters for the new extension: "Devis.DEV" gives "Devis.xlsx". An
    // older export is removed first, and one that cannot be deleted, for instance because another
    // program has it open, ends the export here.
    const QString target = file.left(file.size() - 4) + QStringLiteral(".xlsx");
    if (QFileInfo::exists(target) && !QFile::remove(target)) {
        showMessage(msg(kExportCannotReplace) + kBlank + target + QStringLiteral(" !"), MessageIcon::Critical,
                    msg(kExportTitle));
        return false;
    }
    try {
        db::Database database = db::Workspace::defaultWorkspace().openDatabase(file, {true, false, {}});
        showDocumentStatus(msg(kSavingEnvironment));
        db::Recordset workbooks = database.openTable(QStringLiteral("EnvironTable"));
        // An estimate with no stored workbook has nothing to export. That counts as success, so
        // the repair goes on.
        if (workbooks.eof() || workbooks.byteSize(u"DataString") <= 0)
            return true;
        // The stored bytes pass through a temporary file, since the workbook reads from a path. An
        // empty error text from SaveFieldToFile means success.
        const QString stored = target + QStringLiteral(".kzstored");
        const QString error = SaveFieldToFile(workbooks, QStringLiteral("DataString"), stored);
        database.close();
        if (!error.isEmpty()) {
            showMessage(error, MessageIcon::Critical, msg(kExportTitle));
            QFile::remove(stored);
            return false;
        }
        // The buffer workbook is shared, so it is cleared before reading to keep out what an
        // earlier user left in it.
        sheet::Workbook &buffer = bufferWorkbook(1);
        buffer.clear();
        const bool read = buffer.read(stored) == sheet::SheetError::None;
        QFile::remove(stored);
        // SaveWorkbookFile returns true on failure. It is not called when the read failed, so an
        // unread buffer is not written out.
        if (!read || SaveWorkbookFile({buffer, QStringLiteral("F1BookBuffer"), 1}, target, 11)) {
            showMessage(msg(kExportFailed), MessageIcon::Critical, msg(kExportTitle));
            return false;
        }
        return true;
    } catch (const db::Error &) {
        showMessage(msg(kExportFailed), MessageIcon::Critical, msg(kExportTitle));
        return false;
    }
}

// A version such as "2.0" counts as older, "3.0" does not. A file that cannot be opened counts as
// not older, so a damaged one goes on to the repair without the format question.
bool isOlderFormat(const QString &file)
{
    try {
        db::Database database = db::Workspace::defaultWorkspace().openDatabase(file, {true, true, {}});
        return database.version().startsWith(QLatin1Char('2'));
    } catch (const db::Error &) {
        return false;
    }
}

} // namespace

// The replacement holds for the whole process until the next call; passing an empty function
// brings the real rename back.
void setDatabaseRenameForTests(DatabaseRename rename)
{
    databaseRename() = std::move(rename);
}

// Copies table by table, so damage in one table does not cost the others. An error while opening a
// file or creating a table is not caught here and reaches the caller, which must remove the
// unfinished target.
int salvageDatabase(const QString &source, const QString &target)
{
    db::Workspace workspace;
    db::Database from = workspace.openDatabase(source, {true, true, {}});
    db::Database to = workspace.createDatabase(target);
    int unread = 0;
    for (const QString &name : from.tableNames()) {
        const db::TableDef table = from.tableDef(name);
        to.createTable(table);
        db::Recordset rows = to.openTable(name);
        try {
            // Each row is written as soon as it is read, so the rows ahead of the damage are
            // already in the target when the read throws. The quotes let a table name contain
            // blanks or be an SQL keyword.
            from.readRows(QStringLiteral("SELECT * FROM \"%1\"").arg(name), {}, [&](const db::RowValues &row) {
                rows.addNew();
                for (int column = 0; column < row.count() && column < table.fields.size(); ++column)
                    rows.setValue(column, row.value(column));
                rows.update();
            });
        } catch (const db::Error &) {
            // The rows after the damage cannot be reached: those read stay.
            ++unread;
            // The error may strike between addNew and update; the half-filled row is then dropped.
            if (rows.editMode() != db::EditMode::None)
                rows.cancelUpdate();
        }
    }
    // The count goes up by one for each table whose copy was cut short, however many rows that
    // table lost.
    return unread;
}

void RepairCompactOrConvertFile(FileTool tool, const RepairOptionsChooser &chooseOptions)
{
    if (tool == FileTool::ToOlder16Bits || tool == FileTool::ToOlder32Bits) {
        ShowCommandNotAvailable(msg(tool == FileTool::ToOlder16Bits ? 1789 : 1790));
        return;
    }
    const bool repair = tool == FileTool::Repair;
    // Lives until the function ends, so each return below lifts the block on the windows again.
    const WindowsDisabledGuard disabled;
    const std::optional<QString> chosen = chooseFile(kToolTitle);
    if (!chosen || chosen->trimmed().isEmpty())
        return;
    QString file = chosen->trimmed();
    if (refuseOpenFile(file))
        return;
    const bool fromArchive = hasExtension(file, QStringLiteral(".DVZ"));
    // Keeps the path the user chose, because file points to the unzipped .DEV from here on and the
    // archive is needed again for zipping back.
    const QString archive = file;
    if (fromArchive) {
        if (!ZipOrUnzipEstimate({}, file, ArchiveMode::Beside))
            return;
        file = siblingPath(baseOfPath(file), QStringLiteral("DEV"));
    }
    LastToolFile = file;
    // The size is also 0 for a file that does not exist, so both cases end quietly here.
    if (QFileInfo(file).size() == 0) {
        showDocumentStatus(msg(kReady));
        return;
    }
    // The question comes only for an old format, and any answer but Yes leaves the file as it is.
    if (isOlderFormat(file) &&
        showMessage(msg(kOldFormat1) + QLatin1Char('\r') + msg(kOldFormat2) + QStringLiteral("\r\r") + msg(kOldFormat3),
                    MessageIcon::Question, msg(kOldFormatTitle), MessageButtons::YesNo) != MessageAnswer::Yes)
        return;
    const QString kind = file.right(3).toUpper();
    const bool estimate = kind != QLatin1String("KZB") && kind != QLatin1String("GRP");
    const QString work = FolderOfPath(file) + QStringLiteral("KZREPAIR.TMP");
    // A work file can be left from an earlier run whose last rename failed. It has to go, as the
    // new database is created under the same name.
    removeEstimateDatabase(work);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Declared right after the wait cursor is set, so every later return restores the cursor and
    // the status text exactly once.
    struct Restore
    {
        ~Restore()
        {
            showDocumentStatus(msg(kReady));
            QApplication::restoreOverrideCursor();
        }
    } restore;

    // Only the repair of an estimate has options. Without a chooser, or when the user cancels, the
    // options stay empty and the repair ends before anything is changed.
    if (repair && estimate) {
        std::optional<RepairOptions> options;
        if (chooseOptions)
            options = chooseOptions();
        if (!options)
            return;
        // Both drops change the chosen file itself, ahead of the compaction, so the file that
        // later takes the safety name has them too.
        if (options->dropQuotationSheet)
            emptyStoredWorkbook(file, true);
        if (options->dropEnvironment) {
            // The export must come before the emptying, since it reads the same stored workbook.
            // If it fails, the repair stops while the environment is still in the file.
            if (options->exportEnvironment && !exportEnvironment(file))
                return;
            emptyStoredWorkbook(file, false);
        }
    }
    showDocumentStatus(msg(repair ? kRepairing : kCompacting));
    bool salvaged = false;
    try {
        db::Workspace::compactDatabase(file, work);
    } catch (const db::Error &error) {
        // What the failed compaction wrote is removed first, because the salvage creates a new
        // database under the same name.
        removeEstimateDatabase(work);
        // A damaged file keeps what can still be read.
        if (repair && error.errorClass() == db::ErrorClass::Corrupt) {
            try {
                salvageDatabase(file, work);
                salvaged = true;
            } catch (const db::Error &) {
                removeEstimateDatabase(work);
            }
        }
        // Reached by a plain compaction, by an error other than corruption and by a failed
        // salvage. The text shows the compaction's own error in each case.
        if (!salvaged) {
            showMessage(msg(kCompactionFailed) + QLatin1Char('\r') + msg(kFileUntouched) + QStringLiteral("\r\r") +
                            errorLines(error),
                        MessageIcon::Exclamation);
            return;
        }
    }

    // The chosen file takes its safety name, then the new file takes its place.
    const QDateTime now = QDateTime::currentDateTime();
    // The one time value also names the safety archive, so both names agree.
    const QString safety = safetyCopyName(file, kind, now);
    // If this fails, the chosen file still has its own name and content.
    if (!renameDatabase(file, safety)) {
        showMessage(msg(kSafetyRenameFailed) + QLatin1Char('\r') + msg(kSafetyRenameDetails), MessageIcon::Exclamation);
        return;
    }
    if (!renameDatabase(work, file)) {
        // Both files stay: the data under the safety name, the new file as the work file.
        showMessage(msg(kNewRenameFailed) + QLatin1Char('\r') + msg(kNewRenameDetails) + QStringLiteral("\r\r") + safety +
                        QLatin1Char('\r') + work,
                    MessageIcon::Exclamation);
        return;
    }
    QString kept = safety;
    if (fromArchive) {
        const QString safetyArchive = safetyArchiveName(archive, now);
        // The old data is zipped first, and its database is removed only once that has worked. The
        // chosen archive is rewritten after that, so a failure here leaves it untouched.
        if (!ZipOrUnzipEstimate(safety, safetyArchive, ArchiveMode::ZipCurrentFile))
            return;
        removeEstimateDatabase(safety);
        // If this fails, the repaired .DEV stays beside the archive and the old data is in the
        // safety archive.
        if (!ZipOrUnzipEstimate(file, archive, ArchiveMode::ZipCurrentFile))
            return;
        removeEstimateDatabase(file);
        QFile::remove(file.left(file.size() - 3) + QStringLiteral("BAK"));
        kept = safetyArchive;
    }
    QString text = msg(kDone);
    if (salvaged)
        text += QLatin1Char('\r') + msg(kSalvaged);
    text += QStringLiteral("\r\r") + msg(kSafetyCopyIs) + kBlank + kept + QStringLiteral("\r\n\r\n") + msg(kKeepIt);
    // Only an explicit No deletes the safety copy. An archive is a plain file, while a database
    // goes through its own removal routine.
    if (showMessage(text, MessageIcon::Question, msg(kDoneTitle), MessageButtons::YesNo) == MessageAnswer::No) {
        if (fromArchive)
            QFile::remove(kept);
        else
            removeEstimateDatabase(kept);
    }
}

} // namespace kz
