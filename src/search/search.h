// The iterative-deepening driver that the "go" command runs on the search worker.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "board/board.h"
#include "search/limits.h"

namespace search {

// Searches b until stopTime (nowMillis time; -1 for none), printing
// one "info" line per completed depth and then the "bestmove" line; resets the
// search tables before returning.
void SearchWithStopTime(board::Board& b, int64_t stopTime);

// Where the driver sends its "info" lines; nullptr for none.
using LineSink = void (*)(std::string_view line);

struct SearchResult {
    board::Move bestMove{};   // a legal move of the root, or 0 when it has none
    board::Move ponderMove{};  // the second move of bestMove's line, 0 when the line is shorter
    bool hasLegalMove;        // whether the side to move has any legal move
    int completedDepth;       // the last iteration that finished in time, 0 if none
    int16_t score;            // that iteration's score
};

// The iterations of SearchWithStopTime, for depths 1..maxDepth, without the final
// line and without the reset: the bench and the tests run it depth-limited.
SearchResult RunIterations(board::Board& b, int64_t stopTime, int maxDepth, LineSink sink);

// The iterations for a front end that formats its own lines: depths 1..limits.maxDepth
// until a limit ends the search, handing each line of every completed depth to sink
// (nullptr: none), and, searching one line, the line of a root move that beat the
// first one at a depth cut short, which then answers. Prints nothing and leaves the
// tables as they are: the caller answers and then calls restartSearch. With one line
// and no searchMoves it searches exactly as RunIterations does.
SearchResult RunSearch(board::Board& b, const SearchLimits& limits, InfoSink sink);

// Moves to mate from the root for a score of a root at rootPly: N > 0 when the side
// to move mates in N, -N when it is mated in N, 0 for no mate (and for a root that
// is already mated).
int mateMoves(int16_t score, int rootPly);

// "bestmove" and the move text after two spaces; 0000 when there is no legal move.
std::string BestMoveLine(const SearchResult& result);

// Whether a search of the given depth fits into what is left of b's unmake stack,
// with room for a capture sequence that takes every piece on the board.
bool depthFits(const board::Board& b, int depth);

// The first legal move of b in generation order, 0 if there is none. Works on a
// copy, so it answers even when b's unmake stack is full.
board::Move firstLegalMove(const board::Board& b);

// The first `most` legal moves of b in generation order into moves; returns how many.
// Works on a copy, like firstLegalMove.
int legalMoves(const board::Board& b, board::Move* moves, int most);

// Whether move is one of b's legal moves (score byte ignored).
bool isLegalMove(const board::Board& b, board::Move move);

// The end-of-search reset: history, counter moves, stop state and the table. Killers stay.
void restartSearch();

// restartSearch and the killers too: a search that depends on nothing before it.
void clearSearchTables();

}  // namespace search
