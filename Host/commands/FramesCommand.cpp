/*
 * Fetches chosen frames of a clip from the plug-in and prints a line for them, hashes them or
 * writes them to files. RunFramesCommand parses the arguments and opens the clip, then runs steps
 * that share one FramesRun: describe the clip and choose its frames, settle the pixel format,
 * request the frames, report. A step's non-zero answer becomes the exit code and skips the later
 * steps, but an opened clip is still closed. Worker threads only read the run and write to their
 * own FrameOutcome, so the results need no lock until the threads are joined and the report sorts
 * them.
 */
#include "commands/FramesCommand.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <thread>

#include "Lumvex/VrastBuffer.h"
#include "commands/FailureReport.h"
#include "commands/InfoCommand.h"
#include "commands/OpenCommand.h"
#include "commands/RequestTrace.h"
#include "hostsdk/FrameRecords.h"
#include "hostsdk/PixelFormats.h"
#include "hostsdk/ResultCodes.h"
#include "hostsdk/Selectors.h"
#include "commands/AsyncFrames.h"
#include "testhost/FrameUnpacking.h"
#include "testhost/LegacySuiteHost.h"
#include "testhost/RecordBuilders.h"

namespace VexiloHost {
namespace {

// Upper limit of --threads. It also bounds what RequestTheFrames asks of the cache without
// --async: 64 threads times 64 gives a capacity of 4096.
constexpr int kMaxThreads = 64;
// "badf": no format of the host's choice; the plug-in answers in its own.
constexpr std::uint32_t kOwnFormat = 0x66646162u;

// The table's success row is reached too: RequestFrame looks up the answer whenever it has no
// handle, even if the plug-in answered success.
const std::vector<AnswerMeaning>& FrameAnswers()
{
    static const std::vector<AnswerMeaning> table = {
        {hostsdk::kResultUnhandled, "the plug-in does not serve frames"},
        {hostsdk::kResultNoImporter,
         "no frame: the clip has no file for it, the file does not open, or the frame could not be made or "
         "decoded"},
        {28, "the frame cannot be located in the file"},
        {hostsdk::kResultSuccess, "the plug-in answered success but handed out no frame"},
    };
    return table;
}

// Reads a whole decimal number and leaves value untouched on failure. Refusing a leading sign here
// makes "-5" fail, as well as the second half of a range such as "5--3".
bool ParseNumber(const std::string& text, std::int64_t& value)
{
    // Empty text must be refused before strtoll, which would return 0 with end on the terminator
    // and so look like a valid zero.
    if (text.empty() || text[0] == '-' || text[0] == '+')
        return false;
    // strtoll sets errno on overflow but does not clear it on success, so an older error would
    // otherwise count against this number.
    errno = 0;
    char* end = nullptr;
    const long long parsed = std::strtoll(text.c_str(), &end, 10);
    if (errno != 0 || *end != '\0')
        return false;
    value = parsed;
    return true;
}

// Gives the table's name for a code, else its four bytes as text, lowest byte first: 0x66646162
// reads 'b', 'a', 'd', 'f'. Bytes outside printable ASCII become '?', so the text can be printed
// but not always turned back into the code.
std::string FormatName(std::uint32_t code)
{
    if (const hostsdk::PixelFormatRow* row = hostsdk::FindPixelFormat(code))
        return row->name;
    std::string text;
    for (int shift = 0; shift < 32; shift += 8) {
        const char c = static_cast<char>((code >> shift) & 0xff);
        text.push_back(c >= 0x20 && c < 0x7f ? c : '?');
    }
    return text;
}

// Pads to six digits so that names sort in frame order: frame 42 with "png" gives "000042.png".
// Larger numbers just grow longer; even 19 digits and a three-letter extension fit the 32 bytes.
std::string FrameFileName(std::int64_t frame, const char* extension)
{
    char name[32];
    std::snprintf(name, sizeof name, "%06lld.%s", static_cast<long long>(frame), extension);
    return name;
}

// What one frame request gave.
struct FrameOutcome {
    std::int64_t frame = 0;
    // Stays false until Render has finished all output for the frame, so an early return anywhere
    // counts as a failure.
    bool ok = false;
    std::string layout;  // the libav layout hashed, or "stream CODE"
    std::string line;    // the output line, without the frame number
    std::string error;
};

// One run of the command: its options and what each step found.
struct FramesRun {
    FramesOptions options;
    std::string file;
    // Comes from LoadHostMedia and is not freed by this command.
    const HostMedia* media = nullptr;
    OpenRun open;
    FileInfoReport info;
    std::vector<std::string> problems;
    // Length of one frame in host ticks; multiplied by a frame number it gives the time to
    // request. DescribeTheClip refuses a clip for which it is not positive.
    std::int64_t ticksPerFrame = 0;
    std::uint32_t code = kOwnFormat;
    // In the order of asking. Entry i belongs to outcomes[i] until ReportTheFrames sorts the
    // outcomes.
    std::vector<std::int64_t> frames;
    std::vector<FrameOutcome> outcomes;
};

// Steps. Each answers 0 to go on, or the exit code.

int OpenTheClip(TestHost& host, FramesRun& run)
{
    // The whole OpenRun is kept because the later steps and the final close need its importer
    // object.
    run.open = OpenClip(host, run.file);
    if (run.open.Opened())
        return 0;
    ReportFailedOpen(run.file, run.open.answer, run.open.problems);
    return 1;
}

// Checks all that the requests rely on before any frame is asked for: a picture size above zero, a
// usable frame rate and a frame list inside the clip.
int DescribeTheClip(TestHost& host, FramesRun& run)
{
    run.info = RequestFileInfo(host, run.open.importer, run.file, run.problems);
    if (run.info.answer != hostsdk::kResultSuccess) {
        ReportFailure("the file information of " + run.file + " failed", run.info.answer,
                      InfoAnswerMeaning(run.info.answer), run.problems);
        return 1;
    }
    if (!run.info.hasVideo || run.info.width <= 0 || run.info.height <= 0) {
        std::fprintf(stderr, "vexilo-host: %s has no video\n", run.file.c_str());
        return 1;
    }
    // The numerator and denominator are converted once here; both the synchronous and the
    // asynchronous path compute their request times from the result.
    if (LegacySuiteHost::TicksPerFrame(run.info.frameRateNumerator, run.info.frameRateDenominator,
                                       &run.ticksPerFrame) != 0 ||
        run.ticksPerFrame <= 0) {
        std::fprintf(stderr, "vexilo-host: %s reports no frame rate (%u/%u)\n", run.file.c_str(),
                     run.info.frameRateNumerator, run.info.frameRateDenominator);
        return 1;
    }
    std::string error;
    if (!ChooseFrames(run.options, run.info.durationFrames, run.frames, error)) {
        std::fprintf(stderr, "vexilo-host: %s\n", error.c_str());
        return 1;
    }
    return 0;
}

// The format code of the frame format record: the one asked for, else the
// plug-in's native one (selector 27, index 0), else "badf".
int ChooseTheFormat(TestHost& host, FramesRun& run)
{
    // The answer of FrameFormatCode can be ignored, since ParseFramesArguments accepted the same
    // text with the same function.
    if (!run.options.format.empty()) {
        FrameFormatCode(run.options.format, run.code);
        return 0;
    }
    GuardedRecord record = MakePixelFormatRecord(run.open.importer);
    if (host.Call(hostsdk::kSelectorEnumeratePixelFormats, 0, record.Argument()) == hostsdk::kResultSuccess) {
        // A field that still holds the record's fill byte in all four places was not written by
        // the plug-in: a fill of 0xAB would read 0xABABABAB. That value and zero leave the code at
        // "badf", as does a failed call.
        const std::uint32_t native = record.Read<std::uint32_t>(hostsdk::PixelFormatRecord::kCode);
        if (native != 0 && native != static_cast<std::uint32_t>(GuardedRecord::kFill) * 0x01010101u)
            run.code = native;
    }
    return 0;
}

// Creates or overwrites the file and reports any failure, including a short write, through error.
bool WriteBytes(const std::string& path, const std::uint8_t* bytes, std::size_t size, std::string& error)
{
    std::FILE* file = std::fopen(path.c_str(), "wb");
    const bool written = file && std::fwrite(bytes, 1, size, file) == size;
    // fclose comes first in the condition so that an opened file is closed even after a short
    // write. Its own failure counts too, because buffered bytes may reach the disk only at that
    // point.
    if ((file && std::fclose(file) != 0) || !written) {
        error = "cannot write " + path;
        return false;
    }
    return true;
}

// Turns the buffer the plug-in handed out into the frame's output.
void Render(const FramesRun& run, hostsdk::VrastHandle handle, FrameOutcome& outcome)
{
    // The handle is only looked up, not disposed of, here. Releasing it is left to the caller, so
    // the early returns below need no cleanup.
    const LMX::VrastBuffer* buffer = LMX::LookUpBuffer(handle);
    if (!buffer) {
        outcome.error = "the plug-in handed out a handle that is not a live buffer";
        return;
    }
    const FramesOptions& options = run.options;
    // A raw buffer is undecoded stream data: its bytes are hashed or saved as they are, to a .bin
    // file, and the colour options and the BGRA choice have no effect on it.
    if (buffer->Kind() == LMX::VrastKind::Raw) {
        outcome.layout = "stream " + FormatName(buffer->TypeCode());
        if (options.md5)
            outcome.line = run.media->digestBytes(buffer->Bytes(), buffer->Size());
        else
            outcome.line = FormatName(buffer->TypeCode()) + " " + std::to_string(buffer->Size()) + " bytes";
        if (!options.outDir.empty() &&
            !WriteBytes((std::filesystem::path(options.outDir) / FrameFileName(outcome.frame, "bin")).string(),
                        buffer->Bytes(), buffer->Size(), outcome.error))
            return;
        outcome.ok = true;
        return;
    }
    const LMX::VideoFrame& frame = *buffer->Frame();
    PlanarPicture picture;
    const hostsdk::PixelFormatRow* format = hostsdk::FindPixelFormat(frame.PixelFormat());
    // Compressed frames go through the media library's DV decoder, others are unpacked from their
    // pixel layout. Both end in the same PlanarPicture, so the hashing and PNG code below need not
    // know the source format. A format missing from the table takes the unpacking path.
    const bool dv = format && format->kind == hostsdk::PixelFormatClass::Compressed;
    if (dv ? !run.media->decodeDV(frame.Pixels(), frame.Capacity(), picture, outcome.error)
           : !UnpackFrame(frame, picture, outcome.error))
        return;
    outcome.layout = options.md5Bgra ? "bgra" : picture.pixelFormat;
    // Has to be tested before md5, because "--md5 bgra" sets both flags. The colour options act on
    // this conversion and on the PNG, but not on the plain picture digest.
    if (options.md5Bgra) {
        std::vector<std::uint8_t> bgra;
        if (!run.media->convertToBGRA(picture, options.colour, bgra, outcome.error))
            return;
        outcome.line = run.media->digestBytes(bgra.data(), bgra.size());
    } else if (options.md5) {
        outcome.line = run.media->digestPicture(picture);
    } else {
        outcome.line = FormatName(frame.PixelFormat()) + " " + std::to_string(frame.Width()) + "x" +
                       std::to_string(frame.Height());
    }
    // Independent of the hash choice: --md5 together with --out gives both a line and a file. If
    // the PNG fails, the frame fails as a whole and its finished line is not printed.
    if (!options.outDir.empty() &&
        !run.media->writePng(picture, options.colour,
                             (std::filesystem::path(options.outDir) / FrameFileName(outcome.frame, "png")).string(),
                             outcome.error))
        return;
    outcome.ok = true;
}

// Runs on several threads at once, so it takes the run as const and writes to the one outcome it
// was given.
void RequestFrame(TestHost& host, const FramesRun& run, FrameOutcome& outcome)
{
    // The request names a time, not a frame number: with 1000 ticks a frame, frame 5 is asked for
    // at tick 5000. The size is the clip's own.
    FrameRequest request(run.open.importer, outcome.frame * run.ticksPerFrame, static_cast<std::uint32_t>(run.info.width),
                         static_cast<std::uint32_t>(run.info.height), run.code);
    const std::int32_t answer = host.Call(hostsdk::kSelectorGetSourceVideo, 0, request.Record().Argument());
    if (answer != hostsdk::kResultSuccess || !request.Handle()) {
        outcome.error = "answer " + std::to_string(answer) + ": " + MeaningOf(answer, FrameAnswers());
        // A handle can come along with a failing answer; it is released here too, so that it does
        // not leak.
        if (request.Handle())
            LMX::Dispose(request.Handle());
        return;
    }
    Render(run, request.Handle(), outcome);
    LMX::Dispose(request.Handle());
}

// The frames through the asynchronous importer, as a host playing the clip
// asks for them: a few ahead, each taken from the cache once it is there.
int RequestTheFramesAsynchronously(TestHost& host, FramesRun& run, RequestTrace& trace)
{
    AsyncSession session(host, run.open.importer);
    if (!session.Ok()) {
        std::fprintf(stderr, "vexilo-host: the plug-in made no asynchronous importer (answer %d)\n",
                     session.CreateAnswer());
        return 1;
    }
    // Room in the cache for every frame in flight and the GOPs they fill.
    host.FrameCache().SetCapacity(std::max<std::size_t>(
        host.FrameCache().Capacity(), static_cast<std::size_t>(run.options.inFlight + run.options.threads) * 64));
    // Takes over the options and the clip's facts unchanged. The format holds the same size and
    // code that RequestFrame would send, so both paths ask for the same picture.
    AsyncFramesPlan plan;
    plan.threads = run.options.threads;
    plan.inFlight = run.options.inFlight;
    plan.cancelRate = run.options.cancelRate;
    plan.seed = run.options.seed;
    plan.ticksPerFrame = run.ticksPerFrame;
    plan.format = {static_cast<std::uint32_t>(run.info.width), static_cast<std::uint32_t>(run.info.height), run.code};
    // The index given to the callback is the position in run.frames, which is also the place in
    // run.outcomes. That vector was sized earlier and keeps its length here. The callback does not
    // dispose of the frame, unlike RequestFrame, which releases the handle it was given.
    RequestFramesAsynchronously(session, plan, run.frames, [&](std::size_t index, hostsdk::VrastHandle frame) {
        FrameOutcome& outcome = run.outcomes[index];
        if (!frame) {
            outcome.error = "the frame never reached the cache";
            return;
        }
        Render(run, frame, outcome);
    });
    // The trace is read after the flush, so problems traced while it runs are included.
    session.Flush();
    const std::vector<std::string> problems = trace.Problems();
    run.problems.insert(run.problems.end(), problems.begin(), problems.end());
    return 0;
}

// Prepares the folder, the cache and one outcome slot per frame, then lets the workers or the
// asynchronous session fill the slots. A frame that fails is noted in its slot and does not stop
// the others.
int RequestTheFrames(TestHost& host, FramesRun& run)
{
    if (!run.options.outDir.empty()) {
        std::error_code failed;
        // A folder that already exists is no error. The error-code form is used so that a failure
        // ends in a message and exit code 1 instead of an exception.
        std::filesystem::create_directories(run.options.outDir, failed);
        if (failed) {
            std::fprintf(stderr, "vexilo-host: cannot make the folder %s: %s\n", run.options.outDir.c_str(),
                         failed.message().c_str());
            return 1;
        }
    }
    // A host sizes its cache by memory: room for each thread's GOP, so no
    // thread's frames are forgotten before it takes them.
    if (run.options.threads > 1)
        host.FrameCache().SetCapacity(std::max<std::size_t>(host.FrameCache().Capacity(),
                                                            static_cast<std::size_t>(run.options.threads) * 64));
    // Must be done before the threads start: they hold references into this vector, which a later
    // resize could leave dangling.
    run.outcomes.resize(run.frames.size());
    for (std::size_t i = 0; i < run.frames.size(); ++i)
        run.outcomes[i].frame = run.frames[i];
    // Built before the first request and kept for both paths, so it spans all frame requests.
    RequestTrace trace;
    if (run.options.async)
        return RequestTheFramesAsynchronously(host, run, trace);
    std::atomic<std::size_t> next{0};
    const auto work = [&] {
        // The atomic increment gives each index to exactly one thread. With 3 frames and 2
        // threads, the indexes 0, 1 and 2 are shared out, then each thread draws one index past
        // the end and stops.
        for (std::size_t i = next++; i < run.outcomes.size(); i = next++)
            RequestFrame(host, run, run.outcomes[i]);
    };
    std::vector<std::thread> threads;
    // Starts at 1 because the calling thread works as well: --threads 4 starts three more, and
    // --threads 1 starts none.
    for (int t = 1; t < run.options.threads; ++t)
        threads.emplace_back(work);
    work();
    // All threads must be joined before the trace and the outcomes are read, and before next and
    // the lambda they use go out of scope.
    for (std::thread& thread : threads)
        thread.join();
    const std::vector<std::string> problems = trace.Problems();
    run.problems.insert(run.problems.end(), problems.begin(), problems.end());
    return 0;
}

// Prints the good frames to standard output and the failed ones to standard error. Any failed
// frame makes the exit code 1.
int ReportTheFrames(FramesRun& run)
{
    // Random draws can repeat a frame. The stable sort keeps such duplicates in the order they
    // were asked for, so the output does not depend on which thread finished first.
    std::stable_sort(run.outcomes.begin(), run.outcomes.end(),
                     [](const FrameOutcome& a, const FrameOutcome& b) { return a.frame < b.frame; });
    std::string layout;
    std::size_t failed = 0;
    for (const FrameOutcome& outcome : run.outcomes) {
        if (!outcome.ok) {
            ++failed;
            continue;
        }
        // The heading is repeated whenever the layout changes, not just at the top: two yuv422p
        // frames followed by a bgra one would give two headings. Failed frames are skipped before
        // this test and do not cause one.
        if (run.options.md5 && outcome.layout != layout) {
            std::printf("# %s%s\n", outcome.layout.compare(0, 7, "stream ") == 0 ? "" : "pix_fmt ",
                        outcome.layout.c_str());
            layout = outcome.layout;
        }
        // With --out alone the files are the result, so no line is printed.
        if (run.options.md5 || run.options.outDir.empty())
            std::printf("%lld %s\n", static_cast<long long>(outcome.frame), outcome.line.c_str());
    }
    // Standard output may be buffered; flushing it puts the frame lines ahead of the errors when
    // both go to one place.
    std::fflush(stdout);
    for (const FrameOutcome& outcome : run.outcomes)
        if (!outcome.ok)
            std::fprintf(stderr, "vexilo-host: frame %lld of %s failed (%s)\n", static_cast<long long>(outcome.frame),
                         run.file.c_str(), outcome.error.c_str());
    if (failed == 0)
        return 0;
    // Problems traced along the way are shown only if a frame failed; a run that delivered all its
    // frames stays quiet about them.
    if (!run.problems.empty()) {
        std::fprintf(stderr, "vexilo-host: the plug-in traced:\n");
        for (const std::string& text : run.problems)
            std::fprintf(stderr, "  %s\n", text.c_str());
    }
    return 1;
}

}  // namespace

// Table names come first. Other text is packed with its first character in the lowest byte: if the
// table lacks "@MIX", it becomes 0x58494D40. Anything but four bytes is refused and leaves code as
// it was.
bool FrameFormatCode(const std::string& text, std::uint32_t& code)
{
    if (text.size() != 4)
        return false;
    if (const hostsdk::PixelFormatRow* row = hostsdk::FindPixelFormat(text.c_str())) {
        code = row->value;
        return true;
    }
    code = 0;
    for (int i = 3; i >= 0; --i)
        code = (code << 8) | static_cast<unsigned char>(text[i]);
    return true;
}

// Options are stored as they are read, so after a false answer they may be half filled. A repeated
// option overwrites the earlier value. Rules about combinations are checked after the loop, so the
// order of the arguments does not matter for them.
bool ParseFramesArguments(const std::vector<std::string>& arguments, FramesOptions& options, std::string& error)
{
    // These note that an option was given, which its value cannot always tell: "--seed 1" looks
    // the same as the default seed.
    bool reverse = false;
    bool random = false;
    bool seed = false;
    bool colour = false;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        const bool takesValue = argument == "--range" || argument == "--random" || argument == "--seed" ||
                                argument == "--threads" || argument == "--format" || argument == "--out" ||
                                argument == "--matrix" || argument == "--color-range" ||
                                argument == "--cancel-rate" || argument == "--in-flight";
        if (takesValue && i + 1 >= arguments.size()) {
            error = argument + " needs a value";
            return false;
        }
        // The next argument is taken whatever it looks like: "--out --md5" names a folder "--md5".
        // The check above ensures that it exists.
        const std::string value = takesValue ? arguments[++i] : std::string();
        if (argument == "--range") {
            // Splits at the first dash: "10-20" gives 10 and 20. A missing side leaves an empty
            // text, which ParseNumber refuses. Whether B lies inside the clip is not known yet;
            // ChooseFrames checks that.
            const std::size_t dash = value.find('-');
            if (dash == std::string::npos || !ParseNumber(value.substr(0, dash), options.first) ||
                !ParseNumber(value.substr(dash + 1), options.last) || options.first > options.last) {
                error = "--range wants A-B with 0 <= A <= B, not '" + value + "'";
                return false;
            }
            options.range = true;
        } else if (argument == "--random") {
            if (!ParseNumber(value, options.randomCount) || options.randomCount < 1) {
                error = "--random wants a count of at least 1, not '" + value + "'";
                return false;
            }
            random = true;
        } else if (argument == "--seed") {
            std::int64_t parsed = 0;
            if (!ParseNumber(value, parsed)) {
                error = "--seed wants a number, not '" + value + "'";
                return false;
            }
            options.seed = static_cast<std::uint64_t>(parsed);
            seed = true;
        } else if (argument == "--reverse") {
            reverse = true;
        } else if (argument == "--async") {
            options.async = true;
        } else if (argument == "--cancel-rate") {
            char* end = nullptr;
            const double rate = std::strtod(value.c_str(), &end);
            // Written as a negated range test so that "nan" is refused too: every comparison with
            // it is false.
            if (value.empty() || !end || *end != '\0' || !(rate >= 0.0 && rate <= 1.0)) {
                error = "--cancel-rate wants a share from 0 to 1, not '" + value + "'";
                return false;
            }
            options.cancelRate = rate;
        } else if (argument == "--in-flight") {
            std::int64_t parsed = 0;
            if (!ParseNumber(value, parsed) || parsed < 1 || parsed > 256) {
                error = "--in-flight wants 1 to 256, not '" + value + "'";
                return false;
            }
            options.inFlight = static_cast<int>(parsed);
        } else if (argument == "--threads") {
            std::int64_t parsed = 0;
            if (!ParseNumber(value, parsed) || parsed < 1 || parsed > kMaxThreads) {
                error = "--threads wants 1 to " + std::to_string(kMaxThreads) + ", not '" + value + "'";
                return false;
            }
            options.threads = static_cast<int>(parsed);
        } else if (argument == "--format") {
            std::uint32_t code = 0;
            // The code is computed just to check the text. ChooseTheFormat computes it again from
            // options.format when the clip is open.
            if (!FrameFormatCode(value, code)) {
                error = "--format wants four characters, not '" + value + "'";
                return false;
            }
            options.format = value;
        } else if (argument == "--out") {
            options.outDir = value;
        } else if (argument == "--md5") {
            options.md5 = true;
            // The value of --md5 is optional, so only a following "bgra" is consumed. Any other
            // word is left for the next round, as in "--md5 --out DIR".
            if (i + 1 < arguments.size() && arguments[i + 1] == "bgra") {
                options.md5Bgra = true;
                ++i;
            }
        } else if (argument == "--matrix") {
            if (value == "bt601")
                options.colour.matrix = ColourOptions::Matrix::BT601;
            else if (value == "bt709")
                options.colour.matrix = ColourOptions::Matrix::BT709;
            else if (value == "bt2020")
                options.colour.matrix = ColourOptions::Matrix::BT2020;
            else {
                error = "--matrix wants bt601, bt709 or bt2020, not '" + value + "'";
                return false;
            }
            colour = true;
        } else if (argument == "--color-range") {
            if (value == "tv")
                options.colour.range = ColourOptions::Range::TV;
            else if (value == "pc")
                options.colour.range = ColourOptions::Range::PC;
            else {
                error = "--color-range wants tv or pc, not '" + value + "'";
                return false;
            }
            colour = true;
        } else {
            error = "the frames command does not take " + argument;
            return false;
        }
    }
    if (random && (reverse || options.range)) {
        error = "--random does not go with --range or --reverse";
        return false;
    }
    if ((options.cancelRate > 0.0 || options.inFlight != 16) && !options.async) {
        error = "--cancel-rate and --in-flight go with --async";
        return false;
    }
    if (seed && !random) {
        error = "--seed goes with --random";
        return false;
    }
    // Colour settings act only when a picture is converted to BGRA or written as PNG; elsewhere
    // they would silently do nothing, so they are refused.
    if (colour && !options.md5Bgra && options.outDir.empty()) {
        error = "--matrix and --color-range go with --md5 bgra or --out";
        return false;
    }
    // Random and reverse cannot both be set at this point, so the order of these tests does not
    // matter.
    options.order = random ? FramesOptions::Order::kRandom
                           : reverse ? FramesOptions::Order::kReverse : FramesOptions::Order::kAscending;
    return true;
}

