// The UCI command loop: reads command lines from standard input and dispatches them.
#pragma once

#include <string>
#include <string_view>

#include "board/board.h"

namespace uci {

// The front end's single position, searched in place by the search worker.
extern board::Board boardUCI;

// Runs the command loop. Never returns: "quit" and the end of input (or a read
// error) end the process with status 0, at once even while a command waits for a
// search.
void StartUCI();

// Carries out one command line in the dialect chosen; false when the line is "quit".
bool ExecuteLine(std::string_view line);

// Writes "readyok".
void readyOK();

// Splits a byte stream into lines of any length through a 4096-byte buffer.
class LineReader {
public:
    enum class Status { Line, End, Error };

    // fd: an input descriptor as platform::readInput takes it. keepLastLine: bytes
    // after the last line feed still make a line at the end.
    explicit LineReader(int fd, bool keepLastLine = false) : fd_(fd), keepLastLine_(keepLastLine) {}

    // Line: line holds the next line without its line feed. End: the input ended;
    // bytes after the last line feed are dropped unless kept. Error: errorNumber holds errno.
    Status ReadLine(std::string& line, int& errorNumber);

private:
    int fd_;
    bool keepLastLine_;
    char buffer_[4096];
    size_t start_ = 0;
    size_t end_ = 0;
};

}  // namespace uci
