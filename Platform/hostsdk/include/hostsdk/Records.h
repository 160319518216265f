#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace hostsdk {

// Host records are packed little-endian byte layouts; fields may be unaligned.
// These helpers read and write one field at a byte offset of a record. The
// plug-in and the host are both little-endian builds, so a plain copy of the
// value's bytes is the wire form.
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

// Pointer-sized selector arguments carry record addresses.
inline void* AsRecord(std::intptr_t argument) { return reinterpret_cast<void*>(argument); }
inline std::intptr_t AsArgument(const void* record) { return reinterpret_cast<std::intptr_t>(record); }

}  // namespace hostsdk
