// The bill tree of the report window: the branches the report shows folded,
// and the branch the minutes report lists.
#include "report_gen.h"
#include "select_tree.h"

#include "platform/sheetview/sheet_view.h"

namespace kz::report {

namespace {

constexpr int kTreeSheet = 1, kCodeColumn = 10, kFoldMarkColumn = 256;
constexpr int kFirstTreeRow = 3, kLastTreeRow = 65535, kLastSettingsMark = 2000;

} // namespace

void ReportGen::clearTreeFoldMarks()
{
    sheet::Workbook &handOff = Book(3);
    if (handOff.sheetCount() < kTreeSheet)
        return;
    for (int row = kFirstTreeRow; row <= kLastTreeRow && !handOff.text(kTreeSheet, row, kCodeColumn).isEmpty(); ++row)
        handOff.setText(kTreeSheet, row, kFoldMarkColumn, QString());
}

void ReportGen::chooseBranches(bool forMinutes)
{
    SelectTree tree(m_estimate, Book(3), Book(2), forMinutes, this);
    if (tree.exec() != QDialog::Accepted) {
        m_view->setFocus();
        return;
    }
    if (forMinutes)
        TheMinutesToPrint = tree.secondExchangeText();
    else
        CollapseMarksInForce = tree.secondExchangeText() != kNothingFolded;
    RemoveAllPageBreaks();
}

// The fold marks of a profile just read: dropped when no folding applies;
// the folds chosen in this run, when there are, replace those it kept.
void ReportGen::settleProfileFoldMarks()
{
    sheet::Workbook &profile = Book(2);
    if (profile.sheetCount() < kSettingsSheet)
        return;
    if (!CollapseMarksInForce || OneDetailOn) {
        profile.clearRange(kSettingsSheet, sheet::Area{1, kFoldMarkColumn, kLastSettingsMark, kFoldMarkColumn},
                           sheet::ClearKind::Contents);
        return;
    }
    const sheet::Workbook &handOff = Book(3);
    int end = kFirstTreeRow;
    bool chosen = false;
    while (end <= kLastTreeRow && !handOff.text(kTreeSheet, end, kCodeColumn).isEmpty()) {
        chosen = chosen || !handOff.text(kTreeSheet, end, kFoldMarkColumn).isEmpty();
        ++end;
    }
    if (!chosen)
        return;
    for (int row = kFirstTreeRow; row < end; ++row)
        profile.setText(kSettingsSheet, row, kFoldMarkColumn, handOff.text(kTreeSheet, row, kFoldMarkColumn));
    profile.setText(kSettingsSheet, end + 1, kFoldMarkColumn, QStringLiteral("ENDCOLLAPSE"));
}

} // namespace kz::report
