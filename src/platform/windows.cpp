// The platform layer on Windows: standard input and output as the system's own
// handles, read and written unbuffered, bypassing the C runtime.
#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <windows.h>
#include <io.h>
#include <process.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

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
bool prepareLargeBlock(void*, size_t) { return true; }

std::string executablePath(const char* argv0) {
    char path[MAX_PATH];
    const DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
    if (length > 0 && length < MAX_PATH) return std::string(path, length);
    return argv0 ? argv0 : "";
}

// Windows has no exec: the program runs as a child, waited for, and its exit
// code is passed on.
std::string runInstead(const std::vector<std::string>& argv) {
    // The C runtime joins the arguments with spaces: each is quoted for it.
    std::vector<std::string> quoted;
    for (const std::string& arg : argv) {
        std::string q = "\"";
        size_t slashes = 0;
        for (char c : arg) {
            if (c == '\\') {
                slashes++;
            } else {
                if (c == '"') q.append(slashes + 1, '\\');
                slashes = 0;
            }
            q += c;
        }
        q.append(slashes, '\\');
        quoted.push_back(q + "\"");
    }
    std::vector<const char*> args;
    for (const std::string& arg : quoted) args.push_back(arg.c_str());
    args.push_back(nullptr);
    const intptr_t code = _spawnvp(_P_WAIT, argv[0].c_str(), args.data());
    if (code == -1) return std::strerror(errno);
    std::exit(static_cast<int>(code));
}

}  // namespace platform
