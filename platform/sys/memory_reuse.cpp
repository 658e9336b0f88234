#include "memory_reuse.h"

#include <cstdlib> // defines __GLIBC__ where the C library is glibc

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace kz::sys {

namespace {

// Blocks up to this size come from the heap rather than a mapping of their
// own (the largest the allocator takes).
constexpr int kLargestHeapBlock = 32 * 1024 * 1024;
// Free memory at the heap's top goes back to the system beyond this.
constexpr int kKeptFreeMemory = 256 * 1024 * 1024;

} // namespace

void keepFreedMemoryForReuse()
{
#if defined(__GLIBC__)
    mallopt(M_MMAP_THRESHOLD, kLargestHeapBlock);
    mallopt(M_TRIM_THRESHOLD, kKeptFreeMemory);
#endif
}

} // namespace kz::sys
