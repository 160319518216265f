#pragma once
#include <cstdint>

namespace Vexilo {

// Frame number to byte range, for essence whose frames can be found without an
// index table.
class IRawFrameIndex {
public:
    virtual ~IRawFrameIndex() = default;
    virtual std::int64_t GetFrameCount() const = 0;
    // False for a frame outside the index; size and offset are then untouched.
    virtual bool GetFrameLocation(std::int64_t frame, std::uint64_t& size, std::uint64_t& offset,
                                  std::uint32_t& tag) const = 0;
};

}  // namespace Vexilo
