// The standard dialect's "position": a FEN read strictly (the move counters may be
// left out), legal moves only, and a line that cannot be followed changes nothing.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "board/board.h"

namespace uci {

// Why fields (a FEN split at white space, 4 to 6 fields) cannot be a position this
// engine can search: one sentence naming the field; empty when it can.
std::string fenProblem(const std::vector<std::string>& fields);

// Reads fields into out (a fresh board); the counters default to 0 and 1, and
// castling rights whose king or rook is not at home are dropped, and so is an en passant
// square that no double step could have made or no pawn could take on. Returns the problem,
// empty on success; out is then searched and played on like any position.
std::string readStandardFen(const std::vector<std::string>& fields, board::Board& out);

// tokens: the whole line, "position" at index 0. Sets boardUCI, or reports in one
// "info string" what is wrong and leaves boardUCI as it was. No search may be running.
void handleStandardPosition(const std::vector<std::string>& tokens);

// Plies played since the game began, from the last FEN's move number and side to
// move and the moves played on it; the time manager reads how far the game has gone.
int standardGamePly();

// The keys of the game's positions since its last capture or pawn move, boardUCI's
// last: what a repetition is counted against.
const std::vector<uint64_t>& standardGameKeys();

// boardUCI becomes the start position (the standard dialect's state before any
// "position" and after "ucinewgame").
void setStartPosition();

}  // namespace uci
