#pragma once
// The file tools of the main window over a file no estimate window has open:
// the repair and the compaction of an estimate (".DEV", or ".DVZ" unzipped
// beside itself first), an article database (".KZB") or a group database
// (".GRP"). Both go through a new file "KZREPAIR.TMP" beside the chosen file
// and a dated safety copy of it: the chosen file is replaced only when the
// new one is complete, and nothing is deleted that the user may need. A
// damaged database that the engine cannot compact is salvaged: every row
// that can still be read goes into the new file.

#include <QString>

#include <functional>
#include <optional>

namespace kz {

// The path last chosen in the repair and compaction dialogs.
extern QString LastToolFile;

// The options of the repair of an estimate (the repair options dialog).
struct RepairOptions
{
    bool dropQuotationSheet = false; // empty the stored quotation workbook
    bool dropEnvironment = false;    // empty the stored environment workbook
    bool exportEnvironment = false;  // first save the environment workbook as a spreadsheet file
};
// Shows the repair options; nothing when the user cancelled.
using RepairOptionsChooser = std::function<std::optional<RepairOptions>()>;

enum class FileTool { Repair = 1, Compact = 2, ToOlder16Bits = 3, ToOlder32Bits = 4 };

// Runs the tool on a file the user chooses. The two conversions into the
// formats of the oldest programs are not made by this version: they say so.
void RepairCompactOrConvertFile(FileTool tool, const RepairOptionsChooser &chooseOptions);

// Copies the rows that can still be read from the database at `source` into
// a new database at `target` with the same tables; returns the number of rows
// that could not be read. Throws kz::db::Error when nothing can be read.
int salvageDatabase(const QString &source, const QString &target);

// The move of a whole database file the tools make (the database layer's
// rename); tests put a failing one in its place.
using DatabaseRename = std::function<bool(const QString &source, const QString &target)>;
void setDatabaseRenameForTests(DatabaseRename rename);

} // namespace kz
