/*
 * Exchanges parts lists with fixed-width text files, in both directions. The export reads its
 * settings file, gathers parts from the selected grid rows (views M and N) or from the database
 * for the task under the cursor and those below it, then filters, formats and saves them as one
 * file. The import cuts each line of a chosen file into a part, inserts as many blank minute lines
 * at the cursor, fills them by SQL, and only then recalculates the task and reloads the grid. Both
 * check their preconditions first, so a refusal leaves the output file and the minute untouched.
 */
#include "parts_list_export.h"

#include "minute_menu_commands.h"
#include "minute_view.h"
#include "poste.h"
#include "reference_replacement.h"

#include "common/command_not_available.h"
#include "common/estimatefile/task_codes.h"
#include "common/file_helpers.h"
#include "common/folders.h"
#include "common/message_table.h"
#include "common/number_text.h"
#include "common/text_helpers.h"
#include "common/user_prompts.h"
#include "estimating/commandbar/command_dispatcher.h"
#include "estimating/estimate/estimate_context.h"
#include "estimating/estimate/interface_state.h"
#include "estimating/estimate/quotation_layout.h"
#include "estimating/estimate/window_registry.h"
#include "estimating/minute/line_insertion.h"
#include "estimating/minute/minute_cursor.h"
#include "estimating/minute/minute_grid.h"
#include "estimating/minute/minute_opening.h"
#include "estimating/minute/minute_state.h"
#include "estimating/minute/minute_transactions.h"
#include "platform/db/database.h"
#include "platform/db/error.h"
#include "platform/sheet/workbook.h"
#include "platform/sheetview/sheet_view.h"
#include "platform/sys/durable_files.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cmath>

