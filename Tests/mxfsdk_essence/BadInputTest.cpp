// Damaged files: every length, count and offset the readers take from a file is
// checked against what is there, so damage gives a library exception or a clean
// end, never a crash, a hang or a huge allocation (the sanitizer build runs these).
#include <gtest/gtest.h>

#include <random>

#include "MXF/SDK/DataIO/MemoryDataSource.h"
#include "MXF/SDK/Essence/ClipWrappedElementReader.h"
#include "MXF/SDK/Essence/FrameWrappedElementReader.h"
#include "MXF/SDK/Exceptions/Exceptions.h"
#include "MXF/SDK/IndexTables/IndexTableLoader.h"
#include "MXF/SDK/MXFIO/Reader.h"
#include "fixtures/FixtureLayout.h"

using namespace VexiloFixtures;
namespace MXFIO = MXF::SDK::MXFIO;

namespace {

// Reads every track of a (damaged) file to its end; answers the elements read.
std::size_t ReadEverything(const std::vector<std::uint8_t>& bytes, const FixtureLayout& layout, bool clip)
{
    // Declared outside the try block, so the elements read before an exception still count.
    std::size_t elements = 0;
    try {
        MXF::SDK::DataIO::Memory::MemoryDataSource source(bytes.data(), bytes.size());
        MXFIO::Reader2 reader(source, {});
        std::shared_ptr<const MXF::SDK::IndexTables::IndexTable> index;
        // A damaged index must not end the run. The pointer stays null and the tracks are read
        // without an index.
        try {
            index = MXF::SDK::IndexTables::loadIndexTable(reader, 2, 1);
        } catch (const MXF::SDK::Exceptions::BaseException&) {
        }
        for (const TrackRecord& t : layout.tracks) {
            MXFIO::EssenceTrack track;
            track.trackID = t.trackID;
            track.trackNumber = t.trackNumber;
            track.kind = t.kind == 'V' ? MXFIO::EssenceTrack::Kind::Picture : MXFIO::EssenceTrack::Kind::Sound;
            track.bodySID = 1;
            track.editRate = {25, 1};
            track.sampleRate = {48000, 1};
            track.blockAlign = 2;
            std::unique_ptr<MXFIO::TrackElementReader> r;
            if (clip)
                r = std::make_unique<MXFIO::ClipWrappedElementReader>(reader, track, index, nullptr);
            else
                r = std::make_unique<MXFIO::FrameWrappedElementReader>(reader, track, index, nullptr);
            MXFIO::ElementRecord record;
            // The guard bounds the loop if a damaged file keeps yielding units. The fixtures have
            // 12 units per track at most, so 1000 leaves ample room.
            for (int guard = 0; guard < 1000; ++guard) {
                try {
                    if (!r->nextEditUnit(0, record))
                        break;
                    ++elements;
                } catch (const MXF::SDK::Exceptions::KeyNotFound&) {
                    // A missing key affects one edit unit, so reading goes on with the next.
                    // Without this step the loop would ask for the same unit again.
                    r->seek(r->position() + 1);
                }
            }
            // One seek far outside the track and one near its end. Their results do not matter;
            // they only have to return or throw a library exception.
            r->seek(1u << 31);
            r->seek(12);
        }
    } catch (const MXF::SDK::Exceptions::BaseException&) {
    }
    // Only library exceptions are caught above. Any other exception leaves this function and fails
    // the test.
    return elements;
}

// Writes the low `bytes` bytes of v, highest first: 0x0102 over 4 bytes becomes 00 00 01 02. It
// stops at the end of the buffer and never makes it longer.
void PutBE(std::vector<std::uint8_t>& b, std::size_t at, std::uint64_t v, int bytes)
{
    for (int i = 0; i < bytes && at + i < b.size(); ++i)
        b[at + i] = static_cast<std::uint8_t>(v >> (8 * (bytes - 1 - i)));
}

}  // namespace

