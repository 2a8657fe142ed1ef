// The game behind the standard dialect's position: the keys of the positions since
// the last capture or pawn move, so that a clock search knows which root moves end
// the game in a draw by repetition or by the fifty-move rule. The engine's own
// search knows neither rule; the game search also scores both inside its tree.
#pragma once

#include <cstdint>
#include <vector>

#include "board/board.h"
#include "board/movelist.h"

namespace uci {

// Centipawns from a draw that count as clearly better or worse: a clock search avoids
// a drawing move from this far ahead, and takes one from this far behind.
inline constexpr int drawMargin = 50;

// A position's key for repetitions: its hash, without an en passant square that no
// pawn can take on (the position is then the same as without it).
uint64_t repetitionKey(const board::Board& b);

// The keys of a game's positions since its last capture or pawn move, the current
// one last. Starts from start; add follows each move played.
struct GameHistory {
    std::vector<uint64_t> keys;

    void reset(const board::Board& start);
    void add(const board::Board& after);
};

// The root moves of b that end the game in a draw, given history (b's own key last).
struct RootDraws {
    board::MoveList immediate{};  // the move itself repeats a position a third time or ends fifty moves
    board::MoveList offered{};    // after it the opponent has a move that does so
    bool any() const { return immediate.Index + offered.Index > 0; }
};

RootDraws findRootDraws(const board::Board& b, const std::vector<uint64_t>& history);

// Whether move is in list (score byte ignored).
bool listsMove(const board::MoveList& list, board::Move move);

}  // namespace uci
