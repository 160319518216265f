// Every MXF file of the shared media, read through the library and compared with
// the reference results written by other tools.
#include <gtest/gtest.h>

#include "MXF/SDK/DataIO/FileDataSource.h"
#include "MXF/SDK/Exceptions/Exceptions.h"
#include "MXF/SDK/GenericContainer/RP224UniversalLabels.h"
#include "MXF/SDK/MXFIO/Reader.h"
#include "MXF/SDK/Metadata/HeaderMetadataReader.h"
#include "MXF/SDK/Metadata/Structural/Structural.h"
#include "support/Reference.h"
#include "support/TestMedia.h"

using namespace MXF::SDK;
using nlohmann::json;

namespace {

// A pack that is neither header nor footer counts as body, and the words are the ones the
// reference stores under "kind".
std::string KindName(const Packs::PartitionPack& pack)
{
    return pack.isHeader() ? "header" : pack.isFooter() ? "footer" : "body";
}

// Closed and complete are separate flags, so all four pairs can occur, for example
// "closed/incomplete".
std::string StatusName(const Packs::PartitionPack& pack)
{
    return std::string(pack.isClosed() ? "closed" : "open") + "/" + (pack.isComplete() ? "complete" : "incomplete");
}

// Uses EXPECT only, so one run reports every field that differs instead of stopping at the first.
// The reference is const, and operator[] of a const json object needs the key to exist, so each
// key read here must be present in every partition entry.
void ExpectSamePartition(const MXFIO::Partition& p, const json& ref)
{
    const auto& pack = p.pack();
    EXPECT_EQ(KindName(pack), ref["kind"].get<std::string>());
    EXPECT_EQ(StatusName(pack), ref["status"].get<std::string>());
    // The place where the reader found the partition is checked apart from this_partition, which
    // is the offset the pack itself states.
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
    // The version is compared as text, so major 1 and minor 3 must give "1.3".
    EXPECT_EQ(std::to_string(pack.majorVersion) + "." + std::to_string(pack.minorVersion),
              ref["version"].get<std::string>());
}

// Collects the partitions in the order nextPartition gives them. The limit of 10000 ends the walk
// if the links ever form a loop; the size check in the caller then reports the failure. The
// pointers come from the reader, so use them only while it lives.
std::vector<MXFIO::Partition*> WalkForward(MXFIO::Reader& reader)
{
    std::vector<MXFIO::Partition*> out;
    for (auto* p = reader.headerPartition(); p && out.size() < 10000; p = reader.nextPartition(p))
        out.push_back(p);
    return out;
}

// Each test gets the relative path of one media file as its parameter. SetUp loads that file's
// reference and opens its source; the readers made in the tests refer to the source, which the
// fixture keeps until the test ends.
class MediaFile : public ::testing::TestWithParam<std::string> {
protected:
    void SetUp() override
    {
        VEXILO_NEEDS_MEDIA();
        mReference = VexiloTest::LoadReference(GetParam());
        mSource = std::make_unique<DataIO::File::FileDataSource>(VexiloTest::MediaPath(GetParam()).string());
    }
    // Returning a const reference keeps the tests from inserting a key into the reference by
    // merely looking it up.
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
        // A new reader for each pass keeps partitions learned through the RIP out of the pass that
        // must do without it.
        MXFIO::Reader2 reader(*mSource, {});
        if (useRIP) {
            // A file without a RIP must give false here, and the walk below must still find every
            // partition.
            EXPECT_EQ(reader.loadRIP(), container()["rip_present"].get<bool>());
        }
        const auto forward = WalkForward(reader);
        // This must be an ASSERT, since the loop indexes refs by the position in forward.
        ASSERT_EQ(forward.size(), refs.size());
        for (std::size_t i = 0; i < forward.size(); ++i)
            ExpectSamePartition(*forward[i], refs[i]);

        // Backwards from the last partition gives the same list reversed.
        std::vector<MXFIO::Partition*> backward;
        for (auto* p = reader.lastPartition(); p && backward.size() < 10000; p = reader.previousPartition(p))
            backward.push_back(p);
        std::reverse(backward.begin(), backward.end());
        // The vectors hold pointers, so this also demands that the reader hands out the same
        // Partition object for a partition whichever way it is reached.
        EXPECT_EQ(backward, forward);

