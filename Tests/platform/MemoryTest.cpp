/*
 * Checks two allocators that reuse memory. Four threads allocate, fill, verify and dispose small
 * blocks at once, and a separate test follows one large buffer into the recycling pool and out
 * again. The pool is static, so that test empties it at the start, to make its byte counts exact,
 * and at the end.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <set>
#include <thread>
#include <vector>

#include "brellcore/memory/SmallBlockAllocator.h"
#include "brellcore/utility/RecycledMemory.h"

using brellcore::memory::SmallBlockAllocator;
using brellcore::memory::SmallBlockStdAllocator;
using brellcore::utility::RecycledMemory;

TEST(SmallBlockAllocator, BlocksAreDistinctWritableAndReusableAcrossThreads)
{
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([t] {
            for (int round = 0; round < 200; ++round) {
                std::vector<std::pair<std::uint8_t*, std::size_t>> blocks;
                // The sizes include zero and sit on both sides of 16 and 512 bytes.
                for (std::size_t size : {std::size_t{0}, std::size_t{4}, std::size_t{16}, std::size_t{17},
                                         std::size_t{512}, std::size_t{513}, std::size_t{4096}}) {
                    auto* p = static_cast<std::uint8_t*>(SmallBlockAllocator::Allocate(size));
                    // Each thread fills with its own value, 1 to 4. All blocks are filled before
                    // any is checked, so memory given to two threads at once can show up as a
                    // foreign value.
                    std::memset(p, t + 1, size);
                    blocks.emplace_back(p, size);
                }
                for (const auto& block : blocks)
                    for (std::size_t i = 0; i < block.second; ++i)
                        ASSERT_EQ(block.first[i], t + 1);
                for (const auto& block : blocks)
                    SmallBlockAllocator::Dispose(block.first, block.second);
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_THROW(SmallBlockAllocator::Allocate(std::numeric_limits<std::size_t>::max() / 2), std::bad_alloc);
    // allocate_shared rebinds the allocator to its own control block type, so this also exercises
    // conversion between element types.
    auto shared = std::allocate_shared<std::int64_t>(SmallBlockStdAllocator<std::int64_t>(), 5);
    EXPECT_EQ(*shared, 5);
}

TEST(RecycledMemory, BlocksGrowReuseStorageAndReportFailure)
{
    RecycledMemory::ReleasePool();
    std::shared_ptr<RecycledMemory> empty = RecycledMemory::Create(0);
    EXPECT_EQ(empty->Buffer(), nullptr);
    EXPECT_EQ(empty->Size(), 0u);

    std::uint8_t* first = nullptr;
    {
        std::shared_ptr<RecycledMemory> block = RecycledMemory::Create();
        first = block->Allocate(1 << 20);
        ASSERT_NE(first, nullptr);
        std::memset(first, 0xAB, 1 << 20);
        EXPECT_EQ(block->Buffer(), first);
        EXPECT_EQ(block->Size(), std::size_t{1} << 20);
        EXPECT_EQ(block->Allocate(100), first);  // shrinking keeps the storage
        EXPECT_EQ(block->Allocate(0), nullptr);
    }
    // The pool counts the full 1 MiB of storage, not the 100 or 0 bytes last asked for.
    EXPECT_EQ(RecycledMemory::PooledBytes(), std::size_t{1} << 20);
    // A request for 512 KiB is met by the pooled 1 MiB block. The address matches the earlier one
    // and the pool drops to zero, so the block is handed over whole.
    std::shared_ptr<RecycledMemory> again = RecycledMemory::Create(512 * 1024);
    EXPECT_EQ(again->Buffer(), first);
    EXPECT_EQ(RecycledMemory::PooledBytes(), 0u);

    // A failed allocation also leaves the block without a buffer, although it held one before the
    // call.
    EXPECT_THROW(again->Allocate(std::numeric_limits<std::size_t>::max() / 2), std::bad_alloc);
    EXPECT_EQ(again->Buffer(), nullptr);
    RecycledMemory::ReleasePool();
}
