#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace Vexilo {

// The video part of the host's file-information record (it starts at offset 2
// of that record). Values are little-endian at unaligned offsets, so every
// access copies bytes. The record belongs to the host; this view only points
// into it for the length of one file-information request.
class ImageInfoRecord {
public:
    static constexpr std::size_t kWidth = 0;          // i32
    static constexpr std::size_t kHeight = 4;         // i32, full frame
    static constexpr std::size_t kDepth = 10;         // u16, 32
    static constexpr std::size_t kCodecSubtype = 12;  // u32 codec tag
    static constexpr std::size_t kFieldType = 16;     // u8
    static constexpr std::size_t kFixed20 = 20;       // u8, 5
    static constexpr std::size_t kFixed29 = 29;       // u8, 0
    static constexpr std::size_t kFixed30 = 30;       // u8, 0
    static constexpr std::size_t kPixelAspectNumerator = 32;    // i32
    static constexpr std::size_t kPixelAspectDenominator = 36;  // i32
    static constexpr std::size_t kFixed48 = 48;       // u32, 1 (0 for the catch-all)
    static constexpr std::size_t kFixed52 = 52;       // u32, 1
    static constexpr std::size_t kPulldown = 56;      // u32, 1: the DV frames carry 24p pulldown
    static constexpr std::size_t kPulldownPhase = 60; // u32, the pulldown's cadence and phase
    static constexpr std::size_t kSize = 64;          // bytes the essence descriptors touch

    // Field types.
    static constexpr std::uint8_t kProgressive = 0;
    static constexpr std::uint8_t kUpperFieldFirst = 1;
    static constexpr std::uint8_t kLowerFieldFirst = 2;

    explicit ImageInfoRecord(std::uint8_t* bytes = nullptr) : mBytes(bytes) {}
    std::uint8_t* Bytes() const { return mBytes; }
    explicit operator bool() const { return mBytes != nullptr; }

    std::int32_t Width() const { return Get<std::int32_t>(kWidth); }
    std::int32_t Height() const { return Get<std::int32_t>(kHeight); }
    std::uint8_t FieldType() const { return Get<std::uint8_t>(kFieldType); }
    std::uint32_t CodecSubtype() const { return Get<std::uint32_t>(kCodecSubtype); }
    std::int32_t PixelAspectNumerator() const { return Get<std::int32_t>(kPixelAspectNumerator); }
    std::int32_t PixelAspectDenominator() const { return Get<std::int32_t>(kPixelAspectDenominator); }

    void SetWidth(std::int32_t value) { Set(kWidth, value); }
    void SetHeight(std::int32_t value) { Set(kHeight, value); }
    void SetFieldType(std::uint8_t value) { Set(kFieldType, value); }
    void SetCodecSubtype(std::uint32_t value) { Set(kCodecSubtype, value); }
    void SetPixelAspect(std::int32_t numerator, std::int32_t denominator)
    {
        Set(kPixelAspectNumerator, numerator);
        Set(kPixelAspectDenominator, denominator);
    }

    template <class T>
    T Get(std::size_t offset) const
    {
        T value{};
        if (mBytes)
            std::memcpy(&value, mBytes + offset, sizeof value);
        return value;
    }
    template <class T>
    void Set(std::size_t offset, T value)
    {
        if (mBytes)
            std::memcpy(mBytes + offset, &value, sizeof value);
    }

private:
    static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "the host's records are little-endian");
    std::uint8_t* mBytes;
};

}  // namespace Vexilo