        const bool footer = container()["footer_present"].get<bool>();
        EXPECT_EQ(reader.footerPartition() != nullptr, footer);
        auto* fromHeader = reader.lastPartitionFromHeaderFooterOffset();
        // The way through the header works only if the header pack states a footer offset. A file
        // can have a footer while its header still holds 0 there, and then null is expected.
        EXPECT_EQ(fromHeader != nullptr, footer && forward.front()->pack().footerPartition != 0);
        // The argument is 2 MiB. The result is checked only if the last partition starts within
        // the final 2 MiB: in a file of 10,000,000 bytes it must start at 7,902,848 or later. For
        // other files nothing is expected of the result.
        auto* tail = reader.lastPartition(2097152);
        if (forward.back()->partitionAbsoluteOffset() + 2097152 >= mSource->size()) {
            EXPECT_EQ(tail, forward.back());
        }
        // By body SID, forward and back.
        for (auto* p : forward) {
            // The search begins after the first partition and gives the nearest one with that SID.
            // If the second and third partitions share a SID, asking on behalf of the third gives
            // the second, hence "at or before" rather than equal. The first partition is left out
            // of the check because no later one need have its SID.
            auto* next = reader.nextPartition(forward.front(), p->pack().bodySID);
            if (p != forward.front()) {
                ASSERT_TRUE(next);
                EXPECT_EQ(next->pack().bodySID, p->pack().bodySID);
                EXPECT_LE(next->partitionAbsoluteOffset(), p->partitionAbsoluteOffset());
            }
        }
    }
}

namespace {

using namespace Metadata::Structural;

// Brings a label into the reference's form, plain hex digits without dots: "06.0e.2b.34" becomes
// "060e2b34".
std::string Hex(const Types::UniversalLabel& ul)
{
    std::string text = ul.toString();
    text.erase(std::remove(text.begin(), text.end(), '.'), text.end());
    return text;
}

// An absent string property becomes "", so it matches a reference that holds an empty string.
std::string Text(const Types::UTF16String* s) { return s ? s->toUTF8() : std::string(); }

// The dynamic_cast also accepts derived classes, so asking for a general descriptor type returns
// its specialised ones too. The order of metadata.sets() is kept, and the pointers stay valid only
// as long as the metadata does.
template <class T>
std::vector<T*> SetsOf(const Metadata::PartitionMetadata& metadata)
{
    std::vector<T*> out;
    for (auto* set : metadata.sets()) {
        if (auto* typed = dynamic_cast<T*>(set))
            out.push_back(typed);
    }
    return out;
}

// The ratio "n/d" of ffprobe in lowest terms.
Types::Rational ParseRate(const std::string& text)
{
    // "50/2" becomes 25/1, and a plain "48000", as used for sample rates, becomes 48000/1. Callers
    // normalise the file's own rate as well, so that equal ratios compare equal. Text that is not
    // a number makes std::stoi throw, which fails the test.
    const auto slash = text.find('/');
    if (slash == std::string::npos)
        return Types::Rational(std::stoi(text), 1);
    return Types::Rational(std::stoi(text.substr(0, slash)), std::stoi(text.substr(slash + 1))).normalised();
}

}  // namespace

