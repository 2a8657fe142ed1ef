// The platform layer in a browser's Web Worker or a Node worker thread, built with
// Emscripten. The program shares its one thread with the host's event loop: input
// lines arrive as messages that the host queues (Module.kestrumHost, set up by the
// worker's script), and waiting for input hands the thread back to the host until
// one comes. The functions that wait suspend the program through Asyncify.
#include <emscripten.h>

#include "platform/platform.h"

// clang-format off
// Copies up to size queued input bytes into buffer: the count, 0 when none is
// queued, -1 once the input has ended and nothing is left.
EM_JS(int, webTakeInput, (char* buffer, int size), {
    return Module.kestrumHost.takeInput(buffer, size);
});

// Suspends the program until input is queued or the input has ended.
EM_JS(void, webWaitForInput, (), {
    return Asyncify.handleSleep(function(wakeUp) { Module.kestrumHost.waitForInput(function() { wakeUp(0); }); });
});

// Suspends the program for one turn of the host's event loop, so that its queued
// messages are delivered.
EM_JS(void, webYield, (), {
    return Asyncify.handleSleep(function(wakeUp) { Module.kestrumHost.yieldToHost(function() { wakeUp(0); }); });
});

EM_JS(void, webWrite, (int stream, const char* data, int size), {
    Module.kestrumHost.write(stream, HEAPU8.subarray(data, data + size));
});
// clang-format on

namespace platform {

const std::string_view lineEnd = "\n";

void startProcess() {}

long readInput(int, char* buffer, size_t size, int&) {
    const int wanted = size > 0x7fff'ffff ? 0x7fff'ffff : static_cast<int>(size);
    for (;;) {
        const int got = webTakeInput(buffer, wanted);
        if (got != 0) return got < 0 ? 0 : got;
        webWaitForInput();
    }
}

long readWaitingInput(int, char* buffer, size_t size) {
    webYield();
    return webTakeInput(buffer, size > 0x7fff'ffff ? 0x7fff'ffff : static_cast<int>(size));
}

bool canStartThreads() { return false; }

bool writeAll(Stream stream, const char* data, size_t size) {
    webWrite(stream == Stream::Output ? 1 : 2, data, static_cast<int>(size));
    return true;
}

bool prepareLargeBlock(void*, size_t) { return false; }

std::string executablePath(const char*) { return {}; }

std::string runInstead(const std::vector<std::string>&) { return "no other program can be started here"; }

}  // namespace platform
