/*
 * Prepares the module for the host's later requests: it loads a dictionary, walks the standard
 * parameters to the host's accessor function, hands the accessor to two holders and fills the
 * host's record. The checks come before the first write, so a failed start leaves the record
 * untouched.
 */
#include "InitWithSuites.h"

#include "file/mxf/MXFDictionaries.h"
#include "file/mxf/MXFHostSuites.h"
#include "MXF/SDK/Exceptions/Exceptions.h"
#include "host/services/ExceptionTrace.h"
#include "host/services/SuiteCache.h"
#include "hostsdk/ImporterInfoRecord.h"
#include "hostsdk/Records.h"
#include "hostsdk/ResultCodes.h"

namespace Vexilo {

hostsdk::GetBasicSuiteFunction FindBasicSuiteGetter(const void* stdParms)
{
    using namespace hostsdk;
    if (!stdParms)
        return nullptr;
    const void* suites = ReadField<const void*>(stdParms, StdParmsRecord::kSuites);
    if (!suites)
        return nullptr;
    const void* utility = ReadField<const void*>(suites, SuitesRecord::kUtilityFunctions);
    if (!utility)
        return nullptr;
    // May itself be null; InitWithSuites tests the result before calling it.
    return ReadField<GetBasicSuiteFunction>(utility, UtilityFunctionsRecord::kGetBasicSuite);
}

std::int32_t InitWithSuites(void* importerInfo, void* stdParms)
{
    try {
        // Loaded now so that every later open finds it ready.
        MXFUtils::GetDictionary(0);
    } catch (const MXF::SDK::Exceptions::BaseException& error) {
        // Exceptions of other types pass through to the dispatcher, which alerts.
        static TraceSite sSite{kTraceVexilo, 5};
        TraceCaughtException(sSite, "InitWithSuites", error);
        return hostsdk::kResultInitFailed;
    }

    const hostsdk::GetBasicSuiteFunction getBasicSuite = FindBasicSuiteGetter(stdParms);
    if (!importerInfo || !getBasicSuite)
        return hostsdk::kResultInitFailed;

    SuiteCache::Instance().SetBasicSuite(getBasicSuite());
    SetBasicSuite(getBasicSuite());

    // Each field is written as 32 bits at its own offset.
    for (const auto& field : hostsdk::ImporterInfoRecord::kWrittenFields)
        hostsdk::WriteField<std::uint32_t>(importerInfo, field.offset, field.value);
    return hostsdk::kResultInitSucceeded;
}

}  // namespace Vexilo
