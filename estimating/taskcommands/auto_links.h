#pragma once
// Automatic links: over the whole estimate or one branch, the links the
// tasks carry are removed, then the tasks without sub-tasks whose texts are
// equal are linked: the first one met keeps its minute and leads the group,
// every other one follows it with an emptied minute (one empty line).

#include <QString>
#include <vector>

namespace kz {

class EstimateContext;

struct AutoLinkOptions
{
    bool fromBill = false;   // the key from the bill's description lines (else the tree's column 2)
    bool withUnit = true;    // the unit appended to the key
    bool sameParent = false; // the parent rows' texts must be equal too
    bool matchCase = false;  // keys compared with regard to case
    QString branchPrefix;    // the branch's code without its trailing "00" pairs; empty: the whole estimate
};

// One row of the run as the grouping reads it.
struct AutoLinkRow
{
    bool task = true;      // a row of a task (16-character code)
    bool parent = false;   // a task with sub-tasks: it only gives its text as the parent key
    bool byTotal = false;  // priced by its total (or unknown): never linked
    QString key;           // the comparison key
    QString parentText;    // its text as a parent key (parent rows)
};

// The group of each row (0: none) and whether it leads its group, groups
// numbered from `firstGroup` + 1 in the order their second member is met.
struct AutoLinkGroups
{
    std::vector<int> group;
    std::vector<bool> leader;
    int lastGroup = 0;
};
AutoLinkGroups groupAutoLinks(const std::vector<AutoLinkRow> &rows, const AutoLinkOptions &options, int firstGroup);

// The run on the estimate window; false, with nothing changed, when the
// branch is not found in the tree sheet or when the estimate's database
// refuses the run (one message says so; records and tree sheet stay as they
// were).
bool RunAutoLinks(EstimateContext &estimate, const AutoLinkOptions &options);

// The code's used pairs (its trailing "00" pairs cut).
QString branchPrefixOf(const QString &code);

} // namespace kz
