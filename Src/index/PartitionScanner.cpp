#include "index/PartitionScanner.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "MXF/SDK/Exceptions/Exceptions.h"
#include "MXF/SDK/KLV/BER.h"
#include "MXF/SDK/KLV/ByteReader.h"
#include "MXF/SDK/KLV/Keys.h"
#include "MXF/SDK/Packs/RandomIndexPack.h"
#include "brellcore/debug/DebugDatabase.h"
#include "file/mxf/CustomFileDataSource.h"
#include "host/services/SettingKeys.h"
#include "host/services/Settings.h"
#include "host/services/TraceLine.h"
#include "index/ElapsedTimer.h"

namespace {

// The partition pack key is matched up to its kind byte (02 header, 03 body,
// 04 footer), which follows these bytes.
constexpr std::size_t kKindOffset = 13;
constexpr std::size_t kKeyLength = 16;
constexpr std::size_t kMaxBERBytes = MXF::SDK::KLV::BER::kMaxSize;
// SMPTE 377-1 allows fewer than 65536 bytes before the header partition.
constexpr std::uint64_t kMaxRunIn = 65535;
// Consecutive windows share this many bytes, so a key across their border lies
// wholly inside one of them.
constexpr std::uint64_t kWindowOverlap = 64;
// Buffer of the scan's file source: the chain walk reads less than 100 bytes at
// each partition, the backward windows bypass the buffer.
constexpr std::uint32_t kScanBufferSize = 4096;

bool IsPartitionKind(std::uint8_t kind) { return kind == 0x02 || kind == 0x03 || kind == 0x04; }

const std::uint8_t* PartitionPackPrefix() { return MXF::SDK::KLV::Keys::kPartitionPackPrefix.data(); }

bool IsPartitionPackKey(const std::uint8_t* key)
{
    return std::memcmp(key, PartitionPackPrefix(), kKindOffset) == 0 && IsPartitionKind(key[kKindOffset]);
}

std::uint16_t AsStored16(const std::uint8_t* bytes)
{
    std::uint16_t value;
    std::memcpy(&value, bytes, sizeof(value));
    return value;
}

std::uint32_t AsStored32(const std::uint8_t* bytes)
{
    std::uint32_t value;
    std::memcpy(&value, bytes, sizeof(value));
    return value;
}

// The offset of the last partition pack key that starts below BELOW and lies,
// kind byte included, inside the LENGTH bytes; BELOW when there is none.
std::size_t FindLastPartitionKey(const std::uint8_t* bytes, std::size_t length, std::size_t below)
{
    if (length < kKindOffset + 1)
        return below;
    const std::size_t limit = std::min(below, length - kKindOffset);
    const std::uint8_t first = PartitionPackPrefix()[0];
    for (std::size_t k = limit; k-- > 0;) {
        if (bytes[k] == first && IsPartitionPackKey(bytes + k))
            return k;
    }
    return below;
}

}  // namespace

PartitionRecord PartitionRecord::FromPackValue(const std::uint8_t (&bytes)[kSize])
{
    PartitionRecord record;
    record.mMajorVersion = AsStored16(bytes + 0);
    record.mMinorVersion = AsStored16(bytes + 2);
    record.mKAGSize = AsStored32(bytes + 4);
    // From byte 8 on, the fields are big-endian, one after the other.
    MXF::SDK::KLV::ByteReader value(bytes + 8, kSize - 8);
    record.mThisPartition = value.u64();
    record.mPreviousPartition = value.u64();
    record.mFooterPartition = value.u64();
    record.mHeaderByteCount = value.u64();
    record.mIndexByteCount = value.u64();
    record.mIndexSID = value.u32();
    record.mBodyOffset = value.u64();
    record.mBodySID = value.u32();
    return record;
}

bool DecodeBERLength(const std::uint8_t* bytes, std::size_t available, std::size_t& lengthSize, std::uint64_t& length)
{
    lengthSize = 0;
    length = 0;
    std::uint64_t value = 0;
    std::size_t size = 0;
    try {
        size = MXF::SDK::KLV::BER::decode(bytes, available, value);
    } catch (const MXF::SDK::Exceptions::BaseException&) {
        return false;  // the indefinite form, or more than 8 length bytes
    }
    if (size == 0)
        return false;
    lengthSize = size;
    length = value;
    return (value >> 63) == 0;
}

