/*
 * Builds the chain of records through which a plug-in reaches host services: standard parameters,
 * then suites, then utility functions, then the function that returns the basic suite. Cut breaks
 * one link, to show how a plug-in copes without it. The call and block counters belong to the
 * process, not to one StandardParameters, so compare values taken before and after a step.
 */
#include "testhost/StandardParameters.h"

#include <atomic>
#include <cstdlib>

#include "testhost/BasicSuiteHost.h"

namespace VexiloHost {
namespace {

std::atomic<int> sGetBasicSuiteCalls{0};
std::atomic<std::size_t> sLiveBlocks{0};

const hostsdk::BasicSuite* GetBasicSuite()
{
    sGetBasicSuiteCalls.fetch_add(1);
    return BasicSuiteHost::Instance().Table();
}

void* Allocate(std::size_t byteSize)
{
    // malloc(0) may return null, so one byte is asked for instead and null always means out of
    // memory.
    void* block = std::malloc(byteSize ? byteSize : 1);
    if (block)
        sLiveBlocks.fetch_add(1);
    return block;
}

void Dispose(void* block)
{
    // A null block was never counted, so it must not lower the count.
    if (!block)
        return;
    sLiveBlocks.fetch_sub(1);
    std::free(block);
}

const hostsdk::MemoryFunctions sMemory = {&Allocate, &Dispose};

}  // namespace

StandardParameters::StandardParameters()
    : mStdParms(hostsdk::StdParmsRecord::kMinSize, 0),
      mSuites(hostsdk::SuitesRecord::kMinSize, 0),
      mUtility(hostsdk::UtilityFunctionsRecord::kMinSize, 0)
{
    mStdParms.Write<const void*>(hostsdk::StdParmsRecord::kSuites, mSuites.Data());
    mSuites.Write<const void*>(hostsdk::SuitesRecord::kMemoryFunctions, &sMemory);
    mSuites.Write<const void*>(hostsdk::SuitesRecord::kUtilityFunctions, mUtility.Data());
    mUtility.Write<hostsdk::GetBasicSuiteFunction>(hostsdk::UtilityFunctionsRecord::kGetBasicSuite, &GetBasicSuite);
}

// Clears a single pointer and leaves the records behind it intact. Cutting kUtilityFunctions, for
// example, still leaves the memory functions reachable through the suites record. Nothing here
// restores a link; that takes a new object.
void StandardParameters::Cut(Link link)
{
    switch (link) {
    case Link::kSuites:
        mStdParms.Write<const void*>(hostsdk::StdParmsRecord::kSuites, nullptr);
        break;
    case Link::kUtilityFunctions:
        mSuites.Write<const void*>(hostsdk::SuitesRecord::kUtilityFunctions, nullptr);
        break;
    case Link::kGetBasicSuite:
        mUtility.Write<hostsdk::GetBasicSuiteFunction>(hostsdk::UtilityFunctionsRecord::kGetBasicSuite, nullptr);
        break;
    }
}

int StandardParameters::GetBasicSuiteCalls() { return sGetBasicSuiteCalls.load(); }

std::size_t StandardParameters::LiveMemoryBlocks() { return sLiveBlocks.load(); }

const hostsdk::MemoryFunctions& StandardParameters::Memory() { return sMemory; }

}  // namespace VexiloHost
