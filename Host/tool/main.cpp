// vexilo-host: loads the plug-in the way a host does and drives its selectors
// for one file, printing what happened.
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "Tolvar/DirectoryRegistry.h"
#include "brellcore/debug/DebugDatabase.h"
#include "brellcore/text/Unicode.h"
#include "commands/AudioCommand.h"
#include "commands/CaptionsCommand.h"
#include "commands/InfoCommand.h"
#include "commands/FramesCommand.h"
#include "commands/OpenCommand.h"
#include "hostsdk/ResultCodes.h"
#include "testhost/MediaAcceleratorSuiteHost.h"
#include "testhost/TestHost.h"
#include "testhost/TraceCapture.h"

namespace {

// A command line that cannot be parsed ends with 2, and a failure found in Run or thrown from it
// with 1; otherwise the command's own exit code is passed on.
constexpr int kExitUsage = 2;
constexpr int kExitFailure = 1;

// Filled by ParseArguments and only read afterwards. The vectors keep command-line order;
// commandArguments holds just the command's own options and their values, still as raw strings.
struct Options {
    std::string plugin;
    std::string dictionaries;
    std::string cache;
    std::vector<std::pair<std::string, std::string>> settings;
    std::vector<std::pair<std::string, int>> traces;
    std::string command;
    std::string file;
    bool json = false;
    std::vector<std::string> commandArguments;
};

// One command of the tool: its name, whether the tool announces the loaded
// plug-in on standard output before it runs, how many arguments one of its own
// options takes (0: not an option of the command), the check of its own
// arguments before anything is loaded, and the command itself.
struct Command {
    const char* name;
    bool banner;
    // next is the argument that follows, or null at the end of the line. The result counts the
    // option itself, so a flag gives 1 and an option with a value 2.
    int (*optionWidth)(const std::string& option, const char* next);
    bool (*check)(const std::vector<std::string>& arguments, std::string& error);
    int (*run)(VexiloHost::TestHost& host, const VexiloHost::CommandOptions& options);
};

int NoOptions(const std::string&, const char*) { return 0; }
// NoOptions claims nothing, so for these commands a stray option is already reported as unknown by
// ParseArguments and this list stays empty.
bool NoArguments(const std::vector<std::string>& arguments, std::string&) { return arguments.empty(); }
// Parses only to validate, so that a bad option is reported before the plug-in is loaded. The
// parsed result is dropped; the command receives the raw strings.
bool CheckFramesArguments(const std::vector<std::string>& arguments, std::string& error)
{
    VexiloHost::FramesOptions options;
    return VexiloHost::ParseFramesArguments(arguments, options, error);
}

int InfoOptionWidth(const std::string& option, const char*) { return option == "--time" ? 1 : 0; }
// Accepts nothing or a single --time; giving it twice collects two arguments and is refused.
bool CheckInfoArguments(const std::vector<std::string>& arguments, std::string&)
{
    return arguments.empty() || (arguments.size() == 1 && arguments[0] == "--time");
}

int FramesOptionWidth(const std::string& option, const char* next)
{
    for (const char* flag : {"--reverse", "--async"})
        if (option == flag)
            return 1;
    // The value of --md5 is optional, which is why the next argument is needed: "--md5 bgra" takes
    // two, while "--md5 clip.mxf" takes one and leaves clip.mxf to be the file.
    if (option == "--md5")
        return next && std::string(next) == "bgra" ? 2 : 1;
    for (const char* valued : {"--range", "--random", "--seed", "--threads", "--format", "--out", "--matrix",
                               "--color-range", "--cancel-rate", "--in-flight"})
        if (option == valued)
            return 2;
    return 0;
}

// Asks the audio command's own option list, so the names are not repeated here; takesValue is
// meaningful only when the option was recognised.
int AudioOptionWidth(const std::string& option, const char*)
{
    bool takesValue = false;
    return VexiloHost::IsAudioOption(option, takesValue) ? (takesValue ? 2 : 1) : 0;
}

bool CheckAudioArguments(const std::vector<std::string>& arguments, std::string& error)
{
    VexiloHost::AudioOptions options;
    return VexiloHost::ParseAudioOptions(arguments, options, error);
}

// The width function and the check of an entry have to agree: an option gets as far as the check
// only if the width function claims it. The commands without a banner keep the tool's own
// announcement out of their standard output.
constexpr Command kCommands[] = {
    {"info", true, InfoOptionWidth, CheckInfoArguments, VexiloHost::RunFileInfoCommand},
    {"open", true, NoOptions, NoArguments, VexiloHost::RunOpenCommand},
    {"frames", false, FramesOptionWidth, CheckFramesArguments, VexiloHost::RunFramesCommand},
    {"audio", false, AudioOptionWidth, CheckAudioArguments, VexiloHost::RunAudioCommand},
    {"captions", false, NoOptions, NoArguments, VexiloHost::RunCaptionsCommand},
};

// Points into the static table, so the result stays valid for the whole run; null means the name
// is unknown.
const Command* FindCommand(const std::string& name)
{
    for (const Command& command : kCommands)
        if (name == command.name)
            return &command;
    return nullptr;
}

void PrintUsage(std::FILE* to)
{
    std::fprintf(to,
                 "usage: vexilo-host [--plugin PATH] [--dictionaries FOLDER] [--set Key=Value]...\n"
                 "                   [--trace CATEGORY:LEVEL]... [--cache DIR] COMMAND FILE\n"
                 "\n"
                 "Loads the Vexilo plug-in (by default vexilo.so beside this program), initialises it and\n"
                 "asks it to open FILE.\n"
                 "\n"
                 "commands:\n"
                 "  info FILE [--time]\n"
                 "              open FILE and report what it holds (--json: as one JSON object); --time\n"
                 "              also prints how long the open and file-information requests took\n"
                 "  open FILE   open FILE, report its files and segments, and close it again\n"
                 "  frames FILE [--range A-B | --random N [--seed S] | --reverse] [--threads T]\n"
                 "              [--format FOURCC] [--out DIR] [--md5 [bgra] [--matrix bt601|bt709|bt2020]\n"
                 "              [--color-range tv|pc]] [--async [--in-flight N] [--cancel-rate P]]\n"
                 "              ask for frames of FILE (0-based, display order; all by default) as a host\n"
                 "              does and print one line a frame in frame order: its format and size, or\n"
                 "              with --md5 its MD5 in libav's planar layout of the format (bgra: of 8-bit\n"
                 "              BGRA converted from it); --out DIR writes NNNNNN.png (NNNNNN.bin for\n"
                 "              streams such as @MIX); --async asks through the asynchronous importer,\n"
                 "              N frames ahead (16), cancelling and asking again a share P of them\n"
                 "  audio FILE [--out OUT.wav] [--md5] [--channels A-B] [--range FROM-TO]\n"
                 "              read FILE's audio as a host does: --md5 prints \"CHANNELS SAMPLES MD5\" of the\n"
                 "              selected channels (0-based, both ends included; default all), --out writes\n"
                 "              them as a WAV file; --range in sample frames, 0-based, TO excluded\n"
                 "  captions FILE\n"
                 "              scan the closed captions of FILE as a host does and print one line a\n"
                 "              caption packet: its frame, its bytes in hex (DID, SDID, data count, CDP)\n"
                 "              and the CEA-608 text of CC1 it carries (--json: one JSON object a line,\n"
                 "              {\"frame\": N, \"bytes\": \"HEX\", \"cc608\": \"TEXT\"})\n"
                 "\n"
                 "options:\n"
                 "  --plugin PATH            the plug-in library to load\n"
                 "  --dictionaries FOLDER    the MXF dictionaries folder (default: beside the plug-in)\n"
                 "  --set Key=Value          a setting of the plug-in; wins over VEXILO_SETTINGS\n"
                 "  --cache DIR              the host's media cache folder (made when missing): the plug-in\n"
                 "                           keeps index sidecars there; info reports what became of them\n"
                 "  --trace CATEGORY:LEVEL   trace CATEGORY up to LEVEL (1-9) to standard error\n");
}

// Walks the line once, sorting arguments into the tool's options, the command's options and
// positionals. The tool's own options may stand anywhere and are tested first, so a command cannot
// reuse their names. On failure options may be partly filled.
bool ParseArguments(int argc, char** argv, Options& options, std::string& error)
{
    std::vector<std::string> positional;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        const bool takesValue = argument == "--plugin" || argument == "--dictionaries" || argument == "--set" ||
                                argument == "--trace" || argument == "--cache";
        // Tested once for all five options, so the branches below can read argv[++i] without a
        // bounds check of their own.
        if (takesValue && i + 1 >= argc) {
            error = argument + " needs a value";
            return false;
        }
        if (argument == "--plugin") {
            options.plugin = argv[++i];
        } else if (argument == "--dictionaries") {
            options.dictionaries = argv[++i];
        } else if (argument == "--cache") {
            options.cache = argv[++i];
        } else if (argument == "--set") {
            const std::string setting = argv[++i];
            // Splits at the first '=', so a value may contain more of them: "A=b=c" sets A to
            // "b=c". An empty value is accepted, an empty key is not.
            const std::size_t equals = setting.find('=');
            if (equals == std::string::npos || equals == 0) {
                error = "--set wants Key=Value, not '" + setting + "'";
                return false;
            }
            options.settings.emplace_back(setting.substr(0, equals), setting.substr(equals + 1));
        } else if (argument == "--trace") {
            const std::string trace = argv[++i];
            // Splits at the last colon, so a category may contain colons itself: "a:b:3" means
            // category "a:b" at level 3.
            const std::size_t colon = trace.rfind(':');
            char* end = nullptr;
            const long level = colon == std::string::npos ? -1 : std::strtol(trace.c_str() + colon + 1, &end, 10);
            // end stays null when there was no colon to parse after, and must otherwise point at
            // the end of the text, so "net:3x" is refused.
            if (colon == std::string::npos || colon == 0 || !end || *end != '\0' || level < 0 || level > 9) {
                error = "--trace wants CATEGORY:LEVEL with a level of 0 to 9, not '" + trace + "'";
                return false;
            }
            options.traces.emplace_back(trace.substr(0, colon), static_cast<int>(level));
        } else if (argument == "--json") {
            options.json = true;
        } else if (argument == "--help" || argument == "-h") {
            // Exits at once, so nothing to the right of --help is looked at.
            PrintUsage(stdout);
            std::exit(0);
        } else if (const Command* command = positional.empty() ? nullptr : FindCommand(positional[0]);
                   command && argument.size() > 1 && argument[0] == '-' &&
                   command->optionWidth(argument, i + 1 < argc ? argv[i + 1] : nullptr) > 0) {
            // A command's options are known only once its name has been seen: "frames --range 0-9
            // clip" works, while "--range 0-9 frames clip" fails at --range as an unknown option.
            const int width = command->optionWidth(argument, i + 1 < argc ? argv[i + 1] : nullptr);
            // The bound on i matters when the value is missing: a final "--range" has width 2 but
            // only one argument left, and the command's check then judges the incomplete list.
            for (int k = 0; k < width && i < argc; ++k)
                options.commandArguments.push_back(argv[i++]);
            // Steps back because the outer loop increments again. With i = 2 and width 2,
            // arguments 2 and 3 are taken, i goes from 4 to 3, and the loop continues at 4.
            --i;
        } else if (argument.size() > 1 && argument[0] == '-') {
            // A lone "-" is too short for this test and counts as a positional argument.
            error = "unknown option " + argument;
            return false;
        } else {
            positional.push_back(argument);
        }
    }
    if (positional.size() != 2) {
        error = "expected a command and a file";
        return false;
    }
    options.command = positional[0];
    options.file = positional[1];
    // Run looks this name up again and dereferences the result without a test, so an unknown
    // command has to be refused here.
    const Command* command = FindCommand(options.command);
    if (!command) {
        error = "unknown command " + options.command;
        return false;
    }
    return command->check(options.commandArguments, error);
}

