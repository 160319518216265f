// The closed-caption selectors of the importer object.
#include "HandlerFaults.h"
#include "MXF/SDK/Exceptions/Exceptions.h"
#include "Vexilo.h"
#include "host/ClosedCaptions.h"
#include "host/services/ExceptionTrace.h"
#include "hostsdk/CaptionRecords.h"
#include "hostsdk/Records.h"

namespace Vexilo {

std::int32_t Vexilo::OnInitiateAsyncClosedCaptionScan(std::intptr_t, std::intptr_t param2)
{
    try {
        // Raised inside the try block, so an MXF SDK exception from here ends as
        // kResultNoCaptions, just like one from the scan itself.
        RaiseHandlerFault(HandlerFaultPoint::kCaptionScan);
        // The same mCaptionScans goes to all three caption handlers; it is the state that links
        // starting a scan, fetching its captions and completing it.
        CaptionScanRequest request{mContainer, mCaptionScans};
        return StartCaptionScan(request, hostsdk::AsRecord(param2));
    } catch (const MXF::SDK::Exceptions::BaseException& error) {
        static TraceSite site(kTraceCaptioning, 5);
        TraceCaughtException(site, "OnInitiateAsyncClosedCaptionScan", error);
        return hostsdk::kResultNoCaptions;
    }
}

std::int32_t Vexilo::OnGetNextClosedCaption(std::intptr_t, std::intptr_t param2)
{
    try {
        RaiseHandlerFault(HandlerFaultPoint::kCaptionScan);
        // Works from mCaptionScans alone and does not touch the container, unlike the start of a
        // scan.
        return GetNextClosedCaption(mCaptionScans, hostsdk::AsRecord(param2));
    } catch (const MXF::SDK::Exceptions::BaseException& error) {
        static TraceSite site(kTraceCaptioning, 5);
        TraceCaughtException(site, "OnGetNextClosedCaption", error);
        return hostsdk::kResultNoCaptions;
    }
}

std::int32_t Vexilo::OnCompleteAsyncClosedCaptionScan(std::intptr_t, std::intptr_t param2)
{
    // Nothing is caught here, so an exception from completing the scan reaches the caller.
    return CompleteCaptionScan(mCaptionScans, hostsdk::AsRecord(param2));
}

}  // namespace Vexilo
