#pragma once
// The import of the ASCII stage into an article database at the definition's
// target. An existing target is first moved aside as "TempBase.TMP" in its
// folder; the new database is built from the stage's records, then, when the
// target existed and the merge options keep anything of it, the previous
// articles are merged in (after its duplicates are left out, when the run
// purges them); otherwise the new database replaces it. Only a run that ends normally
// removes "TempBase.TMP": on a cancel or a failure at any step the new
// database goes and the previous one is renamed back to the target, so the
// user finds his database as it was. Everything goes through the database
// layer, so a server folder works as a directory does.
//
// The records are converted into memory and written in one transaction at
// the end of the run, after the merge.

#include "maintenance/core/article_merge.h"
#include "maintenance/core/record_conversion.h"

#include <QDateTime>
#include <QString>

namespace kz::maint {

// The name the previous database takes during a run.
inline const QString kPreviousDatabaseName = QStringLiteral("TempBase.TMP");

enum class RunAnswer { Yes, No, Cancel };

// What the import window does for the run.
class ImportObserver
{
public:
    virtual ~ImportObserver() = default;
    // Record k (0-based) of n is shown (every 14 records, and before each
    // question); lets pending events run.
    virtual void showRecord(int k, int n, const ConvertedRecord &record) { (void)k, (void)n, (void)record; }
    // A question about record shown: an empty record, a duplicate, or a value
    // that cannot be read (ConversionError). Yes: ask no more of that kind.
    virtual RunAnswer askEmpty() { return RunAnswer::Yes; }
    virtual RunAnswer askDuplicate() { return RunAnswer::Yes; }
    virtual RunAnswer askConversionError(ConversionError error)
    {
        (void)error;
        return RunAnswer::Yes;
    }
    // The merge began with `total` previous articles; then (done, total).
    virtual void mergeStarted(int total) { (void)total; }
    virtual void mergeReached(int done, int total) { (void)done, (void)total; }
    // Tested after every record and before every previous article.
    virtual bool cancelRequested() { return false; }
    virtual void warn(const QString &text) { (void)text; }
    virtual void inform(const QString &text) { (void)text; }
};

struct ImportRequest
{
    ConversionDefinition definition;
    QString stagePath;        // empty: the ASCII stage of the TEMP folder
    bool purgeDuplicates = false; // leave the previous database's duplicates out of the merge
    QDateTime now;            // empty: the present time
    bool quietCreation = false; // the creator's own error box stays silent (tests)
};

struct ImportOutcome
{
    bool failed = false;    // failed or cancelled: the target is as it was
    bool cancelled = false;
    bool merged = false;
    int written = 0;        // articles in the new database
    int skipped = 0;        // records left out (empty, duplicate, unreadable)
    int purged = 0;         // previous articles left out as duplicates
    MergeCounts merge;
    QString targetPath;
};

// The path of the target database of `definition` (folder of line 6, file
// name with ".KZB").
QString importTargetPath(const ConversionDefinition &definition);

ImportOutcome runImport(const ImportRequest &request, ImportObserver &observer);

} // namespace kz::maint
