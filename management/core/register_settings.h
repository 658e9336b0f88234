#pragma once
// What the management program keeps in a register besides the quotations:
// its password (ExtendedDataTable), its settings (SettingsTable: the grid's
// view scale, the backup settings, the time tracking switch), the names of
// its lookup lists and header colours (NamingTable) and the table of the
// statements (TrackFollowTable); and, in the data folder, the register to
// reopen at the next start ("KZLastGestFile.INI").

#include "column_set.h"

#include "platform/db/database.h"

#include <QString>
#include <optional>

namespace kz::mgt {

inline constexpr int kDefaultHeaderColor = 12640511;

struct RegisterNames
{
    // Who quotes, who manages, project kinds.
    QString singular[3];
    QString plural[3];
    int headerColor = kDefaultHeaderColor;
    int fontColor = 0;

    static RegisterNames defaults();
    LookupCaptions captions() const { return {singular[2], singular[0], singular[1]}; }
};

struct RegisterSettings
{
    double viewScale = 0; // 0: keep the grid's
    double backupFrequency = 0;
    double lastSaveDate = 0;
    bool timeTracking = false;
    QString backupDirectory;
};

// A register of the oldest layout (Quotation of fewer than 12 fields) gets the
// fields of each quotation's last version (who quotes, who manages, result,
// amount, currency) and the free text, filled from its last version below
// 10000, or 0, 0, 0 and its estimated price without one; in one transaction.
// False when the register needed nothing.
bool upgradeOldestLayout(db::Workspace &workspace, db::Database &database);

// Adds what an older register lacks (ExtendedDataTable with one row), then
// SettingsTable (its row holding `viewScale`), NamingTable (the six default
// names) and TrackFollowTable when missing, in one transaction; then numbers
// the statements when they have no numbers yet.
void addProgramTables(db::Workspace &workspace, db::Database &database, int viewScale);

RegisterNames readNames(db::Database &database);
// Writes the six names (an empty one keeps the stored name) and the colours
// (row 7, "COLORS") in one transaction; a table of fewer than six rows
// first gets its missing rows with the default names.
void saveNames(db::Workspace &workspace, db::Database &database, const RegisterNames &names);
// The font colour of a header of colour `headerColor` (Windows RGB): black
// on a light colour (its three components summing above 382.5), else white.
int headerFontColor(int headerColor);
RegisterSettings readSettings(db::Database &database);
void saveSettings(db::Workspace &workspace, db::Database &database, const RegisterSettings &settings);

// --- Password -----------------------------------------------------------------------
// The register's password as kept (a salted hash, or the plain text of an
// older register); empty for none.
QString storedPassword(db::Database &database);
// True when the register has a password to ask.
bool hasPassword(db::Database &database);
// True when `typed` is the register's password (trimmed, any case). A plain
// password of an older register that matches is rewritten as its hash.
bool checkPassword(db::Workspace &workspace, db::Database &database, const QString &typed);
// Keeps the hash of `typed` (empty: no password).
void storePassword(db::Workspace &workspace, db::Database &database, const QString &typed);

// --- The register to reopen -------------------------------------------------------------
QString lastRegisterPath(const QString &dataFolder);
bool writeLastRegisterPath(const QString &dataFolder, const QString &path);

// --- Zoom of the quotation grid -----------------------------------------------------------
// The next scale, or nothing at the limit (the program beeps).
std::optional<int> zoomedIn(int scale);
std::optional<int> zoomedOut(int scale);

} // namespace kz::mgt
