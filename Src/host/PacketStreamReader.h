#pragma once
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "file/MediaFileDescriptor.h"
#include "index/CustomPacketReader.h"

namespace Vexilo {

// Reads up to LIMIT bytes of the packet's KLV value into VALUE, from its first
// byte; VALUE's size is what was read.
void ReadPacketBytes(MXF::SDK::KLV::Packet& packet, std::uint64_t limit, std::vector<std::uint8_t>& value);

// The packets of one stream of the asynchronous path: the ancillary data of
// the first essence container whose package has a 436M data track ("@ANC"),
// or the Dolby metadata ("@DVM"). Each stream has a reader of its own, made on
// the first request and kept; its reads go one at a time, whichever decode
// thread asks.
class PacketStreamReader {
public:
    enum class Kind { kAncillaryData, kDolbyMetadata };

    // Packets longer than this are served only this far.
    static constexpr std::uint64_t kLargestPacket = 65536;

    explicit PacketStreamReader(Kind kind) : mKind(kind) {}
    PacketStreamReader(const PacketStreamReader&) = delete;
    PacketStreamReader& operator=(const PacketStreamReader&) = delete;

    // Makes the reader of FILE once; whether there is one (a file without
    // such a track has none, and later calls answer the same).
    bool Prepare(const MediaFileDescriptorPtr& file);
    // The first bytes (up to kLargestPacket) of the KLV value of the edit
    // unit's packet; empty when the edit unit has none. False without a reader.
    bool ReadPacketValue(std::uint64_t editUnit, std::vector<std::uint8_t>& value);

private:
    std::unique_ptr<CustomPacketReader> MakeReader(const MediaFileDescriptorPtr& file) const;

    const Kind mKind;
    std::mutex mLock;
    bool mPrepared = false;
    std::unique_ptr<CustomPacketReader> mReader;
};

}  // namespace Vexilo
