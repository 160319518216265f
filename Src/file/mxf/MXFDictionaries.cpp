#include "file/mxf/MXFDictionaries.h"

#include <mutex>
#include <stdexcept>
#include <string>

#include "MXF/SDK/Exceptions/Exceptions.h"
#include "MXF/SDK/MetaMetadata/DictionaryFile.h"
#include "Tolvar/DirectoryRegistry.h"
#include "Tolvar/PathUtils.h"
#include "brellcore/text/Unicode.h"

namespace MXFUtils {
namespace {

using MXF::SDK::MetaMetadata::kDictionaryFileNames;

constexpr int kDictionaryKinds = 3;

// Slots are filled at initialisation and emptied at shutdown while other host
// threads may copy them, so they are guarded.
std::mutex sSlotsMutex;
DictionaryPtr sSlots[kDictionaryKinds];

std::u16string DictionaryPath(int kind)
{
    const std::u16string path = Tolvar::DirectoryRegistry::FindDirectory(u"dictionaries");
    if (path.empty())
        throw MXF::SDK::Exceptions::IOError("the host names no dictionaries folder", __FILE__, __LINE__);
    return Tolvar::PathUtils::AddTrailingSlash(path) + brellcore::text::AsciiToUTF16(kDictionaryFileNames[kind]);
}

}  // namespace

DictionaryPtr GetDictionary(int kind)
{
    if (kind < 0 || kind >= kDictionaryKinds)
        throw std::invalid_argument("unknown MXF dictionary kind " + std::to_string(kind));
    std::lock_guard<std::mutex> lock(sSlotsMutex);
    if (sSlots[kind])
        return sSlots[kind];
    auto dictionary = std::make_shared<MXF::SDK::MetaMetadata::Dictionary>();
    MXF::SDK::MetaMetadata::Loading::BinaryLoader::load(DictionaryPath(kind), *dictionary);
    sSlots[kind] = dictionary;
    return dictionary;
}

void ReleaseDictionaries()
{
    DictionaryPtr released[kDictionaryKinds];
    {
        std::lock_guard<std::mutex> lock(sSlotsMutex);
        for (int kind = 0; kind < kDictionaryKinds; ++kind)
            released[kind].swap(sSlots[kind]);
    }
    // The dictionaries go here, outside the lock, unless a reader still holds one.
}

}  // namespace MXFUtils
