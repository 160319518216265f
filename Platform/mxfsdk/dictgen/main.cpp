// Writes the library's dictionary files into a folder: one file per kind.
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>

#include "MXF/SDK/MetaMetadata/DictionaryFile.h"

using namespace MXF::SDK::MetaMetadata;

namespace {

void PutU16(std::ofstream& out, std::uint16_t v)
{
    const char b[2] = {static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)};
    out.write(b, 2);
}

void PutU32(std::ofstream& out, std::uint32_t v)
{
    const char b[4] = {static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF),
                       static_cast<char>((v >> 16) & 0xFF), static_cast<char>(v >> 24)};
    out.write(b, 4);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT_FOLDER\n", argv[0]);
        return 2;
    }
    const std::string folder = argv[1];
    for (std::uint16_t kind = 0; kind < 3; ++kind) {
        const std::string path = folder + "/" + kDictionaryFileNames[kind];
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(kDictionaryMagic, sizeof kDictionaryMagic);
        PutU16(out, kDictionaryFormatVersion);
        PutU16(out, kind);
        PutU32(out, 0);
        if (!out) {
            std::fprintf(stderr, "cannot write %s\n", path.c_str());
            return 1;
        }
    }
    return 0;
}
