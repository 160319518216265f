#include "MXF/SDK/Metadata/Structural/DataDescriptors.h"
#include "MXF/SDK/Metadata/Structural/Descriptors.h"
#include "MXF/SDK/Metadata/Structural/PictureDescriptors.h"
#include "MXF/SDK/Metadata/Structural/SoundDescriptors.h"
#include "MXF/SDK/Metadata/Structural/SubDescriptors.h"
#include "Metadata/Structural/Getter.h"

namespace MXF {
namespace SDK {
namespace Metadata {
namespace Structural {

GenericDescriptor::~GenericDescriptor() = default;
std::vector<Locator*> GenericDescriptor::locators() const
{
    return references<Locator>(MXF_MODEL(GenericDescriptor, Locators));
}
std::vector<SubDescriptor*> GenericDescriptor::subDescriptors() const
{
    return references<SubDescriptor>(MXF_MODEL(GenericDescriptor, SubDescriptors));
}

FileDescriptor::~FileDescriptor() = default;
MXF_GETTER(FileDescriptor, std::uint32_t, linkedTrackID, FileDescriptor, LinkedTrackID)
MXF_GETTER(FileDescriptor, Types::Rational, sampleRate, FileDescriptor, SampleRate)
MXF_GETTER(FileDescriptor, std::int64_t, containerDuration, FileDescriptor, ContainerDuration)
MXF_GETTER(FileDescriptor, Types::UniversalLabel, essenceContainer, FileDescriptor, EssenceContainer)
MXF_GETTER(FileDescriptor, Types::UniversalLabel, codec, FileDescriptor, Codec)
void FileDescriptor::setSampleRate(const Types::Rational& rate) { setModelValue(MXF_MODEL(FileDescriptor, SampleRate), rate); }
void FileDescriptor::setEssenceContainer(const Types::UniversalLabel& label)
{
    setModelValue(MXF_MODEL(FileDescriptor, EssenceContainer), label);
}
void FileDescriptor::setContainerDuration(std::int64_t duration)
{
    setModelValue(MXF_MODEL(FileDescriptor, ContainerDuration), duration);
}

MultipleDescriptor::~MultipleDescriptor() = default;
std::vector<FileDescriptor*> MultipleDescriptor::fileDescriptors() const
{
    return references<FileDescriptor>(MXF_MODEL(MultipleDescriptor, SubDescriptorUIDs));
}
FileDescriptor* MultipleDescriptor::fileDescriptor(std::size_t index) const
{
    return ReferenceAt(fileDescriptors(), index);
}

PhysicalDescriptor::~PhysicalDescriptor() = default;
WAVEPhysicalDescriptor::~WAVEPhysicalDescriptor() = default;
UnknownChunk::~UnknownChunk() = default;
Locator::~Locator() = default;
NetworkLocator::~NetworkLocator() = default;
MXF_GETTER(NetworkLocator, Types::UTF16String, urlString, NetworkLocator, URLString)
TextLocator::~TextLocator() = default;
MXF_GETTER(TextLocator, Types::UTF16String, locatorName, TextLocator, LocatorName)

GenericPictureEssenceDescriptor::~GenericPictureEssenceDescriptor() = default;
#define MXF_PICTURE(Type, method, Name) \
    MXF_GETTER(GenericPictureEssenceDescriptor, Type, method, GenericPictureEssenceDescriptor, Name)
MXF_PICTURE(std::uint8_t, signalStandard, SignalStandard)
MXF_PICTURE(std::uint8_t, frameLayout, FrameLayout)
MXF_PICTURE(std::uint32_t, storedWidth, StoredWidth)
MXF_PICTURE(std::uint32_t, storedHeight, StoredHeight)
MXF_PICTURE(std::int32_t, storedF2Offset, StoredF2Offset)
MXF_PICTURE(std::uint32_t, sampledWidth, SampledWidth)
MXF_PICTURE(std::uint32_t, sampledHeight, SampledHeight)
MXF_PICTURE(std::int32_t, sampledXOffset, SampledXOffset)
MXF_PICTURE(std::int32_t, sampledYOffset, SampledYOffset)
MXF_PICTURE(std::uint32_t, displayWidth, DisplayWidth)
MXF_PICTURE(std::uint32_t, displayHeight, DisplayHeight)
MXF_PICTURE(std::int32_t, displayXOffset, DisplayXOffset)
MXF_PICTURE(std::int32_t, displayYOffset, DisplayYOffset)
MXF_PICTURE(std::int32_t, displayF2Offset, DisplayF2Offset)
MXF_PICTURE(Types::Rational, aspectRatio, AspectRatio)
MXF_PICTURE(std::uint8_t, activeFormatDescriptor, ActiveFormatDescriptor)
MXF_PICTURE(std::vector<std::int32_t>, videoLineMap, VideoLineMap)
MXF_PICTURE(std::uint8_t, alphaTransparency, AlphaTransparency)
MXF_PICTURE(Types::UniversalLabel, transferCharacteristic, TransferCharacteristic)
MXF_PICTURE(std::uint32_t, imageAlignmentOffset, ImageAlignmentOffset)
MXF_PICTURE(std::uint32_t, imageStartOffset, ImageStartOffset)
MXF_PICTURE(std::uint32_t, imageEndOffset, ImageEndOffset)
MXF_PICTURE(std::uint8_t, fieldDominance, FieldDominance)
MXF_PICTURE(Types::UniversalLabel, pictureEssenceCoding, PictureEssenceCoding)
MXF_PICTURE(Types::UniversalLabel, codingEquations, CodingEquations)
MXF_PICTURE(Types::UniversalLabel, colorPrimaries, ColorPrimaries)
#undef MXF_PICTURE

CDCIEssenceDescriptor::~CDCIEssenceDescriptor() = default;
MXF_GETTER(CDCIEssenceDescriptor, std::uint32_t, componentDepth, CDCIEssenceDescriptor, ComponentDepth)
MXF_GETTER(CDCIEssenceDescriptor, std::uint32_t, horizontalSubsampling, CDCIEssenceDescriptor, HorizontalSubsampling)
MXF_GETTER(CDCIEssenceDescriptor, std::uint32_t, verticalSubsampling, CDCIEssenceDescriptor, VerticalSubsampling)
MXF_GETTER(CDCIEssenceDescriptor, std::uint8_t, colorSiting, CDCIEssenceDescriptor, ColorSiting)
MXF_GETTER(CDCIEssenceDescriptor, bool, reversedByteOrder, CDCIEssenceDescriptor, ReversedByteOrder)
MXF_GETTER(CDCIEssenceDescriptor, std::int16_t, paddingBits, CDCIEssenceDescriptor, PaddingBits)
MXF_GETTER(CDCIEssenceDescriptor, std::uint32_t, alphaSampleDepth, CDCIEssenceDescriptor, AlphaSampleDepth)
MXF_GETTER(CDCIEssenceDescriptor, std::uint32_t, blackRefLevel, CDCIEssenceDescriptor, BlackRefLevel)
MXF_GETTER(CDCIEssenceDescriptor, std::uint32_t, whiteRefLevel, CDCIEssenceDescriptor, WhiteRefLevel)
MXF_GETTER(CDCIEssenceDescriptor, std::uint32_t, colorRange, CDCIEssenceDescriptor, ColorRange)

MPEG2VideoDescriptor::~MPEG2VideoDescriptor() = default;
MXF_GETTER(MPEG2VideoDescriptor, bool, singleSequence, MPEG2VideoDescriptor, SingleSequence)
MXF_GETTER(MPEG2VideoDescriptor, bool, constantBFrames, MPEG2VideoDescriptor, ConstantBFrames)
MXF_GETTER(MPEG2VideoDescriptor, std::uint8_t, codedContentType, MPEG2VideoDescriptor, CodedContentType)
MXF_GETTER(MPEG2VideoDescriptor, bool, lowDelay, MPEG2VideoDescriptor, LowDelay)
MXF_GETTER(MPEG2VideoDescriptor, bool, closedGOP, MPEG2VideoDescriptor, ClosedGOP)
MXF_GETTER(MPEG2VideoDescriptor, bool, identicalGOP, MPEG2VideoDescriptor, IdenticalGOP)
MXF_GETTER(MPEG2VideoDescriptor, std::uint16_t, maxGOP, MPEG2VideoDescriptor, MaxGOP)
MXF_GETTER(MPEG2VideoDescriptor, std::uint16_t, bPictureCount, MPEG2VideoDescriptor, BPictureCount)
MXF_GETTER(MPEG2VideoDescriptor, std::uint32_t, bitRate, MPEG2VideoDescriptor, BitRate)
MXF_GETTER(MPEG2VideoDescriptor, std::uint8_t, profileAndLevel, MPEG2VideoDescriptor, ProfileAndLevel)
void MPEG2VideoDescriptor::setSingleSequence(bool v) { setModelValue(MXF_MODEL(MPEG2VideoDescriptor, SingleSequence), v); }
void MPEG2VideoDescriptor::setConstantBFrames(bool v) { setModelValue(MXF_MODEL(MPEG2VideoDescriptor, ConstantBFrames), v); }
void MPEG2VideoDescriptor::setClosedGOP(bool v) { setModelValue(MXF_MODEL(MPEG2VideoDescriptor, ClosedGOP), v); }
void MPEG2VideoDescriptor::setIdenticalGOP(bool v) { setModelValue(MXF_MODEL(MPEG2VideoDescriptor, IdenticalGOP), v); }
void MPEG2VideoDescriptor::setMaxGOP(std::uint16_t v) { setModelValue(MXF_MODEL(MPEG2VideoDescriptor, MaxGOP), v); }
void MPEG2VideoDescriptor::setBPictureCount(std::uint16_t v) { setModelValue(MXF_MODEL(MPEG2VideoDescriptor, BPictureCount), v); }
void MPEG2VideoDescriptor::setBitRate(std::uint32_t v) { setModelValue(MXF_MODEL(MPEG2VideoDescriptor, BitRate), v); }

RGBAEssenceDescriptor::~RGBAEssenceDescriptor() = default;
MXF_GETTER(RGBAEssenceDescriptor, std::uint32_t, componentMaxRef, RGBAEssenceDescriptor, ComponentMaxRef)
MXF_GETTER(RGBAEssenceDescriptor, std::uint32_t, componentMinRef, RGBAEssenceDescriptor, ComponentMinRef)
MXF_GETTER(RGBAEssenceDescriptor, std::uint32_t, alphaMaxRef, RGBAEssenceDescriptor, AlphaMaxRef)
MXF_GETTER(RGBAEssenceDescriptor, std::uint32_t, alphaMinRef, RGBAEssenceDescriptor, AlphaMinRef)
MXF_GETTER(RGBAEssenceDescriptor, std::uint8_t, scanningDirection, RGBAEssenceDescriptor, ScanningDirection)
MXF_GETTER(RGBAEssenceDescriptor, std::vector<RGBALayoutItem>, pixelLayout, RGBAEssenceDescriptor, PixelLayout)

GenericSoundEssenceDescriptor::~GenericSoundEssenceDescriptor() = default;
#define MXF_SOUND(Type, method, Name) \
    MXF_GETTER(GenericSoundEssenceDescriptor, Type, method, GenericSoundEssenceDescriptor, Name)
MXF_SOUND(Types::Rational, audioSamplingRate, AudioSamplingRate)
MXF_SOUND(bool, locked, Locked)
MXF_SOUND(std::int8_t, audioRefLevel, AudioRefLevel)
MXF_SOUND(std::uint8_t, electroSpatialFormulation, ElectroSpatialFormulation)
MXF_SOUND(std::uint32_t, channelCount, ChannelCount)
MXF_SOUND(std::uint32_t, quantizationBits, QuantizationBits)
MXF_SOUND(std::int8_t, dialNorm, DialNorm)
MXF_SOUND(Types::UniversalLabel, soundCompression, SoundEssenceCompression)
#undef MXF_SOUND

WaveAudioDescriptor::~WaveAudioDescriptor() = default;
MXF_GETTER(WaveAudioDescriptor, std::uint16_t, blockAlign, WaveAudioDescriptor, BlockAlign)
MXF_GETTER(WaveAudioDescriptor, std::uint8_t, sequenceOffset, WaveAudioDescriptor, SequenceOffset)
MXF_GETTER(WaveAudioDescriptor, std::uint32_t, avgBps, WaveAudioDescriptor, AvgBps)
MXF_GETTER(WaveAudioDescriptor, Types::UniversalLabel, channelAssignment, WaveAudioDescriptor, ChannelAssignment)

AES3AudioEssenceDescriptor::~AES3AudioEssenceDescriptor() = default;
MXF_GETTER(AES3AudioEssenceDescriptor, std::uint8_t, emphasis, AES3AudioEssenceDescriptor, Emphasis)
MXF_GETTER(AES3AudioEssenceDescriptor, std::uint16_t, blockStartOffset, AES3AudioEssenceDescriptor, BlockStartOffset)
MXF_GETTER(AES3AudioEssenceDescriptor, std::uint8_t, auxiliaryBitsMode, AES3AudioEssenceDescriptor, AuxiliaryBitsMode)

GenericDataEssenceDescriptor::~GenericDataEssenceDescriptor() = default;
MXF_GETTER(GenericDataEssenceDescriptor, Types::UniversalLabel, dataEssenceCoding, GenericDataEssenceDescriptor,
           DataEssenceCoding)
ANCPacketsDescriptor::~ANCPacketsDescriptor() = default;
VBIDataDescriptor::~VBIDataDescriptor() = default;

SubDescriptor::~SubDescriptor() = default;

JPEG2000PictureSubDescriptor::~JPEG2000PictureSubDescriptor() = default;
#define MXF_J2K(Type, method, Name) \
    MXF_GETTER(JPEG2000PictureSubDescriptor, Type, method, JPEG2000PictureSubDescriptor, Name)
MXF_J2K(std::uint16_t, Rsiz, Rsiz)
MXF_J2K(std::uint32_t, Xsiz, Xsiz)
MXF_J2K(std::uint32_t, Ysiz, Ysiz)
MXF_J2K(std::uint32_t, XOsiz, XOsiz)
MXF_J2K(std::uint32_t, YOsiz, YOsiz)
MXF_J2K(std::uint32_t, XTsiz, XTsiz)
MXF_J2K(std::uint32_t, YTsiz, YTsiz)
MXF_J2K(std::uint32_t, XTOsiz, XTOsiz)
MXF_J2K(std::uint32_t, YTOsiz, YTOsiz)
MXF_J2K(std::uint16_t, Csiz, Csiz)
MXF_J2K(std::vector<J2KComponentSizing>, pictureComponentSizing, PictureComponentSizing)
MXF_J2K(std::vector<std::uint8_t>, codingStyleDefault, CodingStyleDefault)
MXF_J2K(std::vector<std::uint8_t>, quantizationDefault, QuantizationDefault)
MXF_J2K(std::vector<RGBALayoutItem>, j2cLayout, J2CLayout)
#undef MXF_J2K

AVCSubDescriptor::~AVCSubDescriptor() = default;
#define MXF_AVC(Type, method, Name) MXF_GETTER(AVCSubDescriptor, Type, method, AVCSubDescriptor, Name)
MXF_AVC(std::uint8_t, decodingDelay, AVCDecodingDelay)
MXF_AVC(bool, constantBPictureFlag, AVCConstantBPictureFlag)
MXF_AVC(std::uint8_t, codedContentKind, AVCCodedContentKind)
MXF_AVC(bool, closedGOPIndicator, AVCClosedGOPIndicator)
MXF_AVC(bool, identicalGOPIndicator, AVCIdenticalGOPIndicator)
MXF_AVC(std::uint16_t, maximumGOPSize, AVCMaximumGOPSize)
MXF_AVC(std::uint16_t, maximumBPictureCount, AVCMaximumBPictureCount)
MXF_AVC(std::uint32_t, maximumBitrate, AVCMaximumBitrate)
MXF_AVC(std::uint32_t, averageBitrate, AVCAverageBitrate)
MXF_AVC(std::uint8_t, profile, AVCProfile)
MXF_AVC(std::uint8_t, profileConstraint, AVCProfileConstraint)
MXF_AVC(std::uint8_t, level, AVCLevel)
MXF_AVC(std::uint8_t, maximumRefFrames, AVCMaximumRefFrames)
MXF_AVC(std::uint8_t, sequenceParameterSetFlag, AVCSequenceParameterSetFlag)
MXF_AVC(std::uint8_t, pictureParameterSetFlag, AVCPictureParameterSetFlag)
#undef MXF_AVC

}  // namespace Structural
}  // namespace Metadata
}  // namespace SDK
}  // namespace MXF
