#pragma once
// Checks made before an article or group database is shown: that it opens,
// that its main table reads, and that an article database has the current
// field sizes (Description 255, Reference 50), upgrading it when not. Every
// refusal has been explained to the user in one message box when they return.

#include <QString>

namespace kz {

// The classes a database error falls in for these checks.
enum class PriceDatabaseError { None, ReadOnly, InUse, CannotLock, Other };
PriceDatabaseError priceDatabaseErrorOf(int engineNumber);

// What a test opening of an article database met: the first class of error
// by precedence (in use, cannot lock, other; a database opened read-only
// where it could not be opened for writing is no error), and whether its
// table Articles is empty or has the older, narrower fields.
struct ArticleBaseTest
{
    PriceDatabaseError failure = PriceDatabaseError::None;
    bool empty = false;
    bool narrow = false;
};
// Opens the database and its table Articles once, without a message.
ArticleBaseTest testArticleBase(const QString &path);

// True when the article database at `path` may be opened.
bool CheckArticleBase(const QString &path);
// True when the group database at `path` may be opened.
bool CheckGroupBase(const QString &path);
// Brings an article database of the older layout to the current one; `failed`
// tells whether it did not complete. Called by CheckArticleBase.
void UpgradeArticleBase(const QString &path, bool &failed);
// The error box of a failed upgrade.
void ShowBaseUpgradeError();

} // namespace kz
