// Every MXF file of the shared media, read through the library and compared with
// the reference results written by other tools.
#include <gtest/gtest.h>

#include "MXF/SDK/DataIO/FileDataSource.h"
#include "MXF/SDK/Exceptions/Exceptions.h"
#include "MXF/SDK/MXFIO/Reader.h"
#include "MediaFiles.h"
#include "support/TestMedia.h"

using namespace MXF::SDK;
using nlohmann::json;

namespace {

std::string KindName(const Packs::PartitionPack& pack)
{
    return pack.isHeader() ? "header" : pack.isFooter() ? "footer" : "body";
}

std::string StatusName(const Packs::PartitionPack& pack)
{
    return std::string(pack.isClosed() ? "closed" : "open") + "/" + (pack.isComplete() ? "complete" : "incomplete");
}

void ExpectSamePartition(const MXFIO::Partition& p, const json& ref)
{
    const auto& pack = p.pack();
    EXPECT_EQ(KindName(pack), ref["kind"].get<std::string>());
    EXPECT_EQ(StatusName(pack), ref["status"].get<std::string>());
    EXPECT_EQ(p.partitionAbsoluteOffset(), ref["offset"].get<std::uint64_t>());
    EXPECT_EQ(pack.KAGSize, ref["kag"].get<std::uint32_t>());
    EXPECT_EQ(pack.thisPartition, ref["this_partition"].get<std::uint64_t>());
    EXPECT_EQ(pack.previousPartition, ref["previous_partition"].get<std::uint64_t>());
    EXPECT_EQ(pack.footerPartition, ref["footer_partition"].get<std::uint64_t>());
    EXPECT_EQ(pack.headerByteCount, ref["header_byte_count"].get<std::uint64_t>());
    EXPECT_EQ(pack.indexByteCount, ref["index_byte_count"].get<std::uint64_t>());
    EXPECT_EQ(pack.indexSID, ref["index_sid"].get<std::uint32_t>());
    EXPECT_EQ(pack.bodyOffset, ref["body_offset"].get<std::uint64_t>());
    EXPECT_EQ(pack.bodySID, ref["body_sid"].get<std::uint32_t>());
    EXPECT_EQ(std::to_string(pack.majorVersion) + "." + std::to_string(pack.minorVersion),
              ref["version"].get<std::string>());
}

std::vector<MXFIO::Partition*> WalkForward(MXFIO::Reader& reader)
{
    std::vector<MXFIO::Partition*> out;
    for (auto* p = reader.headerPartition(); p && out.size() < 10000; p = reader.nextPartition(p))
        out.push_back(p);
    return out;
}

class MediaFile : public ::testing::TestWithParam<std::string> {
protected:
    void SetUp() override
    {
        mReference = MxfTest::ReferenceFor(GetParam());
        ASSERT_FALSE(mReference.is_null()) << "no reference json for " << GetParam();
        mSource = std::make_unique<DataIO::File::FileDataSource>(VexiloTest::MediaPath(GetParam()).string());
    }
    const json& container() const { return mReference["container"]; }

    json mReference;
    std::unique_ptr<DataIO::File::FileDataSource> mSource;
};

}  // namespace

TEST_P(MediaFile, PartitionsWithAndWithoutRIP)
{
    const json& refs = container()["partitions"];
    for (bool useRIP : {true, false}) {
        SCOPED_TRACE(useRIP ? "with RIP" : "without RIP");
        MXFIO::Reader2 reader(*mSource, {});
        if (useRIP) {
            EXPECT_EQ(reader.loadRIP(), container()["rip_present"].get<bool>());
        }
        const auto forward = WalkForward(reader);
        ASSERT_EQ(forward.size(), refs.size());
        for (std::size_t i = 0; i < forward.size(); ++i)
            ExpectSamePartition(*forward[i], refs[i]);

        // Backwards from the last partition gives the same list reversed.
        std::vector<MXFIO::Partition*> backward;
        for (auto* p = reader.lastPartition(); p && backward.size() < 10000; p = reader.previousPartition(p))
            backward.push_back(p);
        std::reverse(backward.begin(), backward.end());
        EXPECT_EQ(backward, forward);

        const bool footer = container()["footer_present"].get<bool>();
        EXPECT_EQ(reader.footerPartition() != nullptr, footer);
        auto* fromHeader = reader.lastPartitionFromHeaderFooterOffset();
        EXPECT_EQ(fromHeader != nullptr, footer && forward.front()->pack().footerPartition != 0);
        auto* tail = reader.lastPartition(2097152);
        if (forward.back()->partitionAbsoluteOffset() + 2097152 >= mSource->size()) {
            EXPECT_EQ(tail, forward.back());
        }
        // By body SID, forward and back.
        for (auto* p : forward) {
            auto* next = reader.nextPartition(forward.front(), p->pack().bodySID);
            if (p != forward.front()) {
                ASSERT_TRUE(next);
                EXPECT_EQ(next->pack().bodySID, p->pack().bodySID);
                EXPECT_LE(next->partitionAbsoluteOffset(), p->partitionAbsoluteOffset());
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(SharedMedia, MediaFile, ::testing::ValuesIn(MxfTest::AllMediaFiles()),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                             std::string name = info.param;
                             for (char& c : name)
                                 if (!std::isalnum(static_cast<unsigned char>(c)))
                                     c = '_';
                             return name;
                         });
