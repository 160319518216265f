#pragma once
#include <cstdint>
#include <memory>

#include "MXF/SDK/Export.h"
#include "MXF/SDK/MetaMetadata/Dictionary.h"
#include "MXF/SDK/Packs/PrimerPack.h"
#include "MXF/SDK/Templates/SharedPtr.h"

namespace MXF {
namespace SDK {
namespace Metadata {

// The dictionary of one partition: the library dictionary plus the partition's
// primer pack, which gives local tags their meaning.
class MXFSDK_API PartitionDictionary {
public:
    // Takes over the primer. A null dictionary means the library's built-in one.
    PartitionDictionary(Templates::SharedPtr<MetaMetadata::Dictionary> dictionary,
                        std::unique_ptr<Packs::PrimerPack> primer);
    PartitionDictionary(Templates::SharedPtr<MetaMetadata::Dictionary> dictionary, Packs::PrimerPack* primer);
    PartitionDictionary(const PartitionDictionary& other);
    ~PartitionDictionary();

    const Packs::PrimerPack& primer() const { return *mPrimer; }
    Packs::PrimerPack& primer() { return *mPrimer; }
    const MetaMetadata::Dictionary& dictionary() const { return *mDictionary; }
    const Templates::SharedPtr<MetaMetadata::Dictionary>& sharedDictionary() const { return mDictionary; }

    // The property a local tag of a set stands for: its dictionary index (-1 when
    // unknown) and its UL (null when neither the primer nor the dictionary has one).
    // Tags missing from the primer fall back to the registered static tag.
    std::int32_t resolve(Types::LocalTag tag, Types::UniversalLabel& ul) const;
    // The tag to write a property under: the primer's, else its registered static tag
    // when free, else a new dynamic tag (which is added to the primer).
    Types::LocalTag findOrGenerate(const Types::UniversalLabel& ul);

private:
    Templates::SharedPtr<MetaMetadata::Dictionary> mDictionary;
    std::unique_ptr<Packs::PrimerPack> mPrimer;
};

namespace Builtin {
// The dictionary compiled into the library, the same as the kind-0 file holds. It is
// built once and shared.
MXFSDK_API Templates::SharedPtr<MetaMetadata::Dictionary> standardDictionary();
}  // namespace Builtin

}  // namespace Metadata
}  // namespace SDK
}  // namespace MXF
