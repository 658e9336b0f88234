/*
 * Creates a task beside or under the selected node of an estimate's tree. NewTask and NewUnderTask
 * turn away a second creation and an unsuitable selection, take defaults from the current record,
 * set the flag for the kind of task wanted, and share AddTaskAtSelection, which adds a placeholder
 * node before WriteInformation runs. WriteInformation gets only the estimate, so flags and
 * defaults travel in its TaskRecordState. NewTaskTreeView uses none of this state and works on the
 * tree alone.
 */
#include "task_creation.h"

#include "common/estimatefile/task_codes.h"
#include "estimating/tasktree/task_labels.h"
#include "estimating/tasktree/task_tree_view.h"
#include "common/message_table.h"
#include "common/user_prompts.h"
#include "estimating/estimate/estimate_context.h"
#include "estimating/quotation/task_record.h"
#include "estimating/quotation/tree_cell_commit.h"
#include "platform/db/database.h"
#include "platform/tree/tree_model.h"

namespace kz {

namespace {

// Key of the node that stands for the new task while its record is made. The tests expect no node
// under it afterwards, whether the creation succeeded or not.
const QString kPlaceholderKey = QStringLiteral("AAA");

// A title of 0 gives an empty title instead of looking up a message.
void warn(int number, int title = 1862)
{
    showMessage(msg(number), MessageIcon::Exclamation, title ? msg(title) : QString());
}

// Clears the creation flags on every way out.
class CreationScope
{
public:
    // Build this only after testing CreatingTask, since from here on that test reports a creation
    // as running.
    explicit CreationScope(EstimateContext &estimate) : m_estimate(estimate), m_state(taskRecordState(estimate))
    {
        m_state.CreatingTask = true;
    }
    // Runs on early returns and exceptions alike. If CreatingTask stayed true, later creations
    // would end as Busy.
    ~CreationScope()
    {
        m_state.CreatingTask = false;
        m_state.NouvelleTache = false;
        m_state.NouvelleSousTache = false;
        m_estimate.GiveFocusTOActiveControl();
    }

private:
    EstimateContext &m_estimate;
    TaskRecordState &m_state;
};

// No current record and a database error both give an empty code, which the callers' length test
// turns into NoValidCode.
QString currentCode(EstimateContext &estimate)
{
    db::Recordset &tasks = estimate.WPRCloneRecordset();
    try {
        return tasks.eof() || tasks.bof() ? QString() : tasks.value(u"WPRIndex").toString();
    } catch (const db::Error &) {
        return {};
    }
}

// Option mode, quantity and unit of the new task, from the selected task.
void prepareDefaults(EstimateContext &estimate, TaskRecordState &state)
{
    // Set before the reading, so that a failed read still leaves usable defaults.
    state.NewTaskOptionMode = 0;
    state.NewTaskQuantity = 1.0;
    state.NewTaskUnit = msg(2411);
    db::Recordset &tasks = estimate.WPRCloneRecordset();
    try {
        // The selected task's mode is taken as it stands. The tests expect a sibling of a mode 3
        // task to be stored with mode 1, so the final mode is settled after this point.
        state.NewTaskOptionMode = tasks.value(u"WPRIsAnOption").toInt();
        if (state.NewTaskOptionMode != 0)
            state.NewTaskQuantity = 0;
        const db::Value unit = tasks.value(u"WPRUnit");
        if (!unit.isNull())
            state.NewTaskUnit = unit.toString();
    } catch (const db::Error &) {
    }
}

void markChanged(EstimateContext &estimate)
{
    estimate.SetNeedToSave();
    estimate.window().NeedEnvirRefresh = -1;
}

// The placeholder of the task being created, after the selected node or as
// its first child.
void addPlaceholder(EstimateContext &estimate, bool subTask)
{
    tree::TreeModel &catalog = estimate.Catalog();
    const tree::Node selected = catalog.selectedNode();
    if (!subTask) {
        catalog.add(selected, tree::Relation::Next, kPlaceholderKey, QString(), TreePicture::Leaf,
                    TreePicture::LeafSelected);
        return;
    }
    catalog.setImage(selected, TreePicture::Parent);
    catalog.setExpandedImage(selected, TreePicture::ParentSelected);
    catalog.setSelectedImage(selected, TreePicture::ParentSelected);
    // A new sub-task goes ahead of the existing children, so it lands directly below its parent on
    // screen.
    const tree::Node firstChild = catalog.firstChild(selected);
    if (!firstChild)
        catalog.add(selected, tree::Relation::Child, kPlaceholderKey, QString(), TreePicture::Leaf,
                    TreePicture::LeafSelected);
    else
        catalog.add(firstChild, tree::Relation::First, kPlaceholderKey, QString(), TreePicture::Leaf,
                    TreePicture::LeafSelected);
    catalog.setExpanded(selected, true);
    // The parent, not the placeholder, is the selected node when WriteInformation runs.
    catalog.setSelectedNode(selected);
}

TaskCreationOutcome AddTaskAtSelection(EstimateContext &estimate, TaskRecordState &state)
{
    tree::TreeModel &catalog = estimate.Catalog();
    const int position = estimate.WPRCloneRecordset().value(u"WPRPosOnScreen").toInt();
    const tree::Node node = catalog.find(nodeKeyOfPosition(position));
    // Must be read before addPlaceholder, whose node would otherwise count as a child and hide
    // that this is the first sub-task.
    state.SelectedHadSubTasks = node && catalog.childCount(node) > 0;
    markChanged(estimate);
    // Read before the prices are marked wrong below, because the outcome decides whether that mark
    // may be lifted again.
    const bool pricesWereUpToDate = estimate.window().GlobalPVIsWrong == 0;
    const bool firstSubTask = state.NouvelleSousTache && !state.SelectedHadSubTasks;
    SetGlobalPVIsWrong(estimate, true);
    addPlaceholder(estimate, state.NouvelleSousTache);
    const TaskRecordOutcome outcome = WriteInformation(estimate);
    // Both kinds are cleared before anything is rolled up or read again; firstSubTask keeps what
    // the code below still needs. CreatingTask stays set until the caller's scope ends.
    state.NouvelleTache = false;
    state.NouvelleSousTache = false;
    // A new task brings no price of its own: prices that were up to date
    // stay so, rather than showing #N/A until the next entry. A first
    // sub-task takes over its parent's minute and prices, which the roll-up
    // shows on its row at once. An option waits for the next calculation,
    // which sets the quantities of options.
    if (outcome == TaskRecordOutcome::Created && pricesWereUpToDate && state.NewTaskOptionMode == 0) {
        if (firstSubTask) {
            rollUpWindowPrices(estimate, false);
        } else {
            SetGlobalPVIsWrong(estimate, false);
            ReadInformation(estimate, false);
        }
    } else {
        // Also reached when nothing was created; the prices then stay marked as wrong.
        ReadInformation(estimate, false);
    }
    estimate.processEvents();
    return outcome == TaskRecordOutcome::Created ? TaskCreationOutcome::Created : TaskCreationOutcome::NotCreated;
}

} // namespace

TaskCreationOutcome NewTask(EstimateContext &estimate)
{
    TaskRecordState &state = taskRecordState(estimate);
    // Tested before the scope exists: a scope built here would clear the flags of the creation
    // already running when it ended.
    if (state.CreatingTask)
        return TaskCreationOutcome::Busy;
    CreationScope scope(estimate);
    const QString code = currentCode(estimate);
    tree::TreeModel &catalog = estimate.Catalog();
    const tree::Node selected = catalog.selectedNode();
    if (code.size() != kTaskCodeLength || !selected) {
        warn(5349);
        return TaskCreationOutcome::NoValidCode;
    }
    // Characters 3 and 4 hold the second level: 0102000000000000 gives 02 and passes, while a code
    // with only its first pair used gives 00 and is refused.
    if (code.mid(2, 2) == QLatin1String("00") || catalog.key(selected) == nodeKeyOfPosition(0)) {
        warn(3421);
        return TaskCreationOutcome::BesideFirstLevel;
    }
    markChanged(estimate);
    prepareDefaults(estimate, state);
    state.NouvelleSousTache = false;
    state.NouvelleTache = true;
    return AddTaskAtSelection(estimate, state);
}

TaskCreationOutcome NewUnderTask(EstimateContext &estimate)
{
    TaskRecordState &state = taskRecordState(estimate);
    if (state.CreatingTask)
        return TaskCreationOutcome::Busy;
    CreationScope scope(estimate);
    const QString code = currentCode(estimate);
    if (code.size() != kTaskCodeLength || !estimate.Catalog().selectedNode()) {
        warn(5349);
        return TaskCreationOutcome::NoValidCode;
    }
    // A first sub-task takes over its parent's minute, so a minute open on this task is closed
    // before the tree changes.
    if (state.minute && code == state.MinuteViewTaskCode && estimate.view() == View::M) {
        state.minute->CloseTheTask(true, false, false);
        estimate.processEvents();
    }
    // A code has one pair of characters for each level, so a task of level 8 has no pair left for
    // a sub-task.
    if (ReturnIndent(code) >= kMaxTaskLevel) {
        warn(2357, 0);
        return TaskCreationOutcome::LevelEight;
    }
    markChanged(estimate);
    prepareDefaults(estimate, state);
    state.NouvelleTache = false;
    state.NouvelleSousTache = true;
    return AddTaskAtSelection(estimate, state);
}

void NewTaskTreeView(EstimateContext &estimate)
{
    tree::TreeModel &catalog = estimate.Catalog();
    const tree::Node selected = catalog.selectedNode();
    if (!selected)
        return;
    if (catalog.key(selected) == nodeKeyOfPosition(0)) {
        warn(3421);
        return;
    }
    // In the tests the node at position 3 gets a neighbour labelled Murt with the key 5_, and the
    // number of records stays at 5.
    QString label = catalog.text(selected);
    catalog.add(selected, tree::Relation::Next, NextFreeNodeKey(catalog),
                Intelligence_key(label, false, subTaskSuffix()), TreePicture::Leaf, TreePicture::LeafSelected);
}

} // namespace kz
