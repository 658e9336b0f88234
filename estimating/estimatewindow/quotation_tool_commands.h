#pragma once
// The rows of the command dispatcher for the task tree's whole-tree commands
// (relabelling, clearing option marks, expanding every branch), the links
// between tasks, the pricing and option toggles of the current task and the
// edit and check commands of the quotation sheet.

#include <QDialog>
#include <QString>
#include <array>

class QCheckBox;

namespace kz {

void registerQuotationToolCommands();

// TroubleBordereau: the choice of the task checks that the search for
// anomalies of the bill applies (TaskCheckOptions, kept for the run).
class TroubleBordereau : public QDialog
{
    Q_OBJECT
public:
    explicit TroubleBordereau(QWidget *parent = nullptr);
    // The box of check `bit` (1 to 128).
    QCheckBox &box(int bit);
    void confirm();

private:
    std::array<QCheckBox *, 8> m_boxes{};
};

// TroublesBordereau: the dialog, then the search from the current task when
// the user confirmed.
class EstimateContext;
void TroublesBordereau(EstimateContext &estimate);

// CopyAValueIn1 and PasteAValueIn1: one text (label, description, unit,
// owner) or one number (quantity, unit price, coefficient, alternate
// quantities) of a task row of the tree sheet copied, then pasted into
// another task row as if typed there.
void CopyAValueIn1(EstimateContext &estimate);
void PasteAValueIn1(EstimateContext &estimate);

// CopyOneCell and PasteOneCell: the value of one cell of the minute grid
// (the code alone of a coded list value) copied for every estimate window,
// then pasted into a cell as if typed there.
class Poste;
void CopyOneCell(Poste &window);
void PasteOneCell(Poste &window);
// The code a copy takes of a coded list cell's text: the `digits` characters
// before a final "]" when the names come first ("Béton [03]"), else the
// first ones when " - " follows them ("03 - Béton"); "0" otherwise.
QString codeOfCopiedMinuteCell(const QString &text, bool nameFirst, int digits);

// TransferLineFromBordToMin: the current minute line takes the description
// and unit of its task as the tree sheet shows them, and quantity 1.
void TransferLineFromBordToMin(Poste &window);

// Reach100percent: the progress column's quantities (full, or 0 when
// `ToZero`) into the quantity of every line of the estimate (views A and B)
// or of the open minute (view M), after the user agrees.
void Reach100percent(Poste &window, bool ToZero);

// WriteVariableInBordereau: the selected cell of the bill's own columns
// writes the estimate variable the user chooses.
void WriteVariableInBordereau(EstimateContext &estimate);

// ShowTheRowsGrouped: the minute grid shown again after TheRowsAreShownGrouped
// changed (only the group lines, or every line), the cursor on its line or
// the nearest row still in sight.
class Poste;
void ShowTheRowsGrouped(Poste &window);

// "ID_HideNonQtyRows": the lines without quantity of the minute hidden (tool
// pressed) or shown again, in whatever view; a minute on screen is shown
// again at once, its cursor two rows above its first line.
void HideLinesWithoutQuantity();
// "ID_PremiereLigne": the block headers of the minute carry the chapter rows
// of the bill too (tool pressed) or only their first row; the open task is
// recalculated and a minute on screen shown again where it was.
void ShowFirstLineOfTheBill();
// "ID_Afficherqu'uneminute" (`onlyOne`) and "ID_Affichertouteslesminutes":
// the minute shows the open task's lines alone, or again followed by the
// minutes of the next tasks; the grid keeps its top row and its cursor.
void ShowOneOrAllMinutes(bool onlyOne);

} // namespace kz