TEST(BadInput, ForgedLengthsCountsAndOffsets)
{
    FixtureSpec s;
    s.sound = {SoundTrack{}};
    s.editUnits = 12;
    s.editUnitsPerBodyPartition = 5;
    s.indexPlace = IndexPlace::BodyAndFooter;
    const Fixture f = BuildFixture(s);
    const std::size_t intact = ReadEverything(f.bytes, f.layout, false);
    // 12 edit units on two tracks, picture and sound. This is also the upper limit for the damaged
    // copies below.
    EXPECT_EQ(intact, 24u);

    struct Forgery {
        const char* what;
        std::function<void(std::vector<std::uint8_t>&)> apply;
    };
    // Taken from the layout of the intact fixture, so the offsets stay right while a copy is being
    // damaged.
    const auto& seg = f.layout.segments.front();
    const auto& element = f.layout.elements[3];
    // A BER length starts behind the 16-byte key. A first byte of 0x88 announces 8 length bytes,
    // which can claim far more than the file holds; 0x80 gives no length at all and 0x8f announces
    // 15 bytes, more than 64 bits can take. In a partition pack, value byte 52 is where BodyOffset
    // starts.
    const std::vector<Forgery> forgeries = {
        {"element BER length 2^56", [&](auto& b) { b[element.keyOffset + 16] = 0x88; PutBE(b, element.keyOffset + 17, 1ull << 56, 8); }},
        {"element BER length of 8 bytes of ones", [&](auto& b) { b[element.keyOffset + 16] = 0x88; PutBE(b, element.keyOffset + 17, ~0ull, 8); }},
        {"element BER length form 0x80", [&](auto& b) { b[element.keyOffset + 16] = 0x80; }},
        {"element BER length form 0x8f", [&](auto& b) { b[element.keyOffset + 16] = 0x8f; }},
        {"segment entry count 2^31", [&](auto& b) {
             // The entry array header follows the delta array; find it by its tag.
             for (std::size_t i = seg.keyOffset + 20; i + 8 < seg.keyOffset + 2000 && i + 8 < b.size(); ++i)
                 if (b[i] == 0x3f && b[i + 1] == 0x0a) {
                     PutBE(b, i + 4, 0x80000000u, 4);
                     break;
                 }
         }},
        {"segment stream offsets far away", [&](auto& b) {
             for (std::size_t i = seg.keyOffset + 20; i + 8 < seg.keyOffset + 2000 && i + 8 < b.size(); ++i)
                 if (b[i] == 0x3f && b[i + 1] == 0x0a) {
                     // Behind the tag and its 2-byte length come the entry count and the entry
                     // size, 4 bytes each, and the entries start at + 12.
                     const std::uint32_t n = (b[i + 4] << 24) | (b[i + 5] << 16) | (b[i + 6] << 8) | b[i + 7];
                     const std::uint32_t size = (b[i + 8] << 24) | (b[i + 9] << 16) | (b[i + 10] << 8) | b[i + 11];
                     // The stream offset follows three single bytes in each entry, hence + 3. The
                     // forged values lie close to 2^64, so adding a base to them can overflow.
                     for (std::uint32_t k = 0; k < n; ++k)
                         PutBE(b, i + 12 + k * size + 3, 0xFFFFFFFFFFFFFF00ull - k, 8);
                     break;
                 }
         }},
        {"segment start far negative", [&](auto& b) {
             for (std::size_t i = seg.keyOffset + 20; i + 12 < b.size(); ++i)
                 if (b[i] == 0x3f && b[i + 1] == 0x0c) {
                     // Read as a signed number this is -(2^63 - 1), near the lowest a start
                     // position can be, where subtracting from it may overflow.
                     PutBE(b, i + 4, 0x8000000000000001ull, 8);
                     break;
                 }
         }},
        {"body offset of a partition huge", [&](auto& b) { PutBE(b, f.layout.partitions[1].offset + 20 + 52, ~0ull - 3, 8); }},
        {"partition pack length huge", [&](auto& b) { b[f.layout.partitions[1].offset + 16] = 0x88; PutBE(b, f.layout.partitions[1].offset + 17, 1ull << 60, 8); }},
        {"file cut inside a partition pack", [&](auto& b) { b.resize(f.layout.partitions[2].offset + 30); }},
    };
    for (const Forgery& forgery : forgeries) {
        // Each forgery starts from the intact bytes, so the effects do not add up.
        std::vector<std::uint8_t> bytes = f.bytes;
        forgery.apply(bytes);
        // Damage may lose elements but must not invent any. Read as clips, the two tracks together
        // may give no more than 2.
        EXPECT_LE(ReadEverything(bytes, f.layout, false), 24u) << forgery.what;
        EXPECT_LE(ReadEverything(bytes, f.layout, true), 2u) << forgery.what;
    }
}

TEST(BadInput, RandomDamageNeverCrashes)
{
    FixtureSpec s;
    s.sound = {SoundTrack{}};
    s.editUnits = 10;
    s.editUnitsPerBodyPartition = 4;
    s.indexPlace = IndexPlace::BodyAndFooter;
    const Fixture f = BuildFixture(s);
    // The fixed seed gives the same damage on each run, so a failing round can be repeated.
    std::mt19937 random(1234);
    for (int round = 0; round < 200; ++round) {
        std::vector<std::uint8_t> bytes = f.bytes;
        // Between 1 and 8 bytes are overwritten per round.
        const int flips = 1 + round % 8;
        for (int i = 0; i < flips; ++i) {
            // Damage near structure more often than inside essence.
            std::size_t at = random() % bytes.size();
            // Odd rounds aim at the first 200 bytes of an index segment. The remainder keeps the
            // position inside the file.
            if (round % 2 && !f.layout.segments.empty())
                at = (f.layout.segments[random() % f.layout.segments.size()].keyOffset + random() % 200) % bytes.size();
            bytes[at] = static_cast<std::uint8_t>(random());
        }
        // The count is of no interest here. Every third round, starting with the first, reads the
        // file as clips.
        ReadEverything(bytes, f.layout, round % 3 == 0);
    }
    SUCCEED();
}
