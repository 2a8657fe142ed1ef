#include "search/output.h"

#include <mutex>
#include <string>

#include "platform/platform.h"

namespace search {

namespace {

std::mutex outputMutex;

void writeLine(platform::Stream stream, std::string_view text) {
    std::string line(text);
    line += platform::lineEnd;
    std::lock_guard<std::mutex> lock(outputMutex);
    // A reader that is gone loses the line: nothing sensible is left to do with it.
    platform::writeAll(stream, line.data(), line.size());
}

}  // namespace

void WriteLine(std::string_view text) { writeLine(platform::Stream::Output, text); }

void WriteErrorLine(std::string_view text) { writeLine(platform::Stream::Error, text); }

}  // namespace search
