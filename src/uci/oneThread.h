// The command loop of a program with one thread (the web without shared memory):
// the loop runs each search itself, and the search's stop test hands it the
// commands that came meanwhile. "stop", "ponderhit", "isready" and the like act at
// once; a command that needs the search over ("go", "position", "ucinewgame",
// "quit") stops it in the standard dialect, waits for it in the default one, and is
// carried out, with every line after it, once the search has ended.
#pragma once

#include <string>

namespace uci {

// The next command line from standard input, waiting for one; false once the
// input has ended, with the message for standard error in line.
bool nextQueuedLine(std::string& line);

// Called from the search's stop test: gives the host a turn every few milliseconds
// and serves the commands that came.
void serveCommandsDuringSearch();

// A finished search holds its bestmove ("go infinite", ponder): waits for input
// and serves it until the search is released.
void serveCommandsWhileHeld();

// A search run on this thread has ended: queued commands are carried out again.
void endServingDuringSearch();

}  // namespace uci
