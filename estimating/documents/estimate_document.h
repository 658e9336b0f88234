#pragma once
// The estimate window as the estimate documents see it. Opening, saving and
// closing need only a little of the window: the state of its document (the
// flags below, its options and the lock on its file) and a few steps that
// belong to the window's own subsystems (storing its workbooks, loading
// itself, closing its database around a file replacement). The estimate
// window implements EstimateDocument beside RegisteredEstimateWindow; tests
// implement it with a fake window on real files.

#include "estimate_options.h"
#include "estimating/estimate/estimate_document_state.h"
#include "platform/db/database.h"

#include <QString>

namespace kz {

class EstimateDocument
{
public:
    virtual ~EstimateDocument() = default;

    virtual EstimateDocumentState &documentState() = 0;
    // Where the options that belong to the estimate's subsystems go.
    virtual OptionTargets optionTargets() = 0;

    // Loads the estimate into the window (its tree, sheets and views) once
    // its options are read.
    virtual void loadEstimate() = 0;
    // Once the loaded window is active: an estimate whose file never stored
    // its quotation workbook and has nothing priced yet gets its prices
    // computed, instead of showing them to calculate.
    virtual void priceWhatWasNeverStored() = 0;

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
