// Every index table segment of the shared media, parsed by our library, against the
// byte-level walk in the reference files.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>

#include "MXF/SDK/DataIO/FileDataSource.h"
#include "MXF/SDK/Exceptions/Exceptions.h"
#include "MXF/SDK/IndexTables/IndexTable.h"
#include "MXF/SDK/KLV/Keys.h"
#include "MXF/SDK/KLV/Reader.h"
#include "MXF/SDK/Types/LabelMatch.h"
#include "support/Reference.h"
#include "support/TestMedia.h"

namespace IT = MXF::SDK::IndexTables;
namespace fs = std::filesystem;

namespace {

// The partition is written as kind and key offset, for example "header@0", or "none" for a segment
// that comes before any partition pack.
struct FoundSegment {
    std::string partition;
    std::unique_ptr<IT::IndexTableSegment> segment;
};

// Walks every KLV of the file, noting the partition each segment lies in.
std::vector<FoundSegment> ReadSegments(const fs::path& path)
{
    MXF::SDK::DataIO::File::FileDataSource source(path.string());
    MXF::SDK::KLV::Reader reader(source);
    std::vector<FoundSegment> found;
    std::string partition = "none";
    while (true) {
        std::unique_ptr<MXF::SDK::KLV::Packet> p;
        // Running out of data ends the walk but keeps the segments already found, so a truncated
        // file can still be compared with its reference.
        try {
            p = reader.nextKLV();
        } catch (const MXF::SDK::Exceptions::NotEnoughData&) {
            break;  // a file cut inside a KLV
        }
        if (!p)
            break;
        const auto& key = p->key();
        // The first 13 bytes are shared with other keys, such as the primer pack, so the byte
        // after them decides: 2, 3 and 4 are header, body and footer. Other values leave the
        // current partition as it was.
        if (MXF::SDK::Types::matches(key, MXF::SDK::KLV::Keys::kPartitionPackPrefix, 13) && key[13] >= 2 && key[13] <= 4) {
            // The two empty strings fill places 0 and 1 so that the key byte can be used directly
            // as the index.
            static const char* kinds[] = {"", "", "header", "body", "footer"};
            partition = std::string(kinds[key[13]]) + "@" + std::to_string(p->keyAbsoluteOffset());
        } else if (MXF::SDK::KLV::isIndexTableSegment(key)) {
            // The segment is parsed at once, while its packet is the current one, and gets the
            // partition seen last.
            found.push_back({partition, std::make_unique<IT::IndexTableSegment>(*p)});
        }
        // Passes over whatever is still unread, whether or not a segment was parsed from this
        // value, before the next key is asked for.
        p->value().skipRemaining();
    }
    return found;
}

// Keeps an array that is not stored apart from one that is stored with no entries: the first gives
// "absent", the second "0".
std::string ArrayCount(bool present, std::size_t n)
{
    return present ? std::to_string(n) : "absent";
}

// The reference holds either a word or a number here; both become text that can be compared with
// ArrayCount.
std::string JsonCount(const nlohmann::json& v) { return v.is_string() ? v.get<std::string>() : std::to_string(v.get<long>()); }

class IndexConformance : public ::testing::TestWithParam<std::string> {
protected:
    void SetUp() override { VEXILO_NEEDS_MEDIA(); }
};

TEST_P(IndexConformance, SegmentsMatchTheReference)
{
    const fs::path path = VexiloTest::MediaPath(GetParam());
    const nlohmann::json ref = VexiloTest::LoadReference(GetParam())["container"];
    // A reference without this list stands for a file without index segments, so the default is an
    // empty array and the walk must find none.
    const nlohmann::json expected = ref.value("index_segments", nlohmann::json::array());

    const std::vector<FoundSegment> found = ReadSegments(path);
    // Must stop the test on a mismatch, because the loop pairs found and expected segments by
    // position.
    ASSERT_EQ(found.size(), expected.size());
    // One table per index SID, filled along the way and checked after the loop.
    std::map<std::uint32_t, std::unique_ptr<IT::IndexTable>> tables;
    for (std::size_t i = 0; i < found.size(); ++i) {
        SCOPED_TRACE("segment " + std::to_string(i));
        const IT::IndexTableSegment& s = *found[i].segment;
        const nlohmann::json& e = expected[i];
        EXPECT_EQ(found[i].partition, e["partition"].get<std::string>());
        // The reference names a segment by whether it stores an entry array; our
        // segment still reads one with an empty array and a byte count as CBE.
        EXPECT_EQ(s.hasIndexEntryArray() ? "VBE" : "CBE", e["kind"].get<std::string>());
        // With a byte count of 6 and an empty entry array, isCBE() is true although the line above
        // names the segment "VBE". Any stored entry makes it false.
        EXPECT_EQ(s.isCBE(), s.editUnitByteCount() != 0 && s.indexEntryCount() == 0);
        const auto rate = s.indexEditRate();
        EXPECT_EQ(std::to_string(rate.numerator) + "/" + std::to_string(rate.denominator), e["edit_rate"].get<std::string>());
        EXPECT_EQ(s.indexStartPosition(), e["start"].get<std::int64_t>());
        EXPECT_EQ(s.indexDuration(), e["duration"].get<std::int64_t>());
        EXPECT_EQ(s.editUnitByteCount(), e["edit_unit_byte_count"].get<std::uint32_t>());
        EXPECT_EQ(s.indexSID(), e["index_sid"].get<std::uint32_t>());
        EXPECT_EQ(s.bodySID(), e["body_sid"].get<std::uint32_t>());
        if (e.contains("slice_count")) {
            EXPECT_EQ(s.sliceCount(), e["slice_count"].get<int>());
        }
        if (e.contains("pos_table_count")) {
            EXPECT_EQ(s.posTableCount(), e["pos_table_count"].get<int>());
        }
        EXPECT_EQ(ArrayCount(s.hasDeltaEntryArray(), s.deltaEntryCount()), JsonCount(e["delta_entry_array"]));
        EXPECT_EQ(ArrayCount(s.hasIndexEntryArray(), s.indexEntryCount()), JsonCount(e["index_entry_array"]));
        if (e.contains("index_entry_size")) {
            EXPECT_EQ(s.data().indexEntrySize, e["index_entry_size"].get<std::uint32_t>());
        }
        if (e.contains("entry_flags_histogram")) {
            std::map<std::string, int> flags;
            for (std::size_t k = 0; k < s.indexEntryCount(); ++k) {
                // Room for two hex digits and the terminator, so flags of 0x80 become "80" and
                // zero becomes "00", the form used as keys in the reference.
                char text[3];
                std::snprintf(text, sizeof text, "%02x", s.entryCore(k).flags);
                ++flags[text];
            }
            std::map<std::string, int> want;
            for (const auto& [k, v] : e["entry_flags_histogram"].items())
                want[k] = v.get<int>();
            // Comparing whole maps also catches a flag value that only one side has.
            EXPECT_EQ(flags, want);
        }
        // Stream offsets only grow within a segment, and it reads back as stored.
        for (std::size_t k = 1; k < s.indexEntryCount(); ++k)
            EXPECT_LE(s.entryCore(k - 1).streamOffset, s.entryCore(k).streamOffset);
        // serialize() returns the whole KLV, while this constructor takes the value only, so the
        // 16-byte key and the 4-byte length are skipped. The temporary buffer lives until the end
        // of the statement, which is long enough for the constructor to read it.
        const IT::IndexTableSegment again(s.serialize().data() + 20, s.serialize().size() - 20);
        EXPECT_EQ(again.serialize(), s.serialize());

        // The subscript creates a null entry for a new SID; the first segment then decides the
        // body SID of the table.
        auto& table = tables[s.indexSID()];
        if (!table)
            table = std::make_unique<IT::IndexTable>(s.indexSID(), s.bodySID());
        // The table gets its own copy because the found segment is still owned by the list. The
        // result is ignored, since a repeated segment is refused without that being an error.
        table->add(std::make_unique<IT::IndexTableSegment>(s.data()));
    }
    // Footer copies of body segments collapse; every covered position is found in
    // the segment that starts at or before it.
    for (const auto& [sid, table] : tables) {
        // Strictly smaller, so two segments left with the same start would fail as well as a wrong
        // order.
        for (std::size_t k = 1; k < table->segmentCount(); ++k)
            EXPECT_LT(table->segment(k - 1)->indexStartPosition(), table->segment(k)->indexStartPosition());
        for (std::size_t k = 0; k < table->segmentCount(); ++k) {
            const IT::IndexTableSegment* s = table->segment(k);
            // A duration of zero gives no last position to look up. For start 100 and duration 3
            // the lookups are 100 and 102, the two ends of the range, and both must return this
            // very segment.
            if (s->indexDuration() > 0) {
                EXPECT_EQ(table->find(s->indexStartPosition()), s);
                EXPECT_EQ(table->find(s->endPosition() - 1), s);
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(SharedMedia, IndexConformance, ::testing::ValuesIn(VexiloTest::MediaParameters()),
                         [](const ::testing::TestParamInfo<std::string>& i) { return VexiloTest::MediaTestName(i.param); });

}  // namespace
