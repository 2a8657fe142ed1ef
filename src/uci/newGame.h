// The "ucinewgame" command.
#pragma once

namespace uci {

// Waits for a running search, empties boardUCI (every field zero) and writes "readyok".
void newGame();

}  // namespace uci
