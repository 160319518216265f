/*
 * Implements the typed accessors of the essence descriptors, their locators and their
 * sub-descriptors. Single values come from MXF_GETTER, which looks a property up by its model id
 * and returns a pointer to the value or null. Lists of other sets come from references(), and the
 * few setters store through setModelValue() under the same id that the getter reads. Long runs of
 * getters for one class use a local shorthand macro that is undefined again after the run. No
 * accessor here computes, checks or defaults a value, so absence and consistency are the caller's
 * concern.
 */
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

// The destructors in this section are defaulted out of line, so each has a single definition here
// instead of an inline one in every file that includes the headers.
GenericDescriptor::~GenericDescriptor() = default;
// Locators and sub-descriptors are two separate reference arrays of the same set, each with its
// own property id and element type.
std::vector<Locator*> GenericDescriptor::locators() const
{
    return references<Locator>(MXF_MODEL(GenericDescriptor, Locators));
}
std::vector<SubDescriptor*> GenericDescriptor::subDescriptors() const
{
    return references<SubDescriptor>(MXF_MODEL(GenericDescriptor, SubDescriptors));
}

FileDescriptor::~FileDescriptor() = default;
// The first argument is the class that gets the method, the second the set that declares the
// property in the model. This line defines FileDescriptor::linkedTrackID(), which reads
// kFileDescriptor_LinkedTrackID. A new getter needs the property in StandardModel.def, a matching
// declaration in the class and a line like this one; a declaration with a different value type
// fails to compile.
MXF_GETTER(FileDescriptor, linkedTrackID, FileDescriptor, LinkedTrackID)
MXF_GETTER(FileDescriptor, sampleRate, FileDescriptor, SampleRate)
MXF_GETTER(FileDescriptor, containerDuration, FileDescriptor, ContainerDuration)
MXF_GETTER(FileDescriptor, essenceContainer, FileDescriptor, EssenceContainer)
MXF_GETTER(FileDescriptor, codec, FileDescriptor, Codec)
void FileDescriptor::setSampleRate(const Types::Rational& rate) { setModelValue(MXF_MODEL(FileDescriptor, SampleRate), rate); }
// Of the properties read above, only the sample rate, essence container and container duration
// have setters here; the linked track ID and codec are read-only through this class.
void FileDescriptor::setEssenceContainer(const Types::UniversalLabel& label)
{
    setModelValue(MXF_MODEL(FileDescriptor, EssenceContainer), label);
}
// The matching getter returns a pointer, so a reader must tell a null, meaning no duration is
// present, from a pointer to the value 0.
void FileDescriptor::setContainerDuration(std::int64_t duration)
{
    setModelValue(MXF_MODEL(FileDescriptor, ContainerDuration), duration);
}

MultipleDescriptor::~MultipleDescriptor() = default;
// The property behind this list is SubDescriptorUIDs, not the SubDescriptors array that
// GenericDescriptor::subDescriptors() reads. Mixing the two ids up would look for file descriptors
// in the wrong array.
std::vector<FileDescriptor*> MultipleDescriptor::fileDescriptors() const
{
    return references<FileDescriptor>(MXF_MODEL(MultipleDescriptor, SubDescriptorUIDs));
}
// With two file descriptors, index 1 gives the second and index 2 gives null. The temporary vector
// lives until ReferenceAt has returned, and only the pointer inside it is copied out, so the
// result does not dangle when the vector goes.
FileDescriptor* MultipleDescriptor::fileDescriptor(std::size_t index) const
{
    return ReferenceAt(fileDescriptors(), index);
}

PhysicalDescriptor::~PhysicalDescriptor() = default;
WAVEPhysicalDescriptor::~WAVEPhysicalDescriptor() = default;
UnknownChunk::~UnknownChunk() = default;
Locator::~Locator() = default;
NetworkLocator::~NetworkLocator() = default;
MXF_GETTER(NetworkLocator, urlString, NetworkLocator, URLString)
TextLocator::~TextLocator() = default;
MXF_GETTER(TextLocator, locatorName, TextLocator, LocatorName)

GenericPictureEssenceDescriptor::~GenericPictureEssenceDescriptor() = default;
// Shorthand that names the class once, since it serves as both the owner of the method and the set
// in the model. MXF_PICTURE(storedWidth, StoredWidth) defines storedWidth() over
// kGenericPictureEssenceDescriptor_StoredWidth.
#define MXF_PICTURE(method, Name) \
    MXF_GETTER(GenericPictureEssenceDescriptor, method, GenericPictureEssenceDescriptor, Name)
