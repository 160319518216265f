/*
 * Converts property values between their big-endian bytes and the PropertyValue variant. Decoding
 * is driven by the dictionary type and answers std::monostate when the bytes do not fit it, so one
 * bad property does not stop a load. Encoding is driven by the alternative held in the variant and
 * throws on a mismatch. The encoder passes its result back through the decoder, so the two halves
 * must agree on every layout: a type added to one needs its counterpart in the other.
 */
#include "MXF/SDK/Metadata/PropertyValue.h"

#include "MXF/SDK/Exceptions/Exceptions.h"
#include "MXF/SDK/KLV/ByteReader.h"

namespace MXF {
namespace SDK {
namespace Metadata {
namespace {

using MetaMetadata::PropertyType;

// Reads the 8-byte header of an array or batch and checks that exactly `count`
// items of `itemSize` bytes follow. Some writers give an item size of 0 for an empty
// batch; that is accepted.
bool BatchHeader(KLV::ByteReader& in, std::uint32_t itemSize, std::uint32_t& count)
{
    // The count and the item size take four bytes each, so anything shorter has no complete
    // header.
    if (in.remaining() < 8)
        return false;
    count = in.u32();
    const std::uint32_t size = in.u32();
    // An empty batch is valid only if nothing follows the header; its item size is not looked at.
    if (count == 0)
        return in.remaining() == 0;
    if (size != itemSize)
        return false;
    // The product is taken in 64 bits. In 32 bits a count of 0x10000000 with 16-byte items would
    // wrap to 0 and match an empty remainder.
    return static_cast<std::uint64_t>(count) * itemSize == in.remaining();
}

// Reads a whole array or batch, or gives std::monostate if the header does not match the data.
// readItem must consume exactly itemSize bytes, because the header check is the only length check
// made here.
template <class T, class F>
PropertyValue Batch(KLV::ByteReader& in, std::uint32_t itemSize, F readItem)
{
    std::uint32_t count = 0;
    if (!BatchHeader(in, itemSize, count))
        return std::monostate();
    std::vector<T> items;
    // The count has been compared with the bytes present, so a false count cannot cause a huge
    // reservation.
    items.reserve(count);
    for (std::uint32_t i = 0; i < count; ++i)
        items.push_back(readItem(in));
    return items;
}

}  // namespace

PropertyValue decodePropertyValue(PropertyType type, const std::uint8_t* data, std::size_t size)
{
    KLV::ByteReader in(data, size);
    // Types of fixed size need an exact match; longer data is refused as well as shorter, and
    // nothing is read before the test.
    auto fixed = [&](std::size_t n) { return size == n; };
    switch (type) {
    case PropertyType::UInt8:
        return fixed(1) ? PropertyValue(in.u8()) : std::monostate();
    case PropertyType::UInt16:
    case PropertyType::VersionType:
        return fixed(2) ? PropertyValue(in.u16()) : std::monostate();
    case PropertyType::UInt32:
        return fixed(4) ? PropertyValue(in.u32()) : std::monostate();
    case PropertyType::UInt64:
        return fixed(8) ? PropertyValue(in.u64()) : std::monostate();
    case PropertyType::Int8:
        return fixed(1) ? PropertyValue(in.i8()) : std::monostate();
    case PropertyType::Int16:
        return fixed(2) ? PropertyValue(in.i16()) : std::monostate();
    case PropertyType::Int32:
        return fixed(4) ? PropertyValue(in.i32()) : std::monostate();
    case PropertyType::Int64:
    case PropertyType::Position:
    case PropertyType::Length:
        return fixed(8) ? PropertyValue(in.i64()) : std::monostate();
    case PropertyType::Boolean:
        // Any nonzero byte reads as true, whereas the encoder writes 1.
        return fixed(1) ? PropertyValue(in.u8() != 0) : std::monostate();
    case PropertyType::Rational: {
        if (!fixed(8))
            return std::monostate();
        // The numerator is read in its own statement because C++ does not fix the order in which
        // function arguments are evaluated, and two reads in one call could swap the numbers.
        const std::int32_t num = in.i32();
        return Types::Rational(num, in.i32());
    }
    case PropertyType::UL:
        return fixed(16) ? PropertyValue(in.ul()) : std::monostate();
    case PropertyType::UUID:
    case PropertyType::StrongRef:
    case PropertyType::WeakRef:
        // The constructor takes the bytes directly from data, which the size test has shown to
        // hold all 16.
        return fixed(16) ? PropertyValue(Types::UUID(data)) : std::monostate();
    case PropertyType::UMID:
        return fixed(32) ? PropertyValue(Types::UMID32(data)) : std::monostate();
    case PropertyType::Timestamp: {
        if (!fixed(8))
            return std::monostate();
        Types::TimeStamp t;
        t.year = in.i16();
        t.month = in.u8();
        t.day = in.u8();
        t.hours = in.u8();
        t.minutes = in.u8();
        t.seconds = in.u8();
        t.quarterMilliseconds = in.u8();
        return t;
    }
    case PropertyType::UTF16String:
        return Types::UTF16String::fromBigEndianBytes(data, size);
    case PropertyType::ProductVersion: {
        if (!fixed(10))
            return std::monostate();
        ProductVersion v;
        v.major = in.u16();
        v.minor = in.u16();
        v.patch = in.u16();
        v.build = in.u16();
        v.release = in.u16();
        return v;
    }
    case PropertyType::StrongRefArray:
    case PropertyType::WeakRefArray:
        return Batch<Types::UUID>(in, 16, [](KLV::ByteReader& r) {
            std::uint8_t b[16];
            r.bytes(b, 16);
            return Types::UUID(b);
        });
    case PropertyType::ULBatch:
        return Batch<Types::UniversalLabel>(in, 16, [](KLV::ByteReader& r) { return r.ul(); });
    case PropertyType::UInt32Batch:
        return Batch<std::uint32_t>(in, 4, [](KLV::ByteReader& r) { return r.u32(); });
    case PropertyType::Int32Array:
        return Batch<std::int32_t>(in, 4, [](KLV::ByteReader& r) { return r.i32(); });
    case PropertyType::J2KComponentSizing:
        return Batch<J2KComponentSizing>(in, 3, [](KLV::ByteReader& r) {
            J2KComponentSizing c;
            c.ssiz = r.u8();
            c.xrsiz = r.u8();
            c.yrsiz = r.u8();
            return c;
        });
    case PropertyType::RGBALayout: {
        // A layout is a row of two-byte pairs without a batch header, at most eight of them.
        // Shorter layouts are accepted, but an odd size would leave half a pair.
        if (size % 2 != 0 || size > 16)
            return std::monostate();
        std::vector<RGBALayoutItem> items;
        for (std::size_t i = 0; i < size / 2; ++i) {
            RGBALayoutItem item;
            item.code = in.u8();
            item.depth = in.u8();
            // The terminating pair is not stored: 16 bytes with three used pairs and then zeros
            // give three items, and the encoder restores the zeros.
            if (item.code == 0)
                break;  // the layout ends at the first zero code
            items.push_back(item);
        }
        return items;
    }
    case PropertyType::Raw:
        // Raw accepts any size; empty data gives an empty vector, which is still a value and not
        // std::monostate.
        return std::vector<std::uint8_t>(data, data + size);
    }
    return std::monostate();
}

namespace {

// Visitor with one overload for each kind of value, all appending to out. The fields must be
// written in the order in which decodePropertyValue reads them.
struct Encoder {
    PropertyType type;
    KLV::ByteWriter out;

