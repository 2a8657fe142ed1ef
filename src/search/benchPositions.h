// What both benches share: the positions, the keys they draw, and the closing lines.
#pragma once

#include <cinttypes>
#include <cstdint>
#include <cstdio>

#include "search/output.h"

namespace search {

inline constexpr const char* benchPositionList[] = {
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

inline constexpr int benchPositionCount() { return sizeof benchPositionList / sizeof benchPositionList[0]; }
inline constexpr const char* benchPosition(int i) { return benchPositionList[i]; }

// The keys the benches draw, so that their node counts are the same everywhere.
inline constexpr unsigned long long benchZobristSeed = 0x4B657374'72756D31ULL;

// The three closing lines of a bench: time, nodes, nodes per second.
inline void WriteBenchTotals(int64_t nodes, int64_t elapsedMs) {
    char line[80];
    std::snprintf(line, sizeof line, "Total time (ms) : %" PRId64, elapsedMs);
    WriteLine(line);
    std::snprintf(line, sizeof line, "Nodes searched  : %" PRId64, nodes);
    WriteLine(line);
    std::snprintf(line, sizeof line, "Nodes/second    : %" PRId64, nodes * 1000 / (elapsedMs > 0 ? elapsedMs : 1));
    WriteLine(line);
}

}  // namespace search
