// What ends a search and what it reports: one record of limits that every front
// end fills, and one record per reported line that every front end formats.
#pragma once

#include <cstdint>

#include "board/move.h"
#include "board/movelist.h"
#include "search/bound.h"

namespace search {

// The deepest iteration the driver runs; PVSearch takes its depth as an 8-bit count.
inline constexpr int MaxSearchDepth = 254;

// The most root lines a MultiPV search reports per depth.
inline constexpr int MaxMultiPV = 256;

struct SearchLimits {
    // Absolute stop time in milliseconds on nowMillis's clock; -1 for none. A ponder
    // search starts with -1 and gets its stop time at "ponderhit" (setStopTime).
    int64_t stopTime = -1;
    // The deepest iteration to run, 1..MaxSearchDepth.
    int maxDepth = MaxSearchDepth;
    // The most nodes this search may make, counted from its start; 0 for no limit.
    int64_t nodes = 0;
    // Stop once a completed depth proves a mate in at most this many moves; 0 for none.
    int mate = 0;
    // Depth 1 always completes, whatever limit or "stop" comes meanwhile, so the
    // answer always comes from a searched iteration (it takes microseconds).
    bool wholeFirstDepth = false;
    // Root lines per depth, 1..MaxMultiPV; 1 is the plain search, node for node.
    int multiPV = 1;
    // The root moves to consider; empty (Index 0) for every legal move. Moves that
    // are not legal at the root are ignored; when none is legal, every move is searched.
    board::MoveList searchMoves{};
};

// One root line of one completed iteration, as the driver hands it to the front end.
struct SearchInfo {
    int depth = 0;
    int selDepth = 0;      // deepest ply below the root that the iteration reached
    int multiPV = 1;       // 1-based line number
    int16_t score = 0;     // raw score, from the side to move's point of view
    uint8_t bound = BoundExact;  // BoundExact, BoundLower or BoundUpper (bound.h)
    // 0: no mate; N > 0: the side to move mates in N; -N: it is mated in N. A root
    // that is already mated reports 0 here, pvLength 0 and a negative score.
    int mateMoves = 0;
    int64_t totalNodes = 0;  // the board's node count (counted since "position")
    int64_t nodes = 0;       // nodes of this search
    int64_t timeMs = 0;      // since the search started
    int hashfull = 0;        // permille of the table used by this search
    const board::Move* pv = nullptr;  // legal move after legal move; empty when the root has no legal move
    int pvLength = 0;
};

// Called on the search worker once per line of every completed iteration, and once
// more when a cut iteration found a better move than the last completed one.
using InfoSink = void (*)(const SearchInfo& info);

}  // namespace search
