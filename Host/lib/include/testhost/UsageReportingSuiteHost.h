#pragma once
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "hostsdk/UsageReportingSuite.h"

namespace VexiloHost {

// One usage report the plug-in made.
struct UsageReport {
    std::u16string path;
    std::u16string text;
};

// The host's "Mirelan Importer Usage Reporting Suite": records every report.
// Process-wide, because the suite is a table of plain functions.
class UsageReportingSuiteHost {
public:
    static UsageReportingSuiteHost& Instance();

    const hostsdk::UsageReportingSuite* Table() const;
    void Offer();

    std::vector<UsageReport> Reports() const;
    void Reset();

private:
    UsageReportingSuiteHost() = default;
    static std::int32_t ReportUsage(const char16_t* path, const char16_t* text);

    mutable std::mutex mMutex;
    std::vector<UsageReport> mReports;
};

}  // namespace VexiloHost
