#pragma once
// The columns of the quotation grid: the fixed catalogue of the 105 columns a
// register can show (14 standard ones, the estimate's path and 90 free
// fields), the column set a register keeps in its table ColNames, and the
// free fields the management program adds to Quotation.
//
// ColNames has no key: its 105 rows are the free fields 1 to 90 (entries 15
// to 104), the path (entry 105), then the standard columns (entries 1 to 14),
// in the order they were appended. The main program's record dialog reads
// the same rows, so their order and encodings bind both programs.

#include "platform/db/database.h"

#include <QString>
#include <QStringList>
#include <array>

namespace kz::mgt {

inline constexpr int kColumnEntries = 106; // entry 0 names no column
inline constexpr int kColNamesRows = 105;
inline constexpr int kFilePathEntry = 105;
inline constexpr int kWhite = 16777215;

struct ColumnDescriptor
{
    // Fixed by the catalogue
    QString fieldName;           // Quotation field, or alias of the grid's query
    int queryColumn = 0;         // its place in a row of the grid's query
    int quotationFieldIndex = -1; // ordinal in a Quotation laid out by this program; -1 for joined values and the path

    // The register's settings
    QString name;          // caption of the header row
    QString variableName;  // free fields: the estimate variable that feeds it
    QString format;        // number format of the cells
    QString serieOrFormula; // empty, "=formula" or a value list "a;b;c"
    int position = 0;      // grid column, 0 not shown
    int alignment = 0;     // 1 general, 2 left, 3 centred, 4 right
    bool wordWrap = false;
    int width = 0;         // 1/256 of a character; -1 hidden
    int total = 0;         // 0 none, 1 sum, 2 the formula repeated
    bool visibleUnderKZ = false;
    bool visibleUnderMGT = false;
    int color = 0;         // Windows RGB, 0 read as white

    // Defaults of the catalogue
    QString defaultName, defaultFormat;
    int defaultPosition = 0, defaultAlignment = 0, defaultWidth = 0;
    bool defaultWordWrap = false;

    bool isFormula() const { return serieOrFormula.startsWith(QLatin1Char('=')); }
};

using ColumnSet = std::array<ColumnDescriptor, kColumnEntries>;

// The captions that are the lookup lists' singular names (entries 11, 12, 13:
// project kind, who quotes, who manages).
struct LookupCaptions
{
    QString projectKind, whoQuotes, whoManages;
};

// The catalogue with its defaults as the current settings.
ColumnSet defaultColumnSet(const LookupCaptions &captions);

// The entry shown in grid column `column` (the first), 0 when none.
int entryAtColumn(const ColumnSet &set, int column);

// The entries of ColNames rows 1 to 105, in row order.
std::array<int, kColNamesRows> colNamesRowEntries();

// The 91 fields the management program adds to Quotation, in their order.
QList<db::FieldDef> freeFieldDefs();

// What laying a register out found.
struct LayoutReport
{
    QStringList addedFields;   // free fields that were missing
    QStringList unknownFields; // fields of Quotation beyond the standard and free ones, kept
    bool createdColNames = false;
    bool upgradedColNames = false;
};

// Makes the register hold every free field of Quotation (found by name, the
// missing ones added, none deleted) and a ColNames of the current layout:
// created with the defaults when missing, or upgraded from an older one of
// ten fields or fewer (its rows keep their captions, variable names, formats
// and lists, every row gets the default layout, and the 15 rows of the path
// and of the standard columns are added). Everything in one transaction of
// `workspace`: an error leaves the register as it was and reaches the caller.
LayoutReport layOutRegister(db::Workspace &workspace, db::Database &database, const ColumnSet &defaults);

// Reads ColNames into `set` (which holds the defaults). False when a value
// could not be read (missing field, empty value, too few rows): the set
// is then the defaults again, written back over the rows.
bool loadColumnSet(db::Workspace &workspace, db::Database &database, ColumnSet &set, const ColumnSet &defaults);

// Writes the set over the 105 rows of ColNames, in one transaction (texts cut
// to their field's size, then trimmed).
void saveColumnSet(db::Workspace &workspace, db::Database &database, const ColumnSet &set);

} // namespace kz::mgt
