#pragma once
// The identity of an estimate database (its version, its flags, its password
// and language), read before anything else of it is trusted, and the message
// that tells the user an estimate database could not be opened.

#include "platform/db/database.h"

#include <QString>

namespace kz {

// The identity of an estimate database.
struct EstimateFileInfo
{
    bool cannotOpen = false;
    int version = 0;                       // "VersionIdentifier", 501 or 0 for damaged files
    bool fileErrorFlag = false;            // "Error_In_File": the file was open when a run ended
    QString password;                      // "QuotePassword"
    QString language = QStringLiteral("French");
    QString errorCopy;                     // the dated name given to the ".BAK" of a damaged file
    bool errorCopyFailed = false;          // that ".BAK" could not be moved (told to the user)
};
// Reads the identity; a database that cannot be opened, or that is no
// estimate at all, is reported under `shownPath` (the file the user chose;
// `path` when empty). `readingAnotherEstimate` leaves the ".BAK" of a flagged
// file alone.
EstimateFileInfo ReadEstimateFileInfo(const QString &path, bool readingAnotherEstimate = false,
                                      const QString &shownPath = {});


// Whether `database` holds the tables of an estimate of any version: a
// database of the suite without tasks or options is no estimate.
bool hasEstimateTables(db::Database &database);

// Shows the failure to open an estimate database: message 4077, the file name
// and 2607 when another user holds it exclusively, 4857 otherwise.
void ReportEstimateOpenError(const QString &path, const db::Error &error);

} // namespace kz
