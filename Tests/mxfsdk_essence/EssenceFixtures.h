/*
 * Writes a fixture file from a spec into a temporary directory, opens it and loads its index
 * table, so that a test starts with a readable file and a record of what was written. The layout
 * returned by the writer is the source for track descriptions and expected elements, while the
 * reader and index serve the element readers. Tests pick a track by its position in the layout,
 * and the wrapping in the spec decides which reader class they get.
 */
#pragma once
// Opens fixture files with the library's reader and describes their tracks the way
// the content-storage reader does from the header metadata.
#include <memory>

#include "MXF/SDK/DataIO/FileDataSource.h"
#include "MXF/SDK/Essence/ClipWrappedElementReader.h"
#include "MXF/SDK/Essence/FrameWrappedElementReader.h"
#include "MXF/SDK/IndexTables/IndexTableLoader.h"
#include "MXF/SDK/MXFIO/Reader.h"
#include "fixtures/FixtureLayout.h"
#include "support/TestMedia.h"

namespace EssenceTest {

// Members are destroyed in reverse order of declaration, so the reader goes before the source it
// was built on, and both go before the directory holding the file. Keep that order when adding
// members.
struct OpenFixture {
    VexiloTest::TempDir dir;
    VexiloFixtures::FixtureSpec spec;
    VexiloFixtures::FixtureLayout layout;
    std::unique_ptr<MXF::SDK::DataIO::File::FileDataSource> source;
    std::unique_ptr<MXF::SDK::MXFIO::Reader2> reader;
    std::shared_ptr<const MXF::SDK::IndexTables::IndexTable> index;

    explicit OpenFixture(const VexiloFixtures::FixtureSpec& s) : spec(s)
    {
        const auto path = dir / "fixture.mxf";
        layout = VexiloFixtures::WriteFixture(path, spec);
        source = std::make_unique<MXF::SDK::DataIO::File::FileDataSource>(path.string());
        reader = std::make_unique<MXF::SDK::MXFIO::Reader2>(*source, MXF::SDK::Templates::SharedPtr<MXF::SDK::MetaMetadata::Dictionary>());
        index = MXF::SDK::IndexTables::loadIndexTable(*reader, spec.indexSID, spec.bodySID);
    }

    MXF::SDK::MXFIO::EssenceTrack track(std::size_t i) const
    {
        const VexiloFixtures::TrackRecord& t = layout.tracks.at(i);
        MXF::SDK::MXFIO::EssenceTrack e;
        e.trackID = t.trackID;
        e.trackNumber = t.trackNumber;
        e.kind = t.kind == 'V'   ? MXF::SDK::MXFIO::EssenceTrack::Kind::Picture
                 : t.kind == 'A' ? MXF::SDK::MXFIO::EssenceTrack::Kind::Sound
                                 : MXF::SDK::MXFIO::EssenceTrack::Kind::Data;
        std::uint32_t ordinal = 0;
        // Counts the sound tracks before this one, each comparison adding 0 or 1. For kinds V, A,
        // A the track at position 2 gets ordinal 1.
        for (std::size_t k = 0; k < i; ++k)
            ordinal += layout.tracks[k].kind == 'A';
        e.soundOrdinal = ordinal;
        e.bodySID = spec.bodySID;
        e.indexSID = spec.indexSID;
        e.editRate = {spec.editRateNumerator, spec.editRateDenominator};
        e.duration = spec.editUnits;
        e.clipWrapped = spec.wrapping == VexiloFixtures::Wrapping::Clip;
        if (t.kind == 'A') {
            // Relies on spec.sound listing its entries in the order of the 'A' tracks; at() throws
            // if there are fewer.
            const auto& sound = spec.sound.at(ordinal);
            // Bits are rounded up to whole bytes per sample: 2 channels of 20 bits give 2 * 3 = 6.
            e.blockAlign = sound.channels * ((sound.bits + 7) / 8);
            e.sampleRate = {static_cast<std::int32_t>(spec.sampleRate), 1};
        }
        return e;
    }

    std::unique_ptr<MXF::SDK::MXFIO::TrackElementReader> elementReader(std::size_t trackIndex, bool useIndex = true) const
    {
        const auto t = track(trackIndex);
        // A null index makes the reader work without the table, even though the fixture has loaded
        // one.
        auto idx = useIndex ? index : nullptr;
        if (t.clipWrapped)
            return std::make_unique<MXF::SDK::MXFIO::ClipWrappedElementReader>(*reader, t, idx, nullptr);
        return std::make_unique<MXF::SDK::MXFIO::FrameWrappedElementReader>(*reader, t, idx, nullptr);
    }

    // The elements of a track in edit-unit order.
    std::vector<VexiloFixtures::WrittenElement> elementsOf(std::size_t trackIndex) const
    {
        std::vector<VexiloFixtures::WrittenElement> out;
        // Filtering keeps the order of layout.elements, so the edit-unit order of the result comes
        // from there.
        for (const auto& e : layout.elements)
            if (e.trackID == layout.tracks.at(trackIndex).trackID)
                out.push_back(e);
        return out;
    }
};

}  // namespace EssenceTest
