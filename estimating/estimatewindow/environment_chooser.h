#pragma once
// The drop-down list "Combo1" of the environment grid: over a cell whose
// entry is chosen rather than typed (the unit and the currency of an hourly
// rate, environment_rate_sheets.h) while the grid's active cell is one of
// them. The user opens it with a click or a space typed on the cell, or picks
// an entry by typing its first letter; the entry is committed when he clicks
// it, presses Enter or leaves the list. Arrow keys only move through the list
// (Enter or leaving commits); Escape leaves it without choosing.

#include <QComboBox>

namespace kz {

class EstimateContext;
namespace sheet {
class SheetView;
}

class EnvironmentChooser : public QComboBox
{
public:
    EnvironmentChooser(EstimateContext &estimate, sheet::SheetView &view);

    // Shows the list over the grid's active cell when that cell has one, and
    // hides it otherwise (ShowHoursSheetCombo).
    void follow();
    // A character typed into the grid on the list's cell: a space gives the
    // list the focus, a letter picks the first entry it begins. False when
    // the list took nothing (no list, no such entry).
    bool takeTypedCharacter(QChar typed);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    void picked(const QString &text);
    // Commits what was chosen, hides the list and gives the focus back to the grid.
    void finish();

    EstimateContext &m_estimate;
    sheet::SheetView &m_view;
    int m_sheet = 0, m_row = 0, m_column = 0; // the cell the list belongs to
    QString m_chosen;                         // ChosenText
    bool m_filling = false;                   // the list is being filled: no choice is the user's
    bool m_keyBrowsing = false;               // a key other than Enter and Escape is down
    bool m_finishing = false;
};

} // namespace kz
