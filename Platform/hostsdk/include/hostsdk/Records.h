#pragma once
#include <cstdint>
#include <cstring>

namespace hostsdk {

// Host records are packed little-endian byte layouts; fields may be unaligned.
// These helpers read and write one field at a byte offset of a record.
template <class T>
inline T ReadField(const void* record, std::size_t offset)
{
    T value;
    std::memcpy(&value, static_cast<const unsigned char*>(record) + offset, sizeof(T));
    return value;
}

template <class T>
inline void WriteField(void* record, std::size_t offset, T value)
{
    std::memcpy(static_cast<unsigned char*>(record) + offset, &value, sizeof(T));
}

}  // namespace hostsdk