namespace kz {

namespace {

constexpr char kSettingsFile[] = "KZSchemelect.INI";
constexpr char kMaterialFile[] = "material";
// Prefix entries past this number are skipped without a message.
constexpr int kMaxPrefixes = 1001;
// The widths match the heading line written by materialFile: "@QUANTITE" starts at character 0,
// "@EQUATION" at 11 and "@MATFOUR" at 31. Changing one of them means changing that heading too.
constexpr int kFieldWidth = 20, kQuantityWidth = 11;
// The tree sheet's column of a row's task code; the bill's column of its tree-sheet row.
constexpr int kTaskCodeColumn = 10, kBillTreeRowColumn = 12;
// "Format de fichier incorrect : "
constexpr int kWrongFormat = 8684;
// "Impossible d'écrire le fichier de la liste des pièces"
constexpr int kWriteFailed = 8683;
// "Fichiers Schemelect (*.n2 *.N2)" and "Le fichier ne contient aucune pièce :"
constexpr int kPartsFilesFilter = 8685, kNoPartInFile = 8686;
// The caption of the import tool.
constexpr int kImportCaption = 104;

// Cuts as well as fills: the last argument of leftJustified truncates, so a text of 25 characters
// padded to 20 loses its last 5.
QString padded(const QString &text, int width)
{
    return text.leftJustified(width, QLatin1Char(' '), true);
}

// Spaces around either text and the case are ignored, but accents count. An empty filter would
// match only an empty value, which is why materialLine tests for an empty filter before calling
// this.
bool sameText(const QString &filter, const QString &value)
{
    return filter.trimmed().compare(value.trimmed(), Qt::CaseInsensitive) == 0;
}

// The code of the task under the cursor of the tree or bill sheet; empty when none.
QString currentTaskCode(Poste &window, View view)
{
    const sheet::Workbook &quotation = window.estimate().quotation();
    int row = window.quotationView().activeRow();
    if (view == View::A)
        return quotation.text(kTreeSheet, row, kTaskCodeColumn).trimmed();
    // In the bill a task can cover several rows, with its code on the first one, so the search
    // climbs from the active row to the nearest row that has a code. Rows 1 and 2 are not
    // searched; reaching row 2 means there is no task.
    while (row > 2 && quotation.text(kBillSheet, row, kTaskCodeColumn).trimmed().isEmpty())
        --row;
    if (row <= 2)
        return {};
    // The code is taken from the tree sheet through the row number kept in the bill, not from the
    // bill cell just found. A row number below 1 gives an empty code, which the export answers
    // with a beep.
    const int treeRow = int(quotation.number(kBillSheet, row, kBillTreeRowColumn));
    return treeRow >= 1 ? quotation.text(kTreeSheet, treeRow, kTaskCodeColumn).trimmed() : QString();
}

struct BranchTask
{
    QString code;
    // Empty when the database holds NULL; branchParts then multiplies by 0.
    std::optional<double> internalQuantity;
    bool option = false;
};

// The current task and every task below it, in code order; nothing when the
// code is not in the table.
std::optional<QList<BranchTask>> branchOf(db::Database &database, const QString &code)
{
    QList<BranchTask> tasks;
    database.readRows(QStringLiteral("SELECT WPRIndex, WPRInternalQuantity, WPRIsAnOption FROM WordProc "
                                     "WHERE WPRIndex >= ? ORDER BY WPRIndex"),
                      {code}, [&](const db::RowValues &row) {
                          const QString taskCode = row.value(0).toString();
                          // The query has only a lower bound, so it also returns the tasks that
                          // follow the branch in code order; they are dropped here.
                          if (taskCode != code && !isDescendantCode(taskCode, code))
                              return;
                          BranchTask task;
                          task.code = taskCode;
                          if (!row.value(1).isNull())
                              task.internalQuantity = row.value(1).toDouble();
                          task.option = !row.value(2).isNull() && row.value(2).toDouble() != 0;
                          tasks.push_back(task);
                      });
    // When the code itself is missing, the first task kept is a descendant or there is none at
    // all. Past this test the list is non-empty and starts with the asked task, which branchParts
    // relies on when it reads front().
    if (tasks.isEmpty() || tasks.front().code != code)
        return std::nullopt;
    return tasks;
}

// Collects the parts of the tasks that have no sub-tasks, in task and then line order. It needs
// the code order of branchOf: a task has sub-tasks exactly when the next one in the list descends
// from it, so looking one entry ahead is enough.
QList<Part> branchParts(db::Database &database, const QList<BranchTask> &tasks)
{
    QList<Part> parts;
    const bool option = tasks.front().option;
    for (qsizetype i = 0; i < tasks.size(); ++i) {
        const BranchTask &task = tasks[i];
        // Tasks with sub-tasks hold no parts of their own.
        if (i + 1 < tasks.size() && isDescendantCode(tasks[i + 1].code, task.code))
            continue;
        // Line numbers below 1 are left out: line zero is not an ordinary minute line, and the
        // import refuses to work on it as well.
        database.readRows(QStringLiteral("SELECT Quantity, Reference, Supplier, UserDefinedField, Familly FROM Minute "
                                         "WHERE TaskIndex = ? AND LineNumber >= 1 ORDER BY LineNumber"),
                          {task.code}, [&](const db::RowValues &row) {
                              Part part;
                              if (!row.value(0).isNull()) {
                                  const double quantity = row.value(0).toDouble();
                                  // A minute quantity is for one unit of its task, so it is
                                  // multiplied by the task's internal quantity: 2 on the line and
                                  // 3 on the task give 6. For an option the line quantity is taken
                                  // as it stands.
                                  part.quantity = option ? quantity : task.internalQuantity.value_or(0) * quantity;
                              }
                              part.reference = row.value(1).toString();
                              part.manufacturer = row.value(2).toString();
                              part.userField = row.value(3).toString();
                              part.family = row.value(4).toString();
                              parts.push_back(part);
                          });
    }
    return parts;
}

// Reads the parts from the grid's workbook rather than the database, with the quantities as shown
// and no multiplication by the task's quantity. Hidden rows inside the selection are skipped.
QList<Part> gridParts(EstimateContext &estimate, const sheet::Area &selection)
{
    const sheet::Workbook &grid = estimate.workbook(kMinuteWorkbook);
    const MinuteGridState &state = minuteGridState(estimate);
    // A field without a column gives an empty text. This matters for the user field and the
    // family, whose columns the export does not check beforehand; a filter set on such a field
    // then rejects the parts.
    auto cell = [&](int row, int field) {
        const int column = GetTheColFromField(state, field);
        return column >= 1 ? grid.text(kMinuteSheet, row, column) : QString();
    };
    const int quantityColumn = GetTheColFromField(state, MinuteField::Quantity);
    QList<Part> parts;
    // The two ends are put in order first, so the loop does not depend on which end of the
    // selection comes first.
    const int first = std::min(selection.firstRow, selection.lastRow), last = std::max(selection.firstRow, selection.lastRow);
    for (int row = std::max(1, first); row <= last; ++row) {
        if (grid.isRowHidden(kMinuteSheet, row))
            continue;
        Part part;
        part.quantity = grid.number(kMinuteSheet, row, quantityColumn);
        part.reference = cell(row, MinuteField::Reference);
        part.manufacturer = cell(row, MinuteField::Supplier);
        part.userField = cell(row, MinuteField::UserDefinedField);
        part.family = cell(row, MinuteField::Familly);
        parts.push_back(part);
    }
    return parts;
}

// Shows the message first and gives the focus back after it is closed. The export uses it for its
// success message too, so a call does not imply a failure.
void refuse(Poste &window, const QString &text, MessageIcon icon, const QString &title = {})
{
    showMessage(text, icon, title);
    window.GiveFocusTOActiveControl();
}

void beepAndBack(Poste &window)
{
    QApplication::beep();
    window.GiveFocusTOActiveControl();
}

} // namespace

// Reads the settings by position and section: the first line must be "[TARGETDIR]", the second
// holds the folder, and the sections start at the third. Nothing is returned for a wrong first
// line, while a missing folder comes back as an empty text that the caller must test.
std::optional<PartsListSettings> readPartsListSettings(const QStringList &lines)
{
    if (lines.isEmpty() || lines.front().trimmed().toUpper() != QLatin1String("[TARGETDIR]"))
        return std::nullopt;
    PartsListSettings settings;
    if (lines.size() > 1) {
        // The first ten characters are skipped without being checked: "TargetDir=C:/lists" gives
        // "C:/lists", to which the closing slash is added. An empty folder gets no slash, so that
        // the caller still sees it as empty.
        settings.targetFolder = lines[1].mid(10).trimmed();
        if (!settings.targetFolder.isEmpty() && !settings.targetFolder.endsWith(u'/')
            && !settings.targetFolder.endsWith(u'\\'))
            settings.targetFolder += u'/';
    }
    // Lines before any section heading count as prefix entries, so "[PREFIXTOAPPEND]" itself
    // changes nothing and is just passed over. Once "[SETTINGS]" is reached the mode stays there,
    // and a later "[FILTERS]" is not taken as a heading.
    enum class Mode { Prefixes, Filters, Settings } mode = Mode::Prefixes;
    for (qsizetype i = 2; i < lines.size(); ++i) {
        const QString line = lines[i].trimmed().toUpper();
        if (mode != Mode::Settings && line == QLatin1String("[FILTERS]")) {
            mode = Mode::Filters;
            continue;
        }
        if (line == QLatin1String("[SETTINGS]")) {
            mode = Mode::Settings;
            continue;
        }
        if (line == QLatin1String("[PREFIXTOAPPEND]"))
            continue;
        switch (mode) {
        case Mode::Prefixes:
            // The line is split at its first semicolon, so "abc ; x;y" gives maker "ABC" and
            // prefix "X;Y". Lines without a semicolon are ignored.
            if (const qsizetype semicolon = lines[i].indexOf(u';');
                semicolon >= 0 && settings.prefixes.size() < kMaxPrefixes)
                settings.prefixes.push_back({lines[i].left(semicolon).trimmed().toUpper(),
                                             lines[i].mid(semicolon + 1).trimmed().toUpper()});
            break;
        case Mode::Filters:
            // The keys are read where they stand at the start of the line.
            if (line.contains(QLatin1String("USERFIELD=")))
                settings.userFieldFilter = line.mid(10).trimmed();
            else if (line.contains(QLatin1String("FAMILY=")))
                settings.familyFilter = line.mid(7).trimmed();
            else if (line.contains(QLatin1String("MANUFACTURER=")))
                settings.manufacturerFilter = line.mid(13).trimmed();
            break;
        case Mode::Settings:
            // The line is already in capitals, so "yes" in the file counts as "YES"; any other
            // value turns the setting off.
            if (line.contains(QLatin1String("PICKZEROVALUES=")))
                settings.pickZeroValues = line.mid(15).trimmed() == QLatin1String("YES");
            break;
        }
    }
    return settings;
}

// Makes a quantity whole without losing a part that is needed: 2.5 gives 2, 3.5 gives 4, and 0.3,
// which would round to 0, gives 1. Only an exact 0 stays 0.
double wholePartQuantity(double quantity)
{
    if (quantity == std::floor(quantity))
        return quantity;
    const double whole = std::nearbyint(quantity); // halves to the even number
    return whole == 0 ? 1 : whole;
}

QString foldedManufacturer(const QString &manufacturer)
{
    static const std::pair<QString, QChar> folds[] = {
        {QStringLiteral("ÉÈÊË"), u'E'}, {QStringLiteral("ÀÄÂ"), u'A'}, {QStringLiteral("ÎÏ"), u'I'},
        {QStringLiteral("ÔÖ"), u'O'},   {QStringLiteral("ÛÜ"), u'U'},  {QStringLiteral("Ÿ"), u'Y'},
    };
    // Capitals come first because the table lists only accented capitals: "Hélio" becomes "HÉLIO",
    // then "HELIO". The name is cut to the field width here, so later padding cannot make it
    // longer.
    QString folded = manufacturer.toUpper().left(kFieldWidth);
    for (QChar &c : folded)
        for (const auto &[accented, plain] : folds)
            if (accented.contains(c))
                c = plain;
    return folded;
}

// Gives the text line of one part, or nothing when the part is to be left out. Each filter that is
// set must match, and a part without a reference is dropped whatever its quantity.
std::optional<QString> materialLine(const Part &part, const PartsListSettings &settings)
{
    if (!settings.userFieldFilter.isEmpty() && !sameText(settings.userFieldFilter, part.userField))
        return std::nullopt;
    if (!settings.familyFilter.isEmpty() && !sameText(settings.familyFilter, part.family))
        return std::nullopt;
    if (!settings.manufacturerFilter.isEmpty() && !sameText(settings.manufacturerFilter, part.manufacturer))
        return std::nullopt;
    // Rounding comes before the zero test, so 0.3 has become 1 and is kept; the zero setting
    // decides only about quantities that are exactly 0.
    const double quantity = wholePartQuantity(part.quantity);
    if (quantity == 0 && !settings.pickZeroValues)
        return std::nullopt;
    if (part.reference.trimmed().isEmpty())
        return std::nullopt;
    const QString manufacturer = foldedManufacturer(part.manufacturer);
    QString reference = padded(part.reference.toUpper(), kFieldWidth);
    // The loop does not stop at the first match: a maker listed twice has both entries applied in
    // file order, so prefixes "AB" then "C" put "CAB" before the reference. The prefix "-" takes
    // the first character off instead.
    for (const auto &[maker, prefix] : settings.prefixes) {
        if (maker != manufacturer.trimmed())
            continue;
        if (prefix == QLatin1String("-"))
            reference = reference.mid(1).trimmed();
        else
            reference = prefix + reference;
    }
    // The quantity is whole by now, so printing it without decimals rounds nothing.
    return QString::number(quantity, 'f', 0).leftJustified(kQuantityWidth) + reference
        + manufacturer.leftJustified(kFieldWidth);
}

// Puts the heading and the accepted parts together with CR LF line ends and converts the whole to
// ANSI bytes. The count given through `written` covers the lines really produced, not the parts
// received; it may be null.
QByteArray materialFile(const QList<Part> &parts, const PartsListSettings &settings, int *written)
{
    QString text = QStringLiteral("@QUANTITE  @EQUATION           @MATFOUR\r\n");
    int count = 0;
    for (const Part &part : parts) {
        if (const std::optional<QString> line = materialLine(part, settings)) {
            text += *line + QStringLiteral("\r\n");
            ++count;
        }
    }
    if (written)
        *written = count;
    return AnsiBytes(text);
}

// Runs in a fixed order: settings, folder, parts, file. The settings are read again at each
// export, so a change to them takes effect at once, and the output is opened only when its whole
// contents are ready.
void ExportSchemelect(Poste &window)
{
    const View view = window.TheWhereAmI();
    const QString settingsPath = findFileAnyCase(WindowsPath, QLatin1String(kSettingsFile));
    if (settingsPath.isEmpty()) {
        refuse(window, msg(7022) + QLatin1Char(' ') + WindowsPath + QStringLiteral(" !"), MessageIcon::Exclamation);
        return;
    }
    QFile file(settingsPath);
    if (!file.open(QIODevice::ReadOnly)) {
        refuse(window, msg(7010) + QLatin1Char(' ') + WindowsPath + QLatin1Char(' ') + msg(7011), MessageIcon::Exclamation);
        return;
    }
    QStringList lines = AnsiText(file.readAll()).split(u'\n');
    file.close();
    // Splitting at LF leaves the CR of a Windows line end on the line; it is removed before the
    // section names are compared.
    for (QString &line : lines)
        if (line.endsWith(u'\r'))
            line.chop(1);
    const std::optional<PartsListSettings> settings = readPartsListSettings(lines);
    if (!settings) {
        refuse(window, msg(kWrongFormat) + settingsPath, MessageIcon::Critical);
        return;
    }
    if (settings->targetFolder.isEmpty()) {
        refuse(window, msg(7010) + QLatin1Char(' ') + WindowsPath + QLatin1Char(' ') + msg(7011), MessageIcon::Exclamation);
        return;
    }
    // The user confirms the folder: the name he types is not used.
    FileRequest request;
    request.title = msg(7693);
    request.folder = settings->targetFolder;
    request.fileName = QLatin1String(kMaterialFile);
    const std::optional<QString> chosen = prompts().saveFileName(request);
    if (!chosen || chosen->trimmed().isEmpty()) {
        window.GiveFocusTOActiveControl();
        return;
    }
    // Only the folder of the chosen path is kept: picking "/plans/list.txt" writes
    // "/plans/material".
    const QString outputPath = QDir(QFileInfo(chosen->trimmed()).absolutePath()).filePath(QLatin1String(kMaterialFile));

    EstimateContext &estimate = window.estimate();
    QList<Part> parts;
    if (view == View::M || view == View::N) {
        const sheet::Area selection = window.minuteView().grid().selection();
        // A selection on a single row is refused: in the grid the user has to select at least two
        // rows.
        if (selection.firstRow == selection.lastRow) {
            refuse(window, msg(7012), MessageIcon::Exclamation);
            return;
        }
        const MinuteGridState &state = minuteGridState(estimate);
        // These three fields must have a column from 4 on. gridParts reads the quantity without
        // testing its column, so this check has to stay ahead of it.
        for (int field : {int(MinuteField::Quantity), int(MinuteField::Supplier), int(MinuteField::Reference)}) {
            if (GetTheColFromField(state, field) < 4) {
                refuse(window, msg(7013), MessageIcon::Exclamation);
                return;
            }
        }
        parts = gridParts(estimate, selection);
    } else {
        const QString code = currentTaskCode(window, view);
        // Covers the empty code returned when the cursor is on no task, as well as any code that
        // is not of full length.
        if (code.size() != kTaskCodeLength) {
            beepAndBack(window);
            return;
        }
        db::Database &database = estimate.WPRObject();
        const std::optional<QList<BranchTask>> branch = branchOf(database, code);
        if (!branch) {
            beepAndBack(window);
            return;
        }
        // An option is exported only when it has no sub-tasks. branchParts takes the option flag
        // of the first task for the whole list, so a mixed branch under an option does not reach
        // it.
        if (branch->front().option && branch->size() > 1) {
            refuse(window, msg(7690), MessageIcon::Exclamation, msg(7691));
            return;
        }
        // Lives until the end of this block, so the windows are enabled again before the closing
        // messages appear.
        const WindowsDisabledGuard disabled;
        parts = branchParts(database, *branch);
    }

    int written = 0;
    const QByteArray contents = materialFile(parts, *settings, &written);
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // export leaves an earlier list as it was.
    QSaveFile output(outputPath);
    if (!output.open(QIODevice::WriteOnly) || output.write(contents) != contents.size() || !sys::commitDurably(output)) {
        // The reason is read before the writing is cancelled, while it still describes the step
        // that failed.
        const QString why = output.errorString();
        output.cancelWriting();
        refuse(window, msg(kWriteFailed) + QLatin1Char(' ') + QDir::toNativeSeparators(outputPath) + QStringLiteral("\r\r") + why,
               MessageIcon::Critical);
        return;
    }
    refuse(window,
           msg(4121) + QLatin1Char(' ') + QDir::toNativeSeparators(outputPath) + QLatin1Char(' ') + msg(7015) + QLatin1Char(' ')
               + QString::number(written) + QLatin1Char(' ') + msg(7016),
           MessageIcon::Information, msg(7017));
}

// Cuts a line by position: quantity in characters 0 to 9, reference in 10 to 29, manufacturer in
// 30 to 49. A shorter line simply gives empty fields.
ImportedPart importedPart(const QString &line)
{
    ImportedPart part;
    QString quantity = line.left(10).trimmed();
    // Both decimal signs are accepted: "12,5" becomes "12.5", then takes the separator that
    // TextToDouble expects. When a point is already there, commas are left alone.
    if (!quantity.contains(u'.')) {
        if (const qsizetype comma = quantity.indexOf(u','); comma >= 0)
            quantity[comma] = u'.';
    }
    part.quantity = TextToDouble(DotToDecimalSeparator(quantity));
    part.reference = line.mid(10, kFieldWidth).trimmed();
    part.manufacturer = line.mid(30, kFieldWidth).trimmed();
    // The description is the manufacturer's first three letters followed by the reference, in
    // capitals: "abcdef" and "x12" give "ABCX12". With a manufacturer of one or two letters it
    // stays empty, and the import then leaves the description column out of its update.
    if (part.manufacturer.size() > 2) {
        const QString code = part.manufacturer.startsWith(QLatin1String("MER"), Qt::CaseInsensitive)
                                 ? QStringLiteral("MGE")
                                 : part.manufacturer.left(3);
        part.description = (code + part.reference).toUpper();
    }
    return part;
}

// Only the empty piece after the final line end is dropped; blank lines inside the file stay and
// each takes a minute line. An empty file gives an empty list, which the import refuses.
QStringList partsFileLines(const QByteArray &bytes)
{
    QStringList lines = AnsiText(bytes).split(u'\n');
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    for (QString &line : lines)
        if (line.endsWith(u'\r'))
            line.chop(1);
    return lines;
}

void ImportSchemelect(Poste &window)
{
    EstimateContext &estimate = window.estimate();
    sheet::SheetView &grid = window.minuteView().grid();
    // An open cell edit is closed before the row and its key are read, so the insertion does not
    // run under a half-typed cell.
    if (grid.isEditing())
        grid.endEdit();
    const int row = grid.activeRow();
    const MinuteLineKey key = lineKeyOfRow(estimate.workbook(kMinuteWorkbook), row);
    if (OnLineZero(key))
        return;
    const sheet::Area selection = grid.selection();
    if (selection.firstRow != selection.lastRow) {
        refuse(window, msg(7018), MessageIcon::Exclamation);
        return;
    }
    // The description must have a column past the third, because the cursor is placed there once
    // the lines are in.
    const int descriptionColumn = GetTheColFromField(minuteGridState(estimate), MinuteField::Description);
    if (descriptionColumn <= 3) {
        refuse(window, msg(7019), MessageIcon::Exclamation);
        return;
    }
    FileRequest request;
    request.title = msg(7020);
    request.filter = msg(kPartsFilesFilter);
    // When the remembered folder is the temporary one, the file dialog starts in the user's home
    // folder instead.
    const bool inTemp = SecondPath.trimmed().compare(TempPath.trimmed(), Qt::CaseInsensitive) == 0;
    request.folder = inTemp ? QDir::homePath() : SecondPath;
    const std::optional<QString> chosen = prompts().openFileName(request);
    if (!chosen || chosen->trimmed().isEmpty()) {
        window.GiveFocusTOActiveControl();
        return;
    }
    const QString path = chosen->trimmed();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        refuse(window, msg(kNoPartInFile) + QLatin1Char(' ') + QDir::toNativeSeparators(path) + QStringLiteral("\r\r")
                           + file.errorString(),
               MessageIcon::Critical);
        return;
    }
    const QStringList lines = partsFileLines(file.readAll());
    file.close();
    if (lines.isEmpty()) {
        refuse(window, msg(kNoPartInFile) + QLatin1Char(' ') + QDir::toNativeSeparators(path), MessageIcon::Exclamation);
        return;
    }
    // Checked before anything is inserted: with 40 as the last line and 10 lines in the file, 51
    // is compared with the highest ordinary line number.
    if (lines.size() + SeekLastLine(estimate) + 1 > kLastOrdinaryLine) {
        refuse(window, msg(7021), MessageIcon::Critical);
        return;
    }

