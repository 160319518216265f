/*
 * Builds the starting header metadata of a file, made of a preface, an identification and a
 * content storage set, and serialises it. The constructor and setters only collect values. The
 * first metadata() or serialize() call runs build(), which links the sets by fresh UUIDs and loads
 * them into the model. Setters clear mBuilt, so the next access builds a new model; configure the
 * builder before editing the metadata.
 */
#include "MXF/SDK/Writer/OPBuilders.h"

#include <algorithm>

#include "MXF/SDK/Writer/LocalSetWriter.h"

namespace MXF {
namespace SDK {
namespace OPBuilders {

namespace {

const Types::UniversalLabel kOP1a{0x06, 0x0e, 0x2b, 0x34, 0x04, 0x01, 0x01, 0x01,
                                  0x0d, 0x01, 0x02, 0x01, 0x01, 0x01, 0x09, 0x00};
const Types::UniversalLabel kOPAtom{0x06, 0x0e, 0x2b, 0x34, 0x04, 0x01, 0x01, 0x02,
                                    0x0d, 0x01, 0x02, 0x01, 0x10, 0x00, 0x00, 0x00};
const Types::UniversalLabel kMultipleWrappings{0x06, 0x0e, 0x2b, 0x34, 0x04, 0x01, 0x01, 0x03,
                                               0x0d, 0x01, 0x03, 0x01, 0x02, 0x7f, 0x01, 0x00};

Writer::TimeStamp toWriter(const Types::TimeStamp& t)
{
    Writer::TimeStamp w;
    w.year = static_cast<std::uint16_t>(t.year);
    w.month = t.month;
    w.day = t.day;
    w.hour = t.hours;
    w.minute = t.minutes;
    w.second = t.seconds;
    w.quarterMilliseconds = t.quarterMilliseconds;
    return w;
}

}  // namespace

GenericOPBuilder::GenericOPBuilder(Templates::SharedPtr<MetaMetadata::Dictionary> dictionary,
                                   const Types::UTF16String& company, const Types::UTF16String& product,
                                   const Types::UTF16String& version, const Types::UUID& productUID,
                                   const ProductVersion& productVersion, const Types::TimeStamp& date,
                                   const Types::UniversalLabel& wrappingContext)
    : mDictionary(std::move(dictionary)),
      mCompany(company),
      mProduct(product),
      mVersion(version),
      mProductUID(productUID),
      mProductVersion(productVersion),
      mDate(date)
{
    // A null label means no container is known yet, and it must not end up in the preface's list.
    if (!wrappingContext.isNull())
        mContainers.push_back(wrappingContext);
}

GenericOPBuilder::~GenericOPBuilder() = default;
OPAtomBuilder::~OPAtomBuilder() = default;

Types::UniversalLabel GenericOPBuilder::operationalPattern() const { return kOP1a; }
Types::UniversalLabel OPAtomBuilder::operationalPattern() const { return kOPAtom; }

// Marks the model as stale even when the value does not change. The next metadata() call then
// replaces it, and edits made in the old one are lost.
void GenericOPBuilder::suppressMultipleWrappingsUL(bool suppress)
{
    mSuppressMultiple = suppress;
    mBuilt = false;
}

void GenericOPBuilder::addEssenceContainer(const Types::UniversalLabel& label)
{
    // Keeps the list free of duplicates, so adding one label twice does not make build() count two
    // wrappings.
    if (std::find(mContainers.begin(), mContainers.end(), label) == mContainers.end())
        mContainers.push_back(label);
    mBuilt = false;
}

void GenericOPBuilder::build()
{
    // The sets are written as the file would hold them and loaded into the model, so
    // the model's own parsing gives them their properties.
    Metadata::PartitionDictionary dictionary(mDictionary, std::make_unique<Packs::PrimerPack>());
    // Replaces any earlier model, so a reference obtained from metadata() before must not be used
    // after a rebuild. The UUIDs below are also new for each build.
    mMetadata = std::make_unique<Metadata::PartitionMetadata>(dictionary);
    const Types::UUID prefaceID = Types::Factories::UID::generateUUID();
    const Types::UUID identificationID = Types::Factories::UID::generateUUID();
    const Types::UUID storageID = Types::Factories::UID::generateUUID();
    const Types::UUID generation = Types::Factories::UID::generateUUID();

    // Works on a copy so that repeated builds do not pile up the extra label in mContainers. Two
    // containers give a list of three unless suppressed, while a single one stays alone.
    std::vector<Types::UniversalLabel> containers = mContainers;
    if (containers.size() > 1 && !mSuppressMultiple)
        containers.push_back(kMultipleWrappings);

    Writer::LocalSetWriter preface;
    preface.identifier(0x3c0a, prefaceID.data(), 16);
    preface.timeStamp(0x3b02, toWriter(mDate));
    preface.u16(0x3b05, 0x0103);
    // The batch holds a UUID, not a label. Both are 16 bytes, so labelBatch serves for the
    // reference as well. It must equal the identification set's own 0x3c0a item, as the storage
    // reference below must equal the storage set's.
    preface.labelBatch(0x3b06, {Types::UniversalLabel(identificationID.data())});
    preface.identifier(0x3b03, storageID.data(), 16);
    preface.label(0x3b09, operationalPattern());
    preface.labelBatch(0x3b0a, containers);
    // An empty batch still writes its count of 0 and its item size, so the property is present
    // with no entries.
    preface.labelBatch(0x3b0b, {});

    Writer::LocalSetWriter identification;
    identification.identifier(0x3c0a, identificationID.data(), 16);
    identification.identifier(0x3c09, generation.data(), 16);
    identification.utf16(0x3c01, mCompany.text());
    identification.utf16(0x3c02, mProduct.text());
    KLV::ByteWriter version;
    // Five 16-bit numbers make a 10-byte value, and their order here is their order in the item.
    for (std::uint16_t v : {mProductVersion.major, mProductVersion.minor, mProductVersion.patch, mProductVersion.build,
                            mProductVersion.release})
        version.u16(v);
    identification.item(0x3c03, version.data());
    identification.utf16(0x3c04, mVersion.text());
    identification.identifier(0x3c05, mProductUID.data(), 16);
    identification.timeStamp(0x3c06, toWriter(mDate));

    Writer::LocalSetWriter storage;
    storage.identifier(0x3c0a, storageID.data(), 16);
    storage.labelBatch(0x1901, {});
    storage.labelBatch(0x1902, {});

    // Each pair joins the byte 14 that identifies the kind of set with the set's finished value.
    // The pointers refer to the local writers above, which outlive the loop.
    for (auto& [key, set] : {std::pair<std::uint8_t, const Writer::LocalSetWriter*>{0x2f, &preface},
                             {0x30, &identification},
                             {0x18, &storage}})
        mMetadata->load(Writer::metadataSetKey(key), set->value().data(), set->value().size());
    mBuilt = true;
}

Metadata::PartitionMetadata& GenericOPBuilder::metadata()
{
    if (!mBuilt)
        build();
    return *mMetadata;
}

// Goes through metadata(), so a stale or not yet built model is built before anything reaches the
// sink.
std::uint64_t GenericOPBuilder::serialize(DataIO::DataSink& sink, std::uint64_t minimumSize)
{
    return metadata().serialize(sink, true, minimumSize, true);
}

}  // namespace OPBuilders
}  // namespace SDK
}  // namespace MXF
