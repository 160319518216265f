#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <set>

#include "IndexTestFiles.h"
#include "support/Command.h"
#include "support/Reference.h"
#include "support/TestMedia.h"

// Every file of the shared media against a plain walk of its KLVs: the index
// table must count the same frames and find each where the walk found it; the
// GOP structure of the long-GOP files must agree with the picture types ffprobe
// decodes.

using namespace IndexTest;

namespace {

struct MediaFile {
    std::filesystem::path path;
    nlohmann::json container;
};

std::vector<MediaFile> AllMedia()
{
    std::vector<MediaFile> files;
    for (const std::string& file : VexiloTest::AllMediaFiles()) {
        MediaFile f;
        f.path = VexiloTest::MediaPath(file);
        f.container = VexiloTest::LoadReference(file)["container"];
        files.push_back(f);
    }
    return files;
}

std::string RelativeName(const std::filesystem::path& path)
{
    return std::filesystem::relative(path, VexiloTest::MediaDir()).string();
}

// What the walk and the reference say the file holds.
struct Expectation {
    std::uint32_t bodySID = 1;
    bool indexed = false;
    std::uint64_t unitSize = 0;  // EditUnitByteCount of a constant-size index
    std::vector<KLVRecord> main;  // the complete KLVs of the main essence track
    bool picture = true;
    bool clipWrapped = false;
    std::uint64_t frames = 0;
    bool cut = false;  // the file ends inside a KLV
};

Expectation Expect(const MediaFile& f)
{
    Expectation e;
    const auto& segments = f.container["index_segments"];
    e.indexed = !segments.empty();
    if (e.indexed) {
        e.bodySID = segments[0]["body_sid"].get<std::uint32_t>();
        e.unitSize = segments[0]["edit_unit_byte_count"].get<std::uint64_t>();
    }
    std::vector<KLVRecord> pictures, sounds;
    for (const KLVRecord& r : WalkKLVs(f.path)) {
        if (r.truncated) {
            e.cut = true;
            continue;
        }
        if (IsPictureKey(r.key))
            pictures.push_back(r);
        else if (IsSoundKey(r.key) && (sounds.empty() || sounds.front().key == r.key))
            sounds.push_back(r);
    }
    e.picture = !pictures.empty();
    e.main = e.picture ? pictures : sounds;
    // The reference walk counts the same KLVs.
    for (const auto& element : f.container["essence_elements"]) {
        std::array<std::uint8_t, 16> key{};
        const std::string hex = element["key"].get<std::string>();
        for (std::size_t i = 0; i < 16; ++i)
            key[i] = static_cast<std::uint8_t>(std::stoul(hex.substr(2 * i, 2), nullptr, 16));
        // Its count is of whole KLVs; a cut one is counted apart.
        if (!e.main.empty() && key == e.main.front().key) {
            EXPECT_EQ(e.main.size(), element["klv_count"].get<std::size_t>());
        }
    }
    if (!e.indexed && e.picture) {
        // A long-GOP MPEG-2 or H.264 file without an index gets entries made from
        // its essence: one for every complete picture, in the body SID that holds
        // them.
        for (const auto& partition : f.container["partitions"]) {
            if (partition["kind"] == "body" && partition["body_sid"].get<std::uint32_t>() != 0) {
                e.bodySID = partition["body_sid"].get<std::uint32_t>();
                break;
            }
        }
        const auto start = ReadBytes(f.path, e.main.front().valueOffset, 4);
        const bool mpeg2 = start == std::vector<std::uint8_t>{0x00, 0x00, 0x01, 0xB3};
        const bool avc = start == std::vector<std::uint8_t>{0x00, 0x00, 0x00, 0x01};
        if ((mpeg2 || avc) && e.main.size() > 1)
            e.frames = e.main.size();
        return e;
    }
    if (!e.indexed || e.main.empty())
        return e;
    if (e.main.size() > 1) {
        e.frames = e.main.size();
    } else if (e.unitSize != 0 && e.main.front().length >= 2 * e.unitSize) {
        e.clipWrapped = true;
        e.frames = e.main.front().length / e.unitSize;
    } else if (e.unitSize == 0 && segments[0]["index_entry_array"].is_number() &&
               segments[0]["index_entry_array"].get<std::uint64_t>() > 1) {
        e.clipWrapped = true;
        e.frames = segments[0]["index_entry_array"].get<std::uint64_t>();
    } else {
        e.frames = 1;
    }
    return e;
}

class IndexTableMedia : public ::testing::TestWithParam<bool> {};

}  // namespace

