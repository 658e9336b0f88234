#include "window_hooks.h"

#include "grid_drops.h"
#include "minute_menu_commands.h"
#include "minute_view.h"
#include "poste.h"
#include "program_estimate_link.h"

#include "common/message_table.h"
#include "common/settings_file.h"
#include "common/user_prompts.h"
#include "common/pricedb/line_source.h"
#include "estimating/articles/line_update.h"
#include "common/pricedb/nomenclature_replacement.h"
#include "common/pricedb/transfer_buffer.h"
#include "estimating/commandbar/view_tool_sets.h"
#include "estimating/estimate/interface_state.h"
#include "estimating/estimate/window_registry.h"
#include "estimating/minute/article_insertion.h"
#include "estimating/minute/line_edit.h"
#include "estimating/minute/minute_cursor.h"
#include "estimating/minute/minute_grid.h"
#include "estimating/minute/minute_opening.h"
#include "estimating/nomenclature/nomenclature_commands.h"
#include "estimating/nomenclature/nomenclature_refresh.h"
#include "estimating/nomenclature/nomenclature_state.h"
#include "estimating/recalc/estimate_rates.h"
#include "estimating/recalc/recalc_entry_points.h"
#include "estimating/minute/minute_state.h"
#include "estimating/minute/minute_transactions.h"
#include "estimating/minutecolumns/line_attachments.h"
#include "estimating/minutecolumns/minute_column_descriptor.h"
#include "estimating/quotation/quotation_settings.h"
#include "platform/db/database.h"
#include "platform/db/error.h"
#include "platform/sheet/page_setup.h"
#include "platform/sheetview/sheet_view.h"

