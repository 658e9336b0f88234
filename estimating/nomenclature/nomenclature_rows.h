#pragma once
// The rows of the nomenclature grid. Each accepted line becomes one row
// (column 2 its task code, column 3 its line number, the shown fields in
// their columns); in totals mode its quantity and totals are counted for the
// whole estimate (the line's quantity times its task's internal quantity).
// Around the lines: in line mode a header row opens each group of the first
// key; in totals mode a run row closes each run of identical lines, a
// sub-total row each group and a grand total row the whole. Totals are
// formulas over the rows above: a group's range holds each line twice (the
// line and its run row) and divides by 2, the whole holds each line three
// times and divides by 3.
//
// A group break always closes the open run first, a line without label joins
// the group it follows, and every group ends with its sub-total, so that the
// divisions hold whatever the keys.

#include "nomenclature_query.h"

#include "estimating/minute/minute_grid.h"
#include "estimating/minutecolumns/minute_column_descriptor.h"

#include <QRgb>
#include <QString>
#include <optional>

namespace kz {

struct EstimateRates;
namespace sheet {
class Workbook;
}

// Column 200 ("GR"): the net supply of a line, read by the coefficient
// formulas of grouping mode 2.
inline constexpr int kNetSupplyColumn = 200;

// What the rows are written with, gathered once per rebuild.
struct NomenclatureRowInputs
{
    sheet::Workbook *book = nullptr;                // the minute grid's workbook
    const sheet::Workbook *environment = nullptr;   // list sheets 20 to 37
    const EstimateRates *rates = nullptr;
    NomenclatureColumns columns;
    NomenclatureSettings settings;
    bool totals = true;                             // TotalAreShownInNomenclatures
    bool nameFirst = false;                         // ThirdEnvirWord 0x4000
    int sharedRoundedMinute = 0;
    QChar decimalSeparator = QLatin1Char(',');
    bool groupChangeLocked = false;
    int lastColumn = 4;                             // the grid's column extent
    QString keyCaption;                             // the first key's column title
    QRgb lockColour1 = 0xffff0000u, lockColour2 = 0xff804000u;
    QRgb buttonFace = 0xfff0f0f0u, extensionColour = 0xffc0c0c0u;
    QString subTotalText, runTotalText, grandTotalText; // messages 6316, 6124, 6327
    // In totals mode, the rows the group headings will take are left free as
    // the lines are written (the top row, and a spacer and a heading after
    // every sub-total another group follows), so that the headings need no
    // insertion moving every row below them.
    bool headingRows = false;
};

// A kind number as its label: "07 - Name", or "Name [07]" with `nameFirst`.
QString NomenclatureKindLabel(int number, const QString &name, bool nameFirst, int digits = 2);

class NomenclatureRows
{
public:
    NomenclatureRows(const NomenclatureRowInputs &inputs, InternalQuantities &quantities);

    // The line step for an accepted line: runs, groups, then its row.
    void addLine(const NomenclatureLine &line);
    // The end of the data: the last run, the last sub-total, the grand total.
    // `beforeGrandTotal` runs just before the grand total row and may stop it
    // (false: the rebuild was stopped).
    void finish(const std::function<bool()> &beforeGrandTotal = {});
    // In grouping mode 2, the mark of a skipped record.
    void markSkipped();

    int currentRow() const { return m_row; }
    int linesWritten() const { return m_lines; }
    // The rows left free for the headings so far.
    int headingRowsLeft() const { return m_headingRowsLeft; }
    // The last row used: the grand total's in totals mode.
    int lastUsedRow() const { return m_lastUsedRow; }

    // The group label of a line by the first key (nullopt: Null).
    std::optional<QString> NomenclatureKeyLabel(const NomenclatureLine &line) const;

private:
    int column(int field) const;
    void WriteNomenclatureLine(const NomenclatureLine &line);
    void WriteGroupHeaderRow(const QString &label);
    void WriteGroupSubTotalRow(const QString &label);
    void WriteRunTotalRow();
    void WriteGrandTotalRow();
    void closeRun();
    void sumColumns(int row, int firstRow, int lastRow, const QString &divisor);
    void netSupplyCoefficient(int row, const QString &range);
    void styleTotalRow(int row, QRgb fill, bool rightAligned);
    void outline(int firstRow, int lastRow);
    void bottomBorder(int row);
    QString listLabel(int summarySheet, int entry) const;
    QString kindName(int kind, int field) const;

    NomenclatureRowInputs m_in;
    InternalQuantities &m_quantities;
    NomenclatureRun m_run;
    int m_row = 1, m_groupStart = 1, m_runStart = 1, m_breakLimit = 0, m_lines = 0, m_lastUsedRow = 0;
    int m_headingRowsLeft = 0;
    bool m_runOpen = false;
    std::optional<QString> m_groupLabel;
    bool m_groupOpen = false;
    QString m_failedTask;
};

} // namespace kz
