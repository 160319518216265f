/*
 * Gives tests UTF-16 paths, truncated file copies and the build's dictionary directory, which is
 * registered and unregistered under one shared name, so both calls must keep the same key.
 */
#include "OpenSupport.h"

#include <fstream>
#include <vector>

#include "Tolvar/DirectoryRegistry.h"
#include "brellcore/text/Unicode.h"
#include "support/TestMedia.h"

namespace VexiloTest {

std::u16string Utf16Path(const std::filesystem::path& path) { return brellcore::text::UTF8to16(path.string()); }

void RegisterBuildDictionaries()
{
    Tolvar::DirectoryRegistry::RegisterDirectory(u"dictionaries", Utf16Path(BinDir() / "dictionaries"));
}

void UnregisterDictionaries() { Tolvar::DirectoryRegistry::UnregisterDirectory(u"dictionaries"); }

void CopyPrefix(const std::filesystem::path& source, const std::filesystem::path& target, std::size_t count)
{
    std::ifstream in(source, std::ios::binary);
    std::vector<char> bytes(count);
    in.read(bytes.data(), static_cast<std::streamsize>(count));
    // Keeps just what was read; a source that cannot be opened therefore leaves an empty target
    // and raises no error.
    bytes.resize(static_cast<std::size_t>(in.gcount()));
    std::ofstream out(target, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace VexiloTest
