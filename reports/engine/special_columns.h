#pragma once
// Special columns of the report: a user column whose code (row 2 of the
// profile's layout) is a cost code, restricted to the kinds listed in its
// row 3, or a field of the minute line ("FIELD" and the field's two-digit
// position). Each task row of the report's sheet receives in such a column
// the sum over the task's minute lines.

#include <QList>
#include <QString>

#include <array>

namespace kz::db {
class Database;
}
namespace kz::sheet {
class Workbook;
}

namespace kz::report {

struct ReportHandOff;
struct ReportSettings;

struct SpecialColumn
{
    // What a line adds: a cost of supplies (FO), labour (MO) or currencies
    // (MN), or the field at `fieldPosition`.
    enum class Sum { None, FoPR, FoPV, FoPF, FoPP, FoQT, MoPF, MoQT, MoPR, MoPV, MoHR, MnPR, MnPV, Field };
    Sum sum = Sum::None;
    QList<int> kinds;      // the kinds listed (cost codes)
    int fieldPosition = 0; // 1 to 95 for a field column
    // Chosen by the first code text of its kind: on a group row of the
    // detail, the column shows the group's sum per unit of the group.
    bool perUnit = true;
    bool isCost() const { return sum != Sum::None && sum != Sum::Field; }
};

// The values of one minute line a special column reads, by catalogue position.
struct SpecialLine
{
    std::array<double, 96> values{};
    std::array<bool, 96> isNull{};
    double number(int position) const { return values[size_t(position)]; }
};

struct SpecialColumns
{
    std::array<SpecialColumn, 41> columns; // columns 10 to 50
    bool SpecialColumnsDefined = false;
    const SpecialColumn &column(int c) const { return columns[size_t(c - 10)]; }
};

// Reads the codes of columns 10 to 50 of the layout (sheet 1 of `profile`).
// The first malformed kind list or field position of a call is said once.
SpecialColumns ReadSpecialColumns(const sheet::Workbook &profile);

// What a line adds to a special column; nullopt-free: 0 when it adds nothing
// or when the column sums no field at its position.
double SpecialLineSum(const SpecialColumn &column, const SpecialLine &line, const ReportHandOff &handOff);

// Whether the column's sum is computed: a field column only without all
// detail lines and for the summed positions.
bool SpecialColumnComputed(const SpecialColumn &column, bool withAllDetailLines);

// Writes into every task row of sheet 1 of `source` each special column's sum
// over the task's minute lines (per unit for a task priced by total). The
// tree rows are those of sheet 1 of `handOffBook`.
void ComputeSpecialColumns(const SpecialColumns &special, sheet::Workbook &source,
                           const sheet::Workbook &handOffBook, const ReportHandOff &handOff,
                           const ReportSettings &settings, db::Database &estimate);

} // namespace kz::report
