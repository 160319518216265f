// Preloaded into a process (LD_PRELOAD) to count its reads of one file: the
// calls of read, pread and pread64 on descriptors that name the file in
// VEXILO_COUNT_READS_OF, and their bytes. At exit it writes those counts and the
// process's own read bytes (rchar of /proc/self/io) to VEXILO_READ_COUNTS_TO.
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

std::atomic<long> sCalls{0};
std::atomic<long long> sBytes{0};

bool IsCounted(int descriptor)
{
    static const char* wanted = std::getenv("VEXILO_COUNT_READS_OF");
    if (!wanted || !*wanted || descriptor < 0)
        return false;
    char link[64];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", descriptor);
    char target[PATH_MAX];
    const ssize_t n = ::readlink(link, target, sizeof target - 1);
    if (n <= 0)
        return false;
    target[n] = 0;
    return std::strcmp(target, wanted) == 0;
}

void Count(int descriptor, ssize_t got)
{
    if (IsCounted(descriptor)) {
        ++sCalls;
        if (got > 0)
            sBytes += got;
    }
}

template <typename F>
F Next(const char* name)
{
    return reinterpret_cast<F>(::dlsym(RTLD_NEXT, name));
}

__attribute__((destructor)) void Report()
{
    const char* to = std::getenv("VEXILO_READ_COUNTS_TO");
    if (!to || !*to)
        return;
    long long rchar = -1;
    if (FILE* io = std::fopen("/proc/self/io", "r")) {
        char line[128];
        while (std::fgets(line, sizeof line, io))
            if (std::sscanf(line, "rchar: %lld", &rchar) == 1)
                break;
        std::fclose(io);
    }
    if (FILE* out = std::fopen(to, "w")) {
        std::fprintf(out, "media_reads %ld\nmedia_bytes %lld\nrchar %lld\n", sCalls.load(), sBytes.load(), rchar);
        std::fclose(out);
    }
}

}  // namespace

extern "C" {

ssize_t read(int descriptor, void* buffer, size_t count)
{
    static auto real = Next<ssize_t (*)(int, void*, size_t)>("read");
    const ssize_t got = real(descriptor, buffer, count);
    Count(descriptor, got);
    return got;
}

ssize_t pread(int descriptor, void* buffer, size_t count, off_t offset)
{
    static auto real = Next<ssize_t (*)(int, void*, size_t, off_t)>("pread");
    const ssize_t got = real(descriptor, buffer, count, offset);
    Count(descriptor, got);
    return got;
}

ssize_t pread64(int descriptor, void* buffer, size_t count, off64_t offset)
{
    static auto real = Next<ssize_t (*)(int, void*, size_t, off64_t)>("pread64");
    const ssize_t got = real(descriptor, buffer, count, offset);
    Count(descriptor, got);
    return got;
}
}
