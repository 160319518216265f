// What the importer object's caption selectors do with an exception of the MXF
// library: trace it in the captioning category and answer 40.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "HandlerFaults.h"
#include "MXF/SDK/Exceptions/Exceptions.h"
#include "Vexilo.h"
#include "hostsdk/CaptionRecords.h"
#include "testhost/GuardedRecord.h"
#include "testhost/StandardParameters.h"
#include "testhost/TraceCapture.h"

namespace {

void ThrowAtCaptions(Vexilo::HandlerFaultPoint point)
{
    // Other fault points return normally, so the exception arises at the caption scan alone.
    if (point == Vexilo::HandlerFaultPoint::kCaptionScan)
        throw MXF::SDK::Exceptions::IOError("the volume went away");
}

TEST(CaptionFaults, LibraryExceptionsAreTracedAndEndTheScan)
{
    VexiloHost::StandardParameters params;
    std::unique_ptr<Vexilo::Vexilo> importer(Vexilo::Vexilo::CreateImportModule(params.Record()));
    ASSERT_TRUE(importer);
    // The hook is set through a free function and not on this importer, so it goes in only once
    // the importer has been created.
    Vexilo::SetHandlerFaultForTesting(&ThrowAtCaptions);
    VexiloHost::TraceCapture capture;
    capture.Enable("Vexilo.Captioning", 5);
    VexiloHost::GuardedRecord start(hostsdk::CaptionScanStartRecord::kMinSize);
    VexiloHost::GuardedRecord next(hostsdk::CaptionPacketRecord::kMinSize);
    const std::int32_t started = importer->OnInitiateAsyncClosedCaptionScan(0, start.Argument());
    const std::int32_t read = importer->OnGetNextClosedCaption(0, next.Argument());
    // Taken out before the first check that can end the test early, since a hook left behind could
    // throw in later tests. The two answers are kept in variables for that reason.
    Vexilo::SetHandlerFaultForTesting(nullptr);
    EXPECT_EQ(started, hostsdk::kResultNoCaptions);
    EXPECT_EQ(read, hostsdk::kResultNoCaptions);
    // A scan that fails to start must leave the host's record untouched.
    EXPECT_TRUE(start.ChangedBytes().empty());
    const auto lines = capture.Lines();
    // One line for each selector; the loop below accepts them in either order.
    ASSERT_EQ(lines.size(), 2u);
    for (const char* operation : {"OnInitiateAsyncClosedCaptionScan", "OnGetNextClosedCaption"}) {
        const std::string text = std::string("> <Vexilo.Captioning> <5> Vexilo caught the following exception during ") +
                                 operation + "(): the volume went away";
        EXPECT_TRUE(lines[0].find(text) != std::string::npos || lines[1].find(text) != std::string::npos) << operation;
    }
    // Without a clip there is nothing to scan.
    EXPECT_EQ(importer->OnInitiateAsyncClosedCaptionScan(0, start.Argument()), hostsdk::kResultNoCaptions);
}

}  // namespace
