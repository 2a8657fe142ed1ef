// What the engine asks of the operating system. Each system family implements it in
// a file of its own (posix.cpp, windows.cpp, web.cpp) and a build compiles only the target's:
// no other file of the engine knows which system it runs on.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// Called first thing in main.
void startProcess();

// The input descriptor of standard input, for readInput.
inline constexpr int standardInput = 0;

// Reads what is there of the input descriptor fd, at most size bytes, waiting for at
// least one: the count read, 0 at the end of input, or -1 with errorNumber set to an
// errno value.
long readInput(int fd, char* buffer, size_t size, int& errorNumber);

// Returns at once with what has arrived on fd, at most size bytes: the count read,
// 0 when nothing is waiting, -1 at the end of input or on an error. Where the
// program shares its only thread with its host (the web), the host first gets a
// moment to deliver input.
long readWaitingInput(int fd, char* buffer, size_t size);

// False where the program has its only thread (the web without shared memory): a
// search then runs on the command loop's thread and reads commands at its stop test.
bool canStartThreads();

enum class Stream { Output, Error };

// Writes all of data in order, however many writes it takes. False when the reader
// is gone: the rest of the data is dropped.
bool writeAll(Stream stream, const char* data, size_t size);

// The end of a line of text on this system.
extern const std::string_view lineEnd;

// Readies a large, long-lived block of zeroed static memory (the hash table): huge
// pages where the system gives them, a hint only. True when the block is best
// written through now, so that the first search does not wait for its pages; false
// where fresh memory is best left alone until used (the web: the pages would cost
// the start-up, and a phone keeps those the table never reaches).
bool prepareLargeBlock(void* data, size_t size);

// The path of this program's file, from the system or else from argv0; empty
// when neither tells.
std::string executablePath(const char* argv0);

// Runs the program argv[0] (looked for on PATH when it names no folder) with the
// arguments argv in place of this one: its input, output and exit code become
// this process's. Returns only when it could not be started, with the reason.
std::string runInstead(const std::vector<std::string>& argv);

}  // namespace platform
