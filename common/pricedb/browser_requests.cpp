/*
 * Defines the shared request variables once, with the values they hold before any assignment.
 */
#include "browser_requests.h"

namespace kz {

QString CurrentDatabasePath;
int CurrentDatabasePathNum = 1;
int NextArticleWindowSlot = -1;
QString RetrievalMode;
QString RetrievalKeepMode;
QString PositioningOption;
ArticleKeyArray ArticleKeyTexts;
int InactivityDelay = 0;

} // namespace kz