PartitionScanner::PartitionScanner(std::u16string path) : mPath(std::move(path)) {}

PartitionScanner::~PartitionScanner() = default;

bool PartitionScanner::OpenFile()
{
    brellcore::threads::RecursiveMutexLock lock(mMutex, "PartitionScanner::OpenFile");
    if (mFile)
        return true;
    try {
        mFile = std::make_unique<MXFUtils::CustomFileDataSource>(mPath, kScanBufferSize);
    } catch (const MXF::SDK::Exceptions::BaseException&) {
        // A file that cannot be opened is answered as not open.
        mFile.reset();
    }
    return mFile != nullptr;
}

void PartitionScanner::CloseFile()
{
    brellcore::threads::RecursiveMutexLock lock(mMutex, "PartitionScanner::CloseFile");
    mFile.reset();
}

bool PartitionScanner::GenerateRIP(std::uint64_t byteLimit)
{
    ElapsedTimer timer;
    timer.Start();
    bool known = false;
    {
        brellcore::threads::RecursiveMutexLock lock(mMutex, "PartitionScanner::GenerateRIP");
        mLastScanBytesRead = 0;
        if (!OpenFile()) {
            VEXILO_TRACE(Vexilo::kTraceVexilo, 1) << "ERROR: unable to open stream for RIP generation!" << Vexilo::TraceEnd;
        } else {
            const MXFUtils::FailSafeScope failSafe(mFile.get());
            try {
                ReadPartitionPacks(byteLimit);
            } catch (const MXF::SDK::Exceptions::BaseException&) {
                // A file that fails under the scan (removed, unreadable) keeps
                // what earlier scans found.
            }
            mLastScanBytesRead = mFile->BytesReadFromFile();
        }
        CloseFile();
        known = !mPartitions.empty();
    }
    timer.Stop();
    VEXILO_TRACE(Vexilo::kTraceVexilo, 1) << "RIP generation time: " << timer.GetIntervalMilliseconds() << " ms" << Vexilo::TraceEnd;
    return known;
}

bool PartitionScanner::ScanBackwards(std::uint64_t byteLimit)
{
    const std::int64_t size = static_cast<std::int64_t>(mFile->SizeOnDisk());
    const std::int64_t window = static_cast<std::int64_t>(kWindowSize);
    const std::int64_t start = size > window ? size - window : 0;

    // A file whose size has not changed since the last scan has nothing new.
    const bool force = Vexilo::GetDebugFlag(brellcore::debug::DebugDatabase::Instance(),
                                            Vexilo::kSettingForcePartitionScannerRefreshes, false);
    if (!force && size == mLastScanSize)
        return false;

    const std::int64_t maxWindows = static_cast<std::int64_t>(std::min<std::uint64_t>(byteLimit, INT64_MAX)) / window + 1;
    std::vector<std::uint8_t> buffer(kWindowSize);
    std::int64_t windows = 0;
    std::int64_t windowStart = start;
    std::int64_t windowEnd = size;
    bool found = false;
    while (true) {
        mFile->seek(static_cast<std::uint64_t>(windowStart));
        const std::size_t wanted = static_cast<std::size_t>(windowEnd - windowStart);
        // Only the bytes read are searched: after a short read the buffer's tail
        // holds an earlier window's bytes.
        const std::size_t got = static_cast<std::size_t>(mFile->read(buffer.data(), wanted));
        for (std::size_t below = got; !found;) {
            const std::size_t k = FindLastPartitionKey(buffer.data(), got, below);
            if (k == below)
                break;
            found = AcceptPack(static_cast<std::uint64_t>(windowStart) + k);
            below = k;
        }
        if (found)
            break;
        ++windows;
        if (windows > maxWindows || windowStart == 0 || windowStart <= mLastScanStart)
            break;
        windowEnd = windowStart + static_cast<std::int64_t>(kWindowOverlap);
        windowStart = windowEnd > window ? windowEnd - window : 0;
    }
    mLastScanStart = start;
    mLastScanSize = size;
    return found;
}

