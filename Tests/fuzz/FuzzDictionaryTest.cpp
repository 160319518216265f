#include <gtest/gtest.h>

#include <cctype>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "FuzzDictionary.h"
#include "MXF/SDK/IndexTables/IndexSegmentData.h"
#include "MXF/SDK/KLV/Keys.h"
#include "brellcore/text/Unicode.h"
#include "support/TestMedia.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// The bytes of one entry `name="\x06\x0e..."`; false for a line in any other
// form (libFuzzer refuses the whole dictionary for it).
bool ParseEntry(const std::string& line, Bytes& bytes)
{
    const std::size_t open = line.find("=\"");
    if (open == 0 || open == std::string::npos || line.size() < open + 3 || line.back() != '"')
        return false;
    for (std::size_t i = 0; i < open; ++i)
        if (!std::islower(static_cast<unsigned char>(line[i])) && !std::isdigit(static_cast<unsigned char>(line[i])) &&
            line[i] != '_')
            return false;
    const std::string escaped = line.substr(open + 2, line.size() - open - 3);
    if (escaped.empty() || escaped.size() % 4 != 0)
        return false;
    bytes.clear();
    for (std::size_t i = 0; i < escaped.size(); i += 4) {
        if (escaped[i] != '\\' || escaped[i + 1] != 'x' || !std::isxdigit(static_cast<unsigned char>(escaped[i + 2])) ||
            !std::isxdigit(static_cast<unsigned char>(escaped[i + 3])))
            return false;
        bytes.push_back(static_cast<std::uint8_t>(std::stoi(escaped.substr(i + 2, 2), nullptr, 16)));
    }
    return true;
}

std::set<Bytes> Entries(const std::string& text)
{
    std::set<Bytes> entries;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        Bytes bytes;
        EXPECT_TRUE(ParseEntry(line, bytes)) << line;
        entries.insert(bytes);
    }
    return entries;
}

}  // namespace

// The fuzz job mutates whole files with a dictionary written from the data
// model: every set key and static local tag, the index segments' tags and the
// keys of the packs, so that mutations reach footer index segments and sets with
// whole keys and tags.
TEST(FuzzDictionary, HoldsTheKeysAndTagsOfTheDataModel)
{
    MXF::SDK::MetaMetadata::Dictionary dictionary;
    MXF::SDK::MetaMetadata::Loading::BinaryLoader::load(
        brellcore::text::UTF8to16((VexiloTest::BinDir() / "dictionaries" / "mxf_file.bin").string()), dictionary);
    const std::set<Bytes> entries = Entries(MxfFuzz::BuildFuzzDictionary(dictionary));

    auto has = [&](const MXF::SDK::Types::UniversalLabel& key) {
        return entries.count(Bytes(key.data(), key.data() + 16)) == 1;
    };
    auto hasTag = [&](std::uint16_t tag) { return entries.count(Bytes{std::uint8_t(tag >> 8), std::uint8_t(tag)}) == 1; };
    EXPECT_TRUE(has(MXF::SDK::KLV::Keys::kIndexTableSegment));
    EXPECT_TRUE(has(MXF::SDK::KLV::Keys::kRandomIndexPack));
    MXF::SDK::Types::UniversalLabel footer = MXF::SDK::KLV::Keys::kPartitionPackPrefix;
    footer[13] = 4;
    footer[14] = 4;
    EXPECT_TRUE(has(footer));
    EXPECT_TRUE(hasTag(MXF::SDK::IndexTables::IndexTags::kIndexStartPosition));
    EXPECT_TRUE(hasTag(MXF::SDK::IndexTables::IndexTags::kIndexEntryArray));
    ASSERT_FALSE(dictionary.sets().empty());
    for (const auto& set : dictionary.sets())
        EXPECT_TRUE(has(set.key)) << set.name;
    for (const auto& property : dictionary.properties()) {
        if (property.localTag != 0) {
            EXPECT_TRUE(hasTag(property.localTag)) << property.name;
        }
    }
}
