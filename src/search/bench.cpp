/*
 * Searches the shared positions one after another on a single reused board, printing a line for
 * each and then the totals. The Zobrist keys are drawn from a fixed seed before any position is
 * parsed, and the search tables are cleared ahead of each search, so one position's node count
 * doesn't depend on those before it.
 */
#include "search/bench.h"

#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "board/board.h"
#include "board/zobrist.h"
#include "search/benchPositions.h"
#include "search/output.h"
#include "search/search.h"

namespace search {

namespace {

constexpr int benchDefaultDepth = 6;

bool parseDepth(const char* text, int& depth) {
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    // Text without digits leaves end at text, and "6x" stops at the x; both fail. A number too
    // large for long comes back as LONG_MAX and fails the range test. depth is written only on
    // success, so a rejected argument leaves it alone.
    if (end == text || *end != '\0' || value < 1 || value > MaxSearchDepth) return false;
    depth = static_cast<int>(value);
    return true;
}

}  // namespace

int RunBenchCommand(int argc, char** argv) {
    int depth = benchDefaultDepth;
    if (argc > 3 || (argc == 3 && !parseDepth(argv[2], depth))) {
        std::fprintf(stderr, "usage: kestrum bench [DEPTH], DEPTH from 1 to %d\n", MaxSearchDepth);
        return 2;
    }

    board::generateZobristConstants(benchZobristSeed);
    int64_t totalNodes = 0;
    const auto start = std::chrono::steady_clock::now();
    // Static: a Board carries its whole unmake stack.
    static board::Board b;
    for (int i = 0; i < benchPositionCount(); ++i) {
        b = board::Board{};
        b.ParseFEN(benchPosition(i));
        clearSearchTables();
        RunIterations(b, -1, depth, nullptr);
        totalNodes += b.Nodes;
        char line[200];
        std::snprintf(line, sizeof line, "Position %d/%d: %s nodes %" PRId64, i + 1, benchPositionCount(),
                      benchPosition(i), b.Nodes);
        WriteLine(line);
    }
    // Drops the last position's entries; the clock is read afterwards, so this clearing is timed
    // too.
    clearSearchTables();
    const int64_t elapsed =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();

    WriteBenchTotals(totalNodes, elapsed);
    return 0;
}

}  // namespace search
