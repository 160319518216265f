/*
 * Gives the index tests a view of an MXF file that does not depend on the index code, and opens
 * that code on the same file. The sequential walk turns raw bytes into records of key, offsets and
 * length, and the key predicates then sort those records. The openers build a partition list
 * before they hand over a reader or an index table. Segment patching works on fixture bytes still
 * in memory.
 */
#include "IndexTestFiles.h"

#include <fstream>
#include <stdexcept>

#include "MXF/SDK/GenericContainer/ElementKey.h"
#include "MXF/SDK/IndexTables/IndexSegmentData.h"
#include "file/mxf/CustomFileDataSource.h"
#include "support/Files.h"
#include "index/PartitionScanner.h"

namespace IndexTest {

namespace {

MXF::SDK::GenericContainer::ElementKey ElementOf(const std::array<std::uint8_t, 16>& key)
{
    return MXF::SDK::GenericContainer::readElementKey(MXF::SDK::Types::UniversalLabel(key.data()));
}

bool EssencePrefix(const std::array<std::uint8_t, 16>& key)
{
    return MXF::SDK::GenericContainer::isElementKey(MXF::SDK::Types::UniversalLabel(key.data()));
}

}  // namespace

std::vector<std::uint8_t> ReadBytes(const std::filesystem::path& path, std::uint64_t offset, std::size_t count)
{
    std::ifstream in(path, std::ios::binary);
    in.seekg(static_cast<std::streamoff>(offset));
    std::vector<std::uint8_t> bytes(count);
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(count));
    // A read past the end, or a file that did not open, gives a shorter or empty vector instead of
    // zero padding, so the size tells how much was there.
    bytes.resize(static_cast<std::size_t>(in.gcount()));
    return bytes;
}

std::vector<KLVRecord> WalkKLVs(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::vector<std::uint8_t> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<KLVRecord> out;
    std::uint64_t at = 0;
    // A run-in before the header partition is skipped.
    while (at + 16 <= file.size() && !(file[at] == 0x06 && file[at + 1] == 0x0e && file[at + 2] == 0x2b))
        ++at;
    while (at + 17 <= file.size()) {
        KLVRecord r;
        std::copy(file.begin() + static_cast<std::ptrdiff_t>(at), file.begin() + static_cast<std::ptrdiff_t>(at + 16),
                  r.key.begin());
        r.keyOffset = at;
        std::uint64_t p = at + 16;
        std::uint64_t length = file[p];
        if (length & 0x80) {
            // Long form: the low seven bits count the big-endian length bytes that follow. For 83
            // 00 00 58, n is 3, the length is 88 and the value starts 20 bytes after the key.
            const std::size_t n = length & 0x7f;
            if (p + 1 + n > file.size())
                break;
            length = 0;
            for (std::size_t i = 0; i < n; ++i)
                length = (length << 8) | file[p + 1 + i];
            p += 1 + n;
        } else {
            p += 1;
        }
        r.valueOffset = p;
        r.length = length;
        r.truncated = p + length > file.size();
        // A record whose value runs past the end is still listed, marked as truncated, and ends
        // the walk because no next key can be located.
        out.push_back(r);
        if (r.truncated)
            break;
        at = p + length;
    }
    return out;
}

bool IsPictureKey(const std::array<std::uint8_t, 16>& key)
{
    // The prefix test comes first so that a key of another kind, such as a partition key, never
    // reaches readElementKey.
    return EssencePrefix(key) && ElementOf(key).isPicture();
}

bool IsSoundKey(const std::array<std::uint8_t, 16>& key)
{
    return EssencePrefix(key) && ElementOf(key).isSound();
}

bool IsPartitionKey(const std::array<std::uint8_t, 16>& key)
{
    static const std::uint8_t kPrefix[13] = {0x06, 0x0e, 0x2b, 0x34, 0x02, 0x05, 0x01, 0x01, 0x0d, 0x01, 0x02, 0x01, 0x01};
    // Byte 7 is left out of the comparison. Byte 13 tells the kinds apart: 2 to 4 pass, while the
    // 5 of a primer-pack key does not.
    for (int i = 0; i < 13; ++i)
        if (i != 7 && key[i] != kPrefix[i])
            return false;
    return key[13] >= 2 && key[13] <= 4;
}

OpenFile::OpenFile(const std::filesystem::path& path)
{
    source = std::make_unique<MXFUtils::CustomFileDataSource>(Utf16Path(path), 65536);
    reader = std::make_unique<Vexilo::CustomReader>(*source, nullptr, 65536);
    if (!reader->loadRIP()) {
        PartitionScanner scanner(Utf16Path(path));
        scanner.GenerateRIP(PartitionScanner::kDescriptorByteLimit);
        std::unique_ptr<MXF::SDK::Packs::RandomIndexPack> pack;
        scanner.BuildRandomIndexPack(pack);
        reader->LoadRIP(std::move(pack));
    }
}

OpenFile::~OpenFile()
{
    // The reader was built on a reference to the source, so it has to go first.
    reader.reset();
    source.reset();
}

std::shared_ptr<Vexilo::IndexTable> OpenTable(const std::filesystem::path& path, bool speculative,
                                              std::uint32_t bodySID, std::int64_t offsetInShot, bool fixEntries)
{
    auto scanner = std::make_shared<PartitionScanner>(Utf16Path(path));
    scanner->GenerateRIP(PartitionScanner::kDescriptorByteLimit);
    auto table = std::make_shared<Vexilo::IndexTable>(Utf16Path(path), scanner, bodySID, offsetInShot, fixEntries,
                                                      speculative);
    table->Refresh();
    return table;
}

void PatchSegments(VexiloFixtures::Fixture& fixture,
                   void (*edit)(MXF::SDK::IndexTables::IndexSegmentData& data, std::size_t index))
{
    for (std::size_t i = 0; i < fixture.layout.segments.size(); ++i) {
        auto& record = fixture.layout.segments[i];
        // The size before the edit is the measure for the new bytes: only an equal size lets them
        // be overwritten in place without moving what follows. On a mismatch record.data is
        // already edited, but this segment's bytes are not.
        const std::vector<std::uint8_t> before = MXF::SDK::IndexTables::encodeIndexSegment(record.data);
        edit(record.data, i);
        const std::vector<std::uint8_t> after = MXF::SDK::IndexTables::encodeIndexSegment(record.data);
        if (after.size() != before.size())
            throw std::logic_error("a patched segment must keep its size");
        std::copy(after.begin(), after.end(), fixture.bytes.begin() + static_cast<std::ptrdiff_t>(record.keyOffset));
    }
}

}  // namespace IndexTest
