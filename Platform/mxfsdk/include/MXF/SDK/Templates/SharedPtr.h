#pragma once
#include <atomic>
#include <cstdint>
#include <utility>

#include "MXF/SDK/Platform/Synchronization.h"

namespace MXF {
namespace SDK {
namespace Templates {

// The reference count of a SharedPtr. Copies are made and dropped on many threads,
// so the count is atomic.
class LockedCounter {
public:
    explicit LockedCounter(std::int32_t initial = 1) : mCount(initial) {}
    std::int32_t increment() { return Platform::Synchronization::interlockedIncrement(mCount); }
    std::int32_t decrement() { return Platform::Synchronization::interlockedDecrement(mCount); }
    std::int32_t value() const { return mCount.load(std::memory_order_acquire); }

private:
    std::atomic<std::int32_t> mCount;
};

// A reference-counted pointer. It holds the object, whether it owns it, the shared
// count and the routine that frees the object, so an object made by the library is
// freed by the library. A non-owning pointer never frees its object.
template <class T, class Counter = LockedCounter>
class SharedPtr {
public:
    using Deallocator = void (*)(T*);

    SharedPtr() = default;
    explicit SharedPtr(T* object, bool owner = true, Deallocator deallocator = &DefaultDeallocate)
        : mObject(object), mOwner(owner), mDeallocator(deallocator)
    {
        if (mObject)
            mCount = new Counter(1);
    }
    SharedPtr(const SharedPtr& other) : mObject(other.mObject), mOwner(other.mOwner), mCount(other.mCount),
                                        mDeallocator(other.mDeallocator)
    {
        if (mCount)
            mCount->increment();
    }
    SharedPtr(SharedPtr&& other) noexcept { swap(other); }
    ~SharedPtr() { release(); }

    SharedPtr& operator=(SharedPtr other) noexcept
    {
        swap(other);
        return *this;
    }
    void swap(SharedPtr& other) noexcept
    {
        std::swap(mObject, other.mObject);
        std::swap(mOwner, other.mOwner);
        std::swap(mCount, other.mCount);
        std::swap(mDeallocator, other.mDeallocator);
    }
    void reset() { SharedPtr().swap(*this); }
    void reset(T* object, bool owner = true) { SharedPtr(object, owner).swap(*this); }

    T* get() const { return mObject; }
    T* operator->() const { return mObject; }
    T& operator*() const { return *mObject; }
    explicit operator bool() const { return mObject != nullptr; }
    bool isOwner() const { return mOwner; }
    std::int32_t useCount() const { return mCount ? mCount->value() : 0; }

private:
    static void DefaultDeallocate(T* object) { delete object; }

    void release()
    {
        if (mCount && mCount->decrement() == 0) {
            if (mOwner && mObject && mDeallocator)
                mDeallocator(mObject);
            delete mCount;
        }
        mObject = nullptr;
        mCount = nullptr;
    }

    T* mObject = nullptr;
    bool mOwner = true;
    Counter* mCount = nullptr;
    Deallocator mDeallocator = &DefaultDeallocate;
};

}  // namespace Templates
}  // namespace SDK
}  // namespace MXF
