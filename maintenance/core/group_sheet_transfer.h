#pragma once
// The transfer of a group exchange sheet into a group database. The second
// sheet lists the entries of the group tree; the first lists groups, each
// followed by its lines. A line names an article by its reference in an
// article database of one of the ten database folders, or a sub-group by its
// reference in a group database; it is looked up so that the group keeps the
// article's current texts, and a line that cannot be resolved is still
// stored, as an error line, so that the group keeps its place and shows the
// error. The outcome of each row goes into the sheet's status columns.

#include "maintenance/core/transfer_observer.h"

#include <QString>
#include <QStringList>

namespace kz {
namespace sheet {
class Workbook;
}
}

namespace kz::maint {

struct GroupTransfer
{
    QString targetPath;
    // The target existed and the sheet is added to it: the numbering of
    // the new groups follows its highest group number.
    bool appendToExisting = false;
    // The path the user chose, which a sheet names as the target itself
    // (the same as targetPath unless the target is built under a temporary
    // name).
    QString targetName;
    // The ten database folders, entry 1 to 10 (entry 0 unused); empty: PathTable.
    QStringList folders;
    // As for the article transfer: commits every rowsPerCommit records in an
    // existing database, one transaction for a new one.
    bool newDatabase = false;
    int rowsPerCommit = 1000;
};

inline const QString kSubGroupNotFound = QStringLiteral("Groupe introuvable dans la base");

// Runs the transfer. A target that cannot be opened or lacks one of its
// three tables gives an outcome not opened, and nothing is written.
TransferOutcome transferGroupSheet(sheet::Workbook &book, const GroupTransfer &transfer, TransferObserver &observer);

} // namespace kz::maint
