/*
 * Hands out memory blocks whose buffers go back to a process-wide pool instead of the heap.
 * Allocate reuses the block's own buffer if it is large enough, then looks for a pooled one, and
 * only then calls operator new. Release, also run by the destructor, offers the buffer to the
 * pool, which frees it if a limit would be passed. The pool's mutex guards its list and byte
 * total, which must change together.
 */
#include "brellcore/utility/RecycledMemory.h"

#include <mutex>
#include <new>
#include <vector>

namespace brellcore {
namespace utility {
namespace {

// Both limits hold at once: 16 idle buffers, and 256 MiB (268435456 bytes) summed over their
// capacities.
constexpr std::size_t kMaxPooledBuffers = 16;
constexpr std::size_t kMaxPooledBytes = std::size_t{256} << 20;
// Larger requests cannot be met on any machine this runs on; refusing them here
// gives std::bad_alloc even under sanitizers, which would abort instead.
constexpr std::size_t kMaxRequest = std::size_t{1} << 40;

struct Pooled {
    std::uint8_t* mBuffer;
    std::size_t mCapacity;
};

struct Pool {
    std::mutex mMutex;
    std::vector<Pooled> mBuffers;
    std::size_t mBytes = 0;
};

Pool& ThePool()
{
    // Never destroyed: blocks may be released during static destruction.
    static Pool* pool = new Pool;
    return *pool;
}

// The smallest pooled buffer that holds size bytes, taken out of the pool.
bool TakeFromPool(std::size_t size, Pooled& out)
{
    Pool& pool = ThePool();
    std::lock_guard<std::mutex> lock(pool.mMutex);
    // The list size serves as "none found". With 4, 8 and 16 MiB pooled, a request for 6 MiB takes
    // the 8 MiB buffer.
    std::size_t best = pool.mBuffers.size();
    for (std::size_t i = 0; i < pool.mBuffers.size(); ++i) {
        const std::size_t capacity = pool.mBuffers[i].mCapacity;
        if (capacity >= size && (best == pool.mBuffers.size() || capacity < pool.mBuffers[best].mCapacity))
            best = i;
    }
    if (best == pool.mBuffers.size())
        return false;
    out = pool.mBuffers[best];
    pool.mBuffers.erase(pool.mBuffers.begin() + static_cast<std::ptrdiff_t>(best));
    pool.mBytes -= out.mCapacity;
    return true;
}

void GiveToPool(std::uint8_t* buffer, std::size_t capacity)
{
    Pool& pool = ThePool();
    {
        std::lock_guard<std::mutex> lock(pool.mMutex);
        if (pool.mBuffers.size() < kMaxPooledBuffers && pool.mBytes + capacity <= kMaxPooledBytes) {
            pool.mBuffers.push_back({buffer, capacity});
            pool.mBytes += capacity;
            return;
        }
    }
    ::operator delete(buffer);
}

}  // namespace

std::shared_ptr<RecycledMemory> RecycledMemory::Create(std::size_t size)
{
    std::shared_ptr<RecycledMemory> block(new RecycledMemory);
    if (size)
        block->Allocate(size);
    return block;
}

RecycledMemory::~RecycledMemory() { Release(); }

void RecycledMemory::Release()
{
    if (mBuffer)
        GiveToPool(mBuffer, mCapacity);
    mBuffer = nullptr;
    mCapacity = 0;
    mSize = 0;
}

std::uint8_t* RecycledMemory::Allocate(std::size_t size)
{
    // Shrinking, or growing within the capacity, keeps the buffer and its contents.
    if (size <= mCapacity) {
        mSize = size;
        return Buffer();
    }
    // Growing past the capacity drops the old contents. Releasing first also means that a throw
    // below leaves the block empty, with no buffer and both sizes zero.
    Release();
    if (size > kMaxRequest)
        throw std::bad_alloc();
    Pooled pooled{};
    if (!TakeFromPool(size, pooled)) {
        pooled.mBuffer = static_cast<std::uint8_t*>(::operator new(size));
        pooled.mCapacity = size;
    }
    mBuffer = pooled.mBuffer;
    // A pooled buffer keeps its full capacity, which can exceed the size asked for; the pool's
    // byte total relies on this figure when the buffer returns.
    mCapacity = pooled.mCapacity;
    mSize = size;
    return mBuffer;
}

void RecycledMemory::ReleasePool()
{
    Pool& pool = ThePool();
    // The list is swapped out under the lock and freed after it, so other threads do not wait on
    // the heap. Buffers held by live blocks are untouched and may refill the pool later.
    std::vector<Pooled> buffers;
    {
        std::lock_guard<std::mutex> lock(pool.mMutex);
        buffers.swap(pool.mBuffers);
        pool.mBytes = 0;
    }
    for (const Pooled& pooled : buffers)
        ::operator delete(pooled.mBuffer);
}

std::size_t RecycledMemory::PooledBytes()
{
    Pool& pool = ThePool();
    std::lock_guard<std::mutex> lock(pool.mMutex);
    return pool.mBytes;
}

}  // namespace utility
}  // namespace brellcore
