#pragma once
// The minutes-only report: one table listing the detail lines of every task
// of the estimate. Its columns come from the report's working column
// definitions (the minute's columns as the main program hands them over),
// the summary slots of kinds shown as column groups and the catalogue of
// line fields; each task gives a heading taken from the bill, one row per
// line (lines of one article in several kinds, or of one group, folded into
// their head's row when shown so), a per-unit and a total row; after the
// last task of a branch come the sub-totals of the levels it closes.
// The lines are read from the estimate opened read-only: the folding the
// minute would write back into the lines is applied to the rows only.

#include "bill_sheet.h"
#include "column_definitions.h"
#include "detail_settings.h"
#include "estimate_lines.h"
#include "hand_off.h"

#include <array>
#include <vector>

namespace kz::report {

// The report lays out the working copy of the column definitions it carries.
class MinutesReport : public ColumnDefinitions
{
public:
    // Builds the whole report in `books.source` (sheet 1) and writes its
    // captions into the profile. `environment` holds the lists of the free
    // numeric fields (empty when not loaded).
    void DefineReportColumns(ReportBooks books, const sheet::Workbook &environment, const ReportHandOff &handOff,
                             const ReportSettings &settings, const DetailSettings &detail, const EstimateLines &lines);

    // The looks of line rows `firstRow` to `lastRow` (either order): fonts of
    // the description from the line's marks, fills of highlighted and
    // grouped lines.
    void RowStyling(sheet::Workbook &book, int firstRow, int lastRow, int surlinedPVLines) const;

    // Per report column (1 to 255): the catalogue field it shows, 1000 +
    // kind for a column of a kind shown as columns, -1 when unused.
    std::array<int, 256> ReportColumnField{};
    std::array<int, 96> FieldReportColumn{};
    std::array<QString, 256> ReportColumnName, ReportColumnCaption;
    std::array<int, 10> SlotSupplyKinds{}, SlotHoursKinds{};
    std::array<int, 100> SupplyKindColumn{}, HoursKindColumn{};
    int DescriptionColumn = 0;
    int LastReportColumn = 0;
    int MarkerColumn = 0;
    bool KindColumnsPresent = false;
    bool FreeNumberColumnsPresent = false;
    bool FormulaColumnsPresent = false;
    int RoundingDigits = 2;
    int CaptionRow = 8, SecondCaptionRow = 2;

    // The working column definitions (the base) are taken from the hand-off
    // at the first build when nothing gave them before; their positions,
    // widths and the slots' locations are written back by each build.
    // The last row written by the last build.
    int lastRow = 0;

private:
    void defineColumns(ReportBooks books, const ReportHandOff &handOff);
    int column(int fieldIndex) const { return fieldIndex >= 0 && fieldIndex < 96 ? FieldReportColumn[size_t(fieldIndex)] : -1; }
};

} // namespace kz::report