// Clears the list first, so after a false answer it is empty. The duration is the one the plug-in
// reported.
bool ChooseFrames(const FramesOptions& options, std::int64_t duration, std::vector<std::int64_t>& frames,
                  std::string& error)
{
    frames.clear();
    if (duration < 1) {
        error = "the clip has no frames";
        return false;
    }
    // Testing the upper end is enough, because the parser has ensured first <= last. In a clip of
    // 100 frames, 99 is the highest that passes.
    if (options.range && options.last >= duration) {
        error = "frame " + std::to_string(options.last) + " is outside the clip (frames 0 to " +
                std::to_string(duration - 1) + ")";
        return false;
    }
    if (options.order == FramesOptions::Order::kRandom) {
        // The same seed, count and duration give the same frames again with the same standard
        // library; the distribution's algorithm may differ between libraries.
        std::mt19937_64 generator(options.seed);
        std::uniform_int_distribution<std::int64_t> pick(0, duration - 1);
        for (std::int64_t i = 0; i < options.randomCount; ++i)
            frames.push_back(pick(generator));
        return true;
    }
    const std::int64_t first = options.range ? options.first : 0;
    const std::int64_t last = options.range ? options.last : duration - 1;
    for (std::int64_t frame = first; frame <= last; ++frame)
        frames.push_back(frame);
    // Reversing the finished list works for a range as well: 5-8 with --reverse asks for 8, 7, 6,
    // 5.
    if (options.order == FramesOptions::Order::kReverse)
        std::reverse(frames.begin(), frames.end());
    return true;
}

