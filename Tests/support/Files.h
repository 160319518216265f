#pragma once
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace VexiloTest {

// The path as the plug-in takes it.
std::u16string Utf16Path(const std::filesystem::path& path);

// The file's content, and a file with given content (throws when it cannot be written).
std::vector<std::uint8_t> ReadFileBytes(const std::filesystem::path& path);
void WriteFileBytes(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes);

// Writes the first COUNT bytes of the file at SOURCE into TARGET (all of it when
// COUNT exceeds its size): a file cut short, or still being written.
void CopyPrefix(const std::filesystem::path& source, const std::filesystem::path& target, std::size_t count);
// The same for bytes in memory.
void WritePrefix(const std::filesystem::path& target, const std::vector<std::uint8_t>& bytes, std::size_t count);

}  // namespace VexiloTest
