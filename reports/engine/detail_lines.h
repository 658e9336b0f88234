#pragma once
// The detail rows of one task: which of its minute lines the report shows,
// one row per shown line or per group of lines, with the texts, the rounded
// quantity, the cost and selling amounts (or "NA()" where they cannot be
// trusted) and the hidden keys by which the blocks are later sorted, merged
// and grouped by family. The rows are computed in memory first, so that the
// block's room is made in one insertion and the rows written in one pass.

#include "estimate_lines.h"
#include "special_columns.h"

#include <QString>

#include <vector>

namespace kz::sheet {
class Workbook;
}

namespace kz::report {

struct ReportHandOff;
struct ReportSettings;
struct DetailSettings;
class FamilyDatabases;

// One cell of a detail row's columns 1 to 9.
struct DetailCell
{
    enum class Kind { Empty, Number, Text, NotAvailable };
    Kind kind = Kind::Empty;
    double number = 0;
    QString text;

    static DetailCell of(double value) { return {Kind::Number, value, {}}; }
    static DetailCell of(const QString &value) { return {Kind::Text, 0, value}; }
    static DetailCell na() { return {Kind::NotAvailable, 0, {}}; }
    double value() const { return kind == Kind::Number ? number : 0; }
};

struct DetailRow
{
    std::array<DetailCell, 10> cells; // columns 1 to 9 (index 0 unused)
    QString groupingKey, familyKey, sourceDesignation; // columns 107, 108, 109
    bool writesGroupingKey = false, writesFamilyKey = false, writesSource = false;
    bool italic = false, bold = false, underline = false;
    bool isGroup = false;
    // The special columns (10 to 50) the line fills; a column it does not
    // name keeps what the block's row holds.
    std::vector<std::pair<int, DetailCell>> specials;
};

// What stays the same for every task of a build.
struct DetailLineContext
{
    const ReportHandOff &handOff;
    const ReportSettings &settings;
    const DetailSettings &detail;
    FamilyDatabases &families;
    int priceDecimals = 2;
    bool hideSellingPrices = false;
    // The key kind of the report's own family tree (profile setting).
    int ownTreeKeyKind = 1;
    // Carried from line to line and task to task: the key kind of the
    // source-tree mode.
    int keyKind = 1;
    // The special columns of the report's own columns; null when none.
    const SpecialColumns *special = nullptr;
};

// The rows of the lines of one task (line 0 included in `lines`, as read),
// each quantity multiplied by `internalQuantity`. `groupWritten` tells
// whether the last row sums a group of lines.
std::vector<DetailRow> TaskDetailRows(const std::vector<MinuteLine> &lines, double internalQuantity,
                                      DetailLineContext &context, bool &groupWritten);

// What one line writes into a special column (Empty: the cell is left as
// it is), `iq` the task's internal quantity.
DetailCell SpecialDetailValue(const SpecialColumn &column, const MinuteLine &line, double iq,
                              const ReportHandOff &handOff);

// Writes `rows` into sheet 1 from row `firstRow` on: cells, keys, the
// sequence numbers from `nextNumber` on (advanced) and the detail font.
void WriteDetailRows(sheet::Workbook &book, int firstRow, const std::vector<DetailRow> &rows, int &nextNumber,
                     const ReportHandOff &handOff);

// The formula written where an amount cannot be trusted.
inline const QString kNotAvailable = QStringLiteral("NA()");

} // namespace kz::report
