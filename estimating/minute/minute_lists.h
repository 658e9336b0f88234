#pragma once
// The in-cell lists of the minute: a column that takes a code (currency,
// supply kind, hours kind, an added column bound to a list sheet of the
// environment) offers its entries in a list dropped over the cell. An entry
// reads "07 - Name", or in the window's sorted mode (ThirdEnvirWord bit
// 0x4000) "Name [07]"; picking it commits the code as if the user had typed
// it. Custom lists use three digits (000 to 499).

#include <QString>
#include <QStringList>
#include <array>

namespace kz {

class EstimateContext;
struct MinuteGridState;
namespace sheet {
class Workbook;
}

// Which list a column opens (OpenListKind): 4 currencies, 5 hours kinds,
// 6 supply kinds, 20 to 37 the list sheet of a custom list, 0 none.
enum MinuteListKind : int { NoList = 0, CurrencyListKind = 4, HoursListKind = 5, SupplyListKind = 6 };

// The list of grid column `column` of the minute (the second column of a
// supply-kind group takes currencies too).
int listOfColumn(EstimateContext &estimate, int column);

// The entries of a fixed list from its 99 names (index 1..99). Normal mode:
// the named ones in number order, then the others (the hours list splits on
// `ratesInBasis` instead: rates not 0 first, all 99 shown); sorted mode: the
// named ones by name.
QStringList kindListEntries(const std::array<QString, 100> &names, bool nameFirst,
                            const std::array<double, 100> *ratesInBasis = nullptr);
// The entries of list sheet `sheetNumber` of the environment workbook: rows
// 4 to 503 whose column B is not empty, then the free numbers ("007 - ");
// sorted mode gives the used ones only, by text.
QStringList customListEntries(const sheet::Workbook &environment, int sheetNumber, bool nameFirst);
// The entries of the list `kind` for the window.
QStringList minuteListEntries(EstimateContext &estimate, int kind);

// The code an entry commits ("00" for an empty entry): two digits for the
// fixed lists, three for custom ones, taken from the front ("03 - Béton") or
// before the closing bracket ("Béton [03]").
QString codeOfListEntry(const QString &entry, bool nameFirst, int digits);

// The entry to preselect for the cell's text `cellText`; -1 when none matches.
int entryOfCellText(const QStringList &entries, const QString &cellText, bool nameFirst, int digits);

/* The jump to the environment (the list's edit button) */
// The environment sheet that defines list `kind`: 8 currencies, 4 supply
// kinds, 3 hours kinds, the list sheet itself for a custom list.
int environmentSheetOfList(int kind);
// Why the jump to that sheet is refused: 3872 when the window hides the
// currencies (SecondEnvirWord bit 4), 7243 when it hides the custom list's
// sheet; 0 when the jump may go.
int environmentJumpRefusal(EstimateContext &estimate, int kind);
// The wait panel's text while the sheet is brought up (0: unchanged).
int environmentJumpMessage(int kind);

} // namespace kz