// Stored, sampled and display geometry are independent properties with no fallback between them.
// If a set has StoredWidth but no SampledWidth, sampledWidth() is null and the caller has to
// decide whether to use the stored width instead.
MXF_PICTURE(signalStandard, SignalStandard)
MXF_PICTURE(frameLayout, FrameLayout)
MXF_PICTURE(storedWidth, StoredWidth)
MXF_PICTURE(storedHeight, StoredHeight)
MXF_PICTURE(storedF2Offset, StoredF2Offset)
MXF_PICTURE(sampledWidth, SampledWidth)
MXF_PICTURE(sampledHeight, SampledHeight)
MXF_PICTURE(sampledXOffset, SampledXOffset)
MXF_PICTURE(sampledYOffset, SampledYOffset)
MXF_PICTURE(displayWidth, DisplayWidth)
MXF_PICTURE(displayHeight, DisplayHeight)
MXF_PICTURE(displayXOffset, DisplayXOffset)
MXF_PICTURE(displayYOffset, DisplayYOffset)
MXF_PICTURE(displayF2Offset, DisplayF2Offset)
MXF_PICTURE(aspectRatio, AspectRatio)
MXF_PICTURE(activeFormatDescriptor, ActiveFormatDescriptor)
MXF_PICTURE(videoLineMap, VideoLineMap)
MXF_PICTURE(alphaTransparency, AlphaTransparency)
MXF_PICTURE(transferCharacteristic, TransferCharacteristic)
MXF_PICTURE(imageAlignmentOffset, ImageAlignmentOffset)
MXF_PICTURE(imageStartOffset, ImageStartOffset)
MXF_PICTURE(imageEndOffset, ImageEndOffset)
MXF_PICTURE(fieldDominance, FieldDominance)
MXF_PICTURE(pictureEssenceCoding, PictureEssenceCoding)
MXF_PICTURE(codingEquations, CodingEquations)
MXF_PICTURE(colorPrimaries, ColorPrimaries)
#undef MXF_PICTURE

CDCIEssenceDescriptor::~CDCIEssenceDescriptor() = default;
// Reference levels and the color range are returned as stored and are not scaled to
// componentDepth(), so code that interprets them must read the depth as well and handle either
// being null.
MXF_GETTER(CDCIEssenceDescriptor, componentDepth, CDCIEssenceDescriptor, ComponentDepth)
MXF_GETTER(CDCIEssenceDescriptor, horizontalSubsampling, CDCIEssenceDescriptor, HorizontalSubsampling)
MXF_GETTER(CDCIEssenceDescriptor, verticalSubsampling, CDCIEssenceDescriptor, VerticalSubsampling)
MXF_GETTER(CDCIEssenceDescriptor, colorSiting, CDCIEssenceDescriptor, ColorSiting)
MXF_GETTER(CDCIEssenceDescriptor, reversedByteOrder, CDCIEssenceDescriptor, ReversedByteOrder)
MXF_GETTER(CDCIEssenceDescriptor, paddingBits, CDCIEssenceDescriptor, PaddingBits)
MXF_GETTER(CDCIEssenceDescriptor, alphaSampleDepth, CDCIEssenceDescriptor, AlphaSampleDepth)
MXF_GETTER(CDCIEssenceDescriptor, blackRefLevel, CDCIEssenceDescriptor, BlackRefLevel)
MXF_GETTER(CDCIEssenceDescriptor, whiteRefLevel, CDCIEssenceDescriptor, WhiteRefLevel)
MXF_GETTER(CDCIEssenceDescriptor, colorRange, CDCIEssenceDescriptor, ColorRange)

