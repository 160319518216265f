// Dictionaries, local sets and header-metadata objects built from small sets.
#include <gtest/gtest.h>

#include <fstream>

#include "MXF/SDK/Exceptions/Exceptions.h"
#include "MXF/SDK/GenericContainer/RP224UniversalLabels.h"
#include "MXF/SDK/KLV/ByteReader.h"
#include "MXF/SDK/KLV/Keys.h"
#include "MXF/SDK/MetaMetadata/Dictionary.h"
#include "MXF/SDK/Metadata/LocalSet.h"
#include "MXF/SDK/Metadata/PartitionMetadata.h"
#include "MXF/SDK/Metadata/Structural/Structural.h"
#include "support/TestMedia.h"

using namespace MXF::SDK;
using namespace MXF::SDK::Metadata::Structural;
using Bytes = std::vector<std::uint8_t>;

namespace {

// The loader takes a UTF-16 path. Each char is widened to one unit, which holds for ASCII paths.
std::u16string DictionaryPath(const char* name)
{
    const std::string path = (VexiloTest::BinDir() / "dictionaries" / name).string();
    return std::u16string(path.begin(), path.end());
}

// A local set value from (tag, bytes) items.
Bytes Items(std::initializer_list<std::pair<std::uint16_t, Bytes>> items)
{
    // Each item is a two-byte tag, a two-byte length and the value, high byte first: {0x3210, {1,
    // 2, 3}} becomes 32 10 00 03 01 02 03. A value must therefore stay below 65536 bytes.
    KLV::ByteWriter out;
    for (const auto& item : items) {
        out.u16(item.first);
        out.u16(static_cast<std::uint16_t>(item.second.size()));
        out.bytes(item.second.data(), item.second.size());
    }
    return out.data();
}

// The same small number gives the same 16 bytes, so a set loaded with Uid(2) is the one that
// Refs({2}) points to.
Bytes Uid(std::uint8_t n)
{
    Bytes b(16, 0);
    b[15] = n;
    return b;
}

// A reference list is a count, the size of one entry and then the entries, so Refs({2, 3, 4}) is 4
// + 4 + 48 = 56 bytes.
Bytes Refs(std::initializer_list<std::uint8_t> ids)
{
    KLV::ByteWriter out;
    out.u32(static_cast<std::uint32_t>(ids.size()));
    out.u32(16);
    for (auto id : ids) {
        const Bytes uid = Uid(id);
        out.bytes(uid.data(), 16);
    }
    return out.data();
}

// High byte first, so 1080 becomes 00 00 04 38.
Bytes U32(std::uint32_t v) { return {std::uint8_t(v >> 24), std::uint8_t(v >> 16), std::uint8_t(v >> 8), std::uint8_t(v)}; }

}  // namespace

TEST(DictionaryFiles, GeneratedFilesLoadWithTheWholeModel)
{
    for (const char* name : {"mxf_file.bin", "mxf_file_as11.bin", "mxf_file_irt_temp.bin"}) {
        MetaMetadata::Dictionary dictionary;
        MetaMetadata::Loading::BinaryLoader::load(DictionaryPath(name), dictionary);
        EXPECT_GT(dictionary.sets().size(), 40u) << name;
        const auto mpeg = dictionary.findSet(StructuralMetadataKeys::mpeg2VideoDescriptor);
        // The find functions return an index, negative if nothing is found. It is asserted before
        // use as a subscript further down.
        ASSERT_GE(mpeg, 0);
        EXPECT_TRUE(dictionary.isKindOf(mpeg, dictionary.findSetByName("FileDescriptor")));
        // A dynamic-tag property is there with its UL.
        const auto bitRate =
            dictionary.findProperty(Types::UniversalLabel(std::string("06.0e.2b.34.01.01.01.05.04.01.06.02.01.0b.00.00")));
        ASSERT_GE(bitRate, 0);
        // A local tag of 0 marks a property without a fixed tag; a file's primer pack has to
        // assign one.
        EXPECT_EQ(dictionary.properties()[bitRate].localTag, 0);
        EXPECT_GE(dictionary.properties()[bitRate].modelId, 0);
        // Index table items, among them the dynamic-tag RIP flag.
        EXPECT_GE(dictionary.findProperty(IndexTablesULs::positionTableCount), 0);
        EXPECT_GE(dictionary.findProperty(IndexTablesULs::isRIPPresent), 0);
        EXPECT_GE(dictionary.findSet(KLV::Keys::kIndexTableSegment), 0);
    }
}

