/*
 * Decides whether a trace site is wanted and assembles its line. A site caches the host's answer
 * along with the change count it belongs to; a line collects pieces in a stream and is handed over
 * once, by End or by the destructor.
 */
#include "host/services/TraceLine.h"

#include "brellcore/debug/Trace.h"
#include "brellcore/threads/ThreadID.h"
#include "brellcore/text/Unicode.h"

namespace Vexilo {

bool TraceSite::Enabled()
{
    // Read before asking, so a change made meanwhile leaves an outdated count behind and the next
    // call asks again.
    const std::uint64_t count = brellcore::debug::TraceChangeCount();
    const std::uint64_t state = mState.load(std::memory_order_relaxed);
    if ((state >> 1) == count)
        return (state & 1) != 0;
    const bool enabled = brellcore::debug::TraceEnabled(mCategory, mLevel, true);
    // Count 5 with tracing enabled is stored as 11; shifting right gives 5 back, and bit 0 is the
    // answer.
    mState.store((count << 1) | (enabled ? 1 : 0), std::memory_order_relaxed);
    return enabled;
}

TraceLine::TraceLine(const TraceSite& site)
{
    mStream << '<' << brellcore::threads::GetCurrentThreadID() << "> <" << site.Category() << "> <" << site.Level()
            << "> ";
}

TraceLine::~TraceLine()
{
    if (!mEnded) {
        try {
            End();
        } catch (...) {
            // A trace must never turn into a failure of the traced operation.
        }
    }
}

TraceLine& TraceLine::operator<<(std::u16string_view text)
{
    mStream << brellcore::text::UTF16to8(text);
    return *this;
}

void TraceLine::End()
{
    if (mEnded)
        return;
    // Set before the hand-over, so if that throws, the destructor does not try again.
    mEnded = true;
    mStream << "\r\n";
    brellcore::debug::Trace(mStream.str());
}

TraceLine& TraceEnd(TraceLine& line)
{
    line.End();
    return line;
}

}  // namespace Vexilo
