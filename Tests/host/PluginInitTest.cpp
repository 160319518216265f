/*
 * Runs the init selector with good, absent and truncated dictionaries and with broken standard
 * parameters, checking the answer together with the bytes written. Success may change only the
 * ranges listed in kInitWrites; failure may change nothing. A test chooses the dictionary by
 * registering a directory under "dictionaries" before Init(), and the fixture unregisters it
 * afterwards. Changes are found through GuardedRecord, whose empty answer means that no byte
 * outside the given ranges differs.
 */
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "PluginFixture.h"
#include "testhost/RecordBuilders.h"
#include "testhost/TraceCapture.h"
#include "brellcore/text/Unicode.h"
#include "hostsdk/ResultCodes.h"
#include "hostsdk/Selectors.h"
#include "support/TestMedia.h"

using VexiloHost::GuardedRecord;
using VexiloHost::StandardParameters;

namespace {

// A dictionaries folder of the test's own, filled with copies of the build's files.
class DictionaryFolder {
public:
    DictionaryFolder()
    {
        for (const char* name : {"mxf_file.bin", "mxf_file_as11.bin", "mxf_file_irt_temp.bin"})
            std::filesystem::copy_file(VexiloTest::BinDir() / "dictionaries" / name, mDir / name);
        // Registered once the files are in place. The destructor does not undo this;
        // PluginTest::TearDown() does.
        Tolvar::DirectoryRegistry::RegisterDirectory(u"dictionaries", brellcore::text::UTF8to16(mDir.path().string()));
    }
    std::filesystem::path operator/(const std::string& name) const { return mDir / name; }

private:
    VexiloTest::TempDir mDir;
};

// What selector 0 writes into the importer-information record: eight 32-bit
// little-endian values, the last one at an unaligned offset.
struct WrittenBytes {
    std::size_t offset;
    std::uint8_t bytes[4];
};
// The first entry puts 0x19 in byte 52 and zeros in 53 to 55, which reads as 25. The last one
// covers bytes 149 to 152.
constexpr WrittenBytes kInitWrites[] = {
    {52, {0x19, 0x00, 0x00, 0x00}},  {56, {0x01, 0x00, 0x00, 0x00}},  {72, {0x01, 0x00, 0x00, 0x00}},
    {84, {0x01, 0x00, 0x00, 0x00}},  {88, {0x01, 0x00, 0x00, 0x00}},  {100, {0x01, 0x00, 0x00, 0x00}},
    {104, {0x01, 0x00, 0x00, 0x00}}, {149, {0x01, 0x00, 0x00, 0x00}},
};

// Built from the same table as the value check, so a new entry there extends both. The first range
// comes out as {52, 4}.
std::vector<VexiloHost::ByteRange> InitFields()
{
    std::vector<VexiloHost::ByteRange> ranges;
    for (const auto& write : kInitWrites)
        ranges.push_back({write.offset, 4});
    return ranges;
}

}  // namespace

TEST_F(PluginTest, InitWritesExactlyTheEightFields)
{
    GuardedRecord info = VexiloHost::MakeImporterInfoRecord();
    // The counter is static and keeps running across tests, so only the difference counts.
    const int gettersBefore = StandardParameters::GetBasicSuiteCalls();
    EXPECT_EQ(Host().Init(info), hostsdk::kResultInitSucceeded);
    EXPECT_EQ(info.UnexpectedChanges(InitFields()), "");
    const auto* record = static_cast<const std::uint8_t*>(info.Data());
    // The range check above only limits where writes may land; this loop requires the values
    // themselves. Going byte by byte also copes with the unaligned offset 149.
    for (const auto& write : kInitWrites)
        for (std::size_t i = 0; i < 4; ++i)
            EXPECT_EQ(record[write.offset + i], write.bytes[i]) << "offset " << write.offset + i;
    // Once for the suite cache, once for the MXF helper layer.
    EXPECT_EQ(StandardParameters::GetBasicSuiteCalls() - gettersBefore, 2);
    // The standard parameters themselves are only read.
    EXPECT_EQ(Host().Params().StdParmsRecord().UnexpectedChanges({}), "");
    EXPECT_EQ(Host().Params().SuitesRecord().UnexpectedChanges({}), "");
    EXPECT_EQ(Host().Params().UtilityRecord().UnexpectedChanges({}), "");
}

