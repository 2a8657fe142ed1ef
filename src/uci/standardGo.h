// The standard dialect's "go": every limit of the line read into one plan.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "board/board.h"
#include "uci/go.h"
#include "uci/worker.h"

namespace uci {

// What a standard "go" line asks for, before any clock is read.
struct GoRequest {
    GoClock clock;
    bool clockGiven = false;               // wtime or btime with a number
    int64_t movesToGo = 0;                 // 0: not given (or not a positive number)
    std::optional<int64_t> moveTime;       // milliseconds, at least 0
    std::optional<int> depth;              // 1..MaxSearchDepth
    int64_t nodes = 0;                     // 0: no limit
    int mate = 0;                          // moves; 0: no mate asked for
    bool infinite = false;
    bool ponder = false;
    board::MoveList searchMoves{};         // empty: every legal move
    std::vector<std::string> notes;        // what was passed over, for "info string" lines
};

// Reads the line ("go" at index 0). A key whose value is missing or no number is
// passed over, and the value token is looked at as a key; numbers past 64 bits are
// held at the limit. "searchmoves" takes every word up to the next key: the legal
// moves of b among them, each illegal one noted.
GoRequest parseGoRequest(const std::vector<std::string>& tokens, board::Board& b);

// The clock budget: the default dialect's (timeBudget) without movestogo; with it,
// the mover's increment plus its time shared over the moves to go, never above
// budgetCap of its time.
int64_t clockBudget(const GoClock& clock, int64_t movesToGo, board::Color toMove);

// The milliseconds the search may use: the smaller of the clock budget and the
// move time, whichever were given; none when neither was.
std::optional<int64_t> searchBudget(const GoRequest& request, board::Color toMove);

// The search to run for request, its clock counted from now; multiPV lines per depth.
PlannedSearch planSearch(const GoRequest& request, board::Color toMove, int multiPV, int64_t now);

}  // namespace uci
