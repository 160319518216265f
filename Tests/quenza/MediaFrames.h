#pragma once
// Compressed pictures of the shared media, read with the MXF library's element
// readers, and the reference hashes beside them.
#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "Quenza/PictureBuffer.h"

struct AVFrame;

namespace QuenzaTest {

// The picture elements of the file's first picture track, one per edit unit, in
// stored order (a clip-wrapped track is cut at its edit units).
std::vector<std::vector<std::uint8_t>> ReadPictureFrames(const std::string& relative);

// The reference json beside a media file.
nlohmann::json ReferenceFor(const std::string& relative);
// The MD5s of a reference list ("native", "bgra", "native_all_frames") in order.
std::vector<std::string> ReferenceMD5s(const std::string& relative, const std::string& list);

// A host picture in its own memory.
struct HostPicture {
    explicit HostPicture(std::uint32_t pixelFormat, std::uint32_t width, std::uint32_t height);
    Quenza::PictureBuffer buffer;
    std::vector<std::uint8_t> memory[3];
};

// The MD5 (lower-case hex) of the picture's samples unpacked into the named
// FFmpeg layout, planes one after the other without row padding, as ffmpeg's
// framemd5 hashes rawvideo. `rows` limits the hashed height (0: all).
std::string HashAs(const Quenza::PictureBuffer& picture, const std::string& pixFmt, std::uint32_t rows = 0);

// The same MD5 of a planar picture libavcodec decoded, in its own layout.
std::string HashDecoded(const AVFrame& frame);

}  // namespace QuenzaTest
