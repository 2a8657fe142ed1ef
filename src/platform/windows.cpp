// The platform layer on Windows: standard input and output as the system's own
// handles, read and written unbuffered, bypassing the C runtime.
#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <windows.h>
#include <io.h>

#include <cerrno>

#include "platform/platform.h"

namespace platform {

const std::string_view lineEnd = "\r\n";

// A write to a pipe whose reader is gone fails with an error here: there is no
// signal to turn off.
void startProcess() {}

long readInput(int fd, char* buffer, size_t size, int& errorNumber) {
    HANDLE handle = INVALID_HANDLE_VALUE;
    if (fd == standardInput) handle = GetStdHandle(STD_INPUT_HANDLE);
    else if (fd > 0) handle = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
    if (handle == INVALID_HANDLE_VALUE || handle == nullptr) {
        errorNumber = EBADF;
        return -1;
    }
    const DWORD wanted = size > 0xFFFF'FFFFu ? 0xFFFF'FFFFu : static_cast<DWORD>(size);
    for (;;) {
        DWORD got = 0;
        if (!ReadFile(handle, buffer, wanted, &got, nullptr)) {
            const DWORD error = GetLastError();
            // The writer closed its end of the pipe: the end of input.
            if (error == ERROR_BROKEN_PIPE || error == ERROR_HANDLE_EOF) return 0;
            errorNumber = EIO;
            return -1;
        }
        // A writer's zero-byte write wakes a pipe's reader with nothing read: only a
        // pipe that the writer closed ends the input.
        if (got == 0 && GetFileType(handle) == FILE_TYPE_PIPE &&
            PeekNamedPipe(handle, nullptr, 0, nullptr, nullptr, nullptr))
            continue;
        return static_cast<long>(got);
    }
}

long readWaitingInput(int fd, char* buffer, size_t size) {
    HANDLE handle = fd == standardInput ? GetStdHandle(STD_INPUT_HANDLE) : reinterpret_cast<HANDLE>(_get_osfhandle(fd));
    DWORD waiting = 0;
    // Only a pipe says how much is waiting without a read that could block.
    if (GetFileType(handle) != FILE_TYPE_PIPE) return 0;
    if (!PeekNamedPipe(handle, nullptr, 0, nullptr, &waiting, nullptr)) return -1;
    if (waiting == 0) return 0;
    int errorNumber = 0;
    const long got = readInput(fd, buffer, size < waiting ? size : waiting, errorNumber);
    return got > 0 ? got : -1;
}

bool canStartThreads() { return true; }

bool writeAll(Stream stream, const char* data, size_t size) {
    HANDLE handle = GetStdHandle(stream == Stream::Output ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE);
    if (handle == INVALID_HANDLE_VALUE || handle == nullptr) return false;
    while (size > 0) {
        const DWORD chunk = size > 0x10'0000u ? 0x10'0000u : static_cast<DWORD>(size);
        DWORD written = 0;
        if (!WriteFile(handle, data, chunk, &written, nullptr)) return false;
        data += written;
        size -= written;
    }
    return true;
}

// Large pages need a privilege that ordinary accounts lack: the table keeps
// ordinary pages.
void adviseHugePages(void*, size_t) {}

}  // namespace platform
