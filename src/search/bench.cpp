#include "search/bench.h"

#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "board/board.h"
#include "board/zobrist.h"
#include "search/output.h"
#include "search/search.h"

namespace search {

namespace {

constexpr int benchDefaultDepth = 6;

constexpr const char* benchPositions[] = {
    // Openings.
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
    "rnbqkbnr/pp1ppppp/8/2p5/4P3/5N2/PPPP1PPP/RNBQKB1R b KQkq - 1 2",
    "r1bqkbnr/pppp1ppp/2n5/1B2p3/4P3/5N2/PPPP1PPP/RNBQK2R b KQkq - 3 3",
    // Middlegames.
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
    "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10",
    "r1b1k2r/ppppnppp/2n2q2/2b5/3NP3/2P1B3/PP3PPP/RN1QKB1R w KQkq - 1 7",
    "rnbqkb1r/pp3ppp/4pn2/2pp4/2PP4/2N2N2/PP2PPPP/R1BQKB1R w KQkq c6 0 5",
    "2r2rk1/pp1bqppp/2n1pn2/3p4/3P4/2PBPN2/P1Q2PPP/R1B2RK1 w - - 4 12",
    "r1bq1rk1/ppp2ppp/2np1n2/2b1p3/2B1P3/2NP1N2/PPP2PPP/R1BQ1RK1 w - - 0 7",
    "r2q1rk1/pb1nbppp/1p2pn2/2pp4/3P4/1P2PN2/PBPNBPPP/R2Q1RK1 w - - 0 9",
    // Promotions on both sides.
    "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1",
    "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8",
    "8/P6k/8/8/8/8/6p1/K7 w - - 0 1",
    // Endgames.
    "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
    "1K1k4/1P6/8/8/8/8/r7/2R5 w - - 0 1",
    "8/8/1p1k4/1P6/2PK4/8/8/8 w - - 0 1",
    "8/8/8/3k4/8/8/8/3QK3 w - - 0 1",
    // A mate in one, and a side that is already mated.
    "6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1",
    "rnb1kbnr/pppp1ppp/8/4p3/6Pq/5P2/PPPPP2P/RNBQKBNR w KQkq - 1 3",
};
constexpr int positionCount = sizeof benchPositions / sizeof benchPositions[0];

bool parseDepth(const char* text, int& depth) {
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    if (end == text || *end != '\0' || value < 1 || value > MaxSearchDepth) return false;
    depth = static_cast<int>(value);
    return true;
}

}  // namespace

int benchPositionCount() { return positionCount; }
const char* benchPosition(int i) { return benchPositions[i]; }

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
    for (int i = 0; i < positionCount; ++i) {
        b = board::Board{};
        b.ParseFEN(benchPositions[i]);
        clearSearchTables();
        RunIterations(b, -1, depth, nullptr);
        totalNodes += b.Nodes;
        char line[200];
        std::snprintf(line, sizeof line, "Position %d/%d: %s nodes %" PRId64, i + 1, positionCount,
                      benchPositions[i], b.Nodes);
        WriteLine(line);
    }
    clearSearchTables();
    const int64_t elapsed =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();

    WriteBenchTotals(totalNodes, elapsed);
    return 0;
}

void WriteBenchTotals(int64_t nodes, int64_t elapsedMs) {
    char line[80];
    std::snprintf(line, sizeof line, "Total time (ms) : %" PRId64, elapsedMs);
    WriteLine(line);
    std::snprintf(line, sizeof line, "Nodes searched  : %" PRId64, nodes);
    WriteLine(line);
    std::snprintf(line, sizeof line, "Nodes/second    : %" PRId64, nodes * 1000 / (elapsedMs > 0 ? elapsedMs : 1));
    WriteLine(line);
}

}  // namespace search
