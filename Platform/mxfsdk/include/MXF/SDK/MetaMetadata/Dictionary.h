#pragma once
#include <cstdint>
#include <string>

#include "MXF/SDK/Export.h"

namespace MXF {
namespace SDK {
namespace MetaMetadata {

// The definitions of metadata sets and properties that header-metadata parsing uses.
class MXFSDK_API Dictionary {
public:
    Dictionary();
    ~Dictionary();

    std::uint16_t kind() const { return mKind; }
    void setKind(std::uint16_t kind) { mKind = kind; }
    std::uint32_t entryCount() const { return mEntryCount; }
    void setEntryCount(std::uint32_t count) { mEntryCount = count; }

private:
    std::uint16_t mKind = 0;
    std::uint32_t mEntryCount = 0;
};

namespace Loading {

class MXFSDK_API BinaryLoader {
public:
    // Fills the dictionary from one of our dictionary files (UTF-16 path).
    // Throws an IOError when the file cannot be read and an InvalidFormat when
    // it is not a dictionary file of a known format version.
    static void load(const std::u16string& path, Dictionary& dictionary);
};

}  // namespace Loading
}  // namespace MetaMetadata
}  // namespace SDK
}  // namespace MXF
