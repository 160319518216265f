#pragma once
#include <atomic>
#include <cstdint>
#include <sstream>
#include <string>
#include <string_view>

namespace Vexilo {

// Trace categories of the plug-in.
constexpr const char* kTraceVexilo = "Vexilo";
constexpr const char* kTraceIndexTable = "Vexilo.IndexTable";
constexpr const char* kTraceCaptioning = "Vexilo.Captioning";
constexpr const char* kTraceAsyncVexilo = "AsyncVexilo";
constexpr const char* kTraceAsyncDecodeRequest = "AsyncVexiloDecodeRequest";
constexpr const char* kTraceFrameDecodeRequest = "FrameDecodeRequest";
constexpr const char* kTraceDolbyMetadata = "DolbyMetadata";

// One place in the code that traces at a fixed category and level. It asks the
// host whether that category and level are wanted only when the host's trace
// change count has moved since it last asked, and keeps the answer.
class TraceSite {
public:
    constexpr TraceSite(const char* category, int level) : mCategory(category), mLevel(level) {}
    TraceSite(const TraceSite&) = delete;
    TraceSite& operator=(const TraceSite&) = delete;

    bool Enabled();
    const char* Category() const { return mCategory; }
    int Level() const { return mLevel; }

private:
    const char* mCategory;
    int mLevel;
    // The change count this site saw last, shifted left by one, with the cached
    // answer in bit 0. The start value matches no count, so the first trace asks.
    // One atomic word, so concurrent traces at most ask the host twice.
    std::atomic<std::uint64_t> mState{~std::uint64_t{0}};
};

// Builds one trace line: "<thread> <category> <level> " and the pieces streamed
// in; UTF-16 pieces are written as UTF-8. TraceEnd (or the end of the builder's
// life) adds CR LF and hands the line to the host.
class TraceLine {
public:
    explicit TraceLine(const TraceSite& site);
    ~TraceLine();
    TraceLine(const TraceLine&) = delete;
    TraceLine& operator=(const TraceLine&) = delete;

    TraceLine& operator<<(std::u16string_view text);
    TraceLine& operator<<(const std::u16string& text) { return *this << std::u16string_view(text); }
    TraceLine& operator<<(const char16_t* text) { return *this << std::u16string_view(text ? text : u""); }
    TraceLine& operator<<(TraceLine& (*manipulator)(TraceLine&)) { return manipulator(*this); }
    template <class T>
    TraceLine& operator<<(const T& value)
    {
        mStream << value;
        return *this;
    }

    // Ends the line and hands it to the host; later pieces start no new line.
    void End();

private:
    std::ostringstream mStream;
    bool mEnded = false;
};

// The line-end manipulator.
TraceLine& TraceEnd(TraceLine& line);

}  // namespace Vexilo

// Traces one line at this place when the category and level are enabled; the
// pieces after it are not even evaluated otherwise:
//   VEXILO_TRACE(Vexilo::kTraceVexilo, 6) << "OnOpenFile " << path << Vexilo::TraceEnd;
#define VEXILO_TRACE(category, level)                                                        \
    if (static ::Vexilo::TraceSite vexiloTraceSite{(category), (level)}; !vexiloTraceSite.Enabled()) { \
    } else                                                                                   \
        ::Vexilo::TraceLine(vexiloTraceSite)
