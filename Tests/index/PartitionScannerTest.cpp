/*
 * Checks the partition scanner against reference data for real media and against small synthetic
 * files with known packs. Most synthetic tests lay packs into a byte buffer, write it to a
 * temporary file, run GenerateRIP and compare the offsets found with a list. Others let the file
 * grow between scans, limit the search, or scan from several threads. The bytes-read counter shows
 * whether a scan did only the work it had to. A debug switch shared by the whole process forces
 * rescans, so its state matters from one test to the next. The BER length decoder is tested on its
 * own at the end.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/MxfBytes.h"
#include "brellcore/debug/DebugDatabase.h"
#include "file/mxf/CustomFileDataSource.h"
#include "MXF/SDK/Packs/RandomIndexPack.h"
#include "index/PartitionScanner.h"
#include "support/Reference.h"
#include "support/TestMedia.h"

using VexiloTest::MxfBytes;

namespace {

constexpr std::uint64_t kMiB = 1048576;

// Holds just the partition fields that the reference JSON also has, so that a scan and a reference
// can be compared as whole vectors, order included.
struct Link {
    std::uint64_t thisPartition;
    std::uint64_t previousPartition;
    std::uint32_t bodySID;
    std::uint32_t indexSID;
    std::uint64_t footerPartition;
    bool operator==(const Link& other) const
    {
        return thisPartition == other.thisPartition && previousPartition == other.previousPartition &&
               bodySID == other.bodySID && indexSID == other.indexSID && footerPartition == other.footerPartition;
    }
};

// GoogleTest prints values through this operator, so a failed comparison shows offsets and SIDs
// instead of raw bytes.
std::ostream& operator<<(std::ostream& out, const Link& link)
{
    return out << "{this " << link.thisPartition << ", previous " << link.previousPartition << ", body " << link.bodySID
               << ", index " << link.indexSID << ", footer " << link.footerPartition << "}";
}

std::vector<Link> Links(const PartitionScanner& scanner)
{
    std::vector<Link> links;
    for (const PartitionRecord& r : scanner.GetPartitions())
        links.push_back({r.mThisPartition, r.mPreviousPartition, r.mBodySID, r.mIndexSID, r.mFooterPartition});
    return links;
}

using Entry = std::pair<std::uint32_t, std::uint64_t>;

// The pack is dereferenced without a check, so callers must pass one that exists; the media test
// looks at its own pack for null first.
std::vector<Entry> RIPEntries(const MXF::SDK::Packs::RandomIndexPack* pack)
{
    std::vector<Entry> entries;
    for (const auto& e : pack->entries())
        entries.emplace_back(e.bodySID, e.offset);
    return entries;
}

std::vector<Entry> Entries(const PartitionScanner& scanner)
{
    // The scanner puts the pack it builds into holder, which has to live until RIPEntries has
    // copied the entries out.
    std::unique_ptr<MXF::SDK::Packs::RandomIndexPack> holder;
    return RIPEntries(scanner.BuildRandomIndexPack(holder).get());
}

std::vector<std::uint64_t> Offsets(const PartitionScanner& scanner)
{
    std::vector<std::uint64_t> offsets;
    for (const PartitionRecord& r : scanner.GetPartitions())
        offsets.push_back(r.mThisPartition);
    return offsets;
}

MxfBytes::Pack BodyPack(std::uint64_t at, std::uint64_t previous, std::uint32_t bodySID = 1)
{
    MxfBytes::Pack pack;
    pack.kind = MxfBytes::kBody;
    pack.thisPartition = at;
    pack.previousPartition = previous;
    pack.bodySID = bodySID;
    return pack;
}

MxfBytes::Pack HeaderPack()
{
    MxfBytes::Pack pack;
    pack.kind = MxfBytes::kHeader;
    return pack;
}

// The entry sits in a singleton and outlives the test that set it. ScannerTest clears it in SetUp;
// a plain TEST that depends on it has to do so itself.
void SetForcedRefreshes(bool force)
{
    brellcore::debug::DebugDatabase::Instance().SetEntry("Vexilo.ForcePartitionScannerRefreshes", force ? "true" : "false");
}

class ScannerTest : public ::testing::Test {
protected:
    void SetUp() override { SetForcedRefreshes(false); }
    // The name is the same on every call, so a second Write in one test replaces the first file,
    // and a test can reopen it as clip.mxf.
    std::filesystem::path Write(const MxfBytes& bytes)
    {
        const auto path = mDir / "clip.mxf";
        bytes.WriteTo(path);
        return path;
    }
    VexiloTest::TempDir mDir;
};

// Every media file: the scanner finds exactly the partitions a plain KLV walk
// lists, and sees a Random Index Pack exactly where the file has one.
TEST(PartitionScannerMedia, FindsThePartitionsOfEveryReferenceFile)
{
    VEXILO_NEEDS_MEDIA();
    SetForcedRefreshes(false);
    int files = 0;
    for (const std::string& file : VexiloTest::AllMediaFiles()) {
        const std::filesystem::path path = VexiloTest::MediaPath(file);
        const nlohmann::json reference = VexiloTest::LoadReference(file);
        const auto& container = reference.at("container");
        std::vector<Link> expected;
        for (const auto& p : container.at("partitions"))
            expected.push_back({p.at("this_partition"), p.at("previous_partition"), p.at("body_sid"), p.at("index_sid"),
                                p.at("footer_partition")});
        SCOPED_TRACE(path.string());
        PartitionScanner scanner(path.u16string());
        EXPECT_TRUE(scanner.GenerateRIP(PartitionScanner::kDescriptorByteLimit));
        EXPECT_EQ(Links(scanner), expected);
        // The file's own pack, where it has one, lists the same partitions.
        MXFUtils::CustomFileDataSource source(path.u16string(), 65536);
        const auto own = MXF::SDK::Packs::RandomIndexPack::readFromEnd(source);
        EXPECT_EQ(own != nullptr, container.at("rip_present").get<bool>());
        if (own) {
            EXPECT_EQ(RIPEntries(own.get()), Entries(scanner));
        }
        ++files;
    }
    // Without a lower bound, an empty or shortened media list would pass with nothing compared.
    EXPECT_GE(files, 40);
}

TEST(PartitionScannerMedia, RandomIndexEntriesListEveryPartitionHeaderFirst)
{
    VEXILO_NEEDS_MEDIA();
    PartitionScanner scanner(VexiloTest::MediaPath("growing/bmx_singlepass_partitioned_mpeg2_576i.mxf").u16string());
    ASSERT_TRUE(scanner.GenerateRIP(PartitionScanner::kDescriptorByteLimit));
    const auto entries = Entries(scanner);
    ASSERT_EQ(entries.size(), 10u);
    EXPECT_EQ(entries.front(), (std::pair<std::uint32_t, std::uint64_t>(0, 0)));
    EXPECT_EQ(entries.back().second, scanner.GetPartitions().back().mThisPartition);
    // Strictly rising offsets rule out duplicates as well as a wrong order.
    for (std::size_t i = 1; i < entries.size(); ++i)
        EXPECT_LT(entries[i - 1].second, entries[i].second);
}

TEST_F(ScannerTest, SmallFileIsScannedAndLaterScansAddOnlyWhatIsNew)
{
    MxfBytes bytes;
    bytes.PutPack(0, HeaderPack());
    bytes.PutPack(1000, BodyPack(1000, 0));
    bytes.PutPack(3000, BodyPack(3000, 1000));
    bytes.Resize(5000);
    const auto path = Write(bytes);

    PartitionScanner scanner(path.u16string());
    EXPECT_TRUE(scanner.GenerateRIP(PartitionScanner::kDescriptorByteLimit));
    EXPECT_EQ(Offsets(scanner), (std::vector<std::uint64_t>{0, 1000, 3000}));
    EXPECT_GT(scanner.GetLastScanBytesRead(), 0u);

    // Unchanged: nothing is read, nothing added.
    EXPECT_TRUE(scanner.GenerateRIP(PartitionScanner::kDescriptorByteLimit));
    EXPECT_EQ(scanner.GetLastScanBytesRead(), 0u);
    EXPECT_EQ(Offsets(scanner), (std::vector<std::uint64_t>{0, 1000, 3000}));

    // Forced: read again, still nothing added.
    SetForcedRefreshes(true);
    EXPECT_TRUE(scanner.GenerateRIP(PartitionScanner::kDescriptorByteLimit));
    EXPECT_GT(scanner.GetLastScanBytesRead(), 0u);
    EXPECT_EQ(Offsets(scanner), (std::vector<std::uint64_t>{0, 1000, 3000}));
    SetForcedRefreshes(false);

    // Grown: only the new partitions are appended.
    bytes.PutPack(6000, BodyPack(6000, 3000));
    // The footer is a body pack with its kind changed: body SID 0, and a link back to the pack at
    // 6000, so the chain runs on into the part already scanned.
    MxfBytes::Pack footer = BodyPack(8000, 6000, 0);
    footer.kind = MxfBytes::kFooter;
    bytes.PutPack(8000, footer);
    // The 5000 is the size the file already has on disk, so the same scanner object sees one file
    // that grew rather than a new one.
    bytes.AppendTo(path, 5000);
    EXPECT_TRUE(scanner.GenerateRIP(PartitionScanner::kDescriptorByteLimit));
    EXPECT_EQ(Offsets(scanner), (std::vector<std::uint64_t>{0, 1000, 3000, 6000, 8000}));
}

TEST_F(ScannerTest, LargeFileThatGrewIsReadOnlyAtItsNewTail)
{
    MxfBytes bytes;
    bytes.PutPack(0, HeaderPack());
    bytes.PutPack(2 * kMiB, BodyPack(2 * kMiB, 0));
    bytes.Resize(6 * kMiB);
    const auto path = Write(bytes);
    PartitionScanner scanner(path.u16string());
    EXPECT_TRUE(scanner.GenerateRIP(PartitionScanner::kDescriptorByteLimit));
    EXPECT_EQ(Offsets(scanner), (std::vector<std::uint64_t>{0, 2 * kMiB}));

    bytes.PutPack(7 * kMiB, BodyPack(7 * kMiB, 2 * kMiB));
    bytes.Resize(8 * kMiB);
    bytes.AppendTo(path, 6 * kMiB);
    EXPECT_TRUE(scanner.GenerateRIP(PartitionScanner::kDescriptorByteLimit));
    EXPECT_EQ(Offsets(scanner), (std::vector<std::uint64_t>{0, 2 * kMiB, 7 * kMiB}));
    // The file grew from 6 to 8 MiB, and the new pack lies in the middle of that growth. Reading
    // the whole new tail would already reach 2 MiB, so the scan has to stop early and must not go
    // back over the old part.
    EXPECT_LT(scanner.GetLastScanBytesRead(), 2 * kMiB);
}

// Keys that lie across the border of two read windows, or in the part of the
// file before the last window, are found.
TEST_F(ScannerTest, PackOnAWindowBorderIsFound)
{
    struct Case {
        const char* what;
        std::uint64_t size;
        std::uint64_t lastPack;
    };
    // The windows count back from the end of the file in steps of 1 MiB. In the first case a
    // border lies at 2 MiB + 1000, five bytes into the key; in the second, two windows back, it
    // lies at 3 MiB, seven bytes into the key. The last case leaves 14 bytes, just enough for the
    // key up to byte 13, which holds the kind.
    const Case cases[] = {
        {"across the first border", 3 * kMiB + 1000, 2 * kMiB + 1000 - 5},
        {"across the second border", 5 * kMiB, 3 * kMiB - 7},
        {"between 1 MiB and the window before the last", 5 * kMiB / 2, 1200000},
        {"near the start of the file", 5 * kMiB / 2, 200},
        {"its kind byte the file's last byte", 3 * kMiB, 3 * kMiB - 14},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MxfBytes bytes;
        bytes.PutPack(0, HeaderPack());
        bytes.Resize(c.size);
        // A pack at 200 leaves no room for one at 100000 before it, so that case links straight to
        // the header.
        const std::uint64_t previous = c.lastPack > 100000 ? 100000 : 0;
        if (previous)
            bytes.PutPack(previous, BodyPack(previous, 0));
        std::vector<std::uint8_t> pack = MxfBytes::PackBytes(BodyPack(c.lastPack, previous));
        // A pack cut at the end of the file keeps only what fits.
        pack.resize(std::min<std::uint64_t>(pack.size(), c.size - c.lastPack));
        bytes.Put(c.lastPack, pack);
        const auto path = Write(bytes);
        PartitionScanner scanner(path.u16string());
        scanner.GenerateRIP(PartitionScanner::kDescriptorByteLimit);
        std::vector<std::uint64_t> expected{0};
        if (previous)
            expected.push_back(previous);
        // Only the case cut to 14 bytes falls below this size. Its key looks right but its fields
        // are gone, so the scanner must pass over it and still find the packs at 100000 and 0.
        if (pack.size() >= 100)
            expected.push_back(c.lastPack);
        EXPECT_EQ(Offsets(scanner), expected);
    }
}

TEST_F(ScannerTest, DamagedChainsEndTheWalk)
{
    struct Case {
        const char* what;
        std::vector<MxfBytes::Pack> packs;
        std::vector<std::uint64_t> expected;
    };
    MxfBytes::Pack misplaced = BodyPack(1200, 0);
    // In each case the scan starts from the pack at 5000 and follows previousPartition backwards.
    // A link is followed only to a lower offset where a pack stands that names that same offset.
    // In the cycle, 5000 leads to 1000, whose link forward to 5000 ends the walk, so both are
    // kept. Packs before a broken link stay unlisted even though they are in the file, and the
    // scan still answers true.
    const Case cases[] = {
        {"points at itself", {BodyPack(5000, 5000)}, {5000}},
        {"points forwards into a cycle", {BodyPack(1000, 5000), BodyPack(5000, 1000)}, {1000, 5000}},
        {"points at nothing", {BodyPack(5000, 2000)}, {5000}},
        {"points into a pack", {HeaderPack(), BodyPack(1000, 0), BodyPack(5000, 1003)}, {5000}},
        {"points past the end", {BodyPack(5000, 0xFFFFFFFF00)}, {5000}},
        {"a pack is not where it says", {HeaderPack(), misplaced, BodyPack(5000, 1000)}, {5000}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MxfBytes bytes;
        // A pack normally goes where it says it is. The one that claims 1200 is put at 1000
        // instead, which makes the link from 5000 lead to a pack with the wrong offset.
        for (const auto& pack : c.packs)
            bytes.PutPack(pack.thisPartition == 1200 ? 1000 : pack.thisPartition, pack);
        bytes.Resize(8000);
        PartitionScanner scanner(Write(bytes).u16string());
        EXPECT_TRUE(scanner.GenerateRIP(PartitionScanner::kDescriptorByteLimit));
        EXPECT_EQ(Offsets(scanner), c.expected);
    }
}

TEST_F(ScannerTest, KeysThatAreNotPartitionsAreSkipped)
{
    MxfBytes bytes;
    bytes.PutPack(0, HeaderPack());
    bytes.PutPack(1000, BodyPack(1000, 0));
    // A primer-pack key, then bytes that look like a body pack but name an
    // offset far from where they stand (essence that happens to match).
    bytes.Put(3000, {0x06, 0x0e, 0x2b, 0x34, 0x02, 0x05, 0x01, 0x01, 0x0d, 0x01, 0x02, 0x01, 0x01, 0x05, 0x01, 0x00});
    bytes.PutPack(4000, BodyPack(900000, 1000));
    bytes.Resize(6000);
    // With this pack at the end, a backward search meets it, then the false body pack at 4000 and
    // the primer key at 3000, before it comes to the real pack at 1000.
    bytes.Put(6000, MxfBytes::RandomIndexPackBytes({{0, 0}, {1, 1000}}));
    PartitionScanner scanner(Write(bytes).u16string());
    EXPECT_TRUE(scanner.GenerateRIP(PartitionScanner::kDescriptorByteLimit));
    EXPECT_EQ(Offsets(scanner), (std::vector<std::uint64_t>{0, 1000}));
}

TEST_F(ScannerTest, OffsetsCountFromTheHeaderAfterARunIn)
{
    constexpr std::uint64_t kRunIn = 300;
    MxfBytes bytes;
    bytes.Resize(kRunIn);
    bytes.PutPack(kRunIn, HeaderPack());
    // The pack stands at byte 1300 but names 1000, because partition offsets leave out the 300
    // bytes of run-in. A scanner that compared the two without subtracting the run-in would reject
    // it as misplaced.
    bytes.PutPack(kRunIn + 1000, BodyPack(1000, 0, 2));
    bytes.PutPack(kRunIn + 2000, BodyPack(2000, 1000, 2));
    bytes.Resize(kRunIn + 3000);
    PartitionScanner scanner(Write(bytes).u16string());
    EXPECT_TRUE(scanner.GenerateRIP(PartitionScanner::kDescriptorByteLimit));
    EXPECT_EQ(Entries(scanner), (std::vector<Entry>{{0, 0}, {2, 1000}, {2, 2000}}));
}

TEST_F(ScannerTest, NothingFoundIsSaid)
{
    MxfBytes bytes;
    bytes.Resize(3 * kMiB);
    PartitionScanner scanner(Write(bytes).u16string());
    EXPECT_FALSE(scanner.GenerateRIP(PartitionScanner::kDescriptorByteLimit));
    EXPECT_FALSE(scanner.HasPartitions());
    PartitionRecord last;
    EXPECT_FALSE(scanner.GetLastPartition(last));
    // The pack built from nothing is empty, never null.
    std::unique_ptr<MXF::SDK::Packs::RandomIndexPack> holder;
    ASSERT_NE(scanner.BuildRandomIndexPack(holder), nullptr);
    EXPECT_TRUE(holder->empty());

    // Constructing a scanner on an absent file has to work; the failure shows only in the answer
    // of GenerateRIP.
    PartitionScanner missing((mDir / "absent.mxf").u16string());
    EXPECT_FALSE(missing.GenerateRIP(PartitionScanner::kDescriptorByteLimit));
}

TEST_F(ScannerTest, ByteLimitBoundsTheBackwardSearch)
{
    MxfBytes bytes;
    bytes.PutPack(0, HeaderPack());
    bytes.Resize(8 * kMiB);
    PartitionScanner limited(Write(bytes).u16string());
    // A limit of 2 MiB reads four windows and does not reach the header.
    EXPECT_FALSE(limited.GenerateRIP(2 * kMiB));
    // Four windows of 1 MiB cover the upper half of the 8 MiB file, so the header at 0 stays out
    // of reach. The limit is therefore not an exact count of bytes read, and the check leaves 4096
    // bytes to spare.
    EXPECT_LE(limited.GetLastScanBytesRead(), 4 * kMiB + 4096);
    PartitionScanner unlimited((mDir / "clip.mxf").u16string());
    EXPECT_TRUE(unlimited.GenerateRIP(PartitionScanner::kDescriptorByteLimit));
    EXPECT_EQ(Offsets(unlimited), (std::vector<std::uint64_t>{0}));
}

TEST_F(ScannerTest, ConcurrentScansOfOnePathAddEachPartitionOnce)
{
    // Without forcing, scans after the first would find the file unchanged and read nothing, and
    // the threads would hardly compete.
    SetForcedRefreshes(true);
    MxfBytes bytes;
    bytes.PutPack(0, HeaderPack());
    for (std::uint64_t i = 1; i <= 20; ++i)
        bytes.PutPack(i * 50000, BodyPack(i * 50000, (i - 1) * 50000));
    bytes.Resize(21 * 50000);
    PartitionScanner scanner(Write(bytes).u16string());
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&scanner] {
            for (int i = 0; i < 5; ++i) {
                scanner.GenerateRIP(PartitionScanner::kDescriptorByteLimit);
                // The list is copied into a local, so the loop checks one state while other
                // threads go on scanning. A failed ASSERT_LT returns from the lambda and ends only
                // its own thread.
                const auto partitions = scanner.GetPartitions();
                for (std::size_t k = 1; k < partitions.size(); ++k)
                    ASSERT_LT(partitions[k - 1].mThisPartition, partitions[k].mThisPartition);
            }
        });
    }
    for (auto& thread : threads)
        thread.join();
    // The header and 20 body packs, however many of the 40 scans found them.
    EXPECT_EQ(scanner.GetPartitions().size(), 21u);
}

TEST(DecodeBERLength, Forms)
{
    struct Case {
        std::vector<std::uint8_t> bytes;
        bool ok;
        std::size_t size;
        std::uint64_t length;
    };
    // The first byte is either the length itself, up to 127, or 0x80 plus the number of length
    // bytes. Refused are empty input, 0x80 with no count, fewer bytes than announced, more than
    // eight length bytes even when the value is just 1, and values above the signed 64-bit
    // maximum. The size includes the first byte: 83 00 00 58 gives size 4 and length 88.
    const Case cases[] = {
        {{}, false, 0, 0},
        {{0x00}, true, 1, 0},
        {{0x7f}, true, 1, 127},
        {{0x80}, false, 0, 0},
        {{0x81, 0xff}, true, 2, 255},
        {{0x83, 0x00, 0x00, 0x58}, true, 4, 88},
        {{0x84, 0x00, 0x00}, false, 0, 0},
        {{0x88, 0x7f, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff}, true, 9, 0x7fffffffffffffffULL},
        {{0x88, 0x80, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}, false, 9, 0x8000000000000000ULL},
        {{0x89, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01}, false, 0, 0},
    };
    for (const Case& c : cases) {
        // No row expects 99, so a decoder that answers true without setting both outputs fails the
        // comparison.
        std::size_t size = 99;
        std::uint64_t length = 99;
        EXPECT_EQ(DecodeBERLength(c.bytes.data(), c.bytes.size(), size, length), c.ok);
        // After a refusal the outputs are not compared, so the size and length given in the rows
        // with false have no effect.
        if (c.ok) {
            EXPECT_EQ(size, c.size);
            EXPECT_EQ(length, c.length);
        }
    }
}

}  // namespace
