#include "task_record.h"

#include "new_task_rows.h"
#include "estimating/estimate/quotation_layout.h"
#include "estimating/estimate/window_registry.h"
#include "estimating/tasktree/row_memo_records.h"
#include "common/error_text.h"
#include "common/message_table.h"
#include "common/user_prompts.h"
#include "estimating/estimate/estimate_context.h"
#include "common/estimatefile/task_codes.h"
#include "estimating/tasktree/task_labels.h"
#include "estimating/tasktree/task_positions.h"
#include "estimating/tasktree/task_tree_view.h"
#include "platform/db/database.h"
#include "platform/sheet/workbook.h"
#include "platform/tree/tree_model.h"
#include "estimating/recalc/recalc_state.h"
#include "estimating/commandbar/main_bar.h"

#include <vector>

namespace kz {

namespace {

const QString kScreenIndex = QStringLiteral("ScreenIndex");
const QString kMasterIndex = QStringLiteral("MasterIndex");
// The key of the node of a task being created.
const QString kPlaceholderKey = QStringLiteral("AAA");

// Fields a new sub-task does not take from its parent.
bool isKeptFromSubTask(const QString &field)
{
    for (const char *name : {"WPRIndex", "WPRPosOnScreen", "WPRDataMemo", "WPRFullPath", "TheTaskOwner"})
        if (field.compare(QLatin1String(name), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

int positionOfNode(const tree::TreeModel &catalog, tree::Node node)
{
    return std::max(0, positionOfNodeKey(catalog.key(node)));
}

/* Reading the current task */

bool seekSelectedTask(db::Recordset &tasks, int position, bool backward)
{
    if (tasks.index() != kScreenIndex)
        tasks.setIndex(kScreenIndex);
    if (position == 0)
        tasks.moveFirst();
    if (backward)
        return tasks.seek(db::SeekComparison::Less, {position + 1, QString()});
    return tasks.seek(db::SeekComparison::GreaterOrEqual, {position, QString()});
}

// Column 16 and the option tool for option modes 1, 2 and 3.
void showOptionMode(EstimateContext &estimate, MainBarChanges &tools, int row, int mode)
{
    const bool pressed = mode >= 1 && mode <= 3;
    const bool marked = mode == 1 || mode == 3;
    tools.setPressed("ID_Variante", pressed);
    estimate.quotation().setNumber(kTreeSheet, row, TreeColumn::Option, marked ? -1 : 0);
}

void setNodeImages(tree::TreeModel &catalog, tree::Node node, bool hasChildren, int optionMode)
{
    const bool option = optionMode > 0;
    auto assign = [&](int current, int wanted, auto setter) {
        if (current != wanted)
            (catalog.*setter)(node, wanted);
    };
    if (!hasChildren) {
        assign(catalog.image(node), option ? TreePicture::OptionLeaf : TreePicture::Leaf, &tree::TreeModel::setImage);
        assign(catalog.selectedImage(node), option ? TreePicture::OptionLeaf : TreePicture::LeafSelected,
               &tree::TreeModel::setSelectedImage);
        return;
    }
    assign(catalog.image(node), option ? TreePicture::OptionParent : TreePicture::Parent, &tree::TreeModel::setImage);
    assign(catalog.expandedImage(node), option ? TreePicture::OptionParentSelected : TreePicture::ParentSelected,
           &tree::TreeModel::setExpandedImage);
}

void fillRowOfCurrentTask(EstimateContext &estimate, TaskRecordState &state, tree::Node node)
{
    db::Recordset &tasks = estimate.WPRCloneRecordset();
    sheet::Workbook &book = estimate.quotation();
    const QString code = tasks.value(u"WPRIndex").toString();
    state.CurrentTaskCode = code;
    const int row = treeSheetRowOfPosition(tasks.value(u"WPRPosOnScreen").toInt());
    book.setText(kTreeSheet, row, TreeColumn::Label, trimmedText(tasks.value(u"WPRLabel")));
    state.SelectedTaskCode = code;
    const db::Value unit = tasks.value(u"WPRUnit");
    book.setText(kTreeSheet, row, TreeColumn::Unit, unit.isNull() ? msg(2411) : unit.toString().trimmed());
    const db::Value quantity = tasks.value(u"WPRQuantity");
    book.setNumber(kTreeSheet, row, TreeColumn::Quantity, quantity.isNull() ? 1.0 : quantity.toDouble());
    // The three state tools of the bar follow the task read.
    MainBarChanges tools;
    const bool byTotal = tasks.value(u"WPRByTotal").toBool();
    tools.setPressed("ID_Total_Unite", byTotal);
    book.setNumber(kTreeSheet, row, TreeColumn::ByTotal, byTotal ? -1 : 0);
    const bool forced = tasks.value(u"WPRForcedMode").toBool();
    tools.setPressed("ID_Force", forced);
    book.setNumber(kTreeSheet, row, TreeColumn::Forced, forced ? -1 : 0);
    const int optionMode = tasks.value(u"WPRIsAnOption").toInt();
    if (code.trimmed() != kRootTaskCode)
        showOptionMode(estimate, tools, row, optionMode);
    else
        book.setNumber(kTreeSheet, row, TreeColumn::Option, 0);
    tree::TreeModel &catalog = estimate.Catalog();
    setNodeImages(catalog, node, catalog.childCount(node) > 0, optionMode);
}

// Moves the quotation grid's cursor to the row of the task read, on the sheet shown.
void followWithCursor(EstimateContext &estimate, int treeRow)
{
    GridCursor cursor = estimate.quotationCursor();
    cursor.row = cursor.sheet == kTreeSheet
        ? treeRow
        : int(estimate.quotation().number(kTreeSheet, treeRow, TreeColumn::FirstBillRow));
    if (cursor.row > 0)
        estimate.setQuotationCursor(cursor);
    estimate.GiveFocusTOActiveControl();
}

// Opens the minute of the task read (the first leaf of its branch for a task
// with sub-tasks) in place of the one shown.
void switchMinute(EstimateContext &estimate, TaskRecordState &state, tree::Node selected)
{
    if (estimate.view() == View::N || !state.minute || state.MinuteSwitchFromTree) {
        estimate.GiveFocusTOActiveControl();
        return;
    }
    // The task read, taken before the closing writes the closed task's
    // record (which moves the window's task recordset).
    db::Recordset &tasks = estimate.WPRCloneRecordset();
    QString code = tasks.value(u"WPRIndex").toString();
    const bool stale = tasks.value(u"WPRDataIsWrong").toBool();
    if (!state.MinuteViewTaskCode.trimmed().isEmpty())
        state.minute->CloseTheTask(false, false, false);
    if (estimate.Catalog().childCount(selected) > 0) {
        const QString leaf = MoveToAdjacentLeafTask(estimate);
        if (!leaf.isEmpty())
            code = leaf;
    }
    if (code != state.MinuteViewTaskCode) {
        state.MinuteViewTaskCode = code;
        estimate.document().TaskCurrentlyOpen = code;
        state.MinuteSwitchFromTree = true;
        state.minute->OpenQuotation(code, stale);
        state.MinuteSwitchFromTree = false;
    }
    estimate.GiveFocusTOActiveControl();
}

bool minuteShown(const EstimateContext &estimate)
{
    return isMinuteView(estimate.view());
}

/* Creating the record of a new task */

// The code of the new task: the next pair after the highest sibling in use
// at `level` below the branch of `currentCode`. Empty with `outcome` set
// when the level is full or the probe fails.
QString nextFreeCode(EstimateContext &estimate, const QString &currentCode, int level, TaskRecordOutcome &outcome)
{
    const int p = 2 * level - 1;
    const QString parentCode = currentCode.left(p - 1).leftJustified(kTaskCodeLength, QLatin1Char('0'));
    const QString probe = descendantsUpperBound(parentCode);
    db::Recordset &tasks = estimate.WPRCloneRecordset();
    QString last;
    try {
        tasks.setIndex(kMasterIndex);
        if (tasks.seek(db::SeekComparison::Less, {probe}))
            last = tasks.value(u"WPRIndex").toString();
    } catch (const db::Error &error) {
        showMessage(msg(3233) + QLatin1Char(' ') + engineErrorText(error.number()), MessageIcon::Critical);
        outcome = TaskRecordOutcome::ProbeFailed;
        return {};
    }
    // The branch always holds at least the current task below the probe: no
    // record means the table cannot be trusted to give a free code.
    if (last.size() != kTaskCodeLength || last.left(p - 1) != currentCode.left(p - 1)) {
        showMessage(msg(3233), MessageIcon::Critical);
        outcome = TaskRecordOutcome::ProbeFailed;
        return {};
    }
    const int highest = HexPairValue(last.mid(p - 1, 2));
    if (highest > 253) {
        showMessage(msg(3152), MessageIcon::Exclamation);
        outcome = TaskRecordOutcome::LevelFull;
        return {};
    }
    return childTaskCode(parentCode, highest + 1);
}

// Position of the new task: after the last descendant of the selected task,
// or right after it for a sub-task (first among its siblings).
int newTaskPosition(EstimateContext &estimate, tree::Node selected, bool subTask)
{
    tree::TreeModel &catalog = estimate.Catalog();
    const int position = positionOfNode(catalog, selected);
    if (subTask)
        return position + 1;
    return lastDescendantPosition(estimate, position) + 1;
}

// A task moved one row down to make room, so that it can be moved back.
struct ShiftedTask
{
    QString code;
    int position;
};

// Moves every task from position q on one row down, from the bottom up so
// that keys and positions stay unique at every step. `shifted` lists what was
// moved, so that a failure can move it back.
void ShiftPositionsForNewTask(EstimateContext &estimate, int q, std::vector<ShiftedTask> &shifted)
{
    tree::TreeModel &catalog = estimate.Catalog();
    db::Recordset &tasks = estimate.WPRCloneRecordset();
    tasks.setIndex(kScreenIndex);
    for (int j = catalog.count(); j >= q; --j) {
        if (!tasks.seek(db::SeekComparison::GreaterOrEqual, {j, QString()})
            || tasks.value(u"WPRPosOnScreen").toInt() != j)
            continue;
        const QString code = tasks.value(u"WPRIndex").toString();
        tasks.edit();
        tasks.setValue(u"WPRPosOnScreen", tasks.value(u"WPRPosOnScreen").toInt() + 1);
        try {
            tasks.update();
        } catch (...) {
            tasks.cancelUpdate();
            throw;
        }
        if (const tree::Node node = catalog.find(nodeKeyOfPosition(j)))
            catalog.setKey(node, nodeKeyOfPosition(j + 1));
        shifted.push_back({code, j});
    }
}

// Puts the tasks and keys moved by ShiftPositionsForNewTask back.
void unshiftPositions(EstimateContext &estimate, const std::vector<ShiftedTask> &shifted)
{
    tree::TreeModel &catalog = estimate.Catalog();
    db::Recordset &tasks = estimate.WPRCloneRecordset();
    tasks.setIndex(kMasterIndex);
    for (auto it = shifted.rbegin(); it != shifted.rend(); ++it) {
        if (const tree::Node node = catalog.find(nodeKeyOfPosition(it->position + 1)))
            catalog.setKey(node, nodeKeyOfPosition(it->position));
        if (tasks.seek(db::SeekComparison::GreaterOrEqual, {it->code}) && tasks.value(u"WPRIndex").toString() == it->code) {
            tasks.edit();
            tasks.setValue(u"WPRPosOnScreen", it->position);
            tasks.update();
        }
    }
}

struct FieldCopy
{
    QString name;
    db::Value value;
};

std::vector<FieldCopy> fieldsForSubTask(const db::Recordset &parent)
{
    std::vector<FieldCopy> fields;
    for (int ordinal = 0; ordinal < parent.fieldCount(); ++ordinal) {
        const QString name = parent.field(ordinal).name;
        if (isKeptFromSubTask(name))
            continue;
        const bool description = name.compare(QLatin1String("WPRThirdLines"), Qt::CaseInsensitive) == 0;
        fields.push_back({name, description ? db::Value(QString()) : parent.value(ordinal)});
    }
    return fields;
}

// What the new record is made of.
struct NewTaskRecord
{
    QString code;
    int position = 0;
    QString label;
    int optionMode = 0;
    bool subTask = false;
    std::vector<FieldCopy> parentFields; // a sub-task's copy of its parent
};

void addTaskRecord(EstimateContext &estimate, const TaskRecordState &state, const NewTaskRecord &task)
{
    db::Recordset &tasks = estimate.WPRCloneRecordset();
    tasks.addNew();
    try {
        tasks.setValue(u"WPRPosOnScreen", task.position);
        tasks.setValue(u"WPRIndex", task.code);
        for (const FieldCopy &field : task.parentFields)
            tasks.setValue(field.name, field.value);
        if (task.subTask)
            WriteDataMemo(tasks, QString());
        tasks.setValue(u"WPRLabel", task.label);
        tasks.setValue(u"WPRIsAnOption", task.optionMode);
        tasks.setValue(u"WPRQuantity", state.NewTaskQuantity);
        tasks.setValue(u"WPRForcedMode", false);
        tasks.setValue(u"WPRByTotal", false);
        tasks.setValue(u"WPRUnit", state.NewTaskUnit);
        // Prices are not forced: the forced prices take the computed ones.
        tasks.setValue(u"WPRForcedPricePerUnit", tasks.value(u"WPRPricePerUnit"));
        tasks.setValue(u"WPRForcedTotalPrice", tasks.value(u"WPRTotalPrice"));
        tasks.setValue(u"WPRForcedSellingPricePerUnit", tasks.value(u"WPRSellingPricePerUnit"));
        tasks.setValue(u"WPRForcedSellingTotalPrice", tasks.value(u"WPRSellingTotalPrice"));
        tasks.update();
    } catch (...) {
        tasks.cancelUpdate();
        throw;
    }
}

// The minute lines of the new task: a first sub-task takes over its parent's
// minute; any other new task gets its line 0 and an empty line 1.
void writeMinuteLines(db::Database &database, const NewTaskRecord &task, const QString &firstSubTaskParent)
{
    // Bound as a parameter, the label keeps its double quotes here as in the record.
    const QString &description = task.label;
    try {
        if (!firstSubTaskParent.isEmpty()) {
            database.execute(QStringLiteral("UPDATE Minute SET Description = ? WHERE TaskIndex = ? AND LineNumber = 0"),
                             {description, firstSubTaskParent});
            database.execute(QStringLiteral("UPDATE Minute SET TaskIndex = ? WHERE TaskIndex = ?"),
                             {task.code, firstSubTaskParent});
            return;
        }
        const QString insert = QStringLiteral(
            "INSERT INTO Minute (TaskIndex, LineNumber, Description, Unit, TimeUnit, Supplier, Reference, Familly, "
            "UserDefinedField, DatabaseSource, FreeField, IndexForWholeMinute) "
            "VALUES (?, ?, ?, '', '', '', '', '', '', '', '', 0)");
        database.execute(insert, {task.code, 0, description});
        database.execute(insert, {task.code, 1, QString()});
    } catch (const db::Error &) {
        // The minute's repair on the next rebuild gives a task its missing lines.
    }
}

void removePlaceholder(EstimateContext &estimate, tree::Node selected)
{
    tree::TreeModel &catalog = estimate.Catalog();
    if (const tree::Node placeholder = catalog.find(kPlaceholderKey))
        catalog.remove(placeholder);
    if (selected)
        catalog.setSelectedNode(selected);
}

void returnToTask(db::Recordset &tasks, const QString &code)
{
    tasks.setIndex(kMasterIndex);
    tasks.seek(db::SeekComparison::GreaterOrEqual, {code});
}

} // namespace

int newTaskOptionMode(int selectedMode, bool subTask)
{
    if (selectedMode == 0)
        return 0;
    if (subTask)
        return 2;
    return selectedMode == 3 ? 1 : selectedMode;
}

TaskRecordState &taskRecordState(EstimateContext &estimate)
{
    return estimate.subsystemState<TaskRecordState>();
}

void ReadInformation(EstimateContext &estimate, bool backward)
{
    if (estimate.document().Quitting == -1)
        return;
    TaskRecordState &state = taskRecordState(estimate);
    if (state.NoReadInformation)
        return;
    tree::TreeModel &catalog = estimate.Catalog();
    const tree::Node selected = catalog.selectedNode();
    if (!selected)
        return;
    const int k = positionOfNode(catalog, selected);
    db::Recordset &tasks = estimate.WPRCloneRecordset();
    try {
        const bool found = seekSelectedTask(tasks, k, backward);
        if (state.TreeClickedWithMouse && found) {
            if (minuteShown(estimate))
                switchMinute(estimate, state, selected);
            else
                followWithCursor(estimate, treeSheetRowOfPosition(backward ? tasks.value(u"WPRPosOnScreen").toInt() : k));
        }
        state.TreeClickedWithMouse = false;
        if (!found)
            throw db::Error(db::engine::kNoCurrentRecord, QString());
        if (state.NouvelleSousTache && catalog.count() - 1 > k)
            tasks.moveNext();
        fillRowOfCurrentTask(estimate, state, selected);
    } catch (const db::Error &) {
        state.TreeClickedWithMouse = false;
        showMessage(msg(1229) + QStringLiteral("\r\n"), MessageIcon::Critical);
    }
}

TaskRecordOutcome WriteInformation(EstimateContext &estimate)
{
    TaskRecordState &state = taskRecordState(estimate);
    estimate.window().InternalQTIsOk = 0;
    if (!state.NouvelleTache && !state.NouvelleSousTache)
        return TaskRecordOutcome::NothingToDo;
    state.NoReadInformation = false;
    tree::TreeModel &catalog = estimate.Catalog();
    const tree::Node selected = catalog.selectedNode();
    db::Recordset &tasks = estimate.WPRCloneRecordset();
    const QString currentCode = tasks.value(u"WPRIndex").toString();

    NewTaskRecord task;
    task.subTask = state.NouvelleSousTache;
    QString firstSubTaskParent;
    int level = ReturnIndent(currentCode);
    if (task.subTask) {
        task.parentFields = fieldsForSubTask(tasks);
        const tree::Node parentNode = catalog.find(nodeKeyOfPosition(tasks.value(u"WPRPosOnScreen").toInt()));
        if (parentNode && catalog.childCount(parentNode) == 1) {
            firstSubTaskParent = currentCode;
            // The parent's minute passes to its first sub-task: it must not stay open.
            if (state.minute && recalcState(estimate).OpenTaskCode == currentCode) {
                state.NoReadInformation = true;
                state.minute->CloseTheTask(true, true, false);
                estimate.processEvents();
                state.NoReadInformation = false;
            }
        }
        ++level;
    }

    TaskRecordOutcome outcome = TaskRecordOutcome::Created;
    const QString probeBase = state.CurrentTaskCode.size() == kTaskCodeLength ? state.CurrentTaskCode : currentCode;
    task.code = nextFreeCode(estimate, probeBase, level, outcome);
    if (task.code.isEmpty()) {
        removePlaceholder(estimate, selected);
        returnToTask(tasks, currentCode);
        return outcome;
    }

    task.position = newTaskPosition(estimate, selected, task.subTask);
    QString label = catalog.text(selected);
    constexpr int kLevelUnderRoot = 2;
    task.label = task.subTask && level == kLevelUnderRoot ? firstTaskLabel()
                                                         : Intelligence_key(label, task.subTask, subTaskSuffix());
    const int m = state.NewTaskOptionMode;
    task.optionMode = newTaskOptionMode(m, task.subTask);
    std::vector<ShiftedTask> shifted;
    try {
        ShiftPositionsForNewTask(estimate, task.position, shifted);
        returnToTask(tasks, currentCode);
        addTaskRecord(estimate, state, task);
    } catch (const db::Error &error) {
        showMessage(msg(1229) + QStringLiteral("\r\n     ") + msg(2535) + QLatin1Char(' ')
                        + QString::number(error.number()),
                    MessageIcon::Critical);
        unshiftPositions(estimate, shifted);
        removePlaceholder(estimate, selected);
        returnToTask(tasks, currentCode);
        return TaskRecordOutcome::UpdateFailed;
    }

    if (const tree::Node placeholder = catalog.find(kPlaceholderKey)) {
        catalog.setKey(placeholder, nodeKeyOfPosition(task.position));
        catalog.setText(placeholder, task.label);
        catalog.setImage(placeholder, task.optionMode > 0 ? TreePicture::OptionLeaf : TreePicture::Leaf);
    }
    returnToTask(tasks, currentCode);
    InsertTaskRowsInWorkbook(estimate, task.subTask, state.SelectedHadSubTasks);
    writeMinuteLines(estimate.WPRObject(), task, firstSubTaskParent);
    if (m != 0) {
        SetGlobalPVIsWrong(estimate, true);
        if (!task.subTask)
            catalog.setSelectedNode(selected);
    }
    // The new task is read itself: the one-record step that reading takes
    // while a sub-task is created would make the task after it current.
    const bool creatingSubTask = state.NouvelleSousTache;
    state.NouvelleSousTache = false;
    ReadInformation(estimate, false);
    state.NouvelleSousTache = creatingSubTask;
    return TaskRecordOutcome::Created;
}

} // namespace kz