TEST_P(IndexTableMedia, FramesAgreeWithAWalkOfTheEssence)
{
    const bool speculative = GetParam();
    VEXILO_NEEDS_MEDIA();
    const auto files = AllMedia();
    for (const MediaFile& f : files) {
        SCOPED_TRACE(RelativeName(f.path));
        const Expectation e = Expect(f);
        auto table = OpenTable(f.path, speculative, e.bodySID);
        EXPECT_FALSE(table->IsScanStopped());
        ASSERT_EQ(table->GetDuration(), e.frames);
        OpenFile file(f.path);
        std::uint64_t sum = 0;
        for (std::int64_t p = 0; p < static_cast<std::int64_t>(e.frames); ++p) {
            SCOPED_TRACE("frame " + std::to_string(p));
            Vexilo::EditUnitExtent extent;
            ASSERT_TRUE(table->GetEditUnitExtent(p, extent));
            // The last whole picture of a file cut inside the next content package
            // has no entry after it: its extent runs into the cut bytes.
            const bool lastBeforeCut = !e.indexed && p + 1 == static_cast<std::int64_t>(e.frames) && e.cut;
            EXPECT_TRUE(extent.complete || lastBeforeCut);
            EXPECT_EQ(extent.clipWrapped, e.clipWrapped);
            if (e.clipWrapped) {
                const KLVRecord& clip = e.main.front();
                EXPECT_EQ(extent.fileOffset, clip.valueOffset + sum);
                if (e.unitSize) {
                    EXPECT_EQ(extent.size, e.unitSize);
                }
                sum += extent.size;
                continue;
            }
            const KLVRecord& element = e.main[static_cast<std::size_t>(p)];
            EXPECT_LE(extent.fileOffset, element.keyOffset);
            EXPECT_LE(element.valueOffset + element.length, extent.fileOffset + extent.size);
            std::unique_ptr<MXF::SDK::KLV::Packet> packet;
            if (e.picture) {
                std::uint8_t flags = 0;
                std::uint32_t distance = 0;
                packet = table->GetVideoPacket(*file.reader, p, flags, distance);
            } else {
                // The first sound track, whether its writer numbers elements from 0 or from 1.
                packet = table->GetAudioPacket(*file.reader, p, 0);
            }
            ASSERT_TRUE(packet);
            EXPECT_EQ(packet->keyAbsoluteOffset(), element.keyOffset);
            EXPECT_EQ(packet->length(), element.length);
        }
        if (e.clipWrapped && !e.unitSize) {
            EXPECT_EQ(sum, e.main.front().length);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Modes, IndexTableMedia, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Speculative" : "Complete"; });

namespace {

struct DecodedFrame {
    char type = '?';
    std::uint64_t position = 0;
};

// ffprobe's decoded pictures of the first video stream, in display order.
bool Probe(const std::filesystem::path& path, std::vector<DecodedFrame>& frames)
{
    const VexiloTest::CommandRun probe =
        VexiloTest::RunCommand("ffprobe -v error -select_streams v:0 -show_frames -show_entries "
                               "frame=pict_type,pkt_pos -of json " +
                               VexiloTest::ShellQuoted(path.string()) + " 2>/dev/null");
    if (probe.exitCode != 0 || probe.output.empty())
        return false;
    const auto json = nlohmann::json::parse(probe.output);
    for (const auto& frame : json["frames"]) {
        DecodedFrame d;
        d.type = frame["pict_type"].get<std::string>()[0];
        d.position = std::stoull(frame["pkt_pos"].get<std::string>());
        frames.push_back(d);
    }
    return true;
}

char IndexPictureType(std::uint8_t flags)
{
    switch (flags & 0x30) {
    case 0x00:
        return 'I';
    case 0x20:
        return 'P';
    default:
        return 'B';
    }
}

}  // namespace

TEST(IndexTableMediaGOP, KeyFramesAndDisplayOrderAgreeWithTheDecoder)
{
    VEXILO_NEEDS_MEDIA();
    const auto files = AllMedia();
    int checked = 0;
    for (const MediaFile& f : files) {
        const Expectation e = Expect(f);
        if (!e.picture || e.clipWrapped || e.frames < 2 || e.unitSize != 0)
            continue;
        auto table = OpenTable(f.path, false, e.bodySID);
        // Long-GOP files only: some entry depends on another frame.
        bool longGop = false, reordered = false, typed = false;
        for (std::int64_t p = 0; p < static_cast<std::int64_t>(e.frames); ++p) {
            const auto entry = table->GetIndexEntryFields(p);
            longGop = longGop || entry.keyFrameOffset != 0;
            reordered = reordered || entry.temporalOffset != 0;
            typed = typed || (entry.flags & 0x30) == 0x30;
        }
        if (!longGop)
            continue;
        SCOPED_TRACE(RelativeName(f.path));
        std::vector<DecodedFrame> decoded;
        if (!Probe(f.path, decoded))
            GTEST_SKIP() << "ffprobe is not available";
        ++checked;
        std::map<std::uint64_t, std::int64_t> storedAt;
        for (std::size_t i = 0; i < e.main.size(); ++i)
            storedAt[e.main[i].keyOffset] = static_cast<std::int64_t>(i);
        // A picture the file holds only in part (a cut file) has no entry.
        decoded.erase(std::remove_if(decoded.begin(), decoded.end(),
                                     [&](const DecodedFrame& d) { return !storedAt.count(d.position); }),
                      decoded.end());
        std::map<std::int64_t, char> typeOf;
        for (const DecodedFrame& d : decoded)
            typeOf[storedAt.at(d.position)] = d.type;
        // ffprobe may leave out frames whose timestamps it derived twice; display
        // positions are compared only when it decoded every frame.
        const bool everyFrame = decoded.size() == e.frames;

        for (std::size_t k = 0; k < decoded.size(); ++k) {
            const std::int64_t s = storedAt.at(decoded[k].position);
            SCOPED_TRACE("decoded frame " + std::to_string(k) + " stored at " + std::to_string(s));
            const auto entry = table->GetIndexEntryFields(s);
            EXPECT_EQ(entry.keyFrameOffset == 0, decoded[k].type == 'I');
            if (typed) {
                EXPECT_EQ(IndexPictureType(entry.flags), decoded[k].type);
            }
            if (reordered && everyFrame) {
                const std::int64_t d = static_cast<std::int64_t>(k);
                EXPECT_EQ(table->DisplayToStoredPosition(d), s);
                EXPECT_EQ(table->StoredToDisplayPosition(s), d);
            }
            // Decoding starts at an I-frame at or before the frame: the last one, or
            // the one before it for a B-frame that leads an open GOP.
            const std::int64_t d = reordered && everyFrame ? static_cast<std::int64_t>(k) : s;
            const std::int64_t start = table->FindGOPStart(d, false, false);
            ASSERT_TRUE(typeOf.count(start));
            EXPECT_EQ(typeOf.at(start), 'I');
            EXPECT_LE(start, s);
            int keysBetween = 0;
            for (std::int64_t q = start + 1; q <= s; ++q)
                keysBetween += typeOf.count(q) && typeOf.at(q) == 'I';
            EXPECT_LE(keysBetween, 1);
        }
        if (reordered && everyFrame) {
            // The next I-frame in display order.
            for (std::int64_t c = 0; c < static_cast<std::int64_t>(decoded.size()); ++c) {
                std::int64_t expected = -1;
                for (std::size_t k = static_cast<std::size_t>(c); k < decoded.size() && expected < 0; ++k)
                    if (decoded[k].type == 'I')
                        expected = static_cast<std::int64_t>(k);
                std::int64_t r = -1;
                const bool found = table->GetNextIFrame(c, r);
                EXPECT_EQ(found, expected >= 0) << c;
                if (found) {
                    EXPECT_EQ(r, expected) << c;
                }
            }
        }
    }
    EXPECT_GT(checked, 3);
}
