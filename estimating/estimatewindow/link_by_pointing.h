#pragma once
// Linking tasks by pointing: once the link command has put the window in
// link mode for the task of one row of the quotation sheet, the next click on
// the sheet chooses the task to link it with. Two linked leaf tasks share one
// minute, held by the one higher in the tree (the master); the other keeps an
// empty line 1 and follows it.
//
// The writes of one link (both task records, the emptying of one minute, the
// move of the other, the empty line 1) are one transaction: a failure leaves
// both minutes and both records as they were.

#include <QString>
#include <functional>

namespace kz {

class EstimateContext;

// What the click chose and did.
struct LinkPickOutcome
{
    bool linked = false;
    int group = 0;     // the link group shown (ShownLinkGroup)
    int shownRow = 0;  // the row clicked (ShownLinkRow)
};

// The link mode for the task of tree-sheet row `sourceRow`, entered by the
// link command (the pointer shows the link cursor meanwhile).
void enterLinkMode(EstimateContext &estimate, int sourceRow);

// The click on row `clickedRow` of the quotation sheet shown (tree sheet in
// view A, bill in view B) while in link mode: checks the choice (a leaf, not
// priced by its total, not the task being linked; warnings 7153, 7148, 7146),
// asks before the linked task's minute is lost, writes the link, rewrites
// the two rows of the tree sheet and leaves link mode whatever the choice.
// `betweenWrites` is called between the writes of the transaction (a test
// makes it fail there).
LinkPickOutcome LinkByPointing(EstimateContext &estimate, int clickedRow,
                               const std::function<void()> &betweenWrites = {});

// Whether any ordinary line (number 1 and beyond) of the minute of `taskCode`
// holds a description, a reference, a quantity, a price or a time.
bool AnyMinuteLineHasContent(EstimateContext &estimate, const QString &taskCode);

// The link tools follow the task under the quotation grid's cursor: a leaf
// task not linked may be linked, a linked one unlinked, a parent neither
// (nor any task in bill-coefficient mode).
void showLinkToolsOfCell(EstimateContext &estimate);

} // namespace kz
