#pragma once
// Two lookups many windows make about the price databases: the current
// user's rights on the databases of one folder (from its rights file
// "KZRIGHTS.RGT"), and the discount rate that applies to an article line.

#include "platform/db/database.h"

namespace kz {

// The right ("RO", "RW", "RWEP", or whatever the file holds, trimmed and in
// upper case) of CurrentUser on the "DISCOUNTS", "ARTICLES", "GROUPS" or
// "VIRTUAL" databases of `folder`. No rights file gives "RW"; an unlisted user
// or an unreadable file "RO".
QString GetUserRights(const QString &folder, const QString &kind);

// The estimate a discount is looked up for.
struct DiscountContext
{
    bool estimateWindowOpen = false; // false in view X
    QString StringDiscountContext;   // blank when the estimate has none
    double ContextDate = 0;          // date serial; 0 = today
};

// The discount database "remises.rem" of database folder 9 (its name
// compared without regard to case); empty when the folder holds none.
QString discountDatabasePath();

// Whether a discount context (a project of the discount database
// "remises.rem" of database folder 9, table "listofprojects") exists.
enum class ContextLookup {
    Found,
    NotFound,
    NoDatabase, // folder 9 holds no discount database
    Failed,     // the database or its table could not be read
};
ContextLookup findDiscountContext(const QString &context);

// What LookUpDiscount reports beside the rate.
struct DiscountFlags
{
    bool DiscountInvalid = false;
    bool DiscountMissing = false;
    bool PublicPriceGiven = false;
    double PublicPrice = 0;
    bool DiscountEndsSoon = false;
};

// Days before the end of a dated discount from which it counts as ending soon
// (row "T2" of the discount database), read once until DiscountInfoLoaded is
// cleared (main window loading, change of database folders).
extern qint32 DiscountWarningDays;
extern bool DiscountInfoLoaded;

// The discount rate in percent for the article the supplier recordset
// (over `remises`) stands on: the dated discount of the estimate's context,
// else of the generic tariff, else the supplier's current discount.
// `contextual` is a table recordset over ContextualRebates with
// ContextRebateIndex current.
double LookUpDiscount(db::Recordset &contextual, db::Recordset &supplier, const DiscountContext &estimate,
                      DiscountFlags &flags);

} // namespace kz
