#pragma once
// Cell and column addresses in A1 notation ("B7", "$IV$65536", "AA:AB") and the
// size limits of a sheet. Rows and columns count from 1.

#include <QString>
#include <QStringView>
#include <optional>

namespace kz::sheet {

inline constexpr int kMaxRows = 65536;
inline constexpr int kMaxColumns = 256;

// "A" for 1, "Z" for 26, "AA" for 27, "IV" for 256.
QString columnName(int column);
// The column of letters such as "AB" (any case); nothing past IV or for no letters.
std::optional<int> columnFromName(QStringView letters);

struct CellAddress
{
    int row = 1;
    int column = 1;
    bool rowAbsolute = false;
    bool columnAbsolute = false;
    bool operator==(const CellAddress &) const = default;
};

// "B7", "$B$7", "B$7", "$B7" (any case); nothing for anything else or out of the sheet.
std::optional<CellAddress> parseCellAddress(QStringView text);
// The A1 text of an address, with "$" where it is absolute.
QString cellAddressText(const CellAddress &address);
QString cellAddressText(int row, int column);

} // namespace kz::sheet
