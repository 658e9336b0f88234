/*
 * Holds what one estimate window shares between its subsystems: its state, database, task tables,
 * three workbooks and catalog tree. Calls that belong to another part go through the installed
 * subsystems, which must be there before the first such call, or through optional hooks, which do
 * nothing or fall back on the context's own data when unset. The database's tables live between
 * openDatabase and closeDatabase. processEvents protects walks over the shared task table from
 * whatever the events do to it.
 */
#include "estimate_context.h"

#include <QDateTime>

#include "platform/db/error.h"
#include "platform/db/recordset.h"
#include "platform/db/value.h"
#include "platform/sheet/workbook.h"
#include "platform/tree/tree_model.h"

#include <array>
#include <atomic>
#include <vector>

namespace kz {

struct EstimateContext::Private
{
    explicit Private(int slot) { document.QuotationID = qint16(slot); }

    EstimateDocumentState document;
    EstimateWindowState window;
    EstimateWindowHooks hooks;
    std::shared_ptr<EstimateSubsystems> subsystems;
    db::Workspace workspace;
    db::Database database;
    // Kept here as well as in the database, since each openDatabase brings a new database that
    // needs it again.
    std::shared_ptr<db::DeferredWrites> deferredWrites; // installed on every database opened
    db::Recordset tasks;       // MainTaskRecordset, shared as WPRCloneRecordset
    // A clone of `tasks` with its own index and position, so moving it leaves the main table's
    // current task alone.
    db::Recordset mouseTasks;  // WPRMouseRecordset
    std::array<std::unique_ptr<sheet::Workbook>, 3> workbooks;
    tree::TreeModel catalog;
    std::vector<std::shared_ptr<void>> subsystemStates; // by kind (nextStateKind)
    GridCursor cursor{1, 3, 2};
};

EstimateContext::EstimateContext(int slot) : d(std::make_unique<Private>(slot))
{
    // workbook() dereferences these pointers without a check, so all three must exist from the
    // start.
    for (auto &book : d->workbooks)
        book = std::make_unique<sheet::Workbook>();
    // Opening counts as a save for the offer to save before a long operation.
    d->window.LastSaveTime = db::dateSerial(QDateTime::currentDateTime());
}

EstimateContext::~EstimateContext()
{
    // An exception leaving a destructor would end the program, so a failed close is caught here.
    try {
        closeDatabase();
    } catch (const db::Error &) {
        // Closing has failed: the connection goes with the window all the same.
        d->database = db::Database();
    }
}

int EstimateContext::QuotationID() const
{
    return d->document.QuotationID;
}

QString EstimateContext::workspaceName() const
{
    // Slots count from 0 and names from 1, padded to three digits: slot 0 gives "#Workspace001#".
    return QStringLiteral("#Workspace%1#").arg(QuotationID() + 1, 3, 10, QLatin1Char('0'));
}

EstimateDocumentState &EstimateContext::document() { return d->document; }
const EstimateDocumentState &EstimateContext::document() const { return d->document; }
EstimateWindowState &EstimateContext::window() { return d->window; }
const EstimateWindowState &EstimateContext::window() const { return d->window; }
EstimateWindowHooks &EstimateContext::hooks() { return d->hooks; }

void EstimateContext::installSubsystems(std::shared_ptr<EstimateSubsystems> subsystems)
{
    d->subsystems = std::move(subsystems);
}
db::Workspace &EstimateContext::MyWorkspace() { return d->workspace; }
db::Database &EstimateContext::WPRObject() { return d->database; }

void EstimateContext::openDatabase(const QString &path)
{
    // The previous tables and database are closed before the members are given new ones.
    closeDatabase();
    d->database = d->workspace.openDatabase(path);
    // Installed before the task table is opened, so the tables opened below come from a database
    // that already has it.
    if (d->deferredWrites)
        d->database.installDeferredWrites(d->deferredWrites);
    d->tasks = d->database.openTable(QStringLiteral("WordProc"));
    d->tasks.setIndex(QStringLiteral("ScreenIndex"));
    d->mouseTasks = d->tasks.clone();
    d->mouseTasks.setIndex(QStringLiteral("MasterIndex"));
}

void EstimateContext::closeDatabase()
{
    // The clone goes first, then the table, then the database they both belong to.
    d->mouseTasks.close();
    d->tasks.close();
    d->database.close();
}

void EstimateContext::installDeferredWrites(std::shared_ptr<db::DeferredWrites> writes)
{
    d->deferredWrites = std::move(writes);
    // Works in either order: an open database gets the object now, a later one in openDatabase.
    if (d->database.isOpen())
        d->database.installDeferredWrites(d->deferredWrites);
}

bool EstimateContext::databaseIsOpen() const
{
    return d->database.isOpen();
}

db::Recordset &EstimateContext::WPRCloneRecordset() { return d->tasks; }
db::Recordset &EstimateContext::WPRMouseRecordset() { return d->mouseTasks; }

sheet::Workbook &EstimateContext::workbook(int index)
{
    // at() throws std::out_of_range for an index outside 0 to 2, a negative one included.
    return *d->workbooks.at(size_t(index));
}

tree::TreeModel &EstimateContext::Catalog() { return d->catalog; }

// A call into another subsystem through the interface the window's
// composition must install.
EstimateSubsystems *EstimateContext::subsystems(const char *call)
{
    // The assertion stops debug builds only; elsewhere a null pointer comes back, which is why
    // each caller tests it.
    Q_ASSERT_X(d->subsystems, "EstimateContext", call);
    return d->subsystems.get();
}

void EstimateContext::SetNeedToSave()
{
    if (EstimateSubsystems *s = subsystems("SetNeedToSave: no subsystems installed")) {
        s->setNeedToSave();
        return;
    }
    // Reached only when no subsystems are installed and assertions are off: the flags are then set
    // directly, with -1 for true.
    d->document.NeedToSave = -1;
    d->document.NeedANomRefresh = -1;
    d->document.NeedAStatisticRefresh = -1;
}

void EstimateContext::readCurrentTask()
{
    if (EstimateSubsystems *s = subsystems("readCurrentTask: no subsystems installed"))
        s->readCurrentTask();
}

void EstimateContext::rollUpPrices(bool redrawEveryRow)
{
    if (EstimateSubsystems *s = subsystems("rollUpPrices: no subsystems installed"))
        s->rollUpPrices(redrawEveryRow);
}

void EstimateContext::saveEstimate()
{
    if (EstimateSubsystems *s = subsystems("saveEstimate: no subsystems installed"))
        s->saveEstimate();
}

void EstimateContext::quotationSelectionChanged()
{
    if (EstimateSubsystems *s = subsystems("quotationSelectionChanged: no subsystems installed"))
        s->quotationSelectionChanged();
}

void EstimateContext::GiveFocusTOActiveControl()
{
    if (d->hooks.giveFocus)
        d->hooks.giveFocus();
}

// What runs meanwhile may move the shared task table (the window finishing
// its opening reads the task selected in the tree): a walk over that table
// goes on from its own task, in its own order.
void EstimateContext::processEvents()
{
    if (!d->hooks.processEvents)
        return;
    db::Recordset &tasks = d->tasks;
    const bool open = tasks.isOpen();
    const QString index = open ? tasks.index() : QString();
    // A bookmark exists only on a record; at either end of the table it stays empty and no
    // position is restored afterwards.
    const QString bookmark = open && !tasks.eof() && !tasks.bof() ? tasks.bookmark() : QString();
    d->hooks.processEvents();
    // The events may have closed the table, and there is then nothing to put back.
    if (!open || !tasks.isOpen())
        return;
    try {
        // The index goes back before the position, because changing the index can itself move the
        // table; the bookmark is compared after that and set only if the task differs.
        if (tasks.index() != index)
            tasks.setIndex(index);
        if (!bookmark.isEmpty() && (tasks.eof() || tasks.bof() || tasks.bookmark() != bookmark))
            tasks.setBookmark(bookmark);
    } catch (const db::Error &) {
        // The task was removed meanwhile: the table stays where that left it.
    }
}

void EstimateContext::showProgress(const QString &label2, const QString &label3)
{
    if (d->hooks.progress)
        d->hooks.progress(label2, label3);
}

std::size_t EstimateContext::nextStateKind()
{
    // One counter for the whole program, so a kind number means the same slot in every estimate.
    // The atomic keeps numbers distinct even when threads ask at once.
    static std::atomic<std::size_t> kinds{0};
    return kinds++;
}

std::shared_ptr<void> &EstimateContext::stateSlot(std::size_t kind)
{
    // Grows on demand: asking for kind 4 with two slots makes five, the new ones null. Growth can
    // move the slots, so the returned reference must not be kept across a call with a higher kind.
    if (kind >= d->subsystemStates.size())
        d->subsystemStates.resize(kind + 1);
    return d->subsystemStates[kind];
}

GridCursor EstimateContext::quotationCursor()
{
    if (d->hooks.quotationCursor)
        return d->hooks.quotationCursor();
    // The workbook's current sheet can change without setQuotationCursor, so it is read afresh;
    // row and column are the last ones set.
    d->cursor.sheet = quotation().currentSheet();
    return d->cursor;
}

void EstimateContext::setQuotationCursor(const GridCursor &cursor)
{
    if (d->hooks.setQuotationCursor) {
        d->hooks.setQuotationCursor(cursor);
        return;
    }
    d->cursor = cursor;
    // The workbook follows the cursor, otherwise the next quotationCursor() would bring back the
    // old sheet.
    quotation().setCurrentSheet(cursor.sheet);
}

GridPlace EstimateContext::quotationPlace()
{
    if (d->hooks.quotationPlace)
        return d->hooks.quotationPlace();
    GridPlace place;
    place.cursor = quotationCursor();
    // Without a window there is no selection to ask for, so it is the cursor's single cell.
    place.selectionFirstRow = place.selectionLastRow = place.cursor.row;
    place.selectionFirstColumn = place.selectionLastColumn = place.cursor.column;
    return place;
}

void EstimateContext::setQuotationPlace(const GridPlace &place)
{
    if (d->hooks.setQuotationPlace) {
        d->hooks.setQuotationPlace(place);
        return;
    }
    // Only the cursor is kept here; the selection in `place` has no effect without the hook.
    setQuotationCursor(place.cursor);
}

void EstimateContext::redrawQuotation()
{
    if (d->hooks.redrawQuotation)
        d->hooks.redrawQuotation();
}

void EstimateContext::setQuotationTopRow(int row)
{
    if (d->hooks.setQuotationTopRow)
        d->hooks.setQuotationTopRow(row);
}

void EstimateContext::showSelectedTask()
{
    if (d->hooks.showSelectedTask)
        d->hooks.showSelectedTask();
}

TreeTop EstimateContext::treeTop()
{
    return d->hooks.treeTop ? d->hooks.treeTop() : TreeTop{};
}

QString trimmedText(const db::Value &value)
{
    return value.toString().trimmed();
}

} // namespace kz
