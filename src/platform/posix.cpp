// The platform layer on Linux, macOS and other POSIX systems.
#include <poll.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "platform/platform.h"

namespace platform {

const std::string_view lineEnd = "\n";

void startProcess() {
    // A reader that closes our output must not kill the engine; writes then just fail.
    std::signal(SIGPIPE, SIG_IGN);
}

long readInput(int fd, char* buffer, size_t size, int& errorNumber) {
    for (;;) {
        const ssize_t got = ::read(fd, buffer, size);
        if (got >= 0) return static_cast<long>(got);
        if (errno == EINTR) continue;
        errorNumber = errno;
        return -1;
    }
}

long readWaitingInput(int fd, char* buffer, size_t size) {
    pollfd waiting{fd, POLLIN, 0};
    for (;;) {
        const int ready = ::poll(&waiting, 1, 0);
        if (ready == 0) return 0;
        if (ready > 0) break;
        if (errno != EINTR) return -1;
    }
    int errorNumber = 0;
    const long got = readInput(fd, buffer, size, errorNumber);
    return got > 0 ? got : -1;
}

bool canStartThreads() { return true; }

bool writeAll(Stream stream, const char* data, size_t size) {
    const int fd = stream == Stream::Output ? STDOUT_FILENO : STDERR_FILENO;
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size);
        if (written < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += written;
        size -= static_cast<size_t>(written);
    }
    return true;
}

bool prepareLargeBlock([[maybe_unused]] void* data, [[maybe_unused]] size_t size) {
#ifdef MADV_HUGEPAGE
    // Huge pages cover the 2 MB-aligned inside of the block; its two ends keep
    // ordinary pages.
    constexpr uintptr_t hugePage = 2 * 1024 * 1024;
    const uintptr_t begin = reinterpret_cast<uintptr_t>(data);
    const uintptr_t first = (begin + hugePage - 1) & ~(hugePage - 1);
    const uintptr_t last = (begin + size) & ~(hugePage - 1);
    if (first < last) madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
#endif
    return true;
}

std::string executablePath(const char* argv0) {
    char path[PATH_MAX];
    const ssize_t length = ::readlink("/proc/self/exe", path, sizeof path - 1);
    if (length > 0) return std::string(path, static_cast<size_t>(length));
    // No /proc (macOS, the BSDs): the name the program was started by, when it has a folder.
    if (argv0 && std::strchr(argv0, '/') && ::realpath(argv0, path)) return path;
    return {};
}

std::string runInstead(const std::vector<std::string>& argv) {
    std::vector<char*> args;
    for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    ::execvp(args[0], args.data());
    return std::strerror(errno);
}

}  // namespace platform
