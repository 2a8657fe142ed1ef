// TEMPORARY stand-in for the driver's RunSearch until that branch is merged.
#include <atomic>

#include <cstdlib>
#include <string>

#include "board/parsers.h"
#include "search/search.h"
#include "search/stop.h"

namespace search {

// Runs RunIterations and turns each text line it emits, one per completed depth, back into a
// SearchInfo for sink.
SearchResult RunSearch(board::Board& b, const SearchLimits& limits, InfoSink sink) {
    // The lambda captures nothing and reads these statics instead; they keep their values between
    // calls, so each search sets them first.
    static thread_local InfoSink current = nullptr;
    static thread_local board::Board* board = nullptr;
    static thread_local int64_t start = 0;
    static thread_local int64_t startNodes = 0;
    current = sink;
    board = &b;
    start = nowMillis();
    startNodes = b.Nodes;
    const int64_t stopTime = limits.stopTime;
    // RunIterations stores the stop time it is given, so for -1 the current StopTime is handed
    // back and a time already set survives.
    const SearchResult r = RunIterations(b, stopTime == -1 ? StopTime.load() : stopTime, limits.maxDepth,
                                         [](std::string_view line) {
                                             if (current == nullptr) return;
                                             SearchInfo info;
                                             // In "info depth 7 score" the match is at 5, so atoi
                                             // starts at 11, reads 7 and stops at the space.
                                             const auto at = line.find("depth ");
                                             info.depth = std::atoi(std::string(line.substr(at + 6)).c_str());
                                             info.selDepth = info.depth;
                                             info.nodes = board->Nodes - startNodes;
                                             info.timeMs = nowMillis() - start;
                                             // The move is the line's last field, so the rest of
                                             // the line is its text.
                                             const auto pvAt = line.find(" pv ");
                                             // Static because info.pv points to it; the next line
                                             // overwrites it.
                                             static thread_local board::Move pv[1];
                                             const board::Move m =
                                                 board::ParseMove(*board, std::string(line.substr(pvAt + 4)));
                                             pv[0] = m;
                                             info.pv = pv;
                                             info.pvLength = m.IsEmpty() ? 0 : 1;
                                             current(info);
                                         });
    return r;
}

}  // namespace search