TEST_P(MediaFile, HeaderMetadataMatchesReference)
{
    MXFIO::Reader2 reader(*mSource, {});
    reader.loadRIP();
    auto* header = reader.headerPartition();
    ASSERT_TRUE(header);
    // The preface, sets, tracks and descriptors used below are plain pointers into this object, so
    // it has to live until the end of the test.
    auto metadata = Metadata::readHeaderMetadata(*header, {});
    ASSERT_TRUE(metadata);
    auto* preface = findPreface(*metadata);
    ASSERT_TRUE(preface);

    // Operational pattern and essence container labels.
    ASSERT_TRUE(preface->operationalPattern());
    EXPECT_EQ(Hex(*preface->operationalPattern()), container()["operational_pattern"]["label"].get<std::string>());
    // Comparing whole vectors makes the order and any repeated label count, not just which labels
    // occur.
    std::vector<std::string> labels;
    for (std::size_t i = 0; i < preface->essenceContainerCount(); ++i)
        labels.push_back(Hex(*preface->essenceContainer(i)));
    // This list is used again at the end of the test to look up each label in the label table.
    std::vector<std::string> expected;
    for (const auto& l : container()["essence_container_labels"])
        expected.push_back(l["label"].get<std::string>());
    EXPECT_EQ(labels, expected);

    // Identification sets.
    const auto& refIds = container()["identification"];
    const auto ids = preface->identifications();
    ASSERT_EQ(ids.size(), refIds.size());
    for (std::size_t i = 0; i < ids.size(); ++i) {
        EXPECT_EQ(Text(ids[i]->companyName()), refIds[i]["company"].get<std::string>());
        EXPECT_EQ(Text(ids[i]->productName()), refIds[i]["product"].get<std::string>());
        EXPECT_EQ(Text(ids[i]->versionString()), refIds[i]["version"].get<std::string>());
        // The platform is compared only if the reference holds a string for it; a missing or null
        // entry says nothing about the file.
        if (refIds[i].contains("platform") && refIds[i]["platform"].is_string()) {
            EXPECT_EQ(Text(ids[i]->platform()), refIds[i]["platform"].get<std::string>());
        }
    }

    // Time-code components, in file order.
    const auto& refTc = container()["timecode_components"];
    const auto tcs = SetsOf<TimecodeComponent>(*metadata);
    ASSERT_EQ(tcs.size(), refTc.size());
    for (std::size_t i = 0; i < tcs.size(); ++i) {
        // The getters return null for an absent property, so all three are asserted before they
        // are dereferenced.
        ASSERT_TRUE(tcs[i]->startTimecode() && tcs[i]->roundedTimecodeBase() && tcs[i]->dropFrame());
        EXPECT_EQ(*tcs[i]->startTimecode(), refTc[i]["start_timecode_frames"].get<std::int64_t>());
        EXPECT_EQ(*tcs[i]->roundedTimecodeBase(), refTc[i]["rounded_timecode_base"].get<int>());
        EXPECT_EQ(*tcs[i]->dropFrame(), refTc[i]["drop_frame"].get<bool>());
        // A duration that is not a number in the reference is not compared, and the component may
        // then lack one.
        if (refTc[i]["duration"].is_number()) {
            ASSERT_TRUE(tcs[i]->duration());
            EXPECT_EQ(*tcs[i]->duration(), refTc[i]["duration"].get<std::int64_t>());
        }
    }

    // The structure hangs together: packages, tracks, sequences, descriptors.
    auto* storage = preface->contentStorage();
    ASSERT_TRUE(storage);
    EXPECT_FALSE(storage->packages().empty());
    for (auto* ecd : storage->essenceContainerDataList()) {
        EXPECT_TRUE(ecd->bodySID());
        // A missing link fails here as well, because dynamic_cast of null is null.
        EXPECT_TRUE(dynamic_cast<SourcePackage*>(ecd->linkedPackage()));
    }
    std::vector<GenericSoundEssenceDescriptor*> sounds = SetsOf<GenericSoundEssenceDescriptor>(*metadata);
    std::vector<GenericPictureEssenceDescriptor*> pictures = SetsOf<GenericPictureEssenceDescriptor>(*metadata);
    for (auto* package : storage->packages()) {
        for (auto* track : package->tracks()) {
            // Only a static track may go without a track ID.
            EXPECT_TRUE(track->trackID() || dynamic_cast<StaticTrack*>(track));
            if (auto* sequence = track->sequence()) {
                EXPECT_TRUE(sequence->dataDefinition());
            }
        }
        if (auto* source = dynamic_cast<SourcePackage*>(package)) {
            // Source packages without a descriptor, or with one that describes no file, are passed
            // over here.
            if (auto* file = dynamic_cast<FileDescriptor*>(source->descriptor())) {
                ASSERT_TRUE(file->essenceContainer());
                EXPECT_TRUE(file->sampleRate());
                if (auto* multiple = dynamic_cast<MultipleDescriptor*>(file)) {
                    EXPECT_FALSE(multiple->fileDescriptors().empty());
                }
            }
        }
    }

    // The facts other tools report: edit rate, frame size, sound channels and rate.
    const auto& streams = mReference["ffprobe"]["streams"];
    // Each stream needs just one match somewhere in the metadata, as a stream is not tied to a
    // particular track or descriptor. Streams that are neither video nor audio are ignored.
    for (const auto& stream : streams) {
        const std::string type = stream.value("codec_type", "");
        // Video is checked only if the file has a picture descriptor. Audio has no such condition,
        // so an audio stream without a sound descriptor fails.
        if (type == "video" && !pictures.empty()) {
            const auto rate = ParseRate(stream["r_frame_rate"].get<std::string>());
            bool rateFound = false;
            for (auto* track : SetsOf<TimelineTrack>(*metadata)) {
                if (track->editRate() && track->editRate()->normalised() == rate)
                    rateFound = true;
            }
            EXPECT_TRUE(rateFound) << "edit rate " << stream["r_frame_rate"];
            const std::uint32_t width = stream["width"].get<std::uint32_t>();
            const std::uint32_t height = stream["height"].get<std::uint32_t>();
            bool sizeFound = false;
            for (auto* p : pictures) {
                // The reference frame may equal the stored, display or sampled size, and width and
                // height may come from different ones of the three. Absent values are null and are
                // passed over.
                for (const std::uint32_t* w : {p->storedWidth(), p->displayWidth(), p->sampledWidth()}) {
                    for (const std::uint32_t* h : {p->storedHeight(), p->displayHeight(), p->sampledHeight()}) {
                        // A descriptor of interlaced pictures can give the height of one field, so
                        // 540 also matches a frame height of 1080.
                        const bool heightMatches = h && (*h == height || 2 * *h == height);
                        // DVCPRO HD stores 1440 samples per line that the descriptor
                        // describes as a 1920-wide picture.
                        const bool dvHD = p->essenceContainer() &&
                                          GenericContainer::RP224UniversalLabels::essenceContainerInfo(
                                              *p->essenceContainer())
                                                  .first == GenericContainer::RP224UniversalLabels::kDV &&
                                          width == 1440;
                        // The DV exception replaces only the width test; the height must match in
                        // either case.
                        if (heightMatches && ((w && *w == width) || dvHD))
                            sizeFound = true;
                    }
                }
            }
            EXPECT_TRUE(sizeFound) << width << "x" << height;
        }
        if (type == "audio") {
            const std::uint32_t channels = stream["channels"].get<std::uint32_t>();
            const auto rate = ParseRate(stream["sample_rate"].get<std::string>());
            bool found = false;
            for (auto* s : sounds) {
                // Channel count and rate must match on the same descriptor, not on two different
                // ones.
                if (s->channelCount() && *s->channelCount() == channels && s->audioSamplingRate() &&
                    s->audioSamplingRate()->normalised() == rate)
                    found = true;
            }
            EXPECT_TRUE(found) << channels << " channels at " << stream["sample_rate"];
        }
    }

    // Every essence container label of the file is one the label table knows.
    for (const auto& l : expected) {
        const auto info = GenericContainer::RP224UniversalLabels::essenceContainerInfo(Types::UniversalLabel(l));
        // The first half of the pair is the essence kind, and 0 is taken as a label the table does
        // not know.
        EXPECT_NE(info.first, 0u) << l;
    }
}

