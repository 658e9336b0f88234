#pragma once
// The databases beside the estimates: the management database (".KZC", the
// register of estimates), article and virtual databases (".KZB", ".VDB"),
// group databases (".GRP") and the discount database "Remises.rem". Each
// creation routine writes the exact layout readers rely on: they tell the
// kind of an article database by the number of fields of its Articles table.

#include "platform/db/database.h"

namespace kz {

// --- Management database -------------------------------------------------------
// Creates an empty register at `path`. Engine errors reach the caller.
void CreateManagementDatabase(const QString &path);
QList<db::TableDef> managementTables(double creationDay);

// --- Article databases ---------------------------------------------------------
struct ArticleDatabaseKind
{
    bool batiprix = false;
    bool forcedSellingPrice = false;
    bool withHeader = false;
    bool isVirtual = false;
    bool extended = false;
};

// Creates an article database at folder + fileName (folder ends with "/").
// `failed` is set when the creation stopped; unless `quiet` (the download and
// price-library import programs) an error box says why, and a Header table
// gets its default row.
void CreateArticleDatabase(const QString &folder, const QString &fileName, bool &failed, bool jet3Format,
                           const ArticleDatabaseKind &kind, bool quiet = false);
db::TableDef articleTable(const ArticleDatabaseKind &kind);
// The five sort indexes of Articles, none of them unique.
QList<db::IndexDef> articleIndexes();

// The month name of a dated database's tag (1 to 12); "error" otherwise.
QString MonthNameOfTag(int month);

// --- Group databases -------------------------------------------------------------
void CreateGroupDatabase(const QString &folder, const QString &fileName, bool &failed, bool jet3Format, bool batiprix);
QList<db::TableDef> groupTables(bool batiprix);

// --- Discount database -------------------------------------------------------------
// Deletes any file at `path` and creates an empty discount database there.
void CreateDiscountDatabase(const QString &path);
QList<db::TableDef> discountTables();

} // namespace kz