bool PartitionScanner::ReadKLVHeader(KLVHeader& header)
{
    const std::uint64_t position = mFile->absoluteOffset();
    const std::uint64_t size = mFile->SizeOnDisk();
    std::size_t count = kKeyLength + kMaxBERBytes;
    if (position > size || size - position < count) {
        if (position > size || size - position < kKeyLength + 1)
            return false;
        count = static_cast<std::size_t>(size - position);
    }
    std::uint8_t bytes[kKeyLength + kMaxBERBytes];
    if (mFile->read(bytes, count) < count)
        return false;
    std::memcpy(header.key, bytes, kKeyLength);
    std::size_t lengthSize = 0;
    const bool decoded = DecodeBERLength(bytes + kKeyLength, count - kKeyLength, lengthSize, header.valueLength);
    mFile->seek(position + kKeyLength + lengthSize);
    return decoded;
}

bool PartitionScanner::ReadRecord(std::uint64_t filePosition, PartitionRecord& record)
{
    mFile->seek(filePosition);
    KLVHeader header{};
    if (!ReadKLVHeader(header) || !IsPartitionPackKey(header.key) || header.valueLength < PartitionRecord::kSize)
        return false;
    std::uint8_t value[PartitionRecord::kSize];
    if (mFile->read(value, sizeof(value)) < sizeof(value))
        return false;
    record = PartitionRecord::FromPackValue(value);
    return true;
}

bool PartitionScanner::AcceptPack(std::uint64_t filePosition)
{
    // Essence bytes can look like a key. A real pack names its own offset, which
    // counts from the header partition, so it lies at most one run-in before
    // where the key was found.
    PartitionRecord record;
    if (!ReadRecord(filePosition, record))
        return false;
    if (record.mThisPartition > filePosition || filePosition - record.mThisPartition > kMaxRunIn)
        return false;
    mRunIn = filePosition - record.mThisPartition;
    mFile->seek(filePosition);
    return true;
}

bool PartitionScanner::ReadPartitionPacks(std::uint64_t byteLimit)
{
    if (!ScanBackwards(byteLimit))
        return false;

    std::vector<PartitionRecord> found;
    std::uint64_t position = mFile->absoluteOffset();
    for (int step = 0; step < kMaxPartitions; ++step) {
        PartitionRecord record;
        // The chain is followed only while each link is a partition pack that
        // stands where its own offset says and points strictly backwards, so a
        // damaged chain ends the walk instead of looping or adding garbage.
        if (!ReadRecord(position, record) || record.mThisPartition + mRunIn != position)
            break;
        // The walk has reached what an earlier scan recorded.
        if (!mPartitions.empty() && record.mThisPartition <= mPartitions.back().mThisPartition)
            break;
        found.push_back(record);
        if (record.mPreviousPartition >= record.mThisPartition)
            break;
        position = record.mPreviousPartition + mRunIn;
    }
    mPartitions.insert(mPartitions.end(), found.rbegin(), found.rend());
    return true;
}

std::deque<PartitionRecord> PartitionScanner::GetPartitions() const
{
    brellcore::threads::RecursiveMutexLock lock(mMutex, "PartitionScanner::GetPartitions");
    return mPartitions;
}

bool PartitionScanner::HasPartitions() const
{
    brellcore::threads::RecursiveMutexLock lock(mMutex, "PartitionScanner::HasPartitions");
    return !mPartitions.empty();
}

bool PartitionScanner::GetLastPartition(PartitionRecord& record) const
{
    brellcore::threads::RecursiveMutexLock lock(mMutex, "PartitionScanner::GetLastPartition");
    if (mPartitions.empty())
        return false;
    record = mPartitions.back();
    return true;
}

std::unique_ptr<MXF::SDK::Packs::RandomIndexPack>& PartitionScanner::BuildRandomIndexPack(
    std::unique_ptr<MXF::SDK::Packs::RandomIndexPack>& holder) const
{
    auto pack = std::make_unique<MXF::SDK::Packs::RandomIndexPack>();
    {
        brellcore::threads::RecursiveMutexLock lock(mMutex, "PartitionScanner::BuildRandomIndexPack");
        for (const PartitionRecord& record : mPartitions)
            pack->add(record.mBodySID, record.mThisPartition);
    }
    holder = std::move(pack);
    return holder;
}

std::uint64_t PartitionScanner::GetLastScanBytesRead() const
{
    brellcore::threads::RecursiveMutexLock lock(mMutex, "PartitionScanner::GetLastScanBytesRead");
    return mLastScanBytesRead;
}
