/*
 * Lets named sites in the code throw a simulated processor fault on demand. Arming stores a code
 * and a remaining count per site in a mutex-guarded map, and each raise at that site uses up one
 * count.
 */
#include "brellcore/utility/exceptions/ProcessorFault.h"

#include <map>
#include <mutex>
#include <utility>

namespace brellcore {
namespace utility {
namespace exceptions {
namespace {

struct Armed {
    std::mutex mMutex;
    std::map<std::string, std::pair<std::uint32_t, int>> mSites;
};

Armed& TheArmed()
{
    static Armed armed;
    return armed;
}

}  // namespace

const char* ProcessorFault::what() const noexcept { return "simulated processor fault"; }

void ArmProcessorFault(const std::string& site, std::uint32_t code, int count)
{
    std::lock_guard<std::mutex> lock(TheArmed().mMutex);
    // Arming a site again replaces its code and count; a count of zero or less disarms it.
    if (count > 0)
        TheArmed().mSites[site] = {code, count};
    else
        TheArmed().mSites.erase(site);
}

void DisarmProcessorFaults()
{
    std::lock_guard<std::mutex> lock(TheArmed().mMutex);
    TheArmed().mSites.clear();
}

void RaiseArmedProcessorFault(const char* site)
{
    std::uint32_t code = 0;
    {
        Armed& armed = TheArmed();
        std::lock_guard<std::mutex> lock(armed.mMutex);
        if (armed.mSites.empty() || !site)
            return;
        auto it = armed.mSites.find(site);
        if (it == armed.mSites.end())
            return;
        code = it->second.first;
        // With a count of 2, the first two raises throw, the second also erases the entry, and a
        // third returns quietly.
        if (--it->second.second <= 0)
            armed.mSites.erase(it);
    }
    throw ProcessorFault(code);
}

}  // namespace exceptions
}  // namespace utility
}  // namespace brellcore
