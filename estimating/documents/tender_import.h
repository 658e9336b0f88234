#pragma once
// A tender file (".KZS", a workbook from the tender service) turned into a new
// estimate. Column 1 of its first sheet holds a level marker ("0" the root,
// "1" to "7" a task of that level, "O1" to "O7" an option task), column 2 the
// tender's number of the line, 3 its description, 4 its unit, 5 its quantity.
// A marked working copy (".KSB", see tender_marking.h) also says which rows
// become detail lines of the task above them.
//
// The file comes from outside: every text read is cut to a bounded size, a
// number that is not finite or too large is refused, and the count of rows is
// bounded, each with its French message.
//
// The new estimate is built into a temporary file beside the target and only
// renamed over it when the whole import succeeded: a refusal, an engine error
// or a cancel leaves no estimate file and the previous file of that name intact.

#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

namespace kz {
namespace sheet {
class Workbook;
}

// Bounds of what is read from a tender file.
inline constexpr int kTenderMaxRows = 65536;
inline constexpr int kTenderMaxTextLength = 4000;   // description, number, unit, marker
inline constexpr double kTenderMaxQuantity = 1e12;

struct TenderRow
{
    int row = 0;               // row of the sheet read (1-based)
    QString marker;            // column 1, trimmed and upper-cased
    QString number;            // column 2
    QString text;              // column 3
    QString unit;              // column 4
    double quantity = 0;       // column 5 (0 when no number)
    bool detail = false;       // marked to become a detail line (working copy only)
    bool italic = false, bold = false, underline = false;
    // The look of the description cell, carried into the task's row memo.
    int horizontalAlignment = 1, verticalAlignment = 3, orientation = 0, fontSize = 200, colour = 0;
    bool wrap = false, strikeOut = false;
    QString fontName;
};

struct TenderSheet
{
    std::vector<TenderRow> rows;
    bool workingCopy = false;
    bool refused = false;      // the sheet cannot be imported; `refusal` says why
    QString refusal;
    QStringList notices;       // texts that were cut, for the user
};

// Reads sheet 1 of a tender workbook. A working copy has the display's layout:
// a header row, the level marker in column 1, the marking columns 2 to 10, the
// tender's columns from 11 on, "M" in column 20 on the rows marked as detail lines.
TenderSheet readTenderSheet(const sheet::Workbook &book, bool workingCopy);

struct TenderProgress
{
    std::function<void(const QString &)> status;   // the progress text
    std::function<bool()> cancelled;                // asked before each row that is not a detail row
    // A task row about to become a task: its index in the sheet's rows (the
    // window previews its block, tenderPreviewBlock).
    std::function<void(size_t)> preview;
};

// The rows the preview shows for the task row `index`: that row and up to
// seven after it, ending before the next row that carries a level marker.
std::vector<const TenderRow *> tenderPreviewBlock(const TenderSheet &sheet, size_t index);

struct TenderImportResult
{
    enum class Outcome { Built, Refused, Cancelled, Failed } outcome = Outcome::Failed;
    QString message;           // the French message of a refusal or a failure
};

// Builds the estimate `target` from `sheet`; `tenderPath` is the tender file's
// path, recorded in the estimate's text options.
TenderImportResult buildEstimateFromTender(const TenderSheet &sheet, const QString &tenderPath, const QString &target,
                                           const TenderProgress &progress = {});

// The pieces a detail line's description is cut into (lines of at most 250 characters).
QStringList splitTenderDescription(const QString &text);

} // namespace kz
