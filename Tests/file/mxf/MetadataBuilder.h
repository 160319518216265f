#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "MXF/SDK/Types/UniversalLabel.h"
#include "MXF/SDK/Writer/LocalSetWriter.h"
#include "file/mxf/MXFHelpers.h"

namespace HelpersTest {

using Uid = std::array<std::uint8_t, 16>;
using Umid = std::array<std::uint8_t, 32>;

// Small header metadata written set by set with the static local tags of
// SMPTE 377-1, for cases that no writer of the shared media produces.
class MetadataBuilder {
public:
    // A set of KEY with a fresh InstanceUID; FILL adds its items.
    template <class Fill>
    Uid Add(const MXF::SDK::Types::UniversalLabel& key, Fill fill)
    {
        Set set{key, NextUid(), {}};
        set.items.identifier(0x3c0a, set.uid.data(), set.uid.size());
        fill(set.items);
        mSets.push_back(std::move(set));
        return mSets.back().uid;
    }

    // Common sets. References are InstanceUIDs of sets added before or after.
    Uid Preface(Uid contentStorage, const Uid* primaryPackage = nullptr);
    Uid ContentStorage(const std::vector<Uid>& packages, const std::vector<Uid>& containers);
    Uid ContainerData(const Umid& linkedPackage, std::uint32_t bodySID);
    Uid Package(bool material, const Umid& uid, const std::vector<Uid>& tracks, const Uid* descriptor = nullptr);
    Uid Track(std::uint32_t trackID, std::int32_t rateNumerator, std::int32_t rateDenominator, const Uid& sequence);
    Uid Sequence(const MXF::SDK::Types::UniversalLabel& dataDefinition, const std::vector<Uid>& components);
    Uid SourceClip(const MXF::SDK::Types::UniversalLabel& dataDefinition, std::int64_t start, const Umid& source);
    Uid Timecode(std::int64_t start, std::uint16_t base, bool dropFrame);
    Uid Sound(std::uint32_t linkedTrack, std::uint32_t channels, std::uint32_t bits, std::int32_t rateNumerator,
              std::int32_t rateDenominator);
    Uid Picture(const MXF::SDK::Types::UniversalLabel& key, std::uint32_t linkedTrack);
    Uid Multiple(const std::vector<Uid>& descriptors);

    // Loads every set into header metadata (an empty primer: static tags only).
    Vexilo::PartitionMetadataPtr Build() const;
    // The primer pack KLV and every set as a KLV, in the order added.
    std::vector<std::uint8_t> MetadataBytes() const;
    // A closed, complete header partition pack followed by extra bytes and, when
    // given, header metadata bytes whose length is written as HeaderByteCount.
    static std::vector<std::uint8_t> HeaderPartition(const std::vector<std::uint8_t>& metadata,
                                                     std::uint64_t headerByteCount);

    static Umid MakeUmid(std::uint8_t seed);
    static std::vector<std::uint8_t> UidBatch(const std::vector<Uid>& uids);

private:
    struct Set {
        MXF::SDK::Types::UniversalLabel key;
        Uid uid;
        MXF::SDK::Writer::LocalSetWriter items;
    };
    Uid NextUid();

    std::vector<Set> mSets;
    std::uint8_t mCounter = 0;
};

}  // namespace HelpersTest
