/*
 * Checks the index cache a table leaves in the host's cache folder: when it is written, when the
 * next opener takes it, when it is ignored, and how its summary text is parsed. The fixture sets
 * up a fake host, a cache folder, a trace and a 40-frame clip. Open notes how long the trace is
 * before it makes a table, and ReadFromCache then looks only at the lines added since, so it
 * speaks of the latest opening. AnswersOf turns a table's lookups into text, which lets a cached
 * table be compared with one gathered from the media. The summary tests at the end call the parser
 * directly, without a host or files.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "IndexTestFiles.h"
#include "MXF/SDK/IndexTables/IndexTableSegment.h"
#include "fixtures/FixtureLayout.h"
#include "fixtures/FixturePresets.h"
#include "host/services/SuiteCache.h"
#include "index/IndexCacheSummary.h"
#include "support/Files.h"
#include "support/TestMedia.h"
#include "testhost/BasicSuiteHost.h"
#include "testhost/MediaAcceleratorSuiteHost.h"
#include "testhost/TraceCapture.h"

using namespace IndexTest;
using VexiloFixtures::IndexPlace;
using VexiloFixtures::LongGop;

namespace {

namespace fs = std::filesystem;

// What every lookup of a table answers, position by position, so that a table
// read from a cache can be compared with one gathered from the file.
struct TableAnswers {
    std::uint64_t duration = 0;
    std::int64_t totalEntries = 0;
    std::size_t segments = 0;
    std::vector<std::string> positions;
    bool operator==(const TableAnswers& o) const
    {
        return duration == o.duration && totalEntries == o.totalEntries && segments == o.segments &&
               positions == o.positions;
    }
};

// Asks the table for each position and writes the answers as one line of text per position. The
// offset is handed to the clip-based lookups explicitly, so it has to be the one the caller's
// positions are meant for, not necessarily the one the table was opened with.
TableAnswers AnswersOf(Vexilo::IndexTable& table, const fs::path& path, std::int64_t offsetInShot)
{
    TableAnswers answers;
    answers.duration = table.GetDuration();
    answers.totalEntries = table.GetTotalEntryCount();
    answers.segments = table.GetSegmentCount();
    OpenFile file(path);
    // Runs two positions past the duration, so that the answers beyond the end are compared too:
    // for 40 frames p goes from 0 to 41.
    for (std::int64_t p = 0; p < static_cast<std::int64_t>(answers.duration) + 2; ++p) {
        std::string line = std::to_string(p);
        const Vexilo::IndexTable::Segment* segment = table.FindSegment(p);
        line += segment ? " segment " + std::to_string(segment->indexStartPosition()) : " none";
        // Positions at or past the entry count have no entry to read, so their line holds the
        // segment part only.
        if (segment && p < answers.totalEntries) {
            const Vexilo::IndexEntryFields entry = table.GetIndexEntryFields(p);
            line += " entry " + std::to_string(entry.streamOffset) + "/" + std::to_string(entry.flags) + "/" +
                    std::to_string(entry.temporalOffset) + "/" + std::to_string(entry.keyFrameOffset);
            std::uint8_t flags = 0;
            std::uint32_t distance = 0;
            // The call also fills flags and distance; the line keeps just the packet's key offset.
            auto packet = table.GetVideoPacket(*file.reader, p, flags, distance);
            line += packet ? " packet " + std::to_string(packet->keyAbsoluteOffset()) : " no packet";
        }
        if (p < answers.totalEntries) {
            // These lookups take clip positions: with an offset of 100, p = 3 is asked for as 103
            // with a start of 100.
            line += " stored " + std::to_string(table.DisplayToStoredPosition(offsetInShot + p, offsetInShot));
            line += " gop " + std::to_string(table.FindGOPStart(offsetInShot + p, false, false, offsetInShot));
        }
        answers.positions.push_back(line);
    }
    return answers;
}

class IndexCacheTest : public ::testing::Test {
protected:
    // The hosts are shared by the whole process, so they are reset before anything is set on them.
    // Folder, suite table and trace must be in place before the first table is opened, because
    // opening is what reads and writes the cache and leaves the trace lines.
    void SetUp() override
    {
        VexiloHost::BasicSuiteHost::Instance().Reset();
        VexiloHost::MediaAcceleratorSuiteHost& suite = VexiloHost::MediaAcceleratorSuiteHost::Instance();
        suite.Reset();
        suite.Offer();
        fs::create_directories(mCacheFolder);
        suite.SetCacheFolder(mCacheFolder.u16string());
        Vexilo::SuiteCache::Instance().SetBasicSuite(VexiloHost::BasicSuiteHost::Instance().Table());
        mTrace.Enable("Vexilo", 6);
        mMedia = mDir / "clip.mxf";
        // 40 frames with an index segment after every 10, so the cache holds several segments.
        VexiloFixtures::WriteFixture(mMedia, LongGop(40, IndexPlace::Body, 10));
    }
    void TearDown() override
    {
        // The cached suites are released while the fake host they came from still has its state;
        // only then is the host reset.
        Vexilo::SuiteCache::Instance().ReleaseAll();
        VexiloHost::MediaAcceleratorSuiteHost::Instance().Reset();
    }

    // Throws if the cache folder does not exist, which is why tests that empty it by removing it
    // create it again at once.
    std::vector<fs::path> CacheFiles() const
    {
        std::vector<fs::path> files;
        for (const auto& entry : fs::directory_iterator(mCacheFolder))
            files.push_back(entry.path());
        // Directory order is unspecified; sorting lets two listings be compared with ==.
        std::sort(files.begin(), files.end());
        return files;
    }
    // Whether the last table opened took its index from a cache file.
    bool ReadFromCache() const
    {
        // Only lines from mTraceMark on count. Lines of earlier openings stay in the trace, and
        // one successful read among them would otherwise answer for all later ones. Call this
        // before the next Open, which moves the mark.
        const std::vector<std::string> lines = mTrace.Lines();
        for (std::size_t i = mTraceMark; i < lines.size(); ++i)
            if (lines[i].find("Index cache read: ") != std::string::npos)
                return true;
        return false;
    }
    std::shared_ptr<Vexilo::IndexTable> Open(std::int64_t offsetInShot = 0, bool speculative = false)
    {
        // Taken before the table is made, because the cache is read while it opens.
        mTraceMark = mTrace.Lines().size();
        return OpenTable(mMedia, speculative, 1, offsetInShot);
    }
    // The cache file a table of the media file writes.
    fs::path WrittenCache()
    {
        // The table itself is not kept; only the file it writes matters. The folder must hold no
        // other cache at this point, or the count below is not 1 and the test ends with an
        // exception.
        Open();
        const std::vector<fs::path> files = CacheFiles();
        if (files.size() != 1)
            throw std::runtime_error("expected one cache file");
        return files[0];
    }

    // Has to stay ahead of mCacheFolder, whose initialiser uses it: members are initialised in the
    // order of their declaration.
    VexiloTest::TempDir mDir;
    fs::path mCacheFolder = mDir / "cache";
    fs::path mMedia;
    VexiloHost::TraceCapture mTrace;
    std::size_t mTraceMark = 0;
};

TEST_F(IndexCacheTest, NextOpenerReadsTheIndexFromTheCacheAndAnswersAlike)
{
    // The folder is still empty, so this opener has to gather the index from the media and writes
    // the cache that the second opener below is meant to find.
    const auto gathered = Open();
    EXPECT_FALSE(ReadFromCache());
    const std::vector<fs::path> files = CacheFiles();
    ASSERT_EQ(files.size(), 1u);
    const std::string name = files[0].filename().string();
    // The name is the 36-character identity, an underscore, and the media's file name with "index"
    // added: 36 + 1 + 13 = 50 characters.
    EXPECT_EQ(name.size(), 36 + 1 + std::string("clip.mxfindex").size());
    EXPECT_EQ(name.substr(36), "_clip.mxfindex");
    EXPECT_EQ(name.substr(0, 36), VexiloHost::MediaAcceleratorSuiteHost::Instance().IdentityOf(mMedia.u16string()));

    // The summary, NUL bytes up to 384, and the first segment's key right there.
    const std::vector<std::uint8_t> bytes = VexiloTest::ReadFileBytes(files[0]);
    ASSERT_GT(bytes.size(), Vexilo::kIndexCacheSummaryBytes);
    const auto nul = std::find(bytes.begin(), bytes.end(), 0);
    // Shows that the text ends inside the summary area, and also that a NUL was found at all
    // before the range up to 384 is formed from it.
    ASSERT_LT(nul - bytes.begin(), 384);
    EXPECT_TRUE(std::all_of(nul, bytes.begin() + 384, [](std::uint8_t b) { return b == 0; }));
    EXPECT_EQ(bytes[384], 0x06);
    EXPECT_EQ(bytes[385], 0x0e);
    const Vexilo::IndexCacheSummary summary = Vexilo::ParseIndexCacheSummary(bytes.data(), 384);
    EXPECT_EQ(summary.mVersion, 4u);
    EXPECT_EQ(summary.mDuration, 40);
    EXPECT_EQ(summary.mMediaFileSize, fs::file_size(mMedia));

    const TableAnswers expected = AnswersOf(*gathered, mMedia, 0);
    const auto cached = Open();
    EXPECT_TRUE(ReadFromCache());
    EXPECT_EQ(AnswersOf(*cached, mMedia, 0), expected);
    // Written again through a new file; none of the temporary files is left.
    EXPECT_EQ(CacheFiles(), files);
}

TEST_F(IndexCacheTest, TheOpenersOwnOffsetInItsClipStays)
{
    // This cache is written by an opener at offset 0, so an offset of 100 in the table read from
    // it can only be the second opener's own.
    WrittenCache();
    const auto cached = Open(100);
    ASSERT_TRUE(ReadFromCache());
    EXPECT_EQ(cached->GetOffsetInShot(), 100);
    // With the cache left in place the next opener would read it too, and two cached tables would
    // be compared with each other instead of a cached one with a gathered one.
    fs::remove_all(mCacheFolder);
    fs::create_directories(mCacheFolder);
    const auto gathered = Open(100);
    ASSERT_FALSE(ReadFromCache());
    EXPECT_EQ(AnswersOf(*cached, mMedia, 100), AnswersOf(*gathered, mMedia, 100));
}

// Cache files that must not be used, each made from the one the table wrote.
struct DamageCase {
    const char* name;
    // Gets the bytes of a good cache and the test's folder, and returns what is to be put in the
    // cache's place.
    std::function<std::vector<std::uint8_t>(const std::vector<std::uint8_t>& written, const fs::path& dir)> make;
    bool deleted;  // the opener deletes the file
};

// Works on its own copy. The whole 384-byte area is cleared first, so that nothing of a longer old
// text remains behind a shorter new one; the segments from byte 384 on stay as written. The text
// must fit into those 384 bytes.
std::vector<std::uint8_t> WithSummary(std::vector<std::uint8_t> bytes, const std::string& json)
{
    std::fill(bytes.begin(), bytes.begin() + 384, 0);
    std::copy(json.begin(), json.end(), bytes.begin());
    return bytes;
}

// n must not exceed the size, as the range is formed without a check.
std::vector<std::uint8_t> Head(const std::vector<std::uint8_t>& bytes, std::size_t n)
{
    return std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(n));
}

// The cache a table of a longer file writes, with its summary's size taken out,
// as a foreign cache that nothing but its offsets can give away.
std::vector<std::uint8_t> LongerFilesCache(const fs::path& dir)
{
    const fs::path longer = dir / "longer.mxf";
    VexiloFixtures::WriteFixture(longer, LongGop(400, IndexPlace::Body, 100));
    fs::create_directories(dir / "other");
    // The longer file's cache goes to a folder of its own, so that it does not lie beside the
    // cache under test.
    VexiloHost::MediaAcceleratorSuiteHost::Instance().SetCacheFolder((dir / "other").u16string());
    OpenTable(longer);
    // Set back to the folder the fixture made, because the opener under test looks there next. The
    // name must stay the same as in mCacheFolder.
    VexiloHost::MediaAcceleratorSuiteHost::Instance().SetCacheFolder((dir / "cache").u16string());
    const fs::path written = fs::directory_iterator(dir / "other")->path();
    // The new summary claims the clip's 40 frames and names no media size, so it agrees with the
    // clip; what remains wrong is the segments, which describe a file of 400 frames.
    return WithSummary(VexiloTest::ReadFileBytes(written),
                       "{\"mVersion\":4,\"mDuration\":40,\"mIndexTableTotalEntryCount\":40}");
}

const DamageCase kDamage[] = {
    {"Empty", [](const auto&, const auto&) { return std::vector<std::uint8_t>(); }, false},
    {"Short", [](const auto& b, const auto&) { return Head(b, 100); }, false},
    {"SummaryOnly", [](const auto& b, const auto&) { return Head(b, 384); }, false},
    {"CutInsideASegment", [](const auto& b, const auto&) { return Head(b, b.size() - 7); }, false},
    {"CutInsideTheLastKey", [](const auto& b, const auto&) { return Head(b, b.size() - 1); }, false},
    {"BytesAfterTheSegments",
     [](const auto& b, const auto&) {
         auto bytes = b;
         bytes.insert(bytes.end(), 32, 0x41);
         return bytes;
     },
     false},
    {"NoJSON", [](const auto& b, const auto&) { return WithSummary(b, "not json"); }, false},
    {"JSONArray", [](const auto& b, const auto&) { return WithSummary(b, "[4]"); }, false},
    {"OldVersion",
     [](const auto& b, const auto&) {
         // Duration and entry count fit the clip, so the version, 3 instead of 4, is the one thing
         // to refuse.
         return WithSummary(b, "{\"mVersion\":3,\"mDuration\":40,\"mIndexTableTotalEntryCount\":40}");
     },
     true},
    {"ForAnotherSize",
     [](const auto& b, const auto&) {
         // Version, duration and count fit; only the media size speaks against this cache.
         return WithSummary(b, "{\"mVersion\":4,\"mDuration\":40,\"mIndexTableTotalEntryCount\":40,"
                               "\"mMediaFileSize\":12345}");
     },
     false},
    {"DurationBeyondTheSegments",
     [](const auto& b, const auto&) {
         // The segments cover 40 frames, while the summary promises 4000.
         return WithSummary(b, "{\"mVersion\":4,\"mDuration\":4000,\"mIndexTableTotalEntryCount\":40}");
     },
     false},
    {"NegativeEntryCount",
     [](const auto& b, const auto&) {
         return WithSummary(b, "{\"mVersion\":4,\"mDuration\":40,\"mIndexTableTotalEntryCount\":-5}");
     },
     false},
    {"ALongerFilesSegments", [](const auto&, const auto& dir) { return LongerFilesCache(dir); }, false},
    {"SegmentNotOfAnIndex",
     [](const auto& b, const auto&) {
         auto bytes = b;
         // Inverts one byte inside the first segment's key. The length and the value behind it
         // stay intact, so the key alone decides.
         bytes[384 + 5] ^= 0xff;
         return bytes;
     },
     false},
};

// IndexCacheTest is a gtest fixture already, so only the parameter interface is added; deriving
// from TestWithParam as well would bring in the Test base a second time.
class IndexCacheDamageTest : public IndexCacheTest, public ::testing::WithParamInterface<DamageCase> {};

// The first opening only tells the cache's path. The second runs on an emptied folder and gives
// the answers expected of a gathered index. The third writes a fresh cache whose bytes are then
// damaged, and the fourth is the opener under test.
TEST_P(IndexCacheDamageTest, IsIgnoredAndTheIndexGatheredFromTheFile)
{
    const fs::path cache = WrittenCache();
    fs::remove_all(mCacheFolder);
    fs::create_directories(mCacheFolder);
    const auto gathered = Open();
    const TableAnswers expected = AnswersOf(*gathered, mMedia, 0);
    // The media has not changed, so the second opener wrote under the same name. The empty folder
    // that follows proves it wrote nothing else, and that the third opening starts without a
    // cache.
    fs::remove(cache);
    ASSERT_TRUE(CacheFiles().empty());
    Open();
    const std::vector<std::uint8_t> written = VexiloTest::ReadFileBytes(cache);

    // Made only now, since one of the cases opens a table of another file and switches the host's
    // cache folder for a while.
    const std::vector<std::uint8_t> damaged = GetParam().make(written, mDir.path());
    VexiloTest::WriteFileBytes(cache, damaged);
    const auto opened = Open();
    EXPECT_FALSE(ReadFromCache());
    EXPECT_EQ(AnswersOf(*opened, mMedia, 0), expected);
    if (GetParam().deleted) {
        // Deleted when met; the table then writes a good one.
        EXPECT_NE(VexiloTest::ReadFileBytes(cache), damaged);
    }
    // The next opener finds a good cache again only where the damaged one was
    // replaced; a damaged one left in place stays unused.
    const auto next = Open();
    EXPECT_EQ(AnswersOf(*next, mMedia, 0), expected);
}

INSTANTIATE_TEST_SUITE_P(Damaged, IndexCacheDamageTest, ::testing::ValuesIn(kDamage),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(IndexCacheTest, NoCacheWithoutAnIdentityFolderOrInSpeculativeMode)
{
    VexiloHost::MediaAcceleratorSuiteHost& suite = VexiloHost::MediaAcceleratorSuiteHost::Instance();
    // Without an identity there is no first part for the cache's name. The index must still be
    // gathered, hence the check of the 40 frames.
    suite.FailIdentityLookups(true);
    EXPECT_EQ(Open()->GetDuration(), 40u);
    EXPECT_TRUE(CacheFiles().empty());
    // Turned off again, or the speculative opener below would leave no cache for this reason and
    // not because of its mode.
    suite.FailIdentityLookups(false);

    Open(0, true);
    EXPECT_TRUE(CacheFiles().empty());

    suite.SetCacheFolder(u"");
    EXPECT_EQ(Open()->GetDuration(), 40u);
    EXPECT_TRUE(CacheFiles().empty());
}

TEST_F(IndexCacheTest, AChangedFileFindsNoCache)
{
    WrittenCache();
    // One more byte: a new identity, so the cache of the old content is not asked for.
    std::ofstream(mMedia, std::ios::binary | std::ios::app).put(0);
    Open();
    EXPECT_FALSE(ReadFromCache());
    // The old cache stays under the old identity, and the opener adds one under the new identity.
    EXPECT_EQ(CacheFiles().size(), 2u);
}

TEST_F(IndexCacheTest, ASpeculativeOpenerIgnoresACacheThere)
{
    // A good cache is put there first, so that only the mode can keep the next opener from reading
    // it.
    WrittenCache();
    Open(0, true);
    EXPECT_FALSE(ReadFromCache());
}

// Summary texts as other writers leave them.
struct SummaryCase {
    const char* name;
    const char* text;
    // Signed: in the "Unsigned" case the text holds 2^64 - 1, which has to come out as -1.
    std::int64_t duration;
    // 0 where the text has no entry count, as in "Wrapped".
    std::int64_t totalEntries;
    std::uint32_t version;
    bool cannotRead;
};

const SummaryCase kSummaries[] = {
    {"Plain", "{\"mVersion\":4,\"mDuration\":25,\"mIndexTableTotalEntryCount\":30}", 25, 30, 4, false},
    {"Wrapped", "{\"SerializerWrappedObject\":{\"mVersion\":4,\"mDuration\":25}}", 25, 0, 4, false},
    {"NoEntryCount", "{\"mVersion\":4,\"mDuration\":7,\"mHasIndexThatSDKCannotRead\":true}", 7, 0, 4, true},
    {"Unsigned", "{\"mVersion\":4,\"mDuration\":18446744073709551615}", -1, 0, 4, false},
    {"OtherOrderAndBlanks", "{ \"mDuration\" : 3 , \"mVersion\" : 3 }", 3, 0, 3, false},
};

class IndexCacheSummaryTest : public ::testing::TestWithParam<SummaryCase> {};

TEST_P(IndexCacheSummaryTest, IsReadByName)
{
    const SummaryCase& c = GetParam();
    std::vector<std::uint8_t> bytes(c.text, c.text + std::strlen(c.text));
    // Padded with NULs to the size of the area in a cache file, so the parser has to find the end
    // of the text by itself. The round trip below passes the bare text instead.
    bytes.resize(384, 0);
    const Vexilo::IndexCacheSummary s = Vexilo::ParseIndexCacheSummary(bytes.data(), bytes.size());
    EXPECT_EQ(s.mVersion, c.version);
    EXPECT_EQ(s.mDuration, c.duration);
    EXPECT_EQ(s.mIndexTableTotalEntryCount, c.totalEntries);
    EXPECT_EQ(s.mHasIndexThatSDKCannotRead, c.cannotRead);
}

INSTANTIATE_TEST_SUITE_P(Texts, IndexCacheSummaryTest, ::testing::ValuesIn(kSummaries),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(IndexCacheSummaryText, RoundTripsAndRefusesWhatIsNoObject)
{
    Vexilo::IndexCacheSummary s;
    s.mVersion = 4;
    s.mOffsetInShot = -3;
    // The values are picked to show narrowing: 2^40 does not fit into 32 bits, 2^63 for the file
    // size does not fit into a signed 64-bit number, and the offset is negative.
    s.mDuration = 1ll << 40;
    s.mIndexTableTotalEntryCount = 99;
    s.mHasIndexThatSDKCannotRead = true;
    s.mEditUnitsPerIndexSegment = 250;
    s.mMediaFileSize = 1ull << 63;
    const std::string text = Vexilo::SerializeIndexCacheSummary(s);
    // The writer leaves out blanks, though the parser has to accept them from others.
    EXPECT_EQ(text.find(' '), std::string::npos);
    const auto back = Vexilo::ParseIndexCacheSummary(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
    EXPECT_EQ(back.mOffsetInShot, -3);
    EXPECT_EQ(back.mDuration, 1ll << 40);
    EXPECT_EQ(back.mIndexTableTotalEntryCount, 99);
    EXPECT_TRUE(back.mHasIndexThatSDKCannotRead);
    EXPECT_EQ(back.mEditUnitsPerIndexSegment, 250);
    EXPECT_EQ(back.mMediaFileSize, 1ull << 63);
    for (const char* bad : {"", "[]", "42", "{\"a\":", "{\"SerializerWrappedObject\":5}"})
        EXPECT_THROW(Vexilo::ParseIndexCacheSummary(reinterpret_cast<const std::uint8_t*>(bad), std::strlen(bad)),
                     std::runtime_error)
            << bad;
}

}  // namespace

namespace {

// A file whose index cannot be read to its end: the second segment's length
// runs past the end of the file.
TEST_F(IndexCacheTest, AnIndexGatheredOnlyInPartIsNotCached)
{
    // Replaces the clip from SetUp before any table was opened on it, so the cache folder is still
    // empty.
    VexiloFixtures::Fixture fixture = VexiloFixtures::BuildFixture(LongGop(40, IndexPlace::Body, 10));
    ASSERT_GE(fixture.layout.segments.size(), 3u);
    // The second segment, so that the first can still be read and a part of the index is there.
    const std::uint64_t key = fixture.layout.segments[1].keyOffset;
    // An 8-byte BER length of 2^56.
    fixture.bytes[key + 16] = 0x88;
    // 0x88 announces eight length bytes, at key + 17 to key + 24. A 1 in the highest and zeros in
    // the other seven give 256^7 = 2^56.
    fixture.bytes[key + 17] = 0x01;
    for (int i = 18; i < 25; ++i)
        fixture.bytes[key + i] = 0;
    VexiloTest::WriteFileBytes(mMedia, fixture.bytes);
    const auto table = Open();
    // Makes sure the index really was gathered in part; with all segments read, an empty folder
    // would mean something else.
    ASSERT_LT(table->GetSegmentCount(), fixture.layout.segments.size());
    EXPECT_TRUE(CacheFiles().empty());
}

}  // namespace
