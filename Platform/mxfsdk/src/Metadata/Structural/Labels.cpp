/*
 * Defines the 16-byte universal labels that identify metadata sets, data definitions and index
 * table properties. Three helpers each supply the bytes that are constant for one family, and the
 * constants below pass in only the bytes that vary. Most of a family therefore shares one spelling
 * of its prefix, and an error in a helper would alter every constant built with it.
 */
#include "MXF/SDK/Metadata/Structural/Labels.h"

namespace MXF {
namespace SDK {
namespace Metadata {
namespace Structural {
namespace {

// The argument lands at zero-based index 14, just before the closing zero byte, and is the only
// byte that varies.
Types::UniversalLabel SetKey(std::uint8_t b13)
{
    return {0x06, 0x0e, 0x2b, 0x34, 0x02, 0x53, 0x01, 0x01, 0x0d, 0x01, 0x01, 0x01, 0x01, 0x01, b13, 0x00};
}

// The two arguments land at zero-based indexes 11 and 12, and the three bytes after them are zero.
Types::UniversalLabel DataDefinition(std::uint8_t b11, std::uint8_t b12)
{
    return {0x06, 0x0e, 0x2b, 0x34, 0x04, 0x01, 0x01, 0x01, 0x01, 0x03, 0x02, b11, b12, 0x00, 0x00, 0x00};
}

// Here version is the byte at zero-based index 7 and b8 to b13 fill indexes 8 to 13. The last two
// default to zero because some properties have shorter paths than others.
Types::UniversalLabel Property(std::uint8_t version, std::uint8_t b8, std::uint8_t b9, std::uint8_t b10,
                               std::uint8_t b11, std::uint8_t b12 = 0, std::uint8_t b13 = 0)
{
    return {0x06, 0x0e, 0x2b, 0x34, 0x01, 0x01, 0x01, version, b8, b9, b10, b11, b12, b13, 0x00, 0x00};
}

}  // namespace

namespace StructuralMetadataKeys {
// SetKey(0x2f) yields a key ending in 2f 00, and identification below ends in 30 00. These
// constants are initialized by function calls at namespace scope, so a static initializer in
// another source file must not count on them being ready.
const Types::UniversalLabel preface = SetKey(0x2f);
const Types::UniversalLabel identification = SetKey(0x30);
const Types::UniversalLabel contentStorage = SetKey(0x18);
const Types::UniversalLabel essenceContainerData = SetKey(0x23);
const Types::UniversalLabel materialPackage = SetKey(0x36);
const Types::UniversalLabel sourcePackage = SetKey(0x37);
const Types::UniversalLabel timelineTrack = SetKey(0x3b);
const Types::UniversalLabel eventTrack = SetKey(0x39);
const Types::UniversalLabel staticTrack = SetKey(0x3a);
const Types::UniversalLabel sequence = SetKey(0x0f);
const Types::UniversalLabel sourceClip = SetKey(0x11);
const Types::UniversalLabel timecodeComponent = SetKey(0x14);
const Types::UniversalLabel dmSegment = SetKey(0x41);
const Types::UniversalLabel dmSourceClip = SetKey(0x45);
const Types::UniversalLabel filler = SetKey(0x09);
// Each SetKey argument in this list is used once. A new key must keep it that way, because two
// sets with the same byte would have identical keys and could not be told apart.
const Types::UniversalLabel fileDescriptor = SetKey(0x25);
const Types::UniversalLabel genericPictureEssenceDescriptor = SetKey(0x27);
const Types::UniversalLabel cdciEssenceDescriptor = SetKey(0x28);
const Types::UniversalLabel rgbaEssenceDescriptor = SetKey(0x29);
const Types::UniversalLabel genericSoundEssenceDescriptor = SetKey(0x42);
const Types::UniversalLabel genericDataEssenceDescriptor = SetKey(0x43);
const Types::UniversalLabel multipleDescriptor = SetKey(0x44);
const Types::UniversalLabel networkLocator = SetKey(0x32);
const Types::UniversalLabel textLocator = SetKey(0x33);
const Types::UniversalLabel mpeg2VideoDescriptor = SetKey(0x51);
const Types::UniversalLabel waveAudioDescriptor = SetKey(0x48);
const Types::UniversalLabel aes3AudioEssenceDescriptor = SetKey(0x47);
const Types::UniversalLabel wavePhysicalDescriptor = SetKey(0x50);
const Types::UniversalLabel unknownChunk = SetKey(0x4f);
const Types::UniversalLabel jpeg2000PictureSubDescriptor = SetKey(0x5a);
const Types::UniversalLabel avcSubDescriptor = SetKey(0x6e);
const Types::UniversalLabel ancPacketsDescriptor = SetKey(0x5c);
const Types::UniversalLabel vbiDataDescriptor = SetKey(0x5b);
const Types::UniversalLabel taggedValue = SetKey(0x3f);
// Spelled out in full because it differs from the SetKey pattern in more than one place: at index
// 7, from index 8 onward, and in its last byte, which is not zero.
const Types::UniversalLabel privateCameraSet{0x06, 0x0e, 0x2b, 0x34, 0x02, 0x53, 0x01, 0x05,
                                             0x0e, 0x09, 0x06, 0x07, 0x01, 0x01, 0x01, 0x03};
}  // namespace StructuralMetadataKeys

namespace DataDefinitionULs {
// Gives 02 01 at indexes 11 and 12. Picture, audio and data share the first of these bytes and
// differ in the second.
const Types::UniversalLabel picture = DataDefinition(0x02, 0x01);
const Types::UniversalLabel audio = DataDefinition(0x02, 0x02);
const Types::UniversalLabel data = DataDefinition(0x02, 0x03);
// Descriptive metadata and the timecode definitions below share 01 at index 11, so that byte alone
// does not identify a timecode track; index 12 has to be compared too.
const Types::UniversalLabel descriptiveMetadata = DataDefinition(0x01, 0x10);
const Types::UniversalLabel timecode12MInactive = DataDefinition(0x01, 0x01);
const Types::UniversalLabel timecode12MActive = DataDefinition(0x01, 0x02);
const Types::UniversalLabel timecode309M = DataDefinition(0x01, 0x03);
}  // namespace DataDefinitionULs

namespace IndexTablesULs {
// Four path bytes suffice here, so indexes 12 and 13 stay zero: the label ends in 05 30 04 06 00
// 00 00 00.
const Types::UniversalLabel indexEditRate = Property(0x05, 0x05, 0x30, 0x04, 0x06);
// All six path bytes are given, so only the last two bytes of the label are zero.
const Types::UniversalLabel indexStartPosition = Property(0x05, 0x07, 0x02, 0x01, 0x03, 0x01, 0x0a);
const Types::UniversalLabel indexDuration = Property(0x05, 0x07, 0x02, 0x02, 0x01, 0x01, 0x02);
const Types::UniversalLabel editUnitByteCount = Property(0x04, 0x04, 0x06, 0x02, 0x01);
// The index and body stream IDs differ only in the byte at index 11, 05 against 04, so swapping
// them still gives two well-formed labels.
const Types::UniversalLabel indexSID = Property(0x04, 0x01, 0x03, 0x04, 0x05);
const Types::UniversalLabel bodySID = Property(0x04, 0x01, 0x03, 0x04, 0x04);
const Types::UniversalLabel sliceCount = Property(0x04, 0x04, 0x04, 0x04, 0x01, 0x01);
const Types::UniversalLabel positionTableCount = Property(0x05, 0x04, 0x04, 0x04, 0x01, 0x07);
const Types::UniversalLabel deltaEntryArray = Property(0x05, 0x04, 0x04, 0x04, 0x01, 0x06);
const Types::UniversalLabel indexEntryArray = Property(0x05, 0x04, 0x04, 0x04, 0x02, 0x05);
// The version byte differs from the other labels in this group; it is part of the label, so an
// exact comparison depends on it.
const Types::UniversalLabel isRIPPresent = Property(0x0e, 0x04, 0x04, 0x05, 0x03);
}  // namespace IndexTablesULs

}  // namespace Structural
}  // namespace Metadata
}  // namespace SDK
}  // namespace MXF
