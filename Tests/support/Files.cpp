/*
 * Moves whole or cut-off file contents between disk and memory for tests, always in binary mode;
 * both whole and partial writes from memory go through WritePrefix, so they share its clamp and
 * its failure check.
 */
#include "support/Files.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace VexiloTest {

std::u16string Utf16Path(const std::filesystem::path& path) { return path.u16string(); }

// A file that cannot be opened gives an empty vector, not an exception.
std::vector<std::uint8_t> ReadFileBytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFileBytes(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes)
{
    WritePrefix(path, bytes, bytes.size());
}

void CopyPrefix(const std::filesystem::path& source, const std::filesystem::path& target, std::size_t count)
{
    std::ifstream in(source, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + source.string());
    std::vector<char> bytes(count);
    in.read(bytes.data(), static_cast<std::streamsize>(count));
    // A source shorter than count sets the stream's fail state, but gcount still tells what
    // arrived: count 100 on a 40-byte file leaves 40 bytes to write.
    bytes.resize(static_cast<std::size_t>(in.gcount()));
    std::ofstream out(target, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out)
        throw std::runtime_error("cannot write " + target.string());
}

void WritePrefix(const std::filesystem::path& target, const std::vector<std::uint8_t>& bytes, std::size_t count)
{
    std::ofstream out(target, std::ios::binary | std::ios::trunc);
    // The clamp keeps the write inside the vector when count exceeds its size.
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(std::min(count, bytes.size())));
    if (!out)
        throw std::runtime_error("cannot write " + target.string());
}

}  // namespace VexiloTest
