#pragma once
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "FakeSupport.h"
#include "MXF/SDK/DataIO/FileDataSource.h"
#include "MXF/SDK/Exceptions/Exceptions.h"
#include "MXF/SDK/GenericContainer/ElementKey.h"
#include "MXF/SDK/KLV/Reader.h"

namespace EssenceTest {

// A support interface over a real MXF file: the picture elements are found by
// walking every KLV of the file, as an independent reader would.
class FileSupport : public MemorySupport {
public:
    explicit FileSupport(const std::filesystem::path& path)
        : mSource(std::make_unique<MXF::SDK::DataIO::File::FileDataSource>(path.string()))
    {
        MXF::SDK::KLV::Reader reader(*mSource);
        try {
            while (auto packet = reader.nextKLV()) {
                const auto& key = packet->key();
                if (IsPictureElement(key))
                    mFrames.push_back({packet->valueAbsoluteOffset(), packet->length()});
                packet->value().skipRemaining();
            }
        } catch (const MXF::SDK::Exceptions::BaseException&) {
            // The file ends inside a KLV: the elements before it are what there is.
        }
    }

    bool RawMediaRead(void* buffer, std::uint64_t count, std::uint64_t offset) override
    {
        mReadCounts.push_back(count);
        mSource->seek(offset);
        return mSource->read(static_cast<std::uint8_t*>(buffer), count) == count;
    }

    static bool IsPictureElement(const MXF::SDK::Types::UniversalLabel& key)
    {
        namespace GC = MXF::SDK::GenericContainer;
        const std::uint8_t item = GC::readElementKey(key).itemType;
        return GC::isElementKey(key) &&
               (item == GC::ItemType::kPicture || item == GC::ItemType::kContentPackagePicture);
    }

private:
    std::unique_ptr<MXF::SDK::DataIO::File::FileDataSource> mSource;
};

}  // namespace EssenceTest
