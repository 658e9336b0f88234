#pragma once
// How the program's freed memory goes back to the system. Rebuilding an
// estimate's window frees and allocates again some hundred megabytes in large
// blocks (the workbook's cells and formulas, the tasks' prices): handed back
// to the system at each free, every such block comes back as fresh pages that
// the system must clear and map one by one. The freed memory is kept in the
// program's heap for the next allocation instead, up to a bound beyond which
// it goes back.

namespace kz::sys {

// Large blocks are taken from the program's own heap and freed memory stays
// in it for reuse. Called once, at the program's start.
void keepFreedMemoryForReuse();

} // namespace kz::sys
