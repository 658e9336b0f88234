#pragma once
// The recording of an estimate into the firm's register: the row its record
// names is brought up to date with the estimate's total, currency, file path
// and the variables the register's extended columns map. Run by the save,
// by the window a moment after the total line changed, and by the tool
// "Enregistrer dans la gestion", as the settings of new estimates choose.

namespace kz {

class EstimateContext;

enum class RecordingOutcome
{
    Recorded,
    NotRegistered, // no record, or its register is gone
    Left,          // the simple register, a closed record, a failure told
};

// Records `estimate` into the register its record names. Nothing without a
// record, with a register that is gone, in the simple register, or for a
// closed record. A failure is told in one message and never reaches the
// caller: a save that records goes on.
RecordingOutcome RecordToManagement(EstimateContext &estimate);
// The active estimate's, when there is one.
void RecordToManagement();

// The save, the window's total line and the tool "ID_RecordManage" record
// as the settings ask.
void installRegisterRecording();

// Whether the settings ask for a recording at each save (moments 1 and 2).
bool recordsAtEachSave();
// Whether they ask for one after the total line changed (moment 1).
bool recordsAfterCalculations();

} // namespace kz
