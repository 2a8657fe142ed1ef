// What each thread of the game search owns: its board, its ordering tables, its
// line of positions for repetitions, its principal variations and root moves.
#pragma once

#include <cstdint>

#include "board/board.h"
#include "evaluation/game/pawnTable.h"
#include "evaluation/network/accumulator.h"
#include "search/bound.h"
#include "search/limits.h"

namespace search::game {

inline constexpr int MaxPly = 128;
// Keys of the game before the root that repetitions can reach (a hundred plies
// since the last irreversible move, and some to spare).
inline constexpr int MaxHistoryKeys = 160;

inline constexpr int Infinite = 32001;
inline constexpr int MateScore = 32000;
inline constexpr int MateBound = MateScore - MaxPly;  // scores past it are mates
inline constexpr int NoScore = 32002;

using PieceTo = int16_t[7][64];

struct PlyState {
    board::Move move{};  // the move made from this ply (empty: none yet, or the null move)
    int staticEval = 0;
    bool inCheck = false;
    // The continuation table of that move, which the next ply's moves are scored in
    // by piece and target. The null move and the plies before the root share the
    // table of no piece: read and written like the others, it is what the moves
    // after no move have in common (leaving it empty cost 13% more nodes in bench).
    PieceTo* continuation = nullptr;
};

struct RootMove {
    board::Move move{};
    int score = -Infinite;
    int previousScore = -Infinite;
    int selDepth = 0;
    uint8_t bound = BoundNone;
    board::Move pv[MaxPly]{};
    int pvLength = 0;
    int64_t nodes = 0;  // the nodes under this move in the current iteration
};

// The accumulators reach one ply past the deepest node.
static_assert(evaluation::network::AccumulatorStack::Size > MaxPly + 1);

struct Thread {
    board::Board board;
    int selDepth = 0;
    int rootDepth = 0;
    int nullMinPly = 0;      // null moves are verified below this ply
    bool unwinding = false;  // the stop was seen: see unwind()

    int16_t history[2][64][64];        // butterfly: colour, from, to
    int16_t captureHistory[7][64][7];  // piece, to, captured
    PieceTo continuation[7][64];       // [piece][to] of the move before
    board::Move killers[MaxPly + 4][2];
    board::Move counters[7][64];

    PlyState stack[MaxPly + 8];
    board::Move pv[MaxPly + 2][MaxPly + 2];
    int pvLength[MaxPly + 2];

    // Repetition keys: the game's before the root, then one per ply of the line.
    uint64_t keys[MaxHistoryKeys + MaxPly + 8];
    int rootKeyIndex = 0;  // index of the root's own key

    // The evaluation's pawn structures: the thread's own, so that they stay warm from
    // move to move while the driver runs on a new thread for every search.
    evaluation::game::PawnTable pawns;

    RootMove rootMoves[MaxMultiPV];
    int rootMoveCount = 0;
    int pvIndex = 0;  // the MultiPV line being searched

    // The network's sums along the line (unused with the hand-written evaluation).
    evaluation::network::AccumulatorStack accumulators;

    void clearTables();
};

}  // namespace search::game
