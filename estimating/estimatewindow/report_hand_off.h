#pragma once
// What the estimate window hands to its companion programs, the report
// generator and the work follow-up program, before it starts them:
// - "ForReports.INI" (data folder): 2475 lines, one value a line, meaning by
//   position alone: the window's settings, text styles, column layout and
//   per-estimate tables; and the two workbooks "SpredRep.VTS" (quotation)
//   and "SpredShe.VTS" (environment) in the workbook's own format;
// - "KZXport1.tmp" (TEMP folder): 18 lines, the database path and the bill's
//   sub-total text style; "KZXport2.tmp": the quotation workbook without its
//   empty margins.
// Our own programs read them: UTF-8, every line ended by CR LF. Each file is
// written beside and renamed into place, so a companion never reads half a
// hand-off nor another estimate's; every writer reports its failure.

#include "common/follow_up_hand_off.h"
#include "common/report_hand_off_format.h"

#include <QString>
#include <QStringList>

namespace kz {

class EstimateContext;
namespace sheet {
class Workbook;
}

// The lines of "ForReports.INI" for the estimate as its window shows it.
QStringList reportHandOffLines(EstimateContext &estimate);
// The lines of "KZXport1.tmp".
QStringList followUpHandOffLines(EstimateContext &estimate);
// "KZXport2.tmp": the quotation workbook saved at `path` without its empty
// margins, each of its two sheets ending at its last used row and column.
// A copy is trimmed: the window's sheets keep the room the user works in.
// False when the copy could not be made or saved.
bool WriteQuotationWithoutMargins(const sheet::Workbook &quotation, const QString &path);


// The three report files of the data folder: "ForReports.INI", then
// "SpredRep.VTS", then "SpredShe.VTS". Empty on success, else a message for
// the user naming the file that could not be written (the files already
// written stay, the others keep their previous content).
QString WriteReportHandOff(EstimateContext &estimate);

} // namespace kz
