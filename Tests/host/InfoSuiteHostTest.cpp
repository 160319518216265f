#include <gtest/gtest.h>

#include "testhost/LegacySuiteHost.h"
#include "testhost/MediaAcceleratorSuiteHost.h"

namespace {

using namespace VexiloHost;

TEST(InfoSuiteHostTest, LegacySuiteTicksPerFrame)
{
    std::int64_t ticks = 7;
    EXPECT_EQ(LegacySuiteHost::TicksPerFrame(25, 1, &ticks), 0);
    // A second has 254016000000 ticks: divided by 25 that is 10160640000, and times 1001/30000 it
    // is 8475667200.
    EXPECT_EQ(ticks, 10160640000);
    EXPECT_EQ(LegacySuiteHost::TicksPerFrame(30000, 1001, &ticks), 0);
    EXPECT_EQ(ticks, 8475667200);
    // A marker value again, so that the last check shows that neither refused rate wrote to it.
    ticks = 7;
    EXPECT_NE(LegacySuiteHost::TicksPerFrame(0, 1, &ticks), 0);
    EXPECT_NE(LegacySuiteHost::TicksPerFrame(25, 0, &ticks), 0);
    EXPECT_EQ(ticks, 7);
}

TEST(InfoSuiteHostTest, MediaAcceleratorIdentityIsStablePerPath)
{
    MediaAcceleratorSuiteHost& host = MediaAcceleratorSuiteHost::Instance();
    host.Reset();
    const hostsdk::MediaAcceleratorSuite* suite = host.Table();
    hostsdk::MediaAcceleratorRecordA a;
    hostsdk::MediaAcceleratorRecordB b1, b2, b3;
    ASSERT_EQ(suite->getFileIdentity(u"/media/one.mxf", 0, &a, &b1), 0);
    ASSERT_EQ(suite->getFileIdentity(u"/media/two.mxf", 0, &a, &b2), 0);
    ASSERT_EQ(suite->getFileIdentity(u"/media/one.mxf", 0, &a, &b3), 0);
    // The second record is read as starting with a NUL-terminated text of 36 characters.
    const char* one = reinterpret_cast<const char*>(&b1);
    EXPECT_EQ(std::string(one).size(), 36u);
    EXPECT_EQ(std::string(one), std::string(reinterpret_cast<const char*>(&b3)));
    EXPECT_NE(std::string(one), std::string(reinterpret_cast<const char*>(&b2)));
    host.FailIdentityLookups(true);
    EXPECT_LT(suite->getFileIdentity(u"/media/one.mxf", 0, &a, &b1), 0);
    // Takes back the forced failure, which would otherwise stay set in the shared instance.
    host.Reset();
}

}  // namespace
