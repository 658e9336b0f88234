/*
 * Turns the order of the tree's nodes into task codes and positions and writes them to the task
 * and minute records. RetourNormal is the entry: when the tree was reorganised and the user
 * agrees, treeOrderOfCatalog lists the place of each node depth first, and writePlaces stores that
 * list inside one transaction. The tree itself is only read. A node's key still names the position
 * its record had before the move, and this is what links node and record.
 */
#include "tree_reorganisation.h"

#include "tree_events.h"

#include "common/error_text.h"
#include "common/message_table.h"
#include "common/user_prompts.h"
#include "estimating/estimate/estimate_context.h"
#include "estimating/quotation/window_rebuild.h"
#include "estimating/tasktree/task_tree_view.h"
#include "platform/db/database.h"
#include "platform/db/error.h"
#include "platform/tree/tree_model.h"

#include <map>

namespace kz {

namespace {

// Its first pair, 01, begins every code made below the root line.
const QString kRootCode = QStringLiteral("0100000000000000");
constexpr int kDeepestPair = 7;     // the eighth level
// A rank has to fit in one pair of hexadecimal digits; 254 is written FE.
constexpr int kMostChildren = 254;

// The code of the `rank`-th child (1-based) at pair `pair` (0-based) under `parentCode`.
QString childCode(const QString &parentCode, int pair, int rank)
{
    // Keeps the parent's pairs, fills up with zeros and writes the rank into its own pair: under
    // 0101000000000000, pair 2 and rank 12 give 01010C0000000000.
    QString code = parentCode.left(2 * pair).leftJustified(16, QLatin1Char('0'));
    code.replace(2 * pair, 2, QStringLiteral("%1").arg(rank, 2, 16, QLatin1Char('0')).toUpper());
    return code;
}

// The position a node's key names ("12A": 12); -1 for a key that names none.
int positionOfKey(const QString &key)
{
    bool ok = false;
    const int position = key.left(key.size() - 1).toInt(&ok);
    return ok && key.endsWith(QLatin1Char('A')) ? position : -1;
}

// Reads the option mark from the node's selected picture, not from the task record: an option
// under an option parent gives 3, an option under any other parent 1, everything else 0.
int optionOfNode(const tree::TreeModel &catalog, tree::Node node)
{
    const int picture = catalog.selectedImage(node);
    if (picture != TreePicture::OptionLeaf && picture != TreePicture::OptionParentSelected)
        return 0;
    const tree::Node parent = catalog.parent(node);
    return parent && catalog.selectedImage(parent) == TreePicture::OptionParentSelected ? 3 : 1;
}

void placeChildren(const tree::TreeModel &catalog, tree::Node parent, const QString &parentCode, int depth,
                   TreeOrder &order)
{
    int rank = 0;
    for (tree::Node child = catalog.firstChild(parent); child && !order.failure; child = catalog.next(child)) {
        // The rank starts again under each parent. A 255th child ends the whole walk, because the
        // loops at every level also test `failure`.
        if (++rank > kMostChildren) {
            order.failure = 3152;
            return;
        }
        int pair = depth;
        if (pair > kDeepestPair) {
            order.tooDeep = true;
            pair = kDeepestPair;
        }
        TaskPlace place;
        place.oldPosition = positionOfKey(catalog.key(child));
        // This node is not in the list yet, so the size plus one is its position: the first gets
        // 1, as 0 belongs to the root line. It must be added before the recursion, so that its
        // sub-tasks are numbered after it.
        place.newPosition = int(order.places.size()) + 1;
        place.newCode = childCode(parentCode, pair, rank);
        place.option = optionOfNode(catalog, child);
        order.places.push_back(place);
        placeChildren(catalog, child, place.newCode, depth + 1, order);
    }
}

// A code no task has while the new codes are written ("X" and the position).
QString passingCode(int position)
{
    // Position 12 gives X000000000000012, sixteen characters like a real code; the X keeps it
    // apart from the codes of childCode, which hold hexadecimal digits only.
    return QLatin1Char('X') + QString::number(position).rightJustified(15, QLatin1Char('0'));
}

// Writes the places in two passes, through codes and positions no task has,
// so that no new code meets an old one. Returns the new code of every old one.
QHash<QString, QString> writePlaces(db::Database &database, const TreeOrder &order)
{
    QHash<QString, QString> renamed;
    std::map<int, QString> oldCodes;
    // The old codes are all read before the first update, since the updates change both columns of
    // this query. The root line at position 0 is left out and keeps its code.
    db::Recordset tasks = database.openRecordset(
        QStringLiteral("SELECT WPRIndex, WPRPosOnScreen FROM WordProc WHERE WPRPosOnScreen > 0 "
                       "AND WPRPosOnScreen < 20000"),
        {}, db::RecordsetType::Snapshot);
    for (; !tasks.eof(); tasks.moveNext())
        oldCodes[tasks.value(1).toInt()] = tasks.value(0).toString();
    for (const TaskPlace &place : order.places) {
        const auto old = oldCodes.find(place.oldPosition);
        if (old == oldCodes.end())
            continue; // a node with no task record behind it
        renamed.insert(old->second, place.newCode);
        const QString passing = passingCode(place.newPosition);
        // If two siblings change places, writing 0102... to the first at once would meet the
        // second, which still has it. The negative position keeps the new positions apart from the
        // old ones in the same way. The option mark is final already in this pass.
        database.execute(QStringLiteral("UPDATE WordProc SET WPRIndex = ?, WPRPosOnScreen = ?, WPRIsAnOption = ? "
                                        "WHERE WPRIndex = ?"),
                         {passing, -place.newPosition, place.option, old->second});
        database.execute(QStringLiteral("UPDATE Minute SET TaskIndex = ? WHERE TaskIndex = ?"), {passing, old->second});
    }
    // By now the records to be moved carry passing codes, so the final ones are free. A place
    // skipped above matches no record here.
    for (const TaskPlace &place : order.places) {
        const QString passing = passingCode(place.newPosition);
        database.execute(QStringLiteral("UPDATE WordProc SET WPRIndex = ?, WPRPosOnScreen = ? WHERE WPRIndex = ?"),
                         {place.newCode, place.newPosition, passing});
        database.execute(QStringLiteral("UPDATE Minute SET TaskIndex = ? WHERE TaskIndex = ?"),
                         {place.newCode, passing});
    }
    return renamed;
}

} // namespace

TreeOrder treeOrderOfCatalog(const tree::TreeModel &catalog)
{
    TreeOrder order;
    for (tree::Node top = catalog.childAt({}, 0); top && !order.failure; top = catalog.next(top)) {
        // The root line keeps its code; its sub-tasks start at the second pair.
        placeChildren(catalog, top, kRootCode, 1, order);
    }
    return order;
}

ReorganisationOutcome RetourNormal(EstimateContext &estimate, bool ForceReindex)
{
    TreeEventState &state = treeEventState(estimate);
    // Forcing makes the test below pass and also skips the question.
    if (ForceReindex)
        state.TreeWasReorganised = true;
    if (!state.TreeWasReorganised)
        return ReorganisationOutcome::Unchanged;
    if (!ForceReindex) {
        MessageRequest question;
        question.text = msg(6834);
        question.title = msg(6646);
        question.icon = MessageIcon::Question;
        question.buttons = MessageButtons::YesNo;
        if (prompts().message(question) != MessageAnswer::Yes) {
            // After "No" the flag is cleared, so the question does not come back until another
            // drop sets it.
            state.TreeWasReorganised = false;
            return ReorganisationOutcome::Unchanged;
        }
    }
    state.TreeWasReorganised = false;
    const TreeOrder order = treeOrderOfCatalog(estimate.Catalog());
    if (order.tooDeep)
        showMessage(msg(1096), MessageIcon::Exclamation);
    // The walk is checked before the transaction opens, so nothing has been written at this point.
    // A tree that is too deep only gives a message and goes on.
    if (order.failure) {
        showMessage(msg(order.failure), MessageIcon::Exclamation);
        showMessage(msg(3482), MessageIcon::Critical);
        return ReorganisationOutcome::Failed;
    }
    try {
        db::TransactionGuard transaction(estimate.MyWorkspace());
        const QHash<QString, QString> renamed = writePlaces(estimate.WPRObject(), order);
        transaction.commit();
        // Told only after the commit, so that no code is reported as renamed when the records kept
        // the old one.
        NoteRenamedTaskCodes(estimate, renamed);
    } catch (const db::Error &error) {
        showMessage(msg(3482) + QStringLiteral("\r\r") + engineErrorText(error.number()), MessageIcon::Critical);
        return ReorganisationOutcome::Failed;
    }
    estimate.SetNeedToSave();
    return ReorganisationOutcome::Applied;
}

} // namespace kz
