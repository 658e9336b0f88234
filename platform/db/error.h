#pragma once
// The one error of the database layer. Every failure of the engine reaches the
// caller as kz::db::Error, which carries a class that callers branch on and the
// engine number that stored code and messages were written against (3022 a
// duplicate key, 3051 a file that cannot be opened for writing, ...).

#include <QString>
#include <stdexcept>

namespace kz::db {

enum class ErrorClass {
    ReadOnly,     // the file or the object cannot be written
    Locked,       // in use elsewhere, opened exclusively, or a lock cannot be had
    Corrupt,      // not a database of the suite, or damaged
    DuplicateKey, // a unique index refused the row
    Other,
};

// Engine numbers used by the layer.
namespace engine {
inline constexpr int kNoCurrentRecord = 3021;
inline constexpr int kDuplicateKey = 3022;
inline constexpr int kFileNotFound = 3024;
inline constexpr int kReadOnlyObject = 3027;
inline constexpr int kNoTransaction = 3034;
inline constexpr int kNetworkError = 3043;          // the database server cannot be reached, or went away
inline constexpr int kInvalidPath = 3044;
inline constexpr int kFileInUse = 3045;            // could not open exclusively: others have it open
inline constexpr int kNotADatabase = 3049;         // not a database, or damaged
inline constexpr int kCannotLock = 3050;           // the lock files cannot be created
inline constexpr int kCannotOpenForWriting = 3051; // read-only file or folder
inline constexpr int kTableExists = 3010;
inline constexpr int kObjectNotFound = 3011;
inline constexpr int kNoCurrentIndex = 3019;
inline constexpr int kUpdateWithoutEdit = 3020;
inline constexpr int kNullInPrimaryKey = 3058;
inline constexpr int kFieldTooSmall = 3163;
inline constexpr int kRecordDeleted = 3167;
inline constexpr int kInvalidBookmark = 3159;
inline constexpr int kDatabaseExists = 3204;
inline constexpr int kItemNotFound = 3265;
inline constexpr int kLockedByUser = 3260;        // another writer held the lock past the busy timeout
inline constexpr int kDataChanged = 3197;         // the record changed since it was read
inline constexpr int kFieldInIndex = 3280;
inline constexpr int kRequiredField = 3314;
inline constexpr int kZeroLength = 3315;
inline constexpr int kNumericOverflow = 3349;
inline constexpr int kOpenedExclusively = 3356; // opened exclusively by another user
inline constexpr int kObjectClosed = 3420;
inline constexpr int kTypeConversion = 3421;
inline constexpr int kSyntaxError = 3075;
inline constexpr int kOperationNotSupported = 3251;
} // namespace engine

class Error : public std::runtime_error
{
public:
    Error(int number, const QString &description);

    int number() const { return m_number; }
    ErrorClass errorClass() const;
    const QString &description() const { return m_description; }

private:
    int m_number;
    QString m_description;
};

// The class an engine number falls in.
ErrorClass errorClassOf(int number);

} // namespace kz::db
