#pragma once
// The supplier discount file "remises.rem" of database folder 9, as its
// manager edits it: one Header row per discount database (keyed by its
// supplier code code_fab), one remises row per code and product family with
// the rate of the current month (Null none, -1 invalid, else 0 to 99).
// Supplier databases come with a supplier's price database (their type holds
// "CODE REMISE"); private ones are the user's own, coded "@" and two
// characters. Every write below is one short transaction of the caller's
// workspace, its values bound.

#include "database_names.h"
#include "platform/db/database.h"

#include <QList>
#include <QString>
#include <optional>

namespace kz {

// Where the discount file of folder 9 is (or would be created); the file
// that exists is discountDatabasePath() (rights_and_discounts.h).
QString discountFileLocation();

// A dated database name read by the suite's one rule (database_names.h),
// its base in upper case, as the discount file stores names.
std::optional<DatedName> readDatedDatabaseName(const QString &name);
// "mars 2026".
QString monthYearText(int month, int year);

// The pictures of the list of discount databases.
enum class DiscountPicture {
    Editable = 1,  // a private database (or another type): the user edits it
    Installed = 2, // a supplier database whose price database is the newest present
    Outdated = 3,  // the price database it names is missing, another release is present
    Missing = 4,   // no release of its price database is present
};

struct DiscountDatabaseEntry
{
    QString name;     // display name
    QString dateText; // month and year
    QString code;     // code_fab
    DiscountPicture picture = DiscountPicture::Editable;
    bool supplier = false;
};

// The listed databases of the file, by supplier name; rows without a valid
// dated name are left out. `folder` is database folder 9, where the supplier
// price databases are looked for.
QList<DiscountDatabaseEntry> listDiscountDatabases(db::Database &file, const QString &folder);

// The Header row of a code, as the manager shows it.
struct DiscountHeader
{
    QString databaseName, databaseType, code, supplierCode, supplierName;
    QString origin, comment, numTarif, numCatalogue, telephone, fax, address;
    double dataDate = 0, expiryDate = 0;
    bool isSupplier() const { return databaseType.contains(QLatin1String("CODE REMISE")); }
};
std::optional<DiscountHeader> readDiscountHeader(db::Database &file, const QString &code);

// One family of a discount database.
struct DiscountFamily
{
    QString code, family, discountLabel, priceLabel;
    db::Value currentMonth, monthBefore;
    QString bookmark; // its row in the file, where a change of it is written
};
// The families of a code in family order: every one, or the first `limit`.
QList<DiscountFamily> readDiscountFamilies(db::Database &file, const QString &code, int limit = -1);

// A rate typed in the grid: nothing for an empty cell, -1 for what is not a
// number from 0 to 99, else the rate rounded to 3 decimals.
std::optional<double> rateOfEntry(const QString &text);

// A row of the grid to record.
struct DiscountGridRow
{
    QString family;
    QString label;
    std::optional<double> rate;
};
// Records the grid of a private database. `shown` are the families the grid
// was filled with, row n of `rows` standing where family n stood: a row that
// differs from its family is written over it (the family deleted when its
// row lost its family), rows past them that have a family are added. Nothing
// else of the file is touched. The number of families written or deleted.
int recordPrivateFamilies(db::Workspace &workspace, db::Database &file, const QString &code,
                          const QList<DiscountFamily> &shown, const QList<DiscountGridRow> &rows);
// Records the current rates of a supplier database, row n of `rows` for
// family n of `shown`: only the rates that changed are written; a row whose
// family differs from the one shown is passed over. The number of rates
// written.
int recordSupplierRates(db::Workspace &workspace, db::Database &file, const QList<DiscountFamily> &shown,
                        const QList<DiscountGridRow> &rows);

// The header of a private database as typed in its panel.
struct PrivateDiscountHeader
{
    QString name;      // cleaned by recordPrivateHeader
    QString codeChars; // the two characters after "@"
    int month = 1;
    int year = 2000;
    QString origin, comment;
};
// Why a header was not recorded: the message that says so (0 when it was).
enum class HeaderRefusal { None = 0, EmptyName = 7271, BadCode = 7272, NameTaken = 7273, CodeTaken = 7274, Gone = -1 };
// The name as it is stored: quotes turned into apostrophes, \ / : * ? < > | [ ]
// into "-", trimmed.
QString cleanDiscountDatabaseName(const QString &name);
// Creates the private database (`shownName` empty) or changes the header of
// the one shown as `shownName` with the code `shownCode` (its families follow
// a new code). `header.name` receives the cleaned name.
HeaderRefusal recordPrivateHeader(db::Workspace &workspace, db::Database &file, PrivateDiscountHeader &header,
                                  const QString &shownName, const QString &shownCode);
// Deletes a private database and its families.
void deletePrivateDiscountDatabase(db::Workspace &workspace, db::Database &file, const QString &code);
// Every supplier family without a current rate takes the previous month's;
// the number of families changed.
int carryDiscountRatesForward(db::Workspace &workspace, db::Database &file);

} // namespace kz
