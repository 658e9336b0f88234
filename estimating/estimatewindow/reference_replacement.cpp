#include "reference_replacement.h"
#include "config_tool_run.h"

#include "line_update_command.h"
#include "minute_menu_commands.h"
#include "minute_view.h"
#include "poste.h"

#include "common/databases/database_names.h"
#include "common/folders.h"
#include "common/message_table.h"
#include "common/path_helpers.h"
#include "common/text_helpers.h"
#include "common/user_prompts.h"
#include "common/pricedb/browser_files.h"
#include "common/pricedb/browser_requests.h"
#include "common/pricedb/database_prefixes.h"
#include "estimating/articles/line_update.h"
#include "common/pricedb/nomenclature_replacement.h"
#include "estimating/commandbar/command_dispatcher.h"
#include "common/pricedb/windows/prefix_dialog.h"
#include "common/pricedb/windows/small_dialogs.h"
#include "estimating/estimate/estimate_context.h"
#include "estimating/estimate/interface_state.h"
#include "estimating/estimate/window_registry.h"
#include "common/pricedb/intelligroup.h"
#include "estimating/minute/minute_cursor.h"
#include "estimating/minute/minute_edit_menu.h"
#include "estimating/minute/minute_grid.h"
#include "estimating/minute/minute_opening.h"
#include "estimating/minute/minute_transactions.h"
#include "estimating/minutecolumns/line_attachments.h"
#include "estimating/minutecolumns/minute_column_descriptor.h"
#include "platform/db/error.h"
#include "platform/sheet/cell_address.h"
#include "platform/sheet/workbook.h"
#include "platform/sys/durable_files.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cmath>

