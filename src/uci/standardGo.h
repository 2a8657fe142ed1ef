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
    bool clockGiven = false;          // wtime or btime with a number
    int64_t movesToGo = 0;            // 0: not given (or not a positive number)
    std::optional<int64_t> moveTime;  // milliseconds, at least 0
    std::optional<int> depth;         // 1..MaxSearchDepth
    int64_t nodes = 0;                // 0: no limit
    int mate = 0;                     // moves; 0: no mate asked for
    bool infinite = false;
    bool ponder = false;
    board::MoveList searchMoves{};   // empty: every legal move
    std::optional<int> perft;        // "go perft N": count, do not search
    bool passedOver = false;         // an unknown word, or a key without its number
    std::vector<std::string> notes;  // what was passed over, for "info string" lines

    // Whether anything but "stop" ends the search.
    bool limited() const { return clockGiven || moveTime || depth || nodes > 0 || mate > 0; }
};

// Reads the line ("go" at index 0). An unknown word is passed over with a note, and
// so is a key whose value is missing or no number, with its value; numbers past 64 bits are
// held at the limit. A clock value with a fraction or an exponent is read as its
// whole milliseconds, and one that is no number at all as 0, with a note. "searchmoves" takes every word up to the next
// key: the legal moves of b among them, each illegal one noted.
GoRequest parseGoRequest(const std::vector<std::string>& tokens, board::Board& b);

// The root moves a search of b may play: the legal ones that searchMoves names, or
// all of them when it names none.
int rootMoveCount(const board::Board& b, const board::MoveList& searchMoves);

// The search to run for request: multiPV lines per depth, the clock counted from
// now. A clock search is planned by the time manager for a game gamePly plies old,
// with overhead ms of lag taken off the clock; "movetime" means exactly its time.
PlannedSearch planSearch(const GoRequest& request, board::Color toMove, int multiPV, int64_t now, int gamePly = 0,
                         int64_t overhead = 0);

// A weaker level laid over planned: the tighter of its limits and the interface's
// win, and the bestmove is chosen among the level's lines. Infinite and ponder
// searches keep the level too: they end early and hold their bestmove as usual.
void limitStrength(PlannedSearch& planned, const StrengthLevel& level);

}  // namespace uci
