/*
 * Builds the text of a libFuzzer dictionary from fixed MXF keys and from the sets and properties
 * of the data model. BuildFuzzDictionary passes byte strings to a Writer, which escapes them,
 * names them and drops repeats, then returns the collected text. The order of the calls shows in
 * the output: it decides the entry numbers, and which kind names a byte string that turns up
 * twice.
 */
#include "FuzzDictionary.h"

#include <cstdint>
#include <cstdio>
#include <set>
#include <vector>

#include "MXF/SDK/IndexTables/IndexSegmentData.h"
#include "MXF/SDK/KLV/Keys.h"

namespace MxfFuzz {
namespace {

using Bytes = std::vector<std::uint8_t>;

class Writer {
public:
    // Each distinct byte string once.
    void Add(const char* kind, const Bytes& bytes)
    {
        // The first kind to add a byte string keeps it; a later duplicate adds no line and uses no
        // number.
        if (!mSeen.insert(bytes).second)
            return;
        char name[64];
        // The size after the insertion serves as a running number, so names stay unique even
        // within a kind. The first entry reads smpte_prefix_1="\x06\x0e\x2b\x34".
        std::snprintf(name, sizeof name, "%s_%zu", kind, mSeen.size());
        mText += name;
        mText += "=\"";
        for (std::uint8_t b : bytes) {
            // A backslash, an x, two digits and the terminator.
            char escaped[5];
            std::snprintf(escaped, sizeof escaped, "\\x%02x", b);
            mText += escaped;
        }
        mText += "\"\n";
    }
    void Add(const char* kind, const MXF::SDK::Types::UniversalLabel& key)
    {
        Add(kind, Bytes(key.data(), key.data() + 16));
    }
    // High byte first, as MXF stores tags: 0x3C0A becomes 3c 0a.
    void AddTag(const char* kind, std::uint16_t tag) { Add(kind, Bytes{std::uint8_t(tag >> 8), std::uint8_t(tag)}); }
    const std::string& Text() const { return mText; }

private:
    std::set<Bytes> mSeen;
    std::string mText;
};

}  // namespace

std::string BuildFuzzDictionary(const MXF::SDK::MetaMetadata::Dictionary& dictionary)
{
    namespace Keys = MXF::SDK::KLV::Keys;
    namespace Tags = MXF::SDK::IndexTables::IndexTags;
    Writer out;
    out.Add("smpte_prefix", Bytes{0x06, 0x0e, 0x2b, 0x34});
    // Three kinds by four statuses give twelve keys, which differ from the prefix only in bytes 13
    // and 14.
    for (std::uint8_t kind = 2; kind <= 4; ++kind) {
        for (std::uint8_t status = 1; status <= 4; ++status) {
            MXF::SDK::Types::UniversalLabel key = Keys::kPartitionPackPrefix;
            key[13] = kind;
            key[14] = status;
            out.Add("partition_pack", key);
        }
    }
    out.Add("primer_pack", Keys::kPrimerPack);
    out.Add("random_index_pack", Keys::kRandomIndexPack);
    out.Add("fill", Keys::kFill);
    out.Add("index_segment", Keys::kIndexTableSegment);
    // Essence elements of the generic container up to their item type, and the
    // system item of a content package.
    out.Add("essence_element", Bytes{0x06, 0x0e, 0x2b, 0x34, 0x01, 0x02, 0x01, 0x01, 0x0d, 0x01, 0x03, 0x01});
    out.Add("system_item", Bytes{0x06, 0x0e, 0x2b, 0x34, 0x02, 0x05, 0x01, 0x01, 0x0d, 0x01, 0x03, 0x01, 0x04, 0x01});
    for (const auto& set : dictionary.sets())
        out.Add("set", set.key);
    // A local tag of 0 means that the property has no static tag, so there is nothing to write.
    for (const auto& property : dictionary.properties())
        if (property.localTag != 0)
            out.AddTag("tag", property.localTag);
    // A tag that a property above has already supplied stays under its earlier name.
    for (std::uint16_t tag :
         {Tags::kInstanceUID, Tags::kIndexEditRate, Tags::kIndexStartPosition, Tags::kIndexDuration,
          Tags::kEditUnitByteCount, Tags::kIndexSID, Tags::kBodySID, Tags::kSliceCount, Tags::kDeltaEntryArray,
          Tags::kIndexEntryArray, Tags::kPosTableCount, Tags::kExtStartOffset, Tags::kVBEByteCount,
          Tags::kSingleIndexLocation, Tags::kSingleEssenceLocation, Tags::kForwardIndexDirection})
        out.AddTag("index_tag", tag);
    // In a long BER length the low seven bits count the length bytes that follow: 3, 4 and 8 here.
    out.Add("ber_length", Bytes{0x83});
    out.Add("ber_length", Bytes{0x84});
    out.Add("ber_length", Bytes{0x88});
    return out.Text();
}

}  // namespace MxfFuzz
