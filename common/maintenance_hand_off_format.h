#pragma once
// The hand-off from the main program to the database maintenance program
// "kz6bases": "BaseTemp.Tmp" of the TEMP folder, one value a line (UTF-8,
// CR LF), 302 lines whose meaning is their position alone. Both programs use
// these helpers, so the writer and the reader cannot drift apart.
//
//   line 1        the current database folder, written " N"
//   lines 2-101   the estimate's 100 currency codes, 3 characters each
//   line 102      the estimate's currency name
//   lines 103-202 the 100 supply kind names
//   lines 203-302 the 100 labour kind names

#include <QString>
#include <QStringList>

#include <array>

namespace kz {

inline constexpr int kMaintenanceHandOffLines = 302;

struct MaintenanceHandOff
{
    int folderIndex = 0;                    // 0: no folder handed over
    std::array<QString, 100> currencyCodes; // each exactly 3 characters once read
    QString masterMoney;
    std::array<QString, 100> supplyKindNames;
    std::array<QString, 100> labourKindNames;
    // Set by the reader when the file was missing or a line could not be
    // read: the program runs as started alone.
    bool startedAlone = false;
};

// TempPath + "BaseTemp.Tmp".
QString maintenanceHandOffPath();

// The 302 lines of `handOff`, in file order.
QStringList maintenanceHandOffLines(const MaintenanceHandOff &handOff);
// Writes the file whole beside and renames it into place; false on failure.
bool writeMaintenanceHandOff(const QString &path, const MaintenanceHandOff &handOff);

// The values of `lines` as the maintenance program takes them: line 1 read as
// a local number and rounded; the currency codes cut or padded to 3
// characters. A file that ends early repeats its last line into every later
// value (and counts as started alone); no line at all leaves every value empty
// and the folder 0.
MaintenanceHandOff readMaintenanceHandOffLines(const QStringList &lines);
// Reads the file at `path`; a missing or unreadable file gives the empty
// hand-off of a program started alone.
MaintenanceHandOff readMaintenanceHandOff(const QString &path);

} // namespace kz
