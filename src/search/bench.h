// "kestrum bench [DEPTH]": a fixed set of positions searched to a fixed depth; the node count is the signature.
#pragma once

#include <cstdint>

namespace search {

int RunBenchCommand(int argc, char** argv);

// The three closing lines of a bench: time, nodes, nodes per second.
void WriteBenchTotals(int64_t nodes, int64_t elapsedMs);

// The bench's positions, for the game search's bench too.
int benchPositionCount();
const char* benchPosition(int i);

// The keys the bench draws, so that its node counts are the same everywhere.
inline constexpr unsigned long long benchZobristSeed = 0x4B657374'72756D31ULL;

}  // namespace search
