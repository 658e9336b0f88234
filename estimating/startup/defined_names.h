#pragma once
// Defined names that publish data to the formulas users write: the fields of
// one article in the buffer workbook (for a line's calculation sheet), with the
// estimate's file name, folder and environment variables.

namespace kz::db {
class Recordset;
}

namespace kz {

// Defines, in the buffer workbook, the names of the article at the current
// record of `article` (an open row of an article database), of the active
// estimate's file and of its environment variables. Every failure is ignored.
void DefineArticleNames(const db::Recordset &article);

} // namespace kz
