#include "brellcore/memory/SmallBlockAllocator.h"

#include <mutex>
#include <new>

namespace brellcore {
namespace memory {
namespace {

constexpr std::size_t kGranule = 16;
constexpr std::size_t kClassCount = SmallBlockAllocator::kMaxPooledSize / kGranule;
// Free blocks kept per size class; beyond this they go back to the system.
constexpr std::size_t kMaxFreePerClass = 4096;

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kPooling = false;  // let the sanitizers see every block's life
#else
constexpr bool kPooling = true;
#endif

// Larger requests cannot be met on any machine this runs on; refusing them here
// gives std::bad_alloc even under sanitizers, which would abort instead.
constexpr std::size_t kMaxRequest = std::size_t{1} << 40;

struct FreeBlock {
    FreeBlock* mNext;
};

struct SizeClass {
    std::mutex mMutex;
    FreeBlock* mFree = nullptr;
    std::size_t mCount = 0;
};

SizeClass* Classes()
{
    // Never destroyed: blocks may be disposed of during static destruction.
    static SizeClass* classes = new SizeClass[kClassCount];
    return classes;
}

std::size_t ClassIndex(std::size_t size) { return size == 0 ? 0 : (size - 1) / kGranule; }

}  // namespace

void* SmallBlockAllocator::Allocate(std::size_t size)
{
    if (size > kMaxRequest)
        throw std::bad_alloc();
    if (!kPooling || size > kMaxPooledSize)
        return ::operator new(size == 0 ? 1 : size);
    const std::size_t index = ClassIndex(size);
    SizeClass& sizeClass = Classes()[index];
    {
        std::lock_guard<std::mutex> lock(sizeClass.mMutex);
        if (FreeBlock* block = sizeClass.mFree) {
            sizeClass.mFree = block->mNext;
            --sizeClass.mCount;
            return block;
        }
    }
    return ::operator new((index + 1) * kGranule);
}

void SmallBlockAllocator::Dispose(void* pointer, std::size_t size)
{
    if (!pointer)
        return;
    if (!kPooling || size > kMaxPooledSize) {
        ::operator delete(pointer);
        return;
    }
    SizeClass& sizeClass = Classes()[ClassIndex(size)];
    {
        std::lock_guard<std::mutex> lock(sizeClass.mMutex);
        if (sizeClass.mCount < kMaxFreePerClass) {
            FreeBlock* block = static_cast<FreeBlock*>(pointer);
            block->mNext = sizeClass.mFree;
            sizeClass.mFree = block;
            ++sizeClass.mCount;
            return;
        }
    }
    ::operator delete(pointer);
}

}  // namespace memory
}  // namespace brellcore
