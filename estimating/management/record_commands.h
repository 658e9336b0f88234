#pragma once
// The management record of the active estimate as the main window reaches
// it: the record dialog, the test whether the record names a register, and
// the detaching of the estimate from its record. The bar's tools
// "ID_Gestiondesdevis..." and "ID_Réinitialiserlagestion" (items 1 and 2 of
// the estimate window's Tools menu) and the new-estimate hook of the
// documents run them.

class QWidget;

namespace kz {

class EstimateContext;

// Shows the record dialog of the active estimate, then publishes the record
// as the estimate's named values.
void ShowManagementDialog(QWidget *owner = nullptr);
// Whether the active estimate's record names a register.
bool EstimateHasManagementBase();
// After two confirmations, empties the active estimate's record (the
// register keeps its rows).
void ClearManagementRecord();

// Registers the two tools and the merge of the record, and installs the
// new-estimate hook.
void registerManagementRecordCommands();

} // namespace kz
