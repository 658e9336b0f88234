#pragma once
// The prefixes of article references: three characters at the start of a
// reference name the price database the article comes from. The table is
// read from the user's "DatePrefix.ini", or else from the suppliers of the
// discount database of folder 9.

#include <QList>
#include <QString>

namespace kz {

struct DatabasePrefix
{
    QString prefix;      // three characters, upper case
    QString designation; // "03 - TARIF.KZB"; a dated database ends " [0101].KZB"
};

// The prefix table (the last, empty entry of the original table is not kept).
extern QList<DatabasePrefix> DatabasePrefixTable;

// Reads one line of "DatePrefix.ini"; false for a line that names no prefix.
bool parsePrefixLine(const QString &line, DatabasePrefix &prefix);
// Fills DatabasePrefixTable from "DatePrefix.ini" of the data folder (at
// most 5001 lines), or from the suppliers of "Remises.rem" in folder 9
// (at most 2001) when that file does not exist. Shows the read error.
void LoadDatabasePrefixes();

} // namespace kz
