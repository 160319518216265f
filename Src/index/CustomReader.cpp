#include "index/CustomReader.h"

namespace Vexilo {

namespace {

MXF::SDK::Templates::SharedPtr<MXF::SDK::MetaMetadata::Dictionary> Borrowed(
    const std::shared_ptr<MXF::SDK::MetaMetadata::Dictionary>& dictionary)
{
    // The reader's own shared pointer only borrows the dictionary; the copy of the
    // owning pointer kept beside it holds it alive.
    return MXF::SDK::Templates::SharedPtr<MXF::SDK::MetaMetadata::Dictionary>(dictionary.get(), false);
}

}  // namespace

CustomReader::CustomReader(MXF::SDK::DataIO::RandomAccessDataSource& source,
                           std::shared_ptr<MXF::SDK::MetaMetadata::Dictionary> dictionary, std::uint32_t blockSize)
    : MXF::SDK::MXFIO::Reader2(source, Borrowed(dictionary), blockSize), mDictionary(std::move(dictionary))
{
}

CustomReader::~CustomReader() = default;

bool CustomReader::LoadRIP(std::unique_ptr<MXF::SDK::Packs::RandomIndexPack> pack)
{
    return loadRIP(std::move(pack));
}

}  // namespace Vexilo