// Writes the trace lines the user asked for (--trace) to standard error, for
// the whole run: commands raise levels for what they read themselves, and the
// lines above the user's levels stay quiet.
class UserTraceEcho {
public:
    // The callback keeps this object's address, so the echo must stay where it was constructed
    // while the capture lives.
    explicit UserTraceEcho(const Options& options)
        : mCapture([this](const VexiloHost::TracedLine& line) { Take(line); })
    {
        for (const auto& [category, level] : options.traces) {
            // The level is stored before the category is enabled, so Take already knows the limit
            // when lines begin to arrive. For a repeated category the last level is the one Take
            // applies.
            mLevels[category] = level;
            mCapture.Enable(category, level);
        }
    }

private:
    void Take(const VexiloHost::TracedLine& line) const
    {
        // Without any --trace nothing is echoed, not even lines that have no category.
        if (mLevels.empty())
            return;
        // Lines without a category pass as soon as one trace was requested. Others need their
        // category listed and a level no higher than the limit: a limit of 3 shows levels 1 to 3
        // and hides 4.
        if (!line.category.empty()) {
            const auto wanted = mLevels.find(line.category);
            if (wanted == mLevels.end() || line.level > wanted->second)
                return;
        }
        std::fputs(line.line.c_str(), stderr);
    }

