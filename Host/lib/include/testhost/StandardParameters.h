#pragma once
#include <cstddef>
#include <cstdint>

#include "testhost/GuardedRecord.h"
#include "hostsdk/StandardParameters.h"

namespace VexiloHost {

// The standard-parameters record with the chain it leads to: suites record
// (memory functions at +4, utility functions at +28) and the utility record
// whose +56 hands out the basic-suite accessor of BasicSuiteHost. Must outlive
// every importer object made with it.
class StandardParameters {
public:
    // The links of the chain a test can cut (the pointer becomes null).
    enum class Link { kSuites, kUtilityFunctions, kGetBasicSuite };

    StandardParameters();
    StandardParameters(const StandardParameters&) = delete;
    StandardParameters& operator=(const StandardParameters&) = delete;

    void* Record() { return mStdParms.Data(); }
    GuardedRecord& StdParmsRecord() { return mStdParms; }
    GuardedRecord& SuitesRecord() { return mSuites; }
    GuardedRecord& UtilityRecord() { return mUtility; }
    void Cut(Link link);

    // How often the plug-in asked for the accessor (process-wide count).
    static int GetBasicSuiteCalls();
    // Blocks handed out by the memory functions and not yet given back.
    static std::size_t LiveMemoryBlocks();
    static const hostsdk::MemoryFunctions& Memory();

private:
    GuardedRecord mStdParms;
    GuardedRecord mSuites;
    GuardedRecord mUtility;
};

}  // namespace VexiloHost
