// vexilo-host: loads the plug-in the way a host does and drives its selectors
// for one file, printing what happened.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "FileInfoCommand.h"
#include "RecordBuilders.h"
#include "TestHost.h"
#include "Tolvar/DirectoryRegistry.h"
#include "brellcore/debug/DebugDatabase.h"
#include "brellcore/debug/Trace.h"
#include "brellcore/text/Unicode.h"
#include "hostsdk/FileRecords.h"
#include "hostsdk/ResultCodes.h"
#include "hostsdk/Selectors.h"

namespace {

constexpr int kExitUsage = 2;
constexpr int kExitFailure = 1;

struct Options {
    std::string plugin;
    std::string dictionaries;
    std::vector<std::pair<std::string, std::string>> settings;
    std::vector<std::pair<std::string, int>> traces;
    std::string command;
    std::string file;
    bool json = false;
};

void PrintUsage(std::FILE* to)
{
    std::fprintf(to,
                 "usage: vexilo-host [--plugin PATH] [--dictionaries FOLDER] [--set Key=Value]...\n"
                 "                   [--trace CATEGORY:LEVEL]... COMMAND FILE\n"
                 "\n"
                 "Loads the Vexilo plug-in (by default vexilo.so beside this program), initialises it and\n"
                 "asks it to open FILE.\n"
                 "\n"
                 "commands:\n"
                 "  info FILE   open FILE and report what it holds (--json: as one JSON object)\n"
                 "  open FILE   open FILE, report its files and segments, and close it again\n"
                 "\n"
                 "options:\n"
                 "  --plugin PATH            the plug-in library to load\n"
                 "  --dictionaries FOLDER    the MXF dictionaries folder (default: beside the plug-in)\n"
                 "  --set Key=Value          a setting of the plug-in; wins over VEXILO_SETTINGS\n"
                 "  --trace CATEGORY:LEVEL   trace CATEGORY up to LEVEL (1-9) to standard error\n");
}

bool ParseArguments(int argc, char** argv, Options& options, std::string& error)
{
    std::vector<std::string> positional;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        const bool takesValue =
            argument == "--plugin" || argument == "--dictionaries" || argument == "--set" || argument == "--trace";
        if (takesValue && i + 1 >= argc) {
            error = argument + " needs a value";
            return false;
        }
        if (argument == "--plugin") {
            options.plugin = argv[++i];
        } else if (argument == "--dictionaries") {
            options.dictionaries = argv[++i];
        } else if (argument == "--set") {
            const std::string setting = argv[++i];
            const std::size_t equals = setting.find('=');
            if (equals == std::string::npos || equals == 0) {
                error = "--set wants Key=Value, not '" + setting + "'";
                return false;
            }
            options.settings.emplace_back(setting.substr(0, equals), setting.substr(equals + 1));
        } else if (argument == "--trace") {
            const std::string trace = argv[++i];
            const std::size_t colon = trace.rfind(':');
            char* end = nullptr;
            const long level = colon == std::string::npos ? -1 : std::strtol(trace.c_str() + colon + 1, &end, 10);
            if (colon == std::string::npos || colon == 0 || !end || *end != '\0' || level < 0 || level > 9) {
                error = "--trace wants CATEGORY:LEVEL with a level of 0 to 9, not '" + trace + "'";
                return false;
            }
            options.traces.emplace_back(trace.substr(0, colon), static_cast<int>(level));
        } else if (argument == "--json") {
            options.json = true;
        } else if (argument == "--help" || argument == "-h") {
            PrintUsage(stdout);
            std::exit(0);
        } else if (argument.size() > 1 && argument[0] == '-') {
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
    if (options.command != "info" && options.command != "open") {
        error = "unknown command " + options.command;
        return false;
    }
    return true;
}

// What the plug-in traced about the clip it opened, and the lines the user
// asked to see on standard error.
class OpenTrace {
public:
    static constexpr int kClipLevel = 6;

    explicit OpenTrace(const Options& options) : mUserLevel(0)
    {
        for (const auto& [category, level] : options.traces)
            if (category == "Vexilo")
                mUserLevel = level;
        mEcho = !options.traces.empty();
        brellcore::debug::SetTraceLevel("Vexilo", std::max(mUserLevel, kClipLevel));
        brellcore::debug::SetTraceSink([this](const std::string& line) { Take(line); });
    }
    ~OpenTrace()
    {
        brellcore::debug::SetTraceSink(nullptr);
        brellcore::debug::SetTraceLevel("Vexilo", mUserLevel);
    }

    // The texts of the plug-in's clip lines ("Opened clip: ...", "Segment ...").
    std::vector<std::string> ClipLines() const
    {
        std::lock_guard<std::mutex> lock(mLock);
        return mClipLines;
    }

private:
    void Take(const std::string& line)
    {
        const std::string marker = "> <Vexilo> <" + std::to_string(kClipLevel) + "> ";
        const std::size_t at = line.find(marker);
        if (at != std::string::npos) {
            std::string text = line.substr(at + marker.size());
            while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
                text.pop_back();
            if (text.rfind("Opened clip: ", 0) == 0 || text.rfind("Segment ", 0) == 0) {
                std::lock_guard<std::mutex> lock(mLock);
                mClipLines.push_back(text);
            }
        }
        if (mEcho && (line.find("> <Vexilo> <") == std::string::npos || LevelOf(line) <= mUserLevel))
            std::fputs(line.c_str(), stderr);
    }
    static int LevelOf(const std::string& line)
    {
        const std::size_t at = line.find("> <Vexilo> <");
        return at == std::string::npos ? 0 : std::atoi(line.c_str() + at + 12);
    }

    int mUserLevel;
    bool mEcho;
    mutable std::mutex mLock;
    std::vector<std::string> mClipLines;
};

bool Readable(const std::string& file)
{
    std::ifstream stream(file, std::ios::binary);
    return static_cast<bool>(stream);
}

void ReportRefusedOpen(const std::string& file, std::int32_t answer)
{
    std::fflush(stdout);
    switch (answer) {
    case hostsdk::kResultBadFile:
        std::fprintf(stderr, "vexilo-host: %s is not an MXF file the plug-in can open, or it is damaged (answer %d)\n",
                     file.c_str(), answer);
        break;
    case hostsdk::kResultSegmentFailed:
        std::fprintf(stderr,
                     "vexilo-host: %s could not be opened as MXF: a file of the clip is not MXF or is damaged "
                     "(answer %d)\n",
                     file.c_str(), answer);
        break;
    default:
        std::fprintf(stderr, "vexilo-host: the open of %s failed (answer %d)\n", file.c_str(), answer);
        break;
    }
}

int Run(const Options& options)
{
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
    for (const auto& [key, value] : options.settings)
        settings.SetEntry(key, value);
    for (const auto& [category, level] : options.traces)
        brellcore::debug::SetTraceLevel(category, level);

    const std::string pluginPath =
        options.plugin.empty() ? VexiloHost::PluginLibrary::BesideExecutable("vexilo.so") : options.plugin;
    VexiloHost::TestHost host(pluginPath);
    if (!options.dictionaries.empty())
        Tolvar::DirectoryRegistry::RegisterDirectory(
            u"dictionaries", brellcore::text::UTF8to16(std::filesystem::absolute(options.dictionaries, ignored).string()));

    const std::int32_t init = host.Init();
    if (init != hostsdk::kResultInitSucceeded) {
        std::fprintf(stderr, "vexilo-host: the plug-in %s did not initialise (answer %d)\n", pluginPath.c_str(),
                     init);
        return kExitFailure;
    }
    if (!options.json)
        std::printf("vexilo-host: loaded the plug-in %s; it initialised (answer %d)\n", pluginPath.c_str(), init);
    if (options.command == "info") {
        const int exitCode = VexiloHost::RunFileInfoCommand(host, options.file, options.json);
        host.Shutdown();
        return exitCode;
    }

    const std::filesystem::path absolute = std::filesystem::absolute(options.file, ignored);
    VexiloHost::OpenRequest open(brellcore::text::UTF8to16(absolute.string()));
    std::int32_t opened = 0;
    std::vector<std::string> clipLines;
    {
        OpenTrace trace(options);
        opened = host.Call(hostsdk::kSelectorOpenFile, open.Result().Argument(), open.Record().Argument());
        clipLines = trace.ClipLines();
    }
    int exitCode = 0;
    if (opened == hostsdk::kResultSuccess && open.Importer()) {
        std::printf("vexilo-host: opened %s\n", options.file.c_str());
        const std::uint64_t reference = open.Record().Read<std::uint64_t>(hostsdk::OpenRecord::kFileReference);
        std::printf("  files open: %lld\n", static_cast<long long>(host.FileManager().LastOpenFileCount(reference)));
        for (const std::string& line : clipLines)
            std::printf("  %s\n", line.c_str());
        const std::int32_t quieted = host.Call(hostsdk::kSelectorQuietFile, 0, hostsdk::AsArgument(open.Importer()));
        const std::int32_t closed = host.Call(hostsdk::kSelectorCloseFile, 0, hostsdk::AsArgument(open.Importer()));
        std::printf("vexilo-host: quieted (answer %d) and closed (answer %d) %s\n", quieted, closed,
                    options.file.c_str());
    } else {
        ReportRefusedOpen(options.file, opened);
        exitCode = kExitFailure;
    }
    host.Shutdown();
    return exitCode;
}

}  // namespace

int main(int argc, char** argv)
{
    Options options;
    std::string error;
    if (!ParseArguments(argc, argv, options, error)) {
        std::fprintf(stderr, "vexilo-host: %s\n\n", error.c_str());
        PrintUsage(stderr);
        return kExitUsage;
    }
    try {
        return Run(options);
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "vexilo-host: %s\n", failure.what());
        return kExitFailure;
    }
}
