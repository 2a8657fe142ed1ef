#include "search/rootSearch.h"

#include "search/pvSearch.h"
#include "search/stop.h"

namespace search {

namespace {

// Puts line into its place among lines[0..lineCount), best first and behind the
// lines of equal score, dropping the last one when all `want` places are taken.
void insertLine(RootLine* lines, int& lineCount, int want, RootLine line) {
    int i = lineCount < want ? lineCount++ : want - 1;
    while (i > 0 && lines[i - 1].score < line.score) {
        lines[i] = lines[i - 1];
        --i;
    }
    lines[i] = line;
}

}  // namespace

bool searchRootLines(board::Board& b, const board::Move* moves, int count, int depth, int want, RootLine* lines,
                     int& lineCount) {
    lineCount = 0;
    const uint8_t childDepth = static_cast<uint8_t>(depth - 1);
    for (int i = 0; i < count; ++i) {
        const board::Move move = moves[i];
        // The generator saves what unmaking needs; these moves come from elsewhere.
        b.saveUnMakeInfo();
        b.MakeMove(move);
        int score;
        if (lineCount < want) {
            score = -PVSearch(b, -Inf, Inf, childDepth);
        } else {
            // Only a move above the last kept line needs an exact score: test with a
            // zero window first, as the search does for its later moves.
            const int16_t bar = lines[want - 1].score;
            score = -PVSearch(b, static_cast<int16_t>(-bar - 1), static_cast<int16_t>(-bar), childDepth);
            if (score > bar) score = -PVSearch(b, -Inf, static_cast<int16_t>(-bar), childDepth);
        }
        b.UnMakeMove(move);
        // A stopped child returns 0 unsearched: it must not become a line.
        if (Stopped.load(std::memory_order_relaxed)) return false;
        if (lineCount < want || score > lines[want - 1].score)
            insertLine(lines, lineCount, want, RootLine{move, static_cast<int16_t>(score)});
    }
    return !isTimeToStop(b.Nodes);
}

}  // namespace search