namespace kz {

namespace {

Poste *activePoste()
{
    return dynamic_cast<Poste *>(activeEstimateWindow());
}

// The minute grid of the window: its frozen columns and the display switches
// of its state.
void completeMinuteInputs(Poste &window, ToolSetInputs &in)
{
    const MinuteGridState &grid = minuteGridState(window.estimate());
    in.ShowMinGrid = grid.ShowMinGrid != 0;
    in.HideNonQtyRows = grid.HideNonQtyRows != 0;
    in.DisplayFullBord = grid.DisplayFullBord != 0;
    in.ThereAreRowInColsShown = grid.ThereAreRowInColsShown != 0;
    in.TheRowsAreShownGrouped = grid.TheRowsAreShownGrouped != 0;
    in.OnlyOneMinute = grid.OnlyOneMinute != 0;
    in.minuteFrozenColumns = window.minuteView().grid().display().frozenColumns;
}

// The inputs each owner holds: the quotation grid its grid lines and frozen
// rows, the minute grid its frozen columns and display switches, the
// quotation's settings the manual row heights, the shared settings the
// recording into the management register.
void completeToolSetInputs(ToolSetInputs &in)
{
    in.RecordToManagementOn = Settings.AutoRecordInManagement;
    // A recording moment above 2 is not one the settings know: recording on request.
    in.RecordToManagementMode = Settings.AutoRecordMoment > 2 ? 0 : Settings.AutoRecordMoment;
    Poste *window = activePoste();
    if (!window)
        return;
    in.SetRowManual = quotationSettings(window->estimate()).SetRowManual != 0;
    const sheet::SheetDisplay display = window->quotationView().display();
    in.quotationShowsGridLines = display.gridLines;
    in.quotationFrozenRows = display.frozenRows;
    completeMinuteInputs(*window, in);
}

// The articles of a browser's buffer into the active window: into its open
// minute at the cursor (or in place of the selected lines), behind one undo
// point, the task recalculated; or, while a drop on a task row of the
// quotation sheet runs, at the end of that task's minute.
bool transferArticlesIntoMinute(const MinuteTransfer &transfer)
{
    Poste *window = activePoste();
    if (!window)
        return false;
    EstimateContext &estimate = window->estimate();
    const bool fromBOQ = gridDropState(estimate).InsertingFromBOQ == -1;
    if (!fromBOQ && WhereAmI() != View::M)
        return false;
    if (!transfer.keepUndoPoint)
        CommitAndBeginTrans(estimate, false, msg(transfer.groupInserting ? 3248 : 3236));
    MinuteViewEditGrid grid(estimate, window->minuteView());
    ArticleInsertion insertion;
    insertion.FileOfBase = transfer.designation;
    insertion.FileHandlingData = transferBufferPath();
    insertion.LockTheConfig = transfer.lockTheConfig;
    insertion.InsertingFromBOQ = fromBOQ;
    insertion.GroupInserting = transfer.groupInserting;
    insertion.ThatWasAVDB = transfer.fromVirtual;
    insertion.ReplaceTheCurrentSelection = transfer.replaceSelection && !fromBOQ;
    insertion.RecalculatedAfter = true;
    const int row = fromBOQ ? 0 : grid.activeRow(), column = fromBOQ ? 0 : grid.activeColumn();
    // The line the articles go in front of, unless they replace lines.
    const int atLine = fromBOQ || insertion.ReplaceTheCurrentSelection
                           ? 0
                           : lineKeyOfRow(estimate.workbook(kMinuteWorkbook), row).line;
    if (!MinuteInsertArticles(estimate, grid, insertion))
        return false;
    if (minuteState(estimate).MinuteInErrorCalc == -1)
        MinuteRecalcTask(estimate, false, false);
    if (!fromBOQ)
        grid.reloadAfterInsertion(row, column, atLine);
    return true;
}

// The source database and the article keys of the minute line under the
// cursor of the active window (view M, one row, an ordinary line).
std::optional<LineSource> cursorLineSource()
{
    Poste *window = activePoste();
    if (!window || WhereAmI() != View::M)
        return std::nullopt;
    sheet::SheetView &grid = window->minuteView().grid();
    const sheet::Area selection = grid.selection();
    if (selection.firstRow != selection.lastRow)
        return std::nullopt;
    EstimateContext &estimate = window->estimate();
    const MinuteLineKey key = lineKeyOfRow(estimate.workbook(kMinuteWorkbook), grid.activeRow());
    if (key.task.isEmpty() || key.line <= 0)
        return std::nullopt;
    db::Recordset line = estimate.WPRObject().openRecordset(
        QStringLiteral("SELECT DatabaseSource, Description, Reference, Familly, UserDefinedField, Supplier FROM Minute "
                       "WHERE TaskIndex = ? AND LineNumber = ?"),
        {key.task, key.line}, db::RecordsetType::Snapshot);
    if (line.eof())
        return std::nullopt;
    LineSource source;
    source.designation = line.value(0).isNull() ? QString() : line.value(0).toString().trimmed();
    for (int k = 0; k < 5; ++k)
        source.keys[size_t(k)] = line.value(k + 1).isNull() ? QString() : line.value(k + 1).toString().trimmed();
    return source;
}

// The line the current nomenclature row names: the row itself when every
// line has its row, the row above when identical lines share a row (their
// head row); none for other groupings.
NomenclatureLine currentNomenclatureLine()
{
    NomenclatureLine target;
    Poste *window = activePoste();
    if (!window || WhereAmI() != View::N)
        return target;
    EstimateContext &estimate = window->estimate();
    const NomenclatureSettings settings = readNomenclatureSettings(estimate);
    const sheet::Workbook &book = estimate.workbook(kMinuteWorkbook);
    sheet::SheetView &grid = window->minuteView().grid();
    if (settings.NomGroupTheRows >= 2) {
        target.refusal = 1419;
        return target;
    }
    if (settings.NomGroupTheRows < 0)
        return target;
    // Grouped by identical lines, a row stands under the line it shows.
    int offset = 0;
    if (settings.NomGroupTheRows == 1) {
        if (grid.activeRow() < 2) {
            target.beep = true;
            return target;
        }
        offset = -1;
    }
    if (!SetTheNomRecordset(estimate, grid, target.description, target.reference, offset, &target.freeField))
        return target;
    const MinuteLineKey key = lineKeyOfRow(book, grid.activeRow() + offset);
    target.refusal = 0;
    target.task = key.task;
    target.line = key.line;
    target.groupChangeLocked = minuteGridState(estimate).GroupChangeIsLocked == -1;
    const EstimateRates &rates = estimateRates(estimate);
    for (int n = 1; n < 100; ++n)
        target.currencyCodes[size_t(n)] = rates.CurrencyCode[size_t(n)];
    return target;
}

// The fields written into the line and into every line of the estimate that
// showed the same article (the same five keys); their tasks recalculated,
// the nomenclature shown again. One transaction of the window.
QString storeUpdatedAttachment(EstimateContext &estimate, const QString &task, int line, bool sheet,
                               const QByteArray &bytes, bool feeds);

bool writeNomenclatureLine(const NomenclatureLine &target, QList<std::pair<QString, db::Value>> fields,
                           const QList<NomenclatureAttachment> &attachments, const NomenclatureExtendedValues &extended)
{
    Poste *window = activePoste();
    if (!window || fields.isEmpty())
        return false;
    EstimateContext &estimate = window->estimate();
    if (extended.extended) {
        // The added columns shown, without a formula, named as an extended
        // column of the database; "[STANDARD COST]" says whether the price is one.
        const MinuteColumnLayout &columns = columnLayouts(estimate).MinuteColumns;
        for (int n = 0; n < 60; ++n) {
            const int field = MinuteField::FirstAddedField + n;
            const MinuteColumnDescriptor &column = columns[size_t(field)];
            const QString caption = column.ShownFieldName.trimmed().toUpper();
            if (caption.isEmpty())
                continue;
            if (caption == QLatin1String("[STANDARD COST]")) {
                fields.append({minuteFieldName(field), extended.standardCost ? 1.0 : 0.0});
                continue;
            }
            if (column.PositionOfField < 1 || !column.ColumnFormula.trimmed().isEmpty())
                continue;
            for (const auto &[name, value] : extended.values)
                if (name.trimmed().toUpper() == caption) {
                    fields.append({minuteFieldName(field), value});
                    break;
                }
        }
    }
    db::Database &database = estimate.WPRObject();
    const QString likeLines = QStringLiteral(
        " WHERE LineNumber > 0 AND LineNumber < 10000 AND coalesce(Description, '') = coalesce(?, '') "
        "AND coalesce(Reference, '') = coalesce(?, '') AND coalesce(Familly, '') = coalesce(?, '') "
        "AND coalesce(Supplier, '') = coalesce(?, '') AND coalesce(UserDefinedField, '') = coalesce(?, '')");
    QStringList tasks;
    QList<std::pair<QString, int>> lines;
    db::Workspace &workspace = estimate.MyWorkspace();
    workspace.beginTrans();
    try {
        db::Recordset source = database.openRecordset(
            QStringLiteral("SELECT Description, Reference, Familly, Supplier, UserDefinedField FROM Minute "
                           "WHERE TaskIndex = ? AND LineNumber = ?"),
            {target.task, target.line}, db::RecordsetType::Snapshot);
        if (source.eof()) {
            workspace.rollback();
            showMessage(msg(6560), MessageIcon::Critical);
            return false;
        }
        db::Params keys;
        for (int k = 0; k < 5; ++k)
            keys << source.value(k);
        db::Recordset touched = database.openRecordset(QStringLiteral("SELECT TaskIndex, LineNumber FROM Minute") + likeLines,
                                                       keys, db::RecordsetType::Snapshot);
        for (; !touched.eof(); touched.moveNext()) {
            const QString task = touched.value(0).toString();
            if (!tasks.contains(task))
                tasks << task;
            lines.append({task, touched.value(1).toInt()});
        }
        QString sql = QStringLiteral("UPDATE Minute SET ");
        db::Params params;
        for (qsizetype k = 0; k < fields.size(); ++k) {
            sql += (k ? QStringLiteral(", ") : QString()) + fields[k].first + QStringLiteral(" = ?");
            params << fields[k].second;
        }
        database.execute(sql + likeLines, params + keys);
        workspace.commitTrans();
    } catch (const db::Error &error) {
        workspace.rollback();
        showMessage(msg(6560) + QStringLiteral("\n\n") + error.what(), MessageIcon::Critical);
        return false;
    }
    // The article's text and sheet go to every line that took it; a failure
    // is told once, the fields stay replaced.
    QString failure;
    for (const NomenclatureAttachment &attachment : attachments) {
        for (const auto &[task, line] : lines) {
            QString error;
            try {
                error = storeUpdatedAttachment(estimate, task, line, attachment.sheet, attachment.bytes, attachment.feeds);
            } catch (const db::Error &caught) {
                error = QString::fromUtf8(caught.what());
            }
            if (!error.isEmpty() && failure.isEmpty())
                failure = error;
        }
    }
    if (!failure.isEmpty())
        showMessage(failure, MessageIcon::Exclamation);
    estimate.SetNeedToSave();
    for (const QString &task : tasks)
        RecalculateTaskAndWriteTotals(estimate, task);
    SetGlobalPVIsWrong(estimate, true);
    RefreshTheNoms(estimate);
    return true;
}

// A text or a calculation sheet stored as the attachment of a minute line;
// a sheet that feeds the line is marked to be recomputed.
QString storeUpdatedAttachment(EstimateContext &estimate, const QString &task, int line, bool sheet,
                               const QByteArray &bytes, bool feeds)
{
    return StoreAttachmentOnLine(estimate, task, line, sheet ? AttachmentKind::Sheet : AttachmentKind::Document, bytes,
                                 sheet && feeds);
}

} // namespace

void installWindowHooks()
{
    installLineAttachmentStore(storeUpdatedAttachment);
    installNomenclatureReplacement({currentNomenclatureLine, writeNomenclatureLine});
    installMinuteTransfer(transferArticlesIntoMinute);
    installEstimateLink(&programEstimateLink());
    installLineSourceFinder(cursorLineSource);
    ToolSetHooks &hooks = toolSetHooks();
    hooks.completeInputs = completeToolSetInputs;
    hooks.setWindowIcon = [](const QString &key) {
        if (Poste *window = activePoste())
            window->setViewIcon(key);
    };
    setHighlighterEnder([] {
        if (Poste *window = activePoste())
            window->restoreGridAfterHighlighter();
    });
}

namespace {

std::function<void(EstimateContext &)> &totalLineAction()
{
    static std::function<void(EstimateContext &)> action;
    return action;
}

} // namespace

void installAfterTotalLineChanged(std::function<void(EstimateContext &)> action)
{
    totalLineAction() = std::move(action);
}

const std::function<void(EstimateContext &)> &afterTotalLineChanged()
{
    return totalLineAction();
}

} // namespace kz
