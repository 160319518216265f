#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>

namespace Vexilo {

// The most bytes one compressed frame is read with: a larger size that a
// damaged index claims is not believed.
constexpr std::uint64_t kLargestFrameBytes = 256ull * 1024 * 1024;

// Memory for the compressed bytes of one frame read for the host, not cleared
// first (a read fills every byte that is used). When the frame is done, memory
// of up to kKeptBytes goes to a small store shared by all requests and serves a
// later frame: fresh memory costs a page fault for every page the read touches,
// more than reading the frame from the page cache.
class FrameBytes {
public:
    static constexpr std::size_t kKeptBytes = 16u * 1024 * 1024;

    FrameBytes() = default;
    ~FrameBytes();
    FrameBytes(const FrameBytes&) = delete;
    FrameBytes& operator=(const FrameBytes&) = delete;

    // Room for SIZE bytes (what was there before is not kept); null when memory
    // runs out.
    std::uint8_t* Reserve(std::size_t size);
    std::uint8_t* Data() const { return mData.get(); }

private:
    void GiveBack();

    std::unique_ptr<std::uint8_t[]> mData;
    std::size_t mCapacity = 0;
};

}  // namespace Vexilo
