/*
 * Brings the tables of an opened estimate up to the current format, in place. The management
 * tables come first; then, if `WordProc` exists, missing task fields are appended and one field
 * past the last known place is dropped. The number of fields present tells how far the table has
 * got, so field order in the definitions of `estimateTables` must match the order in files.
 */
#include "loading_upgrades.h"

#include "estimate_file_host.h"

#include "common/error_text.h"
#include "estimate_database.h"
#include "common/message_table.h"
#include "common/user_prompts.h"

namespace kz {

namespace {

// The number of `WordProc` fields of the current format.
constexpr int kTaskFieldCount = 247;

// An unknown name gives a definition without fields, which `addTaskFields` could not index.
db::TableDef estimateTable(const QString &name)
{
    for (const db::TableDef &table : estimateTables(false)) {
        if (table.name == name)
            return table;
    }
    return {};
}

bool addManagementTables(db::Database &database)
{
    bool added = false;
    for (const QString &name : {QStringLiteral("ManagementQuotationTable"), QStringLiteral("ManagementVersionTable")}) {
        if (database.hasTable(name))
            continue;
        EstimateFileBusy hold(msg(931));
        database.createTable(estimateTable(name));
        added = true;
    }
    return added;
}

// The task fields of later releases, appended in their order.
bool addTaskFields(db::Database &database)
{
    const db::TableDef current = estimateTable(QStringLiteral("WordProc"));
    const int present = int(database.tableDef(QStringLiteral("WordProc")).fields.size());
    // Places count from 0: a table with 245 fields gets those at 245 and 246, and one with 247 or
    // more skips the loop.
    for (int ordinal = present; ordinal < kTaskFieldCount; ++ordinal) {
        EstimateFileBusy hold(msg(ordinal <= 227 ? 932 : ordinal == 228 ? 934 : 933));
        try {
            database.appendField(QStringLiteral("WordProc"), current.fields.at(ordinal));
        } catch (const db::Error &) {
            showMessage(msg(3284) + QStringLiteral("\n") + msg(6669), MessageIcon::Exclamation);
            // Stops at the first failure, since a later field would land in the wrong place.
            // Fields already appended are not taken back here.
            return false;
        }
    }
    return true;
}

bool removeSurplusTaskField(db::Database &database)
{
    const db::TableDef table = database.tableDef(QStringLiteral("WordProc"));
    if (table.fields.size() <= kTaskFieldCount)
        return false;
    try {
        // Place 247 is the 248th field; a call removes one field at most.
        database.deleteField(QStringLiteral("WordProc"), table.fields.at(kTaskFieldCount).name);
    } catch (const db::Error &error) {
        showMessage(msg(3432) + QStringLiteral("\n") + engineErrorText(error.number()), MessageIcon::Critical);
    }
    return true;
}

} // namespace

UpgradeOutcome upgradeEstimateWhileLoading(db::Database &database)
{
    UpgradeOutcome outcome;
    try {
        outcome.changed = addManagementTables(database);
        if (!database.hasTable(QStringLiteral("WordProc")))
            return outcome;
        if (!addTaskFields(database)) {
            outcome.failed = true;
            return outcome;
        }
        if (removeSurplusTaskField(database))
            outcome.changed = true;
    } catch (const db::Error &) {
        // A file the engine cannot change keeps its tables as they are.
    }
    return outcome;
}

} // namespace kz
