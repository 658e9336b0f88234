#pragma once
// The database and spreadsheet sources of the ASCII stage: one table read
// row by row, each value already as the text the stage stores.

#include "ascii_stage.h"

#include <QStringList>

#include <memory>

namespace kz::maint {

class StageTable
{
public:
    virtual ~StageTable() = default;
    // The next row's values in field order; false at the end or on an error.
    virtual bool next(QStringList &values) = 0;
    // After next() gave false: empty at the end, else what went wrong.
    virtual QString error() const { return {}; }
    virtual int errorNumber() const { return 0; }
};

struct StageTableOpening
{
    std::unique_ptr<StageTable> table;
    bool cancelled = false; // the user cancelled a chooser
    QString message;        // the source cannot be read: what to tell the user
};

// The message of an error met while the stage is built: what failed, the
// error's number as six digits and the system's text.
QString stageErrorMessage(int number, const QString &systemText);

// Opens the table of a database or spreadsheet source (kinds 3 to 11),
// asking the user through `observer` when the source holds several.
StageTableOpening openStageTable(const StageRequest &request, StageObserver &observer);

} // namespace kz::maint
