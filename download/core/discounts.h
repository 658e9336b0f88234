#pragma once
// The supplier discount file "remises.rem" from the server.
//
// From the main server the downloaded file takes, before it replaces the
// local one, what the user holds locally: for each supplier both files know
// (the first local table of that code, in supplier name order), the rates of
// the families both know - both rates when the price database is the same
// version, else the user's current rate becomes the previous month's - and
// every table the user made ("@" codes) whole, each once. The merge writes
// into the downloaded copy only, in one transaction; the local file is only
// read. From a configured second server the downloaded file replaces the
// local one as it is.
//
// The exchange renames the local file "Remises.old" and the new one
// "remises.rem"; when the second rename fails the first is undone, so that
// every failure leaves "remises.rem" as it was. All of it goes through the
// database layer: the discount folder may be a server location.

#include "catalogue.h"
#include "merge.h"

#include <QList>
#include <QString>

#include <functional>

namespace kz::download {

// Whether the database at `location` is a discount file: its tables
// "Header" (with the index "NAMEIndex") and "remises".
bool isDiscountDatabase(const QString &location);

// The local file's check before a merge: it opens exclusively and its table
// "Header" takes the index "NAMEIndex".
bool localDiscountFileUsable(const QString &location);

struct DiscountMergeResult
{
    bool failed = false;
    QString error;   // the text shown and logged when failed
};

// Merges the local discount file at `localLocation` into the downloaded one
// at `downloadedPath`. `catalogue` is the server's catalogue as listed: a
// supplier whose price database the catalogue offers under another dated
// name gets the note that its rates come from another version.
DiscountMergeResult mergeLocalDiscounts(const QString &downloadedPath, const QString &localLocation,
                                        const QList<BaseRow> &catalogue, const MergeHooks &hooks = {});

struct DiscountInstallRequest
{
    QString archivePath;     // the downloaded archive (private TEMP folder)
    QString folder;          // the discount folder (database folder 9), trailing "/"
    bool replace = false;    // from the second server: no merge
    QList<BaseRow> catalogue;
    // The rename of one database (the database layer's, unless a test
    // makes one fail); throws db::Error when it cannot.
    std::function<void(const QString &from, const QString &to)> rename;
};

struct DiscountInstallResult
{
    bool ok = false;
    QString error;   // the message shown when not ok
    QString title;   // its title, when it has one
};

// Unpacks, checks, merges (or not) and exchanges the discount file; logs
// each step through `hooks`. Ends with the log line of the result (5123
// after a merge, 5124 after a replacement).
DiscountInstallResult installDiscountFile(const DiscountInstallRequest &request, const MergeHooks &hooks = {});

} // namespace kz::download
