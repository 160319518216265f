/*
 * Looks up host suites by name and version through the basic suite and keeps each in its own
 * atomic slot. The public functions differ only in slot, name, version and cast; AcquireCached
 * does the work for them, without a lock.
 */
#include "file/mxf/HelperSuites.h"

#include <atomic>

#include "file/mxf/MXFHostSuites.h"
#include "hostsdk/SuiteNames.h"

namespace Vexilo {
namespace {

std::atomic<const void*> sErrorSuite{nullptr};
std::atomic<const void*> sVrastSuite{nullptr};
std::atomic<const void*> sVrastCreatorSuite{nullptr};
std::atomic<const void*> sVrastCacheSuite{nullptr};

const void* AcquireCached(std::atomic<const void*>& cache, const char* name, std::int32_t version)
{
    // The acquire load pairs with the release half of the exchange below, so a thread that sees
    // the pointer also sees what was written before it was published.
    if (const void* suite = cache.load(std::memory_order_acquire))
        return suite;
    const hostsdk::BasicSuite* basicSuite = GetBasicSuite();
    if (!basicSuite || !basicSuite->acquireSuite)
        return nullptr;
    const void* suite = nullptr;
    if (basicSuite->acquireSuite(name, version, &suite) != 0)
        return nullptr;
    // Racing threads get the same pointer from the host; whichever stores
    // first wins and the others' acquisitions are simply not given back.
    const void* expected = nullptr;
    // When another thread stored first, the failed exchange writes that thread's pointer into
    // expected, so the callers agree on the cached one.
    if (suite && !cache.compare_exchange_strong(expected, suite, std::memory_order_acq_rel))
        return expected;
    return suite;
}

}  // namespace

const hostsdk::ErrorSuite* AcquireErrorSuite()
{
    return static_cast<const hostsdk::ErrorSuite*>(
        AcquireCached(sErrorSuite, hostsdk::kErrorSuite, hostsdk::kErrorSuiteVersion));
}

const void* AcquireVrastSuite() { return AcquireCached(sVrastSuite, hostsdk::kVrastSuite, hostsdk::kVrastSuiteVersion); }

const hostsdk::VrastCreatorSuite* AcquireVrastCreatorSuite()
{
    return static_cast<const hostsdk::VrastCreatorSuite*>(
        AcquireCached(sVrastCreatorSuite, hostsdk::kVrastCreatorSuite, hostsdk::kVrastCreatorSuiteVersion));
}

const hostsdk::VrastCacheSuite* AcquireVrastCacheSuite()
{
    return static_cast<const hostsdk::VrastCacheSuite*>(
        AcquireCached(sVrastCacheSuite, hostsdk::kVrastCacheSuite, hostsdk::kVrastCacheSuiteVersion));
}

// Clears the slots one by one and gives nothing back to the host; pointers handed out earlier stay
// with their holders.
void ForgetHelperSuitesForTesting()
{
    sErrorSuite.store(nullptr, std::memory_order_release);
    sVrastSuite.store(nullptr, std::memory_order_release);
    sVrastCreatorSuite.store(nullptr, std::memory_order_release);
    sVrastCacheSuite.store(nullptr, std::memory_order_release);
}

}  // namespace Vexilo
