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
