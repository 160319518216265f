#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "MXF/SDK/DataIO/DataSink.h"
#include "MXF/SDK/Export.h"
#include "MXF/SDK/MetaMetadata/Dictionary.h"
#include "MXF/SDK/Metadata/PartitionMetadata.h"
#include "MXF/SDK/Templates/SharedPtr.h"
#include "MXF/SDK/Types/Factories.h"
#include "MXF/SDK/Types/UTF16String.h"
#include "MXF/SDK/Types/UUID.h"
#include "MXF/SDK/Types/UniversalLabel.h"

namespace MXF {
namespace SDK {
namespace OPBuilders {

struct MXFSDK_API ProductVersion {
    std::uint16_t major = 0, minor = 0, patch = 0, build = 0, release = 0;
};

// Starts the header metadata of a file of an operational pattern: a Preface with one
// Identification (company, product, version, product UID and version, date) and an
// empty ContentStorage, and the Preface's batch of essence containers. Packages and
// descriptors are added by the caller; metadata() is the model to add them to and
// serialise. The model is made on the first call of metadata(); settings changed
// after that make a fresh one.
class MXFSDK_API GenericOPBuilder {
public:
    GenericOPBuilder(Templates::SharedPtr<MetaMetadata::Dictionary> dictionary, const Types::UTF16String& company,
                     const Types::UTF16String& product, const Types::UTF16String& version, const Types::UUID& productUID,
                     const ProductVersion& productVersion, const Types::TimeStamp& date,
                     const Types::UniversalLabel& wrappingContext);
    virtual ~GenericOPBuilder();

    // Without the "multiple wrappings" label that otherwise joins the batch when it
    // holds more than one essence container.
    void suppressMultipleWrappingsUL(bool suppress);
    void addEssenceContainer(const Types::UniversalLabel& label);
    const std::vector<Types::UniversalLabel>& essenceContainers() const { return mContainers; }

    Metadata::PartitionMetadata& metadata();
    // Primer and sets (4-byte BER lengths), then fill up to minimumSize.
    std::uint64_t serialize(DataIO::DataSink& sink, std::uint64_t minimumSize = 0);

    virtual Types::UniversalLabel operationalPattern() const;

protected:
    void build();

private:
    Templates::SharedPtr<MetaMetadata::Dictionary> mDictionary;
    Types::UTF16String mCompany, mProduct, mVersion;
    Types::UUID mProductUID;
    ProductVersion mProductVersion;
    Types::TimeStamp mDate;
    std::vector<Types::UniversalLabel> mContainers;
    bool mSuppressMultiple = false;
    std::unique_ptr<Metadata::PartitionMetadata> mMetadata;
    bool mBuilt = false;
};

// The same for OP-Atom files (one essence track per file).
class MXFSDK_API OPAtomBuilder : public GenericOPBuilder {
public:
    using GenericOPBuilder::GenericOPBuilder;
    ~OPAtomBuilder() override;
    Types::UniversalLabel operationalPattern() const override;
};

}  // namespace OPBuilders
}  // namespace SDK
}  // namespace MXF
