/*
 * Composes the localized text and event type for a lost frame and hands them to the host.
 * BuildFrameErrorEvent does the composing without needing the error suite; ReportFrameError calls
 * it first and then looks for the suite.
 */
#include "file/mxf/FrameErrorEvents.h"

#include "brellcore/localization/Localizer.h"
#include "brellcore/text/NumberText.h"
#include "brellcore/text/ReplaceInString.h"
#include "file/mxf/HelperSuites.h"

namespace Vexilo {
namespace {

constexpr const char* kReadErrorKey = "$$$/Mirelan/Vexilo/FrameErrorEventRead=MXF read error in \"@0\" at frame @1.";
constexpr const char* kDecodeErrorKey =
    "$$$/Mirelan/Vexilo/FrameErrorEventDecode=MXF decode error in \"@0\" at frame @1.";
constexpr const char* kSubstitutionKey =
    "$$$/Mirelan/Vexilo/FrameErrorEventSubstitutionIncludingLeadingSpace= Frame @0 was substituted.";

constexpr std::u16string_view kLongPathPrefix = u"\\\\?\\";

}  // namespace

FrameErrorEvent BuildFrameErrorEvent(std::u16string_view mediaPath, std::int64_t frame, std::int32_t kind,
                                     std::int64_t substitutedFrame)
{
    using brellcore::text::NumberToString;
    using brellcore::text::ReplaceInString;

    // Only the long-path prefix itself goes; the user still sees "UNC\" of a
    // long network path, which is what the host shows elsewhere.
    std::u16string path(mediaPath);
    // A path that is nothing but the prefix stays as it is, so the name shown is not emptied.
    // \\?\C:\a.mxf becomes C:\a.mxf.
    if (path.size() > kLongPathPrefix.size() && path.compare(0, kLongPathPrefix.size(), kLongPathPrefix) == 0)
        path.erase(0, kLongPathPrefix.size());

    const auto& localizer = brellcore::localization::Localizer::Get();
    FrameErrorEvent event;
    event.message = localizer.Lookup(std::string_view(kind == kFrameReadError ? kReadErrorKey : kDecodeErrorKey));
    // The frame number goes in first, so that "@1" in a path is left as it is.
    ReplaceInString(event.message, u"@1", NumberToString(frame));
    ReplaceInString(event.message, u"@0", path);

    if (substitutedFrame >= 0) {
        std::u16string substitution = localizer.Lookup(std::string_view(kSubstitutionKey));
        // Here "@0" stands for a frame number, not the path. It is filled in before the texts are
        // joined; replacing in the joined message would also change an "@0" inside the path.
        ReplaceInString(substitution, u"@0", NumberToString(substitutedFrame));
        // No separator is added, because the substitution text brings its own leading space.
        event.message += substitution;
        event.eventType = hostsdk::kEventTypeFrameErrorSubstituted;
    } else {
        event.eventType = hostsdk::kEventTypeFrameError;
    }
    return event;
}

void ReportFrameError(std::u16string_view mediaPath, std::int64_t frame, std::int32_t kind,
                      std::int64_t substitutedFrame)
{
    const FrameErrorEvent event = BuildFrameErrorEvent(mediaPath, frame, kind, substitutedFrame);
    const hostsdk::ErrorSuite* suite = AcquireErrorSuite();
    // The same text fills both string arguments. The pointers belong to the local event and are
    // valid only until this function returns.
    if (suite && suite->addEvent)
        suite->addEvent(event.eventType, event.message.c_str(), event.message.c_str());
}

}  // namespace Vexilo
