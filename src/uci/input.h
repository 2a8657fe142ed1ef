// Standard input on a reader thread: lines reach the command loop in order through
// a queue, while "quit" and the end of input also cut short any wait for a search.
#pragma once

#include <string>

namespace uci {

struct InputLine {
    bool ended = false;  // the input ended or failed: text is what standard error gets
    std::string text;    // the line without its line feed, or the end's message
};

// Starts the reader thread on fd; false when no thread could be had.
bool startInputReader(int fd);

// The next line in input order; waits for one.
InputLine nextInputLine();

// Ends the process at once because "quit" or the end of input has been read: the
// end of input is reported on standard error first, as when the loop reaches it.
[[noreturn]] void endForClosedInput();

// Ends the process with status 0, without running destructors, so nothing races a
// search worker that is still using the position and the search tables.
[[noreturn]] void endProcess();

}  // namespace uci
