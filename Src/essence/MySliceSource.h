#pragma once
#include <cstdint>
#include <memory>

#include "MXF/SDK/DataIO/SliceSource.h"

namespace Vexilo {

// Hands one in-memory slice (a frame read from the file) to a consumer of the
// MXF library, such as its MPEG-2 video analyser.
class MySliceSource : public MXF::SDK::DataIO::SliceSource {
public:
    explicit MySliceSource(std::unique_ptr<MXF::SDK::DataIO::Slice>& slot) : mSlot(slot) {}

    // Moves the slice out of the slot; the slot is empty afterwards.
    std::unique_ptr<MXF::SDK::DataIO::Slice> nextSlice() override;
    std::uint64_t sizeHandedOut() const override { return mSizeHandedOut; }
    bool hasData() const override { return mSizeHandedOut != 0; }
    std::uint64_t bytesAhead() const override { return 0; }

private:
    std::unique_ptr<MXF::SDK::DataIO::Slice>& mSlot;
    std::uint64_t mSizeHandedOut = 0;
};

}  // namespace Vexilo
