#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

#include "Tevlon/Export.h"

namespace TVL {

// The 16 bytes by which a decode queue recognises repeated and cancelled requests.
using DecodeIdentifier = std::array<std::uint8_t, 16>;

// One unit of decoding work that a decode queue drives through two stages: an
// I/O stage that reads what the work needs, then a CPU stage that decodes it.
// Owned through shared pointers; the queue holds its own reference while the
// request is queued or running.
class TEVLON_API DecodeRequest : public std::enable_shared_from_this<DecodeRequest> {
public:
    // Called once with the I/O stage's result, from any thread.
    using IOCompletion = std::function<void(std::int32_t result)>;

    // Starts the I/O stage. 0: the completion will be called (possibly before this
    // returns); kServedWithoutIO: no completion, go on to the CPU stage; any other
    // value: failure, no completion.
    virtual std::int32_t InitiateIO(IOCompletion completion) = 0;
    virtual std::int32_t IOWeight();
    virtual std::int32_t CPUWeight();
    virtual std::int32_t DoCPUProcessing() = 0;
    // Cancels a request that has not reached its CPU stage.
    virtual std::int32_t Cancel();
    virtual std::int32_t CancelDuringCPUProcessing();
    virtual std::int32_t CancelIO();
    // Whether this request should run before OTHER.
    virtual bool Compare(const DecodeRequest& other) const;
    virtual ~DecodeRequest();

    // InitiateIO's answer when nothing had to be read.
    static constexpr std::int32_t kServedWithoutIO = 0x20130001;
    // A cancel's answer when the request carries on to its end.
    static constexpr std::int32_t kCarriesOn = static_cast<std::int32_t>(0xa0130001u);

protected:
    DecodeRequest();
    DecodeRequest(const DecodeRequest&) = delete;
    DecodeRequest& operator=(const DecodeRequest&) = delete;
};

// A decode request with an identifier.
class TEVLON_API IdentifiedDecodeRequest : public DecodeRequest {
public:
    virtual DecodeIdentifier GetIdentifier() const = 0;
    // Told that OTHER, with the same identifier, completed earlier with RESULT.
    virtual std::int32_t PreviouslyCompletedRequestWithSameIdentifier(const IdentifiedDecodeRequest& other,
                                                                     std::int32_t result);
    ~IdentifiedDecodeRequest() override;
};

using IdentifiedDecodeRequestPtr = std::shared_ptr<IdentifiedDecodeRequest>;

// Requests alive in the process, of every kind (for tests of what a cancel or
// a flush leaves behind).
TEVLON_API std::size_t LiveDecodeRequestCount();

}  // namespace TVL
