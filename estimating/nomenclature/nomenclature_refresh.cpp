/*
 * Brings the nomenclature sheet up to date, either by reloading its saved workbook or by
 * rebuilding it from the database. RefreshNomenclature is the centre: its guards hold repainting,
 * windows and tools, it chooses between the two ways, then applies the row visibility and puts the
 * selection back. A rebuild runs events between its steps, so a new request can arrive meanwhile;
 * it sets ExitPaging to -1, and the running rebuild leaves at its next check. NeedANomRefresh at
 * -1 rules out the reload, which is why the callers here set it before they refresh.
 */
#include "nomenclature_refresh.h"

#include "nomenclature_query.h"
#include "nomenclature_rows.h"
#include "nomenclature_sheet.h"
#include "nomenclature_state.h"

#include "common/message_table.h"
#include "common/system_services.h"
#include "common/user_prompts.h"
#include "estimating/commandbar/main_bar.h"
#include "estimating/estimate/estimate_context.h"
#include "estimating/estimate/interface_state.h"
#include "estimating/estimate/quotation_layout.h"
#include "estimating/minute/minute_grid.h"
#include "estimating/minutecolumns/minute_column_descriptor.h"
#include "estimating/recalc/estimate_rates.h"
#include "platform/bar/command_bar.h"
#include "platform/db/error.h"
#include "platform/db/recordset.h"
#include "platform/sheet/workbook.h"
#include "platform/sheetview/sheet_view.h"

#include <QFile>
#include <cmath>

