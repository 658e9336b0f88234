#include "memory_reuse.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <cstring>
#include <memory>
#include <vector>

using namespace kz;

namespace {

constexpr std::size_t kBlocks = 32;
constexpr std::size_t kBlockSize = 1024 * 1024;
constexpr long kPagesOfTheBlocks = long(kBlocks * kBlockSize / 4096);

long pageFaults()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

// Faults taken to allocate the blocks and write into each.
long faultsOfFillingBlocks(std::vector<std::unique_ptr<char[]>> &blocks)
{
    const long before = pageFaults();
    for (std::size_t i = 0; i < kBlocks; ++i) {
        blocks.emplace_back(new char[kBlockSize]);
        std::memset(blocks.back().get(), int(i), kBlockSize);
    }
    return pageFaults() - before;
}

} // namespace

#if defined(__GLIBC__)
TEST(MemoryReuse, FreedBlocksAreTakenAgainWithoutFreshPages)
{
    sys::keepFreedMemoryForReuse();
    std::vector<std::unique_ptr<char[]>> blocks;
    faultsOfFillingBlocks(blocks);
    blocks.clear();
    // Kept: the same amount again costs next to no fresh page (each block
    // handed back at its free would cost all its pages again).
    EXPECT_LT(faultsOfFillingBlocks(blocks), kPagesOfTheBlocks / 10);
}
#endif
