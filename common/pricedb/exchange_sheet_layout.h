#pragma once
// The rows and columns of the two exchange workbooks of the price databases,
// the one definition that the main program's exports and the maintenance
// program's transfers share, so that an exported sheet transfers back as it
// was. Cell A2 of the first sheet holds the kind word; headings stand in
// row 4 and the data from row 5; the tree of the second sheet from row 6.

#include <QString>

#include <optional>

namespace kz {

namespace sheet {
class Workbook;
}

namespace exchange {

inline constexpr int kTitleRow = 2;      // A2: "ARTICLES", "GROUPS" or "GROUPES"
inline constexpr int kHeadingRow = 4;
inline constexpr int kFirstDataRow = 5;
inline constexpr int kFirstTreeRow = 6;  // second sheet

// Article sheet, first sheet.
namespace article {
inline constexpr int kDescription = 1;   // A
inline constexpr int kReference = 2;     // B
inline constexpr int kUnit = 3;          // C
inline constexpr int kCostPrice = 4;     // D
inline constexpr int kDiscount = 5;      // E
inline constexpr int kCurrency = 6;      // F
inline constexpr int kSupplyKind = 7;    // G
inline constexpr int kLabourTime = 8;    // H
inline constexpr int kLabourKind = 9;    // I
inline constexpr int kForcedPrice = 10;  // J
inline constexpr int kFamily = 11;       // K
inline constexpr int kSupplier = 12;     // L
inline constexpr int kUserField = 13;    // M
inline constexpr int kStatus = 14;       // N
inline constexpr int kCoeffMT = 15;      // O
inline constexpr int kCoeffWF = 16;      // P
inline constexpr int kComment = 17;      // Q
inline constexpr int kFirstExtended = 18; // R, field "Extended01"; BY for "Extended60"
inline constexpr int kExtendedCount = 60;
// Second sheet: the families (A text, B code) and the tree marks E6 to E9.
inline constexpr int kFamilyText = 1;
inline constexpr int kFamilyCode = 2;
inline constexpr int kTreeMarkColumn = 5;
} // namespace article

// Group sheet, first sheet.
namespace group {
inline constexpr int kName = 1;          // A
inline constexpr int kReference = 2;     // B
inline constexpr int kUnit = 3;          // C
inline constexpr int kPrice = 4;         // D
inline constexpr int kLineReference = 5; // E
inline constexpr int kQuantity = 6;      // F
inline constexpr int kDatabase = 7;      // G
inline constexpr int kFolder = 8;        // H
inline constexpr int kNormalLine = 9;    // I: "X" a normal line
inline constexpr int kStatus = 10;       // J
// Second sheet: the group tree (A name, B reference, C status).
inline constexpr int kTreeName = 1;
inline constexpr int kTreeReference = 2;
inline constexpr int kTreeStatus = 3;
} // namespace group

// The templates close their list with a row reading "Fin de la liste" in
// A: the transfers read the rows above it, and an export moves it below
// the rows it writes.
inline const QString kEndOfListText = QStringLiteral("Fin de la liste");
// The last row a transfer reads on the first sheet: the row above the end
// of the list, else the sheet's last used row.
int lastListRow(const sheet::Workbook &book);

// The number a cell holds as a transfer reads it: a number cell its value,
// an empty cell 0, a text that reads whole as a number (either decimal
// separator, blanks around) that number; nothing for any other content.
std::optional<double> cellNumber(const sheet::Workbook &book, int sheet, int row, int column);

} // namespace exchange
} // namespace kz
