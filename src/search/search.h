// The iterative-deepening driver that the "go" command runs on the search worker.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "board/board.h"
#include "search/legal.h"
#include "search/limits.h"
#include "search/mate.h"
#include "search/result.h"

namespace search {

// Searches b until stopTime (nowMillis time; -1 for none), printing
// one "info" line per completed depth and then the "bestmove" line; resets the
// search tables before returning.
void SearchWithStopTime(board::Board& b, int64_t stopTime);

// Where the driver sends its "info" lines; nullptr for none.
using LineSink = void (*)(std::string_view line);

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

// "bestmove" and the move text after two spaces; 0000 when there is no legal move.
std::string BestMoveLine(const SearchResult& result);

// Whether a search of the given depth fits into what is left of b's unmake stack,
// with room for a capture sequence that takes every piece on the board.
bool depthFits(const board::Board& b, int depth);

// The end-of-search reset: history, counter moves, stop state and the table. Killers stay.
void restartSearch();

// restartSearch and the killers too: a search that depends on nothing before it.
void clearSearchTables();

}  // namespace search
