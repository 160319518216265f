#pragma once
#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "fixtures/FixtureLayout.h"
#include "index/CustomReader.h"
#include "index/IndexTable.h"
#include "support/Files.h"

namespace MXFUtils {
class CustomFileDataSource;
}

namespace IndexTest {

using VexiloTest::Utf16Path;
using VexiloTest::WriteFileBytes;

// One KLV of a file as a plain sequential walk finds it, knowing nothing of
// partitions or indexes.
struct KLVRecord {
    std::array<std::uint8_t, 16> key{};
    std::uint64_t keyOffset = 0;
    std::uint64_t valueOffset = 0;
    std::uint64_t length = 0;
    bool truncated = false;
};

std::vector<KLVRecord> WalkKLVs(const std::filesystem::path& path);
bool IsPictureKey(const std::array<std::uint8_t, 16>& key);
bool IsSoundKey(const std::array<std::uint8_t, 16>& key);
bool IsPartitionKey(const std::array<std::uint8_t, 16>& key);
std::vector<std::uint8_t> ReadBytes(const std::filesystem::path& path, std::uint64_t offset, std::size_t count);

// A reader of its own on a file, with the file's RIP or, failing that, the one a
// partition scanner builds.
struct OpenFile {
    explicit OpenFile(const std::filesystem::path& path);
    ~OpenFile();
    std::unique_ptr<MXFUtils::CustomFileDataSource> source;
    std::unique_ptr<Vexilo::CustomReader> reader;
};

// A refreshed index table of the file's body SID 1 (or the one given).
std::shared_ptr<Vexilo::IndexTable> OpenTable(const std::filesystem::path& path, bool speculative = false,
                                              std::uint32_t bodySID = 1, std::int64_t offsetInShot = 0,
                                              bool fixEntries = false);

// Rewrites each segment the writer put in the file with DATA changed by EDIT;
// the edited segment must keep its size.
void PatchSegments(VexiloFixtures::Fixture& fixture,
                   void (*edit)(MXF::SDK::IndexTables::IndexSegmentData& data, std::size_t index));

}  // namespace IndexTest