int RunFramesCommand(TestHost& host, const CommandOptions& commandOptions)
{
    FramesRun run;
    run.file = commandOptions.file;
    std::string error;
    if (!ParseFramesArguments(commandOptions.arguments, run.options, error)) {
        std::fprintf(stderr, "vexilo-host: %s\n", error.c_str());
        return 2;
    }
    // Loaded before the clip is opened, so a failure here leaves nothing to close.
    run.media = LoadHostMedia(error);
    if (!run.media) {
        std::fprintf(stderr, "vexilo-host: %s\n", error.c_str());
        return 1;
    }
    // Kept out of the loop below because a failed open leaves no importer object to close, while a
    // failure in any later step must still reach CloseClip.
    int exitCode = OpenTheClip(host, run);
    if (exitCode != 0)
        return exitCode;
    // The order matters: the requests need the size, ticks and frame list from DescribeTheClip and
    // the code from ChooseTheFormat.
    for (int (*step)(TestHost&, FramesRun&) : {&DescribeTheClip, &ChooseTheFormat, &RequestTheFrames})
        if ((exitCode = step(host, run)) != 0)
            break;
    if (exitCode == 0)
        exitCode = ReportTheFrames(run);
    CloseClip(host, run.open.importer);
    return exitCode;
}

}  // namespace VexiloHost