MPEG2VideoDescriptor::~MPEG2VideoDescriptor() = default;
// The flags come back as pointers too. Testing closedGOP() alone asks whether the property is
// present, not whether it is true; the value needs a second step, as in flag && *flag.
MXF_GETTER(MPEG2VideoDescriptor, singleSequence, MPEG2VideoDescriptor, SingleSequence)
MXF_GETTER(MPEG2VideoDescriptor, constantBFrames, MPEG2VideoDescriptor, ConstantBFrames)
MXF_GETTER(MPEG2VideoDescriptor, codedContentType, MPEG2VideoDescriptor, CodedContentType)
MXF_GETTER(MPEG2VideoDescriptor, lowDelay, MPEG2VideoDescriptor, LowDelay)
MXF_GETTER(MPEG2VideoDescriptor, closedGOP, MPEG2VideoDescriptor, ClosedGOP)
MXF_GETTER(MPEG2VideoDescriptor, identicalGOP, MPEG2VideoDescriptor, IdenticalGOP)
MXF_GETTER(MPEG2VideoDescriptor, maxGOP, MPEG2VideoDescriptor, MaxGOP)
MXF_GETTER(MPEG2VideoDescriptor, bPictureCount, MPEG2VideoDescriptor, BPictureCount)
MXF_GETTER(MPEG2VideoDescriptor, bitRate, MPEG2VideoDescriptor, BitRate)
MXF_GETTER(MPEG2VideoDescriptor, profileAndLevel, MPEG2VideoDescriptor, ProfileAndLevel)
void MPEG2VideoDescriptor::setSingleSequence(bool v) { setModelValue(MXF_MODEL(MPEG2VideoDescriptor, SingleSequence), v); }
// Setters exist for seven of the ten properties above; codedContentType, lowDelay and
// profileAndLevel can only be read here.
void MPEG2VideoDescriptor::setConstantBFrames(bool v) { setModelValue(MXF_MODEL(MPEG2VideoDescriptor, ConstantBFrames), v); }
void MPEG2VideoDescriptor::setClosedGOP(bool v) { setModelValue(MXF_MODEL(MPEG2VideoDescriptor, ClosedGOP), v); }
void MPEG2VideoDescriptor::setIdenticalGOP(bool v) { setModelValue(MXF_MODEL(MPEG2VideoDescriptor, IdenticalGOP), v); }
// Each setter touches one property and leaves related ones alone. Changing the maximum GOP size
// does not adjust the B-picture count or the constant B-frames flag, so a caller that changes the
// GOP structure must set all of them.
void MPEG2VideoDescriptor::setMaxGOP(std::uint16_t v) { setModelValue(MXF_MODEL(MPEG2VideoDescriptor, MaxGOP), v); }
void MPEG2VideoDescriptor::setBPictureCount(std::uint16_t v) { setModelValue(MXF_MODEL(MPEG2VideoDescriptor, BPictureCount), v); }
void MPEG2VideoDescriptor::setBitRate(std::uint32_t v) { setModelValue(MXF_MODEL(MPEG2VideoDescriptor, BitRate), v); }

RGBAEssenceDescriptor::~RGBAEssenceDescriptor() = default;
MXF_GETTER(RGBAEssenceDescriptor, componentMaxRef, RGBAEssenceDescriptor, ComponentMaxRef)
MXF_GETTER(RGBAEssenceDescriptor, componentMinRef, RGBAEssenceDescriptor, ComponentMinRef)
MXF_GETTER(RGBAEssenceDescriptor, alphaMaxRef, RGBAEssenceDescriptor, AlphaMaxRef)
MXF_GETTER(RGBAEssenceDescriptor, alphaMinRef, RGBAEssenceDescriptor, AlphaMinRef)
MXF_GETTER(RGBAEssenceDescriptor, scanningDirection, RGBAEssenceDescriptor, ScanningDirection)
MXF_GETTER(RGBAEssenceDescriptor, pixelLayout, RGBAEssenceDescriptor, PixelLayout)

GenericSoundEssenceDescriptor::~GenericSoundEssenceDescriptor() = default;
// Same pattern as the picture shorthand, bound to the sound descriptor. The second argument is the
// model's name for the property and need not resemble the method name.
#define MXF_SOUND(method, Name) \
    MXF_GETTER(GenericSoundEssenceDescriptor, method, GenericSoundEssenceDescriptor, Name)
// In this run soundCompression() is the one method whose name differs from its property by more
// than the first letter: it reads SoundEssenceCompression.
MXF_SOUND(audioSamplingRate, AudioSamplingRate)
MXF_SOUND(locked, Locked)
MXF_SOUND(audioRefLevel, AudioRefLevel)
MXF_SOUND(electroSpatialFormulation, ElectroSpatialFormulation)
MXF_SOUND(channelCount, ChannelCount)
MXF_SOUND(quantizationBits, QuantizationBits)
MXF_SOUND(dialNorm, DialNorm)
MXF_SOUND(soundCompression, SoundEssenceCompression)
#undef MXF_SOUND

WaveAudioDescriptor::~WaveAudioDescriptor() = default;
// Block alignment and average byte rate are stored numbers, not derived from the channel count and
// sample size. Two channels of 24 bits would normally mean a block of 6 bytes, but blockAlign()
// returns whatever the set holds.
MXF_GETTER(WaveAudioDescriptor, blockAlign, WaveAudioDescriptor, BlockAlign)
MXF_GETTER(WaveAudioDescriptor, sequenceOffset, WaveAudioDescriptor, SequenceOffset)
MXF_GETTER(WaveAudioDescriptor, avgBps, WaveAudioDescriptor, AvgBps)
MXF_GETTER(WaveAudioDescriptor, channelAssignment, WaveAudioDescriptor, ChannelAssignment)

