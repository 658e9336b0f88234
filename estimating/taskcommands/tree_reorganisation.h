#pragma once
// Applying the order the user gave the tree in view T (RetourNormal). Drops
// in view T change only the tree; when the user leaves the view and accepts
// the new order (message 6834), every task takes the code of its place in the
// tree (its parent's code with its rank among its siblings at its level, so
// the children of every task are numbered 01, 02, ... without gaps) and the
// position of its place in depth-first order, and its minute lines follow its
// code. It is one transaction of the window's workspace: a failure, or "No",
// leaves the estimate as it was.

#include <QString>
#include <vector>

namespace kz {

class EstimateContext;
namespace tree {
class TreeModel;
}

// The place the tree gives one task.
struct TaskPlace
{
    int oldPosition = 0;   // from the node's key ("12A": 12)
    int newPosition = 0;   // depth first, the root line 0
    QString newCode;
    int option = 0;        // WPRIsAnOption: 1 an option, 3 under an option branch, 0 none
};

// The places of every task node below the root line, depth first. A node
// deeper than the eighth level is coded at the eighth (message 1096 once);
// a task with more than 254 sub-tasks cannot be coded (`failure` 3152).
struct TreeOrder
{
    std::vector<TaskPlace> places;
    int failure = 0;
    bool tooDeep = false;
};
TreeOrder treeOrderOfCatalog(const tree::TreeModel &catalog);

enum class ReorganisationOutcome { Unchanged, Applied, Failed };
// RetourNormal: with a reorganised tree asks message 6834 (forced: no
// question) and writes the new codes and positions; Applied when the window
// must be rebuilt from the records, Unchanged when nothing was written,
// Failed after message 3482 (everything rolled back).
ReorganisationOutcome RetourNormal(EstimateContext &estimate, bool ForceReindex);

} // namespace kz
