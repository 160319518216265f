#pragma once
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>

#include "brellcore/threads/RecursiveMutex.h"

namespace MXFUtils {
class CustomFileDataSource;
}

namespace MXF {
namespace SDK {
namespace Packs {
class RandomIndexPack;
}
}  // namespace SDK
}  // namespace MXF

// The first 64 bytes of a partition pack's value, the fields from ThisPartition
// on in host byte order; the versions and KAG size stay as the file has them.
struct PartitionRecord {
    std::uint16_t mMajorVersion = 0;  // big-endian, as in the file
    std::uint16_t mMinorVersion = 0;  // big-endian, as in the file
    std::uint32_t mKAGSize = 0;       // big-endian, as in the file
    std::uint64_t mThisPartition = 0;
    std::uint64_t mPreviousPartition = 0;
    std::uint64_t mFooterPartition = 0;
    std::uint64_t mHeaderByteCount = 0;
    std::uint64_t mIndexByteCount = 0;
    std::uint32_t mIndexSID = 0;
    std::uint64_t mBodyOffset = 0;
    std::uint32_t mBodySID = 0;

    static constexpr std::size_t kSize = 64;
    static PartitionRecord FromPackValue(const std::uint8_t (&bytes)[kSize]);
};

// Finds the partitions of a file that has no usable Random Index Pack (one that
// is still being written, or was cut short): reads the file backwards from its
// end in 1 MiB windows until it meets a partition pack, then follows the chain
// of PreviousPartition offsets back to the header. One scanner serves all
// openers of a path; a later scan of a grown file reads only the new tail and
// adds the partitions written since.
class PartitionScanner {
public:
    // The byte limit the media file descriptor scans with.
    static constexpr std::uint64_t kDescriptorByteLimit = 524288000;
    static constexpr std::uint64_t kWindowSize = 1048576;
    static constexpr int kMaxPartitions = 10000;

    explicit PartitionScanner(std::u16string path);
    ~PartitionScanner();
    PartitionScanner(const PartitionScanner&) = delete;
    PartitionScanner& operator=(const PartitionScanner&) = delete;

    // Scans the file, reading backwards at most about BYTELIMIT bytes for the
    // last partition pack, and appends the partitions it had not found before.
    // Answers whether the scanner knows any partition afterwards; a caller must
    // not hand a pack built from nothing to a reader.
    bool GenerateRIP(std::uint64_t byteLimit);

    // Copies of the records, in ascending file order.
    std::deque<PartitionRecord> GetPartitions() const;
    bool HasPartitions() const;
    // The last partition found; false when none was.
    bool GetLastPartition(PartitionRecord& record) const;
    // Replaces HOLDER's pack with the Random Index Pack the file lacks: one
    // (BodySID, ThisPartition) entry per partition found, header first. With no
    // partition found the pack is empty, never null; GenerateRIP's answer or
    // HasPartitions says whether it is worth handing to a reader.
    std::unique_ptr<MXF::SDK::Packs::RandomIndexPack>& BuildRandomIndexPack(
        std::unique_ptr<MXF::SDK::Packs::RandomIndexPack>& holder) const;

    // Opens the path for reading; answers whether it is open. GenerateRIP opens
    // and closes the file itself.
    bool OpenFile();
    void CloseFile();

    const std::u16string& GetPath() const { return mPath; }
    // Bytes the last scan read from the file.
    std::uint64_t GetLastScanBytesRead() const;

private:
    struct KLVHeader {
        std::uint8_t key[16];
        std::uint64_t valueLength;
    };

    bool ReadPartitionPacks(std::uint64_t byteLimit);
    bool ScanBackwards(std::uint64_t byteLimit);
    // Whether a partition pack key at FILEPOSITION starts a pack that can be
    // believed; on success sets the run-in that the pack's own offset implies.
    bool AcceptPack(std::uint64_t filePosition);
    bool ReadKLVHeader(KLVHeader& header);
    bool ReadRecord(std::uint64_t filePosition, PartitionRecord& record);

    const std::u16string mPath;
    std::unique_ptr<MXFUtils::CustomFileDataSource> mFile;
    std::deque<PartitionRecord> mPartitions;
    // Where the previous scan began and the file's size then; -1 before the
    // first scan, so that a file shorter than one window is scanned too.
    std::int64_t mLastScanStart = -1;
    std::int64_t mLastScanSize = -1;
    // Bytes before the header partition; partition offsets count from there.
    std::uint64_t mRunIn = 0;
    std::uint64_t mLastScanBytesRead = 0;
    mutable brellcore::threads::RecursiveMutex mMutex;
};

// Decodes a BER length from up to AVAILABLE bytes. Fails on the indefinite form,
// on more than 8 length bytes or bytes not available, and on values of 2^63 or more.
bool DecodeBERLength(const std::uint8_t* bytes, std::size_t available, std::size_t& lengthSize, std::uint64_t& length);
