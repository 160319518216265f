/*
 * Writes and reads codec parameters as 32-bit words, lowest byte first whatever the byte order of
 * the host.
 */
#include "Quenza/CodecParams.h"

#include "CodecParamWords.h"

namespace Quenza {

namespace {

void Append(CodecParams& out, std::uint32_t word)
{
    // 0x01020304 is stored as 04 03 02 01.
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<std::uint8_t>(word >> (8 * i)));
}

}  // namespace

std::uint32_t CodecParamWord(const CodecParams& params, std::size_t index, std::uint32_t fallback)
{
    // Word 1 needs 8 bytes, so 7 bytes give the fallback rather than a partial word.
    if (params.size() < 4 * (index + 1))
        return fallback;
    std::uint32_t word = 0;
    for (int i = 0; i < 4; ++i)
        word |= std::uint32_t(params[4 * index + i]) << (8 * i);
    return word;
}

CodecParams MakeDNxHDCodecParams(std::uint32_t pixelFormat, std::uint32_t compressionID, std::uint32_t version,
                                 std::uint32_t flags)
{
    CodecParams out;
    // The order of the calls is the layout: DNxHDParamWord expects the pixel format at word 0 and
    // the compression ID at word 1.
    Append(out, pixelFormat);
    Append(out, compressionID);
    Append(out, version);
    Append(out, flags);
    return out;
}

CodecParams MakeMCIntraCodecParams(std::uint32_t cacheImporterID)
{
    CodecParams out;
    Append(out, cacheImporterID);
    return out;
}

}  // namespace Quenza
