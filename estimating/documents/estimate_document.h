#pragma once
// The estimate window as the estimate documents see it. Opening, saving and
// closing need only a little of the window: the state of its document (the
// flags below, its options and the lock on its file) and a few steps that
// belong to the window's own subsystems (storing its workbooks, loading
// itself, closing its database around a file replacement). The estimate
// window implements EstimateDocument beside RegisteredEstimateWindow; tests
// implement it with a fake window on real files.

#include "estimate_lock.h"
#include "estimate_options.h"

#include <QString>

namespace kz {

// What the documents read and write of an open estimate (flags are -1 / 0).
struct EstimateDocumentState
{
    qint16 QuotationID = 0;            // the window's slot
    qint16 NeedToSave = 0;             // changed since last saved
    qint16 NeedANomRefresh = 0;        // the nomenclature view must be rebuilt
    qint16 NeedAStatisticRefresh = 0;  // the statistics must be recomputed
    qint16 RecordEnvironSheet = 0;     // the environment workbook must be stored on saving
    qint16 UnloadIsOver = -1;          // 0: the environment workbook changed since it was last written out
    qint16 AddAMessageToSave = 0;      // the program itself changed the estimate
    qint16 MyFileIsReadOnly = 0;       // opened read-only: never saved back
    qint16 Quitting = 0;               // the window is being closed
    qint16 AdevisIsLoaded = 0;         // an estimate is loaded
    qint16 ErrorWhileLoadingIt = 0;    // loading failed part-way
    QString ErrorMyTimeDev;            // where the safety copy of a damaged file was put
    qint16 CalcReallyEverything = 0;
    qint16 AlreadyCollapsed = 0;
    qint16 MasterDoNotCalcTree = 0;    // -1 while the window loads
    qint16 DoNotReLaunchSIS = 0;       // driven by the configuration tool
    QString TaskCurrentlyOpen;
    QString TheGlobalSharingUSER;      // the user named between braces in the file's name
    EstimateOptions options;
    EstimateFileLock fileLock;         // held on the user-facing file while open
};

class EstimateDocument
{
public:
    virtual ~EstimateDocument() = default;

    virtual EstimateDocumentState &documentState() = 0;

    // Loads the estimate into the window (its tree, sheets and views) once
    // its options are read.
    virtual void loadEstimate() = 0;

    // The window's own database connection on its working copy: closed while
    // the file is compacted, zipped or copied, reopened at the same task after.
    virtual void closeDatabase() = 0;
    virtual void reopenDatabase() = 0;
    // The window's open database (options and workbooks are written through it).
    virtual db::Database database() = 0;

    // Before a save: the environment view writes its workbook out and the
    // task rows record whether their tree nodes are collapsed.
    virtual void prepareForSave() = 0;
    // Stores the environment workbook (when changed) and the quotation
    // workbook into the database; an error text when it failed (shown by the
    // caller), empty on success.
    virtual QString storeWorkbooks() = 0;
    // Whether the tree sheet uses the newer price columns (the file then
    // carries format version 607 instead of 603).
    virtual bool usesNewerTreeColumns() = 0;

    // Commits and closes the open minute, hiding its grid.
    virtual void closeOpenMinute() = 0;
    // The window's caption after its file changed name.
    virtual void setFileCaption(const QString &path) = 0;
};

// The document of a slot's window, or nullptr.
EstimateDocument *estimateDocument(int slot);

} // namespace kz