AES3AudioEssenceDescriptor::~AES3AudioEssenceDescriptor() = default;
MXF_GETTER(AES3AudioEssenceDescriptor, emphasis, AES3AudioEssenceDescriptor, Emphasis)
MXF_GETTER(AES3AudioEssenceDescriptor, blockStartOffset, AES3AudioEssenceDescriptor, BlockStartOffset)
MXF_GETTER(AES3AudioEssenceDescriptor, auxiliaryBitsMode, AES3AudioEssenceDescriptor, AuxiliaryBitsMode)

GenericDataEssenceDescriptor::~GenericDataEssenceDescriptor() = default;
MXF_GETTER(GenericDataEssenceDescriptor, dataEssenceCoding, GenericDataEssenceDescriptor, DataEssenceCoding)
ANCPacketsDescriptor::~ANCPacketsDescriptor() = default;
// Like the ANC descriptor, this class adds no accessors of its own here; the type itself is what
// tells it apart from other data descriptors.
VBIDataDescriptor::~VBIDataDescriptor() = default;

SubDescriptor::~SubDescriptor() = default;

JPEG2000PictureSubDescriptor::~JPEG2000PictureSubDescriptor() = default;
// The method name is a separate argument because this class mixes two spellings: codestream names
// such as Rsiz keep their capital, while names such as codingStyleDefault start in lower case.
#define MXF_J2K(method, Name) \
    MXF_GETTER(JPEG2000PictureSubDescriptor, method, JPEG2000PictureSubDescriptor, Name)
// The first ten names are those of the size parameters in a JPEG 2000 codestream header. They are
// positions on the reference grid or counts, not ready-made picture sizes: the image width is Xsiz
// minus XOsiz, so 2048 and 0 give 2048. That subtraction is left to the caller, who must check
// both pointers first.
MXF_J2K(Rsiz, Rsiz)
MXF_J2K(Xsiz, Xsiz)
MXF_J2K(Ysiz, Ysiz)
MXF_J2K(XOsiz, XOsiz)
MXF_J2K(YOsiz, YOsiz)
MXF_J2K(XTsiz, XTsiz)
MXF_J2K(YTsiz, YTsiz)
MXF_J2K(XTOsiz, XTOsiz)
MXF_J2K(YTOsiz, YTOsiz)
MXF_J2K(Csiz, Csiz)
MXF_J2K(pictureComponentSizing, PictureComponentSizing)
MXF_J2K(codingStyleDefault, CodingStyleDefault)
MXF_J2K(quantizationDefault, QuantizationDefault)
MXF_J2K(j2cLayout, J2CLayout)
#undef MXF_J2K

AVCSubDescriptor::~AVCSubDescriptor() = default;
// The model prefixes these properties with AVC and the methods drop the prefix, so both names have
// to be given.
#define MXF_AVC(method, Name) MXF_GETTER(AVCSubDescriptor, method, AVCSubDescriptor, Name)
// Maximum and average bitrate, and profile and profile constraint, are separate properties; having
// one of a pair says nothing about the other.
MXF_AVC(decodingDelay, AVCDecodingDelay)
MXF_AVC(constantBPictureFlag, AVCConstantBPictureFlag)
MXF_AVC(codedContentKind, AVCCodedContentKind)
MXF_AVC(closedGOPIndicator, AVCClosedGOPIndicator)
MXF_AVC(identicalGOPIndicator, AVCIdenticalGOPIndicator)
MXF_AVC(maximumGOPSize, AVCMaximumGOPSize)
MXF_AVC(maximumBPictureCount, AVCMaximumBPictureCount)
MXF_AVC(maximumBitrate, AVCMaximumBitrate)
MXF_AVC(averageBitrate, AVCAverageBitrate)
MXF_AVC(profile, AVCProfile)
MXF_AVC(profileConstraint, AVCProfileConstraint)
MXF_AVC(level, AVCLevel)
MXF_AVC(maximumRefFrames, AVCMaximumRefFrames)
MXF_AVC(sequenceParameterSetFlag, AVCSequenceParameterSetFlag)
MXF_AVC(pictureParameterSetFlag, AVCPictureParameterSetFlag)
#undef MXF_AVC

}  // namespace Structural
}  // namespace Metadata
}  // namespace SDK
}  // namespace MXF
