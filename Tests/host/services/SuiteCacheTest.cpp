/*
 * Checks the cache through which suites are acquired from the host, against a scripted host that
 * records its calls. A test installs the host's table with SetBasicSuite, acquires suites, and
 * then compares the returned code, the pointer written and the number of times the host was asked.
 * Installs and releases are counted in pairs, and the cached entries live until the last release.
 * The host is a single shared instance that SetUp resets, while each test has a cache of its own.
 */
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "testhost/BasicSuiteHost.h"
#include "host/services/SuiteCache.h"
#include "hostsdk/SuiteNames.h"

using Vexilo::SuiteCache;
using VexiloHost::BasicSuiteHost;
using VexiloHost::SuiteCall;

namespace {

// Distinct arrays, so the linker cannot merge them: equal characters at two addresses.
const char kFileManagerName[] = "Importer File Manager Suite";
const char kFileManagerCopy[] = "Importer File Manager Suite";
const char kVrastName[] = "Selvane Vrast Suite";
const char kErrorName[] = "Selvane Error Suite";

// Stand for the suites' function tables; the tests compare only their addresses and never call
// through them.
const int kFileManagerTable = 1;
const int kVrastTable = 2;

class SuiteCacheTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Calls and answers left by an earlier test would spoil the counts, so the reset comes
        // before the suites are offered.
        Host().Reset();
        Host().OfferSuite(kFileManagerName, 4, &kFileManagerTable);
        Host().OfferSuite(kVrastName, 1, &kVrastTable);
    }
    static BasicSuiteHost& Host() { return BasicSuiteHost::Instance(); }

    SuiteCache mCache;
};

}  // namespace

TEST_F(SuiteCacheTest, NoAccessorAnswersWithoutTouchingTheOutPointer)
{
    // Starts as a valid address, not null, so that a write of null by the failing call would show.
    const void* suite = &kVrastTable;
    EXPECT_EQ(mCache.AcquireSuite(kFileManagerName, 4, &suite), SuiteCache::kNoAccessor);
    EXPECT_EQ(SuiteCache::kNoAccessor, 0x21416371);
    EXPECT_EQ(suite, &kVrastTable);
    EXPECT_TRUE(Host().Calls().empty());
}

TEST_F(SuiteCacheTest, EachSuiteIsAcquiredOnce)
{
    mCache.SetBasicSuite(Host().Table());
    for (int round = 0; round < 3; ++round) {
        // Null again in each round, so rounds two and three prove that the cache itself writes the
        // pointer.
        const void* suite = nullptr;
        EXPECT_EQ(mCache.AcquireSuite(kFileManagerName, 4, &suite), 0);
        EXPECT_EQ(suite, &kFileManagerTable);
    }
    EXPECT_EQ(Host().AcquireCount(kFileManagerName), 1u);
}

TEST_F(SuiteCacheTest, RefusalIsRememberedAsNull)
{
    Host().RefuseSuite(kErrorName, 77);
    mCache.SetBasicSuite(Host().Table());
    const void* suite = nullptr;
    EXPECT_EQ(mCache.AcquireSuite(kErrorName, 3, &suite), 77);
    EXPECT_EQ(suite, nullptr);
    // The second request answers 0, yet must overwrite this address with null. A result of 0
    // therefore does not mean that a suite is there: callers have to check the pointer too.
    suite = &kVrastTable;
    EXPECT_EQ(mCache.AcquireSuite(kErrorName, 3, &suite), 0);
    EXPECT_EQ(suite, nullptr);
    EXPECT_EQ(Host().AcquireCount(kErrorName), 1u);
}

// The key is the name's address and the version: equal texts at two addresses,
// or two versions of one name, make separate entries.
TEST_F(SuiteCacheTest, KeyIsNameAddressAndVersion)
{
    // The test means nothing if both arrays share an address, so that is ruled out first.
    ASSERT_NE(static_cast<const void*>(kFileManagerName), static_cast<const void*>(kFileManagerCopy));
    mCache.SetBasicSuite(Host().Table());
    const void* suite = nullptr;
    mCache.AcquireSuite(kFileManagerName, 4, &suite);
    mCache.AcquireSuite(kFileManagerCopy, 4, &suite);
    EXPECT_EQ(suite, &kFileManagerTable);
    // The host offers version 4 only. The refused version 5 still takes an entry, which makes
    // three with the two addresses of version 4.
    mCache.AcquireSuite(kFileManagerName, 5, &suite);
    EXPECT_EQ(suite, nullptr);
    EXPECT_EQ(mCache.EntryCount(), 3u);
    // The host counts by the text of the name, so the request through the copy is included.
    EXPECT_EQ(Host().AcquireCount(kFileManagerName), 3u);
}

