#pragma once
// The header of a special column of the bill (ScriptInHeader): the kind of
// sum, chosen among the twelve, and the supply kinds, hours kinds or
// currencies it adds, checked in a list. The bill's commands open it on the
// active column ("ID_Colonnesàdonnéesspécifiques", "ID_SpecCols") and write
// a column's sum formulas ("ID_FormulesSpécifiques", "ID_SpecFormulas").

#include "estimating/quotation/special_columns.h"

#include <QDialog>

class QComboBox;
class QListWidget;
class QPushButton;

namespace kz {

class EstimateContext;

class ScriptInHeader : public QDialog
{
public:
    ScriptInHeader(EstimateContext &estimate, const SpecialColumnHeader &current, QWidget *parent = nullptr);
    // The header chosen: the kind's caption and "ID:" with the entries checked.
    SpecialColumnHeader header() const;

private:
    void fillEntries();
    void updateOk();

    EstimateContext &m_estimate;
    QComboBox *m_kind = nullptr;
    QListWidget *m_entries = nullptr;
    QPushButton *m_ok = nullptr;
    std::vector<int> m_checked;
};

// The dialog as the bill's commands call it.
std::optional<SpecialColumnHeader> chooseSpecialColumnHeader(EstimateContext &estimate,
                                                             const SpecialColumnHeader &current);

void registerSpecialColumnCommands();

} // namespace kz
