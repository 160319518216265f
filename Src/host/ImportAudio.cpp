#include "host/ImportAudio.h"

#include <algorithm>
#include <iterator>

#include "host/HandlerSteps.h"
#include "hostsdk/AudioRecords.h"
#include "hostsdk/Records.h"
#include "hostsdk/ResultCodes.h"

namespace Vexilo {
namespace {

namespace Record = hostsdk::AudioRequestRecord;

enum class AudioOutcome {
    kServed,       // the frames there are, silence after the clip's end
    kBeyondClip,   // the request starts past the clip's end
    kReadFailed,   // a block could not be read; the reader's code is answered
};

constexpr OutcomeAnswer<AudioOutcome> kAnswers[] = {
    {AudioOutcome::kServed, hostsdk::kResultSuccess},
    {AudioOutcome::kBeyondClip, 1},
    {AudioOutcome::kReadFailed, 0},  // the reader's own code is answered instead
};
static_assert(ListsOutcomesInOrder(kAnswers) &&
                  std::size(kAnswers) == static_cast<std::size_t>(AudioOutcome::kReadFailed) + 1,
              "one answer per outcome");

// One audio request as its steps work on it.
struct AudioRequestState {
    AudioHandler& handler;
    Vexilo* importer;
    float* const* channels = nullptr;
    std::uint32_t requested = 0;  // frames the host asked for
    std::int64_t position = 0;
    std::uint32_t left = 0;       // frames still to copy from the clip
    std::uint32_t written = 0;
    bool reachesEnd = false;
    // The request starts where the last one ended: a sequential reader, for
    // whom whole blocks are read ahead.
    bool continues = false;
    std::int32_t readerCode = 0;
};

void ReadRequest(AudioRequestState& state, const void* record)
{
    state.position = hostsdk::ReadField<std::int64_t>(record, Record::kPosition);
    state.requested = hostsdk::ReadField<std::uint32_t>(record, Record::kFrameCount);
    state.channels = hostsdk::ReadField<float* const*>(record, Record::kChannels);
    state.left = state.requested;
}

AudioOutcome PlaceRequest(AudioRequestState& state)
{
    AudioHandler& handler = state.handler;
    // Without a configured clip there is nothing to serve.
    if (handler.TotalFrames() < 0)
        return AudioOutcome::kBeyondClip;
    const std::int64_t lastEnd = handler.CurrentPosition();
    state.position = handler.ResolvePosition(state.position);
    state.continues = lastEnd >= 0 && state.position == lastEnd;
    // Nothing to continue from (before the first request, or after the end): the
    // request is served as one at the clip's end, never from before its start.
    if (state.position < 0)
        state.position = handler.TotalFrames();
    state.left = handler.CutToClipEnd(state.position, state.left, state.reachesEnd);
    if (state.position > handler.TotalFrames()) {
        handler.SetCurrentPosition(-1);
        return AudioOutcome::kBeyondClip;
    }
    return AudioOutcome::kServed;
}

AudioOutcome TransferBlocks(AudioRequestState& state)
{
    AudioHandler& handler = state.handler;
    while (state.left > 0) {
        handler.TransferFromAudioBuffer(state.channels, state.position, state.left, state.written);
        if (state.left == 0)
            break;
        // A request somewhere new reads no further than it needs; one that carries
        // on from the last reads whole blocks, which the next requests then find.
        const std::int32_t code =
            handler.TransferToAudioBuffer(state.position, state.importer, state.continues ? 0 : state.left);
        if (code == AudioHandler::kNoMoreData) {
            handler.TransferFromAudioBuffer(state.channels, state.position, state.left, state.written);
            state.reachesEnd = true;
            break;
        }
        if (code != 0) {
            handler.SetCurrentPosition(-1);
            state.readerCode = code;
            return AudioOutcome::kReadFailed;
        }
        // A block that holds nothing at its own start ends the clip here.
        const std::uint32_t before = state.left;
        handler.TransferFromAudioBuffer(state.channels, state.position, state.left, state.written);
        if (state.left == before) {
            state.reachesEnd = true;
            break;
        }
    }
    return AudioOutcome::kServed;
}

void FillSilence(AudioRequestState& state)
{
    if (!state.reachesEnd || !state.channels || state.written >= state.requested)
        return;
    for (std::uint32_t c = 0; c < state.handler.OutputChannels(); ++c)
        if (float* out = state.channels[c])
            std::fill(out + state.written, out + state.requested, 0.0f);
}

void SettlePosition(AudioRequestState& state)
{
    AudioHandler& handler = state.handler;
    handler.SetCurrentPosition(state.position >= handler.TotalFrames() ? -1 : state.position);
}

std::int32_t Answer(AudioOutcome outcome, const AudioRequestState& state)
{
    return outcome == AudioOutcome::kReadFailed ? state.readerCode : AnswerOf(kAnswers, outcome);
}

}  // namespace

std::int32_t ImportAudio(AudioHandler& handler, Vexilo* importer, const void* record)
{
    AudioRequestState state{handler, importer};
    if (!record)
        return Answer(AudioOutcome::kBeyondClip, state);
    ReadRequest(state, record);
    AudioOutcome outcome = PlaceRequest(state);
    if (outcome != AudioOutcome::kServed)
        return Answer(outcome, state);
    outcome = TransferBlocks(state);
    if (outcome != AudioOutcome::kServed)
        return Answer(outcome, state);
    FillSilence(state);
    SettlePosition(state);
    return Answer(outcome, state);
}

}  // namespace Vexilo
