/*
 * Entry point to the object graph of the header metadata. A caller gets the Preface from
 * findPreface(), goes on to its ContentStorage, and from there reaches the packages and the
 * EssenceContainerData sets, which lead back to a package through its UID. Links to other sets
 * come back as raw pointers that may be null, and lists of sets are returned by value.
 */
#pragma once
#include <vector>

#include "MXF/SDK/Metadata/PartitionMetadata.h"
#include "MXF/SDK/Metadata/Structural/InterchangeObject.h"

namespace MXF {
namespace SDK {
namespace Metadata {
namespace Structural {

class Identification;
class ContentStorage;
class EssenceContainerData;
// Defined in Packages.h, which this header does not include; code that dereferences a package
// pointer has to include it.
class GenericPackage;

// The root set of the header metadata, with the sets of file-level description it
// refers to.
class MXFSDK_API Preface : public InterchangeObject {
public:
    using InterchangeObject::InterchangeObject;
    ~Preface() override;

    const Types::TimeStamp* lastModifiedDate() const;
    const std::uint16_t* version() const;
    const std::uint32_t* objectModelVersion() const;
    std::vector<Identification*> identifications() const;
    // Builds the whole list just to count it. In a loop, take identifications() once and walk that
    // vector.
    std::size_t identificationCount() const { return identifications().size(); }
    Identification* identification(std::size_t index) const;
    ContentStorage* contentStorage() const;
    // The primary package, a weak reference.
    GenericPackage* primaryPackage() const;
    const Types::UniversalLabel* operationalPattern() const;
    // Unlike identifications(), this returns a pointer that can be null, so it cannot go straight
    // into a range-for.
    const std::vector<Types::UniversalLabel>* essenceContainers() const;
    std::size_t essenceContainerCount() const;
    const Types::UniversalLabel* essenceContainer(std::size_t index) const;
    // Works by position, and a removal can renumber the labels behind it, so remove several from
    // the highest index down.
    bool removeEssenceContainer(std::size_t index);
    const std::vector<Types::UniversalLabel>* dmSchemes() const;
    // Has three outcomes: null when not stated, else a pointer to true or false.
    const bool* isRIPPresent() const;
};

class MXFSDK_API Identification : public InterchangeObject {
public:
    using InterchangeObject::InterchangeObject;
    ~Identification() override;

    // The generationUID() of other sets refers to this value, which shows which Identification
    // last modified them. It is distinct from the generationUID() inherited here.
    const Types::UUID* thisGenerationUID() const;
    const Types::UTF16String* companyName() const;
    const Types::UTF16String* productName() const;
    const ProductVersion* productVersion() const;
    const Types::UTF16String* versionString() const;
    const Types::UUID* productUID() const;
    const Types::TimeStamp* modificationDate() const;
    const ProductVersion* toolkitVersion() const;
    const Types::UTF16String* platform() const;

    // The setters cover the two names, the version text and the product UID. Setting the version
    // text is a separate matter from productVersion(), which has no setter here.
    void setCompanyName(const Types::UTF16String& name);
    void setProductName(const Types::UTF16String& name);
    void setVersionString(const Types::UTF16String& version);
    void setProductUID(const Types::UUID& uid);
};

class MXFSDK_API ContentStorage : public InterchangeObject {
public:
    using InterchangeObject::InterchangeObject;
    ~ContentStorage() override;

    // Packages in file order.
    std::vector<GenericPackage*> packages() const;
    std::size_t packageCount() const { return packages().size(); }
    GenericPackage* package(std::size_t index) const;
    std::vector<EssenceContainerData*> essenceContainerDataList() const;
    std::size_t essenceContainerDataCount() const { return essenceContainerDataList().size(); }
    EssenceContainerData* essenceContainerData(std::size_t index) const;
};

class MXFSDK_API EssenceContainerData : public InterchangeObject {
public:
    using InterchangeObject::InterchangeObject;
    ~EssenceContainerData() override;

    // A UID here with a null linkedPackage() means that the link exists but its target is not
    // loaded.
    const Types::UMID32* linkedPackageUID() const;
    // The package whose PackageUID is the linked package UID, when it is loaded.
    GenericPackage* linkedPackage() const;
    // These stream IDs match the indexSID and bodySID fields of PartitionPack, which is how a
    // package is tied to the partitions holding its index and essence.
    const std::uint32_t* indexSID() const;
    const std::uint32_t* bodySID() const;
};

// The Preface of a header metadata (the first one loaded), or null.
MXFSDK_API Preface* findPreface(const PartitionMetadata& metadata);
// Takes const metadata but answers a mutable Preface, as the first overload does, so const
// metadata does not keep its sets from being changed.
MXFSDK_API Preface* findPreface(const PartitionMetadata* metadata);

}  // namespace Structural
}  // namespace Metadata
}  // namespace SDK
}  // namespace MXF
