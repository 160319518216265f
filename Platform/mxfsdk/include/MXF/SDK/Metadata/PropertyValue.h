#pragma once
#include <cstdint>
#include <variant>
#include <vector>

#include "MXF/SDK/Export.h"
#include "MXF/SDK/MetaMetadata/PropertyType.h"
#include "MXF/SDK/Types/Factories.h"
#include "MXF/SDK/Types/LocalTag.h"
#include "MXF/SDK/Types/Rational.h"
#include "MXF/SDK/Types/UMID32.h"
#include "MXF/SDK/Types/UTF16String.h"
#include "MXF/SDK/Types/UUID.h"
#include "MXF/SDK/Types/UniversalLabel.h"

namespace MXF {
namespace SDK {
namespace Metadata {

struct ProductVersion {
    std::uint16_t major = 0, minor = 0, patch = 0, build = 0, release = 0;
};

// One (component code, bit depth) entry of an RGBA pixel layout.
struct RGBALayoutItem {
    std::uint8_t code = 0;
    std::uint8_t depth = 0;
};

// One component of a JPEG 2000 picture: Ssiz, XRsiz, YRsiz.
struct J2KComponentSizing {
    std::uint8_t ssiz = 0, xrsiz = 0, yrsiz = 0;
};

// A decoded property value. Integers keep their coded width; Position and Length
// are int64_t, VersionType uint16_t, strong and weak references UUIDs, Raw bytes a
// byte vector. monostate marks a value that could not be decoded (its raw bytes are
// still kept).
using PropertyValue =
    std::variant<std::monostate, std::uint8_t, std::uint16_t, std::uint32_t, std::uint64_t, std::int8_t, std::int16_t,
                 std::int32_t, std::int64_t, bool, Types::Rational, Types::UniversalLabel, Types::UUID, Types::UMID32,
                 Types::TimeStamp, Types::UTF16String, ProductVersion, std::vector<Types::UUID>,
                 std::vector<Types::UniversalLabel>, std::vector<std::uint32_t>, std::vector<std::int32_t>,
                 std::vector<RGBALayoutItem>, std::vector<J2KComponentSizing>, std::vector<std::uint8_t>>;

// The C++ type of a property of each coded type: the alternative of PropertyValue
// that decodePropertyValue gives for it, and the value type of the typed getters.
template <MetaMetadata::PropertyType>
struct PropertyValueType;
template <MetaMetadata::PropertyType Type>
using ValueOf = typename PropertyValueType<Type>::type;

#define MXF_VALUE_TYPE(Coded, Cpp)                                  \
    template <>                                                     \
    struct PropertyValueType<MetaMetadata::PropertyType::Coded> {   \
        using type = Cpp;                                           \
    };
MXF_VALUE_TYPE(UInt8, std::uint8_t)
MXF_VALUE_TYPE(UInt16, std::uint16_t)
MXF_VALUE_TYPE(UInt32, std::uint32_t)
MXF_VALUE_TYPE(UInt64, std::uint64_t)
MXF_VALUE_TYPE(Int8, std::int8_t)
MXF_VALUE_TYPE(Int16, std::int16_t)
MXF_VALUE_TYPE(Int32, std::int32_t)
MXF_VALUE_TYPE(Int64, std::int64_t)
MXF_VALUE_TYPE(Boolean, bool)
MXF_VALUE_TYPE(Rational, Types::Rational)
MXF_VALUE_TYPE(UL, Types::UniversalLabel)
MXF_VALUE_TYPE(UUID, Types::UUID)
MXF_VALUE_TYPE(UMID, Types::UMID32)
MXF_VALUE_TYPE(Timestamp, Types::TimeStamp)
MXF_VALUE_TYPE(UTF16String, Types::UTF16String)
MXF_VALUE_TYPE(VersionType, std::uint16_t)
MXF_VALUE_TYPE(ProductVersion, ProductVersion)
MXF_VALUE_TYPE(StrongRef, Types::UUID)
MXF_VALUE_TYPE(WeakRef, Types::UUID)
MXF_VALUE_TYPE(StrongRefArray, std::vector<Types::UUID>)
MXF_VALUE_TYPE(WeakRefArray, std::vector<Types::UUID>)
MXF_VALUE_TYPE(ULBatch, std::vector<Types::UniversalLabel>)
MXF_VALUE_TYPE(UInt32Batch, std::vector<std::uint32_t>)
MXF_VALUE_TYPE(Int32Array, std::vector<std::int32_t>)
MXF_VALUE_TYPE(RGBALayout, std::vector<RGBALayoutItem>)
MXF_VALUE_TYPE(J2KComponentSizing, std::vector<J2KComponentSizing>)
MXF_VALUE_TYPE(Raw, std::vector<std::uint8_t>)
MXF_VALUE_TYPE(Position, std::int64_t)
MXF_VALUE_TYPE(Length, std::int64_t)
#undef MXF_VALUE_TYPE

// Decodes a coded value; answers monostate when the bytes do not fit the type (a
// batch whose count and item size do not match its length, a fixed-size value of
// another size). Never reads outside [data, data + size).
MXFSDK_API PropertyValue decodePropertyValue(MetaMetadata::PropertyType type, const std::uint8_t* data,
                                             std::size_t size);
// Codes a value as a local set item stores it. Throws Exceptions::InvalidFormat when
// the value does not hold the type's kind of data.
MXFSDK_API std::vector<std::uint8_t> encodePropertyValue(MetaMetadata::PropertyType type,
                                                         const PropertyValue& value);

// A property of a loaded set.
struct MXFSDK_API Property {
    Types::LocalTag tag;
    // The property's UL as the primer or dictionary gives it; null for a tag nobody
    // defines.
    Types::UniversalLabel ul;
    // Index of its definition in the dictionary, or -1 for a dark property (one
    // the dictionary does not know: its value is kept as raw bytes only).
    std::int32_t definition = -1;
    std::int32_t modelId = -1;
    PropertyValue value;
    std::vector<std::uint8_t> raw;

    bool isDark() const { return definition < 0; }
    bool isDecoded() const { return !std::holds_alternative<std::monostate>(value); }
};

}  // namespace Metadata
}  // namespace SDK
}  // namespace MXF