    [[noreturn]] void mismatch() const
    {
        throw Exceptions::InvalidFormat("property value does not match its type", __FILE__, __LINE__);
    }
    // An empty variant has no bytes to stand for it, so setting a property to "no value" fails;
    // removing the property is a separate operation.
    void operator()(std::monostate) { mismatch(); }
    void operator()(std::uint8_t v) { out.u8(v); }
    void operator()(std::uint16_t v) { out.u16(v); }
    void operator()(std::uint32_t v) { out.u32(v); }
    void operator()(std::uint64_t v) { out.u64(v); }
    // Signed numbers are written through the unsigned type of the same width, which keeps the
    // two's complement bits: -1 becomes 0xFF and the decoder reads it back as -1.
    void operator()(std::int8_t v) { out.u8(static_cast<std::uint8_t>(v)); }
    void operator()(std::int16_t v) { out.u16(static_cast<std::uint16_t>(v)); }
    void operator()(std::int32_t v) { out.u32(static_cast<std::uint32_t>(v)); }
    void operator()(std::int64_t v) { out.u64(static_cast<std::uint64_t>(v)); }
    void operator()(bool v) { out.u8(v ? 1 : 0); }
    void operator()(const Types::Rational& v)
    {
        out.u32(static_cast<std::uint32_t>(v.numerator));
        out.u32(static_cast<std::uint32_t>(v.denominator));
    }
    void operator()(const Types::UniversalLabel& v) { out.ul(v); }
    void operator()(const Types::UUID& v) { out.bytes(v.data(), 16); }
    void operator()(const Types::UMID32& v) { out.bytes(v.data(), 32); }
    void operator()(const Types::TimeStamp& t)
    {
        out.u16(static_cast<std::uint16_t>(t.year));
        out.u8(t.month);
        out.u8(t.day);
        out.u8(t.hours);
        out.u8(t.minutes);
        out.u8(t.seconds);
        out.u8(t.quarterMilliseconds);
    }
    void operator()(const Types::UTF16String& s)
    {
        const std::string bytes = s.toBigEndianBytes();
        out.bytes(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    }
    void operator()(const ProductVersion& v)
    {
        out.u16(v.major);
        out.u16(v.minor);
        out.u16(v.patch);
        out.u16(v.build);
        out.u16(v.release);
    }
    void operator()(const std::vector<Types::UUID>& v)
    {
        // Three UUIDs give count 3, item size 16 and then 48 bytes, 56 in all.
        header(v.size(), 16);
        for (const auto& id : v)
            out.bytes(id.data(), 16);
    }
    void operator()(const std::vector<Types::UniversalLabel>& v)
    {
        header(v.size(), 16);
        for (const auto& ul : v)
            out.ul(ul);
    }
    void operator()(const std::vector<std::uint32_t>& v)
    {
        header(v.size(), 4);
        for (auto x : v)
            out.u32(x);
    }
    void operator()(const std::vector<std::int32_t>& v)
    {
        header(v.size(), 4);
        for (auto x : v)
            out.u32(static_cast<std::uint32_t>(x));
    }
    void operator()(const std::vector<RGBALayoutItem>& v)
    {
        // Eight pairs fill the 16 bytes that the decoder accepts at most.
        if (v.size() > 8)
            mismatch();
        for (const auto& item : v) {
            out.u8(item.code);
            out.u8(item.depth);
        }
        // Unused places are filled with zero pairs, so the result is 16 bytes whatever the number
        // of items; the first zero code marks the end for the decoder.
        for (std::size_t i = v.size(); i < 8; ++i) {
            out.u8(0);
            out.u8(0);
        }
    }
    void operator()(const std::vector<J2KComponentSizing>& v)
    {
        // The item size 3 is the three single bytes written below for each component.
        header(v.size(), 3);
        for (const auto& c : v) {
            out.u8(c.ssiz);
            out.u8(c.xrsiz);
            out.u8(c.yrsiz);
        }
    }
    void operator()(const std::vector<std::uint8_t>& v) { out.bytes(v.data(), v.size()); }
    // Writes the count before the item size, as BatchHeader expects. An empty vector still gets
    // these eight bytes, with a count of 0.
    void header(std::size_t count, std::uint32_t size)
    {
        out.u32(static_cast<std::uint32_t>(count));
        out.u32(size);
    }
};

}  // namespace

std::vector<std::uint8_t> encodePropertyValue(PropertyType type, const PropertyValue& value)
{
    Encoder encoder{type, {}};
    // The visitor is passed as an lvalue, so the bytes collect in this encoder's out and can be
    // read afterwards.
    std::visit(encoder, value);
    // The round trip through the decoder checks that the value has the type's kind.
    const auto& bytes = encoder.out.data();
    // A 32-bit value given for a UInt16 property encodes to 4 bytes, the decoder wants 2 and
    // returns std::monostate, and the call throws. Batches are tested in the same way through
    // their item size.
    if (std::holds_alternative<std::monostate>(decodePropertyValue(type, bytes.data(), bytes.size())))
        encoder.mismatch();
    return bytes;
}

}  // namespace Metadata
}  // namespace SDK
}  // namespace MXF
