/*
 * Turns the summary of an index cache into JSON text and back. Reading cuts the text out of a byte
 * block, parses it and picks members by name; writing builds an object with the same names. Text
 * that is no JSON object throws, but absent members just get fallback values, so the caller has to
 * check version and ranges.
 */
#include "index/IndexCacheSummary.h"

#include <cstring>
#include <stdexcept>
#include <string_view>

#include "brellcore/json/JSON.h"

namespace Vexilo {

namespace json = brellcore::json;

namespace {

// Reading and writing share these names, so changing one makes that member of existing cache files
// count as absent.
constexpr char16_t kVersion[] = u"mVersion";
constexpr char16_t kOffsetInShot[] = u"mOffsetInShot";
constexpr char16_t kDuration[] = u"mDuration";
constexpr char16_t kTotalEntryCount[] = u"mIndexTableTotalEntryCount";
constexpr char16_t kCannotRead[] = u"mHasIndexThatSDKCannotRead";
constexpr char16_t kEditUnitsPerSegment[] = u"mEditUnitsPerIndexSegment";
constexpr char16_t kMediaFileSize[] = u"mMediaFileSize";
constexpr char16_t kWrapper[] = u"SerializerWrappedObject";

// A number member as a 64-bit value; the parser keeps integers above the signed
// range unsigned, and both come back with their bits.
std::uint64_t NumberBits(const boost::any& object, std::u16string_view key)
{
    const boost::any* value = json::GetVariantInObject(object, key);
    // An absent member and one that is no integer both give 0, the same as a stored 0.
    if (!value)
        return 0;
    if (const auto* unsignedValue = boost::any_cast<std::uint64_t>(value))
        return *unsignedValue;
    std::int64_t number = 0;
    if (json::GetJSONInteger(*value, number))
        return static_cast<std::uint64_t>(number);
    return 0;
}

std::int64_t SignedNumber(const boost::any& object, std::u16string_view key)
{
    // A stored -1 arrives as 0xFFFFFFFFFFFFFFFF and becomes -1 again here.
    return static_cast<std::int64_t>(NumberBits(object, key));
}

}  // namespace

IndexCacheSummary ParseIndexCacheSummary(const std::uint8_t* bytes, std::size_t length)
{
    std::size_t textLength = 0;
    if (bytes) {
        // The text ends at the first zero byte, as the block is padded with zeros; without one,
        // the whole length is text.
        const void* nul = length > 0 ? std::memchr(bytes, 0, length) : nullptr;
        textLength = nul ? static_cast<std::size_t>(static_cast<const std::uint8_t*>(nul) - bytes) : length;
    }
    const json::JSONValuePtr parsed =
        json::JSONParse(std::string_view(reinterpret_cast<const char*>(bytes), textLength));
    if (!parsed || !json::GetJSONObject(*parsed))
        throw std::runtime_error("JSON not well-formed");
    // This points into the parsed value, which therefore has to outlive the read below.
    const boost::any* object = parsed.get();
    if (const boost::any* inner = json::GetVariantInObject(*object, kWrapper)) {
        if (!json::GetJSONObject(*inner))
            throw std::runtime_error("JSON not well-formed");
        object = inner;
    }
    return ReadIndexCacheSummary(*object);
}

IndexCacheSummary ReadIndexCacheSummary(const boost::any& object)
{
    IndexCacheSummary summary;
    // Cutting 0x100000001 to 32 bits would give 1, which could pass for a real version.
    const std::uint64_t version = NumberBits(object, kVersion);
    // A version that does not fit is no version this system knows.
    summary.mVersion = version <= 0xffffffffu ? static_cast<std::uint32_t>(version) : 0xffffffffu;
    summary.mOffsetInShot = SignedNumber(object, kOffsetInShot);
    summary.mDuration = SignedNumber(object, kDuration);
    // Tested first so that an absent count keeps the struct's default and is not set to 0.
    if (json::ObjectHasProperty(object, kTotalEntryCount))
        summary.mIndexTableTotalEntryCount = SignedNumber(object, kTotalEntryCount);
    if (const boost::any* flag = json::GetVariantInObject(object, kCannotRead))
        json::GetJSONBool(*flag, summary.mHasIndexThatSDKCannotRead);
    summary.mEditUnitsPerIndexSegment = SignedNumber(object, kEditUnitsPerSegment);
    // An absent size reads as 0, and LoadIndexCache then skips its comparison with the media file.
    summary.mMediaFileSize = NumberBits(object, kMediaFileSize);
    return summary;
}

boost::any WriteIndexCacheSummary(const IndexCacheSummary& summary)
{
    boost::any object = json::MakeJSONObject();
    json::AddToObject(object, kVersion, static_cast<std::uint64_t>(summary.mVersion));
    json::AddToObject(object, kOffsetInShot, summary.mOffsetInShot);
    json::AddToObject(object, kDuration, summary.mDuration);
    json::AddToObject(object, kTotalEntryCount, summary.mIndexTableTotalEntryCount);
    json::AddToObject(object, kCannotRead, summary.mHasIndexThatSDKCannotRead);
    json::AddToObject(object, kEditUnitsPerSegment, summary.mEditUnitsPerIndexSegment);
    json::AddToObject(object, kMediaFileSize, summary.mMediaFileSize);
    return object;
}

// The text has to fit in kIndexCacheSummaryBytes: SaveIndexCache resizes it to that length and
// puts the segments right behind.
std::string SerializeIndexCacheSummary(const IndexCacheSummary& summary)
{
    return json::GetJSONUTF8String(WriteIndexCacheSummary(summary));
}

}  // namespace Vexilo
