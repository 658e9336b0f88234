#pragma once
// The transfer of an article exchange sheet into an article database: each
// row of the first sheet, from row 5, adds an article or updates the article
// with the same five key texts (description, reference, family, supplier,
// user field); the outcome of every row goes into the sheet's status column
// (N), so that the user corrects the refused rows and transfers again.

#include "maintenance/core/transfer_observer.h"

#include <QDateTime>
#include <QString>

namespace kz {
namespace sheet {
class Workbook;
}
}

namespace kz::maint {

struct ArticleTransfer
{
    QString targetPath;
    // The target was created by this transfer with the extended fields: the
    // sheet's coefficients, comment and extended columns are written, and
    // the headings of the extended columns name its extended fields.
    bool createdExtended = false;
    // The target was created with the family option: its family table is
    // built from the workbook's second sheet.
    bool buildFamilyTable = false;
    // BaseDate and AlterDate of every article written (now when not set).
    QDateTime stamp;
    // Rows written between two commits in an existing database, so that its
    // other users wait little; a new database, which nobody else sees yet, is
    // written in one transaction.
    bool newDatabase = false;
    int rowsPerCommit = 1000;
};

// The status a row's values give before anything is written: the message
// number of the first check that fails (currency 4765, supply kind 6449,
// labour kind 6459, cost price 5484, labour time 6272, discount 5760, forced
// price 5526 when `forcedPrice`), 0 when the row passes.
int articleRowCheck(const sheet::Workbook &book, int row, bool forcedPrice);

// Runs the transfer. A target that cannot be opened, or that lacks the
// table Articles or its reference index, gives an outcome not opened and
// changes neither the database nor the sheet.
TransferOutcome transferArticleSheet(sheet::Workbook &book, const ArticleTransfer &transfer,
                                     TransferObserver &observer);

} // namespace kz::maint
