/*
 * Implements the top of the metadata tree: the preface, its identifications, and the content
 * storage with its packages and essence container data. A reader starts with findPreface(), goes
 * on to contentStorage() and from there to packages or essence container records. Those steps
 * follow stored references, whereas linkedPackage() has no reference to follow and searches all
 * sets for an equal package UID. Each step can yield null, so a chain of calls needs a check at
 * every link.
 */
#include "MXF/SDK/Metadata/Structural/Preface.h"

#include "MXF/SDK/Metadata/Structural/Packages.h"
#include "Metadata/Structural/Getter.h"

namespace MXF {
namespace SDK {
namespace Metadata {
namespace Structural {

InterchangeObject::~InterchangeObject() = default;
MXF_GETTER(InterchangeObject, generationUID, InterchangeObject, GenerationUID)

Preface::~Preface() = default;
MXF_GETTER(Preface, lastModifiedDate, Preface, LastModifiedDate)
MXF_GETTER(Preface, version, Preface, Version)
MXF_GETTER(Preface, objectModelVersion, Preface, ObjectModelVersion)
MXF_GETTER(Preface, operationalPattern, Preface, OperationalPattern)
MXF_GETTER(Preface, essenceContainers, Preface, EssenceContainers)
MXF_GETTER(Preface, dmSchemes, Preface, DMSchemes)
MXF_GETTER(Preface, isRIPPresent, Preface, IsRIPPresent)

std::vector<Identification*> Preface::identifications() const
{
    return references<Identification>(MXF_MODEL(Preface, Identifications));
}

// Null when index is past the last identification. As with the other indexed accessors, the whole
// list is resolved again on each call.
Identification* Preface::identification(std::size_t index) const
{
    return ReferenceAt(identifications(), index);
}

ContentStorage* Preface::contentStorage() const { return reference<ContentStorage>(MXF_MODEL(Preface, ContentStorage)); }

// A direct reference held by the preface itself, read without going through the content storage;
// it is null when the preface names no primary package.
GenericPackage* Preface::primaryPackage() const { return reference<GenericPackage>(MXF_MODEL(Preface, PrimaryPackage)); }

// Zero covers both a missing label array and an empty one; essenceContainers() tells them apart,
// being null only in the first case.
std::size_t Preface::essenceContainerCount() const
{
    const auto* labels = essenceContainers();
    return labels ? labels->size() : 0;
}

// Returns a pointer to the element inside the property's array, not a copy, so do not keep it
// across a change to that array.
const Types::UniversalLabel* Preface::essenceContainer(std::size_t index) const
{
    const auto* labels = essenceContainers();
    // The null test has to come before size(). With two labels, index 1 gives the second and index
    // 2 gives null.
    return labels && index < labels->size() ? &(*labels)[index] : nullptr;
}

// Takes the same index as essenceContainer(). Recheck essenceContainerCount() after a removal
// before using further indexes.
bool Preface::removeEssenceContainer(std::size_t index)
{
    return removeArrayItem(MXF_MODEL(Preface, EssenceContainers), index);
}

Identification::~Identification() = default;
MXF_GETTER(Identification, thisGenerationUID, Identification, ThisGenerationUID)
MXF_GETTER(Identification, companyName, Identification, CompanyName)
MXF_GETTER(Identification, productName, Identification, ProductName)
MXF_GETTER(Identification, productVersion, Identification, ProductVersion)
MXF_GETTER(Identification, versionString, Identification, VersionString)
MXF_GETTER(Identification, productUID, Identification, ProductUID)
MXF_GETTER(Identification, modificationDate, Identification, ModificationDate)
MXF_GETTER(Identification, toolkitVersion, Identification, ToolkitVersion)
MXF_GETTER(Identification, platform, Identification, Platform)

void Identification::setCompanyName(const Types::UTF16String& name)
{
    setModelValue(MXF_MODEL(Identification, CompanyName), name);
}
void Identification::setProductName(const Types::UTF16String& name)
{
    setModelValue(MXF_MODEL(Identification, ProductName), name);
}
void Identification::setVersionString(const Types::UTF16String& version)
{
    setModelValue(MXF_MODEL(Identification, VersionString), version);
}
void Identification::setProductUID(const Types::UUID& uid) { setModelValue(MXF_MODEL(Identification, ProductUID), uid); }

ContentStorage::~ContentStorage() = default;

std::vector<GenericPackage*> ContentStorage::packages() const
{
    return references<GenericPackage>(MXF_MODEL(ContentStorage, Packages));
}

GenericPackage* ContentStorage::package(std::size_t index) const
{
    return ReferenceAt(packages(), index);
}

std::vector<EssenceContainerData*> ContentStorage::essenceContainerDataList() const
{
    return references<EssenceContainerData>(MXF_MODEL(ContentStorage, EssenceContainerData));
}

// The list accessor carries a List suffix because this method already uses the plain name, which
// the model also gives to the property.
EssenceContainerData* ContentStorage::essenceContainerData(std::size_t index) const
{
    return ReferenceAt(essenceContainerDataList(), index);
}

EssenceContainerData::~EssenceContainerData() = default;
MXF_GETTER(EssenceContainerData, linkedPackageUID, EssenceContainerData, LinkedPackageUID)
MXF_GETTER(EssenceContainerData, indexSID, EssenceContainerData, IndexSID)
MXF_GETTER(EssenceContainerData, bodySID, EssenceContainerData, BodySID)

GenericPackage* EssenceContainerData::linkedPackage() const
{
    // Without a UID there is nothing to match, so the search is skipped.
    const Types::UMID32* uid = linkedPackageUID();
    if (!uid)
        return nullptr;
    // Scans every set of the partition's metadata, so the cost grows with their number; keep the
    // result when it is needed repeatedly.
    for (MetadataSet* set : metadata().sets()) {
        auto* package = dynamic_cast<GenericPackage*>(set);
        // The cast gives null for sets that are not packages, and a package may lack a UID, so
        // both are tested before the comparison dereferences it. If two packages carry the same
        // UID, the first in sets() order wins.
        if (package && package->packageUID() && *package->packageUID() == *uid)
            return package;
    }
    return nullptr;
}

// Returns the first preface in sets() order, or null when the metadata has none.
Preface* findPreface(const PartitionMetadata& metadata)
{
    for (MetadataSet* set : metadata.sets()) {
        if (auto* preface = dynamic_cast<Preface*>(set))
            return preface;
    }
    return nullptr;
}

// Lets a caller pass on a metadata pointer that may be null; the dereferenced argument selects the
// overload above, so this does not call itself.
Preface* findPreface(const PartitionMetadata* metadata) { return metadata ? findPreface(*metadata) : nullptr; }

}  // namespace Structural
}  // namespace Metadata
}  // namespace SDK
}  // namespace MXF