TEST_F(SuiteCacheTest, FailingHostCodeIsPassedThrough)
{
    Host().FailEveryAcquire(-17);
    mCache.SetBasicSuite(Host().Table());
    const void* suite = nullptr;
    EXPECT_EQ(mCache.AcquireSuite(kVrastName, 1, &suite), -17);
    EXPECT_EQ(suite, nullptr);
}

// The first installed accessor stays until the last user releases the cache;
// the last release gives every cached suite back, in key order.
TEST_F(SuiteCacheTest, ReleaseAllMatchesEachSetBasicSuite)
{
    mCache.SetBasicSuite(Host().Table());
    // Both of its functions are null: had the second install replaced the first accessor, the
    // acquisitions below could not succeed.
    static const hostsdk::BasicSuite other = {nullptr, nullptr};
    mCache.SetBasicSuite(&other);
    const void* suite = nullptr;
    EXPECT_EQ(mCache.AcquireSuite(kVrastName, 1, &suite), 0);
    EXPECT_EQ(mCache.AcquireSuite(kFileManagerName, 4, &suite), 0);

    mCache.ReleaseAll();
    // Two installs need two releases; the first one leaves both entries in place.
    EXPECT_EQ(mCache.EntryCount(), 2u);
    mCache.ReleaseAll();
    EXPECT_EQ(mCache.EntryCount(), 0u);
    std::vector<const char*> released;
    for (const SuiteCall& call : Host().Calls())
        if (call.kind == SuiteCall::Kind::kRelease)
            released.push_back(call.namePointer);
    // Where the two arrays lie is up to the linker, so the expected order is worked out at run
    // time. The addresses are compared as integers because < on pointers to unrelated arrays has
    // no specified result.
    const bool vrastFirst = reinterpret_cast<std::uintptr_t>(kVrastName) < reinterpret_cast<std::uintptr_t>(kFileManagerName);
    EXPECT_EQ(released, (vrastFirst ? std::vector<const char*>{kVrastName, kFileManagerName}
                                    : std::vector<const char*>{kFileManagerName, kVrastName}));
    EXPECT_EQ(mCache.AcquireSuite(kVrastName, 1, &suite), SuiteCache::kNoAccessor);
    // Releasing more often than installing does nothing.
    mCache.ReleaseAll();
}

// The host is asked under the cache's lock; a suite acquired from within the
// host's answer on the same thread comes back without a deadlock.
TEST_F(SuiteCacheTest, NestedAcquisitionFromTheHost)
{
    mCache.SetBasicSuite(Host().Table());
    Host().SetAcquireHook([this](const char* name, std::int32_t) {
        // Comparing addresses works because the cache hands the caller's own name pointer to the
        // host. The check also ends the recursion: the inner request for the other suite runs this
        // hook again and does nothing.
        if (name == kFileManagerName) {
            const void* inner = nullptr;
            EXPECT_EQ(mCache.AcquireSuite(kVrastName, 1, &inner), 0);
            EXPECT_EQ(inner, &kVrastTable);
        }
    });
    const void* suite = nullptr;
    EXPECT_EQ(mCache.AcquireSuite(kFileManagerName, 4, &suite), 0);
    EXPECT_EQ(suite, &kFileManagerTable);
    // The inner entry was added while the outer request was still under way, and both must
    // survive.
    EXPECT_EQ(mCache.EntryCount(), 2u);
}

TEST_F(SuiteCacheTest, ConcurrentFirstRequestsAskTheHostOnce)
{
    mCache.SetBasicSuite(Host().Table());
    std::vector<std::thread> threads;
    for (int i = 0; i < 8; ++i)
        threads.emplace_back([this] {
            for (int k = 0; k < 100; ++k) {
                const void* suite = nullptr;
                EXPECT_EQ(mCache.AcquireSuite(kVrastName, 1, &suite), 0);
                EXPECT_EQ(suite, &kVrastTable);
            }
        });
    for (auto& thread : threads)
        thread.join();
    // All eight threads may find the cache empty at the same moment, yet the 800 requests together
    // reach the host once.
    EXPECT_EQ(Host().AcquireCount(kVrastName), 1u);
}

TEST(SuiteGetter, NullBeforeInitialisation)
{
    // Null is the answer here, so code that may run before initialisation must check the pointer
    // before using it.
    EXPECT_EQ(Vexilo::GetSuite(hostsdk::kLegacySuite, hostsdk::kLegacySuiteVersion), nullptr);
}
