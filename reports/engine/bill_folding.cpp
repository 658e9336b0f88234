/*
 * Folds branches of the bill in three steps that must run in order: PrepareFoldMarks checks the
 * marks, MarkFoldedRows carries them from the tree to the report's rows, and FoldMarkedBranches
 * removes those rows. The steps pass their results through cells of the workbooks and keep no
 * other state. The tree gives a branch's place as row numbers of the bill, so the report's rows
 * must still match the bill's when they are marked.
 */
#include "bill_folding.h"

#include "common/message_table.h"
#include "common/user_prompts.h"
#include "platform/sheet/workbook.h"

#include <algorithm>

namespace kz::report {

namespace {

// These sheet numbers belong to three different workbooks: 1 is the report or the hand-off's tree,
// 2 the hand-off's bill or the profile's settings.
constexpr int kSheet = 1;          // the report sheet
constexpr int kTreeSheet = 1;      // the hand-off tree
constexpr int kBillSheet = 2;      // the hand-off bill
constexpr int kSettingsSheet = 2;  // the profile's settings
constexpr int kFirstRow = 3;
constexpr int kLastMarkRow = 2000;
constexpr int kMarkColumn = 256;
constexpr int kLeafColumn = 253;
constexpr int kTreeCodeColumn = 10;
constexpr int kBillRowKindColumn = 10;
// The last row stands in the column before the first row, so the pair reads backwards: a branch
// over bill rows 3 to 8 has 8 in column 12 and 3 in column 13.
constexpr int kBranchLastRowColumn = 12;
constexpr int kBranchFirstRowColumn = 13;
constexpr int kFoldColumn = 251;
// Read and cleared by wordsUnderEveryTask in bill_sheet.cpp.
constexpr int kFoldedInWordsColumn = 239;
constexpr int kLastCopiedColumn = 50;
// "Le repliage des branches est refusé..." and its advice; "une branche n'a pas pu être repliée".
constexpr int kFoldRefused = 3696, kFoldRefusedAdvice = 4334, kBranchNotFolded = 4618;
const QString kCollapsed = QStringLiteral("COLLAPSED");
const QString kEndCollapse = QStringLiteral("ENDCOLLAPSE");
const QString kFoldMark = QStringLiteral("-COLLAPSE-");

QString foldMark(const sheet::Workbook &handOff, const sheet::Workbook &profile, bool fromProfile, int row)
{
    if (fromProfile)
        return profile.sheetCount() >= kSettingsSheet ? profile.text(kSettingsSheet, row, kMarkColumn) : QString();
    return handOff.text(kTreeSheet, row, kMarkColumn);
}

bool endOfMarks(const sheet::Workbook &handOff, const sheet::Workbook &profile, bool fromProfile, int row)
{
    if (fromProfile)
        return profile.sheetCount() >= kSettingsSheet && profile.text(kSettingsSheet, row, kMarkColumn) == kEndCollapse;
    return handOff.text(kBillSheet, row, kMarkColumn) == kEndCollapse;
}

} // namespace

bool PrepareFoldMarks(sheet::Workbook &handOff, sheet::Workbook &profile, bool marksFromProfile)
{
    // This false leaves the marks as they are, unlike a refusal, which clears them.
    if (handOff.sheetCount() < kBillSheet || profile.sheetCount() < kSettingsSheet)
        return false;
    const int last = handOff.lastRow(kBillSheet);
    bool refused = false;
    for (int row = kFirstRow; row <= last; ++row) {
        if (endOfMarks(handOff, profile, marksFromProfile, row))
            break;
        // A non-zero leaf column means a task without sub-tasks; one such mark refuses the whole
        // folding, not just that branch.
        if (foldMark(handOff, profile, marksFromProfile, row) == kCollapsed
            && handOff.number(kTreeSheet, row, kLeafColumn) != 0) {
            refused = true;
            break;
        }
    }
    if (!refused) {
        for (int row = kFirstRow; row <= kLastMarkRow; ++row) {
            const QString mark = profile.text(kSettingsSheet, row, kMarkColumn);
            // Stops at the end mark without copying it, or at the first tree row without a code.
            if (handOff.text(kTreeSheet, row, kTreeCodeColumn).isEmpty() || mark == kEndCollapse)
                break;
            handOff.setText(kTreeSheet, row, kMarkColumn, mark);
        }
        return true;
    }
    if (marksFromProfile)
        showMessage(msg(kFoldRefused) + QStringLiteral("\r\r") + msg(kFoldRefusedAdvice), MessageIcon::Exclamation);
    // The range includes row 4, so it is cleared before the end mark is written there. A later
    // check of the profile's marks then stops at row 4.
    profile.clearRange(kSettingsSheet, sheet::Area{kFirstRow, kMarkColumn, kLastMarkRow, kMarkColumn},
                       sheet::ClearKind::Contents);
    profile.setText(kSettingsSheet, 4, kMarkColumn, kEndCollapse);
    for (int row = kFirstRow; row <= kLastMarkRow && !handOff.text(kTreeSheet, row, kTreeCodeColumn).isEmpty(); ++row)
        handOff.setText(kTreeSheet, row, kMarkColumn, QString());
    return false;
}

void MarkFoldedRows(sheet::Workbook &source, const sheet::Workbook &handOff, const sheet::Workbook &profile,
                    bool marksFromProfile, int totalRow)
{
    if (handOff.sheetCount() < kBillSheet)
        return;
    const int last = handOff.lastRow(kBillSheet);
    for (int row = kFirstRow; row <= last; ++row) {
        if (foldMark(handOff, profile, marksFromProfile, row) != kCollapsed)
            continue;
        const int first = int(handOff.number(kTreeSheet, row, kBranchFirstRowColumn));
        const int end = int(handOff.number(kTreeSheet, row, kBranchLastRowColumn));
        int from = 0;
        // Looks below the title row for the first row with a kind and starts one row above it,
        // taking in the blank row. For a branch over rows 3 to 8 with its first task in row 5,
        // rows 4 to 7 are marked and total row 8 stays unmarked, as FoldMarkedBranches expects.
        if (first > 0 && first < end)
            for (int billRow = first + 1; billRow <= end && from == 0; ++billRow)
                if (!handOff.text(kBillSheet, billRow, kBillRowKindColumn).isEmpty())
                    from = billRow - 1;
        if (from == 0) {
            showMessage(msg(kBranchNotFolded), MessageIcon::Critical);
            continue;
        }
        for (int marked = from; marked < end && (totalRow <= 0 || marked < totalRow - 1); ++marked)
            source.setText(kSheet, marked, kFoldColumn, kFoldMark);
    }
}

int FoldMarkedBranches(sheet::Workbook &source, bool wordsUnderEach)
{
    int removed = 0;
    int start = 0;
    // Goes one row past the last so that a run of marks reaching the end of the sheet is still
    // closed by an unmarked row.
    for (int row = 2; row <= source.lastRow(kSheet) + 1; ++row) {
        const bool marked = source.text(kSheet, row, kFoldColumn) == kFoldMark;
        if (marked) {
            if (start == 0)
                start = row;
            continue;
        }
        if (start == 0)
            continue;
        // Rows start to row - 1 fold: the branch's total row comes up to
        // where they started and gives its figures to the title row.
        source.deleteRows(kSheet, start, row - start);
        // The copy starts at column 3, so the title keeps its text in column 2. With marks on rows
        // 4 to 7, total row 8 has moved up to row 4 and its figures go to row 3.
        if (start > 1)
            source.copyRange(source, kSheet, sheet::Area{start, 3, start, kLastCopiedColumn}, kSheet, start - 1, 3);
        source.deleteRows(kSheet, start, 1);
        if (wordsUnderEach && start > 1)
            source.setText(kSheet, start - 1, kFoldedInWordsColumn, QStringLiteral("ABC"));
        // The marked rows plus the total row: 8 - 4 + 1 = 5 for that branch.
        removed += row - start + 1;
        start = 0;
        // The deletions have shifted the rows, so the scan starts again at row 2. It ends because
        // each fold removes the marks it used.
        row = 1;
    }
    return removed;
}

} // namespace kz::report