    std::map<std::string, int> mLevels;
    VexiloHost::TraceCapture mCapture;  // last, so it ends before the levels it reads
};

bool Readable(const std::string& file)
{
    // Opening the file is the whole test; the stream closes again on return.
    std::ifstream stream(file, std::ios::binary);
    return static_cast<bool>(stream);
}

int Run(const Options& options)
{
    // The error_code overloads report trouble through their results instead of throwing, and those
    // results are what is tested, so the code itself is not read.
    std::error_code ignored;
    if (!std::filesystem::is_regular_file(options.file, ignored)) {
        std::fprintf(stderr, "vexilo-host: %s: no such file\n", options.file.c_str());
        return kExitFailure;
    }
    if (!Readable(options.file)) {
        std::fprintf(stderr, "vexilo-host: %s: cannot be read\n", options.file.c_str());
        return kExitFailure;
    }

    // The environment's settings are read first, so the command line wins.
    brellcore::debug::DebugDatabase& settings = brellcore::debug::DebugDatabase::Instance();
    // The settings go in before the plug-in is loaded and initialised below, so they are in place
    // for both steps.
    for (const auto& [key, value] : options.settings)
        settings.SetEntry(key, value);
    // Built before the host, so traces from loading and initialising are echoed too; as the
    // earlier local it is also destroyed after the host.
    UserTraceEcho echo(options);

    const std::string pluginPath =
        options.plugin.empty() ? VexiloHost::PluginLibrary::BesideExecutable("vexilo.so") : options.plugin;
    VexiloHost::TestHost host(pluginPath);
    // The path is made absolute so that it no longer depends on the working directory, and
    // registered before Init.
    if (!options.dictionaries.empty())
        Tolvar::DirectoryRegistry::RegisterDirectory(
            u"dictionaries", brellcore::text::UTF8to16(std::filesystem::absolute(options.dictionaries, ignored).string()));

    if (!options.cache.empty()) {
        const std::filesystem::path folder = std::filesystem::absolute(options.cache, ignored);
        std::filesystem::create_directories(folder, ignored);
        // create_directories also answers false when the folder already exists, so its result says
        // little; whether a folder is there now is what counts.
        if (!std::filesystem::is_directory(folder, ignored)) {
            std::fprintf(stderr, "vexilo-host: %s: cannot be made a cache folder\n", options.cache.c_str());
            return kExitFailure;
        }
        VexiloHost::MediaAcceleratorSuiteHost::Instance().SetCacheFolder(brellcore::text::UTF8to16(folder.string()));
    }

    // Any answer but kResultInitSucceeded ends the run before the command starts, and Shutdown is
    // not called then.
    const std::int32_t init = host.Init();
    if (init != hostsdk::kResultInitSucceeded) {
        std::fprintf(stderr, "vexilo-host: the plug-in %s did not initialise (answer %d)\n", pluginPath.c_str(),
                     init);
        return kExitFailure;
    }
    const Command& command = *FindCommand(options.command);
    // With --json the line is left out, so that it does not mix with the JSON on standard output.
    if (!options.json && command.banner)
        std::printf("vexilo-host: loaded the plug-in %s; it initialised (answer %d)\n", pluginPath.c_str(), init);
    VexiloHost::CommandOptions commandOptions;
    commandOptions.file = options.file;
    commandOptions.json = options.json;
    commandOptions.arguments = options.commandArguments;
    const int exitCode = command.run(host, commandOptions);
    // Comes after the command has returned, whatever its exit code; the code is kept first so that
    // it can still be returned.
    host.Shutdown();
    return exitCode;
}

}  // namespace

int main(int argc, char** argv)
{
    Options options;
    std::string error;
    if (!ParseArguments(argc, argv, options, error)) {
        // The reason and the usage both go to standard error, leaving standard output empty for a
        // caller that reads it.
        std::fprintf(stderr, "vexilo-host: %s\n\n", error.c_str());
        PrintUsage(stderr);
        return kExitUsage;
    }
    // Exceptions derived from std::exception, from loading the plug-in to running the command, end
    // here as one line and exit code 1.
    try {
        return Run(options);
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "vexilo-host: %s\n", failure.what());
        return kExitFailure;
    }
}
