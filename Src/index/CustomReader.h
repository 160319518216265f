#pragma once
#include <cstdint>
#include <memory>

#include "MXF/SDK/MXFIO/Reader.h"
#include "MXF/SDK/MetaMetadata/Dictionary.h"
#include "MXF/SDK/Packs/RandomIndexPack.h"

namespace Vexilo {

// The plug-in's reader of one MXF file. Beyond the library's reader it accepts a
// Random Index Pack built elsewhere, by the partition scanner, for files that lack
// a usable pack of their own (still being written, or cut short).
class CustomReader : public MXF::SDK::MXFIO::Reader2 {
public:
    // The reader keeps the dictionary alive as long as it lives; a null dictionary
    // is fine for partition and index work.
    CustomReader(MXF::SDK::DataIO::RandomAccessDataSource& source,
                 std::shared_ptr<MXF::SDK::MetaMetadata::Dictionary> dictionary, std::uint32_t blockSize);
    ~CustomReader() override;

    // Adopts the pack for partition navigation; answers the library's verdict (an
    // empty pack is refused). The pack is gone afterwards in every case.
    bool LoadRIP(std::unique_ptr<MXF::SDK::Packs::RandomIndexPack> pack);

private:
    std::shared_ptr<MXF::SDK::MetaMetadata::Dictionary> mDictionary;
};

}  // namespace Vexilo
