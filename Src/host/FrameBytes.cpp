#include "host/FrameBytes.h"

#include <algorithm>
#include <mutex>
#include <new>
#include <utility>
#include <vector>

namespace Vexilo {
namespace {

// Memory of frames that are done, for the frames of later requests. A few
// blocks serve the host's concurrent requests; more would only hold memory.
class Store {
public:
    static constexpr std::size_t kMaxBlocks = 4;

    // A kept block of at least SIZE bytes, or none.
    std::pair<std::unique_ptr<std::uint8_t[]>, std::size_t> Take(std::size_t size)
    {
        std::lock_guard<std::mutex> hold(mLock);
        for (auto it = mBlocks.begin(); it != mBlocks.end(); ++it) {
            if (it->second >= size) {
                auto block = std::move(*it);
                mBlocks.erase(it);
                return block;
            }
        }
        return {nullptr, 0};
    }
    void Give(std::unique_ptr<std::uint8_t[]> data, std::size_t capacity)
    {
        std::lock_guard<std::mutex> hold(mLock);
        if (mBlocks.size() < kMaxBlocks) {
            mBlocks.emplace_back(std::move(data), capacity);
            return;
        }
        // The smallest block makes way for a larger one.
        auto smallest = std::min_element(mBlocks.begin(), mBlocks.end(),
                                         [](const auto& a, const auto& b) { return a.second < b.second; });
        if (smallest->second < capacity)
            *smallest = {std::move(data), capacity};
    }

private:
    std::mutex mLock;
    std::vector<std::pair<std::unique_ptr<std::uint8_t[]>, std::size_t>> mBlocks;
};

Store& Kept()
{
    static Store sStore;
    return sStore;
}

}  // namespace

FrameBytes::~FrameBytes() { GiveBack(); }

void FrameBytes::GiveBack()
{
    if (mData && mCapacity <= kKeptBytes)
        Kept().Give(std::move(mData), mCapacity);
    mData.reset();
    mCapacity = 0;
}

std::uint8_t* FrameBytes::Reserve(std::size_t size)
{
    if (mData && mCapacity >= size)
        return mData.get();
    GiveBack();
    if (size <= kKeptBytes) {
        auto kept = Kept().Take(size);
        if (kept.first) {
            mData = std::move(kept.first);
            mCapacity = kept.second;
            return mData.get();
        }
    }
    // Room to spare, so that frames of varying sizes reuse the block.
    const std::size_t capacity = size > kKeptBytes ? size : std::min(kKeptBytes, size + size / 4);
    mData.reset(new (std::nothrow) std::uint8_t[capacity]);
    mCapacity = mData ? capacity : 0;
    return mData.get();
}

}  // namespace Vexilo
