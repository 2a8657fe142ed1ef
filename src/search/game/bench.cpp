// "kestrum bench game [DEPTH]": the bench's positions searched by the game search,
// one thread, a fresh table of the default size each; the node count is its signature.
#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>

#include "board/board.h"
#include "board/zobrist.h"
#include "search/benchPositions.h"
#include "search/game/search.h"
#include "search/game/table.h"
#include "search/game/thread.h"
#include "search/output.h"

namespace search::game {

namespace {

constexpr int benchDepth = 13;

}  // namespace

int RunBenchCommand(int argc, char** argv) {
    int depth = benchDepth;
    // The depth is argv[3], so argc is 3 when it is left out and 4 when it is given.
    if (argc > 4 || argc < 3) return 2;
    if (argc == 4) {
        char* end = nullptr;
        const long value = std::strtol(argv[3], &end, 10);
        // Run clamps its depth to the same MaxPly - 8, so an accepted depth is never silently
        // lowered.
        if (end == argv[3] || *end != '\0' || value < 1 || value > MaxPly - 8) {
            std::fprintf(stderr, "usage: kestrum bench game [DEPTH], DEPTH from 1 to %d\n", MaxPly - 8);
            return 2;
        }
        depth = static_cast<int>(value);
    }
    board::generateZobristConstants(benchZobristSeed);
    setHashSize(defaultHashMB);
    int64_t totalNodes = 0;
    const auto start = std::chrono::steady_clock::now();
    static board::Board b;
    for (int i = 0; i < benchPositionCount(); ++i) {
        b = board::Board{};
        b.ParseFEN(benchPosition(i));
        // Empties the shared table and each thread's histories, killers and counter moves, which
        // would otherwise change the next position's move ordering and node count.
        newGame();
        // A history of one key puts the root at index 0, replacing the previous position's, so no
        // earlier game position can count towards a repetition.
        setGameKeys(&b.Hash, 1);
        SearchLimits limits;
        limits.maxDepth = depth;
        Run(b, limits, nullptr);
        // Run searches a copy of the board and writes the driver thread's node count back to
        // b.Nodes at its end.
        totalNodes += b.Nodes;
        char line[200];
        std::snprintf(line, sizeof line, "Position %d/%d: %s nodes %" PRId64, i + 1, benchPositionCount(),
                      benchPosition(i), b.Nodes);
        WriteLine(line);
    }
    const int64_t elapsed =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
    // An elapsed time of 0 ms is divided as 1, so 5000 nodes would show as 5000000 per second.
    WriteBenchTotals(totalNodes, elapsed);
    return 0;
}

}  // namespace search::game
