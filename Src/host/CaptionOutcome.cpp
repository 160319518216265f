/*
 * Translates the outcome of a caption step into the result code for the host, through a table that
 * is checked while compiling.
 */
#include "host/CaptionOutcome.h"

#include <iterator>

#include "host/HandlerSteps.h"
#include "hostsdk/CaptionRecords.h"
#include "hostsdk/ResultCodes.h"

namespace Vexilo {
namespace {

// Five outcomes share one code, so the host cannot tell a growing file from a finished track.
constexpr OutcomeAnswer<CaptionOutcome> kCaptionAnswers[] = {
    {CaptionOutcome::kSuccess, hostsdk::kResultSuccess},
    {CaptionOutcome::kNoPrimaryFile, hostsdk::kResultNoCaptions},
    {CaptionOutcome::kFileGrowing, hostsdk::kResultNoCaptions},
    {CaptionOutcome::kNoPreface, hostsdk::kResultNoCaptions},
    {CaptionOutcome::kNoCaptionTrack, hostsdk::kResultNoCaptions},
    {CaptionOutcome::kEndOfTrack, hostsdk::kResultNoCaptions},
    {CaptionOutcome::kNoScanner, hostsdk::kResultNoImporter},
};
// kNoScanner has the value 6, so seven rows are required; an outcome added after it must take its
// place here.
static_assert(ListsOutcomesInOrder(kCaptionAnswers) &&
                  std::size(kCaptionAnswers) == static_cast<std::size_t>(CaptionOutcome::kNoScanner) + 1,
              "one answer per outcome");

}  // namespace

std::int32_t CaptionAnswer(CaptionOutcome outcome) { return AnswerOf(kCaptionAnswers, outcome); }

}  // namespace Vexilo
