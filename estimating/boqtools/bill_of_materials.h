#pragma once
// The bill of materials over several estimate files, without its windows.
//
// The detail lines of every task of the chosen estimates are gathered into a
// temporary indexed database ("KZINDEX.TMP" of the TEMP folder, through the
// database layer), each line's quantity and totals multiplied by its task's
// internal quantity. The window lists that table through one of its eight
// indexes and groups it by the first key of the order; the five group
// tables are filled from the table the first time their grouping is asked.
//
// Every estimate is read from a private copy the estimate file library
// makes (SourceCopy): neither the user's file nor the working copy of an
// open estimate is ever opened or overwritten, and the build removes only
// the copies it made.

#include "platform/db/database.h"
#include "platform/sheet/workbook.h"

#include <QString>
#include <QStringList>
#include <QtCore/qnamespace.h>
#include <array>
#include <functional>
#include <vector>

namespace kz {

class EstimateContext;

// Which lines of the estimates the bill keeps.
enum class BillLineFilter {
    All,          // every line with a quantity
    ForcedPrices, // lines whose unit selling price is forced
    ForcedGroups, // group lines whose unit selling price is forced
};

// The names the bill gives the kinds and currencies of its lines: those of
// the estimate window the user works in (empty texts without one).
struct BillKindNames
{
    std::array<QString, 100> supplyKinds;
    std::array<QString, 100> currencies;
    std::array<QString, 100> labourKinds;
};
BillKindNames billKindNamesOf(EstimateContext *estimate);
// A kind's name as the bill stores it: the part two characters after the
// first "]" when there is one, at most 50 characters, trimmed.
QString billKindText(const QString &name);

// TempPath + "KZINDEX.TMP".
QString billOfMaterialsDatabasePath();

// The table of the lines and the five group tables, with their indexes.
inline constexpr char kBillLinesTable[] = "ReindexTable";
QList<db::TableDef> billOfMaterialsTables();
// Replaces the file at `path` by an empty bill database; throws db::Error.
void createBillOfMaterialsDatabase(const QString &path);

// The refusal of a list before anything is built (empty text: none): an
// empty list, an estimate open in a window of this program (`openFiles`,
// compared trimmed and case-blind), or one whose lock another program holds.
QString billListRefusal(const QStringList &files, const QStringList &openFiles);

// What the build shows while it runs.
struct BillBuildProgress
{
    std::function<void(const QString &)> stage;  // the pass under way
    std::function<void(const QString &)> status; // the file being read
};

struct BillBuildResult
{
    bool built = false; // false: stopped, after its message (or a refusal of the user)
    int lines = 0;      // rows written into the table of the lines
};

// Builds the bill of `files` into a new database at `databasePath`. Every
// failure has been told to the user when it returns; the private copies of
// the estimates are gone and every database is closed.
BillBuildResult buildBillOfMaterials(const QStringList &files, BillLineFilter filter, const BillKindNames &names,
                                     const QString &databasePath, const BillBuildProgress &progress = {});

// --- The view -----------------------------------------------------------------

// The eight orders of the list: the index of the table of the lines, the
// group table and its key field, and the fields of the grid columns 2, 3, 19,
// 20 and 21 (the first key always in column 2, the second in column 3).
struct BillSortOrder
{
    const char *index;
    const char *groupTable;
    const char *groupIndex;
    const char *groupKey;
    std::array<const char *, 5> mappedFields; // columns 2, 3, 19, 20, 21
    int itemText;    // the order's caption (with the user field for 2 and 5)
    int groupButton; // the caption of the group command
};
inline constexpr int kBillSortOrders = 8;
const BillSortOrder &billSortOrder(int order);
// The caption of the order `order` in the list, and of its group command.
QString billSortOrderText(int order, const QString &userFieldCaption);
QString billGroupButtonText(int order, const QString &userFieldCaption);

// One column of the grid (0 to 29): its field for `order`, caption, width in
// pixels, alignment, number format and whether it shows in the group view.
struct BillGridColumn
{
    QString field;   // empty: column 29, never shown
    QString caption;
    int width = 0;   // in the window's pixels
    Qt::Alignment alignment = Qt::AlignLeft;
    QString format;  // "0.00", "dd/mm/yyyy - hh:mm:ss", ... empty: as stored
    bool inDetail = true;
    bool inGroup = false;
};
inline constexpr int kBillColumns = 30;
BillGridColumn billColumn(int column, int order, bool groupView, const QString &userFieldCaption,
                      const QString &currency);
// The text a grid cell shows for `value` under `format`.
QString billCellText(const db::Value &value, const QString &format);

// Fills the group table of `order` from the table of the lines, walked in
// that order, once: a table that already holds rows is left as it is.
// Each distinct trimmed key (compared exactly) gives one row carrying the
// first line's fields and the sums of the quantity and the four totals.
// Throws db::Error.
void fillBillGroupTable(db::Database &database, int order);

// The sheet of the export and of the print: one column per grid column,
// the lines in the order of `order`, grouped by the first key (compared
// trimmed and case-blind) with a heading and sub-total per group and a
// grand total; in the group view one row per group. Hidden grid columns are
// left out.
struct BillExportColumn
{
    QString field;
    QString caption;
    QString format;
    bool visible = false;
    int width = 0; // pixels
};
// The sheet is laid out in `book`, emptied first.
void billOfMaterialsSheet(db::Database &database, int order, bool groupView,
                          const std::vector<BillExportColumn> &columns, sheet::Workbook &book);
// TempPath + "KZNomenclature.xlsx".
QString billOfMaterialsWorkbookPath();

} // namespace kz