TEST_F(PluginTest, InitWithoutDictionaryAnswers13AndWritesNothing)
{
    VexiloTest::TempDir empty;
    Tolvar::DirectoryRegistry::RegisterDirectory(u"dictionaries", brellcore::text::UTF8to16(empty.path().string()));
    VexiloHost::TraceCapture trace;
    // Level 5 is the level of the exception message expected below.
    trace.Enable("Vexilo", 5);

    GuardedRecord info = VexiloHost::MakeImporterInfoRecord();
    const int gettersBefore = StandardParameters::GetBasicSuiteCalls();
    EXPECT_EQ(Host().Init(info), hostsdk::kResultInitFailed);
    EXPECT_EQ(info.UnexpectedChanges({}), "");
    // No accessor was asked for, so none was installed.
    EXPECT_EQ(StandardParameters::GetBasicSuiteCalls(), gettersBefore);

    const auto lines = trace.Lines();
    ASSERT_EQ(lines.size(), 1u);
    // Only the fixed beginning of the message and its line break are checked; the exception's own
    // text is left open.
    EXPECT_NE(lines[0].find("> <Vexilo> <5> Vexilo caught the following exception during InitWithSuites(): "),
              std::string::npos)
        << lines[0];
    EXPECT_EQ(lines[0].substr(lines[0].size() - 2), "\r\n");
}

TEST_F(PluginTest, InitWithUnusableDictionaryAnswers13)
{
    DictionaryFolder folder;
    // Here the file is found but cut to 10 bytes, whereas in the test before it does not exist.
    // Both must give the same answer.
    std::filesystem::resize_file(folder / "mxf_file.bin", 10);
    GuardedRecord info = VexiloHost::MakeImporterInfoRecord();
    EXPECT_EQ(Host().Init(info), hostsdk::kResultInitFailed);
    EXPECT_EQ(info.UnexpectedChanges({}), "");
}

// A broken chain of standard parameters cannot give an accessor: 13, nothing written.
TEST_F(PluginTest, InitWithBrokenStandardParametersAnswers13)
{
    for (auto link : {StandardParameters::Link::kSuites, StandardParameters::Link::kUtilityFunctions,
                      StandardParameters::Link::kGetBasicSuite}) {
        // A new host for each link, so that exactly one link is broken at a time.
        VexiloHost::TestHost host;
        host.Params().Cut(link);
        GuardedRecord info = VexiloHost::MakeImporterInfoRecord();
        EXPECT_EQ(host.Init(info), hostsdk::kResultInitFailed);
        EXPECT_EQ(info.UnexpectedChanges({}), "");
    }
    // The fixture's own host has an intact chain, but here the selector is called with no standard
    // parameters and no record at all.
    EXPECT_EQ(Host().Call(hostsdk::kSelectorInit, 0, 0), hostsdk::kResultInitFailed);
}

// Dictionary 0 stays loaded after initialisation until the shutdown selector
// empties the cache; the next initialisation then reads the file again.
TEST_F(PluginTest, ShutdownEmptiesTheDictionaryCache)
{
    // The first round initialises twice without a shutdown, and the second Init() succeeds from
    // the cache although the file is gone. The second round shuts down in between, so Init() has
    // to read the missing file and fails.
    for (bool shutDown : {false, true}) {
        DictionaryFolder folder;
        VexiloHost::TestHost host;
        EXPECT_EQ(host.Init(), hostsdk::kResultInitSucceeded);
        if (shutDown) {
            EXPECT_EQ(host.Shutdown(), hostsdk::kResultSuccess);
        }
        std::filesystem::remove(folder / "mxf_file.bin");
        EXPECT_EQ(host.Init(), shutDown ? hostsdk::kResultInitFailed : hostsdk::kResultInitSucceeded)
            << (shutDown ? "after shutdown" : "without shutdown");
        // Empties the cache again, which in the first round still holds the dictionary.
        host.Shutdown();
    }
}
