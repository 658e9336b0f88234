#pragma once
// The fixed layout of the environment workbook: its sheets by number, the
// names the program gives some of them, the labels it writes from the
// message table, and the routines that bring an older or imported workbook
// to its 37 sheets. Sheets are known by number, never by name; cells by
// fixed rows and columns (environment_template.h lists them).

#include <QRgb>
#include <QString>

namespace kz {

namespace sheet {
class Workbook;
}

namespace EnvSheet {
enum : int {
    BuildUp = 1, Totals = 2, Hours = 3, SupplyKinds = 4, Suppliers = 5, Families = 6, UserFields = 7,
    Currencies = 8, UserColumns = 9, FirstFree = 10, LastFree = 19, FirstList = 20, LastList = 37, Count = 37
};
}

// Fill colours of the layout.
inline constexpr QRgb kEntryColour = 0xffffe0c0;      // (255, 224, 192)
inline constexpr QRgb kComputedColour = 0xffffffff;   // white
inline constexpr QRgb kOptionColour = 0xffdddddd;     // grey
inline constexpr QRgb kDistributedColour = 0xffc0ffc0; // light green

// The totals sheet's cells.
inline constexpr int kSellingTotalRow = 7, kSellingTotalColumn = 3, kCostTotalColumn = 8;
inline constexpr int kGlobalCoefficientRow = 10, kGlobalCoefficientColumn = 3, kMarginRateColumn = 8;

// The locked names of sheets 3, 4, 5, 6, 8 and 10 to 19, given again where
// they differ (case-blind); a missing sheet or a refused name is passed over.
void AssignLockedNames(sheet::Workbook &book);
// The localised titles and labels of sheets 2 to 9, and the locked names.
void AssignSheetNamesIn(sheet::Workbook &book);
// A workbook of exactly 8 sheets gets its ninth, the user-column totals.
void AddNinthEnvironmentSheet(sheet::Workbook &book);
// A workbook of 36 sheets or fewer is brought to 37 by sheets inserted at
// position 10; the free sheets are left open and the list sheets named.
void CompleteEnvironmentSheets(sheet::Workbook &book);
// Sheet names lose their apostrophes and double quotes (at most ten), and the
// retired default name gives way to the current one.
void RemoveCharsInTabs(sheet::Workbook &book);
// The name of the totals sheet for formulas (a blank name is given first).
QString GetEnvironSheet2Name(sheet::Workbook &book);
// The name of sheet `sheet` as a formula refers to it: quoted when needed.
QString sheetReference(const sheet::Workbook &book, int sheet);

} // namespace kz
