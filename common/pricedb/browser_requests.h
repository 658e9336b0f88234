#pragma once
// The texts an opener leaves for the next article browser to read when it
// loads, and the browsers' shared settings. Every opener sets them
// immediately before it shows or reloads a browser; the browser empties the
// ones it consumes.

#include <QString>
#include <array>

namespace kz {

// The five key fields of an article in field order: Description, Reference,
// Familly, UserDefinedField, Supplier (fields 0 to 4 of Articles).
using ArticleKeyArray = std::array<QString, 5>;

// Full path of the database the next browser opens.
extern QString CurrentDatabasePath;
// Database folder (1 to 10) of that database.
extern int CurrentDatabasePathNum;
// Registry slot the next browser takes as its identity; -1 once taken.
extern int NextArticleWindowSlot;
// "FORRETRIEVING", "FORRETRIEVINGANDIMPORT", "FILTER:x:pattern" or empty.
extern QString RetrievalMode;
// "RETRIEVETHEGROUP": the group browser asked for a group also takes back
// the group sheet an estimate window left for it; empty otherwise. The
// browser empties it when asked.
extern QString RetrievalKeepMode;
// "KEEPREFERENCE", "KEEPLABEL" or empty.
extern QString PositioningOption;
// The article the next browser positions on.
extern ArticleKeyArray ArticleKeyTexts;

// Seconds without activity before a browser shrinks to a strip, and as many
// again before it lets go of its database; 10000 means never.
extern int InactivityDelay;

} // namespace kz
