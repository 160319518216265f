#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "brellcore/Export.h"

namespace brellcore {
namespace filesupport {

// A readable byte source with little-endian integer reads. A read that runs
// past the end gives 0 and sets the failure state, which stays until
// ClearFailure; the position then stands at the end.
class BRELLCORE_API IPlatformByteStream {
public:
    virtual ~IPlatformByteStream();

    // Copies up to count bytes; answers how many were read.
    virtual std::size_t Read(void* buffer, std::size_t count) = 0;
    // Moves to an absolute position; false (position unchanged) beyond the end.
    virtual bool Seek(std::uint64_t position) = 0;
    virtual std::uint64_t Position() const = 0;
    virtual std::uint64_t Size() const = 0;

    bool ReadU8(std::uint8_t& value);
    bool ReadU16(std::uint16_t& value);
    bool ReadU32(std::uint32_t& value);
    bool Good() const { return !mFailed; }
    void ClearFailure() { mFailed = false; }

    // A stream over a file opened for reading, or null when it cannot be opened.
    static std::unique_ptr<IPlatformByteStream> OpenForReading(std::u16string_view path);
    // A stream over a copy of the bytes.
    static std::unique_ptr<IPlatformByteStream> FromBytes(std::vector<std::uint8_t> bytes);

protected:
    IPlatformByteStream() = default;

private:
    bool ReadLE(std::uint32_t& value, std::size_t size);
    bool mFailed = false;
};

inline IPlatformByteStream& operator>>(IPlatformByteStream& stream, std::uint8_t& value)
{
    stream.ReadU8(value);
    return stream;
}
inline IPlatformByteStream& operator>>(IPlatformByteStream& stream, std::uint16_t& value)
{
    stream.ReadU16(value);
    return stream;
}
inline IPlatformByteStream& operator>>(IPlatformByteStream& stream, std::uint32_t& value)
{
    stream.ReadU32(value);
    return stream;
}

}  // namespace filesupport
}  // namespace brellcore
