// The supplier discount file ("remises.rem" of database folder 9), which
// arrives with the suppliers' price databases, as its manager reads it: any
// file is either refused or read, its databases listed, each header and its
// families read, never a crash.
//
// An input that is an SQLite file is the discount file itself; any other
// input is an SQL script that builds one (fuzz/sql_script.h).
#include "common/databases/discount_file.h"
#include "fuzz/fuzz_support.h"
#include "fuzz/sql_script.h"
#include "platform/db/error.h"

#include <QDir>

using namespace kz;
using namespace kz::fuzz;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString folder = scratchFolder() + QStringLiteral("discounts/");
    QDir().mkpath(folder);
    const QString path = folder + QStringLiteral("remises.rem");
    if (!databaseFromInput(path, QByteArray(reinterpret_cast<const char *>(data), qsizetype(size))))
        return 0;
    db::Database file;
    try {
        file = db::Workspace::defaultWorkspace().openDatabase(path, {false, true, {}});
    } catch (const db::Error &) {
        return 0; // refused: no database of the suite
    }
    // The manager shows the list's error and passes over a header or
    // families it cannot read: the same here.
    QList<DiscountDatabaseEntry> entries;
    try {
        entries = listDiscountDatabases(file, folder);
    } catch (const db::Error &) {
        return 0;
    }
    for (qsizetype i = 0; i < std::min<qsizetype>(entries.size(), 20); ++i) {
        try {
            readDiscountHeader(file, entries[i].code);
        } catch (const db::Error &) {
        }
        try {
            readDiscountFamilies(file, entries[i].code, 200);
        } catch (const db::Error &) {
        }
    }
    file.close();
    return 0;
}
