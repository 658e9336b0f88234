// The rights file "KZRIGHTS.RGT" of a price database folder, as the folder's
// users and its rights window read it: any file gives records or none, each
// user's rights looked up, never a crash; the records the window writes back
// read again the same.
#include "common/databases/rights_and_discounts.h"
#include "common/databases/rights_file.h"
#include "common/folders.h"
#include "fuzz/fuzz_support.h"
#include "platform/db/error.h"

#include <QDir>

#include <algorithm>

using namespace kz;
using namespace kz::fuzz;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString folder = scratchFolder() + QStringLiteral("rights/");
    QDir().mkpath(folder);
    writeFile(folder + QStringLiteral("KZRIGHTS.RGT"), QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)));

    std::optional<QList<RightsRecord>> records;
    try {
        records = readRightsRecords(folder);
    } catch (const db::Error &) {
        return 0;
    }
    KZ_FUZZ_CHECK(records.has_value());
    // Each user of the file, and one it does not name, asks for each right.
    QStringList users{QStringLiteral("NOBODY")};
    for (qsizetype n = 0; n < std::min<qsizetype>(records->size(), 4); ++n)
        users << records->at(n).user;
    for (const QString &user : users) {
        CurrentUser = user;
        for (const char *kind : {"DISCOUNTS", "ARTICLES", "GROUPS", "VIRTUAL", "OTHER"})
            GetUserRights(folder, QString::fromLatin1(kind));
        isRightsAdministrator(user);
    }

    // The window writes back what it read.
    writeRightsRecords(folder, *records);
    std::optional<QList<RightsRecord>> reread;
    try {
        reread = readRightsRecords(folder);
    } catch (const db::Error &) {
        KZ_FUZZ_CHECK(false);
    }
    QList<RightsRecord> kept;
    for (const RightsRecord &record : *records)
        if (!record.user.isEmpty())
            kept << record;
    if (kept.isEmpty()) {
        KZ_FUZZ_CHECK(!reread.has_value());
        return 0;
    }
    KZ_FUZZ_CHECK(reread.has_value() && reread->size() == kept.size());
    // Every record read goes back as it was: the file's code page holds the
    // names as they are read, upper case included.
    for (qsizetype n = 0; n < kept.size(); ++n) {
        KZ_FUZZ_CHECK(rightsFileHolds(kept[n].user));
        KZ_FUZZ_CHECK(reread->at(n).user == kept[n].user);
        for (int right = 0; right < kRightsCount; ++right)
            KZ_FUZZ_CHECK(reread->at(n).rights[size_t(right)]
                          == (kept[n].rights[size_t(right)].isEmpty() ? QStringLiteral("RW") : kept[n].rights[size_t(right)]));
    }
    return 0;
}
