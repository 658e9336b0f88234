#pragma once
// The one entry point of the nomenclature: RefreshNomenclature brings view N
// of an estimate window up to date, by a full rebuild from table `Minute`
// when the estimate changed since the grid was last kept (NeedANomRefresh)
// or by reloading the kept grid otherwise.
//
// A rebuild lets pending events run between its steps and every few
// records, so that a nomenclature tool used meanwhile can stop it: the tool
// sets ExitPaging and starts the window's deferred rebuild (a one-shot timer
// of 250 ms running GroupTheRowsInNom); the running rebuild stops at its next
// check and the deferred one starts once it has returned. Whatever way a
// rebuild ends (stopped, failed, the window closing), the windows and the
// command bar are given back.

namespace kz {

class EstimateContext;

// The rebuild. `skipCommandBar`: the command bar's tools are left alone and
// the user's line is neither taken nor found again. `fromRefreshCommand`:
// the refresh command kept the active row's texts and columns to find again.
void RefreshNomenclature(EstimateContext &estimate, bool skipCommandBar, bool fromRefreshCommand);

// The deferred rebuild (the window's 250 ms timer): rebuilt from the
// database, the user's place kept when the refresh command asked for it.
void GroupTheRowsInNom(EstimateContext &estimate);

// The refresh command: rebuilt from the database, the active row and column
// found again.
void RefreshTheNoms(EstimateContext &estimate);

// What a nomenclature tool does after changing a setting: the running
// rebuild is asked to stop and the deferred rebuild is started.
void RequestNomenclatureRebuild(EstimateContext &estimate);

} // namespace kz