// Works without loadRIP, so the partitions are found without its help. Partitions that carry no
// header metadata are passed over, but at least one in the file must have some.
TEST_P(MediaFile, EveryPartitionsHeaderMetadataLoads)
{
    MXFIO::Reader2 reader(*mSource, {});
    std::size_t withMetadata = 0;
    for (auto* p = reader.headerPartition(); p; p = reader.nextPartition(p)) {
        if (!p->hasHeaderMetadata())
            continue;
        auto metadata = Metadata::readHeaderMetadata(*p, {});
        ASSERT_TRUE(metadata);
        EXPECT_TRUE(findPreface(*metadata));
        ++withMetadata;
    }
    EXPECT_GE(withMetadata, 1u);
    // Null is accepted, as a file need not have final metadata; if a partition is given, it must
    // be closed.
    auto* final = reader.backwardFirstPartitionWithFinalMetadata();
    if (final) {
        EXPECT_TRUE(final->pack().isClosed());
    }
}

// Makes one run of each MediaFile test per media path. GoogleTest requires the generated names to
// be unique and free of characters such as '/' or '.', so the path cannot serve as the name
// directly.
INSTANTIATE_TEST_SUITE_P(SharedMedia, MediaFile, ::testing::ValuesIn(VexiloTest::MediaParameters()),
                         [](const ::testing::TestParamInfo<std::string>& info) { return VexiloTest::MediaTestName(info.param); });
