#include "testhost/LegacySuiteHost.h"

#include "testhost/BasicSuiteHost.h"
#include "hostsdk/SuiteNames.h"

namespace VexiloHost {

const hostsdk::LegacySuite* LegacySuiteHost::Table()
{
    static const hostsdk::LegacySuite table = {&LegacySuiteHost::TicksPerFrame};
    return &table;
}

void LegacySuiteHost::Offer()
{
    BasicSuiteHost::Instance().OfferSuite(hostsdk::kLegacySuite, hostsdk::kLegacySuiteVersion, Table());
}

std::int32_t LegacySuiteHost::TicksPerFrame(std::uint32_t numerator, std::uint32_t denominator, std::int64_t* ticks)
{
    if (!ticks || numerator == 0 || denominator == 0)
        return kRefused;
    // 254016000000 is divisible by every usual rate's numerator; 128-bit keeps any
    // denominator from overflowing the product.
    const __int128 product = static_cast<__int128>(kTicksPerSecond) * denominator;
    *ticks = static_cast<std::int64_t>(product / numerator);
    return 0;
}

}  // namespace VexiloHost