TEST(DictionaryFiles, MissingOrDamagedFilesThrow)
{
    MetaMetadata::Dictionary dictionary;
    EXPECT_THROW(MetaMetadata::Loading::BinaryLoader::load(DictionaryPath("no_such_file.bin"), dictionary),
                 Exceptions::IOError);
    std::ifstream in((VexiloTest::BinDir() / "dictionaries" / "mxf_file.bin").string(), std::ios::binary);
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration.
    Bytes good((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Each entry spoils a new copy of the good file in one way. The flipped bit leaves the size as
    // it was, so it has to be noticed from the contents alone.
    const std::vector<std::pair<const char*, std::function<void(Bytes&)>>> damages = {
        {"magic", [](Bytes& b) { b[0] = 'X'; }},
        {"version", [](Bytes& b) { b[8] = 9; }},
        {"huge count", [](Bytes& b) { b[15] = 0x7f; }},
        {"cut", [](Bytes& b) { b.resize(b.size() / 2); }},
        {"flipped entry byte", [](Bytes& b) { b[100] ^= 0x40; }},
        {"header only", [](Bytes& b) { b.resize(16); }},
    };
    for (const auto& d : damages) {
        Bytes bytes = good;
        d.second(bytes);
        // Any exception type of the library will do; what matters is that damaged input ends in
        // one of them and not in a crash or a silent load.
        EXPECT_THROW(MetaMetadata::Loading::BinaryLoader::load(bytes.data(), bytes.size(), dictionary),
                     Exceptions::BaseException)
            << d.first;
    }
}

TEST(LocalSetWalk, ItemsAndOverrunningLengths)
{
    // The second item has no value bytes, which is valid: it must be listed and found with length
    // 0. The whole set is 7 + 4 = 11 bytes.
    const Bytes value = Items({{0x3210, {1, 2, 3}}, {0x5001, {}}});
    Metadata::LocalSet set(value.data(), value.size());
    ASSERT_EQ(set.items().size(), 2u);
    ASSERT_TRUE(set.find(Types::LocalTag(std::string("32.10"))));
    EXPECT_EQ(set.valueOf(*set.find(0x3210))[2], 3);
    EXPECT_EQ(set.find(0x5001)->length, 0);
    Bytes broken = value;
    broken[3] = 0x40;  // first item claims 64 bytes
    // After the first item's four-byte header only 7 bytes remain, fewer than the 64 claimed.
    EXPECT_THROW(Metadata::LocalSet(broken.data(), broken.size()), Exceptions::InvalidLength);
    // With strict checking off, the walk stops at the overrunning item and marks the set as
    // truncated. That item is the first here, so none is kept.
    Metadata::LocalSet lenient(broken.data(), broken.size(), false);
    EXPECT_TRUE(lenient.truncated());
    EXPECT_TRUE(lenient.items().empty());
    // Three bytes cannot hold the tag and length of an item.
    const Bytes odd = {0x32, 0x10, 0x00};
    EXPECT_THROW(Metadata::LocalSet(odd.data(), odd.size()), Exceptions::InvalidLength);
}

TEST(HeaderMetadataObjects, ReferencesDarkPropertiesAndTypes)
{
    Packs::PrimerPack* primer = new Packs::PrimerPack;
    const Types::UniversalLabel privateUL(std::string("a0.24.00.60.94.eb.75.cb.ce.2a.ca.50.51.ab.11.d3"));
    // This label is not in the dictionary, so an item with its tag must be kept as a dark
    // property.
    primer->add(0xffd0, privateUL);
    const Types::UniversalLabel bitRateUL(std::string("06.0e.2b.34.01.01.01.05.04.01.06.02.01.0b.00.00"));
    // The bit rate has no fixed tag, so it can be recognised only through this primer entry.
    primer->add(0x8001, bitRateUL);
    Metadata::PartitionDictionary partitionDictionary({}, primer);
    Metadata::PartitionMetadata metadata(partitionDictionary);

    // A sequence whose second component is a filler (not loaded) and third a clip.
    metadata.load(StructuralMetadataKeys::sequence,
                  Items({{0x3c0a, Uid(1)}, {0x1001, Refs({2, 3, 4})}, {0x0202, Bytes(8, 0xff)}}).data(),
                  Items({{0x3c0a, Uid(1)}, {0x1001, Refs({2, 3, 4})}, {0x0202, Bytes(8, 0xff)}}).size());
    // The clip is loaded after the sequence that refers to it, so references must resolve whatever
    // the load order. Id 3 is never loaded.
    const Bytes clip = Items({{0x3c0a, Uid(2)}, {0x1201, Bytes(8, 0)}, {0x1101, Bytes(32, 0x11)}});
    metadata.load(StructuralMetadataKeys::sourceClip, clip.data(), clip.size());
    // The start is 0x1a574 = 107892 frames at base 30 with drop-frame on. An hour of drop-frame
    // counting skips 108 of its 108000 numbers, so this frame reads 01:00:00;00.
    const Bytes tc = Items({{0x3c0a, Uid(4)}, {0x1501, {0, 0, 0, 0, 0, 1, 0xa5, 0x74}}, {0x1502, {0, 30}}, {0x1503, {1}}});
    metadata.load(StructuralMetadataKeys::timecodeComponent, tc.data(), tc.size());
    // An MPEG-2 descriptor with a dynamic-tag bit rate, a private (dark) item, a
    // truncated item tail and a stored width of the wrong size.
    Bytes mpeg = Items({{0x3c0a, Uid(5)}, {0x8001, U32(50000000)}, {0xffd0, {0, 0, 0x07, 0x80}}, {0x3203, {1, 2}},
                        {0x3202, U32(1080)}});
    // A strict LocalSet throws on such a tail, but loading the metadata must keep the items before
    // it.
    mpeg.insert(mpeg.end(), {0x32, 0x09, 0x00});
    metadata.load(StructuralMetadataKeys::mpeg2VideoDescriptor, mpeg.data(), mpeg.size());

    // An unknown id and a set of another class both end as null here, so one assertion covers
    // both.
    auto* sequence = dynamic_cast<Sequence*>(metadata.findByInstanceUID(Types::UUID(Uid(1).data())));
    ASSERT_TRUE(sequence);
    // Eight bytes of 0xff are read as a signed number.
    EXPECT_EQ(*sequence->duration(), -1);
    const auto components = sequence->structuralComponents();
    ASSERT_EQ(components.size(), 2u);  // the unloaded filler is left out
    // The components keep the order of the reference list: id 2 first, then id 4.
    EXPECT_TRUE(components[0]->as<SourceClip>());
    EXPECT_FALSE(components[0]->as<TimecodeComponent>());
    EXPECT_TRUE(components[0]->isKindOf("StructuralComponent"));
    auto* timecode = components[1]->as<TimecodeComponent>();
    ASSERT_TRUE(timecode);
    Utils::TimeCode value;
    ASSERT_TRUE(timecode->timeCode(value));
    EXPECT_EQ(value.toString(), "01:00:00;00");
    EXPECT_EQ(sequence->dataDefinition(), nullptr);  // absent optional: null

    // at() throws if no such set was loaded, so the test fails cleanly instead of reading past the
    // list.
    auto* mpeg2 = metadata.find(StructuralMetadataKeys::mpeg2VideoDescriptor).at(0)->as<MPEG2VideoDescriptor>();
    ASSERT_TRUE(mpeg2);
    ASSERT_TRUE(mpeg2->bitRate());
    EXPECT_EQ(*mpeg2->bitRate(), 50000000u);
    EXPECT_EQ(mpeg2->storedWidth(), nullptr);  // 2 bytes where 4 belong
    // The unusable width before it must not keep the height from loading.
    ASSERT_TRUE(mpeg2->storedHeight());
    EXPECT_EQ(*mpeg2->storedHeight(), 1080u);
    EXPECT_TRUE(dynamic_cast<CDCIEssenceDescriptor*>(mpeg2));
    // Going through the common base makes this a run-time check of what the object really is.
    EXPECT_FALSE(dynamic_cast<RGBAEssenceDescriptor*>(static_cast<Metadata::MetadataSet*>(mpeg2)));
    const auto dark = mpeg2->darkProperties();
    // The bit rate also came with a dynamic tag, but its label is known, so only the private item
    // is dark.
    ASSERT_EQ(dark.size(), 1u);
    EXPECT_EQ(dark[0]->tag.value(), 0xffd0);
    EXPECT_EQ(dark[0]->ul, privateUL);
    EXPECT_EQ(dark[0]->raw, (Bytes{0, 0, 0x07, 0x80}));
    EXPECT_TRUE(mpeg2->findProperty(privateUL));

    // Setters write values the getters read back, with tags from the primer.
    mpeg2->setClosedGOP(true);
    ASSERT_TRUE(mpeg2->closedGOP());
    EXPECT_TRUE(*mpeg2->closedGOP());
    // The primer had no entry for this property, so the setter had to give it a tag from the
    // dynamic range.
    EXPECT_TRUE(mpeg2->findProperty(Types::UniversalLabel(std::string("06.0e.2b.34.01.01.01.05.04.01.06.02.01.06.00.00")))
                    ->tag.isDynamic());
}

// The label is written as plain hex digits without dots; kind and wrapping are the two halves of
// the expected pair.
struct LabelCase {
    const char* label;
    std::uint32_t kind;
    std::uint32_t wrapping;
};

TEST(EssenceContainerLabels, KindAndWrapping)
{
    using namespace GenericContainer::RP224UniversalLabels;
    // The place that decides the wrapping depends on the kind. The BWF rows differ at index 14, 01
    // for frame and 02 for clip, while the AVC rows carry it in the last byte. The version byte at
    // index 7 varies between rows and must not affect the result.
    const LabelCase cases[] = {
        {"060e2b34040101020d01030102046001", kMPEGES, kFrameWrapped},
        {"060e2b34040101010d01030102060300", kAES3, kFrameWrapped},
        {"060e2b34040101010d01030102060100", kBWF, kFrameWrapped},
        {"060e2b34040101020d01030102060200", kBWF, kClipWrapped},
        {"060e2b34040101030d010301027f0100", kMultipleWrappings, kOtherWrapping},
        {"060e2b34040101010d01030102010501", kD10, kFrameWrapped},
        {"060e2b34040101010d01030102024101", kDV, kFrameWrapped},
        {"060e2b34040101010d01030102110100", kVC3, kFrameWrapped},
        {"060e2b340401010d0d010301020c0600", kJPEG2000, kFrameWrapped},
        {"060e2b34040101070d010301020c0200", kJPEG2000, kClipWrapped},
        {"060e2b340401010a0d01030102106001", kAVCByteStream, kFrameWrapped},
        {"060e2b340401010a0d010301020f6002", kAVCNALUnits, kClipWrapped},
        {"060e2b34040101010d010301020a0100", kALaw, kFrameWrapped},
        {"060e2b34040101010d01020101010900", kUnknownKind, kOtherWrapping},  // an OP label
    };
    for (const auto& c : cases) {
        // A label that is no essence container must come back as the unknown kind with other
        // wrapping, not as an exception.
        const auto info = essenceContainerInfo(Types::UniversalLabel(std::string(c.label)));
        EXPECT_EQ(info.first, c.kind) << c.label;
        EXPECT_EQ(info.second, c.wrapping) << c.label;
    }
}
