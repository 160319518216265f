#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "testhost/GuardedRecord.h"
#include "testhost/TestHost.h"

namespace VexiloHost {

// What selector 62 delivered: the packet (DID, SDID, data count and the CEA-708
// caption distribution packet) and the fields written beside it.
struct CaptionPacket {
    std::int64_t editUnit = 0;
    float progress = 0;
    std::int64_t rateNumerator = 0;
    std::int64_t rateDenominator = 0;
    std::uint32_t format = 0;
    std::vector<std::uint8_t> bytes;
};

// The closed-caption scan of an opened importer object as a host drives it:
// selector 61 starts it, 62 hands out the packets, 63 ends it (a scan left open
// ends with the importer object). Each selector's record is guarded; Guarded
// tells whether every write stayed inside the records and the packet buffer,
// and whether a failed start left its record alone.
class CaptionScan {
public:
    static constexpr std::size_t kDefaultCapacity = 4096;

    CaptionScan(TestHost& host, void* importer);
    ~CaptionScan();
    CaptionScan(const CaptionScan&) = delete;
    CaptionScan& operator=(const CaptionScan&) = delete;

    // Selector 61; on success the file's edit rate and duration.
    std::int32_t Start();
    std::int64_t RateNumerator() const { return mRateNumerator; }
    std::int64_t RateDenominator() const { return mRateDenominator; }
    std::int64_t Duration() const { return mDuration; }
    // Selector 62 with a buffer of CAPACITY bytes.
    std::int32_t Next(CaptionPacket& packet, std::size_t capacity = kDefaultCapacity);
    // Selector 63; DONE receives what it wrote at offset 24.
    std::int32_t End(std::uint32_t* done = nullptr);

    // The scanner handle the host keeps between the selectors.
    void* Scanner() const { return mScanner; }
    void SetScanner(void* scanner) { mScanner = scanner; }
    bool Guarded() const { return mGuarded; }

private:
    TestHost& mHost;
    void* mImporter;
    void* mScanner = nullptr;
    bool mStarted = false;
    bool mGuarded = true;
    std::int64_t mRateNumerator = 0;
    std::int64_t mRateDenominator = 0;
    std::int64_t mDuration = 0;
    // The packet buffer, kept from one packet to the next while the capacity stays.
    GuardedRecord mBuffer{0};
};

}  // namespace VexiloHost