namespace kz {

namespace {

ReferenceBrowsers &browsersSlot()
{
    static ReferenceBrowsers browsers;
    return browsers;
}

const ReferenceBrowsers &browsers()
{
    const ReferenceBrowsers &installed = browsersSlot();
    Q_ASSERT_X(installed.filterArticles && installed.findGroup && installed.showArticle && installed.showGroup,
               "ReferenceBrowsers",
               "the browsers of the price databases were not installed");
    return installed;
}

// The key columns in their order of preference.
constexpr int kKeyFields[5] = {MinuteField::Description, MinuteField::Reference, MinuteField::Supplier,
                               MinuteField::Familly, MinuteField::UserDefinedField};

QString twoDigits(int n)
{
    return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
}

// A designation as it is compared: trimmed, upper case, a dated name cut
// after the "[" of its date code.
QString comparedDesignation(const QString &designation)
{
    QString text = designation.trimmed().toUpper();
    if (text.contains(QLatin1String("]."))) {
        const qsizetype bracket = text.lastIndexOf(QLatin1Char('['));
        if (bracket >= 0)
            text = text.left(bracket + 1);
    }
    return text;
}

// The prefix table's entry of `prefix` (compared without case).
const DatabasePrefix *prefixEntry(const QString &prefix)
{
    for (const DatabasePrefix &entry : DatabasePrefixTable)
        if (entry.prefix.trimmed().compare(prefix, Qt::CaseInsensitive) == 0)
            return &entry;
    return nullptr;
}

// The database of a designation: its folder, its folder path and the file
// there is (the newest edition of a dated name); an empty file when none.
struct DatabaseFile
{
    int folder = 1;
    QString folderPath;
    QString named;  // the file name the designation gives
    QString file;   // the file found, empty when none
    bool group = false;
    QString path() const { return folderPath + file; }
    QString designation() const { return twoDigits(folder) + QStringLiteral(" - ") + file; }
};

DatabaseFile databaseOf(const QString &designation)
{
    DatabaseFile found;
    bool ok = false;
    found.folder = designation.left(2).trimmed().toInt(&ok);
    if (!ok || found.folder < 1 || found.folder > 10)
        found.folder = 1;
    found.folderPath = withSlash(PathTable.value(found.folder).trimmed());
    found.named = designation.mid(4).trimmed();
    found.group = found.named.toUpper().endsWith(QLatin1String(".GRP"));
    // A designation names a file inside its folder: anything else is no database.
    if (!isPlainFileName(found.named))
        return found;
    if (found.named.toUpper().contains(QLatin1String("].KZB"))) {
        // Any edition of a dated database: the newest there is.
        found.file = FindLatestDatedDatabase(found.folderPath + found.named);
        return found;
    }
    const QDir folder(found.folderPath);
    if (folder.exists(found.named)) {
        found.file = found.named;
    } else {
        for (const QString &entry : folder.entryList(QDir::Files))
            if (entry.compare(found.named, Qt::CaseInsensitive) == 0)
                found.file = entry;
    }
    return found;
}

// The browser state file of a database: for a dated one the newest of its
// editions' files (at most 100 looked at; the first of equal dates wins).
QString stateFileOf(const DatabaseFile &database)
{
    if (!database.named.toUpper().contains(QLatin1String("].KZB")))
        return browserStateFileName(database.folderPath + database.named, database.folder);
    const QString start = database.named.left(database.named.lastIndexOf(QLatin1Char('[')) + 1).toUpper();
    const QString end = QStringLiteral("] - ") + twoDigits(database.folder) + QStringLiteral(".STS");
    QString newest;
    int newestKey = -1, looked = 0;
    for (const QString &entry : QDir(DataPath).entryList(QDir::Files, QDir::Name)) {
        const QString upper = entry.toUpper();
        if (!upper.startsWith(start) || !upper.endsWith(end))
            continue;
        if (++looked > 100)
            break;
        const int key = datedTagKey(entry.mid(entry.size() - end.size() - 4, 4));
        if (key > newestKey) {
            newestKey = key;
            newest = entry;
        }
    }
    return newest.isEmpty() ? QString() : DataPath + newest;
}

// The estimate's own database, when it works with one and the prefix table
// names it: its prefix.
QString defaultPrefix(EstimateContext &estimate)
{
    if (!(estimate.window().EnvirWord & 0x20))
        return {};
    const EstimateOptions &options = estimate.document().options;
    const int folder = int(options.number(QStringLiteral("Path_One_Database")));
    const QString name = options.text(QStringLiteral("Name_One_Database")).trimmed();
    if (folder < 1 || folder > 10 || name.isEmpty())
        return {};
    const QString own = comparedDesignation(twoDigits(folder) + QStringLiteral(" - ") + name.toUpper());
    for (const DatabasePrefix &entry : DatabasePrefixTable)
        if (comparedDesignation(entry.designation) == own)
            return entry.prefix;
    return {};
}

// The key column: the selection's own column when it is one of the five,
// else the first one shown, open to typing and not blank on the first row.
int keyColumnOf(EstimateContext &estimate, const sheet::Area &selection, int firstRow)
{
    const MinuteGridState &grid = minuteGridState(estimate);
    if (selection.firstColumn == selection.lastColumn) {
        const int field = GetTheStoredColInt(grid, selection.firstColumn);
        for (int key : kKeyFields)
            if (field == key)
                return selection.firstColumn;
    }
    const sheet::Workbook &book = estimate.workbook(kMinuteWorkbook);
    const MinuteColumnLayout &columns = columnLayouts(estimate).MinuteColumns;
    for (int key : kKeyFields) {
        const int column = GetTheColFromField(grid, key);
        if (column > 1 && columns[size_t(key)].AllowEntry != 2
            && !book.text(kMinuteSheet, firstRow, column).trimmed().isEmpty())
            return column;
    }
    return 0;
}

} // namespace

void installReferenceBrowsers(ReferenceBrowsers installed)
{
    browsersSlot() = std::move(installed);
}

void ReplaceMyReference(EstimateContext &estimate, MinuteEditGrid &grid)
{
    grid.endCellEdit();
    const sheet::Workbook &book = estimate.workbook(kMinuteWorkbook);
    const int row = grid.activeRow(), column = grid.activeColumn();
    if (OnLineZero(lineKeyOfRow(book, row))) {
        estimate.GiveFocusTOActiveControl();
        return;
    }
    grid.openTaskOfCursor();
    const QString task = estimate.document().TaskCurrentlyOpen;
    const sheet::Area selection = grid.selection();
    const int firstRow = std::min(selection.firstRow, selection.lastRow);
    const int lastRow = std::max(selection.firstRow, selection.lastRow);

    // The rows that are lines of the open task, in order.
    QList<std::pair<int, int>> rows; // grid row, line number
    for (int r = firstRow; r <= lastRow; ++r) {
        if (book.text(kMinuteSheet, r, 2) != task)
            continue;
        rows.append({r, int(std::lround(book.number(kMinuteSheet, r, 3)))});
    }
    if (rows.isEmpty()) {
        grid.beep();
        estimate.GiveFocusTOActiveControl();
        return;
    }
    if (OnAconfig(estimate, grid, rows.first().second, rows.last().second) != 0) {
        showMessage(msg(2919), MessageIcon::Exclamation, msg(1694));
        estimate.GiveFocusTOActiveControl();
        return;
    }
    const int keyColumn = keyColumnOf(estimate, selection, rows.first().first);
    if (keyColumn < 1) {
        grid.beep();
        estimate.GiveFocusTOActiveControl();
        return;
    }
    const bool several = rows.size() > 1;
    const QString ownPrefix = defaultPrefix(estimate);
    const LineUpdateEstimate context = lineUpdateContext(estimate);
    bool changed = false, keepFocusInBrowser = false;
    bool wordText = false, sheetFile = false; // options 20 and 18, once set
    // The undo point is set once a line's database is found, before anything
    // can be written: a replacement that finds none leaves the user's last
    // step (lines just imported, say) undoable.
    bool undoPointSet = false;

    for (qsizetype n = 0; n < rows.size(); ++n) {
        const auto [gridRow, line] = rows[n];
        const QString cell = book.text(kMinuteSheet, gridRow, keyColumn);
        QString key = cell.trimmed().toUpper();
        if (key.size() < 4)
            key += QLatin1Char('!');
        const bool labelAfterPrefix = key.size() > 3 && key.at(3) == QLatin1Char(' ');
        QString prefix = key.left(3);
        bool byReference = !labelAfterPrefix;
        QString value = key.mid(3).trimmed();
        if (!ownPrefix.isEmpty() && !labelAfterPrefix) {
            // The estimate's own database: the whole key, by reference
            // unless the cell begins with a blank. A key that carries its
            // own prefix before a label keeps its prefix.
            prefix = ownPrefix;
            value = key;
            byReference = !cell.startsWith(QLatin1Char(' '));
        }
        const DatabasePrefix *entry = prefixEntry(prefix);
        if (!entry) {
            const MessageAnswer answer =
                showMessage(msg(4246) + QLatin1Char(' ') + prefix + QLatin1Char(' ') + msg(4836) + QStringLiteral("\n\n")
                                + msg(6067),
                            MessageIcon::Question, msg(5435), MessageButtons::YesNoCancel, 2);
            if (answer == MessageAnswer::Yes) {
                ShowPrefixes(QApplication::activeWindow());
                break;
            }
            if (answer == MessageAnswer::No)
                continue;
            break;
        }
        const DatabaseFile database = databaseOf(entry->designation);
        if (database.file.isEmpty()) {
            showMessage(msg(3749) + QLatin1Char(' ') + database.folderPath + database.named + QLatin1Char(' ') + msg(2592),
                        MessageIcon::Exclamation, msg(1224));
            break;
        }
        if (!undoPointSet) {
            CommitAndBeginTrans(estimate, false, msg(5777).remove(QLatin1Char('&')));
            undoPointSet = true;
        }
        const bool pattern = value.contains(QLatin1Char('?')) || value.contains(QLatin1Char('*'));
        if (pattern) {
            // The browser narrowed to the pattern; the user chooses there.
            RetrievalMode = (byReference ? QStringLiteral("FILTER:R:") : QStringLiteral("FILTER:L:")) + value;
            ArticleKeyTexts = {};
            ArticleKeyTexts[byReference ? 1 : 0] = value;
            if (database.group)
                browsers().findGroup(database.designation(), database.path(), byReference ? QString() : value,
                                     byReference ? value : QString(), true);
            else
                browsers().filterArticles(database.designation(), database.path());
            RetrievalMode.clear();
            keepFocusInBrowser = true;
            break;
        }
        if (database.group) {
            if (n + 1 < rows.size()) {
                showMessage(msg(3133) + QStringLiteral("\n\n") + msg(4946), MessageIcon::Exclamation, msg(5927));
                break;
            }
            // The group browser inserts the group it finds in place of the line.
            browsers().findGroup(database.designation(), database.path(), byReference ? QString() : value,
                                 byReference ? value : QString(), false);
            keepFocusInBrowser = true;
            break;
        }
        // The browser's two transfer boxes say whether the article's text
        // and sheet come with it.
        const QString stateFile = stateFileOf(database);
        if (!stateFile.isEmpty() && QFileInfo::exists(stateFile)) {
            const BrowserState state = readBrowserState(stateFile, 1e9, 1e9);
            wordText = wordText || state.option3;
            sheetFile = sheetFile || state.option1;
        }
        LineUpdateRun run;
        run.FirstLine = run.LastLine = line;
        run.TaskCode = task;
        run.interactive = true;
        for (int option = 1; option <= 21; ++option)
            run.options[option] = option > 5;
        run.options[1] = !byReference;
        run.options[2] = byReference;
        run.options[18] = sheetFile;
        run.options[20] = wordText;
        run.GivenDatabase = database.designation();
        run.GivenKey = byReference ? value : QLatin1Char(' ') + value;
        run.BrowseOnMiss = !several;
        try {
            UpdateLinesFromDatabases(estimate, context, run);
        } catch (const db::Error &error) {
            showMessage(msg(5768) + QStringLiteral("\n\n") + error.what(), MessageIcon::Critical);
            break;
        }
        changed = changed || run.Touched;
        if (run.browseAt) {
            PositionOnDatabaseFromUpdate(run.browseAt->folder, run.browseAt->path, run.browseAt->key,
                                         run.browseAt->byReference);
            keepFocusInBrowser = true;
        }
    }

    if (changed) {
        estimate.SetNeedToSave();
        estimate.window().NeedEnvirRefresh = -1;
        MinuteRecalcTask(estimate, false, false);
        grid.reloadAt(row, column, several ? &selection : nullptr);
    }
    if (!keepFocusInBrowser)
        estimate.GiveFocusTOActiveControl();
}

void PositionOnDatabaseFromUpdate(int ThePathNum, const QString &TheFullFileName, const QString &TheReferenceToGet,
                                  bool byReference)
{
    if (!QFileInfo::exists(TheFullFileName)) {
        showMessage(msg(3748) + QLatin1Char(' ') + TheFullFileName + QLatin1Char(' ') + msg(2600),
                    MessageIcon::Exclamation, msg(1224));
        if (EstimateContext *estimate = activeEstimateContext())
            estimate->GiveFocusTOActiveControl();
        return;
    }
    const QString designation = twoDigits(ThePathNum) + QStringLiteral(" - ") + FileNameOfPath(TheFullFileName);
    ArticleKeyTexts = {};
    ArticleKeyTexts[byReference ? 1 : 0] = TheReferenceToGet.trimmed().toUpper();
    RetrievalMode = QStringLiteral("FORRETRIEVING");
    PositioningOption = byReference ? QStringLiteral("KEEPREFERENCE") : QStringLiteral("KEEPLABEL");
    browsers().showArticle(designation, TheFullFileName, TheReferenceToGet, byReference);
    PositioningOption.clear();
    RetrievalMode.clear();
}

void AskToDefinePrefixes()
{
    if (showMessage(msg(6877) + QStringLiteral("\n\n") + msg(6784), MessageIcon::Question, msg(1161),
                    MessageButtons::YesNoCancel)
        == MessageAnswer::Yes)
        ShowPrefixes(QApplication::activeWindow());
}

void ReplaceReferencesWithPrefixes()
{
    if (!QFileInfo::exists(DataPath + QStringLiteral("DatePrefix.ini")) && DatabasePrefixTable.isEmpty()) {
        AskToDefinePrefixes();
        return;
    }
    auto *window = dynamic_cast<Poste *>(activeEstimateWindow());
    if (!window || window->TheWhereAmI() != View::M)
        return;
    MinuteViewEditGrid grid(window->estimate(), window->minuteView());
    ReplaceMyReference(window->estimate(), grid);
}

namespace {

QChar charAt(const QString &text, int index)
{
    return index < text.size() ? text.at(index) : QLatin1Char(' ');
}

// A group's head line: "V" at character 4 while group changes are locked,
// else "F" at character 3; its members "U" or "G" at the same place.
bool groupHeadLine(const QString &freeField, bool locked)
{
    return locked ? charAt(freeField, 3) == u'V' : charAt(freeField, 2) == u'F';
}
bool groupMemberLine(const QString &freeField, bool locked)
{
    return locked ? charAt(freeField, 3) == u'U' : charAt(freeField, 2) == u'G';
}
// A group line keeps its group's sheet as a sheet that does not feed it.
bool groupSheetMark(const QString &freeField)
{
    return markHoldsSheet(freeField) && !markSheetFeeds(freeField);
}

// In the minute on screen, the rows of the group whose head is line `line`
// of task `task` selected whole. A head marked as one (see groupHeadLine)
// takes the lines below it of the same task while they are its members, or
// heads of sub-groups that keep no sheet of their own. A head without that
// mark takes the lines its stored sheet `sheet` put in, in their order: as
// long as each line below it is the next line the sheet computes with the
// values it keeps (by reference or description), up to a sub-group's line,
// whose expansion the sheet does not tell.
void selectGroupRows(EstimateContext &estimate, MinuteEditGrid &grid, const QString &task, int line,
                     const QByteArray &sheet)
{
    const sheet::Workbook &book = estimate.workbook(kMinuteWorkbook);
    const int lastRow = book.lastRow(kMinuteSheet);
    const auto lineOfRow = [&](int row) {
        return book.text(kMinuteSheet, row, 2) == task ? int(std::lround(book.number(kMinuteSheet, row, 3))) : 0;
    };
    int head = 0;
    for (int row = 1; row <= lastRow && head == 0; ++row)
        if (lineOfRow(row) == line)
            head = row;
    if (head == 0)
        return;
    db::Database &database = estimate.WPRObject();
    struct Fields
    {
        QString description, reference, freeField;
    };
    const auto fieldsOf = [&](int number) {
        db::Recordset record = database.openRecordset(
            QStringLiteral("SELECT Description, Reference, FreeField FROM Minute WHERE TaskIndex = ? AND LineNumber = ?"),
            {task, number}, db::RecordsetType::Snapshot);
        return record.eof() ? Fields{}
                            : Fields{record.value(0).toString().trimmed(), record.value(1).toString().trimmed(),
                                     record.value(2).toString()};
    };
    const bool locked = minuteGridState(estimate).GroupChangeIsLocked == -1;
    int last = head;
    if (groupHeadLine(fieldsOf(line).freeField, locked)) {
        for (int row = head + 1; row <= lastRow; ++row) {
            const int number = lineOfRow(row);
            if (number <= 0)
                break;
            const QString field = fieldsOf(number).freeField;
            if (!groupMemberLine(field, locked) && !(groupHeadLine(field, locked) && !groupSheetMark(field)))
                break;
            last = row;
        }
    } else if (const std::optional<IntelliGroupSheet> computed = readIntelliGroup(sheet, {}, false)) {
        for (const GroupLine &expected : computed->lines) {
            const int row = last + 1;
            const int number = row <= lastRow ? lineOfRow(row) : 0;
            if (number <= 0 || expected.database.trimmed().endsWith(QLatin1String(".GRP"), Qt::CaseInsensitive))
                break;
            const Fields found = fieldsOf(number);
            const auto same = [](const QString &a, const QString &b) {
                return !a.trimmed().isEmpty() && a.trimmed().compare(b, Qt::CaseInsensitive) == 0;
            };
            if (!same(expected.reference, found.reference) && !same(expected.description, found.description))
                break;
            last = row;
        }
    }
    const sheet::Area rows{head, 1, last, sheet::kMaxColumns};
    grid.reloadAt(head, std::max(1, grid.activeColumn()), &rows);
}

enum class SheetRetrieval { No, Yes, Cancelled };

// A group line that keeps its group's calculation sheet: the sheet written
// to the temporary folder for the group browser and, when it is laid out as
// a group's workbook, the user asked whether to take it back there. A sheet
// that cannot be read is told and stops the look-up; the line is left as it
// was.
SheetRetrieval askToRetrieveGroupSheet(EstimateContext &estimate, const QString &task, int line,
                                       const QString &freeField, QByteArray &sheet)
{
    const QString file = TempPath + kRetrievedGroupSheetFile;
    if (QFileInfo::exists(file) && !QFile::remove(file)) {
        showMessage(msg(3434) + QLatin1Char(' ') + file + QLatin1Char(' ') + msg(1075), MessageIcon::Critical);
        return SheetRetrieval::Cancelled;
    }
    db::Recordset record = estimate.WPRObject().openRecordset(
        QStringLiteral("SELECT DataTextString FROM Minute WHERE TaskIndex = ? AND LineNumber = ?"), {task, line},
        db::RecordsetType::Snapshot);
    QString error;
    const std::optional<QByteArray> bytes =
        record.eof() ? std::nullopt : ExtractLineAttachment(record.value(0), freeField, AttachmentKind::Sheet, &error);
    sheet::Workbook book;
    if (!bytes || bytes->isEmpty() || book.fromBytes(*bytes) != sheet::SheetError::None) {
        showMessage(msg(7532) + (error.isEmpty() ? QString() : QStringLiteral("\n\n") + error), MessageIcon::Critical);
        return SheetRetrieval::Cancelled;
    }
    if (!hasGroupSheetLayout(book))
        return SheetRetrieval::No;
    const MessageAnswer answer = showMessage(msg(7659) + QStringLiteral("\n\n") + msg(7660), MessageIcon::Question,
                                             msg(7661), MessageButtons::YesNoCancel);
    if (answer == MessageAnswer::Cancel)
        return SheetRetrieval::Cancelled;
    if (answer != MessageAnswer::Yes)
        return SheetRetrieval::No;
    if (QString reason; !sys::writeFileWhole(file, *bytes, sys::FolderFlush::Yes, &reason)) {
        showMessage(msg(3338) + QLatin1Char(' ') + file + QStringLiteral("\n\n") + reason, MessageIcon::Critical);
        return SheetRetrieval::Cancelled;
    }
    sheet = *bytes;
    return SheetRetrieval::Yes;
}

// The source of the estimate's line `line` of task `task` shown in its
// browser: a group database's browser on the line's group, an article
// database's on its article. From the nomenclature (`nomenclature`) a
// configuration block is not reopened: its source is a file like any other.
void showSourceOfLine(EstimateContext &estimate, MinuteEditGrid &grid, const QString &task, int line,
                      bool nomenclature)
{
    db::Database &database = estimate.WPRObject();
    const auto lineFields = [&](int number) {
        QStringList fields;
        db::Recordset record = database.openRecordset(
            QStringLiteral("SELECT Description, Reference, Familly, UserDefinedField, Supplier, DatabaseSource, "
                           "FreeField FROM Minute WHERE TaskIndex = ? AND LineNumber = ?"),
            {task, number}, db::RecordsetType::Snapshot);
        if (!record.eof())
            for (int field = 0; field < 7; ++field)
                fields << record.value(field).toString();
        return fields;
    };
    // A further line of a configuration block stands for the block's head.
    QStringList fields = lineFields(line);
    const auto blockLine = [](const QStringList &f) {
        return f.size() == 7 && f[6].size() >= 4 && (f[6][3] == u'S' || f[6][3] == u'R');
    };
    while (blockLine(fields) && line > 1)
        fields = lineFields(--line);
    if (fields.size() != 7) {
        grid.beep();
        estimate.GiveFocusTOActiveControl();
        return;
    }
    const QString source = fields[5].trimmed();
    const bool configuration = source.toUpper().endsWith(QLatin1String(".CFG"));
    if (configuration && !nomenclature) {
        // A block a configuration tool made goes back to its tool.
        if (auto *window = dynamic_cast<Poste *>(activeEstimateWindow()))
            reopenConfigBlock(*window, grid, task, line, source);
        return;
    }
    bool numbered = false;
    const int folder = source.left(2).toInt(&numbered);
    if (!numbered || folder < 1 || folder > 10 || source.mid(2, 3) != QLatin1String(" - ")
        || source.mid(5).trimmed().isEmpty()) {
        showMessage(msg(3899), MessageIcon::Information, msg(4489));
        estimate.GiveFocusTOActiveControl();
        return;
    }
    const DatabaseFile found = databaseOf(source);
    if (found.file.isEmpty()) {
        if (configuration)
            showMessage(msg(3469), MessageIcon::Exclamation, msg(5235));
        else
            showMessage(msg(3748) + QLatin1Char(' ') + found.folderPath + found.named + QLatin1Char(' ') + msg(2600),
                        MessageIcon::Exclamation, msg(1224));
        estimate.GiveFocusTOActiveControl();
        return;
    }
    const QString extension = found.file.right(4).toUpper();
    if (extension == QLatin1String(".GRP")) {
        // A group line keeping its group's sheet may bring it back into the
        // group browser; in the minute its group's rows are then selected,
        // for the group computed again to replace them.
        bool retrieve = false;
        if (groupSheetMark(fields[6])) {
            QByteArray sheet;
            const SheetRetrieval answer = askToRetrieveGroupSheet(estimate, task, line, fields[6], sheet);
            if (answer == SheetRetrieval::Cancelled) {
                estimate.GiveFocusTOActiveControl();
                return;
            }
            retrieve = answer == SheetRetrieval::Yes;
            if (retrieve && !nomenclature)
                selectGroupRows(estimate, grid, task, line, sheet);
        }
        browsers().showGroup(found.designation(), found.path(), fields[0].trimmed(), fields[1].trimmed(), retrieve);
        return;
    }
    if (extension != QLatin1String(".KZB")) {
        showMessage(msg(3898), MessageIcon::Exclamation, msg(4489));
        estimate.GiveFocusTOActiveControl();
        return;
    }
    // The article's five keys; of a dated list's article its reference alone.
    ArticleKeyTexts = {fields[0], fields[1], fields[2], fields[3], fields[4]};
    if (found.named.toUpper().contains(QLatin1String("].KZB")) && !fields[1].trimmed().isEmpty())
        ArticleKeyTexts = {QString(), fields[1], QString(), QString(), QString()};
    RetrievalMode = QStringLiteral("FORRETRIEVING");
    PositioningOption.clear();
    browsers().showArticle(found.designation(), found.path(), fields[1], true);
    RetrievalMode.clear();
}

} // namespace

void FindTheCurrentArticle(EstimateContext &estimate, MinuteEditGrid &grid)
{
    grid.endCellEdit();
    const sheet::Workbook &book = estimate.workbook(kMinuteWorkbook);
    const int row = grid.activeRow();
    if (OnLineZero(lineKeyOfRow(book, row))) {
        estimate.GiveFocusTOActiveControl();
        return;
    }
    const sheet::Area selection = grid.selection();
    if (selection.firstRow != selection.lastRow) {
        showMessage(msg(5364), MessageIcon::Exclamation, msg(5927));
        estimate.GiveFocusTOActiveControl();
        return;
    }
    grid.openTaskOfCursor();
    const QString task = estimate.document().TaskCurrentlyOpen;
    if (book.text(kMinuteSheet, row, 2) != task) {
        grid.beep();
        estimate.GiveFocusTOActiveControl();
        return;
    }
    showSourceOfLine(estimate, grid, task, int(std::lround(book.number(kMinuteSheet, row, 3))), false);
}

void FindTheCurrentArticleOfNomenclature(EstimateContext &estimate, MinuteEditGrid &grid)
{
    grid.endCellEdit();
    // The line the row stands for (the row above a merged row: the head of
    // the identical lines it shows); a totals-only view names none.
    const NomenclatureLine target = nomenclatureReplacement().line();
    if (target.refusal != 0) {
        if (target.refusal > 0)
            showMessage(msg(target.refusal), MessageIcon::Exclamation, msg(4628));
        else if (target.beep)
            grid.beep();
        estimate.GiveFocusTOActiveControl();
        return;
    }
    showSourceOfLine(estimate, grid, target.task, target.line, true);
}

void registerReferenceReplacementCommand()
{
    commandRegistry().add(QStringLiteral("ID_ReplaceByReference"), "M", [] { ReplaceReferencesWithPrefixes(); });
    commandRegistry().add(QStringLiteral("ID_FindCurrentArticle"), "MN", [] {
        auto *window = dynamic_cast<Poste *>(activeEstimateWindow());
        if (!window)
            return;
        MinuteViewEditGrid grid(window->estimate(), window->minuteView());
        if (window->TheWhereAmI() == View::M)
            FindTheCurrentArticle(window->estimate(), grid);
        else if (window->TheWhereAmI() == View::N)
            FindTheCurrentArticleOfNomenclature(window->estimate(), grid);
    });
}

} // namespace kz