namespace kz {

using namespace MinuteField;

namespace {

constexpr int kSheet = kMinuteSheet;
// The rows lines may take: the sheet's 65,536 less room for the totals and
// the headings of the groups.
constexpr int kMostLineRows = 60000;
// The column of the tree sheet that holds a task's link group.
constexpr int kLinkGroupColumn = 47;
// nomenclatureBranchPrefix turns this into the prefix "01". The check for linked tasks treats it
// as no branch chosen.
constexpr const char *kWholeTreeSelector = "0100000000000000";
// RememberedLine::texts holds one text for each of these, by position, so its size has to follow
// this list.
constexpr int kRememberedFields[] = {Description, Reference, Familly, Supplier, UserDefinedField};

// The system colour carries red in its lowest byte and blue in its third, the reverse of QRgb:
// 0xC8D0D4 gives red 0xD4, green 0xD0 and blue 0xC8.
QRgb rgbOfSystemColour(quint32 colour)
{
    return qRgb(int(colour & 0xff), int((colour >> 8) & 0xff), int((colour >> 16) & 0xff));
}

// The repaint switch of the grid, given back at every way out.
class RepaintHold
{
public:
    // The former state is read before repainting is switched off, so a view that was already held
    // stays held afterwards. A null view makes the whole guard do nothing.
    explicit RepaintHold(sheet::SheetView *view) : m_view(view), m_was(view && view->repaintEnabled())
    {
        if (m_view)
            m_view->setRepaintEnabled(false);
    }
    ~RepaintHold()
    {
        if (m_view)
            m_view->setRepaintEnabled(m_was);
    }
    // Lets the view paint before the guard ends; the destructor still puts the former state back.
    void on()
    {
        if (m_view)
            m_view->setRepaintEnabled(true);
    }

private:
    sheet::SheetView *m_view;
    bool m_was;
};

// The command bar's nomenclature tools, held while the rebuild runs and
// given back by the tool set at every way out.
class ToolsHold
{
public:
    // With `active` false neither end touches the tools, which is how a refresh that skips the
    // command bar leaves them alone.
    ToolsHold(const NomenclatureHost &host, bool active) : m_host(host), m_active(active)
    {
        if (m_active && m_host.setRebuildToolsEnabled)
            m_host.setRebuildToolsEnabled(false);
    }
    ~ToolsHold()
    {
        if (m_active && m_host.applyToolSet)
            m_host.applyToolSet();
    }

private:
    const NomenclatureHost &m_host;
    bool m_active;
};

// Marks a rebuild as running and clears the mark at every way out. It must be created only after
// the flag was tested, or a nested call would clear the mark of the outer one.
class RebuildingFlag
{
public:
    explicit RebuildingFlag(bool &flag) : m_flag(flag) { m_flag = true; }
    ~RebuildingFlag() { m_flag = false; }

private:
    bool &m_flag;
};

// Finds where the selection may start: the first column from 4 on that is neither hidden nor of
// zero width, or 4 when there is none.
int firstVisibleColumn(const sheet::Workbook &book)
{
    const int last = book.maxColumn(kSheet);
    for (int column = 4; column <= last; ++column) {
        if (!book.isColumnHidden(kSheet, column) && book.columnWidth(kSheet, column) > 0)
            return column;
    }
    return 4;
}

// Whether a task of the estimate is linked (its link group above 0).
bool estimateHasLinkedTasks(EstimateContext &estimate)
{
    const sheet::Workbook &quotation = estimate.quotation();
    const int last = quotation.lastRow(kTreeSheet);
    for (int row = 3; row <= last; ++row) {
        if (quotation.number(kTreeSheet, row, kLinkGroupColumn) > 0)
            return true;
    }
    return false;
}

struct RememberedLine
{
    bool taken = false;
    std::array<QString, 5> texts;
    int column = 0;
};

// Has to run before the rebuild replaces the rows. A field the grid does not show leaves its text
// empty, and restoreSelection skips that field in the comparison.
RememberedLine rememberLine(EstimateContext &estimate, sheet::SheetView *view)
{
    RememberedLine line;
    if (!view)
        return line;
    const sheet::Workbook &book = estimate.workbook(kMinuteWorkbook);
    const MinuteGridState &grid = minuteGridState(estimate);
    const int row = view->activeRow();
    for (size_t k = 0; k < std::size(kRememberedFields); ++k) {
        const int column = GetTheColFromField(grid, kRememberedFields[k]);
        if (column >= 4)
            line.texts[k] = book.text(kSheet, row, column);
    }
    line.column = view->activeColumn();
    line.taken = true;
    return line;
}

// Finds the former line again by its texts, since its row number may have changed. After the
// refresh command the row must match the texts kept by RefreshTheNoms; otherwise the five
// remembered fields are enough. The first match wins, and without one the selection stays at the
// top.
void restoreSelection(EstimateContext &estimate, sheet::SheetView *view, const NomenclatureSettings &settings,
                      bool fromRefreshCommand, const RememberedLine &remembered)
{
    if (!view)
        return;
    const sheet::Workbook &book = estimate.workbook(kMinuteWorkbook);
    NomenclatureState &state = nomenclatureState(estimate);
    const int first = firstVisibleColumn(book);
    const int lastRow = book.lastRow(kSheet);
    auto top = [&] {
        view->setActiveCell(1, first);
        view->setTopLeft(1, first);
    };
    if (fromRefreshCommand) {
        const QStringList &kept = state.keptRowTexts;
        // The last two columns take no part in the comparison; column 4 is compared even on a
        // narrow sheet.
        const int lastCompared = std::max(4, book.maxColumn(kSheet) - 2);
        for (int row = 1; row <= book.maxRow(kSheet) && !kept.isEmpty(); ++row) {
            if (book.isRowHidden(kSheet, row))
                continue;
            bool same = true;
            for (int column = 4; column <= lastCompared && same; ++column)
                same = book.text(kSheet, row, column) == kept.value(column - 4);
            if (same) {
                view->setActiveCell(row, std::max(1, state.keptActiveColumn));
                view->setTopLeft(view->topRow(), std::max(1, state.keptLeftColumn));
                view->showActiveCell();
                return;
            }
        }
        top();
        return;
    }
    top();
    // Grouping mode 2 stays at the top; RefreshNomenclature remembers no line for it either.
    if (!remembered.taken || settings.NomGroupTheRows == 2)
        return;
    const MinuteGridState &grid = minuteGridState(estimate);
    for (int row = 1; row <= lastRow; ++row) {
        bool same = true;
        for (size_t k = 0; k < std::size(kRememberedFields) && same; ++k) {
            const int column = GetTheColFromField(grid, kRememberedFields[k]);
            same = column < 4 || book.text(kSheet, row, column) == remembered.texts[k];
        }
        if (same) {
            view->setActiveCell(row, std::max(1, remembered.column));
            view->showActiveCell();
            return;
        }
    }
}

// The rows of the nomenclature from the database; false when stopped.
bool rebuildFromDatabase(EstimateContext &estimate, NomenclatureSettings &settings)
{
    NomenclatureState &state = nomenclatureState(estimate);
    const NomenclatureHost &host = state.host;
    // Events must run before the flag is read, because a request for another rebuild comes in
    // through them. Each check is therefore also a point where other code of the program can run.
    auto stopped = [&] {
        estimate.processEvents();
        return state.ExitPaging == -1;
    };
    auto status = [&](const QString &text) {
        if (host.showStatus)
            host.showStatus(text);
    };

    state.TotalAreShownInNomenclatures = 0;
    status(msg(6427));
    BindToODBC(estimate);
    if (stopped())
        return false;
    // Set before the row inputs are filled, because `in.totals` is taken from it.
    state.TotalAreShownInNomenclatures = settings.NomRowMode ? 0 : -1;
    sheet::Workbook &book = estimate.workbook(kMinuteWorkbook);
    // The formulas are computed once the rows are written, whichever way the rebuild ends.
    struct RecalcHold
    {
        sheet::Workbook &book;
        explicit RecalcHold(sheet::Workbook &b) : book(b) { book.setAutoRecalc(false); }
        ~RecalcHold()
        {
            book.setAutoRecalc(true);
            book.recalc();
        }
    } recalcHold(book);
    PrepareNomenclatureSheet(book);
    if (stopped())
        return false;

    MinuteGridState &grid = minuteGridState(estimate);
    ColumnLayouts &layouts = columnLayouts(estimate);
    NomenclatureColumns columns{&grid, &layouts.MinuteColumns};
    // BuildNomenclatureQuery may change the keys. The copy shows whether it did, so that the
    // settings are written back only then, for instance when a stored key of 80 became 0.
    const NomenclatureSettings asStored = settings;
    std::vector<int> fields;
    // The table's real columns, so that the query names no field the table lacks.
    const QStringList tableFields = [&] {
        QStringList names;
        for (const db::FieldDef &field : estimate.WPRObject().tableDef(QStringLiteral("Minute")).fields)
            names << field.name;
        return names;
    }();
    const QString sql = BuildNomenclatureQuery(settings, columns, &fields, tableFields);
    if (settings.TheKeyOne != asStored.TheKeyOne || settings.TheKeyTwo != asStored.TheKeyTwo)
        writeNomenclatureSettings(estimate, settings);
    const QString prefix = nomenclatureBranchPrefix(state.TheNomTreeSelector);
    InternalQuantities quantities;
    {
        // AcceptNomenclatureLine and the row writer look quantities up while the lines are read,
        // so they are all loaded first. The block closes this recordset before the next one is
        // opened.
        db::Recordset tasks = estimate.WPRObject().openRecordset(
            QStringLiteral("SELECT WPRIndex, WPRInternalQuantity FROM WordProc"), {}, db::RecordsetType::Snapshot);
        quantities.load(tasks);
    }
    int count = 0;
    {
        // Counts the records of the query before AcceptNomenclatureLine has sifted them, so the
        // total shown in the status can be higher than the number of lines written.
        db::Recordset counted = estimate.WPRObject().openRecordset(nomenclatureCountQuery(sql), {},
                                                                   db::RecordsetType::Snapshot);
        count = counted.eof() ? 0 : counted.value(0).toInt();
    }
    if (stopped())
        return false;
    // Spreads about fifty status texts over the rebuild: 1000 records give a step of 20, while 20
    // records give 0.4, rounded to 0 and raised to 1.
    const int step = std::max(1, int(std::nearbyint(count / 50.0)));
    const QString total = QString::number(count);
    DrawNomenclatureGridLines(book, settings, count);
    if (stopped())
        return false;

    NomenclatureRowInputs in;
    in.book = &book;
    in.environment = &estimate.workbook(1);
    in.rates = &estimateRates(estimate);
    in.columns = columns;
    in.settings = settings;
    in.totals = state.TotalAreShownInNomenclatures == -1;
    in.nameFirst = kindTextsNameFirst(estimate);
    in.sharedRoundedMinute = int(estimate.document().options.number(QStringLiteral("Shared_Rounded_Minute")));
    in.decimalSeparator = book.separators().decimal;
    in.groupChangeLocked = grid.GroupChangeIsLocked == -1;
    in.lastColumn = std::max(4, book.maxColumn(kSheet));
    in.keyCaption = layouts.MinuteColumns[size_t(keyOneField(settings.TheKeyOne))].ShownFieldName;
    in.buttonFace = rgbOfSystemColour(SystemColor(15));
    in.extensionColour = rgbOfStoredColour(quint32(layouts.GridFontColour[0]));
    in.subTotalText = msg(6316);
    in.runTotalText = msg(6124);
    in.grandTotalText = msg(6327);
    // The same condition decides further down whether AddNomenclatureHeadings is called; the two
    // have to change together.
    in.headingRows = in.totals && settings.NomGroupTheRows != 2;
    NomenclatureRows rows(in, quantities);
    // The lines are read once, in the query's order, as the statement reaches
    // them: nothing else uses the database meanwhile, so no event runs until
    // the last line is written.
    RowLine line(fields);
    int sinceProgress = 0;
    bool sheetFull = false;
    struct SheetFull
    {
    };
    try {
        // The callback makes no check for a stop, so a request is noticed only after the last
        // line. Throwing SheetFull is its way to end the reading early.
        estimate.WPRObject().readRows(sql, {}, [&](const db::RowValues &row) {
            line.setRow(&row);
            if (AcceptNomenclatureLine(line, prefix, settings, columns, quantities)) {
                // The rows left for headings do not count against the limit: at row 60040 with 50
                // of them the result is 59990, and the line is still written.
                if (rows.currentRow() - rows.headingRowsLeft() > kMostLineRows) {
                    sheetFull = true;
                    throw SheetFull{};
                }
                // The text follows when the counter passes the step, so with a step of 20 it
                // changes at every 21st accepted line.
                if (++sinceProgress > step) {
                    sinceProgress = 0;
                    status(msg(6425) + QLatin1Char(' ') + QString::number(rows.linesWritten() + 1) + QLatin1Char('/')
                           + total);
                }
                rows.addLine(line);
            } else {
                rows.markSkipped();
            }
        });
    } catch (const SheetFull &) {
        // Told below, once the sheet is finished.
    }
    // The last row belongs to the finished reading; from here on `line` reads Null for every field
    // instead of reaching for it.
    line.setRow(nullptr);
    // One message stands for all the missing tasks. It waits until the reading is over, because a
    // message box would run events in the middle of it.
    if (quantities.takeFirstFailure())
        showMessage(msg(2553), MessageIcon::Critical, msg(7190));
    if (stopped())
        return false;
    status(msg(6425) + QLatin1Char(' ') + total + QLatin1Char('/') + total);
    bool finished = true;
    // The callback lets the row writer ask whether to go on and also records the answer in
    // `finished`, which decides here whether the rebuild was cut short.
    rows.finish([&] { return finished = !stopped(); });
    if (!finished)
        return false;
    FinishNomenclatureSheet(estimate, settings, rows.lastUsedRow());
    if (stopped())
        return false;
    if (in.totals && settings.NomGroupTheRows != 2)
        AddNomenclatureHeadings(book, GetTheColFromField(grid, Description), in.subTotalText, in.buttonFace,
                                in.headingRows);
    // Comes after the headings, so that the last row is the final one. The first drawing knew only
    // the number of records, not the rows that totals and headings take.
    ExtendNomenclatureGridLines(book, settings, count, book.lastRow(kSheet));
    if (sheetFull)
        showMessage(msg(6426), MessageIcon::Exclamation, msg(7190));
    // A full sheet still counts as a success: the lines that fitted are finished and shown.
    return true;
}

} // namespace

// With `skipCommandBar` the tools and the selection are left as they are. With
// `fromRefreshCommand` the line to return to comes from the texts RefreshTheNoms kept, not from
// the active row. A database error is reported here and does not reach the caller.
void RefreshNomenclature(EstimateContext &estimate, bool skipCommandBar, bool fromRefreshCommand)
{
    NomenclatureState &state = nomenclatureState(estimate);
    const NomenclatureHost &host = state.host;
    if (state.rebuilding) {
        // Never two at once: the running one stops and the deferred one follows.
        RequestNomenclatureRebuild(estimate);
        return;
    }
    // Created first among the guards and so released last: a refresh started while the others give
    // back their holds still finds a rebuild running and is deferred.
    const RebuildingFlag rebuilding(state.rebuilding);
    // Clears an earlier request to stop, which would otherwise end this rebuild at its first
    // check.
    state.ExitPaging = 0;
    state.TheNomInPaging = -1;
    if (host.setCaption)
        host.setCaption();
    sheet::SheetView *view = host.grid ? host.grid() : nullptr;
    RepaintHold repaint(view);
    NomenclatureSettings settings = readNomenclatureSettings(estimate);

    // A branch cannot be chosen while tasks are linked: the links cross branches.
    const QString selector = state.TheNomTreeSelector.trimmed();
    // The check is skipped when bit 0x800 of EnvirWord is set. When it applies, the branch is
    // dropped, the combo goes back to a single entry, and the sheet stays as it was.
    if ((estimate.window().EnvirWord & 0x800) == 0 && !selector.isEmpty()
        && selector != QLatin1String(kWholeTreeSelector) && estimateHasLinkedTasks(estimate)) {
        showMessage(msg(7188), MessageIcon::Information, msg(7190));
        state.TheNomTreeSelector.clear();
        if (bar::CommandBar *bar = mainCommandBar()) {
            if (bar::Tool *combo = bar->tool(QStringLiteral("ID_SelectTheTree"))) {
                combo->clearList();
                combo->addListEntry(msg(2177));
                combo->setListIndex(0);
            }
        }
        estimate.GiveFocusTOActiveControl();
        return;
    }
    RememberedLine remembered;
    if (settings.NomGroupTheRows != 2 && !skipCommandBar && !fromRefreshCommand)
        remembered = rememberLine(estimate, view);

    // The windows and the bar are given back at every way out.
    const WindowsDisabledGuard disabled;
    const ToolsHold tools(host, !skipCommandBar);
    struct StatusHide
    {
        const NomenclatureHost &host;
        ~StatusHide()
        {
            if (host.showStatus)
                host.showStatus(QString());
        }
    } statusHide{host};

    // The saved workbook is used only when no rebuild is due and its file exists. If reloading it
    // fails, the rebuild from the database takes over.
    bool full = estimate.document().NeedANomRefresh == -1
                || !QFile::exists(nomenclatureWorkbookFile(estimate.QuotationID()));
    try {
        if (!full && !ReloadNomenclatureLayout(estimate))
            full = true;
        // A stopped rebuild leaves at once, before visibility and selection are applied to rows
        // that are incomplete.
        if (full && !rebuildFromDatabase(estimate, settings))
            return;
    } catch (const db::Error &error) {
        ReportOperationFailure(error.number(), error.description());
        return;
    }
    sheet::Workbook &book = estimate.workbook(kMinuteWorkbook);
    // Needed after a reload as well as after a rebuild, since both ways meet here.
    ApplyNomenclatureVisibility(book, settings.NomGroupTheRows);
    if (state.ExitPaging == -1)
        return;
    repaint.on();
    if (host.enableNomenclatureTools && !skipCommandBar)
        host.enableNomenclatureTools();
    state.TheNomInPaging = 0;
    if (!skipCommandBar)
        restoreSelection(estimate, view, settings, fromRefreshCommand, remembered);
    if (view)
        view->refresh();
}

// Does nothing outside view N. MustRefreshOnceMoreNoms chooses the refresh that returns to the
// same row by all its texts; otherwise the five remembered fields serve.
void GroupTheRowsInNom(EstimateContext &estimate)
{
    NomenclatureState &state = nomenclatureState(estimate);
    if (estimate.view() != View::N)
        return;
    estimate.document().NeedANomRefresh = -1;
    if (state.MustRefreshOnceMoreNoms) {
        RefreshTheNoms(estimate);
    } else {
        RefreshNomenclature(estimate, false, false);
    }
    estimate.processEvents();
    state.MustRefreshOnceMoreNoms = 0;
}

// Keeps the texts of the active row, from column 4 on, before the rebuild replaces them;
// restoreSelection searches for them afterwards. They serve this one refresh and are then cleared.
// Without a view nothing is kept.
void RefreshTheNoms(EstimateContext &estimate)
{
    NomenclatureState &state = nomenclatureState(estimate);
    sheet::SheetView *view = state.host.grid ? state.host.grid() : nullptr;
    state.keptRowTexts.clear();
    if (view) {
        const sheet::Workbook &book = estimate.workbook(kMinuteWorkbook);
        const int row = view->activeRow();
        for (int column = 4; column <= book.maxColumn(kSheet); ++column)
            state.keptRowTexts << book.text(kSheet, row, column);
        state.keptActiveColumn = view->activeColumn();
        state.keptLeftColumn = view->leftColumn();
    }
    estimate.document().NeedANomRefresh = -1;
    RefreshNomenclature(estimate, false, true);
    estimate.processEvents();
    state.keptRowTexts.clear();
    estimate.GiveFocusTOActiveControl();
}

// Does not rebuild by itself: it asks the host to start a deferred rebuild and tells a running one
// to stop. If none is running, the next RefreshNomenclature resets ExitPaging before it matters.
void RequestNomenclatureRebuild(EstimateContext &estimate)
{
    NomenclatureState &state = nomenclatureState(estimate);
    estimate.GiveFocusTOActiveControl();
    // Makes the deferred run read the database again rather than reload the saved workbook.
    estimate.document().NeedANomRefresh = -1;
    if (state.host.startDeferredRebuild)
        state.host.startDeferredRebuild();
    state.ExitPaging = -1;
}

} // namespace kz
