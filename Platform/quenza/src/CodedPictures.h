#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace Quenza {

// One coded picture of a long-GOP buffer: its bytes (with the sequence, GOP or
// parameter-set headers in front of it) and, for MPEG-2, its picture header.
struct CodedPicture {
    std::size_t begin = 0;
    std::size_t end = 0;
    std::int32_t temporalReference = 0;  // MPEG-2 temporal_reference
    std::int32_t codingType = 0;         // MPEG-2 picture_coding_type (1 I, 2 P, 3 B)
    bool gopHeader = false;              // a GOP header precedes the picture
    bool sequenceHeader = false;         // a sequence header (H.264: SPS; MPEG-4: VOL) precedes it
};

// Splits a buffer of MPEG-2 video into pictures; the two field pictures of a
// frame stay together, as one picture.
std::vector<CodedPicture> SplitMPEG2Pictures(const std::uint8_t* data, std::size_t size);
// Splits an H.264 Annex B byte stream into access units.
std::vector<CodedPicture> SplitH264Pictures(const std::uint8_t* data, std::size_t size);
// Splits MPEG-4 Visual into VOPs, each with the headers before it.
std::vector<CodedPicture> SplitMPEG4Pictures(const std::uint8_t* data, std::size_t size);

// The sequence header of MPEG-2 video with its extensions, up to the GOP
// header or picture after it; empty when the bytes hold none.
std::vector<std::uint8_t> FindMPEG2SequenceHeader(const std::uint8_t* data, std::size_t size);

// The headers an MPEG-4 stream starts with (visual object sequence, visual
// object, video object layer) up to its first GOV or VOP; empty when the bytes
// hold no video object layer header.
std::vector<std::uint8_t> FindMPEG4Headers(const std::uint8_t* data, std::size_t size);

}  // namespace Quenza
