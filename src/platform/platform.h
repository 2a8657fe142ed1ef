// What the engine asks of the operating system. Each system family implements it in
// a file of its own (posix.cpp, windows.cpp, web.cpp) and a build compiles only the target's:
// no other file of the engine knows which system it runs on.
#pragma once

#include <cstddef>
#include <string_view>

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

// Asks the system to back a large, long-lived block of memory (the hash table) with
// huge pages where it can; a hint only.
void adviseHugePages(void* data, size_t size);

}  // namespace platform
