#pragma once
// The calculation sheets of minute lines gathered into one workbook, to be
// read and recalculated without the estimate: the lines of a leaf task, or
// of every leaf task of a branch, in tree order. Before a line's sheets are
// copied its workbook is given the estimate's variables and the line's
// fields as names. In the gathered workbook every line's names carry a
// suffix of their own (the "_L" and the line's number in the export), and
// the copied formulas read them under that name, so that each sheet keeps
// computing with its own line's values beside the others.

#include "line_sheets.h"

#include "platform/db/database.h"

#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

namespace kz {

namespace sheet {
class Workbook;
}

inline constexpr int kSheetsPerExportWorkbook = 254;

// The tasks whose lines are exported for the current task `code`: itself
// when it is a leaf, else every leaf of its branch in screen order (never
// the totals line).
QStringList lineSheetExportTasks(db::Database &database, const QString &code);

// Whether a sheet is exported: its print area is set and covers neither
// whole columns nor the single first cell.
bool exportsSheet(const sheet::Workbook &book, int sheet);

struct LineSheetExport
{
    // The gathered workbooks, each of at most `sheetsPerWorkbook` sheets.
    std::vector<std::unique_ptr<sheet::Workbook>> parts;
    int sheets = 0;
    // What went wrong on the way (a sheet that cannot be read), to be said.
    QStringList errors;
};

// Gathers the sheets of the lines of `tasks`.
LineSheetExport gatherLineSheets(db::Database &database, const QStringList &tasks,
                                 const EstimateVariableList &variables,
                                 int sheetsPerWorkbook = kSheetsPerExportWorkbook);

} // namespace kz
