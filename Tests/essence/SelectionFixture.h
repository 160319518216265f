/*
 * Lets a test run the descriptor selection from little more than a coding label. PictureInfo fills
 * in the header metadata, Choose runs the selection over a prototype list made for that call, and
 * KindOf turns the answer into text. The host image belongs to the caller's HostRecord, so a test
 * can look at it after the choice.
 */
#pragma once
#include <string>
#include <vector>

#include "AnalysisFixture.h"
#include "essence/EssenceDescriptorChoice.h"
#include "essence/EssenceDescriptorPrototypes.h"

namespace EssenceTest {

// The header-metadata view of a plain picture file with this coding label.
inline Vexilo::EssenceDescriptorInfo PictureInfo(const char* label, std::uint32_t width, std::uint32_t height,
                                                 MXF::SDK::Types::Rational rate = {25, 1})
{
    Vexilo::EssenceDescriptorInfo info;
    info.mPictureCoding = Label(label);
    info.mPicture.mStoredWidth = width;
    info.mPicture.mStoredHeight = height;
    info.mPicture.mFrameLayout = 0;
    info.mPicture.mSampleRate = rate;
    info.mPicture.mAspectRatio = MXF::SDK::Types::Rational(16, 9);
    info.mCompanyName = u"FFmpeg";
    info.mOperationalPatternKind = 2;
    return info;
}

// Runs the selection over every prototype.
inline Vexilo::EssenceDescriptor::Pointer Choose(const Vexilo::EssenceDescriptorInfo& info, HostRecord& host,
                                                 Vexilo::IEssenceDescriptorSupport* support = nullptr,
                                                 const Vexilo::EssenceTrackTiming& timing = {})
{
    std::vector<Vexilo::EssenceDescriptor::Pointer> prototypes;
    Vexilo::BuildEssenceDescriptorPrototypes(prototypes);
    return Vexilo::ChooseEssenceDescriptor(prototypes, info, timing, host.Image(), support);
}

inline std::string KindOf(const Vexilo::EssenceDescriptor::Pointer& d)
{
    // A null descriptor becomes "none", so a table of expected kinds can state a refusal like any
    // other answer.
    return d ? d->KindName() : "none";
}

}  // namespace EssenceTest
