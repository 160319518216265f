/*
 * Turns the outcome that ended a file-information run into the number the host receives.
 * InfoAnswer takes the outcome's enum value as the row index of a constant table, so rows and
 * enumerators have to keep the same order.
 */
#include "host/InfoOutcome.h"

#include <iterator>

#include "host/HandlerSteps.h"
#include "hostsdk/ResultCodes.h"

namespace Vexilo {
namespace {

constexpr OutcomeAnswer<InfoOutcome> kInfoAnswers[] = {
    {InfoOutcome::kSuccess, hostsdk::kResultSuccess},
    {InfoOutcome::kNoPrimaryFile, hostsdk::kResultBadFile},
    {InfoOutcome::kNoPreface, hostsdk::kResultBadFile},
    {InfoOutcome::kNoFileToOpen, hostsdk::kResultBadFile},
    {InfoOutcome::kNoEssenceDescriptor, 9},
    {InfoOutcome::kDamagedEditRate, hostsdk::kResultBadFile},
    {InfoOutcome::kDurationBeyondFile, hostsdk::kResultBadFile},
    {InfoOutcome::kIndexScanStopped, hostsdk::kResultBadFile},
    {InfoOutcome::kNoFrames, hostsdk::kResultBadFile},
    {InfoOutcome::kAudioFileUnopened, 31},
    {InfoOutcome::kAudioMetadataUnusable, 29},
    {InfoOutcome::kAudioCodingUnsupported, 3},
    {InfoOutcome::kAudioBlockTooLarge, hostsdk::kResultBadFile},
    {InfoOutcome::kNoVideoNoAudio, 32},
};
// The expected size is computed from kNoVideoNoAudio, so that outcome has to stay the last
// enumerator; a new one goes in before it, with its row.
static_assert(ListsOutcomesInOrder(kInfoAnswers) &&
                  std::size(kInfoAnswers) == static_cast<std::size_t>(InfoOutcome::kNoVideoNoAudio) + 1,
              "one answer per outcome");

}  // namespace

std::int32_t InfoAnswer(InfoOutcome outcome) { return AnswerOf(kInfoAnswers, outcome); }

}  // namespace Vexilo
