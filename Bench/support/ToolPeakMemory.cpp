/*
 * Runs a command as a process of its own, times it and picks a peak memory figure out of its
 * standard error. HostToolPeakMegabytes puts the measuring launcher in front of the host tool and
 * leaves the rest to RunSeconds, turning a negative result into -1.
 */
#include "ToolPeakMemory.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>

extern char** environ;

double RunSeconds(const std::vector<std::string>& command, long* peakKiB)
{
    std::vector<char*> argv;
    for (const std::string& a : command)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0)
        return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], 2);
    const auto start = std::chrono::steady_clock::now();
    pid_t child = 0;
    const int spawned = posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // With this copy of the write end still open, the read loop below would never see the end of
    // the data.
    close(pipeEnds[1]);
    std::string errors;
    char buffer[256];
    // Standard error is drained before the wait, since a child stuck on a full pipe would never
    // exit.
    for (ssize_t n; spawned == 0 && (n = read(pipeEnds[0], buffer, sizeof buffer)) > 0;)
        errors.append(buffer, static_cast<std::size_t>(n));
    close(pipeEnds[0]);
    int status = 0;
    if (spawned != 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return -1;
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (peakKiB) {
        // The last report counts, and 9 is the length of the searched text: "peak_kib 2048" gives
        // 2048, which HostToolPeakMegabytes returns as 2.0.
        const std::size_t at = errors.rfind("peak_kib ");
        *peakKiB = at == std::string::npos ? -1 : std::stol(errors.substr(at + 9));
    }
    return seconds;
}

double HostToolPeakMegabytes(const std::vector<std::string>& arguments)
{
    std::vector<std::string> command = {std::string(VEXILO_BIN_DIR) + "/vexilo-peak-memory",
                                        std::string(VEXILO_BIN_DIR) + "/vexilo-host"};
    command.insert(command.end(), arguments.begin(), arguments.end());
    long peakKiB = -1;
    if (RunSeconds(command, &peakKiB) < 0 || peakKiB < 0)
        return -1;
    return peakKiB / 1024.0;
}
