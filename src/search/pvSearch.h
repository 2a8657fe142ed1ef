// Principal variation search: fail-hard negamax with the table, internal iterative
// deepening, move ordering and zero-window searches for the later moves.
#pragma once

#include <cstdint>

#include "board/board.h"
#include "search/counterMoves.h"
#include "search/killerMoves.h"
#include "search/mate.h"

namespace search {

inline constexpr int16_t Inf = 32767;
inline constexpr uint8_t internalIDminDepth = 2;

// The driver's root, so that the root node can leave its own result behind even
// when the table slot is lost or the iteration is cut short. The root is the node
// at rootPly searched at rootDepth: internal iterative deepening searches the root
// position again, but always shallower.
struct RootRecord {
    int rootPly = -1;
    int rootDepth = -1;    // -1: no driver search runs
    board::Move bestMove{};  // best legal root move so far in this iteration, 0 if none yet
    uint8_t flag = 0;      // kind of the root's result (TTExact, TTLowerBound, TTUpperBound)
    int16_t bestScore = 0;   // bestMove's score once it is searched to the end
    bool overtook = false;   // bestMove came after the first move and beat it, both searched to the end
};
// Per thread: only the driver's thread searches the root.
constinit inline thread_local RootRecord rootRecord;

int16_t PVSearch(board::Board& b, int16_t alpha, int16_t beta, uint8_t depth);

// Whether a later move of a PV node is searched with the node's own window rather
// than tested with a zero window first: in check, captures, promotions, killers and
// counter moves.
inline bool searchedWithFullWindow(const board::Board& b, board::Move move, bool isInCheck, board::Color color) {
    return isInCheck || move.Capture() != board::None || move.Promotion() != board::None ||
           isKillerMove(b.Ply, move) > 0 || isCounterMove(color, move);
}

}  // namespace search
