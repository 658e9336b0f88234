#pragma once
// Private to the layer: what every connection registers (the bench and the
// tests' plain connections register it too, to read the same files).

struct sqlite3;

namespace kz::db {

// The collation of every Text and Memo column and index.
inline constexpr char kCollationName[] = "KZ";

// Registers the collation "KZ" and the function kz_like(pattern, text);
// returns an SQLite result code.
int registerTextFunctions(sqlite3 *db);

} // namespace kz::db
