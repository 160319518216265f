#pragma once
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "hostsdk/Records.h"

namespace VexiloHost {

// A byte range of a record: offset and length.
struct ByteRange {
    std::size_t offset;
    std::size_t length;
};

// A host record of a fixed size with guard bytes before and after it, so a test
// sees every byte the plug-in changed, inside the record or beyond its ends.
class GuardedRecord {
public:
    static constexpr std::size_t kGuardBytes = 64;
    static constexpr unsigned char kCanary = 0xA5;
    static constexpr unsigned char kFill = 0xCD;

    explicit GuardedRecord(std::size_t size, unsigned char fill = kFill);
    GuardedRecord(GuardedRecord&&) = default;
    GuardedRecord& operator=(GuardedRecord&&) = default;

    void* Data() { return mBytes.data() + kGuardBytes; }
    const void* Data() const { return mBytes.data() + kGuardBytes; }
    std::intptr_t Argument() const { return hostsdk::AsArgument(Data()); }
    std::size_t Size() const { return mSize; }

    template <class T>
    T Read(std::size_t offset) const
    {
        return hostsdk::ReadField<T>(Data(), offset);
    }
    // Writes a field and takes it into the reference contents, so that only the
    // plug-in's own writes count as changes.
    template <class T>
    void Write(std::size_t offset, T value)
    {
        hostsdk::WriteField<T>(Data(), offset, value);
        Snapshot();
    }

    // Makes the current contents the reference that ChangedBytes compares with.
    void Snapshot();
    // Offsets into the record whose byte differs from the reference.
    std::vector<std::size_t> ChangedBytes() const;
    bool GuardsIntact() const;
    // Empty when the guards are intact and every changed byte lies in one of the
    // allowed ranges; otherwise a description of what else changed.
    std::string UnexpectedChanges(std::initializer_list<ByteRange> allowed) const;
    std::string UnexpectedChanges(const std::vector<ByteRange>& allowed) const;

private:
    std::size_t mSize;
    std::vector<unsigned char> mBytes;
    std::vector<unsigned char> mReference;
};

}  // namespace VexiloHost
