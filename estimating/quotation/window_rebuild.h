#pragma once
// Rebuilding an estimate window from its task table after loading and after
// every change of the tree's structure: the minute lines every task must or
// must not own are repaired, both sheets of the quotation workbook are
// refilled, the VAT rows written, the user's special columns and column
// layout of the bill kept across the refill, and the rows of parent tasks
// coloured by level.

#include <QHash>
#include <QString>

namespace kz {

class EstimateContext;

// `FromOrder` true: a full rebuild keeping the user's layout of the bill;
// false: a refill without keeping it. `KeepHidden` leaves the covering panel
// to the caller; `DoNotRenumer` is accepted and not used. Throws
// QuotationTemplateError when the template cannot be read.
void ReindexCurrentFile(EstimateContext &estimate, bool FromOrder, bool KeepHidden, bool DoNotRenumer);

// Tells the next rebuild that tasks took new codes (old code -> new), so that
// what the user wrote in the bill's special columns beside their rows follows them.
void NoteRenamedTaskCodes(EstimateContext &estimate, const QHash<QString, QString> &renamed);

// What the user wrote in the special columns beside a branch put on the task
// clipboard travels with it: `bufferCodes` gives each task's code on the
// clipboard; it replaces what the clipboard held.
void KeepSpecialCellsOfBranch(EstimateContext &estimate, const QHash<QString, QString> &bufferCodes);
// A paste gave the clipboard's tasks these codes (clipboard code -> new): the
// next rebuild writes their cells beside their new rows.
void NotePastedTaskCodes(EstimateContext &estimate, const QHash<QString, QString> &pasted);
// The pasted tasks' rows were inserted in place, `count` tree rows from
// `firstTreeRow`: their cells noted above go beside their rows now (only
// their bill rows are looked at).
void WritePastedSpecialCells(EstimateContext &estimate, int firstTreeRow, int count);

// Before a long operation: when the estimate was last saved more than a
// quarter of an hour ago, offers to save it first. True only when the user
// chose to save and the save failed (the caller then gives up).
bool OfferSaveBeforeLongOperation(EstimateContext &estimate);

// Fonts and colours of columns 1 to 4 of the tree sheet: parent tasks bold in
// the colour of their level.
void ApplyLevelColoursToSheet(EstimateContext &estimate);

// The caption rows of both sheets from the message table.
void writeSheetCaptions(EstimateContext &estimate);

} // namespace kz