    QString failure;
    int made = 0;
    {
        const WindowsDisabledGuard disabled;
        QApplication::setOverrideCursor(Qt::WaitCursor);
        minuteState(estimate).MinuteInErrorCalc = -1;
        // The loop follows the number of lines really made, not the number asked for, so no update
        // goes to a line that was not inserted. File line i lands on minute line key.line + i.
        made = InsertLinesFromHere(estimate, key.line, int(lines.size()));
        db::Database &database = estimate.WPRObject();
        for (int i = 0; i < made; ++i) {
            const ImportedPart part = importedPart(lines[i]);
            try {
                if (part.description.isEmpty())
                    database.execute(QStringLiteral("UPDATE Minute SET Quantity = ?, Supplier = ?, Reference = ? "
                                                    "WHERE TaskIndex = ? AND LineNumber = ?"),
                                     {part.quantity, part.manufacturer, part.reference, key.task, key.line + i});
                else
                    database.execute(QStringLiteral("UPDATE Minute SET Quantity = ?, Supplier = ?, Reference = ?, "
                                                    "Description = ? WHERE TaskIndex = ? AND LineNumber = ?"),
                                     {part.quantity, part.manufacturer, part.reference, part.description, key.task,
                                      key.line + i});
            } catch (const db::Error &error) {
                // The line stays blank; the others are written, and the user is told once.
                if (failure.isEmpty())
                    failure = error.description();
            }
        }
        QApplication::restoreOverrideCursor();
    }
    // Shown after the guard's block has ended and the cursor is restored, so the message does not
    // appear over disabled windows. The import then goes on with the lines that were written.
    if (!failure.isEmpty())
        showMessage(failure, MessageIcon::Critical);
    estimate.SetNeedToSave();
    // The updates went straight to the table, so the task is recalculated first and the grid
    // reloaded afterwards; the other way round it would show the values from before the
    // calculation.
    MinuteRecalcTask(estimate, false, false);
    // The new lines selected, the cursor in their description, for the replacement of their references.
    const sheet::Area added{row, 1, row + std::max(made, 1) - 1, grid.workbook()->maxColumn(kMinuteSheet)};
    // The area spans the new rows: 5 lines made at row 12 give rows 12 to 16. With none made it
    // still covers the cursor's row. The reload must come before ReplaceMyReference, which is
    // handed the same edit object.
    MinuteViewEditGrid edit(estimate, window.minuteView());
    edit.reloadAt(row, descriptionColumn, &added);
    ReplaceMyReference(estimate, edit);
    estimate.window().NeedEnvirRefresh = -1;
    window.GiveFocusTOActiveControl();
}

void registerPartsListExportCommand()
{
    commandRegistry().add(QStringLiteral("ID_ExportSchemelect"), "ABMN", [] {
        if (auto *window = dynamic_cast<Poste *>(activeEstimateWindow()))
            ExportSchemelect(*window);
    });
    commandRegistry().add(QStringLiteral("ID_ImportSchemelect"), "M", [] {
        auto *window = dynamic_cast<Poste *>(activeEstimateWindow());
        // The view is tested before the transaction is begun, so a call outside view M leaves the
        // current undo step alone.
        if (!window || window->TheWhereAmI() != View::M)
            return;
        // The whole import is one undo step, named as the tool.
        CommitAndBeginTrans(window->estimate(), false, plainCaption(msg(kImportCaption)));
        ImportSchemelect(*window);
    });
}

} // namespace kz
