#include "search/output.h"

#include <unistd.h>

#include <cerrno>
#include <mutex>
#include <string>

namespace search {

namespace {

std::mutex outputMutex;

void writeAll(int fd, std::string_view text) {
    std::string line(text);
    line += '\n';
    std::lock_guard<std::mutex> lock(outputMutex);
    const char* data = line.data();
    size_t left = line.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, data, left);
        if (written < 0) {
            if (errno == EINTR) continue;
            return;  // the reader is gone; nothing sensible is left to do with the line
        }
        data += written;
        left -= static_cast<size_t>(written);
    }
}

}  // namespace

void WriteLine(std::string_view text) { writeAll(STDOUT_FILENO, text); }

void WriteErrorLine(std::string_view text) { writeAll(STDERR_FILENO, text); }

}  // namespace search
