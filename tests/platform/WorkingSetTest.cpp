// The allocator limits the client sets at start-up really reach glibc.

#include "platform/WorkingSet.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace {

#if defined(__GLIBC__)
// Keeps the compiler from dropping a block that is written and never read.
void* keep(void* block) {
    asm volatile("" : : "r"(block) : "memory");
    return block;
}

// Whether a block of this size is given its own mapping (and so goes back to
// the system when freed) rather than a place in the heap.
bool getsItsOwnMapping(std::size_t size) {
    const std::size_t before = mallinfo2().hblks;
    void* block = keep(std::malloc(size));
    std::memset(block, 1, size);
    const bool mapped = mallinfo2().hblks == before + 1;
    std::free(block);
    return mapped;
}
#endif

TEST(WorkingSetTest, LargeBlocksKeepTheirOwnMappingAfterABiggerOneWasFreed) {
#if !defined(__GLIBC__) || defined(__SANITIZE_ADDRESS__)
    // Under AddressSanitizer, its allocator stands in for glibc's.
    GTEST_SKIP() << "glibc's allocator only";
#else
    movari::returnLargeBlocksAtOnce();
    // Left alone, glibc raises its limit to 4 MiB when this block is freed,
    // and the next 1 MiB block would stay in the heap after its free.
    void* burst = keep(std::malloc(4 * 1024 * 1024));
    std::memset(burst, 1, 4 * 1024 * 1024);
    std::free(burst);
    EXPECT_TRUE(getsItsOwnMapping(1024 * 1024));
    EXPECT_TRUE(getsItsOwnMapping(256 * 1024));
    EXPECT_FALSE(getsItsOwnMapping(16 * 1024));
    movari::trimWorkingSet();
#endif
}

} // namespace
