/*
 * Lets a descriptor be analysed without a file. A test fills mBytes and the mFrames that point
 * into it; the descriptor asks GetFrameInfo where a frame lies and RawMediaRead for the bytes
 * there. The two lists are not tied together, so tests can alter bytes or sizes afterwards.
 */
#pragma once
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "MXF/SDK/KLV/Packet.h"
#include "essence/IEssenceDescriptorSupport.h"

namespace EssenceTest {

// A support interface over bytes held in memory: frames are given by offset and
// size, reads come from the buffer. Counts what the descriptor asked.
class MemorySupport : public Vexilo::IEssenceDescriptorSupport {
public:
    struct Frame {
        std::uint64_t mOffset = 0;
        std::uint64_t mSize = 0;
    };

    std::vector<std::uint8_t> mBytes;
    std::vector<Frame> mFrames;
    std::uint32_t mEditUnitByteCount = 0;
    bool mFailReads = false;
    std::vector<std::uint64_t> mReadCounts;  // byte counts of the reads asked for
    int mFrameInfoCalls = 0;

    bool GetFrameInfo(std::int64_t frame, std::uint64_t& size, std::uint64_t& offset) override
    {
        ++mFrameInfoCalls;
        // Cleared first, so a frame out of range leaves zeros and not the caller's old values.
        size = 0;
        offset = 0;
        if (frame < 0 || frame >= static_cast<std::int64_t>(mFrames.size()))
            return false;
        size = mFrames[frame].mSize;
        offset = mFrames[frame].mOffset;
        return true;
    }
    bool RawMediaRead(void* buffer, std::uint64_t count, std::uint64_t offset) override
    {
        // Recorded before the checks, so refused reads count too.
        mReadCounts.push_back(count);
        // Comparing count with the bytes left avoids the overflow that offset + count could have;
        // the offset test before it keeps the subtraction from wrapping.
        if (mFailReads || offset > mBytes.size() || count > mBytes.size() - offset)
            return false;
        std::memcpy(buffer, mBytes.data() + offset, count);
        return true;
    }
    void ReadDataTrackPacket(std::unique_ptr<MXF::SDK::KLV::Packet>& packet, std::int64_t) override { packet.reset(); }
    void GetMediaFilePath(std::u16string& path) override { path.clear(); }
    std::uint32_t GetEditUnitByteCount() override { return mEditUnitByteCount; }
    bool LocateP2DescriptiveMetadata(std::string&) override { return false; }
    bool LocateGlobalHDRData() override { return false; }
    bool GetHDRMasterData(std::uint8_t&, float[6], float[2]) override { return false; }
};

}  // namespace EssenceTest
