#pragma once
#include <cstdint>
#include <memory>

#include "MXF/SDK/Essence/ElementReader.h"

namespace Vexilo {

// Hands out the records of another video element reader, with the prediction
// flags of MPEG-2 pictures taken from their picture headers where the index
// cannot be trusted for them: an index that marks no picture as backward
// predicted while the stream has B pictures (some writers mark every picture
// but the key frames forward predicted only). Readers of a GOP then tell B
// pictures from P pictures, as they must to skip the leading B pictures of an
// open GOP and to end a GOP read at the right unit.
//
// A unit the index marks forward predicted only has its picture header read:
// a B picture gets both prediction flags, an intra picture the random-access
// flag, and the record its temporal reference and the GOP's closed flag. Once
// the index is seen to mark a B picture, it is trusted and nothing more is
// read; the first element that is no MPEG-2 picture turns the checks off.
class PictureTypeElementReader : public MXF::SDK::MXFIO::ElementReader {
public:
    explicit PictureTypeElementReader(std::unique_ptr<MXF::SDK::MXFIO::ElementReader> inner);
    ~PictureTypeElementReader() override;

    const MXF::SDK::Metadata::Structural::GenericSoundEssenceDescriptor* soundDescriptor() const override
    {
        return mInner->soundDescriptor();
    }
    std::uint32_t trackID() const override { return mInner->trackID(); }
    std::uint32_t trackNumber() const override { return mInner->trackNumber(); }
    MXF::SDK::Types::Rational editRate() const override { return mInner->editRate(); }
    std::int64_t duration() const override { return mInner->duration(); }
    std::uint64_t position() const override { return mInner->position(); }
    bool isFrameWrapped() const override { return mInner->isFrameWrapped(); }
    bool atEnd() const override { return mInner->atEnd(); }
    bool nextEditUnit(std::uint64_t valueLimit, MXF::SDK::MXFIO::ElementRecord& record) override;
    void restart() override { mInner->restart(); }
    bool seek(std::uint64_t editUnit) override { return mInner->seek(editUnit); }
    bool canSeek() const override { return mInner->canSeek(); }
    bool seek(std::uint64_t editUnit, std::uint32_t options) override { return mInner->seek(editUnit, options); }
    std::uint32_t bodySID() const override { return mInner->bodySID(); }
    std::uint64_t elementBytesPerEditUnit() const override { return mInner->elementBytesPerEditUnit(); }
    void sourceMoved() override { mInner->sourceMoved(); }

    MXF::SDK::MXFIO::ElementReader& Inner() const { return *mInner; }
    // Whether picture headers are still read.
    bool IsChecking() const { return mState == State::kChecking; }

private:
    enum class State { kChecking, kIndexTrusted, kNotMPEG2 };

    std::unique_ptr<MXF::SDK::MXFIO::ElementReader> mInner;
    State mState = State::kChecking;
};

}  // namespace Vexilo
