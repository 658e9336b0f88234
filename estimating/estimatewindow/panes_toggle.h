#pragma once
// The freeze and unfreeze tools of views B and M (one toggle for both tools).

namespace kz {

class Poste;

// Freezes the panes of the window's view or lets them go: the bill's two
// heading rows in view B, the minute's columns up to the active one in view M
// (asked first, refused with its reason when nothing could scroll). Other
// views: nothing but the focus given back.
void FreesPanesToggle(Poste &window);

// The two tools tell the freeze of the view shown (views B and M; the
// others leave them alone): once a view switch has put its sheet in place.
void ShowFreezeToolsOfView(Poste &window);

// The bill's frozen rows and columns go with the quotation workbook: into
// its bill sheet before it is stored, and from it into the view once it is
// read.
void KeepBillPanesInWorkbook(Poste &window);
void ShowBillPanesOfWorkbook(Poste &window);

// "ID_Figerlesvolets" and "ID_Libérerlesvolets" on the active window.
void registerPanesToolCommands();

} // namespace kz
