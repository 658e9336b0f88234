#pragma once
// How many pages of its file a connection keeps in memory.
//
// A connection keeps up to 32 MB of pages read, so that a calculation walking
// a whole estimate several times reads each page from the file once. A
// connection that reads most pages once or twice, far apart (a browser paging
// through a list of 200,000 articles), pays more for that memory than it
// saves: every page read for the first time grows the cache (an allocation
// and fresh memory touched), which took a third of a Page Down. Such a
// connection keeps a few pages and reuses their memory instead.

#include "database.h"

namespace kz::db {

// From now on `database`'s connection keeps a few megabytes of pages.
void keepFewPagesInMemory(Database &database);

} // namespace kz::db
