#pragma once
// Estimates written by older versions of the suite. Every estimate carries its
// format version in the option "VersionIdentifier"; an older one is brought to
// the current format (603) step by step before it opens: its tables copied
// into the current schema, its minutes rebuilt, its task table widened, the
// texts of its tasks turned into row memos, its minute table rebuilt with the
// wide reference. The steps work on a scratch copy beside the file, which
// replaces the file only once every step has succeeded: a conversion that
// fails half-way leaves the file as it was, and can be tried again.

#include <QString>

#include <functional>

namespace kz {

namespace db {
class Database;
}

// The versions this program writes, and the newest it reads.
inline constexpr int kCurrentEstimateVersion = 603;
inline constexpr int kNewestReadableVersion = 607;

struct ConversionRequest
{
    QString path;                 // the estimate file converted in place
    QString replicaSource;        // the user's file the replica is made of ("" = path)
    bool checkLanguage = false;   // refuse a file last written in another language
    bool privateCopy = false;     // no question and no replica: the file is a private copy
    bool readOnly = false;        // opened read-only: no question, no replica
};

struct ConversionResult
{
    bool failed = false;          // the file must not be opened
    bool converted = false;       // steps ran and the file now has the current format
    bool resetLayout = false;     // the quotation sheet's layout is to be reset on loading
};

// Checks the version of the estimate and converts an older one in place
// (asking the user first unless the request says otherwise).
ConversionResult ConvertOldEstimate(const ConversionRequest &request);

// The texts of the tasks of a file of version 425 or older: the stored
// documents of the task texts, read by the text conversion (the tasks in
// the order of the quotation sheet). `progress` is told the task number.
// Throws kz::db::Error.
void ConvertTaskTexts(db::Database &database, const std::function<void(int task)> &progress);

// The copy of the user's file made before a conversion changes anything: in
// its folder, message 984, a blank and its name. False when the user refused
// to replace an older replica or the copy failed (told to the user).
bool MakeReplicaBeforeConversion(const QString &source);

} // namespace kz
