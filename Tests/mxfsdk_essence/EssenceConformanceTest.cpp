// Every essence element of the shared media, read through our element readers, against
// the byte-level walk in the reference files: as many complete elements as the walk
// counts, the same bytes, the same keys; and the index and a plain walk of the
// essence agree on where each element lies.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>

#include "MXF/SDK/DataIO/FileDataSource.h"
#include "MXF/SDK/Essence/ContentStorageReader.h"
#include "MXF/SDK/Essence/FrameWrappedElementReader.h"
#include "MXF/SDK/Exceptions/Exceptions.h"
#include "MXF/SDK/GenericContainer/ElementKey.h"
#include "MXF/SDK/IndexTables/IndexTableLoader.h"
#include "MXF/SDK/MXFIO/Reader.h"
#include "MXF/SDK/Metadata/HeaderMetadataReader.h"
#include "MXF/SDK/Metadata/Structural/Packages.h"
#include "MXF/SDK/Metadata/Structural/Preface.h"
#include "MXF/SDK/Metadata/Structural/Tracks.h"
#include "support/Reference.h"
#include "support/TestMedia.h"

namespace GenericContainer = MXF::SDK::GenericContainer;
namespace MXFIO = MXF::SDK::MXFIO;

namespace {

// The test parameter is the name of one media file, which finds both the media and its reference
// document.
class EssenceConformance : public ::testing::TestWithParam<std::string> {
protected:
    void SetUp() override { VEXILO_NEEDS_MEDIA(); }
};

// Plain numbers copied out of a record, because ReadAll hands the same record to every read and
// the next one overwrites it.
struct Found {
    std::uint64_t keyOffset;
    std::uint64_t length;
};

// Drains the reader from its current position until nextEditUnit answers false, so a caller who
// wants the whole track passes a reader that has not been read from yet.
std::vector<Found> ReadAll(MXFIO::ElementReader& reader)
{
    std::vector<Found> out;
    MXFIO::ElementRecord record;
    while (reader.nextEditUnit(0, record))
        out.push_back({record.packet->keyAbsoluteOffset(), record.packet->length()});
    return out;
}

TEST_P(EssenceConformance, ElementsMatchTheReference)
{
    const nlohmann::json ref = VexiloTest::LoadReference(GetParam())["container"];
    MXF::SDK::DataIO::File::FileDataSource source(VexiloTest::MediaPath(GetParam()).string());
    MXFIO::Reader2 reader(source, {});
    std::uint32_t bodySID = 0, indexSID = 0;
    // The two SIDs are picked up independently, each from the first partition with a nonzero
    // value, because a partition may carry only one of them. With body/index pairs 0/0, 1/0 and
    // 0/2 the result is body 1 and index 2.
    for (MXFIO::Partition* p = reader.headerPartition(); p; p = reader.nextPartition(p)) {
        if (!bodySID)
            bodySID = p->pack().bodySID;
        if (!indexSID)
            indexSID = p->pack().indexSID;
    }
    // Stays null when no partition names an index SID, which turns off the comparison through the
    // index further down.
    std::shared_ptr<const MXF::SDK::IndexTables::IndexTable> index;
    if (indexSID)
        index = MXF::SDK::IndexTables::loadIndexTable(reader, indexSID, bodySID);

    // Sound tracks in the order of their element numbers.
    std::set<std::uint8_t> soundNumbers;
    // This needs a pass of its own: the ordinal of a sound element depends on every other sound
    // element, including those later in the list. The set sorts and drops repeats, so numbers 3,
    // 1, 3 become {1, 3} and element number 3 gets ordinal 1.
    for (const auto& e : ref["essence_elements"]) {
        const auto key = MXF::SDK::Types::UniversalLabel(e["key"].get<std::string>());
        const GenericContainer::ElementKey element = GenericContainer::readElementKey(key);
        if (element.isSound())
            soundNumbers.insert(element.elementNumber);
    }
    for (const auto& e : ref["essence_elements"]) {
        const auto key = MXF::SDK::Types::UniversalLabel(e["key"].get<std::string>());
        SCOPED_TRACE(key.toString());
        const GenericContainer::ElementKey element = GenericContainer::readElementKey(key);
        // The description is built from the key alone, without header metadata, so fields not
        // assigned here keep their defaults.
        MXFIO::EssenceTrack track;
        track.trackNumber = element.trackNumber;
        track.bodySID = bodySID;
        // Picture is the fallback for whatever is neither sound nor data.
        track.kind = element.isSound()  ? MXFIO::EssenceTrack::Kind::Sound
                     : element.isData() ? MXFIO::EssenceTrack::Kind::Data
                                        : MXFIO::EssenceTrack::Kind::Picture;
        // The ordinal is the position of the number in the sorted set. A number that is not in the
        // set finds the end, so the distance is then the size of the set.
        track.soundOrdinal = static_cast<std::uint32_t>(
            std::distance(soundNumbers.begin(), soundNumbers.find(element.elementNumber)));

        // Given a null index, this reader has to find the elements by going through the essence
        // itself, which makes its result the yardstick for the indexed reader below.
        MXFIO::FrameWrappedElementReader walking(reader, track, nullptr, nullptr);
        const std::vector<Found> walked = ReadAll(walking);
        EXPECT_EQ(walked.size(), e["klv_count"].get<std::size_t>());
        // The byte total is compared only when the reference counts no truncated element; the
        // number of elements is checked either way.
        if (e["truncated_klvs"].get<int>() == 0) {
            std::uint64_t bytes = 0;
            for (const Found& f : walked)
                bytes += f.length;
            EXPECT_EQ(bytes, e["value_bytes"].get<std::uint64_t>());
        }
        for (const Found& f : walked) {
            // The reader was told the track number and kind but not the full key. Reading again at
            // each recorded offset shows that a KLV really starts there and that its whole key is
            // the expected one.
            auto packet = reader.klvReader().readKLVAt(f.keyOffset);
            ASSERT_TRUE(packet);
            EXPECT_EQ(packet->key(), key);
        }

        // Through the index, where it covers the essence, the same elements.
        if (index && walked.size() > 1) {
            // A second reader over the same file, used only after the walk has finished. Tracks
            // with a single element are left out by the condition above.
            MXFIO::FrameWrappedElementReader indexed(reader, track, index, nullptr);
            MXFIO::ElementRecord record;
            for (std::size_t k = 0; k < walked.size(); ++k) {
                MXF::SDK::IndexTables::EditUnitLocation where;
                // The index may cover just the front of the essence. If it ends after 100 of 120
                // elements, units 0 to 99 are compared and the loop stops without failing.
                if (!index->locate(static_cast<std::int64_t>(k), where))
                    break;
                // Seeking before every read makes each position depend on its own lookup and not
                // on where the previous read ended.
                ASSERT_TRUE(indexed.seek(k));
                ASSERT_TRUE(indexed.nextEditUnit(0, record)) << "edit unit " << k;
                EXPECT_EQ(record.packet->keyAbsoluteOffset(), walked[k].keyOffset) << "edit unit " << k;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(SharedMedia, EssenceConformance, ::testing::ValuesIn(VexiloTest::MediaParameters()),
                         [](const ::testing::TestParamInfo<std::string>& i) { return VexiloTest::MediaTestName(i.param); });

}  // namespace

// The same through the header metadata, as the plug-in reads: every essence track of
// every container, from the content-storage reader.
namespace {

namespace Structural = MXF::SDK::Metadata::Structural;

class ContentStorageConformance : public ::testing::TestWithParam<std::string> {
protected:
    void SetUp() override { VEXILO_NEEDS_MEDIA(); }
};

TEST_P(ContentStorageConformance, TracksReadThroughTheHeaderMetadataMatchTheReference)
{
    const nlohmann::json ref = VexiloTest::LoadReference(GetParam())["container"];
    MXF::SDK::DataIO::File::FileDataSource source(VexiloTest::MediaPath(GetParam()).string());
    MXFIO::Reader2 reader(source, {});
    auto metadata = MXF::SDK::Metadata::readHeaderMetadata(*reader.headerPartition(), {});
    ASSERT_TRUE(metadata);
    const Structural::Preface* preface = Structural::findPreface(*metadata);
    // Both pointers are followed in the loops below, so the test has to end here if either is
    // null.
    ASSERT_TRUE(preface && preface->contentStorage());

    // Keyed by the key text so that a track, which knows nothing of the order in the reference,
    // can find its entry.
    std::map<std::string, nlohmann::json> expected;
    for (const auto& e : ref["essence_elements"])
        expected[e["key"].get<std::string>()] = e;
    std::set<std::string> seen;
    for (const Structural::EssenceContainerData* container : preface->contentStorage()->essenceContainerDataList()) {
        MXFIO::ContentStorageReader storage(reader, container);
        ASSERT_TRUE(storage.package());
        for (const Structural::GenericTrack* track : storage.package()->tracks()) {
            // The track ID is dereferenced below, so tracks without one are passed over together
            // with null tracks and those of kind Other.
            if (!track || !track->trackID() || MXFIO::ContentStorageReader::kindOf(*track) == MXFIO::EssenceTrack::Kind::Other)
                continue;
            SCOPED_TRACE("track " + std::to_string(*track->trackID()));
            auto element = storage.elementReader(*track->trackID());
            ASSERT_TRUE(element);
            MXFIO::ElementRecord record;
            std::size_t count = 0;
            std::uint64_t bytes = 0, end = 0;
            std::string key;
            while (element->nextEditUnit(0, record)) {
                key = record.packet->key().toString();
                // The keys in the reference have no dots, so "06.0e" must become "060e" before the
                // lookup can match.
                key.erase(std::remove(key.begin(), key.end(), '.'), key.end());
                ++count;
                // Frame-wrapped elements are separate KLVs and their lengths add up. In a
                // clip-wrapped track each record lies in the same KLV, so a sum would count its
                // bytes repeatedly; what is available at the first edit unit is taken as the whole
                // value.
                if (element->isFrameWrapped())
                    bytes += record.packet->length();
                else if (count == 1)
                    bytes = record.packet->value().availableLength();
                end = record.packet->valueAbsoluteOffset() + record.packet->value().availableLength();
                // Bounds the loop should a reader never report its end. A frame-wrapped track must
                // therefore hold no more than 100000 elements for the count comparison below to be
                // meaningful.
                if (count > 100000)
                    break;
            }
            if (count == 0)
                continue;  // a track whose elements the file no longer holds
            // Checked before the subscript below, because operator[] on a map would quietly insert
            // an empty entry for an unknown key.
            ASSERT_TRUE(expected.count(key)) << key;
            const nlohmann::json& e = expected[key];
            seen.insert(key);
            if (element->isFrameWrapped()) {
                EXPECT_EQ(count, e["klv_count"].get<std::size_t>());
                if (e["truncated_klvs"].get<int>() == 0) {
                    EXPECT_EQ(bytes, e["value_bytes"].get<std::uint64_t>());
                }
            } else {
                // One KLV for the whole track, entered at every edit unit.
                EXPECT_EQ(e["klv_count"].get<int>() + e["truncated_klvs"].get<int>(), 1);
                if (e["truncated_klvs"].get<int>() == 0) {
                    EXPECT_EQ(bytes, e["value_bytes"].get<std::uint64_t>());
                }
                // More than one record from a single KLV shows that the reader steps by edit unit
                // and does not hand out the clip just once.
                EXPECT_GT(count, 1u);
                EXPECT_GT(end, 0u);
            }
        }
    }
    // The opposite direction: each key with at least one complete element must have been reached
    // by some track. Keys with truncated elements only are excused.
    for (const auto& [key, e] : expected) {
        if (e["klv_count"].get<int>() > 0) {
            EXPECT_TRUE(seen.count(key)) << "no track read " << key;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(SharedMedia, ContentStorageConformance, ::testing::ValuesIn(VexiloTest::MediaParameters()),
                         [](const ::testing::TestParamInfo<std::string>& i) { return VexiloTest::MediaTestName(i.param); });

}  // namespace
