// The game search: the standard dialect's search at full strength, built for play.
// Beside the engine's own search, it shares the board, move generation, the stop
// test, the helper threads and the front end, and keeps its own table.
#pragma once

#include <cstdint>

#include "board/board.h"
#include "search/limits.h"
#include "search/result.h"

namespace search::game {

// Searches b within limits, handing each completed depth's lines to sink, as
// search::RunSearch does; b comes back as it was, its node count advanced.
SearchResult Run(board::Board& b, const SearchLimits& limits, InfoSink sink);

// The keys of the game's positions since the last capture or pawn move, the root's
// own key last, for repetitions in the tree. Set before each search.
void setGameKeys(const uint64_t* keys, int count);

// A new game: the table and every ordering table emptied.
void newGame();

// "kestrum bench game [DEPTH]": the game search's signature.
int RunBenchCommand(int argc, char** argv);

}  // namespace search::game
