#include "task_positions.h"

#include "common/estimatefile/task_codes.h"
#include "task_tree_view.h"
#include "estimating/estimate/estimate_context.h"
#include "platform/tree/tree_model.h"

namespace kz {

namespace {

const QString kMasterIndex = QStringLiteral("MasterIndex");
const QString kScreenIndex = QStringLiteral("ScreenIndex");

// The leaf nearest to `code` stepping by `step` through the positions.
QString nearestLeaf(EstimateContext &estimate, const QString &code, int step)
{
    db::Recordset &mouse = estimate.WPRMouseRecordset();
    if (mouse.index() != kMasterIndex)
        mouse.setIndex(kMasterIndex);
    if (!mouse.seek(db::SeekComparison::GreaterOrEqual, {code, 0}) || mouse.eof() || mouse.bof())
        return {};
    int position = mouse.value(u"WPRPosOnScreen").toInt();
    mouse.setIndex(kScreenIndex);
    while (step > 0 || position > 0) {
        position += step;
        if (!mouse.seek(db::SeekComparison::GreaterOrEqual, {position, QString()})
            || mouse.value(u"WPRPosOnScreen").toInt() != position)
            return {};
        if (!positionHasSubTasks(estimate, position))
            return mouse.value(u"WPRIndex").toString();
    }
    return {};
}

bool isLeafRecord(EstimateContext &estimate, db::Recordset &tasks)
{
    return !positionHasSubTasks(estimate, tasks.value(u"WPRPosOnScreen").toInt());
}

} // namespace

bool SetNormalAsClone(EstimateContext &estimate, const QString &IndexedPos)
{
    db::Recordset &tasks = estimate.WPRCloneRecordset();
    tasks.setIndex(kMasterIndex);
    return tasks.seek(db::SeekComparison::GreaterOrEqual, {IndexedPos, 0});
}

double GetPosOnScreen(EstimateContext &estimate)
{
    db::Recordset &tasks = estimate.WPRCloneRecordset();
    return tasks.eof() || tasks.bof() ? 0 : tasks.value(u"WPRPosOnScreen").toDouble();
}

QString GetNextLeafTask(EstimateContext &estimate, const QString &code)
{
    return nearestLeaf(estimate, code, 1);
}

QString GetPreviousLeafTask(EstimateContext &estimate, const QString &code)
{
    return nearestLeaf(estimate, code, -1);
}

QString MoveToAdjacentLeafTask(EstimateContext &estimate)
{
    tree::TreeModel &catalog = estimate.Catalog();
    const tree::Node selected = catalog.selectedNode();
    if (!selected || catalog.childCount(selected) == 0)
        return {};
    db::Recordset &tasks = estimate.WPRCloneRecordset();
    try {
        tasks.setIndex(kScreenIndex);
        tasks.seek(db::SeekComparison::GreaterOrEqual, {positionOfNodeKey(catalog.key(selected)), QString()});
        while (!tasks.eof()) {
            tasks.moveNext();
            if (tasks.eof())
                break;
            if (isLeafRecord(estimate, tasks))
                return tasks.value(u"WPRIndex").toString();
        }
        for (tasks.moveLast(); !tasks.bof(); tasks.movePrevious()) {
            if (isLeafRecord(estimate, tasks))
                return tasks.value(u"WPRIndex").toString();
        }
    } catch (const db::Error &) {
        // Nothing could be read: nothing moves.
    }
    return {};
}

QString GetFirstMinuteInDevis(EstimateContext &estimate)
{
    db::Recordset tasks = estimate.WPRCloneRecordset().clone();
    tasks.setIndex(kScreenIndex);
    for (tasks.moveFirst(); !tasks.eof(); tasks.moveNext()) {
        const QString code = tasks.value(u"WPRIndex").toString();
        if (!isTreeTaskCode(code))
            break;
        if (isLeafRecord(estimate, tasks) && ReturnIndent(code) > 1)
            return code;
    }
    return {};
}

} // namespace kz
