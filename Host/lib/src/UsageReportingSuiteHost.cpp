/*
 * Records the usage reports a plug-in sends, in order of arrival, so they can be read back later.
 * Reports returns a copy taken under the mutex, and the list grows until Reset clears it.
 */
#include "testhost/UsageReportingSuiteHost.h"

#include "testhost/BasicSuiteHost.h"
#include "hostsdk/SuiteNames.h"

namespace VexiloHost {

UsageReportingSuiteHost& UsageReportingSuiteHost::Instance()
{
    static UsageReportingSuiteHost host;
    return host;
}

const hostsdk::UsageReportingSuite* UsageReportingSuiteHost::Table() const
{
    // Only the last slot has a function; the null ones must not be called.
    static const hostsdk::UsageReportingSuite table = {nullptr, nullptr, nullptr, &UsageReportingSuiteHost::ReportUsage};
    return &table;
}

void UsageReportingSuiteHost::Offer()
{
    BasicSuiteHost::Instance().OfferSuite(hostsdk::kUsageReportingSuite, hostsdk::kUsageReportingSuiteVersion,
                                          Table());
}

std::vector<UsageReport> UsageReportingSuiteHost::Reports() const
{
    std::lock_guard<std::mutex> lock(mMutex);
    return mReports;
}

void UsageReportingSuiteHost::Reset()
{
    std::lock_guard<std::mutex> lock(mMutex);
    mReports.clear();
}

std::int32_t UsageReportingSuiteHost::ReportUsage(const char16_t* path, const char16_t* text)
{
    UsageReportingSuiteHost& host = Instance();
    std::lock_guard<std::mutex> lock(host.mMutex);
    // A null path or text is stored as an empty string, since building a string from null is
    // undefined.
    host.mReports.push_back({path ? path : u"", text ? text : u""});
    return 0;
}

}  // namespace VexiloHost
