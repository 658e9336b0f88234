#pragma once
// The detail blocks of the report: under every task row of the report's
// source sheet, the task's minute lines, a total row taking over the task's
// figures and, as the report settings ask, the lines merged and grouped by
// family, amounts brought into line with the task's own price, and a
// cost-total row followed by one row per coefficient of the task. The rows
// of a block are computed first and room is made for them once.

#include "bill_sheet.h"
#include "detail_lines.h"
#include "detail_settings.h"
#include "family_databases.h"
#include "merged_lines.h"

namespace kz::report {

class EstimateLines;

// Messages shown at most once per build of the report.
struct DetailNotices
{
    bool missingTaskReported = false;
    bool averagedLinesReported = false;
};

class DetailBlocks
{
public:
    // `bill`, the state the bill sheet left, tells of the profile's own
    // columns; without it the report has none.
    DetailBlocks(ReportBooks books, const ReportHandOff &handOff, const ReportSettings &settings,
                 DetailSettings &detail, const EstimateLines &lines, DetailNotices &notices,
                 const BillSheetState *bill = nullptr);
    ~DetailBlocks();

    // Whether the report type shows detail blocks under the task rows.
    static bool wanted(const ReportSettings &settings, const DetailSettings &detail);

    // InsertDetailLines: the blocks of the task rows from `firstRow` to
    // `lastRow`, then the final passes. The number of rows the sheet grew by.
    int insertDetailLines(int firstRow, int lastRow);
    // Every task row of the sheet gets its block (the walk of the pagination,
    // without pagination), then the final passes run once.
    void insertAll();
    // Whether the column totals are to run (started by the final passes).
    bool columnTotalsArmed() const { return m_totalsArmed; }

private:
    bool prepare();
    // The block of task row `row`, put at row `start` (0: just above the
    // next row that starts something else); the rows added, -1 to stop.
    int taskBlock(int row, int start = 0);
    // The row above which the block of task row `r` goes.
    int blockStart(int r) const;
    void finalPasses(bool totalsDoneHere);
    sheet::Workbook &book() { return *m_sheet; }
    void userColumnsOfBlock(int r, int s, int n);
    void userColumnTotals(int s, int n, int t, bool byTotal);
    void userColumnLooks(int s, int n);
    void balance(int s, int n, double target);
    void totalRowAmounts(int s, int n, int t, bool byTotal);
    int coefficientRows(int taskRow, int e, int t, const QString &code);
    void replaceBranchCaption(int row);
    bool forcedWithoutContent(const QString &code) const;

    ReportBooks m_books;
    sheet::Workbook &m_book;
    // The workbook the block under construction is written in: the report
    // sheet, or the block's own workbook.
    sheet::Workbook *m_sheet;
    const ReportHandOff &m_handOff;
    const ReportSettings &m_settings;
    DetailSettings &m_detail;
    const EstimateLines &m_lines;
    DetailNotices &m_notices;
    FamilyDatabases m_families;
    OwnFamilyList m_ownList;
    DetailLineContext m_context;
    int m_nextNumber = 0;
    bool m_hideSellingPrices = false;
    bool m_paintWhite = false;
    bool m_userColumns = false;
    int m_lastUserColumn = 0;
    // The user columns merged lines add up (then averaged per unit).
    std::vector<int> m_summedColumns;
    bool m_treeRowReported = false;
    bool m_totalsArmed = false;
};

} // namespace kz::report
